/*
 * Builds the screen where a user searches stock, collects rows of it in a scratch list and saves
 * that list as an allocated order. Rows go from btnSearchStockClick's grid through AddLines or
 * AddHUs into a list kept in the database under FTmpID, and Save turns that list into the order.
 * FTmpID is -1 until EnsureTmpID draws a number at the first add, and Reset puts it back after a
 * save or cancel. Changes to the list run inside Write, which rolls back and reports a failure;
 * ShowScratch then re-reads the list and sets the buttons.
 */
#include "orders/capture/ufrmCreateAllocatedOrders.h"

#include "core/grid/uFormSettings.h"
#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmSelectLocation.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "orders/capture/uCreateAllocatedOrders.h"
#include "orders/capture/uCaptureWidgets.h"
#include "orders/capture/uCreateOrders.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/products/ufrmSelectProduct.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// One destination edit: its object name, its caption and the most characters it takes. An empty
// caption marks the second address line, which continues the one above.
struct TAllocDestField {
    const char *Name;
    const char *Caption;
    int MaxLength;
};

// In the order of the header input's destination fields.
const TAllocDestField AllocDestFields[] = {
    {"edtDestNo", "Dest No", 10},          {"edtDestName1", "Name 1", 30},       {"edtDestName2", "Name 2", 30},
    {"edtDestAddress1", "Address", 30},    {"edtDestAddress2", "", 30},          {"edtDestCity", "City", 30},
    {"edtDestPostalCode", "Postal Code", 20}, {"edtDestCountryCode", "Country Code", 10},
    {"edtDestTownCode", "Town Code", 10},  {"edtDestContact", "Contact", 30},    {"edtDestContactTel", "Contact Phone", 30},
    {"edtDestHub", "Dest Hub", 10},        {"edtDestReference", "Reference", 30}};

// The inventory filter edits: object name, caption, upper case.
struct TStockFilterField {
    // Also the key in FFilters. btnSearchStockClick and btnSelectStyleClick ask for the edits by
    // these texts, so a rename has to be made there as well.
    const char *Name;
    // A caption that starts with "ItemAtt" has its label marked as a dictionary word when the
    // constructor places it.
    const char *Caption;
    // True for bin, pallet, HU and note; the remaining filters keep the case the user types.
    bool Upper;
};
// The order here is the order on the panel, where the edits follow the four combo boxes.
const TStockFilterField StockFilterFields[] = {
    {"edtBin", "Bin", true},         {"edtPallet", "Pallet", true},     {"edtHU", "HU", true},
    {"edtNote1", "Note 1", true},    {"edtStyle", "Style", false},      {"edtColour", "Colour", false},
    {"edtSize", "Size", false},      {"edtSKU", "SKU", false},          {"edtItemAtt1", "ItemAtt1", false},
    {"edtItemAtt2", "ItemAtt2", false}, {"edtItemAttValue1", "ItemAttValue1", false},
    {"edtItemAttValue2", "ItemAttValue2", false}, {"edtItemAttValue3", "ItemAttValue3", false},
    {"edtDeliveryID", "Del", false}, {"edtPONo", "PO", false},          {"edtPORef1", "PO Ref1", false},
    {"edtPORef2", "PO Ref2", false}, {"edtPORef3", "PO Ref3", false}};

// One column list serves both grids, so stock and order detail read alike. With withOrigin the
// department is shown by description and the PO and delivery are added; without it the grid shows
// DEPARTMENTNO. The field names have to match the columns of StockSQL and ScratchSQL.
QList<TGridColumnSpec> StockGridColumns(bool withOrigin)
{
    QList<TGridColumnSpec> columns = {
        {QStringLiteral("BUILDINGNO"), QStringLiteral("Building"), 60}, {QStringLiteral("AREANO"), QStringLiteral("Area"), 60},
        {QStringLiteral("BINNO"), QStringLiteral("Bin"), 70},           {QStringLiteral("PALLETNO"), QStringLiteral("Pallet"), 70},
        {QStringLiteral("HUNO"), QStringLiteral("HU"), 80},             {QStringLiteral("NOTE1"), QStringLiteral("Note 1"), 70},
        {withOrigin ? QStringLiteral("DEPARTMENTDESC") : QStringLiteral("DEPARTMENTNO"),
         withOrigin ? QStringLiteral("Department") : QStringLiteral("Dep"), 80},
        {QStringLiteral("STYLENO"), QStringLiteral("Style"), 70},
        {QStringLiteral("STYLEDESC"), QStringLiteral("Style description"), 120},
        {QStringLiteral("COLOURDESC"), QStringLiteral("Colour"), 60},  {QStringLiteral("SIZEDESC"), QStringLiteral("Size"), 50},
        {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 90},          {QStringLiteral("CUSTOMERDESC"), QStringLiteral("Customer"), 90},
        {QStringLiteral("ITEMATT1"), QStringLiteral("ItemAtt1"), 60},  {QStringLiteral("ITEMATT2"), QStringLiteral("ItemAtt2"), 60},
        {QStringLiteral("ITEMATTVALUE1"), QStringLiteral("ItemAttValue1"), 60},
        {QStringLiteral("ITEMATTVALUE2"), QStringLiteral("ItemAttValue2"), 60},
        {QStringLiteral("ITEMATTVALUE3"), QStringLiteral("ItemAttValue3"), 60}};
    // Added ahead of QUANTITY, so that the quantity is the last column in both grids.
    if (withOrigin)
        columns << TGridColumnSpec{QStringLiteral("PONO"), QStringLiteral("PO"), 70}
                << TGridColumnSpec{QStringLiteral("DELIVERYID"), QStringLiteral("Del"), 50};
    columns << TGridColumnSpec{QStringLiteral("QUANTITY"), QStringLiteral("Quantity"), 60};
    return columns;
}

