// Acceptance of a started delivery from the delivery list.
#include "receiving/receipt/uDeliveryAcceptance.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <memory>

namespace delivery_acceptance_detail {

constexpr int kWIP = 1041;
constexpr int kAccepted = 1042;
constexpr int kPOOpen = 1020;
constexpr int kPOClosed = 1021;
constexpr int kASNClosed = 1023;
constexpr int kIdleHU = 1053;
constexpr int kStagedLine = 1062;
constexpr int kHeldLine = 1063;
constexpr int kAvailableLine = 1070;
constexpr int kReleaseReason = 100;

// Release asks FunctionExists for this exact signature. Its five types follow the arguments that
// ReleaseOnServer passes: delivery, PO, ASN, close flag and user. A change to that call needs the
// same change here.
const QString kServerFunction = QStringLiteral("func_accept_delivery(int,int,int,bool,int)");

// One wording for the three places that can find the delivery taken: the early check, the status
// read under the lock and the guarded header update.
QString AlreadyAccepted()
{
    return QStringLiteral("The delivery is already accepted.");
}

QString NotFullyStaged()
{
    return QStringLiteral("The delivery is not yet fully staged.");
}

// A function-local static is built on the first call, so an installer that runs during static
// initialisation still finds a constructed pointer. The reference lets SetReceivingAllocation swap
// its content in place.
std::shared_ptr<IReceivingAllocation> &InstalledAllocation()
{
    static std::shared_ptr<IReceivingAllocation> allocation;
    return allocation;
}

// One HULINE row copied out of the result, so that the query that read it can be used again for
// the writes. Staged marks a line the release must move on and Other a line that stops it; for a
// line already available both are false.
struct TAcceptLine
{
    int LineID = 0;
    int ItemID = 0;
    int Qty = 0;
    bool Staged = false;
    bool Other = false;
};

} // namespace delivery_acceptance_detail

namespace dacc = delivery_acceptance_detail;

// The swap leaves the previous pointer in the by-value parameter, which is then returned. The
// caller takes over that share of the ownership and can install it again later.
std::shared_ptr<IReceivingAllocation> SetReceivingAllocation(std::shared_ptr<IReceivingAllocation> allocation)
{
    std::swap(dacc::InstalledAllocation(), allocation);
    return allocation;
}

// The raw pointer carries no ownership and is valid only while the object stays alive, so fetch it
// for each use instead of keeping it. It is null when nothing is installed.
IReceivingAllocation *ReceivingAllocation()
{
    return dacc::InstalledAllocation().get();
}

TCDeliveryAcceptance::TCDeliveryAcceptance(TCore &core, TPgQuery &query) : FCore(core), FQuery(query)
{
}

// Reads without a lock, so the result is a snapshot for early refusals and for choosing the
// questions; ReleaseOnClient reads the status again under a row lock. It closes whatever was open
// on FQuery, so a caller must have finished with its own result first.
TCDeliveryAcceptance::TDeliveryHead TCDeliveryAcceptance::ReadHead(int deliveryId)
{
    TDeliveryHead head;
    TPgQuery &q = FQuery;
    q.Close();
    // The left join keeps a delivery without a purchase order in the result, so it still counts as
    // found.
    q.SetSQL(QStringLiteral("Select d.STATUSID, d.POID, d.ASNID, d.AUTOROUTEID, p.AUTOALLOCATE From DELIVERYHEADER d "
                            "left join POHEADER p on p.POID = d.POID Where d.DELIVERYID = :DELIVERYID"));
    q.ParamByName("DELIVERYID").SetAsInteger(deliveryId);
    q.Execute();
    if (!q.Eof()) {
        head.Found = true;
        head.StatusID = q.FieldByName("STATUSID").AsInteger();
        head.POID = q.FieldByName("POID").AsInteger();
        head.ASNID = q.FieldByName("ASNID").IsNull() ? 0 : q.FieldByName("ASNID").AsInteger();
        head.AutoRouteID = q.FieldByName("AUTOROUTEID").IsNull() ? 0 : q.FieldByName("AUTOROUTEID").AsInteger();
        head.AutoAllocate = q.FieldByName("AUTOALLOCATE").AsInteger() == 1;
    }
    q.Close();
    return head;
}

