/*
 * Supplies the SQL behind the delivery list and its summary, transaction and stock views, and
 * carries out the changes of state of a delivery. The SQL builders run nothing: they return text,
 * and the caller binds the parameters and opens it. Start, SetOnlineReceiving, SetHoldForQC and
 * Cancel each run in a transaction of their own on the shared query. The refusal methods return an
 * empty text when the action is allowed; Cancel consults its own, while Start does not call
 * StartRefusal, so the caller has to ask first.
 */
#include "receiving/deliveries/uDeliveries.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

// Stands first in each choice list, so index 0 means no restriction in ListSQL.
const QString AllText = QStringLiteral("[all]");

// ISO text reads the same under any locale or DateStyle setting. Cast to a date in the SQL, it
// compares as midnight at the start of that day.
QString DayStart(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TCDeliveries::TCDeliveries(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// The position in this list is the value of filter.Status, so its order must match the cases of
// the switch in ListSQL.
const QStringList &TCDeliveries::StatusChoices()
{
    static const QStringList choices{AllText, QStringLiteral("New"), QStringLiteral("WIP"),
                                     QStringLiteral("WIP (Enabled only)"), QStringLiteral("Accepted")};
    return choices;
}

// ListSQL uses the filter value as an index here and passes the text on to ChoiceStart, which
// compares it literally. Changing a text in one place alone would silently drop the restriction.
const QStringList &TCDeliveries::CreatedChoices()
{
    static const QStringList choices{AllText, QStringLiteral("Today"), QStringLiteral("This week"),
                                     QStringLiteral("Last month"), QStringLiteral("Last 2 months")};
    return choices;
}

// The extra entry at index 1 shifts the periods by one against CreatedChoices: Today is 2 here and
// 1 there.
const QStringList &TCDeliveries::AcceptChoices()
{
    static const QStringList choices{AllText,
                                     QStringLiteral("[none]"),
                                     QStringLiteral("Today"),
                                     QStringLiteral("This week"),
                                     QStringLiteral("Last month"),
                                     QStringLiteral("Last 2 months")};
    return choices;
}

// Gives the first day of a period; no end is applied, so each period runs up to now. Texts without
// a start day, such as the one for all, give an invalid date, which callers can test with
// isValid().
QDate TCDeliveries::ChoiceStart(const QString &choice, const QDate &today)
{
    if (choice == QLatin1String("Today"))
        return today;
    if (choice == QLatin1String("This week")) {
        // Weekday numbered Sunday 1 to Saturday 7: the last Saturday before today.
        const int weekday = today.dayOfWeek() % 7 + 1;
        // Qt numbers Monday 1 to Sunday 7. A Wednesday gives 3 % 7 + 1 = 4, and four days back is
        // Saturday; a Sunday gives 1, the day before; a Saturday gives 7, the Saturday a week
        // earlier.
        return today.addDays(-weekday);
    }
    // addMonths moves to the last valid day when the month is shorter, so 31 March gives 28 or 29
    // February.
    if (choice == QLatin1String("Last month"))
        return today.addMonths(-1);
    if (choice == QLatin1String("Last 2 months"))
        return today.addMonths(-2);
    return {};
}

// Returns the text and replaces the contents of params with the values for exactly the
// placeholders used in it, so the two must be used together. The day is passed in rather than read
// from the clock, which makes the result depend on the arguments alone.
QString TCDeliveries::ListSQL(const TDeliveryFilter &filter, const QStringList &clientIDs, const QDate &today,
                              const QString &orderBy, TSqlParams &params)
{
    params = {{QStringLiteral("CLIENTIDS"), IdArrayText(clientIDs)}};
    // The totals are subqueries rather than joins, because joining offloads, intake lines and
    // delivery lines together would multiply the rows and inflate the sums. TOTADVISED and
    // TOTSTAGED take the order's intake lines that belong to the delivery's ASN or to none. The
    // client condition also removes deliveries without a purchase order, since their left-joined
    // CLIENTID is NULL and matches nothing.
    QString sql = QStringLiteral(
        "select dh.DELIVERYID, dh.POID, dh.ASNID, dh.BINID, dh.AUTOROUTEID, po.PONO, asn.ASNNO, "
        "loc.LOCATIONNAME1 as SUPPLIER, b.BINNO, a.AREANO, bu.BUILDINGNO, dh.REF1, dh.REF2, dh.REF3, dh.UREF1, "
        "dh.CREATEDATE, dh.ARRIVALDATE, dh.STARTDATE, trim(su.USERNAME || ' ' || su.USERSURNAME) as STARTEDBY, "
        "(select count(*) from DELIVERYOFFLOADS o where o.DELIVERYID = dh.DELIVERYID) as OFFLOADS, "
        "(select coalesce(sum(il.ORDEREDQTY), 0) from INTAKELINE il where il.POID = dh.POID and "
        "(il.ASNID = dh.ASNID or il.ASNID is null)) as TOTADVISED, "
        "(select coalesce(sum(il.STAGEDQTY), 0) from INTAKELINE il where il.POID = dh.POID and "
        "(il.ASNID = dh.ASNID or il.ASNID is null)) as TOTSTAGED, "
        "(select coalesce(sum(dl.RECEIVEDQTY), 0) from DELIVERYLINE dl where dl.DELIVERYID = dh.DELIVERYID) as RECEIVED, "
        "(select coalesce(sum(dl.STACKEDQTY), 0) from DELIVERYLINE dl where dl.DELIVERYID = dh.DELIVERYID) as STACKED, "
        "(select coalesce(sum(dl.STAGEDQTY), 0) from DELIVERYLINE dl where dl.DELIVERYID = dh.DELIVERYID) as STAGED, "
        "(select coalesce(sum(il.REJECTEDQTY), 0) from INTAKELINE il where il.POID = dh.POID and "
        "il.ASNID = dh.ASNID) as REJECTED, "
        "dh.ACCEPTDATE, trim(au.USERNAME || ' ' || au.USERSURNAME) as ACCEPTEDBY, st.STATUSDESC, dh.STATUSID, "
        "dh.HOLDFORQC, dh.ALLOWMIXEDITEMPALLET, dh.ALLOWOVERRECEIVE, dh.COMBINEPALLET, dh.BOE, ar.AUTOROUTENO, "
        "po.EXPIRYDATE as POEXPIRYDATE, asn.QCRISKCODE, "
        "case when exists (select 1 from DELIVERYQC q where q.DELIVERYID = dh.DELIVERYID) then 1 else 0 end "
        "as QCANSWERED, cl.CLIENTDESC, po.CLIENTID, po.AUTOALLOCATE, dh.ONLINEENABLED, dh.IDENTIFYENABLED, "
        "dh.STACKINGENABLED, dh.STAGINGENABLED, dh.EXPIRYDATE "
        "from DELIVERYHEADER dh "
        "left join STATUS st on st.STATUSID = dh.STATUSID "
        "left join SYSUSERS au on au.UID = dh.ACCEPTUID "
        "left join SYSUSERS su on su.UID = dh.STARTUID "
        "left join POHEADER po on po.POID = dh.POID "
        "left join ASNHEADER asn on asn.ASNID = dh.ASNID "
        "left join BINS b on b.BINID = dh.BINID "
        "left join AREAS a on a.AREAID = b.AREAID "
        "left join BUILDINGS bu on bu.BUILDINGID = a.BUILDINGID "
        "left join LOCATIONS loc on loc.LOCATIONID = po.LOCATIONID "
        "left join CLIENTS cl on cl.CLIENTID = po.CLIENTID "
        "left join AUTOROUTE ar on ar.AUTOROUTEID = dh.AUTOROUTEID "
        "where po.CLIENTID = any(cast(:CLIENTIDS as integer[]))");
    // Choice 3 is choice 2 narrowed to deliveries open for online receiving. Index 0 and values
    // outside the list add no condition.
    switch (filter.Status) {
    case 1: sql += QStringLiteral(" and dh.STATUSID = 1040"); break;
    case 2: sql += QStringLiteral(" and dh.STATUSID = 1041"); break;
    case 3: sql += QStringLiteral(" and dh.STATUSID = 1041 and dh.ONLINEENABLED = 1"); break;
    case 4: sql += QStringLiteral(" and dh.STATUSID = 1042"); break;
    default: break;
    }
    // The bounds are tested before the list is indexed, so an unset or out-of-range filter gives
    // an invalid date and adds no condition.
    const QDate created = filter.Created > 0 && filter.Created < CreatedChoices().size()
                              ? ChoiceStart(CreatedChoices()[filter.Created], today)
                              : QDate();
    if (created.isValid()) {
        sql += QStringLiteral(" and dh.CREATEDATE >= cast(:CREATEDFROM as date)");
        params.append({QStringLiteral("CREATEDFROM"), DayStart(created)});
    }
    // Index 1 asks for deliveries not yet accepted, so it tests the two statuses before acceptance
    // instead of a date. From index 2 on, the choices are periods for which ChoiceStart has a
    // start day.
    if (filter.Accept == 1) {
        sql += QStringLiteral(" and dh.STATUSID in (1040, 1041)");
    } else if (filter.Accept > 1 && filter.Accept < AcceptChoices().size()) {
        sql += QStringLiteral(" and dh.ACCEPTDATE >= cast(:ACCEPTFROM as date)");
        params.append({QStringLiteral("ACCEPTFROM"), DayStart(ChoiceStart(AcceptChoices()[filter.Accept], today))});
    }
    // Adds one exact-match condition together with its parameter, or nothing when the value is
    // blank after trimming. A PONo of ' A1 ' adds 'and po.PONO = :PONO' with A1 bound to it.
    auto equals = [&](const char *column, const char *name, const QString &value, bool integer = false) {
        const QString text = value.trimmed();
        if (text.isEmpty())
            return;
        sql += QStringLiteral(" and %1 = :%2").arg(QLatin1String(column), QLatin1String(name));
        if (integer) {
            // An integer column needs a numeric parameter. Text such as 12a raises EConvertError,
            // so the caller gets an error and not an unfiltered list.
            bool ok = false;
            const qint64 number = text.toLongLong(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'") + text + QStringLiteral("' is not a valid number"));
            params.append({QLatin1String(name), number});
        } else {
            params.append({QLatin1String(name), text});
        }
    };
    equals("dh.DELIVERYID", "DELIVERYID", filter.DeliveryID, true);
    equals("po.PONO", "PONO", filter.PONo);
    equals("asn.ASNNO", "ASNNO", filter.ASNNo);
    equals("dh.REF1", "REF1", filter.Ref1);
    equals("dh.REF2", "REF2", filter.Ref2);
    equals("b.BINNO", "BINNO", filter.BinNo);
    // Sort columns cannot be bound as parameters, so the text goes in as it stands and must be a
    // valid list of columns or aliases of this query.
    if (!orderBy.trimmed().isEmpty())
        sql += QStringLiteral(" order by ") + orderBy;
    return sql;
}

namespace {

// Says which sets of columns a summary really groups by. PerLine additionally keeps every intake
// line as a row of its own.
struct TSummaryGrouping
{
    bool Unit = false, Product = false, Item = false, Parties = false, PerLine = false;
};

// Both SummaryColumns and SummarySQL take their decision from here, which keeps the visible
// columns and the grouping in step. Without a notice byASNHU has no effect. With a notice,
// byProduct and byASNHU together group by unit, product and parties, either one alone gives its
// own coarser view, and neither gives full detail per line.
TSummaryGrouping GroupingOf(bool withNotice, bool byProduct, bool byASNHU)
{
    if (!withNotice)
        return byProduct ? TSummaryGrouping{false, true, false, false, false}
                         : TSummaryGrouping{false, true, true, true, false};
    if (byProduct)
        return byASNHU ? TSummaryGrouping{true, true, false, true, false} : TSummaryGrouping{false, true, false, true, false};
    return byASNHU ? TSummaryGrouping{true, false, false, false, false} : TSummaryGrouping{true, true, true, true, true};
}

// The prefixes in these lists are the table aliases of the FROM part in SummarySQL, so an alias
// can be changed only in both places.
const QStringList UnitColumns{QStringLiteral("ah.ASNHUID"), QStringLiteral("ah.ASNHUNO")};
const QStringList ProductColumns{QStringLiteral("p.PRODUCTID"), QStringLiteral("p.STYLENO"), QStringLiteral("p.STYLEDESC"),
                                 QStringLiteral("p.COLOURDESC"), QStringLiteral("p.SIZEDESC"), QStringLiteral("p.SKUNO"),
                                 QStringLiteral("pt.TYPEDESC")};
const QStringList ItemColumns{QStringLiteral("i.ITEMID"), QStringLiteral("i.ITEMATT1"), QStringLiteral("i.ITEMATT2"),
                              QStringLiteral("i.ITEMATT3"), QStringLiteral("i.ITEMATTVALUE1"),
                              QStringLiteral("i.ITEMATTVALUE2"), QStringLiteral("i.ITEMATTVALUE3")};
const QStringList PartyColumns{QStringLiteral("cl.CLIENTDESC"), QStringLiteral("cu.CUSTOMERDESC")};

// Cuts the alias off to give the field name: p.STYLENO becomes STYLENO. Without a dot indexOf
// gives -1, the cut starts at 0 and the text comes back whole.
QString Bare(const QString &column)
{
    return column.mid(column.indexOf(u'.') + 1);
}

} // namespace

// Lists the fields that carry values in the given mode, in the order SummarySQL selects them. The
// columns SummarySQL fills with null are left out, as are the quantities.
QStringList TCDeliveries::SummaryColumns(bool withNotice, bool byProduct, bool byASNHU)
{
    const TSummaryGrouping g = GroupingOf(withNotice, byProduct, byASNHU);
    QStringList columns;
    auto add = [&](bool on, const QStringList &list) {
        if (on)
            for (const QString &c : list)
                columns << Bare(c);
    };
    add(g.Unit, UnitColumns);
    add(g.Product, ProductColumns);
    add(g.Item, ItemColumns);
    add(g.Parties, PartyColumns);
    return columns;
}

// Returns the same set of fields in every mode, so a grid bound to them need not be rebuilt.
// Columns outside the grouping are selected as null under their own name: by product without a
// notice, PRODUCTID holds a value while ASNHUID and ITEMID are null.
QString TCDeliveries::SummarySQL(bool withNotice, bool byProduct, bool byASNHU)
{
    const TSummaryGrouping g = GroupingOf(withNotice, byProduct, byASNHU);
    QStringList select;
    QStringList group;
    auto add = [&](bool on, const QStringList &list) {
        for (const QString &c : list) {
            if (on) {
                select << c;
                group << c;
            } else {
                select << QStringLiteral("null as ") + Bare(c);
            }
        }
    };
    add(g.Unit, UnitColumns);
    add(g.Product, ProductColumns);
    add(g.Item, ItemColumns);
    add(g.Parties, PartyColumns);
    // Grouping by the line id keeps two intake lines of the same item apart. It also makes the
    // ORDER BY on that id legal, as a grouped query can sort only by grouped or aggregated values.
    if (g.PerLine)
        group << QStringLiteral("il.INTAKELINEID");
    // REMAIN is staged minus advised, so it is negative while stock is still due: 10 advised and 8
    // staged give -2, and 12 staged give 2. The coalesce calls turn a sum over nothing but NULLs
    // into 0.
    QString sql = QStringLiteral("select ") + select.join(QStringLiteral(", "))
                  + QStringLiteral(", coalesce(sum(il.ORDEREDQTY), 0) as ADVISED, coalesce(sum(il.RECEIVEDQTY), 0) as "
                                   "RECEIVED, coalesce(sum(il.STACKEDQTY), 0) as STACKED, coalesce(sum(il.STAGEDQTY), 0) "
                                   "as STAGED, coalesce(sum(il.STAGEDQTY), 0) - coalesce(sum(il.ORDEREDQTY), 0) as "
                                   "REMAIN, coalesce(sum(il.REJECTEDQTY), 0) as REJECTED "
                                   "from INTAKELINE il left join ITEMS i on i.ITEMID = il.ITEMID "
                                   "left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
                                   "left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID "
                                   "left join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                                   "left join PRODUCTTYPES pt on pt.TYPENO = p.TYPENO "
                                   "left join ASNHUHEADER ah on ah.ASNHUID = il.ASNHUID where il.POID = :POID");
    // The caller binds :POID in both cases but :ASNID only with a notice, because the other text
    // has no such placeholder. Without a notice, lines that belong to an ASN are kept out.
    sql += withNotice ? QStringLiteral(" and il.ASNID = :ASNID") : QStringLiteral(" and il.ASNID is null");
    if (!group.isEmpty())
        sql += QStringLiteral(" group by ") + group.join(QStringLiteral(", "));
    if (g.PerLine)
        sql += QStringLiteral(" order by il.INTAKELINEID");
    return sql;
}

namespace {

// Builds the extra conditions shared by the transaction and stock queries. The item wins over the
// product, since an item already points to its product; the unit is added independently. With
// byItem, byProduct and byUnit all true, the text tests :ITEMID and :ASNHUNO and does not mention
// :PRODUCTID, so the caller must bind by the same precedence.
QString Narrowing(const QString &itemColumn, const QString &productColumn, const QString &unitColumn, bool byItem,
                  bool byProduct, bool byUnit)
{
    QString where;
    if (byItem)
        where += QStringLiteral(" and ") + itemColumn + QStringLiteral(" = :ITEMID");
    else if (byProduct)
        where += QStringLiteral(" and ") + productColumn + QStringLiteral(" = :PRODUCTID");
    if (byUnit)
        where += QStringLiteral(" and ") + unitColumn + QStringLiteral(" = :ASNHUNO");
    return where;
}

} // namespace

// Reads the log of what was booked against the delivery. Building, bin, pallet and HU number come
// from the DELIVERYLINE row itself, so they show the place recorded at booking time. :DELIVERYID
// is needed in every case, the others as Narrowing adds them.
QString TCDeliveries::TransactionsSQL(bool byItem, bool byProduct, bool byUnit)
{
    return QStringLiteral("select dl.DELIVERYLINEID, dl.TRANDATE, trim(u.USERNAME || ' ' || u.USERSURNAME) as USERNAME, "
                          "tt.TRANSACTIONTYPEDESC, dl.BUILDINGNO, dl.AREANO, dl.BINNO, dl.PALLETNO, dl.HUNO, "
                          "dl.RECEIVEDQTY, dl.STACKEDQTY, dl.STAGEDQTY from DELIVERYLINE dl "
                          "left join SYSUSERS u on u.UID = dl.TRANUID "
                          "left join TRANSACTIONTYPES tt on tt.TRANSACTIONTYPEID = dl.TRANTYPEID "
                          "left join ITEMS i on i.ITEMID = dl.ITEMID where dl.DELIVERYID = :DELIVERYID")
           + Narrowing(QStringLiteral("dl.ITEMID"), QStringLiteral("i.PRODUCTID"), QStringLiteral("dl.HUNO"), byItem,
                       byProduct, byUnit)
           + QStringLiteral(" order by dl.DELIVERYLINEID");
}

// Shows the delivery's stock as it stands now: the bin comes from the HU's current BINID, unlike
// the recorded places in TransactionsSQL. The inner join to HULINE gives one row per item in an HU
// and leaves out HUs without lines.
QString TCDeliveries::StockSQL(bool byItem, bool byProduct, bool byUnit)
{
    return QStringLiteral("select h.HUID, l.ITEMID, bu.BUILDINGNO, a.AREANO, b.BINNO, h.PALLETNO, h.HUNO, p.STYLENO, "
                          "p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, p.SKUNO, l.UNITQTY, st.STATUSDESC from HUHEADER h "
                          "join HULINE l on l.HUID = h.HUID left join ITEMS i on i.ITEMID = l.ITEMID "
                          "left join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                          "left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID "
                          "left join BUILDINGS bu on bu.BUILDINGID = a.BUILDINGID "
                          "left join STATUS st on st.STATUSID = l.STATUSID where h.DELIVERYID = :DELIVERYID")
           + Narrowing(QStringLiteral("l.ITEMID"), QStringLiteral("i.PRODUCTID"), QStringLiteral("h.HUNO"), byItem,
                       byProduct, byUnit)
           + QStringLiteral(" order by h.HUNO");
}

QString TCDeliveries::StartRefusal(int deliveryID)
{
    // The system setting allows several items per SKU, and then the check is skipped altogether.
    if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("ALLOWMULTI_ITEMS_PER_SKU")))
        return {};
    // Counts the SKUs that occur on more than one intake line of the order, looking only at lines
    // without an ASN. If one SKU is on two lines and another on three, the result is 2 and the
    // start is refused. A delivery that has an ASN matches no rows, so it gives 0 and passes.
    const int duplicates = SelectInt(
        FQuery,
        QStringLiteral("select count(*) from (select p.SKUNO from DELIVERYHEADER dh "
                       "join INTAKELINE il on il.POID = dh.POID and il.ASNID is null "
                       "join ITEMS i on i.ITEMID = il.ITEMID join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                       "where dh.DELIVERYID = :ID and dh.ASNID is null group by p.SKUNO having count(*) > 1) x"),
        {{QStringLiteral("ID"), deliveryID}});
    return duplicates > 0 ? QStringLiteral("One or more items found containing the same product (SKU) - Not allowed")
                          : QString();
}

bool TCDeliveries::Start(int deliveryID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Only a new delivery starts: a list read before another station started or accepted
    // it must not put the delivery back to WIP.
    RunSQL(FQuery,
           QStringLiteral("update DELIVERYHEADER set STARTDATE = now(), STARTUID = :UID, STATUSID = 1041 "
                          "where DELIVERYID = :ID and STATUSID = 1040"),
           {{QStringLiteral("UID"), FCore.User().FUID}, {QStringLiteral("ID"), deliveryID}});
    // One row means the delivery was still new and is now in progress. Zero means it had moved on
    // or no longer exists, and the false result tells the caller that nothing was changed.
    const bool started = FQuery.RowsAffected() == 1;
    transaction.Commit();
    return started;
}

void TCDeliveries::SetOnlineReceiving(int deliveryID, bool enabled)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Switching off leaves ONLINEDATE and ONLINEUID alone, so they still tell who last enabled
    // online receiving and when.
    if (enabled)
        RunSQL(FQuery,
               QStringLiteral("update DELIVERYHEADER set ONLINEENABLED = 1, ONLINEDATE = now(), ONLINEUID = :UID "
                              "where DELIVERYID = :ID"),
               {{QStringLiteral("UID"), FCore.User().FUID}, {QStringLiteral("ID"), deliveryID}});
    else
        RunSQL(FQuery, QStringLiteral("update DELIVERYHEADER set ONLINEENABLED = 0 where DELIVERYID = :ID"),
               {{QStringLiteral("ID"), deliveryID}});
    transaction.Commit();
}

