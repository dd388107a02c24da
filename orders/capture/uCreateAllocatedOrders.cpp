/*
 * Creates an order straight from hand-picked stock. StockSQL searches the stock, and AddLines or
 * AddHUs check the picks and store them in TMP_GENERATE_ALLOCORDER under a number from NewTmpID.
 * Save locks and compares those rows again, writes the order header, the task and the order lines,
 * assigns the HU lines, works out their routes and empties the list. The methods share FQuery, so
 * results must be copied out before the next statement runs.
 */
#include "orders/capture/uCreateAllocatedOrders.h"

#include "core/business/uCore.h"
#include "core/grid/uGridTools.h"
#include "core/stock/uStockStatuses.h"
#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationTask.h"
#include "orders/capture/uCreateOrders.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>

namespace {

// Shared by AddLines and Save, so an outdated pick gives the same message whether it is noticed on
// adding or on saving.
QString ChangedText(const QString &huNo)
{
    return QStringLiteral("HU ") + huNo + QStringLiteral(" details have changed since your last refresh. Please refresh your search");
}

// Ends with a comma, so a further column must follow. The aliases are fixed: a query using this
// list must name its tables a to h and k in the same way.
const char *const StockSelectColumns =
    "g.BUILDINGNO, f.AREANO, e.BINNO, h.PALLETNO, h.HUNO, h.NOTE1, d.DEPARTMENTNO, d.DEPARTMENTDESC, c.STYLENO, "
    "c.STYLEDESC, c.COLOURDESC, c.SIZEDESC, c.SKUNO, k.CUSTOMERDESC, b.ITEMATT1, b.ITEMATT2, b.ITEMATTVALUE1, "
    "b.ITEMATTVALUE2, b.ITEMATTVALUE3, a.HULINEID, a.HUID, a.ITEMID, a.STATUSID, ";

// Expects HULINE as alias a before it, and begins and ends with a blank so it can be joined to
// other text. A line without item, product or customer drops out, while a missing department or
// client does not remove it.
const char *const StockItemJoins =
    " join ITEMS b on b.ITEMID = a.ITEMID join PRODUCTMASTER c on c.PRODUCTID = b.PRODUCTID "
    "left join DEPARTMENTS d on d.DEPARTMENTNO = c.DEPARTMENTNO join CUSTOMERS k on k.CUSTOMERID = b.CUSTOMERID "
    "left join CLIENTS l on l.CLIENTID = k.CLIENTID ";

} // namespace

TCCreateAllocatedOrders::TCCreateAllocatedOrders(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QList<std::pair<QString, QString>> TCCreateAllocatedOrders::TargetAreas()
{
    // The null test is needed because a comparison with null is not true in SQL; without it, areas
    // that have no type would vanish from the list.
    RunSQL(FQuery, QStringLiteral("select AREAID, AREANO, AREADESC from AREAS where AREATYPEID is null or "
                                  "AREATYPEID <> 40 order by AREANO"));
    QList<std::pair<QString, QString>> areas;
    // The number comes first, followed by a hyphen; Save cuts its area number from TargetAreaText
    // at the first hyphen.
    for (; !FQuery.Eof(); FQuery.Next())
        areas.append({FQuery.FieldByName("AREAID").AsString(),
                      FQuery.FieldByName("AREANO").AsString() + QStringLiteral(" - ")
                          + FQuery.FieldByName("AREADESC").AsString()});
    FQuery.Close();
    return areas;
}

std::optional<std::pair<QString, QString>> TCCreateAllocatedOrders::StyleAndSKU(int productID)
{
    RunSQL(FQuery, QStringLiteral("select STYLENO, SKUNO from PRODUCTMASTER where PRODUCTID = :ID"), {{"ID", productID}});
    // Stays empty when no product has this ID, which a caller can tell apart from a product whose
    // numbers are blank.
    std::optional<std::pair<QString, QString>> product;
    if (!FQuery.Eof())
        product = std::pair{FQuery.FieldByName("STYLENO").AsString(), FQuery.FieldByName("SKUNO").AsString()};
    FQuery.Close();
    return product;
}

// Reads the highest number and reserves nothing, so a second call before the order is stored
// proposes the same number again.
QString TCCreateAllocatedOrders::ProposedOrderNo()
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Only GEN and exactly five digits: the manual capture's longer numbers are not this series.
    const int last = SelectInt(FQuery,
                               QStringLiteral("select coalesce(max(cast(substr(ORDERNO, 4) as integer)), 0) from "
                                              "ORDERHEADER where ORDERNO ~ '^GEN[0-9]{5}$'"));
    transaction.Commit();
    // GEN00041 as the highest number gives 41 and so GEN00042; with no match, the 0 from coalesce
    // gives GEN00001.
    return QStringLiteral("GEN") + QStringLiteral("%1").arg(last + 1, 5, 10, QLatin1Char('0'));
}

