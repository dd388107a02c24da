#include "despatch/processing/ufrmProcessOrders.h"

#include "core/grid/uFormSettings.h"
#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "despatch/picking/ufrmCreatePicking.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kAll = QStringLiteral("[all]");

// Colours as the office knows them ($00BBGGRR).
const QColor kLightGreen(0xC8, 0xFF, 0xC8);
const QColor kLightRed(0xFF, 0x7F, 0x7F);
const QColor kGreen(0x83, 0xFF, 0x83);
const QColor kProductColumn(0xFF, 0xFF, 0xD0);
const QColor kClientColumn(0xD2, 0xE6, 0xFF);

const QString kGroupByRefused = QStringLiteral(
    "You cannot remove a drilldown field and then try to sort by that column again. Refresh your selection and then "
    "sort by a column.");

// The drill-down boxes: object name, caption, ticked at start, product colour (else client).
struct TDrillBox {
    const char *Name;
    const char *Caption;
    bool Ticked;
    bool Product;
};
const TDrillBox DrillBoxes[odCount] = {
    {"chkNewDepartment", "Dep", false, true},        {"chkNewType", "Type", false, true},
    {"chkNewStyle", "Style", false, true},           {"chkNewColour", "Colour", false, true},
    {"chkNewSize", "Size", false, true},             {"chkNewSKU", "SKU", false, true},
    {"chkNewClient", "Client", true, false},         {"chkNewCustomer", "Customer", true, false},
    {"chkNewItemAtt1", "ItemAtt1", true, false},     {"chkNewItemAtt2", "ItemAtt2", true, false},
    {"chkNewItemAttValue1", "ItemAttValue1", false, false},
    {"chkNewItemAttValue2", "ItemAttValue2", false, false},
    {"chkNewItemAttValue3", "ItemAttValue3", false, false},
};

// The open-order grid: field, caption, shown.
struct TOrderColumn {
    const char *Field;
    const char *Title;
    bool Shown;
    bool CheckBox = false;
};
const TOrderColumn OrderGridColumns[] = {
    {"lastwaveorderid", "Wave", false}, {"orderno", "Order", true}, {"priority", "Priority", true},
    {"ordermode", "Mode", true}, {"sequenceno", "Sequence", true}, {"createdate", "Created", true},
    {"duedate", "Due date", true}, {"confirmfromdate", "Confirm from", true}, {"shipfromdate", "Ship from", true},
    {"ordertypedesc", "Type", true}, {"salesorg", "Sales Org", true}, {"vas", "VAS", true, true},
    {"subpack", "SUB", true, true}, {"requireweightanddims", "DIMs", true, true},
    {"volumeconsolidation", "Vol Consolidation", true, true}, {"autocreatepacking", "Auto-create packing", false, true},
    {"subpackversion", "SUBV", true}, {"checkmethoddesc", "Check", true}, {"couriername", "Courier", true},
    {"servicelevelcode", "Service level", true}, {"destref", "Dest Ref", true}, {"destno", "Dest No", true},
    {"destname1", "Dest name", true}, {"destaddress1", "Dest address 1", true}, {"desthub", "Dest HUB", true},
    {"note1", "Order Note", true}, {"note2", "Order Note 2", true}, {"statusdesc", "Status", true},
    {"reference1", "Reference 1", false}, {"reference2", "Reference 2", false}, {"reference3", "Reference3", false},
    {"allocationresult", "Allocation Result", true},
    {"qtyordered", "Ordered", true}, {"qtynw", "New", true}, {"qtyal", "Allocated", true},
    {"qtypr", "Pick Ready", true}, {"qtypi", "Picking", true}, {"qtypa", "Packing", true},
    {"qtyin", "Under Investigation", true}, {"qtypd", "Packed", true}, {"qtyck", "Checked", true},
    {"qtydp", "Despatch", true}, {"qtycg", "Consolidating", true}, {"qtycd", "Consolidated", true},
    {"qtysl", "Sealed", true}, {"qtycn", "Confirmed", true}, {"qtysd", "Shipped", true},
    {"departmentdesc", "Dep", false}, {"typeno", "Type", false}, {"styleno", "Style", false},
    {"styledesc", "Style description", false}, {"colourdesc", "Colour", false}, {"sizedesc", "Size", false},
    {"skuno", "SKU", false}, {"clientdesc", "Client", false}, {"customerdesc", "Customer", false},
    {"itematt1", "ItemAtt1", false}, {"itematt2", "ItemAtt2", false}, {"itemattvalue1", "ItemAttValue1", false},
    {"itemattvalue2", "ItemAttValue2", false}, {"itemattvalue3", "ItemAttValue3", false},
};

