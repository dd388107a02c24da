// The order-processing screen's "Orders" tab: the open-order list, its filters and
// drill-down, picking and allocation of the selected orders, the order actions and the
// despatch of an order.
#include "despatch/processing/ufrmOrdersTab.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/dialogs/ufrmSecurityOverride.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/grid/uFormSettings.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uModalForm.h"
#include "core/widgets/uScreenParts.h"
#include "despatch/picking/ufrmCreatePicking.h"
#include "despatch/processing/ufrmPTLSequenceLookup.h"
#include "despatch/processing/uProcessOrderActions.h"
#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationTask.h"
#include "orders/allocation/ufrmAllocateOrders.h"
#include "orders/allocation/ufrmSelectAllocateType.h"
#include "orders/closing/ufrmRollbackOrder.h"
#include "orders/manual/ufrmManualAllocateOrder.h"
#include "orders/options/ufrmEditOrderVAS.h"
#include "orders/options/ufrmSubPacks.h"
#include "orders/options/uOrderReports.h"
#include "platform/db/dbdatasource.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// Filter boxes are compared with this exact text to tell "no restriction" from a real choice, so
// the entry put into a box and this constant must stay the same.
const QString kAll = QStringLiteral("[all]");

// Colours as the office knows them ($00BBGGRR).
const QColor kLightGreen(0xC8, 0xFF, 0xC8);
const QColor kLightRed(0xFF, 0x7F, 0x7F);
const QColor kGreen(0x83, 0xFF, 0x83);
const QColor kProductColumn(0xFF, 0xFF, 0xD0);
const QColor kClientColumn(0xD2, 0xE6, 0xFF);

// Shown when the database refuses the statement with a GROUP BY error: the grid still sorts by a
// column that is no longer among the grouped drill-down fields.
const QString kGroupByRefused = QStringLiteral(
    "You cannot remove a drilldown field and then try to sort by that column again. Refresh your selection and then "
    "sort by a column.");

// The drill-down boxes: object name, caption, ticked at start, product colour (else client).
struct TDrillBox {
    // Object name of the check box, used as given for setObjectName.
    const char *Name;
    const char *Caption;
    bool Ticked;
    bool Product;
};
// Indexed by TOrderDrill, so the rows must stand in the order of that enumeration. A row out of
// place would give a box another field's caption, start state and colour.
const TDrillBox DrillBoxes[odCount] = {
    {"chkNewDepartment", "Dep", false, true},
    {"chkNewType", "Type", false, true},
    {"chkNewStyle", "Style", false, true},
    {"chkNewColour", "Colour", false, true},
    {"chkNewSize", "Size", false, true},
    {"chkNewSKU", "SKU", false, true},
    {"chkNewClient", "Client", true, false},
    {"chkNewCustomer", "Customer", true, false},
    {"chkNewItemAtt1", "ItemAtt1", true, false},
    {"chkNewItemAtt2", "ItemAtt2", true, false},
    {"chkNewItemAttValue1", "ItemAttValue1", false, false},
    {"chkNewItemAttValue2", "ItemAttValue2", false, false},
    {"chkNewItemAttValue3", "ItemAttValue3", false, false},
};

// The open-order grid: field, caption, shown.
struct TOrderColumn {
    // Dataset field the column is bound to. FindColumn, the cell painting and the drill-down code
    // go by this name.
    const char *Field;
    const char *Title;
    bool Shown;
    // Has a default, so rows of plain text columns can leave it out.
    bool CheckBox = false;
};
// The order here is the order of the columns on screen. Every field that TCOpenOrders::DrillFields
// returns needs a row, even when hidden at start, because BuildTab and ShowDrillColumns use the
// result of FindColumn without checking it.
const TOrderColumn OrderGridColumns[] = {
    {"lastwaveorderid", "Wave", false},
    {"orderno", "Order", true},
    {"priority", "Priority", true},
    {"ordermode", "Mode", true},
    {"sequenceno", "Sequence", true},
    {"createdate", "Created", true},
    {"duedate", "Due date", true},
    {"confirmfromdate", "Confirm from", true},
    {"shipfromdate", "Ship from", true},
    {"ordertypedesc", "Type", true},
    {"salesorg", "Sales Org", true},
    {"vas", "VAS", true, true},
    {"subpack", "SUB", true, true},
    {"requireweightanddims", "DIMs", true, true},
    {"volumeconsolidation", "Vol Consolidation", true, true},
    {"autocreatepacking", "Auto-create packing", false, true},
    {"subpackversion", "SUBV", true},
    {"checkmethoddesc", "Check", true},
    {"couriername", "Courier", true},
    {"servicelevelcode", "Service level", true},
    {"destref", "Dest Ref", true},
    {"destno", "Dest No", true},
    {"destname1", "Dest name", true},
    {"destaddress1", "Dest address 1", true},
    {"desthub", "Dest HUB", true},
    {"note1", "Order Note", true},
    {"note2", "Order Note 2", true},
    {"statusdesc", "Status", true},
    {"reference1", "Reference 1", false},
    {"reference2", "Reference 2", false},
    {"reference3", "Reference3", false},
    {"allocationresult", "Allocation Result", true},
    {"qtyordered", "Ordered", true},
    {"qtynw", "New", true},
    {"qtyal", "Allocated", true},
    {"qtypr", "Pick Ready", true},
    {"qtypi", "Picking", true},
    {"qtypa", "Packing", true},
    {"qtyin", "Under Investigation", true},
    {"qtypd", "Packed", true},
    {"qtyck", "Checked", true},
    {"qtydp", "Despatch", true},
    {"qtycg", "Consolidating", true},
    {"qtycd", "Consolidated", true},
    {"qtysl", "Sealed", true},
    {"qtycn", "Confirmed", true},
    {"qtysd", "Shipped", true},
    {"departmentdesc", "Dep", false},
    {"typeno", "Type", false},
    {"styleno", "Style", false},
    {"styledesc", "Style description", false},
    {"colourdesc", "Colour", false},
    {"sizedesc", "Size", false},
    {"skuno", "SKU", false},
    {"clientdesc", "Client", false},
    {"customerdesc", "Customer", false},
    {"itematt1", "ItemAtt1", false},
    {"itematt2", "ItemAtt2", false},
    {"itemattvalue1", "ItemAttValue1", false},
    {"itemattvalue2", "ItemAttValue2", false},
    {"itemattvalue3", "ItemAttValue3", false},
};

