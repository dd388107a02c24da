/*
 * Creates purchase orders on one tab and edits existing ones on the other, with the same header
 * layout and line grid on both. New lines are collected in the database under a session number,
 * FSessionID, until SaveCapture turns them into a PO; the edit tab works directly on FEditedPOID,
 * which SelectPO sets. Handlers ask their questions first, then run the change and the re-read
 * together inside Write, which rolls back on an error. FWork is the query shared by reads, writes
 * and rollbacks, and FTotalUnits decides whether a capture may be saved, cancelled or left behind
 * on closing.
 */
#include "receiving/intake/ufrmEditPO.h"
#include "core/dialogs/ufrmSelectLocation.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uPrompts.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "orders/ufrmAddOrderItems.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "receiving/intake/uEditPO.h"
#include "receiving/intake/ufrmSelectPO.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString RemoveQuestion = QStringLiteral("Are you sure you want to remove the selected items from the PO?");

// The lines of a PO, the receipt counts only where they can exist.
TDataGrid MakeLinesGrid(QWidget *owner, const char *queryName, const char *gridName, bool withReceipts)
{
    QList<TGridColumnSpec> columns = {{QStringLiteral("CLIENTDESC"), QStringLiteral("Client"), 90},
                                      {QStringLiteral("CUSTOMERDESC"), QStringLiteral("Customer"), 90},
                                      {QStringLiteral("ITEMATT1"), QStringLiteral("ITEMATT1"), 70},
                                      {QStringLiteral("ITEMATT2"), QStringLiteral("ITEMATT2"), 70},
                                      {QStringLiteral("ITEMATTVALUE1"), QStringLiteral("ItemAttValue1"), 70},
                                      {QStringLiteral("ITEMATTVALUE2"), QStringLiteral("ItemAttValue2"), 70},
                                      {QStringLiteral("ITEMATTVALUE3"), QStringLiteral("ItemAttValue3"), 70},
                                      {QStringLiteral("DEPARTMENTDESC"), QStringLiteral("Department"), 100},
                                      {QStringLiteral("STYLENO"), QStringLiteral("Style"), 80},
                                      {QStringLiteral("STYLEDESC"), QStringLiteral("Style Description"), 140},
                                      {QStringLiteral("COLOURDESC"), QStringLiteral("Colour"), 70},
                                      {QStringLiteral("SIZEDESC"), QStringLiteral("Size"), 50},
                                      {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 100},
                                      {QStringLiteral("ORDEREDQTY"), QStringLiteral("Ordered"), 60}};
    if (withReceipts)
        columns += {{QStringLiteral("RECEIVEDQTY"), QStringLiteral("Received"), 60},
                    {QStringLiteral("STACKEDQTY"), QStringLiteral("Stacked"), 60},
                    {QStringLiteral("STAGEDQTY"), QStringLiteral("Staged"), 60}};
    const TDataGrid lines = MakeDataGrid(owner, &dmMain->dbMain(), queryName, gridName, columns);
    // Edit and Remove act on all marked rows, which SelectedKeys collects.
    lines.Grid->SetMultiSelect(true);
    lines.Grid->OnDrawColumnCell = [](TDBGrid &g, TPgQuery &dataSet, TGridDrawCell &cell) {
        TfrmBase::DrawAlternateRowCell(g, dataSet, cell);
    };
    return lines;
}

// Reads the question's answer as an integer; false (and a message) for anything else.
bool ParseQuantity(const QString &answer, int &quantity)
{
    bool ok = false;
    // Surrounding blanks are allowed, so " 12 " gives 12. An empty answer, "1.5" or a number too
    // large for an int fails, and the quantity must then not be used.
    quantity = answer.trimmed().toInt(&ok);
    if (!ok)
        ShowInformation(QStringLiteral("Please enter a valid numeric value"));
    return ok;
}

} // namespace

