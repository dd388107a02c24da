/*
 * Declares three stocktake report forms derived directly from TfrmReportBase, each with its own
 * building and area combos. They override FormShow to prepare the controls and RunReport to pass
 * the chosen values on. Public accessors return the live widgets, so a change made through them
 * affects the next run.
 */
#pragma once
#include "reports/workbook/uReportScreenParts.h"
#include "reports/workbook/ufrmReportBase.h"

#include <QDateTime>

class QTimeEdit;

// "Report -> Stock take history": closed bin snapshots between two moments.
class TfrmRepStocktakeHistory : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepStocktakeHistory(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    TJHComboBox *cmbBuildings() const { return FLocation.Buildings; }
    TJHComboBox *cmbAreas() const { return FLocation.Areas; }
    QDateEdit *dtpStart() const { return FStart; }
    QTimeEdit *dtpStartTime() const { return FStartTime; }
    QDateEdit *dtpEnd() const { return FEnd; }
    QTimeEdit *dtpEndTime() const { return FEndTime; }

protected:
    void FormShow() override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    // Holds the combos made by AddBuildingAreaCombos. The constructor assigns it, and the
    // accessors and RunReport depend on that.
    TBuildingAreaCombos FLocation;
    // Start and end are each split into a date and a time picker, which RunReport joins again into
    // two QDateTime values.
    QDateEdit *FStart = nullptr;
    QTimeEdit *FStartTime = nullptr;
    QDateEdit *FEnd = nullptr;
    QTimeEdit *FEndTime = nullptr;
};

// "Report ->Stocktake activity": counting per month of a date range.
class TfrmRepStocktakeActivity : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepStocktakeActivity(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    TJHComboBox *cmbBuildings() const { return FLocation.Buildings; }
    TJHComboBox *cmbAreas() const { return FLocation.Areas; }

protected:
    void FormShow() override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    // The only control member of its own; the dates come from the range that the base class
    // provides.
    TBuildingAreaCombos FLocation;
};

class QCheckBox;
class QLineEdit;

// "Report ->Stocktake Comparison": live held units beside the closing count.
class TfrmRepStocktakeComparison : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepStocktakeComparison(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    TJHComboBox *cmbBuildings() const { return FLocation.Buildings; }
    TJHComboBox *cmbAreas() const { return FLocation.Areas; }
    QLineEdit *edtBinNo() const { return FBinNo; }
    QCheckBox *chkDifferencesOnly() const { return FDifferences; }
    QCheckBox *chkGroupByBin() const { return FGroup; }

protected:
    void FormShow() override;
    // Replaces the base's wording for an end date that lies before the start date.
    QString ReversedRangeText() const override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    TBuildingAreaCombos FLocation;
    // Read when the report runs, with surrounding spaces removed.
    QLineEdit *FBinNo = nullptr;
    // This tick and FGroup are handed to the report as they stand; neither changes the other
    // controls on the form.
    QCheckBox *FDifferences = nullptr;
    QCheckBox *FGroup = nullptr;
};
