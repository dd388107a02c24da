/*
 * Drives the pick unit maintenance screen, its add/edit dialog and its number sequence dialog
 * against a real test database, calling their handlers directly. The screen tests share four pick
 * units and one granted client, set up anew for each test, and then read results from the shown
 * queries, the recorded messages or the tables. A typical test fills controls, runs a handler and
 * compares the message text before it checks what was written. Replies to questions are queued
 * before the handler that asks them, because the handler does not return until it has its answer.
 */
#include <gtest/gtest.h>

#include "core/widgets/uJHComboBox.h"
#include "inventory/pickunits/uPickUnits.h"
#include "inventory/pickunits/ufrmEditPickUnit.h"
#include "inventory/pickunits/ufrmNewPickHUSequence.h"
#include "inventory/pickunits/ufrmPUMaintenance.h"
#include "pickunitfixture.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <map>

namespace {

using stockfixture::num;
using stockfixture::scalarInt;

// An item has no client of its own in this query: it is reached through the item's customer. The
// id stays text because it is pasted straight into an insert.
QString ClientOf(int itemId)
{
    return QString::fromStdString(testdb::scalar(
        "select c.clientid from items i join customers c on c.customerid = i.customerid where i.itemid = "
        + num(itemId)));
}

// Selecting the key and calling Change() are separate steps, so handlers that depend on the
// choice, such as refilling a dependent combo, run here explicitly. The ASSERT ends just this
// helper; the calling test goes on with the failure recorded.
void Pick(TJHComboBox *box, int key)
{
    ASSERT_TRUE(SelectComboKey(box, key)) << box->objectName().toStdString() << " has no " << key;
    box->Change();
}

// A file that cannot be opened comes back as the single line "<missing>", so a comparison fails
// with a readable difference instead of looking like an empty file.
QStringList FileLines(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("<missing>")};
    QStringList lines;
    QTextStream in(&f);
    while (!in.atEnd())
        lines.append(in.readLine());
    return lines;
}

// Ends every line, the last one included, with a newline. The stream is declared after the file
// and so is destroyed first, which flushes its buffer while the file is still open.
void WriteFile(const QString &name, const QStringList &lines)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&f);
    for (const QString &l : lines)
        out << l << '\n';
}

// Pick units of the fixture: QM1 holds 4 of item A (max 10), QM2 is free, QM3 holds an
// item of a client the user does not have, QM4 is free but holds a line of 0 units.
class PUMaintenanceScreen : public PickUnitFixture
{
protected:
    void SetUp() override
    {
        PickUnitFixture::SetUp();
        // Both items carry the same style, so a search for QMSTYLE that finds just one of them
        // proves the client filter and not the style filter.
        itemA = cubedItem(0.5, "QMSTYLE");
        foreign = cubedItem(0.5, "QMSTYLE");
        qm1 = pickUnit("QM1", itemA);
        qm2 = pickUnit("QM2");
        qm3 = pickUnit("QM3", foreign, bin2Id);
        qm4 = pickUnit("QM4", 0, bin2Id);
        // With the 4 units put in below, a maximum of 10 gives QM1 a fill of 40 %.
        testdb::exec("update huheader set maxqty = 10 where huid = " + num(qm1));
        line(qm1, itemA, 4);
        // This line of 0 units separates "has no line" (QM2) from "has no stock" (QM4); the empty
        // filter tells the two apart.
        line(qm4, itemA, 0);
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid) values "
                     "(7, 'PU07', 'Pia', 'Unit', 1001) on conflict do nothing");
        // User 7 is granted the client of item A alone. The rows must be in place before
        // LoadUserClients(), and that call before the screen is built and shown, so that the
        // screen works with the new client list.
        testdb::exec("insert into sysusers_clients (uid, clientid) values (7, " + ClientOf(itemA).toStdString() + ")");
        core->LoadUserClients();
        screen = std::make_unique<TfrmPUMaintenance>();
        screen->show();
        Pick(child<TJHComboBox>(screen.get(), QStringLiteral("cmbBuildings")), buildingId);
    }
    void TearDown() override
    {
        // The screen goes first, while the core and the data it was opened on still exist. The
        // client rows are then removed and the core reloaded, so the next test does not inherit
        // the grant.
        screen.reset();
        testdb::exec("delete from sysusers_clients where uid = 7");
        core->LoadUserClients();
        PickUnitFixture::TearDown();
    }

    // pick-unit number -> "max/unit qty/% fill" of the shown list.
    std::map<std::string, std::string> Listed()
    {
        // Null fields read as empty text, so a pick unit without maximum, stock or fill appears as
        // "//". Keying by number makes the comparison independent of the list order.
        std::map<std::string, std::string> rows;
        TPgQuery *q = screen->PickUnits();
        for (q->First(); !q->Eof(); q->Next())
            rows[q->FieldByName("HUNO").AsString().toStdString()] =
                q->FieldByName("MAXQTY").AsString().toStdString() + "/" + q->FieldByName("UNITQTY").AsString().toStdString()
                + "/" + q->FieldByName("PCTFILL").AsString().toStdString();
        // The loop leaves the cursor past the last row; handlers called later work on the current
        // row, so it is put back on the first.
        q->First();
        return rows;
    }
    void GoTo(int huId) { ASSERT_TRUE(screen->PickUnits()->Locate(QStringLiteral("HUID"), huId)); }
    void SearchItems(const QString &style)
    {
        child<QLineEdit>(screen.get(), QStringLiteral("edtSearchStyle"))->setText(style);
        screen->btnSearchClick();
    }

    int itemA = 0, foreign = 0, qm1 = 0, qm2 = 0, qm3 = 0, qm4 = 0;
    std::unique_ptr<TfrmPUMaintenance> screen;
    // Stands in for the message boxes: answer() queues a reply, while last(), count() and shown()
    // report what was displayed since the last clear().
    ScopedScriptedMessages messages;
};

