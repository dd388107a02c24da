/*
 * Lets a user find one order, edit its header, destination and lines, and save or cancel. Load
 * reads the order through TCEditOrder into controls whose names carry the column names; Save
 * collects them into a TOrderHeaderEdit, checks it and writes it, while line changes are committed
 * at once. FOrderID, FStatusID and FLoadedStamp tie the screen to the loaded row, with FOrderID -1
 * for no order. A loaded order counts as changed until it is saved or cancelled, which keeps the
 * window from closing.
 */
#include "orders/editing/ufrmEditOrder.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/dialogs/ufrmSelectLocation.h"
#include "core/shell/udmMain.h"
#include "core/stock/uStockStatuses.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "orders/manual/ufrmSelectOrder.h"
#include "orders/ufrmAddOrderItems.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QValidator>
#include <QVBoxLayout>

namespace editorderscreen_detail {

// The courier entry for no courier: FetchOrder falls back to it and Header turns it into CourierID
// 0.
const QString kNone = QStringLiteral("[none]");

// The entry of the list for a stored value: by key, by text, by the text before " - ".
int FindCodeItem(const TJHComboBox *box, const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return -1;
    // Keys are tried over the whole list before any text, so a value that is both one entry's key
    // and another entry's text finds the entry with the key.
    if (const int at = int(box->ValueList().indexOf(v)); at >= 0)
        return at;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).trimmed() == v)
            return i;
    // The last pass lets a bare code find its entry: "EXP" finds "EXP - Express". An entry without
    // " - " is compared whole.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).section(QStringLiteral(" - "), 0, 0).trimmed() == v)
            return i;
    return -1;
}

// The destination boxes in the order of TCEditOrder::DestinationColumns.
const char *const kDestinationEdits[] = {
    "edtEditDestNo",       "edtEditDestName1",      "edtEditDestName2",      "edtEditDestAddress1",
    "edtEditDestAddress2", "edtEditDestCity",       "edtEditDestPostalCode", "edtEditDestCountryCode",
    "edtEditDestContact",  "edtEditDestTelephone",  "edtEditDestRef",        "edtEditDestTownCode",
    "edtEditDestHub"};

// Gives 0 when nothing is selected, and also when the entry's key is empty or not a number, so 0
// cannot be told from a missing choice here. Header tests the index itself where that difference
// matters.
int KeyOf(TJHComboBox *box)
{
    return box->currentIndex() < 0 ? 0 : box->ValueList().value(box->currentIndex()).toInt();
}

// A service level is known by its code, the text before " - " of its entry (or what was
// typed); a key or a cut text never stands for one.
int ServiceLevelItem(const TJHComboBox *box, const QString &text)
{
    // A text without " - " is taken whole, so the chosen entry "EXP - Express" and a typed "EXP"
    // both give the code EXP.
    const QString code = text.section(QStringLiteral(" - "), 0, 0).trimmed();
    if (code.isEmpty())
        return -1;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).section(QStringLiteral(" - "), 0, 0).trimmed() == code)
            return i;
    return -1;
}

// Holds what is typed to a number of characters while an entry of the list (or what is
// left of it while it is edited) shows whole: a length limit of the edit itself would cut
// the chosen entry's text.
class TTypedLengthValidator : public QValidator
{
public:
    // The box is also the validator's parent, so the validator is deleted with it and FBox stays
    // valid.
    TTypedLengthValidator(QComboBox *box, int length) : QValidator(box), FBox(box), FLength(length) {}
    State validate(QString &input, int &) const override
    {
        if (input.size() <= FLength)
            return Acceptable;
        // With a limit of 10, the 13 characters of "EXP - Express" pass because they begin an
        // entry, and so does "EXP - Expre" while it is being deleted from the end. Eleven typed
        // characters that begin no entry are Invalid, and the edit refuses the keystroke.
        for (int i = 0; i < FBox->count(); ++i)
            if (FBox->itemText(i).startsWith(input))
                return Acceptable;
        return Invalid;
    }

private:
    QComboBox *FBox;
    int FLength;
};

} // namespace editorderscreen_detail

namespace eosd = editorderscreen_detail;

