/*
 * Runs a touch station that splits units out of a source HU into a destination HU and moves whole
 * HUs to another bin. The operator works along a chain of fields: building, area and bin, then
 * source HU, SKU, a serial where needed and the destination HU. Enter in a scan edit runs that
 * edit's step, which checks the input and moves the focus on. Between steps the chosen item, its
 * order and the unit count wait in FItemID, FOrderID and FIncrement until CommitSplit passes them
 * to TCSplittingStation in a transaction. The location must come first, because entering a source
 * HU moves it to the station's bin.
 */
#include "receiving/touch/ufrmSplittingStation.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "receiving/touch/ufrmTouchDialogs.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace splitstationform_detail {

// Stands for an empty value, both before an item is chosen and where the chosen item leaves a
// field blank.
const QString SplitNoLabelText = QStringLiteral("...");

// The item labels: object name and caption.
const std::pair<const char *, const char *> SplitItemLabels[] = {
    {"lblSKUNo", "SKU"},          {"lblStyleNo", "Style"},      {"lblStyleDesc", "Style desc"},
    {"lblGroupNo", "Group"},      {"lblDepartmentNo", "Dept"},  {"lblTypeNo", "Type"},
    {"lblSizeCode", "Size code"}, {"lblSizeDesc", "Size desc"}, {"lblItemAtt1", "ITEMATT1"},
    {"lblItemAtt2", "ITEMATT2"},
};

// The owner becomes the Qt parent, which deletes the edit; the caller still has to lay it out and
// connect it.
QLineEdit *SplitScanEdit(QWidget *owner, const char *name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(30);
    return edit;
}

// A selected row is not enough: a row whose value is 0 or less counts as not chosen, just like an
// index of -1.
bool SplitBoxChosen(TJHComboBox *box)
{
    return box->currentIndex() >= 0 && box->ActualInt() > 0;
}

} // namespace splitstationform_detail

namespace splitform = splitstationform_detail;

