#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The target schema as install.sql builds it, read from the schema files: each statement
// that creates something, indexed by the name of what it creates. The upgrade creates
// objects only from these texts, so install and upgrade cannot drift apart.

// A block is a DO statement that makes objects it names only at run time (in a loop, by
// EXECUTE); like every installer statement it can run again without changing anything.
enum class TSchemaObjectKind { Extension, Sequence, Table, Column, Constraint, Index, Function, Trigger, View, Block };

struct TSchemaObject {
    TSchemaObjectKind Kind = TSchemaObjectKind::Table;
    QString Name;  // upper case: the table, sequence, index, ... itself; the column for a column
    QString Table; // upper case: the table a column, constraint, index or trigger belongs to
    QString Text;  // the statement that creates it, as the installer runs it
    QString File;  // where it comes from, "site/stock.sql"
    // Columns and constraints written inside CREATE TABLE come with their table: creating
    // the table makes them, and their Text only adds them to a table that lacks them.
    bool WithTable = false;
    bool PrimaryKey = false;
    bool ForeignKey = false;
    // Upper-case names of sequences and functions the text uses (nextval, EXECUTE FUNCTION,
    // the sequences a fill trigger draws from), and the tables a foreign key refers to.
    QStringList Sequences;
    QStringList Functions;
    QStringList References;
    int Order = 0; // position in install order
};

class TSchemaCatalogue
{
public:
    // The catalogue of the schema compiled into the client, starting at install.sql.
    static const TSchemaCatalogue &Target();
    // A catalogue of other files (path to text), starting at root; for tests.
    static TSchemaCatalogue FromFiles(const QHash<QString, QString> &files, const QString &root);

    // Every object in install order.
    const QList<TSchemaObject> &Objects() const { return FObjects; }
    // nullptr when the files create no such object; a column is named "TABLE.COLUMN".
    const TSchemaObject *Find(TSchemaObjectKind kind, const QString &name) const;
    // The indexes, triggers and constraints written for a table, in install order.
    QList<const TSchemaObject *> ObjectsOfTable(const QString &table) const;
    // The installer's statements that write seed rows, in install order; each writes only
    // what is missing, so they can run again.
    const QStringList &Seeds() const { return FSeeds; }
    // The installer's statements that move sequences past the keys the seeds wrote, in
    // install order; the upgrade runs them after its last seed write.
    const QStringList &SequenceSyncs() const { return FSequenceSyncs; }
    // Statements the installer's own session needs first (its pg_temp helpers).
    const QStringList &SessionHelpers() const { return FHelpers; }
    // The files read, in the order install.sql runs them.
    const QStringList &Files() const { return FFiles; }

private:
    void ReadFile(const QHash<QString, QString> &files, const QString &path, int depth);
    void AddStatement(const QString &file, const QString &text);
    void Add(TSchemaObject object);

    QList<TSchemaObject> FObjects;
    QHash<QString, int> FIndex; // kind and name to position
    QStringList FHelpers;
    QStringList FSeeds;
    QStringList FSequenceSyncs;
    QStringList FFiles;
};

QString SchemaObjectKey(TSchemaObjectKind kind, const QString &name);
// The key of the object itself (a column's name is "TABLE.COLUMN").
QString SchemaObjectKey(const TSchemaObject &object);
