/*
 * Lets a user load a purchase order by number, put a quantity of one of its lines onto a handling
 * unit of an ASN, and take a line off again. The constructor builds two grids, a hidden entry
 * panel and the menus, and sends buttons and menu items to the same handlers. FPOID, set by
 * btnLoadClick, drives both grid queries; checks and writes go through a TCCreateASN made on the
 * shared FWork query. A successful load, create or remove ends in ShowPOLinesWithoutASN, which
 * re-reads both grids.
 */
#include "receiving/intake/ufrmCreateASN.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "receiving/intake/uCreateASN.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QVBoxLayout>

namespace createasn_form {

// Only mtError gets the error box; a refusal of another type is shown as a warning.
void ShowCreateASNRefusal(const TASNHURefusal &refusal)
{
    if (refusal.Type == TMsgDlgType::mtError)
        ShowError(refusal.Text);
    else
        ShowWarning(refusal.Text);
}

QPushButton *CreateASNButton(QWidget *owner, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, owner);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace createasn_form

using namespace createasn_form;

// If Opened() is false the constructor stops before building anything, so the widget and query
// pointers keep the nullptr they get in the header. The destructor allows for that.
TfrmCreateASN::TfrmCreateASN(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmCreateASN"));
    setWindowTitle(QStringLiteral("Create ASN"));
    if (!Opened())
        return;
    TPgConnection *db = &dmMain->dbMain();
    // One work query serves each TCCreateASN made here and also RollbackQuietly, so a rollback
    // acts on the query the failed write ran on. The form is its parent and deletes it.
    FWork = new TPgQuery(db, this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    auto *layout = new QVBoxLayout(this);

    // PO
    auto *poRow = new QHBoxLayout;
    poRow->addWidget(new QLabel(QStringLiteral("PO"), this));
    FPONo = new QLineEdit(this);
    FPONo->setObjectName(QStringLiteral("edtPO"));
    FPONo->setMaxLength(35);
    poRow->addWidget(FPONo);
    QPushButton *load = CreateASNButton(this, "btnLoad", QStringLiteral("Load"));
    load->setDefault(true);
    poRow->addWidget(load);
    poRow->addStretch(1);
    layout->addLayout(poRow);

    // PO lines
    const TDataGrid poLines = MakeDataGrid(this, db, "dtPOIntakeLines", "grdPOIntakeLines",
                                           {{QStringLiteral("CLIENTDESC"), QStringLiteral("Client"), 90},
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
                                            {QStringLiteral("ORDEREDQTY"), QStringLiteral("Qty"), 60}});
    FPOLines = poLines.Query;
    FPOLinesGrid = poLines.Grid;
    auto *poBox = new QWidget(this);
    auto *poLayout = new QVBoxLayout(poBox);
    poLayout->setContentsMargins(0, 0, 0, 0);
    poLayout->addWidget(FPOLinesGrid, 1);
    const QList<QPushButton *> poButtons =
        AddButtonRow(poLayout, poBox, {{"btnCreateHU", QStringLiteral("Create HU")}});

    // The "Create HU" panel
    FPanel = new QGroupBox(QStringLiteral("Create HU"), poBox);
    FPanel->setObjectName(QStringLiteral("pnlCreateHU"));
    auto *form = new QFormLayout(FPanel);
    // The boxes are children of FPanel, so hiding or showing the panel takes them along. The
    // object name must be plain Latin-1.
    auto edit = [this](const char *name, int maxLength) {
        auto *e = new QLineEdit(FPanel);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    FASNNo = edit("edtASN", 50);
    FHUNo = edit("edtHU", 50);
    // Nine characters hold at most 999999999, which still fits a 32-bit int.
    FQty = edit("edtQty", 9);
    FWeight = edit("edtWeight", 15);
    FDim = new TJHComboBox(FPanel);
    FDim->setObjectName(QStringLiteral("cmbDim"));
    form->addRow(QStringLiteral("ASN"), FASNNo);
    form->addRow(QStringLiteral("HU"), FHUNo);
    form->addRow(QStringLiteral("Qty"), FQty);
    form->addRow(QStringLiteral("Weight"), FWeight);
    form->addRow(QStringLiteral("Dim"), FDim);
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addStretch(1);
    QPushButton *ok = CreateASNButton(FPanel, "btnOK", QStringLiteral("OK"));
    QPushButton *cancel = CreateASNButton(FPanel, "btnCancel", QStringLiteral("Cancel"));
    panelButtons->addWidget(ok);
    panelButtons->addWidget(cancel);
    form->addRow(panelButtons);
    RestrictNumerics(FQty);
    RestrictFloats(FWeight);
    // The panel starts hidden; btnCreateHUClick opens it, and OK, Cancel, a new PO or showing the
    // form again closes it.
    FPanel->setVisible(false);
    poLayout->addWidget(FPanel);

    // ASN lines
    const TDataGrid asnLines = MakeDataGrid(this, db, "dtASNLines", "grdASNDetails",
                                            {{QStringLiteral("ASNNO"), QStringLiteral("ASN"), 100},
                                             {QStringLiteral("ASNHUNO"), QStringLiteral("HU"), 100},
                                             {QStringLiteral("ASNSOURCE"), QStringLiteral("Source"), 70},
                                             {QStringLiteral("HUWEIGHT"), QStringLiteral("Weight"), 60},
                                             {QStringLiteral("DIMENSIONCODE"), QStringLiteral("Dim"), 60},
                                             {QStringLiteral("CLIENTDESC"), QStringLiteral("Client"), 90},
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
                                             {QStringLiteral("ORDEREDQTY"), QStringLiteral("Qty"), 60}});
    FASNLines = asnLines.Query;
    FASNLinesGrid = asnLines.Grid;
    auto *asnBox = new QWidget(this);
    auto *asnLayout = new QVBoxLayout(asnBox);
    asnLayout->setContentsMargins(0, 0, 0, 0);
    asnLayout->addWidget(FASNLinesGrid, 1);
    const QList<QPushButton *> asnButtons =
        AddButtonRow(asnLayout, asnBox, {{"btnRemoveHU", QStringLiteral("Remove HU")}});

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(MakeGroupBox(split, "grpPOIntakeLines", QStringLiteral("PO Intake lines"), poBox));
    split->addWidget(MakeGroupBox(split, "grpASNDetails", QStringLiteral("ASN Details"), asnBox));
    layout->addWidget(split, 1);

    // Menus over the lists
    FPOPopup = MakeGridPopup(FPOLinesGrid, "ppPOIntakeLines", this);
    FASNPopup = MakeGridPopup(FASNLinesGrid, "ppASNDetails", this);
    // Accepts a button or a menu action and connects whichever the cast recognises, so both run
    // the handler through ShowErrorsOf. A null sender fails both casts and is skipped, which is
    // why value(0) can be passed without checking that a button list has an entry.
    auto wire = [this](QObject *sender, void (TfrmCreateASN::*handler)()) {
        auto run = [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); };
        if (auto *button = qobject_cast<QPushButton *>(sender))
            connect(button, &QPushButton::clicked, this, run);
        else if (auto *action = qobject_cast<QAction *>(sender))
            connect(action, &QAction::triggered, this, run);
    };
    wire(load, &TfrmCreateASN::btnLoadClick);
    wire(poButtons.value(0), &TfrmCreateASN::btnCreateHUClick);
    wire(AddMenuItem(FPOPopup, "mnuCreateHU", QStringLiteral("Create HU")), &TfrmCreateASN::btnCreateHUClick);
    wire(ok, &TfrmCreateASN::btnOKClick);
    wire(cancel, &TfrmCreateASN::btnCancelClick);
    wire(asnButtons.value(0), &TfrmCreateASN::btnRemoveHUClick);
    wire(AddMenuItem(FASNPopup, "mnuRemoveHU", QStringLiteral("Remove HU")), &TfrmCreateASN::btnRemoveHUClick);
    connect(FPONo, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { btnLoadClick(); }); });