// Builds the statement and its parameters side by side: each condition added to the text binds its
// value under the same name. The filter's values are bound and do not become part of the SQL text.
QString TCCreateAllocatedOrders::StockSQL(const TChosenStockFilter &f, TSqlParams &params)
{
    // Bin, area, building, delivery and purchase order are left joined, so a HU without them is
    // still found until a filter on one of their columns excludes it.
    QString sql = QStringLiteral("select ") + QLatin1String(StockSelectColumns)
                  + QStringLiteral("p.PONO, h.DELIVERYID, a.UNITQTY as QUANTITY from HULINE a "
                                   "join HUHEADER h on h.HUID = a.HUID")
                  + QLatin1String(StockItemJoins)
                  + QStringLiteral("left join BINS e on e.BINID = h.BINID left join AREAS f on f.AREAID = e.AREAID "
                                   "left join BUILDINGS g on g.BUILDINGID = f.BUILDINGID "
                                   "left join DELIVERYHEADER q on q.DELIVERYID = h.DELIVERYID "
                                   "left join POHEADER p on p.POID = q.POID "
                                   "where a.STATUSID = 1070 and h.STATUSID = 1053 and k.CLIENTID = :CLIENTID");
    // Replaces whatever the caller had in params, so the list matches this statement alone.
    params = {{"CLIENTID", f.ClientID}};
    auto equal = [&](const char *column, const char *name, const QVariant &value) {
        sql += QStringLiteral(" and %1 = :%2").arg(QLatin1String(column), QLatin1String(name));
        params.append({QLatin1String(name), value});
    };
    // Blank text adds no condition. "AB*" becomes like 'AB%', while "AB12" is compared for
    // equality. Once a star or percent sign is present, an underscore also matches any one
    // character, as usual with like.
    auto pattern = [&](const char *column, const char *name, const QString &text) {
        const QString value = text.trimmed();
        if (value.isEmpty())
            return;
        if (value.contains(u'*') || value.contains(u'%')) {
            QString like = value;
            like.replace(u'*', u'%');
            sql += QStringLiteral(" and %1 like :%2").arg(QLatin1String(column), QLatin1String(name));
            params.append({QLatin1String(name), like});
        } else {
            equal(column, name, value);
        }
    };
    // Blank text adds no condition, but "0" does filter on zero. Text that is not a number
    // converts to 0 and is compared as 0.
    auto number = [&](const char *column, const char *name, const QString &text) {
        if (!text.trimmed().isEmpty())
            equal(column, name, text.trimmed().toDouble());
    };
    // A department number of "0" means all departments, just like a blank one.
    if (!f.DepartmentNo.trimmed().isEmpty() && f.DepartmentNo.trimmed() != QLatin1String("0"))
        equal("c.DEPARTMENTNO", "DEPNO", f.DepartmentNo.trimmed());
    // For this ID and the two below, zero or less means no filter, which fits the -1 that
    // ChosenKey returns for an empty look-up.
    if (f.BuildingID > 0)
        equal("g.BUILDINGID", "BUILDINGID", f.BuildingID);
    if (f.AreaID > 0)
        equal("f.AREAID", "AREAID", f.AreaID);
    if (f.CustomerID > 0)
        equal("b.CUSTOMERID", "CUSTOMERID", f.CustomerID);
    pattern("c.STYLENO", "STYLENO", f.StyleNo);
    pattern("c.COLOURDESC", "COLOURDESC", f.ColourDesc);
    pattern("c.SIZEDESC", "SIZEDESC", f.SizeDesc);
    pattern("c.SKUNO", "SKUNO", f.SKUNo);
    pattern("e.BINNO", "BINNO", f.BinNo);
    pattern("h.PALLETNO", "PALLETNO", f.PalletNo);
    pattern("h.HUNO", "HUNO", f.HUNo);
    pattern("h.NOTE1", "NOTE1", f.Note1);
    pattern("b.ITEMATT1", "ITEMATT1", f.ItemAtt1);
    pattern("b.ITEMATT2", "ITEMATT2", f.ItemAtt2);
    pattern("p.PONO", "PONO", f.PONo);
    pattern("p.REF1", "POREF1", f.PORef1);
    pattern("p.REF2", "POREF2", f.PORef2);
    pattern("p.REF3", "POREF3", f.PORef3);
    number("b.ITEMATTVALUE1", "V1", f.ItemAttValue1);
    number("b.ITEMATTVALUE2", "V2", f.ItemAttValue2);
    number("b.ITEMATTVALUE3", "V3", f.ItemAttValue3);
    if (!f.DeliveryID.trimmed().isEmpty())
        equal("h.DELIVERYID", "DELIVERYID", f.DeliveryID.trimmed().toInt());
    // Finds lines at least this many days old: on 31 March, 30 days gives 1 March or earlier. The
    // cast makes the parameter a number of days; PostgreSQL could otherwise take it for a date.
    if (f.StockAgeDays > 0) {
        sql += QStringLiteral(" and a.CREATEDATE <= current_date - cast(:STOCKAGE as integer)");
        params.append({"STOCKAGE", f.StockAgeDays});
    }
    if (f.HUAgeDays > 0) {
        sql += QStringLiteral(" and h.CREATEDATE <= current_date - cast(:HUAGE as integer)");
        params.append({"HUAGE", f.HUAgeDays});
    }
    // One line in another status hides the whole HU, including its available lines. AddHUs asks
    // the same of the lines of a HU.
    if (f.FullyAvailableOnly)
        sql += QStringLiteral(" and not exists (select 1 from HULINE z where z.HUID = a.HUID and z.STATUSID <> 1070)");
    sql += QStringLiteral(" order by g.BUILDINGNO, f.AREANO, e.BINNO, h.HUNO, h.PALLETNO");
    return sql;
}