TfrmSplittingStation::TfrmSplittingStation(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmSplittingStation"));
    setWindowTitle(QStringLiteral("Splitting Station"));
    // The query, the controls and the connections are made only once this check has passed.
    if (!Opened())
        return;
    // The larger size is set on the form first, so the fonts copied from FMessage and
    // FIncrementLabel below start from it. With a 9 point form font the form gets 11 and the
    // increment label 17.
    QFont big = font();
    big.setPointSize(big.pointSize() + 2);
    setFont(big);
    TPgConnection *db = &dmMain->dbMain();
    // Lent to TCSplittingStation for the lookups of the steps. The split and the HU move each use
    // a local query with its own transaction instead.
    FWork = new TPgQuery(db, this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    // Where the station stands.
    auto *location = new QGroupBox(QStringLiteral("Current location"), this);
    location->setObjectName(QStringLiteral("gbLocation"));
    auto *locationRow = new QHBoxLayout(location);
    // Appends a caption and its box to the location row, so the order of the calls is the order on
    // the screen; the equal stretch shares the width between the boxes.
    auto combo = [&](const char *name, const QString &caption) {
        auto *box = new TJHComboBox(location);
        box->setObjectName(QLatin1String(name));
        box->setMinimumWidth(180);
        locationRow->addWidget(new QLabel(caption, location));
        locationRow->addWidget(box, 1);
        return box;
    };
    FBuilding = combo("cmbBuilding", QStringLiteral("Building"));
    FArea = combo("cmbArea", QStringLiteral("Area"));
    FBin = combo("cmbBin", QStringLiteral("Bin"));

    FMessage = new QLabel(QStringLiteral("Please select your current area and bin"), this);
    FMessage->setObjectName(QStringLiteral("lblMessage"));
    FMessage->setStyleSheet(QStringLiteral("QLabel { background: #ffffc0; color: #000080; padding: 6px; }"));
    QFont bold = FMessage->font();
    bold.setBold(true);
    FMessage->setFont(bold);

    // The split: source HU, item, destination HU.
    auto *split = new QGroupBox(QStringLiteral("Split"), this);
    split->setObjectName(QStringLiteral("gbSplit"));
    // A fixed width keeps the grid still while the item labels fill and empty.
    split->setFixedWidth(420);
    auto *splitForm = new QFormLayout(split);
    FSourceHU = splitform::SplitScanEdit(split, "edtSourceHU");
    FSKU = splitform::SplitScanEdit(split, "edtSKU");
    FSerial = splitform::SplitScanEdit(split, "edtSerial");
    FDestHU = splitform::SplitScanEdit(split, "edtDestinationHU");
    splitForm->addRow(QStringLiteral("Source HU"), FSourceHU);
    splitForm->addRow(QStringLiteral("SKU"), FSKU);
    // Caption and edit sit in one panel so that a single hide or show covers both. Whether this
    // panel is hidden also tells SelectSourceItem if it should search by serial.
    FSerialPanel = new QWidget(split);
    FSerialPanel->setObjectName(QStringLiteral("pnlSerial"));
    auto *serialRow = new QHBoxLayout(FSerialPanel);
    serialRow->setContentsMargins(0, 0, 0, 0);
    serialRow->addWidget(new QLabel(QStringLiteral("Serial"), FSerialPanel));
    // Adding the edit to this layout makes FSerialPanel its parent in place of the group box, so
    // PreviousField can tell from parentWidget() that the edit is out of use.
    serialRow->addWidget(FSerial, 1);
    splitForm->addRow(FSerialPanel);

    auto *itemBox = new QWidget(split);
    itemBox->setObjectName(QStringLiteral("pnlItem"));
    auto *itemGrid = new QGridLayout(itemBox);
    itemGrid->setContentsMargins(0, 0, 0, 0);
    int at = 0;
    for (const auto &[name, caption] : splitform::SplitItemLabels) {
        auto *value = new QLabel(splitform::SplitNoLabelText, itemBox);
        value->setObjectName(QLatin1String(name));
        auto *title = new QLabel(QLatin1String(caption), itemBox);
        // The attribute captions are the site's own words for them.
        if (QLatin1String(caption).startsWith(QLatin1String("ITEMATT")))
            title->setProperty("HelpContext", 1);
        // Two items share a grid row, each taking a title column and a value column. The fourth
        // label has at = 3: row 1, title in column 2, value in column 3.
        itemGrid->addWidget(title, at / 2, (at % 2) * 2);
        itemGrid->addWidget(value, at / 2, (at % 2) * 2 + 1);
        // Keyed by object name, the same key ShowSourceItem uses to find the label for a value.
        FItemLabels.insert(QLatin1String(name), value);
        ++at;
    }
    splitForm->addRow(itemBox);

    // Hidden until an item with an order is chosen; ShowSourceItem fills it and the current HU
    // panel below.
    FOrderPanel = new QWidget(split);
    FOrderPanel->setObjectName(QStringLiteral("pnlOrder"));
    auto *orderRow = new QHBoxLayout(FOrderPanel);
    orderRow->setContentsMargins(0, 0, 0, 0);
    orderRow->addWidget(new QLabel(QStringLiteral("Order"), FOrderPanel));
    FOrderNo = new QLabel(FOrderPanel);
    FOrderNo->setObjectName(QStringLiteral("lblOrderNo"));
    orderRow->addWidget(FOrderNo, 1);
    splitForm->addRow(FOrderPanel);
    FCurrentHUPanel = new QWidget(split);
    FCurrentHUPanel->setObjectName(QStringLiteral("pnlCurrentHU"));
    auto *currentRow = new QHBoxLayout(FCurrentHUPanel);
    currentRow->setContentsMargins(0, 0, 0, 0);
    currentRow->addWidget(new QLabel(QStringLiteral("Current HU"), FCurrentHUPanel));
    FCurrentHU = new QLabel(FCurrentHUPanel);
    FCurrentHU->setObjectName(QStringLiteral("lblCurrentHU"));
    currentRow->addWidget(FCurrentHU, 1);
    splitForm->addRow(FCurrentHUPanel);

    // A plain label acting as a button: it has no clicked signal, so eventFilter turns a mouse
    // release on it into IncrementClick. Its enabled state holds whether the count may be changed.
    FIncrementLabel = new QLabel(split);
    FIncrementLabel->setObjectName(QStringLiteral("lblIncrement"));
    FIncrementLabel->setAlignment(Qt::AlignCenter);
    FIncrementLabel->setMinimumSize(120, 56);
    FIncrementLabel->setFrameShape(QFrame::Box);
    FIncrementLabel->setCursor(Qt::PointingHandCursor);
    QFont large = FIncrementLabel->font();
    large.setPointSize(large.pointSize() + 6);
    large.setBold(true);
    FIncrementLabel->setFont(large);
    splitForm->addRow(QStringLiteral("Units"), FIncrementLabel);
    splitForm->addRow(QStringLiteral("Destination HU"), FDestHU);
    FCommit = new QPushButton(QStringLiteral("Commit"), split);
    FCommit->setObjectName(QStringLiteral("btnCommit"));
    FCommit->setMinimumHeight(56);
    // Without focus of its own, the button leaves the cursor in the scan edit when tapped, so
    // after a refused split the next scan still lands in the same field.
    FCommit->setFocusPolicy(Qt::NoFocus);
    splitForm->addRow(FCommit);

    const TDataGrid outstanding = MakeDataGrid(this, db, "qryOutstanding", "grdOutstanding",
                                               {{QStringLiteral("ORDERNO"), QStringLiteral("Order"), 90},
                                                {QStringLiteral("CLIENTNO"), QStringLiteral("Client"), 70},
                                                {QStringLiteral("CUSTOMERNO"), QStringLiteral("Customer"), 100},
                                                {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 110},
                                                {QStringLiteral("STYLENO"), QStringLiteral("Style"), 80},
                                                {QStringLiteral("ITEMATT1"), QStringLiteral("ITEMATT1"), 70},
                                                {QStringLiteral("ITEMATT2"), QStringLiteral("ITEMATT2"), 70},
                                                {QStringLiteral("UNITQTY"), QStringLiteral("Unit QTY"), 70},
                                                {QStringLiteral("ITEMATT3"), QStringLiteral("ITEMATT3"), 70},
                                                {QStringLiteral("STYLEDESC"), QStringLiteral("Style description"), 140},
                                                {QStringLiteral("COLOURCODE"), QStringLiteral("Colour"), 60},
                                                {QStringLiteral("SIZECODE"), QStringLiteral("Size"), 50}});
    // Stays without a source HU's rows until ShowSourceHUDetails runs it for the scanned number.
    FOutstanding = outstanding.Query;
    FOutstandingGrid = outstanding.Grid;
    for (const char *hidden : {"ITEMATT3", "STYLEDESC", "COLOURCODE", "SIZECODE"})
        FOutstandingGrid->FindColumn(QLatin1String(hidden))->SetVisible(false);

    // Moving a full or completed HU on.
    auto *move = new QGroupBox(QStringLiteral("Move Full/Completed HUs"), this);
    move->setObjectName(QStringLiteral("gbMoveHU"));
    auto *moveRow = new QHBoxLayout(move);
    FMoveHU = splitform::SplitScanEdit(move, "edtMoveHU");
    FMoveBin = splitform::SplitScanEdit(move, "edtMoveBin");
    FMove = new QPushButton(QStringLiteral("Move"), move);
    FMove->setObjectName(QStringLiteral("btnMove"));
    FMove->setMinimumHeight(48);
    FMove->setFocusPolicy(Qt::NoFocus);
    moveRow->addWidget(new QLabel(QStringLiteral("HU"), move));
    moveRow->addWidget(FMoveHU, 1);
    moveRow->addWidget(new QLabel(QStringLiteral("Destination bin"), move));
    moveRow->addWidget(FMoveBin, 1);
    moveRow->addWidget(FMove);

    auto *body = new QHBoxLayout;
    body->addWidget(split);
    body->addWidget(MakeGroupBox(this, "gbOutstanding", QStringLiteral("Outstanding"), FOutstandingGrid), 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(location);
    layout->addWidget(FMessage);
    layout->addLayout(body, 1);
    layout->addWidget(move);
    resize(1100, 720);

    // Being in this map is also what makes eventFilter show a hint when a field gets the focus;
    // ShowHint adds the trailing dots.
    FHints = {{FBuilding, QStringLiteral("Select your current building")},
              {FArea, QStringLiteral("Select your current area")},
              {FBin, QStringLiteral("Select your current bin")},
              {FSourceHU, QStringLiteral("Scan the source HU")},
              {FSKU, QStringLiteral("Scan a item in the HU")},
              {FSerial, QStringLiteral("Scan a item in the HU")},
              {FDestHU, QStringLiteral("Scan the destination HU for this item")},
              {FMoveHU, QStringLiteral("Scan the HU to be moved")},
              {FMoveBin, QStringLiteral("Scan the Bin where the above HU needs to be moved to")}};
    // The working order of the station, which PreviousField walks backwards for the Up key. Only
    // the fields in this list get the event filter, so a new scan edit belongs here as well as in
    // FHints.
    FFieldOrder = {FBuilding, FArea, FBin, FSourceHU, FSKU, FSerial, FDestHU, FMoveHU, FMoveBin};
    for (QWidget *field : FFieldOrder)
        field->installEventFilter(this);
    FIncrementLabel->installEventFilter(this);

    // The bins listed belong to an area of the former building, so they are cleared before the
    // areas are refilled. Otherwise Location() could pair the new building with an old bin.
    connect(FBuilding, &TJHComboBox::changed, this, [this] {
        ShowErrorsOf([this] {
            FBin->Clear();
            gCore->FillAreasOfBuildingCombo(FArea, FBuilding, false, false);
        });
    });
    connect(FArea, &TJHComboBox::changed, this,
            [this] { ShowErrorsOf([this] { gCore->FillBinsOfAreaCombo(FBin, FArea, false, false); }); });
    // A source HU is moved to the station's bin when it is entered, so a change of bin asks for a
    // fresh scan.
    connect(FBin, &TJHComboBox::changed, this, [this] {
        FSourceHU->clear();
        FocusField(FSourceHU);
    });
    connect(FSourceHU, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { SourceHUEnter(); }); });
    connect(FSKU, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { SKUEnter(); }); });
    connect(FSerial, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { SerialEnter(); }); });
    connect(FDestHU, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { DestinationHUEnter(); }); });
    // This step only checks text and moves the focus, so it goes without the ShowErrorsOf wrapper
    // the other steps have.
    connect(FMoveHU, &QLineEdit::returnPressed, this, [this] { MoveHUEnter(); });
    connect(FMoveBin, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { MoveBinEnter(); }); });
    connect(FCommit, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { CommitSplit(); }); });
    connect(FMove, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { CommitHUMove(); }); });

    // The same count and hidden panels that ResetToSKU restores, but without its move of the focus
    // to the SKU edit.
    SetIncrement(1, true);
    FSerialPanel->hide();
    FOrderPanel->hide();
    FCurrentHUPanel->hide();
}

