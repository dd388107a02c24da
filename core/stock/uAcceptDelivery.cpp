// Delivery acceptance: staged stock of a delivery released (or held for QC).
#include "core/stock/uAcceptDelivery.h"
#include "core/stock/uStockStatuses.h"

#include "core/business/uCore.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/stock/uStockWrites.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"

#include <QDateTime>

#include <memory>

namespace {

// The SQL below also spells 1062 and 1042 out as literals, so a change to kStaged or kAccepted
// must be made there too.
constexpr int kAccepted = 1042;
constexpr int kPOClosed = 1021;
constexpr int kStaged = 1062;
constexpr int kOnHold = 1063;
constexpr int kReceiptReason = 100;

// One wording for the three places that find the delivery accepted: the first check, the check
// under the lock and the final update.
const QString &AlreadyAcceptedText()
{
    static const QString text = QStringLiteral("The delivery is already accepted.");
    return text;
}

// Copy of one HULINE row. A unit's lines are all read into such copies first, because the query
// that read them is reused for the stock adjustments.
struct TDeliveryLine
{
    int lineId = 0;
    int itemId = 0;
    int qty = 0;
    int statusId = 0;
    // Kept apart from statusId so that a line without a status is refused explicitly, not judged
    // by whatever number a null reads as.
    bool statusNull = false;
};

} // namespace