// Makes a grid with its own query on the main database and gives it the shared columns. The caller
// owns the result, while the form is passed as the owner of the widgets.
std::unique_ptr<TDataGrid> MakeStockGrid(QWidget *owner, const char *query, const char *grid, bool withOrigin)
{
    auto data = std::make_unique<TDataGrid>(MakeDataGrid(owner, &dmMain->dbMain(), query, grid, {}));
    for (const TGridColumnSpec &c : StockGridColumns(withOrigin))
        data->Grid->AddColumn(c.FieldName, c.Title, c.Width);
    // Several rows can be marked at once, which the two add buttons rely on when they walk through
    // SelectedRecNos.
    data->Grid->SetMultiSelect(true);
    return data;
}

// Chooses the entry whose value is the key, else the first entry, else nothing in an empty box.
// With the values 1, 3 and 7, key "3" gives index 1, while key "9" or a blank key gives index 0.
void SelectKeyOrFirst(TJHComboBox *box, const QString &key)
{
    // A blank key skips the look-up, so it cannot match an entry whose own value is blank.
    const int at = key.trimmed().isEmpty() ? -1 : box->ValueList().indexOf(key.trimmed());
    box->setCurrentIndex(at >= 0 ? at : (box->count() > 0 ? 0 : -1));
}

} // namespace

