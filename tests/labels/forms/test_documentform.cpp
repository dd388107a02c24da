/*
 * Checks the behaviour that the document forms share, using a small form with two layouts of its
 * own. A client's column names the layout, the form finds it, fills a data set and sends the
 * result to preview or printer, and a failure on the way becomes an error text that is shown only
 * on request. Further tests cover proposed file names, PDF properties, the dialog that asks for a
 * key, and the date range panel. The client rows are written and deleted around each test.
 */
#include <gtest/gtest.h>

#include "labels/forms/uDocumentForm.h"
#include "labels/forms/ufrmDocumentDialog.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include "zarn5_buildinfo.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <optional>

namespace {

// A document form with two layouts, chosen by the client's despatch-note column (or
// another document's column).
class TTestNoteForm : public TDocumentForm
{
public:
    TTestNoteForm(TDocument document, TPgConnection *connection) : TDocumentForm(document, connection)
    {
        // The name is captured by value because the builder runs later, after this loop's variable
        // is gone. Each layout prints its own name with the client number, so the output tells
        // which one was chosen.
        for (const char *name : {"frxTestNoteA", "frxTestNoteB"}) {
            const QString n = QString::fromLatin1(name);
            Layouts().Register(n, [n](TReportLayout &l) {
                auto p = AddA4Page(l);
                p.PageHeader(10).Text(0, 0, 100, 5, n + QStringLiteral(" for [frxClient.CLIENTNO]"));
            });
        }
    }

    // ChooseLayout's result is used without a check, so a missing client or layout has to leave
    // the lambda before that point. RunEntry turns this into a false result with the reason in
    // ErrorText.
    bool PrintTestNote(const QString &clientNo, bool preview, const QString &printer)
    {
        return RunEntry([&] {
            // A column name can't be a bound parameter, so the document's own column is put into
            // the SQL text, while the client number is bound.
            const auto layout = ChooseLayout(QStringLiteral("select %1 from clients where clientno = :CLIENTNO").arg(Info().layoutColumn),
                                             [&](TPgQuery &q) { q.ParamByName("CLIENTNO").SetAsString(clientNo); },
                                             QStringLiteral("Client does not exist"));
            // The engine is given a pointer to this data set, so the data set has to live until
            // Output has finished.
            TReportDataSet client(QStringLiteral("frxClient"));
            client.Fill({QStringLiteral("CLIENTNO")}, {{clientNo}});
            TReportEngine engine(*layout);
            engine.AddDataSet(&client);
            Output(engine, preview, printer, clientNo);
        });
    }

    // Gives the tests direct access to the lookup by name, without a client row or a print.
    std::unique_ptr<TReportLayout> Named(const QString &value) const { return LayoutNamed(value); }
};

struct TPreviewCall
{
    QStringList texts;
    TReportPreviewOptions options;
};

class DocumentFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        // Deletes first, so rows left by an interrupted run can't get in the way. DFT1 has blank
        // names, DFT2 a name that is not registered, and DFT3 real names in another case, one of
        // them with outer blanks. DFT3's two columns name different layouts, which shows which
        // column was read.
        testdb::exec("delete from clients where clientno like 'DFT%';"
                     "insert into clients (clientid, clientno, clientname, clientdesc, despatchnote_componentname, deliveryinvoice_componentname) values "
                     "(nextval('gen_clientid'), 'DFT1', 'Blank', 'Blank', '   ', ' '), "
                     "(nextval('gen_clientid'), 'DFT2', 'Other', 'Other', 'frxFoo', 'frxFoo'), "
                     "(nextval('gen_clientid'), 'DFT3', 'Case', 'Case', ' FRXTESTNOTEB ', 'frxtestnotea')");
        SendReportJobsToPdfFolder(dir.path());
        ResetReportPrintJobCount();
        SetReportPreviewHandler([this](const TRenderedReport &r, const TReportPreviewOptions &o) {
            // Calling front() on an empty page list is undefined, so a report without pages gives
            // an empty list of texts.
            preview = TPreviewCall{r.pages.empty() ? QStringList() : r.pages.front().Texts(), o};
        });
    }
    // The handler captures this fixture and must not outlive it.
    void TearDown() override
    {
        SetReportPreviewHandler({});
        SetReportPrinterResolver({});
        testdb::exec("delete from clients where clientno like 'DFT%'");
    }

    ScopedScriptedMessages messages;
    TPgConnection db;
    QTemporaryDir dir;
    std::optional<TPreviewCall> preview;
};

} // namespace