TfrmEditOrder::TfrmEditOrder(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmEditOrder"));
    setWindowTitle(QStringLiteral("Edit order"));
    // When the base form did not open, nothing below exists: no controls and no connections.
    if (!Opened())
        return;
    // Used for loading the header only; Save and the line changes make a query of their own for
    // each action.
    FRead = new TPgQuery(&dmMain->dbMain(), this);
    FRead->setObjectName(QStringLiteral("qryRead"));

    auto *top = new QHBoxLayout;
    FOrderNo = new QLineEdit(this);
    FOrderNo->setObjectName(QStringLiteral("edtEditOrderNo"));
    FOrderNo->setMaxLength(30);
    MakeUpperCaseEdit(FOrderNo);
    FLookup = new QPushButton(QStringLiteral("..."), this);
    FLookup->setObjectName(QStringLiteral("btnOrderLookup"));
    FLoad = new QPushButton(QStringLiteral("Load"), this);
    FLoad->setObjectName(QStringLiteral("btnLoad"));
    FLoad->setEnabled(false);
    top->addWidget(new QLabel(QStringLiteral("Order"), this));
    top->addWidget(FOrderNo);
    top->addWidget(FLookup);
    top->addWidget(FLoad);
    top->addStretch();

    FHeaderPanel = new QWidget(this);
    FHeaderPanel->setObjectName(QStringLiteral("pnlOrderHeader"));
    auto *panel = new QHBoxLayout(FHeaderPanel);
    FHeaderBox = new QGroupBox(QStringLiteral(" Order header "), FHeaderPanel);
    FHeaderBox->setObjectName(QStringLiteral("grpOrderHeader"));
    auto *header = new QFormLayout(FHeaderBox);
    // The part of the name after "cmbEdit" must be a column of the row that TCEditOrder::Open
    // leaves, in any case, because FetchOrder finds the field by it. A misspelt name raises no
    // error there; the box just stays without a selection.
    auto combo = [&](const char *name, const QString &caption) {
        auto *box = new TJHComboBox(FHeaderBox);
        box->setObjectName(QLatin1String(name));
        header->addRow(caption, box);
        connect(box, &QComboBox::currentIndexChanged, this, [this] { CheckDataChange(); });
        return box;
    };
    combo("cmbEditClientID", QStringLiteral("Client"));
    combo("cmbEditOrderTypeID", QStringLiteral("Type"));
    FPriority = new QSpinBox(FHeaderBox);
    FPriority->setObjectName(QStringLiteral("spnPriority"));
    FPriority->setRange(1, 100);
    FPriority->setValue(10);
    header->addRow(QStringLiteral("Priority"), FPriority);
    auto *due = new QDateTimeEdit(FHeaderBox);
    due->setObjectName(QStringLiteral("dtpEditDueDate"));
    due->setCalendarPopup(true);
    header->addRow(QStringLiteral("Due date"), due);
    // The name lacks the "chkEdit" prefix on purpose of the loading loop: there is no flag column
    // to read, and FetchOrder ticks the box when SHIPFROMDATE is not null.
    FShipFrom = new QCheckBox(QStringLiteral("Ship from"), FHeaderBox);
    FShipFrom->setObjectName(QStringLiteral("chkShipFromDate"));
    FShipFromDate = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(0, 0)), FHeaderBox);
    FShipFromDate->setObjectName(QStringLiteral("dtpEditShipFromDate"));
    FShipFromDate->setCalendarPopup(true);
    FShipFromDate->setEnabled(false);
    header->addRow(FShipFrom, FShipFromDate);
    TJHComboBox *service = combo("cmbEditServiceLevelCode", QStringLiteral("Service level"));
    service->setEditable(true);
    // Limits typing to 10 characters but still lets the longer "code - description" entries show
    // whole.
    service->setValidator(new eosd::TTypedLengthValidator(service, 10));
    combo("cmbEditCourierName", QStringLiteral("Courier"));
    combo("cmbEditCheckMethodID", QStringLiteral("Checking method"));
    auto *note = new QPlainTextEdit(FHeaderBox);
    note->setObjectName(QStringLiteral("mmEditNote1"));
    header->addRow(QStringLiteral("Note"), note);
    auto *vas = new QCheckBox(QStringLiteral("VAS"), FHeaderBox);
    vas->setObjectName(QStringLiteral("chkEditVAS"));
    auto *vasText = new QPlainTextEdit(FHeaderBox);
    vasText->setObjectName(QStringLiteral("mmEditVASText"));
    // The text can be edited only while VAS is ticked; the toggled handler below and FetchOrder
    // keep the two in step.
    vasText->setEnabled(false);
    header->addRow(vas, vasText);
    auto *subPack = new QCheckBox(QStringLiteral("Subpack"), FHeaderBox);
    subPack->setObjectName(QStringLiteral("chkEditSubPack"));
    header->addRow(QString(), subPack);
    auto *xdp = new QLineEdit(FHeaderBox);
    xdp->setObjectName(QStringLiteral("edtEditXDP"));
    header->addRow(QStringLiteral("XDP"), xdp);

    FDestinationBox = new QGroupBox(QStringLiteral(" Destination "), FHeaderPanel);
    FDestinationBox->setObjectName(QStringLiteral("grpDestination"));
    auto *dest = new QFormLayout(FDestinationBox);
    // Captions, kDestinationEdits and DestinationColumns are matched by position alone. A column
    // added to one needs its partner at the same place in the other two, otherwise texts are shown
    // and saved under the wrong column.
    const QStringList captions{"Dest no", "Name 1", "Name 2", "Address 1", "Address 2", "City", "Postal code",
                               "Country code", "Contact", "Telephone", "Reference", "Town code", "Hub"};
    const QStringList &columns = TCEditOrder::DestinationColumns();
    for (int i = 0; i < columns.size(); ++i) {
        auto *e = new QLineEdit(FDestinationBox);
        e->setObjectName(QLatin1String(eosd::kDestinationEdits[i]));
        dest->addRow(captions.at(i), e);
    }
    auto *lookupDest = new QPushButton(QStringLiteral("Lookup Destination"), FDestinationBox);
    lookupDest->setObjectName(QStringLiteral("lblEditOrderLookupDest"));
    lookupDest->setFlat(true);
    dest->addRow(QString(), lookupDest);
    panel->addWidget(FHeaderBox);
    panel->addWidget(FDestinationBox);

    FClosedLabel = new QLabel(
        QStringLiteral("The order has already been closed and only changes to the destination fields are allowed."), this);
    FClosedLabel->setObjectName(QStringLiteral("lblClosed"));
    FClosedLabel->setVisible(false);

    FDetailBox = new QGroupBox(QStringLiteral(" Order detail "), this);
    FDetailBox->setObjectName(QStringLiteral("grpOrderDetail"));
    auto *detail = new QVBoxLayout(FDetailBox);
    FLines = MakeDataGrid(this, &dmMain->dbMain(), "dtOrderLines", "grdOrderLines",
                          {{"CLIENTDESC", "Client"}, {"CUSTOMERDESC", "Customer"}, {"ITEMATT1", "ItemAtt1"},
                           {"ITEMATT2", "ItemAtt2"}, {"ITEMATTVALUE1", "ItemAttValue1"},
                           {"ITEMATTVALUE2", "ItemAttValue2"}, {"ITEMATTVALUE3", "ItemAttValue3"},
                           {"DEPARTMENTDESC", "Department"}, {"STYLENO", "Style"},
                           {"STYLEDESC", "Style Description"}, {"COLOURDESC", "Colour"}, {"SIZEDESC", "Size"},
                           {"SKUNO", "SKU"}, {"LINENO", "Line no"}, {"QTYORDERED", "Ordered"}});
    // Edit and Remove work on all selected lines, not just on the current one.
    FLines.Grid->SetMultiSelect(true);
    detail->addWidget(FLines.Grid);
    auto *lineButtons = new QHBoxLayout;
    FTotalLabel = new QLabel(QStringLiteral("Total Units: 0"), FDetailBox);
    FTotalLabel->setObjectName(QStringLiteral("lblTotalUnits"));
    lineButtons->addWidget(FTotalLabel);
    lineButtons->addStretch();
    // The buttons come back in the order listed, and the connections below rely on it: 0 adds, 1
    // edits, 2 removes.
    const QList<QPushButton *> lb =
        AddButtonRow(detail, FDetailBox,
                     {{"btnAddOrderLine", QStringLiteral("Add")},
                      {"btnEditOrderLine", QStringLiteral("Edit")},
                      {"btnRemoveOrderLine", QStringLiteral("Remove")}});
    detail->addLayout(lineButtons);
    // Stays hidden until FetchOrder has found an order, since lines need an ORDERID to belong to.
    FDetailBox->setVisible(false);

    auto *saveRow = new QVBoxLayout;
    const QList<QPushButton *> hb = AddButtonRow(
        saveRow, this, {{"btnSave", QStringLiteral("Save header")}, {"btnCancelEditOrder", QStringLiteral("Cancel header")}});
    FSave = hb[0];
    FCancel = hb[1];

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FHeaderPanel);
    layout->addWidget(FClosedLabel);
    layout->addLayout(saveRow);
    layout->addWidget(FDetailBox, 1);
    // Before an order is loaded the "Order" row keeps to the top.
    layout->addStretch(0);
    ShowOrderHeader(false);
    AddDataControl(FSave);

    // Every header and destination control marks the screen changed; "Ship from" alone does not.
    for (QLineEdit *e : FHeaderPanel->findChildren<QLineEdit *>())
        if (e->objectName().startsWith(QLatin1String("edtEdit")))
            connect(e, &QLineEdit::textEdited, this, [this] { CheckDataChange(); });
    for (QPlainTextEdit *m : FHeaderPanel->findChildren<QPlainTextEdit *>())
        connect(m, &QPlainTextEdit::textChanged, this, [this] { CheckDataChange(); });
    connect(due, &QDateTimeEdit::dateTimeChanged, this, [this] { CheckDataChange(); });
    // Changing the date marks the screen even though ticking "Ship from" does not.
    connect(FShipFromDate, &QDateTimeEdit::dateTimeChanged, this, [this] { CheckDataChange(); });
    connect(FPriority, &QSpinBox::valueChanged, this, [this] { CheckDataChange(); });
    connect(subPack, &QCheckBox::toggled, this, [this] { CheckDataChange(); });
    connect(vas, &QCheckBox::toggled, this, [this, vasText](bool on) {
        vasText->setEnabled(on);
        CheckDataChange();
    });
    connect(FShipFrom, &QCheckBox::toggled, FShipFromDate, &QDateTimeEdit::setEnabled);
    // The lookup button is off while an order is loaded, so editing the number then does not turn
    // Load on again. In that state the box holds the order's number for Save, not a search.
    connect(FOrderNo, &QLineEdit::textChanged, this, [this](const QString &text) {
        FLoad->setEnabled(!text.trimmed().isEmpty() && FLookup->isEnabled());
    });
    connect(FLookup, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnOrderLookupClick(); }); });
    connect(FLoad, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnLoadClick(); }); });
    // Return follows the state of the Load button, so it cannot load over an order that is being
    // edited.
    connect(FOrderNo, &QLineEdit::returnPressed, this, [this] {
        if (FLoad->isEnabled())
            FLoad->click();
    });
    connect(lookupDest, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { lblEditOrderLookupDestClick(); }); });
    connect(FSave, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnSaveClick(); }); });
    connect(FCancel, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnCancelEditOrderClick(); }); });
    connect(lb[0], &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnAddOrderLineClick(); }); });
    connect(lb[1], &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnEditOrderLineClick(); }); });
    connect(lb[2], &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnRemoveOrderLineClick(); }); });
    ShowErrorsOf([this] { FillLookups(); });
    // Filling the lists changes their selection and so runs CheckDataChange; the mark has to be
    // cleared after that, or a fresh screen would refuse to close.
    SetDataChanged(false);
}

