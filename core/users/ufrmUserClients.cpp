/*
 * Shows the clients one user may see in a grid, with a popup menu to add or remove them. A removal
 * goes straight through TUserService and an addition through its own dialog; after a success
 * ListClients runs the query again, so the grid shows the database and not a local copy. OK and
 * Cancel therefore differ only in the result code: Cancel takes nothing back.
 */
#include "core/users/ufrmUserClients.h"

#include "core/grid/uFormSettings.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/users/uUsers.h"
#include "core/shell/udmMain.h"
#include "core/users/ufrmUserClientsAddClient.h"
#include "core/widgets/uScreenParts.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

} // namespace

TfrmUserClients::TfrmUserClients(QWidget *owner, int uid)
    : QDialog(owner), FUID(uid), FService(std::make_unique<TUserService>(dmMain->dbMain()))
{
    setObjectName(QStringLiteral("frmUserClients"));
    setWindowTitle(QStringLiteral("User client access"));
    FUser = new QLabel(this);
    FUser->setObjectName(QStringLiteral("lblUser"));
    FCompany = new QLabel(this);
    FCompany->setObjectName(QStringLiteral("lblCompany"));

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryClients", "grdClients",
                                        {{"CLIENTNAME", "Name", 160}, {"CLIENTDESC", "Description", 260}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;

    FPopup = MakeGridPopup(FGrid, "ppClients", this);
    QAction *add = FPopup->addAction(QStringLiteral("&Add client"));
    add->setObjectName(QStringLiteral("miAddClient"));
    QAction *remove = FPopup->addAction(QStringLiteral("&Remove client"));
    remove->setObjectName(QStringLiteral("miRemoveClient"));
    connect(add, &QAction::triggered, this, [this] { AddClientClick(); });
    connect(remove, &QAction::triggered, this, [this] { RemoveClientClick(); });
    // Sets the Remove item's state each time the menu opens, as the list may have changed since
    // the last time.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ppClientsPopup(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FUser);
    layout->addWidget(FCompany);
    layout->addWidget(FGrid, 1);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK")}, {"btnCancel", QStringLiteral("Cancel")}});
    connect(buttons[0], &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
    resize(480, 360);

    ShowErrorsOf([this] {
        TUserRecord user;
        // If the user cannot be read, the two labels stay blank but the clients are still listed.
        if (FService->ReadUser(FUID, user)) {
            // Gives for example "0012 Ann Lee".
            FUser->setText(QStringList{user.UserNo, user.Name, user.Surname}.join(u' '));
            FCompany->setText(user.Company);
        }
        ListClients();
    });
    ApplyFormSettings(this);
}

TfrmUserClients::~TfrmUserClients() = default;

void TfrmUserClients::ListClients()
{
    // Closed first because the query may still be open from the last listing. UID is bound after
    // SetSQL, since the parameter belongs to that text.
    FQuery->Close();
    FQuery->SetSQL(TUserService::UserClientsSQL());
    FQuery->ParamByName("UID").SetAsInteger(FUID);
    FQuery->Open();
}

void TfrmUserClients::ppClientsPopup()
{
    // The action is found by its object name, so this name and the one set in the constructor must
    // change together; otherwise findChild returns null and the call through it fails.
    FPopup->findChild<QAction *>(QStringLiteral("miRemoveClient"))
        ->setEnabled(FQuery->Active() && !FQuery->IsEmpty());
}

void TfrmUserClients::AddClientClick()
{
    ShowErrorsOf([this] {
        TfrmUserClientsAddClient add(this, FUID);
        // A cancelled dialog added nothing, so the list is left as it is.
        if (add.exec() == QDialog::Accepted)
            ListClients();
    });
}

void TfrmUserClients::RemoveClientClick()
{
    ShowErrorsOf([this] {
        // Repeats the menu's test, because this method is public and can be called without the
        // menu.
        if (!FQuery->Active() || FQuery->IsEmpty())
            return;
        // CLIENTID comes from the query's current row. It has no grid column, so the SQL must keep
        // selecting it.
        if (FService->RemoveClient(FUID, FQuery->FieldByName("CLIENTID").AsInteger()))
            ListClients();
    });
}

void TfrmUserClients::done(int result)
{
    // Saved however the dialog is closed.
    SaveFormSettings(this);
    QDialog::done(result);
}
