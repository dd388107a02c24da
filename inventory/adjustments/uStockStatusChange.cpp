/*
 * Changes the status of one HU line, and edits the three notes of an HU. For a status change,
 * ReadLine fills a TStockLine, OpeningError judges it for the dialog, and Apply reads it again
 * under lock, writes a movement and then updates the line. The notes are handled apart from this:
 * Validate checks their length and Save writes them. Nothing here commits, so the writes stand or
 * fall with the transaction the query is in.
 */
#include "inventory/adjustments/uStockStatusChange.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QVariant>

namespace {

// The left joins keep a line in the result when its bin, product, customer or order is absent;
// just the HU itself is required. The text ends in the where clause so that ReadLine can append
// the lock clause.
const char *const LineSelect =
    "select hl.HULINEID, hl.HUID, hl.ITEMID, hl.UNITQTY, hl.STATUSID, s.STATUSDESC, s.STATUSSUBGROUP,"
    " h.HUNO, h.STATUSID as HUSTATUSID, bn.BINNO, cl.CLIENTDESC, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2,"
    " pm.DEPARTMENTNO, pm.STYLENO, pm.STYLEDESC, pm.COLOURDESC, pm.SIZEDESC, pm.SKUNO, oh.ORDERNO,"
    " hl.ORDERLINEID, oh.STATUSID as ORDERSTATUSID"
    " from HULINE hl join HUHEADER h on h.HUID = hl.HUID"
    " left join BINS bn on bn.BINID = h.BINID"
    " left join ITEMS i on i.ITEMID = hl.ITEMID"
    " left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID"
    " left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID"
    " left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID"
    " left join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
    " left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
    " left join STATUS s on s.STATUSID = hl.STATUSID"
    " where hl.HULINEID = :HULINEID::int";

// A text of the unit as its status changes record it: spaces cut from both ends (as the database's
// trim() cuts), NULL when nothing is left.
QVariant StatusChangeText(const QString &text)
{
    // Cuts the space character alone, where QString::trimmed would also cut tabs and line breaks.
    // "  A1 " gives "A1", and a text of spaces gives NULL.
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    return from == to ? QVariant() : QVariant(text.mid(from, to - from));
}

} // namespace

