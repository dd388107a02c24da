#pragma once
#include "platform/db/pgquery.h"

#include <QAnyStringView>
#include <QDateTime>
#include <QString>

#include <QList>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <utility>

// The routines through which the screens talk to the site database. All of them run
// on the GUI thread, on queries attached to the one connection.

// Scratch text for the statement a caller is about to run.
extern QString gSQL;

// What StartQueryTransaction hands back: a guard of the transaction it started, which
// rolls that transaction back unless Commit() was called, so an exception anywhere in
// the work undoes all of it:
//
//     TQueryTransaction transaction = StartQueryTransaction(query, false);
//     RunSQL(query, ...);
//     transaction.Commit();
//
// A guard that joined the caller's transaction owns nothing: its Commit and Rollback
// leave the transaction to the caller. A guard dropped at once (the older form, which
// ends the transaction with EndQueryTransaction) leaves it open.
class TQueryTransaction
{
public:
    TQueryTransaction(TQueryTransaction &&other) noexcept;
    TQueryTransaction &operator=(TQueryTransaction &&) = delete;
    TQueryTransaction(const TQueryTransaction &) = delete;
    ~TQueryTransaction();

    // Whether this guard started the transaction (false when it joined one).
    bool Owns() const { return FOwns; }
    void Commit();
    void Rollback();

private:
    friend TQueryTransaction StartQueryTransaction(TPgQuery &query, bool join);
    TQueryTransaction(TPgConnection &connection, bool owns);
    bool StillOurs() const;

    QPointer<TPgConnection> FConnection;
    bool FOwns = false;
    bool FEnded = false;
    quint64 FSerial = 0;
    quint64 FStatements = 0;
    int FUncaught = 0;
};

// Transactions and statements. Starting or joining while the connection's transaction
// was lost with the link raises the connection's lost-transaction error: work that
// joins the caller's transaction never runs on its own.
TQueryTransaction StartQueryTransaction(TPgQuery &query, bool join);
void EndQueryTransaction(TPgQuery &query, bool commit);
// Rolls back the query's transaction, swallowing any failure (for clean-up paths
// that are already reporting another error).
void RollbackQuietly(TPgQuery &query);
void RunSQL(TPgQuery &query, const QString &sql);

// Named values for the :NAME parameters of a statement, bound as given (no blank-means-
// NULL rule; a null QVariant is NULL). Parameters not named are NULL.
using TSqlParams = QList<std::pair<QString, QVariant>>;
void RunSQL(TPgQuery &query, const QString &sql, const TSqlParams &params);
// The first column of the first row as an integer; whenNone when there is no row or
// the value is NULL.
int SelectInt(TPgQuery &query, const QString &sql, const TSqlParams &params = {}, int whenNone = 0);
// The first column of every row, NULLs left out.
QList<int> SelectIntList(TPgQuery &query, const QString &sql, const TSqlParams &params = {});
bool RunSQLInTransaction(TPgQuery &query, const QString &sql);
TPgQuery *CloneQuery(TPgQuery &query);
// Runs the statement asynchronously on the connection while window events go on being
// processed. With wait set, returns when it has finished (its failure is raised);
// otherwise returns at once and a failure is shown through the error dialog.
void RunSQLInThread(TPgQuery &query, const QString &sql, bool wait);

// Record positions (slots 1, 2 and 3, shared by all screens) and refresh.
void SaveRecordPosition(TPgQuery &dataSet, int slot);
void RestoreRecordPosition(TPgQuery &dataSet, int slot);
void RefreshQuery(TPgQuery &query, const QString &sql, int slot);
// The same with the statement's values bound as RunSQL binds them.
void RefreshQuery(TPgQuery &query, const QString &sql, const TSqlParams &params, int slot);
int CountRecords(TPgQuery &dataSet);
int CountQueryRows(TPgQuery &query, const QString &sql);

// Sequences; the name is sent in lower case.
int GetNextSequenceValue(TPgQuery &query, const QString &sequenceName);
int GetSequenceLastValue(TPgQuery &query, const QString &sequenceName);
int SetSequenceIncrement(TPgQuery &query, const QString &sequenceName, int increment);

// Runs work in a transaction of its own on the query: committed when it returns,
// rolled back (and the failure raised again) when it raises.
template <class Work>
void InOwnTransaction(TPgQuery &query, Work &&work)
{
    StartQueryTransaction(query, false);
    try {
        work();
        EndQueryTransaction(query, true);
    } catch (...) {
        RollbackQuietly(query);
        throw;
    }
}

// " Order by " and a grid's checked sort list, or the fallback when the list is blank;
// empty when both are.
QString OrderByClause(const QString &sort, const QString &fallback = QString());

// A blank optional text as NULL, otherwise the text trimmed (for value lists of RunSQL).
QVariant TextOrNull(const QString &text);

// Array parameters travel as one value, never as SQL text: "{1,2}" for int[].
QString IdArrayText(const QList<int> &ids);
// The same of the texts that are whole numbers (a session's client list); the others are left out.
QString IdArrayText(const QStringList &ids);
// "{"a","b"}" for varchar[], each element quoted with its quotes and backslashes escaped.
QString TextArrayText(const QStringList &values);

// Parameter setters: blank text, 0 and an invalid date-time are written as NULL.
void SetParamString(TPgQuery &query, QAnyStringView name, const QString &value);
void SetParamIntText(TPgQuery &query, QAnyStringView name, const QString &value);
void SetParamInt(TPgQuery &query, QAnyStringView name, qint64 value);
void SetParamFloatText(TPgQuery &query, QAnyStringView name, const QString &value);
void SetParamFloat(TPgQuery &query, QAnyStringView name, double value);
void SetParamBool(TPgQuery &query, QAnyStringView name, bool value, bool nullWhenFalse = false);
void SetParamDate(TPgQuery &query, QAnyStringView name, const QDateTime &value);

// Condition builders: a piece of SQL to append after a column name. Values are
// written as string literals with embedded quotes doubled.
QString LikeOrEqualsCondition(const QString &filter);
// Integer and floating-point kinds take only numbers, integers only within 64 bits
// ("'x' is not a valid number").
QString ValueCondition(const QString &value, TFieldType kind);
QString EqualsOrIsNull(const QString &value);
QString QuotedOrNull(const QString &value);
bool IsIntegerValue(const QString &text);

// How RunSQLInTransaction and RunSQLInThread show a failure: an error message with
// OK. Tests and the data module may put their own; returns the previous one.
using TDatabaseErrorDialog = std::function<void(const QString &text)>;
TDatabaseErrorDialog SetDatabaseErrorDialog(TDatabaseErrorDialog dialog);
