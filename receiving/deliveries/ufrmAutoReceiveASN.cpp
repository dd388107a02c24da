/*
 * Runs one menu action from start to end: a question, the receipt inside a transaction, the commit
 * and then the printed receipt. The commit sits inside the try block with the work, so an
 * exception from either ends in an error box and a false result.
 */
#include "receiving/deliveries/ufrmAutoReceiveASN.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "receiving/deliveries/uAutoReceiveASN.h"
#include "receiving/deliveries/ufrmDeliveries.h"
#include "receiving/deliveries/ufrmRepDeliveryContainerReceipt.h"

bool AutoReceiveASNDelivery(const TDeliveryActionContext &context)
{
    if (MessageDlg(QStringLiteral("Are you sure you want to auto-receive this delivery?"), TMsgDlgType::mtConfirmation,
                   TMsgDlgButtons::mbYesNo) != mrYes)
        return false;
    TPgQuery query(&dmMain->dbMain(), nullptr);
    // Declared outside the try block because the print after the commit still needs the number
    // that Receive returned.
    QString palletNo;
    try {
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        palletNo = TCAutoReceiveASN(*gCore, query).Receive(context.DeliveryID);
        transaction.Commit();
    } catch (const std::exception &e) {
        MessageDlg(ExceptionText(e), TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
        return false;
    }
    // The receipt is committed: a failing print shows its box and the list still reloads.
    TfrmRepDeliveryContainerReceipt receipt(context.Owner);
    receipt.PrintContainerReceipt(palletNo, false);
    return true;
}
