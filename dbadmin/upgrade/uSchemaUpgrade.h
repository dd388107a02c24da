#pragma once
#include "dbadmin/upgrade/uSchemaCatalogue.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class TCore;
class TCSchemaUpgrade;
class TPgQuery;

// One change of a row: a catalogue object created from its install text, SQL of the
// row's own that converts an older shape, or programmed work. Each is followed by a commit
// point unless Commit is false, and then by its memo line (none when empty).
struct TUpgradeChange {
    QString Sql;
    bool FromCatalogue = false;
    TSchemaObjectKind Kind = TSchemaObjectKind::Table;
    QString Object; // catalogue name; "TABLE.COLUMN" for a column
    std::function<void(TCSchemaUpgrade &)> Code;
    // A catalogue object run again even when it exists, with the functions it calls
    // (a trigger that the row re-creates).
    bool Replace = false;
    bool Commit = true;
    QString Memo;
};

// One row of a step: the probe that finds the change needed, and the changes. A row whose
// table is absent is skipped (its table comes with a later row or the target pass).
struct TUpgradeRow {
    QString Table;
    std::function<bool(TCSchemaUpgrade &)> Needed;
    QList<TUpgradeChange> Changes;
};

struct TUpgradeStep {
    QList<TUpgradeRow> Rows;
};

// The step StepRows is asked for once the target pass has written the seed rows: the
// conversions that wait for rows only the seeds bring.
inline constexpr int AfterSeedsStep = 6;

// Row builders for the common shapes; memo texts are given whole ("SITES table created").
TUpgradeChange CatalogueChange(TSchemaObjectKind kind, const QString &object, const QString &memo,
                               bool commit = true);
TUpgradeChange ReplaceChange(TSchemaObjectKind kind, const QString &object, const QString &memo, bool commit = true);
TUpgradeChange SqlChange(const QString &sql, const QString &memo = {}, bool commit = true);
TUpgradeChange CodeChange(std::function<void(TCSchemaUpgrade &)> code, const QString &memo = {}, bool commit = true);
// Table absent: create it from the catalogue.
TUpgradeRow CreateTableRow(const QString &table, const QString &memo);
// Object absent: create it from the catalogue (the row skipped when owner is absent).
TUpgradeRow CreateObjectRow(TSchemaObjectKind kind, const QString &name, const QString &owner, const QString &memo);
// Column absent: add it with the type text.
TUpgradeRow AddColumnRow(const QString &table, const QString &column, const QString &type, const QString &memo);

// The schema upgrade of a site database, on the caller's query and its connection. The
// screen hands the memo and step label in through the two events; tests read them.
class TCSchemaUpgrade
{
public:
    TCSchemaUpgrade(TCore &core, TPgQuery &query, const TSchemaCatalogue &catalogue = TSchemaCatalogue::Target());

    TPgQuery &Query() const { return FQuery; }
    const TSchemaCatalogue &Catalogue() const { return FCatalogue; }

    std::function<void(const QString &)> OnLogLine;
    std::function<void(const QString &)> OnShowStep;
    // The progress of a part that counts rows (position, maximum).
    std::function<void(int, int)> OnProgress;
    // The pause after each commit, so the server is not flooded by a long run.
    int CommitPauseMs = 100;

    void LogLine(const QString &text);
    void ShowStep(const QString &text);
    // The commit point: commits an open transaction (then pauses), and with restart
    // starts a new one.
    void CommitAndRestart(bool restart);

    // Refuses (raises) when the session's role may not create objects in the schema and
    // alter its tables; reads only.
    void CheckMayChangeSchema();
    // The installer's session helpers, which the catalogue's key texts call.
    void LoadSessionHelpers();

    // The step idiom: each row probed in order, its changes run, committed and logged.
    void RunStep(const TUpgradeStep &step);
    // Every object of the catalogue that the probes find missing, in install order, each
    // committed and logged; columns of existing tables too.
    void RunTargetPass();
    // Every function of the catalogue whose body on the server is not the catalogue's is
    // created again from its text (each committed and logged); equal ones are left alone.
    void RefreshFunctions();
    // Columns the files declare NOT NULL or with a default that an older database holds
    // without: the default set, NOT NULL set where no row holds NULL.
    void AlignColumns();
    // The installer's seed statements, each writing only the rows that are missing, each
    // committed; writes no memo line. With grants, only those that give an access level
    // its rights (they wait for the rights catalogue); without, all others.
    void RunSeedPass(bool grants);
    // The installer's sequence moves, after the last seed write: no sequence stays below
    // a key the seeds or the steps wrote.
    void RunSequenceSyncs();
    // The catalogue object, after what it needs that is missing; memo as given. False
    // when it exists already.
    bool CreateFromCatalogue(TSchemaObjectKind kind, const QString &name, const QString &memo);
    // Runs the object's text (and those of the functions it calls) whether or not it exists.
    void ReplaceFromCatalogue(TSchemaObjectKind kind, const QString &name);
    // The user the run works for (seed rows' CREATEUID).
    int UserID() const;
    // Whether the server has the object.
    bool Exists(const TSchemaObject &object);

    // The column-order check over the eleven central tables, in a transaction of its own.
    void ValidateFieldOrder();

    // The whole run: the rights check, the five structure steps, the target pass, the
    // stored functions, the column order and the rights catalogue, then the closing lines.
    // A failure rolls back what was not committed and is raised.
    void Run();

    // The parts of the run (the steps, the stored-function check and the rights
    // synchronisation by default). Each may be replaced (tests).
    std::function<TUpgradeStep(int step)> StepRows;
    std::function<void(TCSchemaUpgrade &)> UpdateStoredProcedures;
    std::function<void(TCSchemaUpgrade &)> UpdateSecurityFunctions;
    // Whether the closing target pass runs after step 5.
    bool RunTarget = true;

    // "nn:ss.zzz", or "hh:nn:ss.zzz" from an hour on.
    static QString FormatRunDuration(qint64 ms);

private:
    bool CreateObject(const TSchemaObject &object, const QString &memo, QSet<QString> &busy);
    // The keys (SchemaObjectKey) of every object the server has in the schema.
    QSet<QString> ExistingObjects();
    void RunChange(const TUpgradeChange &change);
    QString TargetMemo(const TSchemaObject &object) const;

    // Runs a catalogue text, with the session helpers it calls loaded first.
    void RunCatalogueText(const QString &text);

    TCore &FCore;
    TPgQuery &FQuery;
    const TSchemaCatalogue &FCatalogue;
    bool FHelpersLoaded = false;
};

// Whether the statement returns a row; the query is left closed.
bool StatementHasRows(TPgQuery &query, const QString &sql);

// The tables and column lists of the column-order check.
const QList<std::pair<QString, QStringList>> &FieldOrderLists();
