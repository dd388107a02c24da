/*
 * Screen for giving pick work a job user and a priority, by whole order or by HU line. Each tab
 * has its own filter boxes, query and grid, while the users list, the priority list and the popup
 * menu serve whichever tab is active. A change goes from the click handler to ApplyToSelection,
 * which collects the selected keys, calls TCOrderAssignment for each inside one transaction,
 * commits and reloads the list. A second, modal form shows the recorded changes of an order or
 * line. Handlers are wired through ShowErrorsOf, so the methods themselves simply let exceptions
 * pass.
 */
#include "despatch/ufrmOrderAssignment.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridRoutines.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Written into the edit as real text, so edtSearchChange has to tell it apart from something
// typed.
const QString SearchPlaceholder = QStringLiteral("Search filter");
const QColor AssignedColour(219, 255, 206);

// Assigned rows (a job user set) are light green with black text.
void DrawAssignedRow(TDBGrid &grid, TPgQuery &row, TGridDrawCell &cell)
{
    // The ordinary drawing comes first, since it would otherwise overwrite the colours set below.
    // Selected cells are left as drawn, so a selection stays visible on assigned rows.
    TfrmBase::DrawAlternateRowCell(grid, row, cell);
    if (!cell.Selected && !row.FieldByName("auser").IsNull()) {
        cell.Background = AssignedColour;
        cell.Foreground = Qt::black;
    }
}

// Builds one tab's row of boxes and hands the button back through refresh for the constructor to
// connect. The three lists run in parallel and must keep the same order: index 2 is the caption
// "Allocated", the name passed third and the pointer boxes.Allocated.
QWidget *FilterPanel(QWidget *owner, TfrmOrderAssignment::TTabFilter &boxes, const std::array<const char *, 5> &names,
                     QPushButton *&refresh, const char *refreshName)
{
    auto *panel = new QWidget(owner);
    auto *row = new QHBoxLayout(panel);
    const char *captions[] = {"Only show unassigned users", "Only show unassigned priorities", "Allocated",
                              "Pick Ready", "Picking/Packing"};
    QCheckBox **targets[] = {&boxes.UnassignedUser, &boxes.UnassignedPriority, &boxes.Allocated, &boxes.PickReady,
                             &boxes.PickingPacking};
    for (size_t n = 0; n < 5; ++n) {
        auto *box = new QCheckBox(QString::fromLatin1(captions[n]), panel);
        box->setObjectName(QLatin1String(names[n]));
        row->addWidget(box);
        *targets[n] = box;
    }
    // Without a ticked status box the list would have no status condition and open with lines of
    // every status.
    boxes.Allocated->setChecked(true);
    refresh = new QPushButton(QStringLiteral("Refresh"), panel);
    refresh->setObjectName(QLatin1String(refreshName));
    row->addWidget(refresh);
    row->addStretch();
    return panel;
}

} // namespace