// Gives the key behind the chosen entry, or an empty string when nothing is chosen or "[all]" is.
// The filter therefore has one form for "do not restrict", whichever of the two the box shows.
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
    // The refill function is moved into the box and kept for its lifetime. The one passed in
    // BuildTab captures the tab, which also holds the box among its widgets.
    TRefillingCombo(QWidget *parent, std::function<void()> refill) : TJHComboBox(parent), FRefill(std::move(refill)) {}
    void showPopup() override
    {
        // The refill has to come before the inherited call, so that the list opens with the fresh
        // entries and is sized for them.
        ShowErrorsOf(FRefill);
        TJHComboBox::showPopup();
    }

private:
    std::function<void()> FRefill;
};

// The reason given by the database is appended to this text in ReserveOrderLines, so it ends
// without a line break of its own.
const QString kReserveFailed = QStringLiteral(
    "Unable to reserve order lines for allocation.\r\n\r\nCheck that there are no other users attempting to allocate "
    "the same selection.\r\nPlease try again later.\r\n[Concurrent allocation timeout: 5 min]");

const QString kOrderVASReport = QStringLiteral("TfrmRepOrderVAS");

} // namespace

// Default for a replaceable step: CreatePacking calls through this static function object, so
// another function can be assigned to it. The form is modal and is deleted here after it closes;
// when CreateScreen yields nothing, the step ends quietly.
std::function<void(QWidget *, const QList<int> &, const QString &)> TfrmOrdersTab::ShowCreatePicking =
    [](QWidget *owner, const QList<int> &orderIDs, const QString &mode) {
        auto *dialog = TfrmBase::CreateScreen<TfrmCreatePicking>(owner);
        if (!dialog)
            return;
        auto *form = static_cast<TfrmCreatePicking *>(dialog);
        // The orders and the mode must be set before ShowModal, since that call does not return
        // until the form is closed.
        form->OrderIDs = orderIDs;
        form->CreateMode = mode;
        form->ShowModal();
        delete form;
    };

// Turns filter, drill-downs and sort fields into the statement ShowNewOrders runs. It can be
// replaced like the dialogs below it.
std::function<TOpenOrderStatement(const TOpenOrderFilter &, const TOrderDrills &, const QString &)>
    TfrmOrdersTab::BuildStatement = &TCOpenOrders::Build;

// Answers only whether the user confirmed. The chosen type is not passed back here;
// AllocateSelectedOrders takes it from AllocateType when it writes the task. A dialog that did not
// open counts as a cancel.
std::function<bool(QWidget *)> TfrmOrdersTab::SelectAllocateType = [](QWidget *owner) {
    TfrmSelectAllocateType dialog(owner);
    return dialog.Opened() && dialog.ShowModal() == mrOk;
};

// Runs the allocation screen for a task whose lines are already reserved. It blocks until the
// screen closes, which lets AllocateSelectedOrders reload the list afterwards with the results.
std::function<void(QWidget *, int)> TfrmOrdersTab::RunAllocation = [](QWidget *owner, int taskID) {
    auto *screen = TfrmBase::CreateScreen<TfrmAllocateOrders>(owner);
    if (!screen)
        return;
    auto *form = static_cast<TfrmAllocateOrders *>(screen);
    form->TaskID = taskID;
    form->ShowModal();
    delete form;
};

// Unlike the other screens opened here this one is not modal: the call returns at once and the
// operator can go on working in the order list.
std::function<void(QWidget *, const QString &)> TfrmOrdersTab::OpenManualAllocation = [](QWidget *owner,
                                                                                         const QString &orderNo) {
    auto *screen = TfrmBase::CreateScreen<TfrmManualAllocateOrder>(owner);
    if (!screen)
        return;
    auto *form = static_cast<TfrmManualAllocateOrder *>(screen);
    // Nothing here keeps the pointer after show(), so the form has to delete itself when it is
    // closed.
    form->setAttribute(Qt::WA_DeleteOnClose);
    // ShowOrder takes no argument, so the number is placed in the edit field before it is called.
    form->edtOrder()->setText(orderNo);
    form->ShowOrder();
    form->show();
};

// Returns false on cancel and then leaves sequenceNo untouched. Text such as "12" gives 12, while
// "abc" raises an exception that ends the action before anything is written.
std::function<bool(QWidget *, int &)> TfrmOrdersTab::AskSequenceNo = [](QWidget *, int &sequenceNo) {
    // A blank answer takes the next number of the sequence.
    QString typed;
    if (InputQuery(typed, QStringLiteral("Set order sequence number"),
                   QStringLiteral("Sequence number (blank for the next one)"), QString()) != mrOk)
        return false;
    bool ok = false;
    const int value = typed.trimmed().toInt(&ok);
    // toInt also fails on a blank answer, so blank has to be ruled out first; otherwise asking for
    // the next number would be reported as invalid input.
    if (!typed.trimmed().isEmpty() && !ok)
        throw std::runtime_error("'" + typed.trimmed().toStdString() + "' is not a valid number");
    TPgQuery q(&dmMain->dbMain(), nullptr);
    sequenceNo = typed.trimmed().isEmpty() ? TCProcessOrderActions(*gCore, q).NextSequenceNo() : value;
    return true;
};

// Translates Qt's dialog result into the TModalResult used by the forms: anything other than
// Accepted becomes mrCancel.
std::function<TModalResult(QWidget *, QDialog &)> TfrmOrdersTab::ShowOrderDialog = [](QWidget *, QDialog &dialog) {
    return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
};

std::function<TModalResult(TModalForm &)> TfrmOrdersTab::ShowOrderForm = [](TModalForm &form) {
    return form.ShowModal();
};

