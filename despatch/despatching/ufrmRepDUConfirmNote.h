#pragma once
#include "labels/forms/uDocumentForm.h"
#include "labels/forms/ufrmDocumentDialog.h"
#include "platform/report/reportdataset.h"

#include <QString>

class TPgConnection;

// The four layouts of the DU confirmation note (A4 landscape over frxOrderHeader and
// frxConfirmedStock): the default one and those of three clients.
void RegisterDUConfirmNoteLayouts(TReportLayoutRegistry &registry);

// "Report -> DU Confirmation Note": the confirmed contents of one DU with its order's
// destination, in the layout the order's client names.
class TfrmRepDUConfirmNote : public TfrmDocumentDialog, public TDocumentForm
{
    Q_OBJECT
public:
    // Without a connection the form works on the data module's.
    explicit TfrmRepDUConfirmNote(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    ~TfrmRepDUConfirmNote() override;

    // False (LastError, and an error box with ShowErrors) on any failure.
    bool PrintDUConfirmNote(const QString &duNo, bool preview, const QString &printerName);

    QString LastError() const { return ErrorText(); }
    void SetPresetDUNo(const QString &duNo)
    {
        TDocumentForm::SetInitialKey(duNo);
        TfrmDocumentDialog::SetInitialKey(duNo);
    }
    void SetConnection(TPgConnection *connection) override;

    const TReportDataSet &frxConfirmedStock() const { return FConfirmedStock; }
    const TReportDataSet &frxOrderHeader() const { return FOrderHeader; }

private:
    TPgQuery *FdtConfirmedStock, *FdtOrderHeader;
    TReportDataSet FConfirmedStock, FOrderHeader;
};
