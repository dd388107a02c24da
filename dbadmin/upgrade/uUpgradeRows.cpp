/*
 * Builds the pieces of an upgrade row: probes that ask the database whether a change is needed,
 * and the changes that make it. The builders touch no database; they return closures and SQL text,
 * which do their work once the upgrade runs the row. Probes and programmed changes then work on
 * the upgrade's one query, so a change closes it before handing control back. Table and column
 * names go into the SQL unquoted, while texts that become values are quoted or bound as
 * parameters.
 */
#include "dbadmin/upgrade/uUpgradeRows.h"

#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"

namespace {

// A null QString becomes SQL NULL, whereas an empty but non-null one goes through QuoteLiteral, so
// callers choose between the two by passing QString() or an empty literal.
QString Lit(const QString &text)
{
    return text.isNull() ? QStringLiteral("NULL") : TPgConnection::QuoteLiteral(text);
}

} // namespace

// Nothing is put between column and text, so the text brings its own leading space: "SITES",
// "NAME" and " field added" give "SITES.NAME field added".
QString FieldMemo(const QString &table, const QString &column, const QString &text)
{
    return table + QLatin1Char('.') + column + text;
}

TUpgradeProbe ColumnAbsent(const QString &table, const QString &column)
{
    // Capturing by value copies the names, which the probe needs because it runs long after the
    // builder's arguments are gone.
    return [=](TCSchemaUpgrade &u) { return !ColumnExists(u.Query(), table, column); };
}

TUpgradeProbe ColumnPresent(const QString &table, const QString &column)
{
    return [=](TCSchemaUpgrade &u) { return ColumnExists(u.Query(), table, column); };
}

TUpgradeProbe TableAbsent(const QString &table)
{
    return [=](TCSchemaUpgrade &u) { return !TableExists(u.Query(), table); };
}

TUpgradeProbe TablePresent(const QString &table)
{
    return [=](TCSchemaUpgrade &u) { return TableExists(u.Query(), table); };
}

TUpgradeProbe SequenceAbsent(const QString &sequence)
{
    return [=](TCSchemaUpgrade &u) { return !SequenceExists(u.Query(), sequence); };
}

TUpgradeProbe IndexAbsent(const QString &index)
{
    return [=](TCSchemaUpgrade &u) { return !IndexExists(u.Query(), index); };
}

TUpgradeProbe ConstraintAbsent(const QString &constraint)
{
    return [=](TCSchemaUpgrade &u) { return !ConstraintExists(u.Query(), constraint); };
}

TUpgradeProbe ConstraintPresent(const QString &constraint)
{
    return [=](TCSchemaUpgrade &u) { return ConstraintExists(u.Query(), constraint); };
}

TUpgradeProbe FunctionAbsent(const QString &function)
{
    return [=](TCSchemaUpgrade &u) { return !ProcedureExists(u.Query(), function); };
}

// The statement must be valid when the probe runs, so a table it reads has to exist by then;
// naming that table in the row has the row skipped when it is absent.
TUpgradeProbe NoRow(const QString &sql)
{
    return [=](TCSchemaUpgrade &u) { return !StatementHasRows(u.Query(), sql); };
}

TUpgradeProbe SomeRow(const QString &sql)
{
    return [=](TCSchemaUpgrade &u) { return StatementHasRows(u.Query(), sql); };
}

// Not the plain opposite of LengthIs: both answer false for a missing column, so a row built on
// either never alters a column that is not there.
TUpgradeProbe LengthIsNot(const QString &table, const QString &column, int length)
{
    return [=](TCSchemaUpgrade &u) {
        return ColumnExists(u.Query(), table, column) && GetColumnLength(u.Query(), table, column) != length;
    };
}

TUpgradeProbe LengthIs(const QString &table, const QString &column, int length)
{
    return [=](TCSchemaUpgrade &u) {
        return ColumnExists(u.Query(), table, column) && GetColumnLength(u.Query(), table, column) == length;
    };
}

