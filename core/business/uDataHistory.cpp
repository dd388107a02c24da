/*
 * Runs an UPDATE and records in DATAHISTORY what it changed, field by field. The statement text is
 * first mapped character by character, so that searches and splits pass over literals, comments
 * and parentheses, and is then cut into its clauses. From the clauses come a locking SELECT for
 * the old values and a rewritten UPDATE whose RETURNING list gives the new ones; the two results
 * are matched by key value. The caller's query runs the rewritten text and then gets its own text
 * back, while a second query on the same connection does the other work.
 */
#include "core/business/uDataHistory.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"

#include <QHash>
#include <QRegularExpression>

#include <memory>

TCDataHistory *gDataHistory = nullptr;

namespace {

const QString kPrefix = QStringLiteral("TCDataHistory.Insert: ");
// Parameters of the writer's own statements; the UPDATE's parameters keep their names.
const QString kKeyParam = QStringLiteral("DH__KEY");
const QString kKeysParam = QStringLiteral("DH__KEYS");

// The dollar sign counts as part of a name, as in PostgreSQL, so FindKeyword does not see a SET in
// x$set.
bool IsIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Per character of an SQL text: whether it is code (not inside a literal, a quoted name or
// a comment) and how deep inside parentheses it stands.
struct TSqlMap
{
    QList<bool> code;
    QList<int> depth;
};

// Walks the text once and jumps over a literal, quoted name or comment as a whole; its characters
// keep code = false and get the depth of the place they stand in. An unclosed one runs to the end
// of the text, so nothing after it is taken for code.
TSqlMap MapSql(const QString &s)
{
    const qsizetype n = s.size();
    TSqlMap m;
    m.code.fill(false, n);
    m.depth.fill(0, n);
    int depth = 0;
    qsizetype i = 0;
    auto mark = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            m.depth[k] = depth;
    };
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        const qsizetype start = i;
        if (c == u'\'' || c == u'"') {
            // A backslash escapes only in E'...' literals, and the E must stand alone. In
            // nameE'...' it is the tail of a word, and a backslash is then an ordinary character.
            const bool escapes = c == u'\'' && i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e')
                                 && (i < 2 || !m.code[i - 2] || !IsIdentChar(s[i - 2]));
            ++i;
            while (i < n) {
                if (escapes && s[i] == u'\\') {
                    i += 2;
                    continue;
                }
                if (s[i] == c) {
                    // A doubled quote stands for one quote character and keeps the literal open,
                    // as in 'it''s'.
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            mark(start, i);
            continue;
        }
        if (c == u'-' && next == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
            mark(start, i);
            continue;
        }
        if (c == u'/' && next == u'*') {
            // PostgreSQL nests block comments, so the opening marks are counted. With a second
            // comment opened inside the first, the first closing mark brings the count from 2 to 1
            // and the text after it is still comment.
            int nested = 0;
            while (i < n) {
                if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
                    ++nested;
                    i += 2;
                } else if (s[i] == u'*' && i + 1 < n && s[i + 1] == u'/') {
                    i += 2;
                    if (--nested == 0)
                        break;
                } else {
                    ++i;
                }
            }
            mark(start, i);
            continue;
        }
        // Dollar-quoted text such as $$...$$ or $fn$...$fn$ ends at the same tag. A tag cannot
        // begin with a digit, so $1 stays code, and a dollar sign right after a name character
        // belongs to that name. Without a closing tag the rest of the text is skipped.
        if (c == u'$' && (i == 0 || !IsIdentChar(s[i - 1]))) {
            qsizetype j = i + 1;
            while (j < n && IsIdentChar(s[j]) && s[j] != u'$' && !(j == i + 1 && s[j].isDigit()))
                ++j;
            if (j < n && s[j] == u'$') {
                const QString tag = s.mid(i, j - i + 1);
                const qsizetype close = s.indexOf(tag, j + 1);
                i = close < 0 ? n : close + tag.size();
                mark(start, i);
                continue;
            }
        }
        m.code[i] = true;
        // Both parentheses get the depth outside them: f(x) maps to 0, 0, 1, 0. One closing
        // parenthesis too many leaves the depth at 0; below that, TopLevel would no longer match
        // the text that follows.
        if (c == u'(') {
            m.depth[i] = depth++;
        } else if (c == u')') {
            depth = std::max(0, depth - 1);
            m.depth[i] = depth;
        } else {
            m.depth[i] = depth;
        }
        ++i;
    }
    return m;
}

bool TopLevel(const TSqlMap &m, qsizetype i)
{
    return m.code[i] && m.depth[i] == 0;
}

// The first top-level occurrence of the keyword as a whole word in [from, to), or -1.
qsizetype FindKeyword(const QString &s, const TSqlMap &m, QLatin1String keyword, qsizetype from, qsizetype to)
{
    const qsizetype len = keyword.size();
    for (qsizetype i = std::max<qsizetype>(0, from); i + len <= to; ++i) {
        if (!TopLevel(m, i) || QStringView(s).mid(i, len).compare(keyword, Qt::CaseInsensitive) != 0)
            continue;
        // A hit counts when no name character touches it: SET is passed over in OFFSET and in
        // SETTINGS. A neighbour that is not code, such as the closing quote of a name, counts as a
        // border.
        bool whole = true;
        for (qsizetype k = i; k < i + len; ++k)
            whole = whole && m.code[k];
        if (i > 0 && m.code[i - 1] && IsIdentChar(s[i - 1]))
            whole = false;
        if (i + len < s.size() && m.code[i + len] && IsIdentChar(s[i + len]))
            whole = false;
        if (whole)
            return i;
    }
    return -1;
}

// Pieces of [from, to) between top-level separators, trimmed.
QStringList SplitTopLevel(const QString &s, const TSqlMap &m, QChar separator, qsizetype from, qsizetype to)
{
    QStringList parts;
    qsizetype start = from;
    // Separators inside parentheses or literals do not split: a = f(1, 2), b = 3 gives two pieces
    // at the comma. The last piece is added even when it is empty, so the list has at least one
    // element.
    for (qsizetype i = from; i < to; ++i)
        if (s[i] == separator && TopLevel(m, i)) {
            parts.append(s.mid(start, i - start).trimmed());
            start = i + 1;
        }
    parts.append(s.mid(start, to - start).trimmed());
    return parts;
}

// Words of a short clause, split at blanks outside quoted names.
QStringList Words(const QString &text)
{
    const TSqlMap m = MapSql(text);
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Blanks inside a quoted name are not code, so "My Table" t gives two words, the first
        // with its quotes.
        if (m.code[i] && text[i].isSpace()) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word += text[i];
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// The parts of a dotted name ("s.t", "a.\"Qty\"").
QStringList NameParts(const QString &name)
{
    const TSqlMap m = MapSql(name);
    // A dot inside quotes does not split: a."x.y" has the parts a and "x.y".
    return SplitTopLevel(name, m, u'.', 0, name.size());
}

// A name as the catalogue holds it: quoted names as written, others in lower case.
QString CatalogName(const QString &name)
{
    const QString n = name.trimmed();
    // Qty becomes qty, "Qty" becomes Qty and "a""b" becomes a"b. Names have to pass through here
    // before they are compared with those of the catalogue, or an existing column would seem to be
    // missing.
    if (n.size() >= 2 && n.startsWith(u'"') && n.endsWith(u'"'))
        return n.mid(1, n.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return n.toLower();
}

QString BareName(const QString &qualified)
{
    const QStringList parts = NameParts(qualified);
    return parts.isEmpty() ? QString() : parts.last();
}

// A column of the target table.
struct TColumn
{
    QString name; // as the catalogue holds it
    QString type; // format_type, e.g. "numeric(10,2)"
    bool key = false;
};

// Expects the names format_type writes, where int4 is integer. A column whose type is a domain
// over integer comes under the domain's name and is refused.
bool IsIntegerType(const QString &type)
{
    return type == QLatin1String("integer") || type == QLatin1String("smallint") || type == QLatin1String("bigint");
}

// Goes by the parameters of the receiving statement, since it may have fewer than the UPDATE: one
// that stands just in the SET list does not occur in the SELECT. Values travel as text, and a
// parameter that is null or absent in the source is cleared. The writer's own two are left for
// Write to set.
void CopyParams(TPgQuery &from, TPgQuery &to)
{
    for (int i = 0; i < to.ParamCount(); ++i) {
        TPgParam &p = to.Params(i);
        if (p.Name().compare(kKeyParam, Qt::CaseInsensitive) == 0
            || p.Name().compare(kKeysParam, Qt::CaseInsensitive) == 0)
            continue;
        if (const TPgParam *source = from.FindParam(p.Name()); source && !source->IsNull())
            p.SetAsString(source->AsString());
        else
            p.Clear();
    }
}

} // namespace

void TCFieldValues::GetValue(const QString &name, QString &value) const
{
    // Names are compared exactly, with case and quotes. ParseUpdateStatement stores them as
    // written, so a column written as Qty is not found under qty.
    for (const auto &entry : m_entries)
        if (entry.first == name) {
            value = entry.second;
            return;
        }
}

TUpdateStatement ParseUpdateStatement(const QString &sqlText)
{
    QString sql = sqlText.trimmed();
    // Trailing semicolons must go, because Insert and Write put further conditions behind the
    // pieces of this text. The loop also removes several with blanks between them.
    while (sql.endsWith(u';'))
        sql = sql.chopped(1).trimmed();
    const TSqlMap m = MapSql(sql);
    const qsizetype n = sql.size();
    TUpdateStatement u;

    // Leading blanks and comments are skipped, so UPDATE has to be the first code in the text. An
    // empty text finds no keyword and raises as well.
    qsizetype first = 0;
    while (first < n && (!m.code[first] || sql[first].isSpace()))
        ++first;
    if (FindKeyword(sql, m, QLatin1String("UPDATE"), first, n) != first)
        throw Exception(QStringLiteral("The statement is no UPDATE."));
    // 6 is the length of UPDATE; the 3, 4, 5 and 9 further down step over SET, FROM, WHERE and
    // RETURNING in the same way.
    const qsizetype targetStart = first + 6;
    const qsizetype set = FindKeyword(sql, m, QLatin1String("SET"), targetStart, n);
    if (set < 0)
        throw Exception(QStringLiteral("The UPDATE has no SET clause."));

    // The clauses are bounded from the back: RETURNING limits the search for WHERE, and WHERE
    // limits the search for FROM. A From in the condition, as in Where a Is Distinct From b, is
    // therefore not taken for the FROM list.
    qsizetype end = n;
    if (const qsizetype returning = FindKeyword(sql, m, QLatin1String("RETURNING"), set, n); returning >= 0) {
        end = returning;
        u.returning = sql.mid(returning + 9).trimmed();
    }
    const qsizetype where = FindKeyword(sql, m, QLatin1String("WHERE"), set, end);
    const qsizetype whereOrEnd = where >= 0 ? where : end;
    // "IS DISTINCT FROM" inside a value is no FROM list.
    qsizetype from = set;
    static const QRegularExpression distinct(QStringLiteral("\\bDISTINCT\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // In Set Flag = a Is Distinct From b From t2 the first hit follows DISTINCT, so the search
    // goes on one character later and stops at the From before t2. Without the + 1 it would find
    // the same place again and not end.
    do {
        from = FindKeyword(sql, m, QLatin1String("FROM"), from + 1, whereOrEnd);
    } while (from >= 0 && distinct.match(sql.left(from)).hasMatch());

    QStringList target = Words(sql.mid(targetStart, set - targetStart));
    if (target.size() > 1 && target.first().compare(QLatin1String("ONLY"), Qt::CaseInsensitive) == 0)
        target.removeFirst();
    if (target.isEmpty())
        throw Exception(QStringLiteral("The UPDATE names no table."));
    u.table = target.takeFirst();
    // In the form t* the star asks for the descendant tables too and is no part of the name.
    if (u.table.endsWith(u'*'))
        u.table.chop(1);
    if (!target.isEmpty() && target.first().compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
        target.removeFirst();
    if (!target.isEmpty())
        u.alias = target.first();

    const qsizetype setEnd = from >= 0 ? from : whereOrEnd;
    for (const QString &assignment : SplitTopLevel(sql, m, u',', set + 3, setEnd)) {
        // The first equals sign outside literals and parentheses parts column from value, so Flag
        // = a = b assigns a = b to Flag. A piece without one, or one that begins with a column
        // list, raises.
        const TSqlMap am = MapSql(assignment);
        qsizetype equals = -1;
        for (qsizetype i = 0; i < assignment.size() && equals < 0; ++i)
            if (assignment[i] == u'=' && TopLevel(am, i))
                equals = i;
        const QString column = equals < 0 ? QString() : assignment.left(equals).trimmed();
        if (column.isEmpty() || column.startsWith(u'('))
            throw Exception(QStringLiteral("The SET clause cannot be read: ") + assignment);
        u.assignments.Add(BareName(column), assignment.mid(equals + 1).trimmed());
        // PostgreSQL does not take a table name or alias before a column in SET, so t.Qty is kept
        // as Qty. The rebuilt UPDATE uses this list, while assignments serves to look the columns
        // up.
        u.setList.append(BareName(column) + QStringLiteral(" = ") + assignment.mid(equals + 1).trimmed());
    }
    if (from >= 0)
        u.from = sql.mid(from + 4, whereOrEnd - from - 4).trimmed();
    if (where >= 0)
        u.where = sql.mid(where + 5, end - where - 5).trimmed();
    return u;
}

// --- the writer ----------------------------------------------------------------------------

struct TCDataHistory::TTarget
{
    TUpdateStatement update;
    QString table;    // the table as written, for the catalogue
    QString fromList; // what the rows are selected from
    QString ref;      // how the target's columns are named in the statement
    QString where;    // empty: every row
    QString keyField; // empty: the primary key
    // Decides whether keyField and keyValue count; the three are set together.
    bool byKey = false;
    int keyValue = 0;
};

TCDataHistory::TCDataHistory(TCore *core) : FCore(core) {}

bool TCDataHistory::IsEnabled(TPgQuery &query)
{
    // Without a core there are no settings to read, and the history counts as off.
    if (!FCore)
        return false;
    TPgQuery setting(query.Connection(), nullptr);
    return FCore->GetSystemKeyBool(setting, QStringLiteral("KEEP_DATA_HISTORY"));
}

namespace {

// Runs the UPDATE as it stands; the rows it changed.
int RunPlain(TPgQuery &query)
{
    query.Execute();
    const int rows = query.RowsAffected();
    query.Close();
    return rows;
}

} // namespace

TCDataHistory::TTarget TCDataHistory::Target(TPgQuery &query)
{
    TTarget t;
    t.update = ParseUpdateStatement(query.SQL());
    // The writer reads the stored values through its own RETURNING list.
    if (!t.update.returning.isEmpty())
        throw Exception(QStringLiteral("The UPDATE may not return rows itself."));
    t.table = t.update.table;
    // The FROM list is joined to the target by a comma, which gives the SELECT the same row
    // combinations as the UPDATE: Update s.t a ... From u reads from s.t a, u.
    t.fromList = t.update.table + (t.update.alias.isEmpty() ? QString() : u' ' + t.update.alias);
    if (!t.update.from.isEmpty())
        t.fromList += QStringLiteral(", ") + t.update.from;
    // Once a table has an alias, PostgreSQL accepts only that as its qualifier. Without one the
    // bare name will do, also for a schema-qualified table: s.t is addressed as t.
    t.ref = t.update.alias.isEmpty() ? BareName(t.update.table) : t.update.alias;
    t.where = t.update.where;
    return t;
}

int TCDataHistory::Insert(TPgQuery &query)
{
    // With the setting off the text runs unparsed, so a statement that Target would refuse, such
    // as one with a RETURNING list, still goes to the database.
    if (!IsEnabled(query))
        return RunPlain(query);
    try {
        return Write(query, Target(query));
    } catch (const EAbort &) {
        // EAbort goes on as it is, without the prefix; its handler stands first so that no wider
        // one takes it.
        throw;
    } catch (const Exception &e) {
        throw Exception(kPrefix + e.message());
    } catch (const std::exception &e) {
        throw Exception(kPrefix + QString::fromUtf8(e.what()));
    }
}

int TCDataHistory::Insert(TPgQuery &query, const QString &tableName, const QString &keyField, int keyValue)
{
    try {
        // The statement is parsed before the setting is read, so an unreadable one or a wrong
        // table raises whether the history is on or off.
        TTarget t = Target(query);
        // The last part of both names is compared in catalogue form: s.Orders and orders match.
        if (CatalogName(BareName(t.update.table)) != CatalogName(BareName(tableName)))
            throw Exception(QStringLiteral("The UPDATE does not change ") + tableName.trimmed() + u'.');
        t.table = tableName.trimmed();
        t.keyField = keyField.trimmed();
        t.byKey = true;
        t.keyValue = keyValue;
        // With the history off the UPDATE is still held to the one row.
        if (!IsEnabled(query)) {
            const QString callerSQL = query.SQL();
            // The condition goes in parentheses because And binds tighter than Or. Without them, a
            // = 1 Or b = 2 with the key condition behind it would change the rows with a = 1
            // whatever their key.
            QString sql = QStringLiteral("Update ") + t.update.table
                          + (t.update.alias.isEmpty() ? QString() : u' ' + t.update.alias) + QStringLiteral(" Set ")
                          + t.update.setList.join(QStringLiteral(", "))
                          + (t.update.from.isEmpty() ? QString() : QStringLiteral("\nFrom ") + t.update.from)
                          + QStringLiteral("\nWhere ")
                          + (t.where.isEmpty() ? QString() : u'(' + t.where + QStringLiteral(") And ")) + t.ref + u'.'
                          + TPgConnection::QuoteIdentifier(CatalogName(t.keyField)) + QStringLiteral(" = :")
                          + kKeyParam;
            query.SetSQL(sql);
            query.ParamByName(kKeyParam).SetAsInteger(keyValue);
            // The caller's text is put back on both ways out; otherwise the query would keep the
            // rewritten UPDATE with its extra parameter.
            try {
                const int rows = RunPlain(query);
                query.SetSQL(callerSQL);
                return rows;
            } catch (...) {
                query.SetSQL(callerSQL);
                throw;
            }
        }
        return Write(query, t);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw Exception(kPrefix + e.message());
    } catch (const std::exception &e) {
        throw Exception(kPrefix + QString::fromUtf8(e.what()));
    }
}

int TCDataHistory::Write(TPgQuery &query, const TTarget &t)
{
    // A second query on the caller's connection works in the same transaction. On another
    // connection the row locks taken below would block the UPDATE itself.
    TPgQuery work(query.Connection(), nullptr);

    // The target's columns with their types and its key.
    work.SetSQL(QStringLiteral(
        "select a.attname::text as name, format_type(a.atttypid, a.atttypmod) as type, "
        "coalesce(i.indnkeyatts = 1 and i.indkey[0] = a.attnum, false) as iskey "
        "from pg_attribute a left join pg_index i on i.indrelid = a.attrelid and i.indisprimary "
        "where a.attrelid = to_regclass(:TABLENAME) and a.attnum > 0 and not a.attisdropped "
        "order by a.attnum"));
    work.ParamByName("TABLENAME").SetAsString(t.table);
    work.Execute();
    QHash<QString, TColumn> columns;
    TColumn key;
    for (; !work.Eof(); work.Next()) {
        TColumn c{work.FieldByName("name").AsString(), work.FieldByName("type").AsString(),
                  work.FieldByName("iskey").AsBoolean()};
        columns.insert(c.name, c);
        if (c.key && !t.byKey)
            key = c;
    }
    work.Close();
    if (columns.isEmpty())
        throw Exception(QStringLiteral("Table ") + t.table + QStringLiteral(" not found."));
    // A key field the table does not have gives an empty TColumn, which the next check refuses.
    if (t.byKey)
        key = columns.value(CatalogName(t.keyField));
    if (key.name.isEmpty() || !IsIntegerType(key.type))
        throw Exception(QStringLiteral("Table ") + t.table + QStringLiteral(" has no single integer key column")
                        + (t.byKey ? QStringLiteral(" ") + t.keyField : QString()) + u'.');

    // The old values, the addressed rows locked in key order so nothing changes them
    // before the UPDATE below, which then changes exactly those rows.
    const QString quotedKey = t.ref + u'.' + TPgConnection::QuoteIdentifier(key.name);
    // The key is column 0 and tracked field i is column 1 + i, in the SELECT as in the RETURNING
    // list. The appends to select, returning and fields in the loop must stay in step, or old and
    // new values of different columns would be compared.
    QString select = QStringLiteral("Select ") + quotedKey + QStringLiteral(" As DH__KEYVALUE");
    QString returning = QStringLiteral(" Returning ") + quotedKey;
    QList<TColumn> fields;
    for (int i = 0; i < t.update.assignments.Count(); ++i) {
        const QString name = CatalogName(t.update.assignments.GetName(i));
        const QString value = t.update.assignments.GetValueAt(i);
        if (!columns.contains(name))
            throw Exception(QStringLiteral("Column ") + t.update.assignments.GetName(i)
                            + QStringLiteral(" not found in ") + t.table + u'.');
        // The key itself is not tracked.
        if (name == key.name)
            continue;
        // The cast lets the database write old and new values in the same form, whatever the type,
        // so they can be compared as strings.
        const QString column = t.ref + u'.' + TPgConnection::QuoteIdentifier(columns[name].name) + QStringLiteral("::text");
        select += QStringLiteral(", ") + column;
        returning += QStringLiteral(", ") + column;
        fields.append(columns[name]);
    }
    QString where = t.where;
    // The key condition becomes part of where, so it holds for the SELECT here and for the UPDATE
    // further down.
    if (t.byKey)
        where = (where.isEmpty() ? QString() : u'(' + where + QStringLiteral(") And ")) + quotedKey
                + QStringLiteral(" = :") + kKeyParam;
    select += QStringLiteral("\nFrom ") + t.fromList;
    if (!where.isEmpty())
        select += QStringLiteral("\nWhere ") + where;
    // Column 1 is the key. Writers that lock the same rows in the same order do not end up waiting
    // for each other in a circle. Of limits the locks to the target, so rows of the FROM list stay
    // unlocked.
    select += QStringLiteral("\nOrder by 1 For Update Of ") + t.ref;

    work.SetSQL(select);
    CopyParams(query, work);
    // DH__KEY occurs just in the keyed form, so it is looked up first and set if present.
    if (TPgParam *p = work.FindParam(kKeyParam))
        p->SetAsInteger(t.keyValue);
    work.Execute();
    struct TOld
    {
        QStringList values;
        QList<bool> nulls;
    };
    QHash<int, TOld> before;
    QList<int> keys;
    for (; !work.Eof(); work.Next()) {
        TOld old;
        for (int i = 0; i < fields.size(); ++i) {
            old.values.append(work.Fields(1 + i).AsString());
            old.nulls.append(work.Fields(1 + i).IsNull());
        }
        const int keyValue = work.Fields(0).AsInteger();
        // A FROM list can pair one target row with several others, so a key may come up more than
        // once. It goes into keys once, and the old values, which are the target's own, are the
        // same each time.
        if (!before.contains(keyValue))
            keys.append(keyValue);
        before.insert(keyValue, old);
    }
    work.Close();

    // The caller's UPDATE, run once; the new values are those it stored.
    const QString callerSQL = query.SQL();
    QString update = QStringLiteral("Update ") + t.update.table
                     + (t.update.alias.isEmpty() ? QString() : u' ' + t.update.alias) + QStringLiteral(" Set ")
                     + t.update.setList.join(QStringLiteral(", "));
    if (!t.update.from.isEmpty())
        update += QStringLiteral("\nFrom ") + t.update.from;
    // The caller's condition stays beside the key list. A row that came to meet it after the
    // SELECT is not in the list and is left alone, so with keys 3 and 7 read, no third row can
    // change. The statement is run even when no row was read.
    update += QStringLiteral("\nWhere ") + (where.isEmpty() ? QString() : u'(' + where + QStringLiteral(") And "))
              + quotedKey + QStringLiteral(" = any(:") + kKeysParam + QStringLiteral("::int[])") + returning;
    struct TChange
    {
        int key;
        QString field;
        QString oldValue;
        QString newValue;
        bool oldNull;
        bool newNull;
    };
    QList<TChange> changes;
    int changed = 0;
    try {
        query.Close();
        query.SetSQL(update);
        query.ParamByName(kKeysParam).SetAsString(IdArrayText(keys));
        if (TPgParam *p = query.FindParam(kKeyParam))
            p->SetAsInteger(t.keyValue);
        query.Execute();
        for (; query.Active() && !query.Eof(); query.Next()) {
            // Counts the rows returned, also those in which no tracked text changed. This is the
            // result of the call, not the number of history rows.
            ++changed;
            const int keyValue = query.Fields(0).AsInteger();
            // A key that was not read before gives an empty TOld; the size checks below then take
            // its fields as null.
            const TOld old = before.value(keyValue);
            for (int i = 0; i < fields.size(); ++i) {
                // This is the value as stored, not as assigned. Setting a numeric(10,2) field that
                // holds 5.00 to 5 gives 5.00 on both sides, hence no history row.
                const TField &newValue = query.Fields(1 + i);
                const QString oldText = i < old.values.size() ? old.values[i] : QString();
                const bool oldNull = i < old.nulls.size() ? old.nulls[i] : true;
                // NULL reads as empty: a change between the two is none.
                if (oldText == newValue.AsString())
                    continue;
                // The null flags are kept with the texts, because null and empty compare as equal
                // here but are written to DATAHISTORY differently.
                changes.append({keyValue, fields[i].name.toUpper(), oldText, newValue.AsString(), oldNull,
                                newValue.IsNull()});
            }
        }
        query.Close();
    } catch (...) {
        query.SetSQL(callerSQL);
        throw;
    }
    query.SetSQL(callerSQL);

    const QString tableName = CatalogName(BareName(t.table)).toUpper();
    const QString keyName = key.name.toUpper();
    const int user = FCore ? FCore->User().FUID : 0;
    // The one arg call fills both %1 marks with 2048. The cut comes after the comparison of the
    // full texts, so two values that first differ at character 3000 still give a row, with the
    // same text on both sides.
    work.SetSQL(QStringLiteral("Insert Into DATAHISTORY (TABLENAME, FIELDNAME, PRIMARYKEYFIELD, PRIMARYKEYVALUE, "
                               "OLDVALUE, NEWVALUE, TRANUID) Values (:TABLENAME, :FIELDNAME, :PRIMARYKEYFIELD, "
                               ":PRIMARYKEYVALUE, left(:OLDVALUE::text, %1), left(:NEWVALUE::text, %1), :TRANUID)")
                    .arg(MaxValueLength));
    for (const TChange &c : std::as_const(changes)) {
        work.ParamByName("TABLENAME").SetAsString(tableName);
        work.ParamByName("FIELDNAME").SetAsString(c.field);
        work.ParamByName("PRIMARYKEYFIELD").SetAsString(keyName);
        work.ParamByName("PRIMARYKEYVALUE").SetAsInteger(c.key);
        // work is reused for the whole list, so both value parameters are either cleared or set in
        // each pass and nothing carries over from the change before.
        if (c.oldNull)
            work.ParamByName("OLDVALUE").Clear();
        else
            work.ParamByName("OLDVALUE").SetAsString(c.oldValue);
        if (c.newNull)
            work.ParamByName("NEWVALUE").Clear();
        else
            work.ParamByName("NEWVALUE").SetAsString(c.newValue);
        work.ParamByName("TRANUID").SetAsInteger(user);
        work.Execute();
    }
    return changed;
}
