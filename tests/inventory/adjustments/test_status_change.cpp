/*
 * Drives the dialogs that change a stock line's status and edit an HU's notes against a live
 * database, then reads the tables back. SetUp lays two HUs and four lines over the base fixture's
 * rows; a test opens a dialog on a line, picks a status, clicks OK and compares the message, the
 * dialog result and the stored rows. The message script has to exist before a dialog opens,
 * because opening can already raise a refusal. The tests for stale data change the database behind
 * an open dialog and expect OK to refuse without writing a movement.
 */
#include <gtest/gtest.h>

#include "core/widgets/uJHComboBox.h"
#include "enquiryfixture.h"
#include "inventory/adjustments/ufrmStockStatusChange.h"
#include "scriptedmessages.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// An idle HU 96721 with a 1100 line, a custom-status line and an available line; HU
// 96722 is in transit.
class StockStatusChange : public EnquiryFixture
{
protected:
    // The base fixture runs first: the rows below refer to bin 96701 and items 96701 and 96702,
    // which are not inserted here.
    void SetUp() override
    {
        EnquiryFixture::SetUp();
        // The deletes clear the id range before the inserts, lines ahead of their headers, so the
        // seed can run again after an aborted test. HU 96721 has a blank pallet number, not a null
        // one; the movement written later must turn it into NULL.
        testdb::exec(
            "insert into status (statusid, statusdesc, sortindex, statusgroup, statussubgroup, isvisible) values "
            "(96011, 'IV Custom A', 9001, 'Inventory', 'CUSTOM', 1), (96012, 'IV Custom B', 9002, 'Inventory', "
            "'CUSTOM', 1) on conflict do nothing;"
            "delete from movements where hulineid between 96721 and 96729;"
            "delete from huline where hulineid between 96721 and 96729;"
            "delete from huheader where huid in (96721, 96722);"
            "insert into huheader (huid, huno, hutypeid, binid, statusid, palletno, note1) values "
            "(96721, 'IVHU21', 1, 96701, 1053, ' ', 'IV note'), (96722, 'IVHU22', 1, 96701, 1055, null, null);"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid) values "
            "(96721, 96721, 96701, 4, 1100), (96722, 96721, 96701, 1234, 96011), (96723, 96721, 96702, 6, 1070), "
            "(96724, 96722, 96701, 2, 1070)");
    }

    void TearDown() override
    {
        EnquiryFixture::TearDown();
        RemoveHUs("96721, 96722");
    }

    // HULineID has to be set before FormShow, which loads the line and makes the opening checks.
    // Calling FormShow directly does this without showing a window, so a refusal is already in the
    // message script when Open returns.
    std::unique_ptr<TfrmStockStatusChange> Open(int lineID)
    {
        auto dialog = std::make_unique<TfrmStockStatusChange>();
        dialog->HULineID = lineID;
        dialog->FormShow();
        return dialog;
    }

    // Change is called by hand so that the dialog reacts as it does to a user's choice. The text
    // has to be in the list: findText gives -1 for an unknown one, which would clear the
    // selection.
    static void Pick(TJHComboBox *box, const QString &text)
    {
        box->setCurrentIndex(box->findText(text));
        box->Change();
    }
};

TEST_F(StockStatusChange, OpeningRefusesStockThatIsNeitherAvailableNorCustomOrNotIdle)
{
    ScopedScriptedMessages messages;
    auto allocated = Open(96721);
    EXPECT_EQ(messages->last(), QStringLiteral("This stock is not in AVAILABLE status - and therefore cannot be changed"));
    EXPECT_FALSE(allocated->cmbStatus()->isEnabled());
    EXPECT_FALSE(allocated->btnOK()->isEnabled());
    // A refused line is still loaded and labelled; just the controls that could change it are
    // disabled.
    EXPECT_EQ(allocated->Label(QStringLiteral("HU"))->text(), QStringLiteral("IVHU21"));

    // The line itself is in the same status as an available one (1070), so this refusal comes from
    // its HU alone. It comes before the status list is filled, hence the count of 0.
    auto moving = Open(96724);
    EXPECT_TRUE(messages->last().startsWith(QLatin1String("This HU is not in IDLE status, please complete")));
    EXPECT_EQ(moving->cmbStatus()->count(), 0);
    EXPECT_FALSE(moving->btnOK()->isEnabled());
}

