#pragma once
#include "dbadmin/upgrade/uSchemaUpgrade.h"

#include <QList>
#include <QString>

#include <functional>

// The short forms the step tables are written in: probes, changes and rows.

using TUpgradeProbe = std::function<bool(TCSchemaUpgrade &)>;

// The column lines' fixed texts, which vary from row to row.
inline const QString FieldInserted = QStringLiteral(" field inserted");
inline const QString FieldCreated = QStringLiteral(" field created");
inline const QString FieldAdded = QStringLiteral(" field added");
// "TABLE.COLUMN" followed by a memo's fixed text.
QString FieldMemo(const QString &table, const QString &column, const QString &text);

TUpgradeProbe ColumnAbsent(const QString &table, const QString &column);
TUpgradeProbe ColumnPresent(const QString &table, const QString &column);
TUpgradeProbe TableAbsent(const QString &table);
TUpgradeProbe TablePresent(const QString &table);
TUpgradeProbe SequenceAbsent(const QString &sequence);
TUpgradeProbe IndexAbsent(const QString &index);
TUpgradeProbe ConstraintAbsent(const QString &constraint);
TUpgradeProbe ConstraintPresent(const QString &constraint);
TUpgradeProbe FunctionAbsent(const QString &function);
// The query finds no row.
TUpgradeProbe NoRow(const QString &sql);
TUpgradeProbe SomeRow(const QString &sql);
// An existing column's declared length is not / is n.
TUpgradeProbe LengthIsNot(const QString &table, const QString &column, int length);
TUpgradeProbe LengthIs(const QString &table, const QString &column, int length);

// A row on table (skipped while it is absent; empty for none).
TUpgradeRow Row(const QString &table, TUpgradeProbe needed, QList<TUpgradeChange> changes);

// Adds the column: with the schema files' definition when they have it, else with the
// type given. A NOT NULL column that a filled table cannot take as it stands is added
// accepting NULL; NotNull sets it once the row has filled it.
void AddStepColumn(TCSchemaUpgrade &u, const QString &table, const QString &column, const QString &type);
TUpgradeChange AddColumnChange(const QString &table, const QString &column, const QString &type,
                               const QString &memo, bool commit = true);
TUpgradeChange NotNull(const QString &table, const QString &column, bool commit = true);
// Rows waiting for a NULL that the column's default does not fill.
TUpgradeChange FillNull(const QString &table, const QString &column, const QString &value, const QString &memo = {},
                        bool commit = true);
// The common row: the column absent, added, with its memo "TABLE.COLUMN" + suffix.
TUpgradeRow AddColumnSimple(const QString &table, const QString &column, const QString &type, const QString &suffix);
// The column widened or narrowed to varchar(length) when its length is not that.
TUpgradeRow ResizeRow(const QString &table, const QString &column, int length, const QString &memo = {});
// The index made from the schema files when absent.
TUpgradeRow IndexRow(const QString &table, const QString &index, const QString &memo);
TUpgradeChange Make(TSchemaObjectKind kind, const QString &name, const QString &memo = {}, bool commit = true);
// The sequence made from the schema files when absent.
TUpgradeRow SequenceRow(const QString &sequence, const QString &memo);
// One STATUS seed row, inserted only while its id is free.
QString StatusInsert(int id, const QString &desc, const QString &group, const QString &subgroup,
                     const QString &var);
// The same inside a branch: the memo line only when the row was free and is now written.
TUpgradeChange StatusChange(int id, const QString &desc, const QString &group, const QString &subgroup,
                            const QString &var, const QString &memo, bool commit = true);
TUpgradeRow StatusRow(int id, const QString &desc, const QString &group, const QString &subgroup,
                      const QString &var, const QString &memo);
// One TRANSACTIONTYPES seed row while its id is free.
QString TransactionTypeInsert(int id, const QString &desc);
TUpgradeRow TransactionTypeRow(int id, const QString &desc, const QString &memo);
// A REASONS seed row for the run's user, its values bound.
TUpgradeRow ReasonRow(int id, const QString &desc, int visible, bool forUser, const QString &memo);
// The column dropped while it is there.
TUpgradeRow DropColumnRow(const QString &table, const QString &column, const QString &memo);
