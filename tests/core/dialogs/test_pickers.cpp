/*
 * Drives the bin, area and user pickers as real forms over a PostgreSQL database. The bin and area
 * tests insert their rows through the connection that gCore uses, inside one open transaction, so
 * the pickers see uncommitted rows and a rollback removes them. A user's choice is played by
 * setting a combo index and calling Change(), which fills the next list; OkClick, Collect or
 * Execute then hands over the result. The user picker reads through a data module of its own, so
 * its rows are committed first and deleted by a guard object.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/widgets/uJHComboBox.h"
#include "core/db/uLookupTable.h"
#include "core/dialogs/ufrmAreasSelection.h"
#include "core/dialogs/ufrmSelectBin.h"
#include "core/users/ufrmSelectUser.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "scriptedmessages.h"
#include "pgtest.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <memory>

namespace {

// The pickers read through gCore; each test runs in one transaction that is rolled back.
class PickersTest : public ::testing::Test
{
protected:
    // The connection is opened before the core that uses it, gCore is switched before a picker can
    // read it, and the transaction starts last, so the rows a test adds fall inside it.
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        core = std::make_unique<TCore>(&db);
        previous = gCore;
        gCore = core.get();
        db.StartTransaction();
    }

    // The rollback is skipped if no transaction is open any more. gCore is put back while core
    // still exists; the fixture destroys core later, and the global must not point to it then.
    void TearDown() override
    {
        if (db.InTransaction())
            db.Rollback();
        gCore = previous;
    }

    // Runs one statement and returns the first column of its first row. The add helpers use it
    // with "returning", so an insert and the reading of its new key are one statement. The query
    // is closed before returning because the helpers share it.
    int value(const QString &sql)
    {
        RunSQL(q, sql);
        const int v = q.Fields(0).AsInteger();
        q.Close();
        return v;
    }
    // S gives a quoted SQL literal and N plain digits. The helpers join their statements from
    // these pieces, so text must pass through S or a quote inside it would break the statement.
    static QString S(const QString &text) { return TPgConnection::QuoteLiteral(text); }
    static QString N(int n) { return QString::number(n); }

    int addBuilding(const QString &no)
    {
        return value("insert into buildings (buildingid, buildingno, buildingdesc) values (nextval('gen_buildingid'), "
                     + S(no) + ", " + S("Building " + no) + ") returning buildingid");
    }
    // An area type of 0 stands for none and is stored as null, not as the number 0.
    int addArea(int buildingID, const QString &no, int areaTypeID = 0)
    {
        return value("insert into areas (areaid, areano, areadesc, buildingid, areatypeid) values "
                     "(nextval('gen_areaid'), " + S(no) + ", " + S("Area " + no) + ", " + N(buildingID) + ", "
                     + (areaTypeID ? N(areaTypeID) : QStringLiteral("null")) + ") returning areaid");
    }
    int addBin(int areaID, const QString &no)
    {
        return value("insert into bins (binid, binno, bindesc, areaid) values (nextval('gen_binid'), " + S(no) + ", "
                     + S("Bin " + no) + ", " + N(areaID) + ") returning binid");
    }
    int addLevel(const QString &name, int rank)
    {
        return value("insert into accesslevels (accesslevelid, accesslevelname, accesslevelrank) values "
                     "(nextval('gen_accesslevelid'), " + S(name) + ", " + N(rank) + ") returning accesslevelid");
    }
    int addUser(const QString &no, const QString &name, const QString &surname, int levelID, int statusID = 1001)
    {
        return value("insert into sysusers (uid, userno, username, usersurname, accesslevelid, statusid, company) "
                     "select coalesce(max(uid), 0) + 1, " + S(no) + ", " + S(name) + ", " + S(surname) + ", "
                     + N(levelID) + ", " + N(statusID) + ", 'Zarnex' from sysusers returning uid");
    }

    // The value list holds the keys as text in the same order as the entries, so a position in it
    // is also a combo index. A key that is not listed gives -1, which pick() would turn into no
    // selection.
    static int indexOfKey(TJHComboBox *box, int key) { return box->ValueList().indexOf(QString::number(key)); }
    // What a user's pick does: select the entry and run the change handler.
    static void pick(TJHComboBox *box, int index)
    {
        box->setCurrentIndex(index);
        box->Change();
    }
    static QStringList ticked(TCheckListBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->Count(); ++i)
            if (box->Checked(i))
                out << box->Text(i);
        return out;
    }

    // Members are destroyed in reverse order, so db must stay above q and core, which both hold a
    // pointer to it.
    TPgConnection db;
    TPgQuery q{&db, nullptr};
    std::unique_ptr<TCore> core;
    TCore *previous = nullptr;
    // Replaces the message dialogs for the whole life of the fixture, so a refusal is recorded
    // instead of opening a real box that would block the test.
    ScopedScriptedMessages messages;
};

} // namespace

TEST_F(PickersTest, BinPickerListsBuildingsOnShowAndFollowsThePicks)
{
    const int building = addBuilding("PK1");
    const int area = addArea(building, "PA1");
    addArea(building, "PA2");
    addBin(area, "PB1");
    const int bin = addBin(area, "PB2");

    TfrmSelectBin picker;
    EXPECT_EQ(picker.windowTitle(), "Bin Selection");
    picker.show();
    // Showing the form fills the building list only. Areas wait for a building and bins wait for
    // an area, so both are still empty.
    EXPECT_EQ(picker.cmbBuilding()->currentText(), "[all]");
    EXPECT_EQ(picker.cmbArea()->count(), 0);
    EXPECT_EQ(picker.cmbBin()->count(), 0);

    // No bin yet: refused while the list offers no "[none]".
    picker.OkClick();
    EXPECT_EQ(messages->last(), "No bin selected.");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
    EXPECT_TRUE(picker.isVisible());

    pick(picker.cmbBuilding(), indexOfKey(picker.cmbBuilding(), building));
    EXPECT_EQ(picker.cmbArea()->itemText(0), "[all]");
    // "[all]" plus PA1 and PA2 makes three entries.
    EXPECT_EQ(picker.cmbArea()->count(), 3);
    pick(picker.cmbArea(), indexOfKey(picker.cmbArea(), area));
    // Just PB1 and PB2: with BinsNone left off, no extra entry stands above the bins.
    EXPECT_EQ(picker.cmbBin()->count(), 2);
    // Change() is not called for the bin; OkClick takes the entry that is current at that moment.
    picker.cmbBin()->setCurrentIndex(indexOfKey(picker.cmbBin(), bin));
    picker.OkClick();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.SelectedBuildingID, building);
    EXPECT_EQ(picker.SelectedAreaID, area);
    EXPECT_EQ(picker.SelectedAreaText, "PA1 - Area PA1");
    EXPECT_EQ(picker.SelectedBinID, bin);
    EXPECT_EQ(picker.SelectedBinText, "PB2 - Bin PB2");
}

TEST_F(PickersTest, BinPickerThatAllowsNoneReturnsZeroAndAnEmptyText)
{
    const int building = addBuilding("PK2");
    const int area = addArea(building, "PC1");
    addBin(area, "PD1");
    addBin(area, "PD2");

    // The first pass presses OK with nothing picked and the bin list still empty, the second picks
    // "[none]" explicitly. Both must be accepted with id 0 and no message, unlike the refusal when
    // BinsNone is off.
    for (const bool chooseNone : {false, true}) {
        TfrmSelectBin picker;
        picker.BinsNone = true;
        picker.show();
        if (chooseNone) {
            pick(picker.cmbBuilding(), indexOfKey(picker.cmbBuilding(), building));
            pick(picker.cmbArea(), indexOfKey(picker.cmbArea(), area));
            ASSERT_EQ(picker.cmbBin()->itemText(0), "[none]");
            picker.cmbBin()->setCurrentIndex(0);
        }
        picker.OkClick();
        EXPECT_EQ(picker.result(), QDialog::Accepted) << chooseNone;
        EXPECT_EQ(picker.SelectedBinID, 0);
        EXPECT_EQ(picker.SelectedBinText, "");
    }
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(PickersTest, BinPickerSelectsTheFirstAreaAndTheFirstBinOfEachPick)
{
    const int building = addBuilding("PK4");
    const int area = addArea(building, "PF1");
    addArea(building, "PF2");
    const int firstBin = addBin(area, "PG1");
    addBin(area, "PG2");

    // With the options off, the first area is a real one, so picking the building alone already
    // fills the bins. With the defaults, index 0 is "[all]", so that case has to pick the area
    // before the two bins appear.
    const struct {
        const char *what;
        bool listOptions; // the defaults, or every "[all]" and "[none]" off
        bool pickArea;    // the user picks the area as well
        const char *area;
    } cases[] = {
        {"options off, building only", false, false, "PF1 - Area PF1"},
        {"options off, area picked", false, true, "PF1 - Area PF1"},
        {"defaults, area picked", true, true, "PF1 - Area PF1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's record lasts over the whole loop, so it is emptied to let the count below
        // speak for this pass only.
        messages->clear();
        TfrmSelectBin picker;
        // Set before show(), which fills the building list and so decides whether "[all]" is in
        // it.
        if (!c.listOptions)
            picker.BuildingsAll = picker.AreasAll = false;
        picker.show();
        pick(picker.cmbBuilding(), indexOfKey(picker.cmbBuilding(), building));
        // The same index means different entries: PF1 with the options off, "[all]" with the
        // defaults.
        EXPECT_EQ(picker.cmbArea()->currentIndex(), 0);
        if (c.pickArea)
            pick(picker.cmbArea(), indexOfKey(picker.cmbArea(), area));
        EXPECT_EQ(picker.cmbArea()->currentText(), c.area);
        ASSERT_EQ(picker.cmbBin()->count(), 2);
        EXPECT_EQ(picker.cmbBin()->currentIndex(), 0);
        picker.OkClick();
        EXPECT_EQ(messages->count(), 0);
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_EQ(picker.SelectedAreaID, area);
        // No bin was picked by hand, so this is the one the form preselected, PG1.
        EXPECT_EQ(picker.SelectedBinID, firstBin);
        EXPECT_EQ(picker.SelectedBinText, "PG1 - Bin PG1");
    }
}

TEST_F(PickersTest, BinPickerListsOnlyAreasOfTheAreaTypeWhenSet)
{
    const int building = addBuilding("PK3");
    // The aggregate yields one row even from an empty table, where coalesce turns the null into 0
    // and the new id becomes 1.
    const int type = value("insert into areatypes (areatypeid, areatypedesc) select coalesce(max(areatypeid), 0) + 1, "
                           "'Pickers type' from areatypes returning areatypeid");
    addArea(building, "PE1", type);
    addArea(building, "PE2");

    TfrmSelectBin picker;
    picker.setWindowTitle("Route Allocated Stock to...");
    picker.BuildingsAll = picker.AreasAll = false;
    picker.AreaTypeID = type;
    picker.show();
    EXPECT_NE(picker.cmbBuilding()->itemText(0), "[all]");
    pick(picker.cmbBuilding(), indexOfKey(picker.cmbBuilding(), building));
    // PE2 has no area type and is filtered out. With "[all]" off as well, PE1 is the only entry
    // and is selected at once.
    EXPECT_EQ(picker.cmbArea()->count(), 1);
    EXPECT_EQ(picker.cmbArea()->currentText(), "PE1 - Area PE1");
    // A title set by the caller before show() must survive it.
    EXPECT_EQ(picker.windowTitle(), "Route Allocated Stock to...");
}

TEST_F(PickersTest, SingleSelectAreaPickerReturnsAtMostOneArea)
{
    const int building = addBuilding("PK4");
    const int a1 = addArea(building, "PF1");
    const int a2 = addArea(building, "PF2");
    addArea(building, "PF3");

    // Two numbers go in although only one may be ticked: the first match, PF1, wins. The second
    // has spaces around it, while the number handed back later has none.
    TStringList areas;
    areas.Add("PF1");
    areas.Add(" PF2 ");
    TfrmAreasSelection picker;
    picker.Prepare("Pick an area", &areas, building, false);
    EXPECT_EQ(picker.windowTitle(), "Pick an area");
    // The form has not been shown, so isVisible() would be false for any control on it; isHidden()
    // tells whether this one was hidden on purpose.
    EXPECT_TRUE(picker.chkSelectAll()->isHidden());
    EXPECT_EQ(picker.lstAreas()->Count(), 3);
    EXPECT_EQ(ticked(picker.lstAreas()), QStringList({"PF1 - Area PF1"}));

    // Ticking the second row must untick the first by itself, without a click signal.
    picker.lstAreas()->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(ticked(picker.lstAreas()), QStringList({"PF2 - Area PF2"}));
    // A click on another row leaves only that one, if ticked.
    emit picker.lstAreas()->itemClicked(picker.lstAreas()->item(2));
    // Sending the signal by hand does not toggle the check box as a real click would. Row 2 is
    // unticked, so PF2 loses its tick and nothing is left.
    EXPECT_EQ(ticked(picker.lstAreas()), QStringList());
    picker.lstAreas()->item(1)->setCheckState(Qt::Checked);

    // Collect replaces what the list held: the two numbers passed in give way to one, with the
    // area's id as its object.
    picker.Collect(&areas);
    ASSERT_EQ(areas.Count(), 1);
    EXPECT_EQ(areas.Strings(0), "PF2");
    EXPECT_EQ(areas.Objects(0).toInt(), a2);
    (void)a1;
}

TEST_F(PickersTest, MultiSelectAreaPickerTicksAllAndReturnsTheNumbersWithTheirIds)
{
    const int building = addBuilding("PK5");
    const int a1 = addArea(building, "PG1");
    const int a2 = addArea(building, "PG2");
    addBuilding("PK6");

    TStringList areas;
    areas.Add("PG2");
    TfrmAreasSelection picker;
    EXPECT_EQ(picker.windowTitle(), "Area Selection");
    // Execute blocks in a modal loop, so the checks and the OK click are queued beforehand and run
    // inside it.
    QTimer::singleShot(0, &picker, [&] {
        EXPECT_FALSE(picker.chkSelectAll()->isHidden());
        EXPECT_EQ(ticked(picker.lstAreas()), QStringList({"PG2 - Area PG2"}));
        picker.chkSelectAll()->setChecked(true);
        picker.findChild<QPushButton *>("btnOK")->click();
    });
    // A fallback for when OK does not close the form: after five seconds it is rejected, and
    // Execute returns false instead of hanging. With the picker as context, the timer is dropped
    // if the picker is gone sooner.
    QTimer::singleShot(5000, &picker, [&] { picker.reject(); });
    ASSERT_TRUE(picker.Execute("Area Selection", &areas, building, true));
    ASSERT_EQ(areas.Count(), 2);
    // PG2 was in the list before but comes back once, and after PG1: the result follows the
    // picker's order, not that of the input.
    EXPECT_EQ(areas.Strings(), QStringList({"PG1", "PG2"}));
    EXPECT_EQ(areas.Objects(0).toInt(), a1);
    EXPECT_EQ(areas.Objects(1).toInt(), a2);
}

TEST_F(PickersTest, AreaPickerWithoutPresetWaitsForABuilding)
{
    const int building = addBuilding("PK7");
    addArea(building, "PH1");
    addBuilding("PK8");
    TStringList areas;
    TfrmAreasSelection picker;
    // A building id of -1 means no preset.
    picker.Prepare("Area Selection", &areas, -1, true);
    // Qt shows the placeholder text only while no entry is current, so the index must be -1 for it
    // to appear.
    EXPECT_EQ(picker.cmbBuilding()->currentIndex(), -1);
    EXPECT_EQ(picker.cmbBuilding()->placeholderText(), "[Select a building]");
    EXPECT_EQ(picker.lstAreas()->Count(), 0);
    pick(picker.cmbBuilding(), indexOfKey(picker.cmbBuilding(), building));
    EXPECT_EQ(picker.lstAreas()->Count(), 1);
}

// The picker is a base form: it reads through the data module's connection, so its
// users are committed and removed again.
TEST(UserPicker, FiltersByLevelAndStatusAndFollowsTheCurrentRow)
{
    TdmMain dm;
    ConfigureTestConnection(dm.dbMain());
    dm.dbMain().Open();
    auto number = [](const std::string &sql) { return std::stoi(testdb::scalar(sql)); };
    auto addLevel = [&](const std::string &name) {
        return number("insert into accesslevels (accesslevelid, accesslevelname, accesslevelrank) values "
                      "(nextval('gen_accesslevelid'), '" + name + "', 100) returning accesslevelid");
    };
    // The caller gives the uid, so the cleanup below can name the same fixed ids.
    auto addUser = [&](int uid, const std::string &no, const std::string &name, const std::string &surname,
                       int levelID, int statusID = 1001) {
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, accesslevelid, statusid, company) "
                     "values (" + std::to_string(uid) + ", '" + no + "', '" + name + "', '" + surname + "', "
                     + std::to_string(levelID) + ", " + std::to_string(statusID) + ", 'Zarnex')");
        return uid;
    };
    const int level = addLevel("Pickers level");
    const int empty = addLevel("Pickers empty level");
    const int ann = addUser(9871, "PU1", "Ann", "Archer", level);
    // Stored in lower case, while the search below asks for "PU2": FindUserNo must ignore case.
    const int bob = addUser(9872, "pu2", "Bob", "Baker", level);
    // Status 1002 instead of the default 1001 makes this the user that the inactive filter hides.
    const int cid = addUser(9873, "PU3", "Cid", "Carter", level, 1002);
    // The destructor also runs when an ASSERT below leaves the test early. Being declared before
    // the picker, the guard is destroyed after it, so the rows stay until the form is gone. Users
    // are deleted before the levels they refer to.
    struct Cleanup
    {
        int level, empty;
        ~Cleanup()
        {
            testdb::exec("delete from sysusers where uid in (9871, 9872, 9873); delete from accesslevels where "
                         "accesslevelid in (" + std::to_string(level) + ", " + std::to_string(empty) + ")");
        }
    } cleanup{level, empty};

    TfrmUserSelect picker;
    ASSERT_TRUE(picker.Opened());
    EXPECT_EQ(picker.windowTitle(), "User Select");
    const auto pickLevel = [&](const QString &name) {
        TJHComboBox *box = picker.cmbAccessLevel();
        box->setCurrentIndex(box->findText(name));
        box->Change();
    };
    pickLevel("Pickers level");
    // Two of the level's three users: Cid is left out while inactive users are hidden. The first
    // row becomes current without a click.
    ASSERT_EQ(picker.RowCount(), 2);
    EXPECT_EQ(picker.SelectedUID, ann);
    EXPECT_EQ(picker.SelectedUserName, "Ann Archer");

    // Every title and value shows whole, the last title too, and every column is in view.
    testdb::exec("update sysusers set company = 'Northgate Warehousing Ltd' where uid = 9871");
    // Switching the filter off and on ends in the same state but makes the form read its rows
    // again, so the longer company name reaches the grid.
    picker.chkHideInactive()->setChecked(false);
    picker.chkHideInactive()->setChecked(true);
    picker.show();
    // Lets the pending show and layout events run, since the widths measured below count only
    // after them.
    QApplication::processEvents();
    QTableWidget *grid = picker.grdUsers();
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const QString title = grid->horizontalHeaderItem(c)->text();
        // Titles are measured in the header's own font and must leave 8 pixels over; the values
        // below use the grid's font and 6 pixels.
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->fontMetrics().horizontalAdvance(title) + 8)
            << title.toStdString();
        for (int r = 0; r < grid->rowCount(); ++r)
            EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(grid->item(r, c)->text()) + 6)
                << grid->item(r, c)->text().toStdString();
    }
    // The header's length is the sum of its visible columns. If it fits the viewport, no column is
    // scrolled out of sight.
    EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width());
    picker.hide();

    picker.FindUserNo("PU2");
    EXPECT_EQ(picker.SelectedUID, bob);
    EXPECT_EQ(picker.SelectedUserName, "Bob Baker");

    // Showing the inactive user keeps the current row, and paints the status red.
    picker.chkHideInactive()->setChecked(false);
    ASSERT_EQ(picker.RowCount(), 3);
    EXPECT_EQ(picker.SelectedUID, bob);
    // Column 0 holds the uid. Cid comes third, after Ann and Bob, so adding him does not move
    // Bob's row.
    EXPECT_EQ(picker.grdUsers()->item(2, 0)->text().toInt(), cid);
    EXPECT_EQ(picker.grdUsers()->item(2, 1)->background().color(), QColor(Qt::red));
    // An active user's cell has no brush at all, rather than one in the normal background colour.
    EXPECT_EQ(picker.grdUsers()->item(0, 1)->background().style(), Qt::NoBrush);

    pickLevel("Pickers empty level");
    // With no row to stand on, the selection must fall back to 0 and an empty name; keeping Bob
    // would return a user who is not listed.
    EXPECT_EQ(picker.RowCount(), 0);
    EXPECT_EQ(picker.SelectedUID, 0);
    EXPECT_EQ(picker.SelectedUserName, "");

    // Shown modally: OK and Cancel give their results.
    for (const char *button : {"btnOK", "btnCancel"}) {
        // The answer is arranged before ShowModal, which blocks until the form closes. The same
        // picker is shown twice, so the second result must not be left over from the first.
        const auto answered = answerModalOf<TfrmUserSelect>(
            [&](TfrmUserSelect *shown) { shown->findChild<QPushButton *>(button)->click(); });
        const TModalResult result = picker.ShowModal();
        waitForAnswer(answered);
        EXPECT_EQ(result, std::string(button) == "btnOK" ? mrOk : mrCancel) << button;
    }
}
