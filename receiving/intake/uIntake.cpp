/*
 * Serves screens that list purchase orders (POs) and advance shipping notices (ASNs) and carries
 * out the actions offered there. The list functions return SQL text, with values put in a
 * parameter list or bound by the caller, and run nothing themselves. The actions work through the
 * one shared FQuery, so rows are copied out and the query closed before the next statement.
 * Closing, reopening, exploding and toggling run in a transaction and reach Commit after their
 * checks pass; a refusal leaves as an Exception before that. The sample functions build
 * caret-separated notice records from given lines and write them to a text file.
 */
#include "receiving/intake/uIntake.h"

#include "core/business/uCore.h"
#include "core/business/uSettings.h"
#include "core/db/uDatabasePG.h"
#include "imports/uIP_PO.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/os/settingsstore.h"
#include "receiving/deliveries/uDeliveries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

#include <vector>

namespace intake_detail {

// Shared by the choice lists and the source filters: a Source equal to this text adds no
// condition, just like an empty one.
const QString AllChoice = QStringLiteral("[all]");

// ISO order is read the same way by PostgreSQL whatever its DateStyle, which the cast(:CREATEDFROM
// as date) in the list queries depends on.
QString DayText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Appends "and <column> = :<name>" with the trimmed text, when there is one.
void EqualsText(QString &sql, TSqlParams &params, const char *column, const char *name, const QString &value)
{
    const QString text = value.trimmed();
    // Blank input means "do not filter" rather than "match blank", so neither a condition nor a
    // parameter is added and the two stay in step.
    if (text.isEmpty())
        return;
    // Column and name go into the SQL as they are, so they must be constants from the code; the
    // user's text travels as a bound value. For "po.REF1", "REF1" and " A7 " this adds " and
    // po.REF1 = :REF1" with the value "A7".
    sql += QStringLiteral(" and %1 = :%2").arg(QLatin1String(column), QLatin1String(name));
    params.append({QLatin1String(name), text});
}

// Fills with leading zeros up to the width but does not cut: 42 with 9 digits gives "000000042",
// while a longer number keeps its digits. Callers therefore choose a random bound that fits the
// width.
QString Padded(quint32 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

// One PO line whose product has components, copied out of the query so that ExplodeBOMs can reuse
// FQuery while it works through the lines.
struct TKitLine
{
    int IntakeLineID = 0;
    int CustomerID = 0;
    int ProductID = 0;
    int OrderedQty = 0;
    QString InputLine;
    // Kept beside the text so that a null INPUTLINE can be handed on to the component lines as a
    // null string instead of whatever text the field gives for null.
    bool InputLineNull = true;
    // Units received, stacked and staged on the line, added together; above zero the line may no
    // longer be exploded.
    int Done = 0;
};

// One component of a kit, with the quantity that goes into a single unit of the kit.
struct TKitComponent
{
    int ProductID = 0;
    int UnitQty = 0;
};

} // namespace intake_detail

using namespace intake_detail;

TCIntake::TCIntake(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// The filters store the position in this list, not the text: 1 and 2 are tested by number in
// POHeadersSQL and ASNHeadersSQL, so a new choice belongs at the end and needs its own branch
// there.
const QStringList &TCIntake::StatusChoices()
{
    static const QStringList choices{AllChoice, QStringLiteral("Open"), QStringLiteral("Closed")};
    return choices;
}

const QStringList &TCIntake::POCreatedChoices()
{
    return TCDeliveries::CreatedChoices();
}

// Positions are stored in the filter and turned back into text for ASNChoiceStart, so a changed
// text here must also be known to ASNChoiceStart or TCDeliveries::ChoiceStart.
const QStringList &TCIntake::ASNCreatedChoices()
{
    static const QStringList choices{AllChoice, QStringLiteral("Today"), QStringLiteral("This week"),
                                     QStringLiteral("This month"), QStringLiteral("Last 2 months")};
    return choices;
}

// The position matches the case numbers of the sort switch in POHeadersSQL, where 0 falls to the
// default branch.
const QStringList &TCIntake::SortChoices()
{
    static const QStringList choices{QStringLiteral("Create date"), QStringLiteral("Delivery date"),
                                     QStringLiteral("Delivery number")};
    return choices;
}

// "This month" is worked out here and the other choices are passed on to the deliveries code. With
// today at 2026-03-17 it gives 2026-03-01. An invalid date tells the caller to set no lower limit.
QDate TCIntake::ASNChoiceStart(const QString &choice, const QDate &today)
{
    if (choice == QLatin1String("This month"))
        return QDate(today.year(), today.month(), 1);
    return TCDeliveries::ChoiceStart(choice, today);
}

QString TCIntake::POHeadersSQL(const TIntakePOFilter &filter, const QStringList &clientIDs, const QDate &today,
                               TSqlParams &params)
{
    // The list of clients must not be empty even when the filter names a single client, because
    // this check comes before the filter is looked at.
    if (clientIDs.isEmpty())
        throw Exception(QStringLiteral("Could not find any clients"));
    // The list is rebuilt from nothing, so a caller can pass the same one again, but must add
    // parameters of its own after this call.
    params.clear();
    // Line quantities are summed per PO in a subquery before the join, which keeps one row per PO;
    // the left join and coalesce show a PO without lines with zeros. REMAIN is staged minus
    // ordered, so it is negative while goods are outstanding: 100 ordered and 60 staged give -40.
    QString sql = QStringLiteral(
        "select po.POID, po.CLIENTID, cl.CLIENTDESC, po.PONO, po.POSOURCE, po.PODESC, po.POTYPE, po.REF1, po.REF2, "
        "po.REF3, loc.LOCATIONNAME1 as SUPPLIER, po.CREATEDATE, po.DELIVERYDATE, "
        "trim(cu.USERNAME || ' ' || coalesce(cu.USERSURNAME, '')) as CLOSEUSER, po.AUTOALLOCATE, "
        "po.ALLOWMIXEDITEMPALLET, po.ALLOWOVERRECEIVE, po.COMBINEPALLET, po.BLANKETPO, po.BLINDRECEIVE, "
        "po.EXPIRYDATE, coalesce(t.ORDERED, 0) as ORDERED, coalesce(t.RECEIVED, 0) as RECEIVED, "
        "coalesce(t.STACKED, 0) as STACKED, coalesce(t.STAGED, 0) as STAGED, "
        "coalesce(t.STAGED, 0) - coalesce(t.ORDERED, 0) as REMAIN, coalesce(t.REJECTED, 0) as REJECTED, "
        "po.DELIVERYID, st.STATUSDESC, po.STATUSID "
        "from POHEADER po "
        "left join (select POID, sum(ORDEREDQTY) as ORDERED, sum(RECEIVEDQTY) as RECEIVED, "
        "sum(STACKEDQTY) as STACKED, sum(STAGEDQTY) as STAGED, sum(REJECTEDQTY) as REJECTED "
        "from INTAKELINE group by POID) t on t.POID = po.POID "
        "left join CLIENTS cl on cl.CLIENTID = po.CLIENTID "
        "left join LOCATIONS loc on loc.LOCATIONID = po.LOCATIONID "
        "left join SYSUSERS cu on cu.UID = po.CLOSEUID "
        "left join STATUS st on st.STATUSID = po.STATUSID where ");
    // One of the two branches always supplies the first condition after "where", which is why the
    // later conditions can all begin with " and ".
    if (filter.ClientID > 0) {
        sql += QStringLiteral("po.CLIENTID = :CLIENTID");
        params.append({QStringLiteral("CLIENTID"), filter.ClientID});
    } else {
        // The IDs are sent as one array text and cast on the server, so the statement has the same
        // single parameter for any number of clients.
        sql += QStringLiteral("po.CLIENTID = any(cast(:CLIENTIDS as integer[]))");
        params.append({QStringLiteral("CLIENTIDS"), IdArrayText(clientIDs)});
    }
    if (filter.Status == 1)
        sql += QStringLiteral(" and po.STATUSID = 1020");
    else if (filter.Status == 2)
        sql += QStringLiteral(" and po.STATUSID = 1021");
    // Position 0 means all dates, and a position outside the list is treated the same way, which
    // also protects the index access below.
    if (filter.Created > 0 && filter.Created < POCreatedChoices().size()) {
        const QDate from = TCDeliveries::ChoiceStart(POCreatedChoices()[filter.Created], today);
        // A choice without a start date gives an invalid QDate and adds no condition. The start
        // day itself is included by the ">=".
        if (from.isValid()) {
            sql += QStringLiteral(" and po.CREATEDATE >= cast(:CREATEDFROM as date)");
            params.append({QStringLiteral("CREATEDFROM"), DayText(from)});
        }
    }
    if (!filter.Source.isEmpty() && filter.Source != AllChoice) {
        sql += QStringLiteral(" and po.POSOURCE = :POSOURCE");
        params.append({QStringLiteral("POSOURCE"), filter.Source});
    }
    EqualsText(sql, params, "po.PONO", "PONO", filter.PONo);
    EqualsText(sql, params, "po.REF1", "REF1", filter.Ref1);
    EqualsText(sql, params, "po.REF2", "REF2", filter.Ref2);
    if (!filter.ASNNo.trimmed().isEmpty()) {
        // The notice number is held on the ASN header and reached through the lines. With exists,
        // a PO with several lines on the same notice still appears once, where a plain join would
        // repeat it.
        sql += QStringLiteral(" and exists (select 1 from INTAKELINE al join ASNHEADER a on a.ASNID = al.ASNID "
                              "where al.POID = po.POID and a.ASNNO = :ASNNO)");
        params.append({QStringLiteral("ASNNO"), filter.ASNNo.trimmed()});
    }
    if (filter.ActiveDeliveriesOnly)
        sql += QStringLiteral(" and po.DELIVERYID is not null");
    // POID as the last sort key fixes the order of POs that share a date or delivery, so a refresh
    // does not shuffle them. Delivery numbers run from high to low, and PostgreSQL puts nulls
    // first in a descending sort, so POs without a delivery lead the list.
    switch (filter.Sort) {
    case 1: sql += QStringLiteral(" order by po.DELIVERYDATE, po.POID"); break;
    case 2: sql += QStringLiteral(" order by po.DELIVERYID desc, po.POID"); break;
    default: sql += QStringLiteral(" order by po.CREATEDATE, po.POID"); break;
    }
    return sql;
}

QString TCIntake::POLinesSQL()
{
    // INTAKELINEID is part of the grouping, so each row is a single line and the sums run over
    // that line alone. The client shown comes from the customer of the item, not from the PO
    // header. The caller binds :POID.
    return QStringLiteral(
        "select il.DELIVERYID, a.ASNNO, i.ITEMATT1, i.ITEMATT2, i.ITEMATT3, i.ITEMATT4, i.ITEMATT5, i.ITEMATTVALUE1, "
        "i.ITEMATTVALUE2, i.ITEMATTVALUE3, cl.CLIENTDESC, cu.CUSTOMERDESC, p.STYLENO, p.STYLEDESC, p.COLOURDESC, "
        "p.SIZEDESC, p.SKUNO, il.INTAKELINENO, il.INTAKELINEID, il.REF1, sum(il.ORDEREDQTY) as ORDERED, "
        "sum(il.RECEIVEDQTY) as RECEIVED, sum(il.STACKEDQTY) as STACKED, sum(il.STAGEDQTY) as STAGED, "
        "coalesce(sum(il.STAGEDQTY), 0) - coalesce(sum(il.ORDEREDQTY), 0) as REMAIN "
        "from INTAKELINE il left join ASNHEADER a on a.ASNID = il.ASNID left join ITEMS i on i.ITEMID = il.ITEMID "
        "left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID "
        "left join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID where il.POID = :POID "
        "group by il.DELIVERYID, a.ASNNO, i.ITEMATT1, i.ITEMATT2, i.ITEMATT3, i.ITEMATT4, i.ITEMATT5, "
        "i.ITEMATTVALUE1, i.ITEMATTVALUE2, i.ITEMATTVALUE3, cl.CLIENTDESC, cu.CUSTOMERDESC, p.STYLENO, p.STYLEDESC, "
        "p.COLOURDESC, p.SIZEDESC, p.SKUNO, il.INTAKELINENO, il.INTAKELINEID, il.REF1 order by il.INTAKELINEID");
}

QString TCIntake::ASNHeadersSQL(const TIntakeASNFilter &filter, const QStringList &clientIDs, const QDate &today,
                                TSqlParams &params)
{
    // Starts the parameters afresh, as POHeadersSQL does, so they match the placeholders added
    // below.
    params.clear();
    // The same shape as the PO list, with ordered quantities shown as ADVISED. The subquery drops
    // lines that belong to no notice before grouping, and HUCOUNT is counted on its own so that it
    // cannot multiply the summed quantities.
    QString sql = QStringLiteral(
        "select a.ASNID, a.CLIENTID, a.ASNNO, a.ASNSOURCE, a.DESCRIPTION, a.REF1, a.REF2, a.CREATEDATE, "
        "(select count(*) from ASNHUHEADER h where h.ASNID = a.ASNID) as HUCOUNT, "
        "coalesce(t.ORDERED, 0) as ADVISED, coalesce(t.RECEIVED, 0) as RECEIVED, coalesce(t.STACKED, 0) as STACKED, "
        "coalesce(t.STAGED, 0) as STAGED, coalesce(t.STAGED, 0) - coalesce(t.ORDERED, 0) as REMAIN, "
        "coalesce(t.REJECTED, 0) as REJECTED, a.DELIVERYID, st.STATUSDESC, a.STATUSID from ASNHEADER a "
        "left join (select ASNID, sum(ORDEREDQTY) as ORDERED, sum(RECEIVEDQTY) as RECEIVED, "
        "sum(STACKEDQTY) as STACKED, sum(STAGEDQTY) as STAGED, sum(REJECTEDQTY) as REJECTED "
        "from INTAKELINE where ASNID is not null group by ASNID) t on t.ASNID = a.ASNID "
        "left join STATUS st on st.STATUSID = a.STATUSID where ");
    if (filter.ClientID > 0) {
        sql += QStringLiteral("a.CLIENTID = :CLIENTID");
        params.append({QStringLiteral("CLIENTID"), filter.ClientID});
    } else {
        sql += QStringLiteral("a.CLIENTID = any(cast(:CLIENTIDS as integer[]))");
        params.append({QStringLiteral("CLIENTIDS"), IdArrayText(clientIDs)});
    }
    if (filter.Status == 1)
        sql += QStringLiteral(" and a.STATUSID = 1022");
    else if (filter.Status == 2)
        sql += QStringLiteral(" and a.STATUSID = 1023");
    if (filter.Created > 0 && filter.Created < ASNCreatedChoices().size()) {
        // Goes through ASNChoiceStart and not straight to the deliveries code, because the notice
        // list has its own handling of "This month".
        const QDate from = ASNChoiceStart(ASNCreatedChoices()[filter.Created], today);
        if (from.isValid()) {
            sql += QStringLiteral(" and a.CREATEDATE >= cast(:CREATEDFROM as date)");
            params.append({QStringLiteral("CREATEDFROM"), DayText(from)});
        }
    }
    if (!filter.Source.isEmpty() && filter.Source != AllChoice) {
        sql += QStringLiteral(" and a.ASNSOURCE = :ASNSOURCE");
        params.append({QStringLiteral("ASNSOURCE"), filter.Source});
    }
    EqualsText(sql, params, "a.ASNNO", "ASNNO", filter.ASNNo);
    EqualsText(sql, params, "a.REF1", "REF1", filter.Ref1);
    EqualsText(sql, params, "a.REF2", "REF2", filter.Ref2);
    sql += QStringLiteral(" order by a.CREATEDATE, a.ASNID");
    return sql;
}

QString TCIntake::ASNHUHeadersSQL()
{
    return QStringLiteral("select h.ASNHUID, h.ASNHUNO, h.HUWEIGHT, h.CREATEDATE, d.DIMENSIONCODE, d.DIMLENGTH, "
                          "d.DIMHEIGHT, d.DIMWIDTH, d.DIMCUBE from ASNHUHEADER h "
                          "left join DIMENSIONS d on d.DIMENSIONID = h.DIMENSIONID where h.ASNID = :ASNID "
                          "order by h.ASNHUNO, h.ASNHUID");
}

QString TCIntake::ASNLinesSQL()
{
    // Shows the lines of one handling unit of a notice: both :ASNID and :ASNHUID must be bound,
    // and a line with a null ASNHUID matches no value. REMAIN has the same sign as in the header
    // lists.
    return QStringLiteral(
        "select il.INTAKELINEID, il.DELIVERYID, po.PONO, i.ITEMATT1, i.ITEMATT2, i.ITEMATT3, i.ITEMATT4, i.ITEMATT5, "
        "cu.CUSTOMERDESC, p.STYLENO, p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, p.SKUNO, il.ORDEREDQTY as ADVISED, "
        "il.RECEIVEDQTY, il.STACKEDQTY, il.STAGEDQTY, coalesce(il.STAGEDQTY, 0) - coalesce(il.ORDEREDQTY, 0) as REMAIN, "
        "st.STATUSDESC from INTAKELINE il left join POHEADER po on po.POID = il.POID "
        "left join ITEMS i on i.ITEMID = il.ITEMID left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
        "left join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID left join STATUS st on st.STATUSID = il.STATUSID "
        "where il.ASNID = :ASNID and il.ASNHUID = :ASNHUID order by il.INTAKELINEID");
}

QString TCIntake::POSourcesSQL()
{
    // A null source is dropped along with blank ones, since comparing null with '' is not true in
    // PostgreSQL. Trimming before distinct joins spellings that differ in outer spaces.
    return QStringLiteral("select distinct trim(POSOURCE) as SOURCE from POHEADER where trim(POSOURCE) <> '' "
                          "order by 1");
}

QString TCIntake::ASNSourcesSQL()
{
    return QStringLiteral("select distinct trim(ASNSOURCE) as SOURCE from ASNHEADER where trim(ASNSOURCE) <> '' "
                          "order by 1");
}

// Gives the reason a PO cannot be scheduled, or an empty string when it can. The delivery test
// comes before the status test, so a PO that fails both is reported as already having a delivery.
// The row is read without a lock, so the answer describes the moment of the call.
QString TCIntake::ScheduleRefusal(int poID)
{
    RunSQL(FQuery, QStringLiteral("select STATUSID, DELIVERYID from POHEADER where POID = :POID"),
           {{QStringLiteral("POID"), poID}});
    QString refusal;
    if (FQuery.Eof())
        refusal = QStringLiteral("PO not found");
    else if (!FQuery.FieldByName("DELIVERYID").IsNull())
        refusal = QStringLiteral("PO already has an active delivery scheduled. Multiple active deliveries for a "
                                 "single PO is not possible.");
    else if (FQuery.FieldByName("STATUSID").AsInteger() != 1020)
        refusal = QStringLiteral("PO is not in an OPEN status.");
    FQuery.Close();
    return refusal;
}

// Gathers what the scheduling step needs from the header, but does not repeat the checks of
// ScheduleRefusal; it raises an exception only when the PO is absent.
TScheduleRequest TCIntake::ScheduleRequest(int poID)
{
    TScheduleRequest r;
    RunSQL(FQuery,
           QStringLiteral("select POID, PONO, EXPIRYDATE, CLIENTID, BLANKETPO, BLINDRECEIVE, ALLOWMIXEDITEMPALLET, "
                          "ALLOWOVERRECEIVE, COMBINEPALLET from POHEADER where POID = :POID"),
           {{QStringLiteral("POID"), poID}});
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("PO not found"));
    }
    r.PO.POID = FQuery.FieldByName("POID").AsInteger();
    r.PO.PONo = FQuery.FieldByName("PONO").AsString();
    // A null expiry date leaves ExpiryDate at its default, so an absent date is not turned into a
    // made-up one.
    if (!FQuery.FieldByName("EXPIRYDATE").IsNull())
        r.PO.ExpiryDate = FQuery.FieldByName("EXPIRYDATE").AsDateTime();
    // Copied now because FQuery is closed and used again below for the customer lookup.
    const int clientID = FQuery.FieldByName("CLIENTID").AsInteger();
    // For this and the next four flags only the value 1 counts as set.
    r.BlanketPO = FQuery.FieldByName("BLANKETPO").AsInteger() == 1;
    r.BlindReceive = FQuery.FieldByName("BLINDRECEIVE").AsInteger() == 1;
    r.MixedItemPallet = FQuery.FieldByName("ALLOWMIXEDITEMPALLET").AsInteger() == 1;
    r.OverReceive = FQuery.FieldByName("ALLOWOVERRECEIVE").AsInteger() == 1;
    r.CombinePallet = FQuery.FieldByName("COMBINEPALLET").AsInteger() == 1;
    FQuery.Close();
    // A client can have several customers; the one with the lowest CUSTOMERID is taken, so
    // repeated calls choose the same one while the data is unchanged.
    r.CustomerID = SelectInt(FQuery,
                             QStringLiteral("select CUSTOMERID from CUSTOMERS where CLIENTID = :CLIENTID "
                                            "order by CUSTOMERID limit 1"),
                             {{QStringLiteral("CLIENTID"), clientID}});
    return r;
}

