/*
 * Collects selection criteria as rows and turns them into SQL conditions, a readable version and a
 * list of tables. AddCriterion checks the input, then either merges the value into an existing row
 * of the field or appends a row; EditCell and DeleteRow change rows afterwards. BuildCriteria
 * reads the rows and fills the result lists, so it has to run again after a change before the
 * results reflect it. Each row carries its value in several forms, and the kind decides which one
 * becomes SQL: the readable value for text and numbers, the SQL text for dates, the keys for
 * look-ups.
 */
#include "core/grid/uSelectionCriteria.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/util/uStrings.h"

#include <QRegularExpression>

namespace {

// The names compared through Is are lower case because Norm lowers the other side before
// comparing.
const QString Equals = QStringLiteral("equals");
const QString NotEquals = QStringLiteral("not equals");
const QString Between = QStringLiteral("between");
const QString Like = QStringLiteral("like");
// Stored in a row once it holds several values. The blanks do no harm, since Norm trims them for
// comparisons.
const QString MergedIn = QStringLiteral(" IN ");
const QString MergedNotIn = QStringLiteral(" NOT IN ");
// Look-up keys of this field are quoted as text even when they consist of digits.
const QString DepartmentKey = QStringLiteral("DepartmentNo");
// Dates are shown to the user in this form and written to SQL in the year-first form below.
const QString DmyForm = QStringLiteral("dd/MM/yyyy");
const QString YmdForm = QStringLiteral("yyyy-MM-dd");

// Expressions are compared without the blanks of " IN " and without regard to
// case, since a hand edit may type them either way.
QString Norm(const QString &expression)
{
    return expression.trimmed().toLower();
}

bool Is(const QString &expression, const QString &which)
{
    // Only the expression is normalised, so the second argument must already be trimmed and lower
    // case.
    return Norm(expression) == which;
}

bool IsEqualsLike(const QString &expression)
{
    // True for a row that can take one more equals value: a plain one, or one already merged into
    // a list.
    const QString e = Norm(expression);
    return e == Equals || e == QStringLiteral("in");
}

bool IsNotEqualsLike(const QString &expression)
{
    const QString e = Norm(expression);
    return e == NotEquals || e == QStringLiteral("not in");
}

// A row whose value is a list: merged by Add, or turned into one by a hand edit.
bool IsListExpression(const QString &expression)
{
    const QString e = Norm(expression);
    return e == QStringLiteral("in") || e == QStringLiteral("not in");
}

bool IsKnownExpression(const QString &expression)
{
    const QString e = Norm(expression);
    // IN and NOT IN are accepted although the menu does not offer them, because merging and hand
    // edits produce them.
    return TSelectionCriteria::Expressions().contains(e) || e == QStringLiteral("in") || e == QStringLiteral("not in");
}

// The SQL operator: "<>" for not equals, "=" for equals, the rest as written.
QString SqlOperator(const QString &expression)
{
    if (Is(expression, NotEquals))
        return QStringLiteral("<>");
    if (Is(expression, Equals))
        return QStringLiteral("=");
    return expression;
}

QString Quoted(const QString &text)
{
    // For message texts only: quotes inside the text are not doubled. Values meant for SQL go
    // through QuotedStr.
    return QStringLiteral("'") + text + QStringLiteral("'");
}

// The two sides of "x and y", trimmed; empty unless there are exactly two.
QStringList BetweenSides(const QString &value)
{
    // The word boundaries keep a value such as "brand" whole. "5 and 10" gives "5" and "10", while
    // "1 and 2 and 3" gives three sides and so an empty result.
    static const QRegularExpression andWord(QStringLiteral("\\band\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList sides = value.split(andWord);
    if (sides.size() != 2)
        return {};
    for (QString &s : sides)
        s = s.trimmed();
    return sides;
}

QString NumberList(const QStringList &pieces, bool &ok)
{
    QStringList numbers;
    // An empty list is a failure too, which is how a value that BetweenSides could not split gets
    // refused. One bad piece discards the whole list.
    ok = !pieces.isEmpty();
    for (const QString &p : pieces) {
        if (!IsInteger(p)) {
            ok = false;
            return {};
        }
        numbers << SqlNumber(p);
    }
    return numbers.join(QStringLiteral(", "));
}

} // namespace

QString TCriteriaField::Key() const
{
    // Cuts at the first dot: "oh.OrderNo" gives "OrderNo", and a name without a dot is returned
    // whole.
    const int dot = SQLField.indexOf(u'.');
    return dot < 0 ? SQLField : SQLField.mid(dot + 1);
}

QString TCriteriaField::Alias() const
{
    const int dot = SQLField.indexOf(u'.');
    return dot < 0 ? QString() : SQLField.left(dot);
}

const QStringList &TSelectionCriteria::Expressions()
{
    static const QStringList list{Equals, NotEquals, Between, Like, QStringLiteral(">"), QStringLiteral(">="),
                                  QStringLiteral("<"), QStringLiteral("<=")};
    return list;
}

void TSelectionCriteria::AddCriteriaField(const QString &sqlField, const QString &caption, const QString &tables,
                                          int kind)
{
    FFields.append({sqlField, caption, tables, kind});
}

int TSelectionCriteria::FieldIndex(const QString &sqlField) const
{
    for (int i = 0; i < FFields.size(); ++i)
        if (FFields[i].SQLField == sqlField)
            return i;
    return -1;
}

int TSelectionCriteria::FindCriteriaRow(const QString &sqlField) const
{
    for (int i = 0; i < FRows.size(); ++i)
        if (FRows[i].FieldName == sqlField)
            return i;
    return -1;
}

QString TSelectionCriteria::ValidateCriterion(int kind, const QString &expression, const TCriterionInput &input)
{
    // Only "between" has restrictions. Its bounds must be in ascending order and differ, so a
    // range of one value has to be entered as equals.
    if (!Is(expression, Between))
        return {};
    switch (kind) {
    case ckText:
    case ckLookup:
        return QStringLiteral("Cannot use 'between' with a string or combobox value");
    case ckInteger:
        if (input.Start > input.End)
            return QStringLiteral("Start value cannot be greater than the end value");
        if (input.Start == input.End)
            return QStringLiteral("Start and end value is the same");
        break;
    case ckDate:
        if (input.StartDate > input.EndDate)
            return QStringLiteral("Start date cannot be greater than the end date");
        if (input.StartDate == input.EndDate)
            return QStringLiteral("Start and end date is the same");
        break;
    }
    return {};
}

bool TSelectionCriteria::AddCriterion(int fieldIndex, const QString &expression, const TCriterionInput &input)
{
    if (fieldIndex < 0 || fieldIndex >= FFields.size()) {
        ShowInformation(QStringLiteral("Select a field first!"));
        return false;
    }
    const TCriteriaField &field = FFields[fieldIndex];
    const QString refusal = ValidateCriterion(field.Kind, expression, input);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return false;
    }

    const bool between = Is(expression, Between);
    QString value, sqlValue, key;
    switch (field.Kind) {
    case ckInteger:
        // For 5 to 10 with "between" both texts become "5 and 10", the form BetweenSides takes
        // apart again in BuildCriteria.
        value = QString::number(input.Start);
        if (between)
            value += QStringLiteral(" and ") + QString::number(input.End);
        sqlValue = value;
        break;
    case ckDate:
        // 1 February 2024 is shown as 01/02/2024 and kept for SQL as '2024-02-01'. BuildCriteria
        // uses the second text and does not parse the first.
        value = input.StartDate.toString(DmyForm);
        sqlValue = QuotedStr(input.StartDate.toString(YmdForm));
        if (between) {
            value += QStringLiteral(" and ") + input.EndDate.toString(DmyForm);
            sqlValue += QStringLiteral(" and ") + QuotedStr(input.EndDate.toString(YmdForm));
        }
        break;
    case ckLookup:
        value = input.LookupText;
        key = input.LookupKey;
        // BuildCriteria makes the SQL of a look-up from ComboboxValue, so this text is only stored
        // in the row.
        sqlValue = field.Key() == DepartmentKey ? QuotedStr(key) : key;
        break;
    default:
        value = input.Text;
        sqlValue = QuotedStr(input.Text);
        break;
    }
    // A list entry without a key (such as "[all]") selects nothing to filter by.
    if (value.trimmed().isEmpty() || (field.Kind == ckLookup && key.trimmed().isEmpty())) {
        ShowError(QStringLiteral("Value is empty!"));
        return false;
    }

    const int existing = FindCriteriaRow(field.SQLField);
    // A date field gets one row, whatever its operator; a range has to be entered as a single
    // "between".
    if (existing >= 0 && field.Kind == ckDate) {
        ShowError(Quoted(field.Caption) + QStringLiteral(" is already added!"));
        return false;
    }

    // Another value for an equals (not equals) row joins it as a list; a row with any
    // other operator keeps its meaning and the new criterion gets a row of its own.
    if (existing >= 0) {
        TCriterionRow &row = FRows[existing];
        // Compares the new operator with that of the field's first row. Equals joins "equals" or
        // IN, not equals joins "not equals" or NOT IN; any other pair falls through to a new row.
        const bool joinEquals = Is(expression, Equals) && IsEqualsLike(row.Expression);
        const bool joinNotEquals = Is(expression, NotEquals) && IsNotEqualsLike(row.Expression);
        if (joinEquals || joinNotEquals) {
            // A single typed value is one piece, commas and quotes included.
            QStringList pieces = IsListExpression(row.Expression) ? SplitValues(row.Value)
                                                                  : QStringList{row.Value.trimmed()};
            // The comparison is exact, including case, and runs before anything is changed, so a
            // refused duplicate leaves the row as it was.
            for (const QString &p : pieces)
                if (p == value.trimmed()) {
                    ShowError(Quoted(field.Caption) + QStringLiteral(" with value ") + Quoted(value)
                              + QStringLiteral(" is already added!"));
                    return false;
                }
            pieces << value.trimmed();
            QStringList quoted;
            // Each piece is quoted again so that SplitValues can later separate them even when one
            // contains a comma.
            for (const QString &p : pieces)
                quoted << QuotedStr(p);
            row.Value = quoted.join(QStringLiteral(", "));
            row.Expression = joinEquals ? MergedIn : MergedNotIn;
            // The keys grow in the same order as the readable values. SQLSyntax is left alone: it
            // matters for dates only, and those never get this far.
            if (field.Kind == ckLookup)
                row.ComboboxValue += QStringLiteral(", ") + key;
            return true;
        }
    }

    TCriterionRow row;
    row.Field = field.Caption;
    // Provisional: SetJoinWords below clears it on this row, now the last, and gives the former
    // last row its "AND".
    row.Operator = QStringLiteral("AND");
    row.Expression = expression;
    row.Value = value;
    row.SQLSyntax = sqlValue;
    row.DataType = QString::number(field.Kind);
    row.Tables = field.Tables;
    row.FieldName = field.SQLField;
    if (field.Kind == ckLookup)
        row.ComboboxValue = key;
    FRows.append(row);
    SetJoinWords();
    return true;
}

bool TSelectionCriteria::EditCell(int rowIndex, const QString &expression, const QString &value)
{
    // Cleared before any check, so a warning from an earlier edit does not survive, even when this
    // one is refused.
    FStatusText.clear();
    if (rowIndex < 0 || rowIndex >= FRows.size())
        return false;
    TCriterionRow &row = FRows[rowIndex];
    const int kind = row.Kind();
    // The SQL of these kinds comes from SQLSyntax or ComboboxValue, so an edited Value would no
    // longer match the condition. Their expression may still change.
    if (value != row.Value && (kind == ckDate || kind == ckLookup)) {
        ShowError(QStringLiteral("Can't edit a combobox or a date value"));
        return false;
    }
    row.Expression = expression;
    row.Value = value;
    // Typing A, B into an equals row makes it IN, and BuildCriteria then splits it into two
    // values; left as equals it would be one value containing a comma. Dates are exempt.
    if (kind != ckDate && (value.contains(QStringLiteral("and")) || value.contains(u','))) {
        if (Is(expression, Equals))
            row.Expression = QStringLiteral("IN");
        else if (Is(expression, NotEquals))
            row.Expression = QStringLiteral("NOT IN");
    }
    // Only a warning: the edit is kept and the result is still true.
    if (Is(row.Expression, Between) && (kind == ckText || kind == ckLookup))
        FStatusText = QStringLiteral("Cannot use 'between' with a string or combobox value");
    return true;
}

void TSelectionCriteria::DeleteRow(int row)
{
    if (row < 0 || row >= FRows.size())
        return;
    FRows.removeAt(row);
    // Removing the last row leaves its predecessor with an "AND" that nothing follows, so the
    // words are set anew.
    SetJoinWords();
}

void TSelectionCriteria::Clear()
{
    FRows.clear();
}

void TSelectionCriteria::SetJoinWords()
{
    for (int i = 0; i < FRows.size(); ++i)
        FRows[i].Operator = i == FRows.size() - 1 ? QString() : QStringLiteral("AND");
}

void TSelectionCriteria::ClearResults()
{
    FCriteria.clear();
    FReadable.clear();
}

bool TSelectionCriteria::BuildCriteria()
{
    // Results are gathered in local lists and stored only after the last row, so a refusal halfway
    // leaves the previous results intact. The tables start from those already known and only grow.
    QStringList criteria, readable, tables = FTables;
    for (const TCriterionRow &row : FRows) {
        // Empty on the last row, so the joined text does not end in "AND".
        const QString &j = row.Operator;
        const QString &f = row.FieldName;
        for (const QString &t : row.Tables.split(u',')) {
            const QString table = t.trimmed();
            if (!table.isEmpty() && !tables.contains(table))
                tables << table;
        }

        // The operator goes into the condition text unquoted, so an unknown one has to stop the
        // build before it gets there.
        if (!IsKnownExpression(row.Expression)) {
            ShowError(QStringLiteral("The expression of ") + Quoted(row.Field) + QStringLiteral(" is not one of ")
                      + TSelectionCriteria::Expressions().join(QStringLiteral(", ")) + QStringLiteral(", IN, NOT IN: ")
                      + Quoted(row.Expression));
            return false;
        }
        const bool between = Is(row.Expression, Between);
        const QString o = SqlOperator(row.Expression);

        QString v;
        switch (row.Kind()) {
        case ckInteger: {
            bool ok = false;
            if (between) {
                const QStringList sides = BetweenSides(StripQuotes(row.Value));
                // NumberList joins with commas: "5 and 10" becomes "5, 10" and then "5 and 10"
                // again, now made of checked numbers.
                v = NumberList(sides, ok).replace(QStringLiteral(", "), QStringLiteral(" and "));
                ok = ok && sides.size() == 2;
            } else {
                v = NumberList(SplitValues(row.Value), ok);
            }
            if (!ok) {
                ShowError(Quoted(row.Field)
                          + (between ? QStringLiteral(" needs two whole numbers joined by \"and\": ")
                                     : QStringLiteral(" needs a whole number, or whole numbers separated by commas: "))
                          + row.Value);
                return false;
            }
            break;
        }
        case ckDate:
            // Taken from the stored SQL text, whose dates are already quoted and year-first.
            if (between)
                v = BetweenSides(row.SQLSyntax).join(QStringLiteral(" and "));
            else
                v = row.SQLSyntax;
            break;
        case ckLookup: {
            // A temporary field is built only to reuse Key(), so the alias before the dot does not
            // affect the comparison.
            const bool department = TCriteriaField{f, {}, {}, ckLookup}.Key() == DepartmentKey;
            QStringList keys;
            for (const QString &k : row.ComboboxValue.split(u',')) {
                const QString key = k.trimmed();
                // Key 7 stays a bare number for an ordinary look-up but becomes '7' for the
                // department field; keys that are not whole numbers are quoted in both cases.
                keys << (!department && IsInteger(key) ? SqlNumber(key) : QuotedStr(key));
            }
            v = keys.join(department ? QStringLiteral(",") : QStringLiteral(", "));
            break;
        }
        default: {
            if (!IsListExpression(row.Expression)) {
                // A typed value is one value, quoted once, as typed.
                v = QuotedStr(row.Value.trimmed());
                break;
            }
            // With IN, the value A, B becomes 'A', 'B'; with equals, the branch above makes it 'A,
            // B'.
            QStringList quoted;
            for (const QString &p : SplitValues(row.Value))
                quoted << QuotedStr(p);
            v = quoted.join(QStringLiteral(", "));
            break;
        }
        }

        // Handled apart because SQL does not accept parentheses around "x and y" after "between",
        // while the form below puts them around every value.
        if (between) {
            readable << QStringLiteral("(") + row.Field + u' ' + row.Expression + u' ' + row.Value
                            + QStringLiteral(") ") + j + u' ';
            criteria << QStringLiteral("(") + f + u' ' + o + u' ' + v + QStringLiteral(") ") + j + u' ';
            continue;
        }
        // One form serves single values and lists alike, such as (Order no equals (5)) or (Order
        // no IN (5, 7)).
        readable << QStringLiteral("(") + row.Field + u' ' + row.Expression + QStringLiteral(" (") + row.Value
                        + QStringLiteral(")) ") + j + u' ';
        // A column that also stores a time would equal the bare date only at midnight. For
        // '2024-02-28' the condition becomes >= '2024-02-28' and < '2024-02-29'. The pair needs no
        // outer parentheses, since rows are joined by "AND" alone.
        if (row.Kind() == ckDate && o == QStringLiteral("=")) {
            // The whole day: from its midnight up to the next day's.
            const QDate day = QDate::fromString(StripQuotes(v).trimmed(), YmdForm);
            criteria << QStringLiteral("(") + f + QStringLiteral(" >= ") + v + QStringLiteral(") and (") + f
                            + QStringLiteral(" < ") + QuotedStr(day.addDays(1).toString(YmdForm))
                            + QStringLiteral(") ") + j + u' ';
        } else {
            criteria << QStringLiteral("(") + f + u' ' + o + QStringLiteral(" (") + v + QStringLiteral(")) ") + j
                            + u' ';
        }
    }
    FCriteria = criteria;
    FReadable = readable;
    FTables = tables;
    return true;
}

QStringList TSelectionCriteria::SplitValues(const QString &value)
{
    QStringList pieces;
    int i = 0;
    const int n = int(value.size());
    // Each pass reads one piece, so the result has at least one: an empty value gives one empty
    // piece, and "a," gives "a" and an empty one.
    while (true) {
        // Blanks are skipped first so that a quote after ", " is still seen as the start of a
        // quoted piece.
        while (i < n && value[i].isSpace())
            ++i;
        QString piece;
        if (i < n && value[i] == u'\'') {
            // A quoted piece: up to the quote that is not doubled.
            ++i;
            // 'O''Brien, J', x gives O'Brien, J and x: the doubled quote becomes one and the comma
            // inside the quotes does not split. Without a closing quote the piece runs to the end
            // of the value.
            while (i < n) {
                if (value[i] == u'\'') {
                    if (i + 1 < n && value[i + 1] == u'\'') {
                        piece += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                piece += value[i++];
            }
        }
        // Anything else up to the next comma belongs to the piece as typed.
        while (i < n && value[i] != u',')
            piece += value[i++];
        // Trimming comes after the quotes are gone, so blanks just inside them are lost as well.
        pieces << piece.trimmed();
        if (i >= n)
            break;
        ++i; // the comma
    }
    return pieces;
}