TEST_F(DocumentFormTest, TheClientsColumnChoosesTheLayoutOrSaysWhyNot)
{
    TTestNoteForm form(TDocument::DespatchNote, &db);
    struct Case
    {
        const char *client;
        bool ok;
        const char *error;
    } cases[] = {
        {"DFT1", false, "SYSERR342: Component name for despatch report not specified for this client"},
        {"DFT2", false, "SYSERR483: Component frxFoo not found"},
        {"DFT3", true, ""},
        {"DFT9", false, "Client does not exist"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(form.PrintTestNote(QString::fromLatin1(c.client), false, QStringLiteral("Default")), c.ok) << c.client;
        EXPECT_EQ(form.ErrorText(), QString::fromLatin1(c.error)) << c.client;
    }
    // Quiet: nothing shown; the one success printed one job.
    EXPECT_EQ(messages->count(), 0);
    // Of the four calls only DFT3 got as far as the printer.
    EXPECT_EQ(ReportPrintJobCount(), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("job1.pdf"))));

    // Another document's endings: the delivery invoice's sentences end with a full stop.
    TTestNoteForm invoice(TDocument::DeliveryInvoice, &db);
    // The same client rows, now read through the delivery invoice's column; DFT3 therefore gets
    // layout A, where the despatch note gets B.
    EXPECT_FALSE(invoice.PrintTestNote(QStringLiteral("DFT1"), false, QString()));
    EXPECT_EQ(invoice.ErrorText(), "SYSERR342: Component name for delivery invoice not specified for this client.");
    EXPECT_FALSE(invoice.PrintTestNote(QStringLiteral("DFT2"), false, QString()));
    EXPECT_EQ(invoice.ErrorText(), "SYSERR483: Component frxFoo not found.");
    ASSERT_TRUE(invoice.PrintTestNote(QStringLiteral("DFT3"), true, QString()));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->texts, QStringList{"frxTestNoteA for DFT3"});
    // The lookup ignores case, and the layout it returns keeps the spelling it was registered
    // with.
    EXPECT_EQ(invoice.Named(QStringLiteral("FrxTestNoteB"))->Name(), "frxTestNoteB");

    // Some of these sentences end with a full stop and some don't. The texts are compared exactly,
    // so the difference has to be kept.
    struct InfoCase
    {
        TDocument document;
        const char *notSpecified;
    } infos[] = {
        {TDocument::ShipmentNote, "SYSERR342: Component name for shipment report not specified for this client."},
        {TDocument::StockTransfers, "SYSERR342: Component name for stock transfer report not specified for this client."},
        {TDocument::DeliveryBatchGRN, "SYSERR342: Component name for delivery batch GRN not specified for this client."},
        {TDocument::DeliveryOffloads, "SYSERR342: Component name for delivery offloads not specified for this client"},
        {TDocument::ContainerReceipt, "SYSERR342: Component name for container receipt not specified for this client."},
        {TDocument::DUConfirmNote, "SYSERR342: Component name for DU confirmation note not specified for this client"},
        {TDocument::KanbanCards, "SYSERR342: Component name for kanban cards not specified for this client."},
    };
    for (const auto &s : infos)
        EXPECT_EQ(DocumentInfo(s.document).notSpecified, QString::fromLatin1(s.notSpecified));
}

TEST_F(DocumentFormTest, FailuresShowWhenAskedAndTheFormServesTheNextCall)
{
    TTestNoteForm form(TDocument::DespatchNote, &db);
    form.SetShowErrors(true);
    // The layout is missing, so this fails before the printer name matters.
    EXPECT_FALSE(form.PrintTestNote(QStringLiteral("DFT2"), false, QStringLiteral("Default")));
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "SYSERR483: Component frxFoo not found");
    EXPECT_EQ(messages->shown().front().type, TMsgDlgType::mtError);

    // An unknown printer is a failure with its text, like any other.
    EXPECT_FALSE(form.PrintTestNote(QStringLiteral("DFT3"), false, QStringLiteral("Dock 4 Laser")));
    EXPECT_EQ(form.ErrorText(), "Printer \"Dock 4 Laser\" not found on this workstation");
    EXPECT_EQ(messages->count(), 2);

    // The word for the default printer is accepted in any case. The success also has to clear the
    // error text left by the call before it, and it adds no message to the two already counted.
    EXPECT_TRUE(form.PrintTestNote(QStringLiteral("DFT3"), false, QStringLiteral("default")));
    EXPECT_TRUE(form.ErrorText().isEmpty());
    EXPECT_EQ(messages->count(), 2);
}