// Stops early when Opened() is false, before the callbacks, the work query and the tabs exist.
TfrmEditPO::TfrmEditPO(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmEditPO"));
    setWindowTitle(QStringLiteral("Edit PO"));
    if (!Opened())
        return;

    // The dialogs are reached through replaceable callbacks, so the handlers depend only on their
    // results. This one reports mrOk when the user accepted; the answer counts only then.
    OnPrompt = [](QString &answer, const QString &caption, const QString &message, const QString &defaultText) {
        return InputText(answer, caption, message, defaultText);
    };
    // The mode decides what the key means: a capture session for CREATEPO, a PO ID for EDITPO.
    // True tells the caller that lines may have changed and need a re-read.
    OnAddItems = [this](const QString &mode, int key, int clientID) {
        TfrmAddOrderItems dialog(this);
        dialog.Mode = mode;
        dialog.TargetID = key;
        dialog.PresetClientID = clientID;
        return dialog.ShowModal() == mrOk;
    };
    // Writes to its two outputs only when a real location was picked; an ID of 0 or less counts as
    // no choice.
    OnSelectSupplier = [this](int &locationID, QString &locationName) {
        TfrmSelectLocation picker(this);
        picker.SuppliersOnly = true;
        TCSelectedLocation location;
        if (!picker.SelectLocation(location) || location.LocationID <= 0)
            return false;
        locationID = location.LocationID;
        locationName = location.LocationName1;
        return true;
    };
    // Returns 0 when the picker is not accepted, which btnSelectPOClick takes as leaving the
    // current PO alone.
    OnSelectPO = [this](const QString &filter) {
        TfrmSelectPO picker(this);
        picker.edtPO()->setText(filter);
        return picker.ShowModal() == mrOk ? picker.SelectedPOID : 0;
    };

    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("pgcEditPO"));
    FCreatePage = new QWidget(FTabs);
    FCreatePage->setObjectName(QStringLiteral("tsCreatePO"));
    FEditPage = new QWidget(FTabs);
    FEditPage->setObjectName(QStringLiteral("tsEditPO"));
    FTabs->addTab(FCreatePage, QStringLiteral("Create PO"));
    FTabs->addTab(FEditPage, QStringLiteral("Edit PO"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FTabs);

    // Create PO
    auto *createLayout = new QVBoxLayout(FCreatePage);
    QWidget *createHeader = BuildHeader(FCreatePage, FCreateBoxes, QStringLiteral("Create"), true);
    createLayout->addWidget(createHeader);
    const TDataGrid capture = MakeLinesGrid(this, "qryTmpIntakeLines", "grdTmpIntakeLines", false);
    FCapture = capture.Query;
    FCaptureSource = capture.Source;
    FCaptureGrid = capture.Grid;
    createLayout->addWidget(FCaptureGrid, 1);
    auto *createButtons = new QHBoxLayout;
    FTotalLabel = new QLabel(QStringLiteral("Total Units: 0"), FCreatePage);
    FTotalLabel->setObjectName(QStringLiteral("lblTotalUnits"));
    createButtons->addWidget(FTotalLabel);
    createButtons->addStretch(1);
    // Connects a button to a member handler through ShowErrorsOf. Lines added to either button row
    // should use it, so that an exception does not leave the Qt slot unhandled.
    auto addButton = [this](QHBoxLayout *row, QWidget *page, const char *name, const QString &caption,
                            void (TfrmEditPO::*handler)()) {
        auto *button = new QPushButton(caption, page);
        button->setObjectName(QLatin1String(name));
        row->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); });
    };
    addButton(createButtons, FCreatePage, "btnAddTmpIntakeLine", QStringLiteral("Add"), &TfrmEditPO::btnAddTmpIntakeLineClick);
    addButton(createButtons, FCreatePage, "btnEditTmpIntakeLine", QStringLiteral("Edit"), &TfrmEditPO::btnEditTmpIntakeLineClick);
    addButton(createButtons, FCreatePage, "btnRemoveTmpIntakeLine", QStringLiteral("Remove"), &TfrmEditPO::btnRemoveTmpIntakeLineClick);
    addButton(createButtons, FCreatePage, "btnSaveTmpIntake", QStringLiteral("Save"), &TfrmEditPO::btnSaveTmpIntakeClick);
    addButton(createButtons, FCreatePage, "btnCancelTmpIntake", QStringLiteral("Cancel"), &TfrmEditPO::btnCancelTmpIntakeClick);
    createLayout->addLayout(createButtons);

    // Edit PO
    auto *editLayout = new QVBoxLayout(FEditPage);
    editLayout->addWidget(BuildHeader(FEditPage, FEditBoxes, QStringLiteral("Edit"), false));
    auto *headerButtons = new QHBoxLayout;
    headerButtons->addStretch(1);
    addButton(headerButtons, FEditPage, "btnSaveHeader", QStringLiteral("Save"), &TfrmEditPO::btnSaveHeaderClick);
    editLayout->addLayout(headerButtons);
    const TDataGrid lines = MakeLinesGrid(this, "qryIntakeLines", "grdIntakeLines", true);
    FLines = lines.Query;
    FLinesSource = lines.Source;
    FLinesGrid = lines.Grid;
    editLayout->addWidget(FLinesGrid, 1);
    auto *editButtons = new QHBoxLayout;
    editButtons->addStretch(1);
    addButton(editButtons, FEditPage, "btnAddIntakeLine", QStringLiteral("Add"), &TfrmEditPO::btnAddIntakeLineClick);
    addButton(editButtons, FEditPage, "btnEditIntakeLine", QStringLiteral("Edit"), &TfrmEditPO::btnEditIntakeLineClick);
    addButton(editButtons, FEditPage, "btnRemoveIntakeLine", QStringLiteral("Remove"), &TfrmEditPO::btnRemoveIntakeLineClick);
    editLayout->addLayout(editButtons);

    // One menu serves both grids; its handlers look at the visible tab to decide which set of
    // lines they act on.
    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("ppItems"));
    connect(AddMenuItem(FPopup, "mnuAddItem", QStringLiteral("New item")), &QAction::triggered, this,
            [this] { mnuAddItemClick(); });
    connect(AddMenuItem(FPopup, "mnuEditItem", QStringLiteral("Edit item")), &QAction::triggered, this,
            [this] { mnuEditItemClick(); });
    connect(AddMenuItem(FPopup, "mnuRemoveItem", QStringLiteral("Remove item")), &QAction::triggered, this,
            [this] { mnuRemoveItemClick(); });
    for (TDBGrid *grid : {FCaptureGrid, FLinesGrid}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scrolling view Qt gives this position in viewport coordinates, so it is mapped
        // through the viewport; mapping through the grid itself would shift the menu by the header
        // and frame.
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint &at) { FPopup->popup(grid->viewport()->mapToGlobal(at)); });
    }
}