// True only when the override dialog is accepted. CloseOrderInteractive takes that as leave to try
// the despatch again with the check overridden.
std::function<bool(QWidget *, const QString &, const QString &)> TfrmOrdersTab::AskSecurityOverride =
    [](QWidget *owner, const QString &caption, const QString &message) {
        TfrmSecurityOverride dialog(owner);
        dialog.setWindowTitle(caption);
        dialog.SetMessage(message);
        return dialog.exec() == QDialog::Accepted;
    };

// The queries must exist before ApplyRights reads a system key through FLookups, and the buttons
// must exist before it looks them up by name. That fixes the order: queries, then BuildTab, then
// ApplyRights.
TfrmOrdersTab::TfrmOrdersTab(const TProcessOrdersContext &context, QWidget *parent) : QWidget(parent), FContext(context)
{
    setObjectName(QStringLiteral("tsOrders"));
    auto query = [this](const char *name) {
        auto *q = new TPgQuery(FContext.Connection, this);
        q->setObjectName(QLatin1String(name));
        return q;
    };
    // One query for reading, one for reserving and for the closing transaction, one for writing.
    // All three use FContext.Connection, while the order list itself is read over dbMain.
    FLookups = query("qryOrderLookups");
    FReserve = query("qryOrderReserve");
    FWrites = query("qryOrderWrites");
    BuildTab();
    ApplyRights();
}

TfrmOrdersTab::~TfrmOrdersTab() = default;

// Sets the buttons once, from the constructor. The popup items are different: their state depends
// on the current row too, so they are worked out each time the menu opens.
void TfrmOrdersTab::ApplyRights()
{
    // Rights of the order actions; what they do comes with each action.
    const std::pair<const char *, const char *> rights[] = {{"btnAllocate", "AllocateOrder"},
                                                            {"btnCreatePicking", "CreatePicking"},
                                                            {"btnCreatePacking", "CreatePacking"},
                                                            {"btnRollbackOrder", "RollbackAllocation"},
                                                            {"btnDespatchOrder", "DespatchOrder"},
                                                            {"btnReleaseOrder", "ReleaseOrder"},
                                                            // Wave orders reserve the same lines as "Allocate".
                                                            {"btnCreateWaveOrder", "AllocateOrder"}};
    // The lookup result is used unchecked, so a name in the table above must match a button made
    // in BuildTab.
    for (const auto &[button, action] : rights)
        findChild<QPushButton *>(QLatin1String(button))->setEnabled(gCore->HasAction(QLatin1String(action)));
    ShowErrorsOf([this] {
        // A site setting decides whether part despatch is offered at all. The user's own right to
        // it is tested later, in DespatchOrderClick, so that a user without it gets a message.
        const bool part = gCore->GetSystemKeyBool(*FLookups, QStringLiteral("ALLOW_DESPATCH_PART_FILLED"));
        auto *despatchPart = findChild<QPushButton *>(QStringLiteral("btnDespatchPart"));
        despatchPart->setVisible(part);
        despatchPart->setEnabled(part);
    });
}

// Fills the filter boxes and puts priority, dates and sorting back to their start values. The list
// is not loaded here; that waits for ShowNewOrders, because an unfiltered read on opening is not
// asked for.
void TfrmOrdersTab::FormShow()
{
    ShowErrorsOf([this] {
        gCore->FillUserClients(FClients, true);
        gCore->FillDepartments(FDepartments, true, false);
        gCore->FillOrderTypes(FOrderTypes, true);
    });
    FPriorities->setCurrentIndex(0);
    FDateFilter->setCurrentIndex(0);
    // Called directly so that both date fields are set even if the date box already stood at its
    // first entry.
    ApplyDatePreset();
    FGrid->SetSortFields(QString());
}

// Serves both buttons; the flag only chooses the mode text given to the dialog. The pick-ready
// quantity is tested over the whole selection, not per order: with rows of 5 and 0 the sum is 5
// and both orders are passed on.
void TfrmOrdersTab::CreatePacking(bool packing)
{
    if (FGrid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("Please select one or more line(s) first"));
        return;
    }
    // Summed in 64 bits, since a large selection adds up many row quantities.
    qint64 pickReady = 0;
    QList<int> orderIDs;
    // Drill-down fields can split one order over several rows. Order 7 shown once for each of two
    // sizes must still reach the dialog as one ID, hence the test before appending.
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
    // The list is read again whatever the outcome of the dialog, since the step returns no result
    // to go by.
    ShowCreatePicking(FContext.Screen, orderIDs, packing ? QStringLiteral("Packing") : QStringLiteral("Picking"));
    ShowNewOrders();
}

