/*
 * Builds the rows of the stock and despatch repairs on the maintenance screen's tabs and ties each
 * button to a method of a repair service. AddOnceOffRepairButtons passes its rows through
 * AddRepair, directly or by way of AddDespatch, and no repair runs until a click. The click
 * creates a service on the form's qry1, hooks its output to the screen and calls the chosen
 * repair. Typed values and the move list's file name come through two replaceable functions, so
 * they can be supplied without a dialog.
 */
#include "dbadmin/uOnceOffRepairButtons.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "dbadmin/repairs/uDespatchRepairs.h"
#include "dbadmin/uRepairTabs.h"
#include "dbadmin/repairs/uStockRepairs.h"
#include "dbadmin/ufrmDatabaseMaintenance.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>

namespace {

// Filled by position in the braces of the calls below: tab, name, caption, description. The tab
// must be the object name of an existing page, because AddRepairRow looks the page up by it.
struct TRepairButton
{
    const char *tab, *name;
    QString caption, description;
};

// The caller names the service type and the action's type is deduced, so a lambda or a plain
// function such as FixMultiDeliveries fits, provided it can be called with a TService reference.
template <class TService, class Action>
void AddRepair(TfrmDatabaseMaintenance &form, const TRepairButton &row, Action action)
{
    QPushButton *button = nullptr;
    AddRepairRow(form, row.tab, row.name, row.caption, row.description, &button);
    // The row is a temporary that is gone by the time of the click, so only the form, by
    // reference, and a copy of the action are captured.
    WireRepairButton(form, button, [&form, action] {
        // The service object lives for one click and carries nothing over to the next.
        // Dereferencing gCore relies on WireRepairButton, which drops the click when gCore is
        // null.
        TService service(*gCore, *form.qry1());
        HookRepairService(form, service);
        action(service);
    });
}

// Takes a member pointer instead of a lambda, for despatch repairs that are given a way to ask the
// operator for a value.
void AddDespatch(TfrmDatabaseMaintenance &form, const TRepairButton &row, void (TCDespatchRepairs::*action)())
{
    AddRepair<TCDespatchRepairs>(form, row, [action](TCDespatchRepairs &r) {
        // Copied at the click, not when the row is built, so a function put into gAskRepairValue
        // after the screen was created is still the one used.
        r.OnInput = gAskRepairValue;
        (r.*action)();
    });
}

// The operator names the deliveries to shrink; a text that is not a list of ids changes nothing.
void FixMultiDeliveries(TCStockRepairs &repairs)
{
    QString typed;
    if (!gAskRepairValue(typed, QStringLiteral("Fix Multi Delivery HU's"),
                         QStringLiteral("Delivery IDs (separated by commas)")))
        return;
    // The whole text is parsed before the repair is called, so one bad entry stops the lot:
    // "12,x,15" reports 'x' and runs nothing, not even for 12.
    QList<int> ids;
    // Empty parts are dropped, so "12,,15" gives 12 and 15. A part made of blanks is not empty
    // yet: "12, " leaves one that trims to nothing, fails toInt and is reported.
    for (const QString &part : typed.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok || id <= 0) {
            ShowError(QStringLiteral("'") + part.trimmed() + QStringLiteral("' is not a delivery ID"));
            return;
        }
        ids << id;
    }
    // An empty text, or one of commas alone, arrives here without ids, and the repair is not
    // called.
    if (!ids.isEmpty())
        repairs.FixMultiDeliveryHUs(ids);
}

} // namespace

std::function<bool(QString &, const QString &, const QString &)> gAskRepairValue =
    [](QString &value, const QString &caption, const QString &prompt) {
        // Only mrOk counts as an answer; any other result is passed on as a Cancel.
        return InputText(value, caption, prompt, QString()) == mrOk;
    };
std::function<QString(TfrmDatabaseMaintenance &)> gChooseMoveListFile = ChooseWithOpenDialog;