// Goes from plain refusals to questions, so the final confirmation is asked only for a delivery
// that has passed the rest. Accept calls this before it opens its transaction, so these dialogs do
// not keep one waiting.
bool TCDeliveryAcceptance::Checks(int deliveryId, const TDeliveryHead &head)
{
    TPgQuery &q = FQuery;
    if (!head.Found) {
        ShowError(QStringLiteral("The delivery does not exist."));
        return false;
    }
    if (head.StatusID == dacc::kAccepted) {
        ShowError(dacc::AlreadyAccepted());
        return false;
    }

    // The delivery's own journal: an earlier delivery of the order says nothing about it.
    q.SetSQL(QStringLiteral("Select coalesce(sum(RECEIVEDQTY), 0) as RECEIVED, coalesce(sum(STAGEDQTY), 0) as STAGED "
                            "From DELIVERYLINE Where DELIVERYID = :DELIVERYID"));
    q.ParamByName("DELIVERYID").SetAsInteger(deliveryId);
    q.Execute();
    // A sum without Group by returns one row even for a delivery with no lines, and coalesce makes
    // it 0, so no Eof test is needed.
    const qint64 received = q.FieldByName("RECEIVED").AsInteger();
    const qint64 staged = q.FieldByName("STAGED").AsInteger();
    q.Close();
    if (received == 0) {
        ShowInformation(QStringLiteral("Nothing has been received against this delivery - cancel the delivery instead."));
        return false;
    }
    // Totals are compared here, not lines: received 10 and staged 8 is refused, 10 and 10 goes on.
    if (staged < received) {
        ShowError(dacc::NotFullyStaged());
        return false;
    }

    if (head.ASNID != 0) {
        // ANSWERS adds up the ANSWERID values this delivery has for the questions of the ASN's
        // risk code. Without a matching row it is 0, which is read as unanswered. A risk code of
        // blanks is trimmed to nothing and then no question is put.
        q.SetSQL(QStringLiteral("Select trim(coalesce(a.QCRISKCODE, '')) as RISKCODE, "
                                "(Select coalesce(sum(qc.ANSWERID), 0) From DELIVERYQC qc Where qc.DELIVERYID = :DELIVERYID "
                                "and qc.QUESTIONID in (Select m.QUESTIONID From QCRISKMATRIX m "
                                "Where m.RISKCODE = a.QCRISKCODE)) as ANSWERS "
                                "From ASNHEADER a Where a.ASNID = :ASNID"));
        q.ParamByName("DELIVERYID").SetAsInteger(deliveryId);
        q.ParamByName("ASNID").SetAsInteger(head.ASNID);
        q.Execute();
        const bool unanswered = !q.Eof() && !q.FieldByName("RISKCODE").AsString().isEmpty()
                                && q.FieldByName("ANSWERS").AsInteger() == 0;
        q.Close();
        if (unanswered
            && !Confirm(QStringLiteral("No QC questions have been answered for this delivery/ASN.\r\n"
                                       "Are you sure you want to accept this delivery?")))
            return false;
    }

    if (FCore.GetSystemKeyBool(q, QStringLiteral("PRODUCTMUSTHAVECUBE_ACCEPT")) && OnCheckWeights
        && !OnCheckWeights(deliveryId))
        return false;

    return Confirm(QStringLiteral("Are you sure you want to accept this delivery?"));
}

