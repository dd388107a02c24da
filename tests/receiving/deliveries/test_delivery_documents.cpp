/*
 * Prints delivery invoices and container receipts through their report forms against a test
 * database, then checks the rendered pages, the message boxes and the exported files. Each
 * database test builds its own client, delivery, intake line and receipts with the fixture's
 * helpers before it prints. A preview leaves its rendered report in shown and its file proposals
 * in options, which the checks read afterwards; a direct print only raises the print job count.
 * The last test uses no fixture and feeds hand-built pages to the text, HTML and RTF exporters.
 */
#include "deliverydocs_fixture.h"

#include "core/db/uDatabasePG.h"
#include "platform/report/reportexport.h"
#include "receiving/corrections/uDeliveryCorrection.h"
#include "receiving/deliveries/ufrmRepDeliveryContainerReceipt.h"
#include "receiving/deliveries/ufrmRepDeliveryInvoice.h"
#include "xlsxread.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

class DeliveryInvoice : public deliverydocs::DocumentsFixture
{
protected:
    // A delivery of a client of that layout with one item received: 10 advised, 6 in.
    Delivery received(const std::string &layout, bool notice = false, int *intakeLine = nullptr)
    {
        // The layout is given to the client, not to the delivery, because the invoice finds its
        // layout through the client of the order.
        const Delivery d = clientDelivery(layoutClient(layout), notice);
        const int il = intake(d, itemA, 10, 6);
        // The Wemba layout prints this reference as mmALTSKUNO, so the layout test has a text to
        // look for.
        testdb::exec("update intakeline set ref1 = 'ALT-7' where intakelineid = " + num(il));
        receipt(d, il, itemA, 6);
        if (intakeLine)
            *intakeLine = il;
        return d;
    }

    bool print(const Delivery &d, bool preview = true)
    {
        // A new form for each print, so no error text or other state carries over from an earlier
        // one. A false result comes with its reason in a message box.
        TfrmRepDeliveryInvoice form(nullptr, &dm->dbMain());
        return form.PrintDeliveryInvoice(QString::number(d.id), preview);
    }
};

// Receives 10 on one unit, corrects it to 8 and expects 8 both as received and as staged. The
// variance of this layout is then 8 - 8 = 0; measured against the 10 advised it would have been
// -2.
TEST_F(DeliveryInvoice, ACorrectionOfMinusTwoPrintsTheNetReceivedQuantity)
{
    const Delivery d = clientDelivery(layoutClient("frxDeliveryInvoice"));
    const int il = intake(d, itemA, 10, 10);
    const int u = unit(d);
    line(u, itemA, 10, 1062);
    receipt(d, il, itemA, 10, u);
    {
        // The block ends the transaction object before the form prints, after Commit has made the
        // correction permanent.
        TQueryTransaction transaction = StartQueryTransaction(*query, false);
        // The last two arguments are the quantity before and after the correction, 10 and 8.
        TCDeliveryCorrection(*core, *query).Correct(u, itemA, -1, 10, 8);
        transaction.Commit();
    }
    ASSERT_TRUE(print(d));
    EXPECT_EQ(texts("mmRECEIVEDQTY"), QStringList{"8"});
    EXPECT_EQ(texts("mmSTAGEDQTY"), QStringList{"8"});
    EXPECT_EQ(texts("mmVARQTY"), QStringList{"0"});
    EXPECT_EQ(texts("mmTotalRECEIVEDQTY"), QStringList{"8"});
    EXPECT_EQ(texts("mmITEMATT1"), QStringList{"A1"});
    EXPECT_EQ(texts("mmTitle"), QStringList{"DELIVERY INVOICE"});
    EXPECT_EQ(texts("mmHdrDelivery"), QStringList{QString::number(d.id)});
    EXPECT_EQ(texts("mmHdrPONumber"), QStringList{"DDPO" + QString::number(d.po)});
}

