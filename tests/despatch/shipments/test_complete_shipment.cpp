/*
 * Drives the complete-shipment command of the order-processing screen against a PostgreSQL
 * database and checks the questions asked, the rows left behind and the documents requested. A
 * test builds stock with DU(), opens the screen on the fixture's shipment, queues its answers,
 * calls the menu handler directly and reads the outcome back with SQL. DU() has to run before
 * Screen(), because the session is given the clients collected up to then. The shipment moves from
 * 1500 (open) through 1525 (closing) to 1550 (completed), or back to 1500 when the server path
 * fails. ServerAnswers() plays the service from a timer in the same thread, so it gets a turn when
 * the waiting click runs the event loop. The closing test uses no fixture and compares setting
 * captions.
 */
#include <gtest/gtest.h>

#include "core/business/uSettingsCatalogue.h"
#include "despatch/processing/ufrmProcessOrders.h"
#include "despatch/shipments/uCompleteShipment.h"
#include "despatch/shipments/ufrmShipmentTab.h"
#include "orders/shipments/uShipments.h"
#include "platform/grid/dbgrid.h"
#include "platform/report/reportoutput.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testhelpers.h"

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <set>

namespace {

using namespace stockfixture;

// Collects one field from each row by walking the dataset itself, so the cursor is left at the
// end; a caller that needs the current row has to read it first or locate it again.
QStringList ShipmentColumn(TPgQuery &rows, const char *field)
{
    // A closed dataset counts as having no values, so a comparison fails with a readable
    // difference instead of reading fields of a closed query.
    QStringList values;
    if (!rows.Active())
        return values;
    for (rows.First(); !rows.Eof(); rows.Next())
        values.append(rows.FieldByName(field).AsString());
    return values;
}

// An open shipment in a bin of its own holding confirmed DUs of closed orders, each order
// of a client of its own that the session sees; documents go to PDF files and the
// shipment note to a recorder.
class CompleteShipmentTest : public StockFixture
{
protected:
    // Brings the settings to a known state, creates the open shipment, then redirects printing and
    // shortens the server wait. The print hook and the two poll values are static and outlive the
    // test, so whatever is changed here must be put back in TearDown.
    void SetUp() override
    {
        StockFixture::SetUp();
        // These switches start off so that a test meets just the question or printout it turns on
        // itself.
        for (const char *key : {"FULL_ORDER_SHIPMENT", "ALL_SHIPMENT_DUS_CONFIRMED", "NON_DESPATCHED_SHIPMENT",
                                "COMPLETE_SHIPMENTS_SERVER", "CONFIRM_BLANK_SHIPMENTREF", "SHIPMENT_VALOUTSTANDINGLOC",
                                "SHIPMENT_PRINT_DESPATCHNOTE", "DONT_PRINT_SHIPMENTNOTE"})
            setKey(key, "0");
        setKey("DUSHIP_DUCONFIRMED", "1");
        setKey("SHIP_DESPATCHNOTE_COPIES", "1");
        // The shipment label reads the orders' type.
        testdb::exec("insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (97133, 'SCT', 'SCT') "
                     "on conflict do nothing");
        shipBin = bin(area(building()));
        shipment = scalarInt("insert into shipments (shipmentdesc, binid, statusid, createuid) values ('SCT', " +
                             num(shipBin) + ", 1500, 0) returning shipmentid");
        // The id is known after the insert, so the description gets it in a second step. That
        // makes the name unique and lets the first test expect the exact question text.
        testdb::exec("update shipments set shipmentdesc = 'SCT" + num(shipment) + "' where shipmentid = " + num(shipment));
        ASSERT_TRUE(folder.isValid());
        SendReportJobsToPdfFolder(folder.path());
        ResetReportPrintJobCount();
        // The hook is kept before it is replaced. The recorder captures this fixture, so leaving
        // it installed after the test would leave a dangling pointer in a static; returning true
        // reports the note as printed.
        savedNote = TCShipmentCompletionPrints::PrintShipmentNote;
        TCShipmentCompletionPrints::PrintShipmentNote = [this](TCore &, int id, QString *) {
            notes.push_back(id);
            return true;
        };
        // 400 polls of 5 ms keep the wait for an absent service near two seconds; the 1200 polls
        // of 100 ms restored by TearDown come to two minutes.
        TfrmShipmentTab::ShipmentServerPolls = 400;
        TfrmShipmentTab::ShipmentServerPollMs = 5;
    }

