#pragma once
#include "labels/forms/uDocumentForm.h"
#include "labels/forms/ufrmDocumentDialog.h"
#include "platform/report/reportdataset.h"

#include <QString>

class TPgConnection;

// The order shipment note's layouts: the base one, the PRX one with its own logo and
// the WUL confirmed-order shipment note.
void RegisterOrderShipmentNoteLayouts(TReportLayoutRegistry &registry);

// SHIPMENTNOTE_COPIES as the number of notes a click prints: blank, not a whole
// number or below 1 counts as 1.
int ShipmentNoteCopies(const QString &setting);

// The layout name of a shipment's note (parameter SHIPMENTDESC): the column of the
// client of its first stock adjustment, NULL when it has none; no row when no shipment
// has that description.
QString ShipmentNoteLayoutSQL();

// The WUL notes' "Final shipment" text for a shipment: "Multiple orders" for stock of
// two or more orders, else "Yes" when the order is shipped whole and this is its last
// shipment, else "No". Runs on the query, which it leaves closed.
QString WULFinalShipmentText(TPgQuery &query, const QVariant &shipmentId);

// "Report -> Shipment Order Note": the DUs one shipment carries for one order.
class TfrmRepOrderShipmentNote : public TfrmDocumentDialog, public TDocumentForm
{
    Q_OBJECT
    Q_PROPERTY(QString InitialShipmentDesc READ InitialShipmentDesc WRITE SetInitialShipmentDesc)
public:
    // Without a connection the form works on the data module's.
    explicit TfrmRepOrderShipmentNote(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    ~TfrmRepOrderShipmentNote() override;

    // The entry operation for the order in the "Order" edit; a failure is always shown
    // and gives false.
    bool PrintOrderShipmentNote(const QString &shipmentDesc, bool preview);
    bool PrintOrderShipmentNote(const QString &shipmentDesc, const QString &orderNo, bool preview);

    QString InitialShipmentDesc() const { return TDocumentForm::InitialKey(); }
    void SetInitialShipmentDesc(const QString &desc) { TDocumentForm::SetInitialKey(desc); }
    void SetConnection(TPgConnection *connection) override;

    QLineEdit *edtOrderDesc() const { return KeyEdit(0); }
    QLineEdit *edtShipmentDesc() const { return KeyEdit(1); }

    const TReportDataSet &frxShipmentHeader() const { return FHeader; }
    const TReportDataSet &frxStockShipped() const { return FShipped; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool RunCopies(bool preview);
    void Open(TPgQuery &query, TReportDataSet &dataSet, const QString &sql, const QVariant &shipmentId,
              const QString &orderNo);

    TPgQuery *FdtShipmentHeader, *FdtStockShipped, *FdtKitDetailsWUL, *FdtKitBomDetailsWUL;
    TReportDataSet FHeader, FShipped, FKitDetails, FKitBomDetails;
    bool FShownOnce = false;
};
