// The movement rows of the stock changes.
#include "core/stock/uStockWrites.h"

#include "core/db/uDatabasePG.h"

const QString kHUPlaceColumns =
    QStringLiteral("h.HUID, h.HUNO, h.BINID, b.AREAID, a.BUILDINGID, h.PALLETNO, h.NOTE1, h.NOTE2, h.NOTE3");
const QString kHUPlaceJoins =
    QStringLiteral(" left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID");

THUPlace ReadHUPlace(TPgQuery &row)
{
    auto id = [&](const char *name) {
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
    const THUPlace place = FQuery.Eof() ? THUPlace() : ReadHUPlace(FQuery);
    FQuery.Close();
    return place;
}

void TCMovements::Write(const TMovement &m)
{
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