void TfrmSplittingStation::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { gCore->FillBuildings(FBuilding, false); });
    // If filling the list already leaves a building chosen, the focus stays where it is.
    if (!splitform::SplitBoxChosen(FBuilding))
        FBuilding->setFocus();
    // Written last because focusing the building box may already have replaced the message with
    // that box's hint.
    FMessage->setText(QStringLiteral("Please select your current area and bin"));
}

// An unknown name gives a null pointer, and ShowSourceItem uses the result unchecked, so the names
// there must match SplitItemLabels.
QLabel *TfrmSplittingStation::ItemLabel(const char *name) const
{
    return FItemLabels.value(QLatin1String(name));
}

// A box without a selected row gives 0. Nothing is refused here; steps that need a complete
// location call CheckCurrentLocation first.
TSplitStationLocation TfrmSplittingStation::Location() const
{
    TSplitStationLocation location;
    location.BuildingID = FBuilding->currentIndex() >= 0 ? FBuilding->ActualInt() : 0;
    location.AreaID = FArea->currentIndex() >= 0 ? FArea->ActualInt() : 0;
    location.BinID = FBin->currentIndex() >= 0 ? FBin->ActualInt() : 0;
    return location;
}

// Serves three purposes: hints on focus, Up to go back a field, and taps on the increment label.
// Focus events are passed on after the hint, because the widget still needs them; the other two
// are consumed.
bool TfrmSplittingStation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto *field = qobject_cast<QWidget *>(watched); field && FHints.contains(field))
            ShowHint(field);
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *edit = qobject_cast<QLineEdit *>(watched);
        // Only line edits are caught, so Up in a combo box still changes its selection, and an Up
        // with a modifier keeps its usual handling.
        if (edit && key->key() == Qt::Key_Up && key->modifiers() == Qt::NoModifier) {
            if (QWidget *previous = PreviousField(edit))
                FocusField(previous);
            // Consumed even when there is no earlier field to go to.
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == FIncrementLabel) {
        ShowErrorsOf([this] { IncrementClick(); });
        return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmSplittingStation::ShowHint(QWidget *field)
{
    FMessage->setText(FHints.value(field) + QStringLiteral("..."));
}

void TfrmSplittingStation::FocusField(QWidget *field)
{
    field->setFocus();
    // An inactive window gets no focus event; the hint follows the step all the same.
    ShowHint(field);
}

// Goes back from the given field to the nearest one in use. From the destination HU at index 6 it
// skips the serial at 5 while the serial panel is hidden and returns the SKU at 4. A field that is
// not in the list has index -1, so the loop never starts and the result is null.
QWidget *TfrmSplittingStation::PreviousField(QWidget *field) const
{
    for (int i = int(FFieldOrder.indexOf(field)) - 1; i >= 0; --i) {
        QWidget *candidate = FFieldOrder[i];
        // isHidden() reports only a widget's own hidden state, so an edit in a hidden panel is
        // recognised by asking its parent too.
        if (candidate->isEnabled() && !candidate->isHidden() && !candidate->parentWidget()->isHidden())
            return candidate;
    }
    return nullptr;
}

// Checks building, area and bin in that order and stops at the first one missing, which gets the
// focus. With messages off, the focus and the hint are the only signs of a failure.
bool TfrmSplittingStation::CheckCurrentLocation(bool messages)
{
    const std::pair<TJHComboBox *, const char *> parts[] = {
        {FBuilding, "You have to specify your current building."},
        {FArea, "You have to specify your current area."},
        {FBin, "You have to specify your current bin."},
    };
    for (const auto &[box, text] : parts) {
        if (splitform::SplitBoxChosen(box))
            continue;
        FocusField(box);
        if (messages)
            ShowInformation(QLatin1String(text));
        return false;
    }
    return true;
}

// Zero and negative counts become 1, so an entry of 0 on the keypad shows "X 1" and 12 shows "X
// 12". No upper limit is applied here.
void TfrmSplittingStation::SetIncrement(int units, bool changeable)
{
    FIncrement = units > 0 ? units : 1;
    FIncrementLabel->setText(QStringLiteral("X ") + QString::number(FIncrement));
    FIncrementLabel->setEnabled(changeable);
}

void TfrmSplittingStation::IncrementClick()
{
    // An event filter runs before the widget's own enabled check, so a tap on the disabled label
    // still arrives here and the lock has to be tested.
    if (!FIncrementLabel->isEnabled())
        return;
    TfrmNumericKeypad keypad(this);
    keypad.Message = QStringLiteral("Please enter unit qty.");
    // Leaving the keypad any other way keeps the present count.
    if (keypad.exec() == QDialog::Accepted)
        SetIncrement(keypad.Value, true);
}

void TfrmSplittingStation::ClearItemLabels()
{
    // The const view keeps the loop from detaching the Qt container.
    for (QLabel *label : std::as_const(FItemLabels))
        label->setText(splitform::SplitNoLabelText);
}

// Drops the item, its order and the unit count but keeps the source HU and its grid, ready for
// another SKU from the same HU. An ID of 0 stands for nothing chosen.
void TfrmSplittingStation::ResetToSKU()
{
    ClearItemLabels();
    FSKU->clear();
    FSerial->clear();
    FDestHU->clear();
    SetIncrement(1, true);
    FItemID = 0;
    FOrderID = 0;
    FSerialPanel->hide();
    FOrderPanel->hide();
    FCurrentHUPanel->hide();
    FocusField(FSKU);
}

void TfrmSplittingStation::ResetToSourceHU()
{
    ResetToSKU();
    FSourceHU->clear();
    // ResetToSKU has just put the focus on the SKU edit, so this call has to come after it.
    FocusField(FSourceHU);
}

// Reloads the grid for the scanned source HU and answers whether it has rows. CommitSplit calls it
// without messages, since an emptied source is a normal end there and not a scanning mistake.
bool TfrmSplittingStation::ShowSourceHUDetails(bool messages)
{
    RunSQL(*FOutstanding, TCSplittingStation::OutstandingSQL(),
           {{QStringLiteral("HUNO"), FSourceHU->text().trimmed()}});
    if (FOutstanding->RecordCount() > 0)
        return true;
    if (messages)
        ShowInformation(QStringLiteral("Source HU does not exist. Please scan a different HU."));
    return false;
}

// Shared by the source scan and the move box. A standard exception is shown to the operator here
// and becomes false, so callers only stop and need not report it again.
bool TfrmSplittingStation::MoveHUToBin(const QString &huNo, int binID)
{
    try {
        TPgQuery query(&dmMain->dbMain(), nullptr);
        // Declared after the query it works on, so it is destroyed first; Commit is reached only
        // if the move threw nothing.
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        TCSplittingStation(*gCore, query).MoveHUToBin(huNo, binID);
        transaction.Commit();
    } catch (const std::exception &e) {
        ShowInformation(ExceptionText(e));
        return false;
    }
    return true;
}

void TfrmSplittingStation::SourceHUEnter()
{
    if (!CheckCurrentLocation(true))
        return;
    const QString huNo = FSourceHU->text().trimmed();
    if (huNo.isEmpty()) {
        ShowInformation(QStringLiteral("You have to specify the source HU number."));
        return;
    }
    // The order matters: the HU is moved and committed first, and its rows are loaded only if that
    // worked. When no rows are found the move still stands, and the scanned number stays in the
    // edit.
    if (!MoveHUToBin(huNo, Location().BinID) || !ShowSourceHUDetails(true))
        return;
    // A new source starts without the item chosen for the last one.
    ResetToSKU();
}

void TfrmSplittingStation::SKUEnter()
{
    const QString sku = FSKU->text().trimmed();
    if (sku.isEmpty()) {
        ShowInformation(QStringLiteral("You have to specify an SKU number."));
        return;
    }
    TCSplittingStation station(*gCore, *FWork);
    // The answer is used as a three-way choice: a negative value means the SKU is not in the HU, 1
    // asks for a serial first, and any other value, 0 included, selects the item at once.
    const int held = station.SKUInHU(FSourceHU->text().trimmed(), sku);
    if (held < 0) {
        ShowInformation(QStringLiteral("SKU (") + sku + QStringLiteral(") not found in Source HU."));
        return;
    }
    if (held == 1) {
        FSerialPanel->show();
        // A serial is split as a single unit, so the count is set to 1 and locked. No item is
        // selected yet; SerialEnter does that.
        SetIncrement(1, false);
        FocusField(FSerial);
        return;
    }
    // Must come before SelectSourceItem, which searches by serial whenever this panel is showing.
    FSerialPanel->hide();
    FSerial->clear();
    if (SelectSourceItem() < 0)
        return;
    // Keeps a count keyed in before the SKU was scanned, and unlocks the label in case an earlier
    // serial item had locked it.
    SetIncrement(FIncrement, true);
    FocusField(FDestHU);
}

void TfrmSplittingStation::SerialEnter()
{
    if (FSerial->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("You have to specify a serial number."));
        return;
    }
    // On failure the focus stays in the serial edit for another scan.
    if (SelectSourceItem() >= 0)
        FocusField(FDestHU);
}