TfrmEditOrder::~TfrmEditOrder() = default;

void TfrmEditOrder::FillLookups()
{
    gCore->FillUserClients(Control<TJHComboBox>("cmbEditClientID"), false);
    gCore->FillOrderTypes(Control<TJHComboBox>("cmbEditOrderTypeID"), false);
    gCore->FillServiceLevels(Control<TJHComboBox>("cmbEditServiceLevelCode"), false);
    TJHComboBox *courier = Control<TJHComboBox>("cmbEditCourierName");
    gCore->FillCouriers(courier, true);
    // Adds the entry only when the filled list lacks it, so it cannot appear twice.
    if (courier->findText(eosd::kNone) < 0) {
        courier->insertItem(0, eosd::kNone);
        // Entries and keys are paired by index, so the key list needs its own entry at 0. Without
        // it each courier would be saved with the key of its neighbour.
        courier->ValueList().insert(0, QString());
    }
    courier->setCurrentIndex(courier->findText(eosd::kNone));
    gCore->FillCheckingMethods(Control<TJHComboBox>("cmbEditCheckMethodID"), false);
}

void TfrmEditOrder::FormShow()
{
    TfrmBase::FormShow();
}

void TfrmEditOrder::ShowOrderHeader(bool visible)
{
    FHeaderPanel->setVisible(visible);
    // The header's buttons belong to a loaded order's header.
    FSave->setVisible(visible);
    FCancel->setVisible(visible);
}

