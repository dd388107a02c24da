/*
 * Reads and books what a scanned receipt needs: the delivery, the bin, the over-receive decision,
 * and the rows of one received line. AskOverReceiptFirst runs with nothing locked and fills a
 * TOverReceiptAsk; the caller then opens its transaction, reads delivery and bin, locks the intake
 * line and hands that record to CheckOverReceiptUnderLock. BookReceiptLine writes last, once the
 * quantities are settled. The functions keep no state of their own, and they share the caller's
 * query, so each result is copied out and closed before the next statement runs.
 */
#include "receiving/receipt/uReceiptSteps.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace receiptsteps_detail {

constexpr int StagedLineStatus = 1062;
constexpr int ReceiptTranType = 104;

} // namespace receiptsteps_detail

TReceiptDelivery ReadReceiptDelivery(TPgQuery &query, int deliveryID)
{
    // The shared row lock lasts only as long as the surrounding transaction, so the status and
    // permission returned here hold until the caller commits only if a transaction is already
    // open.
    RunSQL(query,
           QStringLiteral("Select STATUSID, POID, ALLOWOVERRECEIVE From DELIVERYHEADER Where DELIVERYID = :DELIVERYID "
                          "For Share"),
           {{QStringLiteral("DELIVERYID"), deliveryID}});
    if (query.Eof())
        throw Exception(QStringLiteral("Delivery %1 not found.").arg(deliveryID));
    TReceiptDelivery delivery;
    delivery.StatusID = query.FieldByName("STATUSID").AsInteger();
    delivery.POID = query.FieldByName("POID").AsInteger();
    delivery.OverReceiveAllowed = query.FieldByName("ALLOWOVERRECEIVE").AsInteger() == 1;
    query.Close();
    return delivery;
}

TReceiptBin ReadReceiptBin(TPgQuery &query, const QString &binNo)
{
    // The left joins keep a bin that has no area or building; those texts are then simply not
    // filled by a match. If several bins carry the number, the one with the lowest BINID is taken
    // each time.
    RunSQL(query,
           QStringLiteral("Select b.BINID, a.AREANO, bu.BUILDINGNO From BINS b "
                          "left join AREAS a on a.AREAID = b.AREAID "
                          "left join BUILDINGS bu on bu.BUILDINGID = a.BUILDINGID "
                          "Where b.BINNO = :BINNO Order by b.BINID Limit 1"),
           {{QStringLiteral("BINNO"), binNo}});
    if (query.Eof())
        throw Exception(QStringLiteral("Bin %1 not found.").arg(binNo));
    TReceiptBin bin;
    bin.BinID = query.FieldByName("BINID").AsInteger();
    bin.BinNo = binNo;
    bin.AreaNo = query.FieldByName("AREANO").AsString();
    bin.BuildingNo = query.FieldByName("BUILDINGNO").AsString();
    query.Close();
    return bin;
}

bool AcceptOverReceipt(int ordered, int received, int qty, bool allowed)
{
    // Filling the order exactly is not over-receiving: with 100 ordered and 90 received, 10 units
    // pass and 11 go on to the refusal or the question.
    if (ordered >= received + qty)
        return true;
    const QString numbers = QStringLiteral("Ordered: %1, Received: %2 New: %3.").arg(ordered).arg(received).arg(qty);
    if (!allowed)
        throw Exception(QStringLiteral("Over-receiving is not allowed on this delivery - ") + numbers);
    return Confirm(QStringLiteral("You are about to over-receive on this delivery - ") + numbers
                   + QStringLiteral("\nContinue?"));
}

// A true result means only that the receipt may go on to its locked reads, not that those will
// accept it. An error raised for an unknown bin passes through to the caller.
bool AskOverReceiptFirst(TPgQuery &query, TOverReceiptAsk &ask, int deliveryID, const QString &binNo,
                         const QString &lineSQL, TSqlParams lineParams, int qty)
{
    RunSQL(query,
           QStringLiteral("Select STATUSID, POID, ALLOWOVERRECEIVE From DELIVERYHEADER Where DELIVERYID = :DELIVERYID"),
           {{QStringLiteral("DELIVERYID"), deliveryID}});
    // A missing delivery or one in another status gives allowed = false, so the function returns
    // true without a question and ReadReceiptDelivery, or the caller's status test, raises the
    // refusal later.
    const bool wip = !query.Eof() && query.FieldByName("STATUSID").AsInteger() == 1041;
    const int poID = wip ? query.FieldByName("POID").AsInteger() : 0;
    const bool allowed = wip && query.FieldByName("ALLOWOVERRECEIVE").AsInteger() == 1;
    query.Close();
    if (!allowed)
        return true;
    // Called only for its error: the user is not asked about quantities when the bin does not
    // exist. The bin it returns is dropped and read again in the transaction.
    ReadReceiptBin(query, binNo);
    lineParams.append({QStringLiteral("POID"), poID});
    RunSQL(query, lineSQL, lineParams);
    const bool one = query.RecordCount() == 1;
    const int ordered = one ? query.FieldByName("ORDEREDQTY").AsInteger() : 0;
    const int received = one ? query.FieldByName("RECEIVEDQTY").AsInteger() : 0;
    query.Close();
    // No line, or more than one, leaves nothing definite to ask about; the caller has to refuse
    // both cases after locking.
    if (!one)
        return true;
    // Filled before the question appears, so the quantities compared under the lock are the very
    // ones the message shows.
    ask = {ordered < received + qty, ordered, received};
    return AcceptOverReceipt(ordered, received, qty, allowed);
}

