/*
 * Builds and runs the screen on which a user captures an order: header and destination boxes, a
 * grid of order lines, and buttons to add, edit, remove, save or cancel. The lines are stored in
 * the database under FSessionID, which EnsureSession obtains on first need, while the header stays
 * in the widgets until btnSaveClick reads it. Changes to lines go through TCCreateOrders and are
 * followed by ShowLines, which reloads the grid and FTotalUnits. Saving and cancelling both finish
 * in ClearForm, which drops the session so that the next order starts a new one.
 */
#include "orders/capture/ufrmCreateOrders.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uPrompts.h"
#include "core/dialogs/ufrmSelectLocation.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "orders/capture/uCaptureWidgets.h"
#include "orders/capture/uCreateOrders.h"
#include "orders/ufrmAddOrderItems.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

// Name becomes the widget's object name and Caption its form label. An empty caption, as on the
// second address line, gives a row without label text.
struct TDestField {
    const char *Name;
    const char *Caption;
};

// Destination boxes in the order the header input lists them.
const TDestField DestFields[] = {
    {"edtAddDestNo", "Dest No"},       {"edtAddDestName1", "Name 1"},        {"edtAddDestName2", "Name 2"},
    {"edtAddDestAddress1", "Address"}, {"edtAddDestAddress2", ""},           {"edtAddDestCity", "City"},
    {"edtAddDestPostalCode", "Postal Code"}, {"edtAddDestCountryCode", "Country"}, {"edtAddDestTownCode", "Town"},
    {"edtAddDestContact", "Contact"},  {"edtAddDestContactTel", "Phone"},    {"edtAddDestHub", "Hub"},
    {"edtAddDestReference", "Reference"}};
// These values index FDest, which is filled from DestFields, so the enum and the table must keep
// the same order. For example, dCity is 5 and DestFields[5] is edtAddDestCity; inserting an entry
// in only one of them shifts every box after it.
enum { dNo, dName1, dName2, dAddress1, dAddress2, dCity, dPostalCode, dCountry, dTown, dContact, dTel, dHub, dRef };

// Looks the trimmed key up in ValueList and uses its position as the combo index. A blank key, or
// one that is not in the list, gives -1 and leaves the box with no selection, so the box must be
// filled before this is called.
void SelectKey(TJHComboBox *box, const QString &key)
{
    box->setCurrentIndex(key.trimmed().isEmpty() ? -1 : box->ValueList().indexOf(key.trimmed()));
}

// Cuts the text to its first 255 characters without telling the user: 300 typed characters lose
// the last 45, while shorter text passes unchanged.
QString Memo(const QPlainTextEdit *memo)
{
    return memo->toPlainText().left(255);
}

} // namespace