TfrmCreateAllocatedOrders::TfrmCreateAllocatedOrders(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmCreateAllocatedOrders"));
    setWindowTitle(QStringLiteral("Create allocated orders"));
    // Nothing below is built when Opened() says no, so FStock and FScratch stay empty; closeEvent
    // tests FScratch before using it.
    if (!Opened())
        return;
    // The two pickers are held as functions and can be replaced without touching the click
    // handlers. The defaults open the modal dialogs.
    OnSelectLocation = [this](TCSelectedLocation &location) {
        TfrmSelectLocation picker(this);
        return picker.SelectLocation(location);
    };
    OnSelectProduct = [this] {
        TfrmSelectProduct picker(this);
        // A dialog that is not accepted gives 0, which btnSelectStyleClick takes as no product
        // chosen.
        return picker.exec() == QDialog::Accepted ? picker.SelectedProductID() : 0;
    };

    // Look-ups and writes run on this query and not on those of the grids, so they leave the rows
    // on show and their current record alone.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    FStock = MakeStockGrid(this, "qryStock", "grdStock", true);
    FScratch = MakeStockGrid(this, "qryOrderDetail", "grdOrderDetail", false);

    // New order.
    auto *header = new QWidget(this);
    auto *form = new QFormLayout(header);
    auto combo = [&](QWidget *parent, QFormLayout *layout, const char *name, const QString &caption) {
        auto *box = new TJHComboBox(parent);
        box->setObjectName(QLatin1String(name));
        layout->addRow(caption, box);
        return box;
    };
    FClients = combo(header, form, "cmbClients", QStringLiteral("Client"));
    // At most 30 characters, in upper case. Reset fills it with a proposal that the user may
    // overwrite.
    FOrderNo = AddEdit("edtOrderNo", 30, true);
    form->addRow(QStringLiteral("Order"), FOrderNo);
    FOrderTypes = combo(header, form, "cmbOrderTypes", QStringLiteral("Order type"));
    FDueDate = new QDateEdit(header);
    FDueDate->setObjectName(QStringLiteral("dtpDueDate"));
    form->addRow(QStringLiteral("Due date"), FDueDate);
    FShipFrom = new QDateEdit(header);
    FShipFrom->setObjectName(QStringLiteral("dtpShipFromDate"));
    FNullShipFrom = new QCheckBox(QStringLiteral("Null"), header);
    FNullShipFrom->setObjectName(QStringLiteral("chkNullShipFrom"));
    // The date can be edited only while "Null" is off; ReadHeader takes HasShipFrom from the same
    // box.
    connect(FNullShipFrom, &QCheckBox::toggled, FShipFrom, [this](bool on) { FShipFrom->setEnabled(!on); });
    // An order starts without a ship from date. The edit still holds a date, but it has no effect
    // until the box is cleared.
    FNullShipFrom->setChecked(true);
    FShipFrom->setEnabled(false);
    auto *shipFrom = new QHBoxLayout;
    shipFrom->addWidget(FShipFrom, 1);
    shipFrom->addWidget(FNullShipFrom);
    form->addRow(QStringLiteral("Ship from"), shipFrom);
    FCouriers = combo(header, form, "cmbCourierName", QStringLiteral("Courier"));
    FServiceLevels = combo(header, form, "cmbServiceLevel", QStringLiteral("Service Level"));
    FCheckMethods = combo(header, form, "cmbCheckMethodID", QStringLiteral("Check method"));
    FPriority = new QSpinBox(header);
    FPriority->setObjectName(QStringLiteral("spnPriority"));
    // The start value of 10 is also the default of TOrderCaptureInput::Priority.
    FPriority->setRange(1, 100);
    FPriority->setValue(10);
    form->addRow(QStringLiteral("Priority"), FPriority);
    // A plain text edit has no length limit of its own, so ReadHeader cuts the note to 255
    // characters.
    FNote = new QPlainTextEdit(header);
    FNote->setObjectName(QStringLiteral("mmOrderNote1"));
    form->addRow(QStringLiteral("Note"), FNote);
    FXDP = AddEdit("edtXDP");
    form->addRow(QStringLiteral("XDP"), FXDP);

    auto *dest = new QWidget(this);
    auto *destForm = new QFormLayout(dest);
    // FDest keeps the order of the table. ReadHeader hands it to SetDestination by position and
    // the destination look-up fills its first eight edits, so moving an entry would send texts to
    // the wrong fields.
    for (const TAllocDestField &f : AllocDestFields) {
        QLineEdit *edit = AddEdit(f.Name, f.MaxLength);
        FDest << edit;
        destForm->addRow(QLatin1String(f.Caption), edit);
    }
    auto *lookup = new QPushButton(QStringLiteral("Lookup Destination"), dest);
    lookup->setObjectName(QStringLiteral("lblLookupDestination"));
    lookup->setFlat(true);
    destForm->addRow(lookup);

    // Routing.
    auto *routing = new QWidget(this);
    auto *routingLayout = new QGridLayout(routing);
    FExpedite = new QCheckBox(QStringLiteral("Expedite full HU(s) to area"), routing);
    FExpedite->setObjectName(QStringLiteral("chkExpedite"));
    FExpAreas = new TJHComboBox(routing);
    FExpAreas->setObjectName(QStringLiteral("cmbExpAreas"));
    // Locked until "Expedite" is ticked; chkExpediteClick opens it and picks an area.
    FExpAreas->setEnabled(false);
    FAssignToArea = new QRadioButton(QStringLiteral("Assign to target area"), routing);
    FAssignToArea->setObjectName(QStringLiteral("rbtnAssignToArea"));
    // Radio buttons with one parent exclude each other in Qt, so this choice and "Auto-assign
    // target" need no code to switch one another off. btnSaveClick therefore reads this button
    // alone.
    FAssignToArea->setChecked(true);
    FTargetAreas = new TJHComboBox(routing);
    FTargetAreas->setObjectName(QStringLiteral("cmbTargetAreas"));
    FAssignToTarget = new QRadioButton(QStringLiteral("Auto-assign target, based on:"), routing);
    FAssignToTarget->setObjectName(QStringLiteral("rbtnAssignToTarget"));
    FDedicatedPU = new QCheckBox(QStringLiteral("Dedicated pick unit"), routing);
    FDedicatedPU->setObjectName(QStringLiteral("chkDedicatedPU"));
    FDedicatedBin = new QCheckBox(QStringLiteral("Dedicated bin"), routing);
    FDedicatedBin->setObjectName(QStringLiteral("chkDedicatedBin"));
    FOpenBin = new QCheckBox(QStringLiteral("Open bin"), routing);
    FOpenBin->setObjectName(QStringLiteral("chkOpenBin"));
    // The three strategies start ticked but locked, and open only while auto-assign is chosen.
    // Locking does not clear the ticks: they are still read on saving, and AssignToArea tells
    // which way of routing applies.
    for (QCheckBox *box : {FDedicatedPU, FDedicatedBin, FOpenBin}) {
        box->setChecked(true);
        box->setEnabled(false);
        connect(FAssignToTarget, &QRadioButton::toggled, box, &QWidget::setEnabled);
    }
    FTmpLabel = new QLabel(routing);
    FTmpLabel->setObjectName(QStringLiteral("lblTempID"));
    routingLayout->addWidget(FExpedite, 0, 0);
    routingLayout->addWidget(FExpAreas, 0, 1);
    routingLayout->addWidget(FAssignToArea, 1, 0);
    routingLayout->addWidget(FTargetAreas, 1, 1);
    routingLayout->addWidget(FAssignToTarget, 2, 0);
    routingLayout->addWidget(FDedicatedPU, 3, 0);
    routingLayout->addWidget(FDedicatedBin, 3, 1);
    routingLayout->addWidget(FOpenBin, 4, 0);
    routingLayout->addWidget(FTmpLabel, 5, 0);
    auto *routingButtons = new QVBoxLayout;
    // The buttons come back in the order they are listed, so index 0 is Save and index 1 is
    // Cancel.
    const QList<QPushButton *> saveCancel = AddButtonRow(
        routingButtons, routing, {{"btnSave", QStringLiteral("&Save")}, {"btnCancel", QStringLiteral("&Cancel")}});
    FSave = saveCancel[0];
    FCancel = saveCancel[1];
    routingLayout->addLayout(routingButtons, 6, 0, 1, 2);

    // Inventory.
    FFilterPanel = new QWidget(this);
    auto *filters = new QGridLayout(FFilterPanel);
    FBuildings = new TJHComboBox(FFilterPanel);
    FBuildings->setObjectName(QStringLiteral("cmbBuildings"));
    FAreas = new TJHComboBox(FFilterPanel);
    FAreas->setObjectName(QStringLiteral("cmbAreas"));
    FDepartments = new TJHComboBox(FFilterPanel);
    FDepartments->setObjectName(QStringLiteral("cmbDepartments"));
    FCustomers = new TJHComboBox(FFilterPanel);
    FCustomers->setObjectName(QStringLiteral("cmbCustomers"));
    int row = 0;
    // Puts a label and its widget in the next free cell pair, three pairs to a grid row. Customer
    // is the fourth call, so row is 3: grid row 1, columns 0 and 1. The Bin edit follows with row
    // 4: grid row 1, columns 2 and 3.
    auto place = [&](const QString &caption, QWidget *w) {
        auto *label = new QLabel(caption, FFilterPanel);
        filters->addWidget(label, row / 3, (row % 3) * 2);
        filters->addWidget(w, row / 3, (row % 3) * 2 + 1);
        ++row;
        // The item attributes carry the site's words.
        if (caption.startsWith(QLatin1String("ItemAtt"))) {
            label->setBuddy(w);
            MarkDictionaryWord(label);
        }
    };
    place(QStringLiteral("Building"), FBuildings);
    place(QStringLiteral("Area"), FAreas);
    place(QStringLiteral("Dep"), FDepartments);
    place(QStringLiteral("Customer"), FCustomers);
    for (const TStockFilterField &f : StockFilterFields) {
        QLineEdit *edit = new QLineEdit(FFilterPanel);
        edit->setObjectName(QLatin1String(f.Name));
        if (f.Upper)
            MakeUpperCaseEdit(edit);
        // Kept by name as well as placed, so that the search can fetch each edit without a member
        // of its own.
        FFilters.insert(QLatin1String(f.Name), edit);
        place(QLatin1String(f.Caption), edit);
    }
    auto *styleButton = new QPushButton(QStringLiteral("..."), FFilterPanel);
    styleButton->setObjectName(QStringLiteral("btnSelectStyle"));
    // An empty caption still takes a label cell, which keeps the later pairs aligned.
    place(QString(), styleButton);
    FStockOlder = new QCheckBox(QStringLiteral("Stock older than (days)"), FFilterPanel);
    FStockOlder->setObjectName(QStringLiteral("chkStockOlderThan"));
    FStockAge = new QSpinBox(FFilterPanel);
    FStockAge->setObjectName(QStringLiteral("spnStockAge"));
    FHUOlder = new QCheckBox(QStringLiteral("HU created before (days)"), FFilterPanel);
    FHUOlder->setObjectName(QStringLiteral("chkHUCreateOlderThan"));
    FHUAge = new QSpinBox(FFilterPanel);
    FHUAge->setObjectName(QStringLiteral("spnHUCreate"));
    // Each age has a tick box and a number of days that can be edited only while the box is
    // ticked. A ticked box with 0 days adds no condition either, because 0 means none in
    // TChosenStockFilter.
    for (auto [check, spin] : {std::pair{FStockOlder, FStockAge}, std::pair{FHUOlder, FHUAge}}) {
        spin->setRange(0, 9999);
        spin->setEnabled(false);
        connect(check, &QCheckBox::toggled, spin, &QWidget::setEnabled);
        place(QString(), check);
        place(QString(), spin);
    }
    FFullyAvailable = new QCheckBox(QStringLiteral("Fully available HUs only"), FFilterPanel);
    FFullyAvailable->setObjectName(QStringLiteral("chkFullyAvailable"));
    place(QString(), FFullyAvailable);
    FSearch = new QPushButton(QStringLiteral("View stock"), FFilterPanel);
    FSearch->setObjectName(QStringLiteral("btnSearchStock"));
    place(QString(), FSearch);

    auto *inventory = new QWidget(this);
    auto *inventoryLayout = new QVBoxLayout(inventory);
    inventoryLayout->addWidget(FFilterPanel);
    inventoryLayout->addWidget(FStock->Grid, 1);
    FTotal = new QLabel(inventory);
    FTotal->setObjectName(QStringLiteral("lblTotalOrdered"));
    // Index 0 adds the selected lines and index 1 their HUs; the connections below use these
    // positions.
    const QList<QPushButton *> addButtons =
        AddButtonRow(inventoryLayout, inventory, {{"btnAddItem", QStringLiteral("&Add item to order")},
                                                  {"btnAddHU", QStringLiteral("Add HU to order")}});
    inventoryLayout->addWidget(FTotal);

    // The two remove actions live in the grid's popup menu, and ShowScratch enables them only
    // while the list has rows.
    QMenu *popup = MakeGridPopup(FScratch->Grid, "pmOrderDetail", this);
    FRemoveItem = popup->addAction(QStringLiteral("Remove item"));
    FRemoveItem->setObjectName(QStringLiteral("mnuRemoveItem"));
    FRemoveAll = popup->addAction(QStringLiteral("Remove all items"));
    FRemoveAll->setObjectName(QStringLiteral("mnuRemoveAll"));

    auto *top = new QHBoxLayout;
    top->addWidget(MakeGroupBox(this, "grpNewOrder", QStringLiteral("New Order"), header));
    top->addWidget(MakeGroupBox(this, "grpDestination", QStringLiteral("Destination"), dest));
    top->addWidget(MakeGroupBox(this, "grpRouting", QStringLiteral("Routing"), routing));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // Spare height is split 2 to 1 between the inventory and the order detail; the top row has no
    // stretch and gets no share of it.
    layout->addWidget(MakeGroupBox(this, "grpInventory", QStringLiteral("Inventory"), inventory), 2);
    layout->addWidget(MakeGroupBox(this, "grpOrderDetail", QStringLiteral("Order detail"), FScratch->Grid), 1);

    // Wraps a handler in ShowErrorsOf before it is connected, because an exception must not leave
    // a slot and travel through Qt's event loop. A new button should be connected the same way.
    auto guarded = [this](void (TfrmCreateAllocatedOrders::*handler)()) {
        return [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); };
    };
    connect(FClients, &TJHComboBox::changed, this, [this] {
        ShowErrorsOf([this] {
            // The client key is kept in a member for the search and the header. A negative key,
            // for no choice, becomes 0.
            FClientID = std::max(0, ChosenKey(FClients));
            // The customers on offer belong to one client, so the list is filled again whenever
            // the client changes.
            gCore->FillCustomersOfClient(FCustomers, FClients->currentText(), true);
        });
    });
    connect(FClients, &QComboBox::activated, FClients, &TJHComboBox::Change);
    // The activated signal comes only from a choice by the user, so the building list being filled
    // in FormShow does not run this. The areas are refilled to follow the building.
    connect(FBuildings, &QComboBox::activated, this, [this] {
        ShowErrorsOf([this] { gCore->FillAreas(FAreas, gCore->GetSelectedBuildingID(FBuildings), false, true); });
    });
    // Clicked, unlike toggled, is not sent when code sets the box, so the handler answers the user
    // alone.
    connect(FExpedite, &QCheckBox::clicked, this, guarded(&TfrmCreateAllocatedOrders::chkExpediteClick));
    connect(FExpAreas, &QComboBox::activated, this, guarded(&TfrmCreateAllocatedOrders::cmbExpAreasChange));
    connect(lookup, &QPushButton::clicked, this, guarded(&TfrmCreateAllocatedOrders::lblLookupDestinationClick));
    connect(styleButton, &QPushButton::clicked, this, guarded(&TfrmCreateAllocatedOrders::btnSelectStyleClick));
    connect(FSearch, &QPushButton::clicked, this, guarded(&TfrmCreateAllocatedOrders::btnSearchStockClick));
    connect(addButtons[0], &QPushButton::clicked, this, guarded(&TfrmCreateAllocatedOrders::btnAddItemClick));
    connect(addButtons[1], &QPushButton::clicked, this, guarded(&TfrmCreateAllocatedOrders::btnAddHUClick));
    connect(FRemoveItem, &QAction::triggered, this, guarded(&TfrmCreateAllocatedOrders::mnuRemoveItemClick));
    connect(FRemoveAll, &QAction::triggered, this, guarded(&TfrmCreateAllocatedOrders::mnuRemoveAllClick));
    connect(FSave, &QPushButton::clicked, this, guarded(&TfrmCreateAllocatedOrders::btnSaveClick));
    connect(FCancel, &QPushButton::clicked, this, guarded(&TfrmCreateAllocatedOrders::btnCancelClick));
}

