/*
 * Runs the dialog that books a delivery for a PO or edits an existing one. The caller fills in the
 * mode, the delivery, the PO list and the read-only flag and then calls ShowModal, which prepares
 * the fields before anything is visible. Prepare fills the choice lists first and then loads
 * either the stored delivery or the defaults for a booking. OK runs Check, gathers the input with
 * ReadFields and passes it to TCEditDelivery, which books or updates. The reads and the service
 * share the one query FWork, so each result is closed before the next use.
 */
#include "receiving/deliveries/ufrmEditDelivery.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "receiving/deliveries/uDeliveryOptionsPanel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace editdelivery_form {

// Stands in the ASN box for a delivery without an ASN and is paired there with an empty key.
// ShowBooking and ReadFields find it by its text, so the list entry and the comparisons have to
// use this same constant.
const QString POOnly = QStringLiteral("[po only]");

QLineEdit *DeliveryEdit(QWidget *owner, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    return edit;
}

QCheckBox *DeliveryCheck(QWidget *owner, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, owner);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace editdelivery_form

using namespace editdelivery_form;

TfrmEditDelivery::TfrmEditDelivery(QWidget *owner) : TModalForm(owner)
{
    // Shown modally by its maker, which frees it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("frmEditDelivery"));
    setWindowTitle(QStringLiteral("Schedule a new delivery"));
    // Without this the constructor would go on to build a form that cannot work. No widgets exist
    // after this return, so callers have to ask Opened() before they use the dialog.
    if (!Opened())
        return;
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    auto *form = new QFormLayout;
    FPO = DeliveryEdit(this, "edtPO", 35);
    form->addRow(QStringLiteral("PO"), FPO);
    FASN = new TJHComboBox(this);
    FASN->setObjectName(QStringLiteral("cmbASN"));
    form->addRow(QStringLiteral("ASN"), FASN);
    auto *arrival = new QHBoxLayout;
    FArrivalDate = new QDateEdit(this);
    FArrivalDate->setObjectName(QStringLiteral("dtpArrivalDate"));
    FArrivalDate->setCalendarPopup(true);
    FArrivalDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    FArrivalTime = new QTimeEdit(this);
    FArrivalTime->setObjectName(QStringLiteral("dtpArrivalTime"));
    FArrivalTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    FNow = new QPushButton(QStringLiteral("now"), this);
    FNow->setObjectName(QStringLiteral("btnNow"));
    arrival->addWidget(FArrivalDate, 1);
    arrival->addWidget(FArrivalTime, 1);
    arrival->addWidget(FNow);
    form->addRow(QStringLiteral("Arrival"), arrival);
    FDoor = new TJHComboBox(this);
    FDoor->setObjectName(QStringLiteral("cmbDoor"));
    form->addRow(QStringLiteral("Door"), FDoor);
    FRef1 = DeliveryEdit(this, "edtRef1", 50);
    FRef2 = DeliveryEdit(this, "edtRef2", 50);
    FRef3 = DeliveryEdit(this, "edtRef3", 50);
    FURef1 = DeliveryEdit(this, "edtURef1", 50);
    FBOE = DeliveryEdit(this, "edtBOE", 30);
    form->addRow(QStringLiteral("Ref 1"), FRef1);
    form->addRow(QStringLiteral("Ref 2"), FRef2);
    form->addRow(QStringLiteral("Ref 3"), FRef3);
    form->addRow(QStringLiteral("Unique Ref 1"), FURef1);
    form->addRow(QStringLiteral("BOE"), FBOE);

    FOptions = new TDeliveryOptionsPanel(TDeliveryOptionsPanel::MixedHUFirst, this);

    auto *expiry = new QHBoxLayout;
    FUseExpiry = DeliveryCheck(this, "chkUseExpiryDate", QStringLiteral("PO Expiry"));
    FExpiry = new QDateEdit(this);
    FExpiry->setObjectName(QStringLiteral("dtpExpiryDate"));
    FExpiry->setCalendarPopup(true);
    FExpiry->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // Today is the date offered when neither the delivery nor the PO brings an expiry date of its
    // own.
    FExpiry->setDate(QDate::currentDate());
    expiry->addWidget(FUseExpiry);
    expiry->addWidget(FExpiry, 1);
    FAutoRoute = new TJHComboBox(this);
    FAutoRoute->setObjectName(QStringLiteral("cmbAutoRoute"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeGroupBox(this, "grpOptions", QStringLiteral("Options"), FOptions));
    layout->addLayout(expiry);
    auto *route = new QFormLayout;
    route->addRow(QStringLiteral("Auto-Routing"), FAutoRoute);
    layout->addLayout(route);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = buttons[0];
    FCancel = buttons[1];

    // Check runs queries outside its own try block, so their failures are caught and shown here.
    connect(FOK, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnOKClick(); }); });
    connect(FCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    connect(FNow, &QPushButton::clicked, this, [this] { btnNowClick(); });
    // clicked fires for the user's clicks and not for setChecked, so code that ticks the box has
    // to call chkUseExpiryDateClick itself, as Prepare does at its end.
    connect(FUseExpiry, &QCheckBox::clicked, this, [this] { chkUseExpiryDateClick(); });
}

