#pragma once
#include "platform/db/pgconnection.h"

#include <QString>

// A transaction that rolls back when the guard goes out of scope without Commit(), so
// an exception anywhere in a writing action undoes all of it. Starting while a
// transaction is open raises "SYSERR146: Transaction already started".
class TPgTransaction
{
public:
    explicit TPgTransaction(TPgConnection &connection);
    ~TPgTransaction();
    TPgTransaction(const TPgTransaction &) = delete;
    TPgTransaction &operator=(const TPgTransaction &) = delete;

    void Commit();
    void Rollback();

private:
    TPgConnection &m_connection;
    bool m_open = false;
};

// A savepoint inside the open transaction, for a statement whose failure is caught
// and the work goes on: roll back to it (RollbackTo, or the destructor when neither
// Release nor RollbackTo was called) and the transaction stays usable.
class TPgSavepoint
{
public:
    explicit TPgSavepoint(TPgConnection &connection);
    ~TPgSavepoint();
    TPgSavepoint(const TPgSavepoint &) = delete;
    TPgSavepoint &operator=(const TPgSavepoint &) = delete;

    const QString &Name() const { return m_name; }
    // Keeps the work done since the savepoint.
    void Release();
    // Undoes the work done since the savepoint and ends it.
    void RollbackTo();

private:
    TPgConnection &m_connection;
    QString m_name;
    bool m_open = false;
};

// How long batch work (allocation runs, imports, the upgrade) waits for a row another
// session holds: it meets other workstations' short writes, and a refusal would undo much.
constexpr int BatchLockTimeoutMs = 10 * 60 * 1000;

// The connection's wait limit set to ms while the guard lives, its own limit after. Made
// before the work's transactions, so they have ended when it goes.
class TPgLockTimeout
{
public:
    TPgLockTimeout(TPgConnection &connection, int ms);
    ~TPgLockTimeout();
    TPgLockTimeout(const TPgLockTimeout &) = delete;
    TPgLockTimeout &operator=(const TPgLockTimeout &) = delete;

private:
    TPgConnection &m_connection;
    int m_saved;
};
