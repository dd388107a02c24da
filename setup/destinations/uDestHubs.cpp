/*
 * Builds the filtered list of destination hubs and writes changes to them to PostgreSQL.
 * PrepareList is static and only fills a query that the caller opens, while Save and Delete work
 * on the shared FQuery, each in one transaction, and close it before they commit. Save repeats
 * Validate, so a caller that skipped the check gets the same message as an exception.
 */
#include "setup/destinations/uDestHubs.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QRegularExpression>

namespace desthubs_detail {

bool IsPattern(const QString &text)
{
    return text.contains(u'*') || text.contains(u'%');
}

// Turns a typed "*" into the SQL wildcard, so "12*" becomes "12%". Text without "*" comes back as
// it was, which is why PrepareList can pass exact values through here too.
QString AsPattern(const QString &text)
{
    QString pattern = text;
    return pattern.replace(u'*', u'%');
}

} // namespace desthubs_detail

TCDestHubs::TCDestHubs(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Conditions and values are collected in step, and a blank filter adds neither. CourierID 3 with
// PostalCode "12*" gives "d.COURIERID = :COURIERID and d.POSTALCODE like :POSTALCODE", bound to 3
// and "12%".
void TCDestHubs::PrepareList(TPgQuery &query, const TDestHubFilter &filter, const QString &order)
{
    using namespace desthubs_detail;
    QStringList where;
    TSqlParams params;
    if (filter.CourierID > 0) {
        where << QStringLiteral("d.COURIERID = :COURIERID");
        params.append({QStringLiteral("COURIERID"), filter.CourierID});
    }
    const QString id = filter.DestHubID.trimmed();
    if (!id.isEmpty()) {
        bool ok = false;
        const int value = id.toInt(&ok);
        // Text such as "12a" stops here, before query is closed, so the query keeps its former
        // statement.
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid number").arg(id));
        where << QStringLiteral("d.DESTHUBID = :DESTHUBID");
        params.append({QStringLiteral("DESTHUBID"), value});
    }
    const QString no = filter.DestHubNo.trimmed();
    if (!no.isEmpty()) {
        where << (IsPattern(no) ? QStringLiteral("upper(d.DESTHUBNO) like upper(:DESTHUBNO)")
                                : QStringLiteral("upper(d.DESTHUBNO) = upper(:DESTHUBNO)"));
        params.append({QStringLiteral("DESTHUBNO"), AsPattern(no)});
    }
    const QString postal = filter.PostalCode.trimmed();
    if (!postal.isEmpty()) {
        where << (IsPattern(postal) ? QStringLiteral("d.POSTALCODE like :POSTALCODE")
                                    : QStringLiteral("d.POSTALCODE = :POSTALCODE"));
        params.append({QStringLiteral("POSTALCODE"), AsPattern(postal)});
    }
    query.Close();
    // The left join keeps a hub in the list when no courier row matches; its COURIERNAME is then
    // null.
    query.SetSQL(QStringLiteral("Select d.DESTHUBID, d.DESTHUBNO, d.COURIERID, d.POSTALCODE, c.COURIERNAME From "
                                "DESTHUBS d Left Join COURIERS c On c.COURIERID = d.COURIERID")
                 + (where.isEmpty() ? QString() : QStringLiteral(" Where ") + where.join(QStringLiteral(" and ")))
                 + OrderByClause(order, QStringLiteral("c.COURIERNAME, d.POSTALCODE")));
    // Bound after SetSQL, because the names belong to the new statement.
    for (const auto &[name, value] : std::as_const(params))
        query.ParamByName(name).SetValue(value);
}

QString TCDestHubs::Validate(const TDestHubInput &input)
{
    if (input.Name.trimmed().isEmpty())
        return QStringLiteral("Please enter a Destination HUB Name");
    const QString postal = input.PostalCode.trimmed();
    if (postal.isEmpty())
        return QStringLiteral("Please enter a Postal Code");
    // The anchors make the whole trimmed text count: "0800" passes, "800" and "12345" do not.
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    if (!fourDigits.match(postal).hasMatch())
        return QStringLiteral("Please enter a valid Postal Code (4 Digits)");
    if (input.CourierID <= 0)
        return QStringLiteral("Please select a valid Courier");
    return {};
}

int TCDestHubs::Save(const TDestHubInput &input)
{
    const QString invalid = Validate(input);
    if (!invalid.isEmpty())
        throw Exception(invalid);
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // For Update keeps the row locked until the transaction ends, so no other session can change
    // it between this comparison and the update below.
    CheckUnchanged(
        FQuery, input.Loaded,
        QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("DESTHUBS")) + QStringLiteral(", DESTHUBNO, COURIERID, POSTALCODE From DESTHUBS Where DESTHUBID = :ID For Update"),
        {{QStringLiteral("ID"), input.DestHubID}});
    const QString postal = input.PostalCode.trimmed();
    // The hub's own row is left out of the count; otherwise saving it with courier and postal code
    // unchanged would be refused as a duplicate.
    if (SelectInt(FQuery,
                  QStringLiteral("Select count(*) From DESTHUBS Where POSTALCODE = :POSTALCODE And COURIERID = "
                                 ":COURIERID And DESTHUBID <> :ID"),
                  {{QStringLiteral("POSTALCODE"), postal},
                   {QStringLiteral("COURIERID"), input.CourierID},
                   {QStringLiteral("ID"), input.DestHubID}})
        > 0)
        throw Exception(QStringLiteral("The Courier and Postal Code combination already exists in the Destination "
                                       "HUBs"));
    // Drawn after the checks, since PostgreSQL does not take sequence values back on a rollback
    // and a refused entry would use up a number.
    int id = input.DestHubID;
    if (id <= 0)
        id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_DESTHUBID"));
    const TSqlParams values = {{QStringLiteral("ID"), id},
                               {QStringLiteral("NAME"), TextOrNull(input.Name)},
                               {QStringLiteral("COURIERID"), input.CourierID},
                               {QStringLiteral("POSTALCODE"), TextOrNull(postal)}};
    // Tests the input's ID, because id already holds the new number at this point.
    if (input.DestHubID <= 0)
        RunSQL(FQuery,
               QStringLiteral("Insert Into DESTHUBS (DESTHUBID, DESTHUBNO, COURIERID, POSTALCODE) Values (:ID, :NAME, "
                              ":COURIERID, :POSTALCODE)"),
               values);
    else
        RunSQL(FQuery,
               QStringLiteral("Update DESTHUBS Set DESTHUBNO = :NAME, COURIERID = :COURIERID, POSTALCODE = "
                              ":POSTALCODE Where DESTHUBID = :ID"),
               values);
    FQuery.Close();
    transaction.Commit();
    return id;
}

void TCDestHubs::Delete(const QList<int> &destHubIDs)
{
    try {
        // One transaction covers the whole list: if the third of five hubs is still referenced,
        // the first two are not deleted either.
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        for (const int id : destHubIDs)
            RunSQL(FQuery, QStringLiteral("Delete From DESTHUBS Where DESTHUBID = :ID"), {{QStringLiteral("ID"), id}});
        FQuery.Close();
        transaction.Commit();
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        if (IsForeignKeyViolation(e)) {
            // The constraint name comes from EPgError; with another exception type the message
            // shows none.
            const auto *pg = dynamic_cast<const EPgError *>(&e);
            throw Exception(QStringLiteral("You can not delete this destination hub, because there are other data "
                                           "linked to it already.\r\n\r\n[Foreign key: ")
                            + (pg ? pg->constraintName().left(50) : QString()) + QStringLiteral("]"));
        }
        // Other errors go on to the caller with their original type and text.
        throw;
    }
}
