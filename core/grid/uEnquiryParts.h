#pragma once
#include "core/widgets/uScreenParts.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class QDateEdit;
class QGroupBox;
class QLabel;
class QObject;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TFilterPanelLayout;
class TJHComboBox;
class TPgQuery;

// The entries of an enquiry's date-range list, in list order.
const QStringList &MovementDateRanges();
// The first day of a range entry ending today; "[all]" starts on 1 June 2008.
QDate MovementRangeStart(const QString &range, const QDate &today);

// The date-range trio of an enquiry's panel: the range list and its start and end days.
struct TEnquiryDates
{
    TJHComboBox *Range = nullptr;
    QDateEdit *Start = nullptr, *End = nullptr;

    void Create(TFilterPanelLayout &layout);
    // Start date by the chosen range, end date today.
    void Apply();
};

// The area list follows the building list, "[all]" included, its errors shown.
void AreasFollowBuilding(QObject *context, TJHComboBox *building, TJHComboBox *area);
// The customer list follows the client list, "[all]" included, its errors shown.
void CustomersFollowClient(QObject *context, TJHComboBox *client, TJHComboBox *customer);

// The "Total units" line under the grid, showing "---" until it is clicked.
QLabel *AddTotalUnits(QWidget *form, QVBoxLayout *layout);
// Adds the field over every row and returns to the row the grid was on.
void CountTotalUnits(TPgQuery &query, QLabel *label, const char *field);

// The results of an enquiry: the query (qryResults) and its read-only grid (grdResults),
// its columns the given width.
using TEnquiryResults = TDataGrid;
TEnquiryResults MakeEnquiryResults(QWidget *form, const QList<std::pair<QString, QString>> &columns,
                                   int width = 90);
// The default "Search" button below the panel's last row.
QPushButton *AddSearchButton(TFilterPanelLayout &layout, QGroupBox *panel);
// Enter in any edit of the panel runs the search, its errors shown.
void SearchOnEnter(QWidget *panel, QObject *context, const std::function<void()> &onSearch);
// The search box over the results and the totals line under them; the button, Enter in
// any edit of the panel and a click on the totals run through the guarded handlers.
QLabel *LayOutEnquiry(QWidget *form, QGroupBox *panel, const TEnquiryResults &results, QPushButton *search,
                      const std::function<void()> &onSearch, const std::function<void()> &onTotal);
// The frame of a search: "Search" off while it runs, the grid's query closed, the
// activity written, then the run; "Total units" back to "---" however it ends.
void RunEnquirySearch(QPushButton *search, QLabel *total, TPgQuery &query, const QString &activity,
                      const std::function<void()> &run);
