/*
 * Drives the splitting station's touch screen against a test database, checking focus, hints,
 * messages and the stored HU rows together. The fixture holds the screen; open() shows it and
 * picks building, area and bin, after which scans are typed into its fields with a synthetic
 * Enter. A split runs from the source HU to the SKU, then a serial or item selection where needed,
 * then the destination HU. Modal dialogs are answered by callbacks armed before the action that
 * opens them. Messages are captured in a list, which tests clear before checking that a step
 * stayed silent.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/uScreenRegistry.h"
#include "core/widgets/uJHComboBox.h"
#include "receiving/touch/ufrmSplittingStation.h"
#include "receiving/touch/ufrmTouchDialogs.h"
#include "receiving/uReceivingRegistration.h"
#include "scriptedmessages.h"
#include "splittingstation_fixture.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <vector>

using namespace testvalues;

namespace {

// Delivers the key press synchronously, so the screen's handlers have finished when the next check
// runs. The event can live on the stack because sendEvent does not take ownership of it.
void splitScreenKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Types the scan into the field and presses Enter there.
void splitScreenScan(QLineEdit *edit, const std::string &text)
{
    // setText replaces whatever the field still held, so a scan is not appended to an earlier one.
    edit->setText(QString::fromStdString(text));
    splitScreenKey(edit, Qt::Key_Return);
}

class SplittingStationScreen : public splitstationtest::SplittingStationFixture
{
protected:
    void SetUp() override
    {
        SplittingStationFixture::SetUp();
        messages->setStrict(true);
    }

    void TearDown() override
    {
        // The screen goes first, so that its widgets and queries do not outlive what the base
        // fixture set up for them.
        screen.reset();
        SplittingStationFixture::TearDown();
    }

    // Picks an entry by its id instead of its row: ValueList holds the ids as text, and the
    // position found there is used as the combo's index. A missing id gives -1 and a fatal
    // failure, but that leaves only this helper; the calling test runs on.
    static void choose(TJHComboBox *box, int id)
    {
        const int at = int(box->ValueList().indexOf(QString::number(id)));
        ASSERT_GE(at, 0) << id;
        box->setCurrentIndex(at);
        // Change() is called explicitly, so the screen reacts to the choice without relying on
        // setCurrentIndex to trigger it.
        box->Change();
    }

    // The screen shown and standing at the station's bin.
    void open()
    {
        screen = std::make_unique<TfrmSplittingStation>();
        // The unique_ptr owns the screen, so closing the window must not delete it as well.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->show();
        // Goes from building to area to bin, the order in which the screen asks for them.
        choose(screen->cmbBuilding(), buildingId);
        choose(screen->cmbArea(), stationArea);
        choose(screen->cmbBin(), stationBin);
    }

    // Asks the screen for its own focus child, which Qt remembers even while the window is not the
    // active one, so the checks do not depend on window activation. Gives an empty string when no
    // child has focus.
    QString focused() const { return screen->focusWidget() ? screen->focusWidget()->objectName() : QString(); }

    // Opens the keypad from the increment and types the number on it.
    void keyIn(int units)
    {
        // Armed before IncrementClick, because the keypad is modal and has to be answered while
        // that call is still running. Digits are pressed from left to right, so 12 is pressed as 1
        // and then 2, and zero is a single press of 0.
        auto done = answerModal([units](QDialog *d) {
            auto *pad = qobject_cast<TfrmNumericKeypad *>(d);
            ASSERT_NE(pad, nullptr);
            EXPECT_EQ(pad->Message, "Please enter unit qty.");
            for (QChar c : QString::number(units))
                pad->PressDigit(c.digitValue());
            pad->Done();
        });
        screen->IncrementClick();
        waitForAnswer(done);
    }

    // Declared before screen, so messages are still being captured if the screen is destroyed
    // together with the fixture.
    ScopedScriptedMessages messages;
    std::unique_ptr<TfrmSplittingStation> screen;
};

} // namespace

TEST_F(SplittingStationScreen, TheLocationComesFirstAndEachFieldShowsItsHint)
{
    // Built without open(), because the first checks need the screen before a location is chosen.
    screen = std::make_unique<TfrmSplittingStation>();
    screen->setAttribute(Qt::WA_DeleteOnClose, false);
    screen->show();
    EXPECT_EQ(screen->lblMessage()->text(), "Please select your current area and bin");
    EXPECT_EQ(screen->windowTitle(), "Splitting Station");

    struct Case {
        // Zero means that the choice is left out, so each row gets one field further: nothing
        // chosen, building only, building and area.
        int building, area;
        const char *focus, *message, *hint;
    };
    const Case cases[] = {
        {0, 0, "cmbBuilding", "You have to specify your current building.", "Select your current building..."},
        {buildingId, 0, "cmbArea", "You have to specify your current area.", "Select your current area..."},
        {buildingId, otherArea, "cmbBin", "You have to specify your current bin.", "Select your current bin..."},
    };
    // Two bins in the other area: none is chosen for the operator.
    bin(otherArea);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // Takes back the previous row's building; -1 is Qt's index for no selection.
        screen->cmbBuilding()->setCurrentIndex(-1);
        if (c.building)
            choose(screen->cmbBuilding(), c.building);
        if (c.area)
            choose(screen->cmbArea(), c.area);
        // Cleared after the choices, so that last() can only report what SourceHUEnter says.
        messages->clear();
        screen->edtSourceHU()->setText(QStringLiteral("ANY"));
        screen->SourceHUEnter();
        EXPECT_EQ(messages->last(), c.message);
        EXPECT_EQ(focused(), c.focus);
        EXPECT_EQ(screen->lblMessage()->text(), c.hint);
        EXPECT_FALSE(screen->CheckCurrentLocation(false));
    }

    // Choosing the bin empties the source field and goes there.
    choose(screen->cmbArea(), stationArea);
    // Only the area was picked, with the building still set from the last row, so the screen
    // filled in the station's bin by itself. The other area, with its two bins, left the choice
    // open.
    EXPECT_EQ(screen->Location().BinID, stationBin);
    // The "ANY" typed in the loop is gone.
    EXPECT_EQ(screen->edtSourceHU()->text(), "");
    EXPECT_EQ(focused(), "edtSourceHU");
    EXPECT_EQ(screen->lblMessage()->text(), "Scan the source HU...");
    EXPECT_TRUE(screen->CheckCurrentLocation(true));

    messages->clear();
    splitScreenKey(screen->edtSourceHU(), Qt::Key_Return);
    EXPECT_EQ(messages->last(), "You have to specify the source HU number.");
    screen->edtSourceHU()->setText(QStringLiteral("SPLNOSUCHHU"));
    screen->SourceHUEnter();
    EXPECT_EQ(messages->last(), "HU does not exist");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);

    // The Up arrow goes back a field; in the move fields the move HU comes after the split.
    splitScreenKey(screen->edtSourceHU(), Qt::Key_Up);
    EXPECT_EQ(focused(), "cmbBin");
    // The key is sent straight to the field, which needs no focus for it, so the way back can be
    // checked without a split under way.
    splitScreenKey(screen->edtDestinationHU(), Qt::Key_Up);
    EXPECT_EQ(focused(), "edtSKU"); // the serial field is hidden
    EXPECT_EQ(screen->lblMessage()->text(), "Scan a item in the HU...");
    splitScreenKey(screen->edtMoveBin(), Qt::Key_Up);
    EXPECT_EQ(focused(), "edtMoveHU");
    EXPECT_EQ(screen->lblMessage()->text(), "Scan the HU to be moved...");
}

// The source starts with five units, three free ones of itemA and two of itemB for the order. They
// leave it in splits of 1, 2, 1 and 1 until nothing remains.
TEST_F(SplittingStationScreen, AnHUIsBroughtInSplitUnitByUnitAndArchivedWhenEmpty)
{
    open();
    std::vector<int> lines;
    const int orderId = order(lines);
    const std::string orderNo = testdb::scalar("select orderno from orderheader where orderid = " + S(orderId));
    const int itemB = item("SPLSTYB");
    const int source = storageHU(otherBin, 0, "S");
    line(source, itemA, 3);
    // lines[0] ties these two units to the order, which later makes the order panel show. The line
    // of itemA has no such link and counts as free stock.
    line(source, itemB, 2, 1105, lines[0]);
    const std::string sourceNo = huNo(source);

    splitScreenScan(screen->edtSourceHU(), sourceNo);
    // The text after << is evaluated only when the check fails, so last() is not called on an
    // empty list in a passing run.
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    // The HU stood in otherBin; scanning it as the source brings it to the station's bin, and the
    // two movement rows match its two lines.
    EXPECT_EQ(Int("select binid from huheader where huid = " + S(source)), stationBin);
    EXPECT_EQ(Int("select count(*) from movements where trantypeid = 110 and fromhuid = " + S(source)), 2);
    TPgQuery *grid = screen->qryOutstanding();
    // Fatal on a wrong count, because the reads below step through both rows.
    ASSERT_EQ(grid->RecordCount(), 2);
    grid->First();
    EXPECT_EQ(str(grid->FieldByName("ORDERNO").AsString()), orderNo);
    EXPECT_EQ(grid->FieldByName("UNITQTY").AsInteger(), 2);
    grid->Next();
    EXPECT_TRUE(grid->FieldByName("ORDERNO").IsNull()); // free stock last
    EXPECT_EQ(grid->FieldByName("UNITQTY").AsInteger(), 3);
    EXPECT_EQ(focused(), "edtSKU");

    // The free item: no order, the item's labels, on to the destination.
    splitScreenScan(screen->edtSKU(), skuOf(itemA));
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    EXPECT_EQ(screen->ChosenItemID(), itemA);
    EXPECT_EQ(screen->ChosenOrderID(), 0);
    EXPECT_EQ(str(screen->ItemLabel("lblSKUNo")->text()), skuOf(itemA));
    EXPECT_EQ(screen->ItemLabel("lblStyleNo")->text(), "SPLSTY");
    EXPECT_TRUE(screen->pnlOrder()->isHidden());
    EXPECT_TRUE(screen->lblIncrement()->isEnabled());
    EXPECT_EQ(focused(), "edtDestinationHU");

    const std::string dest = freshHUNo();
    splitScreenScan(screen->edtDestinationHU(), dest);
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    const int destId = huIdOf(dest);
    // The increment was not touched, so one unit moved. Four stay in the source, two of them
    // itemA.
    EXPECT_EQ(Int("select sum(unitqty) from huline where huid = " + S(destId)), 1);
    EXPECT_EQ(focused(), "edtSKU"); // units are left
    EXPECT_EQ(screen->edtSKU()->text(), "");
    // The dots are what the label shows while no item is chosen.
    EXPECT_EQ(screen->ItemLabel("lblSKUNo")->text(), "...");

    // Two at a time from the keypad.
    splitScreenScan(screen->edtSKU(), skuOf(itemA));
    // Keyed in after the SKU scan; the next destination scan uses it.
    keyIn(2);
    EXPECT_EQ(screen->lblIncrement()->text(), "X 2");
    splitScreenScan(screen->edtDestinationHU(), dest);
    // One unit from the first split plus two now. That uses up itemA in the source, and the
    // increment falls back to one for the next item.
    EXPECT_EQ(Int("select sum(unitqty) from huline where huid = " + S(destId)), 3);
    EXPECT_EQ(screen->lblIncrement()->text(), "X 1");

    // The order's stock: its number shows, then the HU it went to as the order's current HU.
    splitScreenScan(screen->edtSKU(), skuOf(itemB));
    EXPECT_EQ(screen->ChosenOrderID(), orderId);
    EXPECT_FALSE(screen->pnlOrder()->isHidden());
    EXPECT_EQ(str(screen->lblOrderNo()->text()), orderNo);
    // Nothing of this order has been split yet, so there is no HU to name. The panel appears at
    // the next scan of the same SKU, after the first split.
    EXPECT_TRUE(screen->pnlCurrentHU()->isHidden());
    const std::string orderDest = freshHUNo();
    splitScreenScan(screen->edtDestinationHU(), orderDest);
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    splitScreenScan(screen->edtSKU(), skuOf(itemB));
    EXPECT_FALSE(screen->pnlCurrentHU()->isHidden());
    EXPECT_EQ(str(screen->lblCurrentHU()->text()), orderDest);

    // Asking for more than there is keeps everything for another try.
    keyIn(5);
    // Set without Enter, because here the commit button has to carry out the split.
    screen->edtDestinationHU()->setText(QString::fromStdString(orderDest));
    screen->btnCommit()->click();
    EXPECT_EQ(messages->last(), "There is not enough units in the source HU to split out 5 unit/s.");
    EXPECT_EQ(str(screen->edtDestinationHU()->text()), orderDest);
    EXPECT_EQ(screen->lblIncrement()->text(), "X 5");

    // The last unit empties the source: archived, and back to the source field.
    messages->clear();
    // A zero from the keypad becomes one unit, exactly what is left. Item and destination survived
    // the refusal, so the commit needs no new scans.
    keyIn(0);
    EXPECT_EQ(screen->lblIncrement()->text(), "X 1");
    screen->btnCommit()->click();
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    EXPECT_EQ(Int("select archivereasonid from huarchive where huid = " + S(source)), 140);
    // One unit from the order's first split and one from this commit; the refused five added
    // nothing.
    EXPECT_EQ(Int("select sum(unitqty) from huline where huid = " + S(huIdOf(orderDest))), 2);
    EXPECT_EQ(focused(), "edtSourceHU");
    EXPECT_EQ(screen->edtSourceHU()->text(), "");
    EXPECT_EQ(screen->qryOutstanding()->RecordCount(), 0);

    messages->clear();
    splitScreenKey(screen->edtDestinationHU(), Qt::Key_Return);
    EXPECT_EQ(messages->last(), "You have to specify an HU number.");
}

// Two items share one SKU and differ in their serial, SN1 and SN2, so the SKU alone cannot tell
// which unit is meant.
TEST_F(SplittingStationScreen, ASerialControlledSKUSplitsOneUnitFoundByItsSerial)
{
    open();
    serialControlled(itemA);
    const int second = sameSKUItem(itemA, "SN2");
    testdb::exec("update items set itematt1 = 'SN1' where itemid = " + S(itemA));
    const int source = storageHU(otherBin);
    line(source, itemA, 1);
    line(source, second, 1);
    splitScreenScan(screen->edtSourceHU(), huNo(source));
    // Keyed in before the SKU scan, so the "X 1" below shows that serial control overrides an
    // increment already set.
    keyIn(3);

    splitScreenScan(screen->edtSKU(), skuOf(itemA));
    EXPECT_FALSE(screen->pnlSerial()->isHidden());
    EXPECT_EQ(screen->lblIncrement()->text(), "X 1");
    EXPECT_FALSE(screen->lblIncrement()->isEnabled());
    EXPECT_EQ(focused(), "edtSerial");
    // No answer is armed here, so a keypad that did open would be left waiting for one.
    screen->IncrementClick(); // locked: no keypad
    EXPECT_EQ(screen->Increment(), 1);

    splitScreenKey(screen->edtSerial(), Qt::Key_Return);
    EXPECT_EQ(messages->last(), "You have to specify a serial number.");
    splitScreenScan(screen->edtSerial(), "SN9");
    EXPECT_EQ(messages->last(),
              QString::fromStdString("SKU (" + skuOf(itemA) + ") with Serial (SN9) not found in source HU."));
    messages->clear();
    splitScreenScan(screen->edtSerial(), "SN2");
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    EXPECT_EQ(screen->ChosenItemID(), second);
    EXPECT_EQ(screen->ItemLabel("lblItemAtt1")->text(), "SN2");
    EXPECT_EQ(focused(), "edtDestinationHU");
    // With the serial field visible, Up from the destination stops there; while it is hidden, the
    // same key goes on to the SKU.
    splitScreenKey(screen->edtDestinationHU(), Qt::Key_Up);
    EXPECT_EQ(focused(), "edtSerial");

    const std::string dest = freshHUNo();
    splitScreenScan(screen->edtDestinationHU(), dest);
    // Joins item and quantity into one text, such as 12x1 for one unit of item 12, so a single
    // comparison checks both.
    EXPECT_EQ(testdb::scalar("select itemid || 'x' || unitqty from huline where huid = " + S(huIdOf(dest))),
              S(second) + "x1");
    // The lock belongs to the item: once its unit is split, the serial field goes and the
    // increment can be changed again.
    EXPECT_TRUE(screen->pnlSerial()->isHidden());
    EXPECT_TRUE(screen->lblIncrement()->isEnabled());
}

// The items again share a SKU, but it is not made serial controlled here, so the screen offers a
// list instead of asking for a serial.
TEST_F(SplittingStationScreen, AnSKUHeldAsTwoItemsIsChosenFromTheSelectionAndOneItemIsTakenAtOnce)
{
    open();
    const int second = sameSKUItem(itemA, "Q");
    testdb::exec("update items set itematt1 = 'P' where itemid = " + S(itemA));
    const int source = storageHU(otherBin);
    line(source, itemA, 2);
    line(source, second, 2);
    splitScreenScan(screen->edtSourceHU(), huNo(source));

    // Filled inside the callback and checked afterwards, since the dialog itself may be gone by
    // then. The callback holds them by reference, so they must outlive it.
    QStringList columns, rows;
    auto done = answerModalOf<TfrmTouchSelection>([&](TfrmTouchSelection *s) {
        columns = s->Columns;
        rows = s->Rows;
        // Index 1 is the second row; the check on rows[1] below confirms that it belongs to the
        // second item.
        s->lstItems()->setCurrentItem(s->lstItems()->topLevelItem(1));
        s->btnOKClick();
    });
    splitScreenScan(screen->edtSKU(), skuOf(itemA));
    waitForAnswer(done);
    EXPECT_EQ(columns.join(u','),
              "ID,Customer,SKU,Style,Serial,SO,Group,Department,Type,Style Desc,Size Code,Size Desc");
    ASSERT_EQ(rows.size(), 2);
    // The comma after Q closes the serial cell; without it, a longer serial beginning with Q would
    // match too.
    EXPECT_TRUE(rows[1].startsWith(QString::number(second) + QStringLiteral(",K,") +
                                   QString::fromStdString(skuOf(itemA)) + QStringLiteral(",SPLSTY,Q,")))
        << str(rows[1]);
    EXPECT_EQ(screen->ChosenItemID(), second);
    EXPECT_EQ(focused(), "edtDestinationHU");

    // Cancel keeps the operator on the SKU.
    screen->ResetToSKU();
    // The empty callback makes no choice, and an item id of 0 then stands for nothing chosen.
    done = answerModalOf<TfrmTouchSelection>([](TfrmTouchSelection *) {});
    splitScreenScan(screen->edtSKU(), skuOf(itemA));
    waitForAnswer(done);
    EXPECT_EQ(screen->ChosenItemID(), 0);
    EXPECT_EQ(focused(), "edtSKU");

    // Held once: taken without asking.
    const int single = item("SPLONE");
    // Added after the source was scanned, so the SKU scan has to find the line in the database
    // rather than in anything read earlier.
    line(source, single, 1);
    bool asked = false;
    // Armed although no dialog is expected: if a selection did open, the callback would set the
    // flag.
    done = answerModalOf<TfrmTouchSelection>([&](TfrmTouchSelection *) { asked = true; });
    splitScreenScan(screen->edtSKU(), skuOf(single));
    EXPECT_EQ(screen->ChosenItemID(), single);
    waitForAnswer(done);
    EXPECT_FALSE(asked);

    messages->clear();
    splitScreenScan(screen->edtSKU(), "SPLNOSKU");
    EXPECT_EQ(messages->last(), "SKU (SPLNOSKU) not found in Source HU.");
    screen->edtSKU()->clear();
    splitScreenKey(screen->edtSKU(), Qt::Key_Return);
    EXPECT_EQ(messages->last(), "You have to specify an SKU number.");
}

// No source HU is scanned in this test; the move fields work on their own once the location is
// set.
TEST_F(SplittingStationScreen, AFullHUIsMovedFromTheMoveFields)
{
    open();
    const int full = storageHU(stationBin);
    line(full, itemA, 4);
    const int routed = storageHU(stationBin);
    testdb::exec("update huheader set routeid = 990010 where huid = " + S(routed));

    splitScreenKey(screen->edtMoveHU(), Qt::Key_Return);
    EXPECT_EQ(messages->last(), "You have to specify an HU number.");
    splitScreenScan(screen->edtMoveHU(), huNo(full));
    EXPECT_EQ(focused(), "edtMoveBin");
    EXPECT_EQ(screen->lblMessage()->text(), "Scan the Bin where the above HU needs to be moved to...");
    splitScreenKey(screen->edtMoveBin(), Qt::Key_Return);
    EXPECT_EQ(messages->last(), "You have to specify a destination Bin.");
    splitScreenScan(screen->edtMoveBin(), "SPLNOBIN");
    EXPECT_EQ(messages->last(), "Destination bin does not exist");
    // Neither the empty bin nor the unknown one has moved the HU.
    EXPECT_EQ(Int("select binid from huheader where huid = " + S(full)), stationBin);

    messages->clear();
    // The HU number was kept through both refusals, so a good bin alone completes the move.
    splitScreenScan(screen->edtMoveBin(), binNo(otherBin));
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    EXPECT_EQ(Int("select binid from huheader where huid = " + S(full)), otherBin);
    EXPECT_EQ(screen->edtMoveHU()->text(), "");
    EXPECT_EQ(screen->edtMoveBin()->text(), "");
    EXPECT_EQ(focused(), "edtMoveHU");

    // The finished move emptied both fields, so both are filled again, this time for the button
    // instead of Enter.
    screen->edtMoveHU()->setText(QString::fromStdString(huNo(routed)));
    screen->edtMoveBin()->setText(QString::fromStdString(binNo(otherBin)));
    screen->btnMove()->click();
    EXPECT_EQ(messages->last(), "Cannot move routed HU's with this function.");
    EXPECT_EQ(Int("select binid from huheader where huid = " + S(routed)), stationBin);
    // A refused move keeps the entry, while a successful one clears it.
    EXPECT_EQ(str(screen->edtMoveHU()->text()), huNo(routed));
}

TEST_F(SplittingStationScreen, TheProcessMenuOpensTheStationByItsRight)
{
    const TMenuItemDef *def = FindMainMenuItem(QStringLiteral("mnuSplittingStation"));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->parentName(), "mnuProcess");
    EXPECT_EQ(def->captionText(), "Splitting Station");
    EXPECT_EQ(def->kind, TMenuItemKind::ChildWindow);
    EXPECT_EQ(def->tag, 0); // enabled by the right of its name
    // The action's name equals the menu item's name, which is how the right and the menu entry
    // find each other.
    EXPECT_EQ(Text("select actdesc from actions where actname = 'mnuSplittingStation'"),
              "Splitting Station Touchscreen");

    TScreenRegistry registry;
    RegisterReceivingScreens(registry);
    // The class name comes from the menu entry, so this ties the menu to the registration. With no
    // parent given, the unique_ptr is the owner, and deletion on close is switched off below.
    std::unique_ptr<QWidget> made(registry.create(def->screenClassName(), nullptr));
    // The cast also gives null for a screen of another class, so this checks the type as well as
    // the creation.
    ASSERT_NE(qobject_cast<TfrmSplittingStation *>(made.get()), nullptr);
    made->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(made->objectName(), "frmSplittingStation");
}