void TCIntake::ClosePO(int poID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const TSqlParams id{{QStringLiteral("POID"), poID}};
    // The row lock holds the header's status and delivery link as read here until the transaction
    // ends, so another station cannot close or schedule the PO between the checks and the update.
    RunSQL(FQuery, QStringLiteral("select STATUSID, DELIVERYID from POHEADER where POID = :POID for update"), id);
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("PO does not exist?"));
    }
    // Both values are taken before Close, and the checks come after it, so a refusal does not
    // leave FQuery open.
    const bool inDelivery = !FQuery.FieldByName("DELIVERYID").IsNull();
    const int status = FQuery.FieldByName("STATUSID").AsInteger();
    FQuery.Close();
    if (inDelivery)
        throw Exception(QStringLiteral("This PO is linked to a delivery - you can not close this PO until the delivery "
                                       "has been completed or cancelled."));
    if (status != 1020)
        throw Exception(QStringLiteral("This PO is not in OPEN status anymore."));
    // Looks at the notices reached through the lines of this PO. "is distinct from" also counts a
    // notice with a null status as not closed, where "<>" would pass over it.
    const int openNotices =
        SelectInt(FQuery,
                  QStringLiteral("select count(*) from ASNHEADER a where a.ASNID in (select il.ASNID from INTAKELINE il "
                                 "where il.POID = :POID) and a.STATUSID is distinct from 1023"),
                  id);
    if (openNotices > 0)
        throw Exception(QStringLiteral("This PO contains ASN(s) that are still in OPEN status.  Please close the "
                                       "ASN(s) before you close the PO."));
    RunSQL(FQuery,
           QStringLiteral("update POHEADER set STATUSID = 1021, CLOSEDATE = now(), CLOSEUID = :UID, "
                          "EXPORTID_MANUALCLOSE = -1 where POID = :POID"),
           {{QStringLiteral("UID"), FCore.User().FUID}, {QStringLiteral("POID"), poID}});
    transaction.Commit();
}