QString KeyOrAll(TJHComboBox *box)
{
    return box->currentIndex() < 0 || box->currentText() == kAll ? QString() : box->Actual();
}

QCheckBox *MakeCheck(QWidget *owner, const char *name, const QString &caption, bool ticked)
{
    auto *box = new QCheckBox(caption, owner);
    box->setObjectName(QLatin1String(name));
    box->setChecked(ticked);
    return box;
}

QPushButton *MakeButton(QWidget *owner, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, owner);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The priority box refills itself each time it opens.
class TRefillingCombo : public TJHComboBox
{
public:
    TRefillingCombo(QWidget *parent, std::function<void()> refill) : TJHComboBox(parent), FRefill(std::move(refill)) {}
    void showPopup() override
    {
        ShowErrorsOf(FRefill);
        TJHComboBox::showPopup();
    }

private:
    std::function<void()> FRefill;
};

} // namespace

TfrmProcessOrders::TfrmProcessOrders(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmProcessOrders"));
    setWindowTitle(QStringLiteral("Process Orders"));
    if (!Opened())
        return;

    TPgConnection *connection = &dmMain->dbMain();
    auto query = [&](const char *name) {
        auto *q = new TPgQuery(connection, this);
        q->setObjectName(QLatin1String(name));
        return q;
    };
    FRead = query("qryRead");
    FQry1 = query("qry1");
    FQry2 = query("qry2");
    FQry3 = query("qry3");

    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pctrlMain"));
    const std::pair<const char *, const char *> tabs[] = {{"tsOrders", "Orders"},
                                                          {"tsDUDespatch", "DU Despatch"},
                                                          {"tsPalletDespatch", "Pallet Despatch"},
                                                          {"tsDUConfirm", "DU Confirm"},
                                                          {"tsShipment", "Shipment"}};
    for (const auto &[name, caption] : tabs) {
        auto *page = new QWidget(FPages);
        page->setObjectName(QLatin1String(name));
        FPages->addTab(page, QLatin1String(caption));
    }
    BuildOrdersTab(Tab(QStringLiteral("tsOrders")));
    BuildConfirmTab(Tab(QStringLiteral("tsDUConfirm")));
    BuildLabelOptions(Tab(QStringLiteral("tsDUConfirm")));
    BuildDespatchTabs(Tab(QStringLiteral("tsDUDespatch")), Tab(QStringLiteral("tsPalletDespatch")));
    BuildShipmentTab(Tab(QStringLiteral("tsShipment")));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages);
    FPages->setCurrentIndex(0);
    connect(FPages, &QTabWidget::currentChanged, this, [this] { ShowErrorsOf([this] { pctrlMainChange(); }); });

    // Rights of the order actions; what they do comes with each action.
    const std::pair<const char *, const char *> rights[] = {
        {"btnAllocate", "AllocateOrder"},       {"btnCreatePicking", "CreatePicking"},
        {"btnCreatePacking", "CreatePacking"},  {"btnRollbackOrder", "RollbackAllocation"},
        {"btnDespatchOrder", "DespatchOrder"},  {"btnReleaseOrder", "ReleaseOrder"},
        // Wave orders reserve the same lines as "Allocate".
        {"btnCreateWaveOrder", "AllocateOrder"},
        // Despatching a DU or a pallet despatches order stock like "Despatch order".
        {"btnDespatchDU", "DespatchOrder"}, {"btnPalletDespatch", "DespatchOrder"}};
    for (const auto &[button, action] : rights)
        findChild<QPushButton *>(QLatin1String(button))->setEnabled(gCore->HasAction(QLatin1String(action)));
    ShowErrorsOf([this] {
        const bool part = gCore->GetSystemKeyBool(*FRead, QStringLiteral("ALLOW_DESPATCH_PART_FILLED"));
        auto *despatchPart = findChild<QPushButton *>(QStringLiteral("btnDespatchPart"));
        despatchPart->setVisible(part);
        despatchPart->setEnabled(part);
    });
}

