/*
 * Lays out one receiving screen on a host widget and leads the operator through bin, pallet, item,
 * weight and quantity, in the order that the mode sets. Enter in a field runs that field's step,
 * which checks the text and then moves the focus or calls the next step itself; the last step of
 * the mode books the unit through TCReceiveHU. That object holds the counters and last values, and
 * ShowPanels copies them into the labels, so the labels carry no state of their own. Open has to
 * run before the first step, because it hands over the delivery, the order and the flags the
 * checks work with.
 */
#include "receiving/receipt/uReceiveHUForm.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/util/uScale.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "receiving/receipt/ufrmDeliveryProducts.h"

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace receivehuform_detail {

// The owner becomes the Qt parent and so deletes the field; the object name makes it findable from
// outside the form.
QLineEdit *MakeEdit(QWidget *owner, const char *name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QPushButton *MakeButton(QWidget *owner, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, owner);
    button->setObjectName(QLatin1String(name));
    // In a dialog Qt lets Enter press an auto-default button. Enter belongs to the entry steps
    // here, so the buttons must not react to it.
    button->setAutoDefault(false);
    return button;
}

QLabel *MakeValue(QWidget *owner, const char *name, const QString &text)
{
    auto *label = new QLabel(text, owner);
    label->setObjectName(QLatin1String(name));
    // The values change with every unit and the prompt with every step; their length
    // must not widen the screen under the operator's mouse.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace receivehuform_detail

using namespace receivehuform_detail;

// Builds the widgets for both modes and connects them, but loads nothing. The mode changes the
// rows of the entry column, the extra button of the item screen and the enabling of "Get item";
// the rest is common.
TReceiveHUForm::TReceiveHUForm(QWidget *host, TReceiveMode mode) : QObject(host), FHost(host), FMode(mode)
{
    // FWork keeps a reference to this query, so the query is created first and has to live as long
    // as FWork does.
    FQuery = std::make_unique<TPgQuery>(&dmMain->dbMain(), nullptr);
    FQuery->setObjectName(QStringLiteral("qryWrite"));
    FWork = std::make_unique<TCReceiveHU>(*gCore, *FQuery, mode);
    // The work object knows no dialog; it calls back here when SelectDeliveryItem needs a choice,
    // and the picker opens over the host.
    FWork->OnPickItem = [this](int poid, TDeliveryProduct &picked) {
        return TfrmDeliveryProducts::Pick(FHost, poid, picked);
    };

    edtTargetBin = MakeEdit(host, "edtTargetBin");
    edtTargetPallet = MakeEdit(host, "edtTargetPallet");
    edtItem = MakeEdit(host, "edtItem");
    edtItem->setReadOnly(true); // filled from the picker only
    edtWeight = MakeEdit(host, "edtWeight");
    edtQty = MakeEdit(host, "edtQty");
    btnGetItem = MakeButton(host, "btnGetItem", QStringLiteral("Get item"));
    btnGetWeight = MakeButton(host, "btnGetWeight", QStringLiteral("Get weight"));
    btnCompletePallet = MakeButton(host, "btnCompletePallet", QStringLiteral("Complete pallet"));
    btnClose = MakeButton(host, "btnClose", QStringLiteral("Close"));
    if (mode == TReceiveMode::ByItem)
        btnAcceptDelivery = MakeButton(host, "btnAcceptDelivery", QStringLiteral("Accept delivery"));
    chkCombineHUs = new QCheckBox(QStringLiteral("Combine HUs on pallet"), host);
    chkCombineHUs->setObjectName(QStringLiteral("chkCombineHUs"));
    lblPrompt = MakeValue(host, "lblPrompt", QString());
    // The prompt is set 1.4 times larger than the normal font, so 10 points become 14. The fixed
    // height below is measured with this enlarged font and would be too small with the label's old
    // one.
    QFont big = lblPrompt->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    lblPrompt->setFont(big);
    lblPrompt->setWordWrap(true);
    // Room for the longest prompt wrapped, so a prompt that wraps does not move the
    // buttons below it.
    lblPrompt->setFixedHeight(3 * QFontMetrics(big).lineSpacing());
    lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The entry column in the screen's tab order.
    auto *entry = new QGridLayout;
    // Puts caption, field and optional button in columns 0 to 2 of a row. The row settles only
    // where a field stands; the keyboard order comes from TabOrder, so a change of the sequence
    // has to be made in both places.
    auto add = [&](int row, const QString &caption, QLineEdit *edit, QPushButton *button) {
        entry->addWidget(new QLabel(caption, host), row, 0);
        entry->addWidget(edit, row, 1);
        if (button)
            entry->addWidget(button, row, 2);
    };
    if (mode == TReceiveMode::ByPallet) {
        add(0, QStringLiteral("Target Bin"), edtTargetBin, nullptr);
        add(1, QStringLiteral("Target Pallet"), edtTargetPallet, nullptr);
        add(2, QStringLiteral("Item"), edtItem, btnGetItem);
        add(3, QStringLiteral("Weight"), edtWeight, btnGetWeight);
        add(4, QStringLiteral("Qty"), edtQty, nullptr);
    } else {
        add(0, QStringLiteral("Item"), edtItem, btnGetItem);
        add(1, QStringLiteral("Weight"), edtWeight, btnGetWeight);
        add(2, QStringLiteral("Qty"), edtQty, nullptr);
        add(3, QStringLiteral("Target Pallet"), edtTargetPallet, nullptr);
        add(4, QStringLiteral("Target Bin"), edtTargetBin, nullptr);
    }
    // Chains neighbours pair by pair: by pallet that is bin to pallet, pallet to item, item to
    // weight, weight to quantity. The buttons are not part of this chain.
    QList<QLineEdit *> order = TabOrder();
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Row 5 is the first one free below the five entry rows, 0 to 4, in both modes.
    entry->addWidget(chkCombineHUs, 5, 1);
    auto *entryColumn = new QVBoxLayout;
    entryColumn->addLayout(entry);
    entryColumn->addWidget(lblPrompt);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnCompletePallet);
    // Only the item screen has created this button.
    if (btnAcceptDelivery)
        buttons->addWidget(btnAcceptDelivery);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    entryColumn->addLayout(buttons);
    entryColumn->addStretch(1);

    // Product panel.
    auto *product = new QWidget(host);
    auto *productForm = new QFormLayout(product);
    // Ties a label to a member of TReceiveProductPanel through a pointer to member. ShowPanels
    // walks the list of these pairs, so a further product field needs just one more call here and
    // no change there.
    auto productRow = [&](const char *name, const QString &caption, QString TReceiveProductPanel::*field) {
        QLabel *value = MakeValue(product, name, QStringLiteral("..."));
        productForm->addRow(caption, value);
        FProductLabels.append({value, field});
    };
    productRow("lblGroup", QStringLiteral("Group"), &TReceiveProductPanel::GroupNo);
    productRow("lblDepartment", QStringLiteral("Department"), &TReceiveProductPanel::DepartmentNo);
    productRow("lblType", QStringLiteral("Type"), &TReceiveProductPanel::TypeNo);
    productRow("lblSKU", QStringLiteral("SKU"), &TReceiveProductPanel::SKUNo);
    productRow("lblStyle", QStringLiteral("Style"), &TReceiveProductPanel::StyleNo);
    productRow("lblStyleDesc", QStringLiteral("Style description"), &TReceiveProductPanel::StyleDesc);
    productRow("lblSize", QStringLiteral("Size"), &TReceiveProductPanel::SizeCode);
    productRow("lblSizeDesc", QStringLiteral("Size description"), &TReceiveProductPanel::SizeDesc);
    productRow("lblItemAtt1", QStringLiteral("Item att 1"), &TReceiveProductPanel::ItemAtt1);
    productRow("lblItemAtt2", QStringLiteral("Item att 2"), &TReceiveProductPanel::ItemAtt2);
    productRow("lblStorageType", QStringLiteral("Storage type"), &TReceiveProductPanel::StorageTypeCode);
    productRow("lblSeasonCode", QStringLiteral("Season code"), &TReceiveProductPanel::SeasonCode);
    productRow("lblPackQty", QStringLiteral("Pack quantity"), &TReceiveProductPanel::PackQty);

    // Last item and counters.
    auto *last = new QWidget(host);
    auto *lastForm = new QFormLayout(last);
    FLastPallet = MakeValue(last, "lblLastPallet", QStringLiteral("..."));
    FLastSKU = MakeValue(last, "lblLastSKU", QStringLiteral("..."));
    FLastWeight = MakeValue(last, "lblLastWeight", QStringLiteral("0.00 kg"));
    FLastQty = MakeValue(last, "lblLastQty", QStringLiteral("0"));
    lastForm->addRow(QStringLiteral("Pallet"), FLastPallet);
    lastForm->addRow(QStringLiteral("SKU"), FLastSKU);
    lastForm->addRow(QStringLiteral("Weight"), FLastWeight);
    lastForm->addRow(QStringLiteral("Qty"), FLastQty);
    auto *counters = new QWidget(host);
    auto *countersForm = new QVBoxLayout(counters);
    FUnitCount = MakeValue(counters, "lblUnitCount", QStringLiteral("0 HUs"));
    FTotalKg = MakeValue(counters, "lblTotalKg", QStringLiteral("0.00 kg"));
    FTotalUnits = MakeValue(counters, "lblTotalUnits", QStringLiteral("0 units"));
    FPalletCount = MakeValue(counters, "lblPalletCount", QStringLiteral("0 pallets"));
    for (QLabel *label : {FUnitCount, FTotalKg, FTotalUnits, FPalletCount})
        countersForm->addWidget(label);
    countersForm->addStretch(1);

    auto *sideColumn = new QVBoxLayout;
    sideColumn->addWidget(MakeGroupBox(host, "grpLastItem", QStringLiteral("Last item"), last));
    sideColumn->addWidget(MakeGroupBox(host, "grpCounters", QStringLiteral("Pallet"), counters));
    sideColumn->addStretch(1);

    // The pallet's units.
    TDataGrid grid = MakeDataGrid(host, &dmMain->dbMain(), "qryPalletHUs", "grdPalletHUs",
                                  {{QStringLiteral("HUNO"), QStringLiteral("HU"), 100},
                                   {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 110},
                                   {QStringLiteral("HUWEIGHT"), QStringLiteral("Weight"), 70},
                                   {QStringLiteral("UNITQTY"), QStringLiteral("Qty"), 60},
                                   {QStringLiteral("CREATEDATE"), QStringLiteral("Created"), 130}});
    qryPalletHUs = grid.Query;
    grdPalletHUs = grid.Grid;
    ppPalletHUs = MakeGridPopup(grdPalletHUs, "ppPalletHUs", host);
    miReprintHUProductLabel = ppPalletHUs->addAction(QStringLiteral("Reprint HU Product label"));
    miReprintHUProductLabel->setObjectName(QStringLiteral("miReprintHUProductLabel"));
    // Stays off until ShowPalletHUs has loaded at least one unit.
    miReprintHUProductLabel->setEnabled(false);

    auto *top = new QHBoxLayout;
    // The stretch factors 2, 2 and 1 give the entry and product columns about two fifths of the
    // width each and the side column one fifth.
    top->addLayout(entryColumn, 2);
    top->addWidget(MakeGroupBox(host, "grpProduct", QStringLiteral("Product"), product), 2);
    top->addLayout(sideColumn, 1);
    auto *layout = new QVBoxLayout(host);
    layout->addLayout(top);
    layout->addWidget(MakeGroupBox(host, "grpPalletHUs", QStringLiteral(" Pallet HUs "), grdPalletHUs), 1);

    // Routes the keys and focus changes of the five entry fields through eventFilter, which is
    // where the steps are started.
    for (QLineEdit *edit : TabOrder())
        edit->installEventFilter(this);
    connect(btnGetItem, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { GetItemClick(); }); });
    connect(btnGetWeight, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { GetWeightClick(); }); });
    connect(btnCompletePallet, &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { CompletePalletClick(); }); });
    connect(miReprintHUProductLabel, &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { ReprintHUProductLabelClick(); }); });
    // The toggled signal comes from a click and equally from setChecked in code, so the tick that
    // Open sets is also written through SetCombinePallet.
    connect(chkCombineHUs, &QCheckBox::toggled, this, [this](bool on) {
        ShowErrorsOf([this, on] { FWork->SetCombinePallet(on); });
    });
    // An item is checked against its pallet as soon as it is picked, so by pallet the picker stays
    // shut until a pallet is entered. Blanks alone do not count, and clearing the field after a
    // completed pallet disables the button again through the same signal.
    if (mode == TReceiveMode::ByPallet) {
        btnGetItem->setEnabled(false);
        connect(edtTargetPallet, &QLineEdit::textChanged, this,
                [this](const QString &text) { btnGetItem->setEnabled(!text.trimmed().isEmpty()); });
    }
}