// Builds the widgets first and connects them afterwards, because the connections find the buttons
// by object name. The signals of the date fields are also connected only after those fields exist
// and have their format.
void TfrmOrdersTab::BuildTab()
{
    QWidget *page = this;
    auto *filters = new QWidget(page);
    auto *grid = new QGridLayout(filters);
    int row = 0;
    // Each control takes two grid columns, label and field, so logical column 2 lands in grid
    // columns 4 and 5. The row is captured by reference: raising it between calls moves the
    // following controls down.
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
    // Refilled on opening because the priorities come from the open orders, which change while the
    // screen is up.
    FPriorities = new TRefillingCombo(filters, [this] { cmbOrderPrioritiesDropDown(); });
    FPriorities->setObjectName(QStringLiteral("cmbOrderPriorities"));
    FPriorities->AddItem(kAll, QStringLiteral("0"));
    FPriorities->setCurrentIndex(0);
    FDateFilter = combo("cmbDateFilter");
    // The count before adding serves as key, giving "0" to "4". The position matters as well:
    // ApplyDatePreset uses the index to pick the number of days, so both lists must change
    // together.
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
    // Eight grid columns are the four label and field pairs of the widest filter row.
    grid->addWidget(quantities, ++row, 0, 1, 8);

    auto *drills = new QWidget(page);
    auto *drillLayout = new QHBoxLayout(drills);
    for (int d = 0; d < odCount; ++d) {
        // The box for drill d sits at index d, which lets Drills, ShowDrillColumns and
        // ShowNewOrders walk the boxes and the fields with one counter.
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
    // All columns are created up front, hidden ones included. Showing a drill-down later is then
    // just a change of visibility and needs no new column.
    for (const TOrderColumn &c : OrderGridColumns) {
        TDBGridColumn &column = FGrid->AddColumn(QLatin1String(c.Field), QLatin1String(c.Title), 80);
        column.SetVisible(c.Shown);
        column.SetCheckBox(c.CheckBox);
    }
    // One drill-down can own several columns, so the colour goes to each field it returns. Product
    // fields and client fields get different backgrounds to keep the two groups apart.
    for (int d = 0; d < odCount; ++d)
        for (const QString &field : TCOpenOrders::DrillFields(TOrderDrill(d)))
            FGrid->FindColumn(field)->SetColor(DrillBoxes[d].Product ? kProductColumn : kClientColumn);
    FGrid->OnDrawColumnCell = [this](TDBGrid &, TPgQuery &dataSet, TGridDrawCell &cell) {
        DrawAllocateCell(dataSet, cell);
    };

    auto *actions = new QHBoxLayout;
    const std::pair<const char *, const char *> buttons[] = {{"btnAllocate", "Allocate"},
                                                             {"btnCreateWaveOrder", "Create wave order"},
                                                             {"btnCreatePicking", "Create picking"},
                                                             {"btnCreatePacking", "Create packing"},
                                                             {"btnRollbackOrder", "Rollback order"},
                                                             {"btnReleaseOrder", "Release order"},
                                                             {"btnDespatchOrder", "Despatch order"},
                                                             {"btnDespatchPart", "Despatch Part"}};
    // These object names are the link to ApplyRights and to the connections below; renaming one
    // means renaming it there too.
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
    // Sorting is done by the database: a click on a title runs the statement again with the grid's
    // current sort fields.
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
    // The popup must come first, since BuildOrderActions looks it up by name and appends its items
    // to it.
    BuildAllocatePopup();
    BuildOrderActions();
}

// Turns the chosen preset into a date range ending today. On 15 March "Last 7 days" has index 3,
// takes 7 from the table and sets the range to 8 March until 15 March.
void TfrmOrdersTab::ApplyDatePreset()
{
    const int preset = FDateFilter->currentIndex();
    // No preset is chosen once the user has typed a date. Leaving here keeps the typed date when
    // SetCustomDate clears the box and the change signal comes back to this method.
    if (preset < 0)
        return;
    const QDate today = QDate::currentDate();
    // Days to go back, by preset index. The first entry is never used, because index 0 takes the
    // fixed date below.
    static const int back[] = {0, 0, 2, 7, 30};
    // Setting the dates fires dateChanged, which would make SetCustomDate clear the preset just
    // chosen. The flag holds that off for both assignments.
    FSettingPreset = true;
    FTo->setDate(today);
    // For "[all]" the fixed start date is only what the field displays, since Filter switches the
    // date restriction off for that preset.
    FFrom->setDate(preset == 0 ? QDate(2008, 6, 1) : today.addDays(-back[preset]));
    FSettingPreset = false;
}

// A date changed by hand no longer matches a preset, so the box is cleared and the filter goes by
// the two date fields.
void TfrmOrdersTab::SetCustomDate()
{
    if (!FSettingPreset)
        FDateFilter->setCurrentIndex(-1);
}

void TfrmOrdersTab::cmbOrderPrioritiesDropDown()
{
    gCore->FillOpenOrderPriorities(FPriorities, true);
}

// Takes a snapshot of the filter controls without changing any of them. Empty keys stand for "not
// restricted"; the quantity boxes are passed on as they are ticked.
TOpenOrderFilter TfrmOrdersTab::Filter() const
{
    TOpenOrderFilter f;
    f.ClientID = KeyOrAll(FClients);
    // The user's clients are held as a comma-separated text. Empty parts are dropped, so "3,,7"
    // gives the two IDs 3 and 7.
    f.UserClientIDs = gCore->User().FClientIDs.split(u',', Qt::SkipEmptyParts);
    f.OrderTypeID = KeyOrAll(FOrderTypes);
    f.OrderNo = FOrderNo->text();
    // The priority is filtered by its displayed text, not by a key as in the other boxes, which is
    // why KeyOrAll is not used here.
    f.Priority =
        FPriorities->currentText() == kAll || FPriorities->currentIndex() < 0 ? QString() : FPriorities->currentText();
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

// Reads the ticks into an array indexed by TOrderDrill, the form in which the statement builder
// expects them.
TOrderDrills TfrmOrdersTab::Drills() const
{
    TOrderDrills drills{};
    for (int d = 0; d < odCount; ++d)
        drills[size_t(d)] = FDrillBoxes[size_t(d)]->isChecked();
    return drills;
}

// Keeps the visible columns in step with the drills the statement is built from. It must get the
// same set, or the grid would show columns that the result does not group by.
void TfrmOrdersTab::ShowDrillColumns(const TOrderDrills &drills)
{
    for (int d = 0; d < odCount; ++d)
        for (const QString &field : TCOpenOrders::DrillFields(TOrderDrill(d)))
            FGrid->FindColumn(field)->SetVisible(drills[size_t(d)]);
}

// Central reload of the list, called by the actions after they change orders. Filter and ticks
// become a statement, the grid takes over its sorting, the query runs, and the total of new units
// goes into a column title. The current row is kept by position, not by order number.
void TfrmOrdersTab::ShowNewOrders()
{
    dmMain->StartFunctionTimer();
    const TOpenOrderFilter filter = Filter();
    TOrderDrills drills = Drills();
    // Can add drills that the filter calls for, so the result is written back to the boxes and
    // used for the columns before the statement is built.
    TCOpenOrders::TickFilteredFields(filter, drills);
    for (int d = 0; d < odCount; ++d)
        FDrillBoxes[size_t(d)]->setChecked(drills[size_t(d)]);
    ShowDrillColumns(drills);
    const TOpenOrderStatement statement = BuildStatement(filter, drills, FGrid->SortFields());
    // The sorting actually used goes back to the grid, so the next reload or title click starts
    // from it.
    FGrid->SetSortFields(statement.OrderBy);

    dmMain->UpdateActivity(QStringLiteral("Show new orders"));
    FShow->setEnabled(false);
    // The query blocks the event loop, so the window is painted now; otherwise the disabled button
    // would not be seen until the load was over.
    repaint();
    // Has to be read before the query runs again, because the rerun replaces the rows. Zero means
    // that there was no open list.
    const int recNo = FAllocate->Active() ? FAllocate->RecNo() : 0;
    // Runs on the normal and on the failure path, so that the button is usable again in both.
    auto restore = [&] {
        // A shorter list limits the position: from row 40 with 25 rows left, the cursor goes to
        // row 25. An empty or closed list is left alone.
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
        // Other errors go on to the caller. A GROUP BY error is answered here instead, as it comes
        // from sorting by a column whose drill-down was unticked.
        if (!QString::fromUtf8(e.what()).contains(QLatin1String("GROUP BY"), Qt::CaseInsensitive))
            throw;
        // The sort fields must be cleared before the retry, because they are what the database
        // refused.
        FGrid->SetSortFields(QString());
        ShowError(kGroupByRefused);
        ShowNewOrders();
        return;
    }
    // Record numbers start at 1. The rows are visited through the grid, after the total of the
    // previous load has been set back to zero.
    FAllNew = 0;
    for (int r = 1; r <= FAllocate->RecordCount(); ++r)
        FGrid->VisitRecord(r, [this](TPgQuery &q) { FAllNew += q.FieldByName("qtynw").AsInteger(); });
    // The total stands in the column title, for example "New " followed by the sum of the new
    // units over all loaded rows, not just the selected ones.
    FGrid->FindColumn(QStringLiteral("qtynw"))->SetTitle(QStringLiteral("New ") + FormatThousands(FAllNew));
    restore();
}

// Marks progress by colour. Quantities of zero are written in white, so on a white cell they
// vanish and the others stand out. Packed and checked cells turn green once the earlier stages
// counted here are empty.
void TfrmOrdersTab::DrawAllocateCell(TPgQuery &dataSet, TGridDrawCell &cell)
{
    // A selected cell keeps the selection colours; otherwise the user could not see which rows are
    // marked.
    if (cell.Selected || !cell.Column)
        return;
    const QString field = cell.Column->FieldName();
    auto qty = [&](const char *name) { return dataSet.FieldByName(name).AsInteger(); };
    if (field == QLatin1String("orderno")) {
        const int status = dataSet.FieldByName("statusid").AsInteger();
        // Only these two states colour the order number: 1410 gives light green, 1420 light red.
        // The black text keeps it readable on either.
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
    // Units still in the stages before packed. With new, allocated, picking and packing all 0 and
    // 12 packed, the packed cell becomes light green with black text; with 3 still in packing it
    // stays uncoloured.
    const int before = qty("qtynw") + qty("qtyal") + qty("qtypi") + qty("qtypa");
    if (field == QLatin1String("qtypd") && before == 0) {
        cell.Background = kLightGreen;
        // The zero rule above has already made the text white. Only a real quantity gets black
        // back, so a zero stays faint on the green.
        if (qty("qtypd") != 0)
            cell.Foreground = Qt::black;
    } else if (field == QLatin1String("qtyck") && before + qty("qtypd") == 0) {
        // The checked cell has the stricter test: nothing may be left in packed either. It also
        // gets the stronger green.
        cell.Background = kGreen;
        if (qty("qtyck") != 0)
            cell.Foreground = Qt::black;
    }
}

// Describes each selected row as an order plus the drill-down values that narrow it. A row for
// order 7 and size M reserves just that part, while a row without drill-downs carries the order ID
// alone. A null field becomes an invalid QVariant, which keeps it distinct from an empty text.
QList<TReserveRow> TfrmOrdersTab::SelectedReserveRows() const
{
    QList<TReserveRow> rows;
    for (int recNo : FGrid->SelectedRecNos())
        FGrid->VisitRecord(recNo, [&](TPgQuery &q) {
            TReserveRow row;
            row.OrderID = q.FieldByName("orderid").AsInteger();
            // Only the ticked drill-down fields are in the list, and only they restrict.
            for (const QString &field : TCReserveOrders::RestrictionFields())
                if (q.FindField(field))
                    row.Restriction.append({field, q.FieldByName(field).IsNull()
                                                       ? QVariant()
                                                       : QVariant(q.FieldByName(field).AsString())});
            rows.append(row);
        });
    return rows;
}

// Checks the selection, asks for the allocation type, reserves the lines, writes the task and runs
// the allocation. The cheap checks come first so that nothing is reserved for a selection that is
// refused or cancelled.
void TfrmOrdersTab::AllocateSelectedOrders()
{
    if (FGrid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("Please select one or more order(s) first"));
        return;
    }
    QString modeName;
    qint64 newQty = 0;
    int prevented = 0;
    bool unpack = false, regular = false;
    {
        // Covers just the settings and the pass over the selection. It ends before the first
        // question is put to the user, so it is not held open while a dialog waits.
        TQueryTransaction transaction = StartQueryTransaction(*FReserve, false);
        const QString mode = gCore->GetSystemKey(*FReserve, QStringLiteral("PREVENT_ALLOC_MODE")).trimmed();
        modeName = mode;
        if (!mode.isEmpty()) {
            // The setting is text, so the status ID is cast to text for the comparison. The
            // description is needed because the list holds the mode as words; without a matching
            // status the setting's own text is used.
            RunSQL(*FReserve, QStringLiteral("select STATUSDESC from STATUS where STATUSID::text = :MODE"),
                   {{QStringLiteral("MODE"), mode}});
            if (!FReserve->Eof())
                modeName = FReserve->FieldByName("STATUSDESC").AsString();
            FReserve->Close();
        }
        // One pass gathers all that the checks below need: the new quantity, whether both kinds of
        // order occur, and how many rows are in the prevented mode. A row with a bin in
        // unpackbinid counts as an unpack order.
        for (int recNo : FGrid->SelectedRecNos())
            FGrid->VisitRecord(recNo, [&](TPgQuery &q) {
                newQty += q.FieldByName("qtynw").AsInteger();
                (q.FieldByName("unpackbinid").IsNull() ? regular : unpack) = true;
                if (q.FieldByName("ordermode").AsString() == modeName)
                    ++prevented;
            });
        if (unpack && regular) {
            transaction.Rollback();
            ShowError(QStringLiteral("Your selection contains both Unpack and Regular Orders.  Only one kind may be "
                                     "selected per transaction."));
            return;
        }
        transaction.Commit();
    }
    // The sum over the selection decides, so a row without new quantity does not block the others.
    if (newQty <= 0) {
        ShowInformation(QStringLiteral("Your selection does not contain any orders with NEW quantity outstanding.  "
                                       "You can only allocate the NEW quantity on an order"));
        return;
    }
    const int selected = FGrid->SelectedCount();
    // Counts rows of the list, not distinct orders. With 5 rows selected and 2 in the prevented
    // mode the user is asked about the remaining 3; with all 5 in that mode the next branch ends
    // the action without a question.
    if (prevented > 0 && prevented < selected) {
        if (MessageDlg(QStringLiteral("Your selection contains %1 orders in %2 mode.  Do you want to allocate the "
                                      "remaining %3 orders?")
                           .arg(prevented)
                           .arg(modeName)
                           .arg(selected - prevented),
                       TMsgDlgType::mtInformation, TMsgDlgButtons::mbYesCancel) != mrYes)
            return;
    } else if (prevented > 0) {
        ShowInformation(QStringLiteral("The orders you've selected are in ") + modeName +
                        QStringLiteral(" mode and can't be allocated "));
        return;
    }
    if (!SelectAllocateType(FContext.Screen))
        return;
    const int taskID = ReserveOrderLines();
    if (taskID >= 0) {
        // The task row is written after the reservation succeeded and before the allocation screen
        // opens, since that screen is given nothing but the task ID.
        TCAllocationTask(*gCore, *FReserve)
            .Write(AllocationTaskRowOf(taskID, AllocateType, QStringLiteral("OrderAllocate")));
        RunAllocation(FContext.Screen, taskID);
    }
    // Reached after a failed reservation too, so the list then shows what other users may have
    // changed in the meantime.
    ShowNewOrders();
}

// Reserves the selected rows under a new task number, all or none: one failing row rolls back
// those before it. Returns the task number, or -1 after the error has been shown, so callers test
// for a negative value and need no message of their own.
int TfrmOrdersTab::ReserveOrderLines()
{
    TCReserveOrders reserve(*gCore, *FReserve);
    const int taskID = reserve.NewTaskID();
    // Read once before the loop, so all rows of a task are reserved in the same way.
    const bool server = gCore->GetSystemKeyBool(*FReserve, QStringLiteral("USE_SERVER_ALLOCATION"));
    // Collected before the transaction starts, which keeps the walk through the grid out of the
    // time in which locks are held.
    const QList<TReserveRow> rows = SelectedReserveRows();
    auto *splash = new TfrmProgressSplash;
    // The splash has no parent and no other owner; the close at the end of the method is what
    // deletes it.
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->pgbMain()->setRange(0, int(rows.size()));
    splash->show();
    splash->SetMessage(QStringLiteral("Reserving selected order lines for allocation... Please wait."));
    int result = taskID;
    TQueryTransaction transaction = StartQueryTransaction(*FReserve, false);
    try {
        for (const TReserveRow &row : rows) {
            if (server)
                reserve.ReserveServer(taskID, row);
            else
                reserve.ReserveClient(taskID, row);
            // The bar's range is the number of rows, so one step belongs to each row reserved.
            splash->StepIt();
        }
        transaction.Commit();
    } catch (const std::exception &e) {
        transaction.Rollback();
        result = -1;
        // The operator sees the one concurrency message, with the real reason under it.
        ShowError(kReserveFailed + QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
    }
    splash->close();
    return result;
}

// Shares the reservation with the allocation but makes a wave order of the reserved lines and
// opens no allocation screen.
void TfrmOrdersTab::btnCreateWaveOrderClick()
{
    const int taskID = ReserveOrderLines();
    if (taskID < 0)
        return;
    // ReserveOrderLines has already committed its own work, so this transaction covers the
    // creation of the wave order alone.
    TQueryTransaction transaction = StartQueryTransaction(*FReserve, false);
    try {
        TCReserveOrders(*gCore, *FReserve).CreateWaveOrder(taskID);
        transaction.Commit();
    } catch (const std::exception &e) {
        transaction.Rollback();
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    ShowInformation(QStringLiteral("Wave order created"));
    ShowNewOrders();
}

// Works on the current row, not on the selection. The number is trimmed because it is put into an
// edit field of the other screen.
void TfrmOrdersTab::mnuManualAllocateClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    OpenManualAllocation(FContext.Screen, FAllocate->FieldByName("orderno").AsString().trimmed());
}

void TfrmOrdersTab::BuildAllocatePopup()
{
    QMenu *popup = MakeGridPopup(FGrid, "ppAllocate", this);
    QAction *manual = popup->addAction(QStringLiteral("Manual allocate"));
    manual->setObjectName(QStringLiteral("mnuManualAllocate"));
    connect(manual, &QAction::triggered, this, [this] { ShowErrorsOf([this] { mnuManualAllocateClick(); }); });
    // The state of the items depends on the current row, so it is worked out just before the menu
    // appears and need not follow each move in the grid.
    connect(popup, &QMenu::aboutToShow, this, [this] {
        UpdateAllocatePopup();
        UpdateOrderActions();
    });
}

// The item needs an open list with a row, new quantity on that row and the right. The row tests
// come first, so the field is not read from a closed or empty dataset.
void TfrmOrdersTab::UpdateAllocatePopup()
{
    auto *manual = findChild<QAction *>(QStringLiteral("mnuManualAllocate"));
    manual->setEnabled(FAllocate->Active() && !FAllocate->IsEmpty() &&
                       FAllocate->FieldByName("qtynw").AsInteger() > 0 &&
                       gCore->HasAction(QStringLiteral("mnuManualAllocateOrder")));
}

// Adds the order items to the popup and connects the two order buttons that belong with them. The
// object names given here are the ones UpdateOrderActions looks up.
void TfrmOrdersTab::BuildOrderActions()
{
    auto *popup = findChild<QMenu *>(QStringLiteral("ppAllocate"));
    // Handlers are passed as member pointers, so the error display is wrapped around them in one
    // place. The action is returned for callers that set more on it, such as the check mark below.
    auto add = [&](const char *name, const char *caption, void (TfrmOrdersTab::*handler)()) {
        QAction *action = popup->addAction(QLatin1String(caption));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); });
        return action;
    };
    popup->addSeparator();
    add("mnuEditVAS", "Edit VAS", &TfrmOrdersTab::mnuEditVASClick);
    add("mnuPrintVAS", "Print VAS", &TfrmOrdersTab::mnuPrintVASClick);
    popup->addSeparator();
    add("mnuActivateSubPack", "Activate sub-pack", &TfrmOrdersTab::mnuActivateSubPackClick);
    add("mnuVolumeConsolidation", "Volume Consolidation", &TfrmOrdersTab::mnuVolumeConsolidationClick)
        ->setCheckable(true);
    popup->addSeparator();
    add("mnuViewSequenceNumbers", "View sequence numbers", &TfrmOrdersTab::mnuViewSequenceNumbersClick);
    add("mnuSetSequenceNo", "Set order sequence number", &TfrmOrdersTab::mnuSetSequenceNoClick);
    connect(findChild<QPushButton *>(QStringLiteral("btnRollbackOrder")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { btnRollbackOrderClick(); }); });
    connect(findChild<QPushButton *>(QStringLiteral("btnReleaseOrder")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { btnReleaseOrderClick(); }); });
}