TfrmProcessOrders::~TfrmProcessOrders() = default;

std::function<void(QWidget *, const QList<int> &, const QString &)> TfrmProcessOrders::ShowCreatePicking =
    [](QWidget *owner, const QList<int> &orderIDs, const QString &mode) {
        auto *dialog = TfrmBase::CreateScreen<TfrmCreatePicking>(owner);
        if (!dialog)
            return;
        auto *form = static_cast<TfrmCreatePicking *>(dialog);
        form->OrderIDs = orderIDs;
        form->CreateMode = mode;
        form->ShowModal();
        delete form;
    };

std::function<TOpenOrderStatement(const TOpenOrderFilter &, const TOrderDrills &, const QString &)>
    TfrmProcessOrders::BuildStatement = &TCOpenOrders::Build;

void TfrmProcessOrders::CreatePacking(bool packing)
{
    if (FGrid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("Please select one or more line(s) first"));
        return;
    }
    qint64 pickReady = 0;
    QList<int> orderIDs;
    for (int recNo : FGrid->SelectedRecNos())
        FGrid->VisitRecord(recNo, [&](TPgQuery &q) {
            pickReady += q.FieldByName("qtypr").AsInteger();
            const int id = q.FieldByName("orderid").AsInteger();
            if (!orderIDs.contains(id))
                orderIDs.append(id);
        });
    if (pickReady <= 0) {
        ShowInformation(QStringLiteral(
            "Your selection does not contain any orders with PICKREADY quantity outstanding.  You can only create "
            "picking or packing for the PICKREADY quantity on an order"));
        return;
    }
    ShowCreatePicking(this, orderIDs, packing ? QStringLiteral("Packing") : QStringLiteral("Picking"));
    ShowNewOrders();
}

QWidget *TfrmProcessOrders::Tab(const QString &name) const
{
    for (int i = 0; i < FPages->count(); ++i)
        if (FPages->widget(i)->objectName() == name)
            return FPages->widget(i);
    return nullptr;
}

