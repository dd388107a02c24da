/*
 * Drives the Qor kit import against a PostgreSQL test database, mostly through its dialog and once
 * through TCQorKitImport directly. A test writes comma-separated lines to a temporary file, fills
 * the dialog, calls its import handler and then compares the messages, the modal result and the
 * rows in the tables. The sequence gen_workpackid ties the results together: the fixture puts it
 * at 40, so the first kit becomes work pack 41, and a failed or stopped run must leave it at 40.
 * Events in the middle of a run are injected through OnProgress or the importer's BeforeLine
 * callback.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/shell/udmMain.h"
#include "core/shell/uScreenRegistry.h"
#include "imports/qor/ufrmImportQorOrders.h"
#include "imports/qor/uQorKitImport.h"
#include "imports/uImportsRegistration.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

using testvalues::Int;

// Builds one 15-column row by joining the values with bare commas. Nothing is quoted, so a value
// with a comma would shift every column after it. The defaults are chosen to show the import's
// reshaping: "WS12" is stored as priority 12, and "FC 12 3" as FC123 with FC1 as the destination
// number.
QString QorLine(const QString &type, const QString &salesOrg, const QString &sku, const QString &qty,
                const QString &priority = QStringLiteral("WS12"), const QString &crate = QStringLiteral("FC 12 3"),
                const QString &box = QStringLiteral("BOX1"))
{
    return QStringList{type,
                       QStringLiteral("Addr D03"),
                       salesOrg,
                       QStringLiteral("Kit note"),
                       QStringLiteral("STY"),
                       sku,
                       QStringLiteral("Style desc"),
                       QString(),
                       qty,
                       priority,
                       QString(),
                       QString(),
                       crate,
                       box,
                       QStringLiteral("CONT7")}
        .join(u',');
}

// While an import runs: calls act once, when the progress message first starts with prefix.
class OnProgress : public QObject
{
public:
    // The zero-interval timer fires whenever events are processed, so act runs inside the import's
    // own call, at a moment when the import lets the event loop turn. The object has to stay in
    // scope until the import returns, because the timer ends with it.
    OnProgress(const QString &prefix, std::function<void()> act) : FPrefix(prefix), FAct(std::move(act))
    {
        FTimer.setInterval(0);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *splash = qobject_cast<TfrmProgressSplash *>(w);
                    splash && FAct && splash->Message().startsWith(FPrefix)) {
                    // The callback is taken out of the member before it is called. If act itself
                    // processes events, the timer can fire again in the middle of it, and the
                    // empty FAct then keeps it from running twice. The explicit nullptr is needed
                    // because a moved-from std::function is not guaranteed to be empty.
                    auto act = std::move(FAct);
                    FAct = nullptr;
                    act();
                }
        });
        FTimer.start();
    }

private:
    QString FPrefix;
    std::function<void()> FAct;
    QTimer FTimer;
};

// Client 94601 "001" with customer 94601 "1"; courier 94601 "Default"; products 946001
// (QRS1) and 946002 (QRS2); a default despatch template 94601; GEN_WORKPACKID at 40.
class QorImport : public ::testing::Test
{
protected:
    // Starts with TearDown so that rows left by an aborted run cannot collide with the fixed ids.
    // At that point m_keys is still empty, so this first call does not touch systemkeys.
    void SetUp() override
    {
        TearDown();
        for (const char *key : {"CHECKMETHODID", "DEFAULT_SERVICELEVEL"})
            m_keys[key] = testdb::scalar(std::string("select coalesce(max(key_value), '<none>') from systemkeys where "
                                                     "key_name = '") +
                                         key + "'");
        // setval with 40 makes the next number 41 while last_value reads 40. The database may hold
        // other default despatch templates, which is why the template check compares with the
        // smallest matching templateid and not with 94601.
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (94601, '001', 'Qor', 'Qor');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (94601, 94601, '1', 'Qor');"
            "insert into couriers (courierid, couriername, courierdesc, createuid) values (94601, 'Default', 'D', 0);"
            "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values (94601, 'QRSL', "
            "'Q');"
            "insert into productmaster (productid, skuno, styleno) values (946001, 'QRS1', 'QR'), (946002, 'QRS2', "
            "'QR');"
            "insert into labeltemplates (templateid, templatedesc, templatetype, isdefault) values (94601, 'QR "
            "despatch', "
            "'DESPATCH', 1);"
            "delete from systemkeys where key_name in ('CHECKMETHODID', 'DEFAULT_SERVICELEVEL');"
            "insert into systemkeys (key_name, key_type, key_value) values ('CHECKMETHODID', 'General', '0'), "
            "('DEFAULT_SERVICELEVEL', 'General', '94601');"
            "select setval('gen_workpackid', 40)");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        messages->clear();
    }
    // Deletes from the details up to the client, so no row goes while another still refers to it.
    // The first three deletes find their rows through orderheader and must therefore run before
    // its own delete. Order types are removed by the prefix QK, so a kit name used in these tests
    // has to begin with it.
    void TearDown() override
    {
        dm.reset();
        const std::string orders = "(select orderid from orderheader where clientid = 94601)";
        testdb::exec(
            "delete from orderlinedetail where orderlineid in (select orderlineid from orderline where orderid "
            "in " +
            orders +
            ");"
            "delete from orderline where orderid in " +
            orders +
            ";"
            "delete from ordertemplates where orderid in " +
            orders +
            ";"
            "delete from orderheader where clientid = 94601;"
            "delete from salesorders where clientid = 94601;"
            "delete from ordertypes where ordertypeno like 'QK%';"
            "delete from labeltemplates where templateid = 94601;"
            "delete from productmaster where productid in (946001, 946002);"
            "delete from servicelevels where servicelevelid = 94601;"
            "delete from couriers where courierid = 94601;"
            "delete from customers where customerid = 94601;"
            "delete from clients where clientid = 94601");
        // Each saved key is deleted first, which removes the test's value, and inserted again only
        // if it existed before. Clearing the map afterwards makes a further TearDown leave
        // systemkeys alone.
        for (const auto &[key, value] : m_keys) {
            testdb::exec("delete from systemkeys where key_name = '" + key + "'");
            if (value != "<none>")
                testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('" + key +
                             "', 'General', '" + value + "')");
        }
        m_keys.clear();
    }
    // Writes the lines as UTF-8 with a line end after the last one too, and returns the path. The
    // counter gives each call its own name, kit1.csv, kit2.csv and so on, so one test can hold
    // several files. The file is closed when f goes out of scope, before the import reads it.
    QString kitFile(const QStringList &lines)
    {
        const QString path = m_dir.filePath(QStringLiteral("kit%1.csv").arg(++m_files));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write((lines.join(u'\n') + u'\n').toUtf8());
        return path;
    }
    // Must be called before the dialog can close: with WA_DeleteOnClose on, closing would delete
    // an object that was not made with new. The due date is fixed so that the stored orders can be
    // compared with 2026-03-14.
    void fill(TfrmImportQorOrders &dialog, const QString &path, int kits)
    {
        // The dialog lives on the test's stack.
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.edtFilename()->setText(path);
        dialog.spnKits()->setValue(kits);
        dialog.dtDueDate()->setDate(QDate(2026, 3, 14));
    }
    // Reads last_value, which does not advance the sequence as nextval would, so a test can check
    // it as often as it likes.
    static std::string sequence() { return testdb::scalar("select last_value from gen_workpackid"); }
    static int ordersMade() { return Int("select count(*) from orderheader where clientid = 94601"); }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    QTemporaryDir m_dir;
    int m_files = 0;
    std::map<std::string, std::string> m_keys;
};

// The three rows make two orders per kit, because the first two share kit name, sales org, crate
// and box. Two kits therefore give 4 orders, 6 order lines and the work packs 41 and 42.
TEST_F(QorImport, EachKitGetsItsOwnWorkPackAndOrders)
{
    const QString path = kitFile(
        {QorLine(QStringLiteral("QK 1"), QStringLiteral("ABC#D04-7"), QStringLiteral("QRS1"), QStringLiteral("2")),
         QorLine(QStringLiteral("QK 1"), QStringLiteral("ABC#D04-7"), QStringLiteral("QRS2"), QStringLiteral("3")),
         QorLine(QStringLiteral("QK 1"), QStringLiteral("ABC"), QStringLiteral("QRS1"), QStringLiteral("4"),
                 QStringLiteral("WS7"), QStringLiteral("FC 9"), QStringLiteral("box2"))});
    TfrmImportQorOrders dialog;
    dialog.show();
    EXPECT_FALSE(dialog.btnStop()->isVisibleTo(&dialog));
    fill(dialog, path, 2);
    dialog.btnImportClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Orders imported successfully."));
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_EQ(sequence(), "42");
    EXPECT_EQ(Int("select count(*) from orderline where orderid in (select orderid from orderheader where clientid = "
                  "94601)"),
              6);
    // Row one in kit 41 traces as follows: "QK 1" loses its space, "ABC#D04-7" gives its part
    // after the # to the order number, and BOX1 ends it, so the order is 41-QK1-D04-7-BOX1. The
    // work pack is padded to 041 for destref and put before CONT7 for desthub. "box2" is upper
    // case in the order number only and keeps its own case in destname2.
    EXPECT_EQ(
        testdb::scalar("select string_agg(h.orderno || ' ' || h.workpackno || ' ' || coalesce(h.logfileid::text, "
                       "'null') || ' ' || h.destref || ' ' || h.desthub || ' ' || h.destno || ' ' || h.destname1 "
                       "|| ' ' || h.destname2 || ' ' || h.salesorg || ' ' || h.priority || ' ' || s.salesorderno, "
                       "'; ' order by h.orderno) from orderheader h join salesorders s on s.salesorderid = "
                       "h.salesorderid where h.clientid = 94601"),
        "41-QK1-ABC-BOX2 41 null 041 041CONT7 FC9 FC9 box2 ABC 7 41-FC9; "
        "41-QK1-D04-7-BOX1 41 null 041 041CONT7 FC1 FC123 BOX1 ABC#D04-7 12 41-FC123; "
        "42-QK1-ABC-BOX2 42 null 042 042CONT7 FC9 FC9 box2 ABC 7 42-FC9; "
        "42-QK1-D04-7-BOX1 42 null 042 042CONT7 FC1 FC123 BOX1 ABC#D04-7 12 42-FC123");
    // The header's fixed values, the lines and one despatch template per order.
    EXPECT_EQ(Int("select count(*) from orderheader h join ordertypes t on t.ordertypeid = h.ordertypeid where "
                  "h.clientid = 94601 and t.ordertypeno = 'QK1' and h.ordersource = 'Qor Internal' and h.createuid = 0 "
                  "and h.exporttrigger = 'DESPATCH' and h.courierid = 94601 and h.note1 = 'Kit note' and "
                  "h.destaddress1 = 'Addr D03' and h.duedate = '2026-03-14' and h.servicelevelid = 94601 and "
                  "h.inputline like 'QK 1,%' and h.statusid = 1400 and exists (select 1 from ordertemplates o where "
                  "o.orderid = h.orderid and o.templateid = (select min(templateid) from labeltemplates where "
                  "templatetype = 'DESPATCH' and isdefault = 1))"),
              4);
    // Lines are numbered from 1 in file order within each order. The second kit is checked here
    // because it has to repeat the quantities of the file, not add to those of the first kit.
    EXPECT_EQ(
        testdb::scalar("select string_agg(l.lineno || ':' || p.skuno || '=' || l.qtyordered || '/' || "
                       "l.customerid, ' ' order by l.lineno) from orderline l join productmaster p on p.productid = "
                       "l.productid where l.orderid = (select orderid from orderheader where orderno = "
                       "'42-QK1-D04-7-BOX1')"),
        "1:QRS1=2/94601 2:QRS2=3/94601");
    // The fixture makes no order type QK1, so this row can only come from the import, which uses
    // the kit name without its space as number and description.
    EXPECT_EQ(testdb::scalar("select ordertypedesc || '/' || tranuid from ordertypes where ordertypeno = 'QK1'"),
              "QK1/0");
    // Each order has a sales order of its own, numbered from work pack and crate, so the list runs
    // 41-FC123, 41-FC9, 42-FC123, 42-FC9.
    EXPECT_EQ(
        testdb::scalar("select string_agg(destno || ' ' || destname1 || ' ' || destname2 || ' ' || destaddress1 || "
                       "' ' || statusid, '; ' order by salesorderno) from salesorders where clientid = 94601"),
        "FC1 FC123 BOX1 Addr D03 1460; FC9 FC9 box2 Addr D03 1460; FC1 FC123 BOX1 Addr D03 1460; "
        "FC9 FC9 box2 Addr D03 1460");

    // The same file again makes new orders under the next work pack.
    TfrmImportQorOrders again;
    again.show();
    fill(again, path, 1);
    again.btnImportClick();
    // One kit takes work pack 43 and adds two orders to the four already there. Reading the same
    // file twice is thus no duplicate, since the work pack is part of each order number.
    EXPECT_EQ(sequence(), "43");
    EXPECT_EQ(ordersMade(), 6);
}

// Two rows with the same order and SKU become one order line with quantity 2 + 5 = 7, while each
// row keeps its own orderlinedetail. The order number ends up 30 characters long: the ten of
// "41-QK2-SO-" and the first 20 of the box text in upper case.
TEST_F(QorImport, LinesOfOneOrderAndSKUAddUpAndLongNumbersAreCut)
{
    const QString box = QStringLiteral("a box type with a long name");
    const QString path = kitFile({QorLine(QStringLiteral("QK2"), QStringLiteral("x#so"), QStringLiteral("QRS1"),
                                          QStringLiteral("2"), QStringLiteral("WS1"), QStringLiteral("C1"), box),
                                  QorLine(QStringLiteral("QK2"), QStringLiteral("x#so"), QStringLiteral("QRS1"),
                                          QStringLiteral("5"), QStringLiteral("WS1"), QStringLiteral("C1"), box)});
    TfrmImportQorOrders dialog;
    dialog.show();
    fill(dialog, path, 1);
    dialog.btnImportClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Orders imported successfully."));
    EXPECT_EQ(
        testdb::scalar("select h.orderno || ' ' || l.lineno || ' ' || l.qtyordered || ' ' || (select count(*) from "
                       "orderlinedetail d where d.orderlineid = l.orderlineid) from orderheader h join orderline l "
                       "on l.orderid = h.orderid where h.clientid = 94601"),
        "41-QK2-SO-A BOX TYPE WITH A LO 1 7 2");
}

// Each file has a good first row and a bad second one, so the counts of zero show that work done
// for row 1 is undone as well.
TEST_F(QorImport, AFailingRowKeepsNothingAndTheDialogOpen)
{
    const QString good =
        QorLine(QStringLiteral("QK3"), QStringLiteral("S"), QStringLiteral("QRS1"), QStringLiteral("1"));
    // Each line differs from the good one in a single column, so the text can be traced to that
    // column. In the first case WS is stripped from "WSX" and the message names the X that
    // remains.
    const struct {
        QString line;
        const char *text;
    } cases[] = {
        {QorLine(QStringLiteral("QK3"), QStringLiteral("S"), QStringLiteral("QRS1"), QStringLiteral("1"),
                 QStringLiteral("WSX")),
         "Priority 'X' is not a valid number."},
        {QorLine(QString(), QStringLiteral("S"), QStringLiteral("QRS1"), QStringLiteral("1")),
         "Order type (kit name) cannot be blank."},
        {QorLine(QStringLiteral("QK3"), QString(), QStringLiteral("QRS1"), QStringLiteral("1")),
         "Sales org (D04 work pack) cannot be blank."},
        {QorLine(QStringLiteral("QK3"), QStringLiteral("S"), QStringLiteral("QRS1"), QString()),
         "Order quantity cannot be blank."},
        {QorLine(QStringLiteral("QK3"), QStringLiteral("S"), QStringLiteral("QRS1"), QStringLiteral("1"), QString()),
         "Priority (WS) cannot be blank."},
        {QorLine(QStringLiteral("QK3"), QStringLiteral("S"), QStringLiteral("QRS1"), QStringLiteral("1"),
                 QStringLiteral("WS1"), QString()),
         "Destination name 1 (foldy crate) cannot be blank."},
        {QorLine(QStringLiteral("QK3"), QStringLiteral("S"), QStringLiteral("QRS9"), QStringLiteral("1")),
         "Product does not exist|SKU=QRS9."},
        {QorLine(QStringLiteral("QK3"), QStringLiteral("S"), QStringLiteral("QRS1"), QStringLiteral("1x")),
         "'1x' is not a valid integer value"},
    };
    // A new dialog for each case keeps one failure from affecting the next, and clearing the
    // messages keeps last() from returning an older text.
    for (const auto &c : cases) {
        messages->clear();
        TfrmImportQorOrders dialog;
        dialog.show();
        fill(dialog, kitFile({good, c.line}), 2);
        dialog.btnImportClick();
        EXPECT_EQ(messages->last(), QStringLiteral("Error in row 2 - \n\n") + QString::fromLatin1(c.text));
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
        // The dialog stays open with its buttons usable again, so the user can correct the file
        // and retry.
        EXPECT_NE(dialog.ModalResult(), mrOk);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.btnImport()->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.btnCancel()->isEnabled());
        EXPECT_EQ(ordersMade(), 0);
        EXPECT_EQ(Int("select count(*) from salesorders where clientid = 94601"), 0);
        EXPECT_EQ(Int("select count(*) from ordertypes where ordertypeno = 'QK3'"), 0);
        // PostgreSQL does not undo nextval or setval on a rollback, so the sequence needs a check
        // of its own beside the row counts.
        EXPECT_EQ(sequence(), "40");
    }

    // Only the name changes, and the import then finds no default courier, so the lookup goes by
    // the name 'Default'. TearDown deletes by id and still removes the renamed row.
    testdb::exec("update couriers set couriername = 'QRC' where courierid = 94601");
    TfrmImportQorOrders noCourier;
    noCourier.show();
    fill(noCourier, kitFile({good}), 1);
    noCourier.btnImportClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Error in row 1 - \n\nNo default courier found."));
}

// One dialog goes through all three cases, which also shows that it can be used again after an
// error. The first two leave it open, while an empty file counts as finished and closes it with
// mrOk.
TEST_F(QorImport, NoFileAnUnreadableFileAndAnEmptyOne)
{
    TfrmImportQorOrders dialog;
    dialog.show();
    fill(dialog, QString(), 1);
    dialog.btnImportClick();
    EXPECT_EQ(messages->last(), QStringLiteral("No file specified."));
    EXPECT_TRUE(dialog.isVisible());

    dialog.edtFilename()->setText(m_dir.filePath(QStringLiteral("missing.csv")));
    dialog.btnImportClick();
    // Row 0 means that no line had been read yet. Only the start is compared, so the test does not
    // depend on the wording of the file error.
    EXPECT_TRUE(messages->last().startsWith(QStringLiteral("Error in row 0 - \n\n"))) << messages->last().toStdString();
    EXPECT_TRUE(dialog.isVisible());

    const QString empty = m_dir.filePath(QStringLiteral("empty.csv"));
    // The temporary QFile creates the file and closes it at the end of the statement, leaving a
    // file of zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    dialog.edtFilename()->setText(empty);
    dialog.btnImportClick();
    EXPECT_EQ(messages->last(), QStringLiteral("File is empty."));
    EXPECT_EQ(dialog.ModalResult(), mrOk);
}

TEST_F(QorImport, StopDuringTheSecondKitRollsTheFirstBackToo)
{
    const QString path =
        kitFile({QorLine(QStringLiteral("QK4"), QStringLiteral("S"), QStringLiteral("QRS1"), QStringLiteral("1")),
                 QorLine(QStringLiteral("QK4"), QStringLiteral("S"), QStringLiteral("QRS2"), QStringLiteral("1"))});
    TfrmImportQorOrders dialog;
    dialog.show();
    fill(dialog, path, 2);
    // Collects what the dialog looks like during the run, to be checked after it. It starts false,
    // so the test also fails if the awaited progress message never appears.
    bool importing = false;
    OnProgress stop(QStringLiteral("Processing kit 2/2 - line 2/2."), [&] {
        importing = dialog.btnStop()->isVisibleTo(&dialog) && !dialog.btnCancel()->isEnabled() &&
                    !dialog.spnKits()->isEnabled();
        // Closing the window does not end a running import.
        dialog.close();
        importing = importing && dialog.isVisible();
        dialog.btnStop()->click();
    });
    dialog.btnImportClick();
    EXPECT_TRUE(importing);
    EXPECT_EQ(messages->last(), QStringLiteral("Stopped and rolled back."));
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_EQ(ordersMade(), 0);
    EXPECT_EQ(sequence(), "40");
}

TEST_F(QorImport, WorkPacksTakenMeanwhileOfferARerun)
{
    const QString path =
        kitFile({QorLine(QStringLiteral("QK5"), QStringLiteral("S"), QStringLiteral("QRS1"), QStringLiteral("1"))});
    // The refused rerun goes first because it leaves no orders, so the second pass starts from an
    // empty table once the sequence is back at 40.
    for (const TModalResult answer : {mrNo, mrYes}) {
        messages->clear();
        messages->answer(answer);
        testdb::exec("select setval('gen_workpackid', 40)");
        TfrmImportQorOrders dialog;
        dialog.show();
        fill(dialog, path, 1);
        // Another workstation's import commits work packs 41 to 50 meanwhile.
        OnProgress other(QStringLiteral("Processing kit 1/1"),
                         [] { testdb::exec("select setval('gen_workpackid', 50)"); });
        dialog.btnImportClick();
        // An assertion that ends the test, because front() on an empty list would be undefined.
        // The question is read from the front since a rerun adds its success message behind it.
        ASSERT_GE(messages->count(), 1);
        EXPECT_EQ(messages->shown().front().text,
                  QStringLiteral("Kit number (41) has already been used by another import. Would you like to rerun the "
                                 "import?"));
        EXPECT_EQ(dialog.ModalResult(), mrOk);
        if (answer == mrNo) {
            EXPECT_EQ(ordersMade(), 0);
            EXPECT_EQ(sequence(), "50");
        } else {
            EXPECT_EQ(messages->last(), QStringLiteral("Orders imported successfully."));
            EXPECT_EQ(testdb::scalar("select string_agg(orderno, ' ') from orderheader where clientid = 94601"),
                      "51-QK5-S-BOX1");
            // The rerun takes its number afresh and gets 51. The sequence is moved only in the
            // first attempt, because OnProgress acts once.
            EXPECT_EQ(sequence(), "51");
        }
    }
}

// Two workstations importing at once: the one that commits first keeps its work pack, the
// other is told its number was taken and writes nothing.
TEST_F(QorImport, TwoWorkstationsNeverShareAWorkPack)
{
    const QStringList lines{
        QorLine(QStringLiteral("QK6"), QStringLiteral("S"), QStringLiteral("QRS1"), QStringLiteral("1"))};
    // The second workstation needs its own connection, core and query, because its transaction has
    // to commit while the first one is still open.
    TPgConnection second;
    ConfigureTestConnection(second);
    second.Open();
    TCore secondCore(&second);
    TPgQuery secondQuery(&second, nullptr);

    TPgQuery firstQuery(&dm->dbMain(), nullptr);
    TQueryTransaction first = StartQueryTransaction(firstQuery, false);
    TCQorKitImport firstImport(*gCore, firstQuery);
    TCQorKitImport::TOutcome secondOutcome{};
    bool secondRan = false;
    // Runs the whole second import before the first import handles its first line. Both start from
    // 40 and pick 41, and the second commits first. The flag is set before the nested run so that
    // later lines pass straight through, and returning true lets the first import carry on.
    firstImport.BeforeLine = [&](int, int) {
        if (secondRan)
            return true;
        secondRan = true;
        TQueryTransaction t = StartQueryTransaction(secondQuery, false);
        secondOutcome = TCQorKitImport(secondCore, secondQuery).Import(lines, 1, QDate(2026, 3, 14));
        t.Commit();
        return true;
    };
    // The clash is reported as an outcome and not as an exception. The importer leaves the
    // transaction to its caller, so the test rolls back here itself.
    EXPECT_EQ(firstImport.Import(lines, 1, QDate(2026, 3, 14)), TCQorKitImport::TOutcome::KitNumberUsed);
    first.Rollback();
    EXPECT_EQ(secondOutcome, TCQorKitImport::TOutcome::Imported);
    EXPECT_EQ(testdb::scalar("select string_agg(orderno, ' ') from orderheader where clientid = 94601"),
              "41-QK6-S-BOX1");
    EXPECT_EQ(sequence(), "41");
}

// The registry returns a plain QWidget, so the cast proves that the name leads to this dialog
// class. The kit count is limited to 1 to 1000 and starts at 1.
TEST_F(QorImport, TheOrdersScreenFindsTheDialogByName)
{
    TScreenRegistry registry;
    RegisterImportsScreens(registry);
    std::unique_ptr<QWidget> screen(registry.create(QStringLiteral("TfrmImportQorOrders"), nullptr));
    auto *dialog = qobject_cast<TfrmImportQorOrders *>(screen.get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import Qor Orders"));
    EXPECT_EQ(dialog->spnKits()->minimum(), 1);
    EXPECT_EQ(dialog->spnKits()->maximum(), 1000);
    EXPECT_EQ(dialog->spnKits()->value(), 1);
}

} // namespace
