#include "core/stock/uHUNumbers.h"

#include "core/db/uDatabasePG.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

// First key of the advisory lock on a new unit's number; the second is the number's hash.
constexpr int kNewHUNoLockClass = 7301;

} // namespace

int ReserveHUNo(TPgQuery &query, const QString &huNo)
{
    // Outside a transaction the lock would end with its own statement.
    RequireTransaction(query, QStringLiteral("ReserveHUNo"));
    RunSQL(query, QStringLiteral("Select pg_advisory_xact_lock(:CLASS, hashtext(:HUNO::text))"),
           {{QStringLiteral("CLASS"), kNewHUNoLockClass}, {QStringLiteral("HUNO"), huNo}});
    query.Close();
    // Looked up under the lock: a unit made meanwhile by the workstation that held it
    // is seen now.
    const int huId = SelectInt(query,
                               QStringLiteral("Select h.HUID From HUHEADER h Where h.HUNO = :HUNO::text "
                                              "Order by h.HUID Limit 1"),
                               {{QStringLiteral("HUNO"), huNo}});
    query.Close();
    return huId;
}

bool IsHUNoInUse(const std::exception &e)
{
    return IsUniqueViolation(e, QStringLiteral("UX_HUHEADER_HUNO"));
}

void WriteHUNo(const std::function<void()> &write, const QString &refusal)
{
    try {
        write();
    } catch (const std::exception &e) {
        if (IsHUNoInUse(e))
            throw Exception(refusal);
        throw;
    }
}

void RunHUNoSQL(TPgQuery &query, const QString &refusal, const QString &sql, const TSqlParams &params)
{
    WriteHUNo([&] { RunSQL(query, sql, params); }, refusal);
}
