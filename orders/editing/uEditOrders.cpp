/*
 * Builds the query behind a list of orders and writes single header changes back to ORDERHEADER
 * for the rows picked from it. An action opens one transaction in RunWithRefusals or
 * RunAllOrNothing and calls a row write for each picked order. The row writes go through Update,
 * which locks the order, refuses one that is gone and writes the change, by default with history;
 * only the sales order link has its own statement. Apart from the list text everything runs on the
 * one FQuery, so a result must be read and closed before the next call.
 */
#include "orders/editing/uEditOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "core/dialogs/uMessageDlg.h"
#include "orders/options/uOrderOptions.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/exception.h"

#include "core/db/uLikeCondition.h"
#include "orders/enquiry/uOrdersEnquiry.h"

TCEditOrders::TCEditOrders(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCEditOrders::ListSQL(const TEditOrdersFilter &f, TSqlParams &params)
{
    // The quantity columns summed for each group, also allowed as sort columns below. The outer
    // select names them by hand, so a new one must be added there as well.
    static const QStringList stages{"QTYORDERED", "QTYNW", "QTYAL", "QTYPR", "QTYPI", "QTYPA", "QTYPD", "QTYCK",
                                    "QTYDP",      "QTYCG", "QTYCD", "QTYSL", "QTYCN", "QTYSD", "QTYCA", "QTYCM"};
    QStringList sums;
    for (const QString &s : stages)
        sums.append(QStringLiteral("sum(%1) as %1").arg(s));
    // The lines are grouped by order and customer before the join, so an order with lines for two
    // customers gives two rows and an order without lines gives none. The whole is wrapped as O so
    // that conditions and sorting can name joined and computed columns like plain ones.
    QString sql = QStringLiteral(
        "select * from (select OH.*, OT.ORDERTYPENO, OT.ORDERTYPEDESC, "
        "trim(coalesce(CU.USERNAME, '')) || ' ' || trim(coalesce(CU.USERSURNAME, '')) as CREATEUSER, "
        "G.CUSTOMERID, C.CUSTOMERDESC, CO.COURIERNAME, CO.CREATETRACKINGNO, CM.CHECKMETHODDESC, SL.SERVICELEVELCODE, "
        "S.STATUSDESC, M.STATUSDESC as MODE, "
        "(select trim(A.AREANO) || ' - ' || trim(A.AREADESC) from AREAS A where A.AREANO = OH.PROCESSAREANO "
        " order by A.AREAID limit 1) as PROCESSAREA, UB.BINNO as UNPACKBINNO, P.ORDERNO as PROMOORDERNO, "
        "(select PM.STYLENO from ORDERLINE KL join PRODUCTMASTER PM on PM.PRODUCTID = KL.PRODUCTID "
        " where KL.ORDERLINEID = OH.KITORDERLINEID) as KITSKU, G.QTYORDERED, G.QTYNW, G.QTYAL, G.QTYPR, G.QTYPI, "
        "G.QTYPA, G.QTYPD, G.QTYCK, G.QTYDP, G.QTYCG, G.QTYCD, G.QTYSL, G.QTYCN, G.QTYSD, G.QTYCA, G.QTYCM "
        "from ORDERHEADER OH join (select ORDERID, CUSTOMERID, ")
        + sums.join(QStringLiteral(", "))
        + QStringLiteral(
            " from ORDERLINE group by ORDERID, CUSTOMERID) G on G.ORDERID = OH.ORDERID "
            "left join ORDERTYPES OT on OT.ORDERTYPEID = OH.ORDERTYPEID left join SYSUSERS CU on CU.UID = OH.CREATEUID "
            "left join CUSTOMERS C on C.CUSTOMERID = G.CUSTOMERID left join COURIERS CO on CO.COURIERID = OH.COURIERID "
            "left join CHECKINGMETHODS CM on CM.CHECKMETHODID = OH.CHECKMETHODID "
            "left join SERVICELEVELS SL on SL.SERVICELEVELID = OH.SERVICELEVELID "
            "left join STATUS S on S.STATUSID = OH.STATUSID left join STATUS M on M.STATUSID = OH.MODEID "
            "left join BINS UB on UB.BINID = OH.UNPACKBINID "
            "left join ORDERHEADER P on P.ORDERID = OH.PARENTORDERID) O");
    QStringList where;
    // Whatever the caller left in params is dropped; each condition with a placeholder adds its
    // text and its value side by side.
    params.clear();
    QStringList numbers;
    for (const QString &line : f.OrderNos)
        if (!line.trimmed().isEmpty())
            numbers.append(line.trimmed());
    // With both the box and the memo filled, the box counts as one more exact number: box A1 with
    // memo lines B2, blank and C3 searches for A1, B2 and C3.
    if (!f.OrderNo.trimmed().isEmpty() && !numbers.isEmpty()) {
        where.append(QStringLiteral("O.ORDERNO = any(:ORDERNOS::varchar[])"));
        params.append({"ORDERNOS", TextArrayText(QStringList{f.OrderNo.trimmed()} + numbers)});
    } else if (!f.OrderNo.trimmed().isEmpty()) {
        // value is filled by LikeOrEqualsCondition along with the condition text, so it can be
        // bound only after that call.
        QString value;
        where.append(LikeOrEqualsCondition(QStringLiteral("O.ORDERNO"), QStringLiteral("ORDERNO"), f.OrderNo, value));
        params.append({"ORDERNO", value});
    } else if (!numbers.isEmpty()) {
        where.append(QStringLiteral("O.ORDERNO = any(:ORDERNOS::varchar[])"));
        params.append({"ORDERNOS", TextArrayText(numbers)});
    }
    // The -1 that SendInterfaceData writes is not above 0, so an order that is only marked for
    // sending stays out.
    if (f.ExportedOnly)
        where.append(QStringLiteral("O.EXPORTID > 0"));
    if (!f.ExportTrigger.isEmpty()) {
        where.append(QStringLiteral("O.EXPORTTRIGGER = :EXPORTTRIGGER"));
        // Compared in capitals because ChangeInterfaceTrigger stores the trigger in capitals.
        params.append({"EXPORTTRIGGER", f.ExportTrigger.toUpper()});
    }
    if (f.OrderTypeID > 0) {
        where.append(QStringLiteral("O.ORDERTYPEID = :ORDERTYPEID"));
        params.append({"ORDERTYPEID", f.OrderTypeID});
    }
    if (!f.Statuses.isEmpty()) {
        where.append(QStringLiteral("O.STATUSID = any(:STATUSES::integer[])"));
        params.append({"STATUSES", IdArrayText(f.Statuses)});
    }
    // The upper bound is the start of the day after DueTo and is itself excluded: 3 to 5 May
    // becomes from 3 May 00:00 to before 6 May 00:00, so a time late on the 5th still counts.
    if (f.DueDated) {
        where.append(QStringLiteral("O.DUEDATE >= :DUEFROM and O.DUEDATE < :DUETO"));
        params.append({"DUEFROM", QDateTime(f.DueFrom, QTime(0, 0))});
        params.append({"DUETO", QDateTime(f.DueTo.addDays(1), QTime(0, 0))});
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    QStringList columns = TCOrdersEnquiry::OrderColumns();
    columns << "ORDERTYPENO" << "CUSTOMERDESC" << "UNPACKBINNO" << "DESTPOSTALCODE" << stages;
    // ORDERID alone would not tell the rows apart, since an order has one row for each customer on
    // its lines.
    return sql + OrderByClause(TCOrdersEnquiry::SortOf(f.Sort, columns), QStringLiteral("ORDERID, CUSTOMERID"));
}

QList<std::pair<int, QString>> TCEditOrders::CheckingMethods()
{
    // The fields are read by position below, so the order of the two selected columns matters.
    RunSQL(FQuery, QStringLiteral("select CHECKMETHODID, CHECKMETHODDESC from CHECKINGMETHODS order by CHECKMETHODID"));
    QList<std::pair<int, QString>> methods;
    for (; !FQuery.Eof(); FQuery.Next())
        methods.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsString()});
    FQuery.Close();
    return methods;
}

