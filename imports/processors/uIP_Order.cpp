/*
 * Writes imported orders, their lines, couriers and sales orders to the database. Callers fill the
 * order or line held by the object and call a Write method, which looks for a stored row and then
 * inserts it, leaves it, changes it or throws EImportError, depending on a mode number. The keys
 * found or drawn are put back into the held object, so a header comes before the lines that need
 * its OrderID. InsertOrderHeaders and WriteOrderLines do the same work for many records with few
 * statements. Row locks guard the stored lines between check and write.
 */
#include "imports/processors/uIP_Order.h"

#include "core/db/uColumnFacts.h"
#include "imports/engine/uImportError.h"
#include "imports/processors/uImportValues.h"
#include "platform/db/pgquery.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>
#include <optional>

using namespace importvalues;

namespace {

// An empty attribute matches only a line without one.
QString AttributeTest(const char *column, const QString &value, const char *param)
{
    // For ITEMATT1 and ATT1 the result is "ITEMATT1 is null" or "ITEMATT1 = :ATT1". The test for
    // blank must stay the same as in LineKeyParams, or the SQL would name a parameter that is not
    // bound.
    const QString c = QString::fromLatin1(column);
    return value.trimmed().isEmpty() ? c + QStringLiteral(" is null")
                                     : c + QStringLiteral(" = :") + QString::fromLatin1(param);
}

// The values of a line's match key; an empty attribute is tested for null, not bound.
TSqlParams LineKeyParams(const TCOrderLine &l)
{
    // The three IDs are bound for each line, so a statement using this list must name all of them.
    TSqlParams params{{QStringLiteral("ORDERID"), l.OrderID},
                      {QStringLiteral("PRODUCTID"), l.ProductID},
                      {QStringLiteral("CUSTOMERID"), l.CustomerID}};
    if (!l.ItemAtt1.trimmed().isEmpty())
        params.append({QStringLiteral("ATT1"), l.ItemAtt1.trimmed()});
    if (!l.ItemAtt2.trimmed().isEmpty())
        params.append({QStringLiteral("ATT2"), l.ItemAtt2.trimmed()});
    return params;
}

// Cuts the time off, leaving midnight of the same day. An invalid date becomes a null value.
QVariant DatePart(const QDateTime &value)
{
    return value.isValid() ? QVariant(QDateTime(value.date(), QTime(0, 0))) : QVariant();
}

} // namespace

TIP_Order::TIP_Order(TCore &core, TPgQuery &query) : TIP_Base(core, query) {}

// Overwrites just these two fields of the held order, so it has to run before a caller sets its
// own check method or service level.
void TIP_Order::SetDefaults()
{
    FOrder.CheckMethodID = GetDefaultCheckMethodID();
    FOrder.ServiceLevelID = GetDefaultServiceLevelID();
}

// The leading :: reaches the free function, whose name this member hides.
void TIP_Order::LockOrderNumbers(const QList<int> &clientIDs, const QStringList &orderNos)
{
    // The key is the number's alone (a capture of the number meets it too): the clients
    // are not part of it.
    Q_UNUSED(clientIDs);
    ::LockOrderNumbers(Query(), orderNos);
}

// A line's ordered quantity after a sum, against the column's range as the schema has it.
static bool OrderedFits(const TColumnFact &fact, qint64 sum)
{
    // A column that is not an integer passes with any sum. For an integer column with a Max of
    // 2147483647, a sum of 2147484000 does not fit.
    return !fact.Integer || (sum >= fact.Min && sum <= fact.Max);
}

// Reads the limits from the schema instead of fixing them here, so a wider column needs no change
// in this code. Callers pass Query2().
static TColumnFact OrderedColumn(TPgQuery &query)
{
    return ReadColumnFact(query, QStringLiteral("ORDERLINE"), QStringLiteral("QTYORDERED"));
}

// The part before the bar is the message, the part after it the details, as in "Ordered quantity
// is too large|ORDER=A1 LINE=3 QTY=2147484000". The quantity is 64 bits wide because it is the sum
// that did not fit.
QString TIP_Order::TooLargeText(const QString &orderNo, int lineNo, qint64 quantity)
{
    return QStringLiteral("Ordered quantity is too large|ORDER=") + orderNo + QStringLiteral(" LINE=")
           + QString::number(lineNo) + QStringLiteral(" QTY=") + QString::number(quantity);
}

// Finds the order by client and number. A new one is inserted in any mode. For a stored one mode 0
// throws, mode 1 keeps it unchanged and any other mode updates it if its status allows.
void TIP_Order::WriteOrderHeader(int mode)
{
    TPgQuery &q = Query();
    // Must come before the select: "for update" locks only a row that exists, so without the
    // number's own lock two imports could both find nothing and both insert.
    LockOrderNumbers({FOrder.ClientID}, {FOrder.OrderNo});
    RunSQL(q,
           QStringLiteral("select ORDERID, STATUSID from ORDERHEADER where CLIENTID = :CLIENTID and ORDERNO = :ORDERNO "
                          "order by ORDERID limit 1 for update"),
           {{QStringLiteral("CLIENTID"), FOrder.ClientID}, {QStringLiteral("ORDERNO"), FOrder.OrderNo}});
    if (q.Eof()) {
        q.Close();
        InsertOrderHeader();
        return;
    }
    // Set before the mode is looked at, so that with mode 1 the caller still gets the stored
    // order's key for its lines.
    FOrder.OrderID = q.Fields(0).AsInteger();
    const int status = q.Fields(1).AsInteger();
    q.Close();
    if (mode == 0)
        throw EImportError(QStringLiteral("Order already exists|ORDER=") + FOrder.OrderNo);
    if (mode == 1)
        return;
    // 1400 is the status both header inserts write, so only an order still in its first status can
    // be changed.
    if (status != 1400)
        throw EImportError(QStringLiteral("Cannot update, Order is not OPEN|ORDER=") + FOrder.OrderNo);
    UpdateOrderHeader();
}