TEST_F(PUMaintenanceScreen, ListKeepsToTheUsersClientsAndShowsTheFill)
{
    screen->btnShowClick();
    // QM1 shows 4 of 10, which is 40 %. QM4 has 0 units but no maximum, so its fill stays blank,
    // and QM3 is left out because of its client.
    EXPECT_EQ(Listed(), (std::map<std::string, std::string>{{"QM1", "10/4/40"}, {"QM2", "//"}, {"QM4", "/0/"}}));

    // Unassigned only leaves the product boxes out.
    child<QLineEdit>(screen.get(), QStringLiteral("edtStyle"))->setText(QStringLiteral("nothing like it"));
    // The style entered just before matches nothing, yet QM2 and QM4 must still be listed: with
    // this box ticked the product boxes take no part in the filter.
    child<QCheckBox>(screen.get(), QStringLiteral("chkUnassignedOnly"))->setChecked(true);
    screen->btnShowClick();
    EXPECT_EQ(Listed(), (std::map<std::string, std::string>{{"QM2", "//"}, {"QM4", "/0/"}}));

    // Empty means no line at all; a 0 maximum shows no fill.
    child<QCheckBox>(screen.get(), QStringLiteral("chkEmptyOnly"))->setChecked(true);
    screen->btnShowClick();
    EXPECT_EQ(Listed(), (std::map<std::string, std::string>{{"QM2", "//"}}));
    // With a maximum of 0 there is nothing to divide the 4 units by, so the fill is expected
    // blank, giving "0/4/" rather than an error or 0 %.
    testdb::exec("update huheader set maxqty = 0 where huid = " + num(qm1));
    child<QCheckBox>(screen.get(), QStringLiteral("chkEmptyOnly"))->setChecked(false);
    child<QCheckBox>(screen.get(), QStringLiteral("chkUnassignedOnly"))->setChecked(false);
    child<QLineEdit>(screen.get(), QStringLiteral("edtStyle"))->setText(QStringLiteral("QMSTYLE"));
    screen->btnShowClick();
    // The style filter is back in force: QM2 and QM4 have no item that could match, and QM3 has
    // the style but the wrong client.
    EXPECT_EQ(Listed(), (std::map<std::string, std::string>{{"QM1", "0/4/"}}));
}

