/*
 * Shows the recorded changes of one record in a grid. The constructor settles the connection,
 * builds query, source and grid as one set, and ends with ListHistory, which binds the table, key
 * field and key value and opens the query. Those three values are fixed at construction, so a
 * later ListHistory reads the same record again.
 */
#include "core/dialogs/ufrmDataHistory.h"

#include "core/business/uCore.h"
#include "core/widgets/uScreenParts.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDataHistory::TfrmDataHistory(QWidget *owner, const QString &tableName, const QString &keyField, int keyValue,
                                 TPgConnection *connection)
    : QDialog(owner), FTableName(tableName), FKeyField(keyField), FKeyValue(keyValue)
{
    setObjectName(QStringLiteral("frmDataHistory"));
    setWindowTitle(QStringLiteral("Data History"));
    resize(900, 450);

    if (!connection && gCore)
        connection = gCore->Query().Connection();
    // The first name in each entry is a result column of the select in ListHistory, so a new
    // column has to be added in both places.
    const TDataGrid list = MakeDataGrid(this, connection, "qryHistory", "grdHistory",
                                        {{"HISTORYID", "ID", 60},
                                         {"TABLENAME", "Table", 110},
                                         {"PRIMARYKEYFIELD", "Primary key field", 110},
                                         {"PRIMARYKEYVALUE", "Primary key value", 100},
                                         {"FIELDNAME", "Fieldname", 110},
                                         {"OLDVALUE", "Old value", 140},
                                         {"NEWVALUE", "New value", 140},
                                         {"USERNAME", "User", 120},
                                         {"TRANDATE", "Date", 130}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;

    auto *layout = new QVBoxLayout(this);
    AddTitleBanner(layout, this, QStringLiteral("Data history"), QStringLiteral("View historic data changes"));
    layout->addWidget(FGrid, 1);
    btnClose = AddButtonRow(layout, this, {{"btnClose", QStringLiteral("Close")}}).first();
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    // Comes last because it needs FQuery. An exception from here ends the construction, so the
    // caller gets no dialog.
    ListHistory();
}

TfrmDataHistory::~TfrmDataHistory() = default;

void TfrmDataHistory::ListHistory()
{
    // The query is still open from the previous listing when the rows are listed again.
    FQuery->Close();
    // The left join keeps changes whose TRANUID has no SYSUSERS row. Their user name comes out
    // null, since || with a null operand gives null.
    FQuery->SetSQL(QStringLiteral(
        "Select d.HISTORYID, d.TABLENAME, d.PRIMARYKEYFIELD, d.PRIMARYKEYVALUE, d.FIELDNAME, d.OLDVALUE, "
        "d.NEWVALUE, u.USERNAME || ' ' || u.USERSURNAME As USERNAME, d.TRANDATE "
        "From DATAHISTORY d Left Join SYSUSERS u On u.UID = d.TRANUID "
        "Where d.TABLENAME = :TABLENAME And d.PRIMARYKEYFIELD = :PRIMARYKEYFIELD "
        "And d.PRIMARYKEYVALUE = :PRIMARYKEYVALUE "
        "Order by d.HISTORYID"));
    // Text comparison in PostgreSQL respects case, so the names are matched in upper case:
    // "sysUsers" looks for rows stored as "SYSUSERS".
    FQuery->ParamByName("TABLENAME").SetAsString(FTableName.toUpper());
    FQuery->ParamByName("PRIMARYKEYFIELD").SetAsString(FKeyField.toUpper());
    FQuery->ParamByName("PRIMARYKEYVALUE").SetAsInteger(FKeyValue);
    FQuery->Open();
}