TfrmCreateAllocatedOrders::~TfrmCreateAllocatedOrders() = default;

// These four reach through FStock and FScratch, so they may be called only on a form whose
// constructor got past Opened().
TPgQuery *TfrmCreateAllocatedOrders::qryStock() const { return FStock->Query; }
TDBGrid *TfrmCreateAllocatedOrders::grdStock() const { return FStock->Grid; }
TPgQuery *TfrmCreateAllocatedOrders::qryOrderDetail() const { return FScratch->Query; }
TDBGrid *TfrmCreateAllocatedOrders::grdOrderDetail() const { return FScratch->Grid; }

// Makes a named edit, with the form as its first parent; adding it to a layout later moves it to
// that layout's widget. A maxLength of 0 or less leaves Qt's own limit in place.
QLineEdit *TfrmCreateAllocatedOrders::AddEdit(const char *name, int maxLength, bool upper)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    if (upper)
        MakeUpperCaseEdit(edit);
    return edit;
}

// Fills the look-ups and then puts the screen in its starting state. The clients come first,
// because the customer list is filled from the client's text.
void TfrmCreateAllocatedOrders::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        gCore->FillUserClients(FClients, false);
        // The first client is chosen, so that "View stock" has stock to list.
        if (FClients->currentIndex() < 0 && FClients->count() > 0)
            FClients->setCurrentIndex(0);
        // Set here directly, so that the key is right without depending on a signal from the
        // client box.
        FClientID = std::max(0, ChosenKey(FClients));
        gCore->FillCustomersOfClient(FCustomers, FClients->currentText(), true);
        gCore->FillOrderTypes(FOrderTypes, false);
        FOrderTypes->setCurrentIndex(FOrderTypes->count() > 0 ? 0 : -1);
        gCore->FillCouriers(FCouriers, true);
        FCouriers->setCurrentIndex(FCouriers->count() > 0 ? 0 : -1);
        gCore->FillServiceLevels(FServiceLevels, false);
        // The system key names the default service level. When it is blank or no longer in the
        // list, the first entry is taken; the check method below works the same way.
        SelectKeyOrFirst(FServiceLevels, gCore->GetSystemKey(*FWork, QStringLiteral("DEFAULT_SERVICELEVEL")));
        gCore->FillCheckingMethods(FCheckMethods, false);
        SelectKeyOrFirst(FCheckMethods, gCore->GetSystemKey(*FWork, QStringLiteral("CHECKMETHODID")));
        // cmbExpAreasChange and chkExpediteClick treat entry 0 of this list as [none] and entry 1
        // as the first real area, so the list has to keep that shape.
        gCore->FillAreas(FExpAreas, 0, true, false);
        // Cleared because AddItem appends; showing the form again would otherwise list each area
        // twice.
        FTargetAreas->Clear();
        // The text is what the user sees and the AREAID is the value behind it, which btnSaveClick
        // reads back with ChosenKey.
        for (const auto &[areaID, text] : TCCreateAllocatedOrders(*gCore, *FWork).TargetAreas())
            FTargetAreas->AddItem(text, areaID);
        FTargetAreas->setCurrentIndex(FTargetAreas->count() > 0 ? 0 : -1);
        gCore->FillBuildings(FBuildings, true);
        gCore->FillAreas(FAreas, 0, false, true);
        gCore->FillDepartments(FDepartments, true, false);
        // Comes last and without a list to show, so Save, Cancel and the remove actions start
        // disabled.
        Reset();
    });
    SetFormLoading(false);
}