TfrmOrderAssignment::TfrmOrderAssignment(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmOrderAssignment"));
    setWindowTitle(QStringLiteral("Order assignment"));
    if (!Opened())
        return;
    TPgConnection *db = &dmMain->dbMain();

    // The field names must match the columns and aliases ByOrderSQL returns. Its orderid is not
    // shown as a column but is still read as the key of a row.
    const TDataGrid byOrder = MakeDataGrid(
        this, db, "dtByOrder", "grdByOrder",
        {{"ORDERNO", "Order", 90}, {"ordertypedesc", "Order Type", 100}, {"salesorg", "SalesOrg", 70},
         {"sequenceno", "Sequence", 70}, {"destno", "Dest No", 70}, {"destname1", "Dest Name", 140},
         {"desthub", "HUB", 60}, {"duedate", "Due date", 90}, {"unitqty", "Qty", 60}, {"totalcost", "Total cost", 80},
         {"auser", "User", 120}, {"jobpriority", "Priority", 60}, {"jobmethod", "Method", 60},
         {"REFERENCE1", "Reference1", 90}, {"customerdesc", "Customer", 120}, {"clientdesc", "Client", 120}});
    FByOrder = byOrder.Query;
    FByOrderGrid = byOrder.Grid;
    // Adds bin, area, zone and product columns to those of the order grid; hulineid is fetched as
    // the key without being shown.
    const TDataGrid byDetail = MakeDataGrid(
        this, db, "dtByDetail", "grdByDetail",
        {{"ORDERNO", "Order", 90}, {"ordertypedesc", "Order Type", 100}, {"salesorg", "SalesOrg", 70},
         {"sequenceno", "Sequence", 70}, {"destno", "Dest No", 70}, {"destname1", "Dest Name", 140},
         {"desthub", "HUB", 60}, {"duedate", "Due date", 90}, {"BINNO", "Bin", 80}, {"AREADESC", "Area", 100},
         {"ZONEID", "Zone No", 60}, {"ZONENAME", "Zone", 100}, {"DEPARTMENTNO", "Department", 70},
         {"STYLENO", "Style", 80}, {"SKUNO", "SKU", 90}, {"unitqty", "Qty", 60}, {"totalcost", "Total cost", 80},
         {"auser", "User", 120}, {"jobpriority", "Priority", 60}, {"jobmethod", "Method", 60},
         {"REFERENCE1", "Reference1", 90}, {"customerdesc", "Customer", 120}, {"clientdesc", "Client", 120}});
    FByDetail = byDetail.Query;
    FByDetailGrid = byDetail.Grid;
    // Both grids need the custom policy, because Qt sends customContextMenuRequested only under
    // it. Multi-selection lets one change cover several rows.
    for (TDBGrid *grid : {FByOrderGrid, FByDetailGrid}) {
        grid->SetMultiSelect(true);
        grid->OnDrawColumnCell = DrawAssignedRow;
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    const TDataGrid users = MakeDataGrid(this, db, "dtUsers", "grdUsers", {{"auser", "User", 200}});
    FUsers = users.Query;
    FUsersGrid = users.Grid;

    QPushButton *refreshOrder = nullptr, *refreshDetail = nullptr;
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pcAssign"));
    // Moves the filter panel and the grid into a new page. Pages are numbered in the order of
    // these calls.
    auto makeTab = [&](const char *name, const QString &caption, QWidget *filter, TDBGrid *grid) {
        auto *tab = new QWidget(FPages);
        tab->setObjectName(QLatin1String(name));
        auto *layout = new QVBoxLayout(tab);
        filter->setParent(tab);
        layout->addWidget(filter);
        layout->addWidget(grid, 1);
        FPages->addTab(tab, caption);
    };
    // This must stay the first page: ByOrderActive recognises it by index 0. The call also sets
    // refreshOrder, which is connected further down.
    makeTab("tabByOrder", QStringLiteral(" By Order"),
            FilterPanel(this, FOrderBoxes,
                        {"chkUnassignedUser", "chkUnassignedPriority", "chkAllocatedO", "chkPickReadyO",
                         "chkPickingPackingO"},
                        refreshOrder, "btnRefreshByOrder"),
            FByOrderGrid);
    makeTab("tabByDetail", QStringLiteral("By Detail"),
            FilterPanel(this, FDetailBoxes,
                        {"CheckBox3", "CheckBox5", "chkAllocatedOD", "chkPickReadyOD", "chkPickingPackingOD"},
                        refreshDetail, "btnRefreshByDetail"),
            FByDetailGrid);

    auto *usersBox = new QGroupBox(QStringLiteral(" Users "), this);
    auto *usersLayout = new QVBoxLayout(usersBox);
    FSearch = new QLineEdit(SearchPlaceholder, usersBox);
    FSearch->setObjectName(QStringLiteral("edtSearch"));
    auto *assignUser = new QPushButton(QStringLiteral("Assign user"), usersBox);
    assignUser->setObjectName(QStringLiteral("btnAssignUser"));
    usersLayout->addWidget(FSearch);
    usersLayout->addWidget(FUsersGrid, 1);
    usersLayout->addWidget(assignUser);
    auto *priorityBox = new QGroupBox(QStringLiteral(" Priority "), this);
    auto *priorityLayout = new QVBoxLayout(priorityBox);
    FPriority = new QListWidget(priorityBox);
    FPriority->setObjectName(QStringLiteral("lvPriority"));
    // The item text is itself the value: btnAssignPriorityClick converts it back to a number, so
    // an entry with any other wording would become 0.
    for (int n = 1; n <= 25; ++n)
        FPriority->addItem(QString::number(n));
    auto *assignPriority = new QPushButton(QStringLiteral(" Assign priority"), priorityBox);
    assignPriority->setObjectName(QStringLiteral("btnAssignPriority"));
    priorityLayout->addWidget(FPriority, 1);
    priorityLayout->addWidget(assignPriority);
    auto *right = new QVBoxLayout;
    right->addWidget(usersBox, 2);
    right->addWidget(priorityBox, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(FPages, 1);
    layout->addLayout(right);

    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("ppPopup"));
    // Takes the handler as a member pointer, so each menu entry gets the same error display as the
    // buttons.
    auto popupItem = [this](const char *name, const QString &caption, void (TfrmOrderAssignment::*handler)()) {
        QAction *action = FPopup->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); });
    };
    popupItem("mnuRemoveUser", QStringLiteral("Remove user"), &TfrmOrderAssignment::mnuRemoveUserClick);
    popupItem("mnuRemovePriority", QStringLiteral("Remove priority"), &TfrmOrderAssignment::mnuRemovePriorityClick);
    popupItem("mnuViewJobHistory", QStringLiteral("View job history"), &TfrmOrderAssignment::mnuViewJobHistoryClick);
    // The requested position is relative to the grid's viewport, not to the grid with its header,
    // so it is mapped from there.
    for (TDBGrid *grid : {FByOrderGrid, FByDetailGrid})
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint &at) { FPopup->popup(grid->viewport()->mapToGlobal(at)); });

    // Wraps a member function for connect, so that an exception is dealt with by ShowErrorsOf and
    // does not escape into Qt's event loop.
    auto guarded = [this](void (TfrmOrderAssignment::*handler)()) {
        return [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); };
    };
    // Connected only after both pages were added: adding the first page already changes the
    // current index and would run a query during construction.
    connect(FPages, &QTabWidget::currentChanged, this,
            [this] { ShowErrorsOf([this] { ByOrderActive() ? ShowByOrder() : ShowByDetail(); }); });
    connect(refreshOrder, &QPushButton::clicked, this, guarded(&TfrmOrderAssignment::ShowByOrder));
    // The sort is part of the statement, so a title click fetches the list again.
    connect(FByOrderGrid, &TDBGrid::TitleClick, this, guarded(&TfrmOrderAssignment::ShowByOrder));
    connect(refreshDetail, &QPushButton::clicked, this, guarded(&TfrmOrderAssignment::ShowByDetail));
    connect(FByDetailGrid, &TDBGrid::TitleClick, this, guarded(&TfrmOrderAssignment::ShowByDetail));
    connect(assignUser, &QPushButton::clicked, this, guarded(&TfrmOrderAssignment::btnAssignUserClick));
    connect(FUsersGrid, &QAbstractItemView::doubleClicked, this, guarded(&TfrmOrderAssignment::btnAssignUserClick));
    connect(assignPriority, &QPushButton::clicked, this, guarded(&TfrmOrderAssignment::btnAssignPriorityClick));
    connect(FPriority, &QListWidget::itemDoubleClicked, this, guarded(&TfrmOrderAssignment::btnAssignPriorityClick));
    // textEdited reports typing only, so putting the placeholder in or clearing the edit from code
    // starts no search.
    connect(FSearch, &QLineEdit::textEdited, this, guarded(&TfrmOrderAssignment::edtSearchChange));
    // QLineEdit has no signal for gaining focus, so entry is caught by eventFilter, while leaving
    // is covered by editingFinished, which Enter sends too.
    FSearch->installEventFilter(this);
    connect(FSearch, &QLineEdit::editingFinished, this, [this] { edtSearchExit(); });
}