    void TearDown() override
    {
        TCShipmentCompletionPrints::PrintShipmentNote = savedNote;
        TfrmShipmentTab::ShipmentServerPolls = 1200;
        TfrmShipmentTab::ShipmentServerPollMs = 100;
        SetReportPrinterResolver(nullptr);
        session.reset();
        server.reset();
        // Order matters here: the rows that point to the shipment or to the locations go, or are
        // unlinked, before the shipment and the locations themselves. Orders lose their client so
        // that the base fixture can delete the clients afterwards.
        testdb::exec("update orderheader set clientid = null where orderid in (" + join(m_orders) + ");"
                     "delete from stockdespatched where orderid in (" + join(m_orders) + ");"
                     "delete from locationclients where locationid in (" + join(locations) + ");"
                     "delete from stockadjustments where shipmentid = " + num(shipment) + ";"
                     "delete from huarchive where shipmentid = " + num(shipment) + ";"
                     "delete from shipment_locations where shipmentid = " + num(shipment) + ";"
                     "update huheader set shipmentid = null where shipmentid = " + num(shipment) + ";"
                     "delete from shipments where shipmentid = " + num(shipment) + ";"
                     "delete from locations where locationid in (" + join(locations) + ")");
        StockFixture::TearDown();
        // The orders name this type until the base TearDown has removed them, so it goes last.
        testdb::exec("delete from ordertypes where ordertypeid = 97133");
    }

    // A confirmed DU of a new closed order for destNo, despatched (its STOCKDESPATCHED
    // row) and, when onShipment, linked.
    int DU(const std::string &destNo = "SCX", bool onShipment = true)
    {
        const int it = item();
        const int ol = orderLine();
        const int o = scalarInt("select orderid from orderline where orderlineid = " + num(ol));
        // The order takes the client of the item's customer, so order and stock agree. Ordered and
        // confirmed quantities are both 2, the same as the DU's line, so a completion can move the
        // whole confirmed amount to shipped.
        testdb::exec("update orderheader set statusid = 1450, exportid = 0, ordertypeid = 97133, destno = '" + destNo +
                     "', clientid = (select c.clientid from items i join customers c on c.customerid = i.customerid "
                     "where i.itemid = " + num(it) + ") where orderid = " + num(o) + ";"
                     "update orderline set productid = (select productid from items where itemid = " + num(it) +
                     "), qtyordered = 2, qtycn = 2 where orderlineid = " + num(ol));
        // Remembered for Screen(), which passes the list to the session; a client added after that
        // is not part of the session already open.
        clients.append(QString::fromStdString(testdb::scalar("select clientid from orderheader where orderid = " + num(o))));
        const int du = hu(HUSpec{shipBin, 4});
        line(du, it, 2, 1320, ol);
        // huid and huno are copied from the DU's header, so the DU must exist before this insert.
        testdb::exec("insert into stockdespatched (orderid, orderlineid, huid, huno, itemid, unitqty) select " + num(o) +
                     ", " + num(ol) + ", huid, huno, " + num(it) + ", 2 from huheader where huid = " + num(du));
        if (onShipment)
            testdb::exec("update huheader set shipmentid = " + num(shipment) + " where huid = " + num(du));
        return du;
    }

    // Creates a destination whose number matches the destno given to DU(); the id is kept for
    // TearDown.
    int Location(const std::string &no)
    {
        const int id = scalarInt("insert into locations (locationid, locationno, locationname1, locationtypeid) values "
                                 "(nextval('gen_locationid'), '" + no + "', 'SC', 2) returning locationid");
        locations.push_back(id);
        return id;
    }

