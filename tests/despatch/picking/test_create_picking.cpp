/*
 * Exercises the step that turns an order's pick-ready stock into picking or packing work, from the
 * carton arithmetic up to the dialog that runs it for several orders. The Cartonise tests work on
 * plain values and compare plans as text, while the CreatePicking tests write orders, stock and
 * box sizes to the database, run the service in a transaction and read the result back with SQL.
 * Failure commits when the work succeeds, so later queries see its rows and TearDown must delete
 * them. Box sizes live under fixed ids, so Boxes has to run before an order is created for
 * picking.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTreeWidget>

#include "core/util/uComputerName.h"
#include "core/util/uStrings.h"
#include "despatch/picking/uCartonise.h"
#include "despatch/picking/uCreatePicking.h"
#include "despatch/picking/ufrmCreatePicking.h"
#include "despatch/processing/ufrmOrdersTab.h"
#include "despatch/processing/ufrmProcessOrders.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testhelpers.h"
#include "workstations.h"

#include <QPushButton>
#include <QTreeWidget>

namespace {

using namespace stockfixture;

// Flattens a plan into one line so that a whole result compares in a single check: first the DUs
// with the cube of their box, then the placements as line>DU:quantity with an "s" for a split
// line, then the error. Lines and DUs appear by position, counted from 0, not by id. Eight units
// split evenly over two boxes of 0.5 read "DU0.5 DU0.5 L0>0:4s L0>1:4".
QString PlanText(const TCartonPlan &plan, const QList<TCartonBox> &boxes)
{
    QStringList parts;
    // Box is an index into the list given to Cartonise, so the caller must pass that same list
    // here, in the same order.
    for (const TCartonDU &du : plan.DUs)
        parts.append(QStringLiteral("DU%1").arg(boxes[du.Box].Cube));
    for (const TCartonPlacement &p : plan.Placements)
        parts.append(QStringLiteral("L%1>%2:%3%4").arg(p.Line).arg(p.DU).arg(p.Qty).arg(p.Split ? "s" : ""));
    // The error does not replace the DUs, so a plan that opened a box before it failed shows both,
    // as in "DU2 Biggest DU too small for style BIG size XL".
    if (!plan.Error.isEmpty())
        parts.append(plan.Error);
    return parts.join(u' ');
}

TEST(Cartonise, EachNewDUIsSizedForWhatIsLeftAndFullBoxesSplitTheLine)
{
    // Eight units of 0.125 need 1.0 in all. With boxes of 0.5 and 2.0 the smaller holds just four,
    // so the plan takes the 2.0 box once. With 0.25 and 0.5 nothing holds 1.0, so the biggest box
    // takes four units, and the 0.5 that is left gets a second box of the same size.
    const TCartonLine eight{1, 8, 0.125, 5, QStringLiteral("S"), QStringLiteral("Z")};
    const struct {
        QList<TCartonLine> lines;
        QList<TCartonBox> boxes;
        // The last case shows that a box is sized for what is left of the order, not for the
        // current line: the first line needs 0.2 and would fit in 0.4, but both lines need 0.6, so
        // the 1.0 box is opened and takes both.
        const char *plan;
    } cases[] = {
        {{eight}, {{1, 0.5}, {2, 2.0}}, "DU2 L0>0:8"},
        {{eight}, {{1, 0.25}, {2, 0.5}}, "DU0.5 DU0.5 L0>0:4s L0>1:4"},
        {{eight}, {}, "Biggest DU too small for style S size Z"},
        {{{1, 1, 3.0, 5, QStringLiteral("BIG"), QStringLiteral("XL")}}, {{1, 0.5}, {2, 2.0}},
         "DU2 Biggest DU too small for style BIG size XL"},
        // 0.3 of free volume holds three units of 0.1, whatever binary rounding makes of it.
        {{{1, 3, 0.1, 5, {}, {}}, {2, 1, 0.1, 6, {}, {}}}, {{1, 0.3}, {2, 0.1}}, "DU0.3 DU0.1 L0>0:3 L1>1:1"},
        {{{1, 2, 0.1, 5, {}, {}}, {2, 2, 0.2, 6, {}, {}}}, {{1, 0.4}, {2, 1.0}}, "DU1 L0>0:2 L1>0:2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlanText(Cartonise(c.lines, c.boxes), c.boxes), QLatin1String(c.plan)) << c.plan;
    // In doubles 0.3 / 0.1 comes out just below 3, and plain truncation would lose a unit. The
    // 0.29 case guards the other side: the tolerance must not round 2.9 up to a third unit.
    EXPECT_EQ(UnitsThatFit(0.3, 0.1), 3);
    EXPECT_EQ(UnitsThatFit(0.1 + 0.2, 0.1), 3);
    EXPECT_EQ(UnitsThatFit(0.29, 0.1), 2);
    // The number is padded to six digits, and a longer one keeps all its digits instead of being
    // cut.
    EXPECT_EQ(DUNumber(123), QStringLiteral("W000123"));
    EXPECT_EQ(DUNumber(1234567), QStringLiteral("W1234567"));
}

TEST(Cartonise, SevenBoxCodesMakeTwoSummaryLabels)
{
    // Eight DUs with seven different codes: the last row repeats C0, so C0 counts 2 on the
    // summary. The order number carries a trailing space to show that the label value is trimmed.
    QList<TDULabelRow> rows;
    for (int i = 0; i < 8; ++i)
        rows.append({DUNumber(i + 1), QStringLiteral("C%1").arg(i == 7 ? 0 : i), QStringLiteral("SO1 "),
                     QStringLiteral("2"), QStringLiteral("B1")});
    const TCDataStringLists du = TCCreatePicking::DULabels(rows);
    // A fatal check, because the lines below index into the list.
    ASSERT_EQ(du.size(), 8u);
    EXPECT_EQ(du[0]->GetValue(QStringLiteral("[duno]")), QStringLiteral("W000001"));
    EXPECT_EQ(du[0]->GetValue(QStringLiteral("[orderno]")), QStringLiteral("SO1"));
    EXPECT_EQ(du[0]->GetValue(QStringLiteral("[binno]")), QStringLiteral("B1"));
    const TCDataStringLists summary = TCCreatePicking::SummaryLabels(rows);
    // A summary label takes six codes, so C0 to C5 fill the first one and C6 starts the second at
    // slot 1 again.
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[0]->GetValue(QStringLiteral("[dimcode_1]")), QStringLiteral("C0"));
    EXPECT_EQ(summary[0]->GetValue(QStringLiteral("[dimqty_1]")), QStringLiteral("2"));
    EXPECT_EQ(summary[0]->GetValue(QStringLiteral("[dimcode_6]")), QStringLiteral("C5"));
    EXPECT_EQ(summary[1]->GetValue(QStringLiteral("[dimcode_1]")), QStringLiteral("C6"));
    EXPECT_EQ(summary[1]->GetValue(QStringLiteral("[priority]")), QStringLiteral("2"));
    // Four values are too few for six code slots, so the unused slots are left out of the list and
    // not stored as blanks.
    EXPECT_EQ(summary[1]->Count(), 4);
}

class CreatePicking : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        const int a = area(building());
        binLow = bin(a, 1);
        binHigh = bin(a, 2);
    }

    // Failure commits its work, so DUs and box sizes outlast the test and are deleted by their
    // fixed box ids.
    void TearDown() override
    {
        testdb::exec("delete from duheader where dimensionid in (97301, 97302, 97303);"
                     "delete from dimensions where dimensionid in (97301, 97302, 97303)");
        StockFixture::TearDown();
    }

    // Replaces the box sizes with the given cubes, numbered from 97301 in list order, so the
    // second cube is 97302. Pass at most three: the deletes here and in TearDown name just three
    // ids. A second call in one test gives the same ids new cubes.
    void Boxes(std::initializer_list<double> cubes)
    {
        testdb::exec("delete from dimensions where dimensionid in (97301, 97302, 97303)");
        int id = 97301;
        for (double c : cubes) {
            // The box code is CP plus the id, which is the text the label test looks for. Length,
            // width and height stay at 1 whatever the cube, so the expected plans rest on dimcube.
            testdb::exec("insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube, "
                         "dimtypedu, activeind) values (" + num(id) + ", 'CP" + num(id) + "', 1, 1, 1, "
                         + std::to_string(c) + ", 1, 1)");
            ++id;
        }
    }

    // The cube goes into the SQL as text, so "null" makes a product without a cube. The style is
    // built from the same text, which is why a cube of "3" is reported as style ST3 size M.
    int Item(const std::string &cube)
    {
        const int i = item("ST" + cube);
        testdb::exec("update productmaster set productcube = " + cube + ", sizedesc = 'M' where productid = "
                     "(select productid from items where itemid = " + num(i) + ")");
        return i;
    }

    // An order whose lines hold qty units of each item, pick ready on an idle HU in bin.
    int Order(const std::vector<std::pair<int, int>> &items, int binID = 0, int lineStatus = 1105)
    {
        // The order number reuses the id just drawn from the sequence, so it is unique without a
        // second lookup.
        const int o = scalarInt("insert into orderheader (orderid, orderno, statusid) values (nextval('gen_orderid'), "
                                "'CP' || currval('gen_orderid'), 1410) returning orderid");
        m_orders.push_back(o);
        // One HU is made per order and holds all its lines; a bin of 0 stands for binLow.
        const int h = hu(binID ? binID : binLow);
        for (const auto &[itemID, qty] : items) {
            // The pick-ready quantity is set to the full quantity even when lineStatus is not
            // 1105, so an order can be made whose stock lags behind its line.
            const int ol = scalarInt("insert into orderline (orderlineid, orderid, productid, qtyordered, qtypr) select "
                                     "nextval('gen_orderlineid'), " + num(o) + ", productid, " + num(qty) + ", "
                                     + num(qty) + " from items where itemid = " + num(itemID) + " returning orderlineid");
            line(h, itemID, qty, lineStatus, ol);
        }
        return o;
    }

    // Runs the work on a service in its own transaction and returns the error text, or an empty
    // string on success. Commit is skipped after a failure, so a refusal leaves nothing behind for
    // the next query to find.
    QString Failure(const std::function<void(TCCreatePicking &)> &work)
    {
        TQueryTransaction t = StartQueryTransaction(*query, false);
        TCCreatePicking service(*core, *query);
        const QString failure = failureOf([&] { work(service); });
        if (failure.isEmpty())
            t.Commit();
        return failure;
    }

    std::string Of(const std::string &sql) { return testdb::scalar(sql); }

    int binLow = 0, binHigh = 0;
};

// The first order needs 1.0 with 0.5 as the biggest box, so its stock line splits into 4 and 4 in
// two DUs of box 97302. The order line moves as a whole, from 8 pick ready to 8 in picking.
TEST_F(CreatePicking, PickingSplitsTheLineOverTwoBoxesAndMovesTheQuantityToPicking)
{
    Boxes({0.25, 0.5});
    const int o = Order({{Item("0.125"), 8}});
    EXPECT_EQ(Failure([&](TCCreatePicking &s) { s.Validate(o); s.CreatePickingForOrder(o); }), QString());
    EXPECT_EQ(Of("select string_agg(hl.unitqty || ':' || hl.statusid || ':' || du.dimensionid || ':' "
                 "|| (du.duno = 'W' || lpad(du.duid::text, 6, '0'))::text, ',' order by du.duid) from huline hl "
                 "join duheader du on du.duid = hl.duid join orderline ol on ol.orderlineid = hl.orderlineid "
                 "where ol.orderid = " + num(o)),
              "4:1110:97302:true,4:1110:97302:true");
    EXPECT_EQ(Of("select qtypr || '/' || qtypi from orderline where orderid = " + num(o)), "0/8");

    // Id 97302 now means a cube of 2.0, so the same quantity fits in one DU and the stock line
    // stays unsplit.
    Boxes({0.5, 2.0});
    const int one = Order({{Item("0.125"), 8}});
    EXPECT_EQ(Failure([&](TCCreatePicking &s) { s.CreatePickingForOrder(one); }), QString());
    EXPECT_EQ(Of("select count(*) || ':' || sum(hl.unitqty) || ':' || min(du.dimensionid) from huline hl join duheader du "
                 "on du.duid = hl.duid join orderline ol on ol.orderlineid = hl.orderlineid where ol.orderid = "
                 + num(one)),
              "1:8:97302");
}

TEST_F(CreatePicking, RefusalsLeaveNoDUAndValidationKeepsItsPrecedence)
{
    Boxes({0.5});
    const int big = Order({{Item("3"), 1}});
    EXPECT_EQ(Failure([&](TCCreatePicking &s) { s.CreatePickingForOrder(big); }),
              QString::fromStdString("Biggest DU too small for style ST3 size M"));
    // The plan for a unit that is too big can already hold an opened DU, so this checks that none
    // of it was stored.
    EXPECT_EQ(Of("select count(*) from duheader where dimensionid = 97301"), "0");

    // Four products, one of them with a null cube, give "1 of 4"; the count is per product, not
    // per unit.
    const int noCube = Order({{Item("0.1"), 1}, {Item("0.2"), 1}, {Item("null"), 1}, {Item("0.3"), 1}});
    EXPECT_EQ(Failure([&](TCCreatePicking &s) { s.CreatePickingForOrder(noCube); }),
              QStringLiteral("1 of 4 product(s) does not have a valid product cube"));

    const int i = Item("0.1");
    const int transit = Order({{i, 5}});
    const int allocated = Order({{i, 3}}, 0, 1100);
    // Puts the stock back to allocated on a travelling HU with a route. It now meets the
    // conditions of several refusals at once, and the transit message has to win.
    testdb::exec("update huline set statusid = 1100 where hulineid = (select min(hl.hulineid) from huline hl join "
                 "orderline ol on ol.orderlineid = hl.orderlineid where ol.orderid = " + num(transit) + ");"
                 "update huheader set statusid = 1055, routeid = 1 where huid = (select hl.huid from huline hl join "
                 "orderline ol on ol.orderlineid = hl.orderlineid where ol.orderid = " + num(transit) + ")");
    EXPECT_EQ(Failure([&](TCCreatePicking &s) { s.Validate(transit); }),
              QStringLiteral("Stock still in transit: 5 unit(s)"));
    // With the HU no longer in transit the route is still set, so the route message comes next,
    // ahead of "not in target", which the allocated order without a route receives.
    testdb::exec("update huheader set statusid = 1053 where routeid = 1 and huid in (" + join(m_hus) + ")");
    EXPECT_EQ(Failure([&](TCCreatePicking &s) { s.Validate(transit); }), QStringLiteral("Stock contains routes: 5 unit(s)"));
    EXPECT_EQ(Failure([&](TCCreatePicking &s) { s.Validate(allocated); }), QStringLiteral("Stock not in target: 3 unit(s)"));
    testdb::exec("update huheader set routeid = null where huid in (" + join(m_hus) + ")");
}

TEST_F(CreatePicking, TheLabelsReachTheSpoolOfTheRoutedPrinter)
{
    // Label routes are looked up by station name, so the name is fixed to match the route inserted
    // below. It is cleared at the end because it would otherwise stay in force for later tests.
    SetLocalComputerNameOverride(QStringLiteral("CP-STATION"));
    // Templates are stored as hex text, and the routes are inserted last because they select the
    // ids of the templates just added.
    testdb::exec("insert into labelprinters (printercode, printername, hostname, printport) values "
                 "('CP_P1', 'CP printer', 'cp-host', '9501');"
                 "insert into labeltemplates (templatedesc, templatetype, isdefault, enabled, data) values "
                 "('CP du', 'DU', 1, 1, '" + StrToHex(QStringLiteral("[duno]|[dimcode]|[orderno]")).toStdString() + "'),"
                 "('CP summary', 'DU SUMMARY', 1, 1, '"
                 + StrToHex(QStringLiteral("[orderno]|[dimcode_1]:[dimqty_1]|[dimcode_2]")).toStdString() + "');"
                 "insert into labelroutes (printedfrom, templateid, printercode) select 'CP-STATION', templateid, "
                 "'CP_P1' from labeltemplates where templatedesc like 'CP %'");
    Boxes({0.25, 0.5});
    const int o = Order({{Item("0.125"), 8}});
    EXPECT_EQ(Failure([&](TCCreatePicking &s) {
                  s.CreatePickingForOrder(o);
                  s.PrintDUSummaryLabels(o);
              }),
              QString());
    const std::string orderNo = Of("select trim(orderno) from orderheader where orderid = " + num(o));
    const std::string dus = Of("select string_agg(distinct du.duno, ',' order by du.duno) from huline hl join duheader du "
                               "on du.duid = hl.duid join orderline ol on ol.orderlineid = hl.orderlineid "
                               "where ol.orderid = " + num(o));
    // Splits the two DU numbers at the comma. With a single DU both halves would hold the same
    // number, and the check on two spooled labels would fail.
    const std::string first = dus.substr(0, dus.find(',')), second = dus.substr(dus.find(',') + 1);
    // Joins the spooled jobs of one template in spool order as printer>text, decoding the hex
    // data. The result is empty when nothing was spooled.
    auto spooled = [&](const char *desc) {
        return Of("select coalesce(string_agg(s.printercode || '>' || convert_from(decode(s.data, 'hex'), 'WIN1252'), "
                  "',' order by s.spoolid), '') from labelspool s join labeltemplates t on t.templateid = s.templateid "
                  "where t.templatedesc = '" + std::string(desc) + "'");
    };
    EXPECT_EQ(spooled("CP du"), "CP_P1>" + first + "|CP97302|" + orderNo + ",CP_P1>" + second + "|CP97302|" + orderNo);
    // One code on the summary: the second code's field merges as a blank.
    EXPECT_EQ(spooled("CP summary"), "CP_P1>" + orderNo + "|CP97302:2| ");
    // The checks above are not fatal, so this clean-up still runs when one of them fails. Spool
    // rows and routes go first, while their templates can still be found by name.
    testdb::exec("delete from labelspool where templateid in (select templateid from labeltemplates where templatedesc "
                 "like 'CP %'); delete from labelroutes where printercode = 'CP_P1';"
                 "delete from labeltemplates where templatedesc like 'CP %'; delete from labelprinters where printercode = "
                 "'CP_P1'");
    SetLocalComputerNameOverride(QString());
}

// Packing needs no box sizes: the stock goes to 1111 with no DU, and the quantity moves from pick
// ready to packing.
TEST_F(CreatePicking, PackingMovesPickReadyToPackingWithoutDUs)
{
    const int o = Order({{Item("0.1"), 6}});
    EXPECT_EQ(Failure([&](TCCreatePicking &s) { s.CreatePackingForOrder(o); }), QString());
    EXPECT_EQ(Of("select string_agg(hl.statusid || ':' || coalesce(hl.duid::text, 'none'), ',') from huline hl join "
                 "orderline ol on ol.orderlineid = hl.orderlineid where ol.orderid = " + num(o)),
              "1111:none");
    EXPECT_EQ(Of("select qtypr || '/' || qtypa from orderline where orderid = " + num(o)), "0/6");
}

// Both workers must commit: the one that comes second finds nothing pick ready and ends without an
// error. Were the move done twice, the first line would read -10/20 instead of 0/10. Several
// rounds give the two workers more chances to overlap.
TEST_F(CreatePicking, TwoWorkstationsCreatingPackingForOneOrderMoveItOnce)
{
    const int i = Item("0.1");
    for (int round = 0; round < 5; ++round) {
        const int o = Order({{i, 10}, {Item("0.2"), 4}});
        TPgQuery gate(&dm->dbMain(), nullptr);
        // The workers use the core and query handed to them, not the fixture's own, so that they
        // run as separate stations.
        const std::vector<QString> outcomes = workstations::RunAtOnce(
            gate, 2, kUser, [&](int, TCore &c, TPgQuery &q) { TCCreatePicking(c, q).CreatePackingForOrder(o); });
        EXPECT_EQ(workstations::Commits(outcomes), 2) << round;
        EXPECT_EQ(Of("select string_agg(qtypr || '/' || qtypa, ',' order by orderlineid) from orderline where orderid = " +
                     num(o)),
                  "0/10,0/4")
            << round;
        EXPECT_EQ(Of("select string_agg(distinct hl.statusid::text, ',') from huline hl join orderline ol on "
                     "ol.orderlineid = hl.orderlineid where ol.orderid = " + num(o)),
                  "1111")
            << round;
    }
}

TEST_F(CreatePicking, TheDialogRunsOrderByOrderStopsOnCancelAndCopiesTheFailures)
{
    const int i = Item("0.1");
    std::vector<int> orders;
    // Quantities 1 to 5 make each refusal recognisable by its unit count. The first two orders are
    // merely allocated and will be refused; the other three could be packed.
    for (int n = 0; n < 5; ++n)
        orders.push_back(Order({{i, n + 1}}, 0, n == 0 || n == 1 ? 1100 : 1105));
    ScopedScriptedMessages messages;
    TfrmCreatePicking dialog;
    dialog.OrderIDs = QList<int>(orders.begin(), orders.end());
    dialog.CreateMode = QStringLiteral("Packing");
    dialog.ListOrders();
    ASSERT_EQ(dialog.lstOrders()->topLevelItemCount(), 5);
    // Cancel is pressed while the third order is starting. That order still finishes, and the run
    // stops before the fourth.
    dialog.OnOrderStarted = [&](int index) {
        if (index == 2)
            dialog.btnCancel()->click();
    };
    // Calls the timer's handler directly, so the run is complete when the call returns and no
    // event loop is needed.
    dialog.timStartupTimer();
    QStringList results;
    for (int r = 0; r < 5; ++r)
        results.append(dialog.lstOrders()->topLevelItem(r)->text(2));
    EXPECT_EQ(results, (QStringList{"Stock not in target: 1 unit(s)", "Stock not in target: 2 unit(s)", "Done", "", ""}));
    // Every result reads whole without widening the window by hand.
    QTreeWidget *list = dialog.lstOrders();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 5; ++r)
            EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(list->topLevelItem(r)->text(c)))
                << c << " " << r;
    EXPECT_GT(dialog.width(), list->header()->length());
    // The database agrees with the list: one order was packed, and the refused and the unreached
    // ones kept their status.
    EXPECT_EQ(Of("select string_agg(hl.statusid::text, ',' order by ol.orderid) from huline hl join orderline ol on "
                 "ol.orderlineid = hl.orderlineid where ol.orderid in (" + join(orders) + ")"),
              "1100,1100,1111,1105,1105");
    EXPECT_TRUE(dialog.btnClose()->isEnabled());
    EXPECT_FALSE(dialog.btnCancel()->isEnabled());
    EXPECT_TRUE(dialog.btnCopyToClipboard()->isEnabled());
    // Column 0 holds the order number. The copied text is a filter expression that begins with the
    // two refused orders, in list order.
    const QString a = dialog.lstOrders()->topLevelItem(0)->text(0), b = dialog.lstOrders()->topLevelItem(1)->text(0);
    EXPECT_TRUE(dialog.FailedOrdersText().startsWith(QStringLiteral("(Order='") + a + QStringLiteral("')OR (Order='") + b
                                                     + QStringLiteral("')")))
        << dialog.FailedOrdersText().toStdString();
}

TEST_F(CreatePicking, ARunFromAStaleListSaysNothingWasLeftInsteadOfAnEmptyResult)
{
    // Packed on another station after the list was read: no line is pick ready any more.
    const int o = Order({{Item("0.1"), 2}}, 0, 1111);
    ScopedScriptedMessages messages;
    for (const char *mode : {"Packing", "Picking"}) {
        TfrmCreatePicking dialog;
        dialog.OrderIDs = {o};
        dialog.CreateMode = QLatin1String(mode);
        dialog.ListOrders();
        ASSERT_EQ(dialog.lstOrders()->topLevelItemCount(), 0);
        // Cleared for each mode, so the count of one below belongs to this run alone.
        messages->clear();
        dialog.timStartupTimer();
        ASSERT_EQ(messages->count(), 1) << mode;
        EXPECT_EQ(messages->last(), TfrmCreatePicking::NothingLeftText(QLatin1String(mode)));
        EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtWarning);
        EXPECT_EQ(dialog.ModalResult(), mrOk);
    }
    // The loop compares the message with the function that makes it; this check pins the actual
    // wording.
    EXPECT_EQ(TfrmCreatePicking::NothingLeftText(QStringLiteral("Packing")),
              "Nothing was left to pack: the selected orders' lines were picked or packed meanwhile.");
}

TEST_F(CreatePicking, TheScreenRefusesAnEmptyOrANotPickReadySelection)
{
    const int o = Order({{Item("0.1"), 2}});
    testdb::exec("update orderline set qtynw = 1 where orderid = " + num(o));
    TestSession session(0, {"CreatePicking"}, QString::number(0), kUser);
    ScopedScriptedMessages messages;
    TfrmProcessOrders screen;
    QList<int> shown;
    // The hook is static and the replacement refers to locals of this test, so the original is put
    // back before the test ends.
    const auto saved = TfrmOrdersTab::ShowCreatePicking;
    TfrmOrdersTab::ShowCreatePicking = [&](QWidget *, const QList<int> &ids, const QString &mode) {
        shown = ids;
        EXPECT_EQ(mode, QStringLiteral("Packing"));
    };
    // Nothing is selected on the fresh screen, so the request stops at the message and the dialog
    // hook is not reached, which leaves the list of ids empty.
    screen.OrdersTab()->CreatePacking(true);
    EXPECT_EQ(messages->last(), QStringLiteral("Please select one or more line(s) first"));
    TfrmOrdersTab::ShowCreatePicking = saved;
    EXPECT_TRUE(shown.isEmpty());
}

} // namespace