// ShowModal decides this before the dialog shows, so a refusal never opens it.
void TfrmEditDelivery::PrepareShow()
{
    // Cleared first, so a failure in Prepare leaves it false and btnOKClick refuses to save
    // half-loaded fields.
    FPrepared = false;
    Prepare();
    FPrepared = true;
}

// The zero timer lets the current show handling finish before the dialog is closed again.
void TfrmEditDelivery::FormShow()
{
    TModalForm::FormShow();
    // Shown without ShowModal: the dialog does not stay open without what it edits.
    if (!ReadyToShow())
        QTimer::singleShot(0, this, [this] { CloseWith(mrCancel); });
    SetFormLoading(false);
}

// Loads the form for the chosen mode and throws when it cannot. The order matters: routes and
// doors have to be listed before ShowDelivery or ShowBooking selects one by its key, and the
// expiry editor is set last, when its tick is final.
void TfrmEditDelivery::Prepare()
{
    const bool requireExpiry = gCore->GetSystemKeyBool(*FWork, QStringLiteral("REQUIRE_EXPIRYDATECHECK"));
    if (POList.isEmpty())
        throw Exception(QStringLiteral("No POs specified for Editing or Creation!"));
    // The dialog handles one PO, the first; of three given, the last two are dropped. This comes
    // before SetReadOnly, which opens the PO field only for a list of exactly one.
    while (POList.size() > 1)
        POList.removeLast();
    SetReadOnly(ReadOnly);
    gCore->FillAutoRoutes(FAutoRoute, false, true);
    // The first entry stands for no route, and ReadFields turns it into 0. It stays selected when
    // a stored delivery has no route.
    FAutoRoute->setCurrentIndex(0);
    FAutoRoute->setEnabled(gCore->HasAction(QStringLiteral("autoroute_customer_select")));
    FillDoors();
    if (Creating())
        ShowBooking();
    else
        ShowDelivery();
    // For an edit the setting ticks the box even if the stored delivery has no expiry date, and
    // the date shown is then today's. ShowBooking looks at the same setting itself.
    if (requireExpiry && !Creating())
        FUseExpiry->setChecked(true);
    chkUseExpiryDateClick();
}

// Lists the receiving bins as area and bin, for example "IN - D1", with the BINID as the hidden
// key. No entry is selected afterwards, so a booking has to choose one before Check lets it
// through.
void TfrmEditDelivery::FillDoors()
{
    FDoor->Clear();
    RunSQL(*FWork, TCEditDelivery::DoorsSQL());
    for (; !FWork->Eof(); FWork->Next())
        FDoor->AddItem(FWork->FieldByName("AREANO").AsString() + QStringLiteral(" - ")
                           + FWork->FieldByName("BINNO").AsString(),
                       FWork->FieldByName("BINID").AsString());
    FWork->Close();
    FDoor->setCurrentIndex(-1);
}

namespace editdelivery_form {

// An unknown key gives index -1 and so clears the selection. Callers that need a choice have to
// test for that afterwards, as ShowBooking does for the route.
void SelectByKey(TJHComboBox *box, const QString &key)
{
    box->setCurrentIndex(box->ValueList().indexOf(key));
}

} // namespace editdelivery_form

