/*
 * Drives the by-pallet and by-item receiving screens through their edits, keys and click handlers,
 * then checks prompts, focus, labels, recorded messages and database rows. Both screens expose a
 * TReceiveHUForm, so the tests share one set of helpers, while the labels around it are read by
 * name from the screen. A test first arranges settings and stock, then opens a screen, installs a
 * picker callback and commits edits with Return. The pallet screen is worked from bin to pallet,
 * item, weight and quantity; the item screen starts with the item and ends with the pallet. The
 * last tests cover the scale, the layout, the product picker and the hook that opens the pallet
 * screen from the delivery list.
 */
#include <gtest/gtest.h>

#include "receivehu_fixture.h"

#include "answermodal.h"
#include "core/shell/uScreenRegistry.h"
#include "platform/grid/dbgrid.h"
#include "receiving/receipt/uReceiveHUForm.h"
#include "receiving/uReceivingRegistration.h"
#include "receiving/deliveries/ufrmDeliveries.h"
#include "receiving/receipt/ufrmDeliveryProducts.h"
#include "receiving/receipt/ufrmProcessDeliveryByItem.h"
#include "receiving/receipt/ufrmProcessDeliveryByPallet.h"
#include "platform/os/settingsstore.h"
#include "tools/standin/standinprocess.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Owns the two screens for the length of a test. Either may be open, or both at once, as when one
// pallet is tried on each.
class ReceiveHUScreens : public receivehu_test::ReceiveHUFixture
{
protected:
    // The screens must go before the base fixture is torn down. Left to the member destructors,
    // they would outlive TearDown and still exist after the base had cleaned up.
    void TearDown() override
    {
        pallet.reset();
        byItem.reset();
        receivehu_test::ReceiveHUFixture::TearDown();
    }

    // The returned form belongs to the screen held in the pallet member, so the reference is valid
    // until that member is reset or reopened. Settings the screen should see are written before
    // this call.
    TReceiveHUForm &openByPallet()
    {
        pallet = std::make_unique<TfrmProcessDeliveryByPallet>();
        pallet->Open(delivery, poid, false, false, false);
        pallet->show();
        return pallet->Form();
    }

    TReceiveHUForm &openByItem()
    {
        byItem = std::make_unique<TfrmProcessDeliveryByItem>();
        byItem->Open(delivery, poid, false, false, false);
        byItem->show();
        return byItem->Form();
    }

    // Replaces the form's item picker with a callback that fills in the given product and reports
    // a choice, so no dialog needs answering. Calling it again swaps the product for the next
    // pick. The item id is captured by value because the callback runs after this method has
    // returned.
    void pickOnOpen(TReceiveHUForm &form, int itemId)
    {
        form.Work().OnPickItem = [this, itemId](int, TDeliveryProduct &picked) {
            picked = product(itemId);
            return true;
        };
    }

    // sendEvent delivers the key synchronously and leaves ownership with the caller, so the event
    // can live on the stack and the expectations can follow at once. The key goes to the given
    // widget whatever has the focus.
    static void press(QWidget *edit, int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(edit, &event);
    }

    // Replaces the text and commits it with Return, which runs the step behind the edit. Tests
    // that call setText alone fill a field without running its step.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        press(edit, Qt::Key_Return);
    }

    QString label(QWidget *screen, const char *name) { return child<QLabel>(screen, name)->text(); }

    std::unique_ptr<TfrmProcessDeliveryByPallet> pallet;
    std::unique_ptr<TfrmProcessDeliveryByItem> byItem;
};

