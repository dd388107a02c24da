/*
 * Turns clicks on the movement screen's buttons and pop-up items into work on the stock rows shown
 * in the grid. A click method first checks that the view has the columns it reads, and mostly that
 * rows are selected, then gathers ids or line lists through ForEachSelected. Changes made through
 * TCMovementActions go through WriteAndShow, which commits one transaction on the work query and
 * then reloads the view, while dialogs reload it only when accepted. The methods share the stock
 * query's current record, so code that walks the rows has to put it back.
 */
#include "inventory/movements/ufrmProcessMovementsActions.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/uScreenRegistry.h"
#include "core/stock/uStockStatuses.h"
#include "core/users/ufrmSelectUser.h"
#include "core/widgets/uScreenParts.h"
#include "core/widgets/uWaitCursor.h"
#include "core/widgets/ufrmBase.h"
#include "inventory/movements/ufrmHUMove.h"
#include "inventory/movements/ufrmPalletMove.h"
#include "inventory/movements/ufrmPrintPalletLabels.h"
#include "inventory/adjustments/ufrmReleaseStock.h"
#include "orders/deliveries/uDeliveryTransfer.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

#include <memory>
#include <utility>

namespace {

// Compared with STATUSID in btnRemoveDecantingTaskClick, where one selected row with another value
// refuses the whole selection.
constexpr int kPmDecanting = 1072;

const QString PmCriteriaChanged = QStringLiteral(
    "Your filter and group criteria has changed since you last viewed stock. Refresh your selection");
const QString PmNoHUSelected = QStringLiteral("Please select some HU(s) first");


// Raised inside a transaction to end an action whose row gave no lines; shown already.
struct TPmActionStopped
{
};

} // namespace

// The base class is initialised before FContext, so context.Screen is still intact when it is read
// as the parent; the move happens after that. With the screen as parent, Qt deletes this object
// along with it.
TfrmProcessMovementsActions::TfrmProcessMovementsActions(TProcessMovementsContext context, QHBoxLayout *buttons,
                                                         QPushButton *palletMove, QPushButton *huMove)
    : QObject(context.Screen), FContext(std::move(context))
{
    BuildButtons(buttons, palletMove, huMove);
    BuildPopup();
    connect(FContext.Grid, &QAbstractItemView::clicked, this, [this] { GridCellClick(); });
}

void TfrmProcessMovementsActions::BuildButtons(QHBoxLayout *buttons, QPushButton *palletMove, QPushButton *huMove)
{
    using TClick = void (TfrmProcessMovementsActions::*)();
    // The target is a reference to the member, so the button is stored where EnableByRights and
    // the accessors find it. The click handler outlives this function and therefore captures the
    // method pointer by value.
    auto button = [&](QPushButton *&target, const char *name, const char *caption, TClick click) {
        target = new QPushButton(QLatin1String(caption), FContext.Screen);
        target->setObjectName(QLatin1String(name));
        buttons->addWidget(target);
        connect(target, &QPushButton::clicked, this, [this, click] { ShowErrorsOf([this, click] { (this->*click)(); }); });
    };
    // The two move buttons belong to the screen and are only connected here, through the same
    // ShowErrorsOf wrapper as the buttons created below.
    connect(palletMove, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnPalletMoveClick(); }); });
    connect(huMove, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnHUMoveClick(); }); });
    button(FReleaseStock, "btnReleaseStock", "Release stock", &TfrmProcessMovementsActions::btnReleaseStockClick);
    button(FRemoveDecanting, "btnRemoveDecantingTask", "Remove decanting task",
           &TfrmProcessMovementsActions::btnRemoveDecantingTaskClick);
    button(FRemoveRoute, "btnRemoveRoute", "Remove routes", &TfrmProcessMovementsActions::btnRemoveRouteClick);
    button(FPOTransfer, "btnPOTransfer", "Transfer to another PO", &TfrmProcessMovementsActions::btnPOTransferClick);
    button(FRejectStock, "btnRejectStock", "Reject stock", &TfrmProcessMovementsActions::btnRejectStockClick);
    button(FPutdownHUs, "btnPutdownHUs", "Put down HUs", &TfrmProcessMovementsActions::btnPutdownHUsClick);
    // Takes the spare width to the right, so the buttons stay together instead of being stretched
    // across the row.
    buttons->addStretch(1);
    // Nothing is selected yet. GridCellClick is what enables this button later; EnableByRights
    // leaves it alone.
    FReleaseStock->setEnabled(false);
}

