/*
 * Asks for a user number and PIN and closes with OK only when they verify and the user's access
 * level carries the override action. Typing in either field re-evaluates the Override button, and
 * entering the password field pads the user number first. The click handler then runs two checks
 * in order, the PIN and the right, through one query. A failed check leaves the dialog open with
 * its text in the error label, so the user can try again.
 */
#include "inventory/replenishment/ufrmSupervisorOverride.h"

#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "core/users/uUserPin.h"
#include "core/util/uStrings.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSupervisorOverride::TfrmSupervisorOverride(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSupervisorOverride"));
    setWindowTitle(QStringLiteral("Supervisor Override"));
    auto *group = new QGroupBox(QStringLiteral("Supervisor credentials"), this);
    auto *form = new QFormLayout(group);
    FUserNo = new QLineEdit(group);
    FUserNo->setObjectName(QStringLiteral("edtUserNo"));
    FPassword = new QLineEdit(group);
    FPassword->setObjectName(QStringLiteral("edtPassword"));
    FPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("User No"), FUserNo);
    form->addRow(QStringLiteral("Password"), FPassword);
    FError = new QLabel(this);
    FError->setObjectName(QStringLiteral("lblError"));
    FError->setStyleSheet(QStringLiteral("color: red"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(FError);
    // The returned list follows the order of the specifications, so index 0 is Override and index
    // 1 is Cancel; reordering them means changing both indexes below.
    const QList<QPushButton *> okCancel = AddButtonRow(
        layout, this, {{"btnOverride", QStringLiteral("Override"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FOverride = okCancel[0];
    // Both fields start empty and textChanged has not fired yet, so the initial state must be set
    // by hand.
    FOverride->setEnabled(false);
    FCancel = okCancel[1];
    FQuery = new TPgQuery(&dmMain->dbMain(), this);

    // QLineEdit has no signal for gaining focus, so the dialog watches the field's events instead.
    FPassword->installEventFilter(this);
    connect(FUserNo, &QLineEdit::textChanged, this, [this] { UpdateOverride(); });
    connect(FPassword, &QLineEdit::textChanged, this, [this] { UpdateOverride(); });
    connect(FOverride, &QPushButton::clicked, this, [this] { btnOverrideClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSupervisorOverride::~TfrmSupervisorOverride() = default;

bool TfrmSupervisorOverride::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FPassword && event->type() == QEvent::FocusIn)
        edtPasswordEnter();
    // The event is passed on, not swallowed, so the password field still gets its focus and
    // cursor.
    return QDialog::eventFilter(watched, event);
}

void TfrmSupervisorOverride::UpdateOverride()
{
    // Text of spaces alone counts as empty in both fields.
    FOverride->setEnabled(!FUserNo->text().trimmed().isEmpty() && !FPassword->text().trimmed().isEmpty());
}

void TfrmSupervisorOverride::edtPasswordEnter()
{
    // An empty number stays empty; padding it would produce zeros and could enable the button
    // without any input.
    const QString userNo = FUserNo->text().trimmed();
    if (!userNo.isEmpty())
        FUserNo->setText(PadLeftZeros(userNo, 4));
}

void TfrmSupervisorOverride::btnOverrideClick()
{
    // The handler is public and can be called directly, so it repeats the condition that the
    // button enforces for clicks.
    if (!FOverride->isEnabled())
        return;
    try {
        TPinUser user;
        if (!VerifyUserPin(*FQuery, FUserNo->text(), FPassword->text(), user)) {
            FError->setText(QStringLiteral("User/Password incorrect"));
            return;
        }
        // The level comes from the user just verified, not from the one logged in. A count of 0
        // means that the level lacks the action.
        const int rights = SelectInt(*FQuery,
                                     QStringLiteral("select count(*) from ACCESSLEVELS_ACTIONS aa"
                                                    " join ACTIONS a on a.ACTID = aa.ACTID"
                                                    " where aa.ACCESSLEVELID = :LEVEL::int"
                                                    " and a.ACTNAME = 'SUPERVISOR_OVERRIDE'"),
                                     {{QStringLiteral("LEVEL"), user.AccessLevelID}});
        if (rights == 0) {
            FError->setText(QStringLiteral("Entered credentials have insufficient rights to override"));
            return;
        }
        // The id is stored before accept(), so it is already there when the caller's exec()
        // returns.
        SupervisorUID = user.UID;
        accept();
    } catch (const std::exception &e) {
        FError->setText(QString::fromUtf8(e.what()));
    }
}