void TfrmEditOrder::btnOrderLookupClick()
{
    TfrmSelectOrder picker(this);
    picker.edtOrder()->setText(FOrderNo->text());
    if (!picker.Opened() || picker.ShowModal() != mrOk)
        return;
    // The id is provisional: Load searches by the number in the box and sets FOrderID again from
    // the row it finds.
    FOrderID = picker.SelectedOrderID;
    FOrderNo->setText(picker.SelectedOrderNo.trimmed());
}

void TfrmEditOrder::btnLoadClick()
{
    // Must come first, because the closed test below reads the FStatusID that it sets.
    FetchOrder();
    ShowOrderHeader(true);
    const bool closed = FStatusID == kOrderClosed;
    // For a closed order the header and the lines are locked while the destination box stays
    // usable, matching what Save writes for it.
    FHeaderBox->setEnabled(!closed);
    FDetailBox->setEnabled(!closed);
    FClosedLabel->setVisible(closed);
    // Switched off before Load: filling the number box during FetchOrder can turn Load on while
    // the lookup is still enabled. Both stay off until a save or a cancel.
    FLookup->setEnabled(false);
    FLoad->setEnabled(false);
}

void TfrmEditOrder::FetchOrder()
{
    TCEditOrder service(*gCore, *FRead);
    if (!service.Open(FOrderNo->text())) {
        FRead->Close();
        // The order number box has "Edit" in its name too, so the number that was not found is
        // cleared with the rest.
        for (QLineEdit *e : findChildren<QLineEdit *>())
            if (e->objectName().contains(QLatin1String("Edit")))
                e->clear();
        FOrderID = -1;
        FStatusID = 0;
        FetchOrderLines();
        return;
    }
    FOrderID = FRead->FieldByName("ORDERID").AsInteger();
    FStatusID = FRead->FieldByName("STATUSID").AsInteger();
    // The version of the row as loaded. Save hands it back to detect a change made by someone else
    // in the meantime.
    FLoadedStamp = FRead->FieldByName("LOADEDSTAMP").AsString();
    // Turns the rest of a control's name into a column: edtEditDestCity loses its 7 letters of
    // prefix and becomes DESTCITY. A null result means the row has no such column, and the control
    // is then left alone or reset.
    auto field = [this](const QString &name) -> TField * { return FRead->FindField(name.toUpper()); };
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        // The search also finds the inner editors of spin boxes and combo boxes; the prefix keeps
        // them out.
        const QString name = e->objectName();
        if (name.startsWith(QLatin1String("edtEdit")))
            if (TField *f = field(name.mid(7)))
                e->setText(f->AsString());
    }
    for (TJHComboBox *box : findChildren<TJHComboBox *>()) {
        const QString name = box->objectName();
        if (!name.startsWith(QLatin1String("cmbEdit")))
            continue;
        TField *f = field(name.mid(7));
        // No list stands in its first entry for a value it does not hold.
        int at = f && !f->IsNull() ? eosd::FindCodeItem(box, f->AsString()) : -1;
        // Only the courier box has an entry that stands for no value; the other boxes are left
        // without a selection.
        if (at < 0 && name == QLatin1String("cmbEditCourierName"))
            at = box->findText(eosd::kNone);
        box->setCurrentIndex(at);
    }
    for (QDateTimeEdit *d : findChildren<QDateTimeEdit *>()) {
        const QString name = d->objectName();
        if (!name.startsWith(QLatin1String("dtpEdit")))
            continue;
        TField *f = field(name.mid(7));
        // An empty due or ship-from date shows the present time 7 days ahead as a proposal.
        d->setDateTime(f && !f->IsNull() ? f->AsDateTime() : QDateTime::currentDateTime().addDays(7));
    }
    for (QPlainTextEdit *m : findChildren<QPlainTextEdit *>()) {
        m->clear();
        // The prefix "mmEdit" is one letter shorter than the others, hence 6 here and 7 elsewhere.
        if (m->objectName().startsWith(QLatin1String("mmEdit")))
            if (TField *f = field(m->objectName().mid(6)))
                m->setPlainText(f->AsString());
    }
    for (QCheckBox *c : findChildren<QCheckBox *>()) {
        // Clears each box first, so that one without a matching column does not keep the state of
        // the order loaded before.
        c->setChecked(false);
        if (c->objectName().startsWith(QLatin1String("chkEdit")))
            if (TField *f = field(c->objectName().mid(7)))
                c->setChecked(f->AsInteger() == 1);
    }
    // The spin box holds values to its range of 1 to 100, so a stored 0 shows as 1.
    FPriority->setValue(FRead->FieldByName("PRIORITY").AsInteger());
    const bool shipFrom = !FRead->FieldByName("SHIPFROMDATE").IsNull();
    FShipFrom->setChecked(shipFrom);
    // Set by hand because toggled is sent only when the tick really changes; the same goes for the
    // VAS text below.
    FShipFromDate->setEnabled(shipFrom);
    Control<QPlainTextEdit>("mmEditVASText")->setEnabled(Control<QCheckBox>("chkEditVAS")->isChecked());
    FRead->Close();
    FetchOrderLines();
    FDetailBox->setVisible(true);
    // Marks the screen changed although nothing has been edited yet, so closeEvent asks for a save
    // or a cancel of every loaded order.
    SetDataChanged(true);
}