// The client of the delivery's order names the layout, in any letter case; each layout
// shows what only it has.
TEST_F(DeliveryInvoice, TheLayoutFollowsTheClientOfTheDeliverysOrder)
{
    struct Case {
        const char *layout;
        const char *title;
        const char *own;     // an element no other layout has
        const char *ownText; // its text, when it has one to check
        bool landscape;
    };
    // The capitals in the second name must still find the Vorla layout. A null text, as for
    // mmHdrAcceptedtime, means that the element only has to be there.
    const Case cases[] = {
        {"frxDeliveryInvoice", "DELIVERY INVOICE", "mmVARQTY", "0", false},
        {"FRXDELIVERYINVOICEVORLA", "DELIVERY INVOICE", "mmHdrReceivingDoor", "CORBIN", false},
        {"frxDeliveryInvoiceWUL", "DELIVERY INVOICE", "mmPRICE", "15.00", false},
        {"frxDeliveryInvoiceNewSTD", "DELIVERY INVOICE", "mmHdrAcceptedtime", nullptr, false},
        {"frxDeliveryInvoicePRX", "Goods Received Note", "mmSUPPLIERNAME", "Acme Mills", false},
        {"frxDeliveryInvoiceWemba", "DELIVERY INVOICE", "mmALTSKUNO", "ALT-7", true},
    };
    // Both values reach the page from the product master. The cost price gives mmPRICE: 6 received
    // at 2.5 make 15.00. The supplier name fills mmSUPPLIERNAME.
    testdb::exec("update productmaster set costprice = 2.5, suppliername = 'Acme Mills' where productid = "
                 "(select productid from items where itemid = " +
                 num(itemA) + ")");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout);
        const Delivery d = received(c.layout);
        ASSERT_TRUE(print(d)) << messages->last().toStdString();
        // Reports pile up in shown from case to case, so the last one is the one just printed.
        const TRenderedPage &page = shown.back().pages.front();
        EXPECT_EQ(texts("mmTitle"), QStringList{QLatin1String(c.title)});
        ASSERT_NE(page.Find(QLatin1String(c.own)), nullptr);
        if (c.ownText) {
            EXPECT_EQ(page.Find(QLatin1String(c.own))->text, QLatin1String(c.ownText));
        }
        EXPECT_EQ(page.landscape, c.landscape);
        // The second logo must be on the Vorla page and missing from the other five. The
        // comparison ignores case because the table spells that name in capitals.
        const bool vorla = QString::fromLatin1(c.layout).compare("frxDeliveryInvoiceVorla", Qt::CaseInsensitive) == 0;
        EXPECT_EQ(page.Find(QStringLiteral("picLogo2")) != nullptr, vorla);
    }
}

TEST_F(DeliveryInvoice, TheAdvisedLayoutsShowTheVarianceToTheAdvisedQuantity)
{
    // Here the variance is received less advised, 6 - 10 = -4, so a shortage prints as a negative
    // number. With a single line the total is the same.
    const Delivery d = received("frxDeliveryInvoiceVorla");
    ASSERT_TRUE(print(d));
    EXPECT_EQ(texts("mmORDEREDQTY"), QStringList{"10"});
    EXPECT_EQ(texts("mmSTAGEDQTY"), QStringList{"6"});
    EXPECT_EQ(texts("mmVARIANCE"), QStringList{"-4"});
    EXPECT_EQ(texts("mmTotalVARIANCE"), QStringList{"-4"});
}

TEST_F(DeliveryInvoice, WembaPrintsNAWithoutANoticeAndTheNoticeNumberWithOne)
{
    const Delivery plain = received("frxDeliveryInvoiceWemba");
    ASSERT_TRUE(print(plain));
    EXPECT_EQ(texts("mmHdrASN"), QStringList{"N/A"});

    // The second delivery is made with a notice, and its number is CORASN followed by the notice's
    // id: id 12 would print as CORASN12.
    const Delivery noticed = received("frxDeliveryInvoiceWemba", true);
    ASSERT_TRUE(print(noticed));
    EXPECT_EQ(texts("mmHdrASN"), QStringList{"CORASN" + QString::number(noticed.asn)});
}