// Finds the item for the scanned SKU, and serial if asked for, lets the operator choose between
// several, then shows it through ShowSourceItem, which also stores its IDs. Returns the item ID,
// or -1 with FItemID and FOrderID left as they were.
int TfrmSplittingStation::SelectSourceItem()
{
    const QString huNo = FSourceHU->text().trimmed();
    const QString sku = FSKU->text().trimmed();
    const bool bySerial = !FSerialPanel->isHidden();
    const QString serial = FSerial->text().trimmed();
    TCSplittingStation station(*gCore, *FWork);
    const QList<TSplitItemChoice> items = station.ItemsOfSKU(huNo, sku, bySerial, serial);
    // Used for both an empty list and an item that is gone when its details are read; the serial
    // is named only if one was searched for.
    const QString notFound = bySerial && !serial.isEmpty()
                                 ? QStringLiteral("SKU (") + sku + QStringLiteral(") with Serial (") + serial +
                                       QStringLiteral(") not found in source HU.")
                                 : QStringLiteral("SKU (") + sku + QStringLiteral(") not found in source HU.");
    if (items.isEmpty()) {
        ShowInformation(notFound);
        return -1;
    }
    // A single match is taken without asking; the dialog opens only from two matches on.
    int itemID = items.first().ItemID;
    if (items.size() > 1) {
        TfrmTouchSelection selection(this);
        // Owned by this function, not by its close.
        selection.setAttribute(Qt::WA_DeleteOnClose, false);
        selection.Columns = TCSplittingStation::SelectionColumns.split(u',');
        for (const TSplitItemChoice &item : items)
            selection.Rows.append(item.SelectionRow());
        // The result is read from the first column and parsed as the item ID, so SelectionRow()
        // has to put the ID first.
        selection.ResultColumn = 0;
        if (selection.ShowModal() != mrOk)
            return -1;
        bool ok = false;
        itemID = selection.Result.toInt(&ok);
        // A result that is not a number ends the selection without a message, as a cancelled
        // dialog does.
        if (!ok)
            return -1;
    }
    // The list only offers choices; the full details are read here for the one item, and it may no
    // longer be found.
    const TSplitSourceItem item = station.SourceItem(huNo, itemID);
    if (!item.Found) {
        ShowInformation(notFound);
        return -1;
    }
    ShowSourceItem(item);
    return itemID;
}

