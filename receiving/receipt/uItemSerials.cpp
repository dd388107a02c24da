/*
 * Builds the serial number enquiry and writes the manual changes to ITEMSERIALS. The enquiry side
 * turns a filter into SQL text and bound parameters, limited to the clients passed in, for the
 * caller to run. A filled serial is available while CORRESPITEMSERIALID is null; a check-out ends
 * that by adding a REMOVED row and linking the two. Adding, editing and checking out a serial each
 * open a transaction and lock the item row before testing availability, so changes to one item
 * wait for each other. The methods that run SQL share one query object, so a result must be read
 * before the next call.
 */
#include "receiving/receipt/uItemSerials.h"

#include "core/db/uDatabasePG.h"
#include "core/business/uCore.h"
#include "core/stock/uSlotting.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/os/regex.h"

#include <QSet>

namespace itemserials_detail {

// The serial rows with everything the enquiry shows of them. The HU is the current one,
// else its archived row; the derived columns follow the row's override type.
QString SerialRowsSelect(bool derived)
{
    // AvailableCount and CheckOut test the same null link, so a change of this rule has to reach
    // them too. A row with an empty or null serial is unavailable here even without a link.
    const QString available =
        QStringLiteral("case when s.CORRESPITEMSERIALID is null and coalesce(s.SERIALNUMBER, '') <> '' "
                       "then 'AVAILABLE' else 'UNAVAILABLE' end");
    const QString hu = QStringLiteral("coalesce(h.HUNO, ha.HUNO)");
    QString columns;
    // An INSERTED row keeps its HU but shows type SU, the override text as its PO and no order. A
    // REMOVED row shows the override text as HU and order, type DU and no PO. Any other override
    // type, null included, falls to the else branches and shows the joined values.
    if (derived)
        columns = QStringLiteral("case when s.OVERRIDETYPE = 'REMOVED' then '<OVERRIDE>' else ") + hu
                  + QStringLiteral(" end as HUNO, "
                                   "case s.OVERRIDETYPE when 'INSERTED' then 'SU' when 'REMOVED' then 'DU' "
                                   "else ht.HUTYPENO end as HUTYPENO, "
                                   "case s.OVERRIDETYPE when 'INSERTED' then '<OVERRIDE>' when 'REMOVED' then '' "
                                   "else po.PONO end as PONO, "
                                   "case s.OVERRIDETYPE when 'INSERTED' then '' when 'REMOVED' then '<OVERRIDE>' "
                                   "else o.ORDERNO end as ORDERNO, ");
    else
        columns = hu + QStringLiteral(" as HUNO, ht.HUTYPENO, po.PONO, o.ORDERNO, ");
    // The lateral join looks in the archive only when the HU is gone from HUHEADER, and takes one
    // row, the latest dated, so an HU archived twice does not repeat its serial. The left joins
    // keep serials without an HU, PO or order. The text ends inside its Where clause: callers
    // append conditions that start with "and", and each of them must bind USERCLIENTS.
    return QStringLiteral("select s.ITEMSERIALID, s.ITEMID, s.HUID, s.ORDERLINEID, s.SERIALNUMBER, s.OVERRIDETYPE, "
                          "c.CLIENTID, c.CLIENTNO, cu.CUSTOMERNO, ")
           + available + QStringLiteral(" as STATUSDESC, ") + columns
           + QStringLiteral(
               "p.STYLENO, p.STYLEDESC, p.COLOURCODE, p.COLOURDESC, p.SIZECODE, p.SIZEDESC, p.SKUNO, "
               "i.ITEMATT1, i.ITEMATT2, i.ITEMATT3, i.ITEMATT4, i.ITEMATT5, "
               "i.ITEMATTVALUE1, i.ITEMATTVALUE2, i.ITEMATTVALUE3, "
               "s.RECORDDATE, trim(concat_ws(' ', u.USERNAME, u.USERSURNAME)) as CREATEDBY, "
               "s.COMMENTS, s.CHANGELOG, s.CORRESPITEMSERIALID "
               "from ITEMSERIALS s "
               "join ITEMS i on i.ITEMID = s.ITEMID "
               "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
               "join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
               "join CLIENTS c on c.CLIENTID = cu.CLIENTID "
               "left join HUHEADER h on h.HUID = s.HUID "
               "left join lateral (select a.HUNO, a.HUTYPEID, a.DELIVERYID from HUARCHIVE a "
               "where h.HUID is null and a.HUID = s.HUID order by a.ARCHIVEDATE desc nulls last limit 1) ha on true "
               "left join HUTYPES ht on ht.HUTYPEID = coalesce(h.HUTYPEID, ha.HUTYPEID) "
               "left join DELIVERYHEADER d on d.DELIVERYID = coalesce(h.DELIVERYID, ha.DELIVERYID) "
               "left join POHEADER po on po.POID = d.POID "
               "left join ORDERLINE ol on ol.ORDERLINEID = s.ORDERLINEID "
               "left join ORDERHEADER o on o.ORDERID = ol.ORDERID "
               "left join SYSUSERS u on u.UID = s.RECORDUID "
               "where c.CLIENTID = any(:USERCLIENTS::int[])");
}

// The two show-everything texts count as empty, like blanks, so AddEquals leaves the condition out
// instead of searching for the text itself.
bool IsFilled(const QString &value)
{
    const QString v = value.trimmed();
    return !v.isEmpty() && v != QLatin1String("[all]") && v != TCItemSerials::ShowAllText;
}

// An equality condition on column for a filled value.
void AddEquals(QString &sql, TSqlParams &params, const char *column, const char *param, const QString &value)
{
    if (!IsFilled(value))
        return;
    // Column and parameter names are spliced in, so they must stay fixed text from this code; the
    // value is only bound. For p.SKUNO and a value of A1 with blanks around it, this adds "and
    // p.SKUNO = :SKUNO" and binds A1.
    sql += QStringLiteral(" and ") + QLatin1String(column) + QStringLiteral(" = :") + QLatin1String(param);
    params.append({QLatin1String(param), value.trimmed()});
}

// The lines " A1 ", "" and "B2" become A1 and B2. A list of blank lines comes back empty, and
// AdvancedSQL then falls back to the single serial field.
QStringList FilledLines(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            out << line.trimmed();
    return out;
}

QString QuotedLogValue(const QString &value)
{
    return u'"' + value + u'"';
}

} // namespace itemserials_detail

