#pragma once
#include "reports/workbook/ufrmReportBase.h"

class TCheckListBox;
class TJHComboBox;

// "Report -> Store Order": the lines of the closed orders created in the days, with how
// each ended. No Stop and no progress: the report is one read.
class TfrmStoreOrderRep : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmStoreOrderRep(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    TJHComboBox *cmbClient() const { return FClient; }

protected:
    void FormShow() override;
    QString ReversedRangeText() const override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    TJHComboBox *FClient = nullptr;
};

// "Report -> Despatched Order Export": what was despatched in the days, for another
// system, to the ticked top-level locations (none ticked: every destination).
class TfrmRepDespatchedOrderExport : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepDespatchedOrderExport(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    TCheckListBox *chkLocations() const { return FLocations; }

protected:
    void FormShow() override;
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;

private:
    TCheckListBox *FLocations = nullptr;
};
