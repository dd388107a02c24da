/*
 * Turns received stock of a delivery into available stock of another customer's item, and supplies
 * the captions, unit counts and HU list for choosing how much of the delivery is covered. The
 * static functions build text and SQL without touching the database, and the queries on a scope
 * share one FROM clause and one filter, so the units counted and the lines rejected follow the
 * same conditions. Reject reads its lines into memory, then checks and writes them one after
 * another. A refusal can therefore come after earlier lines were written, and the caller has to
 * roll back.
 */
#include "receiving/corrections/uRejectStock.h"

#include "core/business/uCore.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "receiving/corrections/uReceiptCorrection.h"

#include <vector>

namespace rejectstock_detail {

// The last status whose rejection books all three columns (on hold and QC checked
// stock counts as staged).
constexpr int LastRejectableStatus = 1064;

// The clause ends inside its WHERE, so ScopeFilter can append further conditions with "and". Only
// HULINE is an inner join: an HU without lines drops out, while a line whose product, bin, area or
// building is missing stays in. A style or SKU condition does drop lines without a product.
const QString ScopeFrom =
    QStringLiteral(" from HUHEADER h join HULINE l on l.HUID = h.HUID left join ITEMS i on i.ITEMID = l.ITEMID"
                   " left join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID left join BINS b on b.BINID = h.BINID"
                   " left join AREAS a on a.AREAID = b.AREAID left join BUILDINGS bd on bd.BUILDINGID = a.BUILDINGID"
                   " where h.DELIVERYID = :DELIVERYID::int");

// One line as read before the first write. Row goes to the journal and keeps the received item's
// ID, even after the stock line has been moved to the target item.
struct TRejectedLine {
    TReceiptCorrectionRow Row;
    int HULineID = 0, HUStatusID = 0, StatusID = 0, Qty = 0, ProductID = 0;
    int BuildingID = 0, AreaID = 0, BinID = 0;
    QString Note1, Note2, Note3, ItemAtt1, ItemAtt2;
};

// An ID of 0 or less means that there is no such place, and the adjustment gets a null instead of
// a key that matches no record.
QVariant KeyOrNull(int id)
{
    return id > 0 ? QVariant(id) : QVariant();
}

} // namespace rejectstock_detail

