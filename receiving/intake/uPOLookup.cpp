/*
 * Turns a typed PO number into its key with one query, using the count of matches to tell unique
 * from ambiguous.
 */
#include "receiving/intake/uPOLookup.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

int FindPOOfClients(TPgQuery &query, const QString &poNo, const QStringList &clientIDs)
{
    const QString number = poNo.trimmed();
    if (number.isEmpty())
        return 0;
    // Two rows already prove the number ambiguous, so the query stops there.
    const QList<int> ids = SelectIntList(
        query,
        QStringLiteral("select POID from POHEADER where PONO = :PONO "
                       "and CLIENTID = any(cast(:CLIENTIDS as integer[])) order by POID limit 2"),
        {{QStringLiteral("PONO"), number}, {QStringLiteral("CLIENTIDS"), IdArrayText(clientIDs)}});
    if (ids.size() > 1)
        throw Exception(QStringLiteral("PO number ") + number + QStringLiteral(" belongs to more than one client."));
    // An empty result falls back to 0.
    return ids.value(0, 0);
}
