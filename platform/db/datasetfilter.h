#pragma once
#include "platform/db/pgquery.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// One record's values as a filter reads them; columns are those Bind resolved.
class TFilterRecord
{
public:
    virtual ~TFilterRecord() = default;
    virtual bool IsNull(int column) const = 0;
    // The text the field shows.
    virtual QString AsString(int column) const = 0;
    virtual qint64 AsLargeInt(int column) const = 0;
    virtual double AsFloat(int column) const = 0;
    virtual QDateTime AsDateTime(int column) const = 0;
};

// A dataset's in-memory filter, in the form the grid filter dialog writes:
//
//     ([QTY] > 5) OR
//     ([DESCR] like '%blue%')
//
// A condition is "[FIELD] op value", op one of = <> > >= < <= like, optionally in
// parentheses; conditions join with AND and OR (AND first; keywords in any case; line
// breaks count as blanks). A value is a text in single quotes (a quote inside is doubled)
// or a bare word up to the next blank or bracket. Integer and floating-point fields compare
// as numbers, date and time fields as date-times ("dd/mm/yyyy[ hh:nn[:ss]]" or
// "yyyy-mm-dd[ hh:nn[:ss[.fff]]]"); every other field compares the text it shows, case
// sensitively, a NULL reading as empty. A NULL number or date-time meets no comparison.
// like matches the field's text as a whole, "%" standing for any run of characters.
// The text is never turned into SQL.
class TDataSetFilter
{
public:
    // Brackets nest at most this deep; chains of AND and OR may be of any length.
    static constexpr int MaxNesting = 100;

    // Raises Exception for a text that is not of that form, or nested too deep.
    explicit TDataSetFilter(const QString &text);
    ~TDataSetFilter();
    TDataSetFilter(const TDataSetFilter &) = delete;
    TDataSetFilter &operator=(const TDataSetFilter &) = delete;

    // Resolves the field names (columnOf gives -1 for an unknown one) and reads each
    // value for its field's type. Raises "Field 'NAME' not found" or
    // "'VALUE' is not a valid value for field 'NAME'".
    void Bind(const std::function<int(const QString &name)> &columnOf,
              const std::function<TFieldType(int column)> &typeOf);
    // After Bind.
    bool Matches(const TFilterRecord &record) const;

    struct Node;
    struct Condition;

private:
    bool Eval(int node, const TFilterRecord &record) const;

    std::vector<Condition> m_conditions;
    std::vector<Node> m_nodes;
    int m_root = -1;
};

// Whether the text is a number as a filter compares numbers ("12", "-3.5", "1e3").
bool IsFilterNumber(const QString &text);
// "[NAME]" for a filter condition ("]" inside doubled).
QString FilterFieldName(const QString &name);
// A text value for a filter condition: in single quotes, quotes inside doubled.
QString FilterQuotedText(const QString &text);
// The joined filter text as lines: each line but the last ends with its " AND" or " OR".
// Words inside quoted values and bracketed names do not split.
QStringList SplitFilterLines(const QString &text);