namespace {

// The inserted columns of a new order and their values, the same for one order and many.
TSqlParams HeaderInsertValues(const TCOrder &o)
{
    // An order without a trigger of its own gets DESPATCH.
    const QString trigger = o.ExportTrigger.isEmpty() ? QStringLiteral("DESPATCH") : o.ExportTrigger;
    // Each name serves as column name and as parameter name, so a column added here reaches both
    // inserts at once. STATUSID must stay out, because both inserts add it themselves as the fixed
    // 1400 and it would be named twice.
    return {{QStringLiteral("ORDERID"), o.OrderID},
            {QStringLiteral("CLIENTID"), o.ClientID},
            {QStringLiteral("ORDERNO"), Kept(o.OrderNo, -1)},
            {QStringLiteral("PRIORITY"), o.Priority},
            {QStringLiteral("DUEDATE"), o.DueDate.isValid() ? QVariant(o.DueDate) : QVariant()},
            {QStringLiteral("ORDERTYPEID"), o.OrderTypeID},
            {QStringLiteral("ORDERSOURCE"), Kept(o.OrderSource, -1)},
            {QStringLiteral("CREATEUID"), o.CreateUID},
            {QStringLiteral("VAS"), o.VAS},
            {QStringLiteral("VASTEXT"), Optional(o.VASText, -1)},
            // The column takes no NULL: "no sub-pack" is 0.
            {QStringLiteral("SUBPACK"), o.SubPack},
            {QStringLiteral("SUBPACKVERSION"), IntOrNull(o.SubPackVersion)},
            {QStringLiteral("CHECKMETHODID"), o.CheckMethodID},
            {QStringLiteral("SERVICELEVELID"), o.ServiceLevelID},
            {QStringLiteral("COURIERID"), IntOrNull(o.CourierID)},
            {QStringLiteral("DESTNO"), Kept(o.DestNo, -1)},
            {QStringLiteral("DESTNAME1"), Kept(o.DestName1, -1)},
            {QStringLiteral("DESTNAME2"), Kept(o.DestName2, -1)},
            {QStringLiteral("DESTADDRESS1"), Kept(o.DestAddress1, -1)},
            {QStringLiteral("DESTADDRESS2"), Kept(o.DestAddress2, -1)},
            {QStringLiteral("DESTCITY"), Kept(o.DestCity, -1)},
            // The postal code the file carries; the courier's service level is found by it.
            {QStringLiteral("DESTPOSTALCODE"), Optional(o.DestPostalCode, -1)},
            {QStringLiteral("DESTHUB"), Optional(o.DestHub, -1)},
            {QStringLiteral("DESTCONTACT"), Optional(o.DestContact, -1)},
            {QStringLiteral("DESTREF"), Optional(o.DestRef, -1)},
            {QStringLiteral("NOTE1"), Optional(o.Note1, -1)},
            {QStringLiteral("EXPORTTRIGGER"), trigger},
            {QStringLiteral("SALESORG"), Optional(o.SalesOrg, -1)},
            {QStringLiteral("INPUTLINE"), Kept(o.InputLine, -1)},
            {QStringLiteral("SALESORDERID"), IntOrNull(o.SalesOrderID)},
            {QStringLiteral("LOGFILEID"), IntOrNull(o.LogFileID)},
            {QStringLiteral("WORKPACKNO"), IntOrNull(o.WorkPackNo)},
            {QStringLiteral("REQUIREWEIGHTANDDIMS"), o.RequireWeightAndDims}};
}

// The value as a single insert would bind it, for a JSON row (null for NULL).
QJsonValue BoundValue(const QVariant &value)
{
    // Going through TPgParam gives the text a normal bind would send, so the batch and the single
    // insert store equal values. Anything not null becomes a JSON string, numbers too, and the
    // server converts it to the column's type.
    TPgParam p;
    p.SetValue(value);
    return p.IsNull() ? QJsonValue() : QJsonValue(p.AsString());
}

} // namespace

// Inserts the held order without looking for a stored one; WriteOrderHeader does that search.
void TIP_Order::InsertOrderHeader()
{
    TCOrder &o = FOrder;
    // Held already where the header was looked for first; a header written straight away
    // takes it here, so a capture of the number at the same moment meets it.
    LockOrderNumber(Query(), o.OrderNo);
    // An OrderID the caller has set is kept. Otherwise the key is drawn here and stays in FOrder
    // for the lines that follow.
    if (o.OrderID == 0) {
        o.OrderID = GetNextSequenceValue(Query2(), QStringLiteral("GEN_ORDERID"));
        Query2().Close();
    }
    const TSqlParams values = HeaderInsertValues(o);
    QStringList columns, names;
    // Builds two lists in the same order, such as "ORDERID, CLIENTID" and ":ORDERID, :CLIENTID",
    // so that names and values match by position.
    for (const auto &[name, value] : values) {
        columns << name;
        names << u':' + name;
    }
    RunSQL(Query(),
           QStringLiteral("insert into ORDERHEADER (") + columns.join(QStringLiteral(", "))
               + QStringLiteral(", STATUSID) values (") + names.join(QStringLiteral(", ")) + QStringLiteral(", 1400)"),
           values);
}