// Runs a piece of work and tells whether it got to its end. A failure is rolled back, shown and
// answered with false, so callers must put what depends on success inside the work or behind the
// result. With asError the message is an error box, as for removing, cancelling and saving; adding
// stock uses an information box.
template <class Work> bool TfrmCreateAllocatedOrders::Write(Work &&work, bool asError)
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        // Done before the message opens, so that no transaction stays open while the box waits for
        // the user.
        RollbackQuietly(*FWork);
        if (asError)
            ShowError(QString::fromUtf8(e.what()));
        else
            ShowInformation(QString::fromUtf8(e.what()));
        return false;
    }
}

// Returns to the state without a list: both grids closed, a fresh order number proposed and the
// buttons locked. It deletes no scratch rows, so those have to be gone already, through Save or
// RemoveAll. The client, destination, note, routing and filters keep what the user entered.
void TfrmCreateAllocatedOrders::Reset()
{
    FStock->Query->Close();
    // A closed query also lets closeEvent pass, since it holds the form back only for an active
    // list with rows.
    FScratch->Query->Close();
    FOrderNo->setText(TCCreateAllocatedOrders(*gCore, *FWork).ProposedOrderNo());
    // Due in two days and ship from in seven, counted from today; the second date matters only
    // once "Null" is cleared.
    FDueDate->setDate(QDate::currentDate().addDays(2));
    FShipFrom->setDate(QDate::currentDate().addDays(7));
    // Makes the next add draw a new number, so a new order does not join the list of the last one.
    FTmpID = -1;
    FTmpLabel->setText(QStringLiteral("Temp ID: "));
    FSave->setEnabled(false);
    FCancel->setEnabled(false);
    FRemoveItem->setEnabled(false);
    FRemoveAll->setEnabled(false);
    FTotal->setText(QStringLiteral("Total ordered quantity: ---"));
}