void TCDeliveries::SetHoldForQC(int deliveryID, bool hold)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("update DELIVERYHEADER set HOLDFORQC = :HOLD where DELIVERYID = :ID"),
           {{QStringLiteral("HOLD"), hold ? 1 : 0}, {QStringLiteral("ID"), deliveryID}});
    transaction.Commit();
}

// Looks at received stock first and at offloads second, and returns the first reason that applies.
// It runs on the shared query, so any result the caller has open there is lost.
QString TCDeliveries::CancelRefusal(int deliveryID)
{
    const TSqlParams id{{QStringLiteral("ID"), deliveryID}};
    // The sums decide, not the presence of lines: entries of 5 and -5 add up to 0 and do not block
    // a cancellation. A delivery without lines also gives 0, through coalesce.
    const int received = SelectInt(
        FQuery,
        QStringLiteral("select case when coalesce(sum(RECEIVEDQTY), 0) > 0 or coalesce(sum(STACKEDQTY), 0) > 0 or "
                       "coalesce(sum(STAGEDQTY), 0) > 0 then 1 else 0 end from DELIVERYLINE where DELIVERYID = :ID"),
        id);
    if (received)
        return QStringLiteral("You have already received against this delivery - can not cancel anymore.");
    if (SelectInt(FQuery, QStringLiteral("select count(*) from DELIVERYOFFLOADS where DELIVERYID = :ID"), id) > 0)
        return QStringLiteral("You have already captured one or more offloads against this delivery - can not cancel "
                              "anymore.");
    return {};
}

