/*
 * Reads what a user looks at while judging an allocation: the task's lines of one order, and the
 * stock behind one line. Both methods build a query from fixed text plus what the allocation type
 * asks for, run it on the shared query, copy the rows out and close it. Since they use the run's
 * own connection, they see its uncommitted work. FQuery is shared, so neither may be called while
 * a result on it is still being read.
 */
#include "orders/allocation/uAllocationReview.h"

#include "core/db/uDatabasePG.h"
#include "orders/allocation/uAllocateType.h"
#include "platform/db/pgquery.h"

#include <QRegularExpression>

TCAllocationReview::TCAllocationReview(TCore &core, TPgQuery &query, const TAllocateType &type)
    : FCore(core), FQuery(query), FType(type)
{
}

QList<TAllocationDetailRow> TCAllocationReview::DetailRows(int taskID, int orderID, bool serverFigures)
{
    // Both variants give their columns the same short names, so the reading loop below need not
    // know whether the figures come from the order line or from the server's summary line.
    const QString figures =
        serverFigures
            ? QStringLiteral("s.ORDERLINEALLOCATED as AL, s.ORDERLINEPICKREADY as PR, s.ORDERLINEPACKED as PD, "
                             "s.ORDERLINEFULLHU as FH, s.ORDERLINEFULLQTY as FQ, s.ORDERLINEALLOCATEDVALUE as AV")
            : QStringLiteral("ol.TASKQTYAL as AL, ol.TASKQTYPR as PR, ol.TASKQTYPD as PD, "
                             "ol.TASKFULLHU as FH, ol.TASKFULLQTY as FQ, ol.TASKALLOCVALUE as AV");
    // The value column comes from the type's text: only the three known columns reach the SQL.
    static const QRegularExpression valueColumn(QStringLiteral("^ItemAttValue[1-3]$"));
    const bool withValue = FType.UseItemAttValue && valueColumn.match(FType.UseItemAttValueX).hasMatch();
    // The left joins keep a task line in the list when its customer, product or summary line is
    // missing. Sizes sort by SIZESORT, not by their text, and ORDERLINEID settles ties so that
    // repeated reads give the same order.
    RunSQL(FQuery,
           QStringLiteral("select ol.CUSTOMERID, c.CUSTOMERDESC, ol.PRODUCTID, ol.ITEMATT1, ol.ITEMATT2, p.STYLENO, "
                          "p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, p.SKUNO, ol.QTYNW, %1 as ORDEREDVALUE, %2 "
                          "from ORDERLINE ol left join CUSTOMERS c on c.CUSTOMERID = ol.CUSTOMERID "
                          "left join PRODUCTMASTER p on p.PRODUCTID = ol.PRODUCTID "
                          "left join TASKS_SUMMARYLINE s on s.TASKID = ol.TASKID and s.ORDERLINEID = ol.ORDERLINEID "
                          "where ol.ORDERID = :ORDERID and ol.TASKID = :TASKID "
                          "order by p.STYLENO, p.COLOURDESC, p.SIZESORT, ol.ORDERLINEID")
               .arg(withValue ? QStringLiteral("coalesce(ol.%1, 0)").arg(FType.UseItemAttValueX) : QStringLiteral("0"),
                    figures),
           {{"ORDERID", orderID}, {"TASKID", taskID}});
    QList<TAllocationDetailRow> rows;
    for (; !FQuery.Eof(); FQuery.Next()) {
        TAllocationDetailRow r;
        r.CustomerID = FQuery.FieldByName("CUSTOMERID").AsInteger();
        r.Customer = FQuery.FieldByName("CUSTOMERDESC").AsString();
        r.ProductID = FQuery.FieldByName("PRODUCTID").AsInteger();
        r.ItemAtt1 = FQuery.FieldByName("ITEMATT1").AsString();
        r.ItemAtt2 = FQuery.FieldByName("ITEMATT2").AsString();
        r.StyleNo = FQuery.FieldByName("STYLENO").AsString();
        r.StyleDesc = FQuery.FieldByName("STYLEDESC").AsString();
        r.Colour = FQuery.FieldByName("COLOURDESC").AsString();
        r.Size = FQuery.FieldByName("SIZEDESC").AsString();
        r.SKU = FQuery.FieldByName("SKUNO").AsString();
        r.QtyNW = FQuery.FieldByName("QTYNW").AsInteger();
        r.Allocated = FQuery.FieldByName("AL").AsInteger();
        r.PickReady = FQuery.FieldByName("PR").AsInteger();
        r.Packed = FQuery.FieldByName("PD").AsInteger();
        r.FullHU = FQuery.FieldByName("FH").AsInteger();
        r.FullQty = FQuery.FieldByName("FQ").AsInteger();
        r.OrderedValue = FQuery.FieldByName("ORDEREDVALUE").AsFloat();
        // Without a usable value column the ordered value is selected as a constant 0, and the
        // allocated value is set to 0 to match it.
        r.AllocatedValue = withValue ? FQuery.FieldByName("AV").AsFloat() : 0.0;
        rows.append(r);
    }
    FQuery.Close();
    return rows;
}