TEST_F(StockStatusChange, ACustomStatusGoesBackToAvailableWithItsMovement)
{
    ScopedScriptedMessages messages;
    auto dialog = Open(96722);
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(dialog->Label(QStringLiteral("Qty"))->text(), QStringLiteral("1,234"));
    TJHComboBox *box = dialog->cmbStatus();
    // At least three: Available and the two seeded custom statuses. The database may hold further
    // custom ones, so the count is not exact.
    ASSERT_GE(box->count(), 3);
    EXPECT_EQ(box->itemText(0), QStringLiteral("Available"));
    // The box stands on Available although the line is in a custom status, and OK stays disabled
    // until a choice is made.
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_FALSE(dialog->btnOK()->isEnabled());

    // The status it already has.
    Pick(box, QStringLiteral("IV Custom A"));
    // Picking the current status does enable OK; the comparison with the line's status is made on
    // the click.
    EXPECT_TRUE(dialog->btnOK()->isEnabled());
    dialog->btnOK()->click();
    EXPECT_EQ(messages->last(),
              QStringLiteral("No change in status. The current status is the same as the selected status."));
    EXPECT_EQ(testdb::scalar("select count(*) from movements where hulineid = 96722"), "0");

    Pick(box, QStringLiteral("Available"));
    dialog->btnOK()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The status left behind is kept in prevstatusid, so 96011 moves there as 1070 takes its
    // place.
    EXPECT_EQ(testdb::scalar("select statusid || '|' || prevstatusid from huline where hulineid = 96722"), "1070|96011");
    // concat_ws skips nulls, so the pallet number is coalesced to keep its place visible. The from
    // and to locations and HU are equal because the stock stays where it is, and the quantity is
    // that of the whole line.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', trantypeid, tranuid, tranqty, itemid, frombuildingid, fromareaid, "
                     "frombinid, coalesce(frompalletno, 'NULL'), fromhuid, fromhuno, tobuildingid, toareaid, tobinid, "
                     "tohuid, tohuno, note1, fromstatusid, tostatusid) from movements where hulineid = 96722"),
              "191|96701|1234|96701|96701|96701|96701|NULL|96721|IVHU21|96701|96701|96701|96721|IVHU21|IV note|96011|1070");
}

TEST_F(StockStatusChange, AStatusChangedMeanwhileIsRefusedAndNothingIsWritten)
{
    ScopedScriptedMessages messages;
    auto dialog = Open(96723);
    // An available line opens with nothing selected, unlike the custom one, which opens on
    // Available.
    EXPECT_EQ(dialog->cmbStatus()->currentIndex(), -1);
    // Called directly, since click() does nothing on a disabled button and the check for a missing
    // choice would not be reached.
    dialog->btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select a status"));
    Pick(dialog->cmbStatus(), QStringLiteral("IV Custom A"));
    // The new status differs both from the one read at opening (1070) and from the one picked
    // (96011), so the refusal can only come from comparing the line with what was read at opening.
    testdb::exec("update huline set statusid = 96012 where hulineid = 96723");
    dialog->btnOK()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("The status of the stock has changed since this window was opened, "
                                               "please close, refresh your selection and try again."));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(testdb::scalar("select statusid from huline where hulineid = 96723"), "96012");
    EXPECT_EQ(testdb::scalar("select count(*) from movements where hulineid = 96723"), "0");

    // The same dialog is used again with its line gone, which gives a different message from a
    // changed status.
    testdb::exec("delete from huline where hulineid = 96723");
    dialog->btnOK()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("HU contents changed by another user or process."));
}

// The HU leaves idle on a second connection while the dialog is open: refused inside the
// transaction, nothing written.
TEST_F(StockStatusChange, AnHUNoLongerIdleIsRefusedAndNothingIsWritten)
{
    ScopedScriptedMessages messages;
    auto dialog = Open(96723);
    Pick(dialog->cmbStatus(), QStringLiteral("IV Custom A"));
    // The line keeps status 1070, so the check on the line still passes and the HU's status alone
    // causes the refusal.
    testdb::exec("update huheader set statusid = 1055 where huid = 96721");
    dialog->btnOK()->click();
    EXPECT_TRUE(messages->last().startsWith(QLatin1String("This HU is not in IDLE status any more")));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(testdb::scalar("select statusid from huline where hulineid = 96723"), "1070");
    EXPECT_EQ(testdb::scalar("select count(*) from movements where hulineid = 96723"), "0");
}

TEST_F(StockStatusChange, NotesUpToThirtyCharactersAreSavedAndBlankIsNull)
{
    ScopedScriptedMessages messages;
    const QString thirty(30, u'n');
    TfrmEditHUNotes dialog;
    // Thirty characters is the longest note accepted. A note of blanks is stored as NULL and " x "
    // is trimmed to "x"; the coalesce below keeps the null note from dropping out of the joined
    // text.
    dialog.Prepare(96721, thirty, QStringLiteral("   "), QStringLiteral(" x "));
    dialog.btnOK()->click();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(testdb::scalar("select concat_ws('|', note1, coalesce(note2, 'NULL'), note3) from huheader where huid = 96721"),
              thirty.toStdString() + "|NULL|x");

    TfrmEditHUNotes longer;
    // One note that is too long refuses the whole save: the valid "a" is not written either, and
    // note1 still holds the thirty characters saved above.
    longer.Prepare(96721, QStringLiteral("a"), QString(31, u'm'), QString());
    longer.btnOK()->click();
    EXPECT_EQ(messages->last(),
              QStringLiteral("Make sure that the length of the note fields are no longer than 30 characters."));
    EXPECT_NE(longer.result(), QDialog::Accepted);
    EXPECT_EQ(testdb::scalar("select note1 from huheader where huid = 96721"), thirty.toStdString());
}

} // namespace
