/*
 * Checks TCore's look-up lists: the Fill methods turn table rows into combo box entries, each
 * normally a text with a key beside it, and the GetSelected methods turn the chosen entry back
 * into an id or number. The tests pin down the "[all]" and "[none]" entries, the preselected entry
 * and the number of change signals a fill sends. Rows are added on the connection that TCore
 * itself uses, so the fills see them before anything is committed. Check lists and plain string
 * lists are covered towards the end.
 */
#include <gtest/gtest.h>

#include "core/widgets/uCheckListBox.h"
#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/widgets/uJHComboBox.h"
#include "core/db/uLookupTable.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "testdb.h"
#include "testvalues.h"

#include <functional>
#include <memory>

namespace {

// Gives the visible texts in order, with "[all]" and "[none]" included, for comparison against a
// whole expected list.
QStringList items(const QComboBox &box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out.append(box.itemText(i));
    return out;
}

QStringList strings(const TStringList &list)
{
    return list.Strings();
}

// A TCore on a connection of its own. Every test runs in one transaction that is rolled
// back, so the rows it adds (keys from the sequences) leave nothing behind.
class LookupsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        core = std::make_unique<TCore>(&db);
        // TCore shares this connection, so its queries run inside the transaction too and see
        // uncommitted rows.
        db.StartTransaction();
        // The counter runs on through a test, so it is set back to 0 before the call whose signals
        // matter.
        QObject::connect(&box, &TJHComboBox::changed, [this] { ++changes; });
    }

    void TearDown() override
    {
        // Skipped when no transaction is open, for instance after SetUp failed to connect.
        if (db.InTransaction())
            db.Rollback();
    }

    // Runs a statement and gives the first column of its first row.
    int value(const QString &sql)
    {
        RunSQL(q, sql);
        const int v = q.Fields(0).AsInteger();
        q.Close();
        return v;
    }
    // Inside the test's transaction: one statement at a time, as the client sends them.
    void exec(const QString &sql)
    {
        QString statement;
        bool quoted = false;
        // The added semicolon flushes the last statement, which callers may leave without one. A
        // doubled apostrophe flips the flag twice and so leaves it as it was. No other quoting is
        // understood: dollar quotes or comments with a semicolon in them would be cut apart.
        for (QChar c : sql + u';') {
            if (c == u'\'')
                quoted = !quoted;
            if (c == u';' && !quoted) {
                // Blank pieces, such as the one after a closing semicolon, are not sent.
                if (!statement.trimmed().isEmpty())
                    db.ExecSQL(statement);
                statement.clear();
            } else {
                statement += c;
            }
        }
    }

    // The description is stored with a blank on either side, while the tests look for "LKY -
    // Building LKY", so the fill has to trim it.
    int addBuilding(const QString &no)
    {
        return value("insert into buildings (buildingid, buildingno, buildingdesc) values (nextval('gen_buildingid'), '"
                     + no + "', ' Building " + no + " ') returning buildingid");
    }
    // An area type of 0 is stored as null, meaning that the area has no type.
    int addArea(int buildingID, const QString &no, const QString &desc, int areaTypeID = 0)
    {
        return value("insert into areas (areaid, areano, areadesc, buildingid, areatypeid) values "
                     "(nextval('gen_areaid'), '" + no + "', '" + desc + "', " + QString::number(buildingID) + ", "
                     + (areaTypeID ? QString::number(areaTypeID) : QStringLiteral("null")) + ") returning areaid");
    }
    // A null QString becomes an SQL null, which is different from an empty description.
    int addBin(int areaID, const QString &no, const QString &desc)
    {
        return value("insert into bins (binid, binno, bindesc, areaid) values (nextval('gen_binid'), '" + no + "', "
                     + (desc.isNull() ? QStringLiteral("null") : "'" + desc + "'") + ", " + QString::number(areaID)
                     + ") returning binid");
    }
    // The description is quoted properly because a test uses an apostrophe in it; the number is
    // pasted in as it is and must not contain one.
    int addClient(const QString &no, const QString &desc)
    {
        return value("insert into clients (clientid, clientno, clientname, clientdesc) values (nextval('gen_clientid'), '"
                     + no + "', 'Name " + no + "', " + TPgConnection::QuoteLiteral(desc) + ") returning clientid");
    }
    int addCustomer(int clientID, const QString &no, const QString &desc)
    {
        return value("insert into customers (customerid, clientid, customerno, customerdesc) values "
                     "(nextval('gen_customerid'), " + QString::number(clientID) + ", '" + no + "', '" + desc
                     + "') returning customerid");
    }

    // Declared before q and core, which both hold its address, and therefore destroyed after them.
    TPgConnection db;
    TPgQuery q{&db, nullptr};
    std::unique_ptr<TCore> core;
    TJHComboBox box;
    int changes = 0;
};

} // namespace