TfrmCreateOrders::TfrmCreateOrders(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmCreateOrders"));
    setWindowTitle(QStringLiteral("Create orders"));
    // The queries, widgets and connections below are created only when Opened() returned true.
    if (!Opened())
        return;

    OnPrompt = [](QString &answer, const QString &caption, const QString &message, const QString &defaultText) {
        return InputText(answer, caption, message, defaultText);
    };
    // The client and customer of one line are kept for the next.
    OnAddItems = [this, kept = std::make_shared<std::pair<int, int>>()](int sessionID) {
        TfrmAddOrderItems dialog(this);
        dialog.Mode = QStringLiteral("CREATEORDER");
        dialog.TargetID = sessionID;
        // The kept pair starts as {0, 0}. It sits behind a shared_ptr because the lambda is not
        // mutable yet has to update it, and because copies of a std::function would otherwise each
        // carry a pair of their own. A dialog closed without mrOk leaves the pair as it was.
        dialog.DefaultClientID = kept->first;
        dialog.DefaultCustomerID = kept->second;
        if (dialog.ShowModal() != mrOk)
            return false;
        *kept = {dialog.DefaultClientID, dialog.DefaultCustomerID};
        return true;
    };
    OnSelectLocation = [this](TCSelectedLocation &location) {
        TfrmSelectLocation picker(this);
        return picker.SelectLocation(location);
    };

    // One work query serves the TCCreateOrders calls and the rollback in Write. The grid has a
    // separate query, so running other statements does not replace the rows on show.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    FLines = std::make_unique<TDataGrid>(MakeDataGrid(
        this, &dmMain->dbMain(), "qryTmpOrderLines", "grdTmpOrderLines",
        {{QStringLiteral("CLIENTDESC"), QStringLiteral("Client"), 90},
         {QStringLiteral("CUSTOMERDESC"), QStringLiteral("Customer"), 90},
         {QStringLiteral("ITEMATT1"), QStringLiteral("ItemAtt1"), 70},
         {QStringLiteral("ITEMATT2"), QStringLiteral("ItemAtt2"), 70},
         {QStringLiteral("ITEMATTVALUE1"), QStringLiteral("ItemAttValue1"), 70},
         {QStringLiteral("ITEMATTVALUE2"), QStringLiteral("ItemAttValue2"), 70},
         {QStringLiteral("ITEMATTVALUE3"), QStringLiteral("ItemAttValue3"), 70},
         {QStringLiteral("DEPARTMENTDESC"), QStringLiteral("Department"), 100},
         {QStringLiteral("STYLENO"), QStringLiteral("Style"), 80},
         {QStringLiteral("STYLEDESC"), QStringLiteral("Style Description"), 140},
         {QStringLiteral("COLOURDESC"), QStringLiteral("Colour"), 70},
         {QStringLiteral("SIZEDESC"), QStringLiteral("Size"), 50},
         {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 100},
         {QStringLiteral("ORDEREDQTY"), QStringLiteral("Ordered"), 60}}));
    // Edit and Remove act on all selected rows, which SelectedLineIDs collects.
    FLines->Grid->SetMultiSelect(true);

    auto *header = new QWidget(this);
    auto *form = new QFormLayout(header);
    FOrderNo = AddEdit("edtAddOrderNo");
    FOrderNo->setMaxLength(30);
    FOrderNo->setToolTip(QStringLiteral("Double click to generate a new number"));
    MakeUpperCaseEdit(FOrderNo);
    OnDoubleClick(FOrderNo, [this] { edtAddOrderNoDblClick(); });
    form->addRow(QStringLiteral("Order"), FOrderNo);
    auto combo = [&](const char *name, const QString &caption) {
        auto *box = new TJHComboBox(header);
        box->setObjectName(QLatin1String(name));
        form->addRow(caption, box);
        // This signal also fires when code changes the index, so FormShow and ClearForm put their
        // own changes between SetFormLoading(true) and SetFormLoading(false) and then reset the
        // changed flag.
        connect(box, &QComboBox::currentIndexChanged, this, &TfrmBase::CheckDataChange);
        return box;
    };
    FClients = combo("cmbAddClients", QStringLiteral("Client"));
    FOrderTypes = combo("cmbAddOrderTypes", QStringLiteral("Order type"));
    FCouriers = combo("cmbAddCourierName", QStringLiteral("Courier"));
    FCheckMethods = combo("cmbAddCheckMethodID", QStringLiteral("Check method"));
    FServiceLevels = combo("cmbAddOrderServiceLevel", QStringLiteral("Service Level"));
    FDueDate = new QDateTimeEdit(header);
    FDueDate->setObjectName(QStringLiteral("dtpAddOrderDueDate"));
    FDueDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("Due date"), FDueDate);
    FShipFrom = new QDateTimeEdit(header);
    FShipFrom->setObjectName(QStringLiteral("dtpAddOrderShipFromDate"));
    FShipFrom->setCalendarPopup(true);
    FNullShipFrom = new QCheckBox(QStringLiteral("Null"), header);
    FNullShipFrom->setObjectName(QStringLiteral("chkNullShipFrom"));
    // The tick means "no ship-from date": it disables the date box, and ReadHeader turns it into
    // HasShipFrom = false.
    connect(FNullShipFrom, &QCheckBox::toggled, FShipFrom, [this](bool on) { FShipFrom->setEnabled(!on); });
    FNullShipFrom->setChecked(true);
    FShipFrom->setEnabled(false);
    auto *shipFrom = new QHBoxLayout;
    shipFrom->addWidget(FShipFrom, 1);
    shipFrom->addWidget(FNullShipFrom);
    form->addRow(QStringLiteral("Ship from"), shipFrom);
    FPriority = new QSpinBox(header);
    FPriority->setObjectName(QStringLiteral("spnPriority"));
    // The spin box clamps to this range, so the priority read for saving lies between 1 and 100.
    FPriority->setRange(1, 100);
    FPriority->setValue(10);
    form->addRow(QStringLiteral("Priority"), FPriority);
    FVAS = new QCheckBox(QStringLiteral("VAS"), header);
    FVAS->setObjectName(QStringLiteral("chkAddOrderVAS"));
    FVASText = new QPlainTextEdit(header);
    FVASText->setObjectName(QStringLiteral("mmAddOrderVASText"));
    // toggled fires only on a change, so the initial disabled state that matches the unticked box
    // has to be set by hand.
    FVASText->setEnabled(false);
    connect(FVAS, &QCheckBox::toggled, FVASText, &QWidget::setEnabled);
    form->addRow(FVAS, FVASText);
    FSubPack = new QCheckBox(QStringLiteral("Subpack"), header);
    FSubPack->setObjectName(QStringLiteral("chkAddOrderSubPack"));
    form->addRow(FSubPack);
    FNote = new QPlainTextEdit(header);
    FNote->setObjectName(QStringLiteral("mmAddOrderNote1"));
    form->addRow(QStringLiteral("Note"), FNote);
    FXDP = AddEdit("edtAddXDP");
    form->addRow(QStringLiteral("XDP"), FXDP);
    for (QDateTimeEdit *date : {FDueDate, FShipFrom})
        connect(date, &QDateTimeEdit::dateTimeChanged, this, &TfrmBase::CheckDataChange);
    connect(FPriority, &QSpinBox::valueChanged, this, &TfrmBase::CheckDataChange);
    for (QPlainTextEdit *memo : {FVASText, FNote})
        connect(memo, &QPlainTextEdit::textChanged, this, &TfrmBase::CheckDataChange);

    auto *dest = new QWidget(this);
    auto *destForm = new QFormLayout(dest);
    for (const TDestField &f : DestFields) {
        QLineEdit *edit = AddEdit(f.Name);
        // Appending in table order is what makes the enum indexes valid and gives SetDestination
        // its texts in the expected sequence.
        FDest << edit;
        destForm->addRow(QLatin1String(f.Caption), edit);
    }
    auto *lookup = new QPushButton(QStringLiteral("Lookup Destination"), dest);
    lookup->setObjectName(QStringLiteral("lblLookupDestination"));
    lookup->setFlat(true);
    destForm->addRow(lookup);

    auto *top = new QHBoxLayout;
    top->addWidget(MakeGroupBox(this, "grpOrder", QStringLiteral("Order"), header));
    top->addWidget(MakeGroupBox(this, "grpDestination", QStringLiteral("Destination"), dest));

    auto *linesRow = new QHBoxLayout;
    linesRow->addWidget(FLines->Grid, 1);
    auto *side = new QVBoxLayout;
    const QList<QPushButton *> lineButtons =
        AddButtonRow(side, this, {{"btnAdd", QStringLiteral("Add")}, {"btnEdit", QStringLiteral("Edit")},
                                  {"btnRemove", QStringLiteral("Remove")}});
    side->addStretch(1);
    linesRow->addLayout(side);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(linesRow, 1);
    FTotal = new QLabel(this);
    FTotal->setObjectName(QStringLiteral("lblTotalUnits"));
    layout->addWidget(FTotal);
    const QList<QPushButton *> bottom =
        AddButtonRow(layout, this, {{"btnSave", QStringLiteral("Save")}, {"btnCancel", QStringLiteral("Cancel")}});
    FSave = bottom[0];
    AddDataControl(FSave);

    // The ShowErrorsOf wrapper sits in the connections and not in the handlers. Code that calls a
    // handler directly therefore receives any exception that Write does not catch, such as one
    // from EnsureSession.
    connect(lookup, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { lblLookupDestinationClick(); }); });
    connect(lineButtons[0], &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnAddClick(); }); });
    connect(lineButtons[1], &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnEditClick(); }); });
    connect(lineButtons[2], &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnRemoveClick(); }); });
    connect(FSave, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnSaveClick(); }); });
    connect(bottom[1], &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnCancelClick(); }); });
}