// The bin comes from the scratch row, so the list shows where the HU stood when it was added,
// while the quantity is the present one from HULINE. The line ID at the end of the sort keeps
// lines of one HU in a steady order.
QString TCCreateAllocatedOrders::ScratchSQL()
{
    return QStringLiteral("select ") + QLatin1String(StockSelectColumns)
           + QStringLiteral("a.UNITQTY as QUANTITY from TMP_GENERATE_ALLOCORDER t join HULINE a on a.HULINEID = "
                            "t.HULINEID join HUHEADER h on h.HUID = a.HUID")
           + QLatin1String(StockItemJoins)
           + QStringLiteral("left join BINS e on e.BINID = t.BINID left join AREAS f on f.AREAID = e.AREAID "
                            "left join BUILDINGS g on g.BUILDINGID = f.BUILDINGID where t.TMPID = :TMPID "
                            "order by g.BUILDINGNO, f.AREANO, e.BINNO, h.HUNO, h.PALLETNO, a.HULINEID");
}

// Returns the message for the first test that fails, or an empty string when the order may be
// saved. The order of the tests is the order in which the user is led through the fields.
QString TCCreateAllocatedOrders::SaveRefusal(const TOrderCaptureInput &h, bool courierChosen)
{
    if (h.ClientID < 0)
        return QStringLiteral("Please select a client first");
    if (h.OrderNo.trimmed().isEmpty())
        return QStringLiteral("Please enter a order no first");
    if (h.OrderTypeID < 0)
        return QStringLiteral("Please select an order type first");
    if (h.DestNo.trimmed().isEmpty())
        return QStringLiteral("Please enter in a Destination Number first");
    if (h.DestAddress1.trimmed().isEmpty())
        return QStringLiteral("Please enter in a Destination Address first");
    if (!courierChosen)
        return QStringLiteral("Please select a courier first");
    // Negative IDs were refused at the top as not selected; 0 gets its own message and is reported
    // only once the other fields are filled.
    if (h.ClientID == 0)
        return QStringLiteral("Invalid Client ID");
    return {};
}

