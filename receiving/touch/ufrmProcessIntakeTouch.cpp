/*
 * Runs intake on a touch station: a dialog starts a delivery for a purchase order, and a two-page
 * form lists the orders and books scanned units. Starting or choosing a delivery sets DeliveryID;
 * ShowDeliveryProgress then reads that delivery and sets the POID on which the SKU look-up and the
 * summary grid depend, so it has to run before scanning. Enter in a scan field goes through the
 * event filter to EnterStep, which moves along the fields until the quantity step books the item.
 * The database work is done by short-lived TCProcessIntakeTouch objects that share the form's one
 * work query, while the two grids have queries of their own.
 */
#include "receiving/touch/ufrmProcessIntakeTouch.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "receiving/deliveries/uDeliveries.h"
#include "receiving/deliveries/uEditDelivery.h"
#include "receiving/deliveries/uDeliveryOptionsPanel.h"
#include "receiving/receipt/uReceiveHU.h"
#include "receiving/deliveries/ufrmIntakeProductMeasures.h"
#include "receiving/touch/ufrmTouchDialogs.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace touchintake_form {

const QString kTouchFormDots = QStringLiteral("...");

// The owner becomes the Qt parent and so deletes the edit. A maxLength of 0 means no limit is set
// here, which leaves QLineEdit's own default in force.
QLineEdit *TouchEdit(QWidget *owner, const char *name, int maxLength = 0)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// The label shows the dots until a delivery or a product is shown for the first time. The object
// name is the handle by which the widget can be found from outside.
QLabel *TouchValue(QWidget *owner, const char *name)
{
    auto *label = new QLabel(kTouchFormDots, owner);
    label->setObjectName(QLatin1String(name));
    return label;
}

// An invalid stamp gives an empty text, so a date that is not set leaves its label blank. A valid
// one such as 5 March 2024, 14:07:09 gives "05/03/2024 14:07:09".
QString TouchStamp(const QDateTime &stamp)
{
    return stamp.isValid() ? stamp.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString();
}

} // namespace touchintake_form

namespace tiform = touchintake_form;

// --- Start dialog -----------------------------------------------------------------------

TfrmStartDeliveryTouch::TfrmStartDeliveryTouch(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmStartDeliveryTouch"));
    setWindowTitle(QStringLiteral("Schedule and start a new delivery"));
    // The dialog has its own query on the main connection, so its steps do not replace the result
    // held by the station's work query. As a child of the dialog it is deleted with it.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    auto *group = new QGroupBox(QStringLiteral("Delivery Start"), this);
    group->setObjectName(QStringLiteral("grpDeliveryStart"));
    auto *form = new QFormLayout(group);
    FPO = tiform::TouchEdit(group, "edtPO");
    // The order was picked in the station's grid, so its number is only displayed here; Prepare
    // fills it from PONo.
    FPO->setReadOnly(true);
    form->addRow(QStringLiteral("PO"), FPO);
    auto *arrival = new QHBoxLayout;
    FArrivalDate = new QDateEdit(group);
    FArrivalDate->setObjectName(QStringLiteral("dtpArrivalDate"));
    FArrivalDate->setCalendarPopup(true);
    FArrivalDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    FArrivalTime = new QTimeEdit(group);
    FArrivalTime->setObjectName(QStringLiteral("dtpArrivalTime"));
    FArrivalTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto *now = new QPushButton(QStringLiteral("now"), group);
    now->setObjectName(QStringLiteral("btnNow"));
    arrival->addWidget(FArrivalDate, 1);
    arrival->addWidget(FArrivalTime, 1);
    arrival->addWidget(now);
    form->addRow(QStringLiteral("Arrival"), arrival);
    FDoor = new TJHComboBox(group);
    FDoor->setObjectName(QStringLiteral("cmbDoor"));
    form->addRow(QStringLiteral("Door"), FDoor);
    // The limits also apply to text set by code: a reference copied from the order in Prepare is
    // cut to 50 characters.
    FRef1 = tiform::TouchEdit(group, "edtRef1", 50);
    FRef2 = tiform::TouchEdit(group, "edtRef2", 50);
    FRef3 = tiform::TouchEdit(group, "edtRef3", 50);
    FBOE = tiform::TouchEdit(group, "edtBOE", 30);
    form->addRow(QStringLiteral("Ref 1"), FRef1);
    form->addRow(QStringLiteral("Ref 2"), FRef2);
    form->addRow(QStringLiteral("Ref 3"), FRef3);
    form->addRow(QStringLiteral("BOE"), FBOE);
    FOptions = new TDeliveryOptionsPanel(TDeliveryOptionsPanel::StackingFirst, group);
    form->addRow(FOptions);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    // The buttons come back in the order of this list, and the connections below pick them by
    // position, so a button put in front would shift Start and Cancel.
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnStart", QStringLiteral("Start"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    connect(buttons[0], &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { reject(); });
    connect(now, &QPushButton::clicked, this, [this] { btnNowClick(); });
}

// The loading waits for the first show because the caller sets POID, PONo and the order's flags
// after construction. Show events can come again, for instance when a minimised window is
// restored; FPrepared keeps a later one from wiping what the operator has entered. It is set
// before Prepare, so a failed load is reported once and not repeated.
void TfrmStartDeliveryTouch::showEvent(QShowEvent *event)
{
    if (!FPrepared) {
        FPrepared = true;
        ShowErrorsOf([this] { Prepare(); });
    }
    QDialog::showEvent(event);
}