TEST_F(LookupsTest, AreasOfABuildingFollowTheFlagsAndTheSelectionRule)
{
    // Three buildings with no area, one area and two areas, the numbers on which the selection
    // rule turns.
    const int empty = addBuilding("LKE");
    const int one = addBuilding("LK1");
    const int two = addBuilding("LK2");
    const int single = addArea(one, "A01", " Area one ");
    addArea(two, "B01", "Bulk");
    addArea(two, "B02", "");

    // The rule: "[all]" is selected whenever it is present, otherwise an entry that stands alone
    // is, otherwise nothing. "[none]" counts as an entry, so "[none]" beside one area makes two
    // and leaves the index at -1. One change is signalled when something gets selected and none
    // when nothing does.
    const struct {
        const char *name;
        int building;
        bool none, all;
        QStringList texts;
        int selected;
        int changes;
    } cases[] = {
        {"none only, no areas", empty, true, false, {"[none]"}, 0, 1},
        {"no flags, no areas", empty, false, false, {}, -1, 0},
        {"no flags, one area", one, false, false, {"A01 - Area one"}, 0, 1},
        {"none, one area", one, true, false, {"[none]", "A01 - Area one"}, -1, 0},
        {"all, two areas", two, false, true, {"[all]", "B01 - Bulk", "B02 - "}, 0, 1},
        {"all and none", two, true, true, {"[all]", "[none]", "B01 - Bulk", "B02 - "}, 0, 1},
        {"no flags, two areas", two, false, false, {"B01 - Bulk", "B02 - "}, -1, 0},
    };
    for (const auto &c : cases) {
        // A value other than 20, so the check below proves that the fill sets it.
        box.setMaxVisibleItems(5);
        changes = 0;
        core->FillAreas(&box, c.building, c.none, c.all);
        EXPECT_EQ(items(box), c.texts) << c.name;
        // Count() counts the keys and count() the texts; comparing both with the same list shows
        // that no key is missing.
        EXPECT_EQ(box.Count(), c.texts.size()) << c.name;
        EXPECT_EQ(box.currentIndex(), c.selected) << c.name;
        EXPECT_EQ(changes, c.changes) << c.name;
        EXPECT_EQ(box.maxVisibleItems(), 20) << c.name;
    }
    core->FillAreas(&box, one, false, false);
    EXPECT_EQ(core->GetSelectedAreaID(&box), single);
    EXPECT_EQ(str(core->GetSelectedAreaIDText(&box)), std::to_string(single));
    core->FillAreas(&box, one, true, false);
    // Entry 0 is "[none]" here, and its id as text is empty.
    box.setCurrentIndex(0);
    EXPECT_EQ(core->GetSelectedAreaIDText(&box), QString());
}

TEST_F(LookupsTest, EveryBuildingWhenTheBuildingBoxShowsAll)
{
    const int b1 = addBuilding("LKX");
    const int b2 = addBuilding("LKY");
    addArea(b1, "X01", "First");
    addArea(b2, "Y01", "Second");
    // Counted inside the transaction, so it covers the site's own areas as well as the two new
    // ones.
    const int total = value("select count(*) from areas");

    TJHComboBox buildings;
    core->FillBuildings(&buildings, true);
    ASSERT_EQ(buildings.currentText(), QStringLiteral("[all]"));
    // A building id of -1 stands for all buildings. The resulting list is the yardstick for the
    // two calls that follow.
    core->FillAreas(&box, -1, false, false);
    EXPECT_EQ(box.count(), total);
    const QStringList every = items(box);
    core->FillAreasOfBuildingCombo(&box, &buildings, false, false);
    EXPECT_EQ(items(box), every);
    // No building box at all is treated like one that shows "[all]".
    core->FillAreasOfBuildingCombo(&box, nullptr, false, false);
    EXPECT_EQ(items(box), every);

    buildings.setCurrentIndex(buildings.findText(QStringLiteral("LKY - Building LKY")));
    ASSERT_EQ(core->GetSelectedBuildingID(&buildings), b2);
    changes = 0;
    core->FillAreasOfBuildingCombo(&box, &buildings, false, false);
    EXPECT_EQ(items(box), QStringList({"Y01 - Second"}));
    // The building has a single area, so it is selected, and that is the one signal.
    EXPECT_EQ(changes, 1);
}

TEST_F(LookupsTest, AllCustomersSelectsAllOnlyWhenItStandsAlone)
{
    // Empties the table so that "[all]" stands alone; the rollback brings the customers back.
    exec("delete from customers");
    box.setMaxVisibleItems(7);
    core->FillAllCustomers(&box, true);
    EXPECT_EQ(items(box), QStringList({"[all]"}));
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(box.maxVisibleItems(), 7); // left as it was
    EXPECT_THROW(core->GetSelectedCustomerID(&box), EConvertError); // "[all]" has an empty key

    const int client = addClient("LKC", "Client O'Neil");
    const int first = addCustomer(client, "C001", "First customer");
    addCustomer(client, "C002", "Second customer");
    changes = 0;
    core->FillAllCustomers(&box, true);
    EXPECT_EQ(items(box), QStringList({"[all]", "First customer", "Second customer"}));
    // Unlike FillAreas, this fill selects nothing once customers are listed beside "[all]".
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(changes, 0);
    EXPECT_THROW(core->GetSelectedCustomerID(&box), Exception); // nothing selected
    box.setCurrentIndex(1);
    EXPECT_EQ(core->GetSelectedCustomerID(&box), first);

    // The client's description goes into the statement as a literal.
    core->FillCustomersOfClient(&box, QStringLiteral(" Client O'Neil "), true);
    EXPECT_EQ(items(box), QStringList({"[all]", "First customer", "Second customer"}));
    // In this list "[all]" has the key 0, whereas FillAllCustomers gives it an empty key that
    // cannot be converted to an id.
    EXPECT_EQ(box.ValueList()[0], QStringLiteral("0"));
    EXPECT_EQ(box.currentIndex(), 0);
    // As a client description "[all]" yields no customers, and without the flag there is no extra
    // entry either, so the box ends up empty.
    core->FillCustomersOfClient(&box, QStringLiteral("[all]"), false);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(core->GetCustomerIDByNo(QStringLiteral("C001")), first);
    // The apostrophe is compared as part of the number; a number that is not found gives -1.
    EXPECT_EQ(core->GetCustomerIDByNo(QStringLiteral("C0'1")), -1);
}