    // The screen on the shipment's row, for a session with the right to complete.
    std::unique_ptr<TfrmProcessOrders> Screen()
    {
        session.reset(); // the user as it was comes back before the new session takes it
        session = std::make_unique<TestSession>(0, QStringList{"CompleteShipment"}, clients.join(u','), kUser);
        auto screen = std::make_unique<TfrmProcessOrders>();
        screen->show();
        screen->ShipmentTab()->ShowShipments();
        EXPECT_TRUE(screen->ShipmentTab()->dtShipments()->Locate(QStringLiteral("shipmentid"), shipment));
        return screen;
    }

    // Answers No to the click's first question and returns that question; the shipment
    // stays open.
    QString Declined(TfrmProcessOrders &screen, ScriptedMessages &messages)
    {
        messages.answer(mrNo);
        screen.ShipmentTab()->mnuCompleteShipmentClick();
        EXPECT_EQ(Status(), "1500");
        return messages.last();
    }

    std::string Of(const std::string &sql) { return testdb::scalar(sql); }
    std::string Status() { return Of("select statusid from shipments where shipmentid = " + num(shipment)); }
    // Searches by walking the list, so it moves the cursor: it stops on the row found, or at the
    // end when there is none.
    static bool Listed(TPgQuery &list, const char *field, int id)
    {
        for (list.First(); !list.Eof(); list.Next())
            if (list.FieldByName(field).AsInteger() == id)
                return true;
        return false;
    }

    // Stands in for the server-side completion on a connection of its own: at each turn
    // of the event loop, once the shipment is closing, act is run once on it.
    void ServerAnswers(const std::function<void(TCore &, TPgQuery &)> &act)
    {
        server = std::make_unique<TServer>();
        ConfigureTestConnection(server->connection);
        server->connection.Open();
        server->core = std::make_unique<TCore>(&server->connection);
        // A user other than the session's, so that shippeduid tells which side did the completion.
        server->core->User().FUID = kUser + 1;
        server->query = std::make_unique<TPgQuery>(&server->connection, nullptr);
        server->timer.setInterval(1);
        QObject::connect(&server->timer, &QTimer::timeout, [this, act] {
            // Nothing is done until closing is visible from outside the client's transaction; an
            // earlier start would act on a shipment that is still open.
            if (Status() != "1525")
                return;
            // The client may still hold the shipment row it validates, and both share this
            // thread: a wait for that lock would never end, so give up and come back later.
            try {
                TQueryTransaction t = StartQueryTransaction(*server->query, false);
                // The limit is local to this transaction and ends with it, so it has to be set
                // again on each attempt.
                RunSQL(*server->query, QStringLiteral("set local lock_timeout = '50ms'"));
                act(*server->core, *server->query);
                t.Commit();
                // Stopping comes after the commit: an attempt that throws leaves the timer
                // running, and the next tick tries again.
                server->timer.stop();
            } catch (const std::exception &) {
                // PostgreSQL refuses further statements in a failed transaction, so it is rolled
                // back before the next tick starts a new one.
                RollbackQuietly(*server->query);
            }
        });
        server->timer.start();
    }

