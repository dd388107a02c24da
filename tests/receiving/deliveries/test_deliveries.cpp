/*
 * Drives the deliveries screen against a fixed set of rows and checks what it lists, allows, asks
 * and writes. A test usually opens the screen, puts the cursor on a delivery and calls the click
 * handler that the user would reach. The outcome is read from the scripted messages and straight
 * from the tables. The rows, the user's rights and the system keys must be in place before the
 * action that reads them. Two tests go to TCDeliveries directly, for its date choices and for the
 * check inside a cancel.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/util/uComputerName.h"
#include "core/util/uStrings.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "gridfit.h"
#include "receiving/deliveries/uDeliveries.h"
#include "receiving/deliveries/ufrmDeliveries.h"
#include "receiving/deliveries/ufrmIntakeProductMeasures.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace {

// Client 5601 of the user with PO DLVPO1 (lines of items 5601 and 5602, both of SKU
// DLV1, without notice) and PO DLVPO2 with notice DLVASN (two announced units, three
// lines); deliveries 956001 (new, PO 1), 956002 (started, online), 956003 (started),
// 956004 (accepted, REF1 with a quote), 956005 (notice, new); 956009 belongs to a
// client the user does not have.
class DeliveriesTest : public ::testing::Test
{
protected:
    // Must match the sysusers and sysusers_clients rows below, which spell the id out.
    static constexpr int kUser = 5601;

    void SetUp() override
    {
        // The ids are fixed, so rows left by a run that broke off would collide with the inserts.
        // Clearing first also makes sure that neither system key is set.
        TearDown();
        // Items 5601 and 5602 share product 5601, which is what the duplicate SKU check trips
        // over. The lines of PO 1 name their delivery directly, while those of PO 2 reach theirs
        // through the notice.
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname) values (5601, 'DLV', 'Del', 'Tester');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values "
            "(5601, 'DLVC1', 'DLV', 'DLV Client'), (5602, 'DLVC2', 'DLV2', 'DLV Other');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (5601, 5601, 'DLVK', 'DLV');"
            "insert into sysusers_clients (uid, clientid) values (5601, 5601);"
            "insert into productmaster (productid, styleno, skuno, productweight, productcube) values "
            "(5601, 'DLVS', 'DLV1', 1, 1), (5602, 'DLVS', 'DLV2', 1, 1);"
            "insert into items (itemid, productid, customerid, itematt1) values (5601, 5601, 5601, 'A'), "
            "(5602, 5601, 5601, 'B'), (5603, 5602, 5601, null);"
            "insert into poheader (poid, clientid, pono, statusid, deliveryid) values (956001, 5601, 'DLVPO1', 1020, "
            "956001), (956002, 5601, 'DLVPO2', 1020, 956005), (956009, 5602, 'DLVPO9', 1020, null);"
            "insert into asnheader (asnid, asnno, clientid, deliveryid) values (956001, 'DLVASN', 5601, 956005);"
            "insert into asnhuheader (asnhuid, asnhuno, asnid) values (956001, 'DLVHU1', 956001), "
            "(956002, 'DLVHU2', 956001);"
            "insert into intakeline (intakelineid, poid, itemid, orderedqty, statusid, deliveryid) values "
            "(956001, 956001, 5601, 5, 1030, 956001), (956002, 956001, 5602, 5, 1030, 956001);"
            "insert into intakeline (intakelineid, poid, asnid, asnhuid, itemid, orderedqty, statusid) values "
            "(956003, 956002, 956001, 956001, 5601, 2, 1030), (956004, 956002, 956001, 956001, 5603, 3, 1030), "
            "(956005, 956002, 956001, 956002, 5603, 4, 1030);"
            "insert into deliveryheader (deliveryid, poid, asnid, ref1, ref2, statusid, onlineenabled, acceptdate) "
            "values (956001, 956001, null, 'DLVPAL1', 'DLVR2A', 1040, 0, null), "
            "(956002, 956001, null, null, 'DLVR2B', 1041, 1, null), (956003, 956001, null, null, null, 1041, 0, null), "
            "(956004, 956001, null, 'DLV''Q', null, 1042, 0, now()), (956005, 956002, 956001, '', null, 1040, 0, null), "
            "(956009, 956009, null, null, 'DLVR2A', 1040, 0, null)");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // The user id has to be set and the connection open before the clients are loaded, since
        // they are looked up for this user.
        gCore->User().FUID = kUser;
        gCore->LoadUserClients();
        // Replaces the whole list of rights. The menu test counts on the right for the QC hold
        // being absent.
        gCore->User().FActions = QStringList{"STARTDELIVERY", "CANCELDELIVERY", "PRINTDELIVERYPALLETLABEL"};
    }

    void TearDown() override
    {
        // The screen goes before the data module whose connection was opened for it.
        screen.reset();
        dm.reset();
        // The template's id is generated, so its spool rows and routes are found through its
        // description. They must therefore go before the template itself.
        testdb::exec(
            "delete from labelspool where templateid in (select templateid from labeltemplates where templatedesc = "
            "'DLV pallet');"
            "delete from labelroutes where templateid in (select templateid from labeltemplates where templatedesc = "
            "'DLV pallet');"
            "delete from labeltemplates where templatedesc = 'DLV pallet';"
            "delete from labelprinters where printercode = 'DLV_P1';"
            "delete from huheader where huid = 956001;"
            "delete from deliveryoffloads where deliveryid between 956001 and 956009;"
            "delete from deliveryline where deliveryid between 956001 and 956009;"
            "delete from deliveryheader where deliveryid between 956001 and 956009;"
            "delete from intakeline where intakelineid between 956001 and 956009;"
            "delete from asnhuheader where asnid = 956001;"
            "delete from asnheader where asnid = 956001;"
            "delete from poheader where poid between 956001 and 956009;"
            "delete from items where itemid between 5601 and 5603;"
            "delete from productmaster where productid between 5601 and 5602;"
            "delete from sysusers_clients where uid = 5601;"
            "delete from customers where customerid = 5601;"
            "delete from clients where clientid in (5601, 5602);"
            "delete from sysusers where uid = 5601;"
            "delete from systemkeys where key_name in ('ALLOWMULTI_ITEMS_PER_SKU', 'PRODUCTMUSTHAVEWEIGHT')");
    }

    // Any screen opened earlier is dropped. The fixture keeps ownership and the pointer is valid
    // until the next open or the teardown.
    TfrmDeliveries *open()
    {
        screen = std::make_unique<TfrmDeliveries>();
        screen->show();
        return screen.get();
    }

    // Sorted, so that comparisons do not depend on the order of the list. The walk leaves the
    // query at its end, so a test that needs a current row has to pick one afterwards.
    QList<int> listed() const
    {
        QList<int> ids;
        TPgQuery *q = screen->qryDeliveries();
        for (q->First(); !q->Eof(); q->Next())
            ids << q->FieldByName("DELIVERYID").AsInteger();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Finds only rows that the current filter lists; the accepted 956004 is not among them on
    // opening. A failed assertion leaves this helper but not the calling test, which then runs on
    // with the wrong row.
    void pick(int deliveryID)
    {
        ASSERT_TRUE(screen->qryDeliveries()->Locate(QStringLiteral("DELIVERYID"), deliveryID));
    }

    // Deletes before inserting, so setting a key again replaces its value. Name and value are
    // spliced in as they are and must not contain a quote.
    void setKey(const std::string &name, const std::string &value)
    {
        testdb::exec("delete from systemkeys where key_name = '" + name + "';"
                     "insert into systemkeys (key_name, key_type, key_value) values ('" + name + "', 'General', '" +
                     value + "')");
    }

    std::unique_ptr<TdmMain> dm;
    // Declared after dm, so that it is also destroyed before it.
    std::unique_ptr<TfrmDeliveries> screen;
    ScopedScriptedMessages messages;
};

TEST_F(DeliveriesTest, FiltersKeepToTheUsersClients)
{
    open();
    EXPECT_EQ(listed(), (QList<int>{956001, 956002, 956003, 956005})); // Accept "[none]" on opening
    // The numbers are positions in the two combo boxes. A null box means that no reference text is
    // filled in.
    struct Case {
        int status, accept;
        const char *box;
        QString text;
        QList<int> ids;
    };
    // Status 3 finds 956002 but not 956003: both are at 1041, and only the first is online. DLVR2A
    // is also the reference of 956009, which must stay hidden because its client is not the
    // user's. DLV'Q proves that a quote in the text reaches the query intact.
    const Case cases[] = {
        {3, 0, nullptr, {}, {956002}},
        {0, 0, nullptr, {}, {956001, 956002, 956003, 956004, 956005}},
        {0, 0, "edtRef2", QStringLiteral("DLVR2A"), {956001}},
        {0, 0, "edtRef1", QStringLiteral("DLV'Q"), {956004}},
        {4, 0, nullptr, {}, {956004}},
        {0, 2, nullptr, {}, {956004}},
    };
    for (const Case &c : cases) {
        // Both boxes are emptied for each case, or the text of the previous one would go on
        // narrowing the list.
        for (const char *name : {"edtRef1", "edtRef2"})
            child<QLineEdit>(screen.get(), QLatin1String(name))->clear();
        child<TJHComboBox>(screen.get(), QStringLiteral("cmbStatus"))->setCurrentIndex(c.status);
        child<TJHComboBox>(screen.get(), QStringLiteral("cmbAccept"))->setCurrentIndex(c.accept);
        if (c.box)
            child<QLineEdit>(screen.get(), QLatin1String(c.box))->setText(c.text);
        // The changed filters are applied here, by the reload.
        screen->ShowDeliveries();
        EXPECT_EQ(listed(), c.ids) << c.status << " " << c.accept << " " << c.text.toStdString();
    }
}

TEST_F(DeliveriesTest, ThisWeekStartsAtTheLastSaturdayBeforeToday)
{
    // 17 December 2026 is a Thursday, so the week began on Saturday the 12th.
    EXPECT_EQ(TCDeliveries::ChoiceStart(QStringLiteral("This week"), QDate(2026, 12, 17)), QDate(2026, 12, 12));
    // On a Saturday the start is not that day but the one a week earlier: the 19th gives the 12th.
    EXPECT_EQ(TCDeliveries::ChoiceStart(QStringLiteral("This week"), QDate(2026, 12, 19)), QDate(2026, 12, 12));
    EXPECT_EQ(TCDeliveries::ChoiceStart(QStringLiteral("This week"), QDate(2026, 12, 13)), QDate(2026, 12, 12));
    // A month before 31 March would be 31 February, which is cut to the last day of that month,
    // the 28th.
    EXPECT_EQ(TCDeliveries::ChoiceStart(QStringLiteral("Last month"), QDate(2026, 3, 31)), QDate(2026, 2, 28));
}

TEST_F(DeliveriesTest, StartRefusesDuplicateSKUsOnlyWhenNotAllowed)
{
    open();
    pick(956001);
    // Both lines of PO 1 are of SKU DLV1, and without the system key that is refused. The status
    // stays at 1040.
    screen->StartDeliveryClick();
    EXPECT_EQ(messages->last(), QStringLiteral("One or more items found containing the same product (SKU) - Not allowed"));
    EXPECT_EQ(Int("select statusid from deliveryheader where deliveryid = 956001"), 1040);

    // Set while the screen is open: the key is read at each start, so no reopening is needed.
    setKey("ALLOWMULTI_ITEMS_PER_SKU", "True");
    messages->answer(mrYes);
    screen->StartDeliveryClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to start this delivery?"));
    // The start records the status, the user and the time together, and sets exportid_start to -1.
    EXPECT_EQ(testdb::scalar("select statusid || '/' || startuid || '/' || exportid_start || '/' || "
                             "(startdate is not null) from deliveryheader where deliveryid = 956001"),
              "1041/5601/-1/true");
}

// Answers the start question after another station has started the delivery.
class StartedElsewhere : public IMessageDialogs
{
public:
    // Records every dialog in order. The status changes while the question is still open, so after
    // the checks that come before the question and before the start is written. Any other dialog
    // gets OK.
    TModalResult show(const QString &text, TMsgDlgType type, TMsgDlgButtons, const QString &) override
    {
        shown << std::make_pair(text, type);
        if (text == QStringLiteral("Are you sure you want to start this delivery?")) {
            testdb::exec("update deliveryheader set statusid = 1041 where deliveryid = 956001");
            return mrYes;
        }
        return mrOk;
    }
    QList<std::pair<QString, TMsgDlgType>> shown;
};

TEST_F(DeliveriesTest, AStartOfADeliveryStartedMeanwhileIsRefusedWithAWarning)
{
    setKey("ALLOWMULTI_ITEMS_PER_SKU", "True");
    open();
    pick(956001);
    // Shared, because the test still reads the recorded dialogs after the handler has been taken
    // out again.
    auto answers = std::make_shared<StartedElsewhere>();
    const auto previous = SetMessageDialogs(answers);
    screen->StartDeliveryClick();
    // Put back before the first assertion, since a failing ASSERT leaves the test at once and
    // would keep this handler installed for later tests.
    SetMessageDialogs(previous);
    // The question and the warning, nothing else.
    ASSERT_EQ(answers->shown.size(), 2);
    EXPECT_TRUE(answers->shown.last().first.startsWith(QStringLiteral("This delivery is no longer new")));
    EXPECT_EQ(answers->shown.last().second, TMsgDlgType::mtWarning);
    // The 1041 comes from the other station's update. The user still being empty shows that the
    // refused start wrote nothing of its own.
    EXPECT_EQ(testdb::scalar("select statusid || '/' || coalesce(startuid::text, '-') from deliveryheader "
                             "where deliveryid = 956001"),
              "1041/-");
}

TEST_F(DeliveriesTest, AMissingWeightShowsTheWeightsDialogFirst)
{
    // Allows the shared SKU, or the start would already stop at the duplicate check and not get as
    // far as the weights.
    setKey("ALLOWMULTI_ITEMS_PER_SKU", "True");
    setKey("PRODUCTMUSTHAVEWEIGHT", "True");
    testdb::exec("update productmaster set productweight = null where productid = 5601");
    open();
    int shown = 0;
    // Stands in for showing the dialog, which would otherwise wait for a user. The returned Cancel
    // counts as the user's answer.
    screen->OnShowMeasures = [&](TfrmIntakeProductMeasureBase &dialog) {
        ++shown;
        // The handler is given the common base of the measure dialogs, so the cast tells which of
        // them was chosen.
        EXPECT_NE(qobject_cast<TfrmIntakeProductWeights *>(&dialog), nullptr);
        return mrCancel;
    };
    pick(956001);
    screen->StartDeliveryClick();
    EXPECT_EQ(shown, 1);
    // Cancelling the weights ends the start before its question: no message appears and the status
    // stays new.
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(Int("select statusid from deliveryheader where deliveryid = 956001"), 1040);
}

TEST_F(DeliveriesTest, CancelRefusalsAndWhatACancelFrees)
{
    testdb::exec("insert into deliveryline (deliveryid, receivedqty, stackedqty, stagedqty, trantypeid) values "
                 "(956003, 2, 0, 0, 104)");
    testdb::exec("insert into deliveryoffloads (loadid, loadno, deliveryid, createuid) values (956002, 'DLVL', 956002, "
                 "5601)");
    // Receipts of 2 and -2 add up to 0. Such a delivery can still be cancelled, so it is the net
    // quantity that counts and not the presence of journal rows.
    testdb::exec("insert into deliveryline (deliveryid, receivedqty, stackedqty, stagedqty, trantypeid) values "
                 "(956005, 2, 0, 0, 104), (956005, -2, 0, 0, 104)");
    // The notice's lines carry no delivery of their own. This one is given it so that the test can
    // see the cancel take it away again.
    testdb::exec("update intakeline set deliveryid = 956005 where intakelineid = 956003");
    open();
    gCore->User().FActions << QStringLiteral("CANCELDELIVERY");
    pick(956003);
    screen->CancelDeliveryClick();
    EXPECT_EQ(messages->last(), QStringLiteral("You have already received against this delivery - can not cancel anymore."));
    pick(956002);
    screen->CancelDeliveryClick();
    EXPECT_EQ(messages->last(),
              QStringLiteral("You have already captured one or more offloads against this delivery - can not cancel anymore."));
    // Both refused deliveries must still be there.
    EXPECT_EQ(Int("select count(*) from deliveryheader where deliveryid in (956002, 956003)"), 2);

    pick(956005);
    messages->answer(mrYes);
    screen->CancelDeliveryClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to cancel this delivery?"));
    EXPECT_EQ(Int("select count(*) from deliveryheader where deliveryid = 956005"), 0);
    // The two journal rows that cancelled each other out go with the delivery.
    EXPECT_EQ(Int("select count(*) from deliveryline where deliveryid = 956005"), 0);
    // The order, the notice and the intake line stay but lose their delivery, which leaves them
    // free for a new one.
    EXPECT_EQ(testdb::scalar("select coalesce(deliveryid::text, 'free') from poheader where poid = 956002"), "free");
    EXPECT_EQ(testdb::scalar("select coalesce(deliveryid::text, 'free') from asnheader where asnid = 956001"), "free");
    EXPECT_EQ(testdb::scalar("select coalesce(deliveryid::text, 'free') from intakeline where intakelineid = 956003"),
              "free");
}

TEST_F(DeliveriesTest, ACancelRechecksReceiptsBookedMeanwhile)
{
    TPgQuery query(&dm->dbMain(), nullptr);
    TCDeliveries deliveries(*gCore, query);
    // No reason against a cancel at this moment; the receipt booked next changes that behind the
    // caller's back.
    EXPECT_TRUE(deliveries.CancelRefusal(956001).isEmpty());
    testdb::exec("insert into deliveryline (deliveryid, receivedqty, stackedqty, stagedqty, trantypeid) values "
                 "(956001, 1, 0, 0, 104)");
    // Cancel checks again by itself instead of relying on the earlier answer, so a receipt booked
    // between question and cancel still stops it. The counts below show that neither the delivery
    // nor the receipt was removed.
    EXPECT_THROW(deliveries.Cancel(956001), std::exception);
    EXPECT_EQ(Int("select count(*) from deliveryheader where deliveryid = 956001"), 1);
    EXPECT_EQ(Int("select count(*) from deliveryline where deliveryid = 956001"), 1);
}

TEST_F(DeliveriesTest, SummaryGroupingsOfANoticeDelivery)
{
    open();
    pick(956005);
    screen->ShowSummary();
    auto *byProduct = child<QCheckBox>(screen.get(), QStringLiteral("chkGroupByProduct"));
    auto *byUnit = child<QCheckBox>(screen.get(), QStringLiteral("chkGroupByASNHU"));
    EXPECT_TRUE(byUnit->isEnabled());
    struct Case {
        bool product, unit;
        int rows;
    };
    // The notice has items 5601 and 5603 on the first unit and 5603 on the second. Ungrouped that
    // is 3 rows, by unit 2 and by product 2. Grouped by both it is 3 again, since the second
    // product occurs on both units.
    for (const Case &c : {Case{false, false, 3}, Case{false, true, 2}, Case{true, false, 2}, Case{true, true, 3}}) {
        // Setting a box from code works even while it is disabled, so the cases can follow each
        // other in any order.
        byProduct->setChecked(c.product);
        byUnit->setChecked(c.unit);
        screen->ShowSummary();
        EXPECT_EQ(screen->qrySummary()->RecordCount(), c.rows) << c.product << c.unit;
    }
    byProduct->setChecked(false);
    byUnit->setChecked(true);
    screen->ShowSummary();
    // Grouping by unit alone locks the product box.
    EXPECT_FALSE(byProduct->isEnabled());
    int advised = 0;
    for (screen->qrySummary()->First(); !screen->qrySummary()->Eof(); screen->qrySummary()->Next())
        advised += screen->qrySummary()->FieldByName("ADVISED").AsInteger();
    // The advised 2, 3 and 4 add up to 9, so grouping must not drop or double a line.
    EXPECT_EQ(advised, 9);

    pick(956001);
    screen->ShowSummary();
    // This delivery has no notice and so no announced units to group by.
    EXPECT_FALSE(byUnit->isEnabled());
}

TEST_F(DeliveriesTest, PalletLabelsNeedThePalletNumber)
{
    open();
    pick(956005);
    // The reference 1 of this delivery is an empty text, and that is where the pallet number comes
    // from.
    screen->PrintPalletLabelClick();
    EXPECT_EQ(messages->last(), QStringLiteral("The pallet number for the delivery is empty."));

    // The label route is looked up by station name, so this must match the printedfrom value
    // inserted below.
    SetLocalComputerNameOverride(QStringLiteral("DLV-STATION"));
    // Template data is stored as hex text, with the pallet number as a placeholder to fill in.
    const std::string data = StrToHex(QStringLiteral("pallet=[palletno];")).toStdString();
    testdb::exec("insert into labelprinters (printercode, printername, hostname, printport) values "
                 "('DLV_P1', 'DLV printer', 'dlv-host', '9402')");
    const int templateID = Int("insert into labeltemplates (templatedesc, templatetype, isdefault, enabled, data) values "
                               "('DLV pallet', 'PALLET', 1, 1, '" + data + "') returning templateid");
    testdb::exec("insert into labelroutes (printedfrom, templateid, printercode) values ('DLV-STATION', " +
                 std::to_string(templateID) + ", 'DLV_P1')");
    // The label needs a unit standing on the pallet; DLVPAL1 is the reference 1 of delivery
    // 956001.
    testdb::exec("insert into huheader (huid, huno, hutypeid, palletno, deliveryid) values "
                 "(956001, 'DLVHU9', 1, 'DLVPAL1', 956001)");
    pick(956001);
    screen->PrintPalletLabelClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Labels printed successfully!"));
    EXPECT_EQ(Int("select count(*) from labelspool where templateid = " + std::to_string(templateID)), 1);
    // The override holds beyond this test, so it is cleared here.
    SetLocalComputerNameOverride(QString());
}

TEST_F(DeliveriesTest, MenuFollowsStatusRightsAndHooks)
{
    // Without the hooks a registration of the receiving screens left; put back at the end.
    struct TNoHooks {
        // Takes the registered hooks and leaves an empty set in one step. The destructor brings
        // them back however the test ends.
        std::remove_reference_t<decltype(DeliveryActionHooks())> saved = std::exchange(DeliveryActionHooks(), {});
        ~TNoHooks() { DeliveryActionHooks() = saved; }
    } noHooks;
    open();
    pick(956001);
    screen->UpdateMenus();
    EXPECT_TRUE(screen->MenuItem("miStartDelivery")->isEnabled());
    EXPECT_TRUE(screen->MenuItem("miCancelDelivery")->isEnabled());
    EXPECT_FALSE(screen->MenuItem("miHoldForQC")->isEnabled()); // no right
    // A right and a fitting status are not enough for this entry: as long as no hook is registered
    // under its action name, it stays disabled.
    EXPECT_FALSE(screen->MenuItem("miProcessByPallet")->isEnabled());
    pick(956003);
    screen->UpdateMenus();
    EXPECT_FALSE(screen->MenuItem("miStartDelivery")->isEnabled());
    EXPECT_FALSE(screen->MenuItem("miProcessByPallet")->isEnabled()); // no hook yet
    int called = 0;
    DeliveryActionHooks()[QStringLiteral("ProcessDeliveryByPallet")] = [&](const TDeliveryActionContext &c) {
        called = c.DeliveryID;
        return false;
    };
    // The menu does not notice a new hook by itself; it has to be updated again.
    screen->UpdateMenus();
    EXPECT_TRUE(screen->MenuItem("miProcessByPallet")->isEnabled());
    screen->MenuItem("miProcessByPallet")->trigger();
    // The hook gets the delivery under the cursor, not merely the fact of the click.
    EXPECT_EQ(called, 956003);
    // The hook refers to a local variable, so it is taken out while that variable still exists.
    DeliveryActionHooks().remove(QStringLiteral("ProcessDeliveryByPallet"));
}

TEST_F(DeliveriesTest, SupplierAndPOColumnsShowTheirWholeValues)
{
    // The supplier shown in the list is the location name of the purchase order. Both values are
    // long enough to test the column widths.
    testdb::exec("insert into locations (locationid, locationno, locationname1) values "
                 "(956001, 'DLVLOC', 'Loomcraft Textiles (Pty) Ltd');"
                 "update poheader set pono = 'ACM-PO-100100', locationid = 956001 where poid = 956001");
    // The fixture's teardown does not know this location, so it is removed here, also when the
    // test ends early. The order lets go of it first, then the location is deleted.
    struct TDropLocation {
        ~TDropLocation()
        {
            testdb::exec("update poheader set locationid = null where poid = 956001;"
                         "delete from locations where locationid = 956001");
        }
    } drop;
    open();
    pick(956001);
    TDBGrid *grid = screen->grdDeliveries();
    EXPECT_EQ(screen->qryDeliveries()->FieldByName("SUPPLIER").AsString(), "Loomcraft Textiles (Pty) Ltd");
    EXPECT_EQ(screen->qryDeliveries()->FieldByName("PONO").AsString(), "ACM-PO-100100");
    // The query delivering the full text is not enough; the grid's columns must also be wide
    // enough to show it uncut.
    for (const char *field : {"PONO", "SUPPLIER"})
        EXPECT_TRUE(ShowsWhole(*grid, QLatin1String(field))) << field;
    // An empty list means that no grid title on the screen is cut off either.
    EXPECT_EQ(CutGridTitles(screen.get()), QStringList());
}

} // namespace