TCStockStatusChange::TCStockStatusChange(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

bool TCStockStatusChange::ReadLine(int huLineID, TStockLine &line, bool lock)
{
    // The lock covers the line and its HU, so neither its status nor the HU's can change before
    // the transaction ends. They must be named: a bare "for update" would reach the outer-joined
    // tables, which PostgreSQL refuses.
    RunSQL(FQuery, QLatin1String(LineSelect) + (lock ? QStringLiteral(" for update of hl, h") : QString()),
           {{QStringLiteral("HULINEID"), huLineID}});
    // A missing line leaves the caller's structure untouched, so its fields mean nothing after
    // false.
    if (FQuery.Eof()) {
        FQuery.Close();
        return false;
    }
    auto text = [&](const char *name) { return FQuery.FieldByName(name).AsString(); };
    auto number = [&](const char *name) { return FQuery.FieldByName(name).AsInteger(); };
    line.HULineID = number("HULINEID");
    line.HUID = number("HUID");
    line.ItemID = number("ITEMID");
    line.UnitQty = number("UNITQTY");
    line.StatusID = number("STATUSID");
    line.HUStatusID = number("HUSTATUSID");
    line.StatusDesc = text("STATUSDESC");
    line.StatusSubGroup = text("STATUSSUBGROUP");
    line.HUNo = text("HUNO");
    line.BinNo = text("BINNO");
    line.ClientDesc = text("CLIENTDESC");
    line.CustomerDesc = text("CUSTOMERDESC");
    line.ItemAtt1 = text("ITEMATT1");
    line.ItemAtt2 = text("ITEMATT2");
    line.DepartmentNo = text("DEPARTMENTNO");
    line.StyleNo = text("STYLENO");
    line.Colour = text("COLOURDESC");
    line.Size = text("SIZEDESC");
    line.SKU = text("SKUNO");
    line.OrderNo = text("ORDERNO");
    line.StyleDesc = text("STYLEDESC");
    line.OrderLineID = number("ORDERLINEID");
    line.OrderStatusID = number("ORDERSTATUSID");
    FQuery.Close();
    return true;
}

// notIdle tells the caller which of the two refusals it got, as both come back as plain text. It
// is set on every call, also when the result is empty.
QString TCStockStatusChange::OpeningError(const TStockLine &line, bool &notIdle)
{
    notIdle = line.HUStatusID != IdleHUStatus;
    if (notIdle)
        return QStringLiteral("This HU is not in IDLE status, please complete the current movement or count action "
                              "before making adjustments to this HU");
    // Stock outside AvailableStatus can still be changed when IsCustom accepts the line.
    if (line.StatusID != AvailableStatus && !IsCustom(line))
        return QStringLiteral("This stock is not in AVAILABLE status - and therefore cannot be changed");
    return QString();
}

// The checks repeat under lock what the dialog saw earlier, because the HU may have started moving
// or the line may have changed status since. They come before the first write, so a refusal leaves
// nothing of this call to undo.
void TCStockStatusChange::Apply(int huLineID, int openingStatusID, int newStatusID)
{
    TStockLine line;
    if (!ReadLine(huLineID, line, true))
        throw Exception(QStringLiteral("HU contents changed by another user or process."));
    if (line.HUStatusID != IdleHUStatus)
        throw Exception(QStringLiteral("This HU is not in IDLE status any more, please complete the current "
                                       "movement or count action before making adjustments to this HU"));
    if (line.StatusID != openingStatusID)
        throw Exception(QStringLiteral("The status of the stock has changed since this window was opened, please "
                                       "close, refresh your selection and try again."));
    // The stock does not move: from and to are both where the HU stands.
    TCMovements movements(FCore, FQuery);
    const THUPlace place = movements.Place(line.HUID);
    const TMovementEnd here{place.BuildingID, place.AreaID, place.BinID, StatusChangeText(place.PalletNo),
                            place.HUID, place.HUNo};
    // The movement covers the line's whole quantity. Its from and to places are equal, so the two
    // status fields are what tell the change.
    movements.Write({.TranUID = FCore.User().FUID,
                     .TranTypeID = StatusChangeType,
                     .HULineID = line.HULineID,
                     .TranQty = line.UnitQty,
                     .ItemID = line.ItemID,
                     .From = here,
                     .To = here,
                     .Note1 = StatusChangeText(place.Note1),
                     .Note2 = StatusChangeText(place.Note2),
                     .Note3 = StatusChangeText(place.Note3),
                     .FromStatusID = openingStatusID,
                     .ToStatusID = newStatusID});
    // openingStatusID was compared with the locked row above, so PREVSTATUSID receives the status
    // the line is really leaving, the same one the movement records.
    RunSQL(FQuery,
           QStringLiteral("update HULINE set STATUSID = :TOSTATUSID::int, PREVSTATUSID = :FROMSTATUSID::int"
                          " where HULINEID = :HULINEID::int"),
           {{QStringLiteral("TOSTATUSID"), newStatusID},
            {QStringLiteral("FROMSTATUSID"), openingStatusID},
            {QStringLiteral("HULINEID"), huLineID}});
}

TCEditHUNotes::TCEditHUNotes(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Returns an empty text when the notes fit; a note of exactly MaxNoteLength passes. The length is
// counted in UTF-16 units and includes leading and trailing spaces.
QString TCEditHUNotes::Validate(const QString &note1, const QString &note2, const QString &note3)
{
    for (const QString *note : {&note1, &note2, &note3})
        if (note->size() > MaxNoteLength)
            return QStringLiteral("Make sure that the length of the note fields are no longer than 30 characters.");
    return QString();
}

// Does not call Validate, so the caller has to do that first. The three notes are written
// together: to change one, pass the other two with their present text, or they are overwritten.
void TCEditHUNotes::Save(int huID, const QString &note1, const QString &note2, const QString &note3)
{
    (void)FCore;
    RunSQL(FQuery,
           QStringLiteral("update HUHEADER set NOTE1 = :NOTE1, NOTE2 = :NOTE2, NOTE3 = :NOTE3 where HUID = :HUID::int"),
           {{QStringLiteral("NOTE1"), TextOrNull(note1)},
            {QStringLiteral("NOTE2"), TextOrNull(note2)},
            {QStringLiteral("NOTE3"), TextOrNull(note3)},
            {QStringLiteral("HUID"), huID}});
}