TEST_F(PUMaintenanceScreen, PopupItemsFollowTheListAndTheContentsTabFollowsTheRow)
{
    // Before any list is shown a pick unit can be created, but there is no current row to edit or
    // to assign to.
    EXPECT_TRUE(screen->PopupItem(QStringLiteral("miNewPickUnit"))->isEnabled());
    EXPECT_FALSE(screen->PopupItem(QStringLiteral("miEditPickUnit"))->isEnabled());
    EXPECT_FALSE(screen->PopupItem(QStringLiteral("miAssign"))->isEnabled());
    // The doubled ampersand is Qt's escape for a literal one; a single one would mark a keyboard
    // shortcut and not be displayed.
    EXPECT_EQ(screen->PopupItem(QStringLiteral("miExportQty"))->text(), QStringLiteral("Export Max && RO Qty"));
    screen->btnShowClick();
    GoTo(qm1);
    screen->UpdatePopupItems();
    EXPECT_TRUE(screen->PopupItem(QStringLiteral("miEditPickUnit"))->isEnabled());
    EXPECT_TRUE(screen->PopupItem(QStringLiteral("miUnassign"))->isEnabled());
    GoTo(qm2);
    screen->UpdatePopupItems();
    // QM2 has no item, so there is nothing to take off it, although it is as valid a row as QM1.
    EXPECT_FALSE(screen->PopupItem(QStringLiteral("miUnassign"))->isEnabled());
    SearchItems(QStringLiteral("QMSTYLE"));
    // "[all]" clients are the user's: the other client's item of the style stays out.
    ASSERT_EQ(screen->Items()->RecordCount(), 1);
    EXPECT_EQ(screen->Items()->FieldByName("ITEMID").AsInteger(), itemA);
    EXPECT_EQ(screen->Items()->FieldByName("ASSIGNEDPU").AsString(), QString());
    // Ticking the box does not count until the search runs again, so the search is repeated before
    // the column is read.
    child<QCheckBox>(screen.get(), QStringLiteral("chkDisplayAssignedPU"))->setChecked(true);
    SearchItems(QStringLiteral("QMSTYLE"));
    EXPECT_EQ(screen->Items()->FieldByName("ASSIGNEDPU").AsString(), QStringLiteral("QM1"));
    EXPECT_TRUE(screen->PopupItem(QStringLiteral("miAssign"))->isEnabled());
    EXPECT_TRUE(screen->PopupItem(QStringLiteral("miAutoAssign"))->isEnabled());

    // The contents query stays closed while the first tab is in front. It opens once the second
    // tab is shown, follows the cursor from row to row, and closes again on leaving the tab.
    EXPECT_FALSE(screen->Contents()->Active());
    screen->pcDetail()->setCurrentIndex(1);
    GoTo(qm1);
    ASSERT_TRUE(screen->Contents()->Active());
    EXPECT_EQ(screen->Contents()->RecordCount(), 1);
    EXPECT_EQ(screen->Contents()->FieldByName("UNITQTY").AsInteger(), 4);
    GoTo(qm2);
    // A pick unit without lines gives an open query with no records, which is a different state
    // from the closed query expected at the end.
    EXPECT_EQ(screen->Contents()->RecordCount(), 0);
    screen->pcDetail()->setCurrentIndex(0);
    EXPECT_FALSE(screen->Contents()->Active());
}

TEST_F(PUMaintenanceScreen, RPLFillNeedsASelection)
{
    screen->btnShowClick();
    screen->btnRPLFillClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select at least one PU first"));
    TDBGrid *grid = screen->grdPickUnits();
    // Records count from 1 in the shown list, where QM3 is missing, so record 3 is QM4. They are
    // selected as 3 then 1 but must come back as QM1, QM4, not in the order of selection.
    grid->SelectRecord(3);
    grid->SelectRecord(1);
    EXPECT_EQ(screen->SelectedHUIDs(), (QList<int>{qm1, qm4}));
}

TEST_F(PUMaintenanceScreen, AssignRefusesStockAndSlottingAndSetsTheMaximum)
{
    screen->btnShowClick();
    SearchItems(QStringLiteral("QMSTYLE"));
    ASSERT_TRUE(screen->Items()->Locate(QStringLiteral("ITEMID"), itemA));
    // The table is changed behind the list that is already shown. Without an item QM1 can be
    // refused for its stock alone, and the message must report the 5 units now stored, not the 4
    // the list was loaded with.
    testdb::exec("update huheader set itemid = null where huid = " + num(qm1));
    testdb::exec("update huline set unitqty = 5 where huid = " + num(qm1));
    GoTo(qm1);
    screen->miAssignClick();
    EXPECT_EQ(messages->last(), QStringLiteral("This pick unit already contains 5 unit(s).  You cannot assign an item "
                                               "to this pick unit while it contains stock"));

    GoTo(qm2);
    setKey("SLOTTING_ENABLED", "1");
    // The rule on the bin asks for a style that item A does not have, so the assignment must fail
    // on slotting.
    rule(3, binId, "pr.styleno = 'never'");
    messages->clear();
    screen->miAssignClick();
    // QM1 lost its item above, so no question about another pick unit comes first and the refusal
    // is the one message.
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(),
              QStringLiteral("Slotting rules does not allow the selected item into the selected pick unit"));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_EQ(col(qm2, "coalesce(itemid, 0)"), "0");
}