// Reads the lines again from the database and adds up QTYORDERED: lines of 5, 10 and 3 show 18. It
// runs after each line action, because those are committed at once and the grid must show what was
// really stored.
void TfrmEditOrder::FetchOrderLines()
{
    FLines.Query->Close();
    RunSQL(*FLines.Query, TCEditOrder::LinesSQL(), {{"ORDERID", FOrderID}});
    FTotal = 0;
    for (FLines.Query->First(); !FLines.Query->Eof(); FLines.Query->Next())
        FTotal += FLines.Query->FieldByName("QTYORDERED").AsInteger();
    // The counting loop ends behind the last row; going back to the first gives the grid and the
    // quantity proposal a current row again.
    FLines.Query->First();
    FTotalLabel->setText(QStringLiteral("Total Units: ") + QString::number(FTotal));
}

TOrderHeaderEdit TfrmEditOrder::Header() const
{
    TOrderHeaderEdit h;
    h.ClientID = eosd::KeyOf(Control<TJHComboBox>("cmbEditClientID"));
    // Taken from the same box that was used for searching, so changing the number of a loaded
    // order and saving asks for a new number.
    h.OrderNo = FOrderNo->text();
    h.OrderTypeID = eosd::KeyOf(Control<TJHComboBox>("cmbEditOrderTypeID"));
    h.Priority = FPriority->value();
    h.DueDate = Control<QDateTimeEdit>("dtpEditDueDate")->dateTime();
    h.ShipFrom = FShipFrom->isChecked();
    h.ShipFromDate = FShipFromDate->dateTime();
    TJHComboBox *service = Control<TJHComboBox>("cmbEditServiceLevelCode");
    // The text decides rather than the selected index, because typing in the editable box need not
    // move the index. A code that is not in the list gives 0, no service level.
    const int serviceAt = eosd::ServiceLevelItem(service, service->currentText());
    h.ServiceLevelID = serviceAt < 0 ? 0 : service->ValueList().value(serviceAt).toInt();
    TJHComboBox *courier = Control<TJHComboBox>("cmbEditCourierName");
    // "[none]" counts as chosen, with CourierID 0; only a box without any selection gives false.
    // Check can therefore tell a deliberate no from a missing answer.
    h.CourierChosen = courier->currentIndex() >= 0;
    h.CourierID = courier->currentText() == eosd::kNone ? 0 : eosd::KeyOf(courier);
    TJHComboBox *check = Control<TJHComboBox>("cmbEditCheckMethodID");
    // -1 stands for nothing selected, since KeyOf would give 0 for it.
    h.CheckMethodID = check->currentIndex() < 0 ? -1 : eosd::KeyOf(check);
    h.Note1 = Control<QPlainTextEdit>("mmEditNote1")->toPlainText();
    h.VAS = Control<QCheckBox>("chkEditVAS")->isChecked();
    h.VASText = Control<QPlainTextEdit>("mmEditVASText")->toPlainText();
    h.SubPack = Control<QCheckBox>("chkEditSubPack")->isChecked();
    h.XDP = Control<QLineEdit>("edtEditXDP")->text();
    const QStringList &columns = TCEditOrder::DestinationColumns();
    for (int i = 0; i < columns.size(); ++i)
        h.Destination.append({columns.at(i), Control<QLineEdit>(eosd::kDestinationEdits[i])->text()});
    return h;
}