    // Member order is deliberate for destruction, which runs backwards: the timer goes first so no
    // tick can fire, then the query and the core, and last the connection they use.
    struct TServer
    {
        TPgConnection connection;
        std::unique_ptr<TCore> core;
        std::unique_ptr<TPgQuery> query;
        QTimer timer;
    };
    std::unique_ptr<TServer> server;
    QTemporaryDir folder;
    TCShipmentCompletionPrints::TPrintShipmentNote savedNote;
    // notes holds the shipment ids passed to the note recorder, in call order, so it shows both
    // which notes were requested and how often. locations holds the ids for TearDown to delete.
    std::vector<int> notes, locations;
    std::unique_ptr<TestSession> session;
    QStringList clients;
    int shipBin = 0, shipment = 0;
};

// Follows a completion done by the client itself, from the enabled menu item to the archived
// stock, and watches from outside that 1525 was committed on the way.
TEST_F(CompleteShipmentTest, TheClientPathClosesTheShipmentAfterCommittingClosingFirst)
{
    const int a = DU(), b = DU();
    // One unit of a's order line went with an earlier shipment: the completion adds to it.
    testdb::exec("update orderline set qtyordered = qtyordered + 1, qtysd = qtysd + 1 where orderid = " +
                 num(m_orders.front()));
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    auto screen = Screen();
    screen->ShipmentTab()->UpdateShipmentPopups();
    EXPECT_TRUE(child<QAction>(screen.get(), QStringLiteral("mnuCompleteShipment"))->isEnabled());
    // What another connection sees while the completion runs.
    std::set<std::string> seen;
    // An interval of 0 fires on each pass of the event loop, so the status is sampled while the
    // click is still running. The set keeps each distinct status once, however often it was seen.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] { seen.insert(Status()); });
    watch.start();
    messages->answer(mrYes);
    screen->ShipmentTab()->mnuCompleteShipmentClick();
    watch.stop();
    // One message in total means the confirmation was the whole conversation: no warning before it
    // and no error after it.
    EXPECT_EQ(messages->count(), 1) << messages->last().toStdString();
    EXPECT_EQ(messages->shown().front().text,
              QString::fromStdString("Are you sure you want to complete shipment 'SCT" + num(shipment) + "'?"));
    EXPECT_TRUE(seen.count("1525")) << "closing was not committed before the work";
    // Four facts are joined into one text, so a single comparison covers status, user, date and
    // machine name. In SQL a null part would make the whole text null, hence the tests for null
    // inside it.
    EXPECT_EQ(Of("select statusid || '|' || shippeduid || '|' || (shippeddate is not null) || '|' || "
                 "(coalesce(completemachinename, '') <> '') from shipments where shipmentid = " + num(shipment)),
              "1550|" + num(kUser) + "|true|true");
    // Each DU has one line of 2 units, so two DUs give two adjustments of -2.
    EXPECT_EQ(Of("select count(*) from stockadjustments where reasonid = 300 and unitqty = -2 and shipmentid = " +
                 num(shipment)),
              "2");
    EXPECT_EQ(Of("select count(*) from huarchive where shipmentid = " + num(shipment) + " and huid in (" + num(a) + "," +
                 num(b) + ")"),
              "2");
    EXPECT_EQ(Of("select count(*) from huheader where huid in (" + num(a) + "," + num(b) + ")"), "0");
    // The shipped units leave the confirmed bucket for the shipped one.
    EXPECT_EQ(Of("select string_agg(qtycn || '/' || qtysd, ',' order by orderid) from orderline where orderid in (" +
                 join(m_orders) + ")"),
              "0/3,0/2");
    EXPECT_FALSE(Listed(*screen->ShipmentTab()->dtShipments(), "shipmentid", shipment));
    EXPECT_EQ(notes, std::vector<int>{shipment});
    // Despatch notes are switched off in SetUp and the shipment note goes to the recorder, so no
    // report job may be counted.
    EXPECT_EQ(ReportPrintJobCount(), 0);
}

// Once the completed shipment leaves the list another row becomes current, and the DU list must
// show that row's DUs instead of the old ones.
TEST_F(CompleteShipmentTest, TheShipmentsDUListFollowsTheListAfterTheCompletion)
{
    const int a = DU(), b = DU();
    // An empty open shipment listed before this one, which is the list's last row.
    const int other = scalarInt("insert into shipments (shipmentdesc, binid, statusid, createuid, createdate) values "
                                "('SCTO', " + num(shipBin) + ", 1500, 0, now() - interval '1 hour') returning shipmentid");
    ScopedScriptedMessages messages;
    auto screen = Screen();
    QStringList before = ShipmentColumn(*screen->ShipmentTab()->dtShipmentDUHeaders(), "huid");
    // Both sides are sorted as text, because the order of the DU list is not what is tested.
    before.sort();
    QStringList mine{QString::number(a), QString::number(b)};
    mine.sort();
    EXPECT_EQ(before, mine);
    messages->answer(mrYes);
    screen->ShipmentTab()->mnuCompleteShipmentClick();
    EXPECT_EQ(Status(), "1550") << messages->last().toStdString();
    TPgQuery &list = *screen->ShipmentTab()->dtShipments();
    ASSERT_TRUE(list.Active() && !list.IsEmpty());
    // The database may hold other open shipments, so the test does not assume which row is
    // current; it reads the id and asks the database for that shipment's DUs.
    const std::string current = num(list.FieldByName("shipmentid").AsInteger());
    QStringList after = ShipmentColumn(*screen->ShipmentTab()->dtShipmentDUHeaders(), "huid");
    after.sort();
    // Ordering by huid::text matches the text sort used above: 10 comes before 9 on both sides.
    EXPECT_EQ(after.join(u','),
              QString::fromStdString(Of("select coalesce(string_agg(huid::text, ',' order by huid::text), '') from "
                                        "huheader where shipmentid = " + current)));
    EXPECT_FALSE(ShipmentColumn(*screen->ShipmentTab()->dtShipmentDUHeaders(), "huid").contains(QString::number(a)));
    // TearDown knows just the fixture's own shipment, so this one is removed here.
    testdb::exec("delete from shipments where shipmentid = " + num(other));
}

// One screen stays open while setting, reference and right change in turn, so each is shown to
// take effect without reopening it.
TEST_F(CompleteShipmentTest, ABlankReferenceIsQuestionedOnlyWithItsSetting)
{
    DU();
    ScopedScriptedMessages messages;
    auto screen = Screen();
    const QString question = QStringLiteral("Are you sure that the shipment reference must be empty?");
    messages->answer(mrNo);
    screen->ShipmentTab()->mnuCompleteShipmentClick();
    // With the setting off, the No goes to some other question, which also keeps the shipment open
    // for the next steps.
    EXPECT_NE(messages->last(), question);
    setKey("CONFIRM_BLANK_SHIPMENTREF", "1");
    messages->clear();
    messages->answer(mrNo);
    screen->ShipmentTab()->mnuCompleteShipmentClick();
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), question);
    // A reference, even with the setting on, asks nothing of it.
    testdb::exec("update shipments set shipmentref = 'R1' where shipmentid = " + num(shipment));
    // The list still holds the row as it was read before the update, so it is reloaded, and the
    // shipment is located again because a reload may leave another row current.
    screen->ShipmentTab()->ShowShipments();
    ASSERT_TRUE(screen->ShipmentTab()->dtShipments()->Locate(QStringLiteral("shipmentid"), shipment));
    messages->clear();
    messages->answer(mrNo);
    screen->ShipmentTab()->mnuCompleteShipmentClick();
    EXPECT_NE(messages->last(), question);
    EXPECT_EQ(Status(), "1500");
    EXPECT_TRUE(notes.empty());
    // Without the right the item is off and the handler asks nothing.
    session.reset();
    session = std::make_unique<TestSession>(0, QStringList{}, clients.join(u','), kUser);
    screen->ShipmentTab()->UpdateShipmentPopups();
    EXPECT_FALSE(child<QAction>(screen.get(), QStringLiteral("mnuCompleteShipment"))->isEnabled());
    messages->clear();
    // Calling the handler directly gets past the disabled menu item, so this shows that the
    // handler checks the right for itself.
    screen->ShipmentTab()->mnuCompleteShipmentClick();
    EXPECT_EQ(messages->count(), 0);
}

