/*
 * Turns the text chosen in a combo box into a start and an end day. Apply tries the quick choices
 * first, then the picker for Custom, then reads the text as a stored range. From and To change
 * only once a whole range is known, so a false result leaves the last one in force.
 */
#include "core/dialogs/uCreatedRange.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmSelectDateRange.h"
#include "core/widgets/uJHComboBox.h"

namespace createdrange_detail {

// The class gives From the same day as its initial value; change both together.
const QDate kFirstDay(2008, 6, 1);

} // namespace createdrange_detail

void TCreatedRange::Fill(TJHComboBox *box)
{
    for (const char *choice : {"[all]", "Today only", "Last 2 days", "Last 7 days", "Last 30 days", "Custom"})
        box->AddItem(QString::fromLatin1(choice), QString::fromLatin1(choice));
}

QDate TCreatedRange::QuickStart(const QString &choice, const QDate &today)
{
    if (choice == QLatin1String("[all]"))
        return createdrange_detail::kFirstDay;
    if (choice == QLatin1String("Today only"))
        return today;
    // On the 10th this starts on the 8th, with the 10th itself as the end.
    if (choice == QLatin1String("Last 2 days"))
        return today.addDays(-2);
    if (choice == QLatin1String("Last 7 days"))
        return today.addDays(-7);
    if (choice == QLatin1String("Last 30 days"))
        return today.addDays(-30);
    return {};
}

bool TCreatedRange::Apply(TJHComboBox *box, const QDate &today)
{
    const QString choice = box->currentText();
    if (const QDate start = QuickStart(choice, today); start.isValid()) {
        From = start;
        To = today;
        return true;
    }
    if (choice == QLatin1String("Custom")) {
        // The picker works on copies, so declining it loses nothing.
        QDate from = From, to = To;
        QString duration, text;
        if (SelectDateRange(from, to, duration, text) != mrOk)
            return false;
        From = from;
        To = to;
        gCore->ShowRecentSearches(text, box);
        return true;
    }
    // The separator is not a range, so it is turned away before parsing.
    if (choice == TCore::RecentSearchSeparator)
        return false;
    QDate from, to;
    TCore::ParseDateRange(choice, from, to);
    if (!from.isValid() || !to.isValid())
        return false;
    From = from;
    To = to;
    return true;
}