void TfrmProcessOrders::BuildOrdersTab(QWidget *page)
{
    auto *filters = new QWidget(page);
    auto *grid = new QGridLayout(filters);
    int row = 0;
    auto place = [&](const QString &caption, QWidget *control, int column) {
        grid->addWidget(new QLabel(caption, filters), row, column * 2);
        grid->addWidget(control, row, column * 2 + 1);
    };
    auto combo = [&](const char *name) {
        auto *box = new TJHComboBox(filters);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    FClients = combo("cmbClients");
    FOrderTypes = combo("cmbOrderTypes");
    FOrderNo = new QLineEdit(filters);
    FOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    FPriorities = new TRefillingCombo(filters, [this] { cmbOrderPrioritiesDropDown(); });
    FPriorities->setObjectName(QStringLiteral("cmbOrderPriorities"));
    FPriorities->AddItem(kAll, QStringLiteral("0"));
    FPriorities->setCurrentIndex(0);
    FDateFilter = combo("cmbDateFilter");
    for (const char *preset : {"[all]", "Today", "Last 2 days", "Last 7 days", "Last 30 days"})
        FDateFilter->AddItem(QLatin1String(preset), QString::number(FDateFilter->Count()));
    FFrom = new QDateEdit(filters);
    FFrom->setObjectName(QStringLiteral("dtpFromCreationDate"));
    FTo = new QDateEdit(filters);
    FTo->setObjectName(QStringLiteral("dtpToCreationDate"));
    for (QDateEdit *d : {FFrom, FTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    FDepartments = combo("cmbDepartments");
    FFilterStyle = new QLineEdit(filters);
    FFilterStyle->setObjectName(QStringLiteral("edtFilterStyle"));
    place(QStringLiteral("Client"), FClients, 0);
    place(QStringLiteral("Type"), FOrderTypes, 1);
    place(QStringLiteral("Order"), FOrderNo, 2);
    place(QStringLiteral("Priority"), FPriorities, 3);
    ++row;
    place(QStringLiteral("Created"), FDateFilter, 0);
    place(QStringLiteral("from"), FFrom, 1);
    place(QStringLiteral("to"), FTo, 2);
    ++row;
    place(QStringLiteral("Dep"), FDepartments, 0);
    place(QStringLiteral("Style"), FFilterStyle, 1);

    auto *quantities = new QWidget(page);
    auto *qtyLayout = new QHBoxLayout(quantities);
    qtyLayout->addWidget(new QLabel(QStringLiteral("Quantity filter"), quantities));
    FNew = MakeCheck(quantities, "chkNew", QStringLiteral("New"), true);
    FAllocated = MakeCheck(quantities, "chkAllocated", QStringLiteral("Allocated"), false);
    FPickingPacking = MakeCheck(quantities, "chkPickingPacking", QStringLiteral("Picking/Packing"), false);
    FPackedChecked = MakeCheck(quantities, "chkPackedChecked", QStringLiteral("Packed/Checked"), false);
    FSealed = MakeCheck(quantities, "chkSealed", QStringLiteral("Sealed"), false);
    FUnderInvestigation = MakeCheck(quantities, "chkUnderInvestigation", QStringLiteral("Under Investigation"), false);
    for (QCheckBox *b : {FNew, FAllocated, FPickingPacking, FPackedChecked, FSealed, FUnderInvestigation})
        qtyLayout->addWidget(b);
    qtyLayout->addStretch(1);
    grid->addWidget(quantities, ++row, 0, 1, 8);

    auto *drills = new QWidget(page);
    auto *drillLayout = new QHBoxLayout(drills);
    for (int d = 0; d < odCount; ++d) {
        FDrillBoxes[size_t(d)] =
            MakeCheck(drills, DrillBoxes[d].Name, QLatin1String(DrillBoxes[d].Caption), DrillBoxes[d].Ticked);
        drillLayout->addWidget(FDrillBoxes[size_t(d)]);
        // The customer and the item attributes carry the site's words.
        if (d >= odCustomer)
            MarkDictionaryWord(FDrillBoxes[size_t(d)]);
    }
    drillLayout->addStretch(1);

    FShow = MakeButton(page, "btnShowNewOrders", QStringLiteral("Show"));
    FShow->setDefault(true);

    const TDataGrid list = MakeDataGrid(page, &dmMain->dbMain(), "dtAllocate", "grdAllocate", {});
    FAllocate = list.Query;
    FAllocateSource = list.Source;
    FAllocateSource->setObjectName(QStringLiteral("dsAllocate"));
    FGrid = list.Grid;
    FGrid->SetMultiSelect(true);
    for (const TOrderColumn &c : OrderGridColumns) {
        TDBGridColumn &column = FGrid->AddColumn(QLatin1String(c.Field), QLatin1String(c.Title), 80);
        column.SetVisible(c.Shown);
        column.SetCheckBox(c.CheckBox);
    }
    for (int d = 0; d < odCount; ++d)
        for (const QString &field : TCOpenOrders::DrillFields(TOrderDrill(d)))
            FGrid->FindColumn(field)->SetColor(DrillBoxes[d].Product ? kProductColumn : kClientColumn);
    FGrid->OnDrawColumnCell = [this](TDBGrid &, TPgQuery &dataSet, TGridDrawCell &cell) {
        DrawAllocateCell(dataSet, cell);
    };

    auto *actions = new QHBoxLayout;
    const std::pair<const char *, const char *> buttons[] = {
        {"btnAllocate", "Allocate"},           {"btnCreateWaveOrder", "Create wave order"},
        {"btnCreatePicking", "Create picking"}, {"btnCreatePacking", "Create packing"},
        {"btnRollbackOrder", "Rollback order"}, {"btnReleaseOrder", "Release order"},
        {"btnDespatchOrder", "Despatch order"}, {"btnDespatchPart", "Despatch Part"}};
    for (const auto &[name, caption] : buttons)
        actions->addWidget(MakeButton(page, name, QLatin1String(caption)));
    actions->addStretch(1);

    auto *top = new QHBoxLayout;
    top->addWidget(MakeGroupBox(page, "gbProcessOrders", QStringLiteral(" Process orders "), filters), 1);
    auto *showColumn = new QVBoxLayout;
    showColumn->addStretch(1);
    showColumn->addWidget(FShow);
    top->addLayout(showColumn);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(MakeGroupBox(page, "gbDrilldown", QStringLiteral(" Drilldown fields "), drills));
    layout->addWidget(FGrid, 1);
    layout->addLayout(actions);

    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowNewOrders(); }); });
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowNewOrders(); }); });
    connect(FDateFilter, &TJHComboBox::changed, this, [this] { ApplyDatePreset(); });
    for (QDateEdit *d : {FFrom, FTo})
        connect(d, &QDateEdit::dateChanged, this, [this] { SetCustomDate(); });
    connect(findChild<QPushButton *>(QStringLiteral("btnCreatePicking")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { CreatePacking(false); }); });
    connect(findChild<QPushButton *>(QStringLiteral("btnCreatePacking")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { CreatePacking(true); }); });
    RunOnEnter(FOrderNo, this, [this] { ShowErrorsOf([this] { ShowNewOrders(); }); });
    connect(findChild<QPushButton *>(QStringLiteral("btnDespatchOrder")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { DespatchOrderClick(false); }); });
    connect(findChild<QPushButton *>(QStringLiteral("btnDespatchPart")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { DespatchOrderClick(true); }); });
    connect(findChild<QPushButton *>(QStringLiteral("btnAllocate")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { AllocateSelectedOrders(); }); });
    connect(findChild<QPushButton *>(QStringLiteral("btnCreateWaveOrder")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { btnCreateWaveOrderClick(); }); });
    BuildAllocatePopup();
    BuildOrderActions();
}