TEST_F(LookupsTest, PostableTransactionTypesLeaveOutTheSystemTypes)
{
    // The ids lie on both sides of the limits checked below. Types that exist already are kept,
    // thanks to the conflict clause.
    exec("insert into transactiontypes (transactiontypeid, transactiontypedesc) values "
         "(103, 'LK 103'), (105, 'LK 105'), (107, 'LK 107'), (108, 'LK 108'), (199, 'LK 199'), (200, 'LK 200') "
         "on conflict do nothing");
    core->FillTransactionTypes(&box, true, false, false);
    QList<int> listed;
    for (const QString &key : box.ValueList())
        listed.append(key.toInt());
    // Listed must be neither 101 to 105, nor 109, nor anything from 200 up.
    for (int id : listed) {
        EXPECT_FALSE(id >= 101 && id <= 105) << id;
        EXPECT_NE(id, 109);
        EXPECT_LT(id, 200);
    }
    // Neighbours of the excluded ids must stay in the list. The ids 106, 110 and 113 are not
    // inserted above, so they have to come from the standard data.
    for (int id : {106, 107, 108, 110, 113, 199})
        EXPECT_TRUE(listed.contains(id)) << id;

    core->FillTransactionTypes(&box, false, true, true);
    // The two extra entries are "[all]" and "[none]", in that order.
    EXPECT_EQ(box.count(), value("select count(*) from transactiontypes") + 2);
    EXPECT_EQ(box.itemText(0), QStringLiteral("[all]"));
    EXPECT_EQ(box.itemText(1), QStringLiteral("[none]"));
}

TEST_F(LookupsTest, AccessLevelsStopAtTheUsersOwnRank)
{
    // Rows that refer to access levels are cleared or detached first, since the levels could not
    // be deleted while still referenced.
    exec("delete from accesslevels_actions; update sysusers set accesslevelid = null; delete from accesslevels");
    QList<int> ids;
    // Ranks 9, 10 and 11 surround the user's rank of 10. Rank 100 tests the order: sorted as text
    // it would come before 11.
    for (int rank : {0, 9, 10, 11, 100})
        ids.append(value("insert into accesslevels (accesslevelid, accesslevelname, accesslevelrank) values "
                         "(nextval('gen_accesslevelid'), 'Rank " + QString::number(rank) + "', "
                         + QString::number(rank) + ") returning accesslevelid"));
    // A higher number is still allowed and a lower one is not: ranks 0 and 9 drop out, while rank
    // 10 itself stays.
    core->User().FAccessLevelRank = 10;
    core->FillAccessLevels(&box, false);
    EXPECT_EQ(items(box), QStringList({"Rank 10", "Rank 11", "Rank 100"}));
    EXPECT_EQ(box.ValueList(), QStringList({QString::number(ids[2]), QString::number(ids[3]), QString::number(ids[4])}));
    box.setCurrentIndex(2);
    EXPECT_EQ(core->GetSelectedAccessLevelID(&box), ids[4]);
}

TEST_F(LookupsTest, NumberGettersTellNoneFromAll)
{
    exec("insert into departments (departmentno, departmentdesc) values ('D10', 'Dairy')");
    core->FillDepartments(&box, true, true);
    // Only the first two entries are compared, because the site's own departments may follow.
    ASSERT_EQ(items(box).mid(0, 2), QStringList({"[all]", "[none]"}));
    EXPECT_TRUE(items(box).contains(QStringLiteral("D10 - Dairy")));
    // "[all]" gives the number "0" and "[none]" an empty one, so callers can tell them apart.
    // Having nothing selected is neither of these and throws.
    const struct {
        int index;
        const char *number;
    } cases[] = {{0, "0"}, {1, ""}, {int(box.findText(QStringLiteral("D10 - Dairy"))), "D10"}};
    for (const auto &c : cases) {
        box.setCurrentIndex(c.index);
        EXPECT_EQ(str(core->GetSelectedDepartmentNo(&box)), c.number) << c.index;
    }
    box.setCurrentIndex(-1);
    EXPECT_THROW(core->GetSelectedDepartmentNo(&box), Exception);

    const int client = addClient("LKN", "Numbered");
    Q_UNUSED(client);
    core->FillClientsByNo(&box, false, true);
    EXPECT_EQ(box.maxVisibleItems(), 10);
    // The text is made from the client's name, "Name LKN", and not from the description
    // "Numbered".
    box.setCurrentIndex(box.findText(QStringLiteral("LKN - Name LKN")));
    EXPECT_EQ(core->GetSelectedClientNo(&box), QStringLiteral("LKN"));
    // Entry 0 is "[none]", which has no client number.
    box.setCurrentIndex(0);
    EXPECT_EQ(core->GetSelectedClientNo(&box), QString());
}

