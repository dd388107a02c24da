#include "platform/db/pgtransaction.h"

TPgTransaction::TPgTransaction(TPgConnection &connection) : m_connection(connection)
{
    m_connection.StartTransaction();
    m_open = true;
}

TPgTransaction::~TPgTransaction()
{
    if (!m_open)
        return;
    try {
        if (m_connection.InTransaction())
            m_connection.Rollback();
    } catch (...) {
        // Already unwinding or the connection is gone: the server drops the work anyway.
    }
}

void TPgTransaction::Commit()
{
    // Still open until the commit went through: a commit refused because the link was
    // lost leaves the lost transaction for the destructor to end.
    m_connection.Commit();
    m_open = false;
}

void TPgTransaction::Rollback()
{
    m_open = false;
    if (m_connection.InTransaction())
        m_connection.Rollback();
}

TPgSavepoint::TPgSavepoint(TPgConnection &connection) : m_connection(connection)
{
    static quint64 counter = 0;
    m_name = QStringLiteral("zarn5_sp_%1").arg(++counter);
    m_connection.Savepoint(m_name);
    m_open = true;
}

TPgSavepoint::~TPgSavepoint()
{
    if (!m_open)
        return;
    try {
        RollbackTo();
    } catch (...) {
    }
}

void TPgSavepoint::Release()
{
    m_open = false;
    m_connection.ReleaseSavepoint(m_name);
}

void TPgSavepoint::RollbackTo()
{
    m_open = false;
    m_connection.RollbackToSavepoint(m_name);
    m_connection.ReleaseSavepoint(m_name);
}

TPgLockTimeout::TPgLockTimeout(TPgConnection &connection, int ms)
    : m_connection(connection), m_saved(connection.LockTimeout())
{
    m_connection.SetLockTimeout(ms);
}

TPgLockTimeout::~TPgLockTimeout()
{
    try {
        m_connection.SetLockTimeout(m_saved);
    } catch (...) {
        // A broken link takes the session with it; a new one starts from the setting.
    }
}
