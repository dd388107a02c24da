#pragma once
#include "labels/forms/uDocumentForm.h"
#include "labels/forms/ufrmDocumentDialog.h"
#include "platform/report/reportdataset.h"

#include <QString>

class QLineEdit;
class TPgConnection;

// The eleven shipment-note layouts, by the names the clients' SHIPMENTNOTE_COMPONENTNAME
// holds, over frxShipmentHeader and frxStockShipped (and the WUL kit sections and the
// Vorla SKU summary).
void RegisterShipmentNoteLayouts(TReportLayoutRegistry &registry);

// SHIPMENTNOTE_COPIES as a count; raises "System setting SHIPMENTNOTE_COPIES must be a
// whole number." for a blank or non-numeric value.
int ShipmentNoteCopyCount(const QString &setting);

// "Report -> Shipment Note": the shipped stock of one shipment in its client's layout.
class TfrmRepShipmentNote : public TfrmDocumentDialog, public TDocumentForm
{
    Q_OBJECT
public:
    // Without a connection the form works on the data module's.
    explicit TfrmRepShipmentNote(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    ~TfrmRepShipmentNote() override;

    // Put into the edit box when the dialog is shown.
    QString ShipmentDesc;

    // The note for the edit box's description, SHIPMENTNOTE_COPIES times; true when the
    // last copy was produced.
    bool ShowReport(bool preview);
    // Prints the note of that shipment as the Print button does; for a form never shown.
    bool PrintShipmentNote(const QString &shipmentDesc);
    // One note; a failure is shown as an error and gives false (ErrorText holds it).
    bool ShowShipmentNote(const QString &shipmentDesc, bool preview);

    void SetConnection(TPgConnection *connection) override;
    QLineEdit *edtShipmentDesc() const { return KeyEdit(0); }

    const TReportDataSet &frxShipmentHeader() const { return FHeader; }
    const TReportDataSet &frxStockShipped() const { return FShipped; }
    const TReportDataSet &frxKitDetailsWUL() const { return FKitDetails; }
    const TReportDataSet &frxKitBomDetailsWUL() const { return FKitBomDetails; }
    const TReportDataSet &frxDetailSummary() const { return FDetailSummary; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowShipmentNoteVorla(TReportLayout &layout, const QString &shipmentDesc, bool preview);
    void FillWULSections(TReportLayout &layout, const QVariant &shipmentID);
    void Produce(TReportLayout &layout, bool preview);

    TPgQuery *FdtShipmentHeader, *FdtStockShipped, *FdtKitDetailsWUL, *FdtKitBomDetailsWUL, *FdtDetailSummary;
    TReportDataSet FHeader, FShipped, FKitDetails, FKitBomDetails, FDetailSummary;
    bool FShownOnce = false;
};