// Only collects answers; Release applies them. Both early returns hand back the defaults, which
// close neither document. Accept calls this with its transaction already open, so the answers must
// come before the release can write them.
TAcceptCloseChoices TCDeliveryAcceptance::AskClose(int deliveryId)
{
    TAcceptCloseChoices choices;
    TPgQuery &q = FQuery;
    const bool askFull = FCore.GetSystemKeyBool(q, QStringLiteral("DELACCEPT_ASKCLOSEPO"));
    const bool askPart = FCore.GetSystemKeyBool(q, QStringLiteral("DELACCEPT_ASKCLOSEPOPART"));
    if (!askFull && !askPart)
        return choices;
    const TDeliveryHead head = ReadHead(deliveryId);
    if (!head.Found || head.POID == 0)
        return choices;

    // Sums all lines of the order, whichever delivery they came with, and counts rejected stock as
    // processed: ordered 100, staged 95 and rejected 5 gives 100 = 100, fully received.
    q.SetSQL(QStringLiteral("Select coalesce(sum(ORDEREDQTY), 0) as ORDERED, "
                            "coalesce(sum(coalesce(STAGEDQTY, 0) + coalesce(REJECTEDQTY, 0)), 0) as PROCESSED "
                            "From INTAKELINE Where POID = :POID"));
    q.ParamByName("POID").SetAsInteger(head.POID);
    q.Execute();
    const bool full = q.FieldByName("ORDERED").AsInteger() == q.FieldByName("PROCESSED").AsInteger();
    q.Close();
    if (full)
        choices.ClosePO = Confirm(QStringLiteral("This purchase order is fully received.\r\n\r\nDo you want to close PO?"));
    else if (askPart)
        choices.ClosePO
            = Confirm(QStringLiteral("This purchase order is partially received.\r\n\r\nDo you want to close PO?"));

    // The ASN question comes up only after a yes to closing this PO, and only when no line of the
    // ASN belongs to another open PO. This PO is left out of the count because its own status has
    // not been changed yet.
    if (choices.ClosePO && head.ASNID != 0) {
        const int otherOpen = SelectInt(q,
                                        QStringLiteral("Select count(*) From INTAKELINE il join POHEADER p on p.POID = il.POID "
                                                       "Where il.ASNID = :ASNID and il.POID <> :POID and p.STATUSID = :OPEN"),
                                        {{QStringLiteral("ASNID"), head.ASNID},
                                         {QStringLiteral("POID"), head.POID},
                                         {QStringLiteral("OPEN"), dacc::kPOOpen}});
        if (otherOpen == 0)
            choices.CloseASN = Confirm(
                QStringLiteral("This ASN is fully received across all linked POs.\r\n\r\nDo you want to close the ASN?"));
    }
    return choices;
}

// Both routes work in the caller's transaction and raise on a refusal, so Accept can treat them
// alike. With the setting on but no such function in the database, the client route is taken.
void TCDeliveryAcceptance::Release(int deliveryId, const TAcceptCloseChoices &choices)
{
    if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("SERVERSIDE_ACCEPT_DELIVERY"))
        && FCore.FunctionExists(FQuery, dacc::kServerFunction))
        ReleaseOnServer(deliveryId, choices);
    else
        ReleaseOnClient(deliveryId, choices);
}

void TCDeliveryAcceptance::ReleaseOnServer(int deliveryId, const TAcceptCloseChoices &choices)
{
    const TDeliveryHead head = ReadHead(deliveryId);
    TPgQuery &q = FQuery;
    q.SetSQL(QStringLiteral("Select o_error_message from func_accept_delivery(:deliveryid, :poid, :asnid, :closepo, "
                            ":currentuid)"));
    q.ParamByName("deliveryid").SetAsInteger(deliveryId);
    q.ParamByName("poid").SetAsInteger(head.POID);
    q.ParamByName("asnid").SetAsInteger(head.ASNID);
    q.ParamByName("closepo").SetAsBoolean(choices.ClosePO);
    q.ParamByName("currentuid").SetAsInteger(FCore.User().FUID);
    q.Execute();
    const QString message = q.Eof() ? QString() : q.FieldByName("o_error_message").AsString();
    q.Close();
    // A refusal arrives as text in a normal result row. It has to become an exception here, or
    // Accept would go on towards its commit.
    if (!message.trimmed().isEmpty())
        throw Exception(message);
}

