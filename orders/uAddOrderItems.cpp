/*
 * Builds the product search statement and writes a chosen set of products, with one quantity and
 * one set of attributes, into one of four line tables picked by the request's mode. Write is the
 * entry point: it opens one transaction, goes through the products and commits once at the end.
 * The purchase order modes first turn a product into an item id, while the order modes keep
 * customer, product and attributes on the line itself. Each of the four writers works alike:
 * refuse an overflowing sum, raise a matching line, and insert one only if the update touched no
 * row. They share FQuery, so RowsAffected has to be read before another statement runs on it.
 */
#include "orders/uAddOrderItems.h"

#include "core/business/uCore.h"
#include "core/stock/uStockStatuses.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>

namespace {

constexpr int kAddItemsOpenOrder = kOrderNew;
// The largest 32-bit signed integer. The sum is formed as bigint, so the test cannot overflow
// itself: 2147483640 + 10 gives 2147483650, which is above the limit and refused.
constexpr qint64 kAddItemsMaxQuantity = 2147483647;

const QString kAddItemsTooLarge = QStringLiteral("The quantity is too large for this line");

// Refuses before the server would: the row that where picks must still hold its quantity
// columns, each raised by :QTY, as integers.
void RefuseQuantityOverflow(TPgQuery &query, const QString &table, const QStringList &columns, const QString &where,
                    const TSqlParams &params)
{
    QStringList tooLarge;
    // One condition per column, with null counted as 0. The column name goes into the text, so
    // callers pass fixed names and never user input.
    for (const QString &c : columns)
        tooLarge.append(QStringLiteral("coalesce(%1, 0)::bigint + :QTY > %2").arg(c).arg(kAddItemsMaxQuantity));
    // The parentheses keep the or-list together, since "and" binds tighter and a second column
    // would otherwise be tested on rows outside where. If where picks no row the count is 0 and
    // the caller goes on to its insert, where the quantity alone always fits because it is an int.
    if (SelectInt(query,
                  QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + where +
                      QStringLiteral(" and (") + tooLarge.join(QStringLiteral(" or ")) + QStringLiteral(")"),
                  params) > 0)
        throw Exception(kAddItemsTooLarge);
}

} // namespace

