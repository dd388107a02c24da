/*
 * Runs SQL over one libpq connection, either waiting for the answer or in the background with the
 * event loop watching the socket. A statement passes BeforeSend, is sent, and its result goes
 * through CheckResult, which returns it or throws by way of ErrorOf, Fail and Report. One
 * background statement may be pending; other work on the connection completes it first. If the
 * connection breaks inside a transaction, m_transactionLost blocks further statements until the
 * caller calls Rollback or Close. Prepared statements belong to the server session and are
 * forgotten with it.
 */
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"

#include <libpq-fe.h>

#include <QMetaObject>
#include <QSocketNotifier>

#include <cstring>
#include <utility>
#include <vector>

void PgResultDeleter::operator()(pg_result *r) const noexcept
{
    PQclear(r);
}

namespace {

// Replaces libpq's default processor, which prints notices to stderr.
void ignoreNotice(void *, const char *) {}

// libpq returns null for a field the result does not carry; that becomes an empty string.
QString field(const PGresult *r, int code)
{
    const char *v = PQresultErrorField(r, code);
    return v ? QString::fromUtf8(v) : QString();
}

QString connectionMessage(const PGconn *c)
{
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

// Set by BeforeSend, so opening a connection counts as use through the settings it sends.
thread_local TPgConnection *lastUsed = nullptr;

} // namespace

TPgConnection::TPgConnection(QObject *owner) : QObject(owner) {}

TPgConnection::~TPgConnection()
{
    // Otherwise LastUsedOnThisThread would look into a destroyed object.
    if (lastUsed == this)
        lastUsed = nullptr;
    Close();
}

void TPgConnection::Open()
{
    if (m_conn)
        return;
    // These arrays must live until PQconnectdbParams returns, because the values list holds
    // pointers into them.
    const QByteArray host = m_server.toUtf8();
    const QByteArray port = QByteArray::number(m_port);
    const QByteArray db = m_database.toUtf8();
    const QByteArray user = m_username.toUtf8();
    const QByteArray password = m_password.toUtf8();
    const QByteArray timeout = QByteArray::number(m_timeout);
    std::vector<const char *> keys;
    std::vector<const char *> values;
    auto add = [&](const char *k, const QByteArray &v) {
        // An empty setting is left out, so libpq's own default applies.
        if (!v.isEmpty()) {
            keys.push_back(k);
            values.push_back(v.constData());
        }
    };
    add("host", host);
    if (m_port > 0)
        add("port", port);
    add("dbname", db);
    add("user", user);
    add("password", password);
    if (m_timeout > 0)
        add("connect_timeout", timeout);
    add("application_name", QByteArrayLiteral("Zarn5 Client"));
    // Text is converted with toUtf8 and fromUtf8 throughout, so the session has to speak UTF-8.
    add("client_encoding", QByteArrayLiteral("UTF8"));
    add("sslmode", QByteArrayLiteral("prefer"));
    // libpq reads the two lists up to a null key.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    PGconn *c = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(c) != CONNECTION_OK) {
        // The message is copied first, since PQfinish frees it. libpq needs PQfinish after a
        // failed attempt too.
        EPgError e(connectionMessage(c), QStringLiteral("08001"));
        PQfinish(c);
        if (e.message().contains(QLatin1String("could not translate host name")))
            e.setErrorCode(11001);
        Fail(e);
    }
    PQsetNoticeProcessor(c, ignoreNotice, nullptr);
    // Set before the settings are sent, because Exec works on m_conn.
    m_conn = c;
    // A transaction lost earlier is still the caller's to end; the new session's own
    // settings are not held up by it.
    const bool lost = std::exchange(m_transactionLost, false);
    try {
        for (const QByteArray &sql : SessionSettings())
            Exec(sql);
    } catch (...) {
        // A session whose settings failed is not kept, and the flag goes back to what it was on
        // this path as well.
        m_transactionLost = lost;
        DropConnection();
        throw;
    }
    m_transactionLost = lost;
}

