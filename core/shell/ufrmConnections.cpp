#include "core/shell/ufrmConnections.h"

#include "core/shell/udmMain.h"
#include "platform/grid/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"

#include <QVBoxLayout>

TfrmConnections::TfrmConnections(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmConnections"));
    setWindowTitle(QStringLiteral("Connections"));
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryConnections"));
    FSource = new TDataSource(this);
    FSource->SetDataSet(FQuery);
    FGrid = new TDBGrid(this);
    FGrid->setObjectName(QStringLiteral("grdConnections"));
    FGrid->SetRowSelect(true);
    FGrid->SetAlternateRows(true);
    FGrid->AddColumn(QStringLiteral("CONNECTIONID"), QStringLiteral("Connection"), 80);
    FGrid->AddColumn(QStringLiteral("USERNAME"), QStringLiteral("User"), 120);
    FGrid->AddColumn(QStringLiteral("CLIENTIP"), QStringLiteral("IP Address"), 110);
    FGrid->AddColumn(QStringLiteral("APPVERSION"), QStringLiteral("Version"), 80);
    FGrid->AddColumn(QStringLiteral("CONNECTDATE"), QStringLiteral("Connected"), 140);
    FGrid->AddColumn(QStringLiteral("ACTIVITYDATE"), QStringLiteral("Last Activity"), 140);
    FGrid->AddColumn(QStringLiteral("ACTIVITYDESC"), QStringLiteral("Activity"), 200);
    FGrid->SetDataSource(FSource);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid);
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { RefreshList(); });
    RefreshList();
    SetFormLoading(false);
}

void TfrmConnections::RefreshList()
{
    // SortFields only ever holds plain or quoted names with an optional " DESC".
    const QString order = FGrid->SortFields().isEmpty() ? QStringLiteral("C.CONNECTDATE") : FGrid->SortFields();
    FQuery->Close();
    FQuery->SetSQL(QStringLiteral("Select C.CONNECTIONID, U.USERNAME || ' ' || U.USERSURNAME As USERNAME, "
                                  "C.CLIENTIP, C.APPVERSION, C.CONNECTDATE, C.ACTIVITYDATE, C.ACTIVITYDESC "
                                  "From CONNECTIONS C Left Join SYSUSERS U On U.UID = C.UID Order by ")
                   + order);
    FQuery->Open();
}

void TfrmConnections::FormShow()
{
    TfrmBase::FormShow();
    // The saved layout may bring its own sort order.
    if (!FGrid->SortFields().isEmpty())
        RefreshList();
}