TfrmEditPO::~TfrmEditPO() = default;

// Builds one header panel and stores its controls in boxes. The create flag picks what differs:
// double-click numbering and the receive mode on the create tab, a PO picker button on the edit
// tab. The suffix keeps the object names of the two panels apart.
QWidget *TfrmEditPO::BuildHeader(QWidget *page, THeaderBoxes &boxes, const QString &suffix, bool create)
{
    auto *panel = new QWidget(page);
    auto *form = new QFormLayout(panel);
    // A maxLength of 0 leaves Qt's own limit in place, as for the supplier box, which the user
    // cannot type into.
    auto edit = [panel](const QString &name, int maxLength = 0) {
        auto *e = new QLineEdit(panel);
        e->setObjectName(name);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    boxes.Client = new TJHComboBox(panel);
    boxes.Client->setObjectName(QStringLiteral("cmbClients") + suffix);
    form->addRow(QStringLiteral("Client"), boxes.Client);

    auto *order = new QHBoxLayout;
    boxes.PONo = edit(create ? QStringLiteral("edtAddPONo") : QStringLiteral("edtEditPONo"), 30);
    QLineEdit *poNo = boxes.PONo;
    MakeUpperCaseEdit(poNo);
    order->addWidget(boxes.PONo, 1);
    if (create) {
        OnDoubleClick(boxes.PONo, [this] { ShowErrorsOf([this] { edtAddPONoDblClick(); }); });
    } else {
        auto *select = new QPushButton(QStringLiteral("..."), panel);
        select->setObjectName(QStringLiteral("btnSelectPO"));
        order->addWidget(select);
        connect(select, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnSelectPOClick(); }); });
    }
    form->addRow(QStringLiteral("Order"), order);
    boxes.PODesc = edit(QStringLiteral("edtPODesc") + suffix, 255);
    form->addRow(QStringLiteral("Description"), boxes.PODesc);
    boxes.Ref1 = edit(QStringLiteral("edtRef1") + suffix, 50);
    form->addRow(QStringLiteral("Ref 1"), boxes.Ref1);
    boxes.Ref2 = edit(QStringLiteral("edtRef2") + suffix, 50);
    form->addRow(QStringLiteral("Ref 2"), boxes.Ref2);
    boxes.Ref3 = edit(QStringLiteral("edtRef3") + suffix, 50);
    form->addRow(QStringLiteral("Ref 3"), boxes.Ref3);

    auto *supplier = new QHBoxLayout;
    boxes.Supplier = edit(QStringLiteral("edtSupplier") + suffix);
    // Read-only because the name is just the display of a location ID held in FSupplierID or
    // FEditSupplierID; typed text would no longer match that ID.
    boxes.Supplier->setReadOnly(true);
    boxes.SupplierLookup = new QPushButton(QStringLiteral("..."), panel);
    boxes.SupplierLookup->setObjectName(QStringLiteral("btnLookupSupplier") + suffix);
    supplier->addWidget(boxes.Supplier, 1);
    supplier->addWidget(boxes.SupplierLookup);
    form->addRow(QStringLiteral("Supplier"), supplier);
    connect(boxes.SupplierLookup, &QPushButton::clicked, this, [this, create] {
        ShowErrorsOf([this, create] { create ? btnLookupSupplierCreateClick() : btnLookupSupplierEditClick(); });
    });

    auto *delivery = new QHBoxLayout;
    boxes.Delivery = new QCheckBox(QStringLiteral("Delivery"), panel);
    boxes.Delivery->setObjectName(create ? QStringLiteral("chkDeliveryDate") : QStringLiteral("chkEditDeliveryDate"));
    boxes.DeliveryDate = new QDateTimeEdit(panel);
    boxes.DeliveryDate->setObjectName(create ? QStringLiteral("dtpDeliveryDate") : QStringLiteral("dtpEditDeliveryDate"));
    boxes.DeliveryDate->setCalendarPopup(true);
    boxes.DeliveryDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    boxes.DeliveryDate->setEnabled(false);
    // The lambda captures this pointer by value and not the boxes reference, which is a parameter
    // and ends with the call. With the picker as context, Qt drops the connection when the picker
    // is destroyed.
    QDateTimeEdit *picker = boxes.DeliveryDate;
    connect(boxes.Delivery, &QCheckBox::toggled, picker, [picker](bool on) { picker->setEnabled(on); });
    delivery->addWidget(boxes.Delivery);
    delivery->addWidget(boxes.DeliveryDate, 1);
    form->addRow(delivery);

    if (create) {
        // Only the create tab has this box, so it is a member of the form and not part of
        // THeaderBoxes, and ReadHeader does not fill the value.
        FBlanketPO = new TJHComboBox(panel);
        FBlanketPO->setObjectName(QStringLiteral("cmbBlanketPO"));
        form->addRow(QStringLiteral("Receive mode"), FBlanketPO);
    }
    boxes.Mixed = new QCheckBox(QStringLiteral("Allow mixed item pallet"), panel);
    boxes.Mixed->setObjectName(QStringLiteral("chkAllowMixedItemPallet") + suffix);
    boxes.OverReceive = new QCheckBox(QStringLiteral("Allow over-receive on delivery"), panel);
    boxes.OverReceive->setObjectName(QStringLiteral("chkAllowOverReceive") + suffix);
    boxes.Combine = new QCheckBox(QStringLiteral("Combine pallet HUs when processing delivery"), panel);
    boxes.Combine->setObjectName(QStringLiteral("chkCombinePallet") + suffix);
    form->addRow(boxes.Mixed);
    form->addRow(boxes.OverReceive);
    form->addRow(boxes.Combine);
    return panel;
}

