// The movement rows of the stock changes.
#include "core/stock/uStockWrites.h"

#include "core/db/uDatabasePG.h"

#include <QStringList>

// Writes the rows of MOVEMENTS and STOCKADJUSTMENTS and reads from HUHEADER the place those rows
// record. A movement is bound straight from a struct the caller fills, its two ends often taken
// from a place read beforehand. An adjustment goes through one shared column list, which is walked
// to build the expressions, the parameters and the column names, so the three stay in step. Its
// place is either bound from the row's own fields or selected from the unit within the insert
// itself. No transaction is begun or ended here; the caller's covers the writes.
const QString kHUPlaceColumns =
    QStringLiteral("h.HUID, h.HUNO, h.BINID, b.AREAID, a.BUILDINGID, h.PALLETNO, h.NOTE1, h.NOTE2, h.NOTE3");
// Left joins keep the row of a unit that has no bin. With inner joins such a unit would return
// nothing, and Place would report it as gone. The statement must name HUHEADER h before this text,
// as the joins and the columns refer to that alias.
const QString kHUPlaceJoins =
    QStringLiteral(" left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID");

// Fields are found by name, so the caller's statement may select further columns in any order. The
// query must stand on a row; it is neither advanced nor closed here.
THUPlace ReadHUPlace(TPgQuery &row)
{
    auto id = [&](const char *name) {
        // NULL stays an empty QVariant, so "no bin" remains distinct from the number 0 and is
        // bound as NULL when the place is copied into a movement.
        TField &f = row.FieldByName(name);
        return f.IsNull() ? QVariant() : QVariant(f.AsInteger());
    };
    auto text = [&](const char *name) { return row.FieldByName(name).AsString(); };
    THUPlace place;
    place.HUID = row.FieldByName("HUID").AsInteger();
    place.HUNo = text("HUNO");
    place.BinID = id("BINID");
    place.AreaID = id("AREAID");
    place.BuildingID = id("BUILDINGID");
    place.PalletNo = text("PALLETNO");
    place.Note1 = text("NOTE1");
    place.Note2 = text("NOTE2");
    place.Note3 = text("NOTE3");
    return place;
}

THUPlace TCMovements::Place(int huID)
{
    (void)FCore;
    RunSQL(FQuery,
           QStringLiteral("select ") + kHUPlaceColumns + QStringLiteral(" from HUHEADER h") + kHUPlaceJoins
               + QStringLiteral(" where h.HUID = :HUID::int"),
           {{"HUID", huID}});
    // The place is copied out before the query is closed. With no row, the default place with HUID
    // 0 is the sign that the unit is gone.
    const THUPlace place = FQuery.Eof() ? THUPlace() : ReadHUPlace(FQuery);
    FQuery.Close();
    return place;
}

void TCMovements::Write(const TMovement &m)
{
    // A column appears three times here: in the column list, as a cast placeholder at the same
    // position, and in the parameters by name. A new column needs all three. The casts give a
    // parameter its type even when its value is NULL.
    RunSQL(FQuery,
           QStringLiteral(
               "insert into MOVEMENTS (TRANDATE, TRANUID, TRANTYPEID, HULINEID, TRANQTY, ITEMID, FROMBUILDINGID,"
               " FROMAREAID, FROMBINID, FROMPALLETNO, FROMHUID, FROMHUNO, TOBUILDINGID, TOAREAID, TOBINID, TOPALLETNO,"
               " TOHUID, TOHUNO, ROUTEID, ORDERID, ORDERLINEID, NOTE1, NOTE2, NOTE3, FROMSTATUSID, TOSTATUSID)"
               " values (:TRANDATE::timestamp, :TRANUID::int, :TRANTYPEID::int, :HULINEID::int, :TRANQTY::int,"
               " :ITEMID::int, :FROMBUILDINGID::int, :FROMAREAID::int, :FROMBINID::int, :FROMPALLETNO::text,"
               " :FROMHUID::int, :FROMHUNO::text, :TOBUILDINGID::int, :TOAREAID::int, :TOBINID::int,"
               " :TOPALLETNO::text, :TOHUID::int, :TOHUNO::text, :ROUTEID::int, :ORDERID::int, :ORDERLINEID::int,"
               " :NOTE1::text, :NOTE2::text, :NOTE3::text, :FROMSTATUSID::int, :TOSTATUSID::int)"),
           {{"TRANDATE", m.TranDate},
            {"TRANUID", m.TranUID},
            {"TRANTYPEID", m.TranTypeID},
            {"HULINEID", m.HULineID},
            {"TRANQTY", m.TranQty},
            {"ITEMID", m.ItemID},
            {"FROMBUILDINGID", m.From.BuildingID},
            {"FROMAREAID", m.From.AreaID},
            {"FROMBINID", m.From.BinID},
            {"FROMPALLETNO", m.From.PalletNo},
            {"FROMHUID", m.From.HUID},
            {"FROMHUNO", m.From.HUNo},
            {"TOBUILDINGID", m.To.BuildingID},
            {"TOAREAID", m.To.AreaID},
            {"TOBINID", m.To.BinID},
            {"TOPALLETNO", m.To.PalletNo},
            {"TOHUID", m.To.HUID},
            {"TOHUNO", m.To.HUNo},
            {"ROUTEID", m.RouteID},
            {"ORDERID", m.OrderID},
            {"ORDERLINEID", m.OrderLineID},
            {"NOTE1", m.Note1},
            {"NOTE2", m.Note2},
            {"NOTE3", m.Note3},
            {"FROMSTATUSID", m.FromStatusID},
            {"TOSTATUSID", m.ToStatusID}});
}