// Fills the dialog from the database and from the fields set by the caller. The same work query
// serves each step in turn, so a result is read to its end and closed before the next step uses
// the query.
void TfrmStartDeliveryTouch::Prepare()
{
    FDoor->Clear();
    RunSQL(*FWork, TCEditDelivery::DoorsSQL());
    // Area "D1" with bin "07" is listed as "D1 - 07", with the BINID kept as the value behind the
    // caption.
    for (; !FWork->Eof(); FWork->Next())
        FDoor->AddItem(FWork->FieldByName("AREANO").AsString() + QStringLiteral(" - ")
                           + FWork->FieldByName("BINNO").AsString(),
                       FWork->FieldByName("BINID").AsString());
    FWork->Close();
    // No door is preselected, so the operator has to choose one deliberately; until then
    // btnStartClick passes bin 0.
    FDoor->setCurrentIndex(-1);
    FDoor->setFocus();
    btnNowClick();
    FPO->setText(PONo);
    FOptions->ShowNewDeliveryOptions(*FWork, AllowMixedItemPallet, AllowOverReceive, CombinePallet);
    // The references are copied only when this system key is on. They are a starting value that
    // the operator can still change, and an order that is not found leaves the three fields as
    // they were.
    if (gCore->GetSystemKeyBool(*FWork, QStringLiteral("COPY_POREF_TO_DELIVERY"))) {
        RunSQL(*FWork, QStringLiteral("Select REF1, REF2, REF3 From POHEADER Where POID = :POID"),
               {{QStringLiteral("POID"), POID}});
        if (!FWork->Eof()) {
            FRef1->setText(FWork->FieldByName("REF1").AsString());
            FRef2->setText(FWork->FieldByName("REF2").AsString());
            FRef3->setText(FWork->FieldByName("REF3").AsString());
        }
        FWork->Close();
    }
}

// Date and time are taken from a single reading of the clock. Two readings around midnight could
// pair the old date with the new time and put the arrival almost a day off.
void TfrmStartDeliveryTouch::btnNowClick()
{
    const QDateTime now = TCProcessIntakeTouch::Now();
    FArrivalDate->setDate(now.date());
    FArrivalTime->setTime(now.time());
}

// Collects the input and lets the service start the delivery. The dialog closes only when a
// positive delivery key comes back; after an exception or a key of 0 or less it stays open with
// the input intact, so the operator can correct it and press Start again.
void TfrmStartDeliveryTouch::btnStartClick()
{
    TTouchDeliveryStart start;
    start.POID = POID;
    // Without a selected door the bin goes out as 0. Nothing is checked here; what to do with it
    // is up to StartDelivery.
    start.BinID = FDoor->currentIndex() < 0 ? 0 : FDoor->ActualInt();
    start.Arrival = QDateTime(FArrivalDate->date(), FArrivalTime->time());
    start.Ref1 = FRef1->text();
    start.Ref2 = FRef2->text();
    start.Ref3 = FRef3->text();
    start.BOE = FBOE->text();
    // The ticks are copied first and the two settings below are assigned afterwards, so
    // BlindReceive from the order and KeypadCapture from the panel are the values that stand in
    // the end.
    FOptions->CopyTicksTo(start);
    start.BlindReceive = BlindReceive;
    start.KeypadCapture = FOptions->Options().KeypadCapture;
    int started = 0;
    try {
        started = TCProcessIntakeTouch(*gCore, *FWork).StartDelivery(start);
    } catch (const std::exception &e) {
        // The rollback comes before the message, so the transaction does not stay open while the
        // operator reads it.
        RollbackQuietly(*FWork);
        ShowException(e);
        return;
    }
    if (started <= 0)
        return;
    // The key has to be stored as well as the dialog accepted: btnStartDeliveryClick goes on only
    // when both hold.
    DeliveryID = started;
    accept();
}

// --- The station ------------------------------------------------------------------------