// Item states by current row and rights. Setting a sequence number is enabled without a row,
// because its handler works on the selection and reports an empty one itself.
void TfrmOrdersTab::UpdateOrderActions()
{
    const bool rows = FAllocate->Active() && !FAllocate->IsEmpty();
    // Gives 0 when there is no row, so the tests on flags below simply fail and no closed query is
    // read.
    auto field = [&](const char *name) { return rows ? FAllocate->FieldByName(name).AsInteger() : 0; };
    auto set = [&](const char *name, bool enabled) { findChild<QAction *>(QLatin1String(name))->setEnabled(enabled); };
    set("mnuEditVAS", rows && gCore->HasAction(QStringLiteral("EditVAS")));
    // The VAS report belongs to the reports; without it the item stays off.
    set("mnuPrintVAS",
        rows && gCore->HasAction(QStringLiteral("mnuRepOrderVAS")) && OrderReportAvailable(kOrderVASReport));
    set("mnuActivateSubPack", rows && field("subpack") == 1 && gCore->HasAction(QStringLiteral("ActivateSubPack")));
    set("mnuVolumeConsolidation", rows && gCore->HasAction(QStringLiteral("SetVolumeConsolidation")));
    // The mark mirrors the row's value. setChecked does not emit triggered, so showing the state
    // does not run the handler that changes it.
    findChild<QAction *>(QStringLiteral("mnuVolumeConsolidation"))->setChecked(field("volumeconsolidation") == 1);
    set("mnuViewSequenceNumbers", rows && field("ptlintegrated") == 1);
    set("mnuSetSequenceNo", gCore->HasAction(QStringLiteral("SetOrderSequenceNo")));
}