// The event is passed on after the edit is cleared, so the edit still gets its normal focus
// handling.
bool TfrmOrderAssignment::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FSearch && event->type() == QEvent::FocusIn)
        edtSearchEnter();
    return TfrmBase::eventFilter(watched, event);
}

TfrmOrderAssignment::~TfrmOrderAssignment() = default;

bool TfrmOrderAssignment::ByOrderActive() const
{
    return FPages->currentIndex() == 0;
}

// Loads both lists, so the second tab has rows before it is first opened. Resetting the page may
// itself reload the order list through currentChanged when the other tab was active. The method
// column is hidden on the order grid alone.
void TfrmOrderAssignment::FormShow()
{
    TfrmBase::FormShow();
    FPages->setCurrentIndex(0);
    GridColumnSetVisible(FByOrderGrid, QStringLiteral("jobmethod"), false);
    LoadUsers();
    ShowByOrder();
    ShowByDetail();
}

void TfrmOrderAssignment::LoadUsers()
{
    RunSQL(*FUsers, TCOrderAssignment::UsersSQL());
}

// Reads the boxes and the sort afresh at each call, so a ticked box takes effect at the next
// reload, not at once.
TAssignmentFilter TfrmOrderAssignment::FilterOf(const TTabFilter &boxes, TDBGrid *grid) const
{
    TAssignmentFilter f;
    f.Allocated = boxes.Allocated->isChecked();
    f.PickReady = boxes.PickReady->isChecked();
    f.PickingPacking = boxes.PickingPacking->isChecked();
    f.UnassignedUser = boxes.UnassignedUser->isChecked();
    f.UnassignedPriority = boxes.UnassignedPriority->isChecked();
    f.OrderBy = grid->SortFields();
    return f;
}

