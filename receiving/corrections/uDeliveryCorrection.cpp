/*
 * Corrects the quantity of an item in an HU, or removes a whole HU, and books the difference
 * against the intake line. Open reads the line and the HU's totals without locking; Correct gets
 * the quantity seen then and refuses if it has changed since. Correct and RemoveHU lock the rows,
 * find the intake line, book the correction and then change or delete the HULINE rows. The methods
 * share FQuery, so values are copied out before the next statement replaces its result. No
 * transaction is begun or committed here: the row locks last as long as the caller's.
 */
#include "receiving/corrections/uDeliveryCorrection.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "receiving/corrections/uReceiptCorrection.h"

#include <vector>

namespace deliverycorrection_detail {

// The last status whose change books all three columns.
constexpr int LastCorrectableStatus = 1062;

// The unit's place and delivery, shared by the reads below; the line and its unit are
// locked so that a concurrent correction waits and then sees the new quantity.
const QString PlaceColumns =
    QStringLiteral("h.HUNO, h.PALLETNO, h.DELIVERYID, bd.BUILDINGNO, a.AREANO, b.BINNO from HUHEADER h"
                   " join HULINE l on l.HUID = h.HUID left join BINS b on b.BINID = h.BINID"
                   " left join AREAS a on a.AREAID = b.AREAID left join BUILDINGS bd on bd.BUILDINGID = a.BUILDINGID");

// Reads the query's current record, so it must run before Next or Close. The select has to supply
// ITEMID besides PlaceColumns. IntakeLineID is left for the caller, who finds it by a later query.
TReceiptCorrectionRow PlaceOf(TPgQuery &q, int huID)
{
    TReceiptCorrectionRow row;
    row.DeliveryID = q.FieldByName("DELIVERYID").AsInteger();
    row.HUID = huID;
    row.ItemID = q.FieldByName("ITEMID").AsInteger();
    row.BuildingNo = q.FieldByName("BUILDINGNO").AsString();
    row.AreaNo = q.FieldByName("AREANO").AsString();
    row.BinNo = q.FieldByName("BINNO").AsString();
    row.PalletNo = q.FieldByName("PALLETNO").AsString();
    row.HUNo = q.FieldByName("HUNO").AsString();
    return row;
}

} // namespace deliverycorrection_detail