// Fills the form from the stored delivery. The values are read from FWork while it is open, so
// nothing in between may use that query for something else.
void TfrmEditDelivery::ShowDelivery()
{
    setWindowTitle(QStringLiteral("Edit delivery ") + QString::number(DeliveryID));
    RunSQL(*FWork, TCEditDelivery::DeliverySQL(), {{QStringLiteral("DELIVERYID"), DeliveryID}});
    // The exception leaves Prepare, so the dialog is not marked as prepared. The query is closed
    // first because FWork is shared.
    if (FWork->Eof()) {
        FWork->Close();
        throw Exception(QStringLiteral("Delivery ") + QString::number(DeliveryID) + QStringLiteral(" not found."));
    }
    TPgQuery &d = *FWork;
    FPO->setText(d.FieldByName("PONO").AsString());
    FASN->Clear();
    // The box gets the stored ASN, or the PO-only entry, as its single choice, so an edit cannot
    // move the delivery to another ASN.
    if (d.FieldByName("ASNID").IsNull())
        FASN->AddItem(POOnly, QString());
    else
        FASN->AddItem(d.FieldByName("ASNNO").AsString(), d.FieldByName("ASNID").AsString());
    FASN->setCurrentIndex(0);
    const QDateTime arrival = d.FieldByName("ARRIVALDATE").AsDateTime();
    if (arrival.isValid()) {
        FArrivalDate->setDate(arrival.date());
        FArrivalTime->setTime(arrival.time());
    }
    // The dash matches no BINID, so a delivery without a bin shows no door and Check asks for one.
    SelectByKey(FDoor, d.FieldByName("BINID").IsNull() ? QStringLiteral("-") : d.FieldByName("BINID").AsString());
    FRef1->setText(d.FieldByName("REF1").AsString().trimmed());
    FRef2->setText(d.FieldByName("REF2").AsString().trimmed());
    FRef3->setText(d.FieldByName("REF3").AsString().trimmed());
    FURef1->setText(d.FieldByName("UREF1").AsString().trimmed());
    FBOE->setText(d.FieldByName("BOE").AsString().trimmed());
    // The flags are stored as numbers: 1 is on, any other value is off.
    TDeliveryOptions options;
    options.AllowMixedHU = d.FieldByName("ALLOWMIXEDHU").AsInteger() == 1;
    options.RequireStacking = d.FieldByName("REQUIRESTACKING").AsInteger() == 1;
    options.AllowMixedItemPallet = d.FieldByName("ALLOWMIXEDITEMPALLET").AsInteger() == 1;
    options.AllowOverReceive = d.FieldByName("ALLOWOVERRECEIVE").AsInteger() == 1;
    options.CombinePallet = d.FieldByName("COMBINEPALLET").AsInteger() == 1;
    options.KeypadCapture = d.FieldByName("ALLOWQTYCAPTURE").AsInteger() == 1;
    FOptions->SetOptions(options);
    const bool hasExpiry = !d.FieldByName("EXPIRYDATE").IsNull();
    FUseExpiry->setChecked(hasExpiry);
    if (hasExpiry)
        FExpiry->setDate(d.FieldByName("EXPIRYDATE").AsDateTime().date());
    if (!d.FieldByName("AUTOROUTEID").IsNull())
        SelectByKey(FAutoRoute, d.FieldByName("AUTOROUTEID").AsString());
    d.Close();
}