// Puts the item on the screen and makes it the current one by setting FItemID and FOrderID, which
// CommitSplit later uses.
void TfrmSplittingStation::ShowSourceItem(const TSplitSourceItem &item)
{
    const std::pair<const char *, QString> values[] = {
        {"lblSKUNo", item.SKUNo},       {"lblStyleNo", item.StyleNo},           {"lblStyleDesc", item.StyleDesc},
        {"lblGroupNo", item.GroupNo},   {"lblDepartmentNo", item.DepartmentNo}, {"lblTypeNo", item.TypeNo},
        {"lblSizeCode", item.SizeCode}, {"lblSizeDesc", item.SizeDesc},         {"lblItemAtt1", item.ItemAtt1},
        {"lblItemAtt2", item.ItemAtt2},
    };
    for (const auto &[name, value] : values)
        ItemLabel(name)->setText(value.isEmpty() ? splitform::SplitNoLabelText : value);
    FItemID = item.ItemID;
    // Only ever shows the panel; hiding it again is left to SKUEnter and ResetToSKU.
    if (item.SerialControlled)
        FSerialPanel->show();
    FOrderID = item.OrderID;
    // An item without an order needs neither the order nor the current HU panel, so both are
    // hidden in case the last item had shown them.
    if (item.OrderID <= 0) {
        FOrderPanel->hide();
        FCurrentHUPanel->hide();
        return;
    }
    FOrderNo->setText(item.OrderNo);
    FOrderPanel->show();
    TCSplittingStation station(*gCore, *FWork);
    const QString current = station.CurrentHUOfOrder(item.OrderID, Location().BinID, FSourceHU->text().trimmed());
    FCurrentHU->setText(current);
    // An empty answer hides the panel instead of showing a caption without a number.
    FCurrentHUPanel->setVisible(!current.isEmpty());
}

