/*
 * Checks the statement that TCProcessMovementsView::Build makes from a filter, a set of ticked
 * boxes and sort fields, and then the screen that runs it. Ticked boxes become the grouping,
 * filters become conditions with parameters, and both decide which tables are joined. Several
 * tests run the built SQL as well as reading its text, since the database finds errors that a text
 * check misses. The Mv helpers build the inputs; Rows and MvExpectJoined judge the result.
 */
#include <gtest/gtest.h>

#include "core/db/uDatabasePG.h"
#include "enquiryfixture.h"
#include "inventory/movements/uProcessMovementsView.h"
#include "inventory/movements/ufrmProcessMovements.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "testhelpers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace {

TMovementGroups MvOnly(std::initializer_list<TMovementGroup> on)
{
    TMovementGroups groups{};
    for (TMovementGroup g : on)
        groups[size_t(g)] = true;
    return groups;
}

// Holds neither an item nor a SKU box, so the lines of one HU add up into a single row where the
// other fields agree.
TMovementGroups MvDefaults()
{
    return MvOnly({mgArea, mgBin, mgHUExpiry, mgPallet, mgHU, mgRoute, mgStatus});
}

// The starting point that the tests narrow further. PMHU1's lines belong to these two clients,
// PMHU2's line does not.
TMovementViewFilter MvUserClients()
{
    TMovementViewFilter f;
    f.UserClientIDs = {QStringLiteral("96701"), QStringLiteral("96702")};
    return f;
}

// Every alias the text reads is one the statement joined (or the base).
void MvExpectJoined(const TMovementView &view, const std::string &what)
{
    QSet<QString> joined{QStringLiteral("hl")};
    for (int t = 0; t < mtCount; ++t)
        if (view.Tables[size_t(t)])
            joined.insert(TCProcessMovementsView::TableAlias(TMovementTable(t)));
    // Finds an alias by its shape: lower-case letters, a dot and a capital, as ar in ar.AREANO. A
    // column written in lower case would slip past this check, so the statement has to keep its
    // column names in capitals.
    static const QRegularExpression reference(QStringLiteral("\\b([a-z]+)\\.[A-Z]"));
    for (auto m = reference.globalMatch(view.SQL); m.hasNext();) {
        const QString alias = m.next().captured(1);
        EXPECT_TRUE(joined.contains(alias)) << what << ": " << alias.toStdString() << " in "
                                            << view.SQL.toStdString();
    }
    // The opposite direction: a table flagged but not joined would make its alias look valid in
    // the loop above. The spaces around the alias keep it from matching inside a longer word.
    for (int t = 0; t < mtCount; ++t)
        if (view.Tables[size_t(t)]) {
            EXPECT_TRUE(view.SQL.contains(u' ' + TCProcessMovementsView::TableAlias(TMovementTable(t)) + u' '))
                << what << ": table " << t << " marked but not joined";
        }
}

class ProcessMovementsView : public EnquiryFixture
{
protected:
    void SetUp() override
    {
        EnquiryFixture::SetUp();
        // A routed pallet of the user's client in the AVAIL sub-group, and one of a
        // foreign client beside it.
        testdb::exec(
            "insert into huheader (huid, huno, hutypeid, binid, palletno, deliveryid) values "
            "(96811, 'PMHU1', 1, 96701, 'P''Q', 96811), (96812, 'PMHU2', 1, 96701, 'PMPAL2', null) "
            "on conflict do nothing;"
            "insert into huroute (routeid, routeno, routetypeid, huid, buildingid, areaid, routedesc, createuid, "
            "jobpriority, supervisoruid) values (96811, 96811, 120, 96811, 96701, 96702, 'PM route', 96701, 7, 96701) "
            "on conflict do nothing;"
            "update huheader set routeid = 96811 where huid = 96811;"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid, jobpriority) values "
            "(96811, 96811, 96701, 7, 1070, 2), (96812, 96811, 96702, 3, 1070, 2), "
            "(96813, 96812, 96704, 100, 1070, null) on conflict do nothing;");
    }
    void TearDown() override
    {
        RemoveHUs("96811, 96812");
        EnquiryFixture::TearDown();
    }

    // Reads the rows in the order the statement gives them, each as its chosen fields joined with
    // bars, so that a whole result compares as one list.
    QStringList Rows(const TMovementView &view, const QStringList &fields)
    {
        TPgQuery query(&dm->dbMain(), nullptr);
        RunSQL(query, view.SQL, view.Params);
        QStringList rows;
        for (; !query.Eof(); query.Next()) {
            QStringList cells;
            for (const QString &f : fields)
                cells.append(query.FieldByName(f).AsString());
            rows.append(cells.join(u'|'));
        }
        return rows;
    }
};

