// The actions of the movement-processing screen: its bottom buttons and the pop-up on the
// stock grid. The work itself is in TCMovementActions; here are the checks of the rows,
// the dialogs and the messages.
#include "inventory/movements/ufrmProcessMovements.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/uScreenRegistry.h"
#include "core/users/ufrmSelectUser.h"
#include "core/widgets/uScreenParts.h"
#include "core/widgets/uWaitCursor.h"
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

constexpr int kPmDecanting = 1072;

const QString PmCriteriaChanged = QStringLiteral(
    "Your filter and group criteria has changed since you last viewed stock. Refresh your selection");
const QString PmNoHUSelected = QStringLiteral("Please select some HU(s) first");


// Raised inside a transaction to end an action whose row gave no lines; shown already.
struct TPmActionStopped
{
};

} // namespace

void TfrmProcessMovements::BuildActions(QHBoxLayout *buttons)
{
    auto button = [&](QPushButton *&target, const char *name, const char *caption, void (TfrmProcessMovements::*click)()) {
        target = new QPushButton(QLatin1String(caption), this);
        target->setObjectName(QLatin1String(name));
        buttons->addWidget(target);
        connect(target, &QPushButton::clicked, this, [this, click] { ShowErrorsOf([this, click] { (this->*click)(); }); });
    };
    connect(FPalletMove, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnPalletMoveClick(); }); });
    connect(FHUMove, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnHUMoveClick(); }); });
    button(FReleaseStock, "btnReleaseStock", "Release stock", &TfrmProcessMovements::btnReleaseStockClick);
    button(FRemoveDecanting, "btnRemoveDecantingTask", "Remove decanting task",
           &TfrmProcessMovements::btnRemoveDecantingTaskClick);
    button(FRemoveRoute, "btnRemoveRoute", "Remove routes", &TfrmProcessMovements::btnRemoveRouteClick);
    button(FPOTransfer, "btnPOTransfer", "Transfer to another PO", &TfrmProcessMovements::btnPOTransferClick);
    button(FRejectStock, "btnRejectStock", "Reject stock", &TfrmProcessMovements::btnRejectStockClick);
    button(FPutdownHUs, "btnPutdownHUs", "Put down HUs", &TfrmProcessMovements::btnPutdownHUsClick);
    buttons->addStretch(1);
    FReleaseStock->setEnabled(false);

    FActions = MakeGridPopup(FGrid, "ppActions", this);
    auto item = [this](const char *name, const char *caption, void (TfrmProcessMovements::*click)()) {
        connect(AddMenuItem(FActions, name, QLatin1String(caption)), &QAction::triggered, this,
                [this, click] { ShowErrorsOf([this, click] { (this->*click)(); }); });
    };
    item("mnuAssignToUser", "Assign to user", &TfrmProcessMovements::mnuAssignToUserClick);
    item("mnuAssignToPriority", "Assign to priority", &TfrmProcessMovements::mnuAssignToPriorityClick);
    FActions->addSeparator();
    item("mnuRemoveUser", "Remove user", &TfrmProcessMovements::mnuRemoveUserClick);
    item("mnuRemovePriority", "Remove priority", &TfrmProcessMovements::mnuRemovePriorityClick);
    FActions->addSeparator();
    item("mnuAssignRouteToUser", "Assign route to user", &TfrmProcessMovements::mnuAssignRouteToUserClick);
    item("mnuAssignRouteToPriority", "Assign route to priority", &TfrmProcessMovements::mnuAssignRouteToPriorityClick);
    FActions->addSeparator();
    item("mnuRemoveRouteUser", "Remove route user", &TfrmProcessMovements::mnuRemoveRouteUserClick);
    item("mnuRemoveRoutePriority", "Remove route priority", &TfrmProcessMovements::mnuRemoveRoutePriorityClick);
    FActions->addSeparator();
    item("mnuPrintBinContents", "Print bin contents", &TfrmProcessMovements::mnuPrintBinContentsClick);
    item("mnuPrintPalletLabels", "Print pallet labels", &TfrmProcessMovements::mnuPrintPalletLabelsClick);

    connect(FGrid, &QAbstractItemView::clicked, this, [this] { GridCellClick(); });
}