// Only references are kept, so the core and the query must outlive this object.
TCAddOrderItems::TCAddOrderItems(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCAddOrderItems::ProductListSQL(const TProductFilter &filter, TSqlParams &params)
{
    // Left joins keep a product in the list even when its department or type has no row of its
    // own.
    QString sql = QStringLiteral(
        "select a.PRODUCTID, a.GROUPNO, a.DEPARTMENTNO, b.DEPARTMENTDESC, a.TYPENO, c.TYPEDESC, a.STYLENO, "
        "a.STYLEDESC, a.COLOURDESC, a.SIZEDESC, a.SKUNO from PRODUCTMASTER a "
        "left join DEPARTMENTS b on b.DEPARTMENTNO = a.DEPARTMENTNO "
        "left join PRODUCTTYPES c on c.TYPENO = a.TYPENO");
    QStringList where;
    // Whatever the caller had in params is dropped, so the list matches the placeholders of the
    // returned statement exactly.
    params.clear();
    // Adds the condition and its bound value together, so neither can exist without the other. A
    // style typed as " AB1 " gives "a.STYLENO = :STYLENO" with "AB1" bound; a blank one gives
    // nothing.
    auto add = [&](const char *column, const QString &name, const QString &value) {
        if (value.trimmed().isEmpty())
            return;
        where << QStringLiteral("a.%1 = :%2").arg(QLatin1String(column), name);
        params.append({name, value.trimmed()});
    };
    if (filter.DepartmentNo.trimmed() != QLatin1String("0"))
        add("DEPARTMENTNO", QStringLiteral("DEPNO"), filter.DepartmentNo);
    add("TYPENO", QStringLiteral("TYPENO"), filter.TypeNo);
    add("STYLENO", QStringLiteral("STYLENO"), filter.StyleNo);
    add("COLOURDESC", QStringLiteral("COLOURDESC"), filter.ColourDesc);
    add("SIZEDESC", QStringLiteral("SIZEDESC"), filter.SizeDesc);
    add("SKUNO", QStringLiteral("SKUNO"), filter.SKUNo);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    return sql;
}

// The comparison is exact and case-sensitive. Write relies on this list: past the check it tests
// for one mode and takes the other in the else branch, so a mode added here without a branch there
// would be written as EDITPO or EDITORDER.
bool TCAddOrderItems::KnownMode(const QString &mode)
{
    return mode == QLatin1String("CREATEPO") || mode == QLatin1String("EDITPO")
           || mode == QLatin1String("CREATEORDER") || mode == QLatin1String("EDITORDER");
}

void TCAddOrderItems::Write(const TAddItemsRequest &request)
{
    // An unknown mode ends without an exception and before a transaction starts, so callers that
    // need to know must ask KnownMode themselves.
    if (!KnownMode(request.Mode))
        return;
    // Zero passes; a line inserted with it stores 0.
    if (request.Quantity < 0)
        throw Exception(QStringLiteral("Quantity must be a numeric value"));
    // Spans all products: an exception on the third one skips the Commit below, so the first two
    // are not kept either.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Sound only because KnownMode has passed: of the four modes just CREATEORDER and EDITORDER
    // end this way.
    const bool orderMode = request.Mode.endsWith(QLatin1String("ORDER"));
    if (request.Mode == QLatin1String("EDITORDER")) {
        // New lines take the next line number: one writer per order at a time. The window
        // saw the order open; under the lock it may since have been allocated or closed.
        const int status = SelectInt(FQuery,
                                     QStringLiteral("select STATUSID from ORDERHEADER where ORDERID = :ORDERID for update"),
                                     {{"ORDERID", request.TargetID}}, -1);
        // The row lock lasts until the transaction ends, so a second writer of this order waits at
        // the select above. The other modes assign no line number and take no such lock.
        if (status != kAddItemsOpenOrder)
            throw Exception(QStringLiteral("The selected order is not open. Cannot edit"));
    }
    // In the order modes a repeated product meets the line its first pass wrote: product 7 listed
    // twice without attributes and with quantity 5 gives one line of 10.
    for (int productID : request.ProductIDs) {
        if (orderMode) {
            if (request.Mode == QLatin1String("CREATEORDER"))
                AddToOrderCapture(request, productID);
            else
                AddToOrder(request, productID);
            QCoreApplication::processEvents();
            continue;
        }
        // Purchase order lines refer to items, so the id is needed before the line can be matched.
        // The call uses FQuery and so belongs to the same transaction; the ticked flags are not
        // passed on.
        const int itemID = FCore.FindOrCreateItem(FQuery, productID, request.CustomerID, request.ItemAtt1,
                                                  request.ItemAtt2, QString(), QString(), QString(),
                                                  request.ItemAttValue1, request.ItemAttValue2, request.ItemAttValue3);
        if (request.Mode == QLatin1String("CREATEPO"))
            AddToCapture(request.TargetID, itemID, request.Quantity);
        else
            AddToPO(request.TargetID, itemID, request.Quantity);
        QCoreApplication::processEvents();
    }
    transaction.Commit();
}

void TCAddOrderItems::AddToCapture(int sessionID, int itemID, int quantity)
{
    const TSqlParams params{{"SESSIONID", sessionID},
                            {"ITEMID", itemID},
                            {"QTY", quantity}};
    // Shared by the overflow check and the update, so the rows tested are the rows raised.
    const QString where = QStringLiteral("SESSIONID = :SESSIONID and ITEMID = :ITEMID");
    RefuseQuantityOverflow(FQuery, QStringLiteral("TMP_INTAKELINE"), {QStringLiteral("ORDEREDQTY")}, where, params);
    RunSQL(FQuery,
           QStringLiteral("update TMP_INTAKELINE set ORDEREDQTY = coalesce(ORDEREDQTY, 0) + :QTY where ") + where,
           params);
    // Refers to the update just above. No row touched means the session has no line for the item
    // yet.
    if (FQuery.RowsAffected() == 0)
        RunSQL(FQuery,
               QStringLiteral("insert into TMP_INTAKELINE (SESSIONID, ITEMID, ORDEREDQTY) "
                              "values (:SESSIONID, :ITEMID, :QTY)"),
               params);
}

void TCAddOrderItems::AddToPO(int poID, int itemID, int quantity)
{
    TSqlParams params{{"POID", poID}, {"ITEMID", itemID}, {"QTY", quantity}};
    // Only the first line of the item: raising all of them would multiply the order.
    const QString where = QStringLiteral("INTAKELINEID = (select min(INTAKELINEID) from INTAKELINE "
                                         "where POID = :POID and ITEMID = :ITEMID)");
    RefuseQuantityOverflow(FQuery, QStringLiteral("INTAKELINE"), {QStringLiteral("ORDEREDQTY")}, where, params);
    RunSQL(FQuery, QStringLiteral("update INTAKELINE set ORDEREDQTY = coalesce(ORDEREDQTY, 0) + :QTY where ") + where,
           params);
    // With no line for the item, min() yields null, the comparison with null matches nothing and
    // the count is 0, which leads to the insert below.
    if (FQuery.RowsAffected() != 0)
        return;
    // Bound only now because just the insert names :UID; the two statements before it do not.
    params.append({"UID", FCore.User().FUID});
    RunSQL(FQuery,
               QStringLiteral("insert into INTAKELINE (POID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY, "
                              "CREATEDATE, CREATEUID, STATUSID) values (:POID, :ITEMID, :QTY, 0, 0, 0, now(), :UID, "
                              "1030)"),
               params);
}

namespace {

// The line's identity as bound values: customer, product, the five flags and the five values.
TSqlParams LineIdentity(const TAddItemsRequest &r, int productID)
{
    // Flags are bound as 1 or 0. Index 0 and 1 are the two texts, 2 to 4 the three values, the
    // same order in which the form fills Enabled.
    auto flag = [&](int i) { return r.Enabled[i] ? 1 : 0; };
    return {{"CUSTOMERID", r.CustomerID},
            {"PRODUCTID", productID},
            {"E1", flag(0)},
            {"E2", flag(1)},
            {"EV1", flag(2)},
            {"EV2", flag(3)},
            {"EV3", flag(4)},
            {"ATT1", TextOrNull(r.ItemAtt1.trimmed())},
            {"ATT2", TextOrNull(r.ItemAtt2.trimmed())},
            {"V1", TextOrNull(r.ItemAttValue1.trimmed())},
            {"V2", TextOrNull(r.ItemAttValue2.trimmed())},
            {"V3", TextOrNull(r.ItemAttValue3.trimmed())}};
}

// Null equals null, so a line without a value matches only lines without one.
const char *const SameIdentity =
    "CUSTOMERID = :CUSTOMERID and PRODUCTID = :PRODUCTID and ITEMATT1ENABLED = :E1 and ITEMATT2ENABLED = :E2 "
    "and ITEMATTVALUE1ENABLED = :EV1 and ITEMATTVALUE2ENABLED = :EV2 and ITEMATTVALUE3ENABLED = :EV3 "
    "and ITEMATT1 is not distinct from cast(:ATT1 as varchar) and ITEMATT2 is not distinct from cast(:ATT2 as varchar) "
    "and ITEMATTVALUE1 is not distinct from cast(:V1 as numeric) "
    "and ITEMATTVALUE2 is not distinct from cast(:V2 as numeric) "
    "and ITEMATTVALUE3 is not distinct from cast(:V3 as numeric)";

// Must stay in step with IdentityValues, position by position: both are pasted into the same
// insert, and a swap would store one attribute in another's column.
const char *const IdentityColumns =
    "CUSTOMERID, PRODUCTID, ITEMATT1ENABLED, ITEMATT2ENABLED, ITEMATTVALUE1ENABLED, ITEMATTVALUE2ENABLED, "
    "ITEMATTVALUE3ENABLED, ITEMATT1, ITEMATT2, ITEMATTVALUE1, ITEMATTVALUE2, ITEMATTVALUE3";

// The three values are bound as text, hence the casts. SameIdentity casts them too and so compares
// numbers, not spelling: 1.50 finds a line holding 1.5.
const char *const IdentityValues =
    ":CUSTOMERID, :PRODUCTID, :E1, :E2, :EV1, :EV2, :EV3, :ATT1, :ATT2, cast(:V1 as numeric), "
    "cast(:V2 as numeric), cast(:V3 as numeric)";

} // namespace

void TCAddOrderItems::AddToOrderCapture(const TAddItemsRequest &request, int productID)
{
    TSqlParams params = LineIdentity(request, productID);
    params.append({"SESSIONID", request.TargetID});
    params.append({"QTY", request.Quantity});
    // Picks the oldest id among the session's equal lines, so duplicates already there are not all
    // raised. With none, min() is null and the insert follows.
    const QString where = QStringLiteral("TMPORDERLINEID = (select min(TMPORDERLINEID) from TMP_ORDERLINE "
                                         "where SESSIONID = :SESSIONID and %1)")
                              .arg(QLatin1String(SameIdentity));
    RefuseQuantityOverflow(FQuery, QStringLiteral("TMP_ORDERLINE"), {QStringLiteral("QTYORDERED")}, where, params);
    RunSQL(FQuery, QStringLiteral("update TMP_ORDERLINE set QTYORDERED = QTYORDERED + :QTY where ") + where, params);
    if (FQuery.RowsAffected() == 0)
        RunSQL(FQuery,
               QStringLiteral("insert into TMP_ORDERLINE (SESSIONID, %1, QTYORDERED) values (:SESSIONID, %2, :QTY)")
                   .arg(QLatin1String(IdentityColumns), QLatin1String(IdentityValues)),
               params);
}

void TCAddOrderItems::AddToOrder(const TAddItemsRequest &request, int productID)
{
    TSqlParams params = LineIdentity(request, productID);
    params.append({"ORDERID", request.TargetID});
    params.append({"QTY", request.Quantity});
    // A line of the same identity only grows; its attributes are what the line asked for.
    const QString where = QStringLiteral("ORDERLINEID = (select ORDERLINEID from ORDERLINE where ORDERID = :ORDERID "
                                         "and %1 order by LINENO, ORDERLINEID limit 1)")
                              .arg(QLatin1String(SameIdentity));
    // Both columns are tested because the update raises both; either one passing the limit refuses
    // the whole request.
    RefuseQuantityOverflow(FQuery, QStringLiteral("ORDERLINE"), {QStringLiteral("QTYORDERED"), QStringLiteral("QTYNW")},
                   where, params);
    // The two quantities grow by the same amount, not to the same value: 10 ordered with QTYNW 4
    // becomes 15 and 9 when 5 are added.
    RunSQL(FQuery,
           QStringLiteral("update ORDERLINE set QTYORDERED = QTYORDERED + :QTY, QTYNW = QTYNW + :QTY where ") + where,
           params);
    if (FQuery.RowsAffected() != 0)
        return;
    params.append({"UID", FCore.User().FUID});
    // The aggregate returns one row even for an order without lines, so the insert always has a
    // source: the first line gets 0 + 1 = 1, and after a highest number of 7 the next is 8. Two
    // writers would read the same maximum without the header lock taken in Write.
    RunSQL(FQuery,
           QStringLiteral("insert into ORDERLINE (ORDERID, LINENO, %1, QTYORDERED, QTYNW, QTYAL, QTYPR, QTYPI, QTYPA, "
                          "QTYPD, QTYCK, QTYDP, QTYSL, QTYCG, QTYCD, QTYCN, QTYSD, QTYCA, QTYCM, CREATEDATE, CREATEUID, "
                          "STATUSID) select :ORDERID, coalesce(max(LINENO), 0) + 1, %2, :QTY, :QTY, 0, 0, 0, 0, 0, 0, "
                          "0, 0, 0, 0, 0, 0, 0, 0, now(), :UID, 1400 from ORDERLINE where ORDERID = :ORDERID")
               .arg(QLatin1String(IdentityColumns), QLatin1String(IdentityValues)),
           params);
}