// FActions has to be set before the first item is added, because the lambda reads it. The item
// names are also lookup keys: EnableByRights finds the four route items by them, so a name has to
// change in both places together.
void TfrmProcessMovementsActions::BuildPopup()
{
    using TClick = void (TfrmProcessMovementsActions::*)();
    FActions = MakeGridPopup(FContext.Grid, "ppActions", FContext.Screen);
    auto item = [this](const char *name, const char *caption, TClick click) {
        connect(AddMenuItem(FActions, name, QLatin1String(caption)), &QAction::triggered, this,
                [this, click] { ShowErrorsOf([this, click] { (this->*click)(); }); });
    };
    item("mnuAssignToUser", "Assign to user", &TfrmProcessMovementsActions::mnuAssignToUserClick);
    item("mnuAssignToPriority", "Assign to priority", &TfrmProcessMovementsActions::mnuAssignToPriorityClick);
    FActions->addSeparator();
    item("mnuRemoveUser", "Remove user", &TfrmProcessMovementsActions::mnuRemoveUserClick);
    item("mnuRemovePriority", "Remove priority", &TfrmProcessMovementsActions::mnuRemovePriorityClick);
    FActions->addSeparator();
    item("mnuAssignRouteToUser", "Assign route to user", &TfrmProcessMovementsActions::mnuAssignRouteToUserClick);
    item("mnuAssignRouteToPriority", "Assign route to priority", &TfrmProcessMovementsActions::mnuAssignRouteToPriorityClick);
    FActions->addSeparator();
    item("mnuRemoveRouteUser", "Remove route user", &TfrmProcessMovementsActions::mnuRemoveRouteUserClick);
    item("mnuRemoveRoutePriority", "Remove route priority", &TfrmProcessMovementsActions::mnuRemoveRoutePriorityClick);
    FActions->addSeparator();
    item("mnuPrintBinContents", "Print bin contents", &TfrmProcessMovementsActions::mnuPrintBinContentsClick);
    item("mnuPrintPalletLabels", "Print pallet labels", &TfrmProcessMovementsActions::mnuPrintPalletLabelsClick);
}

// Searches by Qt object name and gives nullptr when nothing matches. EnableByRights uses the
// result directly, so the names it passes must be ones that BuildPopup added.
QAction *TfrmProcessMovementsActions::MenuItem(const QString &name) const
{
    return FActions->findChild<QAction *>(name);
}

// One right governs both directions of a route job: AssignRouteUser enables assigning and removing
// the user, and AssignRoutePriority does the same for the priority. The release button is missing
// here because its state also depends on the selection, see GridCellClick.
void TfrmProcessMovementsActions::EnableByRights()
{
    FRemoveDecanting->setEnabled(gCore->HasAction(QStringLiteral("RemoveDecanting")));
    FRemoveRoute->setEnabled(gCore->HasAction(QStringLiteral("RemoveRoutes")));
    FPOTransfer->setEnabled(gCore->HasAction(QStringLiteral("POTransfer")));
    FRejectStock->setEnabled(gCore->HasAction(QStringLiteral("DeliveryRejection")));
    FPutdownHUs->setEnabled(gCore->HasAction(QStringLiteral("PutDownHU")));
    const bool routeUser = gCore->HasAction(QStringLiteral("AssignRouteUser"));
    const bool routePriority = gCore->HasAction(QStringLiteral("AssignRoutePriority"));
    MenuItem(QStringLiteral("mnuAssignRouteToUser"))->setEnabled(routeUser);
    MenuItem(QStringLiteral("mnuRemoveRouteUser"))->setEnabled(routeUser);
    MenuItem(QStringLiteral("mnuAssignRouteToPriority"))->setEnabled(routePriority);
    MenuItem(QStringLiteral("mnuRemoveRoutePriority"))->setEnabled(routePriority);
}

