/*
 * Selects HU lines for a transfer and moves the chosen ones to another item, wholly or in part.
 * Build makes the statement, RowOf turns each record of its result into a row, and Check or
 * PlannedUnits tells beforehand what a run would do. Transfer then re-items the rows one by one
 * and journals them, and Merge, given the HUs that Transfer collected, folds lines that now hold
 * the same item. The methods that write share one query object with the master data lookups, so a
 * result must be read and closed before the next statement runs.
 */
#include "inventory/transfers/uStockTransfer.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uStockWrites.h"
#include "inventory/enquiry/uEnquiryConditions.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QStringList>

#include <set>
#include <tuple>

namespace {

QString Text(const QString &value)
{
    return value.trimmed();
}

// Decides whether a row already is what the target asks for. Attributes compare as trimmed text
// but the three values as numbers, so "1.50" equals "1.5".
bool SameKey(const TItemKey &a, const TItemKey &b)
{
    if (a.ProductID != b.ProductID || a.CustomerID != b.CustomerID)
        return false;
    for (size_t i = 0; i < 5; ++i)
        if (a.Att[i].trimmed() != b.Att[i].trimmed())
            return false;
    for (size_t i = 0; i < 3; ++i) {
        const QString x = a.AttValue[i].trimmed(), y = b.AttValue[i].trimmed();
        // Blank matches only blank: an empty value against "0" is a difference, although both
        // would convert to 0.
        if (x.isEmpty() != y.isEmpty() || (!x.isEmpty() && x.toDouble() != y.toDouble()))
            return false;
    }
    return true;
}

} // namespace

// Looks at the ticks and not at the values, so a ticked field with a blank text counts: it asks
// for the attribute to be cleared.
bool TTransferTarget::AnyTicked() const
{
    if (Customer || Product)
        return true;
    for (bool t : AttTicked)
        if (t)
            return true;
    for (bool t : AttValueTicked)
        if (t)
            return true;
    return false;
}