TEST_F(LookupsTest, CourierStorageTypeAndLocationGettersOnTheirSpecialEntries)
{
    core->FillCouriers(&box, true);
    // Relies on the site's data holding exactly these two couriers. They are sorted by name, as
    // the keys 2 and 1 below show.
    EXPECT_EQ(items(box), QStringList({"[none]", "OTHER", "SUN"}));
    EXPECT_EQ(box.ValueList(), QStringList({"", "2", "1"}));
    box.setCurrentIndex(0);
    // The key of "[none]" is empty, yet this getter answers 0, where GetSelectedCustomerID throws
    // for an empty key.
    EXPECT_EQ(core->GetSelectedCourierID(&box), 0);
    box.setCurrentIndex(2);
    EXPECT_EQ(core->GetSelectedCourierID(&box), 1);
    core->FillCouriersWithAll(&box);
    EXPECT_EQ(items(box).first(), QStringLiteral("[all]"));
    box.setCurrentIndex(0);
    EXPECT_EQ(core->GetSelectedCourierID(&box), 0);
    box.setCurrentIndex(-1);
    EXPECT_THROW(core->GetSelectedCourierID(&box), Exception);

    // With no storage types "[none]" stands alone and is selected by the fill itself, so the
    // getter can be called without setting an index.
    exec("delete from storagetypes");
    core->FillStorageTypes(&box, true);
    EXPECT_EQ(items(box), QStringList({"[none]"}));
    EXPECT_EQ(core->GetSelectedStorageTypeID(&box), -1);
    exec("insert into storagetypes (storagetypeid, storagetypecode, storagetypedesc) values "
         "(nextval('gen_storagetypeid'), ' CH ', ' Chilled ')");
    core->FillStorageTypes(&box, false);
    // Code and description are trimmed and joined by a bare hyphen, without the blanks used in
    // most of the other lists.
    EXPECT_EQ(items(box), QStringList({"CH-Chilled"}));

    TJHComboBox locations;
    // This getter does not throw for a box without a selection: an empty box gives 0, and so does
    // index -1 further down.
    EXPECT_EQ(core->GetSelectedLocationID(&locations), 0);
    const int location = value("insert into locations (locationid, locationno, locationname1) values "
                               "(nextval('gen_locationid'), 'LK-L1', 'Depot') returning locationid");
    core->FillLocations(&locations, 0, false, true, true);
    locations.setCurrentIndex(locations.findText(QStringLiteral("LK-L1 - Depot")));
    EXPECT_EQ(core->GetSelectedLocationID(&locations), location);
    locations.setCurrentIndex(-1);
    EXPECT_EQ(core->GetSelectedLocationID(&locations), 0);
}

TEST_F(LookupsTest, SelectionRulesOfTheSmallerLists)
{
    // The regions go last because courier_region_servicelevels refers to them.
    exec("delete from labelprinters; delete from courier_region_servicelevels; delete from courierlocations; "
         "delete from courierregions");
    exec("insert into labelprinters (printercode, printername, hostname, printport) values "
         "('P1', 'Dock printer', 'h', '9100')");
    exec("insert into courierregions (courierregionid, courierid, regionname, regiondesc) values "
         "(nextval('gen_courierregionid'), 1, 'NORTH', 'North')");
    // One measure has a fraction, to show that 150.5 keeps its decimal while 1200 and 800 are
    // written without any.
    const int dimension = value("insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight) "
                                "values (nextval('gen_dimensionid'), 'LKD1', 1200, 800, 150.5) returning dimensionid");

    using Fill = std::function<void(TCore &, TJHComboBox &)>;
    // The lists do not share one selection rule: "[all]" stays unselected among the checking
    // methods, while "[none]" is selected among the region names although a region follows it. An
    // unknown dimension id leaves the box empty at index -1 and still counts one change.
    const struct {
        const char *name;
        Fill fill;
        QStringList texts;
        QStringList keys;
        int selected;
        int changes;
    } cases[] = {
        {"checking methods, all", [](TCore &c, TJHComboBox &b) { c.FillCheckingMethods(&b, true); },
         {"[all]", "None", "Qty", "Detail"}, {"-1", "0", "1", "2"}, -1, 0},
        {"order modes, none", [](TCore &c, TJHComboBox &b) { c.FillOrderModeStatuses(&b, true); },
         {"[none]", "Blocked", "Unblocked"}, {"-1", "1480", "1490"}, -1, 0},
        {"stocktake methods, alone", [](TCore &c, TJHComboBox &b) {
             // Runs on TCore's own connection and so belongs to the transaction that is rolled
             // back. It leaves just method 0, which stands alone and is therefore selected.
             c.Query().Connection()->ExecSQL(QStringLiteral("delete from stocktakemethod where stkmethodid > 0"));
             c.FillStockTakeMethods(&b, false);
         },
         {"HU Exists"}, {"0"}, 0, 1},
        {"label printers", [](TCore &c, TJHComboBox &b) { c.FillLabelPrinters(&b); },
         {"P1 - Dock printer"}, {"P1"}, -1, 0},
        {"dimension by id", [=](TCore &c, TJHComboBox &b) { c.FillDimensionByID(&b, dimension); },
         {"LKD1 - 1200x800x150.5"}, {QString::number(dimension)}, 0, 1},
        {"dimension by unknown id", [](TCore &c, TJHComboBox &b) { c.FillDimensionByID(&b, -5); }, {}, {}, -1, 1},
        {"region names, none", [](TCore &c, TJHComboBox &b) { c.FillRegionNames(&b, true); },
         {"[none]", "NORTH - North"}, {"0", "NORTH"}, 0, 1},
        {"receive modes", [](TCore &c, TJHComboBox &b) { c.FillPOReceiveModes(&b); },
         {"Non-blanket PO", "Allow any items during receiving", "Allow items for existing product only"},
         {"0", "1", "2"}, -1, 0},
    };
    for (const auto &c : cases) {
        // Reset before the stale entry is added, so an expected 0 also shows that AddItem sends no
        // signal here.
        changes = 0;
        // A fill that did not clear the box first would leave this entry in the list.
        box.AddItem(QStringLiteral("left over"), QStringLiteral("99"));
        c.fill(*core, box);
        EXPECT_EQ(items(box), c.texts) << c.name;
        EXPECT_EQ(box.ValueList(), c.keys) << c.name;
        EXPECT_EQ(box.currentIndex(), c.selected) << c.name;
        EXPECT_EQ(changes, c.changes) << c.name;
    }
}

