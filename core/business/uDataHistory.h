#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TCore;
class TPgQuery;

// An ordered list of field name -> value text; duplicates are kept.
class TCFieldValues
{
public:
    void Clear() { m_entries.clear(); }
    void Add(const QString &name, const QString &value) { m_entries.append({name, value}); }
    // Sets value to the first entry of that name; leaves it unchanged when there is none.
    void GetValue(const QString &name, QString &value) const;
    QString GetName(int index) const { return m_entries.at(index).first; }
    QString GetValueAt(int index) const { return m_entries.at(index).second; }
    int Count() const { return int(m_entries.size()); }

private:
    QList<QPair<QString, QString>> m_entries;
};

// The parts of an UPDATE statement that the history needs. Texts are as written.
struct TUpdateStatement
{
    QString table;            // the target table, possibly schema-qualified
    QString alias;            // empty when none
    TCFieldValues assignments; // column name (alias removed) -> value expression
    QString from;             // the FROM list, empty when none
    QString where;            // the condition, empty when the UPDATE has none
    QString returning;        // the RETURNING list, empty when none
    QStringList setList;      // the assignments as "column = expr", alias removed
};

// Reads "Update <table> [[As] alias] Set col = expr, ... [From ...] [Where ...]";
// quotes, comments and parentheses are respected. Raises for any other statement and for
// assignments of several columns at once.
TUpdateStatement ParseUpdateStatement(const QString &sql);

// Writes the field-by-field history of UPDATEs into DATAHISTORY while the setting
// KEEP_DATA_HISTORY is on. Insert runs the caller's UPDATE itself, inside the caller's
// transaction: it locks the addressed rows in key order and reads their values, runs the
// UPDATE once (held to the rows read) and takes the stored values from the rows it wrote
// (RETURNING), then writes one row per field whose text changed, with the row's key and
// the user. NULL reads as empty. The query keeps its text. A failure is raised as
// "TCDataHistory.Insert: " and its text; the caller then rolls back its whole change,
// history included.
class TCDataHistory
{
public:
    // core: the business object whose settings and user the writer reads.
    explicit TCDataHistory(TCore *core);

    TCore *Owner() const { return FCore; }

    // KEEP_DATA_HISTORY, read on every call (inside the open transaction, on a query of
    // its own).
    bool IsEnabled(TPgQuery &query);

    // Runs the query's UPDATE (which may not have a RETURNING list) and records it; the
    // number of rows changed. The rows are those the UPDATE's own table, FROM list and
    // condition address; the key column is the table's primary key, which must be one
    // integer column. With the setting off the UPDATE just runs.
    int Insert(TPgQuery &query);
    // The same held to the one row of tableName (the UPDATE's table) whose integer
    // column keyField is keyValue.
    int Insert(TPgQuery &query, const QString &tableName, const QString &keyField, int keyValue);

    // Old and new values longer than this are cut to it (the width of the history columns).
    static constexpr int MaxValueLength = 2048;

private:
    struct TTarget;
    static TTarget Target(TPgQuery &query);
    int Write(TPgQuery &query, const TTarget &target);

    TCore *FCore;
};

// The one writer of the process, made and freed by the business object.
extern TCDataHistory *gDataHistory;