int TCEditOrders::LastSequenceNo()
{
    return GetSequenceLastValue(FQuery, QStringLiteral("GEN_ORDERSEQUENCE"));
}

int TCEditOrders::DrawSequenceNo()
{
    return GetNextSequenceValue(FQuery, QStringLiteral("GEN_ORDERSEQUENCE"));
}

// Either sign is enough: a line with a quantity in QTYSD, or a HULINE for one of the order's lines
// whose HUHEADER has a SHIPMENTID. A null quantity counts as 0, and an order without lines gives
// false.
bool TCEditOrders::IsOrderShippedOrOnShipment(int orderID)
{
    return SelectInt(FQuery,
                     QStringLiteral("select case when exists (select 1 from ORDERLINE where ORDERID = :ID and "
                                    "coalesce(QTYSD, 0) <> 0) or exists (select 1 from HUHEADER H join HULINE L on "
                                    "L.HUID = H.HUID join ORDERLINE OL on OL.ORDERLINEID = L.ORDERLINEID where "
                                    "OL.ORDERID = :ID and H.SHIPMENTID is not null) then 1 else 0 end"),
                     {{"ID", orderID}})
           == 1;
}

// One line with a quantity in QTYCN makes the whole order count as confirmed; null counts as 0.
bool TCEditOrders::IsOrderConfirmed(int orderID)
{
    return SelectInt(FQuery,
                     QStringLiteral("select count(*) from ORDERLINE where ORDERID = :ID and coalesce(QTYCN, 0) <> 0"),
                     {{"ID", orderID}})
           > 0;
}

