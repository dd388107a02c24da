/*
 * Runs the despatch note and consignment note forms against a real PostgreSQL database and checks
 * what they render, refuse and report. The seed rows are written once for the whole suite and
 * shared, while the data module, the output folder and the captured preview are new for each test.
 * A preview lands in the fixture through a handler, and the tests then read the rendered items by
 * element name. Print jobs go to a folder and are only counted. Expected values such as totals,
 * masses and volumes follow from the seed rows, so a change to a seed row has to be carried
 * through to the tests that print that order.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "core/shell/uScreenRegistry.h"
#include "labels/forms/ufrmRepConsignmentNote.h"
#include "labels/forms/ufrmRepDespatchNote.h"
#include "labels/uLabelsRegistration.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/report/barcode.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

namespace {

using testdb::exec;
using testdb::scalar;

// Orders of three clients (base layout, the Skeln portrait layout, a layout no form
// has), their despatched DUs, box sizes and serial numbers; every key starts "DNT".
class DespatchNotesTest : public ::testing::Test
{
protected:
    // GoogleTest calls this once, before the first test of the suite, so a test that updates these
    // rows leaves them changed for the tests after it. The calls have to stay in this order: du()
    // looks up orders, items and box sizes that must already exist.
    static void SetUpTestSuite()
    {
        // Each statement feeds the next: customers come from the clients, and items pair three
        // SKUs with three customers, giving nine. Box sides are in millimetres and the cube in
        // cubic metres: 0.62 x 0.45 x 0.40 = 0.1116. The second box has a single blank as its
        // code, for the consignment note's lines without a code.
        exec(R"SQL(
insert into clients (clientid, clientno, clientname, clientdesc, despatchnote_componentname) values
  (nextval('gen_clientid'), 'DNT1', 'Base', 'Base client', 'frxDespatchNote'),
  (nextval('gen_clientid'), 'DNT2', 'Portrait', 'Portrait client', 'SKELNDESPATCHNOTEPORTRAIT'),
  (nextval('gen_clientid'), 'DNT3', 'Missing', 'Missing layout', 'frxFoo');
insert into customers (customerid, clientid, customerno, customerdesc)
  select nextval('gen_customerid'), clientid, clientno || 'C', clientdesc from clients where clientno like 'DNT%';
insert into productmaster (productid, styleno, styledesc, sizecode, sizedesc, sizesort, skuno) values
  (nextval('gen_productid'), 'DNTS1', 'Shirt', 'M', 'Medium', 2, 'DNT-SKU1'),
  (nextval('gen_productid'), 'DNTS1', 'Shirt', 'L', 'Large', 3, 'DNT-SKU2'),
  (nextval('gen_productid'), 'DNTS2', 'Jacket', 'S', 'Small', 1, 'DNT-SKU3');
insert into items (itemid, productid, customerid)
  select nextval('gen_itemid'), p.productid, c.customerid from productmaster p, customers c
   where p.skuno like 'DNT-SKU%' and c.customerno like 'DNT%';
insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube) values
  (nextval('gen_dimensionid'), 'C3', 620, 450, 400, 0.1116),
  (nextval('gen_dimensionid'), ' ', 300, 200, 100, 0.006);
)SQL");
        // order no, client, status, despatched
        order("DNT-O1", "DNT1", 1450, true);
        // Gets no du() row, so it stands for an order that exists but has nothing despatched.
        order("DNT-O2", "DNT1", 1450, true);
        // Stored in lower case on purpose: a search for "DNT-CASE" must not find it.
        order("dnt-case", "DNT1", 1450, true);
        order("DNT-O4", "DNT2", 1450, true);
        order("DNT-O5", "DNT2", 1450, true);
        order("DNT-O6", "DNT1", 1410, true);
        // Has a despatch date and differs from the others in its closed status by the status 1410,
        // so the status check alone has to refuse it.
        order("DNT-O7", "DNT1", 1450, false);
        order("DNT-O8", "DNT1", 1450, true);
        order("DNT-O9", "DNT1", 1450, true);
        order("DNT-OF", "DNT3", 1450, true);
        order("DNT-OW", "DNT1", 1450, true);
        // order, DU, HUID, SKU, quantity, tracking, weight, box code
        du("DNT-O1", "DNT-DU11", 7110001, "DNT-SKU1", 5, "'T11'", "7", "C3");
        // A second SKU in the same DU repeats the HUID and the weight. Summing mass by row would
        // give 7 + 7 + 7.5 + 7.5 = 29, while counting each DU once gives the 22 that the tests
        // expect.
        du("DNT-O1", "DNT-DU11", 7110001, "DNT-SKU2", 3, "'T11'", "7", "C3");
        du("DNT-O1", "DNT-DU12", 7110002, "DNT-SKU1", 4, "'T12'", "7.5", "C3");
        du("DNT-O1", "DNT-DU13", 7110003, "DNT-SKU3", 2, "'T13'", "7.5", "C3");
        du("DNT-O4", "DNT-DU41", 7110041, "DNT-SKU1", 2, "'T41'", "3", "C3");
        du("DNT-O5", "DNT-DU51", 7110051, "DNT-SKU2", 1, "'T51'", "3", "C3");
        du("DNT-O6", "DNT-DU61", 7110061, "DNT-SKU1", 1, "'T61'", "3", "C3");
        du("DNT-O8", "DNT-DU81", 7110081, "DNT-SKU1", 1, "'T81'", "3", "C3");
        // This DU and the next both lack a tracking number, so the error text has to pick the
        // first of them, DNT-DU82.
        du("DNT-O8", "DNT-DU82", 7110082, "DNT-SKU1", 1, "NULL", "3", "C3");
        du("DNT-O8", "DNT-DU83", 7110083, "DNT-SKU1", 1, "NULL", "3", "C3");
        du("DNT-O9", "DNT-DU91", 7110091, "DNT-SKU1", 1, "'T91'", "2", "C3");
        du("DNT-O9", "DNT-DU92", 7110092, "DNT-SKU1", 1, "'T92'", "1.25", " ");
        du("DNT-O9", "DNT-DU93", 7110093, "DNT-SKU1", 1, "'T93'", "4", "");
        // The tracking number is filled and only the weight is NULL, so the order passes the
        // tracking check and fails on the weight.
        du("DNT-OW", "DNT-DUW1", 7110101, "DNT-SKU1", 1, "'TW1'", "NULL", "C3");
        // The order line has to exist before the serial numbers, which take its id. They go in as
        // SN-0002 then SN-0001, so a list printed in ascending order shows that it was sorted.
        exec(R"SQL(
insert into orderline (orderid, lineno, productid)
  select orderid, 1, (select productid from productmaster where skuno = 'DNT-SKU1') from orderheader where orderno = 'DNT-O4';
insert into itemserials (huid, itemid, orderlineid, serialnumber, recorduid)
  select 7110041, i.itemid, ol.orderlineid, s, 0
    from orderline ol join orderheader o on o.orderid = ol.orderid and o.orderno = 'DNT-O4'
    join items i on i.productid = ol.productid
    join customers c on c.customerid = i.customerid and c.customerno = 'DNT2C',
    unnest(array['SN-0002', 'SN-0001']) s;
)SQL");
    }

    // Adds one order through a select on clients, so an unknown client number adds no row and
    // raises no error. The address and contact mix case, carry outer blanks and leave destaddress2
    // NULL, which lets the consignment note test see trimming, upper case and skipped lines.
    static void order(const char *no, const char *client, int status, bool despatched)
    {
        exec("insert into orderheader (orderid, clientid, orderno, statusid, servicelevelid, destno, destname1, "
             "destname2, destaddress1, "
             "destaddress2, destcity, destpostalcode, destcountrycode, destcontact, desttelephone, desthub, destref, "
             "note1, despatchdate) "
             "select nextval('gen_orderid'), clientid, '" +
             std::string(no) + "', " + std::to_string(status) +
             ", 1, 'ST9', 'Shop nine', '', ' 1 main road ', NULL, 'Northgate', '2001', 'za', ' thandi ', '011 555', "
             "'jnb', 'po-7', "
             "'Back door', " +
             (despatched ? "timestamp '2026-03-05 10:30'" : "NULL") + " from clients where clientno = '" + client +
             "'");
    }

    // Adds one SKU of one DU to an order; a DU with several SKUs takes several calls. The item is
    // found through the order's client and that client's customer, so an unknown order or SKU adds
    // nothing. The tracking number and weight are pasted in as SQL text, which is why callers
    // write "'T11'" with quotes or a bare NULL.
    static void du(const char *orderNo, const char *huNo, int huId, const char *sku, int qty, const char *tracking,
                   const char *weight, const char *box)
    {
        exec("insert into stockdespatched (orderid, huno, huid, itemid, unitqty, trackingno, weight, dimensionid, "
             "tranuid) "
             "select o.orderid, '" +
             std::string(huNo) + "', " + std::to_string(huId) + ", i.itemid, " + std::to_string(qty) + ", " + tracking +
             ", " + weight + ", (select dimensionid from dimensions where dimensioncode = '" + box +
             "'), 0 "
             "from orderheader o join customers c on c.clientid = o.clientid "
             "join items i on i.customerid = c.customerid join productmaster p on p.productid = i.productid and "
             "p.skuno = '" +
             sku + "' where o.orderno = '" + orderNo + "'");
    }

    // The connection must be configured before it is opened, and the job counter is reset because
    // it outlives a single test.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        SendReportJobsToPdfFolder(dir.path());
        ResetReportPrintJobCount();
        // Stores copies of the report and its options, so the tests can inspect them after the
        // print call has returned.
        SetReportPreviewHandler([this](const TRenderedReport &r, const TReportPreviewOptions &o) {
            shown = r;
            options = o;
        });
    }
    // The preview handler captures this fixture, so it has to be removed before the fixture is
    // destroyed. Forms are locals of the test body and are already gone here, so none still points
    // at the connection when dm is reset.
    void TearDown() override
    {
        SetReportPreviewHandler({});
        SetReportPrinterResolver({});
        dm.reset();
    }

    // Texts of the items of an element name, page by page, in the order placed.
    QStringList texts(const char *element) const
    {
        // Stays empty when nothing was previewed, so a test that expects texts fails on the
        // comparison instead of reading an empty optional.
        QStringList t;
        if (shown)
            for (const TRenderedPage &p : shown->pages)
                for (const TRenderedItem &i : p.items)
                    if (i.name.compare(QLatin1String(element), Qt::CaseInsensitive) == 0)
                        t << i.text;
        return t;
    }
    QString text(const char *element) const { return texts(element).value(0, QStringLiteral("<none>")); }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    QTemporaryDir dir;
    // Empty until a preview arrives, which makes EXPECT_FALSE(shown) the proof that none did.
    // Tests that print more than once reset it in between, so an old report can't satisfy a later
    // check.
    std::optional<TRenderedReport> shown;
    TReportPreviewOptions options;
};

// The Skeln portrait layout as a client would have it: the DUs, and the serial
// numbers on a second page.
void RegisterTestPortrait(TReportLayoutRegistry &layouts)
{
    // The client row spells this name in capitals, so printing with this layout also shows that
    // the lookup ignores case.
    layouts.Register(QStringLiteral("SkelnDespatchNotePortrait"), [](TReportLayout &l) {
        auto p = AddA4Page(l);
        p.PageHeader(10)
            .Text(0, 0, 100, 5, QStringLiteral("[frxOrderHeader.ORDERNO]"))
            .Name(QStringLiteral("mmOrderNo"));
        // The band repeats for each row of the named data set, and the bracketed texts take their
        // fields from that same name, so the two have to match.
        auto d = p.MasterData(QStringLiteral("frxStockDespatched"), 5).Band();
        d.Text(0, 0, 40, 5, QStringLiteral("[frxStockDespatched.ORDERNR]")).Name(QStringLiteral("mmOrderNr"));
        d.Text(40, 0, 40, 5, QStringLiteral("[frxStockDespatched.HUNO]")).Name(QStringLiteral("mmHUNo"));
        // A page of its own for the serial numbers. It is left out of the output when its data set
        // has no rows, which the order DNT-O5 checks.
        auto s = AddA4Page(l).Name(QStringLiteral("SerialsPage"));
        s.MasterData(QStringLiteral("frxDBSerials"), 5)
            .Band()
            .Text(0, 0, 60, 5, QStringLiteral("[frxDBSerials.SERIALNUMBER]"))
            .Name(QStringLiteral("mmSerial"));
    });
}

} // namespace

TEST_F(DespatchNotesTest, UnknownOrdersAndAnOrderWithoutDespatchedRows)
{
    TfrmRepDespatchNote form(nullptr, &dm->dbMain());
    // The first number does not exist at all and the second exists only in lower case; both give
    // the same error.
    for (const char *no : {"DNT-NONE", "DNT-CASE"}) {
        EXPECT_FALSE(form.PrintDespatchNote(QLatin1String(no), true, QStringLiteral("Default"))) << no;
        EXPECT_EQ(form.ErrorText(), "Order does not exist") << no;
    }
    EXPECT_FALSE(shown);

    // Having no despatched rows is not an error: the header query still returns one row, so a page
    // with the title and order number prints without DU lines.
    ASSERT_TRUE(form.PrintDespatchNote(QStringLiteral("DNT-O2"), true, QStringLiteral("Default")))
        << form.ErrorText().toStdString();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->PageCount(), 1);
    EXPECT_EQ(text("mmTitle"), "DESPATCH NOTE");
    EXPECT_EQ(text("mmOrderNo"), "DNT-O2");
    EXPECT_TRUE(texts("mmHUNo").isEmpty());
    EXPECT_EQ(form.frxOrderHeader().RowCount(), 1);
    // The despatch note's proposed file name leaves out the order number, unlike the consignment
    // note's.
    EXPECT_EQ(options.pdfFileName, "Zarn5DespatchNote.pdf");
}

TEST_F(DespatchNotesTest, TheBaseLayoutListsTheDUsWithTheirSizesAndTheTotal)
{
    TfrmRepDespatchNote form(nullptr, &dm->dbMain());
    // The blanks around the number are deliberate; the form has to trim them before it searches.
    ASSERT_TRUE(form.PrintDespatchNote(QStringLiteral(" DNT-O1 "), true, QStringLiteral("Default")))
        << form.ErrorText().toStdString();
    ASSERT_TRUE(shown);
    const TRenderedPage &page = shown->pages.front();
    EXPECT_TRUE(page.landscape);
    EXPECT_DOUBLE_EQ(page.widthMm, 297);
    // One header row per despatched row; the layouts print its first.
    EXPECT_EQ(form.frxOrderHeader().RowCount(), 4);
    EXPECT_EQ(text("mmDespatchDate"), "05/03/2026");
    EXPECT_EQ(text("mmCustomerRef"), "po-7");
    EXPECT_EQ(text("mmPage"), "Page 1 of 1");
    EXPECT_EQ(text("mmNote1"), "Back door");
    // DU 11 holds two sizes of one style (by SIZESORT on one line); DU 13 another style.
    EXPECT_EQ(texts("mmHUNo"), (QStringList{"DNT-DU11", "DNT-DU12", "DNT-DU13"}));
    EXPECT_EQ(texts("mmStyleNo"), (QStringList{"DNTS1", "DNTS1", "DNTS2"}));
    // The first line is DU 11 with M / 5 and L / 3, so its line quantity is 5 + 3 = 8. With 4 and
    // 2 from the other DUs the total is 14.
    EXPECT_EQ(texts("mmSizeQty1"), (QStringList{"M / 5", "M / 4", "S / 2"}));
    // Lines with a single size still place the second element with an empty text, so the list has
    // three entries.
    EXPECT_EQ(texts("mmSizeQty2"), (QStringList{"L / 3", "", ""}));
    EXPECT_EQ(texts("mmLineQty"), (QStringList{"8", "4", "2"}));
    EXPECT_EQ(texts("mmHUCount"), (QStringList{"3", "3", "3"}));
    EXPECT_EQ(text("mmTotal"), "14");
    // The lines run down the page under the header, the total below them.
    const TRenderedItem *header = page.Find(QStringLiteral("mmOrderNo"));
    ASSERT_TRUE(header);
    // Starts at the bottom of the order number and moves down with each DU line, so one comparison
    // checks both that the lines follow the header and that they don't overlap in order.
    double y = header->rect.bottom();
    for (const TRenderedItem &i : page.items)
        if (i.name == QLatin1String("mmHUNo")) {
            EXPECT_GT(i.rect.top(), y);
            y = i.rect.top();
        }
    EXPECT_GT(page.Find(QStringLiteral("mmTotal"))->rect.top(), y);
}

TEST_F(DespatchNotesTest, EachOrderPrintsWithItsClientsLayoutAndTheSerialsPageOnlyWithSerials)
{
    TfrmRepDespatchNote form(nullptr, &dm->dbMain());
    // The registry belongs to this form instance, so the layout has to be added before the first
    // print and is unknown to forms in other tests.
    RegisterTestPortrait(form.Layouts());

    ASSERT_TRUE(form.PrintDespatchNote(QStringLiteral("DNT-O4"), true, QStringLiteral("Default")))
        << form.ErrorText().toStdString();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->PageCount(), 2);
    EXPECT_EQ(texts("mmOrderNr"), QStringList{"DNT-O4"}); // "DNT-O4" has no "SO" to remove
    EXPECT_EQ(texts("mmSerial"), (QStringList{"SN-0001", "SN-0002"}));
    EXPECT_TRUE(form.DetailSQL().contains(QLatin1String("ORDERNR")));

    // The same form, another client: the base layout with its own detail query.
    shown.reset();
    // The form is reused on purpose: the detail query and data of the previous client's layout
    // must be replaced, not kept.
    ASSERT_TRUE(form.PrintDespatchNote(QStringLiteral("DNT-O1"), true, QStringLiteral("Default")));
    EXPECT_TRUE(form.DetailSQL().contains(QLatin1String("SP_DESPATCHNOTEDETAIL")));
    EXPECT_EQ(texts("mmHUNo").size(), 3);
    EXPECT_TRUE(texts("mmOrderNr").isEmpty());

    shown.reset();
    // Same client and layout as DNT-O4 but without serial numbers, so only the page with the DUs
    // remains.
    ASSERT_TRUE(form.PrintDespatchNote(QStringLiteral("DNT-O5"), true, QStringLiteral("Default")));
    EXPECT_EQ(shown->PageCount(), 1);
    EXPECT_EQ(texts("mmHUNo"), QStringList{"DNT-DU51"});
    EXPECT_TRUE(texts("mmSerial").isEmpty());
}

TEST_F(DespatchNotesTest, DetailQueriesOfTheClientLayoutsRun)
{
    // Every layout a client may name has a detail query that runs on the order.
    const int orderId = std::stoi(scalar("select orderid from orderheader where orderno = 'DNT-O1'"));
    TPgQuery q(&dm->dbMain(), nullptr);
    // The row count shows how a query groups DNT-O1, which has four despatched rows in three DUs
    // and three SKUs. UNITQTY 8 is DU 11 with 5 + 3, while UNITQTY 9 is DNT-SKU1 across two DUs, 5
    // + 4.
    struct Case {
        const char *layout;
        int rows;
        const char *field;
        const char *first;
    } cases[] = {
        {"frxDespatchNoteRVN", 3, "LINENO", "1"},
        {"frxDespatchNotePRX", 3, "UNITQTY", "8"},
        {"VOQDespatchNotePortrait", 4, "MASS", "22"}, // each DU once: 7 + 7.5 + 7.5
        {"frxDespatchNoteVorla", 4, "HUCOUNT", "3"},
        {"frxDespatchNoteDruvo", 4, "SIZESORT", "2"},
        {"frxDespatchNoteTrevask", 4, "SIZEDESC", "Medium"},
        {"frxDespatchNoteHexil", 3, "SKUNO", "DNT-SKU1"},
        {"frxDespatchNoteWUL", 3, "UNITQTY", "9"},
        {"frxFyrstenJVQ", 4, "RANK", "1"},
        {"frxDNQ7R", 3, "LINEQTY", "8"},
    };
    for (const auto &c : cases) {
        const QString sql = DespatchNoteDetailSQL(QLatin1String(c.layout));
        ASSERT_FALSE(sql.isEmpty()) << c.layout;
        // One query object serves every layout, so it is closed before it gets new SQL, and the
        // parameter is set again after that.
        q.Close();
        q.SetSQL(sql);
        q.ParamByName("ORDERID").SetAsInteger(orderId);
        q.Open();
        EXPECT_EQ(q.RecordCount(), c.rows) << c.layout;
        EXPECT_EQ(q.FieldByName(c.field).AsString(), QLatin1String(c.first)) << c.layout;
    }
    EXPECT_TRUE(DespatchNoteDetailSQL(QStringLiteral("frxFoo")).isEmpty());
    // The Hexil header cuts its texts at the first ";" and is null without one.
    q.Close();
    q.SetSQL(DespatchNoteHeaderSQL(true));
    q.ParamByName("ORDERNO").SetAsString(QStringLiteral("DNT-O1"));
    q.Open();
    EXPECT_TRUE(q.FieldByName("INTERNALORDERNO").IsNull());
    EXPECT_EQ(q.FindField("CLIENTDESC"), nullptr);
}

TEST_F(DespatchNotesTest, QuietFailuresAndTheRunMarksOnlyPrintedOrders)
{
    TfrmRepDespatchNote form(nullptr, &dm->dbMain());
    // ShowErrors is left at its default here, so the failure reaches the caller through the return
    // value and ErrorText, with no message box.
    EXPECT_FALSE(form.PrintDespatchNote(QStringLiteral("DNT-OF"), false, QStringLiteral("Default")));
    EXPECT_EQ(form.ErrorText(), "SYSERR483: Component frxFoo not found");
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(ReportPrintJobCount(), 0);
    EXPECT_FALSE(shown);

    // Status 1 marks an order as waiting for the run. Both orders are marked so that one succeeds
    // and the other fails in the same run.
    exec("update orderheader set despnoteprnstatus = 1 where orderno in ('DNT-O1', 'DNT-OF')");
    const TDespatchNoteRunResult r = PrintPendingDespatchNotes(dm->dbMain(), QStringLiteral("Default"));
    EXPECT_EQ(r.printed, 1);
    // A failing order is recorded as its number and error text and does not stop the run: DNT-O1
    // still prints and moves to status 2, while DNT-OF stays at 1.
    EXPECT_EQ(r.failures, QStringList{"DNT-OF: SYSERR483: Component frxFoo not found"});
    EXPECT_EQ(ReportPrintJobCount(), 1);
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(scalar("select despnoteprnstatus from orderheader where orderno = 'DNT-O1'"), "2");
    EXPECT_EQ(scalar("select despnoteprnstatus from orderheader where orderno = 'DNT-OF'"), "1");

    // The next run tries only the failed one again and reports it once at the end.
    const TDespatchNoteRunResult again = RunDespatchNotePrinting(dm->dbMain(), QStringLiteral("Default"));
    // DNT-O1 now has status 2 and is not picked up, so the job count stays at 1. This function
    // shows a closing message, which PrintPendingDespatchNotes does not.
    EXPECT_EQ(again.printed, 0);
    EXPECT_EQ(ReportPrintJobCount(), 1);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "0 despatch note(s) printed, 1 failed:\nDNT-OF: SYSERR483: Component frxFoo not found");
}

TEST_F(DespatchNotesTest, TheMenuDialogsTypeUpperCaseAndPreview)
{
    TScreenRegistry registry;
    RegisterLabelsScreens(registry);
    for (const char *cls : {"TfrmRepDespatchNote", "TfrmRepConsignmentNote"}) {
        std::unique_ptr<QWidget> w(registry.create(QLatin1String(cls), nullptr));
        auto *dialog = qobject_cast<TfrmDocumentDialog *>(w.get());
        ASSERT_TRUE(dialog) << cls;
        EXPECT_TRUE(w->property("ShowErrors").toBool()) << cls;
        // Set before show(), and in lower case, so the key field shows whether the initial value
        // is turned into capitals.
        w->setProperty("InitialOrderNo", QStringLiteral("dnt-none"));
        shown.reset();
        dialog->show();
        EXPECT_EQ(dialog->KeyEdit()->text(), "DNT-NONE");
        dialog->btnPreview()->click();
        EXPECT_TRUE(dialog->isVisible()) << cls; // a failure leaves it open
        EXPECT_EQ(messages->last(), "Order does not exist");
        dialog->KeyEdit()->clear();
        // An empty key disables the button, and setting a text enables it again; otherwise the
        // next click would do nothing.
        EXPECT_FALSE(dialog->btnPreview()->isEnabled());
        dialog->KeyEdit()->setText(QStringLiteral("DNT-O1"));
        dialog->btnPreview()->click();
        EXPECT_TRUE(shown) << cls;
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << cls;
    }
    // One message per dialog, from the unknown order; the successful previews add none.
    EXPECT_EQ(messages->count(), 2);
}

TEST_F(DespatchNotesTest, TheConsignmentNoteRefusesOrdersNotReadyAndPrintsNothing)
{
    TfrmRepConsignmentNote form(nullptr, &dm->dbMain());
    // Each case passes the checks before its own, so the table also fixes their order: existence,
    // status, despatch date, tracking numbers, weights. DNT-O7, for instance, has the closed
    // status 1450 and fails only for want of a despatch date.
    struct Case {
        const char *order;
        const char *error;
    } cases[] = {
        {"DNT-NONE", "Order does not exist"},
        {"dnt-o1", "Order does not exist"},
        {"DNT-O6",
         "This order is still in an OPEN status.  The consignment note can only be printed for orders that have been "
         "despatched and is in a closed status"},
        {"DNT-O7", "This order has not been despatched yet?"},
        {"DNT-O8",
         "SYSERR763: One or more DU's does not have a valid SUN Tracking Number. First incorrect DU: DNT-DU82"},
        {"DNT-OW", "SYSERR763: One or more DU's does not have a valid weight. First incorrect DU: DNT-DUW1"},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(form.PrintConsignmentNote(QLatin1String(c.order), false)) << c.order;
        EXPECT_EQ(form.ErrorText(), QLatin1String(c.error)) << c.order;
    }
    EXPECT_EQ(ReportPrintJobCount(), 0);
    EXPECT_EQ(messages->count(), 0);
    // With errors shown, the same refusal also appears as a message, and asking for a preview does
    // not get round the check.
    form.SetShowErrors(true);
    EXPECT_FALSE(form.PrintConsignmentNote(QStringLiteral("DNT-O7"), true));
    EXPECT_EQ(messages->last(), "This order has not been despatched yet?");
    EXPECT_FALSE(shown);
}

TEST_F(DespatchNotesTest, TheConsignmentNoteFillsBothCopiesAndTheBoxTable)
{
    TfrmRepConsignmentNote form(nullptr, &dm->dbMain());
    ASSERT_TRUE(form.PrintConsignmentNote(QStringLiteral("DNT-O1"), true)) << form.ErrorText().toStdString();
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->PageCount(), 1);
    EXPECT_FALSE(shown->pages.front().landscape);
    EXPECT_EQ(options.pdfFileName, "Zarn5ConsignmentNote.DNT-O1.pdf");
    // Traced from DNT-O1: the mass is 7 + 7.5 + 7.5 = 22.00 with each DU counted once. A C3 box is
    // 62 x 45 x 40 = 111600 cm3, and three of them make 334800. The address is trimmed, put in
    // capitals and printed without a line for the NULL destaddress2.
    struct Field {
        const char *name;
        const char *text;
    } fields[] = {
        {"mmConOrderNo", "DNT-O1"},
        {"mmConDespatchDate", "Dispatched on 05 March 2026"},
        {"mmPodDespatchDate", "Dispatched on 05 March 2026"},
        {"mmConToAddress", "SHOP NINE\n1 MAIN ROAD\nNORTHGATE\n2001\nZA"},
        {"mmPodContact", "THANDI"},
        {"mmConReference", "PO-7 DNT-O1"},
        {"mmPodDestinationCode", "JNB"},
        {"mmConService", "SUN"},
        {"mmConTrackingNumbers", "T11, T12, T13"},
        {"mmPodFirstTrackingNumber", "T11"},
        {"mmConPackageDetails", "Package Details (Total of 3 Parcels)"},
        {"mmPodParcels", "3"},
        {"mmConDimParcels", "3"},
        {"mmConDimCode", "C3"},
        {"mmConDimContents", "-----"},
        {"mmConDimMass", "22.00"},
        {"mmConDimDesc", "62 x 45 x 40"},
        {"mmPodTotalMass", "22.00 kg"},
        {"mmPodTotalVolume", "334800 cm3"},
    };
    for (const auto &f : fields)
        EXPECT_EQ(text(f.name), QLatin1String(f.text)) << f.name;

    // The POD copy's barcode is the order number in Code 128 A, in the lower half.
    const TRenderedItem *bars = shown->pages.front().Find(QStringLiteral("bcPodOrderNo"));
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->kind, TRenderedKind::Bars);
    EXPECT_EQ(bars->text, "DNT-O1");
    // Code 128 widths alternate between bar and space and both start and end with a bar, so n
    // widths hold (n + 1) / 2 bars. Start, six characters and check digit have six widths each and
    // the stop has seven: 55 widths, 28 bars.
    EXPECT_EQ(int(bars->bars.size()), int(EncodeCode128A(QStringLiteral("DNT-O1")).widths.size() + 1) / 2);
    EXPECT_GT(bars->rect.top(), shown->pages.front().Find(QStringLiteral("mmConDimMass"))->rect.bottom());
    EXPECT_TRUE(shown->pages.front().Texts().contains(QStringLiteral("P.O.D. COPY")));
}

TEST_F(DespatchNotesTest, BoxesWithoutCodeAndDUsWithoutBoxGetTheirOwnLines)
{
    TfrmRepConsignmentNote form(nullptr, &dm->dbMain());
    ASSERT_TRUE(form.PrintConsignmentNote(QStringLiteral("DNT-O9"), true)) << form.ErrorText().toStdString();
    const QString blankId =
        QString::fromStdString(scalar("select dimensionid from dimensions where dimensioncode = ' '"));
    const QString c3Id =
        QString::fromStdString(scalar("select dimensionid from dimensions where dimensioncode = 'C3'"));
    // The box lines come in the order of their dimension ids, which are drawn from a sequence, so
    // the expected texts are built for whichever id is lower.
    const bool c3First = c3Id.toInt() < blankId.toInt();
    const QString c3Line = QStringLiteral("C3"), blankLine = QStringLiteral("ID: ") + blankId;
    // A box with a blank code is shown by its id, and the DU without a box gets "-" after the
    // others, whichever way the ids fall.
    EXPECT_EQ(text("mmConDimCode"),
              (c3First ? c3Line + u'\n' + blankLine : blankLine + u'\n' + c3Line) + QStringLiteral("\n-"));
    EXPECT_EQ(text("mmConDimParcels"), "1\n1\n1");
    EXPECT_EQ(text("mmConDimMass"), c3First ? "2.00\n1.25\n4.00" : "1.25\n2.00\n4.00");
    EXPECT_EQ(text("mmConDimDesc"), c3First ? "62 x 45 x 40\n30 x 20 x 10\n" : "30 x 20 x 10\n62 x 45 x 40\n");
    EXPECT_EQ(text("mmPodParcels"), "3");
    // 2 + 1.25 + 4 = 7.25, so the DU without a box counts towards the mass. It adds nothing to the
    // volume, which is 111600 for C3 plus 30 x 20 x 10 = 6000.
    EXPECT_EQ(text("mmPodTotalMass"), "7.25 kg");
    EXPECT_EQ(text("mmPodTotalVolume"), "117600 cm3");
}
