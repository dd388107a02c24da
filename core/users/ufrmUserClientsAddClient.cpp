/*
 * Lists the clients from MissingClientsSQL for one user and, on OK, gives the user the client on
 * the current row. One client is added per run of the dialog, and the Accepted result tells the
 * opener to read its own list again.
 */
#include "core/users/ufrmUserClientsAddClient.h"

#include "core/grid/uFormSettings.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/users/uUsers.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmUserClientsAddClient::TfrmUserClientsAddClient(QWidget *owner, int uid)
    : QDialog(owner), FUID(uid), FService(std::make_unique<TUserService>(dmMain->dbMain()))
{
    setObjectName(QStringLiteral("frmUserClientsAddClient"));
    setWindowTitle(QStringLiteral("Add client"));
    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryClients", "grdClients",
                                        {{"CLIENTNAME", "Client name", 160}, {"CLIENTDESC", "Description", 260}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    connect(buttons[0], &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
    resize(480, 360);

    ShowErrorsOf([&] {
        // The text is set before binding, as the parameters belong to it, and both come before
        // Open.
        FQuery->SetSQL(TUserService::MissingClientsSQL());
        TUserService::BindMissingClients(*FQuery, FUID);
        FQuery->Open();
    });
    ApplyFormSettings(this);
}

TfrmUserClientsAddClient::~TfrmUserClientsAddClient() = default;

void TfrmUserClientsAddClient::btnOKClick()
{
    // The tests run left to right, so CLIENTID is read only when there is a row. An empty or
    // unopened list closes with Accepted and adds nothing; a refused AddClient keeps the dialog
    // open for another choice.
    if (FQuery->Active() && !FQuery->IsEmpty()
        && !FService->AddClient(FUID, FQuery->FieldByName("CLIENTID").AsInteger()))
        return;
    accept();
}

void TfrmUserClientsAddClient::done(int result)
{
    // Cancel passes here too, so the form settings are saved even when nothing was added.
    SaveFormSettings(this);
    QDialog::done(result);
}