int TCCreateAllocatedOrders::NewTmpID()
{
    // A sequence gives concurrent sessions different numbers, and this number is all that keeps
    // their rows in the shared scratch table apart.
    return GetNextSequenceValue(FQuery, QStringLiteral("GEN_TMPALLOCORDERID"));
}

// Adds single HU lines after comparing each with what the caller last saw. The commit follows the
// last line, so an exception on any line means that none of the batch is committed here.
void TCCreateAllocatedOrders::AddLines(int tmpID, const QList<TChosenStockLine> &lines)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    for (const TChosenStockLine &line : lines) {
        // Locks the HULINE row alone: PostgreSQL does not allow a row lock on the optional side of
        // a left join, which BINS is here.
        RunSQL(FQuery,
               QStringLiteral("select a.HUID, a.ITEMID, a.STATUSID, a.UNITQTY, e.BINNO, h.BINID, h.STATUSID as "
                              "HUSTATUSID from HULINE a join HUHEADER h on h.HUID = a.HUID left join BINS e on e.BINID = "
                              "h.BINID where a.HULINEID = :HULINEID for update of a"),
               {{"HULINEID", line.HULineID}});
        // Eof is tested first, so a line that no longer exists counts as changed and its fields
        // are not read.
        const bool changed = FQuery.Eof() || FQuery.FieldByName("HUID").AsInteger() != line.HUID
                             || FQuery.FieldByName("ITEMID").AsInteger() != line.ItemID
                             || FQuery.FieldByName("BINNO").AsString() != line.BinNo
                             || FQuery.FieldByName("STATUSID").AsInteger() != line.StatusID;
        // The values are copied before Close because the tests below may throw and the later
        // statements reuse FQuery.
        const int huStatus = changed ? 0 : FQuery.FieldByName("HUSTATUSID").AsInteger();
        const int status = changed ? 0 : FQuery.FieldByName("STATUSID").AsInteger();
        const int units = changed ? 0 : FQuery.FieldByName("UNITQTY").AsInteger();
        const int binID = changed ? 0 : FQuery.FieldByName("BINID").AsInteger();
        FQuery.Close();
        if (changed)
            throw Exception(ChangedText(line.HUNo));
        if (huStatus != kIdle)
            throw Exception(QStringLiteral("HU ") + line.HUNo + QStringLiteral(" is not in IDLE status"));
        // A line can match the caller's view and still be unavailable, since the comparison above
        // only says that its status is the one the caller saw.
        if (status != kAvailable)
            throw Exception(QStringLiteral("HU ") + line.HUNo + QStringLiteral(" contains ") + FormatThousands(qint64(units))
                            + QStringLiteral(" not in AVAILABLE status"));
        const TSqlParams key{{"TMPID", tmpID}, {"HULINEID", line.HULineID}};
        // The count also sees rows inserted earlier in this loop, so the same line given twice in
        // one call is refused as well.
        if (SelectInt(FQuery,
                      QStringLiteral("select count(*) from TMP_GENERATE_ALLOCORDER where TMPID = :TMPID and HULINEID = "
                                     ":HULINEID"),
                      key)
            > 0)
            throw Exception(QStringLiteral("HU ") + line.HUNo + QStringLiteral(" already exists in your order"));
        // The quantity is the one the caller saw, which Save compares with HULINE again; the bin
        // ID is the one just read.
        RunSQL(FQuery,
               QStringLiteral("insert into TMP_GENERATE_ALLOCORDER (TMPID, HULINEID, QTYORDERED, HUID, ITEMID, BINID) "
                              "values (:TMPID, :HULINEID, :QTY, :HUID, :ITEMID, :BINID)"),
               {{"TMPID", tmpID},
                {"HULINEID", line.HULineID},
                {"QTY", line.Quantity},
                {"HUID", line.HUID},
                {"ITEMID", line.ItemID},
                {"BINID", binID}});
    }
    transaction.Commit();
}

