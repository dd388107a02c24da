#pragma once
#include <QDate>
#include <QString>

class TJHComboBox;

// The "Created" choice of the order and instruction screens: quick ranges, "Custom" through the
// date-range picker, then the recent custom ranges.
class TCreatedRange
{
public:
    static void Fill(TJHComboBox *box);
    // Takes the range of the combo's choice; "Custom" asks for one (false when declined).
    bool Apply(TJHComboBox *box, const QDate &today = QDate::currentDate());
    // The start day of a quick choice; a null date for anything else.
    static QDate QuickStart(const QString &choice, const QDate &today);

    QDate From = QDate(2008, 6, 1), To = QDate::currentDate();
};