TfrmCreateOrders::~TfrmCreateOrders() = default;

TPgQuery *TfrmCreateOrders::qryTmpOrderLines() const
{
    return FLines->Query;
}

TDBGrid *TfrmCreateOrders::grdTmpOrderLines() const
{
    return FLines->Grid;
}

QLineEdit *TfrmCreateOrders::AddEdit(const char *name)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    connect(edit, &QLineEdit::textChanged, this, &TfrmBase::CheckDataChange);
    return edit;
}

void TfrmCreateOrders::FormShow()
{
    SetFormLoading(true);
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        if (gDictionary)
            gDictionary->LoadDictionaryList();
        gCore->FillUserClients(FClients, false);
        gCore->FillOrderTypes(FOrderTypes, false);
        if (FOrderTypes->count() > 0)
            FOrderTypes->setCurrentIndex(0);
        gCore->FillCouriers(FCouriers, true);
        FCouriers->setCurrentIndex(FCouriers->count() > 0 ? 0 : -1);
        gCore->FillCheckingMethods(FCheckMethods, false);
        // The default comes from a system key and is matched against the list just filled, so the
        // fill has to come first. A missing or unknown key leaves the box unselected.
        SelectKey(FCheckMethods, gCore->GetSystemKey(*FWork, QStringLiteral("CHECKMETHODID")));
        gCore->FillServiceLevels(FServiceLevels, false);
        SelectKey(FServiceLevels, gCore->GetSystemKey(*FWork, QStringLiteral("DEFAULT_SERVICELEVEL")));
        // Both defaults derive from one clock reading: opened on a Monday at 09:00, the form
        // proposes Wednesday 09:00 as due date and the following Monday 09:00 as ship-from date.
        // The latter counts only once Null is unticked.
        const QDateTime now = QDateTime::currentDateTime();
        FDueDate->setDateTime(now.addDays(2));
        FShipFrom->setDateTime(now.addDays(7));
        ShowLines();
    });
    SetFormLoading(false);
    SetDataChanged(false);
}

