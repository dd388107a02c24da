/*
 * Shows a refusal and lets the operator lift it by entering the password that matches a freshly
 * drawn calculation code. Opening the override group draws the code and keeps the expected
 * password; unlocking compares the entry with it and either accepts the dialog or counts a
 * failure. The count and the end of the lock-out are shared by all dialogs of the process and
 * mirrored in the user's settings store. Both handlers check the lock-out before doing their work,
 * and refusals are also recorded in the database when it is connected.
 */
#include "core/dialogs/ufrmSecurityOverride.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uOverridePassword.h"
#include "platform/exception.h"

#include "core/business/uCore.h"
#include "core/business/uSettings.h"
#include "core/db/uDatabasePG.h"
#include "core/widgets/uEditHooks.h"
#include "platform/db/pgquery.h"
#include "platform/os/settingsstore.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// The failures and the lock-out are kept in the user's settings store, so neither a
// new dialog nor a new start of the program gives fresh tries; the process keeps a
// copy for when the store cannot be written.
const QString kOverrideFailures = QStringLiteral("SecurityOverrideFailures");
const QString kOverrideLockedUntil = QStringLiteral("SecurityOverrideLockedUntil");

// The process's copy of the lock-out. The failures are those since the last success or lock-out;
// an invalid time means that none was set. A time already past may stay here, so ask LockedUntil
// rather than reading the field.
struct TLockState
{
    int failures = 0;
    QDateTime lockedUntil;
};

TLockState &lockState()
{
    static TLockState state;
    return state;
}

// Both setting and testing the lock-out go through this one clock, so a replaced clock moves them
// together.
std::function<QDateTime()> &lockClock()
{
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    return clock;
}

// Merges the store into the process's copy and keeps the stricter value of each: with 2 failures
// here and 1 stored, 2 remain. A failed or older write therefore can't lower the count or shorten
// a lock-out already known here.
void readLockState()
{
    TLockState &s = lockState();
    try {
        platform::SettingsStore &store = platform::currentUserStore();
        if (store.valueExists(kZarn5Key, kOverrideFailures))
            s.failures = qMax(s.failures, store.readInteger(kZarn5Key, kOverrideFailures));
        if (store.valueExists(kZarn5Key, kOverrideLockedUntil)) {
            const QDateTime stored =
                QDateTime::fromString(store.readString(kZarn5Key, kOverrideLockedUntil), Qt::ISODate);
            if (stored.isValid() && (!s.lockedUntil.isValid() || stored > s.lockedUntil))
                s.lockedUntil = stored;
        }
    } catch (const Exception &) {
        // An unreadable store: the process's own copy still holds.
    }
}

// Writes both values as one batch. A failure is swallowed because the copy in memory goes on
// counting. The ISO text keeps whole seconds and the UTC mark, so it reads back as the same moment
// to the second.
void writeLockState()
{
    const TLockState &s = lockState();
    try {
        platform::SettingsStore &store = platform::currentUserStore();
        store.beginBatch();
        store.writeInteger(kZarn5Key, kOverrideFailures, s.failures);
        store.writeString(kZarn5Key, kOverrideLockedUntil,
                          s.lockedUntil.isValid() ? s.lockedUntil.toString(Qt::ISODate) : QString());
        store.endBatch();
    } catch (const Exception &) {
    }
}

} // namespace

QDateTime TfrmSecurityOverride::LockedUntil()
{
    readLockState();
    const QDateTime until = lockState().lockedUntil;
    // An end that has passed counts as no lock-out, so callers need only test whether the result
    // is valid.
    return until.isValid() && lockClock()() < until ? until : QDateTime();
}

void TfrmSecurityOverride::SetClock(std::function<QDateTime()> now)
{
    lockClock() = now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); };
}

void TfrmSecurityOverride::ResetLockout()
{
    // Memory is cleared first because writeLockState stores what is in memory.
    lockState() = TLockState();
    writeLockState();
}

TfrmSecurityOverride::TfrmSecurityOverride(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSecurityOverride"));
    setWindowTitle(QStringLiteral("Error message"));

    FMessageGroup = new QGroupBox(QStringLiteral("Message"), this);
    FMessageGroup->setObjectName(QStringLiteral("grpMessage"));
    FMessage = new QLabel(FMessageGroup);
    FMessage->setObjectName(QStringLiteral("lblMessage"));
    FMessage->setWordWrap(true);
    auto *messageLayout = new QVBoxLayout(FMessageGroup);
    messageLayout->addWidget(FMessage);

    FClose = new QPushButton(QStringLiteral("&Close"), this);
    FClose->setObjectName(QStringLiteral("btnClose"));
    FOverride = new QPushButton(QStringLiteral("&Override..."), this);
    FOverride->setObjectName(QStringLiteral("btnOverride"));
    // Neither this button nor the unlock button may become the default one through focus; that
    // role is left to Close.
    FOverride->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FOverride);
    buttons->addWidget(FClose);

    FOverrideGroup = new QGroupBox(QStringLiteral("Override"), this);
    FOverrideGroup->setObjectName(QStringLiteral("grpOverride"));
    FCalc = new QLineEdit(FOverrideGroup);
    FCalc->setObjectName(QStringLiteral("edtCalc"));
    FCalc->setReadOnly(true);
    FPassword = new QLineEdit(FOverrideGroup);
    FPassword->setObjectName(QStringLiteral("edtPassword"));
    FPassword->setEchoMode(QLineEdit::Password);
    FUnlock = new QPushButton(QStringLiteral("&unlock"), FOverrideGroup);
    FUnlock->setObjectName(QStringLiteral("btnUnlock"));
    FUnlock->setAutoDefault(false);
    auto *form = new QFormLayout(FOverrideGroup);
    form->addRow(QStringLiteral("Calculation code"), FCalc);
    form->addRow(QStringLiteral("Override password"), FPassword);
    form->addRow(QString(), FUnlock);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FMessageGroup);
    layout->addLayout(buttons);
    layout->addWidget(FOverrideGroup);
    // The window follows its size hint, so it grows and shrinks as the override group is shown and
    // hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FOverrideGroup->hide();
    FUnlock->setEnabled(false);

    connect(FClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(FOverride, &QPushButton::clicked, this, &TfrmSecurityOverride::OverrideClick);
    connect(FUnlock, &QPushButton::clicked, this, &TfrmSecurityOverride::UnlockClick);
    // Enter unlocks and goes no further: the dialog would otherwise also press its
    // default button, Close, and end as Cancel.
    OnEnterKey(FPassword, [this] { UnlockClick(); });
}

