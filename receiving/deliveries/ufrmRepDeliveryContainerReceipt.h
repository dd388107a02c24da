#pragma once
#include "labels/forms/uDocumentForm.h"
#include "labels/forms/ufrmDocumentDialog.h"
#include "platform/report/reportdataset.h"

#include <QString>

class TPgConnection;
class TPgQuery;

// The container receipt's layout: the models, batches and cases that came in one
// container, with a column to tick them off.
void RegisterContainerReceiptLayouts(TReportLayoutRegistry &registry);

// "Report -> Delivery Container Receipt": the units booked on the journal rows of one
// container (pallet) number, in the client's layout.
class TfrmRepDeliveryContainerReceipt : public TfrmDocumentDialog, public TDocumentForm
{
    Q_OBJECT
public:
    // Without a connection the form works on the data module's.
    explicit TfrmRepDeliveryContainerReceipt(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    ~TfrmRepDeliveryContainerReceipt() override;

    // The entry operation: previews, or prints without a dialog. A failure shows in an
    // error box and gives false.
    bool PrintContainerReceipt(const QString &containerNo, bool preview);

    void SetConnection(TPgConnection *connection) override;
    TPgQuery *dtDeliveryContainerReceipt() const { return FdtReceipt; }

private:
    TPgQuery *FdtReceipt = nullptr;
    TReportDataSet FReceipt;
};