TEST_F(ReceiveHUScreens, OpeningThePalletScreenUnderCombinePalletsTicksTheDelivery)
{
    // The rule has to be in place before the screen opens, since the tick, the delivery's
    // combinepallet column and the work object are checked right after opening.
    setKey("COMBINE_PALLET_RULE", "Combine_Pallets");
    TReceiveHUForm &form = openByPallet();
    EXPECT_EQ(pallet->windowTitle(), "Process Delivery by Pallet - Del ID " + QString::number(delivery));
    EXPECT_EQ(form.lblPrompt->text(), "Enter the target bin");
    EXPECT_TRUE(form.chkCombineHUs->isChecked());
    EXPECT_FALSE(form.chkCombineHUs->isEnabled()); // OVERRIDE_COMBINE_PALLET is off
    EXPECT_EQ(scalarInt("select combinepallet from deliveryheader where deliveryid = " + num(delivery)), 1);
    EXPECT_TRUE(form.Work().CombinePallet);
    // The item button follows the pallet edit: disabled while it is empty, enabled as soon as it
    // has text, without a Return.
    EXPECT_FALSE(form.btnGetItem->isEnabled());
    form.edtTargetPallet->setText("RHPAL1");
    EXPECT_TRUE(form.btnGetItem->isEnabled());
    EXPECT_EQ(label(pallet.get(), "lblSKU"), "...");
    EXPECT_EQ(label(pallet.get(), "lblLastWeight"), "0.00 kg");
    EXPECT_EQ(label(pallet.get(), "lblLastQty"), "0");
    EXPECT_EQ(label(pallet.get(), "lblPalletCount"), "0 pallets");
}

TEST_F(ReceiveHUScreens, ThePalletScreenReceivesStepByStepAndTheSecondUnitAtOnce)
{
    messages->setStrict(true);
    TReceiveHUForm &form = openByPallet();
    pickOnOpen(form, itemA);
    type(form.edtTargetBin, QString::fromStdString(binNo(recvBin)));
    EXPECT_EQ(form.lblPrompt->text(), "Enter the pallet number");
    EXPECT_EQ(form.FocusedControl(), form.edtTargetPallet);
    // Return on the pallet number also runs the picker, so the item is filled in and the focus
    // lands on the weight, past the item edit.
    type(form.edtTargetPallet, "RHPAL1");
    EXPECT_EQ(form.edtItem->text(), QString::fromStdString(sku(itemA)));
    EXPECT_EQ(form.lblPrompt->text(), "Enter the weight");
    EXPECT_EQ(form.FocusedControl(), form.edtWeight);
    EXPECT_EQ(label(pallet.get(), "lblStorageType"), "RHA");
    // Up steps back from weight to item. The next entry still reaches the weight edit, because the
    // helper addresses the widget directly.
    press(form.edtWeight, Qt::Key_Up);
    EXPECT_EQ(form.FocusedControl(), form.edtItem);
    type(form.edtWeight, "12.5");
    EXPECT_EQ(form.lblPrompt->text(), "Enter the HU quantity");
    EXPECT_EQ(form.FocusedControl(), form.edtQty);
    type(form.edtQty, "4");
    // Return on the quantity books the unit. Weight and quantity are then emptied for the next
    // one, while the item stays in force, as the second unit below needs no new pick.
    EXPECT_EQ(unitsOfDelivery(), 1);
    EXPECT_EQ(form.lblPrompt->text(), "Enter the weight, select another item or complete the pallet");
    EXPECT_TRUE(form.edtWeight->text().isEmpty());
    EXPECT_TRUE(form.edtQty->text().isEmpty());
    EXPECT_EQ(form.qryPalletHUs->RecordCount(), 1);
    EXPECT_TRUE(form.miReprintHUProductLabel->isEnabled());
    EXPECT_EQ(label(pallet.get(), "lblUnitCount"), "1 HUs");
    EXPECT_EQ(label(pallet.get(), "lblTotalKg"), "12.50 kg");
    EXPECT_EQ(label(pallet.get(), "lblTotalUnits"), "4 units");
    EXPECT_EQ(label(pallet.get(), "lblLastPallet"), "RHPAL1");
    EXPECT_EQ(label(pallet.get(), "lblLastWeight"), "12.50 kg");
    EXPECT_EQ(label(pallet.get(), "lblLastQty"), "4");

    // The answer is queued first because the question comes up inside the key press that follows.
    messages->answer(mrYes);
    type(form.edtWeight, "12.4");
    EXPECT_EQ(messages->last(), "Same contents as the previous HU?");
    EXPECT_EQ(unitsOfDelivery(), 2);
    // Just a weight was typed for the second unit. Yes takes over the quantity of the first, so
    // the lines add up to 4 + 4 = 8, even though the weights differ (12.5 and 12.4).
    EXPECT_EQ(scalarInt("select sum(l.unitqty) from huline l join huheader h on h.huid = l.huid where h.deliveryid = "
                        + num(delivery)),
              8);
    EXPECT_EQ(form.qryPalletHUs->RecordCount(), 2);
    EXPECT_EQ(label(pallet.get(), "lblTotalUnits"), "8 units");
}