TEST_F(LookupsTest, DimensionListsByTypeAndLimit)
{
    // Takes the flag off the existing rows, so that the three new dimensions are the whole list.
    exec("update dimensions set dimtypehu = 0");
    for (const char *code : {"LKA", "LKB", "LKC"})
        exec(QStringLiteral("insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, "
                            "dimtypehu) values (nextval('gen_dimensionid'), '%1', 10, 20, 30, 1)")
                 .arg(QLatin1String(code)));
    // The second argument names the column that marks dimensions of the wanted type.
    core->FillDimensions(&box, QStringLiteral("DIMTYPEHU"), true, false);
    EXPECT_EQ(items(box), QStringList({"[none]", "LKA - 10x20x30", "LKB - 10x20x30", "LKC - 10x20x30"}));
    EXPECT_EQ(box.currentIndex(), -1); // selects only for "[all]"
    // The limit of 2 counts rows and not the extra entry, so "[all]" is followed by LKA and LKB
    // while LKC is cut off.
    core->FillDimensionsLimited(&box, QStringLiteral("DIMTYPEHU"), 2, false, true);
    EXPECT_EQ(items(box), QStringList({"[all]", "LKA - 10x20x30", "LKB - 10x20x30"}));
    EXPECT_EQ(box.currentIndex(), 0);
    box.setCurrentIndex(0);
    EXPECT_EQ(core->GetSelectedDimensionIDText(&box), QString());
    // The ids come from a sequence and the codes were inserted one after the other, so LKB lies
    // one above LKA.
    EXPECT_EQ(core->GetDimensionIDByCode(QStringLiteral("LKB")), core->GetDimensionIDByCode(QStringLiteral("LKA")) + 1);
    EXPECT_EQ(core->GetDimensionIDByCode(QStringLiteral("nope")), -1);
    // Text that is more than a column name must end in an exception.
    EXPECT_THROW(core->FillDimensions(&box, QStringLiteral("DIMTYPEHU; drop table bins"), false, false), Exception);
}