QString TfrmOrderAssignment::SelectedStatusList() const
{
    return TCOrderAssignment::StatusList(ByOrderActive() ? FilterOf(FOrderBoxes, FByOrderGrid)
                                                         : FilterOf(FDetailBoxes, FByDetailGrid));
}

// The signed-in user's client list limits the rows, whatever the boxes say.
void TfrmOrderAssignment::ShowByOrder()
{
    const TAssignmentStatement s =
        TCOrderAssignment::ByOrderSQL(FilterOf(FOrderBoxes, FByOrderGrid), gCore->User().FClientIDs);
    RunSQL(*FByOrder, s.SQL, s.Params);
}

void TfrmOrderAssignment::ShowByDetail()
{
    const TAssignmentStatement s =
        TCOrderAssignment::ByDetailSQL(FilterOf(FDetailBoxes, FByDetailGrid), gCore->User().FClientIDs);
    RunSQL(*FByDetail, s.SQL, s.Params);
}

// Empties the edit at each entry, so an earlier search text goes as well as the placeholder.
void TfrmOrderAssignment::edtSearchEnter()
{
    const QSignalBlocker quiet(FSearch);
    FSearch->clear();
}

// Restores the placeholder only in an empty edit; a typed search text stays readable after
// leaving.
void TfrmOrderAssignment::edtSearchExit()
{
    if (FSearch->text().isEmpty())
        FSearch->setText(SearchPlaceholder);
}

