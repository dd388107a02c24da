// "Accept delivery" of the delivery list and of the receiving-by-item screen: the
// acceptance services with their screens.
#include "receiving/receipt/ufrmAcceptDelivery.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/dialogs/ufrmSelectBin.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "receiving/receipt/uCrossDock.h"
#include "receiving/receipt/uDeliveryAcceptance.h"
#include "receiving/receipt/uReceiveHUForm.h"
#include "receiving/deliveries/ufrmDeliveries.h"
#include "receiving/deliveries/ufrmIntakeProductMeasures.h"
#include "receiving/routing/ufrmPerformAutoRoute.h"
#include "receiving/receipt/ufrmProcessDeliveryByItem.h"

#include <QPointer>
#include <QProgressBar>

#include <memory>

namespace accept_delivery_screen_detail {

// The progress splash of a cross-dock allocation.
TCrossDockProgress CrossDockSplash()
{
    // The callbacks outlive this function, so they share one heap-held pointer to the splash. It
    // is null until Start runs and turns null again once the splash is destroyed; Message, Step
    // and Close then do nothing.
    auto splash = std::make_shared<QPointer<TfrmProgressSplash>>();
    TCrossDockProgress p;
    p.Start = [splash](const QString &caption, int steps) {
        *splash = new TfrmProgressSplash;
        (*splash)->SetMessage(caption);
        (*splash)->pgbMain()->setRange(0, steps);
        (*splash)->pgbMain()->setValue(0);
        (*splash)->show();
        ProcessPendingMessages();
    };
    p.Message = [splash](const QString &text) {
        if (*splash)
            (*splash)->SetMessage(text);
    };
    p.Step = [splash] {
        if (*splash)
            (*splash)->StepIt();
    };
    p.Close = [splash] {
        if (*splash)
            (*splash)->close();
    };
    return p;
}

} // namespace accept_delivery_screen_detail

using accept_delivery_screen_detail::CrossDockSplash;

std::function<int(TfrmIntakeProductMeasureBase &dialog)> &AcceptWeightsDialog()
{
    // Created on the first call and returned by reference, so a function assigned through
    // AcceptWeightsDialog() serves both ways of accepting until it is assigned again.
    static std::function<int(TfrmIntakeProductMeasureBase &)> show = [](TfrmIntakeProductMeasureBase &dialog) {
        return int(dialog.ShowModal());
    };
    return show;
}

void AcceptDeliveryByItem(TfrmProcessDeliveryByItem &screen)
{
    if (!gCore->HasAction(QStringLiteral("AcceptDelivery"))) {
        ShowError(QStringLiteral("You do not have sufficient access rights to accept the delivery."));
        return;
    }
    TCReceiveHU &work = screen.Form().Work();
    // Checked ahead of the question and the database work, so a refusal here leaves the delivery
    // and the screen as they were.
    if (!work.PalletCompleted) {
        ShowWarning(QStringLiteral("You must complete the pallet before you can accept the delivery."));
        return;
    }
    if (!Confirm(QStringLiteral("Accept delivery?")))
        return;
    TPgQuery query(&dmMain->dbMain(), nullptr);
    if (gCore->GetSystemKeyBool(query, QStringLiteral("PRODUCTMUSTHAVECUBE_ACCEPT"))) {
        TfrmIntakeProductWeights dialog(&screen);
        dialog.DeliveryID = work.DeliveryID;
        // The dialog is shown only when LoadProductsWithoutWeight returns true; otherwise the
        // acceptance goes straight on. Closing it with anything but mrOk ends the attempt and
        // keeps the screen open.
        if (dialog.LoadProductsWithoutWeight() && AcceptWeightsDialog()(dialog) != int(mrOk))
            return;
    }
    // When the core returns false the screen stays open, and no message is added here.
    if (gCore->AcceptDelivery(query, work.DeliveryID))
        screen.CloseWithOK();
}

bool AcceptDeliveryFromList(const TDeliveryActionContext &context)
{
    // The acceptance works on this query, and its handlers capture locals by reference. Both are
    // valid only until this function returns, so Accept has to run in here.
    TPgQuery query(&dmMain->dbMain(), nullptr);
    TCDeliveryAcceptance acceptance(*gCore, query);
    acceptance.Owner = context.Owner;
    // Null when the owner is some other widget; the weights handler then uses AcceptWeightsDialog,
    // as it does when the list has no OnShowMeasures.
    auto *list = qobject_cast<TfrmDeliveries *>(context.Owner);
    // True lets the acceptance continue: either no product was loaded for weighing or the dialog
    // ended with mrOk.
    acceptance.OnCheckWeights = [&](int deliveryId) {
        TfrmIntakeProductWeights dialog(context.Owner);
        dialog.DeliveryID = deliveryId;
        if (!dialog.LoadProductsWithoutWeight())
            return true;
        const int result = list && list->OnShowMeasures ? int(list->OnShowMeasures(dialog))
                                                        : AcceptWeightsDialog()(dialog);
        return result == int(mrOk);
    };
    acceptance.OnAutoRoute = [&](int deliveryId, bool autoAllocate) {
        TfrmPerformAutoRoute dialog(context.Owner);
        dialog.DeliveryID = deliveryId;
        dialog.AutoAllocate = autoAllocate;
        dialog.exec();
        // The outcome is copied out before the dialog goes out of scope. The result of exec is not
        // looked at; Committed carries whether the routing was committed.
        TAcceptRouting routing;
        routing.Committed = dialog.Committed;
        routing.OrdersToAllocate = dialog.OrdersToAllocate;
        routing.TaskID = dialog.TaskID;
        routing.OrderLineIDs = dialog.OrderLineIDs;
        routing.HUIDList = dialog.HUIDList;
        return routing;
    };
    acceptance.OnCrossDock = [&](int asnId, int deliveryId) {
        // This handler runs while Accept is still busy with its own query, so the cross-dock gets
        // a separate one and cannot replace the acceptance's statement or rows.
        TPgQuery crossDockQuery(&dmMain->dbMain(), nullptr);
        TCCrossDock crossDock(*gCore, crossDockQuery);
        crossDock.Owner = context.Owner;
        crossDock.Progress = CrossDockSplash();
        crossDock.OnSelectTarget = [&](int areaTypeId, TCrossDockTarget &target) {
            TfrmSelectBin dialog(context.Owner);
            dialog.setWindowTitle(QStringLiteral("Route Allocated Stock to..."));
            dialog.AreaTypeID = areaTypeId;
            // On cancel the target is left untouched and false is returned; area and bin are
            // filled in together only after a choice.
            if (dialog.exec() != QDialog::Accepted)
                return false;
            target.AreaID = dialog.SelectedAreaID;
            target.BinID = dialog.SelectedBinID;
            return true;
        };
        crossDock.CrossDockAllocate(asnId, deliveryId);
    };
    return acceptance.Accept(context.DeliveryID);
}