// Shared by Open and ApplySessionSettings, so a reset session is set up like a new one.
QList<QByteArray> TPgConnection::SessionSettings() const
{
    // Condition texts quote values by doubling quotes only; that is safe only with
    // standard_conforming_strings on. Date-times are read back in ISO form.
    QList<QByteArray> sql{QByteArrayLiteral("SET standard_conforming_strings = on"),
                          QByteArrayLiteral("SET datestyle = 'ISO, YMD'")};
    if (!m_schema.isEmpty())
        sql << (QStringLiteral("SET search_path TO ") + QuoteIdentifier(m_schema)).toUtf8();
    // No wait on another workstation's row lasts for ever.
    sql << QByteArrayLiteral("SET lock_timeout = ") + QByteArray::number(qMax(0, m_lockTimeout));
    return sql;
}

void TPgConnection::SetLockTimeout(int milliseconds)
{
    // Kept even while closed; Open sends it later. A negative value becomes 0, which in PostgreSQL
    // means no limit.
    m_lockTimeout = qMax(0, milliseconds);
    if (m_conn)
        Exec(QByteArrayLiteral("SET lock_timeout = ") + QByteArray::number(m_lockTimeout));
}

void TPgConnection::SetTransactionLockTimeout(int milliseconds)
{
    // SET LOCAL ends with the current transaction, after which the session's own value applies
    // again; outside a transaction it has no effect.
    Exec(QByteArrayLiteral("SET LOCAL lock_timeout = ") + QByteArray::number(qMax(0, milliseconds)));
}

QString TPgConnection::LockTimeoutMessage()
{
    return QStringLiteral("Another workstation is working on this record. Try again in a moment.");
}

bool TPgConnection::HoldsWrittenOrLockedRows()
{
    if (!m_conn || m_pending || m_transactionLost)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    // A failed transaction would refuse the query below, so the answer is yes without asking.
    if (s == PQTRANS_INERROR)
        return true;
    if (s != PQTRANS_INTRANS)
        return false;
    Discard();
    // Straight through libpq: a look that counts as no statement of the caller's.
    PgResultPtr r(PQexecParams(m_conn, "select txid_current_if_assigned() is not null", 0, nullptr, nullptr, nullptr,
                               nullptr, 0));
    // PostgreSQL assigns a transaction id at the first write or row lock, so a transaction that
    // has just read gives false.
    return r && PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1
           && std::strcmp(PQgetvalue(r.get(), 0, 0), "t") == 0;
}

TPgConnection *TPgConnection::LastUsedOnThisThread()
{
    // Null also when that connection has been closed since.
    return lastUsed && lastUsed->m_conn ? lastUsed : nullptr;
}

// After a reset: the settings again, straight through libpq (no error hooks).
bool TPgConnection::ApplySessionSettings()
{
    // Report calls this while handling a lost connection; going through Exec could bring a failure
    // back into Report.
    for (const QByteArray &sql : SessionSettings()) {
        PgResultPtr r(PQexecParams(m_conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0));
        if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            return false;
    }
    return true;
}

QString TPgConnection::TransactionLostMessage()
{
    return QStringLiteral("The connection to the database was lost; the transaction was rolled back.");
}

QString TPgConnection::CommitInDoubtMessage()
{
    return QStringLiteral("The connection was lost while the changes were being saved. They may or may not "
                          "have been saved: refresh and check before you try again.");
}

void TPgConnection::Close()
{
    // A statement still running in the background is let finish, so its work is not lost.
    if (m_conn && m_pending)
        CompletePending(true);
    DropConnection();
    // Closing also ends the caller's lost transaction, so statements are not refused after the
    // next Open.
    m_transactionLost = false;
}