// Inserts the orders with one statement and fills in the missing OrderIDs in the caller's list. It
// neither looks for stored orders nor locks the numbers, so both must be settled before the call.
void TIP_Order::InsertOrderHeaders(QList<TCOrder> &orders)
{
    // Without orders the column list would be empty and the insert no valid SQL.
    if (orders.isEmpty())
        return;
    // Positions of the orders without a key. With OrderIDs 0, 57 and 0 it holds 0 and 2, two keys
    // are drawn, and the order with 57 keeps its own.
    QList<int> missing;
    for (int i = 0; i < orders.size(); ++i)
        if (orders[i].OrderID == 0)
            missing << i;
    if (!missing.isEmpty()) {
        // Draws the keys in one round trip. The loop below relies on getting one for each missing
        // position.
        const QList<int> ids = SelectIntList(Query2(), QStringLiteral("select nextval('gen_orderid') from "
                                                                      "generate_series(1, :N)"),
                                             {{QStringLiteral("N"), int(missing.size())}});
        for (int i = 0; i < missing.size(); ++i)
            orders[missing[i]].OrderID = ids.at(i);
    }
    // One JSON row per order, each value as the single insert binds it; the server reads
    // them into the table's own column types.
    QStringList columns;
    QJsonArray rows;
    for (const TCOrder &o : orders) {
        // The keys are in place by now, so ORDERID can be part of the row.
        const TSqlParams values = HeaderInsertValues(o);
        QJsonObject row;
        // PostgreSQL folds unquoted column names to lower case and matches the JSON keys against
        // those. A key in capitals would match no column and its value would be read as NULL.
        for (const auto &[name, value] : values)
            row.insert(name.toLower(), BoundValue(value));
        rows.append(row);
        // The first order's names do for the whole batch, since HeaderInsertValues gives the same
        // names in the same order for each order.
        if (columns.isEmpty())
            for (const auto &[name, value] : values)
                columns << name;
    }
    // "null::ORDERHEADER" only supplies the row type for the conversion. Columns not listed get
    // their defaults, and the status is the fixed 1400, as in the single insert.
    RunSQL(Query(),
           QStringLiteral("insert into ORDERHEADER (") + columns.join(QStringLiteral(", "))
               + QStringLiteral(", STATUSID) select ") + columns.join(QStringLiteral(", "))
               + QStringLiteral(", 1400 from jsonb_populate_recordset(null::ORDERHEADER, :ROWS::jsonb)"),
           {{QStringLiteral("ROWS"), QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))}});
}

// Compares the stored header with the held order and writes just the columns that differ. OrderID
// must be set; when its row is gone the method returns without a change. WriteOrderHeader checks
// the status first, this method does not.
void TIP_Order::UpdateOrderHeader()
{
    const TCOrder &o = FOrder;
    TPgQuery &q = Query();
    RunSQL(q,
           QStringLiteral("select CLIENTID, SHIPFROMDATE, DUEDATE, DESTNO, DESTREF, DESTNAME1, DESTNAME2, DESTADDRESS1, "
                          "DESTADDRESS2, DESTPOSTALCODE, DESTCOUNTRYCODE, DESTCONTACT, DESTTELEPHONE, NOTE1, VAS, VASTEXT, "
                          "SUBPACK, CHECKMETHODID, SERVICELEVELID, INPUTLINE, REQUIREWEIGHTANDDIMS from ORDERHEADER "
                          "where ORDERID = :ID"),
           {{QStringLiteral("ID"), o.OrderID}});
    if (q.Eof()) {
        q.Close();
        return;
    }
    TColumnChanges changes;
    // The helpers below read the stored values through q, so they can be used only while its row
    // is open.
    auto set = [&](const char *column, const QVariant &value) { changes.Set(QString::fromLatin1(column), value); };
    auto number = [&](const char *column, int value) {
        if (q.FieldByName(column).AsInteger() != value)
            set(column, value);
    };
    // Counts as changed when just one of the two dates is valid, or when both are and they differ.
    // An invalid new date clears the column, because DatePart then gives null.
    auto date = [&](const char *column, const QDateTime &value) {
        const QDateTime stored = q.FieldByName(column).AsDateTime();
        if (stored.isValid() != value.isValid() || (value.isValid() && stored != value))
            set(column, DatePart(value));
    };
    // DESTNO and DESTREF keep an empty text; the others are NULL when blank.
    auto text = [&](const char *column, const QString &value, bool keepEmpty = false) {
        if (q.FieldByName(column).AsString() != value)
            set(column, keepEmpty ? Kept(value, -1) : (value.trimmed().isEmpty() ? QVariant() : QVariant(value)));
    };
    number("CLIENTID", o.ClientID);
    date("SHIPFROMDATE", o.ShipFromDate);
    date("DUEDATE", o.DueDate);
    text("DESTNO", o.DestNo, true);
    text("DESTREF", o.DestRef, true);
    text("DESTNAME1", o.DestName1);
    text("DESTNAME2", o.DestName2);
    text("DESTADDRESS1", o.DestAddress1);
    text("DESTADDRESS2", o.DestAddress2);
    text("DESTPOSTALCODE", o.DestPostalCode);
    text("DESTCOUNTRYCODE", o.DestCountryCode);
    text("DESTCONTACT", o.DestContact);
    text("DESTTELEPHONE", o.DestTelephone);
    text("NOTE1", o.Note1);
    number("VAS", o.VAS);
    text("VASTEXT", o.VASText);
    number("SUBPACK", o.SubPack);
    number("CHECKMETHODID", o.CheckMethodID);
    number("SERVICELEVELID", o.ServiceLevelID);
    text("INPUTLINE", o.InputLine);
    number("REQUIREWEIGHTANDDIMS", o.RequireWeightAndDims);
    // The comparisons are finished here, and Apply needs the same query for its update.
    q.Close();
    changes.Apply(q, QStringLiteral("ORDERHEADER"), QStringLiteral("ORDERID"), o.OrderID);
}

// The columns handed to ConditionSQL for the extra conditions of WriteOrderLine. Order, product,
// customer and the first two attributes are absent, as the fixed part of the search tests them
// already. The list is static, so the returned reference stays valid.
const QStringList &TIP_Order::LineMatchColumns()
{
    static const QStringList columns{
        QStringLiteral("ORDERLINEID"), QStringLiteral("LINENO"),   QStringLiteral("PARENTORDERLINEID"),
        QStringLiteral("ITEMATT3"),    QStringLiteral("ITEMATT4"), QStringLiteral("ITEMATT5"),
        QStringLiteral("REF1"),        QStringLiteral("REF2"),     QStringLiteral("STATUSID"),
    };
    return columns;
}