// Moves the users list to the first user whose number or name begins with the typed text, ignoring
// case. Record numbers start at 1, so 0 stands for no match.
void TfrmOrderAssignment::edtSearchChange()
{
    const QString text = FSearch->text();
    if (text.isEmpty() || text == SearchPlaceholder || !FUsers->Active())
        return;
    // The user number first, then the name, which wins when it finds someone.
    int found = 0;
    // Each pass starts again from the top and stops at its first match. If the number pass finds
    // record 4 and the name pass record 9, found ends as 9; if the name pass finds nothing, 4 is
    // kept.
    for (const char *field : {"userno", "username"}) {
        int recNo = 0;
        for (FUsers->First(); !FUsers->Eof(); FUsers->Next()) {
            if (FUsers->FieldByName(field).AsString().startsWith(text, Qt::CaseInsensitive)) {
                recNo = FUsers->RecNo();
                break;
            }
        }
        if (recNo != 0)
            found = recNo;
    }
    if (found != 0)
        FUsers->SetRecNo(found);
}

// Returns one key per selected row without removing repeats. An order split over two users, or a
// line listed in two zones, gives its key twice when both rows are selected, and the change is
// then made twice with the same value.
QList<int> TfrmOrderAssignment::SelectedKeys(TDBGrid *grid, const char *field) const
{
    QList<int> keys;
    for (int recNo : grid->SelectedRecNos())
        grid->VisitRecord(recNo, [&](TPgQuery &row) { keys << row.FieldByName(field).AsInteger(); });
    return keys;
}

// Runs change for each selected key as one unit of work, then refreshes the list. byOrder decides
// both the grid and the kind of key, so change must match it: an order id when true, an HU line id
// when false. Nothing selected means nothing is done and no message appears.
void TfrmOrderAssignment::ApplyToSelection(bool byOrder, const std::function<void(TCOrderAssignment &, int)> &change)
{
    TDBGrid *grid = byOrder ? FByOrderGrid : FByDetailGrid;
    TPgQuery *list = byOrder ? FByOrder : FByDetail;
    const QList<int> keys = SelectedKeys(grid, byOrder ? "orderid" : "hulineid");
    if (keys.isEmpty())
        return;
    // A query of its own keeps the writes off the one that feeds the grid.
    TPgQuery query(&dmMain->dbMain(), nullptr);
    {
        // The block ends the transaction before the list is reloaded, so the reload reads
        // committed values. An exception from any key leaves before Commit and skips the reload as
        // well.
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        TCOrderAssignment assignment(*gCore, query);
        for (int key : keys)
            change(assignment, key);
        transaction.Commit();
    }
    // The place is kept by record number, not by key. If the change makes rows drop out of the
    // filter, the same number may be a different row, or lie beyond the end, in which case the
    // position is left as the reload set it.
    const int here = list->RecNo();
    byOrder ? ShowByOrder() : ShowByDetail();
    if (here >= 1 && here <= list->RecordCount())
        list->SetRecNo(here);
}

// Uses the current row of the users list. The id is copied into the lambda before any reload. On
// the order tab the change reaches all HU lines of the order, including those its filter hides.
void TfrmOrderAssignment::btnAssignUserClick()
{
    if (!FUsers->Active() || FUsers->IsEmpty())
        return;
    const int uid = FUsers->FieldByName("UID").AsInteger();
    if (ByOrderActive())
        ApplyToSelection(true, [uid](TCOrderAssignment &a, int key) { a.SetOrderJobUser(key, uid); });
    else
        ApplyToSelection(false, [uid](TCOrderAssignment &a, int key) { a.SetLineJobUser(key, uid); });
}

void TfrmOrderAssignment::btnAssignPriorityClick()
{
    const QListWidgetItem *item = FPriority->currentItem();
    // In a QListWidget an item can be current without being selected, so both are required before
    // a priority is applied.
    if (!item || !item->isSelected())
        return;
    const int priority = item->text().toInt();
    if (ByOrderActive())
        ApplyToSelection(true, [priority](TCOrderAssignment &a, int key) { a.SetOrderJobPriority(key, priority); });
    else
        ApplyToSelection(false, [priority](TCOrderAssignment &a, int key) { a.SetLineJobPriority(key, priority); });
}

