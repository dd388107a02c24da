/*
 * Runs the one-off stock repairs against a real PostgreSQL test database and checks what they
 * leave in the tables and write to the log. A test seeds rows through the small insert helpers,
 * calls one repair and compares both outcomes, often with exact log text. Questions to the user
 * are answered in advance by scripted messages, which stay in force while their scoped object
 * lives. Most tests call the repair object directly. The last two drive the maintenance form
 * instead, replacing global hooks for input and file choice and putting them back afterwards.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "dbadmin/uOnceOffRepairButtons.h"
#include "dbadmin/repairs/uStockRepairs.h"
#include "dbadmin/ufrmDatabaseMaintenance.h"
#include "repairdb.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <string>
#include <thread>

namespace {

// The stock repairs on a database of their own: building 1 with areas 11 and 12, bins
// 111 "BIN-111" (area 11) and 121 "BIN-121" (area 12), items 1 and 2.
class StockRepairsTest : public RepairDbTest
{
protected:
    // The base SetUp goes first because the repair object is built on gCore and query. The
    // callbacks capture this and append to log and steps, so a test that runs a second repair
    // clears log first if it compares the whole list.
    void SetUp() override
    {
        RepairDbTest::SetUp();
        sql("Insert Into BUILDINGS (BUILDINGID, BUILDINGNO) Values (1, 'B1')");
        sql("Insert Into AREAS (AREAID, AREANO, BUILDINGID) Values (11, 'A1', 1), (12, 'A2', 1)");
        sql("Insert Into BINS (BINID, BINNO, AREAID) Values (111, 'BIN-111', 11), (121, 'BIN-121', 12)");
        item(1);
        item(2);
        repairs = std::make_unique<TCStockRepairs>(*gCore, *query);
        repairs->OnLogLine = [this](const QString &text) { log << text; };
        repairs->OnShowStep = [this](const QString &text) { steps << text; };
    }
    void TearDown() override
    {
        // The repair object works on the fixture's query, so it goes before the base class takes
        // its own set-up down.
        repairs.reset();
        RepairDbTest::TearDown();
    }
    std::string tag() const override { return "stockrep"; }

    // Inserts one handling unit. HUNO is derived from the id, so unit(601) creates 'HU601', the
    // name that move lists and expected log lines use. The defaults give a unit of type 1 in bin
    // 111, which the repairs treat as storage; type 4 is used where a unit must not count as
    // storage.
    void unit(int id, int bin = 111, int type = 1, int status = 1053, const QVariant &route = {})
    {
        sql("Insert Into HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, ROUTEID, PALLETNO) "
            "Values (:ID, :NO, :T, :B, :S, :R, 'P1')",
            {{"ID", id}, {"NO", QStringLiteral("HU%1").arg(id)}, {"T", type}, {"B", bin}, {"S", status}, {"R", route}});
    }
    // Inserts one stock line in a unit. The default status 1070 is the one the merge and move
    // repairs accept as available; tests pass 1100 for allocated and 1060 for received stock.
    void line(int id, int hu, int itemID, int qty, int status = 1070, const QVariant &orderLine = {},
              const QVariant &task = {})
    {
        sql("Insert Into HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID, TASKID) "
            "Values (:ID, :HU, :I, :Q, :S, :OL, :T)",
            {{"ID", id}, {"HU", hu}, {"I", itemID}, {"Q", qty}, {"S", status}, {"OL", orderLine}, {"T", task}});
    }
    // Gives every order line an allocated quantity of 10 and leaves QTYPR to the column default,
    // so a test can see units shift from one to the other.
    void orderLines(int orderID, const QList<int> &lines)
    {
        sql("Insert Into ORDERHEADER (ORDERID, ORDERNO) Values (:ID, :NO)",
            {{"ID", orderID}, {"NO", QStringLiteral("SO%1").arg(orderID)}});
        for (int l : lines)
            sql("Insert Into ORDERLINE (ORDERLINEID, ORDERID, QTYAL) Values (:L, :O, 10)", {{"L", l}, {"O", orderID}});
    }
    // Adds a journal row. Arguments left out are stored as NULL, which is how the type 125 rows
    // start without the order line that the count repair has to find.
    void movement(int type, const QVariant &toHU, int itemID, const QVariant &orderID = {},
                  const QVariant &orderLine = {})
    {
        sql("Insert Into MOVEMENTS (TRANTYPEID, TOHUID, ITEMID, ORDERID, ORDERLINEID) Values (:T, :HU, :I, :O, :OL)",
            {{"T", type}, {"HU", toHU}, {"I", itemID}, {"O", orderID}, {"OL", orderLine}});
    }

    // Writes the list byte for byte, so stray spaces reach the parser. The QFile closes on return,
    // which flushes the data before the repair opens the path. The caller must keep dir alive,
    // since QTemporaryDir deletes its folder when destroyed.
    static QString moveList(const QTemporaryDir &dir, const QByteArray &lines)
    {
        const QString path = dir.filePath("moves.csv");
        QFile file(path);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
        return path;
    }

    std::unique_ptr<TCStockRepairs> repairs;
    QStringList log, steps;
};

// A count movement (type 125) without an order line takes it from the picks (types 120 and 121) of
// the same unit and item. If these name more than one line, STOCKDESPATCHED decides, and if that
// is ambiguous too, the movement is left as it is.
TEST_F(StockRepairsTest, CountMovementsTakeTheirOneOrderLineUpToTheCap)
{
    orderLines(31, {311, 312});
    // Three units with a single candidate line each, one more than the first run may update.
    for (int hu : {401, 402, 403}) {
        movement(120, hu, 1, 31, 311);
        movement(125, hu, 1);
    }
    // Unit 404 holds two lines of item 1 in its picks; the journal names one of them.
    movement(120, 404, 1, 31, 311);
    movement(121, 404, 1, 31, 312);
    movement(125, 404, 1);
    sql("Insert Into STOCKDESPATCHED (TRANDATE, HUID, ITEMID, ORDERID, ORDERLINEID) Values (now(), 404, 1, 31, 312)");
    // Unit 405 has both in its picks and in its journal.
    movement(120, 405, 1, 31, 311);
    movement(121, 405, 1, 31, 312);
    movement(125, 405, 1);
    for (int l : {311, 312})
        sql("Insert Into STOCKDESPATCHED (TRANDATE, HUID, ITEMID, ORDERID, ORDERLINEID) Values (now(), 405, 1, 31, :L)",
            {{"L", l}});
    // With a cap of 2 the run stops after two updates, although a third simple unit and unit 404
    // could still be resolved. Rows already filled no longer qualify, so running it again carries
    // on with the rest.
    repairs->MaxCountRows = 2;
    EXPECT_EQ(repairs->UpdateDUCounts(), 2);
    EXPECT_EQ(log, (QStringList{"Updated 2 records, quiting function to commit data. Please run the function again.",
                                "DONE"}));
    EXPECT_EQ(count("Select count(*) From MOVEMENTS Where TRANTYPEID = 125 And ORDERLINEID = 311"), 2);

    repairs->MaxCountRows = 50000;
    log.clear();
    // The two updates are the simple unit left over from the first run, which gets 311, and unit
    // 404, which gets 312 from its despatch row. Unit 405 logs its ambiguity at both stages and
    // stays NULL.
    EXPECT_EQ(repairs->UpdateDUCounts(), 2);
    EXPECT_EQ(log, (QStringList{"Multiple picking/packing records for HUID=404",
                                "Multiple picking/packing records for HUID=405",
                                "Multiple StockDespatched records for HUID=405", "No data found for HUID=405 ITEMID=1",
                                "DONE"}));
    EXPECT_EQ(steps.last(), "DONE - Updated 2 row(s)");
    EXPECT_EQ(count("Select ORDERLINEID From MOVEMENTS Where TRANTYPEID = 125 And TOHUID = 404"), 312);
    EXPECT_EQ(count("Select count(*) From MOVEMENTS Where TRANTYPEID = 125 And TOHUID = 405 And ORDERLINEID Is Null"), 1);
}

// An allocated line becomes pick ready (1100 to 1105) when its unit stands in one of the task's
// target areas or in its expedite area. The quantity moves from QTYAL to QTYPR on the order line
// at the same time.
TEST_F(StockRepairsTest, AllocatedStockInItsTargetOrExpediteAreaBecomesPickReady)
{
    orderLines(31, {311, 312, 313});
    // Task 1 matches through its target list, as unit 501 is in area 11. Task 2 does not list area
    // 12 but has it as expedite area, so unit 502 matches. Task 3 has neither for unit 503, also
    // in area 12.
    sql("Insert Into TASKS (TASKID, ALLOCATETYPEID, TARGETAREAIDLIST, EXPEDITEAREAID) Values "
        "(1, 1, '11', Null), (2, 1, '13,14', 12), (3, 1, '13', Null)");
    unit(501, 111);
    unit(502, 121);
    unit(503, 121);
    line(5011, 501, 1, 4, 1100, 311, 1);
    line(5021, 502, 1, 3, 1100, 312, 2);
    line(5031, 503, 1, 2, 1100, 313, 3);
    EXPECT_EQ(repairs->UpdatePickReady(), 7);
    EXPECT_EQ(SelectIntList(*query, "Select HULINEID From HULINE Where STATUSID = 1105 Order By HULINEID"),
              (QList<int>{5011, 5021}));
    EXPECT_EQ(count("Select QTYPR * 100 + QTYAL From ORDERLINE Where ORDERLINEID = 311"), 406);
    EXPECT_EQ(count("Select QTYPR * 100 + QTYAL From ORDERLINE Where ORDERLINEID = 313"), 10);
    EXPECT_EQ(log.last(), "DONE - Updated 7 units");
}

TEST_F(StockRepairsTest, PlaceholderRouteAndPalletValuesAreClearedOnce)
{
    bool threaded = false;
    // A copy of the original counter is kept so the wrapper can call it. Calling
    // repairs->CountInThread from inside the wrapper would call the wrapper itself without end.
    const auto counter = repairs->CountInThread;
    repairs->CountInThread = [&](const QString &sql) {
        threaded = true;
        return counter(sql);
    };
    // Both rows have the placeholder route but only the first has the text 'NULL' as pallet, so
    // the two updates must report different counts, 2 and 1.
    sql("Insert Into MOVEMENTS (TRANTYPEID, ROUTEID, TOPALLETNO) Values (110, -1, 'NULL'), (110, -1, 'P2')");
    repairs->FixRouteIDNullPallet();
    EXPECT_TRUE(threaded);
    EXPECT_EQ(log, (QStringList{"Updated Movements, RouteID = null Where RouteID = -1, 2 record(s) updated",
                                "Updated Movements, ToPalletNo = null Where ToPalletNo = \"NULL\", 1 record(s) updated"}));
    // The second run finds no placeholders and says so instead of reporting zero updates, which
    // makes the repair harmless to repeat.
    log.clear();
    repairs->FixRouteIDNullPallet();
    EXPECT_EQ(log, (QStringList{"No \"-1\" RouteID(s) found in the movements table - update already applied",
                                "No \"NULL\" ToPalletNo(s) found in the movements table - update already applied"}));
    EXPECT_EQ(count("Select count(*) From MOVEMENTS Where ROUTEID = -1 Or TOPALLETNO = 'NULL'"), 0);
}

// Removing a received unit from a delivery deletes its delivery line, stock line and header and
// takes its quantity off the intake line. This is kept only if the user agrees to commit.
TEST_F(StockRepairsTest, TypedDeliveriesShrinkOnlyWhenCommitted)
{
    sql("Insert Into DELIVERYHEADER (DELIVERYID) Values (901)");
    sql("Insert Into INTAKELINE (INTAKELINEID, DELIVERYID, ITEMID, RECEIVEDQTY) Values (9011, 901, 1, 10)");
    // Inserted directly because unit() has no parameter for the delivery that ties the unit to
    // this repair.
    sql("Insert Into HUHEADER (HUID, HUNO, HUTYPEID, DELIVERYID) Values (601, 'HU601', 1, 901)");
    line(6011, 601, 1, 4, 1060);
    sql("Insert Into DELIVERYLINE (DELIVERYLINEID, DELIVERYID, HUID, ITEMID, TRANTYPEID, RECEIVEDQTY, TRANDATE) "
        "Values (9012, 901, 601, 1, 101, 4, '2024-03-04 05:06:07')");
    // Packs the four facts into one number: received quantity in the thousands, then one digit
    // each for delivery line, stock line and unit. Untouched data gives 10 * 1000 + 100 + 10 + 1 =
    // 10111; a committed repair gives 6000, as 10 - 4 = 6 and the three rows are gone.
    const auto state = [this] {
        return count("Select RECEIVEDQTY From INTAKELINE Where INTAKELINEID = 9011") * 1000 +
               count("Select count(*) From DELIVERYLINE Where DELIVERYLINEID = 9012") * 100 +
               count("Select count(*) From HULINE Where HULINEID = 6011") * 10 +
               count("Select count(*) From HUHEADER Where HUID = 601");
    };
    {
        ScopedScriptedMessages messages;
        // Neither id exists in this database, so the run only logs its closing line.
        repairs->FixMultiDeliveryHUs({23492, 23493});
        EXPECT_EQ(log, QStringList{"Deliveries shrunk"});
        EXPECT_EQ(state(), 10111);
    }
    // No comes before Yes because the rolled back run has to leave the data in place for the
    // second one. The log is the same for both answers: deletions are reported as they are made,
    // before their fate is decided.
    for (TModalResult answer : {mrNo, mrYes}) {
        log.clear();
        ScopedScriptedMessages messages;
        messages->answer(answer);
        repairs->FixMultiDeliveryHUs({901});
        EXPECT_EQ(messages->last(), "Commit transaction?");
        EXPECT_EQ(log, (QStringList{"HU601,601,901,1,SKU1,4,901,4,04/03/2024 05:06:07 - DeliveryLineID 9012 deleted - "
                                    "HULINEID 6011 deleted\nHU Removed",
                                    "Deliveries shrunk"}));
        EXPECT_EQ(state(), answer == mrYes ? 6000 : 10111);
    }
}

// Two connections: another station puts the received line away while the repair runs;
// the repair waits for it and then leaves the line, its delivery line and its HU alone.
TEST_F(StockRepairsTest, ALineThatIsNoLongerReceivedIsLeftAlone)
{
    sql("Insert Into DELIVERYHEADER (DELIVERYID) Values (901)");
    sql("Insert Into INTAKELINE (INTAKELINEID, DELIVERYID, ITEMID, RECEIVEDQTY) Values (9011, 901, 1, 10)");
    sql("Insert Into HUHEADER (HUID, HUNO, HUTYPEID, DELIVERYID) Values (601, 'HU601', 1, 901)");
    line(6011, 601, 1, 4, 1060);
    sql("Insert Into DELIVERYLINE (DELIVERYLINEID, DELIVERYID, HUID, ITEMID, TRANTYPEID, RECEIVEDQTY, TRANDATE) "
        "Values (9012, 901, 601, 1, 101, 4, '2024-03-04 05:06:07')");
    // Must be the server process of the connection the repair runs on, since the other thread asks
    // PostgreSQL whether this very process is blocked.
    const int repairPid = count("Select pg_backend_pid()");
    // The two flags order the threads: locked tells the main thread that the row is held, and
    // waited records that the repair was seen blocked on a lock. The failure text needs no such
    // protection, because it is read only after join().
    std::atomic<bool> locked = false, waited = false;
    QString otherFailure;
    std::thread other([&] {
        // An exception that left the thread function would terminate the whole test program, so it
        // is turned into text for the main thread to check.
        try {
            TPgConnection connection;
            ConfigureTestConnection(connection);
            connection.SetDatabase(QString::fromStdString(name));
            connection.Open();
            TPgQuery q(&connection, nullptr);
            // The explicit transaction keeps the row lock from the update until the Commit below.
            // Without it the lock would be gone as soon as the update finished.
            RunSQL(q, "Begin");
            RunSQL(q, "Update HULINE Set STATUSID = 1070 Where HULINEID = 6011");
            locked = true;
            QElapsedTimer clock;
            clock.start();
            // Holds the row until the repair is seen waiting. The 30 second limit lets the test
            // fail through waited, instead of hanging, if the repair never blocks.
            while (!waited && clock.elapsed() < 30000) {
                // pg_blocking_pids returns the processes holding up the given one, so a non-empty
                // array means the repair is waiting. The scalar comes back as text, where
                // PostgreSQL writes true as "t".
                waited = testdb::scalar("select cardinality(pg_blocking_pids(" + std::to_string(repairPid) + ")) > 0")
                         == "t";
                if (!waited)
                    QThread::msleep(5);
            }
            RunSQL(q, "Commit");
        } catch (const std::exception &e) {
            otherFailure = QString::fromUtf8(e.what());
            // Set on failure too, or the main thread would spin for ever in its wait for the lock.
            locked = true;
        }
    });
    // The repair must not start before the other station holds the row; otherwise it could finish
    // without any conflict and the test would prove nothing.
    while (!locked)
        QThread::msleep(1);
    ScopedScriptedMessages messages;
    messages->answer(mrYes);
    repairs->FixMultiDeliveryHUs({901});
    other.join();
    EXPECT_EQ(otherFailure, "");
    // The repair reached the line while the other station held it, and waited.
    EXPECT_TRUE(waited);
    // The status is the other station's, and the delivery line, the intake quantity and the unit
    // are intact even though the scripted answer was Yes. The repair therefore judged the line by
    // its state after the wait, not by what it was before.
    EXPECT_EQ(count("Select STATUSID From HULINE Where HULINEID = 6011"), 1070);
    EXPECT_EQ(count("Select count(*) From DELIVERYLINE Where DELIVERYLINEID = 9012"), 1);
    EXPECT_EQ(count("Select RECEIVEDQTY From INTAKELINE Where INTAKELINEID = 9011"), 10);
    EXPECT_EQ(count("Select count(*) From HUHEADER Where HUID = 601"), 1);
    EXPECT_EQ(log.last(), "Deliveries shrunk");
}

TEST_F(StockRepairsTest, SplitAvailableLinesMergeIntoTheFirst)
{
    unit(601);
    line(6011, 601, 1, 2);
    line(6012, 601, 1, 3);
    line(6013, 601, 1, 5);
    line(6014, 601, 2, 1);
    line(6015, 601, 1, 7, 1100);
    repairs->FixDecantRelease();
    EXPECT_EQ(log, (QStringList{"HU HU601 contains 3 available lines of item 1 totalling 10 units",
                                "  FirstHULineID=6011 UnitQty=2", "   SecondaryHULineID=6012 UnitQty=3",
                                "   SecondaryHULineID=6013 UnitQty=5", "DONE"}));
    // The first line takes the sum, 2 + 3 + 5 = 10, and the lines merged into it are gone, which
    // leaves three rows in id order.
    EXPECT_EQ(SelectIntList(*query, "Select UNITQTY From HULINE Where HUID = 601 Order By HULINEID"),
              (QList<int>{10, 1, 7}));
}

// Bad entries in the list are logged and skipped while the good ones are moved in the same
// transaction; one question at the end decides about the whole batch.
TEST_F(StockRepairsTest, TheMoveListMovesTheGoodUnitsAndAsksAboutTheRest)
{
    sql("Insert Into HUROUTE (ROUTEID, ROUTETYPEID, HUID, BUILDINGID, CREATEUID) Values (77, 210, 601, 1, 0)");
    unit(601, 111, 1, 1053, 77);
    line(6011, 601, 1, 4);
    line(6012, 601, 2, 1);
    unit(602, 111);
    line(6021, 602, 1, 2);
    line(6022, 602, 2, 3, 1100);
    unit(603, 111);
    line(6031, 603, 1, 6);
    unit(604, 111, 4);
    QTemporaryDir dir;
    // The blank after the first comma must be ignored. HU603 appears twice, and its second entry
    // with an unknown bin must not undo the first move.
    const QString path = moveList(dir, "HU601, BIN-121\nHU602,BIN-121\nHU603,BIN-121\nHU999,BIN-121\nHU603,NOBIN\n"
                                       "HU604,BIN-121\n");
    ScopedScriptedMessages messages;
    messages->answer(mrYes);
    EXPECT_TRUE(repairs->MoveHUList(path));
    EXPECT_EQ(messages->last(), "Errors/Warnings occurred. Commit anyway?");
    EXPECT_EQ(log, (QStringList{"HU HU602 contains 3 unit(s) not in AVAILABLE status", "Could not find HU HU999",
                                "Could not find to Bin NOBIN", "HU exists, but is not a storage unit",
                                "DONE - Committed (anyway)"}));
    EXPECT_EQ(SelectIntList(*query, "Select HUID From HUHEADER Where BINID = 121 Order By HUID"),
              (QList<int>{601, 603}));
    // A moved unit loses its route, both the reference on the header and the HUROUTE row.
    EXPECT_EQ(count("Select count(*) From HUHEADER Where HUID = 601 And ROUTEID Is Null"), 1);
    EXPECT_EQ(count("Select count(*) From HUROUTE Where ROUTEID = 77"), 0);
    // The journal gets one row per stock line, not per unit, with the old and new bin and area.
    // HU601 has two lines and HU603 one, hence three rows.
    EXPECT_EQ(SelectIntList(*query, "Select HULINEID From MOVEMENTS Where TRANTYPEID = 110 And TOBINID = 121 "
                                    "And FROMBINID = 111 And TOAREAID = 12 And FROMAREAID = 11 Order By HULINEID"),
              (QList<int>{6011, 6012, 6031}));
    EXPECT_EQ(count("Select count(*) From MOVEMENTS Where FROMHUID = 602"), 0);
    // The movement still records route 77 although the route itself has been deleted.
    EXPECT_EQ(count("Select ROUTEID From MOVEMENTS Where HULINEID = 6011"), 77);
}

// The valid first entry is undone together with the rest: No returns false and leaves neither a
// new bin nor a journal row.
TEST_F(StockRepairsTest, NoToTheMoveListQuestionMovesNothing)
{
    unit(601);
    line(6011, 601, 1, 4);
    QTemporaryDir dir;
    const QString path = moveList(dir, "HU601,BIN-121\nHU999,BIN-121\n");
    ScopedScriptedMessages messages;
    messages->answer(mrNo);
    EXPECT_FALSE(repairs->MoveHUList(path));
    EXPECT_EQ(log.last(), "DONE - Rolled back");
    EXPECT_EQ(count("Select BINID From HUHEADER Where HUID = 601"), 111);
    EXPECT_EQ(count("Select count(*) From MOVEMENTS"), 0);
}

// Compares the sum of adjustments per item with the stock on hand. Called with false it lists the
// differences, with true it inserts an adjustment that closes them. In both cases an item without
// adjustments is left out.
TEST_F(StockRepairsTest, ReconListsOrCorrectsItemsWhoseAdjustmentsDifferFromStock)
{
    // The reason 300 row is stored as +2 and is turned to -2 first, so item 1 adds up to 7 - 2 = 5
    // against 3 in stock, a difference of 2.
    sql("Insert Into STOCKADJUSTMENTS (REASONID, ITEMID, UNITQTY) Values (100, 1, 7), (300, 1, 2)");
    unit(601);
    line(6011, 601, 1, 3);
    line(6012, 601, 2, 9); // stock without any adjustment
    repairs->RunAdjustmentRecon(false);
    EXPECT_EQ(log, (QStringList{"STOCKADJUSTMENTS Reason Shipments set to negative qtys",
                                "Inventory Recon based on adjustments", "ITEMID,SKUNO,ADJQTY,SOHQTY,DIFF",
                                "1,SKU1,5,3,2", "DONE"}));
    EXPECT_EQ(count("Select UNITQTY From STOCKADJUSTMENTS Where REASONID = 300"), -2);

    // With the reason row removed, the repair has to create it before it can insert the
    // correction.
    sql("Delete From REASONS Where REASONID = 400");
    log.clear();
    repairs->RunAdjustmentRecon(true);
    EXPECT_EQ(log, (QStringList{"REASONS.RID_CORRECTIVEADJUSTMENT reason inserted",
                                "Inserting corrective adjustments. Please wait...",
                                "DONE. Inserted 1 corrective adjustments"}));
    // The correction is stock minus adjustments, 3 - 5 = -2. It also shows that the shipment row
    // was not flipped back by the second run, as the sum would then have been 9 and the correction
    // -6.
    EXPECT_EQ(count("Select UNITQTY From STOCKADJUSTMENTS Where REASONID = 400 And ITEMID = 1 And HUNO = 'Correction'"),
              -2);
    EXPECT_EQ(count("Select count(*) From STOCKADJUSTMENTS Where ITEMID = 2"), 0);
}

TEST_F(StockRepairsTest, StoragePrintsAreTheServersFingerprint)
{
    unit(601);
    line(6011, 601, 1, 3);
    unit(602);
    unit(603, 111, 4);
    // A known starting value makes it visible which units were recalculated: the unit of type 4
    // must still have 0 afterwards.
    sql("Update HUHEADER Set STOCKPRINT = 0");
    repairs->UpdateHUStockPrints();
    EXPECT_EQ(log, QStringList{"Updated all Storage units stock prints"});
    // Is Not Distinct From treats two NULLs as equal, so a unit whose print is NULL on both sides
    // still counts as a match, where a plain = would drop it.
    EXPECT_EQ(count("Select count(*) From HUHEADER Where HUTYPEID = 1 "
                    "And STOCKPRINT Is Not Distinct From SP_CALCULATEHUSTOCKPRINT001(HUID)"),
              2);
    EXPECT_EQ(count("Select count(*) From HUHEADER Where HUID = 603 And STOCKPRINT = 0"), 1);
}

// The presence of MOVEMENTS.ROUTENO decides whether there is anything to migrate. The first call
// sees the current schema and stops; the second runs after the old columns have been put back.
TEST_F(StockRepairsTest, TheRouteArchiveMigrationRunsOnlyOnAnOldSchema)
{
    repairs->HURouteArchiveBegin();
    EXPECT_EQ(log, QStringList{"MOVEMENTS.ROUTENO does not exist anymore - Update already applied"});

    for (const char *table : {"MOVEMENTS", "STOCKADJUSTMENTS", "HUSUBST"})
        sql(QStringLiteral("Alter Table %1 Add Column ROUTENO integer, Add Column ROUTETYPEID integer, "
                           "Add Column ROUTEDESC varchar(100), Add Column ROUTECREATEDATE timestamp, "
                           "Add Column ROUTECREATEUID integer")
                .arg(QLatin1String(table)));
    sql("Insert Into BINS (BINID, BINNO, AREAID) Values (122, 'BN000122', 12)");
    // Route 901 occurs on two movements but may be archived only once. Its description is the
    // number of bin 122, while that of route 902 matches no bin or area.
    sql("Insert Into MOVEMENTS (TRANTYPEID, ROUTEID, ROUTENO, ROUTETYPEID, ROUTEDESC, ROUTECREATEDATE, ROUTECREATEUID, "
        "FROMHUID, TOBUILDINGID) Values (110, 901, 1, 210, 'BN000122', '2020-01-01', 5, 601, 1), "
        "(110, 901, 1, 210, 'BN000122', '2020-01-01', 5, 601, 1), (110, 902, 2, 210, 'NOSUCHBN', '2020-01-01', 5, 602, 1)");
    // Here the description is an area number, so the archive row gets area 12 without going
    // through a bin.
    sql("Insert Into STOCKADJUSTMENTS (REASONID, ROUTEID, ROUTENO, ROUTETYPEID, ROUTEDESC, ROUTECREATEDATE, "
        "ROUTECREATEUID, HUID, BUILDINGID) Values (100, 903, 3, 210, 'A2', '2020-01-01', 5, 603, 1)");
    log.clear();
    repairs->HURouteArchiveBegin();
    EXPECT_EQ(log.last(), "--Done--");
    EXPECT_TRUE(log.contains("MOVEMENTS.ROUTECREATEUID field dropped"));
    EXPECT_TRUE(log.contains("HUSUBST.RouteNo field dropped"));
    for (const char *table : {"MOVEMENTS", "STOCKADJUSTMENTS", "HUSUBST"})
        EXPECT_FALSE(ColumnExists(*query, QLatin1String(table), "ROUTEDESC")) << table;
    EXPECT_EQ(SelectIntList(*query, "Select ROUTEID From HUROUTEARCHIVE Order By ROUTEID"), (QList<int>{901, 902, 903}));
    // Bin and area in one number: 122 * 100 + 12 = 12212. The area comes from the bin that the
    // description named.
    EXPECT_EQ(count("Select BINID * 100 + AREAID From HUROUTEARCHIVE Where ROUTEID = 901"), 12212);
    // A description that cannot be resolved does not lose the route; it is archived with bin and
    // area left NULL.
    EXPECT_EQ(count("Select count(*) From HUROUTEARCHIVE Where ROUTEID = 902 And AREAID Is Null And BINID Is Null"), 1);
    EXPECT_EQ(count("Select AREAID From HUROUTEARCHIVE Where ROUTEID = 903"), 12);
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(StockRepairsTest, TheScreenShowsTheButtonsOnTheirTabs)
{
    TfrmDatabaseMaintenance form;
    // The double ampersands are Qt's way to write a literal ampersand in a button caption, and
    // text() returns them unchanged. A single one would mark a shortcut key.
    const struct {
        const char *tab, *button, *caption;
    } rows[] = {
        {"tsFunctions", "btnUpdateDUTrackingNo", "Update DU Tracking No"},
        {"tsFunctions", "btnUpdateTrackNoForOrder", "Update Tracking No for Order"},
        {"tsFunctions", "btnUpdateTrackNoForArchivedOrder", "Update Tracking No for Despatched Order"},
        {"tsOnceOffUpdates1", "btnUpdateOrderTrackingNos", "Update order tracking nos"},
        {"tsOnceOffUpdates1", "btnUpdateStockDespatched", "Update StockDespatched"},
        {"tsOnceOffUpdates1", "btnUpdateDeliveryHeaders", "Update DeliveryHeaders"},
        {"tsOnceOffUpdates1", "btnUpdateShipments", "Update Shipments"},
        {"tsOnceOffUpdates4", "btnUpdateDespatchDateOnHUHeader", "Update DespatchDate on HUHeader"},
        {"tsOnceOffUpdates1", "btnUpdateDUCounts", "Update historic DU counts"},
        {"tsOnceOffUpdates2", "btnUpdatePickReady", "Allocated -> PickReady"},
        {"tsOnceOffUpdates2", "btnFixRouteIDNullPallet", "RouteID && PalletNo fix"},
        {"tsOnceOffUpdates2", "btnHURouteArchiveBegin", "HURouteArchive begin"},
        {"tsOnceOffUpdates2", "btnFixMultiDeliveryHUs", "Fix Multi Delivery HU's"},
        {"tsOnceOffUpdates4", "btnFixDecantRelease", "Merge released decanting avail stock"},
        {"tsOnceOffUpdates4", "btnMoveHUList", "Move specified HUs"},
        {"TabSheet1", "btnFixShipmentRunInvRecon", "Fix shipment adjustments && check inventory recon"},
        {"TabSheet1", "btnInsertCorrectiveAdjustments", "Insert corrective adjustments for incorrect recon"},
        {"TabSheet1", "btnUpdateHUStockPrints", "Update HU Stock Prints"},
    };
    for (const auto &r : rows) {
        // The button is looked up beneath its tab, not in the whole form, so one placed on the
        // wrong tab is not accepted.
        auto *button = child<QPushButton>(child<QWidget>(&form, r.tab), r.button);
        EXPECT_EQ(button->text(), r.caption);
    }

    // Typed ids that are not ids change nothing; the route fix runs from its button.
    const auto saved = gAskRepairValue;
    // Stands in for the input dialog: it fills in the text and returns true, as if the user had
    // confirmed it. One bad entry is enough to refuse the list, although 12 is a number.
    gAskRepairValue = [](QString &value, const QString &, const QString &) {
        value = "12, x";
        return true;
    };
    ScopedScriptedMessages messages;
    child<QPushButton>(&form, "btnFixMultiDeliveryHUs")->click();
    // The hook is global and would affect later tests, so it is restored as soon as the click is
    // done.
    gAskRepairValue = saved;
    EXPECT_EQ(messages->last(), "'x' is not a delivery ID");
    child<QPushButton>(&form, "btnFixRouteIDNullPallet")->click();
    // No movements were seeded, so the route fix has nothing to do and reports that in the form's
    // memo.
    EXPECT_TRUE(form.mmMain()->toPlainText().contains("update already applied"));
    EXPECT_TRUE(child<QPushButton>(&form, "btnUpdateHUStockPrints")->isEnabled());
}

TEST_F(StockRepairsTest, TheMoveListButtonMovesTheChosenListAndCancelDoesNothing)
{
    unit(601);
    line(6011, 601, 1, 4);
    QTemporaryDir dir;
    QString chosen = moveList(dir, "HU601,BIN-121\n");
    const auto saved = gChooseMoveListFile;
    // Captures chosen by reference, so clearing the string later makes the same hook return an
    // empty path, which the button takes as a cancelled dialog.
    gChooseMoveListFile = [&chosen](TfrmDatabaseMaintenance &) { return chosen; };
    TfrmDatabaseMaintenance form;
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    child<QPushButton>(&form, "btnMoveHUList")->click();
    // A list without errors is committed without a question, and its closing line lacks the
    // "(anyway)" of a forced commit.
    EXPECT_EQ(form.mmMain()->toPlainText().trimmed(), "DONE - Commited");
    EXPECT_EQ(count("Select BINID From HUHEADER Where HUID = 601"), 121);
    chosen.clear();
    child<QPushButton>(&form, "btnMoveHUList")->click();
    gChooseMoveListFile = saved;
    // After the cancelled choice the memo still holds the one line from the first run, so the
    // second click neither cleared it nor ran the repair.
    EXPECT_EQ(form.mmMain()->toPlainText().trimmed(), "DONE - Commited");
    EXPECT_EQ(messages->count(), 0);
}

} // namespace