// Fills the form for a new delivery: arrival now, the ASNs of the PO, and the defaults from the
// PO, the settings and the customer.
void TfrmEditDelivery::ShowBooking()
{
    setWindowTitle(QStringLiteral("Schedule a new delivery"));
    btnNowClick();
    const PODetails &po = POList.first();
    FPO->setText(po.PONo);
    FASN->Clear();
    RunSQL(*FWork, TCEditDelivery::ASNChoicesSQL(), {{QStringLiteral("POID"), po.POID}});
    for (; !FWork->Eof(); FWork->Next()) {
        if (FWork->FieldByName("ASNID").IsNull())
            FASN->AddItem(POOnly, QString());
        else
            FASN->AddItem(FWork->FieldByName("ASNNO").AsString(), FWork->FieldByName("ASNID").AsString());
    }
    FWork->Close();
    // Preselects the PO-only entry when the query returned one. Otherwise findText gives -1,
    // nothing is selected, and Check asks for an ASN unless it is a blanket PO.
    FASN->setCurrentIndex(FASN->findText(POOnly));
    FASN->setFocus();
    if (gCore->GetSystemKeyBool(*FWork, QStringLiteral("COPY_POREF_TO_DELIVERY"))) {
        RunSQL(*FWork, QStringLiteral("select REF1, REF2, REF3 from POHEADER where POID = :POID"),
               {{QStringLiteral("POID"), po.POID}});
        if (!FWork->Eof()) {
            FRef1->setText(FWork->FieldByName("REF1").AsString());
            FRef2->setText(FWork->FieldByName("REF2").AsString());
            FRef3->setText(FWork->FieldByName("REF3").AsString());
        }
        FWork->Close();
    }
    FOptions->ShowNewDeliveryOptions(*FWork, DefaultMixedItemPallet, DefaultOverReceive, DefaultCombinePallet);
    const bool hasExpiry = po.ExpiryDate.isValid();
    // The tick comes from the PO's own expiry date or from the setting that demands one. In the
    // second case alone the date stays at today's, for the user to change.
    FUseExpiry->setChecked(hasExpiry || gCore->GetSystemKeyBool(*FWork, QStringLiteral("REQUIRE_EXPIRYDATECHECK")));
    if (hasExpiry)
        FExpiry->setDate(po.ExpiryDate.date());
    const int route = TCEditDelivery(*gCore, *FWork).CustomerAutoRouteID(CustomerID);
    SelectByKey(FAutoRoute, QString::number(route));
    // The customer's route may be missing from the list, which clears the selection; the box then
    // falls back to the first entry, no route.
    if (FAutoRoute->currentIndex() < 0)
        FAutoRoute->setCurrentIndex(0);
}

// Locks the arrival, door, ASN, BOE and options. The reference fields and the expiry date are not
// in the list and stay open to changes.
void TfrmEditDelivery::SetReadOnly(bool locked)
{
    FOptions->SetLocked(locked);
    for (QWidget *w : std::initializer_list<QWidget *>{FNow, FASN, FDoor, FBOE, FArrivalDate, FArrivalTime})
        w->setEnabled(!locked);
    FPO->setEnabled(!locked && POList.size() == 1);
}

void TfrmEditDelivery::btnNowClick()
{
    const QDateTime now = QDateTime::currentDateTime();
    FArrivalDate->setDate(now.date());
    FArrivalTime->setTime(now.time());
}

void TfrmEditDelivery::chkUseExpiryDateClick()
{
    FExpiry->setEnabled(FUseExpiry->isChecked());
}

// Collects the input for Book and Update. The PO is not part of it; Book takes that from POList.
TDeliveryFields TfrmEditDelivery::ReadFields() const
{
    TDeliveryFields f;
    // Three cases leave ASNID unset: the PO-only entry, a blanket PO even if an ASN is selected,
    // and no selection at all.
    const bool noNotice = FASN->currentText() == POOnly || BlanketPO || FASN->currentIndex() < 0;
    if (!noNotice && !FASN->ValueList().value(FASN->currentIndex()).isEmpty())
        f.ASNID = FASN->ValueList().value(FASN->currentIndex()).toInt();
    f.Arrival = QDateTime(FArrivalDate->date(), FArrivalTime->time());
    f.BinID = FDoor->currentIndex() >= 0 ? FDoor->ValueList().value(FDoor->currentIndex()).toInt() : 0;
    f.Ref1 = FRef1->text();
    f.Ref2 = FRef2->text();
    f.Ref3 = FRef3->text();
    f.URef1 = FURef1->text();
    f.BOE = FBOE->text();
    FOptions->CopyTicksTo(f);
    f.QtyCapture = FOptions->Options().KeypadCapture;
    f.HasExpiry = FUseExpiry->isChecked();
    // The date is copied whether or not the box is ticked, so HasExpiry has to be looked at before
    // it is used.
    f.ExpiryDate = FExpiry->date();
    // Index 0 is the entry for no route and -1 is no selection; both give 0. From index 1 on, the
    // key is taken.
    f.AutoRouteID = FAutoRoute->currentIndex() > 0 ? FAutoRoute->ValueList().value(FAutoRoute->currentIndex()).toInt() : 0;
    f.BlindReceive = BlindReceive;
    return f;
}