// The reverse of ClosePO: it accepts status 1021 alone and clears the close date and user, so a
// reopened PO no longer names who closed it. Neither the delivery nor the notices are looked at.
void TCIntake::ReOpenPO(int poID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const TSqlParams id{{QStringLiteral("POID"), poID}};
    // Locked before the test so that two stations reopening the same PO run one after the other;
    // the second then finds 1020 and is refused.
    RunSQL(FQuery, QStringLiteral("select STATUSID from POHEADER where POID = :POID for update"), id);
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("PO does not exist?"));
    }
    const int status = FQuery.FieldByName("STATUSID").AsInteger();
    FQuery.Close();
    if (status != 1021)
        throw Exception(QStringLiteral("This PO is not in CLOSED status."));
    RunSQL(FQuery,
           QStringLiteral("update POHEADER set STATUSID = 1020, CLOSEDATE = null, CLOSEUID = null where POID = :POID"),
           id);
    transaction.Commit();
}

// Follows the steps of ClosePO with the notice statuses, 1022 for open and 1023 for closed. There
// is no test of the POs behind its lines. ClosePO requires these notices to be closed first, so
// the order of work is notices, then PO.
void TCIntake::CloseASN(int asnID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const TSqlParams id{{QStringLiteral("ASNID"), asnID}};
    RunSQL(FQuery, QStringLiteral("select STATUSID, DELIVERYID from ASNHEADER where ASNID = :ASNID for update"), id);
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("ASN does not exist?"));
    }
    const bool inDelivery = !FQuery.FieldByName("DELIVERYID").IsNull();
    const int status = FQuery.FieldByName("STATUSID").AsInteger();
    FQuery.Close();
    if (inDelivery)
        throw Exception(QStringLiteral("This ASN is linked to a delivery - you can not close this ASN until the "
                                       "delivery has been completed or cancelled"));
    if (status != 1022)
        throw Exception(QStringLiteral("This ASN is not in OPEN status anymore"));
    RunSQL(FQuery,
           QStringLiteral("update ASNHEADER set STATUSID = 1023, CLOSEDATE = now(), CLOSEUID = :UID where ASNID = :ASNID"),
           {{QStringLiteral("UID"), FCore.User().FUID}, {QStringLiteral("ASNID"), asnID}});
    transaction.Commit();
}