// Runs a piece of database work and reports whether it finished. On a std::exception it rolls back
// through FWork first, then shows the message and returns false, so the transaction is not left
// open while the user reads. Steps placed after the failing one inside the work are skipped, which
// callers rely on to keep the form unchanged after a failure.
template <class Work> bool TfrmCreateOrders::Write(Work &&work)
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        RollbackQuietly(*FWork);
        ShowInformation(QString::fromUtf8(e.what()));
        return false;
    }
}

// -1 marks "no session yet". Repeated calls keep the id already obtained, so a generated order
// number, the added lines and the final save all refer to the same session until ClearForm resets
// it.
void TfrmCreateOrders::EnsureSession()
{
    if (FSessionID == -1)
        FSessionID = TCCreateOrders(*gCore, *FWork).NewSessionID();
}

// Call this after every change to the stored lines. Besides the grid it refreshes FTotalUnits,
// which btnSaveClick passes to SaveRefusal and closeEvent uses to decide whether the window may
// close; a stale total would mislead both.
void TfrmCreateOrders::ShowLines()
{
    RunSQL(*FLines->Query, TCCreateOrders::CaptureLinesSQL(), {{"SESSIONID", FSessionID}});
    FTotalUnits = TCCreateOrders(*gCore, *FWork).CaptureTotal(FSessionID);
    FTotal->setText(QStringLiteral("Total Units: ") + QString::number(FTotalUnits));
}