    // Moving to another PO line refreshes the ASN list. While FLoading is set the event is
    // ignored, because opening the query and locating a row move the cursor too and would each
    // trigger a refresh.
    FPOLines->AfterScroll = [this](TPgQuery &) {
        if (!FLoading)
            ShowErrorsOf([this] { ShowASNLinesOfPO(); });
    };

    ShowErrorsOf([this] {
        gCore->FillDimensions(FDim, QStringLiteral("DIMTYPEBIN"), true, false);
        // Entry 0 stands for no dimension: btnOKClick passes an ID only for an index above 0.
        FDim->setCurrentIndex(0);
    });
}

// Child queries are deleted by the QObject base destructor, after this class's own part is gone.
// Dropping the handler first keeps a late scroll event from calling into a half-destroyed form.
// FPOLines is null when the constructor returned early.
TfrmCreateASN::~TfrmCreateASN()
{
    if (FPOLines)
        FPOLines->AfterScroll = nullptr;
}

void TfrmCreateASN::FormShow()
{
    TfrmBase::FormShow();
    FPanel->setVisible(false);
    SetFormLoading(false);
}

// Active() is tested first, so IsEmpty() is asked only of an open query. Before the first load
// this is simply false.
bool TfrmCreateASN::HasPOLine() const
{
    return FPOLines->Active() && !FPOLines->IsEmpty();
}