// Checks the selection before asking, because ApplyToSelection would return silently after a
// pointless confirmation. byOrder is read once, so the messages, the grid and the change all refer
// to the same tab.
void TfrmOrderAssignment::mnuRemoveUserClick()
{
    const bool byOrder = ByOrderActive();
    TDBGrid *grid = byOrder ? FByOrderGrid : FByDetailGrid;
    if (grid->SelectedCount() == 0) {
        ShowInformation(byOrder ? QStringLiteral("No orders selected.") : QStringLiteral("No details selected."));
        return;
    }
    if (!Confirm(byOrder ? QStringLiteral("Remove user from selected order(s)?")
                         : QStringLiteral("Remove user from selected detail(s)?")))
        return;
    // A default QVariant is null, and the setters write it as a null job user.
    if (byOrder)
        ApplyToSelection(true, [](TCOrderAssignment &a, int key) { a.SetOrderJobUser(key, QVariant()); });
    else
        ApplyToSelection(false, [](TCOrderAssignment &a, int key) { a.SetLineJobUser(key, QVariant()); });
}

// Same steps as removing a user, with a null priority. On the order tab it goes through the
// database function, on the detail tab through a direct update.
void TfrmOrderAssignment::mnuRemovePriorityClick()
{
    const bool byOrder = ByOrderActive();
    TDBGrid *grid = byOrder ? FByOrderGrid : FByDetailGrid;
    if (grid->SelectedCount() == 0) {
        ShowInformation(byOrder ? QStringLiteral("No orders selected.") : QStringLiteral("No details selected."));
        return;
    }
    if (!Confirm(byOrder ? QStringLiteral("Remove priority from selected order(s)?")
                         : QStringLiteral("Remove priority from selected detail(s)?")))
        return;
    if (byOrder)
        ApplyToSelection(true, [](TCOrderAssignment &a, int key) { a.SetOrderJobPriority(key, QVariant()); });
    else
        ApplyToSelection(false, [](TCOrderAssignment &a, int key) { a.SetLineJobPriority(key, QVariant()); });
}

// Works from the current row, not from the multi-selection, so it opens the history of a single
// order or line.
void TfrmOrderAssignment::mnuViewJobHistoryClick()
{
    TPgQuery *list = ByOrderActive() ? FByOrder : FByDetail;
    if (!list->Active() || list->IsEmpty())
        return;
    auto *history = new TfrmJobHistory(this);
    // Qt deletes the form once it is closed, so history must not be used after ShowModal.
    history->setAttribute(Qt::WA_DeleteOnClose);
    history->OrderID = list->FieldByName("orderid").AsInteger();
    // 0 asks for the whole order's history. Both ids have to be set before ShowModal, because the
    // form's FormShow queries with them.
    history->HULineID = ByOrderActive() ? 0 : list->FieldByName("hulineid").AsInteger();
    history->ShowModal();
}

// Builds the history grid but loads nothing, as OrderID and HULineID are assigned only after
// construction.
TfrmJobHistory::TfrmJobHistory(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmJobHistory"));
    setWindowTitle(QStringLiteral("Job History"));
    if (!Opened())
        return;
    const TDataGrid history = MakeDataGrid(this, &dmMain->dbMain(), "qryHistory", "grdHistory",
                                           {{"TRANDATE", "Modify date", 130}, {"ORDERNO", "Order", 90},
                                            {"jobuser", "User", 120}, {"JOBPRIORITY", "Priority", 60},
                                            {"tranuser", "Modify user", 120}, {"jobmethod", "Method", 70}});
    FQuery = history.Query;
    FGrid = history.Grid;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid);
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowHistory(); }); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Window scope lets Escape close the form while the grid inside it has the focus.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { CloseWith(mrCancel); });
}

TfrmJobHistory::~TfrmJobHistory() = default;

void TfrmJobHistory::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] { ShowHistory(); });
}

// Runs at opening and again at each title click, with the grid's current sort.
void TfrmJobHistory::ShowHistory()
{
    const TAssignmentStatement s = TCOrderAssignment::JobHistorySQL(OrderID, HULineID, FGrid->SortFields());
    RunSQL(*FQuery, s.SQL, s.Params);
}
