/*
 * Builds the top of an order dialog and then fills it. AddClosingHeader returns an empty bold
 * label, and ShowClosingOrder later writes the order number into it. The result tells the caller
 * whether to go on, using the same permission that TCOrderRollback and TCOrderCancel test again
 * when they run.
 */
#include "orders/closing/uClosingDialog.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/stock/uStockStatuses.h"
#include "orders/closing/uOrderClosing.h"
#include "platform/db/pgquery.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

QLabel *AddClosingHeader(QBoxLayout *layout, QWidget *owner, const QStringList &lines)
{
    auto *orderNo = new QLabel(owner);
    orderNo->setObjectName(QStringLiteral("lblOrderNo"));
    QFont bold = orderNo->font();
    bold.setBold(true);
    orderNo->setFont(bold);
    layout->addWidget(orderNo);
    for (const QString &text : lines)
        layout->addWidget(new QLabel(text, owner));
    return orderNo;
}

bool ShowClosingOrder(TPgQuery &query, int orderID, QLabel *orderNo, QPushButton *continueButton)
{
    const bool full = FullRollbackAllowed(*gCore, query);
    RunSQL(query, QStringLiteral("select ORDERNO, STATUSID from ORDERHEADER where ORDERID = :ID"),
           {{"ID", orderID}});
    if (query.Eof()) {
        query.Close();
        continueButton->setEnabled(false);
        orderNo->setText(QStringLiteral("[Unknown]"));
        return false;
    }
    orderNo->setText(query.Fields(0).AsString());
    const int status = query.Fields(1).AsInteger();
    query.Close();
    if (status == kOrderClosed && !full) {
        continueButton->setEnabled(false);
        ShowInformation(QStringLiteral("This order has already been closed and cannot be cancelled any more"));
        return false;
    }
    // Continue is only ever disabled here, never enabled again, so the caller has to pass in a
    // button that starts out enabled.
    return true;
}