// Adds whole HUs: the header must be idle and no line may be in a status other than available. As
// in AddLines, the commit comes after the last HU.
void TCCreateAllocatedOrders::AddHUs(int tmpID, const QList<int> &huIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Repeated IDs are dropped with the first order kept; a second pass over the same HU would
    // fail as already in the order.
    QList<int> distinct;
    for (int id : huIDs)
        if (!distinct.contains(id))
            distinct << id;
    for (int huID : distinct) {
        const TSqlParams hu{{"HUID", huID}};
        const TSqlParams inList{{"HUID", huID}, {"TMPID", tmpID}};
        // Locks the header while its lines are checked and copied. A HU that is not found goes on
        // with a blank number and status 0.
        RunSQL(FQuery, QStringLiteral("select HUNO, STATUSID from HUHEADER where HUID = :HUID for update"), hu);
        const QString huNo = FQuery.Eof() ? QString() : FQuery.FieldByName("HUNO").AsString();
        const int status = FQuery.Eof() ? 0 : FQuery.FieldByName("STATUSID").AsInteger();
        FQuery.Close();
        if (status != kIdle)
            throw Exception(QStringLiteral("HU ") + huNo + QStringLiteral(" is not in IDLE status"));
        // The units only serve the message; the line count below decides. A blocked line with 0
        // units gives a sum of 0 but a count of 1, and still refuses the HU.
        const int held = SelectInt(
            FQuery, QStringLiteral("select coalesce(sum(UNITQTY), 0) from HULINE where HUID = :HUID and STATUSID <> 1070"),
            hu);
        const int heldLines = SelectInt(
            FQuery, QStringLiteral("select count(*) from HULINE where HUID = :HUID and STATUSID <> 1070"), hu);
        if (heldLines > 0)
            throw Exception(QStringLiteral("HU ") + huNo + QStringLiteral(" contains ") + FormatThousands(qint64(held))
                            + QStringLiteral(" not in AVAILABLE status"));
        // Looks for the HU and not for its lines, so a HU with even one line added through
        // AddLines is refused as a whole.
        if (SelectInt(FQuery,
                      QStringLiteral("select count(*) from TMP_GENERATE_ALLOCORDER where TMPID = :TMPID and HUID = :HUID"),
                      inList)
            > 0)
            throw Exception(QStringLiteral("HU ") + huNo + QStringLiteral(" already exists in your order"));
        // Copies one row per HU line with its present quantity and bin, the values Save will later
        // compare. A HU without lines adds nothing and raises no error.
        RunSQL(FQuery,
               QStringLiteral("insert into TMP_GENERATE_ALLOCORDER (TMPID, HULINEID, QTYORDERED, HUID, ITEMID, BINID) "
                              "select :TMPID, a.HULINEID, a.UNITQTY, a.HUID, a.ITEMID, h.BINID from HULINE a "
                              "join HUHEADER h on h.HUID = a.HUID where a.HUID = :HUID order by a.HULINEID"),
               inList);
    }
    transaction.Commit();
}

// Deletes by HU and item, so if the HU holds the item on several lines, all of them leave the
// list.
void TCCreateAllocatedOrders::RemoveItem(int tmpID, int huID, int itemID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery,
           QStringLiteral("delete from TMP_GENERATE_ALLOCORDER where TMPID = :TMPID and HUID = :HUID and ITEMID = "
                          ":ITEMID"),
           {{"TMPID", tmpID}, {"HUID", huID}, {"ITEMID", itemID}});
    transaction.Commit();
}

// Clears this list only. HULINE needs no reset, because adding a line does not change its status.
void TCCreateAllocatedOrders::RemoveAll(int tmpID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("delete from TMP_GENERATE_ALLOCORDER where TMPID = :TMPID"),
           {{"TMPID", tmpID}});
    transaction.Commit();
}

// Adds up the present units in HULINE, not the stored QTYORDERED, so the total follows stock
// changes made after the lines were added. An empty list gives 0.
int TCCreateAllocatedOrders::ScratchTotal(int tmpID)
{
    return SelectInt(FQuery,
                     QStringLiteral("select coalesce(sum(a.UNITQTY), 0) from TMP_GENERATE_ALLOCORDER t join HULINE a on "
                                    "a.HULINEID = t.HULINEID where t.TMPID = :TMPID"),
                     {{"TMPID", tmpID}});
}