TCStockTransfer::TCStockTransfer(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

const QList<std::pair<QString, QString>> &TCStockTransfer::Columns()
{
    // Built once and returned by reference. The field names must stay the same as the column names
    // in the select of Build.
    static const QList<std::pair<QString, QString>> columns = {
        {QStringLiteral("HULINEID"), QStringLiteral("ID")},
        {QStringLiteral("BUILDINGDESC"), QStringLiteral("Building")},
        {QStringLiteral("AREANO"), QStringLiteral("Area")},
        {QStringLiteral("BINNO"), QStringLiteral("Bin")},
        {QStringLiteral("PALLETNO"), QStringLiteral("Pallet")},
        {QStringLiteral("HUNO"), QStringLiteral("HU")},
        {QStringLiteral("NOTE1"), QStringLiteral("Note 1")},
        {QStringLiteral("NOTE2"), QStringLiteral("Note 2")},
        {QStringLiteral("NOTE3"), QStringLiteral("Note 3")},
        {QStringLiteral("CLIENTDESC"), QStringLiteral("Client")},
        {QStringLiteral("CUSTOMERDESC"), QStringLiteral("Customer")},
        {QStringLiteral("ITEMATT1"), QStringLiteral("ItemAtt1")},
        {QStringLiteral("ITEMATT2"), QStringLiteral("ItemAtt2")},
        {QStringLiteral("ITEMATT3"), QStringLiteral("ItemAtt3")},
        {QStringLiteral("ITEMATT4"), QStringLiteral("ItemAtt4")},
        {QStringLiteral("ITEMATT5"), QStringLiteral("ItemAtt5")},
        {QStringLiteral("ITEMATTVALUE1"), QStringLiteral("ItemAttValue1")},
        {QStringLiteral("ITEMATTVALUE2"), QStringLiteral("ItemAttValue2")},
        {QStringLiteral("ITEMATTVALUE3"), QStringLiteral("ItemAttValue3")},
        {QStringLiteral("DEPARTMENTNO"), QStringLiteral("Dep")},
        {QStringLiteral("STYLENO"), QStringLiteral("Style")},
        {QStringLiteral("STYLEDESC"), QStringLiteral("Style description")},
        {QStringLiteral("COLOURDESC"), QStringLiteral("Colour")},
        {QStringLiteral("SIZEDESC"), QStringLiteral("Size")},
        {QStringLiteral("SKUNO"), QStringLiteral("SKU")},
        {QStringLiteral("UNITQTY"), QStringLiteral("Quantity")},
        {QStringLiteral("STATUSDESC"), QStringLiteral("Status")},
    };
    return columns;
}

// Each condition is added together with its parameter, so the where text and the parameter list
// taken from the same object at the end fit each other. What the user types travels as a
// parameter; the order clause comes from fixed texts.
TTransferStatement TCStockTransfer::Build(const TTransferFilter &filter) const
{
    TEnquiryConditions w;
    // Bins, areas and buildings are left-joined, so a HU without a bin is listed until a building
    // or area is chosen; its null id then equals nothing and the line drops out.
    if (filter.BuildingID > 0)
        w.Add(QStringLiteral("a.BUILDINGID = :BUILDINGID::int"), QStringLiteral("BUILDINGID"), filter.BuildingID);
    if (filter.AreaID > 0)
        w.Add(QStringLiteral("bn.AREAID = :AREAID::int"), QStringLiteral("AREAID"), filter.AreaID);
    w.Pattern(QStringLiteral("bn.BINNO"), QStringLiteral("BINNO"), filter.Bin);
    w.Pattern(QStringLiteral("h.PALLETNO"), QStringLiteral("PALLETNO"), filter.Pallet);
    w.Pattern(QStringLiteral("h.HUNO"), QStringLiteral("HUNO"), filter.HU);
    w.Pattern(QStringLiteral("h.NOTE1"), QStringLiteral("NOTE1"), filter.Note1);
    w.Pattern(QStringLiteral("h.NOTE2"), QStringLiteral("NOTE2"), filter.Note2);
    if (filter.HUTypeID > 0)
        w.Add(QStringLiteral("h.HUTYPEID = :HUTYPEID::int"), QStringLiteral("HUTYPEID"), filter.HUTypeID);
    // Unlike the id filters this one is text, so only blank means no condition; "0" is searched
    // for as delivery 0.
    if (const QString del = Text(filter.Del); !del.isEmpty()) {
        bool ok = false;
        const int id = del.toInt(&ok);
        // A delivery that is not a whole number matches no HU.
        if (ok)
            w.Add(QStringLiteral("h.DELIVERYID = :DELIVERYID::int"), QStringLiteral("DELIVERYID"), id);
        else
            w.Add(QStringLiteral("false"));
    }
    // The blank check must stay: first() below needs a condition and a parameter to exist in the
    // inner list.
    if (!Text(filter.PO).isEmpty()) {
        // The pattern is built in a list of its own because it belongs inside the exists clause.
        // Its text still says :PONO, so the value has to be added to the outer list under that
        // same name. With exists, a matching delivery keeps a line but can't repeat it.
        TEnquiryConditions po;
        po.Pattern(QStringLiteral("po.PONO"), QStringLiteral("PONO"), filter.PO);
        w.Add(QStringLiteral("exists (select 1 from DELIVERYHEADER d join POHEADER po on po.POID = d.POID"
                             " where d.DELIVERYID = h.DELIVERYID and ")
                  + po.Conditions().first() + u')',
              QStringLiteral("PONO"), po.Params().first().second);
    }
    if (filter.StatusID > 0)
        w.Add(QStringLiteral("hl.STATUSID = :STATUSID::int"), QStringLiteral("STATUSID"), filter.StatusID);
    if (!Text(filter.Dep).isEmpty())
        w.Add(QStringLiteral("p.DEPARTMENTNO = :DEPARTMENTNO"), QStringLiteral("DEPARTMENTNO"), Text(filter.Dep));
    w.Pattern(QStringLiteral("p.STYLENO"), QStringLiteral("STYLENO"), filter.Style);
    w.Pattern(QStringLiteral("p.COLOURDESC"), QStringLiteral("COLOURDESC"), filter.Colour);
    w.Pattern(QStringLiteral("p.SIZEDESC"), QStringLiteral("SIZEDESC"), filter.Size);
    w.Pattern(QStringLiteral("p.SKUNO"), QStringLiteral("SKUNO"), filter.SKU);
    // Never beyond the user's clients, whatever client is chosen.
    w.Add(QStringLiteral("cu.CLIENTID = any(:CLIENTIDS::int[])"), QStringLiteral("CLIENTIDS"),
          IdArrayText(FCore.User().FClientIDs.split(u',', Qt::SkipEmptyParts)));
    if (filter.ClientID > 0)
        w.Add(QStringLiteral("cu.CLIENTID = :CLIENTID::int"), QStringLiteral("CLIENTID"), filter.ClientID);
    if (filter.CustomerID > 0)
        w.Add(QStringLiteral("i.CUSTOMERID = :CUSTOMERID::int"), QStringLiteral("CUSTOMERID"), filter.CustomerID);
    // The arrays count from 0 and the columns from 1, so n = 0 filters ITEMATT1. The filter covers
    // three of an item's five text attributes.
    for (int n = 0; n < 3; ++n)
        w.Pattern(QStringLiteral("i.ITEMATT%1").arg(n + 1), QStringLiteral("ITEMATT%1").arg(n + 1),
                  filter.ItemAtt[size_t(n)]);
    for (int n = 0; n < 3; ++n)
        if (const QString v = Text(filter.ItemAttValue[size_t(n)]); !v.isEmpty()) {
            bool ok = false;
            const double value = v.toDouble(&ok);
            if (ok)
                w.Add(QStringLiteral("i.ITEMATTVALUE%1 = :ITEMATTVALUE%1::double precision").arg(n + 1),
                      QStringLiteral("ITEMATTVALUE%1").arg(n + 1), value);
            else
                w.Add(QStringLiteral("false"));
        }
    QString order;
    // Each order ends in HULINEID, which settles ties, so the same data comes back in the same
    // sequence. A new order needs its own case here, or the statement would end in a bare "order
    // by".
    switch (filter.Order) {
    case TTransferFilter::byLocation:
        order = QStringLiteral("b.BUILDINGNO, a.AREANO, bn.BINNO, h.HUNO, h.HUID, hl.HULINEID");
        break;
    case TTransferFilter::byProduct:
        order = QStringLiteral("p.DEPARTMENTNO, p.STYLENO, p.COLOURCODE, p.SIZECODE, p.SKUNO, b.BUILDINGNO, a.AREANO,"
                               " bn.BINNO, h.HUNO, hl.HULINEID");
        break;
    case TTransferFilter::byItem:
        order = QStringLiteral("cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, i.ITEMATT3, hl.HULINEID");
        break;
    }
    // Item, customer and product are inner joins, so a line must have them to appear; place,
    // client and status may be absent. The ids at the end of the select are not grid columns, but
    // RowOf needs several of them.
    TTransferStatement s;
    s.SQL = QStringLiteral(
                "select hl.HULINEID, b.BUILDINGDESC, a.AREANO, bn.BINNO, h.PALLETNO, h.HUNO, h.NOTE1, h.NOTE2,"
                " h.NOTE3, cl.CLIENTDESC, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, i.ITEMATT3, i.ITEMATT4, i.ITEMATT5,"
                " i.ITEMATTVALUE1, i.ITEMATTVALUE2, i.ITEMATTVALUE3, p.DEPARTMENTNO, p.STYLENO, p.STYLEDESC,"
                " p.COLOURDESC, p.SIZEDESC, p.SKUNO, hl.UNITQTY, s.STATUSDESC, h.HUID, a.BUILDINGID, bn.AREAID,"
                " h.BINID, i.PRODUCTID, hl.ITEMID, i.CUSTOMERID, hl.STATUSID"
                " from HULINE hl join HUHEADER h on h.HUID = hl.HUID join ITEMS i on i.ITEMID = hl.ITEMID"
                " join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID"
                " join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID left join BINS bn on bn.BINID = h.BINID"
                " left join AREAS a on a.AREAID = bn.AREAID left join BUILDINGS b on b.BUILDINGID = a.BUILDINGID"
                " left join STATUS s on s.STATUSID = hl.STATUSID")
            + w.Where() + QStringLiteral(" order by ") + order;
    s.Params = w.Params();
    return s;
}

// Needs a query opened with the statement from Build, since it reads that statement's id columns
// by name. The const is cast away just to reach FieldByName; the record is read and the query is
// not moved.
TTransferRow TCStockTransfer::RowOf(const TPgQuery &query)
{
    TPgQuery &q = const_cast<TPgQuery &>(query);
    TTransferRow r;
    r.HULineID = q.FieldByName("HULINEID").AsInteger();
    r.HUID = q.FieldByName("HUID").AsInteger();
    r.ItemID = q.FieldByName("ITEMID").AsInteger();
    r.StatusID = q.FieldByName("STATUSID").AsInteger();
    r.UnitQty = q.FieldByName("UNITQTY").AsInteger();
    r.Item.ProductID = q.FieldByName("PRODUCTID").AsInteger();
    r.Item.CustomerID = q.FieldByName("CUSTOMERID").AsInteger();
    for (int i = 0; i < 5; ++i)
        r.Item.Att[size_t(i)] = q.FieldByName(QStringLiteral("ITEMATT%1").arg(i + 1)).AsString();
    for (int i = 0; i < 3; ++i) {
        // Null becomes an empty text, so SameKey can tell a missing value from 0. Seventeen digits
        // let the number survive the way to text and back: 0.1 becomes "0.10000000000000001",
        // which reads as 0.1 again.
        auto &f = q.FieldByName(QStringLiteral("ITEMATTVALUE%1").arg(i + 1));
        // Written with "." whatever the workstation's locale.
        r.Item.AttValue[size_t(i)] = f.IsNull() ? QString() : QString::number(f.AsFloat(), 'g', 17);
    }
    return r;
}

// Starts from the row's own key and replaces the ticked fields. With only Customer ticked and set
// to 9, a row of customer 7 and product 3 gives customer 9 and product 3. A ticked blank clears
// the attribute, and kept texts are trimmed as well.
TItemKey TCStockTransfer::NewKey(const TTransferRow &row, const TTransferTarget &target)
{
    TItemKey k = row.Item;
    if (target.Customer)
        k.CustomerID = target.CustomerID;
    if (target.Product)
        k.ProductID = target.ProductID;
    for (size_t i = 0; i < 5; ++i)
        k.Att[i] = (target.AttTicked[i] ? target.Att[i] : k.Att[i]).trimmed();
    for (size_t i = 0; i < 3; ++i)
        k.AttValue[i] = (target.AttValueTicked[i] ? target.AttValue[i] : k.AttValue[i]).trimmed();
    return k;
}

// Counts without changing any HU line. MissingItems counts rows and not distinct items, so two
// rows that lead to the same missing item count as 2. For rows of 10 and 5 units where the second
// is not available, NotAvailableUnits is 5 and TotalUnits 15. Rows that already match the target
// are included, so the total can exceed PlannedUnits.
TTransferCheck TCStockTransfer::Check(const std::vector<TTransferRow> &rows, const TTransferTarget &target)
{
    TTransferCheck c;
    TCMasterData master(FCore, FQuery);
    for (const TTransferRow &row : rows) {
        if (row.StatusID != AvailableStatus)
            c.NotAvailableUnits += row.UnitQty;
        int itemID = -1;
        if (!master.FindItem(NewKey(row, target), itemID))
            ++c.MissingItems;
        c.TotalUnits += row.UnitQty;
    }
    return c;
}

int TCStockTransfer::Transfer(const std::vector<TTransferRow> &rows, const TTransferTarget &target)
{
    // The zeros stand for whole lines and for no instruction line.
    return Transfer(rows, target, 0, 0);
}

namespace {

// The limit applies to each row and not to the whole run. For a row of 10, a partQty of 4 moves 4,
// while 0, 10 or 12 moves all 10, so a split leaves at least one unit behind.
int MovedUnits(const TTransferRow &row, int partQty)
{
    return partQty > 0 && partQty < row.UnitQty ? partQty : row.UnitQty;
}

} // namespace

// Works from the rows alone, with no query. Rows of 10 and 6 with partQty 8 give 8 + 6 = 14.
// Transfer also skips a row whose lookup returns its own item, so it can move fewer units than
// planned here, but not more.
int TCStockTransfer::PlannedUnits(const std::vector<TTransferRow> &rows, const TTransferTarget &target, int partQty)
{
    int planned = 0;
    for (const TTransferRow &row : rows)
        if (!SameKey(NewKey(row, target), row.Item))
            planned += MovedUnits(row, partQty);
    return planned;
}

// Takes each row through lookup, guarded update, new line if split, and two adjustments. A failure
// in a later row leaves the earlier ones written, so the caller has to roll the transaction back.
int TCStockTransfer::Transfer(const std::vector<TTransferRow> &rows, const TTransferTarget &target, int partQty,
                              int transferLineID)
{
    const int groupID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_GROUPID"));
    FQuery.Close();
    TCMasterData master(FCore, FQuery);
    int transferred = 0;
    // The list describes one run only; without this, HUs of an earlier run would be handed on to
    // Merge.
    FTransferredHUs.clear();
    // Without an instruction line the adjustments get a null here and not 0.
    const QVariant instructionLine = transferLineID > 0 ? QVariant(transferLineID) : QVariant();
    for (const TTransferRow &row : rows) {
        const TItemKey key = NewKey(row, target);
        // Tested before the lookup, so that a row which needs no change does not cause an item to
        // be created.
        if (SameKey(key, row.Item))
            continue;
        const int newItemID = master.FindOrCreateItem(key);
        // If the lookup returns the row's own item, going on would journal the same units out of
        // and into one item.
        if (newItemID == row.ItemID)
            continue;
        const int moved = MovedUnits(row, partQty);
        const bool split = moved < row.UnitQty;
        // The status and units are re-checked with the item: a line allocated, moved or
        // counted since it was read stays as it is.
        const QString guard = QStringLiteral(" where HULINEID = :HULINEID::int and ITEMID = :ITEMID::int"
                                             " and STATUSID = :STATUSID::int and UNITQTY = :QTY::int");
        // The available status is bound here and not the row's own, so a row that was read in any
        // other status matches nothing and ends in the exception below.
        const QList<std::pair<QString, QVariant>> guardParams = {{QStringLiteral("HULINEID"), row.HULineID},
                                                                 {QStringLiteral("ITEMID"), row.ItemID},
                                                                 {QStringLiteral("STATUSID"), AvailableStatus},
                                                                 {QStringLiteral("QTY"), row.UnitQty}};
        auto params = guardParams;
        // For a whole line the old and the new line are the same one; a split replaces this with a
        // fresh id.
        int newLineID = row.HULineID;
        if (split) {
            params.append({QStringLiteral("MOVED"), moved});
            RunSQL(FQuery, QStringLiteral("update HULINE set UNITQTY = UNITQTY - :MOVED::int") + guard, params);
        } else {
            params.append({QStringLiteral("NEWITEMID"), newItemID});
            RunSQL(FQuery, QStringLiteral("update HULINE set ITEMID = :NEWITEMID::int") + guard, params);
        }
        // Must be asked before FQuery runs anything else. A count of 0 means that the guard no
        // longer fitted the line.
        if (FQuery.RowsAffected() != 1)
            throw Exception(ChangedMessage);
        if (split) {
            newLineID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_HULINEID"));
            FQuery.Close();
            // The new line copies HU, order, task and destination data from the old one, which by
            // now is already reduced, so its units come from :MOVED. Splitting 4 off a line of 10
            // leaves 6 on the old line and 4 on the new. Zeros in the optional ids and a blank
            // route are stored as null.
            RunSQL(FQuery,
                   QStringLiteral(
                       "insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY, ORDERLINEID, TASKID, DUID, STATUSID,"
                       " JOBUID, JOBPRIORITY, DESTDIMID, DESTROUTEDESC, CREATEDATE, CREATEUID)"
                       " select :NEWLINEID::int, HUID, :NEWITEMID::int, :MOVED::int, nullif(ORDERLINEID, 0),"
                       " nullif(TASKID, 0), nullif(DUID, 0), STATUSID, nullif(JOBUID, 0), nullif(JOBPRIORITY, 0),"
                       " nullif(DESTDIMID, 0), nullif(trim(DESTROUTEDESC), ''), now(), :UID::int"
                       " from HULINE where HULINEID = :HULINEID::int"),
                   {{QStringLiteral("NEWLINEID"), newLineID},
                    {QStringLiteral("NEWITEMID"), newItemID},
                    {QStringLiteral("MOVED"), moved},
                    {QStringLiteral("UID"), FCore.User().FUID},
                    {QStringLiteral("HULINEID"), row.HULineID}});
        }
        // The two entries cancel out in units: moving 4 writes -4 for the old item and +4 for the
        // new one, under the same group id. For a whole line both entries name the same HU line.
        for (const auto &[itemID, qty, lineID] :
             {std::tuple{row.ItemID, -moved, row.HULineID}, std::tuple{newItemID, moved, newLineID}})
            TCStockAdjustments(FCore, FQuery)
                .WriteAtHU({.TranUID = FCore.User().FUID, .ReasonID = TransferReason, .ItemID = itemID, .UnitQty = qty,
                            .HULineID = lineID, .GroupID = groupID, .TransferLineID = instructionLine},
                           row.HUID, {.BlankHUNoAsNull = true});
        transferred += moved;
        // An HU is added once for each row moved, so it can appear several times; Merge removes
        // the repeats.
        FTransferredHUs.append(row.HUID);
    }
    return transferred;
}

void TCStockTransfer::Merge(const QList<int> &huIDs)
{
    const std::set<int> distinct(huIDs.begin(), huIDs.end());
    const QVariant array = IdArrayText(QList<int>(distinct.begin(), distinct.end()));
    // Each further available line of an item adds its units to the first one and goes.
    RunSQL(FQuery,
           QStringLiteral(
               "with lines as (select HULINEID, UNITQTY, first_value(HULINEID) over (partition by HUID, ITEMID"
               " order by HULINEID) as KEEPID from HULINE where HUID = any(:HUIDS::int[])"
               " and STATUSID = :STATUSID::int),"
               " gone as (delete from HULINE hl using lines l where hl.HULINEID = l.HULINEID"
               " and l.HULINEID <> l.KEEPID returning l.KEEPID, hl.UNITQTY)"
               " update HULINE k set UNITQTY = k.UNITQTY + g.QTY"
               " from (select KEEPID, sum(UNITQTY) as QTY from gone group by KEEPID) g where k.HULINEID = g.KEEPID"),
           {{QStringLiteral("HUIDS"), array}, {QStringLiteral("STATUSID"), AvailableStatus}});
}