TEST_F(PUMaintenanceScreen, AssignAsksAboutTheItemsOtherPickUnitAndSetsTheMaximum)
{
    screen->btnShowClick();
    SearchItems(QStringLiteral("QMSTYLE"));
    ASSERT_TRUE(screen->Items()->Locate(QStringLiteral("ITEMID"), itemA));
    GoTo(qm2);
    messages->clear();
    // Item A already sits in QM1, which raises a question. Answering No must leave QM2 without an
    // item; the same click answered Yes goes through.
    messages->answer(mrNo);
    screen->miAssignClick();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), QStringLiteral("This item is already assigned to pick unit 'QM1' in area '")
                                    + QString::fromStdString(areaNo(areaId))
                                    + QStringLiteral("'\nAssign the item to this pick unit as well?"));
    EXPECT_EQ(col(qm2, "coalesce(itemid, 0)"), "0");
    messages->answer(mrYes);
    screen->miAssignClick();
    // No maximum was entered anywhere for QM2: the assignment itself sets it to 3 along with the
    // item.
    EXPECT_EQ(col(qm2, "itemid::text || '/' || maxqty::text"), num(itemA) + "/3");
    // Assigned again, the list shows it.
    ASSERT_TRUE(screen->PickUnits()->Locate(QStringLiteral("HUID"), qm2));
    EXPECT_EQ(screen->PickUnits()->FieldByName("MAXQTY").AsInteger(), 3);
    GoTo(qm2);
    messages->clear();
    // QM2 is now taken by the item just assigned, so a second attempt is refused without any
    // question being asked first.
    screen->miAssignClick();
    EXPECT_EQ(messages->last(),
              QStringLiteral("Pick unit QM2 already has an item assigned.  Please unassign this pick unit first."));
}

TEST_F(PUMaintenanceScreen, UnassignRefusesTheTargetOfAnOpenRoute)
{
    const int source = hu(bin2Id);
    // An open move job from an HU in the other bin with QM1 as its target. Taking the item off QM1
    // now would leave the job heading for a pick unit without that item.
    testdb::exec("insert into huroute (routeid, routetypeid, huid, buildingid, targethuid, createuid) values "
                 "(nextval('gen_routeid'), 201, " + num(source) + ", " + num(buildingId) + ", " + num(qm1) + ", 7)");
    screen->btnShowClick();
    GoTo(qm1);
    // Two replies are queued because QM1 still holds 4 units: one for the unassign question itself
    // and one for the warning about remaining stock.
    messages->answer(mrYes);
    messages->answer(mrYes);
    screen->miUnassignClick();
    EXPECT_EQ(messages->last(), QStringLiteral("The selected pick unit cannot be unassigned - it is the destination of "
                                               "a movement job that has already been created."));
    EXPECT_EQ(col(qm1, "itemid"), num(itemA));

    testdb::exec("delete from huroute where targethuid = " + num(qm1));
    messages->clear();
    messages->answer(mrYes);
    messages->answer(mrYes);
    screen->miUnassignClick();
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->shown()[0].text, QStringLiteral("Unassign pick unit 'QM1'?"));
    EXPECT_TRUE(messages->shown()[1].text.startsWith(QStringLiteral("The selected pick still contains stock.")));
    // The two digits are item and maximum, each with null read as 0, so "00" means that
    // unassigning clears both.
    EXPECT_EQ(col(qm1, "coalesce(itemid, 0)::text || coalesce(maxqty, 0)::text"), "00");
}