// Sets the start values on each show: create tab in front, lists filled, defaults read from system
// keys, capture cleared. The lists must be filled before an index is set in them.
void TfrmEditPO::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        FTabs->setCurrentWidget(FCreatePage);
        gCore->FillPOReceiveModes(FBlanketPO);
        for (TJHComboBox *box : {FCreateBoxes.Client, FEditBoxes.Client}) {
            gCore->FillUserClients(box, false);
            // A user with a single client keeps whatever selection the fill made. With none or
            // several the box is blanked, so a client has to be chosen deliberately.
            if (box->count() != 1)
                box->setCurrentIndex(-1);
        }
        FCreateBoxes.DeliveryDate->setDate(QDate::currentDate());
        FEditBoxes.DeliveryDate->setDate(QDate::currentDate());
        bool ok = false;
        const int blanket = gCore->GetSystemKey(*FWork, QStringLiteral("ALLOW_ADDITIONAL_ITEMS")).trimmed().toInt(&ok);
        // Only 0, 1 and 2 are accepted as the default mode. A key of "2" selects entry 2, while
        // "7", a blank or a word falls back to entry 0.
        FBlanketPO->setCurrentIndex(ok && blanket >= 0 && blanket <= 2 ? blanket : 0);
        FCreateBoxes.Mixed->setChecked(gCore->GetSystemKeyBool(*FWork, QStringLiteral("ALLOW_MIXED_ITEM_PALLET")));
        FCreateBoxes.OverReceive->setChecked(gCore->GetSystemKeyBool(*FWork, QStringLiteral("ALLOW_OVERRECEIVING")));
        FCreateBoxes.Combine->setChecked(gCore->GetSystemKeyBool(*FWork, QStringLiteral("COMBINE_PALLET")));
        ClearCapture();
    });
    SetFormLoading(false);
}