// The query works on the connection of dmMain, which this form does not own. A transaction still
// open here would otherwise stay open on that connection after the screen has gone.
TReceiveHUForm::~TReceiveHUForm()
{
    if (FQuery && FQuery->Connection() && FQuery->Connection()->InTransaction())
        RollbackQuietly(*FQuery);
}

// The one source of the step order: the tab chain, the Up key, the event filters and the first
// focus all take it from here.
QList<QLineEdit *> TReceiveHUForm::TabOrder() const
{
    if (FMode == TReceiveMode::ByPallet)
        return {edtTargetBin, edtTargetPallet, edtItem, edtWeight, edtQty};
    return {edtItem, edtWeight, edtQty, edtTargetPallet, edtTargetBin};
}

// Hands the delivery to the work object first, because the combine tick made further down may
// already write to that delivery. The panels are filled from the work object, and the focus ends
// on the first field of the mode.
void TReceiveHUForm::Open(int deliveryID, int poid, bool mixedPallet, bool overReceive, bool combinePallet)
{
    TCReceiveHU &work = *FWork;
    work.DeliveryID = deliveryID;
    work.POID = poid;
    work.MixedPalletAllowed = mixedPallet;
    work.AllowOverReceive = overReceive;
    work.CombinePallet = combinePallet;
    FHost->setWindowTitle((FMode == TReceiveMode::ByPallet ? QStringLiteral("Process Delivery by Pallet - Del ID ")
                                                            : QStringLiteral("Process Delivery by Item - Del ID "))
                          + QString::number(deliveryID));
    SetPrompt(FMode == TReceiveMode::ByPallet ? QStringLiteral("Enter the target bin")
                                              : QStringLiteral("Select an item"));
    ShowPanels();
    // The tick made here is written like any other.
    const bool tick = work.CombineOnOpening(combinePallet);
    // setChecked emits toggled only when the state really changes. A new checkbox is unticked, so
    // a tick of true goes through the signal and is written; a tick of false raises no signal, and
    // the value is then set in memory only.
    if (chkCombineHUs->isChecked() != tick)
        chkCombineHUs->setChecked(tick);
    else
        work.CombinePallet = tick;
    // Disabling stops just the operator; the tick set from code above holds either way.
    chkCombineHUs->setEnabled(work.CombineOverridable());
    FocusOn(TabOrder().first());
}

