#include "inventory/enquiry/ufrmMovements.h"
#include "core/grid/uFilterPanel.h"
#include "core/grid/uEnquiryFilters.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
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

namespace {

} // namespace

TfrmMovements::TfrmMovements(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmMovements"));
    setWindowTitle(QStringLiteral("Movement enquiries"));
    if (!Opened())
        return;

    // The long-search question counts the panel's own controls, so they all sit directly on it.
    FPanel = new QGroupBox(QStringLiteral("Search for movement transactions"), this);
    FPanel->setObjectName(QStringLiteral("gbSearch"));
    TFilterPanelLayout filterLayout(FPanel, 5);
    QGridLayout *grid = filterLayout.Grid();
    auto combo = [&](const char *name, const QString &caption) { return filterLayout.Combo(name, caption); };
    auto edit = [&](const QString &name, const QString &caption) { return filterLayout.Edit(name, caption); };
    auto date = [&](const char *name, const QString &caption) { return filterLayout.Date(name, caption); };
    FDateRange = combo("cmbDateRange", QStringLiteral("Date range"));
    for (const QString &range : MovementDateRanges())
        FDateRange->AddItem(range, range);
    FStartDate = date("dtpStartDate", QStringLiteral("Start date"));
    FEndDate = date("dtpEndDate", QStringLiteral("End date"));
    FTranType = combo("cmbTransactionTypes", QStringLiteral("Tran type"));
    FUser = edit(QStringLiteral("edtUser"), QStringLiteral("User"));
    FClient = combo("cmbClient", QStringLiteral("Client"));
    FCustomer = combo("cmbCustomer", QStringLiteral("Customer"));
    FProduct = filterLayout.ProductEdits();
    FFromBuilding = combo("cmbFromBuilding", QStringLiteral("F Building"));
    FFromArea = combo("cmbFromArea", QStringLiteral("F Area"));
    FFromBin = edit(QStringLiteral("edtFromBin"), QStringLiteral("F Bin"));
    FFromPallet = edit(QStringLiteral("edtFromPallet"), QStringLiteral("F Pallet"));
    FFromHU = edit(QStringLiteral("edtFromHU"), QStringLiteral("F HU"));
    FToBuilding = combo("cmbToBuilding", QStringLiteral("T Building"));
    FToArea = combo("cmbToArea", QStringLiteral("T Area"));
    FToBin = edit(QStringLiteral("edtToBin"), QStringLiteral("T Bin"));
    FToPallet = edit(QStringLiteral("edtToPallet"), QStringLiteral("T Pallet"));
    FToHU = edit(QStringLiteral("edtToHU"), QStringLiteral("T HU"));
    FSearch = new QPushButton(QStringLiteral("Search"), FPanel);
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
    for (const auto &[field, title] : TCMovementEnquiry::Columns())
        FGrid->AddColumn(field, title, 90);
    FGrid->SetDataSource(FSource);

    FTotalUnits = new QLabel(QStringLiteral("---"), this);
    FTotalUnits->setObjectName(QStringLiteral("lblTotalUnits"));
    FTotalUnits->setToolTip(QStringLiteral("Click here to count the total units displayed above"));
    FTotalUnits->setCursor(Qt::PointingHandCursor);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPanel);
    layout->addWidget(FGrid, 1);
    layout->addWidget(FTotalUnits);

    connect(FDateRange, &TJHComboBox::changed, this, [this] { DateRangeChange(); });
    connect(FClient, &TJHComboBox::changed, this,
            [this] { ShowErrorsOf([this] { gCore->FillCustomersOfClient(FCustomer, FClient->currentText(), true); }); });
    connect(FFromBuilding, &TJHComboBox::changed, this, [this] {
        ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FFromArea, FFromBuilding, false, true); });
    });
    connect(FToBuilding, &TJHComboBox::changed, this, [this] {
        ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FToArea, FToBuilding, false, true); });
    });
    connect(FSearch, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { Search(); }); });
    for (QLineEdit *e : FPanel->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        connect(e, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { Search(); }); });
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { Search(); }); });
    OnClick(FTotalUnits, [this] { ShowErrorsOf([this] { TotalUnits(); }); });

    ShowErrorsOf([this] {
        gCore->FillTransactionTypes(FTranType, true, false, true);
        gCore->FillUserClients(FClient, true);
        gCore->FillBuildings(FFromBuilding, true);
        gCore->FillBuildings(FToBuilding, true);
    });
    for (auto [area, building] : {std::pair{FFromArea, FFromBuilding}, std::pair{FToArea, FToBuilding}})
        if (area->count() == 0)
            ShowErrorsOf([&] { gCore->FillAreasOfBuildingCombo(area, building, false, true); });
    if (FCustomer->count() == 0)
        ShowErrorsOf([this] { gCore->FillCustomersOfClient(FCustomer, kAllText, true); });
    FDateRange->setCurrentIndex(int(MovementDateRanges().indexOf(QStringLiteral("Today only"))));
    DateRangeChange();
}

TfrmMovements::~TfrmMovements() = default;

void TfrmMovements::DateRangeChange()
{
    const QDate today = QDate::currentDate();
    FEndDate->setDate(today);
    FStartDate->setMinimumDate(QDate(2000, 1, 1));
    FStartDate->setDate(MovementRangeStart(FDateRange->currentText(), today));
}

TMovementFilter TfrmMovements::Filter()
{
    TMovementFilter f;
    f.StartDate = FStartDate->date();
    f.EndDate = FEndDate->date();
    f.TranTypeID = SelectedKeyOrAll(FTranType);
    f.UserNo = FUser->text();
    f.ClientID = SelectedKeyOrAll(FClient);
    f.CustomerID = SelectedKeyOrAll(FCustomer);
    f.UserClientIDs = gCore->User().FClientIDs.split(u',', Qt::SkipEmptyParts);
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
    if (!gCore->ConfirmLongSearch(FPanel, 2))
        return;
    const TMovementFilter filter = Filter();
    FSearch->setEnabled(false);
    const auto done = qScopeGuard([this] {
        FTotalUnits->setText(QStringLiteral("---"));
        FSearch->setEnabled(true);
    });
    FQuery->Close();
    dmMain->UpdateActivity(QStringLiteral("Movement enquiry"));
    TCMovementEnquiry(*gCore, *FQuery).Run(filter, FGrid->SortColumns());
}

void TfrmMovements::TotalUnits()
{
    qint64 total = 0;
    if (FQuery->Active() && !FQuery->IsEmpty()) {
        TGridWalk walk(*FQuery, [this](const QString &text) { FTotalUnits->setText(text); },
                       QStringLiteral("Counting, please wait..."));
        for (FQuery->First(); !FQuery->Eof(); FQuery->Next())
            total += FQuery->FieldByName("TRANQTY").AsLargeInt();
        walk.ReturnToRecord();
    }
    FTotalUnits->setText(FormatThousands(total));
}