// Runs a change and turns an exception into a rollback plus a message. Nothing is passed on to the
// caller, so code placed after a Write call would also run after a failure; steps that need
// success, such as re-reading a grid, belong inside the work.
template <class Work> void TfrmEditPO::Write(Work &&work)
{
    try {
        work();
    } catch (const std::exception &e) {
        RollbackQuietly(*FWork);
        ShowInformation(QString::fromUtf8(e.what()));
    }
}

bool TfrmEditPO::CreateTabShowing() const
{
    return FTabs->currentWidget() == FCreatePage;
}

// Takes a session number from the sequence when it is first needed and keeps it until ClearCapture
// resets it to -1, the value for no session. Lines and a generated PO number therefore share one
// number, and repeated calls are harmless.
void TfrmEditPO::EnsureCaptureSession()
{
    if (FSessionID == -1)
        FSessionID = GetNextSequenceValue(*FWork, QStringLiteral("GEN_SESSIONID"));
}

// Resets the form's side of a capture only; stored rows are removed by DeleteCapture or dealt with
// by SaveCapture beforehand. Client, receive mode, delivery date and check boxes keep their values
// for the next order.
void TfrmEditPO::ClearCapture()
{
    for (QLineEdit *e : {FCreateBoxes.PONo, FCreateBoxes.PODesc, FCreateBoxes.Ref1, FCreateBoxes.Ref2,
                         FCreateBoxes.Ref3, FCreateBoxes.Supplier})
        e->clear();
    FSupplierID = 0;
    // Must come before ShowCaptureLines, which queries by this number; otherwise the old lines
    // would be listed again.
    FSessionID = -1;
    FTotalUnits = 0;
    ShowCaptureLines();
}

// Call this after each change to the captured lines. It also renews FTotalUnits, taken from the
// database and not added up from the grid, and saving, cancelling and closing depend on that
// figure.
void TfrmEditPO::ShowCaptureLines()
{
    RunSQL(*FCapture, TCEditPO::CaptureLinesSQL(), {{QStringLiteral("SESSIONID"), FSessionID}});
    FTotalUnits = TCEditPO(*gCore, *FWork).CaptureTotal(FSessionID);
    FTotalLabel->setText(QStringLiteral("Total Units: ") + QString::number(FTotalUnits));
}

void TfrmEditPO::ShowEditPOLines()
{
    RunSQL(*FLines, TCEditPO::POLinesSQL(), {{QStringLiteral("POID"), FEditedPOID}});
}

// Loads the header of FEditedPOID into the boxes and then its lines. If the PO is not found it
// returns with boxes and lines unchanged.
void TfrmEditPO::ShowEditPOHeader()
{
    RunSQL(*FWork, TCEditPO::HeaderSQL(), {{QStringLiteral("POID"), FEditedPOID}});
    if (FWork->Eof()) {
        FWork->Close();
        return;
    }
    // Keeps the row as it was read. SaveHeader gets it next to the new input, so it has to belong
    // to the same read as the values in the boxes.
    FLoadedHeader = TLoadedRows::Current(*FWork);
    THeaderBoxes &b = FEditBoxes;
    b.PONo->setText(FWork->FieldByName("PONO").AsString());
    b.PODesc->setText(FWork->FieldByName("PODESC").AsString());
    b.Ref1->setText(FWork->FieldByName("REF1").AsString());
    b.Ref2->setText(FWork->FieldByName("REF2").AsString());
    b.Ref3->setText(FWork->FieldByName("REF3").AsString());
    // findText returns -1 for a client that is not in this user's list, which leaves the box
    // without a selection.
    b.Client->setCurrentIndex(b.Client->findText(FWork->FieldByName("CLIENTDESC").AsString()));
    const bool hasDate = !FWork->FieldByName("DELIVERYDATE").IsNull();
    b.Delivery->setChecked(hasDate);
    // Set directly as well, because toggled fires only when the check state changes. Without a
    // date the picker keeps its earlier value but is disabled.
    b.DeliveryDate->setEnabled(hasDate);
    if (hasDate)
        b.DeliveryDate->setDateTime(FWork->FieldByName("DELIVERYDATE").AsDateTime());
    b.Supplier->setText(FWork->FieldByName("LOCATIONNAME1").AsString());
    // A PO without a supplier gives 0, the same value that stands for no supplier in a new
    // capture.
    FEditSupplierID = FWork->FieldByName("LOCATIONID").IsNull() ? 0 : FWork->FieldByName("LOCATIONID").AsInteger();
    b.Mixed->setChecked(FWork->FieldByName("ALLOWMIXEDITEMPALLET").AsInteger() == 1);
    b.OverReceive->setChecked(FWork->FieldByName("ALLOWOVERRECEIVE").AsInteger() == 1);
    b.Combine->setChecked(FWork->FieldByName("COMBINEPALLET").AsInteger() == 1);
    // Closed once the last field is read, since the same query is used for the next service call.
    FWork->Close();
    ShowEditPOLines();
}