TEST_F(ReceiveHUScreens, EditRefusalsAreInformationAndKeepTheStep)
{
    TReceiveHUForm &form = openByPallet();
    struct Case
    {
        QLineEdit *edit;
        QString text, refusal;
    };
    // The cases run on one open form. Quantity must be whole, so 1.5 is refused there, whereas the
    // weight edit accepts fractions.
    for (const Case &c : {Case{form.edtTargetBin, "", "You have to specify a bin number."},
                          Case{form.edtTargetPallet, "", "You have to specify a pallet number."},
                          Case{form.edtItem, "", "You have to select an item."},
                          Case{form.edtWeight, "", "You have to specify a weight."},
                          Case{form.edtWeight, "heavy", "Weight is not a valid float value."},
                          Case{form.edtQty, "", "You have to specify a quantity."},
                          Case{form.edtQty, "1.5", "Quantity is not a valid integer value."}}) {
        SCOPED_TRACE(str(c.refusal));
        // Clearing per case makes the count of one below belong to this entry. The assertion on it
        // also stops the test before an empty message list would be indexed.
        messages->clear();
        type(c.edit, c.text);
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), c.refusal);
        EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtInformation);
    }
    EXPECT_EQ(unitsOfDelivery(), 0);
}

TEST_F(ReceiveHUScreens, AnotherProductOnThePalletIsRefusedWithoutMixedPallets)
{
    // The pallet already carries itemB, so picking itemA would mix products. This unit belongs to
    // the delivery and is the one still counted at the end.
    const int other = hu(HUSpec{recvBin, 1, 0, "RHPAL2", std::nullopt, delivery});
    line(other, itemB, 3);
    TReceiveHUForm &form = openByPallet();
    pickOnOpen(form, itemA);
    form.edtTargetBin->setText(QString::fromStdString(binNo(recvBin)));
    form.edtTargetPallet->setText("RHPAL2");
    form.GetItemClick();
    EXPECT_EQ(messages->last(), "Multiple products are not allowed on this pallet. Check 'Allow mixed items' flag on "
                                "the delivery.");
    EXPECT_TRUE(form.edtItem->text().isEmpty());
    EXPECT_EQ(form.FocusedControl(), form.edtTargetPallet);
    // Weight and quantity are filled in and the quantity step is run directly, so the missing item
    // is what keeps the unit from being booked.
    form.edtWeight->setText("1");
    form.edtQty->setText("1");
    form.EnterStep(form.edtQty);
    EXPECT_EQ(unitsOfDelivery(), 1); // the refused item is not received either
}

TEST_F(ReceiveHUScreens, CompletingAPalletOfTwoStorageTypesOnThePalletScreenOnly)
{
    intakeLine(itemB, 10);
    TReceiveHUForm &form = openByPallet();
    // Set on the open form's work object, this lets itemB join itemA on the pallet; without it the
    // second pick would be refused for mixing products.
    form.Work().MixedPalletAllowed = true;
    form.edtTargetBin->setText(QString::fromStdString(binNo(recvBin)));
    // The pallet number is committed again for each item because that step runs the picker, which
    // has just been given the next product. Each round books one unit, two in total.
    for (int itemId : {itemA, itemB}) {
        pickOnOpen(form, itemId);
        type(form.edtTargetPallet, "RHPAL4");
        form.edtWeight->setText("3");
        type(form.edtQty, "1");
    }
    ASSERT_EQ(unitsOfDelivery(), 2);
    messages->clear();
    form.CompletePalletClick();
    EXPECT_EQ(messages->last(), "Multiple storage types found on pallet.");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
    EXPECT_EQ(form.edtTargetPallet->text(), "RHPAL4"); // the screen keeps its state
    EXPECT_EQ(label(pallet.get(), "lblUnitCount"), "2 HUs");

    // Renumbering the pallet in the database hands the same two units to the item screen, which
    // completes the mix of storage types that the pallet screen has just refused.
    testdb::exec("update huheader set palletno = 'RHPAL5' where deliveryid = " + num(delivery));
    TReceiveHUForm &item = openByItem();
    item.edtTargetPallet->setText("RHPAL5");
    messages->clear();
    item.CompletePalletClick();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(label(byItem.get(), "lblPalletCount"), "1 pallets");
    EXPECT_TRUE(item.Work().PalletCompleted);
    EXPECT_EQ(item.FocusedControl(), item.edtItem);
    // Completion leaves two routes, one for each unit on the pallet.
    EXPECT_EQ(scalarInt("select count(*) from huroute where huid in (select huid from huheader where deliveryid = "
                        + num(delivery) + ")"),
              2);
    item.edtTargetPallet->clear();
    // An empty pallet number surfaces as a failure raised from the click, not as a recorded
    // message.
    EXPECT_EQ(failureOf([&] { item.CompletePalletClick(); }), "Target pallet is empty.");
}