// Needs both a selected row and the right. With no rows selected the button is disabled without
// the right being asked for.
void TfrmProcessMovementsActions::GridCellClick()
{
    FReleaseStock->setEnabled(FContext.Grid->SelectedCount() > 0 && gCore->HasAction(QStringLiteral("ReleaseFromQCHold")));
}

// The columns of the view vary with the groups ticked, so actions ask this before they read a
// column that a group brings in. A query that is not open counts as not having the field.
bool TfrmProcessMovementsActions::HasField(const char *field) const
{
    return FContext.Stock->Active() && FContext.Stock->FindField(QLatin1String(field)) != nullptr;
}

// The visitor gets no argument: it reads the row from FContext.Stock, which stands on that row
// during the call. Only an exception ends the walk early, so visitors that want to stop quietly
// keep a flag and return at once for the remaining rows.
void TfrmProcessMovementsActions::ForEachSelected(const std::function<void()> &visit)
{
    // The list and the current position are both taken before the cursor moves, so the walk does
    // not depend on where the cursor goes.
    const QList<TBookmark> selected = FContext.Grid->SelectedBookmarks();
    const TBookmark here = FContext.Stock->GetBookmark();
    FContext.Stock->DisableControls();
    auto restore = [&] {
        // If the starting position is no longer valid, the cursor stays where the walk left it,
        // but the controls are still enabled again to match the DisableControls above.
        if (FContext.Stock->BookmarkValid(here))
            FContext.Stock->GotoBookmark(here);
        FContext.Stock->EnableControls();
    };
    try {
        for (const TBookmark &b : selected) {
            FContext.Stock->GotoBookmark(b);
            visit();
        }
    } catch (...) {
        // Restores on the failure path too, including the TPmActionStopped that SetSelectedLines
        // throws on purpose; otherwise the controls would stay disabled.
        restore();
        throw;
    }
    restore();
}

// Gives the distinct ids in the order first met and skips nulls: rows with 7, null, 7 and 9 give
// 7, 9. The list can be empty although rows are selected. Callers check HasField("HUID") first.
QList<int> TfrmProcessMovementsActions::SelectedHUIDs()
{
    QList<int> ids;
    ForEachSelected([&] {
        const TField &f = FContext.Stock->FieldByName("HUID");
        if (!f.IsNull() && !ids.contains(f.AsInteger()))
            ids.append(f.AsInteger());
    });
    return ids;
}

// Null and blank are treated differently. A null pallet is skipped, while one that is empty after
// trimming fails the whole selection. Rows "P1", null and " P1 " give just "P1" and true; a
// further row holding only spaces gives the message and false. On false the list may already hold
// some pallets, so it must not be used.
bool TfrmProcessMovementsActions::CollectPallets(QStringList &pallets)
{
    bool blank = false;
    ForEachSelected([&] {
        const TField &f = FContext.Stock->FieldByName("PALLETNO");
        if (blank || f.IsNull())
            return;
        const QString pallet = f.AsString().trimmed();
        if (pallet.isEmpty())
            blank = true;
        else if (!pallets.contains(pallet))
            pallets.append(pallet);
    });
    // Shown after the walk, so the user sees it once, with the cursor already back on its row.
    if (blank)
        ShowInformation(QStringLiteral("There are one or more items without a pallet number."));
    return !blank;
}

// One row outside the four statuses refuses the whole selection. SetSelectedLines calls this for
// assigning only; removing a user or priority is not bound to a status.
bool TfrmProcessMovementsActions::CheckAssignableStatus()
{
    bool assignable = true;
    ForEachSelected([&] {
        if (!assignable)
            return;
        const int status = FContext.Stock->FieldByName("STATUSID").AsInteger();
        assignable = status == kAllocated || status == kPickReady || status == kPicking || status == kPacking;
    });
    if (!assignable)
        ShowWarning(QStringLiteral("You can only assign users to HU's in Allocated, Pick Ready, Picking and Packing status"));
    return assignable;
}