TEST_F(ProcessMovementsView, NoBoxTickedGivesOneTotalRow)
{
    TMovementViewFilter f = MvUserClients();
    f.BuildingID = QStringLiteral("96701");
    // With one total row there is nothing to order, so the sort field passed here must not produce
    // an order by.
    const TMovementView view = TCProcessMovementsView::Build(f, MvOnly({}), {QStringLiteral("UNITQTY")});
    EXPECT_FALSE(view.SQL.contains(QLatin1String("group by"), Qt::CaseInsensitive));
    EXPECT_FALSE(view.SQL.contains(QLatin1String("order by"), Qt::CaseInsensitive));
    // 10 + 20 + 40 + 5 + 7 + 3: the status table is not joined, so the unknown status counts;
    // another client's 1,000 and 100 never do.
    EXPECT_EQ(Rows(view, {QStringLiteral("UNITQTY")}), QStringList{"85"});
}

TEST_F(ProcessMovementsView, DefaultBoxesGiveOneRowPerUnitOfTheAvailSubGroup)
{
    TMovementViewFilter f = MvUserClients();
    f.BuildingID = QStringLiteral("96701");
    f.StatusSubGroup = QStringLiteral("AVAIL");
    const TMovementView view = TCProcessMovementsView::Build(f, MvDefaults());
    EXPECT_TRUE(view.SQL.contains(QLatin1String("group by ar.AREANO, ar.AREADESC, hh.BINID, bn.BINNO")));
    // The supervisor's name is grouped on its two source columns, the route's date without its alias.
    EXPECT_TRUE(view.SQL.contains(QLatin1String("hr.CREATEDATE, sup.USERNAME, sup.USERSURNAME, hr.SUPERVISORUID")));
    // PMHU1's lines of 7 and 3 merge into one row of 10, because the default boxes do not group by
    // item.
    EXPECT_EQ(Rows(view, {"AREANO", "BINNO", "PALLETNO", "HUNO", "ROUTENO", "ROUTEDESC", "SUPERVISOR", "STATUSDESC",
                          "UNITQTY"}),
              QStringList{"IVA1|IVBIN1|P'Q|PMHU1|96811|PM route|Ina Ventory|Available|10"});
}

TEST_F(ProcessMovementsView, NumericFiltersRefuseLetters)
{
    TMovementViewFilter f = MvUserClients();
    f.DeliveryID = QStringLiteral("12a");
    try {
        TCProcessMovementsView::Build(f, MvDefaults());
        ADD_FAILURE() << "no refusal";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid delivery ID - must be numeric"));
    }
    // Cleared so that the second refusal can come from the route number alone.
    f.DeliveryID.clear();
    f.RouteNo = QStringLiteral("12A");
    try {
        TCProcessMovementsView::Build(f, MvDefaults());
        ADD_FAILURE() << "no refusal";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid route number - must be numeric"));
    }
}