namespace {

// Each column of a stock adjustment with its parameter cast and its field, in the order of the table.
template <class Row, class F>
void ForEachAdjustmentColumn(Row &row, F f)
{
    // Row is deduced as const or not, so the same list serves reading values and filling in
    // expressions. The name is both the column and its placeholder, and the order here becomes the
    // order in the generated SQL.
    f("TRANDATE", "timestamp", row.TranDate);
    f("TRANUID", "int", row.TranUID);
    f("REASONID", "int", row.ReasonID);
    f("SUBREASONID", "int", row.SubReasonID);
    f("ITEMID", "int", row.ItemID);
    f("UNITQTY", "int", row.UnitQty);
    f("BUILDINGID", "int", row.BuildingID);
    f("AREAID", "int", row.AreaID);
    f("BINID", "int", row.BinID);
    f("PALLETNO", "text", row.PalletNo);
    f("HUNO", "text", row.HUNo);
    f("HUID", "int", row.HUID);
    f("HULINEID", "int", row.HULineID);
    f("NOTE1", "text", row.Note1);
    f("NOTE2", "text", row.Note2);
    f("NOTE3", "text", row.Note3);
    f("ADJNOTE1", "text", row.AdjNote1);
    f("ADJNOTE2", "text", row.AdjNote2);
    f("ADJNOTE3", "text", row.AdjNote3);
    f("DELIVERYID", "int", row.DeliveryID);
    f("ORDERID", "int", row.OrderID);
    f("ORDERLINEID", "int", row.OrderLineID);
    f("ROUTEID", "int", row.RouteID);
    f("SUID", "int", row.SUID);
    f("GROUPID", "int", row.GroupID);
    f("TRANSFERLINEID", "int", row.TransferLineID);
    f("SHIPMENTID", "int", row.ShipmentID);
    f("INVOICEID", "int", row.InvoiceID);
}

// The row's fields as bound parameters, the place's from the unit h (bin b, area a) where asked.
TStockAdjustmentSelect BoundColumns(const TStockAdjustment &adjustment, TSqlParams &params, const TAdjustmentAtHU *form)
{
    // Place expressions are set first, then whatever is still empty becomes a placeholder. At a
    // unit, HUID stays "h.HUID" while ITEMID becomes ":ITEMID::int"; without a form every column
    // becomes a placeholder.
    TStockAdjustmentSelect exprs;
    if (form) {
        auto place = [&](const char *expr) {
            // With ZeroForNoPlace, a unit without a bin gives "coalesce(h.BINID, 0)", hence 0;
            // otherwise the bare column, hence NULL.
            return form->ZeroForNoPlace ? QStringLiteral("coalesce(%1, 0)").arg(QLatin1String(expr))
                                        : QString::fromLatin1(expr);
        };
        exprs.BuildingID = place("a.BUILDINGID");
        exprs.AreaID = place("b.AREAID");
        exprs.BinID = place("h.BINID");
        // Trimming comes before the comparison, so a text of spaces only becomes NULL, and "P1 "
        // is written as "P1".
        exprs.PalletNo = QStringLiteral("nullif(trim(h.PALLETNO), '')");
        exprs.HUNo = form->BlankHUNoAsNull ? QStringLiteral("nullif(trim(h.HUNO), '')") : QStringLiteral("h.HUNO");
        exprs.HUID = QStringLiteral("h.HUID");
        exprs.Note1 = QStringLiteral("nullif(trim(h.NOTE1), '')");
        exprs.Note2 = QStringLiteral("nullif(trim(h.NOTE2), '')");
        exprs.Note3 = QStringLiteral("nullif(trim(h.NOTE3), '')");
        // Left empty when not asked for, so that the walk below binds the row's own DeliveryID
        // instead.
        if (form->DeliveryOfHU)
            exprs.DeliveryID = QStringLiteral("nullif(h.DELIVERYID, 0)");
    }
    QStringList bound;
    ForEachAdjustmentColumn(exprs, [&](const char *name, const char *cast, QString &expr) {
        if (!expr.isEmpty())
            return;
        expr = QStringLiteral(":%1::%2").arg(QLatin1String(name), QLatin1String(cast));
        bound << QString::fromLatin1(name);
    });
    // Only names that received a placeholder get a parameter. A value the caller set for a column
    // now taken from the unit is passed over, since the statement has no place for it.
    ForEachAdjustmentColumn(adjustment, [&](const char *name, const char *, const QVariant &value) {
        if (bound.contains(QLatin1String(name)))
            params.append({QString::fromLatin1(name), value});
    });
    return exprs;
}

} // namespace