// Keeps the intended control in FFocused as well, since Qt gives real keyboard focus only while
// the window is active.
void TReceiveHUForm::FocusOn(QWidget *control)
{
    FFocused = control;
    control->setFocus();
}

void TReceiveHUForm::SetPrompt(const QString &text)
{
    lblPrompt->setText(text);
}

// Has to be called after the work object's values change, as nothing refreshes the labels by
// itself. An empty last pallet or SKU is shown as "...".
void TReceiveHUForm::ShowPanels()
{
    const TCReceiveHU &work = *FWork;
    for (const TPanelLabel &entry : std::as_const(FProductLabels))
        entry.Label->setText(work.Panel.*(entry.Field));
    FLastPallet->setText(work.LastPallet.isEmpty() ? QStringLiteral("...") : work.LastPallet);
    FLastSKU->setText(work.LastSKU.isEmpty() ? QStringLiteral("...") : work.LastSKU);
    FLastWeight->setText(work.LastWeightText());
    FLastQty->setText(QString::number(work.LastQty));
    FUnitCount->setText(work.UnitCountText());
    FTotalKg->setText(work.TotalKgText());
    FTotalUnits->setText(work.TotalUnitsText());
    FPalletCount->setText(work.PalletCountText());
}

// Enter on either keyboard block runs the step of the field and is consumed, so it reaches neither
// the field nor a default button. Up goes back one field in TabOrder without running a check.
bool TReceiveHUForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ShowErrorsOf([this, edit] { EnterStep(edit); });
            return true;
        }
        if (key == Qt::Key_Up) {
            const QList<QLineEdit *> order = TabOrder();
            const int at = int(order.indexOf(edit));
            // On the first field the index is 0 and the focus stays, but the key is consumed all
            // the same.
            if (at > 0)
                FocusOn(order[at - 1]);
            return true;
        }
    } else if (edit && event->type() == QEvent::FocusOut && FMode == TReceiveMode::ByPallet
               && (edit == edtTargetBin || edit == edtTargetPallet)) {
        // By pallet, the grid follows the pallet as soon as the operator leaves the bin or pallet
        // field. The event is still passed on below, because the field needs its own focus
        // handling.
        ShowErrorsOf([this] { ShowPalletHUs(); });
    }
    return QObject::eventFilter(watched, event);
}