// Turns the scratch list into an order and returns the new order ID. The steps depend on each
// other: lock, compare, write the header and the task, then the lines that refer to both, and
// empty the list last. Stock that has changed since it was added ends the save with an exception
// before the order is written.
int TCCreateAllocatedOrders::Save(int tmpID, const TOrderCaptureInput &header, const TChosenStockRouting &routing)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const TSqlParams list{{"TMPID", tmpID}};
    // Locked first, in key order, and only then compared: of two saves over one HU line the
    // second waits here and then finds it taken.
    RunSQL(FQuery,
           QStringLiteral("select a.HULINEID from HULINE a where a.HULINEID in (select HULINEID from "
                          "TMP_GENERATE_ALLOCORDER where TMPID = :TMPID) order by a.HULINEID for update"),
           list);
    FQuery.Close();
    // The quantity is checked too, so the order line always holds the units of its HU line.
    RunSQL(FQuery,
           QStringLiteral("select h.HUNO from TMP_GENERATE_ALLOCORDER t left join HULINE a on a.HULINEID = t.HULINEID "
                          "left join HUHEADER h on h.HUID = t.HUID where t.TMPID = :TMPID and (a.HULINEID is null or "
                          "a.ITEMID <> t.ITEMID or h.BINID is distinct from t.BINID or a.STATUSID <> 1070 or "
                          "a.UNITQTY <> t.QTYORDERED) order by t.HULINEID limit 1"),
           list);
    // A row here means a mismatch. The left join keeps scratch rows whose HU line is gone, and "is
    // distinct from" treats two missing bins as equal but a missing bin and bin 5 as different,
    // where <> would give null.
    const bool changed = !FQuery.Eof();
    const QString changedHU = changed ? FQuery.FieldByName("HUNO").AsString() : QString();
    FQuery.Close();
    if (changed)
        throw Exception(ChangedText(changedHU));

    // An empty string stands for no area here and below; the expedite area also needs the Expedite
    // flag, so an ID left over without the flag is ignored.
    const QString targetIDs = routing.TargetAreaID > 0 ? QString::number(routing.TargetAreaID) : QString();
    const QString targetNo = routing.TargetAreaText.section(u'-', 0, 0);
    const QString expediteID = routing.Expedite && routing.ExpediteAreaID > 0 ? QString::number(routing.ExpediteAreaID)
                                                                              : QString();
    // Overwrites the process-wide record, so a type chosen earlier in the selection dialog is
    // forgotten; with ID 0 that dialog does not look for a previous choice. The record is not part
    // of the transaction and keeps these values if a later step throws.
    AllocateType.AllocateTypeID = 0;
    AllocateType.AllocateTypeDesc = QStringLiteral("CreateAndAllocate");
    AllocateType.FullHUFirst = false;
    AllocateType.FullHUSourceAreaIDList.clear();
    AllocateType.FullHUSourceAreaNoList.clear();
    AllocateType.SourceHUTypeIDList.clear();
    AllocateType.SourceHUTypeNoList.clear();
    AllocateType.SourceAreaIDList.clear();
    AllocateType.SourceAreaNoList.clear();
    AllocateType.TargetAreaOnly = false;
    AllocateType.TargetDedicatedPU = false;
    AllocateType.TargetDedicatedBin = false;
    AllocateType.TargetOpenBin = true;
    AllocateType.TargetAreaIDList = targetIDs.isEmpty() ? QStringList() : QStringList{targetIDs};
    AllocateType.TargetAreaNoList = targetNo;
    AllocateType.ExpediteFullHUs = routing.Expedite;
    AllocateType.ExpediteAreaID = expediteID;

    // Written first because the order lines below need its ID.
    const int orderID = TCCreateOrders(FCore, FQuery).InsertOrderHeader(header);
    const int uid = FCore.User().FUID;
    // One task covers the whole order; its number is stored in every HU line assigned below.
    const int taskID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_TASKID"));
    TCAllocationTask(FCore, FQuery)
        .Write(AllocationTaskRowOf(taskID, AllocateType, QStringLiteral("CreateAndAllocate")));

    // Gives one row per HU line, sorted by its ID, so the order's line numbers follow that order.
    // Product, attributes and customer come from the item.
    RunSQL(FQuery,
           QStringLiteral("select t.HULINEID, t.HUID, sum(t.QTYORDERED) as QTY, b.PRODUCTID, b.ITEMATT1, b.ITEMATT2, "
                          "b.CUSTOMERID from TMP_GENERATE_ALLOCORDER t join ITEMS b on b.ITEMID = t.ITEMID "
                          "where t.TMPID = :TMPID group by t.HULINEID, t.HUID, t.ITEMID, t.BINID, b.PRODUCTID, "
                          "b.ITEMATT1, b.ITEMATT2, b.CUSTOMERID order by t.HULINEID"),
           list);
    struct TRow
    {
        int HULineID, HUID, Qty;
        QVariant ProductID, Att1, Att2, CustomerID;
    };
    // The rows are read completely before the loop below, because its statements run on FQuery and
    // would replace this result.
    QList<TRow> rows;
    for (; !FQuery.Eof(); FQuery.Next())
        rows.append({FQuery.FieldByName("HULINEID").AsInteger(), FQuery.FieldByName("HUID").AsInteger(),
                     FQuery.FieldByName("QTY").AsInteger(), FQuery.FieldByName("PRODUCTID").AsVariant(),
                     TextOrNull(FQuery.FieldByName("ITEMATT1").AsString().trimmed()),
                     TextOrNull(FQuery.FieldByName("ITEMATT2").AsString().trimmed()),
                     FQuery.FieldByName("CUSTOMERID").AsVariant()});
    FQuery.Close();
    // A separate query for the route calculation, which also receives FQuery. Being on the same
    // connection, it sees the changes made here before they are committed.
    TPgQuery slotting(FQuery.Connection(), nullptr);
    int lineNo = 0;
    for (const TRow &row : rows) {
        // Drawn before the insert because both the new order line and the HU line's update need
        // it.
        const int orderLineID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ORDERLINEID"));
        // The quantity is bound to QTYORDERED and QTYAL alike and the other quantities start at 0:
        // a HU line of 12 units gives an order line with 12 in both.
        RunSQL(FQuery,
               QStringLiteral("insert into ORDERLINE (ORDERLINEID, ORDERID, LINENO, CUSTOMERID, PRODUCTID, ITEMATT1, "
                              "ITEMATT2, QTYORDERED, QTYAL, QTYNW, QTYPR, QTYPI, QTYPA, QTYPD, QTYCK, QTYDP, QTYCG, QTYCD, "
                              "QTYSL, QTYCN, QTYSD, QTYCA, QTYCM, CREATEDATE, CREATEUID, STATUSID) values (:ID, "
                              ":ORDERID, :LINENO, :CUSTOMERID, :PRODUCTID, :ATT1, :ATT2, :QTY, :QTY, 0, 0, 0, 0, 0, 0, 0, "
                              "0, 0, 0, 0, 0, 0, 0, now(), :UID, 1400)"),
               {{"ID", orderLineID},
                {"ORDERID", orderID},
                {"LINENO", ++lineNo},
                {"CUSTOMERID", row.CustomerID},
                {"PRODUCTID", row.ProductID},
                {"ATT1", row.Att1},
                {"ATT2", row.Att2},
                {"QTY", row.Qty},
                {"UID", uid}});
        // Ties the HU line to the task and the order line. The new status takes it out of
        // StockSQL's search and makes the comparison in another waiting Save refuse it.
        RunSQL(FQuery,
               QStringLiteral("update HULINE set STATUSID = 1100, TASKID = :TASKID, ORDERLINEID = :ORDERLINEID where "
                              "HULINEID = :HULINEID"),
               {{"TASKID", taskID},
                {"ORDERLINEID", orderLineID},
                {"HULINEID", row.HULineID}});
        // With a fixed area the dedicated and open bin choices are passed as false, whatever the
        // routing holds; they count only when no area is assigned.
        const bool auto_ = !routing.AssignToArea;
        FCore.CalculateHURoute(FQuery, slotting, row.HUID, 200, routing.AssignToArea, auto_ && routing.DedicatedPU,
                               auto_ && routing.DedicatedBin, auto_ && routing.OpenBin, targetIDs, routing.Expedite,
                               expediteID, false);
        // Keeps the window alive during a long save. Event handlers can run here while the
        // transaction is open, so they must not use FQuery or start another save.
        QCoreApplication::processEvents();
    }
    // Deleted in the same transaction as the order is written, so the list is emptied only if the
    // order is committed.
    RunSQL(FQuery, QStringLiteral("delete from TMP_GENERATE_ALLOCORDER where TMPID = :TMPID"), list);
    transaction.Commit();
    return orderID;
}