QString TCStockAdjustments::InsertSelect(const TStockAdjustmentSelect &columns, const QString &source)
{
    QStringList names, exprs;
    ForEachAdjustmentColumn(columns, [&](const char *name, const char *, const QString &expr) {
        // An empty expression drops the name and the expression together, which keeps the two
        // lists aligned. At least one column must be given, or the column list would be empty and
        // the SQL invalid.
        if (expr.isEmpty())
            return;
        names << QString::fromLatin1(name);
        exprs << expr;
    });
    // The expressions and the source enter the statement as SQL text, so values belong in
    // parameters named by them, not in the strings themselves.
    return QStringLiteral("insert into STOCKADJUSTMENTS (") + names.join(QStringLiteral(", "))
           + QStringLiteral(") select ") + exprs.join(QStringLiteral(", ")) + QLatin1Char(' ') + source.trimmed();
}

void TCStockAdjustments::Write(const TStockAdjustment &adjustment)
{
    (void)FCore;
    TSqlParams params;
    // With no form, every column is named and bound, and a field left unset is sent as NULL rather
    // than left out as InsertSelect does.
    const TStockAdjustmentSelect exprs = BoundColumns(adjustment, params, nullptr);
    QStringList names, values;
    ForEachAdjustmentColumn(exprs, [&](const char *name, const char *, const QString &expr) {
        names << QString::fromLatin1(name);
        values << expr;
    });
    RunSQL(FQuery,
           QStringLiteral("insert into STOCKADJUSTMENTS (") + names.join(QStringLiteral(", "))
               + QStringLiteral(") values (") + values.join(QStringLiteral(", ")) + QLatin1Char(')'),
           params);
}

void TCStockAdjustments::WriteAtHU(const TStockAdjustment &adjustment, int huID, TAdjustmentAtHU form)
{
    TSqlParams params;
    const TStockAdjustmentSelect exprs = BoundColumns(adjustment, params, &form);
    // The key has a name of its own, apart from the column names used as placeholders, so it
    // cannot clash with one of them.
    params.append({QStringLiteral("AT_HUID"), huID});
    // The left joins let a unit without a bin still write its row, with the place as NULL or 0
    // according to the form.
    RunSQL(FQuery,
           InsertSelect(exprs, QStringLiteral("from HUHEADER h left join BINS b on b.BINID = h.BINID left join AREAS a"
                                              " on a.AREAID = b.AREAID where h.HUID = :AT_HUID::int")),
           params);
}