TCRejectStock::TCRejectStock(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// A key of blanks counts as missing, since the filter compares trimmed values. SKUInHU needs both
// keys, the other scopes at most one.
bool TCRejectStock::ScopeEnabled(TRejectScope scope, const TRejectRequest &request)
{
    const bool hu = !request.HUNo.trimmed().isEmpty();
    const bool sku = !request.SKUNo.trimmed().isEmpty();
    switch (scope) {
    case TRejectScope::Delivery:
        return true;
    case TRejectScope::HU:
        return hu;
    case TRejectScope::Style:
        return !request.StyleNo.trimmed().isEmpty();
    case TRejectScope::SKU:
        return sku;
    case TRejectScope::SKUInHU:
        return sku && hu;
    }
    return false;
}

QString TCRejectStock::BaseCaption(TRejectScope scope)
{
    switch (scope) {
    case TRejectScope::Delivery:
        return QStringLiteral("For the complete delivery ");
    case TRejectScope::HU:
        return QStringLiteral("For HU ");
    case TRejectScope::Style:
        return QStringLiteral("For Style ");
    case TRejectScope::SKU:
    case TRejectScope::SKUInHU:
        return QStringLiteral("For SKU ");
    }
    return QString();
}

// With no units the key is left out, so an empty scope reads like the plain caption. SKU 4711 in
// HU 88 with 12 units ends in "4711 in HU 88 (12 units)".
QString TCRejectStock::ScopeCaption(TRejectScope scope, const TRejectRequest &request, qint64 units)
{
    const QString base = BaseCaption(scope);
    if (units <= 0)
        return base;
    QString key;
    switch (scope) {
    case TRejectScope::Delivery:
        key = QString::number(request.DeliveryID);
        break;
    case TRejectScope::HU:
        key = request.HUNo.trimmed();
        break;
    case TRejectScope::Style:
        key = request.StyleNo.trimmed();
        break;
    case TRejectScope::SKU:
        key = request.SKUNo.trimmed();
        break;
    case TRejectScope::SKUInHU:
        key = request.SKUNo.trimmed() + QStringLiteral(" in HU ") + request.HUNo.trimmed();
        break;
    }
    return base + u' ' + key + QStringLiteral(" (") + QString::number(units) + QStringLiteral(" units)");
}

QString TCRejectStock::ScopeFilter(const TRejectRequest &request, TSqlParams &params)
{
    params.append({QStringLiteral("DELIVERYID"), request.DeliveryID});
    const TRejectScope scope = request.Scope;
    QString where;
    if (scope == TRejectScope::HU || scope == TRejectScope::SKUInHU) {
        where += QStringLiteral(" and h.HUNO = :HUNO");
        params.append({QStringLiteral("HUNO"), request.HUNo.trimmed()});
    }
    if (scope == TRejectScope::Style) {
        where += QStringLiteral(" and p.STYLENO = :STYLENO");
        params.append({QStringLiteral("STYLENO"), request.StyleNo.trimmed()});
    }
    if (scope == TRejectScope::SKU || scope == TRejectScope::SKUInHU) {
        where += QStringLiteral(" and p.SKUNO = :SKUNO");
        params.append({QStringLiteral("SKUNO"), request.SKUNo.trimmed()});
    }
    return where;
}

// The same call that returns the SQL fills params, so both must be handed on together. An HU
// without a bin still gives a row, with a null BINNO.
QString TCRejectStock::AffectedHUsSQL(const TRejectRequest &request, TSqlParams &params)
{
    return QStringLiteral("select h.HUNO, b.BINNO, sum(l.UNITQTY) as QTY") + rejectstock_detail::ScopeFrom +
           ScopeFilter(request, params) + QStringLiteral(" group by h.HUNO, b.BINNO order by h.HUNO, b.BINNO");
}

qint64 TCRejectStock::ScopeUnits(const TRejectRequest &request, TRejectScope scope)
{
    // The scope is changed on a copy, so one request can be counted for several scopes in turn
    // without altering the caller's choice. A scope without lines gives 0 through the coalesce.
    TRejectRequest scoped = request;
    scoped.Scope = scope;
    TSqlParams params;
    const QString sql = QStringLiteral("select coalesce(sum(l.UNITQTY), 0) as UNITS") + rejectstock_detail::ScopeFrom +
                        ScopeFilter(scoped, params);
    RunSQL(FQuery, sql, params);
    const qint64 units = FQuery.FieldByName("UNITS").AsLargeInt();
    FQuery.Close();
    return units;
}

// The numbers 1064 and 1070 in the SQL repeat LastRejectableStatus and AvailableStatus and must
// change with them. Lines are counted over the whole delivery, whatever scope is chosen.
int TCRejectStock::BlockedLines(int deliveryID)
{
    const int lines = SelectInt(FQuery,
                                QStringLiteral("select count(*) from HULINE l join HUHEADER h on h.HUID = l.HUID"
                                               " where h.DELIVERYID = :DELIVERYID::int and l.STATUSID > 1064"
                                               " and l.STATUSID <> 1070"),
                                {{QStringLiteral("DELIVERYID"), deliveryID}});
    FQuery.Close();
    return lines;
}

// Looks for the target customer's item of the same product and attributes, and has one created
// only when none is found. Null and blank attributes in ITEMS count as equal, so an item without
// attributes is matched by empty text. Of several matches the lowest ITEMID wins, which keeps
// repeated calls on the same item.
int TCRejectStock::TargetItem(int productID, int customerID, const QString &att1, const QString &att2)
{
    const int found = SelectInt(FQuery,
                                QStringLiteral("select ITEMID from ITEMS where PRODUCTID = :PRODUCTID::int"
                                               " and CUSTOMERID = :CUSTOMERID::int"
                                               " and coalesce(trim(ITEMATT1), '') = :ATT1"
                                               " and coalesce(trim(ITEMATT2), '') = :ATT2 order by ITEMID limit 1"),
                                {{QStringLiteral("PRODUCTID"), productID},
                                 {QStringLiteral("CUSTOMERID"), customerID},
                                 {QStringLiteral("ATT1"), att1.trimmed()},
                                 {QStringLiteral("ATT2"), att2.trimmed()}});
    FQuery.Close();
    if (found > 0)
        return found;
    return FCore.FindOrCreateItem(FQuery, productID, customerID, att1, att2, QString(), QString(), QString(), QString(),
                                  QString(), QString());
}

void TCRejectStock::Reject(const TRejectRequest &request, int targetCustomerID, int subReasonID)
{
    TSqlParams params;
    // The rows stay locked until the transaction ends, so quantity and status cannot change
    // between the checks and the writes. The lock names h and l because PostgreSQL refuses to lock
    // the nullable side of an outer join. The fixed order makes concurrent rejections take their
    // locks in the same sequence.
    const QString sql =
        QStringLiteral("select h.HUID, h.HUNO, h.PALLETNO, h.NOTE1, h.NOTE2, h.NOTE3, h.STATUSID as HUSTATUSID,"
                       " h.DELIVERYID, h.BINID, b.BINNO, b.AREAID, a.AREANO, a.BUILDINGID, bd.BUILDINGNO,"
                       " l.HULINEID, l.ITEMID, l.UNITQTY, l.STATUSID, i.PRODUCTID, i.ITEMATT1, i.ITEMATT2") +
        rejectstock_detail::ScopeFrom + ScopeFilter(request, params) +
        QStringLiteral(" order by h.HUID, l.HULINEID for update of h, l");
    RunSQL(FQuery, sql, params);
    // The result is copied out completely because the loop below reuses FQuery for its own
    // statements. An empty scope leaves the list empty, and Reject then returns without writing or
    // raising.
    std::vector<rejectstock_detail::TRejectedLine> lines;
    for (; !FQuery.Eof(); FQuery.Next()) {
        rejectstock_detail::TRejectedLine line;
        auto text = [this](const char *field) { return FQuery.FieldByName(field).AsString(); };
        auto number = [this](const char *field) { return FQuery.FieldByName(field).AsInteger(); };
        line.Row.DeliveryID = request.DeliveryID;
        line.Row.HUID = number("HUID");
        line.Row.ItemID = number("ITEMID");
        line.Row.HUNo = text("HUNO");
        line.Row.PalletNo = text("PALLETNO");
        line.Row.BinNo = text("BINNO");
        line.Row.AreaNo = text("AREANO");
        line.Row.BuildingNo = text("BUILDINGNO");
        line.HULineID = number("HULINEID");
        line.HUStatusID = number("HUSTATUSID");
        line.StatusID = number("STATUSID");
        line.Qty = number("UNITQTY");
        line.ProductID = number("PRODUCTID");
        line.BuildingID = number("BUILDINGID");
        line.AreaID = number("AREAID");
        line.BinID = number("BINID");
        line.Note1 = text("NOTE1");
        line.Note2 = text("NOTE2");
        line.Note3 = text("NOTE3");
        line.ItemAtt1 = text("ITEMATT1");
        line.ItemAtt2 = text("ITEMATT2");
        lines.push_back(line);
    }
    FQuery.Close();

    bool deliveryRead = false;
    int poID = 0, asnID = 0;
    for (rejectstock_detail::TRejectedLine &line : lines) {
        const QString huNo = line.Row.HUNo.trimmed();
        if (line.HUStatusID != IdleHUStatus)
            throw Exception(QStringLiteral("HU ") + huNo + QStringLiteral(" is not in an IDLE status."));
        // Available stock passes this test but is refused further down by ReceiptCorrectionParts,
        // with NotRejectableMessage. Statuses below 1060 are also left to that call.
        if (line.StatusID > rejectstock_detail::LastRejectableStatus && line.StatusID != AvailableStatus)
            throw Exception(QStringLiteral("HU ") + huNo +
                            QStringLiteral(" contains stock that is not in RECEIVED, STACKED, STAGED, ON HOLD or "
                                           "QC CHECKED status."));
        const int targetItemID = TargetItem(line.ProductID, targetCustomerID, line.ItemAtt1, line.ItemAtt2);

        // The header is the same for every line, so it is read once, with the first line that
        // passes the status checks.
        if (!deliveryRead) {
            RunSQL(FQuery, QStringLiteral("select POID, ASNID from DELIVERYHEADER where DELIVERYID = :ID::int"),
                   {{QStringLiteral("ID"), request.DeliveryID}});
            if (FQuery.Eof())
                throw Exception(QStringLiteral("POID not found on Delivery Header."));
            poID = FQuery.FieldByName("POID").AsInteger();
            asnID = FQuery.FieldByName("ASNID").AsInteger();
            FQuery.Close();
            deliveryRead = true;
        }
        TSqlParams lineParams{{QStringLiteral("POID"), poID}, {QStringLiteral("ITEMID"), line.Row.ItemID}};
        QString intakeSQL =
            QStringLiteral("select INTAKELINEID from INTAKELINE where POID = :POID::int and ITEMID = :ITEMID::int");
        // A delivery with a notice has its intake lines per announced unit, so the HU number must
        // lead to an ASNHUID first. Without a notice, order and item alone have to identify the
        // intake line.
        if (asnID > 0) {
            const int asnHUID = SelectInt(FQuery,
                                          QStringLiteral("select ASNHUID from ASNHUHEADER where ASNID = :ASNID::int"
                                                         " and ASNHUNO = :HUNO order by ASNHUID limit 1"),
                                          {{QStringLiteral("ASNID"), asnID}, {QStringLiteral("HUNO"), huNo}});
            FQuery.Close();
            if (asnHUID == 0)
                throw Exception(QStringLiteral("[003] Could not locate ASN HU Header record."));
            intakeSQL += QStringLiteral(" and ASNID = :ASNID::int and ASNHUID = :ASNHUID::int");
            lineParams.append({QStringLiteral("ASNID"), asnID});
            lineParams.append({QStringLiteral("ASNHUID"), asnHUID});
        }
        const QList<int> intakeLines =
            SelectIntList(FQuery, intakeSQL + QStringLiteral(" order by INTAKELINEID for update"), lineParams);
        FQuery.Close();
        if (intakeLines.isEmpty())
            throw Exception(QStringLiteral("[001] Could not locate the intakeline record."));
        // Exactly one intake line may match. With two, the units could be taken from the wrong
        // one, so the rejection stops instead of picking the first.
        if (intakeLines.size() > 1)
            throw Exception(QStringLiteral("[002] Multiple records found for an item."));
        line.Row.IntakeLineID = intakeLines.first();

        // The quantity goes in negative to take the receipt back and positive as rejected. A line
        // of 12 units in status 1063 books -12 received, stacked and staged, and 12 rejected.
        if (!ReceiptCorrectionParts(line.StatusID, -line.Qty, rejectstock_detail::LastRejectableStatus, line.Row))
            throw Exception(NotRejectableMessage);
        BookReceiptCorrection(FCore, FQuery, line.Row, line.Qty);
        // The adjustment carries the target item, while the journal row above carries the received
        // one.
        TCStockAdjustments(FCore, FQuery)
            .Write({.TranUID = FCore.User().FUID,
                    .ReasonID = AdjustmentReason,
                    .SubReasonID = subReasonID,
                    .ItemID = targetItemID,
                    .UnitQty = line.Qty,
                    .BuildingID = rejectstock_detail::KeyOrNull(line.BuildingID),
                    .AreaID = rejectstock_detail::KeyOrNull(line.AreaID),
                    .BinID = rejectstock_detail::KeyOrNull(line.BinID),
                    .PalletNo = TextOrNull(line.Row.PalletNo),
                    .HUNo = huNo,
                    .HUID = line.Row.HUID,
                    .HULineID = line.HULineID,
                    .Note1 = TextOrNull(line.Note1),
                    .Note2 = TextOrNull(line.Note2),
                    .Note3 = TextOrNull(line.Note3),
                    .DeliveryID = request.DeliveryID});
        // The line keeps its HU and quantity and changes only status and item. Its new status lies
        // past LastRejectableStatus, so rejecting it a second time is refused.
        RunSQL(FQuery,
               QStringLiteral("update HULINE set STATUSID = :STATUSID::int, ITEMID = :ITEMID::int"
                              " where HULINEID = :ID::int"),
               {{QStringLiteral("STATUSID"), AvailableStatus},
                {QStringLiteral("ITEMID"), targetItemID},
                {QStringLiteral("ID"), line.HULineID}});
    }
}
