/*
 * Checks that a save based on an outdated reading is refused, for layout, couriers, locations,
 * products, measures and settings. A reading is a TLoadedRows snapshot, handed to the save
 * directly, carried inside the record, or kept by an edit window. In the service tests one station
 * works through the data module's connection and the other through a second one, with both
 * readings taken before the first save. Outcome turns a refusal into its text, so the earlier save
 * is expected to give an empty string and the later one RecordChangedText. SQL then confirms that
 * the first station's values survived.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "scriptedmessages.h"
#include "setup/bins/uBinMaintenance.h"
#include "setup/couriers/uCourierRegions.h"
#include "setup/couriers/uCouriers.h"
#include "setup/measures/uDimensions.h"
#include "setup/measures/uItemRatios.h"
#include "setup/destinations/ufrmEditLocation.h"
#include "setup/products/ufrmEditProduct.h"
#include "setup/layout/uLayout.h"
#include "setup/destinations/uLocations.h"
#include "setup/products/uProductBOM.h"
#include "setup/measures/uProductMeasures.h"
#include "setup/settings/uTouchScreenSettings.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <string>

// Two stations edit one master-data row: each reads it as its window does, the other
// station saves first, then this one. The later save is refused and the first is kept.

namespace {

// Building MD1 (93001) with areas MDA1..MDA3 (93011..93013), bin MDB001 (93041) in MDA1
// and MDB002 (93042), bin dimension MDDIM (93021), department MD1, courier MDC (93051)
// with template 93061 and an order-age band 93071, location MD-LOC (93081) with a client
// bin 93085 of client 93091; user 9301. Rows the tests make are named MD....
class ConcurrentSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two connections are two database sessions, so one sees the other's changes only after
        // they are committed. Both stations still share gCore and therefore act as user 9301.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = 9301;
        ConfigureTestConnection(otherConnection);
        otherConnection.Open();
        // The replica role switches off ordinary triggers and foreign key checks while the linked
        // rows go in. Bin 93041 starts with replenishment dimension 93021 and quantity 6, and the
        // courier band runs from 0 to 3600 seconds; later tests rely on these values.
        testdb::exec(
            "set session_replication_role = replica;"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (93001, 'MD1', 'Master data one');"
            "insert into areas (areaid, areano, areadesc, buildingid, targettype) values"
            " (93011, 'MDA1', 'MD area one', 93001, 2), (93012, 'MDA2', 'MD area two', 93001, NULL),"
            " (93013, 'MDA3', 'MD area three', 93001, NULL);"
            "insert into areas_targetareas (areaid, targetareaid, sortindex) values (93011, 93012, 0);"
            "insert into dimensions (dimensionid, dimensioncode, dimensiondesc, dimlength, dimwidth, dimheight,"
            " dimcube, dimtypehu, dimtypebin, dimtypedu, dimtypeduconfirm, tranuid, activeind) values"
            " (93021, 'MDDIM', 'MD shelf', 1234, 567, 89, 0.06, 1, 1, 0, 0, 1, 1);"
            "insert into bins (binid, binno, bindesc, areaid, statusid, rplenabled, rplmaxqty, rplroqty,"
            " rplsourceareanolist, rplsourceareaidlist, rplitemdimid, rplitemqty) values"
            " (93041, 'MDB001', 'Old', 93011, 1700, 1, 10, 5, 'MDA2', '93012', 93021, 6),"
            " (93042, 'MDB002', 'Lane', 93011, 1700, 0, NULL, NULL, NULL, NULL, NULL, NULL);"
            "insert into departments (departmentno, departmentdesc) values ('MD1', 'MD department');"
            "insert into labeltemplates (templateid, templatedesc, templatetype) values (93061, 'MD despatch', "
            "'DESPATCH');"
            "insert into couriers (courierid, couriername, courierdesc, binid, createuid, createdate) values"
            " (93051, 'MDC', 'MD courier', 93041, 1, '2020-01-01');"
            "insert into couriertemplates (courierid, templateid) values (93051, 93061);"
            "insert into sovrel (sovrelid, courierid, minsec, maxsec, colourrgb, priority) values"
            " (93071, 93051, 0, 3600, 'FF0000', 1);"
            "insert into locations (locationid, locationno, locationname1, createdate) values"
            " (93081, 'MD-LOC', 'Old name', '2021-03-05 10:00');"
            "insert into locationtemplates (locationid, templateid) values (93081, 93061);"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (93091, 'MDCL', 'MD client', 'MD "
            "client');"
            "insert into locationclients (locationclientid, locationid, clientid, shipmentbinid, unpackbinid) values"
            " (93085, 93081, 93091, 93041, 93042);"
            "set session_replication_role = origin");
    }
    void TearDown() override
    {
        // The role lifts foreign key checks, but some order still matters: component lines, and
        // region service levels, are found through a subselect on their parent table, so they must
        // go before those parents. Rows with generated ids are reached by the MD names or through
        // their courier.
        testdb::exec(
            "set session_replication_role = replica;"
            "delete from itemrules where targettype = 3 and targetid in (93041, 93042);"
            "delete from bins_history where binid in (93041, 93042);"
            "delete from touchscreensettings where workstationid = 93101;"
            "delete from itemdimratio_history where itemid = 93111; delete from itemdimratio where itemid = 93111;"
            "delete from items where itemid = 93111; delete from sysusers where uid = 9301;"
            "delete from productboms where parentpid in (select productid from productmaster where skuno like 'MD-%');"
            "delete from courier_region_servicelevels where regionid in (select courierregionid from courierregions "
            "where courierid = 93051); delete from courierregions where courierid = 93051;"
            "delete from locationclients where locationid = 93081; delete from clients where clientid = 93091;"
            "delete from locationtemplates where locationid = 93081; delete from locations where locationid = 93081;"
            "delete from sovrel where courierid = 93051; delete from couriertemplates where courierid = 93051;"
            "delete from couriers where courierid = 93051; delete from labeltemplates where templateid = 93061;"
            "delete from productmaster where skuno like 'MD-%'; delete from departments where departmentno = 'MD1';"
            "delete from bins where binid in (93041, 93042); delete from dimensions where dimensionid = 93021;"
            "delete from dimensions where dimensioncode like 'MD%';"
            "delete from systemkeys where key_name = 'DIMENSION_TOLERANCE';"
            "delete from areas_targetareas where areaid between 93011 and 93013;"
            "delete from areas where areaid between 93011 and 93013; delete from buildings where buildingid = 93001;"
            "set session_replication_role = origin");
        // The second connection is closed by hand because it is a member of the fixture and would
        // otherwise stay open until the fixture is destroyed.
        otherConnection.Close();
        dm.reset();
    }

    static std::string Text(const std::string &sql) { return testdb::scalar(sql); }

    // The row of a window's statement as the window shows it.
    TLoadedRows RowOf(TPgConnection &connection, const QString &sql, const char *key, int id,
                      const std::function<void(TPgQuery &)> &bind = {})
    {
        // The query lives only for this call; what the caller keeps is the snapshot of the located
        // row. EXPECT is used because a gtest ASSERT cannot return from a function that has a
        // result, so after a failed Locate the test goes on, marked as failed.
        TPgQuery grid(&connection, nullptr);
        grid.SetSQL(sql);
        // Parameters exist only once the statement is set and must have values before it is
        // opened, so the binding step sits between the two. An empty function means there is
        // nothing to bind.
        if (bind)
            bind(grid);
        grid.Open();
        EXPECT_TRUE(grid.Locate(QLatin1String(key), id)) << sql.toStdString();
        return TLoadedRows::Current(grid);
    }

    // Runs a save and gives its refusal, empty when it saved.
    static QString Outcome(const std::function<void()> &save)
    {
        // Only the text of the exception is kept, so each caller can tell the expected refusal
        // from some other error. Qt treats a null and an empty string as equal, which is why
        // success can be compared with QString().
        try {
            save();
        } catch (const std::exception &e) {
            return ExceptionText(e);
        }
        return {};
    }

    // This station's services all share the one query of gCore, while the other station's use
    // otherQuery.
    TPgQuery &Mine() { return gCore->Query(); }

    // Members are built in this order and destroyed in reverse. The second query takes the address
    // of the second connection, so it must stay declared after it.
    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    TPgConnection otherConnection;
    TPgQuery otherQuery{&otherConnection, nullptr};
};

// Repeats the seeded key fields of bin 93041 so that only the description and the reading vary
// between saves. Other fields keep their defaults.
TBinRecord BinAsListed(const TLoadedRows &loaded, const QString &description)
{
    TBinRecord bin;
    bin.BinID = 93041;
    bin.AreaID = 93011;
    bin.BinNo = QStringLiteral("MDB001");
    bin.BinDesc = description;
    bin.Loaded = loaded;
    return bin;
}

TEST_F(ConcurrentSaveTest, BinSavedOverAnotherStationsSaveIsRefused)
{
    const QString sql = TCLayout::BinsSQL(93011);
    // Both readings are taken before either save, so they hold the same row and both become
    // outdated with the first write.
    const TLoadedRows mine = RowOf(dm->dbMain(), sql, "BINID", 93041);
    const TLoadedRows theirs = RowOf(otherConnection, sql, "BINID", 93041);
    EXPECT_EQ(Outcome([&] { TCLayout(*gCore, otherQuery).SaveBin(BinAsListed(theirs, QStringLiteral("Theirs"))); }),
              QString());
    EXPECT_EQ(Outcome([&] { TCLayout(*gCore, Mine()).SaveBin(BinAsListed(mine, QStringLiteral("Mine"))); }),
              RecordChangedText);
    EXPECT_EQ(Text("select bindesc from bins where binid = 93041"), "Theirs");
    // One history row for two attempts: the accepted save left a record and the refused one left
    // none.
    EXPECT_EQ(Text("select count(*) from bins_history where binid = 93041"), "1");

    // Read again, the same save goes through.
    const TLoadedRows again = RowOf(dm->dbMain(), sql, "BINID", 93041);
    // The record differs from the refused one only in its reading, so it was the old reading, not
    // the bin or the user, that caused the refusal.
    EXPECT_EQ(Outcome([&] { TCLayout(*gCore, Mine()).SaveBin(BinAsListed(again, QStringLiteral("Mine"))); }),
              QString());
    EXPECT_EQ(Text("select bindesc from bins where binid = 93041"), "Mine");
}

TEST_F(ConcurrentSaveTest, EditingABinInAStocktakeKeepsItsStatus)
{
    // In the count (1710) and counted (1711): both keep their status and their session.
    for (const char *status : {"1710", "1711"}) {
        SCOPED_TRACE(status);
        // The replica role lets the bin point at stocktake 93777 without that stocktake being
        // created, and keeps triggers from reacting to the status change.
        testdb::exec(std::string("set session_replication_role = replica; update bins set statusid = ") + status +
                     ", stkid = 93777 where binid = 93041; set session_replication_role = origin");
        // The reading is taken inside the loop because the update just above changed the row; one
        // from the first pass would be refused in the second.
        const TLoadedRows listed = RowOf(dm->dbMain(), TCLayout::BinsSQL(93011), "BINID", 93041);
        // BinAsListed sets neither a status nor a stocktake, so the values found afterwards must
        // have been kept by the save. In the second pass the row reads Counted/1711/93777.
        EXPECT_EQ(Outcome([&] { TCLayout(*gCore, Mine()).SaveBin(BinAsListed(listed, QStringLiteral("Counted"))); }),
                  QString());
        EXPECT_EQ(Text("select bindesc || '/' || statusid || '/' || stkid from bins where binid = 93041"),
                  std::string("Counted/") + status + "/93777");
    }
}

TEST_F(ConcurrentSaveTest, AreaAndItsTargetListSavedOverAnotherStationsSaveAreRefused)
{
    const QString sql = TCLayout::AreasSQL(93001);
    // Both stations build the same area, equal to the seeded row in number, building and target
    // type, so that only the description and the reading differ.
    const auto area = [](const TLoadedRows &loaded, const QString &description) {
        TAreaRecord a;
        a.AreaID = 93011;
        a.BuildingID = 93001;
        a.AreaNo = QStringLiteral("MDA1");
        a.AreaDesc = description;
        a.TargetType = 2;
        a.OpenBinHUCount = 1;
        a.Loaded = loaded;
        return a;
    };
    const TLoadedRows mine = RowOf(dm->dbMain(), sql, "AREAID", 93011);
    const TLoadedRows theirs = RowOf(otherConnection, sql, "AREAID", 93011);
    // The target list is loaded separately from the area's row. SaveArea receives no other reading
    // of it, so the loaded list object itself is what the save has to go by.
    TCTargetAreaList myTargets, theirTargets;
    TCLayout(*gCore, Mine()).LoadTargetAreas(93011, myTargets);
    TCLayout(*gCore, otherQuery).LoadTargetAreas(93011, theirTargets);

    // The other station only adds a target: the area's row stays as both read it, the list does not.
    theirTargets.Add(93013, QStringLiteral("MDA3 - MD area three"));
    EXPECT_EQ(Outcome([&] {
                  TCLayout(*gCore, otherQuery).SaveArea(area(theirs, QStringLiteral("MD area one")), theirTargets, 0);
              }),
              QString());
    // The loaded list is emptied and refilled, not replaced by a new object, as happens when a
    // user edits the list in a window.
    myTargets.Clear();
    myTargets.Add(93013, QStringLiteral("MDA3 - MD area three"));
    EXPECT_EQ(Outcome([&] { TCLayout(*gCore, Mine()).SaveArea(area(mine, QStringLiteral("Mine")), myTargets, 0); }),
              RecordChangedText);
    // The other station's result is the seeded target at position 0 with the added one behind it.
    // This station's list would have left 93013 alone at position 0, so both parts of the expected
    // text would change if its save got through.
    EXPECT_EQ(Text("select areadesc || ':' || string_agg(t.targetareaid || '@' || t.sortindex, ',' order by "
                   "t.sortindex) from areas a join areas_targetareas t on t.areaid = a.areaid where a.areaid = 93011 "
                   "group by a.areadesc"),
              "MD area one:93012@0,93013@1");

    // The area's own row changed by another station: refused the same way.
    const TLoadedRows before = RowOf(dm->dbMain(), sql, "AREAID", 93011);
    // The list is read again so that it is up to date and only the area's row can cause the next
    // refusal.
    TCLayout(*gCore, Mine()).LoadTargetAreas(93011, myTargets);
    // Plain SQL stands in for another station. The changed column is not one this test fills in,
    // so a change to any listed column may be enough to refuse the save.
    testdb::exec("update areas set putawayarea = 1 where areaid = 93011");
    EXPECT_EQ(Outcome([&] { TCLayout(*gCore, Mine()).SaveArea(area(before, QStringLiteral("Mine")), myTargets, 0); }),
              RecordChangedText);
    EXPECT_EQ(Text("select areadesc || '/' || putawayarea from areas where areaid = 93011"), "MD area one/1");
}

TEST_F(ConcurrentSaveTest, ReplenishmentSettingsSavedOverAnotherStationsDecantingAreRefused)
{
    TBinSearchFilter filter;
    filter.BinNo = QStringLiteral("MDB001");
    // Does the work of RowOf for a search that prepares its own statement and parameters: the
    // service gets the local query and fills it, after which it only has to be opened.
    const auto listed = [&](TPgConnection &connection) {
        TPgQuery grid(&connection, nullptr);
        TCBinMaintenance(*gCore, grid).PrepareBinSearch(filter, QString(), grid);
        grid.Open();
        EXPECT_TRUE(grid.Locate(QStringLiteral("BINID"), 93041));
        return TLoadedRows::Current(grid);
    };
    const TLoadedRows mine = listed(dm->dbMain());
    const TLoadedRows theirs = listed(otherConnection);
    // The other station turns decanting on, which needs the dimension and quantity ...
    EXPECT_EQ(Outcome([&] { TCBinMaintenance(*gCore, otherQuery).UpdateDecantSettings(93041, true, 2, theirs); }),
              QString());
    // ... that this station's replenishment settings, read before, would clear.
    TRPLSettings settings;
    // These settings name no item dimension and no item quantity, which is what makes saving them
    // over the other station's change harmful.
    settings.Enabled = true;
    settings.MaxQty = 10;
    settings.ROQty = 5;
    settings.SourceAreas = QStringLiteral("MDA2");
    EXPECT_EQ(Outcome([&] { TCBinMaintenance(*gCore, Mine()).UpdateRPLSettings(93041, settings, mine); }),
              RecordChangedText);
    // Decanting is on, and dimension 93021 and quantity 6 are still those from the seed, so
    // nothing of the refused settings was written.
    EXPECT_EQ(Text("select decantenabled || '/' || rplitemdimid || '/' || rplitemqty from bins where binid = 93041"),
              "1/93021/6");

    // The bin's properties in the same window are checked against the row as listed too.
    const TLoadedRows stale = listed(dm->dbMain());
    // The rename happens after the reading was taken, so the description this station would
    // overwrite is one it has never seen.
    testdb::exec("update bins set bindesc = 'Renamed' where binid = 93041");
    EXPECT_EQ(
        Outcome([&] { TCBinMaintenance(*gCore, Mine()).UpdateProperties(93041, QStringLiteral("Mine"), 0, stale); }),
        RecordChangedText);
    EXPECT_EQ(Text("select bindesc from bins where binid = 93041"), "Renamed");
}

TEST_F(ConcurrentSaveTest, ProductSavedOverAnotherEditorsSaveIsRefused)
{
    // The product id comes from the sequence and is kept as text because it goes into further SQL;
    // cleanup finds the row by its MD- number.
    const std::string id = Text("insert into productmaster (productid, skuno, styleno, styledesc, departmentno, "
                                "productlength, createdate) values (nextval('gen_productid'), 'MD-P1', 'MDST', "
                                "'MD style', 'MD1', 100, '2024-03-07 10:00') returning productid");
    TfrmEditProduct mine, theirs;
    // Both editors load the product before either one saves. A failed check on the number ends the
    // test early, since saving from an editor that did not load would prove nothing.
    for (TfrmEditProduct *editor : {&mine, &theirs}) {
        editor->SetEditMode(std::stoi(id));
        editor->show();
        ASSERT_EQ(editor->Edit(QStringLiteral("SKUNO"))->text(), "MD-P1");
    }
    theirs.Edit(QStringLiteral("PRODUCTLENGTH"))->setText(QStringLiteral("250"));
    theirs.SaveClick();
    ASSERT_EQ(theirs.result(), QDialog::Accepted) << messages->last().toStdString();
    // The message list is emptied so that the text checked below can only come from the second
    // editor.
    messages->clear();
    // The editors change different fields, the length and the description. The refusal covers the
    // whole product and does not merge the two, so the description keeps its seeded value beside
    // the new length.
    mine.Edit(QStringLiteral("STYLEDESC"))->setText(QStringLiteral("Mine"));
    mine.SaveClick();
    EXPECT_EQ(messages->last(), RecordChangedText);
    EXPECT_NE(mine.result(), QDialog::Accepted);
    EXPECT_EQ(Text("select styledesc || '/' || productlength from productmaster where productid = " + id),
              "MD style/250");
}

TEST_F(ConcurrentSaveTest, DimensionSavedOverAnotherStationsSaveIsRefused)
{
    // The old key is removed first so that exactly one tolerance entry exists, with the value 5.
    // Cleanup deletes it again.
    testdb::exec(
        "delete from systemkeys where key_name = 'DIMENSION_TOLERANCE';"
        "insert into systemkeys (key_name, key_type, key_value) values ('DIMENSION_TOLERANCE', 'General', '5')");
    const QString sql = TCDimensions::ListSQL(TDimensionFilter{}, QString());
    // Sizes are passed as text, as they are typed in. Apart from the length, the values repeat the
    // seeded dimension, so each save changes one thing.
    const auto record = [](const TLoadedRows &loaded, const QString &length) {
        TDimensionRecord r;
        r.Code = QStringLiteral("MDDIM");
        r.Description = QStringLiteral("MD shelf");
        r.Length = length;
        r.Width = QStringLiteral("567");
        r.Height = QStringLiteral("89");
        r.TypeHU = r.TypeBin = true;
        r.Loaded = loaded;
        return r;
    };
    const TLoadedRows mine = RowOf(dm->dbMain(), sql, "DIMENSIONID", 93021);
    const TLoadedRows theirs = RowOf(otherConnection, sql, "DIMENSIONID", 93021);
    // The length starts at 1234. The first station makes it 1300, and the second, which still
    // holds the reading with 1234, may not turn it into 1400.
    EXPECT_EQ(Outcome([&] { TCDimensions(*gCore, otherQuery).Save(record(theirs, QStringLiteral("1300")), 93021); }),
              QString());
    EXPECT_EQ(Outcome([&] { TCDimensions(*gCore, Mine()).Save(record(mine, QStringLiteral("1400")), 93021); }),
              RecordChangedText);
    EXPECT_EQ(Text("select dimlength from dimensions where dimensionid = 93021"), "1300");
}

TEST_F(ConcurrentSaveTest, SlottingRuleSavedOverAnotherStationsSaveIsRefused)
{
    // Neither station saw a rule; the first adds one, the second would add another.
    TCLayout::TRule mine = TCLayout(*gCore, Mine()).LoadRule(3, 93041);
    TCLayout::TRule theirs = TCLayout(*gCore, otherQuery).LoadRule(3, 93041);
    theirs.Enabled = true;
    theirs.Formula = QStringLiteral("it.itemid > 5");
    EXPECT_EQ(Outcome([&] { TCLayout(*gCore, otherQuery).SaveRule(3, 93041, theirs); }), QString());
    mine.Enabled = true;
    mine.Formula = QStringLiteral("it.itemid > 7");
    EXPECT_EQ(Outcome([&] { TCLayout(*gCore, Mine()).SaveRule(3, 93041, mine); }), RecordChangedText);
    // All formulas for the bin are joined, so a second rule added by the refused save would show
    // up as a second entry after a comma.
    EXPECT_EQ(Text("select string_agg(ruleformula, ',') from itemrules where targettype = 3 and targetid = 93041"),
              "it.itemid > 5");

    // The station that saved keeps what it wrote as its own reading: its next save goes through,
    // and then the other station's older reading of the existing rule is refused.
    TCLayout::TRule stale = TCLayout(*gCore, Mine()).LoadRule(3, 93041);
    // The same rule object is used again without loading it, which works only because its reading
    // was brought up to date by the first save.
    theirs.Formula = QStringLiteral("it.itemid > 6");
    EXPECT_EQ(Outcome([&] { TCLayout(*gCore, otherQuery).SaveRule(3, 93041, theirs); }), QString());
    // This rule was loaded after the first save but before the second, so it holds the formula
    // with 5. Switching it off must not get past the newer one with 6.
    stale.Enabled = false;
    EXPECT_EQ(Outcome([&] { TCLayout(*gCore, Mine()).SaveRule(3, 93041, stale); }), RecordChangedText);
    EXPECT_EQ(Text("select ruleenabled || ':' || ruleformula from itemrules where targettype = 3 and targetid = 93041"),
              "1:it.itemid > 6");
}

TEST_F(ConcurrentSaveTest, CourierAndItsBandSavedOverAnotherStationsSaveAreRefused)
{
    // The courier carries two readings, one of its row and one of its template links, because the
    // links are in another table and can change while the row stays the same.
    const auto courier = [](const TLoadedRows &loaded, const TLoadedRows &templates, const QString &description,
                            const QList<int> &templateIDs) {
        TCourierInput c;
        c.CourierID = 93051;
        c.Name = QStringLiteral("MDC");
        c.Description = description;
        c.BinText = QStringLiteral("MDB001");
        c.TemplateIDs = templateIDs;
        c.Loaded = loaded;
        c.LoadedTemplates = templates;
        return c;
    };
    const QString sql = TCCouriers::ListSQL(QString());
    const TLoadedRows mine = RowOf(dm->dbMain(), sql, "COURIERID", 93051);
    const TLoadedRows theirs = RowOf(otherConnection, sql, "COURIERID", 93051);
    TLoadedRows myTemplates, theirTemplates;
    // The ids returned here are not used; the call is made for the reading it writes through the
    // pointer.
    TCCouriers(*gCore, Mine()).TemplateIDs(93051, &myTemplates);
    TCCouriers(*gCore, otherQuery).TemplateIDs(93051, &theirTemplates);
    // The other station only takes the template away; this one changes the description.
    EXPECT_EQ(
        Outcome([&] {
            // The description repeats the stored one and the template list is empty, so the lost
            // link is the change the other save has to notice.
            TCCouriers(*gCore, otherQuery).Save(courier(theirs, theirTemplates, QStringLiteral("MD courier"), {}));
        }),
        QString());
    EXPECT_EQ(
        Outcome([&] { TCCouriers(*gCore, Mine()).Save(courier(mine, myTemplates, QStringLiteral("Mine"), {93061})); }),
        RecordChangedText);
    // The left join keeps the courier in the result when it has no templates, and counting the
    // joined column then gives 0 where count(*) would give 1.
    EXPECT_EQ(Text("select courierdesc || ':' || count(t.templateid) from couriers c left join couriertemplates t on "
                   "t.courierid = c.courierid where c.courierid = 93051 group by c.courierdesc"),
              "MD courier:0");

    const QString bands = TCCouriers::BandsSQL(false);
    // The band is entered in minutes but stored in seconds: 0 and 60 minutes match the seeded 0
    // and 3600, so the priority is the only value that changes.
    const auto band = [](const TLoadedRows &loaded, const QString &priority) {
        TSovrelBand b;
        b.SovrelID = 93071;
        b.CourierName = QStringLiteral("MDC");
        b.MinMinutes = QStringLiteral("0");
        b.MaxMinutes = QStringLiteral("60");
        b.Colour = QStringLiteral("FF0000");
        b.Priority = priority;
        b.Loaded = loaded;
        return b;
    };
    const TLoadedRows myBand = RowOf(dm->dbMain(), bands, "SOVRELID", 93071);
    const TLoadedRows theirBand = RowOf(otherConnection, bands, "SOVRELID", 93071);
    // The priority goes from 1 to 2. The second station still holds the reading with 1, so its 3
    // is refused.
    EXPECT_EQ(Outcome([&] { TCCouriers(*gCore, otherQuery).SaveBand(band(theirBand, QStringLiteral("2"))); }),
              QString());
    EXPECT_EQ(Outcome([&] { TCCouriers(*gCore, Mine()).SaveBand(band(myBand, QStringLiteral("3"))); }),
              RecordChangedText);
    EXPECT_EQ(Text("select priority from sovrel where sovrelid = 93071"), "2");
}

TEST_F(ConcurrentSaveTest, LocationAndItsClientBinSavedOverAnotherStationsSaveAreRefused)
{
    // Both dialogs load the location before either saves, and each keeps its own reading; the test
    // passes none in.
    TfrmEditLocation mine, theirs;
    mine.SetEditMode(93081);
    theirs.SetEditMode(93081);
    theirs.field(QStringLiteral("edtName1"))->setText(QStringLiteral("Their name"));
    theirs.btnOKClick();
    ASSERT_EQ(theirs.result(), QDialog::Accepted) << messages->last().toStdString();
    messages->clear();
    // A different field from the one the other dialog changed. The save is still refused as a
    // whole, so the second name stays NULL.
    mine.field(QStringLiteral("edtName2"))->setText(QStringLiteral("Mine"));
    mine.btnOKClick();
    EXPECT_EQ(messages->last(), RecordChangedText);
    EXPECT_NE(mine.result(), QDialog::Accepted);
    EXPECT_EQ(Text("select locationname1 || '/' || coalesce(locationname2, 'NULL') from locations where locationid = "
                   "93081"),
              "Their name/NULL");

    const QString sql = TCLocations::ClientBinsSQL(93081);
    // The client bins have their own statement and reading, independent of the location's, so the
    // location saved above does not disturb this part.
    const TLoadedRows myBin = RowOf(dm->dbMain(), sql, "LOCATIONCLIENTID", 93085);
    const TLoadedRows theirBin = RowOf(otherConnection, sql, "LOCATIONCLIENTID", 93085);
    // The shipment bin is passed before the unpack bin, so the other station swaps the seeded pair
    // 93041 and 93042. This station then sends the pair it first read, which would quietly undo
    // the swap if it were accepted.
    EXPECT_EQ(Outcome([&] { TCLocations(*gCore, otherQuery).EditClientBin(93085, 93042, 93041, theirBin); }),
              QString());
    EXPECT_EQ(Outcome([&] { TCLocations(*gCore, Mine()).EditClientBin(93085, 93041, 93042, myBin); }),
              RecordChangedText);
    EXPECT_EQ(Text("select shipmentbinid || '/' || unpackbinid from locationclients where locationclientid = 93085"),
              "93042/93041");
}

TEST_F(ConcurrentSaveTest, ScaleCaptureOverAnotherStationsMeasuresIsRefused)
{
    // Only the weight is stored, and that is enough for the product to count as measured:
    // HasMeasures must answer true on both connections.
    const int id = std::stoi(Text("insert into productmaster (productid, skuno, styleno, styledesc, departmentno, "
                                  "productweight, createdate) values (nextval('gen_productid'), 'MD-M1', 'MDST', "
                                  "'MD style', 'MD1', 1.5, '2024-03-07 10:00') returning productid"));
    // Both stations were asked to overwrite the stored weight and confirmed.
    TLoadedRows mine, theirs;
    // Besides its answer, HasMeasures fills the reading that Save compares with later, so it has
    // to be called before the capture is saved.
    ASSERT_TRUE(TCProductMeasures(Mine()).HasMeasures(id, &mine));
    ASSERT_TRUE(TCProductMeasures(otherQuery).HasMeasures(id, &theirs));
    // Only the weight differs between captures; the first of the fixed values is the length, as
    // the 100 read back below shows.
    const auto measures = [](const QString &weight) {
        return TProductMeasures{weight, QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300"),
                                QStringLiteral("0.006")};
    };
    EXPECT_EQ(Outcome([&] { TCProductMeasures(otherQuery).Save(id, measures(QStringLiteral("2")), theirs); }),
              QString());
    EXPECT_EQ(Outcome([&] { TCProductMeasures(Mine()).Save(id, measures(QStringLiteral("3")), mine); }),
              RecordChangedText);
    // The other station's weight of 2 and its length stand together, so the refused capture wrote
    // none of its values.
    EXPECT_EQ(Text("select productweight || '/' || productlength from productmaster where productid = " +
                   std::to_string(id)),
              "2/100");

    // Read again, the capture goes through.
    ASSERT_TRUE(TCProductMeasures(Mine()).HasMeasures(id, &mine));
    EXPECT_EQ(Outcome([&] { TCProductMeasures(Mine()).Save(id, measures(QStringLiteral("3")), mine); }), QString());
    EXPECT_EQ(Text("select productweight from productmaster where productid = " + std::to_string(id)), "3");
}

TEST_F(ConcurrentSaveTest, TouchScreenSettingsSavedOverAnotherStationsSaveAreRefused)
{
    // The bin columns all hold 93041 and the number lists all hold its number, MDB001, so a bin
    // that changes later stands out. Only this test needs the row, so it is added here, and
    // cleanup removes it by workstation id.
    testdb::exec("set session_replication_role = replica;"
                 "insert into touchscreensettings (workstationid, workstationname, printercode, receivingbinid, "
                 "defaultreceivingbinid, defaultreceivedbinid, defaultreceivedpalletbinid, "
                 "defaultdestinationwastebinid, packingorderagelimit, packingareaid, packingbinid, packedbinid, "
                 "defaultcheckedbinid, defaulterrorbinid, splittingbinid, completeordersortingbinnos, "
                 "completeorderpackingbinnos, partialordersortingbinnos, partialorderpackingbinnos, "
                 "availablesortingbinnos, availableputawaybinnos, createdate, createuid) values (93101, 'MD-WS', "
                 "'P1', 93041, 93041, 93041, 93041, 93041, 5, 93011, 93041, 93041, 93041, 93041, 93041, 'MDB001', "
                 "'MDB001', 'MDB001', 'MDB001', 'MDB001', 'MDB001', '2024-01-01', 1);"
                 "set session_replication_role = origin");
    // Read fills the values and also what Save needs to detect a change, since Save gets nothing
    // but this object.
    TTouchScreenSettings mine, theirs;
    ASSERT_TRUE(TCTouchScreenSettings(*gCore, Mine()).Read(93101, mine));
    ASSERT_TRUE(TCTouchScreenSettings(*gCore, otherQuery).Read(93101, theirs));
    // The stations touch different settings, the printer and the order age limit. The result P2/5
    // shows that the second change was refused and not merged in.
    theirs.Values[tfPrinterCode] = QStringLiteral("P2");
    EXPECT_EQ(Outcome([&] { TCTouchScreenSettings(*gCore, otherQuery).Save(theirs); }), QString());
    mine.Values[tfOrderAgeLimit] = QStringLiteral("9");
    EXPECT_EQ(Outcome([&] { TCTouchScreenSettings(*gCore, Mine()).Save(mine); }), RecordChangedText);
    EXPECT_EQ(Text("select printercode || '/' || packingorderagelimit from touchscreensettings where workstationid = "
                   "93101"),
              "P2/5");

    // A bin changed since, shown as its number, is refused as well.
    ASSERT_TRUE(TCTouchScreenSettings(*gCore, Mine()).Read(93101, mine));
    // The bin changes after the fresh read, while this station edits only the age limit. The
    // settings show a bin by its number, so the check has to notice a new id behind such a field
    // too.
    testdb::exec("update touchscreensettings set packingbinid = 93042 where workstationid = 93101");
    mine.Values[tfOrderAgeLimit] = QStringLiteral("9");
    EXPECT_EQ(Outcome([&] { TCTouchScreenSettings(*gCore, Mine()).Save(mine); }), RecordChangedText);
    EXPECT_EQ(Text("select packingbinid || '/' || packingorderagelimit from touchscreensettings where workstationid = "
                   "93101"),
              "93042/5");
}

TEST_F(ConcurrentSaveTest, RatioQuantityAndBOMQuantitySavedOverAnotherStationsSaveAreRefused)
{
    // The ratio is linked to item 93111 and dimension 93021 and starts with quantity 3. The user
    // insert does nothing if a clashing row already exists.
    testdb::exec("set session_replication_role = replica;"
                 "insert into sysusers (uid, userno, username, usersurname, statusid) values (9301, 'M9301', 'MD', "
                 "'Tester', 1001) on conflict do nothing;"
                 "insert into items (itemid, productid, customerid) values (93111, 93111, 0);"
                 "insert into itemdimratio (itemid, dimid, dimqty, createdate, createuid, modifieddate, modifieduid) "
                 "values (93111, 93021, 3, '2024-01-01', 9301, '2024-01-01', 9301);"
                 "set session_replication_role = origin");
    // Each key carries the reading of its own row, because the change takes a list of ratios and
    // must be able to check each one. Item and dimension are bound before the statement is opened.
    const auto ratio = [&](TPgConnection &connection) {
        const TLoadedRows row =
            RowOf(connection, TCItemRatios::ItemDimRatioSQL(QString()), "DIMID", 93021, [](TPgQuery &grid) {
                grid.ParamByName("ITEMID").SetAsInteger(93111);
                grid.ParamByName("DIMID").SetAsInteger(93021);
            });
        return QList<TRatioKey>{{93111, 93021, row}};
    };
    const QList<TRatioKey> mine = ratio(dm->dbMain()), theirs = ratio(otherConnection);
    EXPECT_EQ(Outcome([&] { TCItemRatios(*gCore, otherQuery).ChangeQuantity(theirs, 5); }), QString());
    EXPECT_EQ(Outcome([&] { TCItemRatios(*gCore, Mine()).ChangeQuantity(mine, 7); }), RecordChangedText);
    // The quantity went from 3 to 5 with one history row. The refused change to 7 added nothing to
    // the history.
    EXPECT_EQ(Text("select dimqty || '/' || (select count(*) from itemdimratio_history where itemid = 93111) from "
                   "itemdimratio where itemid = 93111"),
              "5/1");

    // Kit and part are two new products tied together by one component line with quantity 1. Their
    // ids stay text because they are put straight into the next statement.
    const std::string kit = Text("insert into productmaster (productid, skuno, styleno, styledesc, departmentno, "
                                 "createdate) values (nextval('gen_productid'), 'MD-K1', 'MDST', 'MD kit', 'MD1', "
                                 "'2024-03-07 10:00') returning productid");
    const std::string part = Text("insert into productmaster (productid, skuno, styleno, styledesc, departmentno, "
                                  "createdate) values (nextval('gen_productid'), 'MD-K2', 'MDST', 'MD part', 'MD1', "
                                  "'2024-03-07 10:00') returning productid");
    const int line = std::stoi(Text("insert into productboms (parentpid, childpid, unitqty) values (" + kit + ", " +
                                    part + ", 1) returning productbomid"));
    // The component statement lists one kit's lines, so the kit must be bound before the line can
    // be located in it.
    const auto bom = [&](TPgConnection &connection) {
        return RowOf(connection, TCProductBOM::ComponentsSQL(), "PRODUCTBOMID", line,
                     [&](TPgQuery &grid) { grid.ParamByName("PARENTPID").SetAsInteger(std::stoi(kit)); });
    };
    const TLoadedRows myLine = bom(dm->dbMain()), theirLine = bom(otherConnection);
    // The other station raises the quantity from 1 to 2. This station's 4 is based on the reading
    // with 1 and is refused.
    EXPECT_EQ(Outcome([&] { TCProductBOM(otherQuery, std::stoi(kit)).SetUnitQuantity(line, 2, theirLine); }),
              QString());
    EXPECT_EQ(Outcome([&] { TCProductBOM(Mine(), std::stoi(kit)).SetUnitQuantity(line, 4, myLine); }),
              RecordChangedText);
    EXPECT_EQ(Text("select unitqty from productboms where productbomid = " + std::to_string(line)), "2");
}

TEST_F(ConcurrentSaveTest, ServiceLevelBandsSetOverAnotherStationsChangeAreRefused)
{
    // SaveRegion with id 0 creates a region and returns its new id. The regions must exist before
    // AddDestinations links the first one to the other two.
    TCCourierRegions regions(*gCore, Mine());
    const int from = regions.SaveRegion(93051, 0, QStringLiteral("MDR1"), QStringLiteral("MD from"));
    const int to = regions.SaveRegion(93051, 0, QStringLiteral("MDR2"), QStringLiteral("MD to"));
    const int other = regions.SaveRegion(93051, 0, QStringLiteral("MDR3"), QStringLiteral("MD other"));
    regions.AddDestinations(from, {to, other});
    // Adding the destinations created one band for each of them, so the band towards the second
    // region can be looked up by its pair of regions.
    const int band = std::stoi(Text("select courierregionslid from courier_region_servicelevels where regionid = " +
                                    std::to_string(from) + " and toregionid = " + std::to_string(to)));
    // Takes a reading of the whole list, unlike RowOf, which keeps a single row. A change to any
    // band in the list therefore makes the reading outdated, even if another band is being saved.
    const auto list = [&](TPgConnection &connection) {
        TPgQuery grid(&connection, nullptr);
        grid.SetSQL(TCCourierRegions::BandsSQL(QString()));
        grid.ParamByName("REGIONID").SetAsInteger(from);
        grid.Open();
        return TLoadedRows::All(grid);
    };
    TCourierBandInput input;
    input.ServiceLevelID = 3;
    input.MinWeight = QStringLiteral("1");
    input.MaxWeight = QStringLiteral("5");
    const TLoadedRows mine = list(dm->dbMain()), theirs = list(otherConnection);
    // The other station sets only the other band; the list this station read is no longer so.
    EXPECT_EQ(Outcome([&] {
                  // Looking only at the destination is enough, because the first region is the
                  // only one linked to this newly made one.
                  const QList<int> otherBand = {std::stoi(Text(
                      "select courierregionslid from courier_region_servicelevels where toregionid = " +
                      std::to_string(other)))};
                  TCCourierRegions(*gCore, otherQuery).SetBands(otherBand, input, theirs);
              }),
              QString());
    // The input can be reused because Outcome has already run the other station's save with
    // service level 3 by this point.
    input.ServiceLevelID = 0;
    EXPECT_EQ(Outcome([&] { TCCourierRegions(*gCore, Mine()).SetBands({band}, input, mine); }), RecordChangedText);
    // The band this station wanted to set still has no service level, while the other station's
    // has 3. The coalesce keeps an unset band in the text, as string_agg leaves out NULL values.
    EXPECT_EQ(Text("select string_agg(toregionid || ':' || coalesce(servicelevelid::text, 'NULL'), ',' order by "
                   "toregionid) from courier_region_servicelevels where regionid = " + std::to_string(from)),
              std::to_string(to) + ":NULL," + std::to_string(other) + ":3");

    // Read again, the same change goes through.
    const TLoadedRows again = list(dm->dbMain());
    EXPECT_EQ(Outcome([&] { TCCourierRegions(*gCore, Mine()).SetBands({band}, input, again); }), QString());
    // Service level 0 is stored as the number 0 and not turned into NULL, so a band set to 0 stays
    // different from one that was never set.
    EXPECT_EQ(Text("select servicelevelid from courier_region_servicelevels where courierregionslid = " +
                   std::to_string(band)),
              "0");
}

} // namespace
