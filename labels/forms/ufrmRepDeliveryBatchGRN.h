#pragma once
#include "labels/forms/uPeriodReport.h"

void RegisterDeliveryBatchGRNLayouts(TReportLayoutRegistry &registry);

// "Report -> Delivery Batch GRN": the units received with the deliveries accepted in a
// period, with their notice and purchase order.
class TfrmRepDeliveryBatchGRN : public TfrmPeriodReport
{
    Q_OBJECT
public:
    explicit TfrmRepDeliveryBatchGRN(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    bool PrintDeliveryBatchGRN(const QDate &from, const QDate &to, int buildingID, const QString &buildingText,
                               bool preview);
};
