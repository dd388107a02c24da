/*
 * Search screen over despatched stock: a panel of criteria, a result grid and a total that is
 * counted on request. The constructor builds the panel, links the customer list to the client and
 * the area list to the building, then fills the combos. A search reads the widgets into a
 * TDespatchedStockFilter, has TCDespatchEnquiries check it, and only then runs it into the query
 * behind the grid. Clicking a column title repeats the search, because the sort is part of the
 * filter.
 */
#include "despatch/ufrmDespatchedStock.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridRoutines.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uFilterPanel.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TfrmDespatchedStock::TfrmDespatchedStock(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmDespatchedStock"));
    setWindowTitle(QStringLiteral("Depatched Stock"));
    // On this early return the widget pointers keep their null defaults, so none of the methods
    // that read them may be called on a form that did not open.
    if (!Opened())
        return;

    auto *panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("gbSearch"));
    TFilterPanelLayout filterLayout(panel, 5);
    FDates.Create(filterLayout);
    FClients = filterLayout.Combo("cmbClients", QStringLiteral("Client"));
    FCustomers = filterLayout.Combo("cmbCustomers", QStringLiteral("Customer"));
    // The array counts from 0 and the names from 1: index 0 holds edtItemAtt1 with the caption
    // ItemAtt1.
    for (int n = 0; n < 2; ++n)
        FItemAtt[size_t(n)] =
            filterLayout.Edit(QStringLiteral("edtItemAtt%1").arg(n + 1), QStringLiteral("ItemAtt%1").arg(n + 1));
    for (int n = 0; n < 3; ++n)
        FItemAttValue[size_t(n)] = filterLayout.Edit(QStringLiteral("edtItemAttValue%1").arg(n + 1),
                                                     QStringLiteral("ItemAttValue%1").arg(n + 1));
    FStyle = filterLayout.Edit(QStringLiteral("edtStyle"), QStringLiteral("Style"));
    FColour = filterLayout.Edit(QStringLiteral("edtColour"), QStringLiteral("Colour"));
    FSize = filterLayout.Edit(QStringLiteral("edtSize"), QStringLiteral("Size"));
    FSKU = filterLayout.Edit(QStringLiteral("edtSKU"), QStringLiteral("SKU"));
    FBuildings = filterLayout.Combo("cmbBuildings", QStringLiteral("Building"));
    FAreas = filterLayout.Combo("cmbAreas", QStringLiteral("Area"));
    FBin = filterLayout.Edit(QStringLiteral("edtBin"), QStringLiteral("Bin"));
    FHU = filterLayout.Edit(QStringLiteral("edtHU"), QStringLiteral("HU"));
    FOrder = filterLayout.Edit(QStringLiteral("edtOrder"), QStringLiteral("Order"));
    // The shipment and invoice fields of the journal are not searched here.
    FUser = filterLayout.Edit(QStringLiteral("edtUserNo"), QStringLiteral("User no"));
    FCouriers = filterLayout.Combo("cmbCouriers", QStringLiteral("Courier"));
    FServiceLevels = filterLayout.Combo("cmbServiceLevels", QStringLiteral("Service level"));
    FSearch = AddSearchButton(filterLayout, panel);

    // The grid must exist before the two columns can be hidden and before Filter can ask it for
    // its sort.
    const TEnquiryResults results = MakeEnquiryResults(this, TCDespatchEnquiries::DespatchedColumns());
    FQuery = results.Query;
    FSource = results.Source;
    FGrid = results.Grid;
    // Both columns come with DespatchedColumns but have no search field on this screen, so they
    // are hidden instead of being taken out of that list.
    GridColumnSetVisible(FGrid, QStringLiteral("WAREHOUSESHIPMENTNO"), false);
    GridColumnSetVisible(FGrid, QStringLiteral("INVOICENO"), false);

    FTotalUnits = LayOutEnquiry(this, panel, results, FSearch, [this] { btnSearchClick(); },
                                [this] { lblTotalUnitsClick(); });

    // The handlers are connected before the combos are filled, so that changes made by the filling
    // can already reach the dependent lists.
    connect(FDates.Range, &TJHComboBox::changed, this, [this] { FDates.Apply(); });
    CustomersFollowClient(this, FClients, FCustomers);
    AreasFollowBuilding(this, FBuildings, FAreas);
    // The grid's sort is applied by the database through OrderBy, so a title click has to run the
    // whole search again.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { btnSearchClick(); }); });

    FDates.Apply();
    // The four fills share one guarded call: if one throws, those after it are skipped.
    ShowErrorsOf([this] {
        gCore->FillBuildings(FBuildings, true);
        gCore->FillUserClients(FClients, true);
        gCore->FillCouriers(FCouriers, false);
        gCore->FillServiceLevels(FServiceLevels, true);
    });
    // No courier chosen means any courier, unless the site has only the one.
    if (FCouriers->count() != 1)
        FCouriers->setCurrentIndex(-1);
    // Areas and customers normally follow their building and client. If the fills above left
    // either list empty, it is filled directly here, so the user does not start with an empty
    // choice.
    if (FAreas->count() == 0)
        ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FAreas, FBuildings, false, true); });
    if (FCustomers->count() == 0)
        ShowErrorsOf([this] { gCore->FillCustomersOfClient(FCustomers, kAllText, true); });
}

