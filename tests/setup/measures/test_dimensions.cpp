#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/shell/uScreenRegistry.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "setup/measures/uDimensions.h"
#include "setup/measures/ufrmDimensions.h"
#include "setup/uSetupRegistration.h"
#include "testdb.h"
#include "testvalues.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Str(const QString &s)
{
    return s.toStdString();
}

// The dimensions screen on the test database with DIMENSION_TOLERANCE at 5 and a user
// holding every right the screen knows. Every dimension and user row a test makes is
// removed afterwards.
class DimensionsTest : public ::testing::Test
{
protected:
    static constexpr int kUser = 5120;

    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = kUser;
        gCore->User().FActions = QStringList{"MNUDIMENSIONS", "COMPRESSDIMENSIONS"};
        setTolerance("5");
        messages->setStrict(true);
    }

    void TearDown() override
    {
        screen.reset();
        dm.reset();
        testdb::exec(
            "delete from itemdimratio where dimid in (select dimensionid from dimensions where dimensioncode like 'DT%');"
            "delete from huarchive where huno like 'DT%';"
            "delete from huline where huid in (select huid from huheader where huno like 'DT%');"
            "delete from huheader where huno like 'DT%';"
            "delete from duheader where dimensionid in (select dimensionid from dimensions where dimensioncode like 'DT%');"
            "delete from asnhuheader where dimensionid in (select dimensionid from dimensions where dimensioncode like 'DT%');"
            "update bins set bindimid = null, rplitemdimid = null where binno like 'DT%';"
            "delete from bins where binno like 'DT%';"
            "delete from areas where areano like 'DT%';"
            "delete from buildings where buildingno like 'DT%';"
            "delete from items where productid in (select productid from productmaster where skuno like 'DT%');"
            "delete from productmaster where skuno like 'DT%';"
            "delete from customers where customerno = 'DTK';"
            "delete from clients where clientno like 'DT%';"
            "delete from dimensions where dimensioncode like 'DT%';"
            "delete from systemkeys where key_name = 'DIMENSION_TOLERANCE';");
    }

    static void setTolerance(const std::string &percent)
    {
        testdb::exec(
            "delete from systemkeys where key_name = 'DIMENSION_TOLERANCE';"
            "insert into systemkeys (key_name, key_type, key_value) values ('DIMENSION_TOLERANCE', 'General', '" +
            percent + "')");
    }

    // Made in order, so that each is younger than the one before.
    static int dimension(double l, double w, double h, const std::string &code, const std::string &extra = "")
    {
        const int id =
            Int("insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, trandate) "
                "values (nextval('gen_dimensionid'), '" +
                code + "', " + std::to_string(l) + ", " + std::to_string(w) + ", " + std::to_string(h) +
                ", now() + (currval('gen_dimensionid') || ' seconds')::interval) returning dimensionid");
        if (!extra.empty())
            testdb::exec("update dimensions set " + extra + " where dimensionid = " + S(id));
        return id;
    }

    static int hu(int dimensionId)
    {
        return Int("insert into huheader (huid, huno, hutypeid, statusid, dimensionid) values (nextval('gen_huid'), "
                   "'DT' || currval('gen_huid'), 1, 1053, " +
                   S(dimensionId) + ") returning huid");
    }

    static std::string dimensionsCodes()
    {
        return testdb::scalar(
            "select string_agg(dimensioncode, ',' order by dimensionid) from dimensions where dimensioncode like 'DT%'");
    }

    TfrmDimensions *openScreen()
    {
        screen = std::make_unique<TfrmDimensions>();
        screen->show();
        return screen.get();
    }

    void select(int id) { ASSERT_TRUE(screen->qryDimensions()->Locate("DIMENSIONID", id)); }

    QList<int> listed() const
    {
        QList<int> ids;
        TPgQuery *q = screen->qryDimensions();
        for (q->First(); !q->Eof(); q->Next())
            ids << q->FieldByName("DIMENSIONID").AsInteger();
        return ids;
    }

    template <class T> T *child(const char *name) const
    {
        T *found = screen->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void fill(const QString &code, const QString &l, const QString &w, const QString &h)
    {
        child<QLineEdit>("edtCode")->setText(code);
        child<QLineEdit>("edtLength")->setText(l);
        child<QLineEdit>("edtWidth")->setText(w);
        child<QLineEdit>("edtHeight")->setText(h);
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmDimensions> screen;
};

TEST_F(DimensionsTest, BaseDataDimensionsOpensTheScreenThroughTheRegistry)
{
    const int id = dimension(100, 100, 100, "DTM");
    TScreenRegistry registry;
    RegisterSetupScreens(registry);
    TfrmMDIMain window(registry);
    window.setRights({[](const QString &name) { return gCore->HasAction(name); }, [] { return true; }});
    TMainWindowHooks hooks;
    hooks.login = [](QWidget *) {
        TLoginResult result;
        result.accepted = true;
        return result;
    };
    hooks.endSession = [] {};
    hooks.resetUser = [] {};
    hooks.checkConnection = [] {};
    hooks.enableVIXReports = [] { return false; };
    window.setHooks(hooks);
    window.show();
    window.clickItem("mnuLogin");
    window.clickItem("mnuDimensions");
    ASSERT_EQ(window.childScreens().size(), 1);
    auto *opened = qobject_cast<TfrmDimensions *>(window.childScreens().front());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(Str(opened->windowTitle()), "Dimensions");
    ASSERT_TRUE(opened->qryDimensions()->Active());
    EXPECT_TRUE(opened->qryDimensions()->Locate("DIMENSIONID", id));
    // Open once: its own item is off while it is.
    EXPECT_FALSE(window.menuItem("mnuDimensions")->isEnabled());
}

TEST_F(DimensionsTest, TheFilterBoxesAndTheRightDecideWhatIsListedAndOffered)
{
    const int active = dimension(100, 100, 100, "DT1", "dimtypehu = 1, dimtypebin = 0");
    const int inactive = dimension(200, 200, 200, "DT2", "activeind = 0, dimtypehu = 1");
    const int bin = dimension(300, 300, 300, "DT3", "dimtypebin = 1, dimtypehu = 0");
    openScreen();
    EXPECT_EQ(listed(), (QList<int>{active, bin}));
    // Two clicks on the Code title: by code, descending.
    screen->grdDimensions()->horizontalHeader()->sectionClicked(2);
    screen->grdDimensions()->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(Str(screen->grdDimensions()->SortFields()), "DIMENSIONCODE DESC");
    EXPECT_EQ(listed(), (QList<int>{bin, active}));
    screen->grdDimensions()->SetSortFields("");
    EXPECT_TRUE(child<QPushButton>("btnCompress")->isEnabled());

    struct {
        const char *box;
        QList<int> expected;
    } cases[] = {{"chkActive", {active, inactive, bin}}, {"chkHU", {active, inactive}}, {"chkBin", {bin}}};
    child<QCheckBox>("chkActive")->setChecked(false);
    for (const auto &c : cases) {
        if (std::string(c.box) != "chkActive")
            child<QCheckBox>(c.box)->setChecked(true);
        child<QPushButton>("btnShow")->click();
        EXPECT_EQ(listed(), c.expected) << c.box;
        if (std::string(c.box) != "chkActive")
            child<QCheckBox>(c.box)->setChecked(false);
    }

    // Activate only on an inactive row, Deactivate only on an active one.
    child<QPushButton>("btnShow")->click();
    for (const auto &[id, isActive] : {std::pair{active, true}, std::pair{inactive, false}}) {
        select(id);
        screen->ppDimensionsPopup();
        EXPECT_EQ(screen->PopupItem("miActivate")->isEnabled(), !isActive);
        EXPECT_EQ(screen->PopupItem("miDeactivate")->isEnabled(), isActive);
        EXPECT_TRUE(screen->PopupItem("miToggleHU")->isEnabled());
    }
    screen->PopupItem("miActivate")->trigger();
    EXPECT_EQ(Int("select activeind from dimensions where dimensionid = " + S(inactive)), 1);

    screen.reset();
    gCore->User().FActions = QStringList{"MNUDIMENSIONS"};
    openScreen();
    EXPECT_FALSE(child<QPushButton>("btnCompress")->isEnabled());
}

TEST_F(DimensionsTest, SavingASizeNearAStoredOneAsksFirst)
{
    const int stored = dimension(400, 300, 200, "DTA");
    openScreen();
    screen->PopupItem("miAdd")->trigger();
    EXPECT_TRUE(screen->pnlEdit()->isVisibleTo(screen.get()));
    EXPECT_FALSE(screen->grdDimensions()->isEnabled());

    // No: nothing written, the panel stays.
    fill("DTN", "402", "300", "200");
    messages->answer(mrNo);
    child<QPushButton>("btnSave")->click();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(Str(messages->last()),
              "An existing dimension with code DTA falls within the tolerance range of 5 percent. "
              "\r\n\r\nContinue and add this one anyway?");
    EXPECT_EQ(dimensionsCodes(), "DTA");
    EXPECT_TRUE(screen->pnlEdit()->isVisibleTo(screen.get()));

    // Well outside the tolerance: no question.
    messages->clear();
    fill("DTN", "430", "300", "200");
    child<QLineEdit>("edtDescription")->setText("  ");
    child<QPushButton>("btnSave")->click();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_FALSE(screen->pnlEdit()->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->grdDimensions()->isEnabled());
    const int added = Int("select dimensionid from dimensions where dimensioncode = 'DTN'");
    EXPECT_EQ(testdb::scalar("select concat_ws('|', coalesce(dimensiondesc, '<null>'), dimlength, dimcube, dimtypehu, "
                             "dimtypebin, dimtypedu, dimtypeduconfirm, tranuid, activeind) from dimensions "
                             "where dimensionid = " +
                             S(added)),
              "<null>|430|0.0258|1|1|1|1|" + S(kUser) + "|1");
    EXPECT_TRUE(listed().contains(added));
    // After a save the type boxes are HU, DU Gen and DU Confirm.
    EXPECT_TRUE(child<QCheckBox>("chkTypeHU")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("chkTypeBin")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("chkTypeDU")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("chkTypeDUConfirm")->isChecked());

    // An edited dimension does not find itself.
    select(stored);
    screen->PopupItem("miEdit")->trigger();
    EXPECT_EQ(Str(child<QLineEdit>("edtCode")->text()), "DTA");
    child<QLineEdit>("edtLength")->setText("401");
    child<QPushButton>("btnSave")->click();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(Int("select dimlength from dimensions where dimensionid = " + S(stored)), 401);

    // Deleted elsewhere while being edited: said so, and nothing is added in its place.
    select(stored);
    screen->EditClick();
    testdb::exec("delete from dimensions where dimensionid = " + S(stored));
    child<QPushButton>("btnSave")->click();
    EXPECT_EQ(Str(messages->last()), "The dimension no longer exists.");
    EXPECT_TRUE(screen->pnlEdit()->isVisibleTo(screen.get()));
    EXPECT_EQ(dimensionsCodes(), "DTN");
}

TEST_F(DimensionsTest, BadInputIsRefusedWithItsReasonAndTheCubeFollowsTheMeasures)
{
    dimension(100, 100, 100, "DTX");
    openScreen();
    screen->AddClick();
    fill("", "", "", "");
    EXPECT_EQ(Str(child<QLabel>("lblCube")->text()), "Cube: ---");
    fill("DTC", "400", "300", "200");
    EXPECT_EQ(Str(child<QLabel>("lblCube")->text()), "Cube: 0.024");
    child<QLineEdit>("edtLength")->setText("4x");
    EXPECT_EQ(Str(child<QLabel>("lblCube")->text()), "Cube: ---");

    struct {
        const char *code, *l, *w, *h, *message;
    } cases[] = {
        {" ", "1", "1", "1", "Please enter a dimension code"},
        {"DTC", "a", "b", "c", "The length entered is not a valid float value."},
        {"DTC", "1", "b", "c", "The width entered is not a valid float value."},
        {"DTC", "1", "1", "c", "The height entered is not a valid float value."},
        {"DTX", "9", "9", "9", "duplicate key"}, // the unique code
    };
    for (const auto &c : cases) {
        messages->clear();
        fill(c.code, c.l, c.w, c.h);
        child<QPushButton>("btnSave")->click();
        ASSERT_EQ(messages->count(), 1) << c.message;
        EXPECT_NE(Str(messages->last()).find(c.message), std::string::npos) << Str(messages->last());
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
        EXPECT_TRUE(screen->pnlEdit()->isVisibleTo(screen.get()));
    }
    EXPECT_EQ(dimensionsCodes(), "DTX");
    child<QPushButton>("btnCancel")->click();
    EXPECT_FALSE(screen->pnlEdit()->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->grdDimensions()->isEnabled());
}

TEST_F(DimensionsTest, ADimensionInUseIsNotDeleted)
{
    const int used = dimension(100, 100, 100, "DTU");
    const int free = dimension(900, 900, 900, "DTF");
    hu(used);
    openScreen();
    select(used);
    messages->answer(mrYes);
    screen->DeleteClick();
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(Str(messages->shown()[0].text), "Are you sure that you want to delete dimension \"DTU\"?");
    EXPECT_EQ(Str(messages->last()), "Dimension cannot be deleted - in use by 1 HU(s).");

    // Each kind of use, in turn, on the service: a bin by its size or by its pick face's
    // source box counts as one bin.
    testdb::exec("delete from huheader where dimensionid = " + S(used) +
                 ";"
                 "insert into buildings (buildingid, buildingno) values (nextval('gen_buildingid'), 'DTB1');"
                 "insert into areas (areaid, areano, buildingid) values (nextval('gen_areaid'), 'DTA1', "
                 "currval('gen_buildingid'));"
                 "insert into bins (binid, binno, areaid) values (nextval('gen_binid'), 'DTN1', currval('gen_areaid')),"
                 " (nextval('gen_binid'), 'DTN2', currval('gen_areaid'));"
                 "insert into productmaster (productid, skuno) values (nextval('gen_productid'), 'DTP1');"
                 "insert into clients (clientid, clientno, clientname, clientdesc) values (nextval('gen_clientid'), "
                 "'DTC', 'DT', 'DT');"
                 "insert into customers (customerid, clientid, customerno, customerdesc) values "
                 "(nextval('gen_customerid'), currval('gen_clientid'), 'DTK', 'DT');"
                 "insert into items (itemid, productid, customerid) values (nextval('gen_itemid'), "
                 "currval('gen_productid'), currval('gen_customerid'));");
    const int other = Int("insert into huheader (huid, huno, hutypeid, statusid) values (nextval('gen_huid'), "
                          "'DT' || currval('gen_huid'), 1, 1053) returning huid");
    testdb::exec("insert into huline (hulineid, huid, itemid, unitqty, statusid) select nextval('gen_hulineid'), " +
                 S(other) + ", itemid, 1, 1070 from items where customerid = (select customerid from customers " +
                 "where customerno = 'DTK')");
    const std::string clear = "update bins set bindimid = null, rplitemdimid = null where binno like 'DT%';"
                              "update productmaster set lotdimensionid = null where skuno = 'DTP1';"
                              "update huline set destdimid = null where huid = " +
                              S(other) +
                              ";"
                              "delete from duheader where dimensionid = {id};"
                              "delete from asnhuheader where dimensionid = {id}";
    const struct {
        std::string use;
        const char *text;
    } uses[] = {{"insert into duheader (duid, dimensionid) values (nextval('gen_duid'), {id})", "1 DU(s)."},
                {"insert into asnhuheader (asnhuid, dimensionid) values (nextval('gen_asnhuid'), {id})", "1 ASN HU(s)."},
                {"update bins set bindimid = {id} where binno = 'DTN1'", "1 bin(s)."},
                {"update bins set rplitemdimid = {id} where binno = 'DTN1'", "1 bin(s)."},
                {"update bins set bindimid = {id}, rplitemdimid = {id} where binno like 'DTN%'", "2 bin(s)."},
                {"update productmaster set lotdimensionid = {id} where skuno = 'DTP1'", "1 product(s)."},
                {"update huline set destdimid = {id} where huid = " + S(other), "1 HU line(s)."}};
    const auto bind = [&](std::string sql) {
        for (std::size_t at; (at = sql.find("{id}")) != std::string::npos;)
            sql.replace(at, 4, S(used));
        return sql;
    };
    for (const auto &u : uses) {
        testdb::exec(bind(u.use));
        TCDimensions service(*gCore, gCore->Query());
        EXPECT_EQ(Str(failureOf([&] { service.Delete(used); })),
                  std::string("Dimension cannot be deleted - in use by ") + u.text)
            << u.use;
        EXPECT_EQ(dimensionsCodes(), "DTU,DTF") << u.use; // nothing deleted
        testdb::exec(bind(clear));
    }

    messages->clear();
    select(free);
    messages->answer(mrYes);
    screen->DeleteClick();
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(dimensionsCodes(), "DTU");
    EXPECT_FALSE(listed().contains(free));

    // Unused now, it deletes; a second delete of it (another workstation's) is refused.
    TCDimensions service(*gCore, gCore->Query());
    EXPECT_EQ(Str(failureOf([&] { service.Delete(used); })), "");
    EXPECT_EQ(dimensionsCodes(), "");
    EXPECT_EQ(Str(failureOf([&] { service.Delete(used); })), "The dimension no longer exists.");
}

TEST_F(DimensionsTest, ToggleTypeFlipsTheFlag)
{
    const int id = dimension(100, 100, 100, "DTT", "dimtypebin = 0, dimtypedu = 1");
    openScreen();
    select(id);
    screen->PopupItem("miToggleBin")->trigger();
    select(id);
    screen->PopupItem("miToggleDU")->trigger();
    EXPECT_EQ(testdb::scalar("select dimtypebin || '' || dimtypedu from dimensions where dimensionid = " + S(id)),
              "10");
    EXPECT_EQ(messages->count(), 0);

    // A site whose column allows NULL: NULL counts as 0.
    testdb::exec("alter table dimensions alter column dimtypehu drop not null;"
                 "update dimensions set dimtypehu = null where dimensionid = " +
                 S(id));
    TCDimensions(*gCore, gCore->Query()).ToggleType(id, "DIMTYPEHU", false);
    const std::string toggled = testdb::scalar("select dimtypehu from dimensions where dimensionid = " + S(id));
    testdb::exec("update dimensions set dimtypehu = 0 where dimtypehu is null;"
                 "alter table dimensions alter column dimtypehu set not null");
    EXPECT_EQ(toggled, "1");
    EXPECT_EQ(Str([&] {
                  try {
                      TCDimensions(*gCore, gCore->Query()).ToggleType(id, "ACTIVEIND = 1, DIMTYPEHU", false);
                  } catch (const std::exception &e) {
                      return QString::fromUtf8(e.what());
                  }
                  return QString();
              }()),
              "Unknown dimension type ACTIVEIND = 1, DIMTYPEHU");
}

TEST_F(DimensionsTest, CompressMergesNearDuplicatesIntoTheOldestAndRepointsEveryUser)
{
    setTolerance("1");
    const int a = dimension(400, 300, 200, "DTA");
    const int b = dimension(401, 300, 200, "DTB");
    const int c = dimension(800, 600, 400, "DTC");
    // Users of B in every table that holds a dimension id.
    const int huB = hu(b);
    const int huC = hu(c);
    testdb::exec(
        "insert into huarchive (huid, huno, hutypeid, dimensionid) values (nextval('gen_huid'), 'DTARCH', 1, " + S(b) +
        ");"
        "insert into duheader (duid, dimensionid) values (nextval('gen_duid'), " +
        S(b) +
        ");"
        "insert into asnhuheader (asnhuid, dimensionid) values (nextval('gen_asnhuid'), " +
        S(b) +
        ");"
        "insert into buildings (buildingid, buildingno) values (nextval('gen_buildingid'), 'DTB1');"
        "insert into areas (areaid, areano, buildingid) values (nextval('gen_areaid'), 'DTA1', "
        "currval('gen_buildingid'));"
        "insert into bins (binid, binno, areaid, bindimid, rplitemdimid) values (nextval('gen_binid'), 'DTN1', "
        "currval('gen_areaid'), " +
        S(b) + ", " + S(b) +
        ");"
        "insert into productmaster (productid, skuno, lotdimensionid) values (nextval('gen_productid'), 'DTP1', " +
        S(b) +
        ");"
        "insert into clients (clientid, clientno, clientname, clientdesc) values (nextval('gen_clientid'), "
        "'DTC', 'DT', 'DT');"
        "insert into customers (customerid, clientid, customerno, customerdesc) values "
        "(nextval('gen_customerid'), currval('gen_clientid'), 'DTK', 'DT');"
        "insert into items (itemid, productid, customerid) values (nextval('gen_itemid'), "
        "currval('gen_productid'), currval('gen_customerid'));"
        "insert into huline (hulineid, huid, itemid, unitqty, statusid, destdimid) values (nextval('gen_hulineid'), " +
        S(huC) + ", currval('gen_itemid'), 1, 1070, " + S(b) + ")");
    openScreen();
    messages->answer(mrYes);
    child<QPushButton>("btnCompress")->click();
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(Str(messages->shown()[0].text),
              "Are you sure you want to compress the existing dimensions using a tolerance percentage of 1?");
    EXPECT_EQ(Str(messages->last()), "Done.  1 dimension(s) deleted");
    EXPECT_TRUE(child<QPushButton>("btnCompress")->isEnabled());
    EXPECT_EQ(dimensionsCodes(), "DTA,DTC");
    const std::string users =
        "select concat_ws(',', (select dimensionid from huheader where huid = " + S(huB) +
        "), "
        "(select dimensionid from huarchive where huno = 'DTARCH'), (select max(dimensionid) from duheader), "
        "(select max(dimensionid) from asnhuheader), (select bindimid from bins where binno = 'DTN1'), "
        "(select rplitemdimid from bins where binno = 'DTN1'), "
        "(select lotdimensionid from productmaster where skuno = 'DTP1'), "
        "(select destdimid from huline where huid = " +
        S(huC) + "))";
    EXPECT_EQ(testdb::scalar(users),
              S(a) + "," + S(a) + "," + S(a) + "," + S(a) + "," + S(a) + "," + S(a) + "," + S(a) + "," + S(a));
    EXPECT_EQ(Int("select dimensionid from huheader where huid = " + S(huC)), c);

    // Nothing near any more: 0, and nothing changes.
    messages->clear();
    messages->answer(mrYes);
    child<QPushButton>("btnCompress")->click();
    EXPECT_EQ(Str(messages->last()), "Done.  0 dimension(s) deleted");
    EXPECT_EQ(dimensionsCodes(), "DTA,DTC");
}

TEST_F(DimensionsTest, AMergeTheDatabaseRefusesIsRolledBackWholeAndEndsTheCompress)
{
    setTolerance("1");
    const int a = dimension(400, 300, 200, "DTA");
    const int b = dimension(401, 300, 200, "DTB");
    const int d = dimension(900, 600, 400, "DTD");
    const int e = dimension(901, 600, 400, "DTE");
    const int huB = hu(b);
    // B is kept by an item ratio, whose foreign key refuses the delete.
    testdb::exec("insert into clients (clientid, clientno, clientname, clientdesc) values (nextval('gen_clientid'), "
                 "'DTC', 'DT', 'DT');"
                 "insert into customers (customerid, clientid, customerno, customerdesc) values "
                 "(nextval('gen_customerid'), currval('gen_clientid'), 'DTK', 'DT');"
                 "insert into productmaster (productid, skuno) values (nextval('gen_productid'), 'DTR1');"
                 "insert into items (itemid, productid, customerid) values (nextval('gen_itemid'), "
                 "currval('gen_productid'), currval('gen_customerid'));"
                 "insert into itemdimratio (itemid, dimid, dimqty, createuid, modifieduid) values "
                 "(currval('gen_itemid'), " +
                 S(b) + ", 1, 0, 0)");
    openScreen();
    messages->answer(mrYes);
    child<QPushButton>("btnCompress")->click();
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_NE(Str(messages->last().toLower()).find("fk_itemdimratio_2"), std::string::npos) << Str(messages->last());
    EXPECT_TRUE(child<QPushButton>("btnCompress")->isEnabled());
    // The refused merge left B and its unit as they were; the later pair was not reached.
    EXPECT_EQ(dimensionsCodes(), "DTA,DTB,DTD,DTE");
    EXPECT_EQ(Int("select dimensionid from huheader where huid = " + S(huB)), b);
    (void)a;
    (void)d;
    (void)e;
}

} // namespace