void TfrmProcessOrders::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        gCore->FillUserClients(FClients, true);
        gCore->FillDepartments(FDepartments, true, false);
        gCore->FillOrderTypes(FOrderTypes, true);
        gCore->FillAreas(FConfirmAreas, -1, false, true);
    });
    FPriorities->setCurrentIndex(0);
    FDateFilter->setCurrentIndex(0);
    ApplyDatePreset();
    FGrid->SetSortFields(QString());
    const std::pair<const char *, const char *> rights[] = {{"btnCreateNewShipment", "CreateShipment"},
                                                            {"btnCreateEmptyShipment", "CreateShipment"},
                                                            {"btnAddToShipment", "AddDUToShipment"}};
    for (const auto &[button, action] : rights)
        findChild<QPushButton *>(QLatin1String(button))->setEnabled(gCore->HasAction(QLatin1String(action)));
    ShowErrorsOf([this] {
        findChild<QPushButton *>(QStringLiteral("btnDUConfirmUnConfirmed"))
            ->setEnabled(!gCore->GetSystemKeyBool(*FRead, QStringLiteral("DUCONF_DISABLE_UNCONFIRMED")));
    });
    SetFormLoading(false);
}

void TfrmProcessOrders::ApplyDatePreset()
{
    const int preset = FDateFilter->currentIndex();
    if (preset < 0)
        return;
    const QDate today = QDate::currentDate();
    static const int back[] = {0, 0, 2, 7, 30};
    FSettingPreset = true;
    FTo->setDate(today);
    FFrom->setDate(preset == 0 ? QDate(2008, 6, 1) : today.addDays(-back[preset]));
    FSettingPreset = false;
}

void TfrmProcessOrders::SetCustomDate()
{
    if (!FSettingPreset)
        FDateFilter->setCurrentIndex(-1);
}

void TfrmProcessOrders::cmbOrderPrioritiesDropDown()
{
    gCore->FillOpenOrderPriorities(FPriorities, true);
}