TEST_F(ReceiveHUScreens, ACompletedCombinedPalletResetsThePalletScreen)
{
    setKey("COMBINE_PALLET_RULE", "Combine_Pallets");
    TReceiveHUForm &form = openByPallet();
    pickOnOpen(form, itemA);
    form.edtTargetBin->setText(QString::fromStdString(binNo(recvBin)));
    type(form.edtTargetPallet, "RHPAL6");
    form.edtWeight->setText("3");
    type(form.edtQty, "2");
    form.CompletePalletClick();
    // string_agg would join several unit numbers with commas, so a bare RHPAL6 proves that the
    // pallet ends as one unit carrying the pallet's own number.
    EXPECT_EQ(testdb::scalar("select string_agg(huno, ',') from huheader where palletno = 'RHPAL6'"), "RHPAL6");
    EXPECT_EQ(testdb::scalar("select count(*) from huheader h join huroute r on r.routeid = h.routeid "
                             "where h.huno = 'RHPAL6' and r.areaid = " + num(putaway)),
              "1");
    // Completion empties pallet and item, closes the unit list and puts the last quantity back
    // from 2 to 0. The next prompt is for a pallet, not a bin, and the pallet count goes on to 1.
    EXPECT_TRUE(form.edtTargetPallet->text().isEmpty());
    EXPECT_TRUE(form.edtItem->text().isEmpty());
    EXPECT_FALSE(form.qryPalletHUs->Active());
    EXPECT_EQ(form.lblPrompt->text(), "Enter the pallet number");
    EXPECT_EQ(form.FocusedControl(), form.edtTargetPallet);
    EXPECT_EQ(label(pallet.get(), "lblUnitCount"), "0 HUs");
    EXPECT_EQ(label(pallet.get(), "lblSKU"), "...");
    EXPECT_EQ(label(pallet.get(), "lblLastQty"), "0");
    EXPECT_EQ(label(pallet.get(), "lblPalletCount"), "1 pallets");
}

