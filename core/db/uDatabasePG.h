#pragma once
#include "platform/db/pgquery.h"

#include <QAnyStringView>
#include <QDateTime>
#include <QString>

#include <functional>

// The routines through which the screens talk to the site database. All of them run
// on the GUI thread, on queries attached to the one connection.

// Scratch text for the statement a caller is about to run.
extern QString gSQL;

// Transactions and statements.
void StartQueryTransaction(TPgQuery &query, bool join);
void EndQueryTransaction(TPgQuery &query, bool commit);
// Rolls back the query's transaction, swallowing any failure (for clean-up paths
// that are already reporting another error).
void RollbackQuietly(TPgQuery &query);
void RunSQL(TPgQuery &query, const QString &sql);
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
int CountRecords(TPgQuery &dataSet);
int CountQueryRows(TPgQuery &query, const QString &sql);

// Sequences; the name is sent in lower case.
int GetNextSequenceValue(TPgQuery &query, const QString &sequenceName);
int GetSequenceLastValue(TPgQuery &query, const QString &sequenceName);
int SetSequenceIncrement(TPgQuery &query, const QString &sequenceName, int increment);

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
// Integer and floating-point kinds take only numbers ("'x' is not a valid number").
QString ValueCondition(const QString &value, TFieldType kind);
QString EqualsOrIsNull(const QString &value);
QString QuotedOrNull(const QString &value);
bool IsIntegerValue(const QString &text);

// How RunSQLInTransaction and RunSQLInThread show a failure: an error message with
// OK. Tests and the data module may put their own; returns the previous one.
using TDatabaseErrorDialog = std::function<void(const QString &text)>;
TDatabaseErrorDialog SetDatabaseErrorDialog(TDatabaseErrorDialog dialog);