void TPgConnection::DropConnection()
{
    ForgetPrepared();
    // The notifier goes before PQfinish closes the socket it watches.
    m_notifier.reset();
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

void TPgConnection::RequireOpen()
{
    if (!m_conn)
        Fail(EPgError(QStringLiteral("Not connected to the database."), QStringLiteral("08003")));
    // A background statement is completed here, and its query told, before the connection is used
    // for something else.
    FinishPending();
}

// What every statement passes before it is sent: the connection is there, no lost
// transaction is waiting to be ended, and the text reaches the server whole.
void TPgConnection::BeforeSend(const QByteArray &sql)
{
    // Checked ahead of RequireOpen, so a caller whose connection was dropped hears of the lost
    // transaction and not just that there is no connection.
    if (m_transactionLost)
        Fail(EPgError(TransactionLostMessage(), QStringLiteral("08006")));
    RequireOpen();
    Discard();
    // libpq takes the statement as a C string and would cut it at the NUL.
    if (sql.contains('\0'))
        throw Exception(QStringLiteral("The statement contains a NUL character, which the database cannot take."));
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    // Noted before sending, for once the connection is gone its status no longer tells. BEGIN
    // itself is sent with this false, so losing it is not reported as a lost transaction.
    m_sentInTransaction = s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
    ++m_statementCount;
    lastUsed = this;
}

PgResultPtr TPgConnection::Exec(const QByteArray &sql, int nParams, const char *const *values,
                                const int *lengths)
{
    // PQsendQueryParams accepts one statement per call, so two joined by a semicolon are refused
    // by the server. If sending fails, CheckResult gets null and raises the connection's error.
    BeforeSend(sql);
    ++m_roundTrips;
    Record(sql, nParams, values);
    return CheckResult(PQsendQueryParams(m_conn, sql.constData(), nParams, nullptr, values, lengths, nullptr, 0)
                           ? Await()
                           : nullptr);
}

PgResultPtr TPgConnection::ExecPrepared(const QByteArray &sql, int nParams, const char *const *values,
                                        const int *lengths)
{
    // Bounded, so texts that carry their values cannot grow the session without end.
    constexpr int kMaxPrepared = 500;
    constexpr int kMaxSeen = 2000;
    // A text's first run goes through Exec and is noted in m_seenOnce; the second prepares it and
    // runs it by name; later runs find the name. With 500 prepared, new texts keep going through
    // Exec.
    auto found = m_preparedNames.constFind(sql);
    if (found == m_preparedNames.cend()) {
        if (m_preparedNames.size() >= kMaxPrepared || !m_seenOnce.contains(sql)) {
            // A full set is emptied, so the texts in it must be seen twice again before they are
            // prepared.
            if (m_seenOnce.size() >= kMaxSeen)
                m_seenOnce.clear();
            m_seenOnce.insert(sql);
            return Exec(sql, nParams, values, lengths);
        }
        BeforeSend(sql);
        // ForgetPrepared leaves the counter alone, so a name is not used twice by this connection
        // object.
        const QByteArray name = QByteArrayLiteral("zarn5_") + QByteArray::number(++m_preparedCount);
        ++m_roundTrips;
        // A plan made inside a transaction outlives its rollback: the session keeps it.
        CheckResult(PQsendPrepare(m_conn, name.constData(), sql.constData(), nParams, nullptr) ? Await() : nullptr);
        // Reached once the server has accepted the text; a failed prepare leaves it in m_seenOnce,
        // to be tried again on its next run.
        m_seenOnce.remove(sql);
        found = m_preparedNames.insert(sql, name);
    }
    // Copied out, because BeforeSend can finish a background statement and so reach
    // ForgetPrepared, which empties the map.
    const QByteArray name = *found;
    BeforeSend(sql);
    ++m_roundTrips;
    Record(sql, nParams, values, true);
    return CheckResult(PQsendQueryPrepared(m_conn, name.constData(), nParams, values, lengths, nullptr, 0) ? Await()
                                                                                                        : nullptr);
}

void TPgConnection::Discard()
{
    // What an earlier statement left unread is not this one's answer.
    while (PGresult *r = PQgetResult(m_conn))
        PQclear(r);
}

pg_result *TPgConnection::Await()
{
    // Waits asleep on the socket, as the client library's own wait does: a client on a
    // shared machine never spins a processor while the server works.
    // The last result is the statement's, as the client library's own wait gives it.
    PGresult *last = nullptr;
    // Reading goes on until null, which libpq requires before it takes another command. The caller
    // owns the result returned; CheckResult wraps it.
    while (PGresult *r = PQgetResult(m_conn)) {
        PQclear(last);
        last = r;
        const ExecStatusType st = PQresultStatus(r);
        // During a COPY, PQgetResult keeps returning the same status, so waiting for null would
        // not end.
        if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH || PQstatus(m_conn) == CONNECTION_BAD)
            break;
    }
    return last;
}

