/*
 * Shows the open sessions in a grid fed by a single query. The constructor builds grid and query
 * together and runs the list once; a click on a column title runs it again through RefreshList,
 * which rebuilds the SQL around the grid's current sort. FormShow repeats the run only if a sort
 * order is present once the base class has finished.
 */
#include "core/shell/ufrmConnections.h"

#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"

#include <QVBoxLayout>

TfrmConnections::TfrmConnections(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmConnections"));
    setWindowTitle(QStringLiteral("Connections"));
    if (!Opened())
        return;
    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryConnections", "grdConnections",
                                        {{"CONNECTIONID", "Connection", 80},
                                         {"USERNAME", "User", 120},
                                         {"CLIENTIP", "IP Address", 110},
                                         {"APPVERSION", "Version", 80},
                                         {"CONNECTDATE", "Connected", 140},
                                         {"ACTIVITYDATE", "Last Activity", 140},
                                         {"ACTIVITYDESC", "Activity", 200}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid);
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { RefreshList(); });
    RefreshList();
    SetFormLoading(false);
}

// The sort text goes straight behind Order by, so "USERNAME DESC" yields "Order by USERNAME DESC";
// with no sort the list runs by connect date, oldest first.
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
    // The base call must come first, because the test below reads the sort order it may have
    // restored.
    TfrmBase::FormShow();
    // The saved layout may bring its own sort order.
    if (!FGrid->SortFields().isEmpty())
        RefreshList();
}