// Each row runs inside its own savepoint, so a refused row loses its own writes while the loop
// goes on with the others. With 5 rows and 2 refused the user is asked about "2 of 5"; with none
// refused, which includes an empty list, it commits without asking.
bool TCEditOrders::RunWithRefusals(const QList<TEditOrderRow> &rows,
                                   const std::function<bool(const TEditOrderRow &)> &row, const TRefusalTexts &texts)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    int refused = 0;
    for (const TEditOrderRow &r : rows) {
        TPgSavepoint savepoint(*FQuery.Connection());
        bool ok = false;
        try {
            ok = row(r);
        } catch (const std::exception &) {
            // The error text is dropped and the row counts as refused like any other. After a
            // failed statement PostgreSQL takes no more work in the transaction until it returns
            // to a savepoint, so the RollbackTo below is what lets the next row run.
            ok = false;
        }
        if (ok) {
            savepoint.Release();
        } else {
            savepoint.RollbackTo();
            ++refused;
        }
    }
    if (refused == 0) {
        transaction.Commit();
        return true;
    }
    if (refused == rows.size()) {
        transaction.Rollback();
        ShowError(texts.AllRefused);
        return false;
    }
    // The transaction stays open while the question is shown, so the order locks taken by the rows
    // are held until the user answers.
    if (MessageDlg(QString::number(refused) + QStringLiteral(" of ") + QString::number(rows.size()) + texts.Tail
                       + QStringLiteral("\r\nCommit rest of results?"),
                   TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
        == mrNo) {
        transaction.Rollback();
        return false;
    }
    transaction.Commit();
    return true;
}

// An exception from row leaves the loop before Commit, so nothing is kept, not even the rows
// already done.
void TCEditOrders::RunAllOrNothing(const QList<TEditOrderRow> &rows,
                                   const std::function<void(const TEditOrderRow &)> &row)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    for (const TEditOrderRow &r : rows)
        row(r);
    transaction.Commit();
}

// Takes the row lock before writing, so the order cannot vanish between the check and the update;
// the lock lasts until the caller's transaction ends. assignments becomes part of the statement
// text, so it must be built from fixed column names, with the value left to :VALUE.
void TCEditOrders::Update(const TEditOrderRow &row, const QString &assignments, const QVariant &value, bool history)
{
    // An order deleted since the list was read is refused, not passed as done.
    if (SelectInt(FQuery, QStringLiteral("select 1 from ORDERHEADER where ORDERID = :ID for update"),
                  {{"ID", row.OrderID}}, 0)
        == 0)
        throw Exception(RecordGoneText);
    const QString sql = QStringLiteral("update ORDERHEADER set ") + assignments + QStringLiteral(" where ORDERID = :ID");
    TSqlParams params{{"ID", row.OrderID}};
    // A text such as "SEQUENCENO = 0" holds no placeholder; value is then left out.
    if (assignments.contains(QLatin1String(":VALUE")))
        params.append({"VALUE", value});
    if (history)
        UpdateWithHistory(FQuery, sql, params, QStringLiteral("ORDERHEADER"), QStringLiteral("ORDERID"), row.OrderID);
    else
        RunSQL(FQuery, sql, params);
}

namespace editorders_detail {

// Reading with "for update" keeps the status from changing until the transaction ends, so a
// decision based on it still holds when Update writes. Gives -1 for an order that is gone.
int CurrentStatus(TPgQuery &q, int orderID)
{
    return SelectInt(q, QStringLiteral("select STATUSID from ORDERHEADER where ORDERID = :ID for update"),
                     {{"ID", orderID}}, -1);
}

} // namespace editorders_detail

bool TCEditOrders::ChangeInterfaceTrigger(const TEditOrderRow &row, const QString &trigger)
{
    if (editorders_detail::CurrentStatus(FQuery, row.OrderID) == kClosed)
        return false;
    Update(row, QStringLiteral("EXPORTTRIGGER = :VALUE"), trigger.toUpper());
    return true;
}

void TCEditOrders::ChangeCheckingMethod(const TEditOrderRow &row, int checkMethodID)
{
    Update(row, QStringLiteral("CHECKMETHODID = :VALUE"), checkMethodID);
}