// Draws the list's number at the first add, so opening the screen and searching uses none. Later
// adds find FTmpID set and join the same list. If the add itself then fails, the number stays and
// serves the next try.
void TfrmCreateAllocatedOrders::EnsureTmpID()
{
    if (FTmpID != -1)
        return;
    FTmpID = TCCreateAllocatedOrders(*gCore, *FWork).NewTmpID();
    FTmpLabel->setText(QStringLiteral("Temp ID: ") + QString::number(FTmpID));
}

// Reads the list again after a change and brings the total and the buttons in line with it. It
// needs a valid FTmpID and runs inside Write, so a failure here is reported there.
void TfrmCreateAllocatedOrders::ShowScratch()
{
    // Remembered before the query runs again, which loses the current record.
    const int recNo = FScratch->Query->Active() ? FScratch->Query->RecNo() : 0;
    RunSQL(*FScratch->Query, TCCreateAllocatedOrders::ScratchSQL(), {{"TMPID", FTmpID}});
    // Goes back to the row the user was on if it still exists. With row 3 of 5 current, removing
    // it puts the cursor on the new row 3; with row 5 of 5, only 4 rows are left and the cursor
    // stays where the query opened.
    if (recNo > 1 && recNo <= FScratch->Query->RecordCount())
        FScratch->Query->SetRecNo(recNo);
    // Removing the last row locks all four controls, and leaves the query open but empty, which
    // closeEvent does not hold back.
    const bool rows = !FScratch->Query->IsEmpty();
    // Summed in the database through FWork, so the cursor just restored in the list does not move.
    FTotal->setText(QStringLiteral("Total ordered quantity: ")
                    + FormatThousands(qint64(TCCreateAllocatedOrders(*gCore, *FWork).ScratchTotal(FTmpID))));
    for (QWidget *w : {static_cast<QWidget *>(FSave), static_cast<QWidget *>(FCancel)})
        w->setEnabled(rows);
    FRemoveItem->setEnabled(rows);
    FRemoveAll->setEnabled(rows);
}

void TfrmCreateAllocatedOrders::chkExpediteClick()
{
    FExpAreas->setEnabled(FExpedite->isChecked());
    // Moves off [none] at entry 0 to the first real area. With no area to offer, the count is 1
    // and the choice stays as it is.
    if (FExpedite->isChecked() && FExpAreas->count() > 1)
        FExpAreas->setCurrentIndex(1);
}

// Keeps the rule that a ticked "Expedite" goes with a real area: choosing [none] brings a warning
// and puts the box back on entry 1. While the box is not ticked, [none] is accepted.
void TfrmCreateAllocatedOrders::cmbExpAreasChange()
{
    if (FExpedite->isChecked() && FExpAreas->currentIndex() == 0) {
        ShowWarning(QStringLiteral("Expedite area can not be [none] when Expedite full HU(s) to Area is checked!"));
        if (FExpAreas->count() > 1)
            FExpAreas->setCurrentIndex(1);
    }
}

void TfrmCreateAllocatedOrders::lblLookupDestinationClick()
{
    // Filled by the picker; when it is cancelled the destination stays as typed.
    TCSelectedLocation location;
    if (!OnSelectLocation || !OnSelectLocation(location))
        return;
    // Listed in the order of FDest's first eight edits, so Address3 lands in the City edit.
    const QString values[] = {location.LocationNo, location.LocationName1, location.LocationName2, location.Address1,
                              location.Address2,   location.Address3,      location.PostalCode,    location.CountryCode};
    // The other five, from Town Code to Reference, keep their text. A value longer than an edit's
    // maximum length is cut by the edit.
    for (int i = 0; i < 8; ++i)
        FDest[i]->setText(values[i]);
}

void TfrmCreateAllocatedOrders::btnSelectStyleClick()
{
    const int productID = OnSelectProduct ? OnSelectProduct() : 0;
    if (productID <= 0)
        return;
    // A product that is gone gives no value and leaves both filters alone. Otherwise style and SKU
    // are filled in, but the search waits for its own button.
    if (const auto product = TCCreateAllocatedOrders(*gCore, *FWork).StyleAndSKU(productID)) {
        Filter("edtStyle")->setText(product->first);
        Filter("edtSKU")->setText(product->second);
    }
}