// Check refuses without touching the database, and Save then does its work in one transaction. If
// Save raises, its text is shown and the old stamp and the changed mark stay, so the user can
// still correct or cancel.
void TfrmEditOrder::btnSaveClick()
{
    const TOrderHeaderEdit h = Header();
    if (const QString refusal = TCEditOrder::Check(h); !refusal.isEmpty()) {
        MessageDlg(refusal, TMsgDlgType::mtWarning, TMsgDlgButtons::mbOK);
        return;
    }
    try {
        TPgQuery q(&dmMain->dbMain(), nullptr);
        // The new version replaces the old one because the order stays on screen; a second save
        // with the old stamp would be refused as changed by someone else.
        FLoadedStamp = TCEditOrder(*gCore, q).Save(FOrderID, FStatusID == kOrderClosed, h, FLoadedStamp);
    } catch (const std::exception &e) {
        ShowWarning(ExceptionText(e));
        return;
    }
    ShowInformation(QStringLiteral("Order header updated!"));
    // After a save another order may be loaded straight away, without a cancel in between.
    FLoad->setEnabled(true);
    FLookup->setEnabled(true);
    SetDataChanged(false);
}

void TfrmEditOrder::btnCancelEditOrderClick()
{
    // Changed lines are asked about first, as they are already committed and a cancel does not
    // take them back. Only without them is the plain question put for an unsaved header.
    if (FLinesChanged) {
        if (!Confirm(QStringLiteral("Changes to order detail are committed immediately so make sure your edits are "
                                    "correct. Continue to cancel?")))
            return;
    } else if (DataChanged() && !Confirm(QStringLiteral("Are you sure you want to cancel this order edit?"))) {
        return;
    }
    ClearOrderEdit();
    FDetailBox->setVisible(false);
    FLines.Query->Close();
    FLinesChanged = false;
}