TEST_F(DeliveryInvoice, PRXPrintsItsSignatureBlockAtTheFootOfTheLastPage)
{
    const Delivery d = received("frxDeliveryInvoicePRX");
    ASSERT_TRUE(print(d));
    const TRenderedPage &last = shown.back().pages.back();
    const TRenderedItem *date = last.Find(QStringLiteral("mmSignDate"));
    // Find gives null for an element that is not on the page, so the test stops here before it
    // reads the rectangles.
    ASSERT_NE(date, nullptr);
    const TRenderedItem *footer = last.Find(QStringLiteral("mmPrintedFrom"));
    ASSERT_NE(footer, nullptr);
    // Right above the page footer, far below the one line of the list.
    EXPECT_GT(date->rect.top(), 200.0);
    // Positions grow down the page, so a bottom edge above the footer's top means that the two do
    // not overlap.
    EXPECT_LT(date->rect.bottom(), footer->rect.top());
    EXPECT_TRUE(QDateTime::fromString(date->text, QStringLiteral("dd/MM/yyyy hh:mm")).isValid())
        << date->text.toStdString();
}

TEST_F(DeliveryInvoice, FailuresShowInABoxAndKeepTheReason)
{
    // A name of blanks counts as no layout at all, while a name that the invoice form does not
    // have counts as not found. The two give different messages.
    const int blank = layoutClient("  ");
    const int foreign = layoutClient("frxDespatchNote");
    const Delivery noLayout = clientDelivery(blank);
    const Delivery otherForm = clientDelivery(foreign);
    struct Case {
        QString key;
        QString text;
    };
    // The key is text, so 12a must not pass as delivery 12. It gets the same answer as a number
    // that no delivery has.
    const Case cases[] = {
        {QStringLiteral("999999"), QStringLiteral("Delivery does not exist.")},
        {QStringLiteral("12a"), QStringLiteral("Delivery does not exist.")},
        {QString::number(noLayout.id),
         QStringLiteral("SYSERR342: Component name for delivery invoice not specified for this client.")},
        {QString::number(otherForm.id), QStringLiteral("SYSERR483: Component frxDespatchNote not found.")},
    };
    // One form serves all four cases, so each failure must replace the error text of the one
    // before.
    TfrmRepDeliveryInvoice form(nullptr, &dm->dbMain());
    for (const Case &c : cases) {
        // Emptied for each case, so the count of one below means that this failure showed exactly
        // one box.
        messages->clear();
        EXPECT_FALSE(form.PrintDeliveryInvoice(c.key, true)) << c.key.toStdString();
        EXPECT_EQ(form.ErrorText(), c.text);
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->shown().front().type, TMsgDlgType::mtError);
        EXPECT_EQ(messages->last(), c.text);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(DeliveryInvoice, ThePreviewProposesItsFilesAndExportsTheSheet)
{
    const Delivery d = received("frxDeliveryInvoice");
    const QString sheet = QDir(folder()).filePath(QStringLiteral("invoice.xlsx"));
    const QString pdf = QDir(folder()).filePath(QStringLiteral("invoice.pdf"));
    // The callback runs during the print, so both files exist by the time print returns. The
    // spreadsheet comes from the form's own export function, and the PDF is written with the
    // properties the form proposes.
    onPreview = [&](const TRenderedReport &report, const TReportPreviewOptions &o) {
        o.exportSpreadsheet(sheet);
        WritePdf(report, pdf, o.pdfProperties);
    };
    ASSERT_TRUE(print(d));
    const QString key = QString::number(d.id);
    EXPECT_EQ(options.back().pdfFileName, "Zarn5DeliveryInvoice." + key + ".pdf");
    EXPECT_EQ(options.back().pdfProperties.author, "Zarn5");
    EXPECT_EQ(options.back().pdfProperties.subject, "Zarn5 Delivery Invoice");
    // The file's own properties, in the information dictionary readers show.
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A PDF may hold a text as UTF-16 in hex: FEFF is the byte order mark, then four digits follow
    // for each character. 005A 0061 0072 006E 0035 spells Zarn5.
    const QByteArray zarn5 = "/Author <FEFF005A00610072006E0035>";
    EXPECT_TRUE(bytes.contains(zarn5));
    QByteArray subject = "/Subject <FEFF";
    // Adding 0x10000 and cutting the first digit keeps the leading zeros: Z is 5a, becomes 1005a
    // and ends as 005A.
    for (QChar c : QStringLiteral("Zarn5 Delivery Invoice"))
        subject += QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper();
    // The closing bracket makes sure that the subject ends here and is not the start of a longer
    // one.
    EXPECT_TRUE(bytes.contains(subject + '>'));
    EXPECT_EQ(options.back().spreadsheetFileName, "Zarn5DeliveryInvoice." + key + ".xlsx");
    EXPECT_TRUE(options.back().textExports);
    const XlsxFile book(sheet);
    // The values are collected without their positions, so the checks hold wherever the sheet
    // places them.
    QStringList cells;
    for (const XlsxCell &c : book.sheet(1).cells)
        cells << c.value;
    EXPECT_TRUE(cells.contains("DELIVERY INVOICE"));
    EXPECT_TRUE(cells.contains(key));
}

TEST_F(DeliveryInvoice, PrintGoesToThePrinterWithoutAPreview)
{
    const Delivery d = received("frxDeliveryInvoice");
    ASSERT_TRUE(print(d, false));
    // Nothing is rendered into shown on this path, so the job count is the only sign that the
    // print happened.
    EXPECT_EQ(ReportPrintJobCount(), 1);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(DeliveryInvoice, TheDialogTakesTheDeliveryAndClosesOnSuccess)
{
    const Delivery d = received("frxDeliveryInvoice");
    TfrmRepDeliveryInvoice dialog(nullptr, &dm->dbMain());
    // The id is set before the dialog is shown, and by then it is in the edit and the buttons are
    // enabled. The second dialog gets no id and keeps both buttons disabled.
    dialog.DeliveryID = d.id;
    dialog.show();
    QLineEdit *key = child<QLineEdit>(&dialog, "edtDeliveryID");
    EXPECT_EQ(key->text(), QString::number(d.id));
    EXPECT_TRUE(dialog.btnPreview()->isEnabled());
    dialog.btnPreview()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(shown.size(), 1u);

    TfrmRepDeliveryInvoice empty(nullptr, &dm->dbMain());
    empty.show();
    EXPECT_FALSE(empty.btnPreview()->isEnabled());
    EXPECT_FALSE(empty.btnPrint()->isEnabled());
}

// Builds containers carton by carton. A test must call open before carton, because open stores the
// intake line in m_intake and carton books its receipt on that line.
class ContainerReceipt : public deliverydocs::DocumentsFixture
{
protected:
    // A unit of the delivery with its carton notes, booked on the container.
    int carton(const Delivery &d, const std::string &container, const char *caseNo, const char *batch,
               const char *model)
    {
        const int u = unit(d);
        // The receipt takes its case, batch and model columns from these three notes of the unit.
        testdb::exec("update huheader set note1 = " + quoted(caseNo) + ", note2 = " + quoted(batch) +
                     ", note3 = " + quoted(model) + " where huid = " + num(u));
        // Each carton is one piece on a unit of its own, so cartons with equal notes still are
        // separate receipts.
        receipt(d, m_intake, itemA, 1, u, container);
        return u;
    }
    Delivery open()
    {
        const Delivery d = clientDelivery(layoutClient("frxDeliveryInvoice"));
        m_intake = intake(d, itemA, 10, 0);
        return d;
    }
    bool print(const QString &container, bool preview = true)
    {
        TfrmRepDeliveryContainerReceipt form(nullptr, &dm->dbMain());
        return form.PrintContainerReceipt(container, preview);
    }
    int m_intake = 0;
};

// Four cartons of CNT1 give three rows, because the two with M1, B1 and C1 fall together. The last
// row has the lowest batch, B0, which shows that the model is compared before the batch. M0 would
// come first but is on CNT2, so it stays out.
TEST_F(ContainerReceipt, EqualCartonsPrintAsOneRowInModelBatchCaseOrder)
{
    const Delivery d = open();
    carton(d, "CNT1", "C2", "B1", "M1");
    carton(d, "CNT1", "C1", "B1", "M1");
    carton(d, "CNT1", "C1", "B1", "M1");
    carton(d, "CNT1", "C1", "B0", "M2");
    carton(d, "CNT2", "C9", "B9", "M0");
    ASSERT_TRUE(print("CNT1")) << messages->last().toStdString();
    EXPECT_EQ(texts("mmMODEL"), (QStringList{"M1", "M1", "M2"}));
    EXPECT_EQ(texts("mmBATCHNO"), (QStringList{"B1", "B1", "B0"}));
    EXPECT_EQ(texts("mmCASENO"), (QStringList{"C1", "C2", "C1"}));
    EXPECT_EQ(texts("mmContainer"), QStringList{"CNT1"});
    EXPECT_EQ(texts("mmTitle"), QStringList{"DELIVERY CONTAINER RECEIPT"});
    EXPECT_EQ(options.back().pdfFileName, "Zarn5DeliveryContainerReceipt.CNT1.pdf");
}

TEST_F(ContainerReceipt, AContainerNeverReceivedIsRefused)
{
    // The delivery and its intake line exist, but nothing was booked on a container.
    open();
    EXPECT_FALSE(print("NOSUCH"));
    EXPECT_EQ(messages->last(), "Container not found or the delivery has not yet been received.");
    EXPECT_EQ(messages->shown().front().type, TMsgDlgType::mtError);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ContainerReceipt, AQuoteInTheContainerNumberPrintsAsItIs)
{
    const Delivery d = open();
    // An apostrophe ends a text literal in SQL, so the lookup works only if the number is passed
    // or quoted properly. The brackets must come through unchanged too.
    carton(d, "CN'T [1]", "C1", "B1", "M1");
    ASSERT_TRUE(print("CN'T [1]")) << messages->last().toStdString();
    EXPECT_EQ(texts("mmContainer"), QStringList{"CN'T [1]"});
    ASSERT_TRUE(print("CN'T [1]", false));
    // The preview before it added no job, so the one counted here is the direct print.
    EXPECT_EQ(ReportPrintJobCount(), 1);
}

TEST_F(ContainerReceipt, TheLayoutColumnIsChecked)
{
    // The second argument is the client's container receipt layout. A blank there is refused
    // although the invoice layout beside it is valid.
    const Delivery d = clientDelivery(layoutClient("frxDeliveryInvoice", " "));
    receipt(d, intake(d, itemA, 1, 0), itemA, 1, unit(d), "CNTX");
    EXPECT_FALSE(print("CNTX"));
    EXPECT_EQ(messages->last(), "SYSERR342: Component name for container receipt not specified for this client.");
}

TEST(ReportPlainExports, CarryThePagesTextInReadingOrder)
{
    TRenderedReport report;
    TRenderedPage page;
    const auto text = [&page](double x, double y, const char *t) {
        TRenderedItem i;
        i.rect = QRectF(x, y, 20, 5);
        i.text = QString::fromUtf8(t);
        page.items.push_back(i);
    };
    // The items are added out of order, and the first two differ by 0.3 in height. They must still
    // share a line, with the left one first; a strict sort by height would put right before left.
    text(50, 20, "right");
    text(10, 20.3, "left");
    text(10, 10, "A & <b>");
    text(10, 30, "Café {x}");
    report.pages.push_back(page);
    // The same page twice, so there is one page break to find: a single form feed in the plain
    // text and \page in RTF.
    report.pages.push_back(page);
    const QString plain = ReportPlainText(report);
    EXPECT_EQ(plain.section(u'\f', 0, 0), "A & <b>\nleft\tright\nCafé {x}\n");
    EXPECT_EQ(plain.count(u'\f'), 1);
    EXPECT_TRUE(ReportHtml(report, QStringLiteral("T")).contains("A &amp; &lt;b&gt;\nleft\tright"));
    const QString rtf = ReportRtf(report);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // The é is U+00E9, decimal 233, and the question mark is what a reader without Unicode shows
    // instead. Braces delimit groups in RTF, so those in the text need a backslash.
    EXPECT_TRUE(rtf.contains("Caf\\u233? \\{x\\}"));
    EXPECT_TRUE(rtf.contains("left\\tab right\\par"));
    EXPECT_TRUE(rtf.contains("\\page"));
}

} // namespace