TfrmProcessIntakeTouch::TfrmProcessIntakeTouch(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmProcessIntakeTouch"));
    setWindowTitle(QStringLiteral("Process Intake Orders"));
    // When the base form did not open, the constructor stops here, and none of the hooks, queries
    // and widgets below are made.
    if (!Opened())
        return;
    // The dialogs are reached through function members, so another answer can be put in their
    // place without showing a window. The handlers that call the start, delivery and keypad hooks
    // treat an unset one like a cancelled dialog.
    OnShowStart = [](TfrmStartDeliveryTouch &dialog) { return dialog.exec() == QDialog::Accepted; };
    OnChooseDelivery = [this](int &deliveryID) {
        TfrmSelectDelivery chooser(this);
        // The chooser lives on the stack and its DeliveryID is read after it has closed, so Qt
        // must not delete it on close.
        chooser.setAttribute(Qt::WA_DeleteOnClose, false);
        if (chooser.ShowModal() != mrOk)
            return false;
        deliveryID = chooser.DeliveryID;
        return true;
    };
    OnKeypad = [this](const QString &message, int maxValue, int &value) {
        TfrmNumericKeypad pad(this);
        pad.Message = message;
        pad.MaxValue = maxValue;
        if (pad.exec() != QDialog::Accepted)
            return false;
        // The value is written only after the pad was accepted; on cancel the caller's variable
        // keeps what it held.
        value = pad.Value;
        return true;
    };
    OnCheckWeights = [this](int deliveryID) {
        TfrmIntakeProductWeights dialog(this);
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.DeliveryID = deliveryID;
        // When LoadProductsWithoutWeight gives false there is nothing to ask, and the check passes
        // without showing the dialog. Otherwise it passes only when the dialog is closed with OK.
        return !dialog.LoadProductsWithoutWeight() || dialog.ShowModal() == mrOk;
    };

    TPgConnection *db = &dmMain->dbMain();
    FWork = new TPgQuery(db, this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pgcMain"));

    // Intake Orders
    auto *orders = new QWidget(FPages);
    orders->setObjectName(QStringLiteral("tsIntakeOrders"));
    auto *ordersLayout = new QVBoxLayout(orders);
    auto *filters = new QHBoxLayout;
    FCreated = new TJHComboBox(orders);
    FCreated->setObjectName(QStringLiteral("cmbPOCreated"));
    // btnRefreshClick hands on the position of the choice, not its text, so the order of this list
    // has to agree with what POListSQL expects. The same holds for the sort choices below.
    for (const QString &choice : TCDeliveries::CreatedChoices())
        FCreated->AddItem(choice, choice);
    FCreated->setCurrentIndex(1);
    FSort = new TJHComboBox(orders);
    FSort->setObjectName(QStringLiteral("cmbPOSortOrder"));
    for (const QString &choice : TCProcessIntakeTouch::SortChoices())
        FSort->AddItem(choice, choice);
    FSort->setCurrentIndex(0);
    auto *refresh = new QPushButton(QStringLiteral("Refresh"), orders);
    refresh->setObjectName(QStringLiteral("btnRefresh"));
    filters->addWidget(new QLabel(QStringLiteral("Created"), orders));
    filters->addWidget(FCreated);
    filters->addWidget(new QLabel(QStringLiteral("Sort"), orders));
    filters->addWidget(FSort);
    filters->addWidget(refresh);
    filters->addStretch(1);
    ordersLayout->addLayout(filters);
    // The first value of each column is the field name in the result of POListSQL.
    // btnStartDeliveryClick also reads POID and BLINDRECEIVE, which have no column here, so the
    // query has to deliver more than the grid shows.
    const TDataGrid po = MakeDataGrid(orders, db, "qryPOHeaders", "grdPOHeaders",
                                      {{QStringLiteral("CLIENTDESC"), QStringLiteral("Client"), 100},
                                       {QStringLiteral("PONO"), QStringLiteral("PO"), 100},
                                       {QStringLiteral("POSOURCE"), QStringLiteral("Source"), 70},
                                       {QStringLiteral("PODESC"), QStringLiteral("Description"), 140},
                                       {QStringLiteral("REF1"), QStringLiteral("Reference 1"), 90},
                                       {QStringLiteral("REF2"), QStringLiteral("Reference 2"), 90},
                                       {QStringLiteral("REF3"), QStringLiteral("Reference 3"), 90},
                                       {QStringLiteral("LOCATIONNAME1"), QStringLiteral("Supplier"), 130},
                                       {QStringLiteral("CREATEDATE"), QStringLiteral("Created"), 120},
                                       {QStringLiteral("DELIVERYDATE"), QStringLiteral("Delivery date"), 120},
                                       {QStringLiteral("ALLOWMIXEDITEMPALLET"), QStringLiteral("Mixed pallet"), 60, true},
                                       {QStringLiteral("ALLOWOVERRECEIVE"), QStringLiteral("Over receive"), 60, true},
                                       {QStringLiteral("COMBINEPALLET"), QStringLiteral("Combine pallet"), 60, true},
                                       {QStringLiteral("ORDERED"), QStringLiteral("Ordered"), 60},
                                       {QStringLiteral("RECEIVED"), QStringLiteral("Received"), 60},
                                       {QStringLiteral("STACKED"), QStringLiteral("Stacked"), 60},
                                       {QStringLiteral("STAGED"), QStringLiteral("Staged"), 60},
                                       {QStringLiteral("REMAIN"), QStringLiteral("Remain"), 60},
                                       {QStringLiteral("REJECTED"), QStringLiteral("Rejected"), 60},
                                       {QStringLiteral("DELIVERYID"), QStringLiteral("Delivery"), 60},
                                       {QStringLiteral("STATUSDESC"), QStringLiteral("Status"), 70}});
    FPOHeaders = po.Query;
    FPOGrid = po.Grid;
    ordersLayout->addWidget(FPOGrid, 1);
    const QList<QPushButton *> orderButtons =
        AddButtonRow(ordersLayout, orders, {{"btnStartDelivery", QStringLiteral("Start Delivery")}});
    FPages->addTab(orders, QStringLiteral("Intake Orders"));

    // Process Delivery
    auto *process = new QWidget(FPages);
    process->setObjectName(QStringLiteral("tsProcessDelivery"));
    auto *processLayout = new QVBoxLayout(process);
    FMessage = new QLabel(QStringLiteral("Select a delivery"), process);
    FMessage->setObjectName(QStringLiteral("lblMessage"));
    QFont big = FMessage->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    FMessage->setFont(big);
    processLayout->addWidget(FMessage);

    auto *deliveryPanel = new QWidget(process);
    deliveryPanel->setObjectName(QStringLiteral("pnlDelivery"));
    auto *deliveryGrid = new QGridLayout(deliveryPanel);
    int cell = 0;
    // Lays out four pairs of caption and value to a row, each pair taking two columns. Cell 5, the
    // supplier, gets row 5 / 4 = 1 and column (5 % 4) * 2 = 2 for its caption, with the value in
    // column 3. The counter is captured by reference, so the order of the calls decides the
    // places.
    auto addValue = [&](const QString &caption, QLabel *value) {
        deliveryGrid->addWidget(new QLabel(caption, deliveryPanel), cell / 4, (cell % 4) * 2);
        deliveryGrid->addWidget(value, cell / 4, (cell % 4) * 2 + 1);
        ++cell;
    };
    FTotalAdvised = tiform::TouchValue(deliveryPanel, "lblTotalAdvised");
    FTotalReceived = tiform::TouchValue(deliveryPanel, "lblTotalReceived");
    FTotalStaged = tiform::TouchValue(deliveryPanel, "lblTotalStaged");
    FBinNo = tiform::TouchValue(deliveryPanel, "lblBin");
    FSupplier = tiform::TouchValue(deliveryPanel, "lblSupplier");
    FPONo = tiform::TouchValue(deliveryPanel, "lblPO");
    FDelivery = tiform::TouchValue(deliveryPanel, "lblDelivery");
    FCreateDate = tiform::TouchValue(deliveryPanel, "lblCreateDate");
    FArrivalDate = tiform::TouchValue(deliveryPanel, "lblArrivalDate");
    FStartDate = tiform::TouchValue(deliveryPanel, "lblStartDate");
    FStartedBy = tiform::TouchValue(deliveryPanel, "lblStartedBy");
    addValue(QStringLiteral("Total advised"), FTotalAdvised);
    addValue(QStringLiteral("Total received"), FTotalReceived);
    addValue(QStringLiteral("Total staged"), FTotalStaged);
    FCompletion = new QProgressBar(deliveryPanel);
    FCompletion->setObjectName(QStringLiteral("pbCompletion"));
    FCompletion->setRange(0, 1);
    FCompletion->setValue(0);
    // The bar is not a label, so addValue cannot take it; the same sums are done by hand and the
    // counter is moved on. It becomes cell 3, the end of the first row.
    deliveryGrid->addWidget(new QLabel(QStringLiteral("Completion"), deliveryPanel), cell / 4, (cell % 4) * 2);
    deliveryGrid->addWidget(FCompletion, cell / 4, (cell % 4) * 2 + 1);
    ++cell;
    addValue(QStringLiteral("Bin"), FBinNo);
    addValue(QStringLiteral("Supplier"), FSupplier);
    addValue(QStringLiteral("PO"), FPONo);
    addValue(QStringLiteral("Delivery"), FDelivery);
    addValue(QStringLiteral("Create date"), FCreateDate);
    addValue(QStringLiteral("Arrival date"), FArrivalDate);
    addValue(QStringLiteral("Start date"), FStartDate);
    addValue(QStringLiteral("Started by"), FStartedBy);
    auto *choose = new QPushButton(QStringLiteral("Choose Delivery"), deliveryPanel);
    choose->setObjectName(QStringLiteral("btnChooseDelivery"));
    choose->setMinimumHeight(48);
    // The four pairs fill columns 0 to 7, so column 8 is the first free one to their right.
    deliveryGrid->addWidget(choose, 0, 8, 2, 1);
    processLayout->addWidget(deliveryPanel);

    auto *work = new QHBoxLayout;
    auto *processGroup = new QGroupBox(QStringLiteral("Process"), process);
    processGroup->setObjectName(QStringLiteral("grpProcess"));
    auto *scans = new QGridLayout(processGroup);
    int row = 0;
    // Adds one row of caption and edit and moves the row counter on. A null searchName leaves out
    // the button in the third column, as for the quantity.
    auto addScan = [&](const QString &caption, QLineEdit *edit, const char *searchName) {
        scans->addWidget(new QLabel(caption, processGroup), row, 0);
        scans->addWidget(edit, row, 1);
        if (searchName) {
            // Placed as on the station's layout; they have no work.
            auto *search = new QPushButton(QStringLiteral("Search..."), processGroup);
            search->setObjectName(QLatin1String(searchName));
            scans->addWidget(search, row, 2);
        }
        ++row;
    };
    FBin = tiform::TouchEdit(processGroup, "edtBin");
    FPallet = tiform::TouchEdit(processGroup, "edtPallet");
    FHU = tiform::TouchEdit(processGroup, "edtHU", 30);
    FSKU = tiform::TouchEdit(processGroup, "edtSKU", 50);
    FSerial = tiform::TouchEdit(processGroup, "edtSerial", 40);
    FQty = tiform::TouchEdit(processGroup, "edtQty");
    addScan(QStringLiteral("Target Bin"), FBin, "btnSearchBin");
    addScan(QStringLiteral("Target Pallet"), FPallet, "btnSearchPallet");
    addScan(QStringLiteral("Target HU"), FHU, "btnSearchHU");
    auto *closeHU = new QPushButton(QStringLiteral("Close HU"), processGroup);
    closeHU->setObjectName(QStringLiteral("btnCloseHU"));
    // addScan has already moved on, so the HU's own row is row - 1: after bin, pallet and HU the
    // counter is 3 and the button stands in row 2.
    scans->addWidget(closeHU, row - 1, 3);
    addScan(QStringLiteral("SKU"), FSKU, "btnSearchSKU");
    // Caption and edit sit in a panel of their own so that both appear and vanish together. Adding
    // FSerial to the panel's layout also makes it a child of the panel, although it was created
    // under the group box.
    FSerialPanel = new QWidget(processGroup);
    FSerialPanel->setObjectName(QStringLiteral("pnlSerial"));
    auto *serialLayout = new QHBoxLayout(FSerialPanel);
    serialLayout->setContentsMargins(0, 0, 0, 0);
    serialLayout->addWidget(new QLabel(QStringLiteral("Serial"), FSerialPanel));
    serialLayout->addWidget(FSerial, 1);
    scans->addWidget(FSerialPanel, row++, 0, 1, 3);
    FSerialPanel->setVisible(false);
    addScan(QStringLiteral("Qty"), FQty, nullptr);

    auto *productPanel = new QWidget(processGroup);
    productPanel->setObjectName(QStringLiteral("pnlProduct"));
    auto *productGrid = new QGridLayout(productPanel);
    // Each entry ties a label to a member of TTouchProductPanel through a pointer to member, so
    // ShowPanel can fill the labels in one loop. Another product field needs only a line here, as
    // long as the look-up fills that member.
    const struct {
        const char *name;
        const char *caption;
        QString TTouchProductPanel::*field;
    } productFields[] = {{"lblGroup", "Group", &TTouchProductPanel::GroupNo},
                         {"lblDepartment", "Department", &TTouchProductPanel::DepartmentNo},
                         {"lblType", "Type", &TTouchProductPanel::TypeNo},
                         {"lblSKU", "SKU", &TTouchProductPanel::SKUNo},
                         {"lblStyle", "Style", &TTouchProductPanel::StyleNo},
                         {"lblStyleDesc", "Style description", &TTouchProductPanel::StyleDesc},
                         {"lblSize", "Size", &TTouchProductPanel::SizeCode},
                         {"lblSizeDesc", "Size description", &TTouchProductPanel::SizeDesc},
                         {"lblItemAtt1", "Item att 1", &TTouchProductPanel::ItemAtt1},
                         {"lblItemAtt2", "Item att 2", &TTouchProductPanel::ItemAtt2},
                         {"lblColour", "Colour", &TTouchProductPanel::ColourCode},
                         {"lblColourDesc", "Colour description", &TTouchProductPanel::ColourDesc}};
    int at = 0;
    for (const auto &f : productFields) {
        QLabel *value = tiform::TouchValue(productPanel, f.name);
        // Two pairs stand on each row: entry 3, the SKU, goes to row 1 with its caption in column
        // 2 and its value in column 3.
        productGrid->addWidget(new QLabel(QLatin1String(f.caption), productPanel), at / 2, (at % 2) * 2);
        productGrid->addWidget(value, at / 2, (at % 2) * 2 + 1);
        // The pair outlives the local table: the label belongs to the panel, and a pointer to
        // member does not refer to any one object.
        FPanelLabels.append({value, f.field});
        ++at;
    }
    scans->addWidget(productPanel, row++, 0, 1, 4);
    auto *actions = new QHBoxLayout;
    FPrintSKULabel = new QPushButton(QStringLiteral("Print SKU Label"), processGroup);
    FPrintSKULabel->setObjectName(QStringLiteral("btnPrintSKULabel"));
    FAccept = new QPushButton(QStringLiteral("Accept delivery"), processGroup);
    FAccept->setObjectName(QStringLiteral("btnAcceptDelivery"));
    for (QPushButton *b : {FPrintSKULabel, FAccept}) {
        b->setMinimumHeight(48);
        // Both buttons stay hidden until ShowDeliveryProgress has read a delivery, as there is
        // nothing to accept before that.
        b->setVisible(false);
        actions->addWidget(b);
    }
    actions->addStretch(1);
    scans->addLayout(actions, row++, 0, 1, 4);
    work->addWidget(processGroup, 1);

    const TDataGrid summary =
        MakeDataGrid(process, db, "qryIntakeSummary", "grdIntakeSummary",
                     {{QStringLiteral("STYLENO"), QStringLiteral("Style"), 70},
                      {QStringLiteral("STYLEDESC"), QStringLiteral("Style description"), 120},
                      {QStringLiteral("COLOURDESC"), QStringLiteral("Colour"), 70},
                      {QStringLiteral("SIZEDESC"), QStringLiteral("Size"), 60},
                      {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 90},
                      {QStringLiteral("CLIENTDESC"), QStringLiteral("Client"), 90},
                      {QStringLiteral("CUSTOMERDESC"), QStringLiteral("Customer"), 90},
                      {QStringLiteral("ITEMATT1"), QStringLiteral("ITEMATT1"), 60},
                      {QStringLiteral("ITEMATT2"), QStringLiteral("ITEMATT2"), 60},
                      {QStringLiteral("ITEMATT3"), QStringLiteral("ITEMATT3"), 60},
                      {QStringLiteral("ADVISED"), QStringLiteral("Advised"), 60},
                      {QStringLiteral("RECEIVED"), QStringLiteral("Received"), 60},
                      {QStringLiteral("STACKED"), QStringLiteral("Stacked"), 60},
                      {QStringLiteral("STAGED"), QStringLiteral("Staged"), 60},
                      {QStringLiteral("REMAIN"), QStringLiteral("Remain"), 60},
                      {QStringLiteral("REJECTED"), QStringLiteral("Rejected"), 60}});
    FSummary = summary.Query;
    FSummaryGrid = summary.Grid;
    work->addWidget(MakeGroupBox(process, "grpOutstanding", QStringLiteral("Outstanding"), FSummaryGrid), 1);
    processLayout->addLayout(work, 1);
    FPages->addTab(process, QStringLiteral("Process Delivery"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages);

    // The filter sees the keys before the edits do. An edit that is to take part in the Enter and
    // Up steps needs it installed, besides a place in ScanOrder and a branch in EnterStep.
    for (QLineEdit *edit : {FBin, FPallet, FHU, FSKU, FSerial, FQty})
        edit->installEventFilter(this);
    // Showing the orders page presses "Refresh".
    connect(FPages, &QTabWidget::currentChanged, this, [this](int page) {
        // The connection is made after the pages were added: adding the first tab already changes
        // the current page, which would otherwise load the orders while the form is still being
        // built.
        if (page == 0)
            ShowErrorsOf([this] { btnRefreshClick(); });
    });
    // The handlers are wrapped in ShowErrorsOf because an exception must not leave a slot and pass
    // through Qt's signal code.
    connect(refresh, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnRefreshClick(); }); });
    connect(orderButtons[0], &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { btnStartDeliveryClick(); }); });
    connect(choose, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnChooseDeliveryClick(); }); });
    connect(FPrintSKULabel, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnPrintSKULabelClick(); }); });
    connect(FAccept, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnAcceptDeliveryClick(); }); });
}

