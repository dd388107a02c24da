#pragma once
#include "platform/db/pgerror.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;
class QSocketNotifier;
class TPgQuery;

// What happens after the connection broke during an operation: rmRaise leaves the
// connection closed; rmReconnect re-establishes it at once. Either way the failed
// operation's error still reaches its caller.
enum TRetryMode { rmRaise, rmReconnect };

struct PgResultDeleter
{
    void operator()(pg_result *r) const noexcept;
};
using PgResultPtr = std::unique_ptr<pg_result, PgResultDeleter>;

// The one connection to the site database. Used from the GUI thread only.
class TPgConnection : public QObject
{
    Q_OBJECT
public:
    explicit TPgConnection(QObject *owner = nullptr);
    ~TPgConnection() override;

    // Settings for the next Open().
    const QString &Server() const { return m_server; }
    void SetServer(const QString &v) { m_server = v; }
    const QString &Database() const { return m_database; }
    void SetDatabase(const QString &v) { m_database = v; }
    const QString &Schema() const { return m_schema; }
    void SetSchema(const QString &v) { m_schema = v; }
    const QString &Username() const { return m_username; }
    void SetUsername(const QString &v) { m_username = v; }
    const QString &Password() const { return m_password; }
    void SetPassword(const QString &v) { m_password = v; }
    int Port() const { return m_port; }
    void SetPort(int v) { m_port = v; }
    // Seconds; 15 unless set.
    int ConnectionTimeout() const { return m_timeout; }
    void SetConnectionTimeout(int seconds) { m_timeout = seconds; }
    // How long a statement waits for a row another session holds before it is refused
    // with LockTimeoutMessage(), in milliseconds (0 waits without end); 15 s unless set.
    // Set on an open connection it applies at once (outside a transaction it lasts).
    int LockTimeout() const { return m_lockTimeout; }
    void SetLockTimeout(int milliseconds);
    // The limit for the rest of the open transaction only (SET LOCAL).
    void SetTransactionLockTimeout(int milliseconds);
    static QString LockTimeoutMessage();

    void Open();
    void Close();
    bool Connected() const { return m_conn != nullptr; }

    // Starting while a transaction is open raises "SYSERR146: Transaction already
    // started" and leaves the open one untouched. A COMMIT that the server answers
    // with ROLLBACK (the transaction had failed) raises. A COMMIT whose answer never
    // came because the link broke raises CommitInDoubtMessage().
    void StartTransaction();
    void Commit();
    void Rollback();
    // True inside a transaction, also one that a failed statement has aborted, and
    // one that was lost with the link (see TransactionLost).
    bool InTransaction();

    // The link broke while a transaction was open, so the server dropped it. Until the
    // caller ends that transaction with Rollback, every statement, start and Commit
    // raises TransactionLostMessage(), so no later write runs on its own in autocommit
    // and no commit reports success. Close() forgets it too.
    bool TransactionLost() const { return m_transactionLost; }
    static QString TransactionLostMessage();
    static QString CommitInDoubtMessage();

    // Whether the open transaction has written or locked rows (it then has a transaction
    // id on the server); a failed one still holds what it took until it is rolled back.
    bool HoldsWrittenOrLockedRows();
    // The connection that sent the last statement on the calling thread, if still open.
    static TPgConnection *LastUsedOnThisThread();

    // Counts the transactions started and the statements sent on this connection, so
    // a guard can tell its own transaction from a later one.
    quint64 TransactionSerial() const { return m_transactionSerial; }
    quint64 StatementCount() const { return m_statementCount; }

    // Savepoints inside the open transaction: on PostgreSQL a failed statement aborts
    // the whole transaction unless it ran under a savepoint that is rolled back to.
    void Savepoint(const QString &name);
    void ReleaseSavepoint(const QString &name);
    void RollbackToSavepoint(const QString &name);

    // Statements sent to the server since the connection was made (diagnostics and
    // benchmarks).
    qint64 RoundTrips() const { return m_roundTrips; }