TEST_F(DocumentFormTest, ProposedFileNamesAndPdfProperties)
{
    // Documents that use a key put it between the name and the extension. Others, such as the
    // despatch note below, ignore the key they are given.
    EXPECT_EQ(ProposedPdfFileName(DocumentInfo(TDocument::ConsignmentNote), QStringLiteral("SO123")), "Zarn5ConsignmentNote.SO123.pdf");
    EXPECT_EQ(ProposedPdfFileName(DocumentInfo(TDocument::ShipmentNote), QStringLiteral("A/B:C")), "Zarn5ShipmentNote.A_B_C.pdf");
    EXPECT_EQ(ProposedPdfFileName(DocumentInfo(TDocument::StockTransfers), QStringLiteral("05/03/2024")), "Zarn5StockTransfers.05_03_2024.pdf");
    // Eight characters that don't belong in a file name, the tab among them, each become one
    // underscore, so the nine letters stay apart.
    EXPECT_EQ(ProposedPdfFileName(DocumentInfo(TDocument::OrderConfirmation), QStringLiteral("a\\b*c?d\"e<f>g|h\ti")),
              "Zarn5OrderConfirmation.a_b_c_d_e_f_g_h_i.pdf");
    EXPECT_EQ(ProposedPdfFileName(DocumentInfo(TDocument::DespatchNote), QStringLiteral("SO1")), "Zarn5DespatchNote.pdf");
    EXPECT_EQ(ProposedPdfFileName(DocumentInfo(TDocument::RebateRegister), QString()), "Zarn5RebateRegister.pdf");
    EXPECT_EQ(ProposedPdfFileName(DocumentInfo(TDocument::DeliveryBatchGRN), QStringLiteral("ASN7")), "Zarn5DeliveryBatchGRN.ASN7.pdf");
    EXPECT_EQ(ProposedPdfFileName(DocumentInfo(TDocument::DeliveryBatchGRN), QString()), "Zarn5DeliveryBatchGRN.pdf");
    // A key of blanks counts as no key, so no stray dot or blanks end up in the name.
    EXPECT_EQ(ProposedPdfFileName(DocumentInfo(TDocument::ShipmentNote), QStringLiteral("  ")), "Zarn5ShipmentNote.pdf");

    // What the preview is given, and what an exported file carries.
    TTestNoteForm form(TDocument::ConsignmentNote, &db);
    ASSERT_TRUE(form.Layouts().Contains(QStringLiteral("frxTestNoteA")));
    const TPdfProperties props = DocumentPdfProperties(form.Info());
    EXPECT_EQ(props.author, "Zarn5");
    EXPECT_EQ(props.subject, "Zarn5 Consignment Note");
    EXPECT_EQ(props.creator, ZARN5_VENDOR_NAME);
    // A layout without data sets is enough here, since only the properties of the written file
    // matter.
    TReportLayout layout;
    AddA4Page(layout).Elements().Text(0, 0, 50, 5, QStringLiteral("x"));
    const QString path = dir.filePath(QStringLiteral("c.pdf"));
    WritePdf(TReportEngine(layout).Prepare(), path, props);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    // Searches the raw bytes, so this also requires the metadata to be stored uncompressed in the
    // file.
    EXPECT_TRUE(pdf.contains("<rdf:li>Zarn5</rdf:li>"));
    EXPECT_TRUE(pdf.contains(">Zarn5 Consignment Note<"));
}