// The result tells whether the step was accepted; a field without a step gives false.
bool TReceiveHUForm::EnterStep(QLineEdit *edit)
{
    if (edit == edtTargetBin)
        return BinStep();
    if (edit == edtTargetPallet)
        return PalletStep();
    if (edit == edtItem)
        return ItemStep();
    if (edit == edtWeight)
        return WeightStep();
    if (edit == edtQty)
        return QtyStep();
    return false;
}

// The bin is the first step by pallet and the last by item. That is why the same field only moves
// on in one mode and books the unit in the other.
bool TReceiveHUForm::BinStep()
{
    if (edtTargetBin->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("You have to specify a bin number."));
        return false;
    }
    if (FMode == TReceiveMode::ByItem)
        return Receive();
    SetPrompt(QStringLiteral("Enter the pallet number"));
    FocusOn(edtTargetPallet);
    return true;
}

// By pallet this opens the picker, and the result is true even when the operator cancels there. By
// item the SKU is already known, so the pallet is checked against it before a bin is looked up.
bool TReceiveHUForm::PalletStep()
{
    const QString pallet = edtTargetPallet->text().trimmed();
    if (pallet.isEmpty()) {
        ShowInformation(QStringLiteral("You have to specify a pallet number."));
        return false;
    }
    if (FMode == TReceiveMode::ByPallet) {
        PickItemForPallet();
        return true;
    }
    if (!FWork->CheckPalletForItem(pallet, edtItem->text().trimmed()))
        return false;
    FWork->LastPallet = pallet;
    const QString binNo = FWork->PalletBinNo(pallet);
    if (binNo.isEmpty()) {
        SetPrompt(QStringLiteral("Enter the target bin"));
        FocusOn(edtTargetBin);
        return true;
    }
    // The pallet already stands in a bin, so that bin is taken over and BinStep books at once.
    // Enter on the pallet number is then the last key for this unit, and the operator is not asked
    // for a bin.
    edtTargetBin->setText(binNo);
    return BinStep();
}