bool TfrmCreateASN::HasASNLine() const
{
    return FASNLines->Active() && !FASNLines->IsEmpty();
}

// Reloads the PO lines and puts the cursor back on the line it was on, found by key because row
// numbers can shift once lines change. The ASN lines follow once, at the end.
void TfrmCreateASN::ShowPOLinesWithoutASN()
{
    // 0 means that there was no row to return to, and Locate is then skipped.
    const int current = HasPOLine() ? FPOLines->FieldByName("INTAKELINEID").AsInteger() : 0;
    {
        // The guard restores FLoading when the block ends, also when RunSQL throws, so scrolling
        // cannot stay switched off after a failed load.
        const QScopedValueRollback<bool> loading(FLoading, true);
        RunSQL(*FPOLines, TCCreateASN::POLinesSQL(), {{QStringLiteral("POID"), FPOID}});
        if (current != 0)
            FPOLines->Locate(QStringLiteral("INTAKELINEID"), current);
    }
    ShowASNLinesOfPO();
}

// Binds the PO and not the line under the cursor, so the list covers the whole PO. It keeps its
// own position by INTAKELINEID in the same way as the upper grid.
void TfrmCreateASN::ShowASNLinesOfPO()
{
    const int current = HasASNLine() ? FASNLines->FieldByName("INTAKELINEID").AsInteger() : 0;
    RunSQL(*FASNLines, TCCreateASN::ASNLinesSQL(), {{QStringLiteral("POID"), FPOID}});
    if (current != 0)
        FASNLines->Locate(QStringLiteral("INTAKELINEID"), current);
}

// FASNNo is left alone on purpose of the flow: the next HU can go onto the same ASN without
// retyping, and btnCreateHUClick picks the focus by whether it is filled.
void TfrmCreateASN::ClearHUFields()
{
    FHUNo->clear();
    FQty->clear();
    FWeight->clear();
    // An empty combo box has no entry 0, so -1, Qt's value for no selection, is used instead.
    FDim->setCurrentIndex(FDim->count() > 0 ? 0 : -1);
}

// An unknown number, reported by FindPO as 0, leaves FPOID and both grids on the PO loaded before.
// FPOID changes only once the new PO is found.
void TfrmCreateASN::btnLoadClick()
{
    const QString number = FPONo->text().trimmed();
    const int poID = TCCreateASN(*gCore, *FWork).FindPO(number);
    if (poID == 0) {
        ShowError(QStringLiteral("PO '") + number + QStringLiteral("' does not exist"));
        return;
    }
    FPOID = poID;
    // An open panel belonged to a line of the previous PO, so it is closed before the lines are
    // replaced.
    FPanel->setVisible(false);
    ShowPOLinesWithoutASN();
}