void TCEditOrders::ChangeOrderMode(const TEditOrderRow &row, int modeID)
{
    // An empty QVariant is written as null, so 0 or less clears the mode.
    Update(row, QStringLiteral("MODEID = :VALUE"), modeID > 0 ? QVariant(modeID) : QVariant());
}

bool TCEditOrders::SetOpenOrderDate(const TEditOrderRow &row, const QString &column, const QDate &date)
{
    // The status as it is under the lock, not as the list showed it.
    if (editorders_detail::CurrentStatus(FQuery, row.OrderID) != kOpen)
        return false;
    // Every name but DUEDATE, whatever its case, writes STARTDATE; only these two fixed names
    // reach the statement text.
    const QString c = column.toUpper() == QLatin1String("DUEDATE") ? QStringLiteral("DUEDATE")
                                                                   : QStringLiteral("STARTDATE");
    Update(row, c + QStringLiteral(" = :VALUE"), QDateTime(date, QTime(0, 0)));
    return true;
}

bool TCEditOrders::SetShipFromDate(const TEditOrderRow &row, const QDate &date, bool shipmentTrigger)
{
    if (IsOrderShippedOrOnShipment(row.OrderID))
        return false;
    // The date and the trigger go into one statement, so the order gets a single update and a
    // single history call.
    Update(row,
           shipmentTrigger ? QStringLiteral("SHIPFROMDATE = :VALUE, EXPORTTRIGGER = 'SHIPMENT'")
                           : QStringLiteral("SHIPFROMDATE = :VALUE"),
           QDateTime(date, QTime(0, 0)));
    return true;
}

bool TCEditOrders::SetConfirmFromDate(const TEditOrderRow &row, const QDate &date)
{
    if (IsOrderConfirmed(row.OrderID))
        return false;
    Update(row, QStringLiteral("CONFIRMFROMDATE = :VALUE"), QDateTime(date, QTime(0, 0)));
    return true;
}

void TCEditOrders::ClearColumn(const TEditOrderRow &row, const QString &column)
{
    // A name must be in this list before it becomes part of the statement; an unknown one raises.
    // SEQUENCENO is handled apart because it is cleared to 0, and PROCESSAREANO is cleared without
    // history, just as SetProcessArea writes it.
    static const QStringList nulled{"STARTDATE", "CONFIRMFROMDATE", "SHIPFROMDATE", "PROCESSAREANO"};
    const QString c = column.toUpper();
    if (c == QLatin1String("SEQUENCENO"))
        Update(row, QStringLiteral("SEQUENCENO = 0"));
    else if (nulled.contains(c))
        Update(row, c + QStringLiteral(" = null"), {}, c != QLatin1String("PROCESSAREANO"));
    else
        throw Exception(QStringLiteral("Unknown order column ") + column);
}

// EXPORTID is tested before the status: above 0 gives srAlreadySent whatever the status is, and
// after that an order that is not closed gives srOpen. A -1 passes the first test, so calling
// again for a marked, closed order gives srSent again.
TCEditOrders::TSendResult TCEditOrders::SendInterfaceData(const TEditOrderRow &row)
{
    RunSQL(FQuery, QStringLiteral("select EXPORTID, STATUSID from ORDERHEADER where ORDERID = :ID for update"),
           {{"ID", row.OrderID}});
    if (FQuery.IsEmpty()) {
        FQuery.Close();
        return srMissing;
    }
    // Both fields are copied out before Close, because Update runs its own statements on the same
    // FQuery.
    const int exportID = FQuery.FieldByName("EXPORTID").AsInteger();
    const int status = FQuery.FieldByName("STATUSID").AsInteger();
    FQuery.Close();
    if (exportID > 0)
        return srAlreadySent;
    if (status != kClosed)
        return srOpen;
    Update(row, QStringLiteral("EXPORTID = -1"));
    return srSent;
}

// The name is compared in capitals but not trimmed; when several couriers share it, the lowest
// COURIERID wins.
int TCEditOrders::CourierID(const QString &name)
{
    return SelectInt(FQuery,
                     QStringLiteral("select COURIERID from COURIERS where upper(COURIERNAME) = :NAME "
                                    "order by COURIERID limit 1"),
                     {{"NAME", name.toUpper()}}, -1);
}

bool TCEditOrders::CourierCreatesTrackingNo(int courierID)
{
    return SelectInt(FQuery, QStringLiteral("select coalesce(CREATETRACKINGNO, 0) from COURIERS where COURIERID = :ID"),
                     {{"ID", courierID}})
           != 0;
}

