#pragma once
#include "labels/forms/uPeriodReport.h"

// The stock-transfer report's layouts: the base one and the HL client's.
void RegisterStockTransfersLayouts(TReportLayoutRegistry &registry);

// "Report -> Stock Transfers": the units moved in by transfer adjustments in a period.
class TfrmRepStockTransfers : public TfrmPeriodReport
{
    Q_OBJECT
public:
    // Without a connection the form works on the data module's.
    explicit TfrmRepStockTransfers(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    // The entry operation; buildingID 0 is every building, buildingText what the
    // report shows as the building. A failure is shown and gives false.
    bool PrintStockTransfers(const QDate &from, const QDate &to, int buildingID, const QString &buildingText,
                             bool preview);
};