// The work runs between opening the transaction and the commit. If it throws, neither the commit
// nor the reload is reached and the exception goes on to the caller.
void TfrmProcessMovementsActions::WriteAndShow(const std::function<void(TCMovementActions &)> &work)
{
    {
        // The block ends the wait cursor and the transaction object before the view is run again,
        // so the reload comes after the commit and sees the new values.
        TWaitCursor busy;
        TQueryTransaction transaction = StartQueryTransaction(*FContext.Work, false);
        TCMovementActions actions(*gCore, *FContext.Work);
        work(actions);
        transaction.Commit();
    }
    FContext.ShowStock();
}

// The route flag changes only the wording of the priority prompt. The result is optional so that a
// typed priority of 0 still counts as an answer and differs from Cancel.
std::optional<int> TfrmProcessMovementsActions::AskJobValue(TJobColumn column, bool route)
{
    if (column == TJobColumn::User) {
        TfrmUserSelect picker(FContext.Screen);
        // ShowModal runs only if the picker opened. An OK without a positive user id is treated
        // like Cancel.
        if (!picker.Opened() || picker.ShowModal() != mrOk || picker.SelectedUID <= 0)
            return std::nullopt;
        return picker.SelectedUID;
    }
    int priority = 0;
    if (InputInteger(priority, route ? QStringLiteral("Route Priority") : QStringLiteral("Job Priority"),
                     route ? QStringLiteral("Enter the new route priority:") : QStringLiteral("Enter the new job priority:"))
        != mrOk)
        return std::nullopt;
    return priority;
}

// Line jobs are resolved row by row, since a grouped row can stand for several lines. The checks
// and the question come before WriteAndShow, so no transaction is open while the user chooses a
// value.
void TfrmProcessMovementsActions::SetSelectedLines(TJobColumn column, bool assign)
{
    const bool user = column == TJobColumn::User;
    if (FContext.Grid->SelectedCount() == 0)
        return ShowInformation(QStringLiteral("No data selected"));
    // Stays an invalid QVariant when removing, and that is what tells SetLinesJob to clear the
    // column.
    QVariant value;
    if (assign) {
        if (FContext.Screen->DataChanged())
            return ShowWarning(PmCriteriaChanged);
        if (!CheckAssignableStatus())
            return;
        const std::optional<int> chosen = AskJobValue(column, false);
        if (!chosen)
            return;
        value = *chosen;
    } else if (!Confirm(user ? QStringLiteral("Remove user from selected?")
                             : QStringLiteral("Remove priority from selected?"))) {
        return;
    }
    // A stop thrown for one row passes through ForEachSelected, which restores the cursor, and
    // through WriteAndShow, which then neither commits nor reloads. It is caught here because it
    // is a normal ending; other exceptions go on to the caller.
    try {
        // All rows share one transaction. With five rows selected and the third giving no lines,
        // the writes for the first two are not committed either.
        WriteAndShow([&](TCMovementActions &actions) {
            ForEachSelected([&] {
                const std::optional<QList<int>> lines =
                    actions.GetRowHULines(*FContext.LastScope, TCMovementActions::RowOf(*FContext.Stock));
                // No value and an empty list are different answers: the first means too many lines
                // and is told to the user, the second means none were found and ends the action
                // silently.
                if (!lines) {
                    ShowInformation(QStringLiteral(
                        "Your selection is too big to process - try selecting fewer rows please."));
                    throw TPmActionStopped{};
                }
                // A row that finds none of its lines ends the action with nothing changed.
                if (lines->isEmpty())
                    throw TPmActionStopped{};
                actions.SetLinesJob(column, *lines, value);
            });
        });
    } catch (const TPmActionStopped &) {
    }
}