// The shipment is tied to destination D1. Of the two unlinked DUs, the one for D1 causes the
// warning and the one for D2 must neither be named nor be listed.
TEST_F(CompleteShipmentTest, NoToAnOutstandingDestinationListsItsUnshippedDUs)
{
    DU("D1");
    const int outstanding = DU("D1", false);
    DU("D2", false);
    testdb::exec("update shipments set shipbydest = 1 where shipmentid = " + num(shipment) + ";"
                 "insert into shipment_locations (shipmentid, locationid) values (" + num(shipment) + ", " +
                 num(Location("D1")) + ")");
    ScopedScriptedMessages messages;
    auto screen = Screen();
    EXPECT_EQ(Declined(*screen, *messages),
              QStringLiteral("There are orders/DU's still not linked to a shipment for the shipment's linked "
                             "destinations. Dest No: D1\nWould you like to still complete this shipment?"));
    // Declining leaves the user at the work still to do: the search box holds the destination and
    // the list beneath it is already filtered.
    EXPECT_EQ(child<QLineEdit>(screen.get(), QStringLiteral("edtUnassignedShipOrderDestSearch"))->text(),
              QStringLiteral("D1"));
    TPgQuery *unshipped = screen->ShipmentTab()->dtUnassignedShipDUHeaders();
    ASSERT_EQ(unshipped->RecordCount(), 1);
    EXPECT_EQ(unshipped->FieldByName("huid").AsInteger(), outstanding);
}