// Enter after the destination scan commits at once, so the Commit button is an alternative and not
// a further step.
void TfrmSplittingStation::DestinationHUEnter()
{
    CommitSplit();
}

// Checks the location and the destination HU, then passes the source HU, item, order and count to
// Split as the earlier steps left them.
void TfrmSplittingStation::CommitSplit()
{
    if (!CheckCurrentLocation(true))
        return;
    const QString destHUNo = FDestHU->text().trimmed();
    if (destHUNo.isEmpty()) {
        ShowInformation(QStringLiteral("You have to specify an HU number."));
        return;
    }
    try {
        TPgQuery query(&dmMain->dbMain(), nullptr);
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        TCSplittingStation(*gCore, query)
            .Split(FSourceHU->text().trimmed(), FItemID, FOrderID, destHUNo, FIncrement, Location());
        transaction.Commit();
    } catch (const std::exception &e) {
        // The fields keep their contents after a failure, so the operator can correct the
        // destination and commit again.
        ShowInformation(ExceptionText(e));
        return;
    }
    // The reloaded rows decide the next step: if the source still has some, the next scan is
    // another SKU from it, otherwise a new source HU.
    if (ShowSourceHUDetails(false))
        ResetToSKU();
    else
        ResetToSourceHU();
}

void TfrmSplittingStation::MoveHUEnter()
{
    if (FMoveHU->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("You have to specify an HU number."));
        return;
    }
    FocusField(FMoveBin);
}