TEST_F(ReceiveHUScreens, OnTheItemScreenAPalletInABinTakesThatBin)
{
    messages->setStrict(true);
    // The pallet stands in a bin other than recvBin, so the bin shown later can have come from
    // nowhere but the pallet.
    const int otherBin = bin(recvArea);
    const int standing = hu(HUSpec{otherBin, 1, 0, "RHPAL7", std::nullopt, delivery});
    line(standing, itemA, 2);
    TReceiveHUForm &form = openByItem();
    EXPECT_EQ(byItem->windowTitle(), "Process Delivery by Item - Del ID " + QString::number(delivery));
    EXPECT_EQ(form.lblPrompt->text(), "Select an item");
    pickOnOpen(form, itemA);
    form.GetItemClick();
    EXPECT_EQ(form.edtItem->text(), QString::fromStdString(sku(itemA)));
    EXPECT_EQ(form.FocusedControl(), form.edtWeight);
    type(form.edtWeight, "5");
    EXPECT_EQ(form.lblPrompt->text(), "Enter the HU quantity"); // a new SKU asks nothing
    type(form.edtQty, "3");
    EXPECT_EQ(form.lblPrompt->text(), "Enter the pallet number");
    EXPECT_EQ(form.FocusedControl(), form.edtTargetPallet);
    // This is the last entry needed. The pallet's bin is filled in and the unit booked at once,
    // giving two units in that bin: the standing one and the new one.
    type(form.edtTargetPallet, "RHPAL7");
    EXPECT_EQ(form.edtTargetBin->text(), QString::fromStdString(binNo(otherBin)));
    EXPECT_EQ(scalarInt("select count(*) from huheader where deliveryid = " + num(delivery) + " and binid = "
                        + num(otherBin)),
              2);
    // The focus returns to the weight, ready for another unit of the same item.
    EXPECT_EQ(form.FocusedControl(), form.edtWeight);
    EXPECT_EQ(label(byItem.get(), "lblLastQty"), "3");
    EXPECT_FALSE(form.Work().PalletCompleted);
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(ReceiveHUScreens, TheItemScreenAsksForTheBinOfAnEmptyPalletAndRefusesUnderPalletRules)
{
    skuPalletRule();
    setKey("USE_PALLET_RULES", "True");
    const int standing = hu(HUSpec{recvBin, 1, 0, "RHPAL8", std::nullopt, delivery});
    line(standing, itemB, 2);
    TReceiveHUForm &form = openByItem();
    pickOnOpen(form, itemA);
    form.GetItemClick();
    form.edtWeight->setText("5");
    form.edtQty->setText("3");
    // No unit stands on RHPAL9, so there is no bin to take over and the screen has to ask for one.
    type(form.edtTargetPallet, "RHPAL9");
    EXPECT_EQ(form.lblPrompt->text(), "Enter the target bin");
    EXPECT_EQ(form.FocusedControl(), form.edtTargetBin);
    // RHPAL8 holds itemB, and under the pallet rules itemA may not join it. The remaining unit is
    // the standing one, so nothing was booked.
    type(form.edtTargetPallet, "RHPAL8");
    EXPECT_EQ(messages->last(), "Pallet rules does not allow this item on the pallet.");
    EXPECT_EQ(unitsOfDelivery(), 1);
}

TEST_F(ReceiveHUScreens, GetWeightFillsTheWeightFromTheScaleAndClearsItWithoutAReply)
{
    TReceiveHUForm &form = openByPallet();
    {
        standin::StandinProcess scale("zarn5-scale-standin", {"--weight", "12.5"});
        form.ScalePort = scale.port();
        form.GetWeightClick();
        EXPECT_EQ(form.edtWeight->text(), "12.5");
    }
    standin::StandinProcess silent("zarn5-scale-standin", {"--silent"});
    form.ScalePort = silent.port();
    // The edit still holds 12.5 from the first reading, so finding it empty shows that a scale
    // without a reply clears the old weight, and does so without a message.
    form.GetWeightClick();
    EXPECT_TRUE(form.edtWeight->text().isEmpty());
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(ReceiveHUScreens, GetWeightAsksTheScaleOfTheWorkstationSetting)
{
    platform::MemorySettingsStore store;
    // The store is a local registered globally by pointer, so it is unregistered again before it
    // goes out of scope. ScalePort is left untouched here; the port comes from the setting.
    platform::setCurrentUserStore(&store);
    standin::StandinProcess scale("zarn5-scale-standin", {"--weight", "7.25"});
    store.writeInteger(QStringLiteral("Software\\Zarnex\\Zarn5\\Scale\\"), QStringLiteral("Port"), scale.port());
    TReceiveHUForm &form = openByPallet();
    form.GetWeightClick();
    platform::setCurrentUserStore(nullptr);
    EXPECT_EQ(form.edtWeight->text(), "7.25");
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(ReceiveHUScreens, ThePalletScreenKeepsItsWidthThroughAWholePallet)
{
    TReceiveHUForm &form = openByPallet();
    // Pending layout work is run first, so the reference width, least width and button position
    // are those of a settled window.
    QApplication::processEvents();
    const int width = pallet->width();
    const int least = pallet->minimumSizeHint().width();
    const auto buttonsAt = [&] { return form.btnClose->mapTo(pallet.get(), QPoint(0, 0)).y(); };
    const int buttons = buttonsAt();
    // The width and the least width the layout asks for, after every step: a prompt
    // that widens the layout pushes the window wider on a desktop; one that wraps must
    // not move the buttons under the operator's mouse.
    QList<int> widths, leasts, buttonRows;
    // Events are processed before measuring because a changed prompt affects the layout only once
    // its posted events have run.
    auto note = [&] {
        QApplication::processEvents();
        widths.append(pallet->width());
        leasts.append(pallet->minimumSizeHint().width());
        buttonRows.append(buttonsAt());
    };
    pickOnOpen(form, itemA);
    type(form.edtTargetBin, QString::fromStdString(binNo(recvBin)));
    note();
    type(form.edtTargetPallet, "RHPAL1");
    note();
    type(form.edtWeight, "5");
    note();
    type(form.edtQty, "2");
    note();
    EXPECT_EQ(form.lblPrompt->text(), "Enter the weight, select another item or complete the pallet");
    form.CompletePalletClick();
    note();
    // Each list is compared with one of equal length filled with the starting value. The five
    // steps noted give five entries, so a failure shows which step moved the layout.
    EXPECT_EQ(widths, QList<int>(widths.size(), width));
    EXPECT_EQ(leasts, QList<int>(leasts.size(), least));
    EXPECT_EQ(buttonRows, QList<int>(buttonRows.size(), buttons));
}

TEST_F(ReceiveHUScreens, ThePickerListsTheOrdersLines)
{
    TfrmDeliveryProducts picker;
    picker.POID = poid;
    picker.LoadProducts();
    // The selection below takes the current record, so the test stops here unless the order has
    // its single line.
    ASSERT_EQ(picker.qryProducts()->RecordCount(), 1);
    EXPECT_TRUE(picker.btnSelect()->isEnabled());
    // The product id stays in the grid as a column but is hidden from the operator.
    EXPECT_FALSE(picker.grdProducts()->FindColumn("PRODUCTID")->Visible());
    picker.btnSelectClick();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.Selected.ItemID, itemA);
    EXPECT_EQ(picker.Selected.SKUNo, QString::fromStdString(sku(itemA)));
    EXPECT_EQ(picker.Selected.StorageTypeCode, "RHA");

    TfrmDeliveryProducts empty;
    // An order id without lines leaves nothing to choose, so Select is disabled.
    empty.POID = -1;
    empty.LoadProducts();
    EXPECT_FALSE(empty.btnSelect()->isEnabled());
}

TEST_F(ReceiveHUScreens, TheDeliveryListOpensThePalletScreen)
{
    // The hooks are shared beyond this test. Removing the entry first ensures that the one found
    // below was put there by this registration.
    DeliveryActionHooks().remove(QStringLiteral("ProcessDeliveryByPallet"));
    TScreenRegistry registry;
    RegisterReceivingScreens(registry);
    const TDeliveryActionHook hook = DeliveryActionHooks().value(QStringLiteral("ProcessDeliveryByPallet"));
    ASSERT_TRUE(hook != nullptr);
    EXPECT_TRUE(DeliveryActionHooks().value(QStringLiteral("ProcessDeliveryByItem")) != nullptr);
    // The flag is written before the hook runs, so the screen has to carry it from the delivery
    // into its work object while opening.
    testdb::exec("update deliveryheader set allowmixeditempallet = 1 where deliveryid = " + num(delivery));
    QString caption;
    bool mixed = false;
    // The answer is arranged before the hook is called, as the screen is modal. Caption and flag
    // are copied into locals before Close is clicked, so they can be checked once the screen is
    // done.
    auto done = answerModalOf<TfrmProcessDeliveryByPallet>([&](TfrmProcessDeliveryByPallet *screen) {
        caption = screen->windowTitle();
        mixed = screen->Form().Work().MixedPalletAllowed;
        screen->Form().btnClose->click();
    });
    TDeliveryActionContext context;
    context.DeliveryID = delivery;
    context.POID = poid;
    EXPECT_TRUE(hook(context));
    // Both locals are written by the answering callback, so it must have finished before they are
    // read.
    waitForAnswer(done);
    EXPECT_EQ(caption, "Process Delivery by Pallet - Del ID " + QString::number(delivery));
    EXPECT_TRUE(mixed);
    // Registration added both hooks, so both are taken out again for the tests that follow.
    DeliveryActionHooks().remove(QStringLiteral("ProcessDeliveryByPallet"));
    DeliveryActionHooks().remove(QStringLiteral("ProcessDeliveryByItem"));
}

} // namespace