// Setting the page that is already current sends no signal, so in that case the refresh is called
// directly. From another page, the switch to page 0 triggers it through currentChanged. Either way
// the orders are loaded once.
void TfrmProcessIntakeTouch::FormShow()
{
    TfrmBase::FormShow();
    if (FPages->currentIndex() == 0)
        ShowErrorsOf([this] { btnRefreshClick(); });
    else
        FPages->setCurrentIndex(0);
    SetFormLoading(false);
}

void TfrmProcessIntakeTouch::btnRefreshClick()
{
    TSqlParams params;
    // POListSQL gives back the text and fills params by reference, so both have to come from the
    // same call: the parameters must match the placeholders of exactly this statement.
    const QString sql = TCProcessIntakeTouch::POListSQL(FCreated->currentIndex(), FSort->currentIndex(),
                                                        gCore->ClientIDList(), TCProcessIntakeTouch::Now().date(),
                                                        params);
    RefreshQuery(*FPOHeaders, sql, params, 1);
}

// Works on the current row of the order grid and does nothing when the list is not loaded or is
// empty. The row's values are copied into the dialog before it is shown, because its first show
// already uses them.
void TfrmProcessIntakeTouch::btnStartDeliveryClick()
{
    if (!FPOHeaders->Active() || FPOHeaders->IsEmpty())
        return;
    TfrmStartDeliveryTouch dialog(this);
    dialog.POID = FPOHeaders->FieldByName("POID").AsInteger();
    dialog.PONo = FPOHeaders->FieldByName("PONO").AsString();
    dialog.AllowMixedItemPallet = FPOHeaders->FieldByName("ALLOWMIXEDITEMPALLET").AsInteger() == 1;
    dialog.AllowOverReceive = FPOHeaders->FieldByName("ALLOWOVERRECEIVE").AsInteger() == 1;
    dialog.CombinePallet = FPOHeaders->FieldByName("COMBINEPALLET").AsInteger() == 1;
    dialog.BlindReceive = FPOHeaders->FieldByName("BLINDRECEIVE").AsInteger() == 1;
    // An unset hook, a cancelled dialog or a missing key all end here, and the delivery on the
    // other page stays as it was.
    if (!OnShowStart || !OnShowStart(dialog) || dialog.DeliveryID <= 0)
        return;
    // The page is switched before the progress is shown, so that the cursor set on the bin field
    // lands on a page the operator can see.
    FPages->setCurrentIndex(1);
    DeliveryID = dialog.DeliveryID;
    ShowDeliveryProgress();
}