// Looks for a line of the same order, product, customer and attributes, narrowed by the extra
// conditions. None found means an insert in any mode. For a stored line mode 0 throws, mode 1
// leaves it and does not set OrderLineID, and modes 2 to 4 all add the new quantity to it. Each
// addition is recorded in ORDERLINEDETAIL.
void TIP_Order::WriteOrderLine(int mode, const TImportConditions &extra)
{
    TCOrderLine &l = FOrderLine;
    TSqlParams params = LineKeyParams(l);
    QString where = QStringLiteral("ORDERID = :ORDERID and PRODUCTID = :PRODUCTID and CUSTOMERID = :CUSTOMERID and ")
                    + AttributeTest("ITEMATT1", l.ItemAtt1, "ATT1") + QStringLiteral(" and ")
                    + AttributeTest("ITEMATT2", l.ItemAtt2, "ATT2");
    if (!extra.isEmpty())
        where += QStringLiteral(" and ") + ConditionSQL(extra, LineMatchColumns(), params);
    TPgQuery &q = Query();
    // Of several matches the line with the lowest ID is taken. The row stays locked until the
    // transaction ends, so the quantities checked below are still true when the update runs.
    RunSQL(q,
           QStringLiteral("select ORDERLINEID, LINENO, QTYORDERED, QTYNW, INPUTLINE from ORDERLINE where ") + where
               + QStringLiteral(" order by ORDERLINEID limit 1 for update"),
           params);
    if (q.Eof()) {
        q.Close();
        InsertOrderLine();
        return;
    }
    const int storedID = q.Fields(0).AsInteger();
    const int storedLineNo = q.Fields(1).AsInteger();
    // Kept in 64 bits so that the sum with the new quantity can pass the int range and still be
    // compared.
    const qint64 storedOrdered = q.Fields(2).AsInteger();
    // True while the whole ordered quantity is still in QTYNW: 10 and 10 may be added to, 10 and 7
    // may not.
    const bool untouched = q.Fields(2).AsInteger() == q.Fields(3).AsInteger();
    // INPUTLINE is cleared by the first addition, so a value here means that the original input is
    // not in the history yet.
    const bool hasInput = !q.Fields(4).IsNull();
    q.Close();
    if (mode == 0)
        throw EImportError(QStringLiteral("Order line already exists|ORDER=") + FOrder.OrderNo);
    if (mode == 1)
        return;
    if (mode > 4 || mode < 0)
        throw EImportError(QStringLiteral("Invalid order line write mode|MODE=") + QString::number(mode));
    if (!untouched)
        throw EImportError(QStringLiteral("Cannot update order line - not in NEW status|ORDER=") + FOrder.OrderNo
                           + QStringLiteral(" LINE=") + QString::number(storedLineNo));
    // Checked before the first write, so a sum that does not fit leaves neither a history row nor
    // a changed line.
    if (!OrderedFits(OrderedColumn(Query2()), storedOrdered + l.Quantity))
        throw EImportError(TooLargeText(FOrder.OrderNo, storedLineNo, storedOrdered + l.Quantity));
    l.OrderLineID = storedID;
    const TSqlParams id{{QStringLiteral("ID"), storedID}};
    // The line's first input becomes its first history row.
    if (hasInput)
        RunSQL(q,
               QStringLiteral("insert into ORDERLINEDETAIL (ORDERLINEID, LINENO, QTYORDERED, INPUTLINE, CREATEDATE, "
                              "CREATEUID) select ORDERLINEID, LINENO, QTYORDERED, INPUTLINE, coalesce(CREATEDATE, now()), "
                              "coalesce(CREATEUID, 0) from ORDERLINE where ORDERLINEID = :ID"),
               id);
    // The history row of this addition carries the imported line's own number and quantity, not
    // the stored line's number or the new total.
    RunSQL(q,
           QStringLiteral("insert into ORDERLINEDETAIL (ORDERLINEID, LINENO, QTYORDERED, INPUTLINE, CREATEUID) values "
                          "(:ID, :LINENO, :QTY, :INPUTLINE, :UID)"),
           {{QStringLiteral("ID"), storedID},
            {QStringLiteral("LINENO"), l.LineNo},
            {QStringLiteral("QTY"), l.Quantity},
            {QStringLiteral("INPUTLINE"), Kept(l.InputLine, -1)},
            {QStringLiteral("UID"), l.CreateUID}});
    // Both quantities grow by the same amount, so the line can be added to again. A line of 10
    // that gets 5 ends at 15 with history rows 10 and 5. INPUTLINE is now null, so a later 3 adds
    // only its own row and makes 18. This must follow the copy of the first input, which reads the
    // old values.
    RunSQL(q,
           QStringLiteral("update ORDERLINE set QTYORDERED = QTYORDERED + :QTY, QTYNW = QTYNW + :QTY, INPUTLINE = null "
                          "where ORDERLINEID = :ID"),
           {{QStringLiteral("QTY"), l.Quantity}, {QStringLiteral("ID"), storedID}});
}

