#pragma once
#include "core/db/uDatabasePG.h"

#include <QList>
#include <QString>

#include <utility>

// The sentence of a save refused because the row changed after the window read it.
extern const QString RecordChangedText;
// The sentence of a save refused because the row it edits was deleted after the window
// read it; a save with its own "... no longer exists." passes that instead.
extern const QString RecordGoneText;

// The column under which a window reads the version of each row it may save, and under
// which a save's locking select reads it again: "ROW_VERSION".
extern const QString RowVersionField;

// The version of a row of table (under alias in the statement), to be selected as
// ROW_VERSION, for example "Select a.*, " + RowVersionColumn("AREAS", "a") + " From AREAS a".
// It is PostgreSQL's row version, xmin, which changes with every update of the row, so
// every column is covered, those a window reads through an expression included.
// A table that the warehouse's own work updates many times a day (a stamp or a counter
// kept by a trigger or by the stock routines) would refuse office saves over changes
// nobody saw: for such a table the version is a digest of the columns office saves write
// and windows show, listed once in uLoadedRows.cpp (today: BINS, HUHEADER, ORDERHEADER,
// SHIPMENTS, SYSUSERS).
QString RowVersionSQL(const QString &table, const QString &alias = {});
// RowVersionSQL(table, alias) + " as ROW_VERSION".
QString RowVersionColumn(const QString &table, const QString &alias = {});

// What a window showed of a row, or of a list of rows, kept so that its save can compare
// it with the database under the save's lock: the second of two overlapping saves is
// refused instead of writing over the first, and a save of a row deleted since is refused
// instead of writing nothing.
// A window reads the row's version (ROW_VERSION, see RowVersionColumn) with each row; only
// that is kept and compared. A window that reads no version has its plain table columns
// kept and compared (a column read through an expression is then not covered): every
// window of a save should read the version.
class TLoadedRows
{
public:
    // Nothing kept: a save of a new row, which checks nothing.
    TLoadedRows() = default;
    // The dataset's current record (a grid's row, an editor's own read); nothing kept
    // when the dataset has no record. versionField names the version column when the
    // dataset carries the versions of two tables.
    static TLoadedRows Current(TPgQuery &dataSet, const QString &versionField = RowVersionField);
    // Every row of the dataset, for a list that is saved as a whole; the position and
    // the scroll handlers stay as they were.
    static TLoadedRows All(TPgQuery &dataSet, const QString &versionField = RowVersionField);
    // One row of the given version, for a window that keeps what it read in its own
    // records (a settings form keeps each key's version).
    static TLoadedRows OfVersion(const QString &version);

    bool Kept() const { return FKept; }
    // Whether versions were read (else columns are compared).
    bool Versioned() const { return FVersioned; }
    // The version of the single row kept, empty otherwise.
    QString Version() const;

private:
    friend void CheckUnchanged(TPgQuery &, const TLoadedRows &, const QString &, const TSqlParams &, const QString &,
                               const QString &);
    struct TValue {
        bool Null = true;
        QString Text;
        bool operator==(const TValue &) const = default;
    };
    using TRow = QList<TValue>;
    void TakeFields(TPgQuery &dataSet, const QString &versionField);
    TRow RowOf(TPgQuery &dataSet) const;

    bool FKept = false;
    bool FSingle = false;
    bool FVersioned = false;
    // Without versions, the fields that are plain table columns: table and column number,
    // upper-case name.
    QList<std::pair<quint64, QString>> FFields;
    QList<int> FFieldIndexes;
    QList<TRow> FRows;
};

// Runs sql, a select of the row (or of the list) that locks it, in the save's transaction,
// and raises text when it differs from what was loaded: for a single row another version,
// for a list other rows (count or versions). A single row that is gone raises goneText.
// The select reads ROW_VERSION (RowVersionColumn of the same table) where the window did.
// Nothing kept passes.
// A list saved as delete-then-insert is checked after its parent: first the parent's row
// (its lock keeps a second save out), then the list's rows.
void CheckUnchanged(TPgQuery &query, const TLoadedRows &loaded, const QString &sql, const TSqlParams &params = {},
                    const QString &text = RecordChangedText, const QString &goneText = RecordGoneText);

// After a compare-and-set, an update of one row whose condition holds the value the window
// showed ("... where ID = :ID and COL = :SHOWN"), run just before in query: when it wrote
// no row, raises RecordChangedText if existsSQL (a select of the row by its key) still
// finds it, else goneText.
void CheckSetOne(TPgQuery &query, const QString &existsSQL, const TSqlParams &params,
                 const QString &goneText = RecordGoneText);