// Works in two stages: it first checks the delivery and asks its questions, then locks the header,
// checks again and writes. Asking first means that no lock taken here is held while a dialog waits
// for an answer. Returns false only when the user declines to accept an empty delivery; every
// other refusal raises an Exception, and true means that all writes were made.
bool TCAcceptDelivery::AcceptDelivery(int deliveryId)
{
    TPgQuery &query = FQuery;
    TPgQuery &look = FCore.Query();
    look.Close();
    look.SetSQL(QStringLiteral("Select a.STATUSID, a.POID, a.ASNID From DELIVERYHEADER a Where a.DELIVERYID = :DELIVERYID"));
    look.ParamByName("DELIVERYID").SetAsInteger(deliveryId);
    look.Execute();
    if (look.Eof())
        throw Exception(QStringLiteral("The delivery does not exist."));
    const int poId = look.FieldByName("POID").AsInteger();
    const bool hasPO = !look.FieldByName("POID").IsNull();
    // An early refusal that spares the user the questions; the binding check is repeated once the
    // row is locked.
    if (look.FieldByName("STATUSID").AsInteger() == kAccepted)
        throw Exception(AlreadyAcceptedText());
    look.Close();

    // The sums always give one row, and coalesce turns a delivery without lines into 0 and 0,
    // which leads to the question below.
    look.SetSQL(QStringLiteral("Select coalesce(sum(a.RECEIVEDQTY), 0) as RECEIVED, coalesce(sum(a.STAGEDQTY), 0) as STAGED "
                               "From DELIVERYLINE a Where a.DELIVERYID = :DELIVERYID"));
    look.ParamByName("DELIVERYID").SetAsInteger(deliveryId);
    look.Execute();
    const double received = look.FieldByName("RECEIVED").AsFloat();
    const double staged = look.FieldByName("STAGED").AsFloat();
    look.Close();
    if (received == 0
        && !Confirm(QStringLiteral("Nothing has been received against this delivery - do you still want to accept it?")))
        return false;
    // With 10 received and 8 staged the delivery is refused; 10 and 10 pass, and so does more
    // staged than received.
    if (staged < received)
        throw Exception(QStringLiteral("The delivery is not yet fully staged."));

    // Stays false unless the setting is on, the order is fully processed and the user agrees.
    bool closePO = false;
    // Only a delivery with a purchase order has one to close.
    if (hasPO && FCore.GetSystemKeyBool(look, QStringLiteral("DELACCEPT_ASKCLOSEPO"))) {
        look.Close();
        look.SetSQL(QStringLiteral("Select coalesce(sum(a.ORDEREDQTY), 0) as ORDERED, "
                                   "coalesce(sum(coalesce(a.STAGEDQTY, 0) + coalesce(a.REJECTEDQTY, 0)), 0) as PROCESSED "
                                   "From INTAKELINE a Where a.POID = :POID"));
        look.ParamByName("POID").SetAsInteger(poId);
        look.Execute();
        // Rejected goods count as processed: 100 ordered with 95 staged and 5 rejected is equal,
        // so the question is asked. With 98 or 105 processed it is not, and the order's status is
        // left alone.
        const bool fullyReceived = look.FieldByName("ORDERED").AsFloat() == look.FieldByName("PROCESSED").AsFloat();
        look.Close();
        if (fullyReceived)
            closePO = Confirm(QStringLiteral("This purchase order is fully received.\r\n\r\nDo you want to close the PO?"));
    }

    // True when no transaction is open yet, so this method begins and ends its own. Inside a
    // caller's transaction it neither commits nor rolls back; that stays with the caller.
    const bool started = !(query.Connection() && query.Connection()->InTransaction());
    try {
        if (started)
            StartQueryTransaction(query, false);
        // Taken once, so the hold date and the acceptance date of a held delivery are identical.
        const QDateTime now = QDateTime::currentDateTime();
        // The walk over the units stays open while other statements run, so it needs a query of
        // its own; a second one reads the lines and then serves the stock adjustments.
        std::unique_ptr<TPgQuery> units(CloneQuery(query));
        std::unique_ptr<TPgQuery> lines(CloneQuery(query));

        // A second workstation accepting the same delivery, or combining its units, waits
        // here; what follows reads the units as they stand once the lock is held.
        query.Close();
        query.SetSQL(QStringLiteral("Select a.STATUSID, a.HOLDFORQC, a.POID, a.ASNID From DELIVERYHEADER a "
                                    "Where a.DELIVERYID = :DELIVERYID For Update"));
        query.ParamByName("DELIVERYID").SetAsInteger(deliveryId);
        query.Execute();
        if (query.Eof())
            throw Exception(QStringLiteral("The delivery does not exist."));
        if (query.FieldByName("STATUSID").AsInteger() == kAccepted)
            throw Exception(AlreadyAcceptedText());
        // The hold flag and the order and ASN links are taken from the locked row, since the
        // values read before the questions may be out of date.
        const bool held = query.FieldByName("HOLDFORQC").AsInteger() == 1;
        const bool linkedPO = !query.FieldByName("POID").IsNull();
        const int lockedPOId = query.FieldByName("POID").AsInteger();
        const bool hasASN = !query.FieldByName("ASNID").IsNull();
        const int asnId = query.FieldByName("ASNID").AsInteger();
        query.Close();

        // Written in both cases: a held delivery gets the time and user, any other has both fields
        // cleared so that no earlier hold stamp remains.
        query.SetSQL(QStringLiteral("Update DELIVERYHEADER Set HOLDFORQCDATE = :HOLDFORQCDATE, HOLDFORQCUID = :HOLDFORQCUID "
                                    "Where DELIVERYID = :DELIVERYID"));
        if (held) {
            query.ParamByName("HOLDFORQCDATE").SetAsDateTime(now);
            query.ParamByName("HOLDFORQCUID").SetAsInteger(FCore.User().FUID);
        } else {
            query.ParamByName("HOLDFORQCDATE").Clear();
            query.ParamByName("HOLDFORQCUID").Clear();
        }
        query.ParamByName("DELIVERYID").SetAsInteger(deliveryId);
        query.Execute();

        units->Close();
        // The left joins keep units that have no bin. "of h" limits the lock to HUHEADER, because
        // PostgreSQL refuses to lock the nullable side of an outer join. Ordering by HUID makes
        // the units come up in the same sequence on each run.
        units->SetSQL(QStringLiteral("Select h.HUID, h.HUNO, h.PALLETNO, h.STATUSID, h.BINID, h.NOTE1, h.NOTE2, h.NOTE3, "
                                     "b.AREAID, a.BUILDINGID From HUHEADER h "
                                     "left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID "
                                     "Where h.DELIVERYID = :DELIVERYID Order by h.HUID For Update of h"));
        units->ParamByName("DELIVERYID").SetAsInteger(deliveryId);
        units->Execute();
        while (!units->Eof()) {
            const int huId = units->FieldByName("HUID").AsInteger();
            const QString huNo = units->FieldByName("HUNO").AsString();
            // A single unit in another status stops the whole acceptance, and the exception also
            // undoes the units already handled when the transaction was begun here.
            if (units->FieldByName("STATUSID").AsInteger() != kIdle)
                throw Exception(QStringLiteral("HU ") + huNo + QStringLiteral(" is not in IDLE status."));

            lines->Close();
            // These rows are read without a lock of their own, which is why the update below tests
            // the status again.
            lines->SetSQL(QStringLiteral("Select l.HULINEID, l.ITEMID, l.UNITQTY, l.STATUSID From HULINE l "
                                         "Where l.HUID = :HUID Order by l.HULINEID"));
            lines->ParamByName("HUID").SetAsInteger(huId);
            lines->Execute();
            QList<TDeliveryLine> huLines;
            while (!lines->Eof()) {
                TDeliveryLine l;
                l.lineId = lines->FieldByName("HULINEID").AsInteger();
                l.itemId = lines->FieldByName("ITEMID").AsInteger();
                l.qty = lines->FieldByName("UNITQTY").AsInteger();
                l.statusNull = lines->FieldByName("STATUSID").IsNull();
                l.statusId = lines->FieldByName("STATUSID").AsInteger();
                huLines.append(l);
                lines->Next();
            }
            lines->Close();
            // All lines of the unit are checked before the first is changed. Available lines are
            // allowed because they need no release; a null status is not.
            for (const TDeliveryLine &l : huLines)
                if (l.statusNull || (l.statusId != kStaged && l.statusId != kAvailable))
                    throw Exception(QStringLiteral("HU ") + huNo
                                    + QStringLiteral(" contains stock that is not in STAGED or AVAILABLE status."));

            for (const TDeliveryLine &l : huLines) {
                // An available line is left as it is and gets no stock adjustment, so its quantity
                // is not booked by this acceptance.
                if (l.statusId != kStaged)
                    continue;
                // Only a line still staged is released, and released once.
                query.Close();
                query.SetSQL(QStringLiteral("Update HULINE Set STATUSID = :STATUSID Where HULINEID = :HULINEID "
                                            "and STATUSID = 1062"));
                query.ParamByName("STATUSID").SetAsInteger(held ? kOnHold : kAvailable);
                query.ParamByName("HULINEID").SetAsInteger(l.lineId);
                query.Execute();
                // Moved or released by someone else since it was read: the acceptance
                // cannot vouch for the delivery's stock.
                if (query.RowsAffected() != 1)
                    throw Exception(QStringLiteral("HU ") + huNo
                                    + QStringLiteral(" changed while the delivery was being accepted."));
                // Held stock only changes status from 1062 to 1063; no receipt adjustment is
                // written for it here.
                if (held)
                    continue;
                lines->Close();
                // Books the full line quantity under the receipt reason: a staged line of 24 gives
                // an adjustment of 24. The location and notes come from the unit's row, which is
                // still open in units. The writer may reuse lines because huLines holds its own
                // copies.
                TCStockAdjustments(FCore, *lines)
                    .Write({.TranUID = FCore.User().FUID,
                            .ReasonID = kReceiptReason,
                            .ItemID = l.itemId,
                            .UnitQty = l.qty,
                            .BuildingID = units->FieldByName("BUILDINGID").AsInteger(),
                            .AreaID = units->FieldByName("AREAID").AsInteger(),
                            .BinID = units->FieldByName("BINID").AsInteger(),
                            .PalletNo = TextOrNull(units->FieldByName("PALLETNO").AsString()),
                            .HUNo = huNo,
                            .HUID = huId,
                            .HULineID = l.lineId,
                            .Note1 = TextOrNull(units->FieldByName("NOTE1").AsString()),
                            .Note2 = TextOrNull(units->FieldByName("NOTE2").AsString()),
                            .Note3 = TextOrNull(units->FieldByName("NOTE3").AsString()),
                            .DeliveryID = deliveryId});
            }
            units->Next();
        }
        units->Close();

        // Comes after every unit has passed, so the header turns accepted only together with its
        // stock. EXPORTID is set to -1 only without a hold. "is distinct from" also matches a null
        // status, which a plain <> would miss.
        query.Close();
        query.SetSQL(QStringLiteral("Update DELIVERYHEADER Set ACCEPTDATE = :ACCEPTDATE, ACCEPTUID = :ACCEPTUID, "
                                    "STATUSID = 1042")
                     + (held ? QString() : QStringLiteral(", EXPORTID = -1"))
                     + QStringLiteral(" Where DELIVERYID = :DELIVERYID and STATUSID is distinct from 1042"));
        query.ParamByName("ACCEPTDATE").SetAsDateTime(now);
        query.ParamByName("ACCEPTUID").SetAsInteger(FCore.User().FUID);
        query.ParamByName("DELIVERYID").SetAsInteger(deliveryId);
        query.Execute();
        // No row changed means that the header already had the accepted status, so the stock
        // writes above must not stand.
        if (query.RowsAffected() != 1)
            throw Exception(AlreadyAcceptedText());

        // The order is unlinked from the delivery in either case; only with the user's consent
        // does the statement also contain STATUSID = 1021.
        if (linkedPO) {
            query.SetSQL(QStringLiteral("Update POHEADER Set DELIVERYID = NULL")
                         + (closePO ? QStringLiteral(", STATUSID = %1").arg(kPOClosed) : QString())
                         + QStringLiteral(" Where POID = :POID"));
            query.ParamByName("POID").SetAsInteger(lockedPOId);
            query.Execute();
        }
        // The ASN is only unlinked; its status is not touched.
        if (hasASN) {
            query.SetSQL(QStringLiteral("Update ASNHEADER Set DELIVERYID = NULL Where ASNID = :ASNID"));
            query.ParamByName("ASNID").SetAsInteger(asnId);
            query.Execute();
        }
        if (started)
            EndQueryTransaction(query, true);
        return true;
    } catch (const std::exception &e) {
        // In a caller's transaction the writes made so far are still pending, and the caller has
        // to roll them back. The error is raised again as an Exception carrying its text, so
        // callers meet one type whatever failed inside.
        if (started)
            RollbackQuietly(query);
        throw Exception(ExceptionText(e));
    }
}
