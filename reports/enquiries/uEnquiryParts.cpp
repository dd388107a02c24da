/*
 * Builds the date pickers of the enquiry screens and turns a chosen range into a start and end
 * date, with the ranges and their first day taken from uExportedFiles.
 */
#include "reports/enquiries/uEnquiryParts.h"

#include "core/widgets/uJHComboBox.h"
#include "reports/enquiries/uExportedFiles.h"

#include <QDateEdit>

QDateEdit *MakeEnquiryDatePicker(QWidget *owner, const char *name)
{
    auto *picker = new QDateEdit(owner);
    picker->setObjectName(QLatin1String(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return picker;
}

void FillEnquiryDateRanges(TJHComboBox *range)
{
    for (const TEnquiryDateRange &entry : EnquiryDateRanges())
        range->AddItem(entry.Text, QString::number(entry.DaysBack));
}

void ApplyEnquiryDateRange(TJHComboBox *range, QDateEdit *start, QDateEdit *end)
{
    const QDate today = QDate::currentDate();
    bool ok = false;
    const int daysBack = range->Actual().toInt(&ok);
    // A key that is no number counts as 0, today only; 6 on 10 March gives 4 to 10 March.
    start->setDate(EnquiryRangeStart(ok ? daysBack : 0, today));
    end->setDate(today);
}