// Inserts the held line without a search. The quantity goes to both QTYORDERED and QTYNW, which is
// the state WriteOrderLine asks for before it adds more.
void TIP_Order::InsertOrderLine()
{
    TCOrderLine &l = FOrderLine;
    RunSQL(Query(),
           QStringLiteral("insert into ORDERLINE (ORDERLINEID, ORDERID, LINENO, PRODUCTID, CUSTOMERID, QTYORDERED, QTYNW, "
                          "INPUTLINE, CREATEUID, STATUSID, ITEMATT1ENABLED, ITEMATT1, ITEMATT2ENABLED, ITEMATT2) values "
                          "(nextval('gen_orderlineid'), :ORDERID, :LINENO, :PRODUCTID, :CUSTOMERID, :QTY, :QTY, "
                          ":INPUTLINE, :UID, 1400, :ATT1ENABLED, :ATT1, :ATT2ENABLED, :ATT2) returning ORDERLINEID"),
           {{QStringLiteral("ORDERID"), l.OrderID},
            {QStringLiteral("LINENO"), l.LineNo},
            {QStringLiteral("PRODUCTID"), l.ProductID},
            {QStringLiteral("CUSTOMERID"), l.CustomerID},
            {QStringLiteral("QTY"), l.Quantity},
            {QStringLiteral("INPUTLINE"), Kept(l.InputLine, -1)},
            {QStringLiteral("UID"), l.CreateUID},
            {QStringLiteral("ATT1ENABLED"), l.ItemAtt1Enabled},
            {QStringLiteral("ATT1"), Optional(l.ItemAtt1, -1)},
            {QStringLiteral("ATT2ENABLED"), l.ItemAtt2Enabled},
            {QStringLiteral("ATT2"), Optional(l.ItemAtt2, -1)}});
    // The key is drawn inside the insert and comes back through "returning", so it has to be read
    // before the query is closed.
    l.OrderLineID = Query().Fields(0).AsInteger();
    Query().Close();
}

// Changes quantity and line number in place, with no history row and no check of status or range.
// The match key alone selects the rows, so the update reaches each line that shares it, not just
// the first.
void TIP_Order::UpdateOrderLine()
{
    const TCOrderLine &l = FOrderLine;
    QStringList sets;
    TSqlParams params = LineKeyParams(l);
    // Quantity is the old value and NewQuantity the wanted one. With 10 and 12 both columns become
    // 12; with equal values they stay out of the statement.
    if (l.Quantity != l.NewQuantity) {
        sets << QStringLiteral("QTYORDERED = :QTY, QTYNW = :QTY");
        params.append({QStringLiteral("QTY"), l.NewQuantity});
    }
    if (l.LineNo != l.NewLineNo) {
        sets << QStringLiteral("LINENO = :LINENO");
        params.append({QStringLiteral("LINENO"), l.NewLineNo});
    }
    // With nothing to set the statement would have an empty set list, which is not valid SQL.
    if (sets.isEmpty())
        return;
    RunSQL(Query(),
           QStringLiteral("update ORDERLINE set ") + sets.join(QStringLiteral(", "))
               + QStringLiteral(" where ORDERID = :ORDERID and PRODUCTID = :PRODUCTID and CUSTOMERID = :CUSTOMERID and ")
               + AttributeTest("ITEMATT1", l.ItemAtt1, "ATT1") + QStringLiteral(" and ")
               + AttributeTest("ITEMATT2", l.ItemAtt2, "ATT2"),
           params);
}

// Ignores case in the name and takes the lowest ID among equals. A courier found is returned as
// stored; description and bin are used only for a new one. An empty name gives -1 and creates
// nothing.
int TIP_Order::FindOrCreateCourier(const QString &name, const QString &description, int binID)
{
    if (name.isEmpty())
        return -1;
    const int found = SelectInt(Query(),
                                QStringLiteral("select COURIERID from COURIERS where upper(COURIERNAME) = upper(:NAME) "
                                               "order by COURIERID limit 1"),
                                {{QStringLiteral("NAME"), name}}, -1);
    if (found != -1)
        return found;
    // Drawn ahead of the insert, because the same value is both stored and returned.
    const int id = GetNextSequenceValue(Query2(), QStringLiteral("GEN_COURIERS_ID"));
    Query2().Close();
    RunSQL(Query(),
           QStringLiteral("insert into COURIERS (COURIERID, COURIERNAME, COURIERDESC, BINID, CREATEUID) values "
                          "(:ID, :NAME, :DESCR, :BINID, 0)"),
           {{QStringLiteral("ID"), id},
            {QStringLiteral("NAME"), name},
            {QStringLiteral("DESCR"), Kept(description, -1)},
            {QStringLiteral("BINID"), IntOrNull(binID)}});
    return id;
}

// Unlike FindOrCreateCourier this compares the name with its case, so "Dhl" does not find "DHL",
// and an unknown name is an error. An empty name means the default courier.
int TIP_Order::GetCourierID(const QString &name)
{
    if (name.isEmpty())
        return GetDefaultCourierID();
    const int id = SelectInt(Query(),
                             QStringLiteral("select COURIERID from COURIERS where COURIERNAME = :NAME order by COURIERID "
                                            "limit 1"),
                             {{QStringLiteral("NAME"), name}}, -1);
    if (id == -1)
        throw EImportError(QStringLiteral("Courier not found|COURIER=") + name);
    return id;
}

// The default is simply the courier with the lowest ID, so deleting that one moves the default to
// the next.
int TIP_Order::GetDefaultCourierID()
{
    const int id = SelectInt(Query(), QStringLiteral("select min(COURIERID) from COURIERS"), {}, -1);
    if (id == -1)
        throw EImportError(QStringLiteral("No default courier found."));
    return id;
}

// --- TIP_SalesOrder ----------------------------------------------------------------------

TIP_SalesOrder::TIP_SalesOrder(TCore &core, TPgQuery &query) : TIP_Base(core, query) {}