// Gathers the filters into a TChosenStockFilter and opens the stock grid with the SQL made from
// it. It changes no data, so it does not go through Write.
void TfrmCreateAllocatedOrders::btnSearchStockClick()
{
    if (!gCore->ConfirmLongSearch(FFilterPanel, 2))
        return;
    TChosenStockFilter f;
    f.ClientID = FClientID;
    // A look-up without a choice may give a negative key; it becomes 0, which adds no condition.
    f.BuildingID = std::max(0, gCore->GetSelectedBuildingID(FBuildings));
    f.AreaID = std::max(0, gCore->GetSelectedAreaID(FAreas));
    f.CustomerID = std::max(0, gCore->GetSelectedCustomerID(FCustomers));
    f.DepartmentNo = gCore->GetSelectedDepartmentNo(FDepartments);
    // The texts go in as typed, and a blank one adds no condition.
    f.BinNo = Filter("edtBin")->text();
    f.PalletNo = Filter("edtPallet")->text();
    f.HUNo = Filter("edtHU")->text();
    f.Note1 = Filter("edtNote1")->text();
    f.StyleNo = Filter("edtStyle")->text();
    f.ColourDesc = Filter("edtColour")->text();
    f.SizeDesc = Filter("edtSize")->text();
    f.SKUNo = Filter("edtSKU")->text();
    f.ItemAtt1 = Filter("edtItemAtt1")->text();
    f.ItemAtt2 = Filter("edtItemAtt2")->text();
    // Attribute values and the delivery number are passed as text too; this method does not
    // convert or check them.
    f.ItemAttValue1 = Filter("edtItemAttValue1")->text();
    f.ItemAttValue2 = Filter("edtItemAttValue2")->text();
    f.ItemAttValue3 = Filter("edtItemAttValue3")->text();
    f.DeliveryID = Filter("edtDeliveryID")->text();
    f.PONo = Filter("edtPONo")->text();
    f.PORef1 = Filter("edtPORef1")->text();
    f.PORef2 = Filter("edtPORef2")->text();
    f.PORef3 = Filter("edtPORef3")->text();
    // An age counts only while its box is ticked: 30 days with the box clear is passed as 0, which
    // means no age condition.
    f.StockAgeDays = FStockOlder->isChecked() ? FStockAge->value() : 0;
    f.HUAgeDays = FHUOlder->isChecked() ? FHUAge->value() : 0;
    f.FullyAvailableOnly = FFullyAvailable->isChecked();
    // Locked until the query is done, so that a second search cannot be started from the button.
    // Both ways out below have to undo this and the cursor.
    FSearch->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Caught here and not left to the guarded wrapper, because the cursor and the button have to
    // be restored before the message is shown.
    try {
        TSqlParams params;
        RunSQL(*FStock->Query, TCCreateAllocatedOrders::StockSQL(f, params), params);
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        FSearch->setEnabled(true);
        ShowError(QStringLiteral("TfrmCreateAllocatedOrders.btnSearchStockClick: ") + QString::fromUtf8(e.what()));
        return;
    }
    QApplication::restoreOverrideCursor();
    FSearch->setEnabled(true);
}

// Copies the selected stock rows into plain values and adds them to the scratch list. The copies
// keep the quantity and status as the grid showed them when the button was pressed.
void TfrmCreateAllocatedOrders::btnAddItemClick()
{
    QList<TChosenStockLine> lines;
    // Without an open result there are no records to visit, and the empty list then leads to the
    // same message as an empty selection.
    if (FStock->Query->Active())
        for (int recNo : FStock->Grid->SelectedRecNos())
            FStock->Grid->VisitRecord(recNo, [&](TPgQuery &row) {
                TChosenStockLine l;
                l.HULineID = row.FieldByName("HULINEID").AsInteger();
                l.HUID = row.FieldByName("HUID").AsInteger();
                l.HUNo = row.FieldByName("HUNO").AsString();
                l.ItemID = row.FieldByName("ITEMID").AsInteger();
                l.BinNo = row.FieldByName("BINNO").AsString();
                l.StatusID = row.FieldByName("STATUSID").AsInteger();
                l.Quantity = row.FieldByName("QUANTITY").AsInteger();
                lines << l;
            });
    if (lines.isEmpty()) {
        ShowInformation(QStringLiteral("Select one or more rows to add to the order!"));
        return;
    }
    Write([&] {
        // The number has to exist before the lines are added, as they are stored under it.
        EnsureTmpID();
        TCCreateAllocatedOrders(*gCore, *FWork).AddLines(FTmpID, lines);
        // Reached only when AddLines did not throw, so after a failed add the selection is still
        // there for another try.
        for (int recNo : FStock->Grid->SelectedRecNos())
            FStock->Grid->SelectRecord(recNo, false);
        ShowScratch();
    }, false);
}

