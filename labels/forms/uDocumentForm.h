#pragma once
#include "platform/report/reportengine.h"
#include "platform/report/reportlayout.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;
class TPgConnection;
class TPgQuery;

// The printed documents and what their forms say when the layout choice fails.
enum class TDocument {
    DespatchNote,
    ConsignmentNote,
    OrderConfirmation,
    ShipmentNote,
    StockTransfers,
    DeliveryBatchGRN,
    RebateRegister,
    DeliveryInvoice,
    DeliveryOffloads,
    ContainerReceipt,
    DUConfirmNote,
    KanbanCards,
    Voucher,
    SovrelSnapshot,
};

struct TDocumentInfo
{
    QString name;         // "Despatch Note": the PDF subject and, without blanks, its file name
    QString layoutColumn; // the CLIENTS column naming the client's layout; empty when none
    QString notSpecified; // SYSERR342 text
    QString notFoundEnd;  // the end of the SYSERR483 text after the layout's name
    bool keyInFileName = true;
};

const TDocumentInfo &DocumentInfo(TDocument document);

// "Zarn5" + the name without blanks + ("." + key) + ".pdf". In the key the characters a
// file name cannot hold (/ \ : * ? " < > | and control characters) become "_"; an empty
// key leaves its part out.
QString ProposedPdfFileName(const TDocumentInfo &info, const QString &key);
// Author "Zarn5", subject "Zarn5 " + the name, creator the vendor of the build.
TPdfProperties DocumentPdfProperties(const TDocumentInfo &info);

// Runs the statement on the query with its one parameter, copies the rows into the
// dataset and closes the query again.
void FillDataSet(TPgQuery &query, TReportDataSet &dataSet, const QString &sql, const char *param,
                 const QVariant &value);

// Adds the page exports to a preview's options: the spreadsheet (the pages' texts on a
// sheet, proposing spreadsheetFileName) and the text, HTML and RTF files. The options
// hold the report by reference: they serve while it lives.
void AddPageExports(TReportPreviewOptions &options, const TRenderedReport &report, const QString &spreadsheetFileName,
                    bool textExports);

// The common part of the document forms: the layouts by name, the layout choice by a
// CLIENTS column, the entry contract (false and ErrorText on any failure, an error box
// when ShowErrors is set), and preview or print of the prepared report.
class TDocumentForm
{
public:
    TDocumentForm(TDocument document, TPgConnection *connection);
    virtual ~TDocumentForm();
    TDocumentForm(const TDocumentForm &) = delete;
    TDocumentForm &operator=(const TDocumentForm &) = delete;

    const TDocumentInfo &Info() const { return FInfo; }

    bool ShowErrors() const { return FShowErrors; }
    void SetShowErrors(bool show) { FShowErrors = show; }
    // The text of the last failure; empty after a success.
    const QString &ErrorText() const { return FErrorText; }
    // What the caller wants in the key edit when the dialog is shown.
    const QString &InitialKey() const { return FInitialKey; }
    void SetInitialKey(const QString &key) { FInitialKey = key; }

    TReportLayoutRegistry &Layouts() { return FLayouts; }
    // The form's read query, on the form's connection.
    TPgQuery &qryRead() { return *FQryRead; }
    // Points the form's queries at another connection.
    virtual void SetConnection(TPgConnection *connection);

    // A window's parent for the preview; none by default.
    void SetPreviewParent(QWidget *parent) { FPreviewParent = parent; }

protected:
    // Runs an entry operation's work: clears ErrorText, and on any failure stores its
    // text, shows it in an error box when ShowErrors (or always) is set, and gives false.
    bool RunEntry(const std::function<void()> &work, bool alwaysShowErrors = false);

    // The layout a client's column value names: blank fails with the document's
    // SYSERR342 text, a name no layout of this form has with SYSERR483.
    std::unique_ptr<TReportLayout> LayoutNamed(const QString &columnValue) const;
    // Runs the choice query (its first column is the client's layout column) on qryRead
    // with the parameters bind sets; no row fails with notFound.
    std::unique_ptr<TReportLayout> ChooseLayout(const QString &sql, const std::function<void(TPgQuery &)> &bind,
                                                const QString &notFound);

    // Prepares the report afresh and previews it (the call returns when the window
    // closes) or prints it without a dialog on the printer named ("Default" or empty:
    // the system default). key goes into the proposed PDF file name.
    void Output(TReportEngine &engine, bool preview, const QString &printerName, const QString &key);
    // What the preview is given; documents with a spreadsheet export add it.
    virtual TReportPreviewOptions PreviewOptions(const QString &key) const;
    // What the preview of the prepared report is given; by default PreviewOptions(key).
    // Exports that need the pages add them here.
    virtual TReportPreviewOptions PreviewOptionsFor(const QString &key, const TRenderedReport &report) const;

private:
    TDocumentInfo FInfo;
    bool FShowErrors = false;
    QString FErrorText;
    QString FInitialKey;
    TReportLayoutRegistry FLayouts;
    std::unique_ptr<TPgQuery> FQryRead;
    QWidget *FPreviewParent = nullptr;
};