TEST_F(ProcessMovementsView, EveryBoxAndFilterJoinsWhatItReads)
{
    // Each box is ticked by itself, so a join it needs cannot be supplied by another box. Running
    // up to mgCount takes in new boxes without a change here.
    for (int g = 0; g < mgCount; ++g) {
        const TMovementGroups groups = MvOnly({TMovementGroup(g)});
        const TMovementView view = TCProcessMovementsView::Build(MvUserClients(), groups);
        const std::string what = "box " + std::to_string(g);
        MvExpectJoined(view, what);
        TPgQuery query(&dm->dbMain(), nullptr);
        // The text check knows aliases, not columns; running the statement lets PostgreSQL reject
        // a wrong column name or a selected field that is not grouped.
        EXPECT_NO_THROW(RunSQL(query, view.SQL, view.Params)) << what << ": " << view.SQL.toStdString();
    }
    using Set = std::function<void(TMovementViewFilter &)>;
    // Unlike the boxes, the filters are listed by hand, so a new one is covered once it is added
    // here. The values need not match a row, as the test looks at the joins and at whether the
    // statement runs. The delivery ID has blanks around it and must still pass as a number.
    const std::pair<const char *, Set> filters[] = {
        {"building", [](TMovementViewFilter &f) { f.BuildingID = "96701"; }},
        {"area", [](TMovementViewFilter &f) { f.AreaID = "96701"; }},
        {"bin", [](TMovementViewFilter &f) { f.BinNo = "IVBIN1"; }},
        {"pallet", [](TMovementViewFilter &f) { f.PalletNo = "PMPAL2"; }},
        {"HU", [](TMovementViewFilter &f) { f.HUNo = "PMHU1"; }},
        {"HU status", [](TMovementViewFilter &f) { f.HUStatusID = "1"; }},
        {"delivery", [](TMovementViewFilter &f) { f.DeliveryID = " 96811 "; }},
        {"route", [](TMovementViewFilter &f) { f.RouteNo = "96811"; }},
        {"routed", [](TMovementViewFilter &f) { f.Routing = TMovementRouting::RoutedOnly; }},
        {"not routed", [](TMovementViewFilter &f) { f.Routing = TMovementRouting::NotRouted; }},
        {"route type", [](TMovementViewFilter &f) { f.RouteTypeID = "120"; }},
        {"department", [](TMovementViewFilter &f) { f.DepartmentNo = "IVD"; }},
        {"type", [](TMovementViewFilter &f) { f.TypeNo = "IVT"; }},
        {"style", [](TMovementViewFilter &f) { f.StyleNo = "IVS1"; }},
        {"colour", [](TMovementViewFilter &f) { f.Colour = "Red"; }},
        {"size", [](TMovementViewFilter &f) { f.Size = "Small"; }},
        {"SKU", [](TMovementViewFilter &f) { f.SKU = "IVSKU1"; }},
        {"customer", [](TMovementViewFilter &f) { f.CustomerID = "96701"; }},
        {"client", [](TMovementViewFilter &f) { f.ClientID = "96701"; }},
        {"item att 1", [](TMovementViewFilter &f) { f.ItemAtt1 = "IVX"; }},
        {"item att 2", [](TMovementViewFilter &f) { f.ItemAtt2 = "IVX"; }},
        {"item att value 1", [](TMovementViewFilter &f) { f.ItemAttValue[0] = "1"; }},
        {"item att value 2", [](TMovementViewFilter &f) { f.ItemAttValue[1] = "2"; }},
        {"item att value 3", [](TMovementViewFilter &f) { f.ItemAttValue[2] = "x"; }},
        {"PO", [](TMovementViewFilter &f) { f.PONo = "PO1"; }},
        {"order", [](TMovementViewFilter &f) { f.OrderNo = "ORD1"; }},
        {"status sub-group", [](TMovementViewFilter &f) { f.StatusSubGroup = "AVAIL"; }},
        {"status", [](TMovementViewFilter &f) { f.StatusID = "1070"; }},
    };
    for (const auto &[what, set] : filters) {
        TMovementViewFilter f = MvUserClients();
        set(f);
        const TMovementView view = TCProcessMovementsView::Build(f, MvOnly({}));
        MvExpectJoined(view, what);
        TPgQuery query(&dm->dbMain(), nullptr);
        EXPECT_NO_THROW(RunSQL(query, view.SQL, view.Params)) << what << ": " << view.SQL.toStdString();
    }
}

