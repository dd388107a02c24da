/*
 * Checks the override password scheme and the dialog built on it. The dialog shows a random code,
 * the password is derived from that code and the site key, and the key is read from the
 * installation file named by an environment variable. Wrong passwords are counted across all
 * dialogs, and reaching the limit locks overriding for a time. As that state outlives a single
 * dialog, the tests put their own settings store and clock in place before they create one, and
 * reset the lock-out on both sides of each test.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/dialogs/uOverridePassword.h"
#include "core/dialogs/ufrmSecurityOverride.h"
#include "platform/exception.h"
#include "platform/os/settingsstore.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <utility>

namespace {

// Long enough to be accepted as a site key, unlike the short ones used further down to provoke a
// refusal.
const QString SiteKey = QStringLiteral("k3y-of-the-north-site-7f2a9c");

// An installation settings file readable by its owner only, holding the override key.
class InstallationKey
{
public:
    // Create it before anything reads the key, and keep one alive at a time: the destructor clears
    // the variable and does not put back an earlier value. The file itself goes with the temporary
    // directory.
    explicit InstallationKey(const QString &key)
    {
        m_path = m_dir.filePath("installation.ini");
        QFile file(m_path);
        file.open(QIODevice::WriteOnly);
        file.write("[General]\n" + QByteArray(OverrideKeySetting) + "=" + key.toUtf8() + "\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qputenv("ZARN5_INSTALLATION_FILE", m_path.toLocal8Bit());
    }
    ~InstallationKey() { qunsetenv("ZARN5_INSTALLATION_FILE"); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The administrators' command, as built beside the tests.
QString passwordFromTool(const QString &code, const QStringList &extra = {}, const QByteArray &input = {})
{
    // The child process inherits this environment, ZARN5_INSTALLATION_FILE included, so without
    // --key-stdin it can find the same key file as the dialog.
    QProcess tool;
    tool.start(QCoreApplication::applicationDirPath() + "/../tools/zarn5-overridepassword",
               QStringList{code} + extra);
    // The text returned here is not three digits, so the caller's pattern check fails and prints
    // it as the reason.
    if (!tool.waitForStarted(5000))
        return "not started";
    tool.write(input);
    // Gives the tool an end of input, so that reading a key from standard input finishes instead
    // of waiting for more.
    tool.closeWriteChannel();
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The lock-out lives in the user's store and runs on its own clock: both the test's.
class LockoutUnderTest
{
public:
    LockoutUnderTest()
    {
        // The store is swapped before ResetLockout runs, so the reset works on the memory store
        // and leaves the real user's settings alone.
        platform::setCurrentUserStore(&m_store);
        // The clock reads the member at each call, so a test passes time by assigning to it. It
        // holds a pointer to this object and must be removed before the object goes.
        TfrmSecurityOverride::SetClock([this] { return now; });
        TfrmSecurityOverride::ResetLockout();
    }
    ~LockoutUnderTest()
    {
        // Reset while the memory store is still in place; only then are the clock and the store
        // taken away.
        TfrmSecurityOverride::ResetLockout();
        TfrmSecurityOverride::SetClock({});
        platform::setCurrentUserStore(nullptr);
    }
    // Kept in UTC, so adding seconds never crosses a daylight saving change.
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());

private:
    platform::MemorySettingsStore m_store;
};

// The lock-out base is constructed before the members, so its store and clock are already in place
// when the dialog is created, and they outlast the dialog on the way down.
class SecurityOverrideTest : public ::testing::Test, public LockoutUnderTest
{
protected:
    QLineEdit *edit(const char *name) { return dialog.findChild<QLineEdit *>(name); }
    QPushButton *button(const char *name) { return dialog.findChild<QPushButton *>(name); }
    // The override group has to be open first, because click does nothing on a disabled button.
    void unlockWith(const QString &password)
    {
        edit("edtPassword")->setText(password);
        button("btnUnlock")->click();
    }

    // Members are built in this order: the key file and the scripted messages exist before the
    // dialog and are destroyed after it.
    InstallationKey key{SiteKey};
    ScopedScriptedMessages messages;
    TfrmSecurityOverride dialog;
};

} // namespace

TEST(OverridePassword, ThreeDigitsOneToNineKeyedByTheSite)
{
    QSet<QString> seen;
    int differ = 0;
    for (int i = 0; i < 200; ++i) {
        const QString code = NewCalculationCode();
        // Eight characters from capitals and digits, leaving out I, L, O, 0 and 1.
        ASSERT_TRUE(QRegularExpression("^[A-HJKMNP-Z2-9]{8}$").match(code).hasMatch()) << code.toStdString();
        const QString password = OverridePassword(code, SiteKey);
        ASSERT_TRUE(QRegularExpression("^[1-9]{3}$").match(password).hasMatch()) << password.toStdString();
        // Case and surrounding spaces make no difference, so a code may be typed back in small
        // letters.
        EXPECT_EQ(OverridePassword(" " + code.toLower() + " ", SiteKey), password);
        // Another key can give the same three digits by chance, so the differences are counted and
        // not demanded for each code.
        if (OverridePassword(code, SiteKey + "x") != password)
            ++differ;
        seen.insert(password);
    }
    // There are 9 x 9 x 9 = 729 passwords. 200 evenly spread draws would give about 175 different
    // ones, and a changed key would differ almost every time, so both limits leave wide room for
    // chance.
    EXPECT_GT(seen.size(), 100);
    EXPECT_GT(differ, 150);
}

TEST(OverridePassword, AShortOrMissingKeyIsRefusedWithoutShowingIt)
{
    {
        // The inner scope ends this object before the variable is set by hand below; its
        // destructor would otherwise clear that setting.
        InstallationKey shortKey("short-key");
        try {
            OverrideSiteKey();
            FAIL() << "a short key was taken";
        } catch (const Exception &e) {
            // The message has to name the setting to be corrected but must not repeat its value.
            EXPECT_FALSE(e.message().contains("short-key"));
            EXPECT_TRUE(e.message().contains(OverrideKeySetting));
        }
    }
    qputenv("ZARN5_INSTALLATION_FILE", "/nonexistent/installation.ini");
    EXPECT_THROW(OverrideSiteKey(), Exception);
    qunsetenv("ZARN5_INSTALLATION_FILE");
}

TEST_F(SecurityOverrideTest, UnlockIsDisabledUntilOverrideIsPressed)
{
    EXPECT_EQ(dialog.windowTitle(), "Error message");
    dialog.setWindowTitle("Despatch order");
    dialog.SetMessage("Order 1001 is not fully checked - 1,250 unit(s) outstanding.  Please finish the QC process "
                      "before you continue.");
    EXPECT_TRUE(dialog.findChild<QGroupBox *>("grpOverride")->isHidden());
    EXPECT_FALSE(button("btnUnlock")->isEnabled());
    EXPECT_EQ(button("btnClose")->text(), "&Close");
    EXPECT_EQ(button("btnOverride")->text(), "&Override...");
    EXPECT_TRUE(edit("edtCalc")->isReadOnly());
    EXPECT_EQ(edit("edtPassword")->echoMode(), QLineEdit::Password);

    // The button is a toggle: the first press opens the group, fills in a code and enables Unlock,
    // and the next one undoes that without a message.
    button("btnOverride")->click();
    EXPECT_FALSE(dialog.findChild<QGroupBox *>("grpOverride")->isHidden());
    EXPECT_TRUE(button("btnUnlock")->isEnabled());
    EXPECT_EQ(edit("edtCalc")->text().size(), CalculationCodeLength);

    button("btnOverride")->click();
    EXPECT_TRUE(dialog.findChild<QGroupBox *>("grpOverride")->isHidden());
    EXPECT_FALSE(button("btnUnlock")->isEnabled());
    EXPECT_EQ(messages->count(), 0);

    button("btnClose")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(SecurityOverrideTest, EachOpeningShowsANewCodeAndThePreviousPasswordIsRefused)
{
    button("btnOverride")->click();
    const QString firstCode = dialog.CalculationCode();
    QString firstPassword = OverridePassword(firstCode, SiteKey);
    // Two presses, one to shut the group and one to open it again, which is when a new code is
    // made.
    button("btnOverride")->click();
    button("btnOverride")->click();
    const QString secondCode = dialog.CalculationCode();
    ASSERT_NE(secondCode, firstCode);
    // When both codes happen to share a password, the old one is also the right one and would
    // unlock, so there is nothing to test.
    if (OverridePassword(secondCode, SiteKey) == firstPassword)
        GTEST_SKIP() << "the two codes share their password (1 in 729)";

    unlockWith(firstPassword);
    EXPECT_EQ(messages->last(), "Override password incorrect!");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(SecurityOverrideTest, BlankPasswordAsksForOneFromTheAdministrator)
{
    button("btnOverride")->click();
    // Spaces alone count as no password and get the request for one, not the error for a wrong
    // password.
    for (const char *blank : {"", "   "}) {
        unlockWith(blank);
        EXPECT_EQ(messages->last(), "Please obtain an override password from your systems adminstrator first");
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
    }
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(SecurityOverrideTest, ThePasswordOfTheAdministratorsCommandUnlocks)
{
    button("btnOverride")->click();
    const QString code = dialog.CalculationCode();
    // Only the code is passed over; the tool works out the password by itself, which shows that
    // both programs agree.
    const QString password = passwordFromTool(code);
    ASSERT_TRUE(QRegularExpression("^[1-9]{3}$").match(password).hasMatch()) << password.toStdString();
    // The key may also come on standard input, never on the command line.
    EXPECT_EQ(passwordFromTool(code, {"--key-stdin"}, SiteKey.toUtf8() + "\n"), password);

    edit("edtPassword")->setText(" " + password + " ");
    button("btnUnlock")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(SecurityOverrideTest, EnterInThePasswordBoxUnlocksAndNeverCloses)
{
    dialog.show();
    button("btnOverride")->click();
    // Enter in a dialog normally clicks its default button, here Close, so the password box has to
    // handle the key before the dialog does.
    ASSERT_TRUE(button("btnClose")->isDefault());
    const QString code = dialog.CalculationCode();
    const QString right = OverridePassword(code, SiteKey);
    // Picks a value that is certain to be wrong whatever the random code gives.
    const QString wrong = right == "111" ? "222" : "111";
    auto pressEnter = [this](int key) {
        // Enter on the number pad carries the keypad modifier, as a real key press would; Return
        // has none.
        QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier,
                        QStringLiteral("\r"));
        QCoreApplication::sendEvent(edit("edtPassword"), &press);
    };

    const struct {
        QString typed;
        int key;
        const char *message;
    } refused[] = {
        {"", Qt::Key_Return, "Please obtain an override password from your systems adminstrator first"},
        {wrong, Qt::Key_Enter, "Override password incorrect!"},
    };
    for (const auto &c : refused) {
        messages->clear();
        edit("edtPassword")->setText(c.typed);
        pressEnter(c.key);
        // Exactly one message: a key press handled twice would show two.
        EXPECT_EQ(messages->count(), 1) << c.message;
        EXPECT_EQ(messages->last(), c.message);
        EXPECT_TRUE(dialog.isVisible()) << c.message; // not closed as Cancel
        // A refusal keeps the code, so the password worked out before the loop is still right
        // afterwards.
        EXPECT_EQ(dialog.CalculationCode(), code) << c.message;
    }

    edit("edtPassword")->setText(right);
    pressEnter(Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SecurityOverrideTest, ThreeWrongPasswordsLockTheOverrideForFiveMinutes)
{
    // Automation guessing away: three wrong passwords, whichever dialog they were typed
    // into, and every further try is refused, the right password included.
    button("btnOverride")->click();
    QString right = OverridePassword(dialog.CalculationCode(), SiteKey);
    const QString wrong = right == "111" ? "222" : "111";
    unlockWith(wrong);
    unlockWith(wrong);
    EXPECT_TRUE(dialog.OverrideShown());
    {
        // The third wrong password goes into a second dialog, which has its own code but shares
        // the count of failures with the first.
        TfrmSecurityOverride another;
        another.OverrideClick();
        another.findChild<QLineEdit *>("edtPassword")->setText(
            OverridePassword(another.CalculationCode(), SiteKey) == "111" ? "222" : "111");
        another.UnlockClick();
    }
    EXPECT_EQ(messages->count(), 3);
    EXPECT_EQ(messages->last(), "Override password incorrect!");
    ASSERT_TRUE(TfrmSecurityOverride::LockedUntil().isValid());
    // The lock runs from the third failure: 10:00:00 gives 10:05:00.
    EXPECT_EQ(TfrmSecurityOverride::LockedUntil(), now.addSecs(300));

    // The message shows local time, so the expected text is converted as well and holds in any
    // time zone.
    const QString refusal = "Too many incorrect override passwords: overriding is locked on this workstation until "
                            + now.addSecs(300).toLocalTime().toString("HH:mm:ss") + ".";
    // This password matches the code still on show, so only the lock can refuse it; the refusal
    // also shuts the group.
    unlockWith(right);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messages->last(), refusal);
    EXPECT_FALSE(dialog.OverrideShown());
    messages->clear();
    // One second before the end the lock still holds, and at exactly 300 seconds it is over.
    now = now.addSecs(299);
    button("btnOverride")->click();
    EXPECT_EQ(messages->last(), refusal);
    EXPECT_FALSE(dialog.OverrideShown());

    // Five minutes on, a new code unlocks.
    now = now.addSecs(1);
    EXPECT_FALSE(TfrmSecurityOverride::LockedUntil().isValid());
    button("btnOverride")->click();
    ASSERT_TRUE(dialog.OverrideShown());
    // The password has to be worked out again, since opening the group made a new code.
    unlockWith(OverridePassword(dialog.CalculationCode(), SiteKey));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(SecurityOverride, WithoutAKeyTheOverrideGroupStaysShut)
{
    LockoutUnderTest lockout;
    ScopedScriptedMessages messages;
    InstallationKey shortKey("tiny");
    TfrmSecurityOverride dialog;
    dialog.OverrideClick();
    // A key that is too short is reported once when the group is asked for, and no code is shown.
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_FALSE(messages->last().contains("tiny"));
    EXPECT_FALSE(dialog.OverrideShown());
    EXPECT_FALSE(dialog.findChild<QPushButton *>("btnUnlock")->isEnabled());
}

TEST(SecurityOverride, EachRefusalIsWrittenForTheSupervisor)
{
    LockoutUnderTest lockout;
    InstallationKey key{SiteKey};
    ScopedScriptedMessages messages;
    TPgConnection db;
    ConfigureTestConnection(db);
    db.Open();
    TCore core(&db);
    core.User().FUID = 0;
    // The dialog is given no core, so the global one is replaced while the refusals happen.
    TCore *const previous = std::exchange(gCore, &core);
    const std::string reason = "Order SO-REFUSE-1 is not fully checked";
    // The check below joins every matching row, so rows left by an earlier run would spoil it.
    testdb::exec("delete from function_durations where sqlstmt like '%SO-REFUSE-1%'");

    TfrmSecurityOverride dialog;
    dialog.SetMessage(QString::fromStdString(reason));
    dialog.OverrideClick();
    const QString wrong = OverridePassword(dialog.CalculationCode(), SiteKey) == "111" ? "222" : "111";
    // The expected text lists three wrong passwords, so it has to change along with MaxAttempts.
    for (int i = 0; i < TfrmSecurityOverride::MaxAttempts; ++i) {
        dialog.findChild<QLineEdit *>("edtPassword")->setText(wrong);
        dialog.UnlockClick();
    }
    dialog.OverrideClick(); // refused: locked
    // The core is a local object, so the global pointer must not keep its address after the test.
    gCore = previous;

    // Ordering by logid gives the refusals as they were written: three wrong passwords, then the
    // attempt made under the lock.
    EXPECT_EQ(testdb::scalar("select string_agg(sqlstmt, '|' order by logid) from function_durations "
                             "where functiondesc = 'SecurityOverrideRefused' and sqlstmt like '%SO-REFUSE-1%'"),
              "incorrect password: " + reason + "|incorrect password: " + reason + "|incorrect password: " + reason
                  + "|locked: " + reason);
    // The password typed is never written.
    EXPECT_EQ(testdb::scalar("select count(*) from function_durations where sqlstmt like '%" + wrong.toStdString()
                             + "%' and sqlstmt like '%SO-REFUSE-1%'"),
              "0");
}
