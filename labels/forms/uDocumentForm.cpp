#include "labels/forms/uDocumentForm.h"

#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include "zarn5_buildinfo.h"

namespace {

TDocumentSpec spec(const char *name, const char *column, const char *what, const char *stop, bool key = true)
{
    TDocumentSpec s;
    s.name = QString::fromUtf8(name);
    s.layoutColumn = QString::fromUtf8(column);
    if (what)
        s.notSpecified = QStringLiteral("SYSERR342: Component name for %1 not specified for this client%2")
                             .arg(QString::fromUtf8(what), QString::fromUtf8(stop));
    s.notFoundEnd = QStringLiteral(" not found") + QString::fromUtf8(stop);
    s.keyInFileName = key;
    return s;
}

} // namespace

const TDocumentSpec &DocumentSpec(TDocument document)
{
    static const TDocumentSpec specs[] = {
        spec("Despatch Note", "DESPATCHNOTE_COMPONENTNAME", "despatch report", "", false),
        spec("Consignment Note", "", nullptr, ""),
        spec("Order Confirmation", "", nullptr, ""),
        spec("Shipment Note", "SHIPMENTNOTE_COMPONENTNAME", "shipment report", "."),
        spec("Stock Transfers", "STOCKTRANSFERS_COMPONENTNAME", "stock transfer report", "."),
        spec("Delivery Batch GRN", "DELBATCHGRN_COMPONENTNAME", "delivery batch GRN", "."),
        spec("Rebate Register", "", nullptr, "", false),
        spec("Delivery Invoice", "DELIVERYINVOICE_COMPONENTNAME", "delivery invoice", "."),
        spec("Delivery Offloads", "DELIVERYOFFLOADS_COMPONENTNAME", "delivery offloads", ""),
        spec("Container Receipt", "CONTAINERRECEIPT_COMPONENTNAME", "container receipt", "."),
        spec("DU Confirmation Note", "DUCONFIRMNOTE_COMPONENTNAME", "DU confirmation note", ""),
        spec("Kanban Cards", "KANBANCARDS_COMPONENTNAME", "kanban cards", "."),
        spec("Voucher", "", nullptr, "", false),
    };
    return specs[int(document)];
}

QString ProposedPdfFileName(const TDocumentSpec &spec, const QString &key)
{
    QString name = QStringLiteral("Zarn5") + QString(spec.name).remove(u' ');
    if (spec.keyInFileName) {
        QString k = key;
        for (QChar &c : k)
            if (c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c))
                c = u'_';
        name += u'.' + k;
    }
    return name + QStringLiteral(".pdf");
}

TPdfProperties DocumentPdfProperties(const TDocumentSpec &spec)
{
    return {spec.name, QStringLiteral("Zarn5"), QStringLiteral("Zarn5 ") + spec.name, QStringLiteral(ZARN5_VENDOR_NAME)};
}

TDocumentForm::TDocumentForm(TDocument document, TPgConnection *connection)
    : FSpec(DocumentSpec(document)), FQryRead(std::make_unique<TPgQuery>(connection, nullptr))
{
}

TDocumentForm::~TDocumentForm() = default;

void TDocumentForm::SetConnection(TPgConnection *connection) { FQryRead->SetConnection(connection); }

bool TDocumentForm::RunEntry(const std::function<void()> &work, bool alwaysShowErrors)
{
    FErrorText.clear();
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        FErrorText = ExceptionText(e);
    } catch (...) {
        FErrorText = QStringLiteral("The %1 failed for a reason the program does not know").arg(FSpec.name);
    }
    if (FShowErrors || alwaysShowErrors)
        MessageDlg(FErrorText, TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
    return false;
}

std::unique_ptr<TReportLayout> TDocumentForm::LayoutNamed(const QString &columnValue) const
{
    const QString name = columnValue.trimmed();
    if (name.isEmpty())
        throw Exception(FSpec.notSpecified);
    std::unique_ptr<TReportLayout> layout = FLayouts.Create(name);
    if (!layout)
        throw Exception(QStringLiteral("SYSERR483: Component ") + name + FSpec.notFoundEnd);
    return layout;
}

std::unique_ptr<TReportLayout> TDocumentForm::ChooseLayout(const QString &sql, const std::function<void(TPgQuery &)> &bind,
                                                           const QString &notFound)
{
    TPgQuery &q = *FQryRead;
    q.Close();
    q.SetSQL(sql);
    if (bind)
        bind(q);
    q.Open();
    const bool found = !q.IsEmpty();
    const QString value = found ? q.Fields(0).AsString() : QString();
    q.Close();
    if (!found)
        throw Exception(notFound);
    return LayoutNamed(value);
}

TReportPreviewOptions TDocumentForm::PreviewOptions(const QString &key) const
{
    TReportPreviewOptions o;
    o.caption = FSpec.name;
    o.pdfFileName = ProposedPdfFileName(FSpec, key);
    o.pdfProperties = DocumentPdfProperties(FSpec);
    return o;
}

void TDocumentForm::Output(TReportEngine &engine, bool preview, const QString &printerName, const QString &key)
{
    const TRenderedReport report = engine.Prepare();
    if (preview)
        ShowReportPreview(report, PreviewOptions(key), FPreviewParent);
    else
        PrintReport(report, printerName.trimmed().isEmpty() ? QStringLiteral("Default") : printerName, FSpec.name);
}
