/*
 * Lists transfer instructions and their lines, and fills those lines by moving stock to another
 * item or by writing units off. Both ways first lock the instruction line, check the quantity
 * against what it still lacks, change the stock with its journal, and then add the units to the
 * line. Closing is a separate step: lines go from status 1904 to 1905, and a header goes to 1903
 * once it has lines and all of them are closed. The methods share one query object, and the locks
 * hold only as long as the caller's transaction.
 */
#include "inventory/transfers/uTransferInstructions.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "core/stock/uStockWrites.h"
#include "inventory/enquiry/uEnquiryConditions.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

const QString WriteOffType = QStringLiteral("ADJ-SAP");

// Shared by the instruction list and the open line list, so both statements must name
// TRANSFERHEADER th.
void AddInstructionConditions(TEnquiryConditions &w, const TInstructionFilter &filter)
{
    if (filter.From.isValid())
        w.Add(QStringLiteral("th.CREATEDATE >= :FROMDAY::date"), QStringLiteral("FROMDAY"), filter.From);
    // TODAY is bound to the filter's last day and not to the current date. Adding 1 and comparing
    // with "<" takes in that whole day: with 31 March, everything created before 1 April 00:00
    // matches.
    if (filter.To.isValid())
        w.Add(QStringLiteral("th.CREATEDATE < :TODAY::date + 1"), QStringLiteral("TODAY"), filter.To);
    w.Pattern(QStringLiteral("th.INSTRUCTIONNO"), QStringLiteral("INSTRUCTIONNO"), filter.InstructionNo.toUpper());
    // A blank type and the entry "[all]" both mean no condition; any other text must match the
    // stored type exactly.
    if (const QString type = filter.Type.trimmed(); !type.isEmpty() && type != QStringLiteral("[all]"))
        w.Add(QStringLiteral("th.TRANSFERTYPE = :TRANSFERTYPE"), QStringLiteral("TRANSFERTYPE"), type);
}

} // namespace