// Picks an item and then checks it against the entered pallet; only an item that passes reaches
// the item field and leads on to the weight. Both ways out without an item put the focus back on
// the pallet.
void TReceiveHUForm::PickItemForPallet()
{
    const QString pallet = edtTargetPallet->text().trimmed();
    SetPrompt(QStringLiteral("Select an item"));
    QString sku;
    if (!FWork->SelectDeliveryItem(sku)) {
        FocusOn(edtTargetPallet);
        // With no unit on the pallet yet there is nothing to complete, so "Select an item" stays
        // as the prompt.
        if (FWork->UnitCount > 0)
            SetPrompt(QStringLiteral("Complete the pallet or select another item"));
        return;
    }
    // Shown before the check, so the product's details are on screen while CheckPalletForItem puts
    // its question or refusal.
    ShowPanels();
    if (!FWork->CheckPalletForItem(pallet, sku)) {
        // The item refused for this pallet is not left standing for the next receipt.
        FWork->CurrentItemID = -1;
        edtItem->clear();
        FocusOn(edtTargetPallet);
        return;
    }
    edtItem->setText(sku);
    SetPrompt(QStringLiteral("Enter the weight"));
    FocusOn(edtWeight);
}

// The field is read-only but still receives keys; Enter merely confirms the picked item and moves
// on.
bool TReceiveHUForm::ItemStep()
{
    if (edtItem->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("You have to select an item."));
        return false;
    }
    FocusOn(edtWeight);
    return true;
}

bool TReceiveHUForm::WeightStep()
{
    const QString refusal = TCReceiveHU::WeightRefusal(edtWeight->text());
    if (!refusal.isEmpty()) {
        ShowInformation(refusal);
        return false;
    }
    // When the weight passes, the offered quantity is taken and the quantity step runs straight
    // away. With LastQty at 12 the field gets "12", and by pallet the unit is booked by the Enter
    // on the weight alone; by item the focus goes on to the pallet.
    if (FWork->CheckWeightThreshold(edtItem->text().trimmed(), edtWeight->text().trimmed().toDouble())) {
        edtQty->setText(QString::number(FWork->LastQty));
        return QtyStep();
    }
    SetPrompt(QStringLiteral("Enter the HU quantity"));
    FocusOn(edtQty);
    return true;
}