// Both conditions must hold to refuse: a closed order that is not yet shipped or on a shipment may
// still change courier, and so may an order that is not closed. The status is read first, which
// also locks the order before the shipment check.
bool TCEditOrders::SetCourier(const TEditOrderRow &row, int courierID)
{
    if (editorders_detail::CurrentStatus(FQuery, row.OrderID) == kClosed && IsOrderShippedOrOnShipment(row.OrderID))
        return false;
    Update(row, QStringLiteral("COURIERID = :VALUE"), courierID);
    return true;
}

// Only the STATUS rows 1480 and 1490 are searched, so the same description on another row is not
// taken.
int TCEditOrders::ModeStatusID(const QString &statusDesc)
{
    return SelectInt(FQuery,
                     QStringLiteral("select STATUSID from STATUS where STATUSID in (1480, 1490) and STATUSDESC = :D "
                                    "order by STATUSID limit 1"),
                     {{"D", statusDesc}});
}

int TCEditOrders::SalesOrderFor(const QString &salesOrderNo, int firstOrderID)
{
    // Numbers are sought and stored trimmed and in capitals, so " so-15 " finds SO-15. A sales
    // order that exists is given back without touching its destination.
    const QString no = salesOrderNo.trimmed().toUpper();
    const int existing = SelectInt(FQuery, QStringLiteral("select SALESORDERID from SALESORDERS where SALESORDERNO = :NO"),
                                   {{"NO", no}});
    if (existing > 0)
        return existing;
    const int id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_SALESORDERID"));
    // The destination is copied from the order within the statement itself. Text fields that are
    // blank after trimming become null, while DESTNO is copied as it stands.
    RunSQL(FQuery,
           QStringLiteral("insert into SALESORDERS (SALESORDERID, SALESORDERNO, STATUSID, CLIENTID, DESTNO, DESTNAME1, DESTNAME2, "
                          "DESTADDRESS1, DESTADDRESS2, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, DESTCONTACT, "
                          "DESTTELEPHONE, CREATEUID) select :ID, :NO, 1460, CLIENTID, DESTNO, nullif(trim(DESTNAME1), ''), "
                          "nullif(trim(DESTNAME2), ''), nullif(trim(DESTADDRESS1), ''), nullif(trim(DESTADDRESS2), ''), "
                          "nullif(trim(DESTCITY), ''), nullif(trim(DESTPOSTALCODE), ''), "
                          "nullif(trim(DESTCOUNTRYCODE), ''), nullif(trim(DESTCONTACT), ''), "
                          "nullif(trim(DESTTELEPHONE), ''), :UID from ORDERHEADER where ORDERID = :FIRST"),
           {{"ID", id},
            {"NO", no},
            {"UID", FCore.User().FUID},
            {"FIRST", firstOrderID}});
    return id;
}

// Bypasses Update for its extra condition: an order that already has a sales order keeps the one
// it has.
void TCEditOrders::LinkSalesOrder(const TEditOrderRow &row, int salesOrderID)
{
    UpdateWithHistory(FQuery,
                      QStringLiteral("update ORDERHEADER set SALESORDERID = :VALUE where ORDERID = :ID and "
                                     "SALESORDERID is null"),
                      {{"VALUE", salesOrderID}, {"ID", row.OrderID}});
}

void TCEditOrders::SetPriority(const TEditOrderRow &row, int priority)
{
    Update(row, QStringLiteral("PRIORITY = :VALUE"), priority);
}

void TCEditOrders::SetSequenceNo(const TEditOrderRow &row, int sequenceNo)
{
    Update(row, QStringLiteral("SEQUENCENO = :VALUE"), sequenceNo);
}

void TCEditOrders::SetXDP(const TEditOrderRow &row, const QString &xdp)
{
    Update(row, QStringLiteral("XDP = :VALUE"), xdp.trimmed());
}

bool TCEditOrders::SetProcessArea(const TEditOrderRow &row, const QString &areaNo, const QString &promoTypes)
{
    // An empty type has to be refused separately, because contains finds an empty text in every
    // text. The type is the one the list showed and is not read again.
    const QString type = row.OrderTypeNo.trimmed();
    if (type.isEmpty() || !promoTypes.contains(type))
        return false;
    Update(row, QStringLiteral("PROCESSAREANO = :VALUE"), areaNo, false);
    return true;
}

void TCEditOrders::SetUnpackBin(const TEditOrderRow &row, int binID)
{
    // 0 or less stores null; like the process area, the bin is written without history.
    Update(row, QStringLiteral("UNPACKBINID = :VALUE"), binID > 0 ? QVariant(binID) : QVariant(), false);
}