QAction *TfrmProcessMovements::MenuItem(const QString &name) const
{
    return FActions->findChild<QAction *>(name);
}

void TfrmProcessMovements::EnableByRights()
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

void TfrmProcessMovements::GridCellClick()
{
    FReleaseStock->setEnabled(FGrid->SelectedCount() > 0 && gCore->HasAction(QStringLiteral("ReleaseFromQCHold")));
}

bool TfrmProcessMovements::HasField(const char *field) const
{
    return FQuery->Active() && FQuery->FindField(QLatin1String(field)) != nullptr;
}

void TfrmProcessMovements::ForEachSelected(const std::function<void()> &visit)
{
    const QList<TBookmark> selected = FGrid->SelectedBookmarks();
    const TBookmark here = FQuery->GetBookmark();
    FQuery->DisableControls();
    auto restore = [&] {
        if (FQuery->BookmarkValid(here))
            FQuery->GotoBookmark(here);
        FQuery->EnableControls();
    };
    try {
        for (const TBookmark &b : selected) {
            FQuery->GotoBookmark(b);
            visit();
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

QList<int> TfrmProcessMovements::SelectedHUIDs()
{
    QList<int> ids;
    ForEachSelected([&] {
        const TField &f = FQuery->FieldByName("HUID");
        if (!f.IsNull() && !ids.contains(f.AsInteger()))
            ids.append(f.AsInteger());
    });
    return ids;
}

bool TfrmProcessMovements::CollectPallets(QStringList &pallets)
{
    bool blank = false;
    ForEachSelected([&] {
        const TField &f = FQuery->FieldByName("PALLETNO");
        if (blank || f.IsNull())
            return;
        const QString pallet = f.AsString().trimmed();
        if (pallet.isEmpty())
            blank = true;
        else if (!pallets.contains(pallet))
            pallets.append(pallet);
    });
    if (blank)
        ShowInformation(QStringLiteral("There are one or more items without a pallet number."));
    return !blank;
}

bool TfrmProcessMovements::CheckAssignableStatus()
{
    bool assignable = true;
    ForEachSelected([&] {
        if (!assignable)
            return;
        const int status = FQuery->FieldByName("STATUSID").AsInteger();
        assignable = status == 1100 || status == 1105 || status == 1110 || status == 1111;
    });
    if (!assignable)
        ShowWarning(QStringLiteral("You can only assign users to HU's in Allocated, Pick Ready, Picking and Packing status"));
    return assignable;
}

void TfrmProcessMovements::WriteAndShow(const std::function<void(TCMovementActions &)> &work)
{
    {
        TWaitCursor busy;
        TQueryTransaction transaction = StartQueryTransaction(*FWork, false);
        TCMovementActions actions(*gCore, *FWork);
        work(actions);
        transaction.Commit();
    }
    ShowStock();
}

std::optional<int> TfrmProcessMovements::AskJobValue(TJobColumn column, bool route)
{
    if (column == TJobColumn::User) {
        TfrmUserSelect picker(this);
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

void TfrmProcessMovements::SetSelectedLines(TJobColumn column, bool assign)
{
    const bool user = column == TJobColumn::User;
    if (FGrid->SelectedCount() == 0)
        return ShowInformation(QStringLiteral("No data selected"));
    QVariant value;
    if (assign) {
        if (DataChanged())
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
    try {
        WriteAndShow([&](TCMovementActions &actions) {
            ForEachSelected([&] {
                const std::optional<QList<int>> lines =
                    actions.GetRowHULines(FLastScope, TCMovementActions::RowOf(*FQuery));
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

void TfrmProcessMovements::SetSelectedRoutes(TJobColumn column, bool assign)
{
    if (FGrid->SelectedCount() == 0)
        return ShowInformation(QStringLiteral("No data selected"));
    if (!HasField("HUID"))
        return ShowInformation(QStringLiteral("HU group must be enabled."));
    if (DataChanged())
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

bool TfrmProcessMovements::SelectedPallets(QStringList &pallets, const QString &noSelection)
{
    if (!HasField("PALLETNO")) {
        ShowInformation(QStringLiteral("The PALLET group must be enabled."));
        return false;
    }
    if (FGrid->SelectedCount() == 0) {
        ShowInformation(noSelection);
        return false;
    }
    if (!CollectPallets(pallets))
        return false;
    if (pallets.isEmpty()) {
        ShowInformation(QStringLiteral("Your selection does not contain any pallets."));
        return false;
    }
    return true;
}

void TfrmProcessMovements::OpenAndShow(QDialog &dialog)
{
    if (dialog.exec() == QDialog::Accepted)
        ShowStock();
}

// --- The buttons ---------------------------------------------------------------------------

void TfrmProcessMovements::btnPalletMoveClick()
{
    QStringList pallets;
    if (!SelectedPallets(pallets, PmNoHUSelected))
        return;
    TfrmPalletMove dialog(this);
    dialog.PalletNos = pallets;
    OpenAndShow(dialog);
}

void TfrmProcessMovements::btnHUMoveClick()
{
    if (!HasField("HUID"))
        return ShowInformation(QStringLiteral("The HU group must be enabled."));
    if (FGrid->SelectedCount() == 0)
        return ShowInformation(PmNoHUSelected);
    TfrmHUMove dialog(this);
    dialog.HUIDs = SelectedHUIDs();
    OpenAndShow(dialog);
}

void TfrmProcessMovements::btnRemoveRouteClick()
{
    if (!HasField("HUID"))
        return ShowInformation(QStringLiteral("HU group must be enabled."));
    if (FGrid->SelectedCount() == 0)
        return ShowInformation(PmNoHUSelected);
    const QList<int> hus = SelectedHUIDs();
    int removed = 0;
    WriteAndShow([&](TCMovementActions &actions) { removed = actions.RemoveRoutes(hus); });
    ShowInformation(removed > 0 ? QString::number(removed) + QStringLiteral(" route(s) removed successfully")
                                : QStringLiteral("Your selection did not contain any routes to remove"));
}

void TfrmProcessMovements::btnReleaseStockClick()
{
    if (!HasField("DELIVERYID"))
        return ShowInformation(QStringLiteral("Delivery group must be enabled."));
    // Rows without a delivery have nothing to release.
    QStringList deliveries;
    ForEachSelected([&] {
        const QString id = FQuery->FieldByName("DELIVERYID").AsString().trimmed();
        if (!id.isEmpty() && !deliveries.contains(id))
            deliveries.append(id);
    });
    if (ExecuteReleaseStockForm(deliveries, *FWork))
        ShowStock();
}

void TfrmProcessMovements::btnRemoveDecantingTaskClick()
{
    if (FGrid->SelectedCount() == 0)
        return ShowInformation(QStringLiteral("No data selected!"));
    if (!HasField("STATUSID"))
        return ShowInformation(QStringLiteral("The Status group must be enabled."));
    if (!HasField("ITEMID") || !HasField("HULINEID"))
        return ShowInformation(QStringLiteral("The New Dimension group must be enabled."));
    QList<int> lines;
    bool decanting = true;
    ForEachSelected([&] {
        decanting = decanting && FQuery->FieldByName("STATUSID").AsInteger() == kPmDecanting;
        lines.append(FQuery->FieldByName("HULINEID").AsInteger());
    });
    if (!decanting)
        return ShowWarning(QStringLiteral("Your selection contains statusses other than decanting."));
    if (!Confirm(QStringLiteral("Remove selected lines from decanting?")))
        return;
    WriteAndShow([&](TCMovementActions &actions) { actions.RemoveDecanting(lines); });
}

void TfrmProcessMovements::btnPOTransferClick()
{
    if (!HasField("DELIVERYID"))
        return ShowInformation(QStringLiteral("Delivery group must be enabled."));
    QString target;
    if (InputQuery(target, QStringLiteral("PO Transfer"), QStringLiteral("Target POID"), QString()) != mrOk)
        return;
    TransferDeliveryToPO(*FWork, FQuery->FieldByName("DELIVERYID").AsInteger(), target);
    ShowStock();
}

void TfrmProcessMovements::btnRejectStockClick()
{
    if (!HasField("DELIVERYID"))
        return ShowInformation(QStringLiteral("The DELIVERY group must be enabled."));
    if (FGrid->SelectedCount() == 0)
        return ShowInformation(QStringLiteral("Please select a HU first."));
    if (FGrid->SelectedCount() > 1)
        return ShowInformation(QStringLiteral("You can only reject stock for a single HU selection."));
    const TField &delivery = FQuery->FieldByName("DELIVERYID");
    if (delivery.IsNull() || delivery.AsInteger() == 0)
        return ShowInformation(QStringLiteral("This stock is not linked to a delivery and cannot be rejected."));
    std::unique_ptr<QWidget> screen(gScreenRegistry().create(QStringLiteral("TfrmRejectStock"), this));
    auto *dialog = qobject_cast<QDialog *>(screen.get());
    if (!dialog)
        throw Exception(QStringLiteral("Stock rejection is not available."));
    dialog->setProperty("DeliveryID", delivery.AsInteger());
    for (const auto &[field, property] : {std::pair{"HUNO", "HUNo"}, {"STYLENO", "StyleNo"}, {"SKUNO", "SKUNo"}})
        if (HasField(field))
            dialog->setProperty(property, FQuery->FieldByName(field).AsString());
    OpenAndShow(*dialog);
}

void TfrmProcessMovements::btnPutdownHUsClick()
{
    if (!HasField("HUID"))
        return ShowInformation(QStringLiteral("HU group must be enabled."));
    if (FGrid->SelectedCount() == 0)
        return ShowInformation(PmNoHUSelected);
    const QList<int> hus = SelectedHUIDs();
    int putDown = 0;
    WriteAndShow([&](TCMovementActions &actions) { putDown = actions.PutDownHUs(hus); });
    ShowInformation(putDown > 0 ? QString::number(putDown) + QStringLiteral(" HU(s) put down successfully")
                                : QStringLiteral("Your selection did not contain any in transit HUs to put down"));
}

// --- Work to users and priorities ----------------------------------------------------------

void TfrmProcessMovements::mnuAssignToUserClick() { SetSelectedLines(TJobColumn::User, true); }
void TfrmProcessMovements::mnuAssignToPriorityClick() { SetSelectedLines(TJobColumn::Priority, true); }
void TfrmProcessMovements::mnuRemoveUserClick() { SetSelectedLines(TJobColumn::User, false); }
void TfrmProcessMovements::mnuRemovePriorityClick() { SetSelectedLines(TJobColumn::Priority, false); }
void TfrmProcessMovements::mnuAssignRouteToUserClick() { SetSelectedRoutes(TJobColumn::User, true); }
void TfrmProcessMovements::mnuAssignRouteToPriorityClick() { SetSelectedRoutes(TJobColumn::Priority, true); }
void TfrmProcessMovements::mnuRemoveRouteUserClick() { SetSelectedRoutes(TJobColumn::User, false); }
void TfrmProcessMovements::mnuRemoveRoutePriorityClick() { SetSelectedRoutes(TJobColumn::Priority, false); }

// --- Printing ------------------------------------------------------------------------------

void TfrmProcessMovements::mnuPrintBinContentsClick()
{
    if (!HasField("BINID"))
        return ShowInformation(QStringLiteral("Bin group must be enabled."));
    std::unique_ptr<QWidget> screen(gScreenRegistry().create(QStringLiteral("TfrmRepBinContents"), this));
    auto *dialog = qobject_cast<QDialog *>(screen.get());
    if (!dialog)
        throw Exception(QStringLiteral("The bin contents report is not available."));
    dialog->setProperty("BinNo", FQuery->FieldByName("BINNO").AsString());
    dialog->exec();
}

void TfrmProcessMovements::mnuPrintPalletLabelsClick()
{
    QStringList pallets;
    if (!SelectedPallets(pallets, QStringLiteral("Please select some HU(s) first.")))
        return;
    TfrmPrintPalletLabels dialog;
    dialog.ShowPalletLabels(pallets);
}