const QString TCItemSerials::ShowAllText = QStringLiteral("<SHOW ALL>");
// SerialRowsSelect writes the same text as an SQL literal, so the two must be changed together.
const QString TCItemSerials::OverrideText = QStringLiteral("<OVERRIDE>");

TCItemSerials::TCItemSerials(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// ALL has no branch in AdvancedSQL: a status other than the first two simply adds no condition.
const QStringList &TCItemSerials::StatusChoices()
{
    static const QStringList choices{QStringLiteral("AVAILABLE"), QStringLiteral("UNAVAILABLE"), QStringLiteral("ALL")};
    return choices;
}

// Each name must match an entry of the order table in AdvancedSQL exactly; a name without an entry
// gives a statement with no Order by.
const QStringList &TCItemSerials::OrderByChoices()
{
    static const QStringList choices{QStringLiteral("Serial"), QStringLiteral("HU"),    QStringLiteral("PO"),
                                     QStringLiteral("Order"),  QStringLiteral("Style"), QStringLiteral("SU/DU Pairs")};
    return choices;
}

// Fills params in step with the text it returns and clears them first, so a list used before
// carries no names over. The text has to be run with exactly these parameters.
QString TCItemSerials::AdvancedSQL(const TItemSerialFilter &filter, const QStringList &userClientIDs,
                                   TSqlParams &params)
{
    params.clear();
    params.append({QStringLiteral("USERCLIENTS"), IdArrayText(userClientIDs)});
    QString inner = itemserials_detail::SerialRowsSelect(true);
    const QStringList lines = itemserials_detail::FilledLines(filter.SerialList);
    // A filled list takes the place of the single serial number; the two are never combined.
    if (!lines.isEmpty()) {
        // One bound text, split on the server: the lines never become SQL.
        inner += QStringLiteral(" and s.SERIALNUMBER = any(string_to_array(:SERIALLIST::text, chr(10)))");
        // The separator must stay the same as chr(10) in the condition above, which splits the
        // text back into one array element per line.
        params.append({QStringLiteral("SERIALLIST"), lines.join(u'\n')});
    } else {
        itemserials_detail::AddEquals(inner, params, "s.SERIALNUMBER", "SERIALNO", filter.SerialNo);
    }
    itemserials_detail::AddEquals(inner, params, "h.HUNO", "HUNO", filter.HUNo);
    itemserials_detail::AddEquals(inner, params, "c.CLIENTNO", "CLIENTNO", filter.ClientNo);
    itemserials_detail::AddEquals(inner, params, "cu.CUSTOMERNO", "CUSTOMERNO", filter.CustomerNo);
    itemserials_detail::AddEquals(inner, params, "p.STYLENO", "STYLENO", filter.StyleNo);
    itemserials_detail::AddEquals(inner, params, "p.SKUNO", "SKUNO", filter.SKUNo);
    itemserials_detail::AddEquals(inner, params, "o.ORDERNO", "ORDERNO", filter.OrderNo);

    // The outer select makes STATUSDESC and the derived HUNO, PONO and ORDERNO usable by name,
    // which the Where clause of the select that computes them does not allow. Sorting follows what
    // the row shows, so an overridden PO sorts as its override text.
    QString sql = QStringLiteral("select * from (") + inner + QStringLiteral(") x");
    const QString status = filter.Status.trimmed();
    if (status == QLatin1String("AVAILABLE") || status == QLatin1String("UNAVAILABLE")) {
        sql += QStringLiteral(" where x.STATUSDESC = :STATUS");
        params.append({QStringLiteral("STATUS"), status});
    }
    static const QList<std::pair<QString, QString>> orders{
        {QStringLiteral("Serial"), QStringLiteral("x.SERIALNUMBER, x.PONO desc")},
        {QStringLiteral("HU"), QStringLiteral("x.HUNO, x.PONO desc")},
        {QStringLiteral("PO"), QStringLiteral("x.PONO")},
        {QStringLiteral("Order"), QStringLiteral("x.ORDERNO")},
        {QStringLiteral("Style"), QStringLiteral("x.STYLENO, x.STATUSDESC, x.HUNO")},
        {QStringLiteral("SU/DU Pairs"), QStringLiteral("x.STYLENO, x.SERIALNUMBER, x.CORRESPITEMSERIALID")},
    };
    // The filter's name is only compared, and the sort text comes from the fixed table. Style
    // gives "order by x.STYLENO, x.STATUSDESC, x.HUNO, x.ITEMSERIALID".
    for (const auto &[name, order] : orders)
        if (name == filter.OrderBy) {
            // The key last, so rows that tie keep one order between refreshes.
            sql += QStringLiteral(" order by ") + order + QStringLiteral(", x.ITEMSERIALID");
            break;
        }
    return sql;
}

// Takes the joined HU type, PO and order as they are, without the override texts, and applies only
// the serial, HU and order filters. Status, sort order and serial list have no effect here.
QString TCItemSerials::SimpleSQL(const TItemSerialFilter &filter, const QStringList &userClientIDs,
                                 TSqlParams &params)
{
    params.clear();
    params.append({QStringLiteral("USERCLIENTS"), IdArrayText(userClientIDs)});
    QString sql = itemserials_detail::SerialRowsSelect(false);
    itemserials_detail::AddEquals(sql, params, "s.SERIALNUMBER", "SERIALNO", filter.SerialNo);
    itemserials_detail::AddEquals(sql, params, "h.HUNO", "HUNO", filter.HUNo);
    itemserials_detail::AddEquals(sql, params, "o.ORDERNO", "ORDERNO", filter.OrderNo);
    return sql;
}

// Returns the first column only, in the statement's own order, and closes FQuery so that the next
// call can use it.
QStringList TCItemSerials::TextList(const QString &sql, const TSqlParams &params)
{
    RunSQL(FQuery, sql, params);
    QStringList out;
    for (; !FQuery.Eof(); FQuery.Next())
        out << FQuery.Fields(0).AsString();
    FQuery.Close();
    return out;
}

// FClientIDs is one comma-separated text; it is split and bound as an int array, which holds the
// list to the user's own clients.
QStringList TCItemSerials::UserClientNos()
{
    return TextList(QStringLiteral("select c.CLIENTNO from CLIENTS c where c.CLIENTID = any(:USERCLIENTS::int[]) "
                                   "and c.CLIENTNO is not null order by c.CLIENTNO"),
                    {{QStringLiteral("USERCLIENTS"), IdArrayText(FCore.User().FClientIDs.split(u','))}});
}

// A blank client number or the show-all text leaves the client condition out and gives the
// customers of all the user's clients. The Order by is added last because AddEquals still extends
// the Where clause.
QStringList TCItemSerials::CustomerNos(const QString &clientNo)
{
    TSqlParams params{{QStringLiteral("USERCLIENTS"), IdArrayText(FCore.User().FClientIDs.split(u','))}};
    QString sql = QStringLiteral("select distinct cu.CUSTOMERNO from CUSTOMERS cu join CLIENTS c on c.CLIENTID = "
                                 "cu.CLIENTID where c.CLIENTID = any(:USERCLIENTS::int[]) and cu.CUSTOMERNO is not null");
    itemserials_detail::AddEquals(sql, params, "c.CLIENTNO", "CLIENTNO", clientNo);
    return TextList(sql + QStringLiteral(" order by cu.CUSTOMERNO"), params);
}

QStringList TCItemSerials::SerialControlledSKUs()
{
    return TextList(QStringLiteral("select distinct p.SKUNO from PRODUCTMASTER p where p.SERIALCONTROLLED = 1 "
                                   "and p.SKUNO is not null order by p.SKUNO"),
                    {});
}

// The exists test only asks whether there is an item, so a customer with many items is not
// multiplied as it would be by a join.
QStringList TCItemSerials::CustomersWithItems()
{
    return TextList(QStringLiteral("select distinct cu.CUSTOMERNO from CUSTOMERS cu "
                                   "where cu.CLIENTID = any(:USERCLIENTS::int[]) and cu.CUSTOMERNO is not null "
                                   "and exists (select 1 from ITEMS i where i.CUSTOMERID = cu.CUSTOMERID) "
                                   "order by cu.CUSTOMERNO"),
                    {{QStringLiteral("USERCLIENTS"), IdArrayText(FCore.User().FClientIDs.split(u','))}});
}

// Resets item first, so a failed search does not leave the previous one in it. When several items
// share the SKU and customer number the lowest ITEMID is taken, so repeated searches agree.
bool TCItemSerials::FindItem(const QString &skuNo, const QString &customerNo, TSerialItem &item)
{
    item = TSerialItem();
    RunSQL(FQuery,
           QStringLiteral("select i.ITEMID, p.SKUNO, cu.CUSTOMERNO, p.SERIALTEMPLATEREGEX from ITEMS i "
                          "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                          "join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
                          "where p.SKUNO = :SKUNO and cu.CUSTOMERNO = :CUSTOMERNO "
                          "and cu.CLIENTID = any(:USERCLIENTS::int[]) order by i.ITEMID limit 1"),
           {{QStringLiteral("SKUNO"), skuNo},
            {QStringLiteral("CUSTOMERNO"), customerNo},
            {QStringLiteral("USERCLIENTS"), IdArrayText(FCore.User().FClientIDs.split(u','))}});
    const bool found = !FQuery.Eof();
    if (found) {
        item.ItemID = FQuery.FieldByName("ITEMID").AsInteger();
        item.SKUNo = FQuery.FieldByName("SKUNO").AsString();
        item.CustomerNo = FQuery.FieldByName("CUSTOMERNO").AsString();
        item.Template = FQuery.FieldByName("SERIALTEMPLATEREGEX").AsString();
        // A product without a template gets a pattern that restricts nothing; CheckTemplate still
        // refuses an empty number.
        if (item.Template.isEmpty())
            item.Template = QStringLiteral(".*");
    }
    FQuery.Close();
    return found;
}

// Fills the key and the two numbers only. Template is not read here, so a caller that wants
// CheckTemplate needs FindItem.
bool TCItemSerials::ReadItem(int itemID, TSerialItem &item)
{
    item = TSerialItem();
    RunSQL(FQuery,
           QStringLiteral("select p.SKUNO, cu.CUSTOMERNO from ITEMS i join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                          "join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID where i.ITEMID = :ITEMID"),
           {{QStringLiteral("ITEMID"), itemID}});
    const bool found = !FQuery.Eof();
    if (found) {
        item.ItemID = itemID;
        item.SKUNo = FQuery.FieldByName("SKUNO").AsString();
        item.CustomerNo = FQuery.FieldByName("CUSTOMERNO").AsString();
    }
    FQuery.Close();
    return found;
}

// Checks the numbers in the order given and raises at the first that fails; an empty list passes.
// It does not look for duplicates, which AddSerials tests itself. asList changes only the wording,
// so that the message names the number.
void TCItemSerials::CheckTemplate(const QString &pattern, const QStringList &numbers, bool asList)
{
    TRegEx expression(pattern, TRegEx::roNewlineAny | TRegEx::roNotEmpty);
    expression.Compile();
    const QString tooComplex = QStringLiteral(" (the template is too complex to check this number)");
    for (const QString &number : numbers) {
        const QString refusal =
            asList ? QStringLiteral("One of the provided Serial Numbers (") + number
                         + QStringLiteral(") does not match the Expression!")
                   : QStringLiteral("Provided Serial Number does not match the Expression!");
        bool matches = false;
        try {
            // An empty number is refused before the expression runs, whatever the pattern would
            // allow.
            matches = !number.isEmpty() && expression.Match(number);
        } catch (const ERegExLimitError &) {
            // Reaching the matching limit settles nothing about the number, so it is refused, and
            // the added text tells the operator that the template is the cause.
            throw Exception(refusal + tooComplex);
        }
        if (!matches)
            throw Exception(refusal);
    }
}

// Joins the fields with semicolons, as in USR="user1";OP="INS";DT="..." with the day in the last
// one. The user name is cut to 25 characters. The serial fields are added for EDT alone; other
// operations do not use the last two arguments.
QString TCItemSerials::ChangeLogEntry(const QString &op, const QString &userName, const QDate &date,
                                      const QString &oldSerial, const QString &newSerial)
{
    QString entry = QStringLiteral("USR=") + itemserials_detail::QuotedLogValue(userName.left(25)) + QStringLiteral(";OP=")
                    + itemserials_detail::QuotedLogValue(op) + QStringLiteral(";DT=")
                    + itemserials_detail::QuotedLogValue(date.toString(QStringLiteral("dd/MM/yyyy")));
    if (op == QLatin1String("EDT"))
        entry += QStringLiteral(";OLD_SN=") + oldSerial + QStringLiteral(";NEW_SN=") + itemserials_detail::QuotedLogValue(newSerial);
    return entry;
}

// Entries stand oldest first with a bar between them: log A and entry B give A|B, while an empty
// log gives B without a leading bar.
QString TCItemSerials::AppendChangeLog(const QString &log, const QString &entry)
{
    return log.isEmpty() ? entry : log + u'|' + entry;
}

QString TCItemSerials::UserName() const
{
    return FCore.User().FUserName;
}

// Raising form of FindItem for adding and editing, which call it first, so an unknown item ends
// them before anything is locked or written.
int TCItemSerials::FindItemID(const QString &skuNo, const QString &customerNo)
{
    TSerialItem item;
    if (!FindItem(skuNo, customerNo, item))
        throw Exception(QStringLiteral("Cannot find ItemID!"));
    return item.ItemID;
}

// The row lock lasts until the transaction ends, so call this only inside one. Another add, serial
// edit or check-out of the same item waits here until the first has ended.
void TCItemSerials::LockItem(int itemID)
{
    RunSQL(FQuery, QStringLiteral("select ITEMID from ITEMS where ITEMID = :ITEMID for update"),
           {{QStringLiteral("ITEMID"), itemID}});
    FQuery.Close();
}

// Counts unlinked rows only, so a serial that was checked out counts 0 and may be added again. The
// answer can change at any moment unless LockItem already holds the item.
int TCItemSerials::AvailableCount(int itemID, const QString &serial)
{
    return SelectInt(FQuery,
                     QStringLiteral("select count(*) from ITEMSERIALS where ITEMID = :ITEMID and SERIALNUMBER = :SN "
                                    "and CORRESPITEMSERIALID is null"),
                     {{QStringLiteral("ITEMID"), itemID}, {QStringLiteral("SN"), serial}});
}

// All tests come before the first insert and one commit covers all rows, so one refused number
// keeps the whole list from being stored.
void TCItemSerials::AddSerials(const QString &skuNo, const QString &customerNo, const QString &huNo,
                               const QStringList &numbers, bool asList, const QString &comments, const QDate &today)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const int itemID = FindItemID(skuNo, customerNo);
    if (asList) {
        QSet<QString> seen;
        for (const QString &number : numbers) {
            // Case folding makes ab1 and AB1 duplicates. This compares the list with itself;
            // stored rows are tested further down.
            const QString key = number.toCaseFolded();
            if (seen.contains(key))
                throw Exception(QStringLiteral("Provided list contains a duplicate Serial Number (") + number
                                + QStringLiteral(")!"));
            seen.insert(key);
        }
    }
    const int huID = SelectInt(FQuery, QStringLiteral("select HUID from HUHEADER where HUNO = :HUNO order by HUID limit 1"),
                               {{QStringLiteral("HUNO"), huNo.trimmed()}});
    if (huID == 0)
        throw Exception(QStringLiteral("Cannot find HUID!"));
    // The lock must come before the counts and last through the inserts. Counting first would let
    // two workstations both find the number free and both add it.
    LockItem(itemID);
    for (const QString &number : numbers)
        if (AvailableCount(itemID, number) > 0)
            throw Exception(asList ? QStringLiteral("Cannot add a duplicate available Serial Number (") + number
                                         + QStringLiteral(")!")
                                   : QStringLiteral("Cannot add a duplicate available Serial Number!"));
    const QString entry = ChangeLogEntry(QStringLiteral("INS"), UserName(), today);
    for (const QString &number : numbers)
        RunSQL(FQuery,
               QStringLiteral("insert into ITEMSERIALS (HUID, ITEMID, ORDERLINEID, SERIALNUMBER, RECORDUID, OVERRIDETYPE, "
                              "COMMENTS, CHANGELOG) values (:HUID, :ITEMID, null, :SN, :UID, 'INSERTED', :COMMENTS, "
                              ":CHANGELOG)"),
               {{QStringLiteral("HUID"), huID},
                {QStringLiteral("ITEMID"), itemID},
                {QStringLiteral("SN"), number},
                {QStringLiteral("UID"), FCore.User().FUID},
                {QStringLiteral("COMMENTS"), comments},
                {QStringLiteral("CHANGELOG"), entry}});
    transaction.Commit();
}

// The old and new serial may be equal, which lets the comments be edited on the same path; such an
// edit adds a log entry as well.
void TCItemSerials::EditSerial(const QString &skuNo, const QString &customerNo, const QString &oldSerial,
                               const QString &newSerial, const QString &comments, const QDate &today)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const int itemID = FindItemID(skuNo, customerNo);
    LockItem(itemID);
    // A new number must not be available yet, so a count of 1 is already a refusal. With the
    // number unchanged the row itself is that 1, and only 2 or more is a collision.
    if (newSerial != oldSerial) {
        if (AvailableCount(itemID, newSerial) > 0)
            throw Exception(QStringLiteral("Cannot change to an existing Serial Number!"));
    } else if (AvailableCount(itemID, oldSerial) > 1) {
        throw Exception(QStringLiteral("Serial Number collision!"));
    }
    // Linked rows are left out, so a serial that was checked out cannot be edited. The row lock
    // keeps the log as read until the extended one is written.
    RunSQL(FQuery,
           QStringLiteral("select ITEMSERIALID, CHANGELOG from ITEMSERIALS where ITEMID = :ITEMID and SERIALNUMBER = :SN "
                          "and CORRESPITEMSERIALID is null order by ITEMSERIALID limit 1 for update"),
           {{QStringLiteral("ITEMID"), itemID}, {QStringLiteral("SN"), oldSerial}});
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("Cannot find the existing Serial Number!"));
    }
    const int rowID = FQuery.FieldByName("ITEMSERIALID").AsInteger();
    const QString log = FQuery.FieldByName("CHANGELOG").AsString();
    FQuery.Close();
    const QString entry = ChangeLogEntry(QStringLiteral("EDT"), UserName(), today, oldSerial, newSerial);
    RunSQL(FQuery,
           QStringLiteral("update ITEMSERIALS set SERIALNUMBER = :SN, COMMENTS = :COMMENTS, CHANGELOG = :CHANGELOG "
                          "where ITEMSERIALID = :ID"),
           {{QStringLiteral("SN"), newSerial},
            {QStringLiteral("COMMENTS"), comments},
            {QStringLiteral("CHANGELOG"), AppendChangeLog(log, entry)},
            {QStringLiteral("ID"), rowID}});
    transaction.Commit();
}