TCDeliveryCorrection::TCDeliveryCorrection(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

TCorrectionOpening TCDeliveryCorrection::Open(int huID, int itemID)
{
    TCorrectionOpening opening;
    RunSQL(FQuery,
           QStringLiteral("select l.HULINEID, l.ITEMID, l.UNITQTY, l.STATUSID, h.HUNO, h.PALLETNO, h.DELIVERYID,"
                          " b.BINNO, p.STYLENO, p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, p.SKUNO, i.ITEMATT1, i.ITEMATT2"
                          " from HULINE l join HUHEADER h on h.HUID = l.HUID left join BINS b on b.BINID = h.BINID"
                          " left join ITEMS i on i.ITEMID = l.ITEMID"
                          " left join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID"
                          " where l.HUID = :HUID::int and l.ITEMID = :ITEMID::int order by l.HULINEID"),
           {{QStringLiteral("HUID"), huID}, {QStringLiteral("ITEMID"), itemID}});
    // No such line: the opening goes back as constructed, with Found not set here.
    if (FQuery.Eof()) {
        FQuery.Close();
        return opening;
    }
    opening.Found = true;
    TCorrectionLine &line = opening.Line;
    line.HULineID = FQuery.FieldByName("HULINEID").AsInteger();
    line.HUID = huID;
    line.ItemID = itemID;
    line.UnitQty = FQuery.FieldByName("UNITQTY").AsInteger();
    line.StatusID = FQuery.FieldByName("STATUSID").AsInteger();
    line.DeliveryID = FQuery.FieldByName("DELIVERYID").AsInteger();
    auto text = [this](const char *field) { return FQuery.FieldByName(field).AsString().trimmed(); };
    line.HUNo = text("HUNO");
    line.PalletNo = text("PALLETNO");
    line.BinNo = text("BINNO");
    line.StyleNo = text("STYLENO");
    line.StyleDesc = text("STYLEDESC");
    line.Colour = text("COLOURDESC");
    line.Size = text("SIZEDESC");
    line.SKUNo = text("SKUNO");
    line.ItemAtt1 = text("ITEMATT1");
    line.ItemAtt2 = text("ITEMATT2");
    // The line above is the one with the lowest HULINEID; the count tells the caller about
    // duplicates, which Correct refuses.
    opening.LinesOfItem = FQuery.RecordCount();
    FQuery.Close();
    // An aggregate without grouping returns one row even for an HU with no lines, so no
    // end-of-data check is needed, and coalesce turns the null sum of such an HU into 0. OTHERS
    // counts lines outside the three statuses: 1060 and 1062 give 0 and AllReceiving is true, one
    // line of another status makes it false.
    RunSQL(FQuery,
           QStringLiteral("select count(*) as LINES, coalesce(sum(UNITQTY), 0) as TOTAL,"
                          " count(*) filter (where STATUSID not in (1060, 1061, 1062)) as OTHERS"
                          " from HULINE where HUID = :HUID::int"),
           {{QStringLiteral("HUID"), huID}});
    opening.ItemCount = FQuery.FieldByName("LINES").AsInteger();
    opening.TotalQty = FQuery.FieldByName("TOTAL").AsInteger();
    opening.AllReceiving = FQuery.FieldByName("OTHERS").AsInteger() == 0;
    FQuery.Close();
    return opening;
}

void TCDeliveryCorrection::Correct(int huID, int itemID, int asnHUID, int openingQty, int newQty)
{
    // The lock names l and h because PostgreSQL refuses FOR UPDATE on the nullable side of an
    // outer join, which bins, areas and buildings are here.
    RunSQL(FQuery,
           QStringLiteral("select l.ITEMID, l.UNITQTY, l.STATUSID, l.HULINEID, ") +
               deliverycorrection_detail::PlaceColumns +
               QStringLiteral(" where h.HUID = :HUID::int and l.ITEMID = :ITEMID::int order by l.HULINEID"
                              " for update of l, h"),
           {{QStringLiteral("HUID"), huID}, {QStringLiteral("ITEMID"), itemID}});
    if (FQuery.Eof())
        throw Exception(QStringLiteral("The item in this HU does not exist any more"));
    // With two lines for the item it would be unclear which one newQty is meant for, so nothing is
    // changed.
    if (FQuery.RecordCount() > 1)
        throw Exception(QStringLiteral(
            "Multiple records found for the same ITEM number. Please contact your systems administrator"));
    TReceiptCorrectionRow row = deliverycorrection_detail::PlaceOf(FQuery, huID);
    const int currentQty = FQuery.FieldByName("UNITQTY").AsInteger();
    const int statusID = FQuery.FieldByName("STATUSID").AsInteger();
    const int huLineID = FQuery.FieldByName("HULINEID").AsInteger();
    FQuery.Close();
    // Compared only after the lock is held, so the quantity cannot move between this check and the
    // update. If the window opened at 10 and another user has since made it 8, the correction
    // stops here instead of booking a difference from the wrong base.
    if (currentQty != openingQty)
        throw Exception(
            QStringLiteral("This HU's quantity has changed since you opened this window, please try again"));

    // A missing delivery is passed as null and a missing asnHUID as -1.
    RunSQL(FQuery,
           QStringLiteral("Select ointakelineid as intakelineid, oorderedqty as orderedqty, oerrormessage as "
                          "errormessage From SP_GETITEMINTAKELINE_003(:deliveryid::int, :itemid::int, :asnhuid::int)"),
           {{QStringLiteral("deliveryid"), row.DeliveryID > 0 ? QVariant(row.DeliveryID) : QVariant()},
            {QStringLiteral("itemid"), itemID},
            {QStringLiteral("asnhuid"), asnHUID > 0 ? asnHUID : -1}});
    const QString error = FQuery.FieldByName("errormessage").AsString();
    // Null is tested separately, so a missing intake line is told apart by the field itself and
    // not by a number.
    const bool noLine = FQuery.FieldByName("intakelineid").IsNull();
    row.IntakeLineID = FQuery.FieldByName("intakelineid").AsInteger();
    const int orderedQty = FQuery.FieldByName("orderedqty").AsInteger();
    FQuery.Close();
    // The function's own message comes first, as it says more than the general one below.
    if (!error.isEmpty())
        throw Exception(error);
    if (noLine)
        throw Exception(QStringLiteral("Could not locate the intakeline record."));

    // Only the difference is booked: 10 corrected to 7 gives -3, 10 to 14 gives 4.
    const int d = newQty - currentQty;
    // A false result means this status cannot be corrected; it is checked before the first write,
    // so a refusal leaves the data as it was.
    if (!ReceiptCorrectionParts(statusID, d, deliverycorrection_detail::LastCorrectableStatus, row))
        throw Exception(NotCorrectableMessage);

    // A raise may not take the whole intake line past its order on a delivery that does
    // not allow over-receiving; the line is locked so two raises are checked in turn.
    if (d > 0) {
        const int received = SelectInt(FQuery,
                                       QStringLiteral("select coalesce(RECEIVEDQTY, 0) from INTAKELINE"
                                                      " where INTAKELINEID = :ID::int for update"),
                                       {{QStringLiteral("ID"), row.IntakeLineID}});
        // Only the value 1 permits over-receiving; the fallback of -1 therefore refuses, like a 0.
        const int allowOver =
            SelectInt(FQuery, QStringLiteral("select ALLOWOVERRECEIVE from DELIVERYHEADER where DELIVERYID = :ID::int"),
                      {{QStringLiteral("ID"), row.DeliveryID}}, -1);
        FQuery.Close();
        // Reaching the order exactly is allowed. With 100 ordered and 4 more wanted, 96 received
        // passes and 98 raises, since 102 is over. Lowering a quantity skips this block, so a line
        // already past its order can still be brought down.
        if (received + d > orderedQty && allowOver != 1)
            throw Exception(QStringLiteral("Your adjustment exceeds the ordered quantity (") +
                            QString::number(orderedQty) +
                            QStringLiteral("). Over receive not allowed on this delivery."));
    }

    BookReceiptCorrection(FCore, FQuery, row);
    // A new quantity of zero or less removes the line instead of keeping it with nothing on it,
    // which may leave the HU empty for the archiving step below.
    if (newQty > 0)
        RunSQL(FQuery, QStringLiteral("update HULINE set UNITQTY = :QTY::int where HULINEID = :ID::int"),
               {{QStringLiteral("QTY"), newQty}, {QStringLiteral("ID"), huLineID}});
    else
        RunSQL(FQuery, QStringLiteral("delete from HULINE where HULINEID = :ID::int"),
               {{QStringLiteral("ID"), huLineID}});
    // Shares FQuery's connection, so the archiving works in the same transaction and sees the line
    // just changed or deleted.
    TPgQuery second(FQuery.Connection(), nullptr);
    if (FCore.ArchiveEmptyHU(FQuery, second, huID, ArchiveReason))
        RestoreTemporaryNumber(row.IntakeLineID);
}

// Books every line of the HU down to nothing and deletes the HU with its lines. Unlike Correct it
// compares no opening quantity and needs no over-receive check, since quantities are only taken
// back. A raise on a later line comes after earlier ones were booked and deleted, so the caller
// has to roll back on an Exception.
void TCDeliveryCorrection::RemoveHU(int huID, int asnHUID)
{
    // An HU without lines yields no rows because of the inner join to HULINE; the loop is then
    // skipped and only the HUROUTE and HUHEADER rows are deleted.
    RunSQL(FQuery,
           QStringLiteral("select l.ITEMID, l.UNITQTY, l.STATUSID, l.HULINEID, d.POID, ") +
               deliverycorrection_detail::PlaceColumns +
               QStringLiteral(" left join DELIVERYHEADER d on d.DELIVERYID = h.DELIVERYID"
                              " where h.HUID = :HUID::int order by l.HULINEID for update of l, h"),
           {{QStringLiteral("HUID"), huID}});
    // The entries are filled by position below, and the four numbers share one type, so a changed
    // order here would compile and mix them up silently.
    struct TRemoved {
        TReceiptCorrectionRow Row;
        int POID, Qty, StatusID, HULineID;
    };
    // All lines are copied out first because the booking loop runs its own statements on the same
    // FQuery.
    std::vector<TRemoved> lines;
    for (; !FQuery.Eof(); FQuery.Next())
        lines.push_back({deliverycorrection_detail::PlaceOf(FQuery, huID), FQuery.FieldByName("POID").AsInteger(),
                         FQuery.FieldByName("UNITQTY").AsInteger(), FQuery.FieldByName("STATUSID").AsInteger(),
                         FQuery.FieldByName("HULINEID").AsInteger()});
    FQuery.Close();

    int lastIntakeLineID = 0;
    for (TRemoved &line : lines) {
        // The intake line is looked up by the delivery's POID and the item, not through the stored
        // function that Correct uses.
        TSqlParams params{{QStringLiteral("POID"), line.POID}, {QStringLiteral("ITEMID"), line.Row.ItemID}};
        QString sql =
            QStringLiteral("select INTAKELINEID from INTAKELINE where POID = :POID::int and ITEMID = :ITEMID::int");
        // A given asnHUID narrows the search to intake lines of that ASNHUID; without one, the
        // lowest INTAKELINEID for the order and item is taken.
        if (asnHUID > 0) {
            sql += QStringLiteral(" and ASNHUID = :ASNHUID::int");
            params.append({QStringLiteral("ASNHUID"), asnHUID});
        }
        line.Row.IntakeLineID =
            SelectInt(FQuery, sql + QStringLiteral(" order by INTAKELINEID limit 1 for update"), params);
        FQuery.Close();
        // A result of 0 stands for "no row found"; booking without an intake line is refused.
        if (line.Row.IntakeLineID == 0)
            throw Exception(QStringLiteral("[001] Could not locate the intakeline record"));
        // The full quantity is reversed: a line of 12 is booked as -12.
        if (!ReceiptCorrectionParts(line.StatusID, -line.Qty, deliverycorrection_detail::LastCorrectableStatus,
                                    line.Row))
            throw Exception(NotCorrectableMessage);
        BookReceiptCorrection(FCore, FQuery, line.Row);
        RunSQL(FQuery, QStringLiteral("delete from HULINE where HULINEID = :ID::int"),
               {{QStringLiteral("ID"), line.HULineID}});
        // One intake line is kept for the step after the loop. With an asnHUID all of them carry
        // that same ASNHUID, so the last leads to the same header as any other.
        lastIntakeLineID = line.Row.IntakeLineID;
    }
    // The header goes last, after its lines and HUROUTE rows, so no row is left pointing to an HU
    // that is gone.
    RunSQL(FQuery, QStringLiteral("delete from HUROUTE where HUID = :HUID::int"), {{QStringLiteral("HUID"), huID}});
    RunSQL(FQuery, QStringLiteral("delete from HUHEADER where HUID = :HUID::int"), {{QStringLiteral("HUID"), huID}});
    // Zero means that no line was booked, so there is no intake line to trace a header from.
    if (lastIntakeLineID != 0)
        RestoreTemporaryNumber(lastIntakeLineID);
}

// Goes from the intake line to its ASNHUHEADER row, puts the number kept in ORIGTEMPHUNO back as
// ASNHUNO and marks it temporary again. Both callers run it only once the HU has been archived or
// deleted.
void TCDeliveryCorrection::RestoreTemporaryNumber(int intakeLineID)
{
    // Changes nothing when the intake line has no ASNHUID, as null matches no row, or when
    // ORIGTEMPHUNO is null or blank; without that last condition an existing number would be
    // overwritten with an empty one.
    RunSQL(FQuery,
           QStringLiteral("update ASNHUHEADER a set ISTEMPNO = 1, ASNHUNO = a.ORIGTEMPHUNO from INTAKELINE il"
                          " where il.INTAKELINEID = :ID::int and a.ASNHUID = il.ASNHUID"
                          " and coalesce(trim(a.ORIGTEMPHUNO), '') <> ''"),
           {{QStringLiteral("ID"), intakeLineID}});
}
