/*
 * Checks how a supervisor's number and PIN open the way to an override. VerifyUserPin compares the
 * credentials with the active users, and the dialog adds padding of the number, the check of the
 * access right and the resulting SupervisorUID. The dialog tests enter number and PIN through
 * Type, since leaving the number field is what triggers the padding.
 */
#include <gtest/gtest.h>

#include "core/users/uUserPin.h"
#include "enquiryfixture.h"
#include "inventory/replenishment/ufrmSupervisorOverride.h"
#include "platform/db/pgquery.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Level 96791 holds the override right, level 96792 does not. Users 0007 (active) and
// 0008 (not active) are at 96791, 0009 at 96792, 12345 at 96791; every PIN is 4321.
class SupervisorOverride : public EnquiryFixture
{
protected:
    void SetUp() override
    {
        EnquiryFixture::SetUp();
        Clean();
        // Levels are inserted before the users that refer to them. The right is looked up by its
        // name, so no action id is fixed here; without such an action the select would add nothing
        // and level 96791 would hold no right.
        testdb::exec(
            "insert into accesslevels (accesslevelid, accesslevelname) values (96791, 'SO with'), (96792, 'SO without');"
            "insert into accesslevels_actions (accesslevelid, actid) select 96791, actid from actions "
            "where actname = 'SUPERVISOR_OVERRIDE';"
            "insert into sysusers (uid, userno, username, usersurname, accesslevelid, statusid, userpin) values "
            "(96791, '0007', 'Sue', 'Pervisor', 96791, 1001, '4321'), "
            "(96792, '0008', 'Gone', 'Away', 96791, 1002, '4321'), "
            "(96793, '0009', 'No', 'Right', 96792, 1001, '4321'), "
            "(96794, '12345', 'Long', 'Number', 96791, 1001, '4321')");
    }

    void TearDown() override
    {
        Clean();
        EnquiryFixture::TearDown();
    }

    static void Clean()
    {
        testdb::exec("delete from sysusers where uid between 96791 and 96794;"
                     "delete from accesslevels_actions where accesslevelid in (96791, 96792);"
                     "delete from accesslevels where accesslevelid in (96791, 96792)");
    }

    // Types the credentials as a supervisor would, leaving the user number field for the PIN.
    static void Type(TfrmSupervisorOverride &dialog, const QString &userNo, const QString &pin)
    {
        dialog.edtUserNo()->setText(userNo);
        // The handler is called directly, so the padding does not depend on the window having the
        // focus.
        dialog.edtPasswordEnter();
        dialog.edtPassword()->setText(pin);
    }
};

TEST_F(SupervisorOverride, ThePinIsCheckedForAnActiveUserOnly)
{
    TPgQuery q(&dm->dbMain(), nullptr);
    // Quotes in the number or PIN are compared as plain text and match no user. The number must be
    // complete here, because padding is left to the dialog.
    const struct {
        const char *userNo, *pin;
        int uid;
    } cases[] = {
        {"0007", "4321", 96791}, {"0007", "1234", 0}, {"0008", "4321", 0},
        {"0007' or '1'='1", "x' or '1'='1", 0}, {"0099", "4321", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.userNo);
        TPinUser user;
        EXPECT_EQ(VerifyUserPin(q, QString::fromLatin1(c.userNo), QString::fromLatin1(c.pin), user), c.uid != 0);
        // A failed check leaves UID at 0. The user is declared anew for each row, so an id found
        // earlier cannot show up.
        EXPECT_EQ(user.UID, c.uid);
    }
}

TEST_F(SupervisorOverride, TheDialogPadsTheNumberAndAcceptsOnlyASupervisor)
{
    TfrmSupervisorOverride dialog;
    EXPECT_FALSE(dialog.btnOverride()->isEnabled());
    EXPECT_EQ(dialog.edtPassword()->echoMode(), QLineEdit::Password);
    const struct {
        const char *typed, *shown, *pin;
        QString error;
        int uid;
    } cases[] = {
        {"8", "0008", "4321", QStringLiteral("User/Password incorrect"), 0},
        {"7", "0007", "9999", QStringLiteral("User/Password incorrect"), 0},
        {"9", "0009", "4321", QStringLiteral("Entered credentials have insufficient rights to override"), 0},
        {"12345", "12345", "4321", QString(), 96794},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The label is emptied so that a message from the row before cannot pass for this one.
        dialog.lblError()->clear();
        Type(dialog, QString::fromLatin1(c.typed), QString::fromLatin1(c.pin));
        EXPECT_EQ(dialog.edtUserNo()->text(), QString::fromLatin1(c.shown));
        ASSERT_TRUE(dialog.btnOverride()->isEnabled());
        dialog.btnOverride()->click();
        EXPECT_EQ(dialog.lblError()->text(), c.error);
        EXPECT_EQ(dialog.result(), c.uid ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.SupervisorUID, c.uid);
    }
    // A PIN of blanks counts as empty, and a PIN without a user number is not enough either.
    dialog.edtPassword()->setText(QStringLiteral("  "));
    EXPECT_FALSE(dialog.btnOverride()->isEnabled());
    dialog.edtPassword()->setText(QStringLiteral("1"));
    dialog.edtUserNo()->clear();
    EXPECT_FALSE(dialog.btnOverride()->isEnabled());
}

} // namespace