    // A statement as it was sent, its values as text (null: SQL NULL), so a benchmark can
    // send the same statements again with nothing of the client between them.
    struct TSentStatement
    {
        QByteArray Sql;
        QList<QByteArray> Values;
        QList<bool> Nulls;
        bool FromPlan = false; // run from the session's plan of the text
    };
    // Every statement sent from now on is appended to into; nullptr stops it.
    void RecordStatements(QList<TSentStatement> *into) { m_recording = into; }

    // Runs one statement that takes no parameters and returns nothing of interest.
    void ExecSQL(const QString &sql);

    // Statements the server keeps parsed and planned for this session (see
    // TPgQuery::SetServerPrepared), and how many were made since the connection was made.
    int PreparedStatements() const { return int(m_preparedNames.size()); }
    qint64 PreparedCount() const { return m_preparedCount; }

    // 'text' with embedded quotes doubled (the session keeps standard_conforming_strings
    // on, so backslashes are plain characters). A value holding a NUL character is
    // refused: the server cannot store it and the client library would cut it there.
    static QString QuoteLiteral(const QString &value);
    // "name" with embedded double quotes doubled.
    static QString QuoteIdentifier(const QString &name);

    // Called for every database error with raise set; clearing it ends the operation
    // with the silent EAbort instead of the error.
    std::function<void(const EPgError &error, bool &raise)> OnError;
    // Called when the connection broke, before OnError, with the mode preset to rmRaise.
    std::function<void(TRetryMode &mode)> OnConnectionLost;

private:
    friend class TPgQuery;

    // Every statement goes through the extended protocol, also without parameters, so a
    // text can never carry a second, stacked statement.
    PgResultPtr Exec(const QByteArray &sql, int nParams = 0, const char *const *values = nullptr,
                     const int *lengths = nullptr);
    // The same from the session's plan of the text: a text is prepared the second time it
    // is sent (one-off texts never cost a second round trip) and run from its plan after.
    PgResultPtr ExecPrepared(const QByteArray &sql, int nParams, const char *const *values, const int *lengths);
    void ForgetPrepared();
    // The answer of the statement just sent; what an earlier one left unread (dropped
    // before every statement is sent).
    pg_result *Await();
    void Discard();
    void SendAsync(TPgQuery *query, const QByteArray &sql, int nParams, const char *const *values,
                   const int *lengths);
    void FinishPending();
    void ReadPending();
    void KeepPending(pg_result *r);
    void CompletePending(bool block);

    void RequireOpen();
    void BeforeSend(const QByteArray &sql);
    bool ApplySessionSettings();
    QList<QByteArray> SessionSettings() const;
    void DropConnection();
    PgResultPtr CheckResult(pg_result *r);
    EPgError ErrorOf(pg_result *r);
    std::exception_ptr Report(EPgError error);
    [[noreturn]] void Fail(EPgError error);

    pg_conn *m_conn = nullptr;
    QString m_server;
    QString m_database;
    QString m_schema;
    QString m_username;
    QString m_password;
    int m_port = 5432;
    int m_timeout = 15;
    int m_lockTimeout = 15000;
    qint64 m_roundTrips = 0;
    QList<TSentStatement> *m_recording = nullptr;
    void Record(const QByteArray &sql, int nParams, const char *const *values, bool fromPlan = false);

    // Server-side statement names by text, for this session only; texts seen once.
    QHash<QByteArray, QByteArray> m_preparedNames;
    QSet<QByteArray> m_seenOnce;
    qint64 m_preparedCount = 0;

    bool m_transactionLost = false;
    bool m_sentInTransaction = false; // the statement in flight was sent inside a transaction
    bool m_committing = false;        // the statement in flight is the COMMIT
    quint64 m_transactionSerial = 0;
    quint64 m_statementCount = 0;

    // The query running asynchronously on this connection, if any.
    TPgQuery *m_pending = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    PgResultPtr m_pendingResult;
    PgResultPtr m_pendingError;
};
