/*
 * Runs the despatch-record repairs on a new database for each test and checks the rows, log lines
 * and dialogs they leave behind. The fixture builds on RepairDbTest: one shared query serves the
 * repair object, the row helpers and the checks, so whatever a repair commits or rolls back is
 * what the next check reads. Callbacks replace the screen, gathering log lines in log and prompts
 * in asked, and answering each prompt with typed. A test therefore adds its units, orders and
 * journal rows first, sets typed, runs the repair and then compares.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/business/uTrackingNumbers.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "dbadmin/repairs/uDespatchRepairs.h"
#include "repairdb.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QRegularExpression>

namespace {

// The despatch-record repairs on a database of their own, SUN_PREFIX "ZZ".
class DespatchRepairsTest : public RepairDbTest
{
protected:
    void SetUp() override
    {
        // The base must run first, because the repair object below is built on the query it
        // creates.
        RepairDbTest::SetUp();
        setPrefix("ZZ");
        repairs = std::make_unique<TCDespatchRepairs>(*gCore, *query);
        repairs->OnLogLine = [this](const QString &text) { log << text; };
        // Plays the input box: it notes the caption and prompt as "caption|prompt" and hands back
        // typed. An empty typed returns false, as if nothing had been entered.
        repairs->OnInput = [this](QString &value, const QString &caption, const QString &prompt) {
            asked << caption + "|" + prompt;
            value = typed;
            return !typed.isEmpty();
        };
    }
    void TearDown() override
    {
        // The repair object goes before the query and data module it was built on.
        repairs.reset();
        RepairDbTest::TearDown();
    }
    // The base SetUp calls this while creating the database, so these tests get a tag of their
    // own.
    std::string tag() const override { return "despatchrep"; }

    // Replaces the key instead of adding a second row. A null string leaves the key out
    // altogether, which is how a test runs without a prefix.
    void setPrefix(const QString &value)
    {
        sql("Delete From SYSTEMKEYS Where KEY_NAME = 'SUN_PREFIX'");
        if (!value.isNull())
            sql("Insert Into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) Values ('SUN_PREFIX', 'General', :V)",
                {{"V", value}});
    }
    // The table name goes in as text because SQL cannot bind it as a parameter; this lets one
    // helper fill both HUHEADER and HUARCHIVE. Without a tracking number the column is left NULL.
    void unit(const QString &table, int id, int type, const QString &trackingNo = QString())
    {
        sql(QStringLiteral("Insert Into %1 (HUID, HUNO, HUTYPEID, TRACKINGNO) Values (:ID, :NO, :T, :TN)").arg(table),
            {{"ID", id}, {"NO", QStringLiteral("DU%1").arg(id)}, {"T", type}, {"TN", TextOrNull(trackingNo)}});
    }
    QString text(const QString &select, const TSqlParams &params = {})
    {
        // Gives the first column of the first row, or a null string if there is no row. The value
        // is taken before the shared query is closed for the next statement.
        RunSQL(*query, select, params);
        const QString value = query->Eof() ? QString() : query->Fields(0).AsString();
        query->Close();
        return value;
    }
    // COURIERREF is filled, so the repair that looks for orders without a reference passes over
    // these.
    void order(int id, const QString &no)
    {
        sql("Insert Into ORDERHEADER (ORDERID, ORDERNO, COURIERREF) Values (:ID, :NO, 'set')", {{"ID", id}, {"NO", no}});
    }
    // Order 501 "ORD501" with line 5011 on units 601 (tracked "OLD1") and 602, each with a journal row.
    void orderOnUnits(const QString &table)
    {
        item(1);
        order(501, "ORD501");
        sql("Insert Into ORDERLINE (ORDERLINEID, ORDERID) Values (5011, 501)");
        unit(table, 601, 4, "OLD1");
        unit(table, 602, 4);
        for (int hu : {601, 602}) {
            if (table == "HUHEADER")
                sql("Insert Into HULINE (HULINEID, HUID, ITEMID, UNITQTY, ORDERLINEID) Values (:ID, :ID, 1, 1, 5011)",
                    {{"ID", hu}});
            sql("Insert Into STOCKDESPATCHED (TRANID, TRANDATE, HUID, ORDERID) Values (:ID, now(), :ID, 501)",
                {{"ID", hu}});
        }
    }

    std::unique_ptr<TCDespatchRepairs> repairs;
    QStringList log, asked;
    // What the next prompt will return; set it before calling a repair that asks.
    QString typed;
};

// The prefix ZZ, a T, then at least eight digits: seven or more for the number and one closing
// digit.
const QRegularExpression SunUnitNumber(QStringLiteral("^ZZT\\d{7,}\\d$"));

TEST_F(DespatchRepairsTest, WithoutThePrefixNothingIsNumbered)
{
    // Takes away the ZZ that SetUp stored.
    setPrefix(QString());
    sql("Insert Into ORDERHEADER (ORDERID, ORDERNO) Values (42, 'ORD42')");
    unit("HUHEADER", 601, 4);
    // A valid unit is ready to be typed, so the empty asked below shows that the prefix is checked
    // before any prompt.
    typed = "DU601";
    ScopedScriptedMessages messages;
    repairs->UpdateDUTrackingNo();
    repairs->UpdateTrackNoForOrder();
    // -1 tells a refusal apart from 0, which means that no order needed a reference.
    EXPECT_EQ(repairs->UpdateOrderTrackingNos(), -1);
    EXPECT_EQ(messages->count(), 3);
    EXPECT_EQ(messages->last(), "System Key 'SUN_PREFIX' is empty");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(count("Select count(*) From ORDERHEADER Where ORDERID = 42 And COURIERREF Is Null"), 1);
    EXPECT_EQ(count("Select count(*) From HUHEADER Where HUID = 601 And TRACKINGNO Is Null"), 1);
}

TEST_F(DespatchRepairsTest, OneDUGetsANumberUnlessItHasOne)
{
    unit("HUHEADER", 601, 4, "KEEP1");
    unit("HUHEADER", 602, 4);
    // The blanks around DU601 must be trimmed, or the first case would report a missing unit
    // instead of an existing number. An empty message stands for success.
    const struct {
        QString typed, message;
    } cases[] = {{" DU601 ", "DU already has a tracking number"}, {"DU999", "DU does not exist"}, {"DU602", ""}};
    for (const auto &c : cases) {
        // New messages for each case, so that last() cannot return the text of the case before.
        ScopedScriptedMessages messages;
        log.clear();
        typed = c.typed;
        repairs->UpdateDUTrackingNo();
        EXPECT_EQ(messages->last(), c.message) << c.typed.toStdString();
        // DONE is logged only when a number was given; a refused unit leaves the log empty.
        EXPECT_EQ(log, c.message.isEmpty() ? QStringList{"DONE"} : QStringList{}) << c.typed.toStdString();
    }
    EXPECT_EQ(asked.first(), "Give a tracking number|DU");
    EXPECT_EQ(text("Select TRACKINGNO From HUHEADER Where HUID = 601"), "KEEP1");
    EXPECT_TRUE(SunUnitNumber.match(text("Select TRACKINGNO From HUHEADER Where HUID = 602")).hasMatch());
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(DespatchRepairsTest, TheUnitsOfAnOrderAreNumberedAndTheirJournalToo)
{
    orderOnUnits("HUHEADER");
    typed = "ORD501";
    ScopedScriptedMessages messages;
    repairs->UpdateTrackNoForOrder();
    EXPECT_EQ(messages->count(), 0);
    // The number is made during the run, so it is read back first and then expected in both the
    // log and the journal.
    const QString number = text("Select TRACKINGNO From HUHEADER Where HUID = 602");
    EXPECT_TRUE(SunUnitNumber.match(number).hasMatch()) << number.toStdString();
    EXPECT_EQ(log, (QStringList{"OrderNo ORD501", "HU DU601 already has a tracking number - OLD1",
                                "HU DU602 tracking number updated - " + number, "DONE"}));
    EXPECT_EQ(text("Select TRACKINGNO From STOCKDESPATCHED Where HUID = 602"), number);
    // Unit 601 already had OLD1, and its journal row is not filled from it: only newly numbered
    // units are written through.
    EXPECT_EQ(count("Select count(*) From STOCKDESPATCHED Where HUID = 601 And TRACKINGNO Is Null"), 1);
    EXPECT_EQ(asked, QStringList{"Supply an order number|Order No"});

    order(502, "ORD502"); // no unit holds its lines
    typed = "ORD502";
    repairs->UpdateTrackNoForOrder();
    // ORD502 has a header row, but without units it is still reported this way.
    EXPECT_EQ(messages->last(), "Order does not exist");
}

TEST_F(DespatchRepairsTest, DespatchedUnitsAreNumberedInTheArchive)
{
    orderOnUnits("HUARCHIVE");
    typed = "ORD501";
    ScopedScriptedMessages messages;
    // The archive variant finds its units through the journal rows, as no HULINE rows exist here.
    repairs->UpdateTrackNoForArchivedOrder();
    const QString number = text("Select TRACKINGNO From HUARCHIVE Where HUID = 602");
    EXPECT_TRUE(SunUnitNumber.match(number).hasMatch()) << number.toStdString();
    EXPECT_TRUE(log.contains("HU DU601 already has a tracking number - OLD1"));
    EXPECT_EQ(text("Select TRACKINGNO From STOCKDESPATCHED Where HUID = 602"), number);
    order(502, "ORD502");
    typed = "ORD502";
    repairs->UpdateTrackNoForArchivedOrder();
    // ORD502 has no journal row, which this repair reports as not despatched.
    EXPECT_EQ(messages->last(), "Order is not yet despatched");
}

TEST_F(DespatchRepairsTest, OrdersWithoutCourierReferenceGetTheirOrderNumberOnce)
{
    // Fills the references of orders the template may bring, so that order 42 is the only one left
    // to count.
    sql("Update ORDERHEADER Set COURIERREF = 'x' Where COURIERREF Is Null");
    sql("Insert Into ORDERHEADER (ORDERID, ORDERNO) Values (42, 'ORD42')");
    order(43, "ORD43");
    EXPECT_EQ(repairs->UpdateOrderTrackingNos(), 1);
    // ZZ and S, then 42 padded to seven digits, then the check digit worked out over the whole of
    // "ZZS0000042".
    EXPECT_EQ(text("Select COURIERREF From ORDERHEADER Where ORDERID = 42"),
              "ZZS0000042" + TrackingCheckDigit("ZZS0000042"));
    EXPECT_EQ(text("Select COURIERREF From ORDERHEADER Where ORDERID = 43"), "set");
    EXPECT_EQ(log.last(), "DONE - 1 order(s) updated");
    // Both orders now have a reference, so a second run finds nothing to do.
    EXPECT_EQ(repairs->UpdateOrderTrackingNos(), 0);
    EXPECT_EQ(log.last(), "DONE - 0 order(s) updated");
}

TEST_F(DespatchRepairsTest, TheJournalTakesWeightDimensionAndNumberOfLiveAndArchivedUnits)
{
    // The repair creates this index itself when it is missing, and the first log line depends on
    // that.
    sql("Drop Index If Exists IX_STOCKDESPATCHED_4");
    // 601 is complete, 602 lacks a dimension, and 603 below exists only in the archive.
    sql("Insert Into HUHEADER (HUID, HUNO, HUTYPEID, TRACKINGNO, DIMENSIONID, HUWEIGHT) Values "
        "(601, 'DU601', 4, 'TN1', 7, 2.5), (602, 'DU602', 4, 'TN2', Null, 1)");
    sql("Insert Into HUARCHIVE (HUID, HUNO, HUTYPEID, TRACKINGNO, DIMENSIONID, HUWEIGHT) Values "
        "(603, 'DU603', 4, 'TN3', 8, 4)");
    for (int hu : {601, 602, 603})
        sql("Insert Into STOCKDESPATCHED (TRANID, TRANDATE, HUID) Values (:ID, now(), :ID)", {{"ID", hu}});
    ScopedScriptedMessages messages;
    repairs->UpdateStockDespatched();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_TRUE(IndexExists(*query, "IX_STOCKDESPATCHED_4"));
    EXPECT_EQ(log, (QStringList{"STOCKDESPATCHED.IX_STOCKDESPATCHED_4 index inserted",
                                "Stockdespatched existing data updated from HUHeader",
                                "Stockdespatched existing data updated from HUArchive", "DONE"}));
    // Joining with || gives NULL if one part is NULL, so a match proves that all three columns
    // were filled.
    EXPECT_EQ(text("Select TRACKINGNO || '/' || DIMENSIONID || '/' || WEIGHT From STOCKDESPATCHED Where HUID = 601"),
              "TN1/7/2.5");
    EXPECT_EQ(text("Select TRACKINGNO || '/' || DIMENSIONID || '/' || WEIGHT From STOCKDESPATCHED Where HUID = 603"),
              "TN3/8/4");
    // Without a dimension 602 is skipped as a whole; even its number TN2 is not copied.
    EXPECT_EQ(count("Select count(*) From STOCKDESPATCHED Where HUID = 602 And TRACKINGNO Is Null"), 1);
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(DespatchRepairsTest, DeliveriesTakeTheirOneExportIdAndNoKeepsThemAll)
{
    // One export id, two different ones, and none: only 701 has a value that can be taken over.
    const struct {
        int delivery;
        QList<int> exports;
    } deliveries[] = {{701, {11}}, {702, {12, 13}}, {703, {}}};
    for (const auto &d : deliveries) {
        sql("Insert Into DELIVERYHEADER (DELIVERYID, STATUSID, EXPORTID, ACCEPTDATE) Values (:ID, 1042, 0, "
            "'2024-02-03 10:00')",
            {{"ID", d.delivery}});
        for (int e : d.exports)
            sql("Insert Into STOCKADJUSTMENTS (TRANDATE, REASONID, DELIVERYID, EXPORTID) Values (now(), 100, :D, :E)",
                {{"D", d.delivery}, {"E", e}});
    }
    // No has to come first: its rollback puts 701 back to 0, so the Yes round meets the same rows
    // and logs the same lines.
    for (TModalResult answer : {mrNo, mrYes}) {
        log.clear();
        ScopedScriptedMessages messages;
        messages->answer(answer);
        repairs->UpdateDeliveryHeaders();
        EXPECT_EQ(messages->last(), "Commit transaction?");
        // The log counts 701 as updated in both rounds, whatever the answer to the commit
        // question. Dates are shown day first, so 2024-02-03 becomes 03/02/2024.
        EXPECT_EQ(log, (QStringList{"Delivery ID 702 has multiple ExportID's",
                                    "Delivery ID 703 with Accept Date 03/02/2024 has no stock adjustments",
                                    "1 of 3 DeliveryHeaders updated from StockAdjustments", "DONE"}));
        EXPECT_EQ(count("Select EXPORTID From DELIVERYHEADER Where DELIVERYID = 701"), answer == mrYes ? 11 : 0);
        EXPECT_EQ(count("Select count(*) From DELIVERYHEADER Where DELIVERYID In (702, 703) And EXPORTID = 0"), 2);
    }
}

TEST_F(DespatchRepairsTest, ShipmentsWithoutAdjustmentsAreDeleted)
{
    // 803 has another status and no shipped date, so the repair does not pick it; "1 of 2" below
    // counts 801 and 802 only.
    sql("Insert Into SHIPMENTS (SHIPMENTID, SHIPMENTDESC, STATUSID, EXPORTID, SHIPPEDDATE) Values "
        "(801, 'One', 1550, 0, '2024-05-06'), (802, 'None', 1550, 0, '2024-05-07'), (803, 'Open', 1500, 0, null)");
    sql("Insert Into STOCKADJUSTMENTS (TRANDATE, REASONID, SHIPMENTID, EXPORTID) Values (now(), 300, 801, 21)");
    ScopedScriptedMessages messages;
    // No answer is queued, so the scripted default applies, and the checks below need it to
    // commit.
    repairs->UpdateShipments();
    EXPECT_EQ(log, (QStringList{"Shipment [ID 802] [Desc None] [ShippedDate 07/05/2024] has no stock adjustments - deleted",
                                "1 of 2 Shipments updated from StockAdjustments", "DONE"}));
    EXPECT_EQ(SelectIntList(*query, "Select SHIPMENTID From SHIPMENTS Where SHIPMENTID > 800 Order By SHIPMENTID"),
              (QList<int>{801, 803}));
    EXPECT_EQ(count("Select EXPORTID From SHIPMENTS Where SHIPMENTID = 801"), 21);
}

// An adjustment without an export id is still an adjustment: its shipment is not deleted
// (which the shipment's guard would refuse, failing the whole repair); NULL is one value.
TEST_F(DespatchRepairsTest, AdjustmentsWithoutAnExportIdCountAsAdjustments)
{
    sql("Insert Into SHIPMENTS (SHIPMENTID, SHIPMENTDESC, STATUSID, EXPORTID, SHIPPEDDATE) Values "
        "(804, 'Null', 1550, 0, '2024-05-08'), (805, 'Mixed', 1550, 0, '2024-05-09'), (806, 'One', 1550, 0, '2024-05-10')");
    // 804 has NULL twice, which is one value and is taken over. 805 has NULL and 22, which are two
    // values, so it keeps 0. 806 has only 23.
    sql("Insert Into STOCKADJUSTMENTS (TRANDATE, REASONID, SHIPMENTID, EXPORTID) Values (now(), 300, 804, null), "
        "(now(), 300, 804, null), (now(), 300, 805, null), (now(), 300, 805, 22), (now(), 300, 806, 23)");
    ScopedScriptedMessages messages;
    repairs->UpdateShipments();
    EXPECT_EQ(log, (QStringList{"Shipment [ID 805] [Desc Mixed] [ShippedDate 09/05/2024] has multiple ExportID's",
                                "2 of 3 Shipments updated from StockAdjustments", "DONE"}));
    EXPECT_EQ(messages->last(), "Commit transaction?");
    EXPECT_FALSE(dm->dbMain().InTransaction());
    // NULL is printed as "-", which keeps the NULL taken over by 804 apart from the untouched 0 of
    // 805.
    EXPECT_EQ(text("Select string_agg(SHIPMENTID || '=' || coalesce(EXPORTID::text, '-'), ',' Order By SHIPMENTID) "
                 "From SHIPMENTS Where SHIPMENTID Between 804 And 806"),
              "804=-,805=0,806=23");
}

TEST_F(DespatchRepairsTest, DespatchDatesComeFromTheJournal)
{
    unit("HUHEADER", 601, 4);
    unit("HUHEADER", 602, 4);
    // Only 601 has a journal row; its time and user 9 are what the repair should copy.
    sql("Insert Into STOCKDESPATCHED (TRANID, TRANDATE, TRANUID, HUID) Values (601, '2024-01-02 03:04:05', 9, 601)");
    repairs->UpdateDespatchDateOnHUHeader();
    // Stops here on a different size, since the lines below index into the log.
    ASSERT_EQ(log.size(), 3);
    // Only the start and end are compared, leaving the date format in between open.
    EXPECT_TRUE(log[0].startsWith("HU DU601 despatched on ")) << log[0].toStdString();
    EXPECT_TRUE(log[0].endsWith(" by user 9"));
    EXPECT_EQ(log[1], "HU DU602 not despatched yet");
    EXPECT_EQ(log[2], "DONE");
    EXPECT_EQ(count("Select count(*) From HUHEADER Where HUID = 601 And DESPATCHDATE = '2024-01-02 03:04:05' "
                    "And DESPATCHUID = 9"),
              1);
    EXPECT_EQ(count("Select count(*) From HUHEADER Where HUID = 602 And DESPATCHDATE Is Null"), 1);
}

} // namespace
