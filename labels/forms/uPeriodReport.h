#pragma once
#include "labels/forms/uDocumentForm.h"
#include "labels/forms/ufrmDocumentDialog.h"
#include "platform/report/reportdataset.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

class TJHComboBox;
class TPgConnection;
class TPgQuery;

// A period of whole days: from the start date's midnight up to, not including, the
// midnight after the end date.
struct TReportPeriod
{
    QDate from;
    QDate to;
    QDateTime Start() const { return QDateTime(from, QTime(0, 0)); }
    QDateTime End() const { return QDateTime(to.addDays(1), QTime(0, 0)); }
};

// The twin period reports (stock transfers, delivery batch GRN): a date range, a
// building ("[all]" for none), the layout chosen by the client of one matching journal
// row, one data query, and the variables "from", "to" and "building".
class TfrmPeriodReport : public TfrmDocumentDialog, public TDocumentForm
{
    Q_OBJECT
public:
    TfrmPeriodReport(const QString &title, TDocument document, QWidget *owner, TPgConnection *connection);
    ~TfrmPeriodReport() override;

    TDateRangePanel *DateRange() const { return FRange; }
    TJHComboBox *cmbBuildings() const { return FBuildings; }
    void SetConnection(TPgConnection *connection) override;
    // The chosen building's id; 0 for "[all]".
    int SelectedBuildingID() const;

    // The rows the last run printed.
    const TReportDataSet &Rows() const { return FRows; }

protected:
    struct TQueries
    {
        QString choice;   // first column: the client's layout column
        QString data;     // the rows
        QString notFound; // no layout row, or no data row
        QString endBeforeStart;
        QString dataSetName;
        QString pdfKeyField; // the first row's field in the PDF name; empty: today's date
    };
    using TPrintPeriod =
        std::function<bool(const QDate &from, const QDate &to, int buildingID, const QString &buildingText, bool preview)>;
    // Print and Preview refuse an end before the start, then print the chosen period and building.
    void RunFromScreen(TPrintPeriod print);
    // The entry operation's work. buildingID 0 is every building.
    bool RunPeriod(const TQueries &queries, const TReportPeriod &period, int buildingID, const QString &buildingText,
                   bool preview);
    void showEvent(QShowEvent *event) override;

private:
    void BindPeriod(TPgQuery &query, const TReportPeriod &period, int buildingID) const;

    TDateRangePanel *FRange;
    TJHComboBox *FBuildings;
    TPgQuery *FData;
    TReportDataSet FRows;
    bool FFilled = false;
};