QList<TAllocationStockRow> TCAllocationReview::Stock(const TAllocationStockQuestion &question)
{
    // Bin, area, building and status are left joins, so units on an HU without a bin still count,
    // under an empty building and area. An inner join there would drop them from the sums.
    QString sql = QStringLiteral(
        "select bd.BUILDINGDESC, ar.AREADESC, st.STATUSDESC, sum(hl.UNITQTY) as QTY from HULINE hl "
        "join ITEMS it on it.ITEMID = hl.ITEMID join PRODUCTMASTER p on p.PRODUCTID = it.PRODUCTID "
        "join HUHEADER hh on hh.HUID = hl.HUID left join BINS bn on bn.BINID = hh.BINID "
        "left join AREAS ar on ar.AREAID = bn.AREAID left join BUILDINGS bd on bd.BUILDINGID = ar.BUILDINGID "
        "left join STATUS st on st.STATUSID = hl.STATUSID where it.PRODUCTID = :PRODUCTID");
    TSqlParams params{{"PRODUCTID", question.ProductID}};
    if (!FType.IgnoreCustomer) {
        sql += QStringLiteral(" and it.CUSTOMERID = :CUSTOMERID");
        params.append({"CUSTOMERID", question.CustomerID});
    }
    // Each entry pairs a text with its condition and parameter name, so a condition is added only
    // together with its value. Value is a reference into the question, which outlives this array.
    const struct
    {
        const QString &Value;
        const char *Condition;
        const char *Name;
    } narrowing[] = {{question.ItemAtt1, " and it.ITEMATT1 = :ATT1", "ATT1"},
                     {question.ItemAtt2, " and it.ITEMATT2 = :ATT2", "ATT2"},
                     {question.StyleNo, " and p.STYLENO = :STYLENO", "STYLENO"}};
    for (const auto &n : narrowing) {
        // A blank text must add no condition at all: comparing with it would look for stock whose
        // attribute is blank and leave out the rest.
        if (n.Value.isEmpty())
            continue;
        sql += QLatin1String(n.Condition);
        params.append({QLatin1String(n.Name), n.Value});
    }
    // The numbers stand for the first three selected columns, so a column put in front of them
    // would change the sorting.
    sql += QStringLiteral(" group by bd.BUILDINGDESC, ar.AREADESC, st.STATUSDESC order by 1, 2, 3");
    RunSQL(FQuery, sql, params);
    QList<TAllocationStockRow> rows;
    // Fields are read by position in select order. The sum is read as a 64-bit number because many
    // HU lines add up in one row.
    for (; !FQuery.Eof(); FQuery.Next())
        rows.append({FQuery.Fields(0).AsString(), FQuery.Fields(1).AsString(), FQuery.Fields(2).AsString(),
                     FQuery.Fields(3).AsLargeInt()});
    FQuery.Close();
    return rows;
}
