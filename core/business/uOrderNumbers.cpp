/*
 * Takes transaction-scoped advisory locks on order numbers; both functions hash the same prefixed
 * text, so single and bulk callers meet on one key.
 */
#include "core/business/uOrderNumbers.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"

void LockOrderNumber(TPgQuery &query, const QString &orderNo)
{
    RunSQL(query, QStringLiteral("select pg_advisory_xact_lock(hashtext('ORDERHEADER.ORDERNO:' || :NO::text))"),
           {{QStringLiteral("NO"), orderNo}});
    query.Close();
}

void LockOrderNumbers(TPgQuery &query, const QStringList &orderNos)
{
    if (orderNos.isEmpty())
        return;
    // Duplicates are dropped and the order is by hash, since the hash is what gets locked.
    RunSQL(query,
           QStringLiteral("select pg_advisory_xact_lock(k.key) from (select distinct hashtext('ORDERHEADER.ORDERNO:' "
                          "|| n) as key from unnest(:NOS::text[]) as u(n) order by 1) k"),
           {{QStringLiteral("NOS"), TextArrayText(orderNos)}});
    query.Close();
}
