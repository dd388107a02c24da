#pragma once
#include "reports/workbook/ufrmReportBase.h"

// "Report -> Pack Accuracy": per despatch unit corrected by a count in the days, its
// corrections and the picking and packing that filled it.
class TfrmRepPackAccuracy : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRepPackAccuracy(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

protected:
    QString ActivityText() const override;
    bool RunReport(TFlexCelReports &report) override;
};