// Keeps a fixed order: test the intake lines, lock the header, stamp the hold, release each HU,
// set the accepted status, then detach the PO and ASN. An exception can come after some HUs have
// been written, so the caller must roll back on one.
void TCDeliveryAcceptance::ReleaseOnClient(int deliveryId, const TAcceptCloseChoices &choices)
{
    TPgQuery &q = FQuery;
    const int uid = FCore.User().FUID;

    // A single short line is enough to stop the release. Two lines with 10 received each and 12
    // and 8 staged add up to 20 against 20, but the second has 8 < 10 and is counted.
    if (SelectInt(q,
                  QStringLiteral("Select count(*) From INTAKELINE Where DELIVERYID = :DELIVERYID "
                                 "and coalesce(STAGEDQTY, 0) < coalesce(RECEIVEDQTY, 0)"),
                  {{QStringLiteral("DELIVERYID"), deliveryId}})
        > 0)
        throw Exception(dacc::NotFullyStaged());

    // A second acceptance of the same delivery waits on this lock, then finds it accepted.
    q.SetSQL(QStringLiteral("Select STATUSID, HOLDFORQC, POID, ASNID From DELIVERYHEADER Where DELIVERYID = :DELIVERYID "
                            "For Update"));
    q.ParamByName("DELIVERYID").SetAsInteger(deliveryId);
    q.Execute();
    if (q.Eof())
        throw Exception(QStringLiteral("The delivery does not exist."));
    if (q.FieldByName("STATUSID").AsInteger() != dacc::kWIP) {
        q.Close();
        throw Exception(dacc::AlreadyAccepted());
    }
    // The steps below use these values from the locked row, not those of an earlier ReadHead. They
    // are copied out because q is closed here and used again for the updates.
    const bool held = q.FieldByName("HOLDFORQC").AsInteger() == 1;
    const bool hasPO = !q.FieldByName("POID").IsNull();
    const int poId = q.FieldByName("POID").AsInteger();
    const bool hasASN = !q.FieldByName("ASNID").IsNull();
    const int asnId = q.FieldByName("ASNID").AsInteger();
    q.Close();

    if (held)
        RunSQL(q, QStringLiteral("Update DELIVERYHEADER Set HOLDFORQCDATE = 'NOW', HOLDFORQCUID = :UID "
                                 "Where DELIVERYID = :DELIVERYID"),
               {{QStringLiteral("UID"), uid}, {QStringLiteral("DELIVERYID"), deliveryId}});
    else
        RunSQL(q, QStringLiteral("Update DELIVERYHEADER Set HOLDFORQCDATE = NULL, HOLDFORQCUID = NULL "
                                 "Where DELIVERYID = :DELIVERYID"),
               {{QStringLiteral("DELIVERYID"), deliveryId}});

    // Two more queries are needed because units stays open as the outer cursor while lines reads,
    // updates and writes stock for the current HU.
    std::unique_ptr<TPgQuery> units(CloneQuery(q));
    std::unique_ptr<TPgQuery> lines(CloneQuery(q));
    // PostgreSQL refuses For Update on the nullable side of an outer join, so the lock names h
    // alone. The left joins keep an HU without a bin in the list; dropping it would skip its
    // status check and leave its stock unreleased.
    units->SetSQL(QStringLiteral("Select h.HUID, h.HUNO, h.PALLETNO, h.STATUSID, h.BINID, h.NOTE1, h.NOTE2, h.NOTE3, "
                                 "b.AREAID, a.BUILDINGID From HUHEADER h "
                                 "left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID "
                                 "Where h.DELIVERYID = :DELIVERYID Order by h.HUID For Update of h"));
    units->ParamByName("DELIVERYID").SetAsInteger(deliveryId);
    units->Execute();
    while (!units->Eof()) {
        const int huId = units->FieldByName("HUID").AsInteger();
        const QString huNo = units->FieldByName("HUNO").AsString();
        if (units->FieldByName("STATUSID").AsInteger() != dacc::kIdleHU)
            throw Exception(QStringLiteral("HU ") + huNo + QStringLiteral(" is not in an IDLE status."));

        lines->SetSQL(QStringLiteral("Select HULINEID, ITEMID, UNITQTY, STATUSID From HULINE Where HUID = :HUID "
                                     "Order by HULINEID"));
        lines->ParamByName("HUID").SetAsInteger(huId);
        lines->Execute();
        // Collected first because lines is used again below for the updates and the stock writes.
        QList<dacc::TAcceptLine> huLines;
        while (!lines->Eof()) {
            dacc::TAcceptLine l;
            l.LineID = lines->FieldByName("HULINEID").AsInteger();
            l.ItemID = lines->FieldByName("ITEMID").AsInteger();
            l.Qty = lines->FieldByName("UNITQTY").AsInteger();
            const bool noStatus = lines->FieldByName("STATUSID").IsNull();
            const int status = lines->FieldByName("STATUSID").AsInteger();
            l.Staged = !noStatus && status == dacc::kStagedLine;
            // A null status is tested on its own, so it counts as Other whatever number it would
            // read as.
            l.Other = noStatus || (status != dacc::kStagedLine && status != dacc::kAvailableLine);
            huLines.append(l);
            lines->Next();
        }
        lines->Close();
        // The whole HU is examined before its first line is changed. Available lines pass here and
        // are skipped below, so they get no further stock record.
        for (const dacc::TAcceptLine &l : huLines)
            if (l.Other)
                throw Exception(QStringLiteral("HU ") + huNo
                                + QStringLiteral(" contains stock that is not in STAGED or AVAILABLE status."));

        for (const dacc::TAcceptLine &l : huLines) {
            if (!l.Staged)
                continue;
            RunSQL(*lines, QStringLiteral("Update HULINE Set STATUSID = :STATUSID Where HULINEID = :HULINEID"),
                   {{QStringLiteral("STATUSID"), held ? dacc::kHeldLine : dacc::kAvailableLine},
                    {QStringLiteral("HULINEID"), l.LineID}});
            // Held stock only changes its status; the stock record is written just for lines that
            // become available.
            if (held)
                continue;
            // Passes a null on as a null, so an HU without a bin is not recorded with 0 as its
            // place.
            auto id = [&](const char *name) {
                return units->FieldByName(name).IsNull() ? QVariant()
                                                         : QVariant(units->FieldByName(name).AsInteger());
            };
            TCStockAdjustments(FCore, *lines)
                .Write({.TranUID = uid,
                        .ReasonID = dacc::kReleaseReason,
                        .ItemID = l.ItemID,
                        .UnitQty = l.Qty,
                        .BuildingID = id("BUILDINGID"),
                        .AreaID = id("AREAID"),
                        .BinID = id("BINID"),
                        .PalletNo = TextOrNull(units->FieldByName("PALLETNO").AsString()),
                        .HUNo = TextOrNull(huNo),
                        .HUID = huId,
                        .HULineID = l.LineID,
                        .Note1 = TextOrNull(units->FieldByName("NOTE1").AsString()),
                        .Note2 = TextOrNull(units->FieldByName("NOTE2").AsString()),
                        .Note3 = TextOrNull(units->FieldByName("NOTE3").AsString()),
                        .DeliveryID = deliveryId});
        }
        units->Next();
    }
    units->Close();

    // The status is repeated in the Where clause, so the header can leave kWIP only once. Any
    // count other than one row raises, and the caller's rollback then undoes the stock changes
    // too. EXPORTID is left alone on a held delivery.
    RunSQL(q,
           QStringLiteral("Update DELIVERYHEADER Set ACCEPTDATE = 'NOW', ACCEPTUID = :UID, STATUSID = :ACCEPTED")
               + (held ? QString() : QStringLiteral(", EXPORTID = -1"))
               + QStringLiteral(" Where DELIVERYID = :DELIVERYID and STATUSID = :WIP"),
           {{QStringLiteral("UID"), uid},
            {QStringLiteral("ACCEPTED"), dacc::kAccepted},
            {QStringLiteral("DELIVERYID"), deliveryId},
            {QStringLiteral("WIP"), dacc::kWIP}});
    if (q.RowsAffected() != 1)
        throw Exception(dacc::AlreadyAccepted());

    // The link to this delivery is cleared whatever the operator chose; the closed status is added
    // only after a yes.
    if (hasPO)
        RunSQL(q,
               QStringLiteral("Update POHEADER Set DELIVERYID = NULL")
                   + (choices.ClosePO ? QStringLiteral(", STATUSID = %1").arg(dacc::kPOClosed) : QString())
                   + QStringLiteral(" Where POID = :POID"),
               {{QStringLiteral("POID"), poId}});
    if (hasASN)
        RunSQL(q,
               QStringLiteral("Update ASNHEADER Set DELIVERYID = NULL")
                   + (choices.CloseASN ? QStringLiteral(", STATUSID = %1").arg(dacc::kASNClosed) : QString())
                   + QStringLiteral(" Where ASNID = :ASNID"),
               {{QStringLiteral("ASNID"), asnId}});
}

