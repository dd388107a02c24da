/*
 * Builds the stock adjustment search form and runs its enquiry. The constructor lays out the
 * criteria, the results grid and the total label, wires the dependent combos and then fills the
 * lists. A search reads the widgets into one filter value, which the enquiry class turns into a
 * statement and runs on the form's query; the grid and the unit total both work from that same
 * query. Filter and the click handlers need a form whose constructor got past its Opened() check,
 * because the widgets are created after it.
 */
#include "inventory/enquiry/ufrmStockAdjustments.h"
#include "core/grid/uFilterPanel.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uEnquiryParts.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"

#include <QCheckBox>
#include <QColor>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmStockAdjustments::TfrmStockAdjustments(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmStockAdjustments"));
    setWindowTitle(QStringLiteral("Stock adjustments"));
    // When this check fails the constructor ends here, and the widget pointers keep the nullptr of
    // their declarations.
    if (!Opened())
        return;

    auto *panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("gbSearch"));
    TFilterPanelLayout filterLayout(panel, 5);
    FDates.Create(filterLayout);
    FReasons = filterLayout.Combo("cmbReasons", QStringLiteral("Reason"));
    FSubReasons = filterLayout.Combo("cmbSubReasons", QStringLiteral("Sub-reason"));
    FExcludeIntake = new QCheckBox(QStringLiteral("Exclude intake"), panel);
    FExcludeIntake->setObjectName(QStringLiteral("chkExcludeIntake"));
    FExcludeShipment = new QCheckBox(QStringLiteral("Exclude shipment"), panel);
    FExcludeShipment->setObjectName(QStringLiteral("chkExcludeShipment"));
    // The caption is empty because the check box already carries its own text.
    filterLayout.Place(QString(), FExcludeIntake);
    filterLayout.Place(QString(), FExcludeShipment);
    FClients = filterLayout.Combo("cmbClients", QStringLiteral("Client"));
    FCustomers = filterLayout.Combo("cmbCustomers", QStringLiteral("Customer"));
    FProduct = filterLayout.ProductEdits();
    FBuildings = filterLayout.Combo("cmbBuildings", QStringLiteral("Building"));
    FAreas = filterLayout.Combo("cmbAreas", QStringLiteral("Area"));
    FBin = filterLayout.Edit(QStringLiteral("edtBin"), QStringLiteral("Bin"));
    FPallet = filterLayout.Edit(QStringLiteral("edtPallet"), QStringLiteral("Pallet"));
    FHU = filterLayout.Edit(QStringLiteral("edtHU"), QStringLiteral("HU"));
    FDel = filterLayout.Edit(QStringLiteral("edtDel"), QStringLiteral("Del"));
    FPO = filterLayout.Edit(QStringLiteral("edtPO"), QStringLiteral("PO"));
    FOrder = filterLayout.Edit(QStringLiteral("edtOrder"), QStringLiteral("Order"));
    FUser = filterLayout.Edit(QStringLiteral("edtUser"), QStringLiteral("User"));
    FSearch = AddSearchButton(filterLayout, panel);

    const TEnquiryResults results = MakeEnquiryResults(this, TCStockAdjustmentEnquiry::Columns());
    FQuery = results.Query;
    FSource = results.Source;
    FGrid = results.Grid;
    // A running flag: it goes on at BUILDINGNO before the colour is set and off at NOTE3 after it,
    // so both end columns are tinted. The tint therefore depends on the column order.
    bool location = false;
    for (int c = 0; c < FGrid->ColumnCount(); ++c) {
        TDBGridColumn &column = FGrid->Columns(c);
        const QString &field = column.FieldName();
        // The location columns, Building to Note 3, are tinted.
        if (field == QLatin1String("BUILDINGNO"))
            location = true;
        if (location)
            column.SetColor(QColor(230, 255, 230));
        if (field == QLatin1String("NOTE3"))
            location = false;
        if (field == QLatin1String("EXPORTED") || field == QLatin1String("CANEXPIRE"))
            column.SetCheckBox(true);
    }

    FTotalUnits = LayOutEnquiry(this, panel, results, FSearch, [this] { btnSearchClick(); },
                                [this] { lblTotalUnitsClick(); });

    // Wired before the lists are filled, so a selection change during filling can already load the
    // dependent combo.
    connect(FDates.Range, &TJHComboBox::changed, this, [this] { FDates.Apply(); });
    CustomersFollowClient(this, FClients, FCustomers);
    AreasFollowBuilding(this, FBuildings, FAreas);

    // The connection answers only to later changes, so the starting range is applied by hand.
    FDates.Apply();
    // The four fills share one guard: when one throws, those after it are skipped. The area and
    // customer fills below have guards of their own.
    ShowErrorsOf([this] {
        gCore->FillReasons(FReasons, true, true);
        gCore->FillReasons(FSubReasons, true, true);
        gCore->FillBuildings(FBuildings, true);
        gCore->FillUserClients(FClients, true);
    });
    // An empty combo here means that filling the buildings did not already load the areas; the
    // customers are treated the same way.
    if (FAreas->count() == 0)
        ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FAreas, FBuildings, false, true); });
    if (FCustomers->count() == 0)
        ShowErrorsOf([this] { gCore->FillCustomersOfClient(FCustomers, kAllText, true); });
}

TfrmStockAdjustments::~TfrmStockAdjustments() = default;

// Reads the widgets as they stand at the call. The text fields are passed on as typed, and
// ReadInto adds the product criteria to the same filter.
TAdjustmentFilter TfrmStockAdjustments::Filter()
{
    TAdjustmentFilter f;
    f.StartDate = FDates.Start->date();
    f.EndDate = FDates.End->date();
    f.ReasonID = SelectedKeyOrAll(FReasons);
    f.SubReasonID = SelectedKeyOrAll(FSubReasons);
    f.ExcludeIntake = FExcludeIntake->isChecked();
    f.ExcludeShipment = FExcludeShipment->isChecked();
    f.ClientID = SelectedKeyOrAll(FClients);
    f.CustomerID = SelectedKeyOrAll(FCustomers);
    FProduct.ReadInto(f);
    f.BuildingID = SelectedKeyOrAll(FBuildings);
    f.AreaID = SelectedKeyOrAll(FAreas);
    f.BinNo = FBin->text();
    f.PalletNo = FPallet->text();
    f.HUNo = FHU->text();
    f.DeliveryID = FDel->text();
    f.PONo = FPO->text();
    f.OrderNo = FOrder->text();
    f.UserNo = FUser->text();
    return f;
}

void TfrmStockAdjustments::btnSearchClick()
{
    // Declining leaves the results and the total of the previous search as they were.
    if (!gCore->ConfirmLongSearchOnForm(this, 2))
        return;
    const TAdjustmentFilter filter = Filter();
    // A refused criterion stops the search before anything runs.
    const TAdjustmentStatement check = TCStockAdjustmentEnquiry::Build(filter);
    (void)check;
    // The button, the total and the query are first handed over here, so an exception from Build
    // leaves them untouched. The run uses the same filter value that was checked.
    RunEnquirySearch(FSearch, FTotalUnits, *FQuery, QStringLiteral("Stock adjustment enquiry"),
                     [&] { TCStockAdjustmentEnquiry(*gCore, *FQuery).Run(filter); });
}

void TfrmStockAdjustments::lblTotalUnitsClick()
{
    // Takes the query and not the filter, so the total belongs to the last search and not to
    // criteria changed since.
    CountTotalUnits(*FQuery, FTotalUnits, "UNITQTY");
}
