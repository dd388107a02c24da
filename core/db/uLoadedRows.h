#pragma once
#include "core/db/uDatabasePG.h"

#include <QList>
#include <QString>

#include <utility>

// The sentence of a save refused because the row changed after the window read it.
extern const QString RecordChangedText;

// What a window showed of a row, or of a list of rows, kept so that its save can compare
// it with the database under the save's lock: the second of two overlapping saves is
// refused instead of writing over the first. Columns are known by table and column
// number, so a grid's aliases do not matter; expressions are not kept.
class TLoadedRows
{
public:
    // Nothing kept: a save of a new row, which checks nothing.
    TLoadedRows() = default;
    // The dataset's current record (a grid's row, an editor's own read); nothing kept
    // when the dataset has no record.
    static TLoadedRows Current(TPgQuery &dataSet);
    // Every row of the dataset, for a list that is saved as a whole; the position and
    // the scroll handlers stay as they were.
    static TLoadedRows All(TPgQuery &dataSet);

    bool Kept() const { return FKept; }

private:
    friend void CheckUnchanged(TPgQuery &, const TLoadedRows &, const QString &, const TSqlParams &, const QString &);
    struct TValue {
        bool Null = true;
        QString Text;
        bool operator==(const TValue &) const = default;
    };
    using TRow = QList<TValue>;
    void TakeFields(TPgQuery &dataSet);
    TRow RowOf(TPgQuery &dataSet) const;

    bool FKept = false;
    bool FSingle = false;
    // The fields that are plain table columns: table and column number, upper-case name.
    QList<std::pair<quint64, QString>> FFields;
    QList<int> FFieldIndexes;
    QList<TRow> FRows;
};

// Runs sql, a select of the row (or the list) that locks it, in the save's transaction,
// and raises text when it differs from what was loaded in a column both show: another
// value, or for a list other rows. A single row that is gone passes, for the save's own
// "no longer exists". Nothing kept passes.
void CheckUnchanged(TPgQuery &query, const TLoadedRows &loaded, const QString &sql, const TSqlParams &params = {},
                    const QString &text = RecordChangedText);