// Unlike the line version, this needs the HU column, passes the unit ids to SetRoutesJob in one
// call instead of row by row, and refuses changed criteria when removing as well as when
// assigning.
void TfrmProcessMovementsActions::SetSelectedRoutes(TJobColumn column, bool assign)
{
    if (FContext.Grid->SelectedCount() == 0)
        return ShowInformation(QStringLiteral("No data selected"));
    if (!HasField("HUID"))
        return ShowInformation(QStringLiteral("HU group must be enabled."));
    if (FContext.Screen->DataChanged())
        return ShowWarning(PmCriteriaChanged);
    QVariant value;
    if (assign) {
        const std::optional<int> chosen = AskJobValue(column, true);
        if (!chosen)
            return;
        value = *chosen;
    } else if (!Confirm(column == TJobColumn::User ? QStringLiteral("Remove user from selected routes?")
                                                  : QStringLiteral("Remove priority from selected routes?"))) {
        return;
    }
    const QList<int> hus = SelectedHUIDs();
    WriteAndShow([&](TCMovementActions &actions) { actions.SetRoutesJob(column, hus, value); });
}

// The column check has to come first, because CollectPallets reads PALLETNO on each row. The
// caller supplies the text for an empty selection; the other refusals are worded here or in
// CollectPallets.
bool TfrmProcessMovementsActions::SelectedPallets(QStringList &pallets, const QString &noSelection)
{
    if (!HasField("PALLETNO")) {
        ShowInformation(QStringLiteral("The PALLET group must be enabled."));
        return false;
    }
    if (FContext.Grid->SelectedCount() == 0) {
        ShowInformation(noSelection);
        return false;
    }
    if (!CollectPallets(pallets))
        return false;
    // CollectPallets returns true when the selected rows hold nothing but null pallets, so an
    // empty list needs its own test.
    if (pallets.isEmpty()) {
        ShowInformation(QStringLiteral("Your selection does not contain any pallets."));
        return false;
    }
    return true;
}

// Blocks until the dialog closes, so its inputs must be set beforehand. Any result other than
// Accepted leaves the grid as it was.
void TfrmProcessMovementsActions::OpenAndShow(QDialog &dialog)
{
    if (dialog.exec() == QDialog::Accepted)
        FContext.ShowStock();
}

// --- The buttons ---------------------------------------------------------------------------

void TfrmProcessMovementsActions::btnPalletMoveClick()
{
    QStringList pallets;
    if (!SelectedPallets(pallets, PmNoHUSelected))
        return;
    TfrmPalletMove dialog(FContext.Screen);
    dialog.PalletNos = pallets;
    OpenAndShow(dialog);
}

void TfrmProcessMovementsActions::btnHUMoveClick()
{
    if (!HasField("HUID"))
        return ShowInformation(QStringLiteral("The HU group must be enabled."));
    if (FContext.Grid->SelectedCount() == 0)
        return ShowInformation(PmNoHUSelected);
    TfrmHUMove dialog(FContext.Screen);
    // A unit spread over several selected rows reaches the dialog once, because SelectedHUIDs
    // drops repeats.
    dialog.HUIDs = SelectedHUIDs();
    OpenAndShow(dialog);
}

void TfrmProcessMovementsActions::btnRemoveRouteClick()
{
    if (!HasField("HUID"))
        return ShowInformation(QStringLiteral("HU group must be enabled."));
    if (FContext.Grid->SelectedCount() == 0)
        return ShowInformation(PmNoHUSelected);
    // The ids are read before WriteAndShow, which reloads the stock query at its end.
    const QList<int> hus = SelectedHUIDs();
    // Filled inside the transaction and read after the commit and reload, so success is reported
    // only for routes whose removal was committed.
    int removed = 0;
    WriteAndShow([&](TCMovementActions &actions) { removed = actions.RemoveRoutes(hus); });
    ShowInformation(removed > 0 ? QString::number(removed) + QStringLiteral(" route(s) removed successfully")
                                : QStringLiteral("Your selection did not contain any routes to remove"));
}