TOpenOrderFilter TfrmProcessOrders::Filter() const
{
    TOpenOrderFilter f;
    f.ClientID = KeyOrAll(FClients);
    f.UserClientIDs = gCore->User().FClientIDs.split(u',', Qt::SkipEmptyParts);
    f.OrderTypeID = KeyOrAll(FOrderTypes);
    f.OrderNo = FOrderNo->text();
    f.Priority = FPriorities->currentText() == kAll || FPriorities->currentIndex() < 0 ? QString()
                                                                                        : FPriorities->currentText();
    // "[all]" is the only preset that lets every date through.
    f.ByDate = FDateFilter->currentText() != kAll;
    f.From = FFrom->date();
    f.To = FTo->date();
    f.DepartmentNo = KeyOrAll(FDepartments);
    f.StyleNo = FFilterStyle->text();
    f.New = FNew->isChecked();
    f.Allocated = FAllocated->isChecked();
    f.PickingPacking = FPickingPacking->isChecked();
    f.PackedChecked = FPackedChecked->isChecked();
    f.Sealed = FSealed->isChecked();
    f.UnderInvestigation = FUnderInvestigation->isChecked();
    return f;
}

TOrderDrills TfrmProcessOrders::Drills() const
{
    TOrderDrills drills{};
    for (int d = 0; d < odCount; ++d)
        drills[size_t(d)] = FDrillBoxes[size_t(d)]->isChecked();
    return drills;
}

void TfrmProcessOrders::ShowDrillColumns(const TOrderDrills &drills)
{
    for (int d = 0; d < odCount; ++d)
        for (const QString &field : TCOpenOrders::DrillFields(TOrderDrill(d)))
            FGrid->FindColumn(field)->SetVisible(drills[size_t(d)]);
}

void TfrmProcessOrders::ShowNewOrders()
{
    dmMain->StartFunctionTimer();
    const TOpenOrderFilter filter = Filter();
    TOrderDrills drills = Drills();
    TCOpenOrders::TickFilteredFields(filter, drills);
    for (int d = 0; d < odCount; ++d)
        FDrillBoxes[size_t(d)]->setChecked(drills[size_t(d)]);
    ShowDrillColumns(drills);
    const TOpenOrderStatement statement = BuildStatement(filter, drills, FGrid->SortFields());
    FGrid->SetSortFields(statement.OrderBy);

    dmMain->UpdateActivity(QStringLiteral("Show new orders"));
    FShow->setEnabled(false);
    repaint();
    const int recNo = FAllocate->Active() ? FAllocate->RecNo() : 0;
    auto restore = [&] {
        if (recNo > 0 && FAllocate->Active() && !FAllocate->IsEmpty())
            FAllocate->SetRecNo(std::min(recNo, FAllocate->RecordCount()));
        FShow->setEnabled(true);
    };
    try {
        TCOpenOrders(*gCore, *FAllocate).Run(statement);
        // The log column holds 4,000 characters; a wide drill-down must still leave its row.
        dmMain->LogFunctionDuration(QStringLiteral("ShowNewOrders"), statement.SQL.left(4000));
    } catch (const std::exception &e) {
        restore();
        if (!QString::fromUtf8(e.what()).contains(QLatin1String("GROUP BY"), Qt::CaseInsensitive))
            throw;
        FGrid->SetSortFields(QString());
        ShowError(kGroupByRefused);
        ShowNewOrders();
        return;
    }
    FAllNew = 0;
    for (int r = 1; r <= FAllocate->RecordCount(); ++r)
        FGrid->VisitRecord(r, [this](TPgQuery &q) { FAllNew += q.FieldByName("qtynw").AsInteger(); });
    FGrid->FindColumn(QStringLiteral("qtynw"))->SetTitle(QStringLiteral("New ") + FormatThousands(FAllNew));
    restore();
}