// By item the quantity is only checked, since pallet and bin are still to come. By pallet it is
// the last entry and books the unit.
bool TReceiveHUForm::QtyStep()
{
    const QString refusal = TCReceiveHU::QtyRefusal(edtQty->text());
    if (!refusal.isEmpty()) {
        ShowInformation(refusal);
        return false;
    }
    if (FMode == TReceiveMode::ByItem) {
        SetPrompt(QStringLiteral("Enter the pallet number"));
        FocusOn(edtTargetPallet);
        return true;
    }
    // The result is kept because the fields are cleared whether or not the unit was booked. After
    // a refusal by pallet, weight and quantity have to be entered again, while bin, pallet and
    // item stay for the next unit.
    const bool received = Receive();
    edtWeight->clear();
    edtQty->clear();
    FocusOn(edtWeight);
    SetPrompt(QStringLiteral("Enter the weight, select another item or complete the pallet"));
    return received;
}

// Books the unit from the five field texts and refreshes the screen. False means that no unit was
// booked: either a refusal was raised, or the operator declined a question in ReceiveHU.
bool TReceiveHUForm::Receive()
{
    TReceiveHUEntry entry;
    entry.BinNo = edtTargetBin->text();
    entry.PalletNo = edtTargetPallet->text();
    entry.Item = edtItem->text();
    entry.Weight = edtWeight->text();
    entry.Qty = edtQty->text();
    bool received = false;
    try {
        received = FWork->ReceiveHU(entry);
    } catch (const std::exception &e) {
        // Rolled back before the message opens, so no transaction stays open while the dialog
        // waits for the operator.
        RollbackQuietly(*FQuery);
        ShowError(ExceptionText(e));
        return false;
    }
    if (!received)
        return false;
    if (FWork->LabelPrinted)
        SetPrompt(QStringLiteral("HU labels printed"));
    ShowPanels();
    // The unit is committed by now, so reloading the grid is handled apart from the steps that
    // follow. A label error also leads to true, as it does not undo the receipt.
    ShowErrorsOf([this] { ShowPalletHUs(); });
    if (!FWork->LabelError.isEmpty())
        ShowError(FWork->LabelError);
    // By pallet QtyStep does this clearing itself, for refused units too. By item it happens only
    // after a booked unit, so a refused entry stays in the fields to be corrected.
    if (FMode == TReceiveMode::ByItem) {
        edtWeight->clear();
        edtQty->clear();
        FocusOn(edtWeight);
        SetPrompt(QStringLiteral("Enter the weight, select another item or complete the pallet"));
    }
    return true;
}

// By pallet the button takes the same path as Enter in the pallet field. By item it picks without
// a pallet check, which follows later in PalletStep when the pallet is known.
void TReceiveHUForm::GetItemClick()
{
    if (FMode == TReceiveMode::ByPallet) {
        PalletStep();
        return;
    }
    SetPrompt(QStringLiteral("Select an item"));
    QString sku;
    if (!FWork->SelectDeliveryItem(sku)) {
        FocusOn(edtTargetPallet);
        if (FWork->UnitCount > 0)
            SetPrompt(QStringLiteral("Complete the pallet or select another item"));
        return;
    }
    // Must be compared before the field is overwritten in the next line. With "A100" in the field,
    // picking "A200" gives true and picking "A100" again gives false; a first pick into the empty
    // field counts as a change.
    FWork->SKUChanged = sku != edtItem->text().trimmed();
    edtItem->setText(sku);
    ShowPanels();
    FocusOn(edtWeight);
    SetPrompt(QStringLiteral("Enter the weight"));
}

// Only fills the weight field. The checks and the next step still wait for Enter there, so the
// operator sees the reading first.
void TReceiveHUForm::GetWeightClick()
{
    if (FScaleBusy)
        return;
    FScaleBusy = true;
    TScale scale;
    scale.Host = ScaleHost;
    // A port of 0 means that none was set, and the scale object keeps its own default.
    if (ScalePort)
        scale.Port = ScalePort;
    const bool weighed = scale.GetWeight();
    FScaleBusy = false;
    // A failed reading empties the field, so an earlier weight cannot be taken for the new unit.
    if (weighed)
        edtWeight->setText(QString::number(scale.Weight));
    else
        edtWeight->clear();
}