TfrmDespatchedStock::~TfrmDespatchedStock() = default;

// Copies the panel into a plain value, so checking and running work on the same criteria even if a
// widget changes in between. Texts are passed as typed, without trimming.
TDespatchedStockFilter TfrmDespatchedStock::Filter()
{
    TDespatchedStockFilter f;
    f.StartDate = FDates.Start->date();
    f.EndDate = FDates.End->date();
    f.ClientID = SelectedKeyOrAll(FClients);
    f.CustomerID = SelectedKeyOrAll(FCustomers);
    for (int n = 0; n < 2; ++n)
        f.ItemAtt[size_t(n)] = FItemAtt[size_t(n)]->text();
    for (int n = 0; n < 3; ++n)
        f.ItemAttValue[size_t(n)] = FItemAttValue[size_t(n)]->text();
    f.StyleNo = FStyle->text();
    f.Colour = FColour->text();
    f.Size = FSize->text();
    f.SKU = FSKU->text();
    f.BuildingID = SelectedKeyOrAll(FBuildings);
    f.AreaID = SelectedKeyOrAll(FAreas);
    f.BinNo = FBin->text();
    f.HUNo = FHU->text();
    f.OrderNo = FOrder->text();
    f.UserNo = FUser->text();
    // An empty courier means any courier.
    f.CourierID = FCouriers->currentText().trimmed().isEmpty() ? QString() : SelectedKeyOrAll(FCouriers);
    // A blank text gives an empty key without asking SelectedKeyOrAll. The courier takes this path
    // after the constructor has set its index to -1, as no item is then current.
    f.ServiceLevelID = FServiceLevels->currentText().trimmed().isEmpty() ? QString() : SelectedKeyOrAll(FServiceLevels);
    // The grid's current sort travels with the criteria.
    f.OrderBy = FGrid->SortFields();
    return f;
}

// Declining the long-search question leaves the previous results in place. The result of
// BuildDespatched is discarded; it is called for the exception a bad criterion raises.
void TfrmDespatchedStock::btnSearchClick()
{
    if (!gCore->ConfirmLongSearchOnForm(this, 2))
        return;
    const TDespatchedStockFilter filter = Filter();
    // A refused criterion stops the search before the grid is emptied.
    (void)TCDespatchEnquiries::BuildDespatched(filter);
    // The lambda runs the same filter value that was just checked, instead of reading the panel a
    // second time.
    RunEnquirySearch(FSearch, FTotalUnits, *FQuery, QStringLiteral("Stock adjustment enquiry"),
                     [&] { TCDespatchEnquiries(*gCore, *FQuery).RunDespatched(filter); });
}

// Works on the query's current results, so criteria edited since the last search play no part in
// the total.
void TfrmDespatchedStock::lblTotalUnitsClick()
{
    CountTotalUnits(*FQuery, FTotalUnits, "UNITQTY");
}
