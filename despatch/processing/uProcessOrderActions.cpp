/*
 * Writes the volume consolidation and sequence number of orders and reads back an order's
 * put-to-light numbers. All methods share the one query passed in, so each call replaces the
 * result of the one before. To number orders, a caller takes a value from NextSequenceNo and
 * passes it to SetSequenceNo.
 */
#include "despatch/processing/uProcessOrderActions.h"

#include "core/business/uCore.h"
#include "core/business/uDataHistory.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"

TCProcessOrderActions::TCProcessOrderActions(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

void TCProcessOrderActions::SetVolumeConsolidation(int orderID, int value)
{
    RunSQL(FQuery, QStringLiteral("update ORDERHEADER set VOLUMECONSOLIDATION = :V where ORDERID = :ORDERID"),
           {{"V", value}, {"ORDERID", orderID}});
}

int TCProcessOrderActions::NextSequenceNo()
{
    return GetNextSequenceValue(FQuery, QStringLiteral("GEN_ORDERSEQUENCE"));
}

// All the orders get the same number; an empty list changes nothing.
void TCProcessOrderActions::SetSequenceNo(const QList<int> &orderIDs, int sequenceNo)
{
    for (int orderID : orderIDs) {
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("update ORDERHEADER set SEQUENCENO = :SEQUENCENO where ORDERID = :ORDERID"));
        FQuery.ParamByName("SEQUENCENO").SetAsInteger(sequenceNo);
        FQuery.ParamByName("ORDERID").SetAsInteger(orderID);
        // The loop has no execute call of its own: the prepared update goes to the data history
        // together with the table, key column and id of the row it changes.
        TCDataHistory(&FCore).Insert(FQuery, QStringLiteral("ORDERHEADER"), QStringLiteral("ORDERID"), orderID);
    }
}

TPTLSequence TCProcessOrderActions::ReadPTLSequence(int orderID)
{
    TPTLSequence sequence;
    RunSQL(FQuery, QStringLiteral("select ORDERNO, SEQUENCENO from ORDERHEADER where ORDERID = :ORDERID"),
           {{"ORDERID", orderID}});
    // For an unknown order Found stays false and both texts stay empty, but the second select
    // still runs.
    if (!FQuery.Eof()) {
        sequence.Found = true;
        sequence.OrderNo = FQuery.FieldByName("ORDERNO").AsString().trimmed();
        sequence.SequenceNo = FQuery.FieldByName("SEQUENCENO").AsString();
    }
    FQuery.Close();
    RunSQL(FQuery,
           QStringLiteral("select distinct hl.PTLSEQUENCENO from HULINE hl join ORDERLINE ol on ol.ORDERLINEID ="
                          " hl.ORDERLINEID where ol.ORDERID = :ORDERID and hl.PTLSEQUENCENO is not null"
                          " and hl.PTLINTALLOC = 1 order by hl.PTLSEQUENCENO"),
           {{"ORDERID", orderID}});
    // The select already sorts and removes duplicates, so the rows are taken over as they come.
    for (; !FQuery.Eof(); FQuery.Next())
        sequence.Numbers.append(FQuery.FieldByName("PTLSEQUENCENO").AsString());
    FQuery.Close();
    return sequence;
}