// Rows appear on a tab in the order of these calls, since AddRepairRow appends to the page's
// layout. The pages must already be in the form's tab widget.
void AddOnceOffRepairButtons(TfrmDatabaseMaintenance &form)
{
    AddDespatch(form, {"tsFunctions", "btnUpdateDUTrackingNo", QStringLiteral("Update DU Tracking No"),
                       QStringLiteral("Assign a SUN tracking number to a DU using GEN_TRACKINGID.")},
                &TCDespatchRepairs::UpdateDUTrackingNo);
    AddDespatch(form, {"tsFunctions", "btnUpdateTrackNoForOrder", QStringLiteral("Update Tracking No for Order"),
                       QStringLiteral("Assign SUN tracking numbers to all live DUs for an order.")},
                &TCDespatchRepairs::UpdateTrackNoForOrder);
    AddDespatch(form, {"tsFunctions", "btnUpdateTrackNoForArchivedOrder",
                       QStringLiteral("Update Tracking No for Despatched Order"),
                       QStringLiteral("Assign tracking no to archived/despatched order.")},
                &TCDespatchRepairs::UpdateTrackNoForArchivedOrder);
    // Goes through AddRepair directly, so OnInput is not set here, unlike for the other despatch
    // rows.
    AddRepair<TCDespatchRepairs>(
        form,
        {"tsOnceOffUpdates1", "btnUpdateOrderTrackingNos", QStringLiteral("Update order tracking nos"),
         QStringLiteral("Build 60: Update CourierRef to SUN tracking number based on OrderID. Only for orders where "
                        "CourierRef = null.")},
        [](TCDespatchRepairs &r) { r.UpdateOrderTrackingNos(); });
    AddDespatch(form, {"tsOnceOffUpdates1", "btnUpdateStockDespatched", QStringLiteral("Update StockDespatched"),
                       QStringLiteral("Build 69: Update StockDespatched data with weight, trackingno, dimensionid for "
                                      "new despatch process and consignment note report changes.")},
                &TCDespatchRepairs::UpdateStockDespatched);
    AddDespatch(form, {"tsOnceOffUpdates1", "btnUpdateDeliveryHeaders", QStringLiteral("Update DeliveryHeaders"),
                       QStringLiteral("Build 79: Update old DeliveryHeaders with their ExportID.")},
                &TCDespatchRepairs::UpdateDeliveryHeaders);
    AddDespatch(form, {"tsOnceOffUpdates1", "btnUpdateShipments", QStringLiteral("Update Shipments"),
                       QStringLiteral("Build 79: Update Shipments with their ExportID.")},
                &TCDespatchRepairs::UpdateShipments);
    AddDespatch(form, {"tsOnceOffUpdates4", "btnUpdateDespatchDateOnHUHeader",
                       QStringLiteral("Update DespatchDate on HUHeader"),
                       QStringLiteral("Update the despatch date on the HUHeader based on order despatch date and "
                                      "stockdespatched transactions")},
                &TCDespatchRepairs::UpdateDespatchDateOnHUHeader);

    AddRepair<TCStockRepairs>(form,
                              {"tsOnceOffUpdates1", "btnUpdateDUCounts", QStringLiteral("Update historic DU counts"),
                               QStringLiteral("Build 47: Inserts OrderLineID data into Movements table for DU Count "
                                              "transactions.")},
                              [](TCStockRepairs &r) { r.UpdateDUCounts(); });
    AddRepair<TCStockRepairs>(form,
                              {"tsOnceOffUpdates2", "btnUpdatePickReady", QStringLiteral("Allocated -> PickReady"),
                               QStringLiteral("Build 79: Updates stock in Allocated status to PickReady if it is in its "
                                              "target area already.")},
                              [](TCStockRepairs &r) { r.UpdatePickReady(); });
    // Qt shows the doubled ampersand in a button caption as one; a single ampersand would be taken
    // as the mark of a shortcut key.
    AddRepair<TCStockRepairs>(form,
                              {"tsOnceOffUpdates2", "btnFixRouteIDNullPallet", QStringLiteral("RouteID && PalletNo fix"),
                               QStringLiteral("Build 82: Updates movements with -1 as the RouteID and \"NULL\" as the "
                                              "ToPalletNo to null.")},
                              [](TCStockRepairs &r) { r.FixRouteIDNullPallet(); });
    AddRepair<TCStockRepairs>(form,
                              {"tsOnceOffUpdates2", "btnHURouteArchiveBegin", QStringLiteral("HURouteArchive begin"),
                               QStringLiteral("Build 82: Populates HUROUTEARCHIVE with historic Movement data and "
                                              "removes old route fields from Movements table.")},
                              [](TCStockRepairs &r) { r.HURouteArchiveBegin(); });
    // With an empty description AddRepairRow adds no label, and the button stands alone in its
    // row.
    AddRepair<TCStockRepairs>(form, {"tsOnceOffUpdates2", "btnFixMultiDeliveryHUs", QStringLiteral("Fix Multi Delivery HU's"), QString()},
                              FixMultiDeliveries);
    AddRepair<TCStockRepairs>(form,
                              {"tsOnceOffUpdates4", "btnFixDecantRelease",
                               QStringLiteral("Merge released decanting avail stock"),
                               QStringLiteral("Merge available hulines that were not combined when decanting was "
                                              "released")},
                              [](TCStockRepairs &r) { r.FixDecantRelease(); });
    AddRepair<TCStockRepairs>(form,
                              {"tsOnceOffUpdates4", "btnMoveHUList", QStringLiteral("Move specified HUs"),
                               QStringLiteral("Move a list of specified HUs to a specified bin")},
                              [&form](TCStockRepairs &r) {
                                  // The file is asked for inside the action, when RunAction has
                                  // already disabled the buttons. An empty name ends the run
                                  // without calling MoveHUList.
                                  const QString fileName = gChooseMoveListFile(form);
                                  if (!fileName.isEmpty())
                                      r.MoveHUList(fileName);
                              });
    // This row and the next call the same method; only the flag differs, false here and true for
    // inserting the corrective adjustments.
    AddRepair<TCStockRepairs>(form,
                              {"TabSheet1", "btnFixShipmentRunInvRecon",
                               QStringLiteral("Fix shipment adjustments && check inventory recon"), QString()},
                              [](TCStockRepairs &r) { r.RunAdjustmentRecon(false); });
    AddRepair<TCStockRepairs>(form,
                              {"TabSheet1", "btnInsertCorrectiveAdjustments",
                               QStringLiteral("Insert corrective adjustments for incorrect recon"), QString()},
                              [](TCStockRepairs &r) { r.RunAdjustmentRecon(true); });
    AddRepair<TCStockRepairs>(form, {"TabSheet1", "btnUpdateHUStockPrints", QStringLiteral("Update HU Stock Prints"), QString()},
                              [](TCStockRepairs &r) { r.UpdateHUStockPrints(); });
}