TEST_F(PUMaintenanceScreen, QuantityFileRoundTripAndErrorFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("PUQtyTemplate.csv"));
    // Narrowing the list to QM1 is what limits the exported file to one data line; the export
    // writes the pick units shown.
    child<QLineEdit>(screen.get(), QStringLiteral("edtPU"))->setText(QStringLiteral("QM1"));
    screen->btnShowClick();
    screen->ExportQuantities(file);
    EXPECT_EQ(messages->last(), QStringLiteral("PU template successfully exported"));
    EXPECT_EQ(FileLines(file), (QStringList{QStringLiteral("PU,MaxQty,ROQty"), QStringLiteral("QM1,10,")}));

    // One line for each outcome: a valid one, a maximum that is not a whole number, an unknown
    // number, and a valid one without a re-order quantity. That makes 2 loaded and 2 errors, and a
    // bad line must not stop those after it.
    WriteFile(file, {QStringLiteral("PU,MaxQty,ROQty"), QStringLiteral("QM1,12,3"), QStringLiteral("QM2,1.5,1"),
                     QStringLiteral("QM9X,4,4"), QStringLiteral("QM2,8,")});
    screen->ImportQuantities(file);
    EXPECT_EQ(messages->last(), QStringLiteral("PU Template successfully loaded\nSuccessfull: 2\nErrors: 2"));
    // The error file is expected beside the imported one, with ".Errors" placed before the
    // extension.
    EXPECT_EQ(FileLines(dir.filePath(QStringLiteral("PUQtyTemplate.Errors.csv"))),
              (QStringList{QStringLiteral("PU: QM2, Error: '1.5' is not a valid integer value"),
                           QStringLiteral("PU: QM9X, Error: Pick unit does not exist")}));
    EXPECT_EQ(col(qm1, "maxqty::text || '/' || roqty::text"), "12/3");
    // The -1 marks a null, so the blank last field is stored as null and not as 0. QM2 is updated
    // although the list shows QM1 alone: the import goes by the numbers in the file.
    EXPECT_EQ(col(qm2, "maxqty::text || '/' || coalesce(roqty, -1)::text"), "8/-1");

    messages->clear();
    screen->ImportQuantities(dir.filePath(QStringLiteral("missing.csv")));
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtError);
    EXPECT_TRUE(messages->last().contains(QStringLiteral("missing.csv")));
}

TEST_F(PUMaintenanceScreen, PickUnitFileRoundTripChangesNothing)
{
    // A comma and quotes inside the attribute force the CSV writer to quote the field and the
    // reader to undo it; a plain value would not test either.
    testdb::exec("update items set itematt1 = 'x,\"y\"', itematt2 = 'B2' where itemid = " + num(itemA));
    testdb::exec("update huheader set roqty = 2 where huid = " + num(qm1));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("PickUnits.csv"));
    screen->btnShowClick();
    screen->ExportPickUnits(file);
    EXPECT_EQ(messages->last(), QStringLiteral("Successfull exported Pick Units"));
    // The export walks through the whole list, so the cursor has to be back on the first row
    // afterwards.
    EXPECT_EQ(screen->PickUnits()->RecNo(), 1);
    const QStringList lines = FileLines(file);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], TCPickUnits::PickUnitsHeader);
    // The text x,"y" is written in quotes with its inner quotes doubled, followed by B2, three
    // empty fields, the maximum 10 and the re-order quantity 2.
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",\"x,\"\"y\"\"\",B2,,,,10,2"))) << lines[1].toStdString();

    // One string for all pick units in both bins, including QM3, which is not in the file, so a
    // stray change to it would show too. Nulls become -1 or 0 because a null would blank its whole
    // entry.
    const std::string snapshot = "select string_agg(huid || ':' || huno || ':' || binid || ':' || coalesce(itemid, 0) "
                                 "|| ':' || coalesce(maxqty, -1) || ':' || coalesce(roqty, -1) || ':' || dimensionid, "
                                 "',' order by huid) from huheader where binid in (" + num(binId) + ", " + num(bin2Id)
                                 + ")";
    const std::string before = testdb::scalar(snapshot);
    // The item count guards against the import creating a new item where it should have found the
    // existing one.
    const int items = scalarInt("select count(*) from items");
    messages->clear();
    screen->ImportPickUnits(file);
    EXPECT_EQ(messages->last(), QStringLiteral("Import successful"));
    EXPECT_EQ(testdb::scalar(snapshot), before);
    EXPECT_EQ(scalarInt("select count(*) from items"), items);
}

class PickUnitDialogs : public PickUnitFixture
{
protected:
    ScopedScriptedMessages messages;
};

