/*
 * Moves quantities of an item from one handling unit (HU) to another and whole HUs to another bin,
 * with the lookups that lead up to it. The lookups find the HU, the item behind a scanned SKU, its
 * order and the HU that order already has in a bin. Split and MoveHUToBin write inside the
 * caller's transaction: they lock the HU rows, check them, change headers and lines, then write
 * movements. The methods share the one query FQuery, so results needed during later statements are
 * first copied into variables or lists. Refusals are raised as exceptions, and undoing earlier
 * writes is left to the caller's rollback.
 */
#include "receiving/touch/uSplittingStation.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uHUNumbers.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace splitstation_detail {

// Zero and negative keys become a null parameter, so 12 is bound as 12 while 0 is stored as "none"
// rather than as a key that no row has.
QVariant SplitKeyOrNull(int id)
{
    return id > 0 ? QVariant(id) : QVariant();
}

// Keeps null apart from zero, which AsInteger alone would not show. It reads the current row, so
// it must be called before FQuery moves on or is closed. Suited to integer columns only.
QVariant SplitFieldOrNull(TPgQuery &q, const char *field)
{
    TField &f = q.FieldByName(field);
    return f.IsNull() ? QVariant() : QVariant(f.AsInteger());
}

// A source line of the split with the values its destination line takes over.
struct TSplitLine {
    // Identity, status and full quantity of the source line as read; the quantity is compared with
    // what is still to be moved to decide between reducing and deleting the line.
    int HULineID = 0, StatusID = 0, Qty = 0;
    // Held as variants so that a null in the source line is written as null to the destination
    // line, not as 0.
    QVariant OrderLineID, TaskID, JobUID, JobPriority, DestDimID, DUID;
    QString DestRouteDesc;
};

// The aliases i, cu and p come from SplitItemFrom, so the two constants must be used together and
// changed together. ItemsOfSKU and SourceItem read these columns by name.
const QString SplitItemColumns = QStringLiteral(
    "i.ITEMID, cu.CUSTOMERNO, p.SKUNO, p.STYLENO, i.ITEMATT1, i.ITEMATT2, p.GROUPNO, p.DEPARTMENTNO, p.TYPENO,"
    " p.STYLEDESC, p.SIZECODE, p.SIZEDESC, p.SERIALCONTROLLED");

// The inner joins give one row per HU line and none for an HU without lines; an item without a
// customer still appears, with an empty customer number. Callers append their own joins and the
// where clause, hence no condition here.
const QString SplitItemFrom =
    QStringLiteral(" from HUHEADER h join HULINE l on l.HUID = h.HUID join ITEMS i on i.ITEMID = l.ITEMID"
                   " join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID"
                   " left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID");

// Trimmed so that padding in a stored value reaches neither the screen texts nor the selection
// row.
QString SplitText(TPgQuery &q, const char *field)
{
    return q.FieldByName(field).AsString().trimmed();
}

} // namespace splitstation_detail

namespace splitsvc = splitstation_detail;

// Gives twelve comma-separated columns with the item's key first, so the chosen row can be traced
// back to its item. The order of the values is the column order of the selection and has to stay
// in step with it.
QString TSplitItemChoice::SelectionRow() const
{
    // The selection splits its rows at commas: a comma inside a value would shift the columns.
    QStringList values{QString::number(ItemID),
                       Customer,
                       SKUNo,
                       StyleNo,
                       ItemAtt1,
                       ItemAtt2,
                       GroupNo,
                       DepartmentNo,
                       TypeNo,
                       StyleDesc,
                       SizeCode,
                       SizeDesc};
    // Each comma becomes a space, one for one: "Shirt,red" turns into "Shirt red" and the row
    // still has twelve columns. The object's own fields stay unchanged, as only the copies in the
    // list are edited.
    for (QString &v : values)
        v.replace(u',', u' ');
    return values.join(u',');
}