TUpgradeRow Row(const QString &table, TUpgradeProbe needed, QList<TUpgradeChange> changes)
{
    TUpgradeRow r;
    r.Table = table;
    r.Needed = std::move(needed);
    r.Changes = std::move(changes);
    return r;
}

void AddStepColumn(TCSchemaUpgrade &u, const QString &table, const QString &column, const QString &type)
{
    if (ColumnExists(u.Query(), table, column))
        return;
    // The catalogue's definition wins over the type argument, which serves only columns the
    // catalogue does not hold. The memo stays empty here because the change that calls this
    // carries its own.
    if (u.Catalogue().Find(TSchemaObjectKind::Column, table + QLatin1Char('.') + column))
        u.CreateFromCatalogue(TSchemaObjectKind::Column, table + QLatin1Char('.') + column, QString());
    else
        AddColumn(u.Query(), table, column, type);
    u.Query().Close();
}

TUpgradeChange AddColumnChange(const QString &table, const QString &column, const QString &type, const QString &memo,
                               bool commit)
{
    return CodeChange([=](TCSchemaUpgrade &u) { AddStepColumn(u, table, column, type); }, memo, commit);
}

TUpgradeChange NotNull(const QString &table, const QString &column, bool commit)
{
    // PostgreSQL refuses SET NOT NULL while a row holds NULL, so in a row's changes a FillNull for
    // the column belongs before this one.
    return CodeChange(
        [=](TCSchemaUpgrade &u) {
            if (!ColumnIsNotNull(u.Query(), table, column))
                SetColumnAllowsNull(u.Query(), table, column, false);
            u.Query().Close();
        },
        QString(), commit);
}