void TPgConnection::Record(const QByteArray &sql, int nParams, const char *const *values, bool fromPlan)
{
    if (!m_recording)
        return;
    TSentStatement s{sql, {}, {}, fromPlan};
    for (int i = 0; i < nParams; ++i) {
        // NULL is noted apart, since both it and an empty text are stored as an empty value.
        s.Nulls.append(values[i] == nullptr);
        s.Values.append(values[i] ? QByteArray(values[i]) : QByteArray());
    }
    m_recording->append(std::move(s));
}

void TPgConnection::ForgetPrepared()
{
    m_preparedNames.clear();
    m_seenOnce.clear();
}

void TPgConnection::ExecSQL(const QString &sql)
{
    Exec(sql.toUtf8());
}

// Takes ownership of raw, null included. It returns a result for the three good statuses and
// throws for the others, so callers need not test for null.
PgResultPtr TPgConnection::CheckResult(pg_result *raw)
{
    PgResultPtr r(raw);
    switch (r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR) {
    case PGRES_TUPLES_OK:
    case PGRES_COMMAND_OK:
    case PGRES_EMPTY_QUERY:
        return r;
    case PGRES_COPY_IN:
    case PGRES_COPY_OUT:
    case PGRES_COPY_BOTH: {
        // Not offered; end the copy so the connection stays usable.
        if (PQresultStatus(r.get()) == PGRES_COPY_IN)
            PQputCopyEnd(m_conn, "not supported");
        else {
            char *buf = nullptr;
            while (PQgetCopyData(m_conn, &buf, 0) > 0)
                PQfreemem(buf);
        }
        // Reads the copy's remaining results, so the connection is free before the error goes out.
        Discard();
        Fail(EPgError(QStringLiteral("COPY is not supported."), QStringLiteral("0A000")));
    }
    default:
        Fail(ErrorOf(r.get()));
    }
}

// Builds the error from the result where there is one, else from the connection. A null result
// gives state 08006 on a dead connection and XX000 on a live one, unless the result names a state.
EPgError TPgConnection::ErrorOf(pg_result *r)
{
    const bool lost = !m_conn || PQstatus(m_conn) == CONNECTION_BAD;
    QString message;
    QString state;
    QString detail;
    QString constraint;
    if (r) {
        message = field(r, PG_DIAG_MESSAGE_PRIMARY);
        state = field(r, PG_DIAG_SQLSTATE);
        detail = field(r, PG_DIAG_MESSAGE_DETAIL);
        constraint = field(r, PG_DIAG_CONSTRAINT_NAME);
        if (message.isEmpty())
            message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        // A wait for another session's row that ran out (lock_timeout, NOWAIT) reads as the
        // system's words; a server function raising that state keeps its own text.
        if (state == QLatin1String("55P03") && field(r, PG_DIAG_SOURCE_FUNCTION) != QLatin1String("exec_stmt_raise")) {
            detail = message;
            message = LockTimeoutMessage();
        }
    }
    if (message.isEmpty() && m_conn)
        message = connectionMessage(m_conn);
    if (message.isEmpty())
        message = QStringLiteral("The database connection failed.");
    if (state.isEmpty())
        state = lost ? QStringLiteral("08006") : QStringLiteral("XX000");
    return EPgError(message, state, detail, constraint, lost);
}