TEST_F(ProcessMovementsView, JoinsFollowTheBoxesThatNeedThem)
{
    // Job priority alone still brings the route (and the HU header it hangs on).
    const TMovementView priority = TCProcessMovementsView::Build(MvUserClients(), MvOnly({mgJobPriority}));
    EXPECT_TRUE(priority.Tables[mtRoutes]);
    EXPECT_TRUE(priority.Tables[mtHUHeader]);
    TMovementViewFilter f = MvUserClients();
    f.HUNo = QStringLiteral("PMHU1");
    // The two priorities come from different places: 2 from the HU's lines, 7 from its route. Both
    // lines carry 2, so they stay in one row of 7 + 3 = 10.
    EXPECT_EQ(Rows(TCProcessMovementsView::Build(f, MvOnly({mgJobPriority})), {"JOBPRIORITY", "ROUTEPRIORITY", "UNITQTY"}),
              QStringList{"2|7|10"});
    // The zone alone keeps the areas joined.
    const TMovementView zones = TCProcessMovementsView::Build(MvUserClients(), MvOnly({mgZones}));
    EXPECT_TRUE(zones.Tables[mtAreas]);
    EXPECT_TRUE(zones.Tables[mtZoneAreas]);
    // The attribute-value filters compare their own column.
    TMovementViewFilter value = MvUserClients();
    // Index 1 of the array is column 2, since the columns count from 1. A slip by one would bring
    // ITEMATTVALUE1 into the text, which the last check rules out.
    value.ItemAttValue[1] = QStringLiteral("4");
    const TMovementView second = TCProcessMovementsView::Build(value, MvOnly({}));
    EXPECT_TRUE(second.SQL.contains(QLatin1String("it.ITEMATTVALUE2 = :ITEMATTVALUE2")));
    EXPECT_FALSE(second.SQL.contains(QLatin1String("ITEMATTVALUE1")));
}

TEST_F(ProcessMovementsView, SortKeepsOnlyGroupedFieldsAndQuantity)
{
    // The direction after the field name is kept. NULLS LAST matters here, as PostgreSQL by
    // default puts nulls first in a descending sort.
    const TMovementView byHU = TCProcessMovementsView::Build(MvUserClients(), MvDefaults(), {QStringLiteral("HUNO DESC")});
    EXPECT_EQ(byHU.Sort, QStringList{"HUNO DESC"});
    EXPECT_TRUE(byHU.SQL.endsWith(QLatin1String("order by HUNO DESC NULLS LAST")));
    // HUNO is a field of the view, but with the area box alone it is not grouped, so ordering by
    // it would be an SQL error.
    const TMovementView unticked = TCProcessMovementsView::Build(MvUserClients(), MvOnly({mgArea}), {QStringLiteral("HUNO")});
    EXPECT_TRUE(unticked.Sort.isEmpty());
    EXPECT_FALSE(unticked.SQL.contains(QLatin1String("order by")));
    // The quantity is a total and exists whatever is ticked, so it can be sorted on without a box
    // of its own.
    const TMovementView qty = TCProcessMovementsView::Build(MvUserClients(), MvOnly({mgArea}), {QStringLiteral("UNITQTY")});
    EXPECT_EQ(qty.Sort, QStringList{"UNITQTY"});
    EXPECT_TRUE(qty.SQL.endsWith(QLatin1String("order by UNITQTY NULLS LAST")));
    // A text that is no field of the view never reaches the statement.
    const TMovementView injected =
        TCProcessMovementsView::Build(MvUserClients(), MvDefaults(), {QStringLiteral("1; drop table huline")});
    // A sort field goes into the statement as text, because a bound parameter cannot name a
    // column; an unknown text therefore has to be dropped, not escaped.
    EXPECT_TRUE(injected.Sort.isEmpty());
}

TEST_F(ProcessMovementsView, ClientsBoundTheLinesAndTextsAreParameters)
{
    // Without a client or customer the foreign pallet never shows, even when named.
    TMovementViewFilter foreign = MvUserClients();
    foreign.PalletNo = QStringLiteral("PMPAL2");
    // A sum without a group by returns one row even when no line matches, so the expected result
    // is one row with a null total, not an empty list.
    EXPECT_EQ(Rows(TCProcessMovementsView::Build(foreign, MvOnly({})), {"UNITQTY"}), QStringList{""});
    // A quote in the pallet is bound as a value and finds its row.
    TMovementViewFilter quoted = MvUserClients();
    // The surrounding blanks have to be dropped on the way, or pallet P'Q would not be found.
    quoted.PalletNo = QStringLiteral(" P'Q ");
    const TMovementView view = TCProcessMovementsView::Build(quoted, MvOnly({mgPallet}));
    EXPECT_FALSE(view.SQL.contains(QLatin1String("P'Q")));
    EXPECT_EQ(Rows(view, {"PALLETNO", "UNITQTY"}), QStringList{"P'Q|10"});
}