void TfrmProcessMovementsActions::btnReleaseStockClick()
{
    if (!HasField("DELIVERYID"))
        return ShowInformation(QStringLiteral("Delivery group must be enabled."));
    // Rows without a delivery have nothing to release.
    QStringList deliveries;
    ForEachSelected([&] {
        const QString id = FContext.Stock->FieldByName("DELIVERYID").AsString().trimmed();
        if (!id.isEmpty() && !deliveries.contains(id))
            deliveries.append(id);
    });
    // The release form is handed the work query directly and does not go through WriteAndShow, so
    // the reload is done here, and only when the form returns true.
    if (ExecuteReleaseStockForm(deliveries, *FContext.Work))
        FContext.ShowStock();
}

void TfrmProcessMovementsActions::btnRemoveDecantingTaskClick()
{
    if (FContext.Grid->SelectedCount() == 0)
        return ShowInformation(QStringLiteral("No data selected!"));
    if (!HasField("STATUSID"))
        return ShowInformation(QStringLiteral("The Status group must be enabled."));
    // HULINEID is the column the action reads; ITEMID is only tested for presence.
    if (!HasField("ITEMID") || !HasField("HULINEID"))
        return ShowInformation(QStringLiteral("The New Dimension group must be enabled."));
    QList<int> lines;
    bool decanting = true;
    ForEachSelected([&] {
        // Once one row has another status the flag stays false. Lines are still collected after
        // that, but the refusal below means they are not used.
        decanting = decanting && FContext.Stock->FieldByName("STATUSID").AsInteger() == kPmDecanting;
        lines.append(FContext.Stock->FieldByName("HULINEID").AsInteger());
    });
    if (!decanting)
        return ShowWarning(QStringLiteral("Your selection contains statusses other than decanting."));
    if (!Confirm(QStringLiteral("Remove selected lines from decanting?")))
        return;
    WriteAndShow([&](TCMovementActions &actions) { actions.RemoveDecanting(lines); });
}

// Takes the delivery of the grid's current row and does not walk the selection, so with several
// rows selected still one delivery is transferred.
void TfrmProcessMovementsActions::btnPOTransferClick()
{
    if (!HasField("DELIVERYID"))
        return ShowInformation(QStringLiteral("Delivery group must be enabled."));
    QString target;
    if (InputQuery(target, QStringLiteral("PO Transfer"), QStringLiteral("Target POID"), QString()) != mrOk)
        return;
    TransferDeliveryToPO(*FContext.Work, FContext.Stock->FieldByName("DELIVERYID").AsInteger(), target);
    FContext.ShowStock();
}

void TfrmProcessMovementsActions::btnRejectStockClick()
{
    if (!HasField("DELIVERYID"))
        return ShowInformation(QStringLiteral("The DELIVERY group must be enabled."));
    if (FContext.Grid->SelectedCount() == 0)
        return ShowInformation(QStringLiteral("Please select a HU first."));
    if (FContext.Grid->SelectedCount() > 1)
        return ShowInformation(QStringLiteral("You can only reject stock for a single HU selection."));
    const TField &delivery = FContext.Stock->FieldByName("DELIVERYID");
    // Null and 0 both count as having no delivery.
    if (delivery.IsNull() || delivery.AsInteger() == 0)
        return ShowInformation(QStringLiteral("This stock is not linked to a delivery and cannot be rejected."));
    // The screen is created by its registered name, so this code needs no header for its class.
    // The unique_ptr owns it; the dialog pointer below only refers to it.
    std::unique_ptr<QWidget> screen(gScreenRegistry().create(QStringLiteral("TfrmRejectStock"), FContext.Screen));
    auto *dialog = qobject_cast<QDialog *>(screen.get());
    // The cast gives null both when no screen was created and when the screen is not a dialog, so
    // one test covers the two cases.
    if (!dialog)
        throw Exception(QStringLiteral("Stock rejection is not available."));
    // The concrete class is not known here, so values are passed as Qt properties by name, before
    // exec. A misspelt name would not fail to compile.
    dialog->setProperty("DeliveryID", delivery.AsInteger());
    // These three are extras, passed only if the view has the column, whereas the delivery is
    // required. The first entry spells out std::pair so that the element type of the list can be
    // deduced for the others.
    for (const auto &[field, property] : {std::pair{"HUNO", "HUNo"}, {"STYLENO", "StyleNo"}, {"SKUNO", "SKUNo"}})
        if (HasField(field))
            dialog->setProperty(property, FContext.Stock->FieldByName(field).AsString());
    OpenAndShow(*dialog);
}