// Cancelling keeps the current delivery. Besides its button, btnAcceptDeliveryClick calls this to
// offer the next delivery.
void TfrmProcessIntakeTouch::btnChooseDeliveryClick()
{
    int chosen = 0;
    if (!OnChooseDelivery || !OnChooseDelivery(chosen))
        return;
    DeliveryID = chosen;
    ShowDeliveryProgress();
}

// Reads the delivery afresh and fills the whole upper panel. It runs after a start, a choice, a
// booking and an acceptance, so the totals come from the database and are not counted up on the
// screen.
void TfrmProcessIntakeTouch::ShowDeliveryProgress()
{
    FDelivery->setText(QString::number(DeliveryID));
    TTouchDeliveryProgress progress;
    if (!TCProcessIntakeTouch(*gCore, *FWork).ReadProgress(DeliveryID, progress)) {
        ShowInformation(QStringLiteral("Delivery does not exist"));
        return;
    }
    // Has to be set before LoadIntakeSummary below, which filters by it; SKUStep later looks up
    // scans on the same order.
    POID = progress.POID;
    FPONo->setText(progress.PONo);
    FSupplier->setText(progress.Supplier);
    FBinNo->setText(progress.BinNo);
    FCreateDate->setText(tiform::TouchStamp(progress.CreateDate));
    FArrivalDate->setText(tiform::TouchStamp(progress.ArrivalDate));
    FStartDate->setText(tiform::TouchStamp(progress.StartDate));
    FStartedBy->setText(progress.StartedBy);
    FTotalAdvised->setText(QString::number(progress.Advised));
    FTotalReceived->setText(QString::number(progress.Received));
    FTotalStaged->setText(QString::number(progress.Staged));
    // An empty range would turn the bar into a busy indicator.
    const qint64 top = std::max<qint64>(1, std::min<qint64>(progress.Advised, std::numeric_limits<int>::max()));
    // The bar measures IntakeStaged against the advised units, unlike the label above, which shows
    // Staged. With 40 advised and 55 staged the range is 0 to 40 and the value is held at 40. The
    // top never exceeds the largest int, so both casts keep their value.
    FCompletion->setRange(0, int(top));
    FCompletion->setValue(int(std::clamp<qint64>(progress.IntakeStaged, 0, top)));
    LoadIntakeSummary();
    FAccept->setVisible(true);
    FPrintSKULabel->setVisible(true);
    // Puts the operator at the start of the scan sequence. After a booking QtyStep overrides this
    // focus and the message below.
    FocusScan(FBin);
    FMessage->setText(QStringLiteral("Please enter Bin No"));
}