// Keeps references to both objects, so they have to outlive this one.
TCTransferInstructions::TCTransferInstructions(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

const QList<std::pair<QString, QString>> &TCTransferInstructions::InstructionColumns()
{
    // The names must match the select in Instructions, which also returns STATUSID for code that
    // needs the status itself and not its description.
    static const QList<std::pair<QString, QString>> columns = {
        {QStringLiteral("TRANSFERID"), QStringLiteral("ID")},
        {QStringLiteral("INSTRUCTIONNO"), QStringLiteral("Instruction")},
        {QStringLiteral("TRANSFERTYPE"), QStringLiteral("Type")},
        {QStringLiteral("SOURCE"), QStringLiteral("Source")},
        {QStringLiteral("CREATEDATE"), QStringLiteral("Created")},
        {QStringLiteral("STATUSDESC"), QStringLiteral("Status")},
        {QStringLiteral("EXPORTID"), QStringLiteral("Export ID")},
    };
    return columns;
}

const QList<std::pair<QString, QString>> &TCTransferInstructions::LineColumns()
{
    // Fits the rows that Lines returns. A field added here must also be added to
    // InstructionLineSelect.
    static const QList<std::pair<QString, QString>> columns = {
        {QStringLiteral("TRANSFERLINEID"), QStringLiteral("ID")},
        {QStringLiteral("LINENO"), QStringLiteral("Line no")},
        {QStringLiteral("CUSTOMERDESC"), QStringLiteral("Customer")},
        {QStringLiteral("STYLENO"), QStringLiteral("Style")},
        {QStringLiteral("STYLEDESC"), QStringLiteral("Style description")},
        {QStringLiteral("COLOURDESC"), QStringLiteral("Colour")},
        {QStringLiteral("SIZEDESC"), QStringLiteral("Size")},
        {QStringLiteral("SKUNO"), QStringLiteral("SKU")},
        {QStringLiteral("ITEMATTVALUE1"), QStringLiteral("ItemAttValue1")},
        {QStringLiteral("ITEMATTVALUE2"), QStringLiteral("ItemAttValue2")},
        {QStringLiteral("ITEMATTVALUE3"), QStringLiteral("ItemAttValue3")},
        {QStringLiteral("DESTCUSTOMERDESC"), QStringLiteral("Dest Customer")},
        {QStringLiteral("UNITQTY"), QStringLiteral("Instruction Qty")},
        {QStringLiteral("TRANSFEREDQTY"), QStringLiteral("Transfered Qty")},
        {QStringLiteral("STATUSDESC"), QStringLiteral("Status")},
    };
    return columns;
}

const QList<std::pair<QString, QString>> &TCTransferInstructions::OpenLineColumns()
{
    // Open lines come from many instructions at once, so the header's number, type, source and
    // date stand beside each line. The rows come from the same select as those of LineColumns.
    static const QList<std::pair<QString, QString>> columns = {
        {QStringLiteral("INSTRUCTIONNO"), QStringLiteral("Instruction")},
        {QStringLiteral("TRANSFERTYPE"), QStringLiteral("Type")},
        {QStringLiteral("SOURCE"), QStringLiteral("Source")},
        {QStringLiteral("CREATEDATE"), QStringLiteral("Created")},
        {QStringLiteral("LINENO"), QStringLiteral("Line no")},
        {QStringLiteral("CUSTOMERDESC"), QStringLiteral("Customer")},
        {QStringLiteral("STYLENO"), QStringLiteral("Style")},
        {QStringLiteral("STYLEDESC"), QStringLiteral("Style description")},
        {QStringLiteral("COLOURDESC"), QStringLiteral("Colour")},
        {QStringLiteral("SIZEDESC"), QStringLiteral("Size")},
        {QStringLiteral("SKUNO"), QStringLiteral("SKU")},
        {QStringLiteral("DESTCUSTOMERDESC"), QStringLiteral("Dest Customer")},
        {QStringLiteral("UNITQTY"), QStringLiteral("Instruction Qty")},
        {QStringLiteral("TRANSFEREDQTY"), QStringLiteral("Transfered Qty")},
        {QStringLiteral("STATUSDESC"), QStringLiteral("Status")},
    };
    return columns;
}

TTransferStatement TCTransferInstructions::Instructions(const TInstructionFilter &filter) const
{
    TEnquiryConditions w;
    AddInstructionConditions(w, filter);
    // The header's status runs through 1901 for new, 1902 for work in progress and 1903 for
    // closed; stNewWIP takes in the first two, and stAny adds no condition.
    switch (filter.Status) {
    case TInstructionFilter::stAny:
        break;
    case TInstructionFilter::stNew:
        w.Add(QStringLiteral("th.STATUSID = 1901"));
        break;
    case TInstructionFilter::stNewWIP:
        w.Add(QStringLiteral("th.STATUSID in (1901, 1902)"));
        break;
    case TInstructionFilter::stWIP:
        w.Add(QStringLiteral("th.STATUSID = 1902"));
        break;
    case TInstructionFilter::stClosed:
        w.Add(QStringLiteral("th.STATUSID = 1903"));
        break;
    }
    TTransferStatement s;
    s.SQL = QStringLiteral("select th.TRANSFERID, th.INSTRUCTIONNO, th.TRANSFERTYPE, th.SOURCE, th.CREATEDATE,"
                           " s.STATUSDESC, th.EXPORTID, th.STATUSID from TRANSFERHEADER th"
                           " left join STATUS s on s.STATUSID = th.STATUSID")
            + w.Where() + OrderByClause(filter.Sort, QStringLiteral("th.TRANSFERID"));
    s.Params = w.Params();
    return s;
}

namespace {

// The line's product and both customers; ItemAttValue columns stay empty: a line names
// no item, only a product and a customer.
const QString InstructionLineSelect = QStringLiteral(
    "select tl.TRANSFERLINEID, tl.TRANSFERID, tl.LINENO, cu.CUSTOMERDESC, p.STYLENO, p.STYLEDESC, p.COLOURDESC,"
    " p.SIZEDESC, p.SKUNO, null::numeric as ITEMATTVALUE1, null::numeric as ITEMATTVALUE2,"
    " null::numeric as ITEMATTVALUE3, dc.CUSTOMERDESC as DESTCUSTOMERDESC, tl.UNITQTY, tl.TRANSFEREDQTY,"
    " s.STATUSDESC, tl.STATUSID, tl.CUSTOMERID, tl.DESTCUSTOMERID, tl.PRODUCTID, cu.CLIENTID,"
    " cl.CLIENTNAME, dc.CLIENTID as DESTCLIENTID, th.INSTRUCTIONNO, th.TRANSFERTYPE, th.SOURCE, th.CREATEDATE"
    " from TRANSFERLINE tl join TRANSFERHEADER th on th.TRANSFERID = tl.TRANSFERID"
    " join CUSTOMERS cu on cu.CUSTOMERID = tl.CUSTOMERID left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID"
    " join CUSTOMERS dc on dc.CUSTOMERID = tl.DESTCUSTOMERID"
    " join PRODUCTMASTER p on p.PRODUCTID = tl.PRODUCTID left join STATUS s on s.STATUSID = tl.STATUSID");

} // namespace

// Returns the lines of one instruction in whatever status they are. Both customers and the product
// are inner joins, so a line has to refer to existing ones to be listed.
TTransferStatement TCTransferInstructions::Lines(int transferID, const QString &sort) const
{
    TTransferStatement s;
    s.SQL = InstructionLineSelect + QStringLiteral(" where tl.TRANSFERID = :TRANSFERID::int")
            + OrderByClause(sort, QStringLiteral("tl.TRANSFERLINEID"));
    s.Params = {{QStringLiteral("TRANSFERID"), transferID}};
    return s;
}

// Picks lines by their own status, 1904. The filter's Status is not applied here, as it concerns
// the header; dates, number and type are.
TTransferStatement TCTransferInstructions::OpenLines(const TInstructionFilter &filter) const
{
    TEnquiryConditions w;
    w.Add(QStringLiteral("tl.STATUSID = 1904"));
    AddInstructionConditions(w, filter);
    TTransferStatement s;
    s.SQL = InstructionLineSelect + w.Where() + OrderByClause(filter.Sort, QStringLiteral("th.TRANSFERID, tl.TRANSFERLINEID"));
    s.Params = w.Params();
    return s;
}

// Returns false and leaves the passed line untouched when the id does not exist. The query is
// closed on both ways out, because the callers go on to use it for their next statement.
bool TCTransferInstructions::ReadLine(int transferLineID, TTransferLineInfo &line)
{
    RunSQL(FQuery,
           QStringLiteral("select tl.TRANSFERLINEID, tl.TRANSFERID, tl.CUSTOMERID, tl.DESTCUSTOMERID, tl.PRODUCTID,"
                          " tl.UNITQTY, tl.TRANSFEREDQTY, tl.STATUSID, th.TRANSFERTYPE from TRANSFERLINE tl"
                          " join TRANSFERHEADER th on th.TRANSFERID = tl.TRANSFERID"
                          " where tl.TRANSFERLINEID = :ID::int"),
           {{QStringLiteral("ID"), transferLineID}});
    if (FQuery.Eof()) {
        FQuery.Close();
        return false;
    }
    line.TransferLineID = FQuery.FieldByName("TRANSFERLINEID").AsInteger();
    line.TransferID = FQuery.FieldByName("TRANSFERID").AsInteger();
    line.CustomerID = FQuery.FieldByName("CUSTOMERID").AsInteger();
    line.DestCustomerID = FQuery.FieldByName("DESTCUSTOMERID").AsInteger();
    line.ProductID = FQuery.FieldByName("PRODUCTID").AsInteger();
    line.UnitQty = FQuery.FieldByName("UNITQTY").AsInteger();
    line.TransferedQty = FQuery.FieldByName("TRANSFEREDQTY").AsInteger();
    line.StatusID = FQuery.FieldByName("STATUSID").AsInteger();
    line.TransferType = FQuery.FieldByName("TRANSFERTYPE").AsString();
    FQuery.Close();
    return true;
}

// For a line of 10, 9 units done returns false, while 10 or 12 closes it. A missing line also
// returns false. True speaks of the line only: whether the instruction was completed as well is
// not passed on.
bool TCTransferInstructions::CloseLineIfTransferred(int transferLineID, TCompletion rule)
{
    TTransferLineInfo line;
    // A line done beyond its quantity is closed too; it would otherwise stay open for ever.
    if (!ReadLine(transferLineID, line) || line.TransferedQty < line.UnitQty)
        return false;
    RunSQL(FQuery, QStringLiteral("update TRANSFERLINE set STATUSID = 1905 where TRANSFERLINEID = :ID::int"),
           {{QStringLiteral("ID"), transferLineID}});
    // Has to follow the update above, because completion looks for lines that are not 1905 and
    // would otherwise still find this one.
    Complete(line.TransferID, rule);
    return true;
}

// Closes the line whatever quantity it has reached and leaves the header alone, so the caller must
// call Complete if this may have been the last open line.
void TCTransferInstructions::CloseLineShort(int transferLineID)
{
    RunSQL(FQuery, QStringLiteral("update TRANSFERLINE set STATUSID = 1905 where TRANSFERLINEID = :ID::int"),
           {{QStringLiteral("ID"), transferLineID}});
}

// Sets every line of the instruction to 1905, including those already there. The header keeps its
// status until one of the completion methods runs.
void TCTransferInstructions::CloseInstructionLines(int transferID)
{
    RunSQL(FQuery, QStringLiteral("update TRANSFERLINE set STATUSID = 1905 where TRANSFERID = :ID::int"),
           {{QStringLiteral("ID"), transferID}});
}

// The check and the change are one statement, so no separate read is needed. An instruction
// without lines stays as it is, because "no open lines" alone would be true for it too.
bool TCTransferInstructions::CompleteInstructionIfLinesClosed(int transferID)
{
    RunSQL(FQuery,
           QStringLiteral("update TRANSFERHEADER th set STATUSID = 1903 where th.TRANSFERID = :ID::int"
                          " and exists (select 1 from TRANSFERLINE where TRANSFERID = th.TRANSFERID)"
                          " and not exists (select 1 from TRANSFERLINE where TRANSFERID = th.TRANSFERID"
                          " and STATUSID <> 1905)"),
           {{QStringLiteral("ID"), transferID}});
    // One row means that the header was set to 1903, even if it had that status before; 0 means
    // that a line is still open, there are no lines, or the id is unknown.
    return FQuery.RowsAffected() == 1;
}

// Completes under the same conditions as CompleteInstructionIfLinesClosed and also decides
// EXPORTID. The adjustment with the highest TRANID counts: if a transfer (402) has TRANID 50 and a
// write-off (401) has 60, EXPORTID stays; the other way round it becomes -1. A line without
// adjustments sorts first, its missing reason is read as 0, and so the result is -1.
bool TCTransferInstructions::CompleteInstructionForExport(int transferID)
{
    // The mark follows the instruction's last adjustment: a write-off is not reported back.
    RunSQL(FQuery,
           QStringLiteral(
               "update TRANSFERHEADER th set STATUSID = 1903, EXPORTID = case when coalesce((select sa.REASONID"
               " from TRANSFERLINE tl left join STOCKADJUSTMENTS sa on sa.TRANSFERLINEID = tl.TRANSFERLINEID"
               " where tl.TRANSFERID = th.TRANSFERID order by sa.TRANID desc nulls first limit 1), 0) = 401"
               " then th.EXPORTID else -1 end"
               " where th.TRANSFERID = :ID::int"
               " and exists (select 1 from TRANSFERLINE where TRANSFERID = th.TRANSFERID)"
               " and not exists (select 1 from TRANSFERLINE where TRANSFERID = th.TRANSFERID and STATUSID <> 1905)"),
           {{QStringLiteral("ID"), transferID}});
    return FQuery.RowsAffected() == 1;
}

bool TCTransferInstructions::Complete(int transferID, TCompletion rule)
{
    // Only cmExport touches EXPORTID; any other rule just closes the header.
    return rule == cmExport ? CompleteInstructionForExport(transferID) : CompleteInstructionIfLinesClosed(transferID);
}

// Words the refusal in Transfer: planned is the total over all selected rows and not one row's
// units.
QString TCTransferInstructions::TooManyUnitsMessage(int planned, int remaining)
{
    return QStringLiteral("Your selection would transfer ") + FormatThousands(qint64(planned))
           + QStringLiteral(" unit(s), but the instruction line only lacks ") + FormatThousands(qint64(remaining))
           + QStringLiteral(" unit(s).");
}

// This limit is the stock line's content; WriteOffTooManyMessage covers the limit set by the
// instruction line.
QString TCTransferInstructions::WriteOffTooLargeMessage(int qty, int lineQty)
{
    return QStringLiteral("You cannot adjust down ") + FormatThousands(qint64(qty))
           + QStringLiteral(" unit(s): the selected stock line holds only ") + FormatThousands(qint64(lineQty))
           + QStringLiteral(" unit(s).");
}

QString TCTransferInstructions::WriteOffTooManyMessage(int qty, int remaining)
{
    return QStringLiteral("You cannot adjust down ") + FormatThousands(qint64(qty))
           + QStringLiteral(" unit(s): the instruction line only lacks ") + FormatThousands(qint64(remaining))
           + QStringLiteral(" unit(s).");
}

// Must run inside a transaction, as the row lock ends with it. Locking and reading are two
// statements on purpose: the first waits for another station to finish, and the second then reads
// the figures which that station left behind. A line that does not exist locks nothing and raises
// the same message as a closed one.
TTransferLineInfo TCTransferInstructions::LockOpenLine(int transferLineID)
{
    RunSQL(FQuery, QStringLiteral("select 1 from TRANSFERLINE where TRANSFERLINEID = :ID::int for update"),
           {{QStringLiteral("ID"), transferLineID}});
    FQuery.Close();
    TTransferLineInfo line;
    if (!ReadLine(transferLineID, line) || line.StatusID != OpenLineStatus)
        throw Exception(QStringLiteral("The transfer instruction line has been closed by another user or process."));
    return line;
}

// Adds within the statement and does not write back a total read earlier. It checks neither limit
// nor status, so callers need LockOpenLine and the comparison with Remaining() first.
void TCTransferInstructions::AddTransfered(int transferLineID, int qty)
{
    RunSQL(FQuery,
           QStringLiteral("update TRANSFERLINE set TRANSFEREDQTY = TRANSFEREDQTY + :QTY::int"
                          " where TRANSFERLINEID = :ID::int"),
           {{QStringLiteral("QTY"), qty}, {QStringLiteral("ID"), transferLineID}});
}

int TCTransferInstructions::Transfer(int transferLineID, const std::vector<TTransferRow> &rows,
                                     const TTransferTarget &target, int partQty)
{
    // The line is locked first, so two workstations cannot both fill what it lacks.
    const TTransferLineInfo line = LockOpenLine(transferLineID);
    // Refused as a whole before any stock is touched. If the line lacks 10, rows of 8 and 6 plan
    // 14 and are rejected; with partQty 5 they plan 5 + 5 = 10 and pass.
    const int planned = TCStockTransfer::PlannedUnits(rows, target, partQty);
    if (planned > line.Remaining())
        throw Exception(TooManyUnitsMessage(planned, line.Remaining()));
    // Books the units really moved, which can be fewer than planned. The TCStockTransfer object is
    // temporary and its list of HUs goes with it, so a caller who wants to merge afterwards has to
    // take the HUs from the rows.
    const int moved = TCStockTransfer(FCore, FQuery).Transfer(rows, target, partQty, transferLineID);
    AddTransfered(transferLineID, moved);
    return moved;
}

// Takes units out of stock on behalf of an instruction line. The request is first judged against
// the row as the user saw it and then against the locked stock, so all checks are over before the
// first change is written.
void TCTransferInstructions::WriteOff(int transferLineID, const TTransferRow &row, int qty, TPgQuery &query2)
{
    // Judged under the line's lock, as a transfer is: a second station sees the first's units.
    const TTransferLineInfo line = LockOpenLine(transferLineID);
    if (qty <= 0)
        throw Exception(QStringLiteral("You need to specify the amount of units to be adjusted down."));
    if (qty > row.UnitQty)
        throw Exception(WriteOffTooLargeMessage(qty, row.UnitQty));
    if (qty > line.Remaining())
        throw Exception(WriteOffTooManyMessage(qty, line.Remaining()));
    // Locks the HU line and its header together, so neither the units nor the HU's status can
    // change between the checks below and the update or delete.
    RunSQL(FQuery,
           QStringLiteral("select hl.UNITQTY, hl.STATUSID, hl.ITEMID, h.STATUSID as HUSTATUSID from HULINE hl"
                          " join HUHEADER h on h.HUID = hl.HUID where hl.HULINEID = :ID::int"
                          " for update of hl, h"),
           {{QStringLiteral("ID"), row.HULineID}});
    if (FQuery.Eof())
        throw Exception(QStringLiteral("HU contents changed by another user or process."));
    const int lineQty = FQuery.FieldByName("UNITQTY").AsInteger();
    const int lineStatus = FQuery.FieldByName("STATUSID").AsInteger();
    const int itemID = FQuery.FieldByName("ITEMID").AsInteger();
    const int huStatus = FQuery.FieldByName("HUSTATUSID").AsInteger();
    FQuery.Close();
    // Any difference is refused, even if the line has grown and would still cover qty. Past this
    // point lineQty equals row.UnitQty, so the earlier check of qty against the row holds for the
    // stored line too.
    if (lineQty != row.UnitQty || itemID != row.ItemID)
        throw Exception(QStringLiteral("HU quantity changed by another user or process"));
    if (huStatus != IdleHUStatus)
        throw Exception(QStringLiteral("This HU is not in IDLE status any more, please complete the current movement "
                                       "or count action before making adjustments to this HU"));
    if (lineStatus != TCStockTransfer::AvailableStatus)
        throw Exception(QStringLiteral("Stock needs to be in available status in order to write-off"));
    // A line emptied completely is removed and not left with 0 units: writing off 10 of 10 deletes
    // it, 4 of 10 leaves 6.
    if (qty == lineQty)
        RunSQL(FQuery, QStringLiteral("delete from HULINE where HULINEID = :ID::int"),
               {{QStringLiteral("ID"), row.HULineID}});
    else
        RunSQL(FQuery, QStringLiteral("update HULINE set UNITQTY = UNITQTY - :QTY::int where HULINEID = :ID::int"),
               {{QStringLiteral("QTY"), qty}, {QStringLiteral("ID"), row.HULineID}});
    // A single negative entry, unlike the pair written by a transfer, because the units leave
    // stock. Reason 401 is the one that CompleteInstructionForExport looks for, so the two must
    // stay the same. The entry is written before the HU is handed over for archiving.
    TCStockAdjustments(FCore, FQuery)
        .WriteAtHU({.TranUID = FCore.User().FUID, .ReasonID = 401, .ItemID = itemID, .UnitQty = -qty,
                    .HULineID = row.HULineID, .TransferLineID = transferLineID},
                   row.HUID, {.BlankHUNoAsNull = true, .DeliveryOfHU = true});
    // Called after partial write-offs as well; query2 is a second query object, passed through for
    // this call alone.
    FCore.ArchiveEmptyHU(FQuery, query2, row.HUID, WriteOffReason);
    // Units written off count towards the line like transferred ones: with 7 moved and 3 written
    // off, a line of 10 is full and CloseLineIfTransferred will close it.
    AddTransfered(transferLineID, qty);
}