// Makes sure the sales order exists and puts its key into SalesOrderID. A stored one is taken as
// it is: the address in the held object is used only for an insert.
void TIP_SalesOrder::WriteSalesOrder()
{
    TPgQuery &q = Query();
    // Locked before the look-up: of two imports naming one new sales order the second
    // waits, then takes the first one's.
    RunSQL(q, QStringLiteral("select pg_advisory_xact_lock(hashtext('SALESORDERS'), hashtext(:NO::text))"),
           {{QStringLiteral("NO"), FSalesOrder.SalesOrderNo}});
    // The lock belongs to the transaction, not to this result, so closing the query does not
    // release it.
    q.Close();
    RunSQL(q, QStringLiteral("select SALESORDERID, CLIENTID from SALESORDERS where SALESORDERNO = :NO"),
           {{QStringLiteral("NO"), FSalesOrder.SalesOrderNo}});
    if (q.Eof()) {
        q.Close();
        InsertSalesOrder();
        return;
    }
    const int id = q.Fields(0).AsInteger();
    const int client = q.Fields(1).AsInteger();
    q.Close();
    // Taking it would put another client's orders into this client's sales order.
    if (client != FSalesOrder.ClientID)
        throw EImportError(QStringLiteral("Sales order exists for another client|SO=") + FSalesOrder.SalesOrderNo);
    FSalesOrder.SalesOrderID = id;
}

// Inserts without a look-up of its own, relying on the lock and the search in WriteSalesOrder. The
// key is drawn first and stays in the held object, where the caller finds it for its orders.
void TIP_SalesOrder::InsertSalesOrder()
{
    TCSalesOrder &s = FSalesOrder;
    s.SalesOrderID = GetNextSequenceValue(Query2(), QStringLiteral("GEN_SALESORDERID"));
    Query2().Close();
    RunSQL(Query(),
           QStringLiteral("insert into SALESORDERS (SALESORDERID, SALESORDERNO, CLIENTID, CREATEUID, STATUSID, DESTNO, "
                          "DESTNAME1, DESTNAME2, DESTADDRESS1, DESTADDRESS2, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, "
                          "DESTCONTACT, DESTTELEPHONE) values (:ID, :NO, :CLIENTID, 0, 1460, :DESTNO, :NAME1, :NAME2, "
                          ":ADDRESS1, :ADDRESS2, :CITY, :POSTALCODE, :COUNTRYCODE, :CONTACT, :TELEPHONE)"),
           {{QStringLiteral("ID"), s.SalesOrderID},
            {QStringLiteral("NO"), Kept(s.SalesOrderNo, -1)},
            {QStringLiteral("CLIENTID"), s.ClientID},
            {QStringLiteral("DESTNO"), Kept(s.DestNo, -1)},
            {QStringLiteral("NAME1"), Optional(s.DestName1, -1)},
            {QStringLiteral("NAME2"), Optional(s.DestName2, -1)},
            {QStringLiteral("ADDRESS1"), Optional(s.DestAddress1, -1)},
            {QStringLiteral("ADDRESS2"), Optional(s.DestAddress2, -1)},
            {QStringLiteral("CITY"), Optional(s.DestCity, -1)},
            {QStringLiteral("POSTALCODE"), Optional(s.DestPostalCode, -1)},
            {QStringLiteral("COUNTRYCODE"), Optional(s.DestCountryCode, -1)},
            {QStringLiteral("CONTACT"), Optional(s.DestContact, -1)},
            {QStringLiteral("TELEPHONE"), Optional(s.DestTelephone, -1)}});
}

// --- the batch form of WriteOrderLine ------------------------------------------------------

namespace {

// A line's match key: order, product, customer and both attributes (a missing one apart
// from any text, as "is null" matches only that).
QString LineKey(int orderID, int productID, int customerID, const QString &att1, bool att1Null, const QString &att2,
                bool att2Null)
{
    // Two control characters keep the keys apart. Order 7, product 12, customer 3 with "RED" and
    // no second attribute gives "7/12/3/RED", then \x02, then \x01. Without the \x02, "AB" with
    // "C" and "A" with "BC" would give one key.
    static const QString none = QStringLiteral("\x01");
    return QStringLiteral("%1/%2/%3/").arg(orderID).arg(productID).arg(customerID) + (att1Null ? none : att1)
           + u'\x02' + (att2Null ? none : att2);
}

// A line as it stands after the records handled so far, kept in memory until the whole batch has
// been checked. Record tells the two kinds apart: -1 for a stored line, otherwise the index of the
// record that created it.
struct TLineState
{
    int ID = 0;        // 0 for a line this batch inserts
    int LineNo = 0;
    int Ordered = 0;
    // Compared with Ordered to decide whether the line may still be added to, like QTYNW in
    // WriteOrderLine.
    int New = 0;
    // True while the first input still belongs to the line itself and has not been moved to the
    // history.
    bool HasInput = false;
    int Added = 0;        // for a stored line: the quantity this batch adds
    bool Touched = false; // a stored line this batch adds to
    int Record = -1;      // for a new line: the record that made it
};

// A history row waiting to be written.
struct TDetailRow
{
    // An index into the line states, not an ORDERLINEID, because a new line has no ID until the
    // loop over the records is done.
    int State;
    int LineNo;
    int Quantity;
    QString InputLine;
    int CreateUID;
};

} // namespace