// Changes the comment alone: no log entry is added, and the item is not locked because
// availability stays the same.
void TCItemSerials::EditComments(int itemSerialID, const QString &comments)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("update ITEMSERIALS set COMMENTS = :COMMENTS where ITEMSERIALID = :ID"),
           {{QStringLiteral("COMMENTS"), comments}, {QStringLiteral("ID"), itemSerialID}});
    transaction.Commit();
}

// Returns false, with nothing written, when the row does not exist, is already linked or has no
// serial number.
bool TCItemSerials::CheckOut(int itemSerialID, const QString &comment, const QDate &today)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Read without a lock because LockItem needs the item id. The zero test below takes 0 as no
    // such row.
    const int itemID = SelectInt(FQuery, QStringLiteral("select ITEMID from ITEMSERIALS where ITEMSERIALID = :ID"),
                                 {{QStringLiteral("ID"), itemSerialID}});
    if (itemID == 0)
        return false;
    // EditSerial takes the same locks in the same order, item first and serial row second, so the
    // two cannot each hold what the other waits for.
    LockItem(itemID);
    // Read again under the lock: another workstation may have checked it out meanwhile.
    RunSQL(FQuery,
           QStringLiteral("select HUID, SERIALNUMBER from ITEMSERIALS where ITEMSERIALID = :ID "
                          "and CORRESPITEMSERIALID is null and coalesce(SERIALNUMBER, '') <> '' for update"),
           {{QStringLiteral("ID"), itemSerialID}});
    if (FQuery.Eof()) {
        FQuery.Close();
        return false;
    }
    const int huID = FQuery.FieldByName("HUID").AsInteger();
    const QString serial = FQuery.FieldByName("SERIALNUMBER").AsString();
    FQuery.Close();
    // The REMOVED row copies the HU, item and serial and is linked from the start to the row being
    // checked out, so it is never available itself. An empty comment is stored as null.
    const int removedID = SelectInt(
        FQuery,
        QStringLiteral("insert into ITEMSERIALS (HUID, ITEMID, ORDERLINEID, SERIALNUMBER, RECORDUID, OVERRIDETYPE, "
                       "COMMENTS, CHANGELOG, CORRESPITEMSERIALID) values (:HUID, :ITEMID, null, :SN, :UID, 'REMOVED', "
                       ":COMMENTS, :CHANGELOG, :CORRESP) returning ITEMSERIALID"),
        {{QStringLiteral("HUID"), huID},
         {QStringLiteral("ITEMID"), itemID},
         {QStringLiteral("SN"), serial},
         {QStringLiteral("UID"), FCore.User().FUID},
         {QStringLiteral("COMMENTS"), comment.isEmpty() ? QVariant() : QVariant(comment)},
         {QStringLiteral("CHANGELOG"), ChangeLogEntry(QStringLiteral("REM"), UserName(), today)},
         {QStringLiteral("CORRESP"), itemSerialID}});
    FQuery.Close();
    if (removedID == 0)
        throw Exception(QStringLiteral("The check-out row was not written."));
    // Links the pair from the other side. If row 41 is checked out and the insert returned 57, row
    // 57 already holds 41 and row 41 now gets 57; both are unavailable. The condition goes by item
    // and serial, so another unlinked row with the same number is linked to 57 too.
    RunSQL(FQuery,
           QStringLiteral("update ITEMSERIALS set CORRESPITEMSERIALID = :REMOVED where ITEMID = :ITEMID "
                          "and SERIALNUMBER = :SN and CORRESPITEMSERIALID is null and ITEMSERIALID <> :REMOVED"),
           {{QStringLiteral("REMOVED"), removedID}, {QStringLiteral("ITEMID"), itemID}, {QStringLiteral("SN"), serial}});
    transaction.Commit();
    return true;
}
