#pragma once
#include "reports/workbook/uReportScreenParts.h"
#include "reports/workbook/ufrmReportBase.h"

class QCheckBox;

// "Report -> Bin Age": the last movement in and out of every bin of a building or area.
class TfrmRepBinAge : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepBinAge(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    TJHComboBox *cmbBuildings() const { return FLocation.Buildings; }
    TJHComboBox *cmbAreas() const { return FLocation.Areas; }
    QCheckBox *chkHUCountOnly() const { return FCountOnly; }

protected:
    void FormShow() override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    TBuildingAreaCombos FLocation;
    QCheckBox *FCountOnly = nullptr;
};

// "Report -> Bin Status": bins by area with stock, units and routes.
class TfrmRepBinStatus : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepBinStatus(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    TJHComboBox *cmbBuildings() const { return FLocation.Buildings; }
    TJHComboBox *cmbAreas() const { return FLocation.Areas; }
    QCheckBox *chkOnlyEmptyBins() const { return FEmptyOnly; }
    QCheckBox *chkReservedBins() const { return FReserved; }

protected:
    void FormShow() override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    TBuildingAreaCombos FLocation;
    QCheckBox *FEmptyOnly = nullptr;
    QCheckBox *FReserved = nullptr;
};