// Returns the ids of the selected rows, or the id of the current row when nothing is selected.
// With rows 11 and 12 selected the result is {11, 12}; with no selection and the cursor on 12 it
// is {12}. An inactive or empty query gives an empty list, which callers answer with a message.
QList<int> TfrmCreateOrders::SelectedLineIDs() const
{
    QList<int> ids;
    TPgQuery *query = FLines->Query;
    if (!query->Active() || query->IsEmpty())
        return ids;
    for (int recNo : FLines->Grid->SelectedRecNos())
        FLines->Grid->VisitRecord(recNo, [&](TPgQuery &row) { ids << row.FieldByName("TMPORDERLINEID").AsInteger(); });
    if (ids.isEmpty() && !query->Eof())
        ids << query->FieldByName("TMPORDERLINEID").AsInteger();
    return ids;
}

void TfrmCreateOrders::edtAddOrderNoDblClick()
{
    // The number is generated from the session id, so a session must exist first, even if no line
    // has been added yet.
    EnsureSession();
    FOrderNo->setText(TCCreateOrders::GeneratedOrderNo(FSessionID));
}

void TfrmCreateOrders::lblLookupDestinationClick()
{
    TCSelectedLocation location;
    // With no picker set, or when it returns false, the form stays untouched. Otherwise only the
    // boxes assigned below change; town, contact, phone and reference keep their text.
    if (!OnSelectLocation || !OnSelectLocation(location))
        return;
    FDest[dNo]->setText(location.LocationNo);
    FDest[dName1]->setText(location.LocationName1);
    FDest[dName2]->setText(location.LocationName2);
    FDest[dAddress1]->setText(location.Address1);
    FDest[dAddress2]->setText(location.Address2);
    FDest[dCity]->setText(location.Address3);
    FDest[dPostalCode]->setText(location.PostalCode);
    FDest[dCountry]->setText(location.CountryCode);
    FVAS->setChecked(location.VAS);
    FSubPack->setChecked(location.SubPack);
    FVASText->setPlainText(location.VASText);
    FDest[dHub]->setText(location.HUB);
}

void TfrmCreateOrders::btnAddClick()
{
    // The dialog receives the session id as its target, so the session has to exist before it
    // opens. It stays in use even if the dialog is cancelled, and the next Add continues with it.
    EnsureSession();
    if (OnAddItems && OnAddItems(FSessionID)) {
        ShowLines();
        SetDataChanged(true);
    }
}

void TfrmCreateOrders::btnEditClick()
{
    const QList<int> ids = SelectedLineIDs();
    if (ids.isEmpty()) {
        ShowInformation(QStringLiteral("Please select an item first!"));
        return;
    }
    const QString current = FLines->Query->FieldByName("ORDEREDQTY").AsString();
    QString answer;
    if (OnPrompt(answer, QStringLiteral("Edit order qty"),
                 QStringLiteral("Please enter the new order quantity for all items selected"), current)
        != mrOk)
        return;
    // toInt clears ok for blank text, "abc", "1.5" or a number too large for int. "-3" does parse
    // and is refused by the sign test, while 0 is accepted.
    bool ok = false;
    const int quantity = answer.trimmed().toInt(&ok);
    if (!ok || quantity < 0) {
        ShowInformation(QStringLiteral("Please enter a valid integer value as a quantity"));
        return;
    }
    if (answer.trimmed() == current)
        return;
    // The reload and the changed flag belong inside the work, so they are skipped when SetQuantity
    // throws. The result can be ignored because Write has already shown the error.
    Write([&] {
        TCCreateOrders(*gCore, *FWork).SetQuantity(ids, quantity);
        ShowLines();
        SetDataChanged(true);
    });
}

void TfrmCreateOrders::btnRemoveClick()
{
    const QList<int> ids = SelectedLineIDs();
    if (ids.isEmpty()) {
        ShowInformation(QStringLiteral("Please select an item first!"));
        return;
    }
    // The ids were collected before this question, so the removal works on the rows that were
    // selected when the button was pressed.
    if (!Confirm(QStringLiteral("Are you sure you want to remove all selected records?")))
        return;
    Write([&] {
        TCCreateOrders(*gCore, *FWork).RemoveLines(ids);
        ShowLines();
        SetDataChanged(true);
    });
}