void TfrmProcessOrders::DrawAllocateCell(TPgQuery &dataSet, TGridDrawCell &cell)
{
    if (cell.Selected || !cell.Column)
        return;
    const QString field = cell.Column->FieldName();
    auto qty = [&](const char *name) { return dataSet.FieldByName(name).AsInteger(); };
    if (field == QLatin1String("orderno")) {
        const int status = dataSet.FieldByName("statusid").AsInteger();
        if (status == 1410 || status == 1420) {
            cell.Foreground = Qt::black;
            cell.Background = status == 1410 ? kLightGreen : kLightRed;
        }
        return;
    }
    if (!field.startsWith(QLatin1String("qty"), Qt::CaseInsensitive))
        return;
    if (dataSet.FieldByName(field).AsInteger() == 0)
        cell.Foreground = Qt::white;
    const int before = qty("qtynw") + qty("qtyal") + qty("qtypi") + qty("qtypa");
    if (field == QLatin1String("qtypd") && before == 0) {
        cell.Background = kLightGreen;
        if (qty("qtypd") != 0)
            cell.Foreground = Qt::black;
    } else if (field == QLatin1String("qtyck") && before + qty("qtypd") == 0) {
        cell.Background = kGreen;
        if (qty("qtyck") != 0)
            cell.Foreground = Qt::black;
    }
}

void TfrmProcessOrders::pctrlMainChange()
{
    if (gCore->GetSystemKeyBool(*FRead, QStringLiteral("DUCONF_USE_COURIER_BIN"))) {
        FTargetBin->setEnabled(false);
        FTargetBin->Clear();
        FTargetBin->setEditable(true);
        FTargetBin->setEditText(QStringLiteral("Courier bin [Auto]"));
        QPalette palette = FTargetBin->palette();
        palette.setColor(QPalette::Text, palette.color(QPalette::Dark));
        FTargetBin->setPalette(palette);
        return;
    }
    FTargetBin->Clear();
    FTargetBin->setEditable(false);
    RunSQL(*FRead, QStringLiteral("select b.BINID, trim(a.AREANO) || ' - ' || trim(b.BINNO) as BINTEXT"
                                  " from BINS b join AREAS a on a.AREAID = b.AREAID"
                                  " where a.CONFIRMAREA = 1 order by a.AREANO, b.BINNO"));
    for (; !FRead->Eof(); FRead->Next())
        FTargetBin->AddItem(FRead->FieldByName("BINTEXT").AsString(), FRead->FieldByName("BINID").AsString());
    FRead->Close();
    FTargetBin->setCurrentIndex(-1);
    FTargetBin->setEnabled(true);
    FTargetBin->setPalette(QPalette());
}

void TfrmProcessOrders::ShowDULines(int huID)
{
    FDULinesHU = huID;
    const int recNo = FDULines->Active() ? FDULines->RecNo() : 0;
    QString sql = QStringLiteral(
        "select dp.DEPARTMENTDESC as departmentdesc, pr.STYLENO as styleno, pr.STYLEDESC as styledesc,"
        " pr.COLOURCODE as colourcode, pr.COLOURDESC as colourdesc, pr.SIZEDESC as sizedesc, pr.SKUNO as skuno,"
        " hl.UNITQTY as unitqty, st.STATUSDESC as statusdesc"
        " from HULINE hl join ITEMS i on i.ITEMID = hl.ITEMID join PRODUCTMASTER pr on pr.PRODUCTID = i.PRODUCTID"
        " left join DEPARTMENTS dp on dp.DEPARTMENTNO = pr.DEPARTMENTNO"
        " left join STATUS st on st.STATUSID = hl.STATUSID where hl.HUID = :HUID");
    // The grid only keeps sort entries that are plain names; they must also be this list's.
    static const QStringList names{"departmentdesc", "styleno", "styledesc", "colourcode", "colourdesc",
                                   "sizedesc",       "skuno",   "unitqty",   "statusdesc"};
    QStringList sort;
    for (const QString &entry : FDULinesGrid->SortColumns())
        if (names.contains(entry.section(u' ', 0, 0).toLower()))
            sort.append(entry);
    FDULinesGrid->SetSortFields(sort.join(u','));
    sql += sort.isEmpty() ? QStringLiteral(" order by hl.HULINEID") : QStringLiteral(" order by ") + sort.join(u',');
    RunSQL(*FDULines, sql, {{QStringLiteral("HUID"), huID}});
    if (recNo > 0 && !FDULines->IsEmpty())
        FDULines->SetRecNo(std::min(recNo, FDULines->RecordCount()));
}