// Takes a notice from 1023 back to 1022 under a row lock and clears the close date and user. The
// status of POs that share its lines is not checked or changed.
void TCIntake::ReOpenASN(int asnID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const TSqlParams id{{QStringLiteral("ASNID"), asnID}};
    RunSQL(FQuery, QStringLiteral("select STATUSID from ASNHEADER where ASNID = :ASNID for update"), id);
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("ASN does not exist?"));
    }
    const int status = FQuery.FieldByName("STATUSID").AsInteger();
    FQuery.Close();
    if (status != 1023)
        throw Exception(QStringLiteral("This ASN is not in CLOSED status"));
    RunSQL(FQuery,
           QStringLiteral("update ASNHEADER set STATUSID = 1022, CLOSEDATE = null, CLOSEUID = null where ASNID = :ASNID"),
           id);
    transaction.Commit();
}

// Replaces each kit line of the PO by one line per component and returns the number of kit lines
// replaced, 0 when there are none. It is all or nothing: a refusal at the third kit leaves before
// Commit, although the first two were already written.
int TCIntake::ExplodeBOMs(int poID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const TSqlParams po{{QStringLiteral("POID"), poID}};
    // Picks lines whose product is a parent in PRODUCTBOMS. "for update of il" locks the intake
    // lines and leaves the ITEMS rows free for others. The list is fixed here, so a component that
    // is itself a kit stays as a line and would be picked up by a later call.
    RunSQL(FQuery,
           QStringLiteral("select il.INTAKELINEID, i.CUSTOMERID, i.PRODUCTID, il.ORDEREDQTY, il.INPUTLINE, "
                          "coalesce(il.RECEIVEDQTY, 0) + coalesce(il.STACKEDQTY, 0) + coalesce(il.STAGEDQTY, 0) as DONE "
                          "from INTAKELINE il join ITEMS i on i.ITEMID = il.ITEMID where il.POID = :POID "
                          "and exists (select 1 from PRODUCTBOMS b where b.PARENTPID = i.PRODUCTID) "
                          "order by il.INTAKELINEID for update of il"),
           po);
    // Read to the end before any work starts, since the loop below runs its own statements on
    // FQuery and would lose the position.
    std::vector<TKitLine> kits;
    for (; !FQuery.Eof(); FQuery.Next()) {
        TKitLine k;
        k.IntakeLineID = FQuery.FieldByName("INTAKELINEID").AsInteger();
        k.CustomerID = FQuery.FieldByName("CUSTOMERID").AsInteger();
        k.ProductID = FQuery.FieldByName("PRODUCTID").AsInteger();
        k.OrderedQty = FQuery.FieldByName("ORDEREDQTY").AsInteger();
        k.InputLineNull = FQuery.FieldByName("INPUTLINE").IsNull();
        k.InputLine = FQuery.FieldByName("INPUTLINE").AsString();
        k.Done = FQuery.FieldByName("DONE").AsInteger();
        kits.push_back(k);
    }
    FQuery.Close();

    // Only whole-number line numbers count, compared as numbers; taken again for every
    // kit line so that the components of a second kit follow those of the first.
    const QString highestLineNo = QStringLiteral(
        "select coalesce(max(cast(trim(INTAKELINENO) as numeric)), 0) from INTAKELINE "
        "where POID = :POID and trim(INTAKELINENO) ~ '^[0-9]{1,9}$'");
    // Works on the same FQuery, so no result may still be in use when one of its methods is
    // called.
    TIP_PO processor(FCore, FQuery);
    int exploded = 0;
    for (const TKitLine &kit : kits) {
        if (kit.Done > 0)
            throw Exception(QStringLiteral("Cannot explode - there are already units received against an unexploded "
                                           "item."));
        // The kit line still exists at this point, so its own number counts. If the highest number
        // is 7, a kit with two components gets 8 and 9, and the next kit starts from 9.
        int lineNo = SelectInt(FQuery, highestLineNo, po);
        RunSQL(FQuery,
               QStringLiteral("select CHILDPID, UNITQTY from PRODUCTBOMS where PARENTPID = :PRODUCTID"),
               {{QStringLiteral("PRODUCTID"), kit.ProductID}});
        // Also copied out first, because FindOrCreateItem and the processor need FQuery for each
        // component.
        std::vector<TKitComponent> components;
        for (; !FQuery.Eof(); FQuery.Next())
            components.push_back({FQuery.FieldByName("CHILDPID").AsInteger(), FQuery.FieldByName("UNITQTY").AsInteger()});
        FQuery.Close();
        for (const TKitComponent &component : components) {
            // The component item is found or created for the customer of the kit, with the
            // remaining text arguments left empty.
            const int itemID = FCore.FindOrCreateItem(FQuery, component.ProductID, kit.CustomerID, QString(), QString(),
                                                      QString(), QString(), QString(), QString(), QString(), QString());
            // Tested before the line is written; a conflict stops the whole explosion, not just
            // this component.
            if (processor.ProductHasOtherItemOnPO(poID, itemID, component.ProductID))
                throw Exception(QStringLiteral("Cannot explode - multiple items with the same SKU number not allowed "
                                               "on a single PO."));
            ++lineNo;
            // This is a reference to the processor's own line, the one WriteIntakeLine saves.
            // Resetting it first keeps fields of the previous component from carrying over into
            // this one.
            TCIntakeLine &line = processor.IntakeLine();
            line = TCIntakeLine();
            line.POID = poID;
            line.ItemID = itemID;
            // Five kits ordered with three units of this component in each give a line of 15.
            line.Quantity = kit.OrderedQty * component.UnitQty;
            line.InputLine = kit.InputLineNull ? QString() : kit.InputLine;
            line.IntakeLineNo = QString::number(lineNo);
            processor.WriteIntakeLine(3, false, false);
        }
        const TSqlParams line{{QStringLiteral("ID"), kit.IntakeLineID}};
        // The detail rows refer to the line by INTAKELINEID and are removed ahead of it, so none
        // is left pointing at a deleted line.
        RunSQL(FQuery, QStringLiteral("delete from INTAKELINEDETAIL where INTAKELINEID = :ID"), line);
        processor.DeleteIntakeLine(kit.IntakeLineID);
        ++exploded;
    }
    transaction.Commit();
    return exploded;
}

