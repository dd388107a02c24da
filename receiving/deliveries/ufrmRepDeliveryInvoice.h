#pragma once
#include "labels/forms/uDocumentForm.h"
#include "labels/forms/ufrmDocumentDialog.h"
#include "platform/report/reportdataset.h"

#include <QString>

class QShowEvent;
class TPgConnection;
class TPgQuery;
struct TDeliveryActionContext;

// The delivery invoice's six layouts: the base one and the clients' own.
void RegisterDeliveryInvoiceLayouts(TReportLayoutRegistry &registry);

// "Report -> Delivery Invoice": what was advised, received and staged per item of one
// delivery, in the layout of the client of the delivery's purchase order.
class TfrmRepDeliveryInvoice : public TfrmDocumentDialog, public TDocumentForm
{
    Q_OBJECT
    Q_PROPERTY(int DeliveryID MEMBER DeliveryID)
public:
    // Without a connection the form works on the data module's.
    explicit TfrmRepDeliveryInvoice(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    ~TfrmRepDeliveryInvoice() override;

    // Put into the key edit when the dialog is shown; 0 leaves it empty.
    int DeliveryID = 0;

    // The entry operation: previews, or prints on the layout's printer without a dialog.
    // A failure shows in an error box and gives false.
    bool PrintDeliveryInvoice(const QString &deliveryNo, bool preview);

    void SetConnection(TPgConnection *connection) override;
    TPgQuery *dtDeliveryHeader() const { return FdtDeliveryHeader; }
    TPgQuery *dtDeliveryLines() const { return FdtDeliveryLines; }
    const TReportDataSet &frxDeliveryLines() const { return FLines; }

protected:
    void showEvent(QShowEvent *event) override;
    TReportPreviewOptions PreviewOptionsFor(const QString &key, const TRenderedReport &report) const override;

private:
    TPgQuery *FdtDeliveryHeader = nullptr;
    TPgQuery *FdtDeliveryLines = nullptr;
    TReportDataSet FHeader;
    TReportDataSet FLines;
};

// The delivery list's "Print delivery invoice": the dialog on its current delivery.
bool OpenDeliveryInvoice(const TDeliveryActionContext &context);