// The value is SQL text, not data: 0 is passed as it stands, a string with its own quotes. Only
// NULLs are overwritten, so running it again changes nothing.
TUpgradeChange FillNull(const QString &table, const QString &column, const QString &value, const QString &memo,
                        bool commit)
{
    return SqlChange(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 IS NULL").arg(table, column, value), memo, commit);
}

TUpgradeRow AddColumnSimple(const QString &table, const QString &column, const QString &type, const QString &suffix)
{
    return Row(table, ColumnAbsent(table, column), {AddColumnChange(table, column, type, FieldMemo(table, column, suffix))});
}

TUpgradeRow ResizeRow(const QString &table, const QString &column, int length, const QString &memo)
{
    // Any other length triggers the change, a longer one too; PostgreSQL then raises an error if a
    // stored value does not fit the shorter type.
    return Row(table, LengthIsNot(table, column, length),
               {SqlChange(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE VARCHAR(%3)").arg(table, column).arg(length),
                          memo.isEmpty() ? FieldMemo(table, column, QStringLiteral(" field resized")) : memo)});
}

TUpgradeRow IndexRow(const QString &table, const QString &index, const QString &memo)
{
    return Row(table, IndexAbsent(index), {CatalogueChange(TSchemaObjectKind::Index, index, memo)});
}

TUpgradeChange Make(TSchemaObjectKind kind, const QString &name, const QString &memo, bool commit)
{
    return CatalogueChange(kind, name, memo, commit);
}

TUpgradeRow SequenceRow(const QString &sequence, const QString &memo)
{
    // A sequence belongs to no table here, so the table name is left empty and the probe alone
    // decides.
    return Row({}, SequenceAbsent(sequence), {Make(TSchemaObjectKind::Sequence, sequence, memo)});
}

QString StatusInsert(int id, const QString &desc, const QString &group, const QString &subgroup, const QString &var)
{
    // The id fills every %1, so STATUSID 40 also gets SORTINDEX 40. The four texts go in with a
    // single arg call, which keeps a "%3" inside a description from being taken for a placeholder.
    // An id already present inserts nothing.
    return QStringLiteral("INSERT INTO STATUS (STATUSID, STATUSDESC, SORTINDEX, STATUSGROUP, STATUSSUBGROUP, STATUSVAR) "
                          "SELECT %1, %2, %1, %3, %4, %5 WHERE NOT EXISTS (SELECT 1 FROM STATUS WHERE STATUSID = %1)")
        .arg(id)
        .arg(Lit(desc), Lit(group), Lit(subgroup), Lit(var));
}

TUpgradeChange StatusChange(int id, const QString &desc, const QString &group, const QString &subgroup,
                            const QString &var, const QString &memo, bool commit)
{
    // The outer change is given no memo and no commit, because the code does both itself: the memo
    // must appear only when a row was really inserted, which is not known beforehand.
    return CodeChange(
        [=](TCSchemaUpgrade &u) {
            RunSQL(u.Query(), StatusInsert(id, desc, group, subgroup, var));
            // Read before Close, while the query still holds the result of the insert.
            const bool inserted = u.Query().RowsAffected() > 0;
            u.Query().Close();
            if (commit)
                u.CommitAndRestart(true);
            if (inserted)
                u.LogLine(memo);
        },
        QString(), false);
}

TUpgradeRow StatusRow(int id, const QString &desc, const QString &group, const QString &subgroup, const QString &var,
                      const QString &memo)
{
    // The probe keeps the memo from being logged for an existing status; the insert's own check
    // would only prevent the duplicate.
    return Row(QStringLiteral("STATUS"), NoRow(QStringLiteral("SELECT 1 FROM STATUS WHERE STATUSID = %1").arg(id)),
               {SqlChange(StatusInsert(id, desc, group, subgroup, var), memo)});
}

QString TransactionTypeInsert(int id, const QString &desc)
{
    return QStringLiteral("INSERT INTO TRANSACTIONTYPES (TRANSACTIONTYPEID, TRANSACTIONTYPEDESC) SELECT %1, %2 "
                          "WHERE NOT EXISTS (SELECT 1 FROM TRANSACTIONTYPES WHERE TRANSACTIONTYPEID = %1)")
        .arg(id)
        .arg(Lit(desc));
}

TUpgradeRow TransactionTypeRow(int id, const QString &desc, const QString &memo)
{
    return Row(QStringLiteral("TRANSACTIONTYPES"),
               NoRow(QStringLiteral("SELECT 1 FROM TRANSACTIONTYPES WHERE TRANSACTIONTYPEID = %1").arg(id)),
               {SqlChange(TransactionTypeInsert(id, desc), memo)});
}

TUpgradeRow ReasonRow(int id, const QString &desc, int visible, bool forUser, const QString &memo)
{
    return Row(QStringLiteral("REASONS"), NoRow(QStringLiteral("SELECT 1 FROM REASONS WHERE REASONID = %1").arg(id)),
               {CodeChange(
                   [=](TCSchemaUpgrade &u) {
                       // Unlike the status insert, this one has no check of its own and relies on
                       // the probe to keep out an existing REASONID. UserID is asked when the
                       // change runs, not when the row is built; without forUser the creator is 0.
                       RunSQL(u.Query(),
                              QStringLiteral("INSERT INTO REASONS (REASONID, REASONDESC, VISIBLE, CREATEUID) "
                                             "VALUES (:ID, :DESC, :VISIBLE, :UID)"),
                              {{QStringLiteral("ID"), id},
                               {QStringLiteral("DESC"), desc},
                               {QStringLiteral("VISIBLE"), visible},
                               {QStringLiteral("UID"), forUser ? u.UserID() : 0}});
                       u.Query().Close();
                   },
                   memo)});
}

TUpgradeRow DropColumnRow(const QString &table, const QString &column, const QString &memo)
{
    // Without CASCADE, PostgreSQL refuses the drop while a view or another table's foreign key
    // depends on the column; indexes on it go with it.
    return Row(table, ColumnPresent(table, column),
               {SqlChange(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, column), memo)});
}