TEST_F(PickUnitDialogs, AddRefusesInOrderAndAsksAboutTheCube)
{
    TfrmEditPickUnit dialog;
    dialog.Mode = QStringLiteral("ADD");
    dialog.FormShow();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add pick unit"));
    // Removes whatever FormShow() preselected, so the checks start from an entirely empty form and
    // the first refusal is about the building.
    dialog.cmbBuildings()->setCurrentIndex(-1);
    dialog.cmbAreas()->Clear();
    dialog.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select a building"));
    Pick(dialog.cmbBuildings(), buildingId);
    ASSERT_EQ(dialog.cmbAreas()->count(), 1); // the pick-face area only
    // The area was not picked by hand; the next refusal is already about the bin, so the single
    // area needs no step of its own.
    dialog.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select a bin"));
    Pick(dialog.cmbBins(), binId);
    dialog.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a pick unit number"));
    dialog.edtHUNo()->setText(QStringLiteral("qd1"));
    EXPECT_EQ(dialog.edtHUNo()->text(), QStringLiteral("QD1"));
    dialog.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select a dimension first"));
    ASSERT_TRUE(SelectComboKey(dialog.cmbDimensions(), bigDim));
    // A cube of 2.0000 in a bin of 0.300 is a question, not a refusal. No keeps the dialog
    // unfinished with nothing stored, and Yes on an unchanged form saves it.
    messages->answer(mrNo);
    dialog.btnOKClick();
    EXPECT_TRUE(messages->last().startsWith(QStringLiteral("The PU cube (2.0000) is greater than its bin cube (0.300).")));
    EXPECT_EQ(scalarInt("select count(*) from huheader where huno = 'QD1'"), 0);
    EXPECT_EQ(dialog.result(), 0);
    messages->answer(mrYes);
    dialog.btnOKClick();
    EXPECT_EQ(scalarInt("select count(*) from huheader where huno = 'QD1' and maxqty is null and dimensionid = "
                        + num(bigDim)),
              1);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST_F(PickUnitDialogs, EditShowsThePickUnitAndKeepsAMaximumOfZero)
{
    const int other = area(buildingId); // not a pick-face area, yet the pick unit's own
    const int otherBin = bin(other);
    const int pu = pickUnit("QE1", 0, otherBin, smallDim);
    pickUnit("QE2");
    testdb::exec("update huheader set maxqty = 40, roqty = 10 where huid = " + num(pu));
    TfrmEditPickUnit dialog;
    dialog.Mode = QStringLiteral("EDIT");
    // The mode and the id must be set before FormShow(), which loads the pick unit's values into
    // the controls.
    dialog.HUID = pu;
    dialog.FormShow();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit pick unit"));
    EXPECT_EQ(dialog.cmbAreas()->ActualInt(), other);
    EXPECT_EQ(dialog.cmbBins()->ActualInt(), otherBin);
    EXPECT_EQ(dialog.cmbDimensions()->ActualInt(), smallDim);
    EXPECT_EQ(dialog.edtMaxQty()->value(), 40);
    // A maximum of 0 is not written: the stored 40 survives, while the re-order quantity changes
    // from 10 to 4 in the same save.
    dialog.edtMaxQty()->setValue(0);
    dialog.edtROQty()->setValue(4);
    // QE2 belongs to the second pick unit. After the refusal the dialog keeps its values, so
    // changing the number alone is enough for the next OK.
    dialog.edtHUNo()->setText(QStringLiteral("QE2"));
    dialog.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("HU number already exists."));
    dialog.edtHUNo()->setText(QStringLiteral("QE1B"));
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(col(pu, "huno || '/' || maxqty::text || '/' || roqty::text"), "QE1B/40/4");
}

TEST_F(PickUnitDialogs, SequenceShowsTheFirstNumberAndRefusesItsLength)
{
    TfrmNewPickHUSequence dialog;
    dialog.FormShow();
    Pick(dialog.cmbBuildings(), buildingId);
    Pick(dialog.cmbBins(), binId);
    ASSERT_TRUE(SelectComboKey(dialog.cmbDimensions(), smallDim));
    // The # marks the place of the counter: with 3 digits the first number is QG10 plus 001, and
    // the letters are turned to upper case.
    dialog.edtHUNo()->setText(QStringLiteral("qg10#"));
    dialog.edtDigits()->setValue(3);
    EXPECT_EQ(dialog.lblHUNo()->text(), QStringLiteral("QG10001"));
    dialog.edtFinish()->setValue(12);
    // With 2 digits the number becomes QG1001, which has 6 characters instead of the required 7,
    // so OK refuses before anything is generated.
    dialog.edtDigits()->setValue(2);
    EXPECT_EQ(dialog.lblHUNo()->text(), QStringLiteral("QG1001"));
    dialog.btnOKClick();
    EXPECT_EQ(messages->last(),
              QStringLiteral("The pick unit number (as in the example) will not be 7 characters in length."));
    dialog.edtDigits()->setValue(3);
    messages->answer(mrYes);
    dialog.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Generate 12 pick units?"));
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // Comparing as text works here because all the numbers have the same length; 001 to 012 gives
    // the 12 expected rows.
    EXPECT_EQ(scalarInt("select count(*) from huheader where huno between 'QG10001' and 'QG10012' and binid = "
                        + num(binId)),
              12);
}

} // namespace