TCSplittingStation::TCSplittingStation(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Text only: the caller runs it and binds :HUNO. Lines of the same order and item are summed, so
// lines of 3 and 4 show as one row of 7. The left joins keep stock without an order, which is
// sorted to the end.
QString TCSplittingStation::OutstandingSQL()
{
    return QStringLiteral(
        "select o.ORDERNO, l.ITEMID, i.ITEMATT1, i.ITEMATT2, i.ITEMATT3, cl.CLIENTNO, cu.CUSTOMERNO, p.STYLENO,"
        " p.STYLEDESC, p.COLOURCODE, p.SIZECODE, p.SKUNO, sum(l.UNITQTY) as UNITQTY"
        " from HUHEADER h join HULINE l on l.HUID = h.HUID join ITEMS i on i.ITEMID = l.ITEMID"
        " join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID"
        " left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID"
        " left join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID left join ORDERHEADER o on o.ORDERID = ol.ORDERID"
        " where h.HUNO = :HUNO::text"
        " group by o.ORDERNO, l.ITEMID, i.ITEMATT1, i.ITEMATT2, i.ITEMATT3, cl.CLIENTNO, cu.CUSTOMERNO, p.STYLENO,"
        " p.STYLEDESC, p.COLOURCODE, p.SIZECODE, p.SKUNO"
        " order by o.ORDERNO nulls last, p.SKUNO, l.ITEMID");
}

// Builds the list of areas in which a task's stock counts as arrived; MoveHUToBin tests the new
// bin's area against it. With the list "12, x,,7" and expedite area 3 the result is 12, 7, 3.
QList<int> TCSplittingStation::TaskTargetAreas(const QString &targetAreaIDList, int expediteAreaID)
{
    QList<int> areas;
    // Blanks around a number are tolerated and entries that are not numbers are skipped, so one
    // bad entry does not lose the rest of the list.
    for (const QString &entry : targetAreaIDList.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = entry.trimmed().toInt(&ok);
        if (ok)
            areas.append(id);
    }
    // An expedite area of zero or less means none and must not enter the list.
    if (expediteAreaID > 0)
        areas.append(expediteAreaID);
    return areas;
}

// If several headers carry the number, the lowest HUID wins. MoveHUToBin picks its HU in the same
// order, so both settle on the same unit.
int TCSplittingStation::HUIDOfNo(const QString &huNo)
{
    return SelectInt(FQuery, QStringLiteral("select HUID from HUHEADER where HUNO = :HUNO::text order by HUID limit 1"),
                     {{QStringLiteral("HUNO"), huNo}});
}

int TCSplittingStation::BinIDOfNo(const QString &binNo)
{
    return SelectInt(FQuery, QStringLiteral("select BINID from BINS where BINNO = :BINNO::text"),
                     {{QStringLiteral("BINNO"), binNo}});
}

// Three-way answer: 1 when a matching product in the HU is serial-controlled, 0 when the SKU is
// there without serial control, and -1 when the HU does not hold it. Without matching rows max()
// yields null, which is what the -1 default is for.
int TCSplittingStation::SKUInHU(const QString &huNo, const QString &skuNo)
{
    return SelectInt(FQuery,
                     QStringLiteral("select max(case when p.SERIALCONTROLLED = 1 then 1 else 0 end)") +
                         splitsvc::SplitItemFrom +
                         QStringLiteral(" where h.HUNO = :HUNO::text and p.SKUNO = :SKUNO::text"),
                     {{QStringLiteral("HUNO"), huNo}, {QStringLiteral("SKUNO"), skuNo}}, -1);
}

// Lists the different items in the HU behind one SKU, since a SKU can stand for several items that
// differ in their attributes. An empty list means that nothing matches.
QList<TSplitItemChoice> TCSplittingStation::ItemsOfSKU(const QString &huNo, const QString &skuNo, bool bySerial,
                                                       const QString &serialNo)
{
    TSqlParams params{{QStringLiteral("HUNO"), huNo}, {QStringLiteral("SKUNO"), skuNo}};
    // "distinct" folds several HU lines of one item into one choice. PostgreSQL then demands that
    // the sort column be selected too, so ITEMID has to stay in SplitItemColumns.
    QString sql = QStringLiteral("select distinct ") + splitsvc::SplitItemColumns + QStringLiteral(", h.HUID") +
                  splitsvc::SplitItemFrom + QStringLiteral(" where h.HUNO = :HUNO::text and p.SKUNO = :SKUNO::text");
    // The serial number is matched against ITEMATT1. Its parameter is added together with the
    // condition, so the parameters always fit the placeholders in the text.
    if (bySerial) {
        sql += QStringLiteral(" and i.ITEMATT1 = :SERIAL::text");
        params.append({QStringLiteral("SERIAL"), serialNo});
    }
    sql += QStringLiteral(" order by i.ITEMID");
    RunSQL(FQuery, sql, params);
    QList<TSplitItemChoice> items;
    for (; !FQuery.Eof(); FQuery.Next()) {
        TSplitItemChoice c;
        c.ItemID = FQuery.FieldByName("ITEMID").AsInteger();
        c.HUID = FQuery.FieldByName("HUID").AsInteger();
        c.SerialControlled = FQuery.FieldByName("SERIALCONTROLLED").AsInteger() == 1;
        c.Customer = splitsvc::SplitText(FQuery, "CUSTOMERNO");
        c.SKUNo = splitsvc::SplitText(FQuery, "SKUNO");
        c.StyleNo = splitsvc::SplitText(FQuery, "STYLENO");
        c.ItemAtt1 = splitsvc::SplitText(FQuery, "ITEMATT1");
        c.ItemAtt2 = splitsvc::SplitText(FQuery, "ITEMATT2");
        c.GroupNo = splitsvc::SplitText(FQuery, "GROUPNO");
        c.DepartmentNo = splitsvc::SplitText(FQuery, "DEPARTMENTNO");
        c.TypeNo = splitsvc::SplitText(FQuery, "TYPENO");
        c.StyleDesc = splitsvc::SplitText(FQuery, "STYLEDESC");
        c.SizeCode = splitsvc::SplitText(FQuery, "SIZECODE");
        c.SizeDesc = splitsvc::SplitText(FQuery, "SIZEDESC");
        items.append(c);
    }
    FQuery.Close();
    return items;
}

// Describes one item of the HU together with one order it is held for. When its lines belong to
// several orders, the lowest order number is taken; a line without an order is used only if there
// is no other.
TSplitSourceItem TCSplittingStation::SourceItem(const QString &huNo, int itemID)
{
    RunSQL(FQuery,
           QStringLiteral("select ") + splitsvc::SplitItemColumns + QStringLiteral(", o.ORDERID, o.ORDERNO") +
               splitsvc::SplitItemFrom +
               QStringLiteral(" left join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID"
                              " left join ORDERHEADER o on o.ORDERID = ol.ORDERID"
                              " where h.HUNO = :HUNO::text and l.ITEMID = :ITEMID::int"
                              " order by o.ORDERNO nulls last, l.HULINEID limit 1"),
           {{QStringLiteral("HUNO"), huNo}, {QStringLiteral("ITEMID"), itemID}});
    // Without a matching line the item is returned with Found left as it was constructed, so
    // callers have to test Found before using the rest.
    TSplitSourceItem item;
    if (!FQuery.Eof()) {
        item.Found = true;
        item.ItemID = itemID;
        item.SerialControlled = FQuery.FieldByName("SERIALCONTROLLED").AsInteger() == 1;
        item.SKUNo = splitsvc::SplitText(FQuery, "SKUNO");
        item.GroupNo = splitsvc::SplitText(FQuery, "GROUPNO");
        item.DepartmentNo = splitsvc::SplitText(FQuery, "DEPARTMENTNO");
        item.TypeNo = splitsvc::SplitText(FQuery, "TYPENO");
        item.StyleNo = splitsvc::SplitText(FQuery, "STYLENO");
        item.StyleDesc = splitsvc::SplitText(FQuery, "STYLEDESC");
        item.SizeCode = splitsvc::SplitText(FQuery, "SIZECODE");
        item.SizeDesc = splitsvc::SplitText(FQuery, "SIZEDESC");
        item.ItemAtt1 = splitsvc::SplitText(FQuery, "ITEMATT1");
        item.ItemAtt2 = splitsvc::SplitText(FQuery, "ITEMATT2");
        item.OrderID = FQuery.FieldByName("ORDERID").AsInteger();
        item.OrderNo = splitsvc::SplitText(FQuery, "ORDERNO");
    }
    FQuery.Close();
    return item;
}

// Looks in the given bin for an HU that already holds stock of the order, so that further splits
// can go into it. The source HU is excluded, as it may stand in the same bin with the same order.
// The lowest HUID wins; an empty string means there is none.
QString TCSplittingStation::CurrentHUOfOrder(int orderID, int binID, const QString &sourceHUNo)
{
    RunSQL(
        FQuery,
        QStringLiteral("select h.HUNO from HUHEADER h join HULINE l on l.HUID = h.HUID"
                       " join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID"
                       " where h.BINID = :BINID::int and ol.ORDERID = :ORDERID::int and h.HUNO <> :HUNO::text"
                       " order by h.HUID limit 1"),
        {{QStringLiteral("BINID"), binID}, {QStringLiteral("ORDERID"), orderID}, {QStringLiteral("HUNO"), sourceHUNo}});
    const QString huNo = FQuery.Eof() ? QString() : splitsvc::SplitText(FQuery, "HUNO");
    FQuery.Close();
    return huNo;
}

// Moves qty units of the item into the destination HU, creating that HU if its number is new, and
// returns its HUID. An orderID above zero limits the move to lines of that order; otherwise all
// lines of the item are candidates.
int TCSplittingStation::Split(const QString &sourceHUNo, int itemID, int orderID, const QString &destHUNo, int qty,
                              const TSplitStationLocation &station)
{
    // The row locks taken below last only until the transaction ends, and a refusal can come after
    // some lines are written. The caller therefore has to hold one transaction around the whole
    // call and roll it back on an exception.
    RequireTransaction(FQuery, QStringLiteral("CommitSplit"));
    const int uid = FCore.User().FUID;

    // Both HUs are locked in key order before they are read, so two stations splitting
    // the same HU take turns and the second sees what the first left.
    const int sourceID = HUIDOfNo(sourceHUNo);
    // A new destination's number is reserved: stations splitting into one new number
    // make one unit, and the later ones split into it.
    int destID = ReserveHUNo(FQuery, destHUNo);
    // Checked by key rather than by the scanned text. The test on sourceID keeps an unknown source
    // out of this message; it is reported as not existing further down.
    if (sourceID > 0 && sourceID == destID)
        throw Exception(QStringLiteral("The destination HU is the source HU. Scan a different destination HU."));
    RunSQL(
        FQuery,
        QStringLiteral("select HUID from HUHEADER where HUID in (:SOURCE::int, :DEST::int) order by HUID for update"),
        {{QStringLiteral("SOURCE"), sourceID}, {QStringLiteral("DEST"), destID}});
    FQuery.Close();

    RunSQL(FQuery,
           QStringLiteral("select h.HUID, h.HUNO, h.STATUSID, h.ROUTEID, h.DELIVERYID from HUHEADER h"
                          " where h.HUID = :HUID::int"),
           {{QStringLiteral("HUID"), sourceID}});
    if (FQuery.Eof())
        throw Exception(QStringLiteral("Source HU does not exist"));
    const QString sourceNo = FQuery.FieldByName("HUNO").AsString();
    const int sourceStatus = FQuery.FieldByName("STATUSID").AsInteger();
    const bool sourceRouted = !FQuery.FieldByName("ROUTEID").IsNull();
    const int sourceDelivery = FQuery.FieldByName("DELIVERYID").AsInteger();
    FQuery.Close();
    TCMovements movements(FCore, FQuery);
    // The source's place is read before anything is written, because the movements below need it
    // as it was before the split. Its notes go to a new destination HU and to each movement.
    const THUPlace from = movements.Place(sourceID);
    const QVariant note1 = TextOrNull(from.Note1);
    const QVariant note2 = TextOrNull(from.Note2);
    const QVariant note3 = TextOrNull(from.Note3);
    if (sourceStatus != IdleHUStatus)
        throw Exception(QStringLiteral("Source HU is not in IDLE status"));
    if (sourceRouted)
        throw Exception(QStringLiteral("Source HU has a route against it. Cannot split out of a routed HU"));

    // Condition and parameter are added under the same test, so :ORDERID is bound only when the
    // text contains it. The condition also drops lines without an order, whose ol.ORDERID is null.
    const QString orderFilter = orderID > 0 ? QStringLiteral(" and ol.ORDERID = :ORDERID::int") : QString();
    TSqlParams itemParams{{QStringLiteral("HUID"), sourceID}, {QStringLiteral("ITEMID"), itemID}};
    if (orderID > 0)
        itemParams.append({QStringLiteral("ORDERID"), orderID});
    // Shared by the lock, the sum and the read of the lines, so that all three work on the same
    // item and order.
    const QString linesFrom = QStringLiteral(" from HULINE l left join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID"
                                             " where l.HUID = :HUID::int and l.ITEMID = :ITEMID::int") +
                              orderFilter;
    // "of l" is required: PostgreSQL refuses row locks on the nullable side of an outer join,
    // which is where ORDERLINE stands. The locks keep the quantities steady between the sum and
    // the updates.
    RunSQL(FQuery,
           QStringLiteral("select l.STATUSID") + linesFrom +
               QStringLiteral(" order by ol.ORDERID nulls last, l.HULINEID for update of l"),
           itemParams);
    if (FQuery.Eof())
        throw Exception(QStringLiteral("Item does not exist in source HU"));
    // Only the first line decides this check, in the same order in which lines are later used up:
    // lines with an order first, lines without one last.
    const int firstStatus = FQuery.FieldByName("STATUSID").AsInteger();
    FQuery.Close();
    if (firstStatus != AvailableStatus && firstStatus != AllocatedStatus && firstStatus != PickReadyStatus)
        throw Exception(QStringLiteral("Item is not in available, allocated or pick ready status. Cannot split."));

    bool crossDeliveries = false;
    // No HU with the destination number exists yet. The new one starts in the station's bin and
    // takes over the source's delivery and notes, so the delivery checks of the other branch do
    // not arise.
    if (destID <= 0) {
        destID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_HUID"));
        RunHUNoSQL(FQuery, QStringLiteral("HU contents changed by another user or process."),
               QStringLiteral("insert into HUHEADER (HUID, HUNO, HUTYPEID, BINID, CREATEUID, CREATEDATE, STATUSID,"
                              " DELIVERYID, NOTE1, NOTE2, NOTE3) values (:HUID::int, :HUNO::text, :TYPE::int,"
                              " :BINID::int, :UID::int, now(), :STATUS::int, :DELIVERYID::int, :NOTE1::text,"
                              " :NOTE2::text, :NOTE3::text)"),
               {{QStringLiteral("HUID"), destID},
                {QStringLiteral("HUNO"), destHUNo},
                {QStringLiteral("TYPE"), StorageHUType},
                {QStringLiteral("BINID"), station.BinID},
                {QStringLiteral("UID"), uid},
                {QStringLiteral("STATUS"), IdleHUStatus},
                {QStringLiteral("DELIVERYID"), splitsvc::SplitKeyOrNull(sourceDelivery)},
                {QStringLiteral("NOTE1"), note1},
                {QStringLiteral("NOTE2"), note2},
                {QStringLiteral("NOTE3"), note3}});
    } else {
        // Read again after the lock, since the HU may have changed or gone since its number was
        // looked up. An HU that has gone is refused, not created anew.
        RunSQL(FQuery,
               QStringLiteral("select HUTYPEID, STATUSID, ROUTEID, DELIVERYID from HUHEADER where HUID = :HUID::int"),
               {{QStringLiteral("HUID"), destID}});
        if (FQuery.Eof())
            throw Exception(QStringLiteral("HU contents changed by another user or process."));
        const int destType = FQuery.FieldByName("HUTYPEID").AsInteger();
        const int destStatus = FQuery.FieldByName("STATUSID").AsInteger();
        const bool destRouted = !FQuery.FieldByName("ROUTEID").IsNull();
        const int destDelivery = FQuery.FieldByName("DELIVERYID").AsInteger();
        FQuery.Close();
        if (destType != StorageHUType)
            throw Exception(QStringLiteral("Destination HU is not a storage type."));
        if (destStatus != IdleHUStatus)
            throw Exception(QStringLiteral("Destination HU is not in IDLE status."));
        if (destRouted)
            throw Exception(QStringLiteral("Destination HU has a route, cannot split into this HU."));
        // A source without a delivery counts as another delivery.
        crossDeliveries = destDelivery > 0 && (sourceDelivery <= 0 || sourceDelivery != destDelivery);
        // With destination delivery 8, a source of 8 does not cross, while a source of 9 or of
        // none does and needs this system key. A destination without a delivery never counts as
        // crossing.
        if (crossDeliveries && !FCore.GetSystemKeyBool(FCore.Query(), QStringLiteral("Allow_Multi_Delivery_Combine")))
            throw Exception(QStringLiteral("Cannot split multiple deliveries into one HU."));
        // Applies only to a split for a given order. The inner join counts lines of other orders;
        // destination stock without an order does not stand in the way.
        if (orderID > 0) {
            const int others =
                SelectInt(FQuery,
                          QStringLiteral("select count(*) from HULINE l join ORDERLINE ol on ol.ORDERLINEID = "
                                         "l.ORDERLINEID where l.HUID = :HUID::int and ol.ORDERID <> :ORDERID::int"),
                          {{QStringLiteral("HUID"), destID}, {QStringLiteral("ORDERID"), orderID}});
            if (others > 0)
                throw Exception(QStringLiteral("Destination HU contains stock for a different order. Cannot combine "
                                               "multiple orders into one HU."));
        }
        // Moves the destination to the station's bin and keeps its delivery only if it equals the
        // source's; otherwise the header's delivery becomes null, as the HU no longer stands for a
        // single one. "is not distinct from" also treats two nulls as equal.
        RunSQL(FQuery,
               QStringLiteral("update HUHEADER set BINID = :BINID::int, DELIVERYID = case when DELIVERYID is not "
                              "distinct from :DELIVERYID::int then DELIVERYID end where HUID = :HUID::int"),
               {{QStringLiteral("BINID"), station.BinID},
                {QStringLiteral("DELIVERYID"), splitsvc::SplitKeyOrNull(sourceDelivery)},
                {QStringLiteral("HUID"), destID}});
    }

    // The sum and the read of the lines must use the same statuses. If they differed, the check
    // could pass and the loop run out of lines before qty is reached.
    const QString availableFilter = QStringLiteral(" and l.STATUSID in (1070, 1063, 1064, 1105)");
    // The sum of no rows is null, so coalesce turns it into 0 and the comparison below still
    // works.
    const int available = SelectInt(
        FQuery, QStringLiteral("select coalesce(sum(l.UNITQTY), 0)") + linesFrom + availableFilter, itemParams);
    if (available < qty)
        throw Exception(QStringLiteral("There is not enough units in the source HU to split out ") +
                        QString::number(qty) + QStringLiteral(" unit/s."));

    RunSQL(FQuery,
           QStringLiteral("select l.HULINEID, l.STATUSID, l.UNITQTY, l.ORDERLINEID, l.TASKID, l.JOBUID, l.JOBPRIORITY,"
                          " l.DESTDIMID, l.DESTROUTEDESC, l.DUID") +
               linesFrom + availableFilter + QStringLiteral(" order by ol.ORDERID nulls last, l.HULINEID"),
           itemParams);
    // The lines are copied out first because the loop below runs its own statements on FQuery,
    // which would end this result.
    std::vector<splitsvc::TSplitLine> lines;
    for (; !FQuery.Eof(); FQuery.Next()) {
        splitsvc::TSplitLine line;
        line.HULineID = FQuery.FieldByName("HULINEID").AsInteger();
        line.StatusID = FQuery.FieldByName("STATUSID").AsInteger();
        line.Qty = FQuery.FieldByName("UNITQTY").AsInteger();
        line.OrderLineID = splitsvc::SplitFieldOrNull(FQuery, "ORDERLINEID");
        line.TaskID = splitsvc::SplitFieldOrNull(FQuery, "TASKID");
        line.JobUID = splitsvc::SplitFieldOrNull(FQuery, "JOBUID");
        line.JobPriority = splitsvc::SplitFieldOrNull(FQuery, "JOBPRIORITY");
        line.DestDimID = splitsvc::SplitFieldOrNull(FQuery, "DESTDIMID");
        line.DUID = splitsvc::SplitFieldOrNull(FQuery, "DUID");
        line.DestRouteDesc = FQuery.FieldByName("DESTROUTEDESC").AsString();
        lines.push_back(line);
    }
    FQuery.Close();
    if (lines.empty())
        throw Exception(QStringLiteral("Item not available in the source HU."));

    // Uses up the lines in order. For qty 10 and lines of 6 and 8, the first gives 6 and is
    // deleted, the second gives 4 and keeps 4, and the loop stops at zero.
    int toMove = qty;
    for (const splitsvc::TSplitLine &line : lines) {
        if (toMove <= 0)
            break;
        // Tested per line, just before it would be moved, so a line that is not needed for the
        // quantity does not block the split. Earlier lines may already be written, which the
        // caller's rollback has to undo.
        if (crossDeliveries && (line.StatusID == OnHoldStatus || line.StatusID == QCCheckedStatus))
            throw Exception(QStringLiteral("Unable to split across deliveries with stock on hold ot QCed"));
        const int t = std::min(line.Qty, toMove);

        // Everything that must agree for stock to share one destination line. The same values fill
        // a new line, so a later source line with equal values finds it: 3 and 4 units end up as
        // one line of 7.
        const TSqlParams match{{QStringLiteral("HUID"), destID},
                               {QStringLiteral("ITEMID"), itemID},
                               {QStringLiteral("STATUSID"), line.StatusID},
                               {QStringLiteral("ORDERLINEID"), line.OrderLineID},
                               {QStringLiteral("TASKID"), line.TaskID},
                               {QStringLiteral("JOBUID"), line.JobUID},
                               {QStringLiteral("JOBPRIORITY"), line.JobPriority},
                               {QStringLiteral("DESTDIMID"), line.DestDimID},
                               {QStringLiteral("DESTROUTEDESC"), TextOrNull(line.DestRouteDesc)},
                               {QStringLiteral("DUID"), line.DUID}};
        // Null and 0 are treated alike through coalesce; a plain comparison with null would never
        // match and each split would add another line. A column added to the line's identity has
        // to go into this condition, the parameters and the insert.
        int destLineID =
            SelectInt(FQuery,
                      QStringLiteral(
                          "select HULINEID from HULINE where HUID = :HUID::int and ITEMID = :ITEMID::int"
                          " and STATUSID = :STATUSID::int and coalesce(ORDERLINEID, 0) = coalesce(:ORDERLINEID::int, 0)"
                          " and coalesce(TASKID, 0) = coalesce(:TASKID::int, 0)"
                          " and coalesce(JOBUID, 0) = coalesce(:JOBUID::int, 0)"
                          " and coalesce(JOBPRIORITY, 0) = coalesce(:JOBPRIORITY::int, 0)"
                          " and coalesce(DESTDIMID, 0) = coalesce(:DESTDIMID::int, 0)"
                          " and coalesce(DESTROUTEDESC, '') = coalesce(:DESTROUTEDESC::text, '')"
                          " and coalesce(DUID, 0) = coalesce(:DUID::int, 0)"
                          " order by HULINEID limit 1 for update"),
                      match);
        if (destLineID > 0) {
            RunSQL(FQuery,
                   QStringLiteral("update HULINE set UNITQTY = UNITQTY + :QTY::int where HULINEID = :HULINEID::int"),
                   {{QStringLiteral("QTY"), t}, {QStringLiteral("HULINEID"), destLineID}});
        } else {
            destLineID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_HULINEID"));
            // Starts from the parameters of the search, so the new line carries exactly the values
            // that were looked for, plus its key, quantity and creator.
            TSqlParams insert = match;
            insert.append({QStringLiteral("HULINEID"), destLineID});
            insert.append({QStringLiteral("QTY"), t});
            insert.append({QStringLiteral("UID"), uid});
            RunSQL(FQuery,
                   QStringLiteral("insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID, TASKID,"
                                  " JOBUID, JOBPRIORITY, DESTDIMID, DESTROUTEDESC, DUID, CREATEUID, CREATEDATE) values"
                                  " (:HULINEID::int, :HUID::int, :ITEMID::int, :QTY::int, :STATUSID::int,"
                                  " :ORDERLINEID::int, :TASKID::int, :JOBUID::int, :JOBPRIORITY::int, :DESTDIMID::int,"
                                  " :DESTROUTEDESC::text, :DUID::int, :UID::int, now())"),
                   insert);
        }

        // A partly used line keeps the rest; a fully used one is deleted, so no line with zero
        // units stays behind in the source.
        if (t < line.Qty)
            RunSQL(FQuery,
                   QStringLiteral("update HULINE set UNITQTY = UNITQTY - :QTY::int where HULINEID = :HULINEID::int"),
                   {{QStringLiteral("QTY"), t}, {QStringLiteral("HULINEID"), line.HULineID}});
        else
            RunSQL(FQuery, QStringLiteral("delete from HULINE where HULINEID = :HULINEID::int"),
                   {{QStringLiteral("HULINEID"), line.HULineID}});

        // One movement per source line used, with the quantity taken from it. It names the
        // destination line because the source line may just have been deleted.
        movements.Write({.TranUID = uid,
                         .TranTypeID = SplitTranType,
                         .HULineID = destLineID,
                         .TranQty = t,
                         .ItemID = itemID,
                         .From = {from.BuildingID, from.AreaID, from.BinID, {}, sourceID, sourceNo},
                         .To = {splitsvc::SplitKeyOrNull(station.BuildingID), splitsvc::SplitKeyOrNull(station.AreaID),
                                splitsvc::SplitKeyOrNull(station.BinID), {}, destID, destHUNo},
                         .OrderLineID = line.OrderLineID,
                         .Note1 = note1,
                         .Note2 = note2,
                         .Note3 = note3});
        toMove -= t;
    }

    // ArchiveEmptyHU takes two queries; the second is opened on the same connection and so belongs
    // to the same transaction as the split. The call comes last, when the source's lines have
    // reached their final state.
    TPgQuery second(FQuery.Connection(), nullptr);
    FCore.ArchiveEmptyHU(FQuery, second, sourceID, SplitArchiveReason);
    return destID;
}

// Puts a whole storage HU into another bin, switches the status of its task lines according to the
// new area and writes one movement per line. It must run in the caller's transaction, as the
// statuses, the order quantities and the bin have to change together.
void TCSplittingStation::MoveHUToBin(const QString &huNo, int binID)
{
    RequireTransaction(FQuery, QStringLiteral("MoveHUToBin"));
    // The left join keeps a bin that has no area. Its area then fails the "above zero" test below
    // and its building stays null in the movement.
    RunSQL(FQuery,
           QStringLiteral("select b.BINID, b.AREAID, a.BUILDINGID from BINS b left join AREAS a on a.AREAID = b.AREAID"
                          " where b.BINID = :BINID::int"),
           {{QStringLiteral("BINID"), binID}});
    if (FQuery.Eof())
        throw Exception(QStringLiteral("Destination bin does not exist"));
    const int toArea = FQuery.FieldByName("AREAID").AsInteger();
    const QVariant toBuilding = splitsvc::SplitFieldOrNull(FQuery, "BUILDINGID");
    FQuery.Close();

    // Read and checked under a row lock: a route or a start by another user after the
    // scan either waits for this move or is seen here.
    RunSQL(FQuery,
           QStringLiteral("select h.HUID, h.HUNO, h.STATUSID, h.ROUTEID, h.HUTYPEID from HUHEADER h"
                          " where h.HUNO = :HUNO::text order by h.HUID limit 1 for update of h"),
           {{QStringLiteral("HUNO"), huNo}});
    if (FQuery.Eof())
        throw Exception(QStringLiteral("HU does not exist"));
    const int huID = FQuery.FieldByName("HUID").AsInteger();
    const QString number = FQuery.FieldByName("HUNO").AsString();
    const int status = FQuery.FieldByName("STATUSID").AsInteger();
    const bool routed = !FQuery.FieldByName("ROUTEID").IsNull();
    const int type = FQuery.FieldByName("HUTYPEID").AsInteger();
    FQuery.Close();
    TCMovements movements(FCore, FQuery);
    // Taken before the header update, which overwrites the bin and clears the pallet number; the
    // movements need the old values.
    const THUPlace from = movements.Place(huID);
    if (status != IdleHUStatus)
        throw Exception(QStringLiteral("HU is not in IDLE status"));
    if (routed)
        throw Exception(QStringLiteral("Cannot move routed HU's with this function."));
    if (type != StorageHUType)
        throw Exception(QStringLiteral("Cannot move none storage type HU's with this function."));

    // A line that belongs to a task, with the areas in which that task's stock counts as ready.
    struct TTaskLine {
        int HULineID, StatusID, Qty;
        QVariant OrderLineID;
        QList<int> Areas;
    };
    std::vector<TTaskLine> taskLines;
    // The inner join leaves out lines without a task, so their status does not change with the
    // move. Only the HU lines are locked, not the tasks.
    RunSQL(
        FQuery,
        QStringLiteral("select l.HULINEID, l.STATUSID, l.UNITQTY, l.ORDERLINEID, t.TARGETAREAIDLIST, t.EXPEDITEAREAID"
                       " from HULINE l join TASKS t on t.TASKID = l.TASKID"
                       " where l.HUID = :HUID::int and l.STATUSID in (1100, 1105) order by l.HULINEID for update of l"),
        {{QStringLiteral("HUID"), huID}});
    // Copied out before the updates, which run on the same FQuery.
    for (; !FQuery.Eof(); FQuery.Next())
        taskLines.push_back({FQuery.FieldByName("HULINEID").AsInteger(), FQuery.FieldByName("STATUSID").AsInteger(),
                             FQuery.FieldByName("UNITQTY").AsInteger(),
                             splitsvc::SplitFieldOrNull(FQuery, "ORDERLINEID"),
                             TaskTargetAreas(FQuery.FieldByName("TARGETAREAIDLIST").AsString(),
                                             FQuery.FieldByName("EXPEDITEAREAID").AsInteger())});
    FQuery.Close();
    for (const TTaskLine &line : taskLines) {
        // A bin without an area is never in a target, whatever the task's list contains.
        const bool inTarget = toArea > 0 && line.Areas.contains(toArea);
        int newStatus = line.StatusID;
        QString bucketMove;
        // Allocated stock entering a target area becomes pick ready, and pick ready stock leaving
        // it falls back to allocated. The order line's two quantities shift by the same amount:
        // for a line of 5, QTYAL drops by 5 and QTYPR rises by 5.
        if (inTarget && line.StatusID == AllocatedStatus) {
            newStatus = PickReadyStatus;
            bucketMove =
                QStringLiteral("QTYAL = coalesce(QTYAL, 0) - :QTY::int, QTYPR = coalesce(QTYPR, 0) + :QTY::int");
        } else if (!inTarget && line.StatusID == PickReadyStatus) {
            newStatus = AllocatedStatus;
            bucketMove =
                QStringLiteral("QTYPR = coalesce(QTYPR, 0) - :QTY::int, QTYAL = coalesce(QTYAL, 0) + :QTY::int");
        }
        // Nothing to switch, as with pick ready stock moved between two target areas. bucketMove
        // is empty then and would give an invalid update further down.
        if (newStatus == line.StatusID)
            continue;
        // SQL evaluates the right-hand sides on the old row, so PREVSTATUSID gets the status from
        // before this update. The condition on the old status makes a change made in the meantime
        // show up as zero rows.
        RunSQL(FQuery,
               QStringLiteral("update HULINE set PREVSTATUSID = STATUSID, STATUSID = :NEW::int"
                              " where HULINEID = :HULINEID::int and STATUSID = :OLD::int"),
               {{QStringLiteral("NEW"), newStatus},
                {QStringLiteral("HULINEID"), line.HULineID},
                {QStringLiteral("OLD"), line.StatusID}});
        if (FQuery.RowsAffected() != 1)
            throw Exception(QStringLiteral("HU contents changed by another user or process."));
        // A task line without an order line has no order quantities to shift.
        if (!line.OrderLineID.isNull())
            RunSQL(FQuery,
                   QStringLiteral("update ORDERLINE set ") + bucketMove +
                       QStringLiteral(" where ORDERLINEID = :ORDERLINEID::int"),
                   {{QStringLiteral("QTY"), line.Qty}, {QStringLiteral("ORDERLINEID"), line.OrderLineID}});
    }

    // The status and route conditions are repeated in the update itself, so the bin changes only
    // if they still hold at that moment. The HU leaves its pallet, hence the cleared number.
    RunSQL(FQuery,
           QStringLiteral("update HUHEADER set BINID = :BINID::int, STACKDATE = now(), PALLETNO = null"
                          " where HUID = :HUID::int and STATUSID = 1053 and ROUTEID is null"),
           {{QStringLiteral("BINID"), binID}, {QStringLiteral("HUID"), huID}});
    if (FQuery.RowsAffected() != 1)
        throw Exception(QStringLiteral("Cannot move routed HU's with this function."));

    // Values of one HU line for its movement; order and order line stay null for stock without an
    // order.
    struct TMovedLine {
        int HULineID, Qty, ItemID;
        QVariant OrderLineID, OrderID;
    };
    // Covers all lines of the HU, not just the task lines above. An HU without lines is still
    // moved but leaves no movement.
    std::vector<TMovedLine> moved;
    RunSQL(FQuery,
           QStringLiteral("select l.HULINEID, l.UNITQTY, l.ITEMID, l.ORDERLINEID, ol.ORDERID from HULINE l"
                          " left join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID"
                          " where l.HUID = :HUID::int order by l.HULINEID"),
           {{"HUID", huID}});
    for (; !FQuery.Eof(); FQuery.Next())
        moved.push_back({FQuery.FieldByName("HULINEID").AsInteger(), FQuery.FieldByName("UNITQTY").AsInteger(),
                         FQuery.FieldByName("ITEMID").AsInteger(), splitsvc::SplitFieldOrNull(FQuery, "ORDERLINEID"),
                         splitsvc::SplitFieldOrNull(FQuery, "ORDERID")});
    FQuery.Close();
    // HU and number are the same on both sides; only the place differs. The old pallet number
    // appears on the from side alone, matching the header that no longer has one.
    for (const TMovedLine &line : moved)
        movements.Write({.TranUID = FCore.User().FUID,
                         .TranTypeID = MoveTranType,
                         .HULineID = line.HULineID,
                         .TranQty = line.Qty,
                         .ItemID = line.ItemID,
                         .From = {from.BuildingID, from.AreaID, from.BinID, TextOrNull(from.PalletNo), huID, number},
                         .To = {toBuilding, splitsvc::SplitKeyOrNull(toArea), binID, {}, huID, number},
                         .OrderID = line.OrderID,
                         .OrderLineID = line.OrderLineID,
                         .Note1 = TextOrNull(from.Note1),
                         .Note2 = TextOrNull(from.Note2),
                         .Note3 = TextOrNull(from.Note3)});
}