void TfrmSecurityOverride::SetMessage(const QString &text)
{
    FMessage->setText(text);
}

QString TfrmSecurityOverride::CalculationCode() const
{
    return OverrideShown() ? FCalc->text() : QString();
}

// Asks for the group's own hidden flag. isVisible would also be false while the dialog itself
// isn't on screen.
bool TfrmSecurityOverride::OverrideShown() const
{
    return !FOverrideGroup->isHidden();
}

void TfrmSecurityOverride::drawCode()
{
    // Read the key first: without it nobody could unlock, so the group stays shut.
    const QString key = OverrideSiteKey();
    const QString code = NewCalculationCode();
    // The expected password belongs to this code alone, so the two are replaced together and any
    // earlier entry is wiped.
    FExpected = OverridePassword(code, key);
    FCalc->setText(code);
    FPassword->clear();
}

// Clearing the expected password makes UnlockClick return at once, and the next opening draws
// another code.
void TfrmSecurityOverride::shutOverride()
{
    FOverrideGroup->hide();
    FUnlock->setEnabled(false);
    FExpected.clear();
    FCalc->clear();
    FPassword->clear();
}

// Callers must stop when this returns true. The group is shut before the message appears, so no
// code can be used while the operator reads it.
bool TfrmSecurityOverride::refuseWhileLocked()
{
    const QDateTime until = LockedUntil();
    if (!until.isValid())
        return false;
    const QString text = QStringLiteral("Too many incorrect override passwords: overriding is locked on this "
                                        "workstation until ")
                         + until.toLocalTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(".");
    recordRefusal(QStringLiteral("locked: ") + FMessage->text());
    shutOverride();
    ShowError(text);
    return true;
}

void TfrmSecurityOverride::recordRefusal(const QString &what)
{
    // Without a connected database the refusal goes unrecorded, but the lock-out works the same.
    if (!gCore || !gCore->Query().Connection() || !gCore->Query().Connection()->Connected())
        return;
    TPgQuery query(gCore->Query().Connection(), nullptr);
    try {
        RecordOverrideRefusal(query, gCore->User().FUID, what);
    } catch (const std::exception &) {
        // The lock-out holds whether or not the row could be written.
    }
}

void TfrmSecurityOverride::OverrideClick()
{
    // The button toggles: a second click shuts the group and drops its code, and a third draws a
    // new one.
    if (OverrideShown()) {
        shutOverride();
        return;
    }
    if (refuseWhileLocked())
        return;
    // A failure while drawing the code is shown to the operator and leaves the group hidden, since
    // it is shown only after drawCode returns.
    try {
        drawCode();
    } catch (const Exception &e) {
        ShowError(e.message());
        return;
    }
    FOverrideGroup->show();
    FUnlock->setEnabled(true);
    FPassword->setFocus();
}

void TfrmSecurityOverride::UnlockClick()
{
    // Enter in the password field calls this directly and not through the button, so the button's
    // state has to be tested here.
    if (!FUnlock->isEnabled() || FExpected.isEmpty())
        return;
    // Another dialog, or another run of the program, may have set the lock-out since this group
    // was opened.
    if (refuseWhileLocked())
        return;
    // Blanks around a typed or pasted password don't matter, and an empty entry is not counted as
    // a failure.
    const QString password = FPassword->text().trimmed();
    if (password.isEmpty()) {
        ShowInformation(QStringLiteral("Please obtain an override password from your systems adminstrator first"));
        return;
    }
    TLockState &state = lockState();
    if (password != FExpected) {
        // Three digits are guessed in a few hundred tries: a few tries, then a pause
        // long enough that guessing takes days, and a trace for the supervisor.
        readLockState();
        // With MaxAttempts 3, failures one and two only raise the count. The third sets it back to
        // 0 and locks for 300 seconds, so three new tries are available after the pause.
        if (++state.failures >= MaxAttempts) {
            state.failures = 0;
            state.lockedUntil = lockClock()().addSecs(LockoutSeconds);
        }
        // Stored before any message is shown, so ending the program at the message doesn't lose
        // the failure.
        writeLockState();
        recordRefusal(QStringLiteral("incorrect password: ") + FMessage->text());
        ShowError(QStringLiteral("Override password incorrect!"));
        // Below the limit the same code and expected password stay valid, and the entry is
        // selected for retyping.
        if (state.lockedUntil.isValid() && lockClock()() < state.lockedUntil)
            shutOverride(); // the next code is drawn after the lock-out
        else
            FPassword->selectAll();
        return;
    }
    // Success clears the count and any past lock-out, in memory and then in the store, so earlier
    // mistakes don't count against the next override.
    state = TLockState();
    writeLockState();
    accept();
}
