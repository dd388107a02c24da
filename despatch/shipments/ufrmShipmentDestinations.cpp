/*
 * Reads the order destinations of one shipment with a single query, from the DU headers through
 * their lines to the order headers, and shows them in a grid. The query runs from FormShow and
 * takes ShipmentID as it is then, so a caller sets ShipmentID after constructing the form and
 * before showing it.
 */
#include "despatch/shipments/ufrmShipmentDestinations.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QKeyEvent>
#include <QVBoxLayout>

TfrmShipmentDestinations::TfrmShipmentDestinations(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmShipmentDestinations"));
    setWindowTitle(QStringLiteral("Shipment Destinations"));
    if (!Opened())
        return;
    const TDataGrid grid = MakeDataGrid(this, &dmMain->dbMain(), "dtDestinations", "grdDestinations",
                                        {{"destno", "Dest No"},
                                         {"destname1", "Dest Name 1"},
                                         {"destname2", "Dest Name 2"},
                                         {"destaddress1", "Address 1"},
                                         {"destaddress2", "Address 2"},
                                         {"destcity", "City"},
                                         {"desthub", "HUB"}});
    FQuery = grid.Query;
    FGrid = grid.Grid;
    (new QVBoxLayout(this))->addWidget(FGrid);
    // Esc on the grid reaches the form, which closes.
}

void TfrmShipmentDestinations::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] { ShowDestinations(); });
    SetFormLoading(false);
}

void TfrmShipmentDestinations::ShowDestinations()
{
    // distinct compares all seven columns together: three orders for one DESTNO with the same text
    // give one row, but a DESTNO whose orders carry two different addresses gives two. The joins
    // are inner ones, so a DU without lines adds nothing.
    RunSQL(*FQuery,
           QStringLiteral("select distinct oh.DESTNO as destno, oh.DESTNAME1 as destname1, oh.DESTNAME2 as destname2,"
                          " oh.DESTADDRESS1 as destaddress1, oh.DESTADDRESS2 as destaddress2, oh.DESTCITY as destcity,"
                          " oh.DESTHUB as desthub from HUHEADER h join HULINE hl on hl.HUID = h.HUID"
                          " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID join ORDERHEADER oh on oh.ORDERID ="
                          " ol.ORDERID where h.SHIPMENTID = :SHIPMENTID order by 1, 2"),
           {{QStringLiteral("SHIPMENTID"), ShipmentID}});
}

void TfrmShipmentDestinations::keyPressEvent(QKeyEvent *event)
{
    // Escape ends here with mrCancel; other keys keep the base form's handling.
    if (event->key() == Qt::Key_Escape) {
        CloseWith(mrCancel);
        return;
    }
    TModalForm::keyPressEvent(event);
}
