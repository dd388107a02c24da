/*
 * Shows the users in a grid, with a sort list, a filter for inactive ones and a popup menu, and
 * passes commands to a service object or a dialog. The constructor builds the query, grid and
 * menu; showing the form runs the query for the first time. Commands on a user follow one path:
 * read the current UID, leave if there is none, do the work, then run ShowUsers again where the
 * list may have changed. The popup's enabled items are worked out from the current row before the
 * menu opens.
 */
#include "core/users/ufrmUsers.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/uMainMenu.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/users/uUsers.h"
#include "core/shell/udmMain.h"
#include "core/users/ufrmResetPassword.h"
#include "core/users/ufrmUser.h"
#include "core/users/ufrmUserClients.h"
#include "core/widgets/uScreenParts.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// ppUsersPopup hands this function itself to PopupState as a callback, and the grid's double click
// calls it directly.
bool HasRight(const QString &name)
{
    return gCore->HasAction(name);
}

} // namespace

TfrmUsers::TfrmUsers(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmUsers"));
    setWindowTitle(QStringLiteral("Users"));
    // When Opened() is false the constructor stops here, so FService, the query and the widgets
    // all stay null.
    if (!Opened())
        return;
    FService = std::make_unique<TUserService>(dmMain->dbMain());

    FSortOrder = new QComboBox(this);
    FSortOrder->setObjectName(QStringLiteral("cmbSortOrder"));
    // ShowUsers passes the chosen index, not the text, to SortOrderSQL, so the items must stay in
    // the order SortOrderNames gives.
    FSortOrder->addItems(TUserService::SortOrderNames());
    FSortOrder->setCurrentIndex(0);
    FHideInactive = new QCheckBox(QStringLiteral("Hide inactive users"), this);
    FHideInactive->setObjectName(QStringLiteral("chkHideInactive"));
    FShow = new QPushButton(QStringLiteral("Show"), this);
    FShow->setObjectName(QStringLiteral("btnShow"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Sort order"), this));
    top->addWidget(FSortOrder);
    top->addWidget(FHideInactive);
    top->addWidget(FShow);
    top->addStretch();

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "dtUsers", "grdUsers",
                                        {{"UID", "ID", 50},
                                         {"STATUSDESC", "Status", 70},
                                         {"USERNO", "User #", 60},
                                         {"USERNAME", "Name", 120},
                                         {"USERSURNAME", "Surname", 140},
                                         {"NOTE", "Note", 160},
                                         {"COMPANY", "Company", 140},
                                         {"LASTLOGIN", "Last time logged in", 140},
                                         {"ACCESSLEVELNAME", "Program access level", 150},
                                         {"LOGINTYPE", "Login Type", 120}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;
    FGrid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &dataSet, TGridDrawCell &cell) {
        // The base painting runs first, so the red set below has the last word. Only the status
        // cell turns red, and not while it is selected. STATUSID is no grid column; it is read
        // from the data set.
        TfrmBase::DrawAlternateRowCell(grid, dataSet, cell);
        if (cell.Column && cell.Column->FieldName() == QLatin1String("STATUSDESC") && !cell.Selected)
            if (TField *status = dataSet.FindField("STATUSID"); status && status->AsInteger() == UserStatusInactive)
                cell.Background = QColor(Qt::red);
    };

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FGrid, 1);

    // ppUsersPopup looks the entries up by these names through PopupItem, so a name changed here
    // must change there too.
    FPopup = MakeGridPopup(FGrid, "ppUsers", this);
    connect(AddMenuItem(FPopup, "miNewScannerUser", QStringLiteral("&New Scanner user")), &QAction::triggered, this,
            [this] { NewUserClick(); });
    connect(AddMenuItem(FPopup, "miEditUser", QStringLiteral("&Edit user")), &QAction::triggered, this,
            [this] { EditUserClick(); });
    FPopup->addSeparator();
    connect(AddMenuItem(FPopup, "miActivateUser", QStringLiteral("&Activate user")), &QAction::triggered, this,
            [this] { ActivateUserClick(); });
    connect(AddMenuItem(FPopup, "miDeactivateUser", QStringLiteral("De-activate user")), &QAction::triggered, this,
            [this] { ActivateUserClick(); });
    connect(AddMenuItem(FPopup, "miDeleteUser", QStringLiteral("&Delete user")), &QAction::triggered, this,
            [this] { DeleteUserClick(); });
    connect(AddMenuItem(FPopup, "miResetPinCode", QStringLiteral("&Reset Pin Code")), &QAction::triggered, this,
            [this] { ResetPinClick(); });
    FPopup->addSeparator();
    QMenu *rights = FPopup->addMenu(QStringLiteral("User &rights"));
    rights->setObjectName(QStringLiteral("mnuUserRights"));
    rights->menuAction()->setObjectName(QStringLiteral("miUserRights"));
    connect(AddMenuItem(rights, "miClientAccess", QStringLiteral("Client access")), &QAction::triggered, this,
            [this] { ClientAccessClick(); });

    connect(FPopup, &QMenu::aboutToShow, this, [this] { ShowErrorsOf([this] { ppUsersPopup(); }); });
    // A double click does not pass through the popup and its enabled states, so the right to edit
    // is asked for here.
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (HasRight(QStringLiteral("Users_Properties")))
            EditUserClick();
    });
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowUsers(); }); });
    connect(FShow, &QPushButton::clicked, this, [this] {
        // The sort list rules again over a title click's order.
        FGrid->SetSortFields(QString());
        ShowErrorsOf([this] { ShowUsers(); });
    });
}