void TfrmCreateASN::btnCreateHUClick()
{
    if (!HasPOLine()) {
        ShowWarning(QStringLiteral("Please select an item first!"));
        return;
    }
    // One received unit is enough to refuse: a line with RECEIVEDQTY 0 goes on, one with 1 stops
    // here before the panel opens.
    if (FPOLines->FieldByName("RECEIVEDQTY").AsInteger() >= 1) {
        ShowError(QStringLiteral("This item has already been received against - cannot convert to ASN"));
        return;
    }
    ClearHUFields();
    // The cursor then goes to the first box still to be filled: the ASN box when it is blank, or
    // the HU box when an ASN number is left from the HU before.
    FPanel->setVisible(true);
    (FASNNo->text().trimmed().isEmpty() ? FASNNo : FHUNo)->setFocus();
}

// Checks first, then writes, then refreshes. The source line is read from the row that is current
// when OK is pressed, so the row is tested again here and not taken over from btnCreateHUClick.
void TfrmCreateASN::btnOKClick()
{
    if (!HasPOLine()) {
        ShowWarning(QStringLiteral("Please select an item first!"));
        return;
    }
    TASNSourceLine line;
    line.IntakeLineID = FPOLines->FieldByName("INTAKELINEID").AsInteger();
    line.OrderedQty = FPOLines->FieldByName("ORDEREDQTY").AsInteger();
    line.DetailCount = FPOLines->FieldByName("DETAILCOUNT").AsInteger();
    line.ClientID = FPOLines->FieldByName("CLIENTID").AsInteger();
    TASNHUInput input;
    // The boxes are handed over as plain text, neither trimmed nor converted; CheckHU sees the
    // same input that CreateHU later gets.
    input.ASNNo = FASNNo->text();
    input.HUNo = FHUNo->text();
    input.Qty = FQty->text();
    input.Weight = FWeight->text();
    input.DimensionID = FDim->currentIndex() > 0 ? FDim->ActualInt() : 0;

    TCCreateASN service(*gCore, *FWork);
    // A refusal returns with the panel open and the entries kept, so the user can correct them and
    // press OK again.
    const TASNHURefusal refusal = service.CheckHU(line, input);
    if (refusal.Refused()) {
        ShowCreateASNRefusal(refusal);
        return;
    }
    try {
        service.CreateHU(line, input);
    } catch (const std::exception &e) {
        // The rollback comes before the message box, so the failed transaction is not held open
        // while the user reads it. The entries stay for another try.
        RollbackQuietly(*FWork);
        ShowError(QStringLiteral("Error creating HU: ") + ExceptionText(e));
        return;
    }
    // Reached only after a successful write.
    ShowPOLinesWithoutASN();
    ClearHUFields();
    FPanel->setVisible(false);
}

// Drops the entries without touching the database; the ASN number stays for the next HU.
void TfrmCreateASN::btnCancelClick()
{
    ClearHUFields();
    FPanel->setVisible(false);
}

void TfrmCreateASN::btnRemoveHUClick()
{
    if (!HasASNLine()) {
        ShowWarning(QStringLiteral("Please select an item first!"));
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to remove this HU?")))
        return;
    // The key is copied before the write, since the reload afterwards replaces the row it comes
    // from.
    const int lineID = FASNLines->FieldByName("INTAKELINEID").AsInteger();
    try {
        TCCreateASN(*gCore, *FWork).RemoveHU(lineID);
    } catch (const std::exception &e) {
        RollbackQuietly(*FWork);
        ShowError(ExceptionText(e));
        return;
    }
    // Refreshes the PO lines too, not just the ASN list, because the removal can change both.
    ShowPOLinesWithoutASN();
}