void CheckOverReceiptUnderLock(const TOverReceiptAsk &ask, int ordered, int received, int qty, bool allowed)
{
    if (ordered >= received + qty)
        return;
    // With allowed false and the order exceeded, this call always raises, so control never reaches
    // the comparison below.
    if (!allowed)
        AcceptOverReceipt(ordered, received, qty, allowed);
    // If the question named 100 ordered and 95 received and another receipt then books 3, received
    // is 98 and the Yes no longer counts. The same holds when no question was needed: 90 received
    // plus 10 fitted, but 95 plus 10 does not.
    if (!ask.Asked || ask.Ordered != ordered || ask.Received != received)
        throw Exception(QStringLiteral("The PO line was changed by another user. Please try again."));
}

void BookReceiptLine(TPgQuery &query, const TReceiptLine &line)
{
    namespace rs = receiptsteps_detail;
    // Tested before this function writes anything. An item may have one line per HU, so a second
    // receipt of it is refused rather than added to the existing quantity.
    if (SelectInt(query, QStringLiteral("Select count(*) From HULINE Where HUID = :HUID and ITEMID = :ITEMID"),
                  {{QStringLiteral("HUID"), line.HUID}, {QStringLiteral("ITEMID"), line.HUItemID}})
        > 0)
        throw Exception(QStringLiteral("Item already exists in this HU."));
    const int lineID = GetNextSequenceValue(query, QStringLiteral("GEN_HULINEID"));
    RunSQL(query,
           QStringLiteral("Insert Into HULINE (HULINEID, HUID, ITEMID, UNITQTY, CREATEDATE, CREATEUID, STATUSID) "
                          "Values (:HULINEID, :HUID, :ITEMID, :QTY, :STAMP, :UID, :STATUSID)"),
           {{QStringLiteral("HULINEID"), lineID},
            {QStringLiteral("HUID"), line.HUID},
            {QStringLiteral("ITEMID"), line.HUItemID},
            {QStringLiteral("QTY"), line.Qty},
            {QStringLiteral("STAMP"), line.Stamp},
            {QStringLiteral("UID"), line.UID},
            {QStringLiteral("STATUSID"), rs::StagedLineStatus}});
    // coalesce lets a line whose quantities are still null start from zero; null plus a number
    // would stay null and lose the receipt.
    RunSQL(query,
           QStringLiteral("Update INTAKELINE Set RECEIVEDQTY = coalesce(RECEIVEDQTY, 0) + :QTY, "
                          "STACKEDQTY = coalesce(STACKEDQTY, 0) + :QTY, STAGEDQTY = coalesce(STAGEDQTY, 0) + :QTY "
                          "Where INTAKELINEID = :INTAKELINEID"),
           {{QStringLiteral("QTY"), line.Qty}, {QStringLiteral("INTAKELINEID"), line.IntakeLineID}});
    // The journal row copies the bin, area, building, pallet and HU numbers as text, so it does
    // not depend on joins to tell where the units were booked. Its item is JournalItemID, which
    // may differ from the item on the HU line.
    RunSQL(query,
           QStringLiteral("Insert Into DELIVERYLINE (DELIVERYID, INTAKELINEID, TRANTYPEID, TRANDATE, TRANUID, HUID, "
                          "BUILDINGNO, AREANO, BINNO, PALLETNO, HUNO, ITEMID, RECEIVEDQTY, STACKEDQTY, STAGEDQTY) "
                          "Values (:DELIVERYID, :INTAKELINEID, :TRANTYPEID, :STAMP, 0, :HUID, :BUILDINGNO, :AREANO, "
                          ":BINNO, :PALLETNO, :HUNO, :ITEMID, :QTY, :QTY, :QTY)"),
           {{QStringLiteral("DELIVERYID"), line.DeliveryID},
            {QStringLiteral("INTAKELINEID"), line.IntakeLineID},
            {QStringLiteral("TRANTYPEID"), rs::ReceiptTranType},
            {QStringLiteral("STAMP"), line.Stamp},
            {QStringLiteral("HUID"), line.HUID},
            {QStringLiteral("BUILDINGNO"), TextOrNull(line.Bin.BuildingNo)},
            {QStringLiteral("AREANO"), TextOrNull(line.Bin.AreaNo)},
            {QStringLiteral("BINNO"), line.Bin.BinNo},
            {QStringLiteral("PALLETNO"), TextOrNull(line.PalletNo)},
            {QStringLiteral("HUNO"), line.HUNo},
            {QStringLiteral("ITEMID"), line.JournalItemID},
            {QStringLiteral("QTY"), line.Qty}});
}