// The summary is keyed by the order and not by the delivery, so switching between deliveries of
// one order asks for the same list.
void TfrmProcessIntakeTouch::LoadIntakeSummary()
{
    RefreshQuery(*FSummary, TCProcessIntakeTouch::IntakeSummarySQL(), {{QStringLiteral("POID"), POID}}, 2);
}

// Copies the current FPanel into the labels and nothing else, so each change of FPanel has to be
// followed by a call. The constant view keeps the loop from detaching the list.
void TfrmProcessIntakeTouch::ShowPanel()
{
    for (const auto &[label, field] : std::as_const(FPanelLabels))
        label->setText(FPanel.*field);
}

// Resets only what belongs to the item. Bin, pallet and HU keep their text, so the next unit can
// go into the same HU by scanning just its SKU.
void TfrmProcessIntakeTouch::ClearScannedItem()
{
    // The colour goes too: the look-up fills it with the rest.
    FPanel = TTouchProductPanel();
    ShowPanel();
    // The flag has to change together with the panel, because ScanOrder goes by the flag and not
    // by what is visible.
    FSerialShown = false;
    FSerialPanel->setVisible(false);
    // A serial-controlled item had locked the quantity at 1; the next item may need another
    // number.
    FQty->setReadOnly(false);
    FQty->clear();
    FSerial->clear();
    FSKU->clear();
    FocusScan(FSKU);
}

