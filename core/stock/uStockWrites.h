#pragma once
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QString>

// Raises "<operation> needs an open transaction." when the query's connection has none:
// the stock writes that join the caller's transaction would otherwise keep whatever
// they wrote before a failure.
inline void RequireTransaction(TPgQuery &query, const QString &operation)
{
    if (!query.Connection() || !query.Connection()->InTransaction())
        throw Exception(operation + QStringLiteral(" needs an open transaction."));
}