TEST_F(DocumentFormTest, TheDialogRunsOnlyWithAKeyAndClosesOnSuccess)
{
    TfrmDocumentDialog dialog(QStringLiteral("Report -> Consignment Note"), {QStringLiteral("Order")});
    int runs = 0;
    bool succeed = false;
    // The return value decides what the dialog does next: true closes it as accepted, false leaves
    // it open for another try.
    dialog.OnRun = [&](bool preview) {
        ++runs;
        EXPECT_FALSE(preview);
        return succeed;
    };
    dialog.show();
    EXPECT_TRUE(dialog.btnPreview()->isDefault());
    EXPECT_FALSE(dialog.btnPreview()->isEnabled());
    EXPECT_FALSE(dialog.btnPrint()->isEnabled());
    // Qt ignores click() on a disabled button, so the run count has to stay at zero.
    dialog.btnPrint()->click();
    EXPECT_EQ(runs, 0);

    dialog.KeyEdit()->setFocus();
    dialog.KeyEdit()->insert(QStringLiteral("so"));
    // Emits the signal by hand, so the step that turns typed text into capitals runs without
    // depending on what insert() reports as an edit.
    emit dialog.KeyEdit()->textEdited(dialog.KeyEdit()->text());
    EXPECT_EQ(dialog.KeyEdit()->text(), "SO");
    EXPECT_TRUE(dialog.btnPrint()->isEnabled());
    dialog.btnPrint()->click();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(dialog.isVisible()); // the failure keeps it open
    succeed = true;
    dialog.btnPrint()->click();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    TfrmDocumentDialog second(QStringLiteral("x"), {QStringLiteral("Order")});
    // An initial key goes through the same conversion to capitals and enables the buttons without
    // any typing.
    second.SetInitialKey(QStringLiteral("so77"));
    second.show();
    EXPECT_EQ(second.Key(), "SO77");
    EXPECT_TRUE(second.btnPreview()->isEnabled());
    second.btnCancel()->click();
    EXPECT_EQ(second.result(), QDialog::Rejected);
}

TEST_F(DocumentFormTest, TheDateRangeSetsItsDatesAndRefusesAnEndBeforeTheStart)
{
    const QDate today = QDate::currentDate();
    TDateRangePanel plain(false);
    plain.show();
    EXPECT_EQ(plain.cmbDateRange()->currentText(), "Last 7 days");
    // Both ends of the range count, so seven days reach back six: from today - 6 to today.
    EXPECT_EQ(plain.FromDate(), today.addDays(-6));
    EXPECT_EQ(plain.ToDate(), today);
    EXPECT_EQ(plain.lblDuration()->text(), "7 day(s)");
    EXPECT_EQ(plain.cmbDateRange()->count(), 5);
    struct Case
    {
        const char *item;
        int back;
        const char *duration;
    } cases[] = {{"Today only", 0, "1 day(s)"}, {"Last 3 days", 2, "3 day(s)"}, {"Last 14 days", 13, "14 day(s)"}, {"Last 31 days", 30, "31 day(s)"}};
    for (const auto &c : cases) {
        plain.cmbDateRange()->setCurrentText(QString::fromLatin1(c.item));
        EXPECT_EQ(plain.FromDate(), today.addDays(-c.back)) << c.item;
        EXPECT_EQ(plain.ToDate(), today);
        EXPECT_EQ(plain.lblDuration()->text(), QString::fromLatin1(c.duration));
    }
    // Changing a date by hand updates the duration as well: 1233 days back plus today is 1234,
    // shown with a thousands separator.
    plain.dtpFrom()->setDate(today.addDays(-1233));
    EXPECT_EQ(plain.lblDuration()->text(), "1,234 day(s)");

    TDateRangePanel withAll(true);
    EXPECT_EQ(withAll.cmbDateRange()->itemText(0), "All");
    EXPECT_EQ(withAll.cmbDateRange()->currentText(), "Last 7 days");
    withAll.dtpFrom()->setDate(QDate(2020, 1, 1));
    withAll.dtpTo()->setDate(QDate(2020, 2, 1));
    // "All" leaves the start date as it stands and moves only the end date to today.
    withAll.cmbDateRange()->setCurrentIndex(0);
    EXPECT_EQ(withAll.FromDate(), QDate(2020, 1, 1));
    EXPECT_EQ(withAll.ToDate(), today);

    // An end before the start: refused with the document's text and nothing runs.
    TfrmDocumentDialog dialog(QStringLiteral("Report -> Stock Transfers"), {});
    // The dialog is the Qt parent and deletes the panel, so the raw pointer stays valid for the
    // handler below.
    auto *range = new TDateRangePanel(false, &dialog);
    dialog.AddPanel(range);
    int runs = 0;
    // The range is checked before anything is counted as run, and returning false keeps the dialog
    // open so the dates can be corrected.
    dialog.OnRun = [&](bool) {
        if (!range->CheckRange(QStringLiteral("The end date is before the start date")))
            return false;
        ++runs;
        return true;
    };
    dialog.show();
    // The start is still the default today - 6, so this end lies four days before it.
    range->dtpTo()->setDate(today.addDays(-10));
    dialog.btnPreview()->click();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(messages->last(), "The end date is before the start date");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
    EXPECT_TRUE(dialog.isVisible());
}