// Sets one common value on all the given POs instead of flipping each one: the first PO decides.
// If the first has 1 and the second 0, both end at 0. Returns the new value, or -1 for an empty
// list, when nothing is changed.
int TCIntake::ToggleAutoAllocate(const QList<int> &poIDs)
{
    if (poIDs.isEmpty())
        return -1;
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const int first = SelectInt(FQuery, QStringLiteral("select AUTOALLOCATE from POHEADER where POID = :POID"),
                                {{QStringLiteral("POID"), poIDs.first()}});
    const int value = first != 0 ? 0 : 1;
    RunSQL(FQuery,
           QStringLiteral("update POHEADER set AUTOALLOCATE = :VALUE where POID = any(cast(:POIDS as integer[]))"),
           {{QStringLiteral("VALUE"), value},
            {QStringLiteral("POIDS"), IdArrayText(poIDs)}});
    transaction.Commit();
    return value;
}

// Makes the records in order: one HDR, one PPL, then ITM and CON for each run of lines with the
// same style, and CTN and DTL for each line. The random source comes from the caller, so a
// generator with a fixed seed gives the same records again.
QStringList TCIntake::SampleASNRecords(const QString &poNo, const QList<TSampleASNLine> &lines,
                                       QRandomGenerator &random)
{
    QStringList records;
    // 33 fixed header fields after the document and notice numbers.
    QStringList header{QStringLiteral("HDR"), Padded(random.bounded(999999999u), 9),
                       QStringLiteral("801") + Padded(random.bounded(9999999u), 7)};
    const QStringList headerSample{
        QStringLiteral("9"),        QStringLiteral("ASN"),   QStringLiteral("OLV"),     QStringLiteral("ZARN5"),
        QStringLiteral("20260101"), QStringLiteral("0900"),  QStringLiteral("SEA"),     QStringLiteral("MSCU"),
        QStringLiteral("V001"),     QStringLiteral("CNSHA"), QStringLiteral("ZADUR"),   QStringLiteral("20260115"),
        QStringLiteral("20260201"), QStringLiteral("1"),     QStringLiteral("CTN"),     QStringLiteral("KGM"),
        QStringLiteral("123"),      QStringLiteral("MTQ"),   QStringLiteral("1.000"),   QStringLiteral("FOB"),
        QStringLiteral("USD"),      QStringLiteral("0"),     QStringLiteral("SAMPLE"),  QStringLiteral("SUPPLIER"),
        QStringLiteral("SUP01"),    QStringLiteral("DC"),    QStringLiteral("NGT"),     QStringLiteral("N"),
        QStringLiteral("N"),        QStringLiteral("0"),     QStringLiteral("0"),       QStringLiteral("TEST"),
        QStringLiteral("END")};
    records << (header + headerSample).join(u'^');
    // The pack fields repeat the PO number in the fifth field, where the notice
    // import reads it, so the sample can be imported as it is.
    QStringList pack{QStringLiteral("PPL"), poNo};
    pack << QStringLiteral("1") << QStringLiteral("PO") << poNo;
    pack << QStringLiteral("0") << QStringLiteral("EA") << QStringLiteral("1") << QStringLiteral("0")
         << QStringLiteral("0") << QStringLiteral("N") << QStringLiteral("N") << QStringLiteral("0")
         << QStringLiteral("SAMPLE") << QStringLiteral("END");
    records << pack.join(u'^');
    QString previousStyle;
    // Needed for a first line with an empty style: it equals the empty previousStyle and would
    // otherwise get no ITM record.
    bool first = true;
    for (const TSampleASNLine &line : lines) {
        const QString style = line.StyleNo.trimmed();
        // Only neighbouring lines are compared, so lines should arrive sorted by style: styles A,
        // A, B, A give three ITM records, two of them for A. ItemAtt2 is taken from the line that
        // opens the run.
        if (first || style != previousStyle) {
            records << QStringLiteral("ITM^^^") + style + QStringLiteral("^12^TQ^CM^") + line.ItemAtt2.trimmed()
                           + QStringLiteral("^");
            records << QStringLiteral("CON^^^^");
        }
        first = false;
        previousStyle = style;
        // Ten fixed digits and ten padded ones make a 20-digit number, drawn anew for each line.
        records << QStringLiteral("CTN^1^1122334455") + Padded(random.bounded(1000000000u), 10)
                       + QStringLiteral("^50^123^0090^80000^28000^40000");
        records << QStringLiteral("DTL^^34^") + QString::number(line.OrderedQty)
                       + QStringLiteral("^01^34^28^14^E^") + line.SKUNo.trimmed();
    }
    return records;
}

