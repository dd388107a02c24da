#include "inventory/enquiry/ufrmStockAdjustments.h"
#include "core/grid/uFilterPanel.h"
#include "core/grid/uEnquiryFilters.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "inventory/enquiry/uMovementEnquiry.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

} // namespace

TfrmStockAdjustments::TfrmStockAdjustments(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmStockAdjustments"));
    setWindowTitle(QStringLiteral("Stock adjustments"));
    if (!Opened())
        return;

    auto *panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("gbSearch"));
    TFilterPanelLayout filterLayout(panel, 5);
    QGridLayout *grid = filterLayout.Grid();
    auto place = [&](const QString &caption, QWidget *control) { filterLayout.Place(caption, control); };
    auto combo = [&](const char *name, const QString &caption) { return filterLayout.Combo(name, caption); };
    auto edit = [&](const QString &name, const QString &caption) { return filterLayout.Edit(name, caption); };
    auto date = [&](const char *name, const QString &caption) {
        QDateEdit *picker = filterLayout.Date(name, caption);
        picker->setMinimumDate(QDate(2000, 1, 1));
        return picker;
    };
    FDateRange = combo("cmbDateRange", QStringLiteral("Date range"));
    for (const QString &range : MovementDateRanges())
        FDateRange->AddItem(range, range);
    FStartDate = date("dtpStartDate", QStringLiteral("Start date"));
    FEndDate = date("dtpEndDate", QStringLiteral("End date"));
    FReasons = combo("cmbReasons", QStringLiteral("Reason"));
    FSubReasons = combo("cmbSubReasons", QStringLiteral("Sub-reason"));
    FExcludeIntake = new QCheckBox(QStringLiteral("Exclude intake"), panel);
    FExcludeIntake->setObjectName(QStringLiteral("chkExcludeIntake"));
    FExcludeShipment = new QCheckBox(QStringLiteral("Exclude shipment"), panel);
    FExcludeShipment->setObjectName(QStringLiteral("chkExcludeShipment"));
    place(QString(), FExcludeIntake);
    place(QString(), FExcludeShipment);
    FClients = combo("cmbClients", QStringLiteral("Client"));
    FCustomers = combo("cmbCustomers", QStringLiteral("Customer"));
    FProduct = filterLayout.ProductEdits();
    FBuildings = combo("cmbBuildings", QStringLiteral("Building"));
    FAreas = combo("cmbAreas", QStringLiteral("Area"));
    FBin = edit(QStringLiteral("edtBin"), QStringLiteral("Bin"));
    FPallet = edit(QStringLiteral("edtPallet"), QStringLiteral("Pallet"));
    FHU = edit(QStringLiteral("edtHU"), QStringLiteral("HU"));
    FDel = edit(QStringLiteral("edtDel"), QStringLiteral("Del"));
    FPO = edit(QStringLiteral("edtPO"), QStringLiteral("PO"));
    FOrder = edit(QStringLiteral("edtOrder"), QStringLiteral("Order"));
    FUser = edit(QStringLiteral("edtUser"), QStringLiteral("User"));
    FSearch = new QPushButton(QStringLiteral("Search"), panel);
    FSearch->setObjectName(QStringLiteral("btnSearch"));
    FSearch->setDefault(true);
    grid->addWidget(FSearch, filterLayout.Cell() / 5 + 1, 0, 1, 2);

    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryResults"));
    FSource = new TDataSource(this);
    FSource->SetDataSet(FQuery);
    FGrid = new TDBGrid(this);
    FGrid->setObjectName(QStringLiteral("grdResults"));
    FGrid->SetRowSelect(true);
    FGrid->SetAlternateRows(true);
    bool location = false;
    for (const auto &[field, title] : TCStockAdjustmentEnquiry::Columns()) {
        TDBGridColumn &column = FGrid->AddColumn(field, title, 90);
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
    FGrid->SetDataSource(FSource);

    auto *totals = new QHBoxLayout;
    totals->addWidget(new QLabel(QStringLiteral("Total units"), this));
    FTotalUnits = new QLabel(QStringLiteral("---"), this);
    FTotalUnits->setObjectName(QStringLiteral("lblTotalUnits"));
    FTotalUnits->setToolTip(QStringLiteral("Click here to count the total units displayed above"));
    FTotalUnits->setCursor(Qt::PointingHandCursor);
    totals->addWidget(FTotalUnits);
    totals->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(FGrid, 1);
    layout->addLayout(totals);

    connect(FDateRange, &TJHComboBox::changed, this, [this] { cmbDateRangeChange(); });
    connect(FClients, &TJHComboBox::changed, this, [this] {
        ShowErrorsOf([this] { gCore->FillCustomersOfClient(FCustomers, FClients->currentText(), true); });
    });
    connect(FBuildings, &TJHComboBox::changed, this,
            [this] { ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FAreas, FBuildings, false, true); }); });
    connect(FSearch, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnSearchClick(); }); });
    for (QLineEdit *e : panel->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        connect(e, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { btnSearchClick(); }); });
    OnClick(FTotalUnits, [this] { ShowErrorsOf([this] { lblTotalUnitsClick(); }); });

    FDateRange->setCurrentIndex(int(MovementDateRanges().indexOf(QStringLiteral("Today only"))));
    cmbDateRangeChange();
    ShowErrorsOf([this] {
        gCore->FillReasons(FReasons, true, true);
        gCore->FillReasons(FSubReasons, true, true);
        gCore->FillBuildings(FBuildings, true);
        gCore->FillUserClients(FClients, true);
    });
    if (FAreas->count() == 0)
        ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FAreas, FBuildings, false, true); });
    if (FCustomers->count() == 0)
        ShowErrorsOf([this] { gCore->FillCustomersOfClient(FCustomers, kAllText, true); });
}

TfrmStockAdjustments::~TfrmStockAdjustments() = default;

void TfrmStockAdjustments::cmbDateRangeChange()
{
    const QDate today = QDate::currentDate();
    FEndDate->setDate(today);
    FStartDate->setDate(MovementRangeStart(FDateRange->currentText(), today));
}

TAdjustmentFilter TfrmStockAdjustments::Filter()
{
    TAdjustmentFilter f;
    f.StartDate = FStartDate->date();
    f.EndDate = FEndDate->date();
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
    if (!gCore->ConfirmLongSearchOnForm(this, 2))
        return;
    const TAdjustmentFilter filter = Filter();
    // A refused criterion stops the search before anything runs.
    const TAdjustmentStatement check = TCStockAdjustmentEnquiry::Build(filter);
    (void)check;
    dmMain->UpdateActivity(QStringLiteral("Stock adjustment enquiry"));
    FSearch->setEnabled(false);
    const auto done = qScopeGuard([this] {
        FTotalUnits->setText(QStringLiteral("---"));
        FSearch->setEnabled(true);
    });
    FQuery->Close();
    TCStockAdjustmentEnquiry(*gCore, *FQuery).Run(filter);
}

void TfrmStockAdjustments::lblTotalUnitsClick()
{
    qint64 total = 0;
    if (FQuery->Active() && !FQuery->IsEmpty()) {
        TGridWalk walk(*FQuery, [this](const QString &text) { FTotalUnits->setText(text); },
                       QStringLiteral("Counting, please wait..."));
        for (FQuery->First(); !FQuery->Eof(); FQuery->Next())
            total += FQuery->FieldByName("UNITQTY").AsLargeInt();
        walk.ReturnToRecord();
    }
    FTotalUnits->setText(FormatThousands(total));
}
