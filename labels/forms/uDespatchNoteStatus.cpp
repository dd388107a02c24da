/*
 * Marks an order's despatch note as printed; the status test sits in the UPDATE itself, so a
 * second call changes nothing.
 */
#include "labels/forms/uDespatchNoteStatus.h"

#include "platform/db/pgquery.h"

void MarkDespatchNotePrinted(TPgQuery &query, int orderID)
{
    query.SetSQL(QStringLiteral(
        "UPDATE ORDERHEADER SET DESPNOTEPRNSTATUS = 2 WHERE ORDERID = :ORDERID AND DESPNOTEPRNSTATUS = 1"));
    query.ParamByName("ORDERID").SetAsInteger(orderID);
    query.Execute();
}