// Gives the result of calling WriteOrderLine for each record in turn, without extra conditions. It
// loads the stored lines of the orders concerned, plays the records against them in memory, and
// then writes everything in a few statements. The checks on the records all come before the first
// write. On such an error failed holds the index of the record at fault; otherwise it stays -1.
void TIP_Order::WriteOrderLines(int mode, const QList<TLineRecord> &records, int &failed)
{
    failed = -1;
    if (records.isEmpty())
        return;
    // A wrong mode concerns the whole batch and is reported against the first record.
    if (mode < 0 || mode > 4) {
        failed = 0;
        throw EImportError(QStringLiteral("Invalid order line write mode|MODE=") + QString::number(mode));
    }
    // Each order once, however many of its lines are in the batch.
    QList<int> orderIDs;
    for (const TLineRecord &r : records)
        if (!orderIDs.contains(r.Line.OrderID))
            orderIDs << r.Line.OrderID;

    // The stored lines of these orders, the first of each key as WriteOrderLine finds it.
    QList<TLineState> states;
    // Maps a match key to a position in states. Positions stay right when the list grows, where
    // pointers or references would not.
    QHash<QString, int> byKey;
    TPgQuery &q = Query();
    RunSQL(q,
           QStringLiteral("select ORDERLINEID, ORDERID, PRODUCTID, CUSTOMERID, ITEMATT1, ITEMATT2, LINENO, QTYORDERED, "
                          "QTYNW, INPUTLINE is not null from ORDERLINE where ORDERID = any(:IDS::int[]) "
                          "order by ORDERLINEID for update"),
           {{QStringLiteral("IDS"), IdArrayText(orderIDs)}});
    for (; !q.Eof(); q.Next()) {
        // The stored texts are compared as they are. A stored empty text is not null and so
        // differs from a record without the attribute, just as "is null" would not match it.
        const QString key = LineKey(q.Fields(1).AsInteger(), q.Fields(2).AsInteger(), q.Fields(3).AsInteger(),
                                    q.Fields(4).AsString(), q.Fields(4).IsNull(), q.Fields(5).AsString(),
                                    q.Fields(5).IsNull());
        // Rows come in ID order, so keeping the first of each key picks the same line as "order by
        // ORDERLINEID limit 1".
        if (byKey.contains(key))
            continue;
        byKey.insert(key, int(states.size()));
        states.append({q.Fields(0).AsInteger(), q.Fields(6).AsInteger(), q.Fields(7).AsInteger(),
                       q.Fields(8).AsInteger(), q.Fields(9).AsBoolean(), 0, false, -1});
    }
    q.Close();

    // Each record in turn against the lines as the records before it left them.
    std::optional<TColumnFact> ordered;
    // newStates lists the lines to insert, firstInputsStored the stored lines whose own input must
    // be copied to the history, and details the history rows built here.
    QList<int> newStates;
    QList<int> firstInputsStored;
    QList<TDetailRow> details;
    for (int i = 0; i < records.size(); ++i) {
        const TCOrderLine &l = records[i].Line;
        const QString att1 = l.ItemAtt1.trimmed();
        const QString att2 = l.ItemAtt2.trimmed();
        const QString key =
            LineKey(l.OrderID, l.ProductID, l.CustomerID, att1, att1.isEmpty(), att2, att2.isEmpty());
        const auto found = byKey.constFind(key);
        // The new line goes into the map at once, so a later record with the same key is added to
        // it and not inserted as a second line.
        if (found == byKey.constEnd()) {
            byKey.insert(key, int(states.size()));
            newStates << int(states.size());
            states.append({0, l.LineNo, l.Quantity, l.Quantity, true, 0, false, i});
            continue;
        }
        // The reference holds for the rest of this pass because nothing more is appended to states
        // in it.
        TLineState &s = states[found.value()];
        // Also refuses a second record with a key that only this batch has brought in.
        if (mode == 0) {
            failed = i;
            throw EImportError(QStringLiteral("Order line already exists|ORDER=") + records[i].OrderNo);
        }
        if (mode == 1)
            continue;
        if (s.Ordered != s.New) {
            failed = i;
            throw EImportError(QStringLiteral("Cannot update order line - not in NEW status|ORDER=")
                               + records[i].OrderNo + QStringLiteral(" LINE=") + QString::number(s.LineNo));
        }
        // The first addition to a line moves its original input to the history. For a stored line
        // the database copies it, since the text was not loaded; for a new one it is taken from
        // the record that made the line.
        if (s.HasInput) {
            if (s.ID != 0)
                firstInputsStored << s.ID;
            else
                details.append({found.value(), s.LineNo, s.Ordered, records[s.Record].Line.InputLine,
                                records[s.Record].Line.CreateUID});
        }
        // Read at most once per batch, and only when a quantity is really added to a line.
        if (!ordered)
            ordered = OrderedColumn(Query2());
        // The cast comes before the addition, which would otherwise be done in int and could
        // overflow before the check.
        if (!OrderedFits(*ordered, qint64(s.Ordered) + l.Quantity)) {
            failed = i;
            throw EImportError(TooLargeText(records[i].OrderNo, s.LineNo, qint64(s.Ordered) + l.Quantity));
        }
        details.append({found.value(), l.LineNo, l.Quantity, l.InputLine, l.CreateUID});
        // Both rise together, so the next record with this key still finds them equal and passes
        // the check above.
        s.Ordered += l.Quantity;
        s.New += l.Quantity;
        // Keeps the first input from being moved twice, and makes a new line go into the table
        // with a null INPUTLINE.
        s.HasInput = false;
        // A stored line is updated by the amount added, a new one is inserted with its total.
        // Records of 5 and 3 for one new key thus give a single line of 8 and history rows 5 and
        // 3.
        if (s.Record < 0) {
            s.Added += l.Quantity;
            s.Touched = true;
        }
    }

    // New lines get their keys in record order, as one insert after the other would.
    if (!newStates.isEmpty()) {
        RunSQL(q, QStringLiteral("select nextval('gen_orderlineid') from generate_series(1, :N)"),
               {{QStringLiteral("N"), int(newStates.size())}});
        // One key is read per new line, and the row is read before moving on. The IDs are stored
        // in states because the history rows need them too.
        for (int n : newStates) {
            states[n].ID = q.Fields(0).AsInteger();
            q.Next();
        }
        q.Close();
        QList<int> ids, orders, lineNos, products, customers, ordered, att1On, att2On, uids;
        QStringList inputs, inputNull, att1, att2;
        // Fills one list per column. unnest pairs the arrays by position, so each list needs
        // exactly one entry per new line.
        for (int n : newStates) {
            const TLineState &s = states[n];
            const TCOrderLine &l = records[s.Record].Line;
            ids << s.ID;
            orders << l.OrderID;
            lineNos << l.LineNo;
            products << l.ProductID;
            customers << l.CustomerID;
            // The total after later records were added, not the quantity of the record that made
            // the line.
            ordered << s.Ordered;
            inputs << l.InputLine;
            // A flag of its own tells "no input any more" from an input that is merely an empty
            // text.
            inputNull << (s.HasInput ? QStringLiteral("f") : QStringLiteral("t"));
            uids << l.CreateUID;
            att1On << l.ItemAtt1Enabled;
            att2On << l.ItemAtt2Enabled;
            // A blank attribute goes over as an empty text and is turned into null by nullif in
            // the statement.
            att1 << l.ItemAtt1.trimmed();
            att2 << l.ItemAtt2.trimmed();
        }
        RunSQL(q,
               // The date the database would give, so that no row needs the fill trigger.
               QStringLiteral("insert into ORDERLINE (ORDERLINEID, ORDERID, LINENO, PRODUCTID, CUSTOMERID, QTYORDERED, "
                              "QTYNW, INPUTLINE, CREATEUID, STATUSID, ITEMATT1ENABLED, ITEMATT1, ITEMATT2ENABLED, "
                              "ITEMATT2, CREATEDATE) select u.id, u.ord, u.no, u.prod, u.cust, u.qty, u.qty, "
                              "case when u.nul then null else u.inp end, u.uid, 1400, u.a1on, nullif(u.a1, ''), u.a2on, "
                              "nullif(u.a2, ''), localtimestamp from unnest(:IDS::int[], :ORDERS::int[], :NOS::int[], :PRODS::int[], "
                              ":CUSTS::int[], :QTYS::int[], :INPUTS::text[], :NULLS::bool[], :UIDS::int[], "
                              ":A1ON::int[], :A1::text[], :A2ON::int[], :A2::text[]) "
                              "as u(id, ord, no, prod, cust, qty, inp, nul, uid, a1on, a1, a2on, a2)"),
               {{QStringLiteral("IDS"), IdArrayText(ids)},
                {QStringLiteral("ORDERS"), IdArrayText(orders)},
                {QStringLiteral("NOS"), IdArrayText(lineNos)},
                {QStringLiteral("PRODS"), IdArrayText(products)},
                {QStringLiteral("CUSTS"), IdArrayText(customers)},
                {QStringLiteral("QTYS"), IdArrayText(ordered)},
                {QStringLiteral("INPUTS"), TextArrayText(inputs)},
                {QStringLiteral("NULLS"), QStringLiteral("{") + inputNull.join(u',') + QStringLiteral("}")},
                {QStringLiteral("UIDS"), IdArrayText(uids)},
                {QStringLiteral("A1ON"), IdArrayText(att1On)},
                {QStringLiteral("A1"), TextArrayText(att1)},
                {QStringLiteral("A2ON"), IdArrayText(att2On)},
                {QStringLiteral("A2"), TextArrayText(att2)}});
    }
    // A stored line's first input is kept as it stood before this batch added to it.
    if (!firstInputsStored.isEmpty())
        RunSQL(q,
               QStringLiteral("insert into ORDERLINEDETAIL (ORDERLINEID, LINENO, QTYORDERED, INPUTLINE, CREATEDATE, "
                              "CREATEUID) select ORDERLINEID, LINENO, QTYORDERED, INPUTLINE, coalesce(CREATEDATE, now()), "
                              "coalesce(CREATEUID, 0) from ORDERLINE where ORDERLINEID = any(:IDS::int[])"),
               {{QStringLiteral("IDS"), IdArrayText(firstInputsStored)}});
    // The copy of the first inputs has to run before the update below, which raises the quantities
    // and clears INPUTLINE.
    QList<int> addedIDs, addedQty;
    for (const TLineState &s : states)
        if (s.Record < 0 && s.Touched) {
            addedIDs << s.ID;
            addedQty << s.Added;
        }
    if (!addedIDs.isEmpty())
        RunSQL(q,
               QStringLiteral("update ORDERLINE o set QTYORDERED = o.QTYORDERED + u.qty, QTYNW = o.QTYNW + u.qty, "
                              "INPUTLINE = null from unnest(:IDS::int[], :QTYS::int[]) as u(id, qty) "
                              "where o.ORDERLINEID = u.id"),
               {{QStringLiteral("IDS"), IdArrayText(addedIDs)}, {QStringLiteral("QTYS"), IdArrayText(addedQty)}});
    // Comes last, as the new lines have their IDs only now and the copied first inputs should
    // precede the additions.
    if (!details.isEmpty()) {
        QList<int> ids, lineNos, qtys, uids;
        QStringList inputs;
        for (const TDetailRow &d : details) {
            // The position kept during the loop is exchanged for the real ID here, for stored and
            // new lines alike.
            ids << states[d.State].ID;
            lineNos << d.LineNo;
            qtys << d.Quantity;
            inputs << d.InputLine;
            uids << d.CreateUID;
        }
        // "select *" matches by position, so the arrays must stand in the order of the column
        // list.
        RunSQL(q,
               QStringLiteral("insert into ORDERLINEDETAIL (ORDERLINEID, LINENO, QTYORDERED, INPUTLINE, CREATEUID) "
                              "select * from unnest(:IDS::int[], :NOS::int[], :QTYS::int[], :INPUTS::text[], "
                              ":UIDS::int[])"),
               {{QStringLiteral("IDS"), IdArrayText(ids)},
                {QStringLiteral("NOS"), IdArrayText(lineNos)},
                {QStringLiteral("QTYS"), IdArrayText(qtys)},
                {QStringLiteral("INPUTS"), TextArrayText(inputs)},
                {QStringLiteral("UIDS"), IdArrayText(uids)}});
    }
}