// Asks the service whether the PO, and with withSelection also the chosen lines, may be changed.
// Each reason is shown in its own message, and one is enough to return false. Without a selection
// the list is empty, as for adding lines.
bool TfrmEditPO::CanEditPOLines(bool withSelection)
{
    const QList<int> lines =
        withSelection ? SelectedKeys(FLinesGrid, FLines, "INTAKELINEID") : QList<int>();
    QStringList refusals = TCEditPO(*gCore, *FWork).LineEditRefusals(FEditedPOID, lines);
    for (const QString &text : refusals)
        ShowInformation(text);
    return refusals.isEmpty();
}

// Gives the keys of the marked rows, or of the current row when none is marked. With rows 2 and 5
// marked it returns two keys; with no mark and the cursor on row 3 it returns that row's key. A
// closed or empty query gives an empty list.
QList<int> TfrmEditPO::SelectedKeys(TDBGrid *grid, TPgQuery *query, const char *field) const
{
    QList<int> keys;
    if (!query->Active() || query->IsEmpty())
        return keys;
    for (int recNo : grid->SelectedRecNos())
        grid->VisitRecord(recNo, [&](TPgQuery &row) { keys << row.FieldByName(field).AsInteger(); });
    if (keys.isEmpty() && !query->Eof())
        keys << query->FieldByName(field).AsInteger();
    return keys;
}

// Copies the boxes without checking them. The supplier ID is passed in because the box holds only
// a name, and BlanketPO is left for the create tab to set.
TPOHeaderInput TfrmEditPO::ReadHeader(const THeaderBoxes &b, int supplierID) const
{
    TPOHeaderInput h;
    // 0 stands for no client; ActualInt is read only when an entry is selected.
    h.ClientID = b.Client->currentIndex() >= 0 ? b.Client->ActualInt() : 0;
    h.PONo = b.PONo->text();
    h.PODesc = b.PODesc->text();
    h.Ref1 = b.Ref1->text();
    h.Ref2 = b.Ref2->text();
    h.Ref3 = b.Ref3->text();
    h.HasDeliveryDate = b.Delivery->isChecked();
    // Filled even when the box is unchecked, so HasDeliveryDate has to be looked at first.
    h.DeliveryDate = b.DeliveryDate->dateTime();
    h.SupplierLocationID = supplierID;
    h.AllowMixedItemPallet = b.Mixed->isChecked();
    h.AllowOverReceive = b.OverReceive->isChecked();
    h.CombinePallet = b.Combine->isChecked();
    return h;
}

// Proposes a number only for an empty box, so a typed one is not overwritten.
void TfrmEditPO::edtAddPONoDblClick()
{
    if (!FCreateBoxes.PONo->text().isEmpty())
        return;
    EnsureCaptureSession();
    // The session number is padded with zeros to seven digits: session 42 gives GEN0000042. A
    // longer number is not cut.
    FCreateBoxes.PONo->setText(QStringLiteral("GEN") + QStringLiteral("%1").arg(FSessionID, 7, 10, QLatin1Char('0')));
}

// The picker fills local variables first, so a cancelled lookup leaves both the shown name and the
// stored ID as they were, and the two change together.
bool TfrmEditPO::LookupSupplier(QLineEdit *text, int &supplierID)
{
    int id = 0;
    QString name;
    if (!OnSelectSupplier || !OnSelectSupplier(id, name))
        return false;
    text->setText(name);
    supplierID = id;
    return true;
}

void TfrmEditPO::btnLookupSupplierCreateClick()
{
    LookupSupplier(FCreateBoxes.Supplier, FSupplierID);
}

void TfrmEditPO::btnLookupSupplierEditClick()
{
    LookupSupplier(FEditBoxes.Supplier, FEditSupplierID);
}

