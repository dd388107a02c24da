/*
 * Drives the bin maintenance screen, its pick-face tab and the CSV import and export of
 * replenishment settings against a live database, then checks the stored bins, the history rows
 * and the messages shown. The fixture inserts rows with fixed ids and removes them by id range. A
 * typical test prepares extra rows through testdb, calls open() and searchBins(), makes a bin and
 * an item current with gotoBin() and searchItem(), queues its answers and then fires a click
 * handler. Stored results are read back through testdb rather than the screen's own connection, so
 * a change has to be committed before a test sees it.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/business/uCore.h"
#include "core/dialogs/ufrmAreasSelection.h"
#include "core/dialogs/ufrmLog.h"
#include "core/shell/udmMain.h"
#include "core/util/uStrings.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "setup/bins/uBinMaintenance.h"
#include "setup/bins/uRPLSetup.h"
#include "setup/bins/ufrmBinMaintenance.h"
#include "setup/bins/ufrmBinPickFaces.h"
#include "setup/layout/ufrmEditBin.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace {

// Building PF1 with the pick-face area PF1A and the reserve areas PF1R and PF1S;
// building PF2 with area PF2A. Bin dimension PFBIN has a cube of 1.0; PFCTN and PFBOX are
// carton sizes. Client PFC1 (the user's, customer PFK1) and PFC2 (not, customer PFK2).
// Items of PFK1: PF-1 (cube 0.2, department PFD), PF-2 (0.5, PFD), PF-3 (no cube, PFE),
// PF-4 (0.2, PFD); of PFK2: PF-9. Bins PFB01 to PFB06 in PF1A, PFB03 without a
// dimension, PFX01 in PF2A; all free and empty. PF-1 goes 24 to a PFCTN.
class BinPickFacesTest : public ::testing::Test
{
protected:
    // Has to match the uid in the sysusers and sysusers_clients rows below. Tests also look for
    // this number in modifieduid, to see that a write was stamped with the current user.
    static constexpr int kUser = 46901;

    void SetUp() override
    {
        // The value and the presence of the key are kept apart because an empty text cannot tell a
        // key that was missing from one that was blank. Both are read before the delete, since
        // TearDown has to put the row back.
        m_slotting = Text("select key_value from systemkeys where key_name = 'SLOTTING_ENABLED'");
        m_hadSlotting = Int("select count(*) from systemkeys where key_name = 'SLOTTING_ENABLED'") > 0;
        testdb::exec("delete from systemkeys where key_name = 'SLOTTING_ENABLED'");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        messages->setStrict(true);
        // Parents are inserted before the rows that refer to them: buildings before areas, clients
        // before customers, products before items. New rows should keep to this order and to the
        // id ranges that TearDown deletes.
        for (const char *sql : {
                 "insert into sysusers (uid, userno, username, usersurname, statusid, createuid) values "
                 "(46901, 'PFUSR', 'Pia', 'Faces', 1001, 0)",
                 "insert into buildings (buildingid, buildingno, buildingdesc) values (46001, 'PF1', 'Faces one'),"
                 " (46002, 'PF2', 'Faces two')",
                 "insert into areas (areaid, areano, areadesc, buildingid) values (46011, 'PF1A', 'Faces', 46001),"
                 " (46012, 'PF1R', 'Reserve', 46001), (46013, 'PF1S', 'Second reserve', 46001),"
                 " (46014, 'PF2A', 'Faces two', 46002)",
                 "insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube, "
                 "dimtypebin, dimtypehu) values (46021, 'PFBIN', 1000, 1000, 1000, 1.0, 1, 0),"
                 " (46022, 'PFCTN', 400, 300, 200, 0.024, 0, 1), (46023, 'PFBOX', 600, 400, 300, 0.072, 0, 1)",
                 "insert into clients (clientid, clientno, clientname, clientdesc) values (46031, 'PFC1', 'PF one', "
                 "'PF client one'), (46032, 'PFC2', 'PF two', 'PF client two')",
                 "insert into customers (customerid, clientid, customerno, customerdesc) values (46041, 46031, "
                 "'PFK1', 'PF customer one'), (46042, 46032, 'PFK2', 'PF customer two')",
                 "insert into sysusers_clients (uid, clientid) values (46901, 46031)",
                 "insert into departments (departmentno, departmentdesc) values ('PFD', 'PF department'),"
                 " ('PFE', 'PF other department')",
                 "insert into productmaster (productid, departmentno, styleno, styledesc, colourdesc, sizedesc, "
                 "sizesort, skuno, productcube) values"
                 " (46051, 'PFD', 'PFS1', 'PF style', 'Red', 'M', 2, 'PF-1', 0.2),"
                 " (46052, 'PFD', 'PFS1', 'PF style', 'Red', 'L', 3, 'PF-2', 0.5),"
                 " (46053, 'PFE', 'PFS2', 'PF blue', 'Blue', 'M', 2, 'PF-3', NULL),"
                 " (46054, 'PFD', 'PFS3', 'PF green', 'Green', 'S', 1, 'PF-4', 0.2),"
                 " (46059, 'PFD', 'PFS9', 'PF theirs', 'Red', 'M', 2, 'PF-9', 0.2)",
                 "insert into items (itemid, productid, customerid, itematt1, itematt2) values "
                 "(46061, 46051, 46041, 'A', 'X'), (46062, 46052, 46041, 'A', 'X'), (46063, 46053, 46041, NULL, 'X'),"
                 " (46064, 46054, 46041, 'B', 'X'), (46069, 46059, 46042, 'A', 'X')",
                 "insert into itemdimratio (itemid, dimid, dimqty, createdate, createuid, modifieddate, modifieduid)"
                 " values (46061, 46022, 24, now(), 0, now(), 0), (46061, 46023, 48, now(), 0, now(), 0)",
                 "insert into bins (binid, binno, areaid, bindimid, statusid) values"
                 " (46101, 'PFB01', 46011, 46021, 1700), (46102, 'PFB02', 46011, 46021, 1700),"
                 " (46103, 'PFB03', 46011, NULL, 1700), (46104, 'PFB04', 46011, 46021, 1700),"
                 " (46105, 'PFB05', 46011, 46021, 1700), (46106, 'PFB06', 46011, 46021, 1700),"
                 " (46109, 'PFX01', 46014, NULL, 1700)",
             })
            testdb::exec(sql);
        // The user is set before LoadUserClients(), and both come after the inserts, because the
        // client list has to be built from the sysusers_clients row that links this user to PFC1
        // and not to PFC2.
        gCore->User().FUID = kUser;
        gCore->LoadUserClients();
    }

    void TearDown() override
    {
        // The screen is destroyed before the data module, as its datasets work on the connection
        // that the module owns.
        screen.reset();
        dm.reset();
        // Children go before parents. The ranges are wider than the ids inserted in SetUp, so
        // bins, units, lines and rules added by a single test are removed as well. Routes are
        // matched by the id of their unit, so a test's route must belong to a unit between 46200
        // and 46299.
        for (const char *sql : {
                 "delete from itemrules where targettype = 3 and targetid between 46100 and 46199",
                 "delete from huroute where huid between 46200 and 46299",
                 "delete from huroutearchive where huid between 46200 and 46299",
                 "delete from huline where hulineid between 46300 and 46399",
                 "delete from huheader where huid between 46200 and 46299",
                 "delete from bins_history where binid between 46100 and 46199",
                 "delete from bins where binid between 46100 and 46199",
                 "delete from itemdimratio where itemid between 46060 and 46069",
                 "delete from items where itemid between 46060 and 46069",
                 "delete from productmaster where productid between 46050 and 46059",
                 "delete from departments where departmentno in ('PFD', 'PFE')",
                 "delete from sysusers_clients where uid = 46901",
                 "delete from customers where customerid between 46040 and 46049",
                 "delete from clients where clientid between 46030 and 46039",
                 "delete from dimensions where dimensionid between 46020 and 46029",
                 "delete from areas where areaid between 46010 and 46019",
                 "delete from buildings where buildingid between 46000 and 46009",
                 "delete from sysusers where uid = 46901",
                 "delete from systemkeys where key_name = 'SLOTTING_ENABLED'",
             })
            testdb::exec(sql);
        // The row is inserted again if there was one, so a database without the key stays without
        // it. The delete above has removed whatever slottingOn() added.
        if (m_hadSlotting)
            testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('SLOTTING_ENABLED', "
                         "'General', '" + str(m_slotting) + "')");
    }

    static void slottingOn()
    {
        // Relies on SetUp having deleted the key, so one call per test gives one row. The tests
        // call it before open(), so that the screen starts with slotting already on.
        testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('SLOTTING_ENABLED', 'General', "
                     "'1')");
    }
    // A bin's rule that no item passes.
    static void refuseAtBin(int binID)
    {
        // The doubled quotes are SQL escaping, so the formula is stored as pr.STYLENO = 'NEVER'.
        // No style in the fixture has that number, which makes the rule fail for all its items.
        testdb::exec("insert into itemrules (targettype, targetid, ruleenabled, ruleformula) values (3, " + S(binID) +
                     ", 1, 'pr.STYLENO = ''NEVER''')");
    }
    // A unit standing in the bin with lines of (item, quantity), line ids from lineID on.
    static void stock(int huID, int binID, std::initializer_list<std::pair<int, int>> lines, int lineID,
                      int statusID = 1070)
    {
        // The unit number is built from the id, so unit 46205 is called PFH46205. Ids must stay
        // between 46200 and 46299 to be cleaned up.
        testdb::exec("insert into huheader (huid, huno, hutypeid, binid, statusid) values (" + S(huID) + ", 'PFH" +
                     S(huID) + "', 1, " + S(binID) + ", 1053)");
        // Line ids count up from the one given: two lines starting at 46305 become 46305 and
        // 46306. A second call in the same test must start beyond them. The status applies to all
        // lines of the call.
        for (const auto &[item, qty] : lines)
            testdb::exec("insert into huline (hulineid, huid, itemid, unitqty, statusid) values (" + S(lineID++) +
                         ", " + S(huID) + ", " + S(item) + ", " + S(qty) + ", " + S(statusID) + ")");
    }

    // The fixture keeps ownership, and the returned pointer is valid until the next open() or
    // TearDown. Rows changed through testdb afterwards show up once a search reads the list again,
    // which is why some tests call searchBins() a second time.
    TfrmBinMaintenance *open()
    {
        screen = std::make_unique<TfrmBinMaintenance>();
        screen->show();
        return screen.get();
    }

    // The bins of PF1 (two criteria, so nothing is asked).
    void searchBins()
    {
        // A failed ASSERT in a helper leaves the helper and not the test, so the test runs on and
        // may report follow-up failures. Change() is called between the two choices so that the
        // area combo can follow the building before PF1A is looked up in it.
        ASSERT_TRUE(SelectComboKey(screen->cmbBuildings(), "46001"));
        screen->cmbBuildings()->Change();
        ASSERT_TRUE(SelectComboKey(screen->cmbAreas(), "46011"));
        screen->ShowBins();
    }

    void gotoBin(const QString &binNo)
    {
        // Moves the screen's own dataset, whose current row is the target of assigning,
        // unassigning and the settings tabs. A bin outside the last search cannot be reached, so
        // PFX01 in building PF2 is never found after searchBins().
        ASSERT_TRUE(screen->dtBins()->Locate("BINNO", binNo)) << str(binNo);
    }

    // The items of PF client one with the SKU (two criteria).
    void searchItem(const QString &sku)
    {
        // The client stays selected after the call and other search fields are left as they were.
        // Requiring exactly one row makes sure that the AssignClick() that follows works on the
        // intended item.
        screen->PickFaces()->cmbSearchClients()->setCurrentText("PF client one");
        screen->PickFaces()->cmbSearchClients()->Change();
        screen->PickFaces()->SearchEdit("edtSearchSKUNo")->setText(sku);
        screen->PickFaces()->SearchClick();
        ASSERT_EQ(screen->PickFaces()->dtAssign()->RecordCount(), 1) << str(sku);
    }

    QStringList itemsFound() const
    {
        QStringList skus;
        TPgQuery *q = screen->PickFaces()->dtAssign();
        // Walks the screen's own dataset and leaves it past the last row. The SKUs come in list
        // order, so comparing the result checks the sorting as well as the content.
        for (q->First(); !q->Eof(); q->Next())
            skus << q->FieldByName("SKUNO").AsString();
        return skus;
    }

    static QString binRow(int binID, const std::string &columns)
    {
        // The columns are pasted in as one SQL expression. Joining with || gives NULL as soon as
        // one part is NULL, so nullable columns need coalesce there. concat_ws skips NULL parts
        // but keeps empty strings, which lets a test tell the two apart when several columns are
        // joined.
        return Text("select " + columns + " from bins where binid = " + S(binID));
    }

    static QString history(int from = 46100, int to = 46199)
    {
        // Rows are joined in the order they were written, e.g. "PFB01=Item assigned,PFB02=Item
        // assigned". With no rows string_agg yields NULL, which the tests expect as an empty text.
        return Text("select string_agg(binno || '=' || trantype, ',' order by tranid) from bins_history where binid "
                    "between " + S(from) + " and " + S(to));
    }

    // Every column of the bins of this file, to see that nothing changed.
    static QString snapshot()
    {
        // Casting the whole row to text takes in modifieduid too, so a write that repeats the same
        // settings but stamps the user still shows as a difference.
        return Text("select string_agg(b::text, ';' order by binid) from bins b where binid between 46100 and 46199");
    }

    // Meaningful when m_hadSlotting is true; otherwise there was no row to take a value from.
    QString m_slotting;
    bool m_hadSlotting = false;
    // Answers are used in the order they were queued and have to be queued before the click that
    // asks, because the handler runs to its end inside that click. clear() starts a new count, so
    // a later count() covers one step of the test.
    ScopedScriptedMessages messages;
    // Declared before the screen, so that even without the explicit resets the screen would be
    // destroyed first.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmBinMaintenance> screen;
};

QStringList actionTexts(QMenu *menu)
{
    // A separator would appear as an empty text, so the expected lists also state that the menus
    // have none.
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    return texts;
}

// A line of the set-up file: area PF1A, replenishment and decanting off, and the given
// fields (numbered from 1) set.
QString rplLine(const QString &bin, std::initializer_list<std::pair<int, QString>> set = {})
{
    // Fields 6 and 19, the replenishment and decanting flags, start as 0 because the import
    // refuses them when blank. The other fields stay empty, which suits a test that wants one
    // setting at a time.
    QStringList fields;
    for (int i = 0; i < TCRPLSetup::FieldCount; ++i)
        fields << QString();
    fields[0] = QStringLiteral("PF1A");
    fields[1] = bin;
    fields[5] = QStringLiteral("0");
    fields[18] = QStringLiteral("0");
    // Applied last, so a case can override the defaults, even blanking the area with {1, ""}.
    // Field numbers start at 1 and follow the header: {6, "1"} sets fields[5]. A number outside 1
    // to FieldCount would index past the list.
    for (const auto &[field, value] : set)
        fields[field - 1] = value;
    return CsvLine(fields);
}

const QString kNoCubeQuestion = QStringLiteral(
    "The selected item does not have a product cube.  The max quantity for the bin cannot be calculated.  Do you "
    "want to continue without setting the max quantity?");

} // namespace

TEST(BinPickFaceCubes, TheMaximumIsNinetyPercentOfTheBinOverTheProductTruncated)
{
    struct TCase {
        QVariant Bin, Product;
        std::optional<int> Expected;
    };
    // The rule is bin cube x 0.9 / product cube, cut down to a whole number: 1.0 x 0.9 / 0.2 = 4.5
    // gives 4. For 0.3 the result is 3 exactly in decimals, so rounding noise must not turn it
    // into 2. A bin that is too small gives 0 (0.1 x 0.9 / 0.2 = 0.45), which is a real maximum. A
    // missing or zero cube on either side gives no value at all.
    const TCase cases[] = {
        {1.0, 0.2, 4}, {1.0, 0.5, 1}, {1.0, 0.3, 3}, {0.1, 0.2, 0}, {QVariant(), 0.2, std::nullopt},
        {1.0, QVariant(), std::nullopt}, {0.0, 0.2, std::nullopt}, {1.0, 0.0, std::nullopt},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TCBinMaintenance::MaxQtyFromCubes(c.Bin, c.Product), c.Expected)
            << c.Bin.toString().toStdString() << " / " << c.Product.toString().toStdString();
}

TEST_F(BinPickFacesTest, TheTabsHoldTheirControlsAndThePopupItsItems)
{
    open();
    EXPECT_EQ(actionTexts(screen->ppBins()),
              (QStringList{"Unassign bin", "Unassign all bins", "Export RPL Setup", "Import RPL Setup",
                           "Print bin contents", "Edit reference", "Remove reference"}));
    EXPECT_EQ(screen->PopupItem("miUnassignBin")->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(actionTexts(screen->PickFaces()->ppAssign()), (QStringList{"Assign to selected bin", "Auto-assign selection"}));
    EXPECT_EQ(screen->PickFaces()->AssignPopupItem("miAssignToSelectedBin")->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_EQ(screen->PickFaces()->AssignPopupItem("miAutoAssignSelection")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    // Filled on opening.
    EXPECT_EQ(screen->PickFaces()->cmbDepartments()->itemText(0), "[all]");
    // Index 0 is taken by "[all]", so a real entry is at 1 or later. The exact position is left
    // open because the database may hold other departments.
    EXPECT_GE(screen->PickFaces()->cmbDepartments()->findText("PFD - PF department"), 1);
    EXPECT_EQ(screen->PickFaces()->cmbSearchClients()->itemText(0), "[all]");
    EXPECT_GE(screen->PickFaces()->cmbSearchClients()->findText("PF client one"), 1);
    // The user is linked to PFC1 alone, so the other client must not be offered for searching.
    EXPECT_EQ(screen->PickFaces()->cmbSearchClients()->findText("PF client two"), -1);

    QStringList titles;
    for (int i = 0; i < screen->PickFaces()->grdAssign()->ColumnCount(); ++i)
        titles << screen->PickFaces()->grdAssign()->Columns(i).Title();
    EXPECT_EQ(titles, (QStringList{"Client", "Customer", "ItemAtt1", "ItemAtt2", "Department", "Style",
                                   "Style description", "Colour", "Size", "SKU", "Product cube", "Assigned bin"}));
    // The column exists from the start, hence its title in the list above, but stays hidden until
    // the search is asked to show assigned bins.
    EXPECT_FALSE(screen->PickFaces()->grdAssign()->FindColumn("BINNO")->Visible());
    EXPECT_EQ(screen->PickFaces()->edtDecantBuffer()->maximum(), 1000);
    EXPECT_EQ(screen->PickFaces()->btnSearch()->text(), "&Search");

    // Nothing listed: the popups' items that need rows are off.
    screen->ppBinsPopup();
    // The popup handlers are called directly, without opening a menu. They set which items are
    // enabled from the current lists.
    screen->PickFaces()->ppAssignPopup();
    EXPECT_FALSE(screen->PopupItem("miUnassignBin")->isEnabled());
    EXPECT_FALSE(screen->PickFaces()->AssignPopupItem("miAssignToSelectedBin")->isEnabled());
    // Importing takes its bins from the file, so it does not depend on a bin being listed.
    EXPECT_TRUE(screen->PopupItem("mnuImportRPLSetup")->isEnabled());
}

TEST_F(BinPickFacesTest, TheItemSearchKeepsToTheUsersClientsAndItsConditions)
{
    testdb::exec("update bins set rplitemid = 46061 where binid = 46104");
    open();
    struct TCase {
        const char *Name;
        std::function<void()> Set;
        QStringList Expected;
    };
    // Each case fills at least two criteria, so that the warning for a broad search stays away;
    // the count after the loop checks this. An ASSERT inside one of these lambdas leaves the
    // lambda alone.
    const TCase cases[] = {
        // "[all]": the other client's PF-9 stays out.
        {"all clients", [this] {
             // "X" and "Red" match PF-1, PF-2 and the other client's PF-9. PF-2 (size L) is
             // expected before PF-1 (size M), so the list is ordered neither by SKU nor by the
             // ascending sizesort values 2 and 3.
             screen->PickFaces()->SearchEdit("edtSearchItemAtt2")->setText("X");
             screen->PickFaces()->SearchEdit("edtSearchColourDesc")->setText("Red");
         }, {"PF-2", "PF-1"}},
        {"department", [this] {
             screen->PickFaces()->SearchEdit("edtSearchItemAtt2")->setText("X");
             ASSERT_TRUE(SelectComboKey(screen->PickFaces()->cmbDepartments(), "PFE"));
         }, {"PF-3"}},
        {"style and size", [this] {
             // The blanks around the style number must not keep it from matching. PF-1 and PF-2
             // share the style, and size M leaves PF-1.
             screen->PickFaces()->SearchEdit("edtSearchStyleNo")->setText(" PFS1 ");
             screen->PickFaces()->SearchEdit("edtSearchSizeDesc")->setText("M");
         }, {"PF-1"}},
        {"attribute", [this] {
             screen->PickFaces()->SearchEdit("edtSearchItemAtt1")->setText("B");
             screen->PickFaces()->SearchEdit("edtSearchItemAtt2")->setText("X");
         }, {"PF-4"}},
    };
    // Resets the text fields used here and the department, but not the client combo. No case sets
    // a client; searchItem() does so later, after the last reset.
    auto clearSearch = [this] {
        for (const char *name : {"edtSearchItemAtt1", "edtSearchItemAtt2", "edtSearchStyleNo", "edtSearchSizeDesc",
                                 "edtSearchColourDesc", "edtSearchSKUNo"})
            screen->PickFaces()->SearchEdit(name)->clear();
        screen->PickFaces()->cmbDepartments()->setCurrentIndex(0);
    };
    for (const TCase &c : cases) {
        clearSearch();
        c.Set();
        screen->PickFaces()->SearchClick();
        EXPECT_EQ(itemsFound(), c.Expected) << c.Name;
    }
    EXPECT_EQ(messages->count(), 0) << str(messages->last());

    // One criterion asks first.
    clearSearch();
    screen->PickFaces()->SearchEdit("edtSearchSKUNo")->setText("PF-9");
    // A Yes lets the search run. It still finds nothing, because PF-9 belongs to a client the user
    // is not linked to, even when its SKU is typed in full.
    messages->answer(mrYes);
    screen->PickFaces()->SearchClick();
    EXPECT_TRUE(messages->last().startsWith("Your current search selection may cause long load times."));
    EXPECT_TRUE(itemsFound().isEmpty());

    // The assigned bin, on request.
    clearSearch();
    // Ticked before the search, so that the query that follows brings the assigned bin along. PF-1
    // was given to PFB04 at the top of the test.
    screen->PickFaces()->chkDisplayAssignedBin()->setChecked(true);
    searchItem("PF-1");
    EXPECT_EQ(screen->PickFaces()->dtAssign()->FieldByName("BINNO").AsString(), "PFB04");
    EXPECT_TRUE(screen->PickFaces()->grdAssign()->FindColumn("BINNO")->Visible());
    EXPECT_EQ(screen->PickFaces()->dtAssign()->FieldByName("DEPARTMENTDESC").AsString(), "PF department");

    // Assigning needs both lists.
    screen->PickFaces()->ppAssignPopup();
    // Items are listed but no bins yet, so there is no target to assign to.
    EXPECT_FALSE(screen->PickFaces()->AssignPopupItem("miAssignToSelectedBin")->isEnabled());
    searchBins();
    // There is no second ppAssignPopup() call here, so the enabled state has to be right as soon
    // as the bins are listed.
    EXPECT_TRUE(screen->PickFaces()->AssignPopupItem("miAssignToSelectedBin")->isEnabled());
    EXPECT_TRUE(screen->PickFaces()->AssignPopupItem("miAutoAssignSelection")->isEnabled());
}

TEST_F(BinPickFacesTest, AssignSetsTheMaximumFromTheBinAndProductCubes)
{
    open();
    searchBins();
    struct TCase {
        const char *SKU;
        const char *Bin;
        int BinID;
        const char *Stored; // item/maximum
    };
    const TCase cases[] = {
        {"PF-1", "PFB01", 46101, "46061/4"},    // 1.0 x 0.9 / 0.2 = 4.5
        {"PF-2", "PFB02", 46102, "46062/1"},    // 1.0 x 0.9 / 0.5 = 1.8
        {"PF-4", "PFB03", 46103, "46064/NULL"}, // the bin has no dimension
    };
    for (const TCase &c : cases) {
        searchItem(c.SKU);
        gotoBin(c.Bin);
        screen->PickFaces()->AssignClick();
        EXPECT_EQ(messages->count(), 0) << c.SKU << ": " << str(messages->last());
        // The three parts are item, maximum and user, e.g. 46061/4/46901. Without coalesce the
        // NULL maximum of PFB03 would turn the whole text into NULL.
        EXPECT_EQ(binRow(c.BinID, "rplitemid || '/' || coalesce(rplmaxqty::text, 'NULL') || '/' || modifieduid"),
                  QString(c.Stored) + "/46901");
        // The list is read again and the bin stays current.
        EXPECT_EQ(screen->dtBins()->FieldByName("BINNO").AsString(), c.Bin);
        // The SKU is read from the bin list and not from the database, so it proves that the list
        // was refreshed after the write.
        EXPECT_EQ(screen->dtBins()->FieldByName("SKUNO").AsString(), c.SKU);
    }
    // One history row per assignment, in the order of the clicks, and none extra for the bin
    // without a maximum.
    EXPECT_EQ(history(), "PFB01=Item assigned,PFB02=Item assigned,PFB03=Item assigned");

    // An item without a product cube asks first.
    searchItem("PF-3");
    gotoBin("PFB04");
    // PFB04 has a dimension, so the missing product cube is what prevents a maximum here. No
    // leaves the bin untouched, while Yes assigns the item with a NULL maximum.
    messages->answer(mrNo);
    screen->PickFaces()->AssignClick();
    EXPECT_EQ(messages->last(), kNoCubeQuestion);
    EXPECT_EQ(binRow(46104, "coalesce(rplitemid, 0)"), "0");
    messages->answer(mrYes);
    screen->PickFaces()->AssignClick();
    EXPECT_EQ(binRow(46104, "rplitemid || '/' || coalesce(rplmaxqty::text, 'NULL')"), "46063/NULL");
    // Two clicks and two messages: the cube question is the single thing asked each time, and a
    // successful assignment shows nothing.
    EXPECT_EQ(messages->count(), 2);
    // A handler has to end its transaction on each path, as the screen goes on using the same
    // connection for its next write.
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(BinPickFacesTest, AssignRefusesBinsInUseAndAsksBeforeOverwritingOrDoubling)
{
    // PFB05: a line of PF-1 first, then 1,234 of PF-2. PFB06: 3 of PF-4.
    stock(46205, 46105, {{46061, 5}, {46062, 1234}}, 46305);
    stock(46206, 46106, {{46064, 3}}, 46310);
    open();
    searchBins();

    // PFB05 holds 5 of PF-1 and 1,234 of PF-2. The message counts the stock that differs, so 1,234
    // and not 1,239. As PF-1 has the first line, looking at that line alone would miss the
    // conflict.
    searchItem("PF-1");
    gotoBin("PFB05");
    screen->PickFaces()->AssignClick();
    EXPECT_EQ(messages->last(), "The selected bin contains 1,234 unit(s) of stock that differs from the selected "
                                "item.  Cannot assign this item to the bin while the bin is in use.");
    EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtInformation);
    EXPECT_EQ(binRow(46105, "coalesce(rplitemid, 0)"), "0");

    // Stock of the same item is no obstacle.
    searchItem("PF-4");
    gotoBin("PFB06");
    messages->clear();
    screen->PickFaces()->AssignClick();
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    EXPECT_EQ(binRow(46106, "rplitemid"), "46064");

    // A pick face holding stock must be unassigned first.
    searchItem("PF-2");
    // PFB06 now has PF-4 assigned and still holds 3 of it. PF-2 also differs from that stock, yet
    // the message is about unassigning first, so the check for an existing assignment comes before
    // the comparison of stock.
    gotoBin("PFB06");
    screen->PickFaces()->AssignClick();
    EXPECT_EQ(messages->last(), "Bin 'PFB06' already has a RPL item assigned and contains stock.  Please unassign "
                                "this bin first.");

    // A pick face without stock may be overwritten; the item's other bin is not asked about then.
    testdb::exec("update bins set rplitemid = 46061 where binid = 46101");
    // PF-2 is still the listed item, and giving it PFB02 would be reason for the question about a
    // second bin. Overwriting PFB01 must skip that question. The search afterwards is needed
    // because these updates bypass the screen.
    testdb::exec("update bins set rplitemid = 46062 where binid = 46102");
    searchBins();
    gotoBin("PFB01");
    messages->clear();
    messages->answer(mrNo);
    screen->PickFaces()->AssignClick();
    EXPECT_EQ(messages->last(), "Bin 'PFB01' already has a RPL item assigned but contains no stock. Overwrite with new "
                                "RPL item?");
    EXPECT_EQ(binRow(46101, "rplitemid"), "46061");
    messages->answer(mrYes);
    screen->PickFaces()->AssignClick();
    // One question for the No and one for the Yes, so the overwrite was not followed by a second
    // question.
    EXPECT_EQ(messages->count(), 2);
    EXPECT_EQ(binRow(46101, "rplitemid"), "46062");

    // An item assigned elsewhere: the first such bin is named.
    gotoBin("PFB04");
    messages->clear();
    messages->answer(mrNo);
    screen->PickFaces()->AssignClick();
    ASSERT_EQ(messages->count(), 1);
    // PF-2 is in PFB01 and PFB02 by now. Both names begin with PFB0, so this holds whichever of
    // the two is reported.
    EXPECT_TRUE(messages->last().startsWith("This item is already assigned to bin 'PFB0"));
    EXPECT_TRUE(messages->last().endsWith("' in area 'PF1A'\nAssign the item to this bin as well?"))
        << str(messages->last());
    EXPECT_EQ(binRow(46104, "coalesce(rplitemid, 0)"), "0");

    // Without a bin listed.
    screen->Filter("edtPUBinNo")->setText("PFNONE");
    searchBins();
    messages->clear();
    screen->PickFaces()->AssignClick();
    EXPECT_EQ(messages->last(), "Please select a bin first.");
}

TEST_F(BinPickFacesTest, AssignIsRefusedBySlottingAndChangesNothing)
{
    slottingOn();
    refuseAtBin(46104);
    open();
    searchBins();
    searchItem("PF-1");
    gotoBin("PFB04");
    screen->PickFaces()->AssignClick();
    // A single message: the refusal comes without a question before it.
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "Slotting rules does not allow the selected item into the selected bin");
    EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtError);
    EXPECT_EQ(binRow(46104, "coalesce(rplitemid, 0)"), "0");
    EXPECT_EQ(history(), "");
    EXPECT_FALSE(dm->dbMain().InTransaction());
    // Another bin takes it.
    gotoBin("PFB05");
    // The rule is tied to PFB04 by its id, so the same item goes into PFB05 with slotting still
    // on.
    screen->PickFaces()->AssignClick();
    EXPECT_EQ(binRow(46105, "rplitemid"), "46061");
}

TEST_F(BinPickFacesTest, AutoAssignFillsTheFreeBinsFromTheCurrentOneInNumberOrder)
{
    // After PFB05 only PFB05 itself and PFX01 (another building) are free; PF-2 has a bin.
    testdb::exec("update bins set rplitemid = 46069 where binid = 46106");
    // PFB06 is blocked with the other client's PF-9, and PF-2 gets a bin so that it counts as
    // already assigned. The search for free bins is not limited to the listed area, so the
    // expected figures rely on the database having no other free bins with numbers after PFB05.
    testdb::exec("update bins set rplitemid = 46062 where binid = 46102");
    open();
    searchBins();
    screen->PickFaces()->cmbSearchClients()->setCurrentText("PF client one");
    screen->PickFaces()->cmbSearchClients()->Change();
    // Department PFD leaves out PF-3, which has no product cube, so the listed items all have one.
    ASSERT_TRUE(SelectComboKey(screen->PickFaces()->cmbDepartments(), "PFD"));
    screen->PickFaces()->SearchClick();
    // The list order decides which item gets the first free bin, so it is checked before anything
    // is assigned.
    ASSERT_EQ(itemsFound(), (QStringList{"PF-2", "PF-1", "PF-4"}));
    gotoBin("PFB05");

    messages->answer(mrNo);
    screen->PickFaces()->AutoAssignClick();
    // The count covers the whole list, including PF-2 which needs no bin. Despite the word
    // 'greater', the current bin itself takes part, as the result below shows.
    EXPECT_EQ(messages->last(), "Auto-assign 3 item(s) to bins with a name 'greater' than 'PFB05'?");
    EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtInformation);
    EXPECT_EQ(messages->shown().last().buttons, TMsgDlgButtons::mbYesNo);
    EXPECT_EQ(history(), "");

    messages->clear();
    messages->answer(mrYes);
    // PF-2 is skipped because it has PFB02. PF-1 takes PFB05, the start bin. PFB06 is occupied, so
    // PF-4 goes on to PFX01 in another building, which is not even listed on the screen.
    screen->PickFaces()->AutoAssignClick();
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->last(), "Done\n\n1 bins already assigned\n2 bins assigned now\n0 bins needed - NOT ASSIGNED");
    // PFB05 gets a maximum of 4 from the cubes. PFX01 has no dimension, so its maximum stays NULL,
    // and auto-assigning asks nothing about that: the two messages were the question and the
    // summary.
    EXPECT_EQ(binRow(46105, "rplitemid || '/' || rplmaxqty"), "46061/4");
    EXPECT_EQ(binRow(46109, "rplitemid || '/' || coalesce(rplmaxqty::text, 'NULL')"), "46064/NULL");
    EXPECT_EQ(binRow(46104, "coalesce(rplitemid, 0)"), "0"); // before the start bin
    EXPECT_EQ(history(), "PFB05=Item assigned,PFX01=Item assigned");

    // Nothing free any more: counted as not assigned.
    testdb::exec("update bins set rplitemid = null where binid in (46105, 46109)");
    // With PF-9 in PFX01, PFB05 is the one free bin left. PF-2 counts as assigned, PF-1 gets PFB05
    // and nothing remains for PF-4, which gives 1, 1 and 1.
    testdb::exec("update bins set rplitemid = 46069 where binid = 46109");
    searchBins();
    gotoBin("PFB05");
    messages->clear();
    messages->answer(mrYes);
    screen->PickFaces()->AutoAssignClick();
    EXPECT_EQ(messages->last(), "Done\n\n1 bins already assigned\n1 bins assigned now\n1 bins needed - NOT ASSIGNED");
}

TEST_F(BinPickFacesTest, AutoAssignStopsAtTheFirstSlottingRefusalAndKeepsNothing)
{
    slottingOn();
    refuseAtBin(46105);
    open();
    // PF-1 into PFB04 first, then PF-4 refused at PFB05.
    TCBinMaintenance bins(*gCore, *screen->WriteQuery());
    // Called without the screen, so the refusal arrives as an exception whose text failureOf()
    // returns. The rule is on the second bin on purpose: PF-1 has already been written to PFB04 by
    // the time PF-4 is refused.
    EXPECT_EQ(failureOf([&] { bins.AutoAssign({46061, 46064}, "PFB04"); }),
              "Slotting rules does not allow SKU PF-4 into bin PFB05");
    // No bin keeps an item, so the write to PFB04 was rolled back together with the refused one.
    // The run succeeds or fails as a whole.
    EXPECT_EQ(Int("select count(*) from bins where binid between 46100 and 46199 and rplitemid is not null"), 0);
    EXPECT_EQ(history(), "");
    EXPECT_FALSE(dm->dbMain().InTransaction());

    // Through the screen the refusal is shown as an error.
    searchBins();
    searchItem("PF-1");
    gotoBin("PFB05");
    // The Yes is for the auto-assign question; the refusal comes afterwards, so the last message
    // is the error.
    messages->answer(mrYes);
    screen->PickFaces()->AutoAssignClick();
    EXPECT_EQ(messages->last(), "Slotting rules does not allow SKU PF-1 into bin PFB05");
    EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtError);
    EXPECT_EQ(history(), "");
}

TEST_F(BinPickFacesTest, UnassignAllSkipsBinsWithStockOrRoutesAndClearsButKeepsTheFlagAndQuantity)
{
    // Every column that the clearing touches gets a value first, and so do the ones that must
    // survive it. Otherwise an empty column afterwards would prove nothing.
    testdb::exec("update bins set rplitemid = 46061, rplenabled = 1, rplitemqty = 24, rplitemdimid = 46022, "
                 "rplmaxqty = 4, rplroqty = 2, rplsourceareanolist = 'PF1R', rplsourceareaidlist = '46012', "
                 "decantenabled = 1, decantbuffer = 50, ignoreonceoffrplqty = 1, rpllastcheck = now(), "
                 "rplsohqty = 3, rplwipqty = 1, rplroutedqty = 2, rplshortqty = 1, rpllastrouteno = 9 "
                 "where binid = 46101");
    testdb::exec("update bins set rplitemid = 46062 where binid = 46102");
    testdb::exec("update bins set rplitemid = 46064 where binid = 46103");
    stock(46202, 46102, {{46062, 2}}, 46302);
    // A unit elsewhere on its way to PFB03.
    stock(46209, 46109, {{46064, 6}}, 46309);
    // PFB03 is empty, but the unit standing in PFX01 has a route to it. Such a bin has to keep its
    // item although it holds no stock.
    testdb::exec("insert into huroute (routeid, routetypeid, huid, buildingid, areaid, binid, createuid) values "
                 "(46401, 201, 46209, 46001, 46011, 46103, 0)");
    open();
    searchBins();
    messages->answer(mrYes);
    messages->answer(mrYes);
    screen->PopupItem("miUnassignAllBins")->trigger();
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->shown()[0].text, "Continue and unassign all bins that do not contain any stock?");
    EXPECT_EQ(messages->shown()[1].text, "Clear the replenishment settings as well?");
    // PFB04 to PFB06 had no item and are logged all the same: a bin is passed over because of
    // stock or a route, not because it has nothing assigned. PFB02 and PFB03 are missing for those
    // two reasons.
    EXPECT_EQ(history(), "PFB01=Item unassigned,PFB04=Item unassigned,PFB05=Item unassigned,PFB06=Item unassigned");
    EXPECT_EQ(binRow(46102, "rplitemid"), "46062");
    EXPECT_EQ(binRow(46103, "rplitemid"), "46064");
    // concat_ws drops NULL parts, so an empty text means that these columns were all cleared to
    // NULL. Empty strings in several of them would leave slashes behind.
    EXPECT_EQ(binRow(46101,
                     "concat_ws('/', rplitemid, rplitemdimid, rplmaxqty, rplroqty, rplsourceareanolist, "
                     "rplsourceareaidlist, decantbuffer, rpllastcheck, rplsohqty, rplwipqty, rplroutedqty, "
                     "rpllastrouteno, rplshortqty)"),
              "");
    // Enabled flags, item quantity and the once-off flag are not part of the clearing. The values
    // are those set at the top, with the user stamped by this run.
    EXPECT_EQ(binRow(46101, "concat_ws('/', rplenabled, rplitemqty, decantenabled, ignoreonceoffrplqty, modifieduid)"),
              "1/24/1/1/46901");
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(BinPickFacesTest, UnassignOneBinAsksAndReportsWhyItCannot)
{
    testdb::exec("update bins set rplitemid = 46061, rplmaxqty = 4 where binid = 46101");
    testdb::exec("update bins set rplitemid = 46062 where binid = 46102");
    stock(46202, 46102, {{46062, 2}}, 46302);
    // 1,500 units of PF-1 being decanted elsewhere.
    stock(46209, 46109, {{46061, 1500}}, 46309, 1072);
    open();
    searchBins();
    gotoBin("PFB04");
    screen->ppBinsPopup();
    EXPECT_FALSE(screen->PopupItem("miUnassignBin")->isEnabled()); // no item
    // The state follows the current bin, so the handler is called again after moving to a bin with
    // an item.
    gotoBin("PFB01");
    screen->ppBinsPopup();
    ASSERT_TRUE(screen->PopupItem("miUnassignBin")->isEnabled());

    const QString decanting = QStringLiteral("Decanting tasks totalling 1,500 units exist for this RPL Item.\n\n"
                                             "Are you sure you want to continue and unassign this bin?");
    // No comes first and must leave the bin as it was, otherwise the second round could not ask
    // the same three questions again. The decanted units stand in PFX01, so PFB01 itself has no
    // stock and the tasks lead to a question and not to a refusal.
    for (TModalResult answer : {mrNo, mrYes}) {
        messages->clear();
        messages->answer(mrYes);
        messages->answer(mrNo); // keep the settings
        messages->answer(answer);
        screen->PickFaces()->UnassignBinClick();
        ASSERT_EQ(messages->count(), 3);
        EXPECT_EQ(messages->shown()[0].text, "Unassign bin PFB01?");
        EXPECT_EQ(messages->shown()[1].text, "Clear the replenishment settings as well?");
        EXPECT_EQ(messages->shown()[2].text, decanting);
    }
    // The item is gone but the maximum of 4 remains, because the question about the settings was
    // answered with No.
    EXPECT_EQ(binRow(46101, "coalesce(rplitemid, 0) || '/' || rplmaxqty"), "0/4");
    // One row for two rounds: the round ended with No wrote no history.
    EXPECT_EQ(history(), "PFB01=Item unassigned");

    gotoBin("PFB02");
    messages->clear();
    // Two answers are enough. The third message is an error, raised after both questions, because
    // PFB02 still holds 2 units.
    messages->answer(mrYes);
    messages->answer(mrYes);
    screen->PickFaces()->UnassignBinClick();
    ASSERT_EQ(messages->count(), 3);
    EXPECT_EQ(messages->last(), "UnassignBin: The bin cannot be unassigned - it still contains stock.");
    EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtError);
    EXPECT_EQ(binRow(46102, "rplitemid"), "46062");
    EXPECT_FALSE(dm->dbMain().InTransaction());

    // A route to the bin refuses it the same way.
    testdb::exec("insert into huroute (routeid, routetypeid, huid, buildingid, binid, createuid) values "
                 "(46402, 201, 46209, 46001, 46101, 0)");
    // PFB01 lost its item above and needs one again. The direct call then shows that a route to an
    // empty bin is refused by the service itself and not by the screen.
    testdb::exec("update bins set rplitemid = 46064 where binid = 46101");
    EXPECT_EQ(failureOf([&] { TCBinMaintenance(*gCore, *screen->WriteQuery()).UnassignOne(46101, 46064, false); }),
              "UnassignBin: The bin cannot be unassigned - it is the destination of a movement job that has already "
              "been created.");
}

TEST_F(BinPickFacesTest, ReplenishmentUpdateChecksTheSettingsBeforeWriting)
{
    testdb::exec("update bins set rplitemid = 46061 where binid = 46101");
    open();
    searchBins();
    gotoBin("PFB01");
    screen->pctrlMain()->setCurrentIndex(TfrmBinMaintenance::tabReplenishment);
    // The button stays off until a setting is edited. The two disabled fields below depend on
    // their own check boxes, which are clear because the bin has no dimension and no quantity
    // stored.
    EXPECT_FALSE(screen->PickFaces()->btnUpdateRPLSettings()->isEnabled());
    EXPECT_EQ(screen->PickFaces()->cmbRPLItemDim()->currentText(), "[none]");
    EXPECT_FALSE(screen->PickFaces()->cmbRPLItemDim()->isEnabled());
    EXPECT_FALSE(screen->PickFaces()->edtRPLItemQty()->isEnabled());

    struct TCase {
        const char *Name;
        std::function<void()> Set;
        const char *Message;
    };
    // Each case starts from the valid pair of maximum 10 and re-order 4 and breaks one thing. The
    // first overrides the pair with 5 and 6; the second fails because PFB01 has no source areas to
    // load.
    const TCase cases[] = {
        {"re-order above maximum", [this] {
             screen->PickFaces()->edtRPLMaxQty()->setValue(5);
             screen->PickFaces()->edtRPLROQty()->setValue(6);
         }, "The re-order quantity cannot be more than the maximum quantity"},
        {"no source areas", [this] { screen->PickFaces()->chkRPLEnabled()->setChecked(true); },
         "The replenishment source areas cannot be blank"},
        {"no dimension", [this] {
             screen->PickFaces()->chkRPLItemDim()->setChecked(true);
             screen->PickFaces()->edtRPLSourceAreas()->setText("PF1R");
         }, "RPL source dimension cannot be blank"},
        {"no quantity", [this] { screen->PickFaces()->chkRPLItemQty()->setChecked(true); },
         "RPL source quantity cannot be zero or less"},
        {"unknown areas", [this] { screen->PickFaces()->edtRPLSourceAreas()->setText("NOPE1,NOPE2"); },
         "Invalid source locations"},
    };
    for (const TCase &c : cases) {
        // Loads the stored settings into the fields again, which throws away what the previous
        // case typed. Without it the cases would add up and an earlier mistake could be reported
        // instead.
        screen->ShowBinDetail();
        screen->PickFaces()->edtRPLMaxQty()->setValue(10);
        screen->PickFaces()->edtRPLROQty()->setValue(4);
        c.Set();
        EXPECT_TRUE(screen->PickFaces()->btnUpdateRPLSettings()->isEnabled()) << c.Name;
        messages->clear();
        screen->PickFaces()->btnUpdateRPLSettings()->click();
        EXPECT_EQ(messages->last(), c.Message) << c.Name;
        // value(0) returns a default entry if no message was shown, so a missing message fails the
        // check without indexing an empty list.
        EXPECT_EQ(messages->shown().value(0).type, TMsgDlgType::mtError) << c.Name;
    }
    // The typed 10 and 4 would show up here had a refused update stored them. NULL parts are
    // skipped, leaving the flag alone.
    EXPECT_EQ(binRow(46101, "concat_ws('/', rplenabled, rplmaxqty, rplroqty)"), "0");
    EXPECT_EQ(history(), "");

    // The dimension combo offers the item's ratios when opened.
    screen->ShowBinDetail();
    screen->PickFaces()->chkRPLItemDim()->setChecked(true);
    EXPECT_TRUE(screen->PickFaces()->cmbRPLItemDim()->isEnabled());
    // The ratios are loaded when the list drops down, so it is opened and closed once before its
    // entries are counted.
    screen->PickFaces()->cmbRPLItemDim()->showPopup();
    screen->PickFaces()->cmbRPLItemDim()->hidePopup();
    ASSERT_EQ(screen->PickFaces()->cmbRPLItemDim()->count(), 2);
    EXPECT_EQ(screen->PickFaces()->cmbRPLItemDim()->itemText(0), "PFBOX (600x400x300) - 48");
    EXPECT_EQ(screen->PickFaces()->cmbRPLItemDim()->itemText(1), "PFCTN (400x300x200) - 24");
    // Index 1 is PFCTN with 24 units, the same number that is entered below as the item quantity.
    screen->PickFaces()->cmbRPLItemDim()->setCurrentIndex(1);
    screen->PickFaces()->chkRPLEnabled()->setChecked(true);
    screen->PickFaces()->edtRPLMaxQty()->setValue(10);
    screen->PickFaces()->edtRPLROQty()->setValue(4);
    // Numbers of no area are dropped; the others' ids in list order.
    screen->PickFaces()->edtRPLSourceAreas()->setText(" PF1S, NOPE,PF1R ");
    screen->PickFaces()->chkRPLItemQty()->setChecked(true);
    screen->PickFaces()->edtRPLItemQty()->setValue(24);
    screen->PickFaces()->chkIgnoreOnceOffRPLQty()->setChecked(true);
    messages->clear();
    screen->PickFaces()->btnUpdateRPLSettings()->click();
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    // The area text keeps its inner blank and the unknown NOPE and loses the outer blanks. The id
    // list has just the two areas that exist, PF1S as 46013 before PF1R as 46012, in the order
    // typed.
    EXPECT_EQ(binRow(46101,
                     "concat_ws('/', rplenabled, rplmaxqty, rplroqty, rplsourceareanolist, rplsourceareaidlist, "
                     "rplitemdimid, rplitemqty, ignoreonceoffrplqty, modifieduid)"),
              "1/10/4/PF1S, NOPE,PF1R/46013,46012/46022/24/1/46901");
    EXPECT_EQ(history(), "PFB01=RPL Settings updated");
    // Loaded again from the list.
    EXPECT_EQ(screen->PickFaces()->cmbRPLItemDim()->currentText(), "PFCTN");
    EXPECT_TRUE(screen->PickFaces()->chkRPLItemQty()->isChecked());
    EXPECT_FALSE(screen->PickFaces()->btnUpdateRPLSettings()->isEnabled());

    // Cleared boxes store no dimension and no quantity.
    screen->PickFaces()->chkRPLItemDim()->setChecked(false);
    screen->PickFaces()->chkRPLItemQty()->setChecked(false);
    screen->PickFaces()->chkRPLEnabled()->setChecked(false);
    screen->PickFaces()->edtRPLSourceAreas()->clear();
    screen->PickFaces()->UpdateRPLSettingsClick();
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    // The text is "0" without trailing slashes, so dimension, quantity and both area lists were
    // stored as NULL and not as empty strings.
    EXPECT_EQ(binRow(46101, "concat_ws('/', rplenabled, rplitemdimid, rplitemqty, rplsourceareanolist, "
                            "rplsourceareaidlist)"),
              "0");
}

TEST_F(BinPickFacesTest, DecantingNeedsTheSourceDimensionAndQuantity)
{
    // PFB01 has the dimension and the quantity that decanting needs. PFB02 has the dimension but
    // no quantity, so one condition is missing at a time.
    testdb::exec("update bins set rplitemid = 46061, rplitemdimid = 46022, rplitemqty = 24 where binid = 46101");
    testdb::exec("update bins set rplitemid = 46062, rplitemdimid = 46022 where binid = 46102");
    open();
    searchBins();
    gotoBin("PFB02");
    screen->pctrlMain()->setCurrentIndex(TfrmBinMaintenance::tabDecanting);
    // PFB02 was set up without a buffer of its own, and the tab shows 100 for it.
    EXPECT_EQ(screen->PickFaces()->edtDecantBuffer()->value(), 100);
    // Ticking is undone at once while the source quantity is not set.
    screen->PickFaces()->chkDecantEnabled()->setChecked(true);
    EXPECT_FALSE(screen->PickFaces()->chkDecantEnabled()->isChecked());
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(),
              "Please specify \"Only replenish HUs which contains\" in the \"Replenishment settings\" tab first.");
    EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtInformation);
    // As the tick was taken back, nothing counts as edited and there is nothing to save.
    EXPECT_FALSE(screen->PickFaces()->btnUpdateDecantingSettings()->isEnabled());

    gotoBin("PFB01");
    messages->clear();
    screen->PickFaces()->chkDecantEnabled()->setChecked(true);
    screen->PickFaces()->edtDecantBuffer()->setValue(80);
    EXPECT_EQ(messages->count(), 0);
    screen->PickFaces()->btnUpdateDecantingSettings()->click();
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    EXPECT_EQ(binRow(46101, "decantenabled || '/' || decantbuffer || '/' || modifieduid"), "1/80/46901");
    EXPECT_EQ(history(), "PFB01=Decant Settings updated");
    EXPECT_TRUE(screen->PickFaces()->chkDecantEnabled()->isChecked());

    // The service holds to the bin's stored settings.
    TCBinMaintenance bins(*gCore, *screen->WriteQuery());
    // Called without the screen, so the check box that unticks itself plays no part. The same
    // condition has to be enforced where the row is written.
    EXPECT_EQ(failureOf([&] { bins.UpdateDecantSettings(46102, true, 100); }),
              "Please specify \"Only replenish HUs which contains\" in the \"Replenishment settings\" tab first.");
    // Now the quantity is there and the dimension is not, which has to name the other setting.
    testdb::exec("update bins set rplitemdimid = null, rplitemqty = 5 where binid = 46102");
    EXPECT_EQ(failureOf([&] { bins.UpdateDecantSettings(46102, true, 100); }),
              "Please specify \"Only replenish HUs with dimension\" in the \"Replenishment settings\" tab first.");
    // Switching decanting off needs neither setting, and the buffer is stored even so. An empty
    // text from failureOf() means that no exception was thrown.
    EXPECT_EQ(failureOf([&] { bins.UpdateDecantSettings(46102, false, 100); }), "");
    EXPECT_EQ(binRow(46102, "decantenabled || '/' || decantbuffer"), "0/100");
}

TEST_F(BinPickFacesTest, TheAreaPickerSetsTheSourceAreas)
{
    open();
    searchBins();
    gotoBin("PFB01");
    screen->pctrlMain()->setCurrentIndex(TfrmBinMaintenance::tabReplenishment);
    // The text is typed but not saved, so the picker has to take its ticks from the field and not
    // from the bin.
    screen->PickFaces()->edtRPLSourceAreas()->setText("PF1R");
    QString title;
    QStringList ticked;
    // Has to be arranged before the click, because click() does not return while the modal dialog
    // is open. The lambda records what it sees through references, and the checks come after
    // waitForAnswer().
    auto done = answerModalOf<TfrmAreasSelection>([&](TfrmAreasSelection *picker) {
        title = picker->windowTitle();
        TCheckListBox *list = picker->lstAreas();
        for (int i = 0; i < list->Count(); ++i) {
            // The state is read before the tick is set further down, so PF1S does not appear among
            // the boxes that were ticked on opening.
            if (list->item(i)->checkState() == Qt::Checked)
                ticked << list->item(i)->text();
            if (list->item(i)->text().startsWith("PF1S"))
                list->item(i)->setCheckState(Qt::Checked);
        }
        picker->accept();
    });
    screen->PickFaces()->btnSelectLocations()->click();
    waitForAnswer(done);
    EXPECT_EQ(title, "Select RPL source areas");
    ASSERT_EQ(ticked.size(), 1);
    EXPECT_TRUE(ticked[0].startsWith("PF1R"));
    EXPECT_EQ(screen->PickFaces()->edtRPLSourceAreas()->text(), "PF1R,PF1S");
    EXPECT_TRUE(screen->PickFaces()->btnUpdateRPLSettings()->isEnabled());
}

TEST_F(BinPickFacesTest, ExportingAndImportingTheSameFileChangesNothing)
{
    testdb::exec("update bins set bindesc = 'Shelf, top', reference = 'R,1', rplitemid = 46061, rplenabled = 1, "
                 "rplmaxqty = 4, rplroqty = 2, rplsourceareanolist = 'PF1R,PF1S', rplsourceareaidlist = "
                 "'46012,46013', rplitemdimid = 46022, rplitemqty = 24, decantenabled = 1, decantbuffer = 50 "
                 "where binid = 46101");
    // The values are chosen to be hard to carry through a file: a quoted word, a dimension of 0
    // instead of NULL, and a fraction in the buffer. Below, PFB03 gets an empty reference where
    // other bins have NULL. These look alike as blank fields, yet the import must not swap one for
    // the other.
    testdb::exec("update bins set bindesc = 'Say \"hi\"', bindimid = 0, decantbuffer = 12.5 where binid = 46102");
    testdb::exec("update bins set rplitemid = 46063, reference = '' where binid = 46103");
    open();
    searchBins();
    gotoBin("PFB03");
    QTemporaryDir dir;
    const QString file = dir.filePath("rpl.csv");

    // Asked first; No writes nothing.
    bool asked = false;
    // The flag tells a save from an open dialog. It stays false after the No, which shows that the
    // question comes before the file is chosen. The chooser remains set and serves the import
    // below too.
    screen->PickFaces()->SetRPLFileChooser([&](bool save) {
        asked = save;
        return file;
    });
    messages->answer(mrNo);
    screen->PopupItem("ExportRPLSetup")->trigger();
    EXPECT_EQ(messages->last(), "Export RPL setup?");
    EXPECT_FALSE(asked);
    EXPECT_FALSE(QFile::exists(file));
    messages->answer(mrYes);
    screen->PopupItem("ExportRPLSetup")->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(messages->last(), "Bin(s) exported successfully.");
    EXPECT_EQ(screen->dtBins()->FieldByName("BINNO").AsString(), "PFB03"); // the position is kept

    const QStringList lines = TCRPLSetup::ReadLines(file);
    // The header and the six bins of PF1A; the export follows the bins listed on the screen, so
    // PFX01 is not in it.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "Area,Bin,Bin Desc,Reference,Bin Dim,RPL Enabled,RPL Client,RPL Customer,RPL Dep,RPL Style,"
                        "RPL Colour,RPL Size,RPL SKU,RPL Max,RPL Ro,RPL Source Areas,RPL Item Dim,RPL Item Qty,"
                        "Decant Enabled,Decant Buffer, Item Att 1");
    // Fields with a comma are put in quotes. The commas between source areas are written as "|",
    // so that field needs no quotes. Dimension and areas are given by code and not by id.
    EXPECT_EQ(lines[1], "PF1A,PFB01,\"Shelf, top\",\"R,1\",PFBIN,1,PFC1,PFK1,PF department,PFS1,Red,M,PF-1,4,2,"
                        "PF1R|PF1S,PFCTN,24,1,50,A");
    // The dimension of 0 is written as a blank, and quotes inside a field are doubled.
    EXPECT_EQ(lines[2], "PF1A,PFB02,\"Say \"\"hi\"\"\",,,0,,,,,,,,,,,,,0,12.5,");
    EXPECT_EQ(lines[3], "PF1A,PFB03,,,,0,PFC1,PFK1,PF other department,PFS2,Blue,M,PF-3,,,,,,0,,");

    const QString before = snapshot();
    messages->clear();
    screen->PopupItem("mnuImportRPLSetup")->trigger();
    EXPECT_EQ(messages->last(), "Bin(s) updated successfully.");
    // Lines that match the stored bin are not written at all: even the user stamp is unchanged and
    // no history row appears.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(history(), "");
    EXPECT_FALSE(dm->dbMain().InTransaction());

    // "|" in the source areas is read as ",", with both areas' ids.
    QStringList edited = lines;
    // Index 0 is the header, so index 4 is PFB04. The other lines stay as exported.
    edited[4] = rplLine("PFB04", {{5, "PFBIN"}, {6, "1"}, {16, "PF1S|PF1R"}});
    TCRPLSetup::WriteLines(file, edited);
    screen->PickFaces()->ImportRPLSetup(file);
    EXPECT_EQ(binRow(46104, "concat_ws('/', rplenabled, rplsourceareanolist, rplsourceareaidlist, modifieduid)"),
              "1/PF1S,PF1R/46013,46012/46901");
    // One entry although six bins were in the file, so the five unchanged lines were passed over.
    EXPECT_EQ(history(), "PFB04=Updated via Import");
}

// A file of CR line ends imports its rows; one that is not UTF-8 is refused with its row.
TEST_F(BinPickFacesTest, ImportReadsCROnlyFilesAndRefusesTextThatIsNotUTF8)
{
    open();
    QTemporaryDir dir;
    const QString file = dir.filePath("cr.csv");
    const auto write = [&](const QByteArray &bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // The lines are separated by a single carriage return with no line feed. A reader that splits
    // at line feeds would take the whole file for a header and import nothing.
    write((TCRPLSetup::Header + u'\r' + rplLine("PFB01", {{3, "CR one"}}) + u'\r' + rplLine("PFB02", {{3, "CR two"}})
           + u'\r')
              .toUtf8());
    screen->PickFaces()->ImportRPLSetup(file);
    EXPECT_EQ(messages->last(), "Bin(s) updated successfully.");
    EXPECT_EQ(Int("select count(*) from bins where bindesc like 'CR %'"), 2);

    // The bytes FF and FE cannot occur in UTF-8. The message says row 2 because it counts lines of
    // the file including the header, whereas the errors about field values count from the first
    // data line.
    write((TCRPLSetup::Header + QStringLiteral("\r\n")).toUtf8() + QByteArray("PF1A,PFB01,\xff\xfe,\r\n"));
    screen->PickFaces()->ImportRPLSetup(file);
    EXPECT_EQ(messages->last(), "Row 2 of the file is not valid UTF-8 text. Save the file as UTF-8 and import it again.");
    // The earlier description is still there, so nothing from the refused file was stored.
    EXPECT_EQ(Text("select bindesc from bins where binno = 'PFB01'"), "CR one");
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(BinPickFacesTest, AFileWithOneBadLineChangesNothingAndListsIt)
{
    // Ids 46111 to 46122, inside the range that TearDown deletes. The numbers are padded to PFL01
    // to PFL12.
    for (int i = 1; i <= 12; ++i)
        testdb::exec("insert into bins (binid, binno, areaid, statusid) values (" + S(46110 + i) + ", 'PFL" +
                     QString::number(i).rightJustified(2, u'0').toStdString() + "', 46011, 1700)");
    QStringList lines{TCRPLSetup::Header};
    for (int i = 1; i <= 12; ++i)
        lines << rplLine(QStringLiteral("PFL%1").arg(i, 2, 10, QChar(u'0')),
                         {{3, "Changed"}, {6, i == 10 ? "2" : "0"}});
    QTemporaryDir dir;
    const QString file = dir.filePath("bad.csv");
    TCRPLSetup::WriteLines(file, lines);
    open();
    QStringList shown;
    auto done = answerModalOf<TfrmLog>([&](TfrmLog *log) {
        // The lines are copied before the window closes, as the log may be gone by the time the
        // checks run.
        shown = log->Lines();
        log->close();
    });
    screen->PickFaces()->SetRPLFileChooser([&](bool) { return file; });
    screen->PickFaces()->ImportRPLSetupClick();
    waitForAnswer(done);
    // The header is not counted here, so the tenth data line is Row: 10.
    EXPECT_EQ(shown, QStringList{"Row: 10: RPL Enabled must be a 0 (disabled) or a 1 (enabled)"});
    EXPECT_EQ(Int("select count(*) from bins where bindesc = 'Changed'"), 0);
    EXPECT_EQ(history(), "");
    // The refusals go to the log window alone, with no message box beside it and no success
    // message.
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(BinPickFacesTest, EachImportRefusalNamesItsLine)
{
    // PFB01 starts with an item, so the snapshot would show if a refused line had cleared it. The
    // last import of the test relies on it as well.
    testdb::exec("update bins set rplitemid = 46061 where binid = 46101");
    open();
    struct TCase {
        QString Line;
        const char *Error;
    };
    // The field numbers follow the header: 7 client, 8 customer, 13 SKU, 14 maximum, 15 re-order,
    // 16 source areas, 17 dimension, 18 item quantity, 19 decanting, 20 buffer and 21 item
    // attribute 1. Lengths are one over the limit, such as 51 characters for a description of 50.
    // In the ratio case 12 is refused because PF-1 goes 24 to a PFCTN.
    const TCase cases[] = {
        {rplLine("PFB01", {{1, ""}}), "Area cannot be blank"},
        {rplLine(""), "Bin number cannot be blank"},
        {rplLine("PFB01", {{6, ""}}), "RPL Enabled must be a 0 (disabled) or a 1 (enabled)"},
        {rplLine("PFB01", {{19, "x"}}), "Decanting Enabled must be a 0 (disabled) or a 1 (enabled)"},
        {rplLine("PFB01", {{14, "3"}, {15, "4"}}), "The re-order quantity cannot be more than the maximum quantity"},
        {rplLine("PFB01", {{6, "1"}}), "The replenishment source areas cannot be blank"},
        {rplLine("PFB01", {{7, "PFC1"}, {8, "PFK1"}}),
         "To assign a RPL item you need to specify the Client, Customer and SKU number fields"},
        {rplLine("PFB01", {{7, "PFC1"}, {8, "PFK1"}, {13, "PF-1"}, {21, "B"}}),
         "Invalid RPL item - The client, customer, SKU number and item att 1 combination does not exist."},
        // Another client's item is not the user's to assign.
        {rplLine("PFB01", {{7, "PFC2"}, {8, "PFK2"}, {13, "PF-9"}, {21, "A"}}),
         "Invalid RPL item - The client, customer, SKU number and item att 1 combination does not exist."},
        {rplLine("PFB01", {{18, "x"}}), "RPL Item Qty is not a valid number"},
        {rplLine("PFB01", {{18, "0"}, {19, "1"}}), "RPL Item Qty needs to be greater than zero if decanting is enabled"},
        {rplLine("PFB01", {{7, "PFC1"}, {8, "PFK1"}, {13, "PF-2"}, {17, "PFCTN"}, {21, "A"}}),
         "RPL Dim Code PFCTN and SKU PF-2 is not a valid item dimension ratio"},
        {rplLine("PFB01", {{7, "PFC1"}, {8, "PFK1"}, {13, "PF-1"}, {17, "PFCTN"}, {18, "12"}, {21, "A"}}),
         "RPL Item Qty is not the same as the Item Dimension Ratio's quantity"},
        {rplLine("PFB01", {{15, "x"}}), "RO qty is not a valid number"},
        {rplLine("PFB01", {{14, "x"}}), "Max qty is not a valid number"},
        {rplLine("PFB01", {{20, "x"}}), "Decant buffer is not a valid number"},
        {rplLine("PFB01", {{16, QString(501, u'A')}}), "The source area numbers cannot be longer than 500 characters"},
        {rplLine("PFB01", {{16, "NOPE|NADA"}}), "Source area NOPE does not exist"},
        // One area that names none is refused even beside a real one.
        {rplLine("PFB01", {{16, "PF1R|NADA"}}), "Source area NADA does not exist"},
        {rplLine("PFB01", {{14, "-1"}}), "Max qty cannot be negative"},
        {rplLine("PFB01", {{14, "5"}, {15, "-2"}}), "RO qty cannot be negative"},
        {rplLine("PFB01", {{3, QString(51, u'd')}}), "Bin description cannot be longer than 50 characters"},
        {rplLine("PFB01", {{4, QString(31, u'r')}}), "Reference cannot be longer than 30 characters"},
        {rplLine("PFNONE"), "Bin does not exist"},
    };
    const QString before = snapshot();
    for (const TCase &c : cases) {
        // A new importer per case, so no error is carried over. Refusals come back as a list and
        // are not thrown, and a list of one entry also shows that a line reports a single error.
        const QStringList errors = TCRPLSetup(*gCore, *screen->WriteQuery()).Import({TCRPLSetup::Header, c.Line});
        EXPECT_EQ(errors, QStringList{QStringLiteral("Row: 1: ") + c.Error}) << str(c.Line);
    }
    EXPECT_EQ(snapshot(), before);

    // The right item with its ratio's quantity passes; without client, customer and SKU
    // the bin gets no item.
    EXPECT_EQ(TCRPLSetup(*gCore, *screen->WriteQuery())
                  .Import({TCRPLSetup::Header,
                           rplLine("PFB02", {{7, "PFC1"}, {8, "PFK1"}, {9, "x"}, {10, "x"}, {11, "x"}, {12, "x"},
                                             {13, "PF-1"}, {17, "PFCTN"}, {18, "24"}, {19, "1"}, {21, "A"}}),
                           rplLine("PFB01")}),
              QStringList());
    // Fields 9 to 12 held "x" for department, style, colour and size, and the line passed, so they
    // do not help to identify the item. Quantity 24 equals the PFCTN ratio of PF-1.
    EXPECT_EQ(binRow(46102, "concat_ws('/', rplitemid, rplitemdimid, rplitemqty, decantenabled)"), "46061/46022/24/1");
    // PFB01 had PF-1 before. A line with client, customer and SKU all blank therefore removes the
    // item and does not mean "leave as is".
    EXPECT_EQ(binRow(46101, "coalesce(rplitemid, 0)"), "0");
    EXPECT_EQ(history(), "PFB02=Updated via Import,PFB01=Updated via Import");

    // A pick face of another client's item is neither changed nor cleared.
    testdb::exec("update bins set rplitemid = 46069 where binid = 46103");
    // Read after the item was set, so the comparison below covers both the item and the
    // description that the line tries to change.
    const QString theirs = binRow(46103, "concat_ws('/', rplitemid, bindesc)");
    EXPECT_EQ(TCRPLSetup(*gCore, *screen->WriteQuery()).Import({TCRPLSetup::Header, rplLine("PFB03", {{3, "Mine"}})}),
              QStringList{"Row: 1: Bin PFB03 is a pick face of another client"});
    EXPECT_EQ(binRow(46103, "concat_ws('/', rplitemid, bindesc)"), theirs);
    testdb::exec("update bins set rplitemid = null where binid = 46103");
}