// Rewords a lost connection's error, offers the reconnect, then lets OnError see the outcome. It
// returns the exception so that Fail can throw it.
std::exception_ptr TPgConnection::Report(EPgError error)
{
    if (error.connectionLost()) {
        // The server has dropped whatever transaction was open: say so, and keep saying
        // it until the caller has ended that transaction. A COMMIT that got no answer
        // may have been saved or not; only the caller can check.
        if (m_committing) {
            error = EPgError(CommitInDoubtMessage(), QStringLiteral("08007"), error.message(), {}, true);
        } else if (m_sentInTransaction) {
            m_transactionLost = true;
            error = EPgError(TransactionLostMessage(), error.sqlState(), error.message(), {}, true);
        }
        m_sentInTransaction = false;
    }
    if (error.connectionLost() && m_conn) {
        // Without a handler this stays rmRaise, and the connection is dropped.
        TRetryMode mode = rmRaise;
        if (OnConnectionLost)
            OnConnectionLost(mode);
        bool back = false;
        // The handler may have closed the connection, so m_conn is tested again.
        if (mode == rmReconnect && m_conn) {
            // A reset starts a new server session, which knows none of the prepared names.
            ForgetPrepared();
            PQreset(m_conn);
            back = PQstatus(m_conn) == CONNECTION_OK && ApplySessionSettings();
        }
        // A session that came back without its settings is dropped as well.
        if (!back)
            DropConnection();
    }
    bool raise = true;
    if (OnError)
        OnError(error, raise);
    // A handler that clears raise has dealt with the error itself; the statement is still broken
    // off, by EAbort.
    return raise ? std::make_exception_ptr(error) : std::make_exception_ptr(EAbort());
}

void TPgConnection::Fail(EPgError error)
{
    std::rethrow_exception(Report(std::move(error)));
}

void TPgConnection::StartTransaction()
{
    // Tested first, because InTransaction answers true for a lost transaction and the caller would
    // read that one had already started.
    if (m_transactionLost)
        Fail(EPgError(TransactionLostMessage(), QStringLiteral("08006")));
    if (InTransaction())
        throw Exception(QStringLiteral("SYSERR146: Transaction already started"));
    Exec(QByteArrayLiteral("BEGIN"));
    // Goes up after BEGIN has succeeded, so a failed start leaves the number as it was.
    ++m_transactionSerial;
}