// The session must exist before the dialog opens, because the dialog gets its number as the key to
// store lines under. Client 0 means that none is preselected.
void TfrmEditPO::btnAddTmpIntakeLineClick()
{
    EnsureCaptureSession();
    const int clientID = FCreateBoxes.Client->currentIndex() >= 0 ? FCreateBoxes.Client->ActualInt() : 0;
    if (OnAddItems && OnAddItems(QStringLiteral("CREATEPO"), FSessionID, clientID))
        ShowCaptureLines();
}

// Asks for one quantity and applies it to all selected items; the default offered comes from the
// current row. A blank or unchanged answer ends without a message.
void TfrmEditPO::btnEditTmpIntakeLineClick()
{
    EnsureCaptureSession();
    if (!FCapture->Active() || FCapture->IsEmpty())
        return;
    const QString current = FCapture->FieldByName("ORDEREDQTY").AsString();
    QString answer;
    if (OnPrompt(answer, QStringLiteral("Enter a new Quantity"), QStringLiteral("Please enter a new quantity"), current)
        != mrOk)
        return;
    if (answer.trimmed().isEmpty() || answer.trimmed() == current)
        return;
    int quantity = 0;
    if (!ParseQuantity(answer, quantity))
        return;
    // A quantity of 0 is treated as a removal: entering 0 leads to the remove question and not to
    // the adjust question, so the user confirms once.
    if (quantity == 0) {
        btnRemoveTmpIntakeLineClick();
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to adjust the quantity of all selected items to ")
                 + answer.trimmed() + QStringLiteral("?")))
        return;
    // Items are identified by ITEMID within the session, so the session number goes along with the
    // keys.
    const QList<int> items = SelectedKeys(FCaptureGrid, FCapture, "ITEMID");
    Write([&] {
        TCEditPO(*gCore, *FWork).SetCaptureQuantity(FSessionID, items, quantity);
        ShowCaptureLines();
    });
}

// Also reached from the quantity edit with an answer of 0, so the question has to stay in here and
// not in the button's own path.
void TfrmEditPO::btnRemoveTmpIntakeLineClick()
{
    EnsureCaptureSession();
    if (!FCapture->Active())
        return;
    if (!Confirm(RemoveQuestion))
        return;
    const QList<int> items = SelectedKeys(FCaptureGrid, FCapture, "ITEMID");
    Write([&] {
        TCEditPO(*gCore, *FWork).RemoveCaptureLines(FSessionID, items);
        ShowCaptureLines();
    });
}

void TfrmEditPO::btnSaveTmpIntakeClick()
{
    EnsureCaptureSession();
    // An order without units is allowed only for a receive mode after the first entry. With 0
    // units, entry 0 is refused and entry 1 goes on to the next checks.
    if (FTotalUnits <= 0 && FBlanketPO->currentIndex() <= 0) {
        ShowInformation(QStringLiteral("Please add some items to the order before trying to save."));
        return;
    }
    if (FCreateBoxes.Client->currentText().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please select a client first."));
        return;
    }
    if (FCreateBoxes.PONo->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please enter an order no first."));
        return;
    }
    TPOHeaderInput header = ReadHeader(FCreateBoxes, FSupplierID);
    // The index itself is stored as the mode, so the order of the entries in the box matters.
    header.BlanketPO = FBlanketPO->currentIndex();
    // Does not use Write, because the success message and the clearing must be skipped after a
    // failure. The capture then stays as it is and can be saved again.
    try {
        TCEditPO(*gCore, *FWork).SaveCapture(FSessionID, header);
    } catch (const std::exception &e) {
        RollbackQuietly(*FWork);
        ShowInformation(QString::fromUtf8(e.what()));
        return;
    }
    ShowInformation(QStringLiteral("Purchase order successfully created"));
    // Ends the session, so the next order takes a new number.
    ClearCapture();
}

