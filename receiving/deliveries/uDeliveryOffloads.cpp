/*
 * Keeps the load rows of a delivery in DELIVERYOFFLOADS, from the text typed in the panel to the
 * stored row. For a new load the caller draws a key with NewLoadKey and hands it to Save with
 * isNew set; for an existing one it passes that row's key. Save runs Check first, so a refusal is
 * raised before any statement is sent. No method here commits, so several calls can stand or fall
 * together.
 */
#include "receiving/deliveries/uDeliveryOffloads.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

// A count the INTEGER columns hold.
bool offloadCount(const QString &text, int &value)
{
    // toInt clears ok for anything but a whole number within int: " 12 " gives 12, while "12.5"
    // and "3000000000" fail.
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

TCDeliveryOffloads::TCDeliveryOffloads(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

int TCDeliveryOffloads::NewLoadKey()
{
    return GetNextSequenceValue(FQuery, QStringLiteral("GEN_LOADID"));
}

void TCDeliveryOffloads::Check(const TOffloadInput &input)
{
    // Only takes the parsed number; the check needs just the success flag.
    int n = 0;
    if (input.LoadNo.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please enter a load number"));
    // Tested before parsing, since empty text would also fail to parse and get the wrong message.
    if (input.BoxCount.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please enter a box count"));
    if (!offloadCount(input.BoxCount, n))
        throw Exception(QStringLiteral("Box count is not a valid number"));
    if (input.AdvisedQty.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please enter an advised quantity"));
    if (!offloadCount(input.AdvisedQty, n))
        throw Exception(QStringLiteral("Advised quantity is not a valid number"));
}

void TCDeliveryOffloads::Save(int loadId, bool isNew, int deliveryId, const TOffloadInput &input)
{
    Check(input);
    int boxCount = 0, advised = 0;
    // The result can be ignored, because Check has just passed the same text through the same
    // function.
    offloadCount(input.BoxCount, boxCount);
    offloadCount(input.AdvisedQty, advised);
    // One list serves both statements, so each has to name all nine placeholders.
    const TSqlParams params = {{QStringLiteral("LOADID"), loadId},
                               {QStringLiteral("LOADNO"), input.LoadNo.trimmed()},
                               {QStringLiteral("DELIVERYID"), deliveryId},
                               {QStringLiteral("SEALNO"), TextOrNull(input.SealNo)},
                               {QStringLiteral("BOXCOUNT"), boxCount},
                               {QStringLiteral("ADVISEDQTY"), advised},
                               {QStringLiteral("REFERENCE1"), TextOrNull(input.Reference1)},
                               {QStringLiteral("REFERENCE2"), TextOrNull(input.Reference2)},
                               {QStringLiteral("CREATEUID"), FCore.User().FUID}};
    if (isNew) {
        RunSQL(FQuery,
               QStringLiteral("INSERT INTO DELIVERYOFFLOADS (LOADID, LOADNO, DELIVERYID, SEALNO, BOXCOUNT, ADVISEDQTY, "
                              "REFERENCE1, REFERENCE2, CREATEUID) VALUES (:LOADID, :LOADNO, :DELIVERYID, :SEALNO, "
                              ":BOXCOUNT, :ADVISEDQTY, :REFERENCE1, :REFERENCE2, :CREATEUID)"),
               params);
        return;
    }
    RunSQL(FQuery,
           QStringLiteral("UPDATE DELIVERYOFFLOADS SET LOADNO = :LOADNO, SEALNO = :SEALNO, DELIVERYID = :DELIVERYID, "
                          "BOXCOUNT = :BOXCOUNT, ADVISEDQTY = :ADVISEDQTY, REFERENCE1 = :REFERENCE1, "
                          "REFERENCE2 = :REFERENCE2, CREATEUID = :CREATEUID WHERE LOADID = :LOADID"),
           params);
}

// One statement per key; an empty list runs nothing.
void TCDeliveryOffloads::Delete(const QList<int> &loadIds)
{
    for (int id : loadIds)
        RunSQL(FQuery, QStringLiteral("DELETE FROM DELIVERYOFFLOADS WHERE LOADID = :LOADID"),
               {{QStringLiteral("LOADID"), id}});
}