void TfrmSplittingStation::MoveBinEnter()
{
    if (FMoveBin->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("You have to specify a destination Bin."));
        return;
    }
    CommitHUMove();
}

// Works apart from the split: it neither needs the station's location nor touches the chosen item.
// Both fields are checked again because the Move button comes here without passing through the
// Enter steps.
void TfrmSplittingStation::CommitHUMove()
{
    const QString huNo = FMoveHU->text().trimmed();
    const QString binNo = FMoveBin->text().trimmed();
    if (huNo.isEmpty()) {
        FocusField(FMoveHU);
        ShowInformation(QStringLiteral("You have to specify an HU number."));
        return;
    }
    if (binNo.isEmpty()) {
        FocusField(FMoveBin);
        ShowInformation(QStringLiteral("You have to specify a destination Bin."));
        return;
    }
    // Outside the error handling of MoveHUToBin, so an exception from this lookup goes to the
    // ShowErrorsOf wrapper around the calling step.
    const int binID = TCSplittingStation(*gCore, *FWork).BinIDOfNo(binNo);
    if (!MoveHUToBin(huNo, binID))
        return;
    // Cleared only after a successful move; a failed one leaves both entries for correction.
    FMoveHU->clear();
    FMoveBin->clear();
    FocusField(FMoveHU);
}