void TfrmEditOrder::ClearOrderEdit()
{
    // This covers the order number as well, and emptying it turns Load off through textChanged.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (e->objectName().contains(QLatin1String("Edit")))
            e->clear();
    for (TJHComboBox *box : findChildren<TJHComboBox *>())
        if (box->objectName().contains(QLatin1String("Edit")))
            box->setCurrentIndex(-1);
    Control<QPlainTextEdit>("mmEditNote1")->clear();
    FOrderID = -1;
    FStatusID = 0;
    FPriority->setValue(10);
    FTotal = 0;
    FTotalLabel->setText(QStringLiteral("Total Units: 0"));
    // Load needs this as well: it comes back on with the next number entered, but only while the
    // lookup is enabled.
    FLookup->setEnabled(true);
    FClosedLabel->setVisible(false);
    FHeaderBox->setEnabled(true);
    FDetailBox->setEnabled(true);
    ShowOrderHeader(false);
    // Has to be last, because clearing the controls above marks the screen changed again.
    SetDataChanged(false);
}

void TfrmEditOrder::btnAddOrderLineClick()
{
    TPgQuery q(&dmMain->dbMain(), nullptr);
    // Asks the database instead of trusting FStatusID, which is as old as the last load.
    if (!TCEditOrder(*gCore, q).IsOrderOpen(FOrderID)) {
        ShowInformation(QStringLiteral("The selected order is not open. Cannot edit"));
        return;
    }
    TfrmAddOrderItems dialog(this);
    dialog.Mode = QStringLiteral("EDITORDER");
    dialog.TargetID = FOrderID;
    if (dialog.Opened() && dialog.ShowModal() == mrOk) {
        // From now on a cancel warns that line changes are already stored.
        FLinesChanged = true;
        FetchOrderLines();
    }
}

// Gives the ORDERLINEID of each selected grid row, in the order the grid reports them. RemoveLines
// works through them in that order, so it decides which lines go before a stop.
QList<int> TfrmEditOrder::SelectedLineIDs() const
{
    QList<int> ids;
    for (int recNo : FLines.Grid->SelectedRecNos())
        FLines.Grid->VisitRecord(recNo, [&ids](TPgQuery &q) { ids.append(q.FieldByName("ORDERLINEID").AsInteger()); });
    return ids;
}

void TfrmEditOrder::btnEditOrderLineClick()
{
    if (SelectedLineIDs().isEmpty()) {
        ShowInformation(QStringLiteral("Please select an item first!"));
        return;
    }
    // The quantity of the current row is only the proposal; the entered value goes to all selected
    // lines.
    QString text = FLines.Query->FieldByName("QTYORDERED").AsString();
    if (InputText(text, QStringLiteral("Edit order qty"),
                  QStringLiteral("Please enter the new order quantity for all items selected"), text)
        == mrOk)
        EditOrderLines(text);
}

