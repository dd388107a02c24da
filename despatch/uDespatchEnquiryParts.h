#pragma once
#include <QString>

class QDateEdit;
class QLabel;
class QVBoxLayout;
class QWidget;
class TFilterPanelLayout;
class TJHComboBox;
class TPgQuery;

// What the two despatch enquiries share: the date-range trio and the "Total units" count.
struct TDespatchEnquiryDates
{
    TJHComboBox *Range = nullptr;
    QDateEdit *Start = nullptr, *End = nullptr;

    void Create(TFilterPanelLayout &layout);
    // Start date by the chosen range, end date today.
    void Apply();
};

// The "Total units" line under the grid, showing "---" until it is clicked.
QLabel *AddTotalUnits(QWidget *form, QVBoxLayout *layout);
// Adds the field over every row and returns to the row the grid was on.
void CountTotalUnits(TPgQuery &query, QLabel *label, const char *field);