// Adds whole HUs: just the HUID is taken from each selected row, whatever line of the HU it shows.
// Two selected rows of HU 7 put 7 in the list twice, and AddHUs receives both.
void TfrmCreateAllocatedOrders::btnAddHUClick()
{
    QList<int> hus;
    if (FStock->Query->Active())
        for (int recNo : FStock->Grid->SelectedRecNos())
            FStock->Grid->VisitRecord(recNo, [&](TPgQuery &row) { hus << row.FieldByName("HUID").AsInteger(); });
    if (hus.isEmpty()) {
        ShowInformation(QStringLiteral("Select one or more rows to add to the order!"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Write([&] {
        EnsureTmpID();
        TCCreateAllocatedOrders(*gCore, *FWork).AddHUs(FTmpID, hus);
        ShowScratch();
    }, false);
    // Reached after a failure as well, because Write catches the exception and returns.
    QApplication::restoreOverrideCursor();
}

void TfrmCreateAllocatedOrders::mnuRemoveItemClick()
{
    // Tested before the question, so the user is not asked about an empty list.
    if (!FScratch->Query->Active() || FScratch->Query->IsEmpty()
        || !Confirm(QStringLiteral("Are you sure you want to remove this item from the order?")))
        return;
    // Both keys are read before the write, since ShowScratch reopens the query they come from. The
    // item to remove is named by its HU and item together.
    const int huID = FScratch->Query->FieldByName("HUID").AsInteger();
    const int itemID = FScratch->Query->FieldByName("ITEMID").AsInteger();
    Write([&] {
        TCCreateAllocatedOrders(*gCore, *FWork).RemoveItem(FTmpID, huID, itemID);
        ShowScratch();
    }, true);
}

void TfrmCreateAllocatedOrders::mnuRemoveAllClick()
{
    if (!Confirm(QStringLiteral("Are you sure you want to remove ALL items from this order?")))
        return;
    // The list becomes empty but keeps its number, so stock added afterwards goes under the same
    // FTmpID.
    Write([&] {
        TCCreateAllocatedOrders(*gCore, *FWork).RemoveAll(FTmpID);
        ShowScratch();
    }, true);
}

void TfrmCreateAllocatedOrders::btnCancelClick()
{
    if (!Confirm(QStringLiteral("Are you sure you want to cancel this order?")))
        return;
    // Reset is part of the work on purpose: if the rows cannot be deleted, the list stays on the
    // screen with its number and can be cancelled again.
    Write([&] {
        TCCreateAllocatedOrders(*gCore, *FWork).RemoveAll(FTmpID);
        Reset();
    }, true);
}

// Collects the header from the widgets, in the form the checks and the save expect. VAS, VASText
// and SubPack have no field on this screen and keep their defaults.
TOrderCaptureInput TfrmCreateAllocatedOrders::ReadHeader() const
{
    TOrderCaptureInput h;
    // A blank client box gives -1, the mark for nothing chosen; FClientID alone could not show
    // that, as it is never set below 0.
    h.ClientID = FClients->currentText().trimmed().isEmpty() ? -1 : FClientID;
    h.OrderNo = FOrderNo->text().trimmed();
    h.OrderTypeID = ChosenKey(FOrderTypes);
    // No courier is 0 in the header input, whereas the other look-ups keep their negative value so
    // that a check can see it.
    h.CourierID = std::max(0, ChosenKey(FCouriers));
    h.CheckMethodID = ChosenKey(FCheckMethods);
    h.ServiceLevelID = ChosenKey(FServiceLevels);
    // Qt turns an invalid time next to a valid date into midnight, so the order is due at 00:00 of
    // that day.
    h.DueDate = QDateTime(FDueDate->date(), QTime());
    h.HasShipFrom = !FNullShipFrom->isChecked();
    // Filled in even when "Null" is ticked; HasShipFrom decides whether the date counts.
    h.ShipFromDate = QDateTime(FShipFrom->date(), QTime());
    h.Priority = FPriority->value();
    h.Note1 = FNote->toPlainText().left(255);
    h.XDP = FXDP->text();
    // Matched by position: FDest follows AllocDestFields, which follows the order SetDestination
    // assigns.
    h.SetDestination(EditTexts(FDest));
    return h;
}

void TfrmCreateAllocatedOrders::btnSaveClick()
{
    if (!FScratch->Query->Active() || FScratch->Query->IsEmpty())
        return;
    // Read once, so that the values checked are the very ones saved.
    const TOrderCaptureInput header = ReadHeader();
    // Whether a courier was chosen is passed separately, because ReadHeader turns both no choice
    // and an entry without a key into 0.
    const QString refusal = TCCreateAllocatedOrders::SaveRefusal(header, FCouriers->currentIndex() >= 0);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    // All routing choices are handed over, including those locked at the moment; AssignToArea and
    // Expedite tell which of them apply.
    TChosenStockRouting routing;
    routing.AssignToArea = FAssignToArea->isChecked();
    routing.TargetAreaID = std::max(0, ChosenKey(FTargetAreas));
    // The text travels with the key, in the "number - description" form of the list.
    routing.TargetAreaText = FTargetAreas->currentText();
    routing.DedicatedPU = FDedicatedPU->isChecked();
    routing.DedicatedBin = FDedicatedBin->isChecked();
    routing.OpenBin = FOpenBin->isChecked();
    routing.Expedite = FExpedite->isChecked();
    routing.ExpediteAreaID = std::max(0, ChosenKey(FExpAreas));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Write has already rolled back and shown the message when this is false. The list, its number
    // and the header then stay as they are, so the user can correct something and save again.
    const bool saved = Write([&] { TCCreateAllocatedOrders(*gCore, *FWork).Save(FTmpID, header, routing); }, true);
    QApplication::restoreOverrideCursor();
    if (!saved)
        return;
    ShowInformation(QStringLiteral("Order generated successfully"));
    // Save has emptied the scratch list by now, so dropping its number leaves no rows behind.
    Reset();
}

// Holds the form open while the list has rows. They are stored in the database under FTmpID, which
// only this form knows, so closing would leave them there with no way back to them.
void TfrmCreateAllocatedOrders::closeEvent(QCloseEvent *event)
{
    if (FScratch && FScratch->Query->Active() && !FScratch->Query->IsEmpty()) {
        ShowInformation(QStringLiteral("This order has not been saved!  Please save or cancel this order first!"));
        // Refuses the close; returning here also keeps the base class from handling it.
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
}
