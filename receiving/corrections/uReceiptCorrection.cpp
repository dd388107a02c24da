/*
 * Books a signed change of received stock in two places, as a journal row in DELIVERYLINE and as
 * running totals in INTAKELINE. ReceiptCorrectionParts spreads the change over the received,
 * stacked and staged quantities of a row, and BookReceiptCorrection then writes that row. Both
 * statements belong in one transaction, or the journal and the totals drift apart.
 */
#include "receiving/corrections/uReceiptCorrection.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"

void BookReceiptCorrection(TCore &core, TPgQuery &query, const TReceiptCorrectionRow &row, int rejected)
{
    RunSQL(query,
           QStringLiteral("insert into DELIVERYLINE (DELIVERYID, INTAKELINEID, TRANTYPEID, TRANUID, HUID, BUILDINGNO,"
                          " AREANO, BINNO, PALLETNO, HUNO, ITEMID, RECEIVEDQTY, STACKEDQTY, STAGEDQTY)"
                          " values (:DELIVERYID::int, :INTAKELINEID::int, 109, :UID::int, :HUID::int, :BUILDINGNO,"
                          " :AREANO, :BINNO, :PALLETNO, :HUNO, :ITEMID::int, :RECEIVED::int, :STACKED::int,"
                          " :STAGED::int)"),
           {{QStringLiteral("DELIVERYID"), row.DeliveryID},
            {QStringLiteral("INTAKELINEID"), row.IntakeLineID},
            {QStringLiteral("UID"), core.User().FUID},
            {QStringLiteral("HUID"), row.HUID},
            {QStringLiteral("BUILDINGNO"), row.BuildingNo.trimmed()},
            {QStringLiteral("AREANO"), row.AreaNo.trimmed()},
            {QStringLiteral("BINNO"), row.BinNo.trimmed()},
            {QStringLiteral("PALLETNO"), TextOrNull(row.PalletNo)},
            {QStringLiteral("HUNO"), row.HUNo.trimmed()},
            {QStringLiteral("ITEMID"), row.ItemID},
            {QStringLiteral("RECEIVED"), row.Received},
            {QStringLiteral("STACKED"), row.Stacked},
            {QStringLiteral("STAGED"), row.Staged}});
    // The quantities are added, so a negative row takes units back: 20 received and a row of -5
    // leave 15. A null in the three receipt columns counts as 0.
    RunSQL(query,
           QStringLiteral("update INTAKELINE set RECEIVEDQTY = coalesce(RECEIVEDQTY, 0) + :RECEIVED::int,"
                          " STACKEDQTY = coalesce(STACKEDQTY, 0) + :STACKED::int,"
                          " STAGEDQTY = coalesce(STAGEDQTY, 0) + :STAGED::int,"
                          " REJECTEDQTY = REJECTEDQTY + :REJECTED::int where INTAKELINEID = :INTAKELINEID::int"),
           {{QStringLiteral("RECEIVED"), row.Received},
            {QStringLiteral("STACKED"), row.Stacked},
            {QStringLiteral("STAGED"), row.Staged},
            {QStringLiteral("REJECTED"), rejected},
            {QStringLiteral("INTAKELINEID"), row.IntakeLineID}});
}

// A status includes the steps before it. With d = -5, status 1060 gives -5, 0, 0, status 1061
// gives -5, -5, 0 and status 1062 gives -5 three times. A refused status leaves the row untouched,
// so the result must be tested before booking.
bool ReceiptCorrectionParts(int statusID, int d, int lastAllThree, TReceiptCorrectionRow &row)
{
    if (statusID < 1060 || statusID > lastAllThree)
        return false;
    row.Received = d;
    row.Stacked = statusID >= 1061 ? d : 0;
    row.Staged = statusID >= 1062 ? d : 0;
    return true;
}
