/*
 * Searches movement transactions by date, type, user, client, product and the places they went
 * from and to. Search reads the panel into a TMovementFilter and hands it, with the grid's sort
 * columns, to TCMovementEnquiry, which runs on the query behind the grid. Sorting is therefore
 * part of the search, and a click on a column title runs the whole search again. The units under
 * the grid are counted only when the label is clicked.
 */
#include "inventory/enquiry/ufrmMovements.h"
#include "core/grid/uFilterPanel.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uEnquiryParts.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMovements::TfrmMovements(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmMovements"));
    setWindowTitle(QStringLiteral("Movement enquiries"));
    // A form that did not open keeps its pointers null, so Search, Filter and TotalUnits must not
    // be called on it.
    if (!Opened())
        return;

    // The long-search question counts the panel's own controls, so they all sit directly on it.
    FPanel = new QGroupBox(QStringLiteral("Search for movement transactions"), this);
    FPanel->setObjectName(QStringLiteral("gbSearch"));
    TFilterPanelLayout filterLayout(FPanel, 5);
    FDates.Create(filterLayout);
    FTranType = filterLayout.Combo("cmbTransactionTypes", QStringLiteral("Tran type"));
    FUser = filterLayout.Edit(QStringLiteral("edtUser"), QStringLiteral("User"));
    FClient = filterLayout.Combo("cmbClient", QStringLiteral("Client"));
    FCustomer = filterLayout.Combo("cmbCustomer", QStringLiteral("Customer"));
    FProduct = filterLayout.ProductEdits();
    FFromBuilding = filterLayout.Combo("cmbFromBuilding", QStringLiteral("F Building"));
    FFromArea = filterLayout.Combo("cmbFromArea", QStringLiteral("F Area"));
    FFromBin = filterLayout.Edit(QStringLiteral("edtFromBin"), QStringLiteral("F Bin"));
    FFromPallet = filterLayout.Edit(QStringLiteral("edtFromPallet"), QStringLiteral("F Pallet"));
    FFromHU = filterLayout.Edit(QStringLiteral("edtFromHU"), QStringLiteral("F HU"));
    FToBuilding = filterLayout.Combo("cmbToBuilding", QStringLiteral("T Building"));
    FToArea = filterLayout.Combo("cmbToArea", QStringLiteral("T Area"));
    FToBin = filterLayout.Edit(QStringLiteral("edtToBin"), QStringLiteral("T Bin"));
    FToPallet = filterLayout.Edit(QStringLiteral("edtToPallet"), QStringLiteral("T Pallet"));
    FToHU = filterLayout.Edit(QStringLiteral("edtToHU"), QStringLiteral("T HU"));
    FSearch = AddSearchButton(filterLayout, FPanel);

    // The enquiry class supplies the column list itself, so the grid's columns are kept next to
    // the query that has to fill them.
    const TEnquiryResults results = MakeEnquiryResults(this, TCMovementEnquiry::Columns());
    FQuery = results.Query;
    FSource = results.Source;
    FGrid = results.Grid;

    // The count stands under the grid alone, without a caption.
    FTotalUnits = new QLabel(QStringLiteral("---"), this);
    FTotalUnits->setObjectName(QStringLiteral("lblTotalUnits"));
    FTotalUnits->setToolTip(QStringLiteral("Click here to count the total units displayed above"));
    FTotalUnits->setCursor(Qt::PointingHandCursor);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPanel);
    layout->addWidget(FGrid, 1);
    layout->addWidget(FTotalUnits);

    connect(FDates.Range, &TJHComboBox::changed, this, [this] { FDates.Apply(); });
    CustomersFollowClient(this, FClient, FCustomer);
    // From and to are two independent pairs: a change of one building affects the areas of its own
    // side only.
    AreasFollowBuilding(this, FFromBuilding, FFromArea);
    AreasFollowBuilding(this, FToBuilding, FToArea);
    connect(FSearch, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { Search(); }); });
    SearchOnEnter(FPanel, this, [this] { Search(); });
    // A title click goes through Search because the sort columns are an argument of the enquiry.
    // It also asks the long-search question again, as the button does.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { Search(); }); });
    OnClick(FTotalUnits, [this] { ShowErrorsOf([this] { TotalUnits(); }); });

    ShowErrorsOf([this] {
        gCore->FillTransactionTypes(FTranType, true, false, true);
        gCore->FillUserClients(FClient, true);
        gCore->FillBuildings(FFromBuilding, true);
        gCore->FillBuildings(FToBuilding, true);
    });
    // Each area box is checked against its own building box, and each has its own error guard, so
    // a failure on the from side does not stop the to side from being filled.
    for (auto [area, building] : {std::pair{FFromArea, FFromBuilding}, std::pair{FToArea, FToBuilding}})
        if (area->count() == 0)
            ShowErrorsOf([&] { gCore->FillAreasOfBuildingCombo(area, building, false, true); });
    if (FCustomer->count() == 0)
        ShowErrorsOf([this] { gCore->FillCustomersOfClient(FCustomer, kAllText, true); });
    // Applies the range once by hand, so the two dates match the box from the start and not only
    // after the user changes it.
    FDates.Apply();
}

TfrmMovements::~TfrmMovements() = default;

TMovementFilter TfrmMovements::Filter()
{
    TMovementFilter f;
    f.StartDate = FDates.Start->date();
    f.EndDate = FDates.End->date();
    f.TranTypeID = SelectedKeyOrAll(FTranType);
    f.UserNo = FUser->text();
    f.ClientID = SelectedKeyOrAll(FClient);
    f.CustomerID = SelectedKeyOrAll(FCustomer);
    // Empty parts are dropped, so a user without client IDs yields an empty list and not a list
    // with one blank entry.
    f.UserClientIDs = gCore->User().FClientIDs.split(u',', Qt::SkipEmptyParts);
    // The product edits write straight into f, which spares this form from reading them one by
    // one.
    FProduct.ReadInto(f);
    f.FromBuildingID = SelectedKeyOrAll(FFromBuilding);
    f.FromAreaID = SelectedKeyOrAll(FFromArea);
    f.FromBinNo = FFromBin->text();
    f.FromPalletNo = FFromPallet->text();
    f.FromHUNo = FFromHU->text();
    f.ToBuildingID = SelectedKeyOrAll(FToBuilding);
    f.ToAreaID = SelectedKeyOrAll(FToArea);
    f.ToBinNo = FToBin->text();
    f.ToPalletNo = FToPallet->text();
    f.ToHUNo = FToHU->text();
    return f;
}

void TfrmMovements::Search()
{
    // A refusal returns before the filter is read or the query touched, so the rows on screen stay
    // as they were.
    if (!gCore->ConfirmLongSearch(FPanel, 2))
        return;
    // The filter is read once, before the run starts, so later changes in the panel cannot alter a
    // search already under way.
    const TMovementFilter filter = Filter();
    // The work captures the local filter by reference, so it has to be run before this call
    // returns and must not be kept for later.
    RunEnquirySearch(FSearch, FTotalUnits, *FQuery, QStringLiteral("Movement enquiry"),
                     [&] { TCMovementEnquiry(*gCore, *FQuery).Run(filter, FGrid->SortColumns()); });
}

void TfrmMovements::TotalUnits()
{
    // The quantity is found by field name, so TRANQTY must stay among the fields the movement
    // query returns.
    CountTotalUnits(*FQuery, FTotalUnits, "TRANQTY");
}