// With no units there is no question; a selected receive mode after the first entry still clears
// the boxes.
void TfrmEditPO::btnCancelTmpIntakeClick()
{
    if (FTotalUnits <= 0) {
        if (FBlanketPO->currentIndex() > 0)
            ClearCapture();
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to cancel this capture?")))
        return;
    Write([&] {
        TCEditPO(*gCore, *FWork).DeleteCapture(FSessionID);
        // Inside the work, so a failed delete keeps the session number and total and the cancel
        // can be repeated.
        ClearCapture();
    });
}

// The number now in the box is passed on as the picker's starting filter.
void TfrmEditPO::btnSelectPOClick()
{
    const int poID = OnSelectPO ? OnSelectPO(FEditBoxes.PONo->text()) : 0;
    if (poID != 0)
        SelectPO(poID);
}

// The ID is set first because the header and line queries both read it from FEditedPOID.
void TfrmEditPO::SelectPO(int poID)
{
    FEditedPOID = poID;
    ShowEditPOHeader();
}

void TfrmEditPO::btnSaveHeaderClick()
{
    if (FEditBoxes.PONo->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please enter an order number."));
        return;
    }
    if (FEditBoxes.Client->currentText().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please select a client."));
        return;
    }
    const TPOHeaderInput header = ReadHeader(FEditBoxes, FEditSupplierID);
    Write([&] {
        TCEditPO(*gCore, *FWork).SaveHeader(FEditedPOID, header, FLoadedHeader);
        // Reading the header back replaces FLoadedHeader, so a second save starts from the stored
        // state and not from the one before the first save.
        ShowEditPOHeader();
    });
}

// The PO is checked before the dialog opens, so the user does not choose items for an order that
// refuses them.
void TfrmEditPO::btnAddIntakeLineClick()
{
    if (!CanEditPOLines(false))
        return;
    if (OnAddItems && OnAddItems(QStringLiteral("EDITPO"), FEditedPOID, 0))
        ShowEditPOLines();
}

void TfrmEditPO::btnEditIntakeLineClick()
{
    // The permission check stands last because it shows messages; with no lines loaded the handler
    // ends silently.
    if (!FLines->Active() || FLines->IsEmpty() || !CanEditPOLines(true))
        return;
    const QString current = FLines->FieldByName("ORDEREDQTY").AsString();
    QString answer;
    if (OnPrompt(answer, QStringLiteral("Edit purchase order quantity"), QStringLiteral("Please enter a new quantity"),
                 current)
        != mrOk)
        return;
    int quantity = 0;
    if (!ParseQuantity(answer, quantity))
        return;
    // As on the create tab, 0 means removal. The remove handler checks permission again and asks
    // its own question.
    if (quantity == 0) {
        btnRemoveIntakeLineClick();
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to adjust the quantity of all selected items to ")
                 + answer.trimmed() + QStringLiteral("?")))
        return;
    const QList<int> lines = SelectedKeys(FLinesGrid, FLines, "INTAKELINEID");
    Write([&] {
        TCEditPO(*gCore, *FWork).SetLineQuantity(lines, quantity);
        ShowEditPOLines();
    });
}

// Checks permission itself, since it can be called by its button, by the menu or from the quantity
// edit.
void TfrmEditPO::btnRemoveIntakeLineClick()
{
    if (!FLines->Active() || !CanEditPOLines(true))
        return;
    if (!Confirm(RemoveQuestion))
        return;
    const QList<int> lines = SelectedKeys(FLinesGrid, FLines, "INTAKELINEID");
    Write([&] {
        TCEditPO(*gCore, *FWork).RemoveLines(lines);
        ShowEditPOLines();
    });
}

// The menu actions are connected without ShowErrorsOf, so this handler and the two below add it
// themselves.
void TfrmEditPO::mnuAddItemClick()
{
    ShowErrorsOf([this] { CreateTabShowing() ? btnAddTmpIntakeLineClick() : btnAddIntakeLineClick(); });
}

void TfrmEditPO::mnuEditItemClick()
{
    ShowErrorsOf([this] { CreateTabShowing() ? btnEditTmpIntakeLineClick() : btnEditIntakeLineClick(); });
}

void TfrmEditPO::mnuRemoveItemClick()
{
    ShowErrorsOf([this] { CreateTabShowing() ? btnRemoveTmpIntakeLineClick() : btnRemoveIntakeLineClick(); });
}

// Refuses to close while units are captured, since the user has to decide whether to save or
// cancel them. Otherwise the leftover session is deleted first and the base class then handles the
// event.
void TfrmEditPO::closeEvent(QCloseEvent *event)
{
    if (FTotalUnits > 0) {
        ShowInformation(QStringLiteral("Please save/cancel the capture before closing the form."));
        // Ignoring the event is what keeps the window open; returning alone would not be enough.
        event->ignore();
        return;
    }
    // A capture of 0 units may close with rows; they go with it.
    if (FSessionID != -1 && FWork)
        ShowErrorsOf([this] { TCEditPO(*gCore, *FWork).DeleteCapture(FSessionID); });
    TfrmBase::closeEvent(event);
}