// A stored folder is used when it has text after trimming; an absent or blank setting falls
// through to the application's data folder.
QString TCIntake::SampleASNFolder()
{
    try {
        platform::SettingsStore &store = platform::currentUserStore();
        if (store.valueExists(kZarn5Key, SampleASNFolderSetting)) {
            const QString folder = store.readString(kZarn5Key, SampleASNFolderSetting).trimmed();
            if (!folder.isEmpty())
                return folder;
        }
    } catch (const Exception &) {
        // An unreadable store: the default folder.
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString TCIntake::SampleASNFile()
{
    return QDir(SampleASNFolder()).filePath(QStringLiteral("SampleASN.txt"));
}

// Raises an exception with the file name at each step that can fail, so a normal return means the
// file is in place.
void TCIntake::WriteSampleASN(const QString &fileName, const QStringList &records)
{
    const QString failure = QStringLiteral("The sample ASN file could not be written: ") + fileName;
    // mkpath also succeeds when the folder already exists, so this stops only when the folder
    // cannot be made.
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        throw Exception(failure);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves an earlier sample as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Exception(failure + QStringLiteral(" (") + file.errorString() + QStringLiteral(")"));
    // The last record also ends with a line break. Text mode turns the breaks into those of the
    // platform. The result of write is not tested here because QSaveFile remembers a write error
    // and makes commit fail.
    file.write((records.join(u'\n') + u'\n').toUtf8());
    if (!file.commit())
        throw Exception(failure + QStringLiteral(" (") + file.errorString() + QStringLiteral(")"));
}