// Here the shipment is not tied to a destination; the link runs from the order's destination and
// client through locationclients to the shipment's bin.
TEST_F(CompleteShipmentTest, NoToAnOutstandingDUOfTheShipmentBinStopsToo)
{
    DU("SB1");
    DU("SB1", false);
    const int dest = Location("SB1");
    setKey("SHIPMENT_VALOUTSTANDINGLOC", "1");
    // Inserts one row for each client collected, which is why both DUs are created first: each has
    // a client of its own.
    testdb::exec("insert into locationclients (locationid, clientid, unpackbinid, shipmentbinid) select " + num(dest) +
                 ", clientid, " + num(shipBin) + ", " + num(shipBin) + " from clients where clientid in (" +
                 clients.join(u',').toStdString() + ")");
    ScopedScriptedMessages messages;
    auto screen = Screen();
    EXPECT_EQ(Declined(*screen, *messages),
              QStringLiteral("There are orders/DU's still not linked to a shipment for this shipment's bin number. "
                             "Dest No: SB1\nWould you like to still complete this shipment?"));
    EXPECT_EQ(screen->ShipmentTab()->dtUnassignedShipDUHeaders()->RecordCount(), 1);
    // Yes to it goes on to the completion.
    messages->clear();
    // Two answers are needed now: the first accepts the outstanding DU, the second confirms the
    // completion itself.
    messages->answer(mrYes);
    messages->answer(mrYes);
    screen->ShipmentTab()->ShowShipments();
    ASSERT_TRUE(screen->ShipmentTab()->dtShipments()->Locate(QStringLiteral("shipmentid"), shipment));
    screen->ShipmentTab()->mnuCompleteShipmentClick();
    EXPECT_EQ(Status(), "1550") << messages->last().toStdString();
}

// Tries three outcomes on one shipment: the service reports an error, the service is absent, and
// the service completes. The first two must leave it open, or the next attempt could not start.
TEST_F(CompleteShipmentTest, TheServerPathTakesTheServicesAnswer)
{
    const int du = DU();
    setKey("COMPLETE_SHIPMENTS_SERVER", "1");
    ScopedScriptedMessages messages;
    auto screen = Screen();

    // Going back to 1500 with lasterror filled is how the service reports a failure; the client
    // shows that text behind its own prefix.
    ServerAnswers([this](TCore &, TPgQuery &q) {
        RunSQL(q, QStringLiteral("update shipments set statusid = 1500, lasterror = 'Scale down' where shipmentid = :ID"),
               {{QStringLiteral("ID"), shipment}});
    });
    messages->answer(mrYes);
    screen->ShipmentTab()->mnuCompleteShipmentClick();
    EXPECT_EQ(messages->last(), QStringLiteral("CompleteShipment: Scale down"));
    EXPECT_EQ(Status(), "1500");
    EXPECT_TRUE(notes.empty());

    // No answer at all: the wait runs out and the shipment is open again.
    server.reset();
    messages->clear();
    messages->answer(mrYes);
    screen->ShipmentTab()->mnuCompleteShipmentClick();
    EXPECT_TRUE(messages->last().startsWith(QStringLiteral("CompleteShipment: Server did not respond in a timely "
                                                           "fashion.")))
        << messages->last().toStdString();
    EXPECT_EQ(Status(), "1500");

    // The service completes it as the client would.
    ServerAnswers([this](TCore &core, TPgQuery &q) { TCShipmentCompletion(core, q).CompleteHere(shipment); });
    messages->clear();
    messages->answer(mrYes);
    screen->ShipmentTab()->ShowShipments();
    ASSERT_TRUE(screen->ShipmentTab()->dtShipments()->Locate(QStringLiteral("shipmentid"), shipment));
    screen->ShipmentTab()->mnuCompleteShipmentClick();
    EXPECT_EQ(Status(), "1550") << messages->last().toStdString();
    EXPECT_EQ(Of("select shippeduid from shipments where shipmentid = " + num(shipment)), num(kUser + 1));
    EXPECT_EQ(Of("select count(*) from huarchive where huid = " + num(du)), "1");
    EXPECT_EQ(notes, std::vector<int>{shipment});
}