void TfrmCreateOrders::btnCancelClick()
{
    // Without changes there is no question and nothing happens; a declined question also leaves
    // the capture as it is.
    if (!DataChanged() || !Confirm(QStringLiteral("Are you sure you want to cancel this order capture?")))
        return;
    // ClearForm follows the delete inside the same work. If the delete throws, the entries and the
    // session id remain and the user can try again.
    Write([&] {
        TCCreateOrders(*gCore, *FWork).DeleteCapture(FSessionID);
        ClearForm();
    });
}

TOrderCaptureInput TfrmCreateOrders::ReadHeader() const
{
    TOrderCaptureInput h;
    h.ClientID = ChosenKey(FClients);
    h.OrderNo = FOrderNo->text().trimmed();
    h.OrderTypeID = ChosenKey(FOrderTypes);
    // A negative key becomes 0, so an unselected courier that yields -1 is passed on as 0, while a
    // key of 7 stays 7. The other keys go through unchanged.
    h.CourierID = std::max(0, ChosenKey(FCouriers));
    h.CheckMethodID = ChosenKey(FCheckMethods);
    h.ServiceLevelID = ChosenKey(FServiceLevels);
    h.DueDate = FDueDate->dateTime();
    // The date below is copied even when Null is ticked, so users of this structure must look at
    // HasShipFrom before ShipFromDate.
    h.HasShipFrom = !FNullShipFrom->isChecked();
    h.ShipFromDate = FShipFrom->dateTime();
    h.Priority = FPriority->value();
    h.VAS = FVAS->isChecked();
    h.VASText = Memo(FVASText);
    h.SubPack = FSubPack->isChecked();
    h.Note1 = Memo(FNote);
    h.XDP = FXDP->text();
    h.SetDestination(EditTexts(FDest));
    return h;
}

void TfrmCreateOrders::btnSaveClick()
{
    EnsureSession();
    const TOrderCaptureInput header = ReadHeader();
    // An empty string means the order may be saved; any other text is the reason shown to the
    // user. The check uses the total from the latest ShowLines and runs before anything is written
    // by Save.
    const QString refusal = TCCreateOrders::SaveRefusal(header, FTotalUnits);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    // After a failed save the form keeps its contents and session, so the user can correct the
    // entry and save again.
    if (!Write([&] { TCCreateOrders(*gCore, *FWork).Save(FSessionID, header); }))
        return;
    const QString customer = gDictionary ? gDictionary->Translate(QStringLiteral("Customer")) : QStringLiteral("Customer");
    ShowInformation(customer + QStringLiteral(" order successfully created!"));
    ClearForm();
}

void TfrmCreateOrders::ClearForm()
{
    SetFormLoading(true);
    FOrderNo->clear();
    FXDP->clear();
    for (QLineEdit *edit : FDest)
        edit->clear();
    for (TJHComboBox *box : {FClients, FOrderTypes, FCouriers, FCheckMethods, FServiceLevels})
        box->setCurrentIndex(-1);
    FNote->clear();
    FVASText->clear();
    FVAS->setChecked(false);
    FSubPack->setChecked(false);
    FPriority->setValue(10);
    // The session must be dropped before ShowLines runs, so that the grid and FTotalUnits no
    // longer reflect the finished order. In the opposite order the old total would remain and
    // closeEvent would go on refusing to close.
    FSessionID = -1;
    ShowLines();
    SetFormLoading(false);
    SetDataChanged(false);
}

void TfrmCreateOrders::closeEvent(QCloseEvent *event)
{
    // The test is on captured units, not on the changed flag, so header text alone does not hold
    // the window open. Saving or cancelling releases it through the total reloaded in ClearForm.
    if (FTotalUnits > 0) {
        ShowInformation(QStringLiteral("Please either save or cancel the order before trying to close this window"));
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
}
