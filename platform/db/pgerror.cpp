/*
 * Builds the database exception and tells callers which kind of constraint a statement violated.
 * The public checks share one test on exception type, SQLSTATE and constraint name, and give false
 * for foreign exceptions.
 */
#include "platform/db/pgerror.h"

namespace {

// "23505" gives 23505 and "08006" gives 8006, losing its leading zero; "40P01" gives 0.
int codeOf(const QString &state)
{
    if (state.size() != 5)
        return 0;
    int n = 0;
    for (QChar c : state) {
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

bool isViolation(const std::exception &e, const char *state, const QString &constraintName)
{
    const auto *pg = dynamic_cast<const EPgError *>(&e);
    if (!pg || pg->sqlState() != QLatin1String(state))
        return false;
    return constraintName.isEmpty()
        || pg->constraintName().compare(constraintName, Qt::CaseInsensitive) == 0;
}

} // namespace

// m_code is computed from the member m_sqlState, not from the moved-from parameter, so m_sqlState
// must stay declared before it.
EPgError::EPgError(QString message, QString sqlState, QString detail, QString constraintName,
                   bool connectionLost)
    : Exception(std::move(message)),
      m_sqlState(std::move(sqlState)),
      m_detail(std::move(detail)),
      m_constraint(std::move(constraintName)),
      m_code(codeOf(m_sqlState)),
      m_lost(connectionLost)
{
}

bool IsUniqueViolation(const std::exception &e, const QString &constraintName)
{
    return isViolation(e, "23505", constraintName);
}

bool IsForeignKeyViolation(const std::exception &e, const QString &constraintName)
{
    return isViolation(e, "23503", constraintName);
}