// Completes the same shipment three times with fresh DUs. A copies setting that cannot be read
// stops the despatch notes but neither the completion nor the shipment note.
TEST_F(CompleteShipmentTest, DespatchNotesPrintTheirCopiesAndTheShipmentNoteFollowsItsSetting)
{
    struct TCase
    {
        const char *copies;
        bool dontPrintNote;
        int jobs;
        const char *message;
    };
    // Each round has two DUs on two separate orders, so 2 copies give 2 x 2 = 4 jobs and 1 copy
    // gives 2. A null message means that the last text is not compared.
    const TCase cases[] = {
        {"2", false, 4, nullptr},
        {"two", false, 0, "System setting SHIP_DESPATCHNOTE_COPIES must be a whole number."},
        {"1", true, 2, nullptr},
    };
    setKey("SHIPMENT_PRINT_DESPATCHNOTE", "1");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.copies);
        // From the second round on the shipment is at 1550, so it is opened again before new DUs
        // are linked.
        testdb::exec("update shipments set statusid = 1500 where shipmentid = " + num(shipment));
        DU();
        DU();
        setKey("SHIP_DESPATCHNOTE_COPIES", c.copies);
        setKey("DONT_PRINT_SHIPMENTNOTE", c.dontPrintNote ? "1" : "0");
        notes.clear();
        ResetReportPrintJobCount();
        ScopedScriptedMessages messages;
        auto screen = Screen();
        messages->answer(mrYes);
        screen->ShipmentTab()->mnuCompleteShipmentClick();
        EXPECT_EQ(Status(), "1550");
        EXPECT_EQ(ReportPrintJobCount(), c.jobs) << messages->last().toStdString();
        if (c.message) {
            EXPECT_EQ(messages->last(), QLatin1String(c.message));
        }
        // The recorder must have been called once, or not at all when the setting suppresses the
        // note.
        EXPECT_EQ(notes.size(), c.dontPrintNote ? 0u : 1u);
        // The next round's shipment has only its own DUs archived.
        testdb::exec("update huarchive set shipmentid = null where shipmentid = " + num(shipment));
    }
}

// The shipment completion's settings carry the captions of their table.
TEST(CompleteShipmentSettings, TheCompletionSettingsKeepTheirCaptions)
{
    const std::pair<const char *, const char *> captions[] = {
        {"CONFIRM_BLANK_SHIPMENTREF", "Confirm blank shipment reference"},
        {"SHIPMENT_VALOUTSTANDINGLOC",
         "Warn for outstanding DU's that are linked to destinations with the same shipment bin number"},
        {"DONT_PRINT_SHIPMENTNOTE", "Do not print shipment note"},
    };
    for (const auto &[key, caption] : captions) {
        const TSettingBinding *binding = FindSettingBinding(QLatin1String(key));
        // ASSERT guards the dereference that follows and ends the test at a missing key, while a
        // wrong caption lets the remaining keys be checked.
        ASSERT_NE(binding, nullptr) << key;
        EXPECT_EQ(binding->Caption, QLatin1String(caption)) << key;
    }
}

} // namespace
