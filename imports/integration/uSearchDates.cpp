/*
 * Creates the date pickers for the search boxes and fills a From/To pair from a quick-date text.
 * The choice is matched by its exact wording, and an unknown text acts as "Today".
 */
#include "imports/integration/uSearchDates.h"

#include <QDateTimeEdit>

QDateTimeEdit *MakeSearchDateEdit(QWidget *parent, const char *name)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    return edit;
}

void ApplyQuickDate(const QString &choice, const QDate &allFrom, TLastMonthRule lastMonth, bool customResetsTo,
                    QDateTimeEdit &from, QDateTimeEdit &to)
{
    const QDate today = QDate::currentDate();
    const QDateTime midnight(today, QTime(0, 0));
    // Returns before From is touched, so dates typed by the user survive.
    if (choice == QLatin1String("Custom")) {
        if (customResetsTo)
            to.setDateTime(midnight);
        return;
    }
    // On 31 March 2023 at 10:00, "Last month" gives 28 February 10:00 with SameTimeOfDay and 1
    // March 00:00 with ThirtyDays.
    to.setDateTime(midnight);
    if (choice == QLatin1String("All"))
        from.setDateTime(QDateTime(allFrom, QTime(0, 0)));
    else if (choice == QLatin1String("Last 2 days"))
        from.setDateTime(midnight.addDays(-2));
    else if (choice == QLatin1String("Last 7 days"))
        from.setDateTime(midnight.addDays(-7));
    else if (choice == QLatin1String("Last month"))
        from.setDateTime(lastMonth == TLastMonthRule::SameTimeOfDay ? QDateTime::currentDateTime().addMonths(-1)
                                                                    : midnight.addDays(-30));
    else
        from.setDateTime(midnight);
}