// Checks the input before a save and stops at the first problem, which the user has been told
// about when this returns false. The plain field checks come before those that need a query.
bool TfrmEditDelivery::Check()
{
    if (FASN->currentText().isEmpty() && !BlanketPO) {
        ShowInformation(QStringLiteral("Please make a selection in the ASN dropdown first."));
        return false;
    }
    if (FDoor->currentIndex() < 0) {
        ShowInformation(QStringLiteral("Please select a receiving bin first."));
        return false;
    }
    TCEditDelivery service(*gCore, *FWork);
    const QString uref = FURef1->text().trimmed();
    // An edit passes its own id along, as its stored reference would otherwise count as a match
    // with itself; a booking has no id yet and passes 0. An empty reference is not checked.
    if (!uref.isEmpty() && service.UniqueRefTaken(uref, Creating() ? 0 : DeliveryID)) {
        ShowInformation(QStringLiteral("Unique reference 1 is not unique across all deliveries"));
        return false;
    }
    try {
        // The service reports a refusal by exception. It is turned into a message here, so the
        // dialog stays open.
        service.CheckPO(POList.first().POID, Creating());
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        return false;
    }
    if (FRef1->text().trimmed().isEmpty() && gCore->GetSystemKeyBool(*FWork, QStringLiteral("DEL_REF1_REQUIRED"))) {
        ShowInformation(QStringLiteral("Reference 1 field is required."));
        return false;
    }
    if (gCore->GetSystemKeyBool(*FWork, QStringLiteral("PRODUCTMUSTHAVECUBE"))) {
        // A missing cube is a warning and not a refusal: with 3 such products the user is told the
        // number and may still continue.
        const int missing = service.ProductsWithoutCube(POList.first().POID);
        if (missing > 0) {
            const QString text =
                QString::number(missing)
                + (Creating() ? QStringLiteral(" product(s) linked to this PO does not have valid product cube data.")
                              : QStringLiteral(" product(s) linked to these PO(s) do not have valid product cube data."))
                + QStringLiteral("\r\nAre you sure you want to continue?");
            if (!Confirm(text))
                return false;
        }
    }
    return true;
}

// Saves and closes with mrOk. After a failure the dialog stays open with its fields unchanged, so
// the user can correct them and try again.
void TfrmEditDelivery::btnOKClick()
{
    if (!FPrepared || POList.isEmpty() || !Check())
        return;
    const TDeliveryFields fields = ReadFields();
    dmMain->UpdateActivity(QStringLiteral("Schedule delivery"));
    try {
        TCEditDelivery service(*gCore, *FWork);
        if (Creating()) {
            DeliveryID = service.Book(POList.first().POID, fields);
            // The caller's view of the list gets the new number too, not just DeliveryID.
            POList.first().DeliveryID = DeliveryID;
        } else {
            service.Update(DeliveryID, fields);
        }
    } catch (const std::exception &e) {
        // Ends whatever transaction the failed call left on FWork, so that a second try starts
        // afresh.
        RollbackQuietly(*FWork);
        // No delivery was booked, so the number goes back to 0; an edit keeps the number it was
        // opened with.
        if (Creating())
            DeliveryID = 0;
        ShowError(ExceptionText(e));
        return;
    }
    CloseWith(mrOk);
}

// Turns an empty PO list into a message and mrCancel before the base class starts preparing, where
// the same condition would throw.
TModalResult TfrmEditDelivery::ShowModal()
{
    if (Opened() && POList.isEmpty()) {
        ShowError(QStringLiteral("No POs specified for Editing or Creation!"));
        return mrCancel;
    }
    return TModalForm::ShowModal();
}

// Opens the dialog for one row of the delivery list and returns true only after a successful save.
// An accepted delivery opens read-only. The PO entry needs just its id and number, because
// ShowDelivery takes the rest, such as the expiry date, from the stored delivery.
bool TfrmEditDelivery::EditFromDeliveryList(QWidget *owner, int deliveryID, int poID, const QString &poNo,
                                            bool accepted)
{
    TfrmEditDelivery dialog(owner);
    if (!dialog.Opened())
        return false;
    dialog.Mode = QStringLiteral("EDIT");
    dialog.DeliveryID = deliveryID;
    dialog.ReadOnly = accepted;
    PODetails po;
    po.POID = poID;
    po.PONo = poNo;
    dialog.POList = {po};
    return dialog.ShowModal() == mrOk;
}