// Expects the work object to have been reset by CompletePallet, since the panels are redrawn from
// it. The target bin is left alone on purpose of the caller, which continues with it by pallet.
void TReceiveHUForm::ClearForNextPallet()
{
    ShowPanels();
    edtTargetPallet->clear();
    edtItem->clear();
    edtWeight->clear();
    edtQty->clear();
    qryPalletHUs->Close();
    miReprintHUProductLabel->setEnabled(false);
}

void TReceiveHUForm::CompletePalletClick()
{
    const QString pallet = edtTargetPallet->text().trimmed();
    if (pallet.isEmpty()) {
        // By item an empty pallet is raised as an error for the click handler to show; by pallet
        // the click simply does nothing.
        if (FMode == TReceiveMode::ByItem)
            throw Exception(QStringLiteral("Target pallet is empty."));
        return;
    }
    const TCompletePalletOutcome outcome = FWork->CompletePallet(pallet);
    // A refusal leaves before anything is cleared, so the entries match the state that the work
    // object has kept.
    if (!outcome.Completed) {
        ShowInformation(outcome.Refusal);
        return;
    }
    if (outcome.LabelPrinted)
        SetPrompt(QStringLiteral("HU labels printed"));
    if (!outcome.LabelError.isEmpty())
        ShowError(outcome.LabelError);
    ClearForNextPallet();
    if (FMode == TReceiveMode::ByPallet) {
        // The bin is still filled from the last pallet. If it holds a value, BinStep accepts it
        // and asks for the next pallet number at once; if not, the operator starts with the bin.
        if (edtTargetBin->text().trimmed().isEmpty()) {
            SetPrompt(QStringLiteral("Enter the target bin"));
            FocusOn(edtTargetBin);
        } else {
            FocusOn(edtTargetBin);
            BinStep();
        }
    } else {
        FocusOn(edtItem);
    }
    // Shown last, because the pallet is completed even when combining failed, and the screen is
    // then already set up for the next one.
    if (!outcome.CombineError.isEmpty())
        ShowInformation(outcome.CombineError);
}

// Lists the units that this delivery has on the pallet; units of another delivery on the same
// pallet do not appear. The quantity is summed over a unit's lines, so lines of 5 and 7 show 12,
// while the SKU comes from the line with the lowest HULINEID. A unit without lines is still
// listed, with both columns empty.
void TReceiveHUForm::ShowPalletHUs()
{
    const QString pallet = edtTargetPallet->text().trimmed();
    if (pallet.isEmpty()) {
        qryPalletHUs->Close();
        miReprintHUProductLabel->setEnabled(false);
        return;
    }
    RunSQL(*qryPalletHUs,
           QStringLiteral("Select h.HUID, h.HUNO, h.HUWEIGHT, h.CREATEDATE, "
                          "(Select sum(l.UNITQTY) From HULINE l Where l.HUID = h.HUID) as UNITQTY, "
                          "(Select p.SKUNO From HULINE l join ITEMS i on i.ITEMID = l.ITEMID "
                          "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID Where l.HUID = h.HUID "
                          "Order by l.HULINEID Limit 1) as SKUNO "
                          "From HUHEADER h Where h.DELIVERYID = :DELIVERYID and h.PALLETNO = :PALLETNO "
                          "Order by h.HUID"),
           {{QStringLiteral("DELIVERYID"), FWork->DeliveryID}, {QStringLiteral("PALLETNO"), pallet}});
    miReprintHUProductLabel->setEnabled(!qryPalletHUs->IsEmpty());
}

void TReceiveHUForm::ReprintHUProductLabelClick()
{
    if (!qryPalletHUs->Active() || qryPalletHUs->IsEmpty())
        return;
    // Reads from the query's current row, which is the unit selected in the grid.
    const QString huNo = qryPalletHUs->FieldByName("HUNO").AsString();
    try {
        if (FWork->PrintHULabel(huNo))
            SetPrompt(QStringLiteral("HU labels printed"));
    } catch (const std::exception &e) {
        // As in Receive, the transaction is ended before the message waits for the operator.
        RollbackQuietly(*FQuery);
        ShowError(ExceptionText(e));
    }
}
