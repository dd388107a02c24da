#pragma once
class QDateEdit;
class QWidget;
class TJHComboBox;

// The date pickers and date-range list the enquiry screens share.
QDateEdit *MakeEnquiryDatePicker(QWidget *owner, const char *name);
// Fills the range list with its entries, keyed by the days back from today.
void FillEnquiryDateRanges(TJHComboBox *range);
// The period of the chosen range ending today; not applied until the search.
void ApplyEnquiryDateRange(TJHComboBox *range, QDateEdit *start, QDateEdit *end);
