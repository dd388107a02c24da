/*
 * Holds the fixed texts of each document and carries a report from the choice of its layout to
 * preview or print. A derived form passes its work to RunEntry, gets a layout from ChooseLayout,
 * fills its datasets and hands the engine to Output. The steps inside signal failure by throwing,
 * and RunEntry turns that into false plus a stored text. The texts in FInfo feed the error
 * messages, the PDF properties and the proposed file name alike.
 */
#include "labels/forms/uDocumentForm.h"

#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/report/reportexport.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsxsave.h"

#include "zarn5_buildinfo.h"

namespace {

// Builds one table entry. The stop argument ends both error texts, so "shipment report" with "."
// gives "SYSERR342: Component name for shipment report not specified for this client."
TDocumentInfo info(const char *name, const char *column, const char *what, const char *stop, bool key = true)
{
    TDocumentInfo s;
    s.name = QString::fromUtf8(name);
    s.layoutColumn = QString::fromUtf8(column);
    // A null what leaves notSpecified empty; the entries built that way also have no layout
    // column.
    if (what)
        s.notSpecified = QStringLiteral("SYSERR342: Component name for %1 not specified for this client%2")
                             .arg(QString::fromUtf8(what), QString::fromUtf8(stop));
    s.notFoundEnd = QStringLiteral(" not found") + QString::fromUtf8(stop);
    s.keyInFileName = key;
    return s;
}

} // namespace

const TDocumentInfo &DocumentInfo(TDocument document)
{
    // The entries must stand in the order of TDocument, because the enum value is the index:
    // ShipmentNote is 3 and picks the fourth entry. A new document needs its entry at the same
    // position. The table is built on the first call and lives until the program ends, so the
    // returned reference stays valid.
    static const TDocumentInfo infos[] = {
        info("Despatch Note", "DESPATCHNOTE_COMPONENTNAME", "despatch report", "", false),
        info("Consignment Note", "", nullptr, ""),
        info("Order Confirmation", "", nullptr, ""),
        info("Shipment Note", "SHIPMENTNOTE_COMPONENTNAME", "shipment report", "."),
        info("Stock Transfers", "STOCKTRANSFERS_COMPONENTNAME", "stock transfer report", "."),
        info("Delivery Batch GRN", "DELBATCHGRN_COMPONENTNAME", "delivery batch GRN", "."),
        info("Rebate Register", "", nullptr, "", false),
        info("Delivery Invoice", "DELIVERYINVOICE_COMPONENTNAME", "delivery invoice", "."),
        info("Delivery Offloads", "DELIVERYOFFLOADS_COMPONENTNAME", "delivery offloads", ""),
        info("Delivery Container Receipt", "CONTAINERRECEIPT_COMPONENTNAME", "container receipt", "."),
        info("DU Confirmation Note", "DUCONFIRMNOTE_COMPONENTNAME", "DU confirmation note", ""),
        info("Kanban Cards", "KANBANCARDS_COMPONENTNAME", "kanban cards", "."),
        info("Voucher", "", nullptr, "", false),
        info("Sovrel Snapshot", "", nullptr, "", false),
    };
    return infos[int(document)];
}

QString ProposedPdfFileName(const TDocumentInfo &info, const QString &key)
{
    QString name = QStringLiteral("Zarn5") + QString(info.name).remove(u' ');
    // A row without the key (a batch GRN of deliveries without a notice) proposes the
    // name without it rather than an empty part between two dots.
    if (info.keyInFileName && !key.trimmed().isEmpty()) {
        // Works on a copy because the key is const. A Delivery Batch GRN with key "12/34" proposes
        // "Zarn5DeliveryBatchGRN.12_34.pdf". Trimming serves the blank test only, so outer blanks
        // of a key stay in the name.
        QString k = key;
        for (QChar &c : k)
            if (c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c))
                c = u'_';
        name += u'.' + k;
    }
    return name + QStringLiteral(".pdf");
}

TPdfProperties DocumentPdfProperties(const TDocumentInfo &info)
{
    return {info.name, QStringLiteral("Zarn5"), QStringLiteral("Zarn5 ") + info.name, QStringLiteral(ZARN5_VENDOR_NAME)};
}

