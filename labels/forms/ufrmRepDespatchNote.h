#pragma once
#include "labels/forms/uDocumentForm.h"
#include "labels/forms/ufrmDocumentDialog.h"
#include "platform/report/reportdataset.h"

#include <QString>
#include <QStringList>

class TPgConnection;

// The despatch note's base layout (A4 landscape over frxOrderHeader and
// frxStockDespatched).
void RegisterDespatchNoteLayouts(TReportLayoutRegistry &registry);
// The clients' layouts beside it (uDespatchNoteLayouts.cpp).
void RegisterDespatchNoteClientLayouts(TReportLayoutRegistry &registry);

// The SQL that fills frxStockDespatched for a layout (parameter ORDERID): each layout
// prints its own detail; empty for a name no layout uses.
QString DespatchNoteDetailSQL(const QString &layoutName);
// The header query (parameter ORDERNO); the Hexil layout has its own.
QString DespatchNoteHeaderSQL(bool hexil);

// "Report -> Despatch Note": the dialog (key "Order") and the despatch note's form.
// Callers without a user create it, call PrintDespatchNote and free it; one form
// serves any number of orders of any clients.
class TfrmRepDespatchNote : public TfrmDocumentDialog, public TDocumentForm
{
    Q_OBJECT
    Q_PROPERTY(QString InitialOrderNo READ InitialOrderNo WRITE SetInitialOrderNo)
    Q_PROPERTY(bool ShowErrors READ ShowErrors WRITE SetShowErrors)
public:
    // Without a connection the form works on the data module's.
    explicit TfrmRepDespatchNote(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    ~TfrmRepDespatchNote() override;

    // The entry operation: false (ErrorText, and an error box when ShowErrors is set)
    // on any failure.
    bool PrintDespatchNote(const QString &orderNo, bool preview, const QString &printerName);

    QString InitialOrderNo() const { return TDocumentForm::InitialKey(); }
    void SetInitialOrderNo(const QString &orderNo)
    {
        TDocumentForm::SetInitialKey(orderNo);
        TfrmDocumentDialog::SetInitialKey(orderNo);
    }

    void SetConnection(TPgConnection *connection) override;

    // The datasets as the last call filled them.
    const TReportDataSet &frxOrderHeader() const { return FOrderHeader; }
    const TReportDataSet &frxStockDespatched() const { return FStockDespatched; }
    const TReportDataSet &frxDBSerials() const { return FSerials; }
    const TReportDataSet &frxDUDetailsWUL() const { return FDUDetailsWUL; }
    const TReportDataSet &frxBOMDetailsWUL() const { return FBOMDetailsWUL; }
    // The detail SQL the last call ran.
    QString DetailSQL() const;

private:
    void Open(TPgQuery &query, TReportDataSet &dataSet, const QString &sql, const char *param, const QVariant &value);

    TPgQuery *FdtOrderHeader, *FdtStockDespatched, *FdtSerials, *FdtDUDetailsWUL, *FdtBOMDetailsWUL;
    TReportDataSet FOrderHeader, FStockDespatched, FSerials, FDUDetailsWUL, FBOMDetailsWUL;
};

// The main window's despatch-note run: every order whose DESPNOTEPRNSTATUS is 1 is
// printed on the printer named through one form; an order whose note printed goes to 2,
// a failed one stays at 1 for the next run.
struct TDespatchNoteRunResult {
    int printed = 0;
    QStringList failures; // order number, ": " and the reason
};
TDespatchNoteRunResult PrintPendingDespatchNotes(TPgConnection &connection, const QString &printerName);
// The run as the main window starts it: failures are reported together at the end
// (their number and each order's reason) in one warning.
TDespatchNoteRunResult RunDespatchNotePrinting(TPgConnection &connection, const QString &printerName);