// The single source for both directions, Enter forwards and Up backwards. The serial takes part
// only while it is shown: the quantity is at index 4 without it and at index 5 with it.
QList<QLineEdit *> TfrmProcessIntakeTouch::ScanOrder() const
{
    QList<QLineEdit *> order{FBin, FPallet, FHU, FSKU};
    if (FSerialShown)
        order << FSerial;
    order << FQty;
    return order;
}

// Selecting the old text lets the next scan replace it instead of being added to its end.
void TfrmProcessIntakeTouch::FocusScan(QLineEdit *edit)
{
    edit->setFocus();
    edit->selectAll();
}

// Handles Enter and Up for the scan fields and leaves every other event to the base form.
// Returning true swallows the key, so neither the edit nor a parent widget acts on it a second
// time.
bool TfrmProcessIntakeTouch::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ShowErrorsOf([this, edit] { EnterStep(edit); });
            return true;
        }
        if (key == Qt::Key_Up) {
            const QList<QLineEdit *> order = ScanOrder();
            const int index = int(order.indexOf(edit));
            // Up in the bin field, index 0, has nowhere to go, and the key is swallowed all the
            // same.
            if (index > 0)
                FocusScan(order[index - 1]);
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

// Carries out the step of the field in which Enter was pressed. A refused step returns without
// moving, so the cursor stays where the correction is needed. For bin and HU only a blank is
// refused here; whether they exist is not looked up at this point.
void TfrmProcessIntakeTouch::EnterStep(QLineEdit *edit)
{
    auto next = [this, edit] {
        // The order is read at the moment of the move, not when the step begins, so it reflects
        // the current state of the serial field.
        const QList<QLineEdit *> order = ScanOrder();
        const int index = int(order.indexOf(edit));
        if (index >= 0 && index + 1 < order.size())
            FocusScan(order[index + 1]);
    };
    if (edit == FBin) {
        if (FBin->text().trimmed().isEmpty()) {
            ShowInformation(QStringLiteral("You have to specify a bin number."));
            return;
        }
        FMessage->setText(QStringLiteral("Enter the pallet number"));
        next();
    } else if (edit == FPallet) {
        // A blank pallet passes here; the booking refuses it.
        FMessage->setText(QStringLiteral("Enter the HU"));
        next();
    } else if (edit == FHU) {
        if (FHU->text().trimmed().isEmpty()) {
            ShowInformation(QStringLiteral("You have to specify an HU number."));
            return;
        }
        FMessage->setText(QStringLiteral("Enter the SKU"));
        next();
    } else if (edit == FSKU) {
        SKUStep();
    } else if (edit == FSerial) {
        // The serial is not checked here. The cursor moves on to the locked quantity, where one
        // more Enter books the unit.
        next();
    } else if (edit == FQty) {
        QtyStep();
    }
}

// Looks the SKU up on the current order and prepares the remaining fields. A blank or unknown SKU
// changes neither the product panel nor the focus, so the operator can scan again at once.
void TfrmProcessIntakeTouch::SKUStep()
{
    const QString sku = FSKU->text().trimmed();
    if (sku.isEmpty()) {
        ShowInformation(QStringLiteral("You have to specify a SKU number."));
        return;
    }
    const TTouchProduct product = TCProcessIntakeTouch(*gCore, *FWork).LookUpSKU(POID, sku);
    if (!product.Found) {
        ShowInformation(QStringLiteral("SKU (") + sku + QStringLiteral(") not found on PO."));
        return;
    }
    FPanel = product.Panel;
    ShowPanel();
    FSerialShown = product.SerialControlled;
    FSerialPanel->setVisible(FSerialShown);
    if (FSerialShown) {
        FMessage->setText(QStringLiteral("Enter the Serial"));
        // A serial number stands for one unit, so the quantity is fixed at 1. Read-only stops
        // typing but not the event filter, so Enter in the field still books.
        FQty->setText(QStringLiteral("1"));
        FQty->setReadOnly(true);
        FocusScan(FSerial);
    } else {
        FMessage->setText(QStringLiteral("Enter the Quantity"));
        // The lock may be left over from a serial-controlled SKU that was scanned but not booked.
        // Its "1" then stays in the field, but selected, so typing replaces it.
        FQty->setReadOnly(false);
        FocusScan(FQty);
    }
}

void TfrmProcessIntakeTouch::QtyStep()
{
    // An empty refusal means the text is acceptable as a quantity; otherwise the text is the
    // message, and nothing is booked or cleared.
    if (const QString refusal = TCReceiveHU::QtyRefusal(FQty->text()); !refusal.isEmpty()) {
        ShowInformation(refusal);
        return;
    }
    ReceiveScannedItem();
    // Has to follow the booking, which reads the same fields. It also moves the focus from the
    // bin, where ShowDeliveryProgress put it, back to the SKU, and the message below replaces the
    // one asking for a bin.
    ClearScannedItem();
    FMessage->setText(QStringLiteral("Enter the specify another item or change the HU"));
}

// Hands the texts to the service just as they stand in the fields, without trimming or converting
// them, and gives back whether the item was booked.
bool TfrmProcessIntakeTouch::ReceiveScannedItem()
{
    TTouchScan scan;
    scan.BinNo = FBin->text();
    scan.PalletNo = FPallet->text();
    scan.HUNo = FHU->text();
    scan.SKUNo = FSKU->text();
    scan.Serial = FSerial->text();
    scan.Qty = FQty->text();
    // Tells the service whether the serial field was in use, since text can remain in the field
    // after it was hidden by another SKU.
    scan.SerialShown = FSerialShown;
    TCProcessIntakeTouch service(*gCore, *FWork);
    // The service object is new for each booking and knows no delivery until it is told.
    service.DeliveryID = DeliveryID;
    bool booked = false;
    try {
        booked = service.ReceiveScannedItem(scan);
    } catch (const std::exception &e) {
        // The exception is caught here rather than left to the caller's ShowErrorsOf, because the
        // transaction has to be rolled back first.
        RollbackQuietly(*FWork);
        ShowError(ExceptionText(e));
        return false;
    }
    // Only a booking changes the totals, so a refusal without an exception skips the rereading.
    if (booked)
        ShowDeliveryProgress();
    return booked;
}

// Prints labels for the product in FPanel, which SKUStep fills and ClearScannedItem resets, so the
// outcome depends on the point in the scan at which the button is pressed. The keypad is given a
// maximum of 1000, and a count below 1 ends here without a question.
void TfrmProcessIntakeTouch::btnPrintSKULabelClick()
{
    int count = 0;
    if (!OnKeypad || !OnKeypad(QStringLiteral("Enter the number of labels required."), 1000, count) || count < 1)
        return;
    if (!Confirm(QStringLiteral("Print ") + FormatThousands(qint64(count)) + QStringLiteral(" SKU labels?")))
        return;
    const int spooled = TCProcessIntakeTouch(*gCore, *FWork).PrintSKULabels(FPanel, count);
    // Reports the number the service gives back, not the number asked for.
    ShowInformation(FormatThousands(qint64(spooled)) + QStringLiteral(" label(s) sent to the printer."));
}

void TfrmProcessIntakeTouch::btnAcceptDeliveryClick()
{
    TCProcessIntakeTouch service(*gCore, *FWork);
    // The weight check has to be handed over before Accept runs, since the service is created anew
    // and has no dialog of its own set by this form.
    service.OnCheckWeights = OnCheckWeights;
    if (!service.Accept(DeliveryID))
        return;
    // The accepted delivery is shown again before the chooser opens, so if the operator cancels
    // the choice, the screen holds its state after acceptance.
    ShowDeliveryProgress();
    btnChooseDeliveryClick();
}
