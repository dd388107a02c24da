#include "core/dialogs/ufrmDataHistory.h"

#include "core/business/uCore.h"
#include "platform/grid/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDataHistory::TfrmDataHistory(QWidget *owner, const QString &tableName, const QString &keyField, int keyValue,
                                 TPgConnection *connection)
    : QDialog(owner), FTableName(tableName), FKeyField(keyField), FKeyValue(keyValue)
{
    setObjectName(QStringLiteral("frmDataHistory"));
    setWindowTitle(QStringLiteral("Data History"));
    resize(900, 450);

    auto *title = new QLabel(QStringLiteral("Data history"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    auto *subtitle = new QLabel(QStringLiteral("View historic data changes"), this);
    subtitle->setObjectName(QStringLiteral("lblSubTitle"));

    if (!connection && gCore)
        connection = gCore->Query().Connection();
    FQuery = new TPgQuery(connection, this);
    FQuery->setObjectName(QStringLiteral("qryHistory"));
    FSource = new TDataSource(this);
    FSource->SetDataSet(FQuery);
    FGrid = new TDBGrid(this);
    FGrid->setObjectName(QStringLiteral("grdHistory"));
    FGrid->SetRowSelect(true);
    FGrid->SetAlternateRows(true);
    FGrid->AddColumn(QStringLiteral("HISTORYID"), QStringLiteral("ID"), 60);
    FGrid->AddColumn(QStringLiteral("TABLENAME"), QStringLiteral("Table"), 110);
    FGrid->AddColumn(QStringLiteral("PRIMARYKEYFIELD"), QStringLiteral("Primary key field"), 110);
    FGrid->AddColumn(QStringLiteral("PRIMARYKEYVALUE"), QStringLiteral("Primary key value"), 100);
    FGrid->AddColumn(QStringLiteral("FIELDNAME"), QStringLiteral("Fieldname"), 110);
    FGrid->AddColumn(QStringLiteral("OLDVALUE"), QStringLiteral("Old value"), 140);
    FGrid->AddColumn(QStringLiteral("NEWVALUE"), QStringLiteral("New value"), 140);
    FGrid->AddColumn(QStringLiteral("USERNAME"), QStringLiteral("User"), 120);
    FGrid->AddColumn(QStringLiteral("TRANDATE"), QStringLiteral("Date"), 130);
    FGrid->SetDataSource(FSource);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addWidget(FGrid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    ListHistory();
}

TfrmDataHistory::~TfrmDataHistory() = default;

void TfrmDataHistory::ListHistory()
{
    FQuery->Close();
    FQuery->SetSQL(QStringLiteral(
        "Select d.HISTORYID, d.TABLENAME, d.PRIMARYKEYFIELD, d.PRIMARYKEYVALUE, d.FIELDNAME, d.OLDVALUE, "
        "d.NEWVALUE, u.USERNAME || ' ' || u.USERSURNAME As USERNAME, d.TRANDATE "
        "From DATAHISTORY d Left Join SYSUSERS u On u.UID = d.TRANUID "
        "Where d.TABLENAME = :TABLENAME And d.PRIMARYKEYFIELD = :PRIMARYKEYFIELD "
        "And d.PRIMARYKEYVALUE = :PRIMARYKEYVALUE "
        "Order by d.HISTORYID"));
    FQuery->ParamByName("TABLENAME").SetAsString(FTableName.toUpper());
    FQuery->ParamByName("PRIMARYKEYFIELD").SetAsString(FKeyField.toUpper());
    FQuery->ParamByName("PRIMARYKEYVALUE").SetAsInteger(FKeyValue);
    FQuery->Open();
}
