#include "core/users/ufrmUserClientsAddClient.h"

#include "core/grid/uFormSettings.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/users/uUsers.h"
#include "core/shell/udmMain.h"
#include "platform/grid/dbdatasource.h"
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
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryClients"));
    FSource = new TDataSource(this);
    FSource->SetDataSet(FQuery);
    FGrid = new TDBGrid(this);
    FGrid->setObjectName(QStringLiteral("grdClients"));
    FGrid->SetRowSelect(true);
    FGrid->SetAlternateRows(true);
    FGrid->AddColumn(QStringLiteral("CLIENTNAME"), QStringLiteral("Client name"), 160);
    FGrid->AddColumn(QStringLiteral("CLIENTDESC"), QStringLiteral("Description"), 260);
    FGrid->SetDataSource(FSource);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    layout->addLayout(buttons);
    resize(480, 360);

    ShowErrorsOf([&] {
        FQuery->SetSQL(TUserService::MissingClientsSQL());
        TUserService::BindMissingClients(*FQuery, FUID);
        FQuery->Open();
    });
    ApplyFormSettings(this);
}

TfrmUserClientsAddClient::~TfrmUserClientsAddClient() = default;

void TfrmUserClientsAddClient::btnOKClick()
{
    if (FQuery->Active() && !FQuery->IsEmpty()
        && !FService->AddClient(FUID, FQuery->FieldByName("CLIENTID").AsInteger()))
        return;
    accept();
}

void TfrmUserClientsAddClient::done(int result)
{
    SaveFormSettings(this);
    QDialog::done(result);
}