void TfrmProcessMovementsActions::btnPutdownHUsClick()
{
    if (!HasField("HUID"))
        return ShowInformation(QStringLiteral("HU group must be enabled."));
    if (FContext.Grid->SelectedCount() == 0)
        return ShowInformation(PmNoHUSelected);
    const QList<int> hus = SelectedHUIDs();
    // As with the routes, the count is reported only after the commit; 0 selects the second
    // message.
    int putDown = 0;
    WriteAndShow([&](TCMovementActions &actions) { putDown = actions.PutDownHUs(hus); });
    ShowInformation(putDown > 0 ? QString::number(putDown) + QStringLiteral(" HU(s) put down successfully")
                                : QStringLiteral("Your selection did not contain any in transit HUs to put down"));
}

// --- Work to users and priorities ----------------------------------------------------------

void TfrmProcessMovementsActions::mnuAssignToUserClick() { SetSelectedLines(TJobColumn::User, true); }
void TfrmProcessMovementsActions::mnuAssignToPriorityClick() { SetSelectedLines(TJobColumn::Priority, true); }
void TfrmProcessMovementsActions::mnuRemoveUserClick() { SetSelectedLines(TJobColumn::User, false); }
void TfrmProcessMovementsActions::mnuRemovePriorityClick() { SetSelectedLines(TJobColumn::Priority, false); }
// The route items go through SetSelectedRoutes and so need the HU group ticked; the line items
// above have no such condition.
void TfrmProcessMovementsActions::mnuAssignRouteToUserClick() { SetSelectedRoutes(TJobColumn::User, true); }
void TfrmProcessMovementsActions::mnuAssignRouteToPriorityClick() { SetSelectedRoutes(TJobColumn::Priority, true); }
void TfrmProcessMovementsActions::mnuRemoveRouteUserClick() { SetSelectedRoutes(TJobColumn::User, false); }
void TfrmProcessMovementsActions::mnuRemoveRoutePriorityClick() { SetSelectedRoutes(TJobColumn::Priority, false); }

// --- Printing ------------------------------------------------------------------------------

void TfrmProcessMovementsActions::mnuPrintBinContentsClick()
{
    // BINID shows that the bin group is on, while the report is given BINNO from the current row.
    // No selection is needed.
    if (!HasField("BINID"))
        return ShowInformation(QStringLiteral("Bin group must be enabled."));
    std::unique_ptr<QWidget> screen(gScreenRegistry().create(QStringLiteral("TfrmRepBinContents"), FContext.Screen));
    auto *dialog = qobject_cast<QDialog *>(screen.get());
    if (!dialog)
        throw Exception(QStringLiteral("The bin contents report is not available."));
    dialog->setProperty("BinNo", FContext.Stock->FieldByName("BINNO").AsString());
    // The result is ignored and the view is not run again.
    dialog->exec();
}

void TfrmProcessMovementsActions::mnuPrintPalletLabelsClick()
{
    QStringList pallets;
    if (!SelectedPallets(pallets, QStringLiteral("Please select some HU(s) first.")))
        return;
    // ShowPalletLabels gets the distinct, trimmed pallet numbers, never an empty list, because
    // SelectedPallets has refused that case. No reload follows, unlike the pallet move.
    TfrmPrintPalletLabels dialog;
    dialog.ShowPalletLabels(pallets);
}