// Defined here because TUserService is only declared in the header, and unique_ptr needs the full
// type to delete it.
TfrmUsers::~TfrmUsers() = default;

QAction *TfrmUsers::PopupItem(const QString &name) const
{
    // The submenu is found as a QMenu; its menuAction is the entry in the parent menu, the one to
    // enable or disable.
    if (name == QLatin1String("miUserRights"))
        return FPopup->findChild<QMenu *>(QStringLiteral("mnuUserRights"))->menuAction();
    return FPopup->findChild<QAction *>(name);
}

void TfrmUsers::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { ShowUsers(); });
    SetFormLoading(false);
}

// An order set by a title click wins over the sort list, which counts only while the grid's
// SortFields is empty. Either way the order goes into the SQL text, together with the choice to
// hide inactive users.
void TfrmUsers::ShowUsers()
{
    // SortFields only ever holds plain or quoted names with an optional " DESC".
    const QString order =
        FGrid->SortFields().isEmpty() ? TUserService::SortOrderSQL(FSortOrder->currentIndex()) : FGrid->SortFields();
    RefreshQuery(*FQuery, TUserService::ListSQL(FHideInactive->isChecked(), order), 1);
}

// Gives -1 when the query is closed or has no rows; the commands on a user test for a negative UID
// before they do anything else.
int TfrmUsers::CurrentUID() const
{
    if (!FQuery->Active() || FQuery->IsEmpty())
        return -1;
    return FQuery->FieldByName("UID").AsInteger();
}

// With no row there is no field to read, so PopupState gets 0 and an empty text along with hasRows
// false. Its Rights answer sets both the submenu and the entry inside it.
void TfrmUsers::ppUsersPopup()
{
    const bool hasRows = FQuery->Active() && !FQuery->IsEmpty();
    const TUserPopupState state = TUserService::PopupState(
        hasRows, hasRows ? FQuery->FieldByName("STATUSID").AsInteger() : 0,
        hasRows ? FQuery->FieldByName("LOGINTYPE").AsString() : QString(), HasRight);
    PopupItem(QStringLiteral("miNewScannerUser"))->setEnabled(state.NewUser);
    PopupItem(QStringLiteral("miEditUser"))->setEnabled(state.Edit);
    PopupItem(QStringLiteral("miActivateUser"))->setEnabled(state.Activate);
    PopupItem(QStringLiteral("miDeactivateUser"))->setEnabled(state.Deactivate);
    PopupItem(QStringLiteral("miDeleteUser"))->setEnabled(state.Delete);
    PopupItem(QStringLiteral("miResetPinCode"))->setEnabled(state.ResetPin);
    PopupItem(QStringLiteral("miUserRights"))->setEnabled(state.Rights);
    PopupItem(QStringLiteral("miClientAccess"))->setEnabled(state.Rights);
}

void TfrmUsers::NewUserClick()
{
    ShowErrorsOf([this] {
        TfrmUser editor(this);
        editor.SetNewMode();
        if (editor.exec() == QDialog::Accepted)
            ShowUsers();
    });
}

void TfrmUsers::EditUserClick()
{
    ShowErrorsOf([this] {
        // The UID is taken once, before the dialog, whose own event loop runs while it is open.
        // The rank check comes next, so a refused user is not opened in an editor.
        const int uid = CurrentUID();
        if (uid < 0 || !FService->CheckUserRank(uid))
            return;
        TfrmUser editor(this);
        editor.SetEditMode(uid);
        if (editor.exec() == QDialog::Accepted)
            ShowUsers();
    });
}

void TfrmUsers::ActivateUserClick()
{
    ShowErrorsOf([this] {
        const int uid = CurrentUID();
        // The list is read again only when the service returns true; without a current row the
        // service is not called at all.
        if (uid >= 0 && FService->ToggleActive(uid, TLoadedRows::Current(*FQuery)))
            ShowUsers();
    });
}

void TfrmUsers::DeleteUserClick()
{
    ShowErrorsOf([this] {
        const int uid = CurrentUID();
        if (uid >= 0 && FService->DeleteUser(uid))
            ShowUsers();
    });
}

void TfrmUsers::ResetPinClick()
{
    ShowErrorsOf([this] {
        const int uid = CurrentUID();
        if (uid < 0 || !FService->CheckUserRank(uid))
            return;
        // ResetPin uses the UID read before the dialog opened, and the list is not read again
        // afterwards.
        TfrmResetPassword dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            FService->ResetPin(uid, dialog.Password());
    });
}

void TfrmUsers::ClientAccessClick()
{
    ShowErrorsOf([this] {
        const int uid = CurrentUID();
        if (uid < 0 || !FService->CheckUserRank(uid))
            return;
        TfrmUserClients dialog(this, uid);
        if (dialog.exec() == QDialog::Accepted)
            ShowUsers();
    });
}
