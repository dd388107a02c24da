#pragma once
#include "platform/db/pgquery.h"

#include <QString>
#include <QStringList>

// What the schema upgrade asks of the database before it creates or alters something,
// and the few column and function changes it makes. Each routine runs its statements
// through RunSQL on the caller's query, which stays open on the last result; only
// DropOldProcedureVersions starts or ends transactions. Server errors reach the caller.
//
// Names are compared as PostgreSQL keeps unquoted names (trimmed, lower-cased), and
// looked for in the session's current schema.

bool TableExists(TPgQuery &query, const QString &table);
bool ColumnExists(TPgQuery &query, const QString &table, const QString &column);
bool SequenceExists(TPgQuery &query, const QString &sequence);
bool ConstraintExists(TPgQuery &query, const QString &constraint);
bool IndexExists(TPgQuery &query, const QString &index);
bool ProcedureExists(TPgQuery &query, const QString &function);
bool TriggerExists(TPgQuery &query, const QString &trigger);

// The column's udt_name (int4, varchar, ...); empty when there is no such column.
QString GetColumnType(TPgQuery &query, const QString &table, const QString &column);
// The column's declared character length (100 for varchar(100)); 0 when absent or the
// type has none.
int GetColumnLength(TPgQuery &query, const QString &table, const QString &column);
// True unless the column is marked NOT NULL (so also when it does not exist).
bool ColumnAllowsNull(TPgQuery &query, const QString &table, const QString &column);
// True only for an existing column marked NOT NULL.
bool ColumnIsNotNull(TPgQuery &query, const QString &table, const QString &column);

// Column changes. Table and column must be plain SQL names (letters, digits, _ and $,
// not starting with a digit); anything else raises before a statement is sent. The
// type and default texts are SQL of the upgrade and go into the statement as they are.
void AddColumn(TPgQuery &query, const QString &table, const QString &column, const QString &type);
void AddColumnWithDefault(TPgQuery &query, const QString &table, const QString &column, bool notNull,
                          const QString &defaultValue, const QString &type);
bool DropColumn(TPgQuery &query, const QString &table, const QString &column);
void SetColumnDefaultZero(TPgQuery &query, const QString &table, const QString &column);
void SetColumnAllowsNull(TPgQuery &query, const QString &table, const QString &column, bool allowNull);

// Drops every function of that name (all argument lists); false when there is none.
bool DropProcedure(TPgQuery &query, const QString &function);
// Given a versioned name (a stem and a three-digit version, SP_LINKPACKSLIPTODU001),
// drops the older versions of the same family, each committed on its own; a drop that
// fails is rolled back and skipped. True when there was an older version to drop.
// Starts a transaction when none is open; when it answers false that one stays open.
bool DropOldProcedureVersions(TPgQuery &query, const QString &name);

// Column order of a PostgreSQL table is not changed: no column moved, always 0.
int ReorderTableColumns(TPgQuery &query, const QString &table, const QStringList &columns);