TEST_F(ProcessMovementsView, ScreenRunsTheViewAndKeepsItsRowsOnARefusal)
{
    TfrmProcessMovements form;
    form.show();
    EXPECT_FALSE(form.DataChanged());
    // The default boxes, narrowed to the test's pallet.
    child<QLineEdit>(&form, QStringLiteral("edtPalletNo"))->setText(QStringLiteral("P'Q"));
    // Editing a filter marks the criteria as changed; ShowStock clears the mark once the rows
    // match them again.
    EXPECT_TRUE(form.DataChanged());
    EXPECT_FALSE(form.btnPalletMove()->isEnabled());
    form.ShowStock();
    EXPECT_FALSE(form.DataChanged());
    ASSERT_EQ(CountRecords(*form.dtStock()), 1);
    EXPECT_EQ(form.dtStock()->FieldByName("UNITQTY").AsString(), QStringLiteral("10"));
    // Pallet and HU are both grouped in this view, so its row names what to move; further down,
    // with those two boxes unticked, the same buttons are disabled.
    EXPECT_TRUE(form.btnPalletMove()->isEnabled());
    EXPECT_TRUE(form.btnHUMove()->isEnabled());
    EXPECT_TRUE(form.LastView().Groups[mgRoute]);
    EXPECT_TRUE(form.grdStock()->FindColumn(QStringLiteral("HUNO"))->Visible());
    EXPECT_FALSE(form.grdStock()->FindColumn(QStringLiteral("SKUNO"))->Visible());
    EXPECT_FALSE(form.grdStock()->FindColumn(QStringLiteral("HULINEID"))->Visible());

    // "12a" stops the view before it runs: the rows stay.
    auto *delivery = child<QLineEdit>(&form, QStringLiteral("edtDeliveryID"));
    delivery->setText(QStringLiteral("12a"));
    try {
        form.ShowStock();
        ADD_FAILURE() << "no refusal";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid delivery ID - must be numeric"));
    }
    // The refusal comes while the statement is being built, so the open dataset still holds its
    // row, and the Show button is usable after the exception.
    EXPECT_EQ(CountRecords(*form.dtStock()), 1);
    EXPECT_TRUE(form.btnShow()->isEnabled());
    // Left in place, the bad ID would make the later ShowStock calls throw.
    delivery->clear();

    // Zone ticks Area; the attribute values alone are no change of criteria.
    form.GroupBox(mgArea)->setChecked(false);
    form.GroupBox(mgZones)->setChecked(true);
    EXPECT_TRUE(form.GroupBox(mgArea)->isChecked());
    // Shown again first, so that the changed mark is clear and the next check concerns the
    // attribute box alone.
    form.ShowStock();
    form.GroupBox(mgItemAttValue1)->setChecked(true);
    EXPECT_FALSE(form.DataChanged());

    // A sort on a box then unticked goes at the next view; one on the quantity stays.
    form.grdStock()->SetSortFields(QStringLiteral("HUNO"));
    // The sort was set while the HU box was still ticked. The next view no longer groups by HUNO,
    // so the field is dropped and the grid's own sort list has to end up empty too.
    form.GroupBox(mgHU)->setChecked(false);
    form.GroupBox(mgPallet)->setChecked(false);
    form.ShowStock();
    EXPECT_TRUE(form.grdStock()->SortColumns().isEmpty());
    EXPECT_FALSE(form.btnPalletMove()->isEnabled());
    EXPECT_FALSE(form.btnHUMove()->isEnabled());
    form.grdStock()->SetSortFields(QStringLiteral("UNITQTY"));
    form.ShowStock();
    EXPECT_EQ(form.grdStock()->SortColumns(), QStringList{"UNITQTY"});

    // No box ticked: one total row.
    for (int g = 0; g < mgCount; ++g)
        form.GroupBox(TMovementGroup(g))->setChecked(false);
    // An ungrouped total gives one row whatever it adds up, so the missing group by is checked as
    // well as the count.
    form.ShowStock();
    EXPECT_EQ(CountRecords(*form.dtStock()), 1);
    EXPECT_FALSE(form.LastView().SQL.contains(QLatin1String("group by")));
}

} // namespace