// Text that is not a whole number is dropped, and when nothing is left no transaction is started.
void TCDeliveryAcceptance::MarkWaitingOrderLines(int taskId, const QStringList &orderLineIds)
{
    QList<int> ids;
    for (const QString &text : orderLineIds) {
        bool ok = false;
        const int id = text.trimmed().toInt(&ok);
        if (ok)
            ids.append(id);
    }
    if (ids.isEmpty())
        return;
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // With 2500 ids the loop runs at start 0, 1000 and 2000 and sends 1000, 1000 and 500 ids. One
    // commit covers all chunks, so the lines are pointed at the task together or not at all.
    for (qsizetype start = 0; start < ids.size(); start += kMarkChunk) {
        RunSQL(FQuery,
               QStringLiteral("Update ORDERLINE Set TASKID = :TASKID, TASKQTYAL = 0, TASKQTYPR = 0, TASKQTYPD = 0, "
                              "TASKFULLHU = 0, TASKFULLQTY = 0 Where ORDERLINEID = any(:IDS::int[])"),
               {{QStringLiteral("TASKID"), taskId},
                {QStringLiteral("IDS"), IdArrayText(ids.mid(start, kMarkChunk))}});
    }
    transaction.Commit();
}

// Runs after the acceptance is committed, so declining the type question leaves the delivery
// accepted and the order lines unmarked. Marking comes before AllocateOrders, which is given the
// task and the HUs but not the line ids; TASKID is what ties the lines to the task.
void TCDeliveryAcceptance::AllocateWaiting(const TAcceptRouting &routing)
{
    IReceivingAllocation *allocation = ReceivingAllocation();
    if (!allocation || !allocation->SelectAllocateType(Owner) || routing.OrderLineIDs.isEmpty())
        return;
    MarkWaitingOrderLines(routing.TaskID, routing.OrderLineIDs);
    allocation->AllocateOrders(Owner, routing.TaskID, routing.HUIDList);
}