// Needs two confirmations, the typed order number and a yes, before the rollback form opens. That
// form does the rollback; the list is reloaded only if it was confirmed.
void TfrmOrdersTab::btnRollbackOrderClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty()) {
        ShowInformation(QStringLiteral("Select an order first"));
        return;
    }
    // Number and ID are taken from the row before any dialog opens, so the number checked and the
    // ID handed over belong to the same row. Trimming and ignoring case let " so1001 " match
    // "SO1001".
    const QString current = FAllocate->FieldByName("orderno").AsString().trimmed();
    const int orderID = FAllocate->FieldByName("orderid").AsInteger();
    QString typed;
    if (InputText(typed, QStringLiteral("Rollback"), QStringLiteral("Order number to roll back"), QString()) != mrOk)
        return;
    typed = typed.trimmed();
    // The number typed confirms the row: another number rolls nothing back.
    if (typed.compare(current, Qt::CaseInsensitive) != 0) {
        ShowInformation(QStringLiteral("The order number entered does not match the selected order."));
        return;
    }
    if (!Confirm(QStringLiteral("Rollback all allocated stock for order '") + typed + QStringLiteral("'?")))
        return;
    TfrmRollbackOrder dialog(FContext.Screen);
    if (!dialog.Opened())
        return;
    dialog.OrderID = orderID;
    if (ShowOrderForm(dialog) == mrOk)
        ShowNewOrders();
}

