#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The rows behind the selection criteria dialog: the fields a calling screen
// offers, the criteria the user adds, and the three results built from them (a
// condition text for the caller's WHERE clause, the same in readable form, and
// the tables the conditions need). No widgets, no database.

// Kind codes of a field, stored in a row's Data type cell as text.
enum TCriteriaKind { ckText = 0, ckInteger = 1, ckDate = 2, ckLookup = 3 };

struct TCriteriaField
{
    QString SQLField; // aliased column, "oh.OrderNo"
    QString Caption;
    QString Tables;   // comma-separated, may be empty
    int Kind = ckText;

    // The part after the "." of the SQL field; selects the list of a look-up field.
    QString Key() const;
    // The part before the ".", "oh" for "oh.OrderNo"; empty without an alias.
    QString Alias() const;
};

// One criterion row, a cell per member.
struct TCriterionRow
{
    QString Field;         // the caption
    QString Expression;
    QString Value;         // readable value
    QString SQLSyntax;     // the value as SQL text (used for dates)
    QString DataType;      // kind code as text
    QString Operator;      // "AND" on every row but the last
    QString Tables;
    QString FieldName;     // the SQL field
    QString ComboboxValue; // look-up keys, ", " between several

    int Kind() const { return DataType.toInt(); }
};

// What the input panel holds when the user presses Add.
struct TCriterionInput
{
    QString Text;               // text field
    int Start = 0, End = 0;     // whole number; End only for "between"
    QDate StartDate, EndDate;   // date; EndDate only for "between"
    QString LookupText, LookupKey; // look-up: the list's text and the taken key
};

class TSelectionCriteria
{
public:
    // The expressions of the expression menu, in menu order.
    static const QStringList &Expressions();

    // --- fields

    void AddCriteriaField(const QString &sqlField, const QString &caption, const QString &tables, int kind);
    const QList<TCriteriaField> &Fields() const { return FFields; }
    // Index of the field with this SQL field, -1 when none.
    int FieldIndex(const QString &sqlField) const;

    // --- rows

    const QList<TCriterionRow> &Rows() const { return FRows; }
    int RowCount() const { return int(FRows.size()); }
    // Row whose SQL field equals the given one exactly, -1 when none.
    int FindCriteriaRow(const QString &sqlField) const;
    bool CriteriaHasField(const QString &sqlField) const { return FindCriteriaRow(sqlField) >= 0; }

    // The refusal text for the criterion, empty when it may be added.
    static QString ValidateCriterion(int kind, const QString &expression, const TCriterionInput &input);
    // Adds the criterion of the field (or merges an equal-operator value into the
    // field's row). A refusal is shown as a message and changes nothing; returns
    // whether the rows changed.
    bool AddCriterion(int fieldIndex, const QString &expression, const TCriterionInput &input);

    // A hand edit of a row's Expression or Value cell. A date or look-up value is
    // refused with a message (false, row unchanged). StatusText() then holds the
    // warning for the status bar, or is empty.
    bool EditCell(int row, const QString &expression, const QString &value);
    const QString &StatusText() const { return FStatusText; }

    void DeleteRow(int row);
    void Clear();
    // "AND" on every row but the last, which has none.
    void SetJoinWords();

    // --- results

    // Rebuilds the three lists from the rows. A whole-number value that is not a
    // whole number or a list of them, or an expression outside the known ones, is
    // refused with a message naming the field; the lists then keep what they held.
    bool BuildCriteria();
    // Empties the condition and readable lists (the tables stay).
    void ClearResults();
    const QStringList &CriteriaList() const { return FCriteria; }
    const QStringList &ReadableList() const { return FReadable; }
    // Each table named by a row, once; kept for the life of the object.
    const QStringList &TablesList() const { return FTables; }
    // The lists as one text each, line breaks removed, as callers take them.
    QString CriteriaText() const { return FCriteria.join(QString()); }
    QString ReadableText() const { return FReadable.join(QString()); }

    // The pieces of a value list: split at commas outside quoted pieces; a piece in
    // single quotes loses them and its doubled quotes become single; trimmed.
    static QStringList SplitValues(const QString &value);

private:
    QList<TCriteriaField> FFields;
    QList<TCriterionRow> FRows;
    QStringList FCriteria, FReadable, FTables;
    QString FStatusText;
};