TDocumentForm::TDocumentForm(TDocument document, TPgConnection *connection)
    : FInfo(DocumentInfo(document)), FQryRead(std::make_unique<TPgQuery>(connection, nullptr))
{
}

TDocumentForm::~TDocumentForm() = default;

void TDocumentForm::SetConnection(TPgConnection *connection) { FQryRead->SetConnection(connection); }

// No exception from the work leaves this method, so callers need only test the result.
bool TDocumentForm::RunEntry(const std::function<void()> &work, bool alwaysShowErrors)
{
    FErrorText.clear();
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        FErrorText = ExceptionText(e);
    } catch (...) {
        FErrorText = QStringLiteral("The %1 failed for a reason the program does not know").arg(FInfo.name);
    }
    // The box opens after the handlers have ended, with FErrorText already stored, so the text
    // stays readable through ErrorText once the box is closed.
    if (FShowErrors || alwaysShowErrors)
        MessageDlg(FErrorText, TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
    return false;
}

std::unique_ptr<TReportLayout> TDocumentForm::LayoutNamed(const QString &columnValue) const
{
    const QString name = columnValue.trimmed();
    if (name.isEmpty())
        throw Exception(FInfo.notSpecified);
    std::unique_ptr<TReportLayout> layout = FLayouts.Create(name);
    // The registry gives null for a name it does not know, and that becomes the SYSERR483 error
    // here; callers therefore receive a usable layout or an exception.
    if (!layout)
        throw Exception(QStringLiteral("SYSERR483: Component ") + name + FInfo.notFoundEnd);
    return layout;
}

std::unique_ptr<TReportLayout> TDocumentForm::ChooseLayout(const QString &sql, const std::function<void(TPgQuery &)> &bind,
                                                           const QString &notFound)
{
    TPgQuery &q = *FQryRead;
    // qryRead is open to other code through its accessor, so it may still hold an earlier result.
    q.Close();
    q.SetSQL(sql);
    if (bind)
        bind(q);
    q.Open();
    const bool found = !q.IsEmpty();
    // The value is copied out before Close, since the row is gone afterwards. Keeping found apart
    // from the value separates two failures: no row throws notFound, while a row with a blank
    // column reaches LayoutNamed and throws the SYSERR342 text.
    const QString value = found ? q.Fields(0).AsString() : QString();
    q.Close();
    if (!found)
        throw Exception(notFound);
    return LayoutNamed(value);
}

TReportPreviewOptions TDocumentForm::PreviewOptions(const QString &key) const
{
    TReportPreviewOptions o;
    o.caption = FInfo.name;
    o.pdfFileName = ProposedPdfFileName(FInfo, key);
    o.pdfProperties = DocumentPdfProperties(FInfo);
    return o;
}

TReportPreviewOptions TDocumentForm::PreviewOptionsFor(const QString &key, const TRenderedReport &) const
{
    // Goes through the virtual PreviewOptions, so a form that overrides only that one still has
    // its options used by Output.
    return PreviewOptions(key);
}

void FillDataSet(TPgQuery &query, TReportDataSet &dataSet, const QString &sql, const char *param,
                 const QVariant &value)
{
    query.Close();
    query.SetSQL(sql);
    query.ParamByName(param).SetValue(value);
    query.Open();
    dataSet.Fill(query);
    query.Close();
}

void AddPageExports(TReportPreviewOptions &options, const TRenderedReport &report, const QString &spreadsheetFileName,
                    bool textExports)
{
    options.spreadsheetFileName = spreadsheetFileName;
    // The workbook is built when the export is run, not when the options are filled, so a preview
    // closed without exporting costs nothing here.
    options.exportSpreadsheet = [&report](const QString &fileName) {
        platform::Workbook book;
        FillWorkbookFromReport(report, book);
        platform::SaveXlsx(book, fileName);
    };
    options.textExports = textExports;
}

void TDocumentForm::Output(TReportEngine &engine, bool preview, const QString &printerName, const QString &key)
{
    // The report stays a local of this method so that it outlives the preview, whose export
    // callbacks may refer to it.
    const TRenderedReport report = engine.Prepare();
    if (preview)
        ShowReportPreview(report, PreviewOptionsFor(key, report), FPreviewParent);
    else
        PrintReport(report, printerName.trimmed().isEmpty() ? QStringLiteral("Default") : printerName, FInfo.name);
}