// The result follows the commit, not the absence of errors: a failure in the later allocation or
// cross-dock is shown, yet the method still returns true. ReadHead and Checks run outside the try
// block, so their exceptions go to the caller.
bool TCDeliveryAcceptance::Accept(int deliveryId)
{
    const TDeliveryHead head = ReadHead(deliveryId);
    if (!Checks(deliveryId, head))
        return false;

    bool accepted = false;
    try {
        if (dmMain)
            dmMain->UpdateActivity(QStringLiteral("Accept delivery"));
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        const TAcceptCloseChoices choices = AskClose(deliveryId);
        Release(deliveryId, choices);

        TAcceptRouting routing;
        if (head.AutoRouteID == 0) {
            transaction.Commit();
            accepted = true;
            if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("DELACCEPT_WARNNOAUTOREOUTE")))
                ShowInformation(QStringLiteral("No Auto-Routing Performed for this Delivery."));
        } else {
            // The default routing has Committed false, so a delivery with an auto-route but no
            // installed screen is rolled back just like one whose routing was not committed.
            if (OnAutoRoute)
                routing = OnAutoRoute(deliveryId, head.AutoAllocate);
            if (!routing.Committed) {
                transaction.Rollback();
                return false;
            }
            transaction.Commit();
            accepted = true;
            // Must follow the commit, because MarkWaitingOrderLines starts a transaction of its
            // own on the same query.
            if (routing.OrdersToAllocate)
                AllocateWaiting(routing);
        }

        if (head.ASNID != 0 && OnCrossDock
            && FCore.GetSystemKeyBool(FQuery, QStringLiteral("DELACCEPT_XDOCKENABLED")))
            OnCrossDock(head.ASNID, deliveryId);
    } catch (const std::exception &e) {
        // Before the commit this undoes the release. After it the acceptance stands, and accepted
        // is already true.
        RollbackQuietly(FQuery);
        ShowException(e);
    }
    return accepted;
}