// Uses the same closing path as the despatch buttons, with part despatch switched on regardless of
// the part button's setting.
void TfrmOrdersTab::btnReleaseOrderClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    auto *button = findChild<QPushButton *>(QStringLiteral("btnReleaseOrder"));
    button->setEnabled(false);
    // Enables the button on each way out, exceptions included. It was enabled when clicked, so
    // this restores its earlier state.
    const auto enable = qScopeGuard([button] { button->setEnabled(true); });
    dmMain->UpdateActivity(QStringLiteral("Releasing an order"));
    TCloseOrderOptions options;
    options.PartDespatch = true;
    QString text;
    // A false result with an empty text means that the user declined a question; showing an error
    // then would be noise.
    if (CloseOrderInteractive(FAllocate->FieldByName("orderid").AsInteger(), text, options))
        ShowNewOrders();
    else if (!text.isEmpty())
        ShowError(text);
}

// The list is read again whether or not the form was confirmed, as its result is not looked at
// here.
void TfrmOrdersTab::mnuEditVASClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    TfrmEditOrderVAS dialog(FContext.Screen);
    if (!dialog.Opened())
        return;
    dialog.OrderID = FAllocate->FieldByName("orderid").AsInteger();
    dialog.SetOrderNo(FAllocate->FieldByName("orderno").AsString().trimmed());
    ShowOrderForm(dialog);
    ShowNewOrders();
}

void TfrmOrdersTab::mnuPrintVASClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    OpenOrderReport(kOrderVASReport, FContext.Screen, FAllocate->FieldByName("orderno").AsString().trimmed());
}

