#pragma once
#include "platform/exception.h"

#include <QString>

// A failure reported by the database server or by the connection to it.
// message() is the server's primary message ("Stock is short" for a RAISE in a
// server function), so it can be shown to the user as it is.
class EPgError : public Exception
{
public:
    EPgError(QString message, QString sqlState, QString detail = {}, QString constraintName = {},
             bool connectionLost = false);

    // The five-character SQLSTATE ("23505"). Failures of the client side carry the
    // connection-exception states: 08001 could not connect, 08003 not connected,
    // 08006 connection lost.
    const QString &sqlState() const noexcept { return m_sqlState; }

    // The SQLSTATE read as a number (23505); 0 when it holds letters (P0001, 40P01).
    // A host name that cannot be resolved while connecting gives 11001.
    int errorCode() const noexcept { return m_code; }

    const QString &detail() const noexcept { return m_detail; }
    const QString &constraintName() const noexcept { return m_constraint; }

    // The connection broke during the operation.
    bool connectionLost() const noexcept { return m_lost; }

    void setErrorCode(int code) { m_code = code; }

private:
    QString m_sqlState;
    QString m_detail;
    QString m_constraint;
    int m_code = 0;
    bool m_lost = false;
};

// Whether e is the unique-key (23505) or foreign-key (23503) violation of the named
// constraint. PostgreSQL folds unquoted names to lower case, so the name is compared
// ignoring case; an empty name matches any constraint.
bool IsUniqueViolation(const std::exception &e, const QString &constraintName = {});
bool IsForeignKeyViolation(const std::exception &e, const QString &constraintName = {});