// Removes the delivery and clears the links to it, all in one transaction, so either the whole
// cancellation is stored or none of it.
void TCDeliveries::Cancel(int deliveryID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const TSqlParams id{{QStringLiteral("ID"), deliveryID}};
    // The lock comes before the check, so the answer from CancelRefusal is not overtaken by an
    // automatic receipt: TCAutoReceiveASN::Receive locks the same row, waits here, and then finds
    // no delivery.
    RunSQL(FQuery, QStringLiteral("select POID, ASNID from DELIVERYHEADER where DELIVERYID = :ID for update"), id);
    // A delivery that is already gone counts as cancelled, so a second request ends quietly
    // instead of raising an error.
    if (FQuery.Eof()) {
        FQuery.Close();
        transaction.Commit();
        return;
    }
    // Both ids are saved now because CancelRefusal reuses the query, and the header row they come
    // from is deleted before they are needed.
    const QVariant poID = FQuery.FieldByName("POID").AsVariant();
    const QVariant asnID = FQuery.FieldByName("ASNID").AsVariant();
    FQuery.Close();
    const QString refusal = CancelRefusal(deliveryID);
    // Thrown before anything has been changed, and the commit is not reached.
    if (!refusal.isEmpty())
        throw Exception(refusal);
    // The delivery's own lines go first and the intake lines are detached, so neither refers to
    // the header when it is deleted. The intake lines themselves stay, as they belong to the order
    // and can be received under another delivery.
    RunSQL(FQuery, QStringLiteral("delete from DELIVERYLINE where DELIVERYID = :ID"), id);
    RunSQL(FQuery, QStringLiteral("update INTAKELINE set DELIVERYID = null where DELIVERYID = :ID"), id);
    RunSQL(FQuery, QStringLiteral("delete from DELIVERYHEADER where DELIVERYID = :ID"), id);
    // The order and the ASN are released by their own ids; a delivery without one of them skips
    // that step.
    if (!poID.isNull())
        RunSQL(FQuery, QStringLiteral("update POHEADER set DELIVERYID = null where POID = :POID"),
               {{QStringLiteral("POID"), poID}});
    if (!asnID.isNull())
        RunSQL(FQuery, QStringLiteral("update ASNHEADER set DELIVERYID = null where ASNID = :ASNID"),
               {{QStringLiteral("ASNID"), asnID}});
    transaction.Commit();
}