void TfrmEditOrder::EditOrderLines(const QString &quantity)
{
    const QList<int> ids = SelectedLineIDs();
    if (ids.isEmpty()) {
        ShowInformation(QStringLiteral("Please select an item first!"));
        return;
    }
    bool ok = false;
    // Outer blanks are ignored, so " 12 " gives 12, while an empty text, "1.5" or "abc" fails. 0
    // is allowed, negative numbers are not.
    const int qty = quantity.trimmed().toInt(&ok);
    if (!ok || qty < 0) {
        ShowInformation(QStringLiteral("Please enter a valid integer value as a quantity"));
        return;
    }
    if (qty == FLines.Query->FieldByName("QTYORDERED").AsInteger())
        return;
    TPgQuery q(&dmMain->dbMain(), nullptr);
    TCEditOrder service(*gCore, q);
    QString stop;
    // Each line is committed on its own and the first refusal ends the loop. With three lines
    // selected and the second not editable, the first keeps its new quantity and the third is
    // never tried.
    for (int id : ids) {
        if (!service.IsOrderLineEditable(id)) {
            stop = TCEditOrder::kNotEditable;
            break;
        }
        // SetLineQuantity can still raise after the check above, when the line has stopped being
        // editable in between.
        try {
            service.SetLineQuantity(id, qty);
        } catch (const std::exception &e) {
            stop = ExceptionText(e);
            break;
        }
        FLinesChanged = true;
    }
    // The grid is refreshed before the message, so the user sees which lines got the new quantity.
    FetchOrderLines();
    if (!stop.isEmpty())
        ShowInformation(stop);
}

void TfrmEditOrder::btnRemoveOrderLineClick()
{
    const QList<int> ids = SelectedLineIDs();
    if (ids.isEmpty()) {
        ShowInformation(QStringLiteral("Please select an item first!"));
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to remove all selected records?")))
        return;
    int removed = 0;
    try {
        TPgQuery q(&dmMain->dbMain(), nullptr);
        // Deletes in one transaction and stops at the first line that is not untouched, so the
        // count may be lower than the selection.
        removed = TCEditOrder(*gCore, q).RemoveLines(ids);
    } catch (const std::exception &e) {
        ShowInformation(ExceptionText(e));
    }
    if (removed > 0)
        FLinesChanged = true;
    FetchOrderLines();
    // With 5 lines selected and 3 deleted, the message explains why the other 2 are still there.
    if (removed < ids.size())
        ShowInformation(TCEditOrder::kNotEditable);
}

void TfrmEditOrder::lblEditOrderLookupDestClick()
{
    TfrmSelectLocation picker(this);
    TCSelectedLocation location;
    if (picker.SelectLocation(location))
        FillDestination(location);
}

void TfrmEditOrder::FillDestination(const TCSelectedLocation &l)
{
    // Pairs each box with its part of the location; the city comes from the third address line.
    const std::pair<const char *, QString> values[] = {
        {"edtEditDestNo", l.LocationNo},         {"edtEditDestName1", l.LocationName1},
        {"edtEditDestName2", l.LocationName2},   {"edtEditDestAddress1", l.Address1},
        {"edtEditDestAddress2", l.Address2},     {"edtEditDestCity", l.Address3},
        {"edtEditDestPostalCode", l.PostalCode}, {"edtEditDestCountryCode", l.CountryCode},
        {"edtEditDestTelephone", l.Telephone},   {"edtEditDestRef", l.Ref1},
        {"edtEditDestHub", l.HUB},               {"edtEditDestContact", QString()}};
    for (const auto &[name, value] : values)
        if (auto *e = Control<QLineEdit>(name))
            e->setText(value);
    // The tick also enables or disables the VAS text through its toggled handler.
    Control<QCheckBox>("chkEditVAS")->setChecked(l.VAS);
    Control<QCheckBox>("chkEditSubPack")->setChecked(l.SubPack);
    Control<QPlainTextEdit>("mmEditVASText")->setPlainText(l.VASText);
    // Setting texts from code does not send textEdited, so the destination boxes would not mark
    // the change by themselves.
    SetDataChanged(true);
}

// Ignoring the event keeps the window open. There is no question to answer here: the user has to
// go back and use Save or Cancel.
void TfrmEditOrder::closeEvent(QCloseEvent *event)
{
    if (DataChanged()) {
        ShowInformation(QStringLiteral("Please either save or cancel the order before trying to close this window"));
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
}