TEST_F(LookupsTest, BinsAreFoundByTheirTextIgnoringCase)
{
    const int building = addBuilding("LKB");
    const int area = addArea(building, "LKB-A", "Bin area");
    const int main = addBin(area, "B01", "Main bin");
    // The null description gives just "B02" as the text, with no separator, unlike the empty area
    // description that shows as "B02 - ".
    const int bare = addBin(area, "B02", QString());

    core->FillBins(&box, area, false, false);
    EXPECT_EQ(items(box), QStringList({"B01 - Main bin", "B02"}));
    box.setCurrentIndex(0);
    // The code is what stands before the hyphen, and the blank between them stays part of it.
    EXPECT_EQ(TCore::GetSelectedCode(&box), QStringLiteral("B01 "));

    // A full text is compared without regard to case, but a bare number has to match exactly: "b01
    // - MAIN BIN" finds the bin and "b01" does not. Once a description is given it must fit as
    // well, so "B01 - Other" finds nothing.
    const struct {
        const char *text;
        int bin;
    } cases[] = {{"B01", main},           {"B01 - Main bin", main}, {"b01 - MAIN BIN", main},
                 {"B02", bare},           {"b01", -1},              {"B01 - Other", -1},
                 {"B01' or ''='", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(core->GetBinIDByText(QString::fromUtf8(c.text)), c.bin) << c.text;

    TJHComboBox areas;
    // The building has one area, which this fill selects by itself; the bin list below depends on
    // that selection.
    core->FillAreas(&areas, building, false, false);
    changes = 0;
    core->FillBinsOfAreaCombo(&box, &areas, true, false);
    EXPECT_EQ(items(box), QStringList({"[none]", "B01 - Main bin", "B02"}));
    EXPECT_EQ(core->GetAreaIDByNo(QStringLiteral("LKB-A")), area);
    // Area numbers are compared with case.
    EXPECT_EQ(core->GetAreaIDByNo(QStringLiteral("lkb-a")), -1);
}

TEST_F(LookupsTest, DefaultTemplateOfALabelType)
{
    exec("delete from labeltemplates where templatetype = 'DESPATCH'");
    try {
        core->GetDefaultTemplateID(QStringLiteral("DESPATCH"));
        FAIL() << "no default template";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Default template not found for label type 'DESPATCH'."));
    }
    exec("insert into labeltemplates (templatedesc, templatetype, isdefault) values ('Plain', 'DESPATCH', 0)");
    // A template of the right type is not enough; without the isdefault flag it does not count.
    EXPECT_THROW(core->GetDefaultTemplateID(QStringLiteral("DESPATCH")), Exception);
    const int def = value("insert into labeltemplates (templatedesc, templatetype, isdefault) values "
                          "('Default', 'DESPATCH', 1) returning templateid");
    EXPECT_EQ(core->GetDefaultTemplateID(QStringLiteral("DESPATCH")), def);

    // The type is passed in lower case and still finds the rows stored as DESPATCH.
    core->FillLabelTemplates(&box, QStringLiteral("despatch"), true);
    // Sorted by description: Default was inserted after Plain but comes first.
    EXPECT_EQ(items(box), QStringList({"[none]", "Default", "Plain"}));
    EXPECT_EQ(box.ValueList().first(), QStringLiteral("-1"));
    EXPECT_EQ(box.currentIndex(), -1);

    TCheckListBox checks;
    checks.AddItem(QStringLiteral("kept"));
    core->FillLabelTemplateChecks(&checks, QStringLiteral("despatch"));
    // This fill adds to the list instead of clearing it: "kept" stays at 0 and the two templates
    // follow, the default one at 1 with its id attached.
    ASSERT_EQ(checks.Count(), 3);
    EXPECT_EQ(checks.Text(0), QStringLiteral("kept"));
    EXPECT_EQ(checks.Object(1).toInt(), def);
}

TEST_F(LookupsTest, UserClientsLeaveOutTheGivenClient)
{
    const int only = addClient("LKU", "Only client");
    // One above the highest uid in use, so the new user cannot collide with an existing one.
    const int uid = value("select coalesce(max(uid), 0) + 1 from sysusers");
    exec(QStringLiteral("insert into sysusers (uid, userno, username, usersurname) values (%1, 'LKU', 'Lee', 'Kay'); "
                        "insert into sysusers_clients (uid, clientid) values (%1, %2)")
             .arg(uid)
             .arg(only));
    core->User().FUID = uid;
    // Takes no argument, so the user's id has to be set before the call.
    core->LoadUserClients();

    // The user's one client is the one left out, so "[all]" stands alone and is selected.
    core->FillUserClients(&box, true, only);
    EXPECT_EQ(items(box), QStringList({"[all]"}));
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(changes, 1);

    changes = 0;
    // An id of -1 leaves out nobody. The single client is then selected without "[all]" being
    // there.
    core->FillUserClients(&box, false, -1);
    EXPECT_EQ(items(box), QStringList({"Only client"}));
    EXPECT_EQ(core->GetSelectedClientID(&box), only);
    EXPECT_EQ(changes, 1);

    core->FillUsers(&box, false);
    // The text is first name, surname and the user number in brackets.
    EXPECT_TRUE(items(box).contains(QStringLiteral("Lee Kay [LKU]")));
}

TEST_F(LookupsTest, OpenOrderPrioritiesIgnoreClosedOrders)
{
    // Orders other tests left (with lines, so they cannot go) are closed at priority 9 for
    // this test's transaction only.
    exec("update orderheader set statusid = 1450, priority = 9");
    // Status 1400 is open and 1450 closed. Priority 2 occurs in both and must be listed, while 9
    // occurs on closed orders alone and must not.
    exec("insert into orderheader (orderid, orderno, statusid, priority) values "
         "(nextval('gen_orderid'), 'LK1', 1400, 5), (nextval('gen_orderid'), 'LK2', 1450, 9), "
         "(nextval('gen_orderid'), 'LK3', 1400, 2), (nextval('gen_orderid'), 'LK4', 1450, 2)");
    core->FillOpenOrderPriorities(&box, true);
    EXPECT_EQ(items(box), QStringList({"[all]", "2", "5"}));
    EXPECT_EQ(box.ValueList(), QStringList({"0", "2", "5"}));
    core->FillOrderPriorities(&box, false);
    QStringList all = items(box);
    // Sorted here so that the comparison does not depend on the order the fill delivers.
    all.sort();
    EXPECT_EQ(all, QStringList({"2", "5", "9"}));
    EXPECT_EQ(box.Count(), 0); // the items carry no keys
}

TEST_F(LookupsTest, TargetAreasAreAddedToTheBoxAsItIs)
{
    const int building = addBuilding("LKT");
    // One area of type 3 and one of type 4: with the arguments 1 and 4 below, the first is listed
    // and the second is not.
    const int kept = addArea(building, "T01", "Target", 3);
    addArea(building, "T02", "Left out", 4);
    const QString keptNo = QStringLiteral("T01 - Target");

    core->FillAllocTypeTargetAreas(1, 4, &box);
    ASSERT_TRUE(items(box).contains(keptNo));
    EXPECT_FALSE(items(box).contains(QStringLiteral("T02 - Left out")));
    // Filling an empty box selects the first entry and sends one signal.
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(changes, 1);

    const int before = box.count();
    box.setCurrentIndex(box.findText(keptNo));
    changes = 0;
    core->FillAllocTypeTargetAreas(1, 4, &box);
    // The second call appends the same entries again, so the count doubles. The user's selection
    // survives and no signal is sent.
    EXPECT_EQ(box.count(), 2 * before);
    EXPECT_EQ(box.currentText(), keptNo);
    EXPECT_EQ(core->GetSelectedTargetAreaID(&box), kept);
    EXPECT_EQ(changes, 0);
}

TEST_F(LookupsTest, CheckListsAndPlainLists)
{
    const int building = addBuilding("LKK");
    const int a1 = addArea(building, "K01", "Cold");
    const int a2 = addArea(building, "K02", "Dry");
    TCheckListBox checks;
    checks.AddItem(QStringLiteral("stale"));
    core->FillAreaChecks(&checks, building);
    // The stale entry is gone, so this fill clears the list, unlike the one for label templates.
    ASSERT_EQ(checks.Count(), 2);
    EXPECT_EQ(checks.Text(0), QStringLiteral("K01 - Cold"));
    checks.SetChecked(0, true);
    checks.SetChecked(1, true);
    QStringList ids;
    // The ids are collected as text, in the order of the list.
    TCore::GetCheckedIDs(&checks, &ids);
    EXPECT_EQ(ids, QStringList({QString::number(a1), QString::number(a2)}));

    exec("insert into locations (locationid, locationno, locationname1, isxdock) values "
         "(nextval('gen_locationid'), 'LKX1', 'Cross', 1)");
    core->FillLocationChecks(&checks, 0, true, false, true);
    EXPECT_EQ(checks.Text(0), QStringLiteral("[all]"));
    EXPECT_TRUE(checks.findItems(QStringLiteral("LKX1 - Cross"), Qt::MatchExactly).size() == 1);
    EXPECT_FALSE(checks.Object(1).isValid());

    // With no list given a new one is made, and the caller owns it, hence the unique_ptr. A list
    // that is passed in is refilled and returned as the same pointer, so it must not be given a
    // second owner.
    std::unique_ptr<TStringList> couriers(core->ListCourierNames(nullptr, true));
    EXPECT_EQ(strings(*couriers), QStringList({"[none]", "OTHER", "SUN"}));
    EXPECT_EQ(core->ListCourierNames(couriers.get(), false), couriers.get());
    EXPECT_EQ(strings(*couriers), QStringList({"OTHER", "SUN"}));

    TStringList modes;
    modes.Add(QStringLiteral("stale"));
    core->ListOrderModeStatuses(&modes);
    EXPECT_EQ(modes.Strings(0), QStringLiteral("None"));
    // One fixed entry, "None", comes before the status rows. The stale text is not counted, so the
    // list was cleared.
    EXPECT_EQ(modes.Count(), 1 + value("select count(*) from status where statusid in (1480, 1490)"));
    // A null list must be tolerated; the test passes if the call returns.
    core->ListOrderModeStatuses(nullptr);

    const int category = value("insert into reasoncategories (categoryid, categorydesc) values "
                               "(nextval('gen_reasoncategory_id'), 'LK damage') returning categoryid");
    TStringList categories;
    categories.Add(QStringLiteral("kept"));
    // Appends to what the list already holds, in contrast to ListOrderModeStatuses.
    core->ListReasonCategories(&categories);
    EXPECT_EQ(categories.Strings(0), QStringLiteral("kept"));
    const int at = int(categories.Strings().indexOf(QStringLiteral("LK damage")));
    // Position 0 belongs to "kept" and -1 would mean not found. The assertion ends the test before
    // Objects() is asked for such a position.
    ASSERT_GT(at, 0);
    EXPECT_EQ(categories.Objects(at).toInt(), category);
}

TEST_F(LookupsTest, EveryOtherFillerRunsOnTheSiteSchema)
{
    const int building = addBuilding("LKS");
    const int area = addArea(building, "S01", "Typed", 3);
    addBin(area, "S01-01", "Typed bin");
    // The id is one above the highest in use, and the area created with type 3 is moved to this
    // new type below. That gives the lists by area type a row whose text is known.
    const int areaType = value("select coalesce(max(areatypeid), 0) + 1 from areatypes");
    exec(QStringLiteral("insert into areatypes (areatypeid, areatypedesc) values (%1, ' LK type ')").arg(areaType));
    exec(QStringLiteral("update areas set areatypeid = %1 where areaid = %2").arg(areaType).arg(area));
    TJHComboBox buildings;
    core->FillBuildings(&buildings, false);
    // The choice made here is used by the "areas of a type" case, whose lambda refers to this box.
    buildings.setCurrentIndex(buildings.findText(QStringLiteral("LKS - Building LKS")));

    using Fill = std::function<void(TCore &, TJHComboBox &)>;
    // The site's own data decides what else these lists hold, so each case names just one entry
    // that has to be present.
    const struct {
        const char *name;
        Fill fill;
        const char *contains; // an item the list must hold
    } cases[] = {
        {"statuses", [](TCore &c, TJHComboBox &b) { c.FillStatuses(&b, QStringLiteral("Orders"), true); }, "Blocked"},
        {"status sub-groups", [](TCore &c, TJHComboBox &b) { c.FillStatusSubGroups(&b, true); }, "[all]"},
        {"account types", [](TCore &c, TJHComboBox &b) { c.FillAccountTypes(&b, true); }, "[all]"},
        {"locations by number", [](TCore &c, TJHComboBox &b) { c.FillLocationsByNo(&b, true, true); }, "[none]"},
        {"location types", [](TCore &c, TJHComboBox &b) { c.FillLocationTypes(&b, false); }, "ORDERDEST"},
        {"order types", [](TCore &c, TJHComboBox &b) { c.FillOrderTypes(&b, true); }, "[all]"},
        {"transfer types", [](TCore &c, TJHComboBox &b) { c.FillTransferTypes(&b, true); }, "[all]"},
        {"bins of an area type", [](TCore &c, TJHComboBox &b) { c.FillBinsOfAreaType(&b, QStringLiteral(" LK type "), false, false); },
         "S01-01 - Typed bin"},
        {"areas of a type", [&](TCore &c, TJHComboBox &b) { c.FillAreasOfAreaType(&b, &buildings, false, false, areaType); },
         "S01 - Typed"},
        {"auto routes", [](TCore &c, TJHComboBox &b) { c.FillAutoRoutes(&b, true, false); }, "[all]"},
        {"area types", [](TCore &c, TJHComboBox &b) { c.FillAreaTypes(&b, false, false); }, "LK type"},
        {"reasons with hidden", [](TCore &c, TJHComboBox &b) { c.FillReasons(&b, true, false); }, "Receipt"},
        {"route types", [](TCore &c, TJHComboBox &b) { c.FillRouteTypes(&b, false); }, "Putaway"},
        {"stocktake methods", [](TCore &c, TJHComboBox &b) { c.FillStockTakeMethods(&b, true); }, "HU Count"},
        {"service levels", [](TCore &c, TJHComboBox &b) { c.FillServiceLevels(&b, true); }, "SDY - Same Day"},
    };
    for (const auto &c : cases) {
        c.fill(*core, box);
        EXPECT_TRUE(items(box).contains(QString::fromUtf8(c.contains))) << c.name;
    }
    core->FillReasons(&box, false, false);
    // The same entry was found by the "reasons with hidden" case, so the flag alone makes the
    // difference.
    EXPECT_FALSE(items(box).contains(QStringLiteral("Receipt"))); // a hidden system reason
    TStringList list;
    core->ListCheckingMethods(&list);
    EXPECT_EQ(strings(list), QStringList({"None", "Qty", "Detail"}));
}

TEST_F(LookupsTest, PrinterTemplateTypeCategoryAndRegionListsHoldTheirRows)
{
    // Inserted in reverse, so finding LKP1 directly before LKP2 shows that the fill sorts.
    exec("insert into reportprinters (printercode, printerdesc) values ('LKP2', 'Second'), ('LKP1', 'First')");
    const int despatch = value("insert into labeltemplates (templateid, templatedesc, templatetype) values "
                               "((select coalesce(max(templateid), 0) + 1 from labeltemplates), 'LK despatch', "
                               "'DESPATCH') returning templateid");
    const int pallet = value("insert into labeltemplates (templateid, templatedesc, templatetype) values "
                             "((select coalesce(max(templateid), 0) + 1 from labeltemplates), 'LK pallet', "
                             "'PALLET') returning templateid");
    exec("insert into producttypes (typeno, typedesc) values ('LKT', 'Lookup type')");
    const int category = value("insert into reasoncategories (categoryid, categorydesc) values "
                               "((select coalesce(max(categoryid), 0) + 1 from reasoncategories), 'LK category') "
                               "returning categoryid");
    const int courier = value("insert into couriers (courierid, couriername, courierdesc, createuid, createdate) "
                              "values ((select coalesce(max(courierid), 0) + 1 from couriers), 'LKC', "
                              "'Lookup courier', 0, now()) returning courierid");
    // Both texts go into one arg call, which fills its places in a single pass, so a percent sign
    // with a digit in the name would not be taken for a place marker.
    auto addRegion = [&](const QString &name, const QString &desc) {
        return value(QStringLiteral("insert into courierregions (courierregionid, courierid, regionname, regiondesc) "
                                    "values ((select coalesce(max(courierregionid), 0) + 1 from courierregions), "
                                    "%1, '%2', '%3') returning courierregionid")
                         .arg(courier)
                         .arg(name, desc));
    };
    // The trailing blank must be trimmed, as the list below expects "North - Up".
    const int north = addRegion("North ", "Up");
    const int east = addRegion("East", "Right");
    // Any existing service level will do; the lowest id is simply easy to fetch.
    const int serviceLevel = value("select min(servicelevelid) from servicelevels");
    const int northToEast =
        value(QStringLiteral("insert into courier_region_servicelevels (courierregionslid, regionid, toregionid, "
                             "servicelevelid, createdate, createuid) values ((select coalesce(max(courierregionslid), "
                             "0) + 1 from courier_region_servicelevels), %1, %2, %3, now(), 0) "
                             "returning courierregionslid")
                  .arg(north)
                  .arg(east)
                  .arg(serviceLevel));
    const int location = value("insert into locations (locationid, locationno) values "
                               "((select coalesce(max(locationid), 0) + 1 from locations), 'LKLOC') returning locationid");
    // The location gets both templates and the courier just the pallet one, so the two lists at
    // the end must differ.
    exec(QStringLiteral("insert into locationtemplates (locationid, templateid) values (%1, %2), (%1, %3)")
             .arg(location)
             .arg(despatch)
             .arg(pallet));
    exec(QStringLiteral("insert into couriertemplates (courierid, templateid) values (%1, %2)").arg(courier).arg(pallet));

    core->FillReportPrinters(&box);
    const int first = items(box).indexOf("LKP1 - First");
    // Guards the accesses below, which would use index -1 if the printer were missing.
    ASSERT_GE(first, 0);
    EXPECT_EQ(box.itemText(first + 1), "LKP2 - Second");
    EXPECT_EQ(box.ValueList()[first], "LKP1");

    core->FillLabelTemplates(&box, QStringLiteral(" "), false); // every type
    EXPECT_TRUE(items(box).contains("LK despatch"));
    EXPECT_EQ(box.ValueList()[items(box).indexOf("LK pallet")], QString::number(pallet));
    core->FillLabelTemplates(&box, QStringLiteral("despatch"), true);
    EXPECT_EQ(box.itemText(0), "[none]");
    EXPECT_EQ(box.ValueList()[0], "-1");
    EXPECT_TRUE(items(box).contains("LK despatch"));
    EXPECT_FALSE(items(box).contains("LK pallet"));

    TCheckListBox types;
    core->FillProductTypeChecks(&types);
    QStringList typeTexts;
    // Gathers the texts first, so that a failed check can print the whole list.
    for (int i = 0; i < types.Count(); ++i)
        typeTexts << types.Text(i);
    EXPECT_TRUE(typeTexts.contains("LKT - Lookup type")) << str(typeTexts.join('|'));

    TCheckListBox categories;
    core->FillReasonCategoryChecks(&categories);
    QStringList categoryTexts;
    for (int i = 0; i < categories.Count(); ++i)
        categoryTexts << categories.Text(i);
    EXPECT_TRUE(categoryTexts.contains("LK category")) << str(categoryTexts.join('|'));
    TStringList categoryList;
    core->ListReasonCategories(&categoryList);
    EXPECT_TRUE(strings(categoryList).contains("LK category"));
    Q_UNUSED(category);

    // As no list is passed in, the caller receives a new one and has to delete it.
    std::unique_ptr<TStringList> regions(core->ListCourierRegions(courier, nullptr));
    // Sorted by name: North was added first and has the lower id.
    EXPECT_EQ(strings(*regions), QStringList({"East - Right", "North - Up"}));
    std::unique_ptr<TStringList> bands(core->ListCourierRegionServiceLevels(north, nullptr));
    // The list belongs to the region the service starts from, and its text names the destination,
    // East.
    EXPECT_EQ(strings(*bands), QStringList({"East - Right"}));
    Q_UNUSED(northToEast);

    TStringList templates;
    core->ListLocationTemplates(location, &templates);
    QStringList sorted = strings(templates);
    // The order of the templates is not part of the check. Both sides are sorted as text, since
    // ids such as 9 and 10 sort differently as numbers.
    sorted.sort();
    QStringList expected{QString::number(despatch), QString::number(pallet)};
    expected.sort();
    EXPECT_EQ(sorted, expected);
    core->ListCourierTemplates(courier, &templates);
    // The list held two ids before this call and holds one now, so it was cleared before it was
    // filled.
    EXPECT_EQ(strings(templates), QStringList({QString::number(pallet)}));
}