void TfrmOrdersTab::mnuActivateSubPackClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    TfrmSubPacks dialog(FContext.Screen);
    if (!dialog.Opened())
        return;
    dialog.OrderID = FAllocate->FieldByName("orderid").AsInteger();
    dialog.OrderStatusID = FAllocate->FieldByName("statusid").AsInteger();
    ShowOrderForm(dialog);
    // Goes by what was activated, not by the way the form was closed, and saves a reload when
    // nothing changed.
    if (dialog.Activated())
        ShowNewOrders();
}

// Switches the flag of the current row: any value other than 0 becomes 0, and 0 becomes 1. The new
// value comes from the dataset and not from the menu item, whose mark Qt has already flipped by
// the time this runs.
void TfrmOrdersTab::mnuVolumeConsolidationClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    const int value = FAllocate->FieldByName("volumeconsolidation").AsInteger() != 0 ? 0 : 1;
    const int orderID = FAllocate->FieldByName("orderid").AsInteger();
    TQueryTransaction transaction = StartQueryTransaction(*FWrites, false);
    try {
        TCProcessOrderActions(*gCore, *FWrites).SetVolumeConsolidation(orderID, value);
        transaction.Commit();
    } catch (const std::exception &e) {
        transaction.Rollback();
        ShowInformation(QStringLiteral("An error occured while trying to set volume consolidation.\r\n") +
                        QString::fromUtf8(e.what()));
        return;
    }
    ShowNewOrders();
}

// Gives one sequence number to all selected rows. The question is asked before the transaction
// starts, and the orders are written in a single one so that they change together.
void TfrmOrdersTab::mnuSetSequenceNoClick()
{
    if (FGrid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    int sequenceNo = 0;
    if (!AskSequenceNo(FContext.Screen, sequenceNo))
        return;
    QList<int> orders;
    for (int recNo : FGrid->SelectedRecNos())
        FGrid->VisitRecord(recNo, [&](TPgQuery &q) { orders.append(q.FieldByName("orderid").AsInteger()); });
    TQueryTransaction transaction = StartQueryTransaction(*FWrites, false);
    TCProcessOrderActions(*gCore, *FWrites).SetSequenceNo(orders, sequenceNo);
    transaction.Commit();
    ShowNewOrders();
}

void TfrmOrdersTab::mnuViewSequenceNumbersClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    TfrmPTLSequenceLookup dialog(FContext.Screen);
    dialog.OrderID = FAllocate->FieldByName("orderid").AsInteger();
    ShowOrderDialog(FContext.Screen, dialog);
}

// Tries to close the order and, if the service asks for a decision, puts the question and tries
// again with the answer recorded in the options. True means closed and committed. False with a
// text is a refusal to show; false without one means the user said no.
bool TfrmOrdersTab::CloseOrderInteractive(int orderID, QString &resultText, TCloseOrderOptions options)
{
    // Cleared at the start of each attempt, which is what makes an empty text a reliable sign of a
    // declined question.
    resultText.clear();
    TCOrders orders(*gCore, *FLookups, *FReserve, *FWrites);
    bool closed = false;
    {
        // The inner block ends the transaction before any dialog is shown, so no order stays
        // locked while the user thinks.
        TQueryTransaction transaction = StartQueryTransaction(*FReserve, false);
        closed = orders.CloseOrder(orderID, gCore->User().FUID, options);
        if (closed)
            transaction.Commit();
        else
            transaction.Rollback();
    }
    if (closed)
        return true;
    // Each answer is a new attempt in a new transaction: the refused one left nothing.
    if (orders.ErrorText == QLatin1String("SecurityOverride")) {
        if (!AskSecurityOverride(FContext.Screen, QStringLiteral("Despatch order"),
                                 QStringLiteral("Order ") + orders.OrderNo +
                                     QStringLiteral(" is not fully checked - ") +
                                     FormatThousands(qint64(orders.ErrorCount)) +
                                     QStringLiteral(" unit(s) outstanding.  Please finish the QC process before you "
                                                    "continue.")))
            return false;
        // The options are passed by value, so the answer lives in this chain of calls only. It is
        // handed on to the next attempt, which keeps it if the area question follows: an order can
        // need both answers.
        options.SecurityOverridden = true;
        return CloseOrderInteractive(orderID, resultText, options);
    }
    if (orders.ErrorText == QLatin1String("MultiAreaStock")) {
        // ErrorCount depends on the error: here it is the number of areas, in the question above
        // the number of units not yet checked.
        if (MessageDlg(QStringLiteral("This order contains stock spread across ") + QString::number(orders.ErrorCount) +
                           QStringLiteral(" areas\n\n") + orders.AreaList +
                           QStringLiteral("\nAre you sure you want to continue?"),
                       TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNo) != mrYes)
            return false;
        options.MultiAreaAccepted = true;
        return CloseOrderInteractive(orderID, resultText, options);
    }
    // Any other refusal needs no decision and goes back to the caller as text.
    resultText = orders.ErrorText;
    return false;
}

// Despatches the current order, in full or in part. The right to part despatch is tested on the
// click because ApplyRights sets that button by the site setting alone.
void TfrmOrdersTab::DespatchOrderClick(bool part)
{
    if (part && !gCore->HasAction(QStringLiteral("DespatchPartialOrder"))) {
        ShowInformation(QStringLiteral("You do not have the required permission to use this function."));
        return;
    }
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    auto *button =
        findChild<QPushButton *>(part ? QStringLiteral("btnDespatchPart") : QStringLiteral("btnDespatchOrder"));
    // Guards against a second click while the order is being closed, since dialogs opened on the
    // way keep the event loop running.
    button->setEnabled(false);
    try {
        dmMain->UpdateActivity(QStringLiteral("Despatching an order"));
        TCloseOrderOptions options;
        options.PartDespatch = part;
        QString text;
        if (CloseOrderInteractive(FAllocate->FieldByName("orderid").AsInteger(), text, options))
            ShowNewOrders();
        else if (!text.isEmpty())
            ShowError(text);
    } catch (...) {
        // The exception is passed on for display, so the button has to be enabled here first.
        button->setEnabled(true);
        throw;
    }
    button->setEnabled(true);
}