void TPgConnection::Commit()
{
    PgResultPtr r;
    // Tells Report that a connection lost now leaves the outcome open. It is cleared on both ways
    // out.
    m_committing = true;
    try {
        r = Exec(QByteArrayLiteral("COMMIT"));
    } catch (...) {
        m_committing = false;
        throw;
    }
    m_committing = false;
    // PostgreSQL answers COMMIT in a failed transaction with the tag ROLLBACK and no error, so
    // without this test the caller would believe the changes saved.
    if (std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
        Fail(EPgError(QStringLiteral("The transaction could not be committed because a statement in it "
                                     "failed; it was rolled back."),
                      QStringLiteral("40000")));
}

void TPgConnection::Rollback()
{
    if (m_transactionLost) {
        // The server has rolled it back already; the caller has now heard of it.
        m_transactionLost = false;
        // After a reconnect the new session is idle and there is nothing to send.
        if (!m_conn || PQtransactionStatus(m_conn) == PQTRANS_IDLE)
            return;
    }
    Exec(QByteArrayLiteral("ROLLBACK"));
}

bool TPgConnection::InTransaction()
{
    // A lost transaction counts as open until the caller ends it.
    if (m_transactionLost)
        return true;
    if (!m_conn)
        return false;
    FinishPending();
    // Finishing the background statement may have found the connection lost and dropped it.
    if (!m_conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

void TPgConnection::Savepoint(const QString &name)
{
    Exec((QStringLiteral("SAVEPOINT ") + QuoteIdentifier(name)).toUtf8());
}

void TPgConnection::ReleaseSavepoint(const QString &name)
{
    Exec((QStringLiteral("RELEASE SAVEPOINT ") + QuoteIdentifier(name)).toUtf8());
}

void TPgConnection::RollbackToSavepoint(const QString &name)
{
    Exec((QStringLiteral("ROLLBACK TO SAVEPOINT ") + QuoteIdentifier(name)).toUtf8());
}

QString TPgConnection::QuoteLiteral(const QString &value)
{
    if (value.contains(QChar(u'\0')))
        throw Exception(QStringLiteral("A value contains a NUL character, which the database cannot store."));
    QString out;
    out.reserve(value.size() + 2);
    out += u'\'';
    // Quotes alone are doubled and backslashes pass unchanged, which relies on the
    // standard_conforming_strings setting sent by SessionSettings.
    for (QChar c : value) {
        if (c == u'\'')
            out += u'\'';
        out += c;
    }
    out += u'\'';
    return out;
}

// Doubles inner quotes: a"b becomes "a""b". Quoting also stops PostgreSQL from folding the name to
// lower case.
QString TPgConnection::QuoteIdentifier(const QString &name)
{
    QString out;
    out.reserve(name.size() + 2);
    out += u'"';
    for (QChar c : name) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

// Background execution: one statement at a time, on this thread, with the socket
// watched by the event loop. Anything else that needs the connection first waits for it.

void TPgConnection::SendAsync(TPgQuery *query, const QByteArray &sql, int nParams,
                              const char *const *values, const int *lengths)
{
    // This completes an earlier background statement, so m_pending is free to be set below.
    BeforeSend(sql);
    ++m_roundTrips;
    Record(sql, nParams, values);
    const int sent = PQsendQueryParams(m_conn, sql.constData(), nParams, nullptr, values, lengths, nullptr, 0);
    if (!sent)
        Fail(ErrorOf(nullptr));
    // A plain pointer: the query must stay alive until BackgroundDone is called on it.
    m_pending = query;
    m_pendingResult.reset();
    m_pendingError.reset();
    m_notifier = std::make_unique<QSocketNotifier>(PQsocket(m_conn), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { ReadPending(); });
}

// Runs when data arrives and does not block: it takes the results that are complete and returns to
// the event loop while libpq is still busy. A null result means the statement has ended.
void TPgConnection::ReadPending()
{
    if (!m_pending)
        return;
    if (!PQconsumeInput(m_conn)) {
        CompletePending(false);
        return;
    }
    while (!PQisBusy(m_conn)) {
        PGresult *r = PQgetResult(m_conn);
        if (!r) {
            CompletePending(false);
            return;
        }
        KeepPending(r);
    }
}

// The first failure wins; otherwise the last result is the query's.
void TPgConnection::KeepPending(pg_result *r)
{
    // Takes ownership of r. Holding an error back instead of raising it lets the remaining results
    // be read first.
    const auto st = PQresultStatus(r);
    if (st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE || st == PGRES_NONFATAL_ERROR) {
        if (!m_pendingError)
            m_pendingError.reset(r);
        else
            PQclear(r);
    } else {
        m_pendingResult.reset(r);
    }
}

// With block set it waits for the remaining results; ReadPending passes false, having read to the
// end or lost the connection.
void TPgConnection::CompletePending(bool block)
{
    if (block) {
        while (PGresult *r = PQgetResult(m_conn))
            KeepPending(r);
    }
    if (m_notifier) {
        m_notifier->setEnabled(false);
        // This may be running inside the notifier's own signal, so deletion waits for the event
        // loop.
        m_notifier.release()->deleteLater();
    }
    TPgQuery *query = m_pending;
    // Cleared before errors are handled and the query is told, so that a handler which sends a new
    // statement does not come back in here.
    m_pending = nullptr;
    PgResultPtr result = std::move(m_pendingResult);
    PgResultPtr failed = std::move(m_pendingError);
    std::exception_ptr error;
    try {
        // An error status makes CheckResult throw, so a kept failure outweighs any result that
        // came with it.
        if (failed)
            CheckResult(failed.release());
        if (!result || PQstatus(m_conn) == CONNECTION_BAD)
            Fail(ErrorOf(nullptr));
        result = CheckResult(result.release());
    } catch (...) {
        error = std::current_exception();
        result.reset();
    }
    // The error is handed over, not thrown: the caller here may be the event loop or an unrelated
    // statement that needed the connection.
    query->BackgroundDone(std::move(result), error);
}

void TPgConnection::FinishPending()
{
    if (m_pending)
        CompletePending(true);
}
