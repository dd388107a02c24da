/*
 * Turns a filter text into a small tree once, then tests records against it in memory. The
 * constructor runs tokenize and Parser, which fill m_conditions and m_nodes; nodes refer to each
 * other and to conditions by index. Bind must follow, because it gives each condition its column
 * and reads the value text as that field's type. Matches then walks the tree from m_root, reading
 * values through TFilterRecord. The helpers at the end write and split filter text with the same
 * doubling of quotes and brackets that tokenize undoes.
 */
#include "platform/db/datasetfilter.h"
#include "platform/exception.h"

#include <QRegularExpression>
#include <QStringView>

#include <charconv>
#include <cmath>

namespace {

// Like is settled by likeMatch on text; holds knows the six others and answers false for it.
enum class Op { Eq, Ne, Gt, Ge, Lt, Le, Like };
// Picked by Bind for each condition; Eval uses it to choose both the record accessor and the
// converted value to compare with.
enum class Compare { Text, Integer, Float, DateTime, Time };

// Just these four count, so a no-break space becomes part of a bare word.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A bare word ends at a blank, a bracket or a quote.
bool endsWord(QChar c)
{
    // Operators are not listed: "5)" reads as a word and a bracket, but "5>3" stays one word. The
    // quote is listed so that "like'%a%'" splits into an operator and a text.
    return isBlank(c) || c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'\'';
}

struct Token
{
    // For Field and Text, the text member holds the content with delimiters removed and doubled
    // marks made single.
    enum Kind { End, LParen, RParen, Field, Operator, And, Or, Text, Word } kind = End;
    QString text;
    Op op = Op::Eq;
    qsizetype pos = 0;
};

// Positions count from 0 inside the tokenizer and from 1 in the message.
[[noreturn]] void syntaxError(const QString &what, qsizetype pos)
{
    throw Exception(QStringLiteral("Filter expression incorrect: %1 at position %2").arg(what).arg(pos + 1));
}

// The list ends with an End token whose position is the text's length. The parser relies on it to
// look ahead without checking bounds.
std::vector<Token> tokenize(const QString &text)
{
    std::vector<Token> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (true) {
        while (i < n && isBlank(text[i]))
            ++i;
        Token t;
        t.pos = i;
        if (i >= n) {
            tokens.push_back(t);
            return tokens;
        }
        const QChar c = text[i];
        if (c == u'(') {
            t.kind = Token::LParen;
            ++i;
        } else if (c == u')') {
            t.kind = Token::RParen;
            ++i;
        } else if (c == u'[') {
            qsizetype j = i + 1;
            while (true) {
                if (j >= n)
                    syntaxError(QStringLiteral("missing \"]\""), i);
                if (text[j] == u']') {
                    // A doubled bracket is part of the name: "[A]]B]" gives A]B. A single one
                    // closes it.
                    if (j + 1 < n && text[j + 1] == u']') {
                        t.text += u']';
                        j += 2;
                        continue;
                    }
                    break;
                }
                t.text += text[j++];
            }
            // A name of blanks alone is refused, but blanks around a real name are kept and reach
            // columnOf.
            if (t.text.trimmed().isEmpty())
                syntaxError(QStringLiteral("field name expected"), i);
            t.kind = Token::Field;
            i = j + 1;
        } else if (c == u'\'') {
            qsizetype j = i + 1;
            while (true) {
                if (j >= n)
                    syntaxError(QStringLiteral("missing closing quote"), i);
                if (text[j] == u'\'') {
                    // Same rule as for names: '''' gives a single quote, while '' gives an empty
                    // text, which is a valid value.
                    if (j + 1 < n && text[j + 1] == u'\'') {
                        t.text += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                t.text += text[j++];
            }
            t.kind = Token::Text;
            i = j + 1;
        } else if (c == u'=' || c == u'<' || c == u'>') {
            t.kind = Token::Operator;
            // At the end of the text this is a null character, which equals neither ">" nor "=",
            // so a final "<" reads as Lt.
            const QChar next = i + 1 < n ? text[i + 1] : QChar();
            if (c == u'=') {
                // "=" takes one character, so "==" becomes two operators and the parser then
                // reports that a value is expected.
                t.op = Op::Eq;
                i += 1;
            } else if (c == u'<' && next == u'>') {
                t.op = Op::Ne;
                i += 2;
            } else if (next == u'=') {
                t.op = c == u'<' ? Op::Le : Op::Ge;
                i += 2;
            } else {
                t.op = c == u'<' ? Op::Lt : Op::Gt;
                i += 1;
            }
        } else if (c == u']') {
            syntaxError(QStringLiteral("unexpected \"]\""), i);
        } else {
            // The branches above have taken the characters that end a word, so at least one
            // character is consumed here and the scan moves on.
            qsizetype j = i;
            while (j < n && !endsWord(text[j]))
                ++j;
            t.text = text.mid(i, j - i);
            // The whole word must match, so "ANDY" stays a Word. A value that is itself and, or or
            // like has to be quoted.
            if (t.text.compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0)
                t.kind = Token::And;
            else if (t.text.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0)
                t.kind = Token::Or;
            else if (t.text.compare(QLatin1String("LIKE"), Qt::CaseInsensitive) == 0) {
                t.kind = Token::Operator;
                t.op = Op::Like;
            } else
                t.kind = Token::Word;
            i = j;
        }
        tokens.push_back(t);
    }
}

// Tries a 64-bit integer first, then a double; d is filled in both cases. std::from_chars ignores
// the locale, so the decimal mark is a point. "12" gives integral with i = 12; "1e3" stops the
// integer read at "e" and ends as the double 1000, not integral.
bool parseNumber(const QString &text, bool &integral, qint64 &i, double &d)
{
    const QByteArray s = text.trimmed().toLatin1();
    const char *p = s.constData();
    const char *e = p + s.size();
    // std::from_chars accepts a leading minus but no plus.
    if (p < e && *p == '+')
        ++p;
    if (p == e)
        return false;
    // For "3.5" this stops at the point with i = 3, so i means something only when integral comes
    // back true.
    auto ri = std::from_chars(p, e, i);
    if (ri.ec == std::errc() && ri.ptr == e) {
        integral = true;
        d = double(i);
        return true;
    }
    // A whole number beyond 64 bits would only be compared rounded.
    if (ri.ec == std::errc::result_out_of_range && ri.ptr == e)
        return false;
    // Digits, an optional point and exponent only: no "inf" or "nan" typed as a number.
    for (const char *q = p; q < e; ++q)
        if (!((*q >= '0' && *q <= '9') || *q == '.' || *q == 'e' || *q == 'E' || *q == '-' || *q == '+'))
            return false;
    // "1e999" is out of a double's range and fails here.
    auto rd = std::from_chars(p, e, d);
    if (rd.ec != std::errc() || rd.ptr != e || !std::isfinite(d))
        return false;
    integral = false;
    return true;
}

// Milliseconds from the digits after the point: "5" becomes "500", and "123456" is cut to 123
// without rounding.
int fraction(const QString &digits)
{
    if (digits.isEmpty())
        return 0;
    return QStringView(digits).left(3).toString().leftJustified(3, u'0').toInt();
}

// The group at first is the hour; minute, second and fraction follow it. No hour means midnight,
// and a missing second reads as 0 because an empty capture converts to 0. An hour of 25 matches
// the pattern but fails isValid.
bool parseTime(const QRegularExpressionMatch &m, int first, QTime &time)
{
    if (m.capturedLength(first) == 0) {
        time = QTime(0, 0);
        return true;
    }
    time = QTime(m.captured(first).toInt(), m.captured(first + 1).toInt(), m.captured(first + 2).toInt(),
                 fraction(m.captured(first + 3)));
    return time.isValid();
}

// Slashes mean day first, dashes mean year first. Both patterns keep the time in groups 4 to 7, so
// one parseTime call serves either. "31/02/2024" matches the pattern and is then refused as an
// invalid date.
bool parseDateTime(const QString &text, QDateTime &value)
{
    static const QRegularExpression dmy(QStringLiteral(
        "^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d+))?)?)?$"));
    static const QRegularExpression ymd(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d+))?)?)?$"));
    const QString s = text.trimmed();
    QDate date;
    QRegularExpressionMatch m = dmy.match(s);
    if (m.hasMatch()) {
        date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    } else {
        m = ymd.match(s);
        if (!m.hasMatch())
            return false;
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    QTime time;
    if (!date.isValid() || !parseTime(m, 4, time))
        return false;
    value = QDateTime(date, time);
    return true;
}

// Takes a time alone or the time part of a full date-time: "05/01/2024 14:30" gives 14:30, and a
// date without a time gives midnight.
bool parseTimeOfDay(const QString &text, QTime &value)
{
    static const QRegularExpression hms(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d+))?)?$"));
    const QRegularExpressionMatch m = hms.match(text.trimmed());
    if (m.hasMatch())
        return parseTime(m, 1, value);
    QDateTime dt;
    if (!parseDateTime(text, dt))
        return false;
    value = dt.time();
    return true;
}

// "%" stands for any run of characters; everything else matches itself.
bool likeMatch(QStringView text, QStringView pattern)
{
    // starP is the latest "%" met and starT the text position up to which its run reaches. With
    // "abcb" and "%b", the first b matches too early; the run grows to "abc" and the last b
    // completes the match.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        // Tested before equality, so a "%" in the pattern is a wildcard even where the text holds
        // a "%" too.
        if (p < pattern.size() && pattern[p] == u'%') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            // Going back to the latest "%" is enough: whatever a longer run of an earlier one
            // would swallow, the latest can swallow as well.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // What is left of the pattern may be "%" alone, each standing for nothing; so an empty text
    // matches "%".
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

template<typename T>
bool holds(Op op, const T &a, const T &b)
{
    switch (op) {
    case Op::Eq: return a == b;
    case Op::Ne: return a != b;
    case Op::Gt: return a > b;
    case Op::Ge: return a >= b;
    case Op::Lt: return a < b;
    case Op::Le: return a <= b;
    case Op::Like: break;
    }
    return false;
}

} // namespace

// The parser sets field, op and value; Bind fills in the rest, and column stays -1 until then.
struct TDataSetFilter::Condition
{
    QString field;
    Op op = Op::Eq;
    QString value;
    int column = -1;
    Compare compare = Compare::Text;
    // The value was a whole number within 64 bits, so intValue may be used.
    bool integral = false;
    qint64 intValue = 0;
    double floatValue = 0;
    QDateTime dateValue;
    QTime timeValue;
};

// AND and OR nodes hold every operand of one chain, so a long chain adds no depth.
struct TDataSetFilter::Node
{
    // Links are indexes, not pointers, because both vectors grow while the text is parsed.
    enum Kind { Leaf, And, Or } kind = Leaf;
    int condition = -1;        // of a leaf
    std::vector<int> operands; // nodes, of AND and OR
};

namespace {

// Recursive descent: orExpr calls andExpr, which calls primary, so AND binds tighter than OR. It
// writes straight into the filter's own vectors through references.
class Parser
{
public:
    Parser(std::vector<Token> tokens, std::vector<TDataSetFilter::Condition> &conditions,
           std::vector<TDataSetFilter::Node> &nodes)
        : m_tokens(std::move(tokens)), m_conditions(conditions), m_nodes(nodes)
    {
    }

    // Returns the root's index. Operands are added before the node that joins them: "[A] = 1 OR
    // [B] = 2 AND [C] = 3" gives leaves 0, 1 and 2, an And node 3 over 1 and 2, and an Or node 4
    // over 0 and 3.
    int parse()
    {
        const int root = orExpr(0);
        // Catches a stray ")" and a second condition that no keyword joins to the first.
        if (peek().kind != Token::End)
            syntaxError(QStringLiteral("\"%1\" not expected").arg(describe(peek())), peek().pos);
        return root;
    }

private:
    const Token &peek() const { return m_tokens[m_at]; }
    // May take End, but primary throws on it in each such place, so m_at is not read beyond the
    // list.
    const Token &take() { return m_tokens[m_at++]; }

    static QString describe(const Token &t)
    {
        switch (t.kind) {
        case Token::LParen: return QStringLiteral("(");
        case Token::RParen: return QStringLiteral(")");
        case Token::Field: return u'[' + t.text + u']';
        case Token::Text: return FilterQuotedText(t.text);
        case Token::End: return QString();
        default: return t.text.isEmpty() ? QStringLiteral("operator") : t.text;
        }
    }

    int add(TDataSetFilter::Node n)
    {
        m_nodes.push_back(std::move(n));
        return int(m_nodes.size()) - 1;
    }

    // A single operand is returned as it is, without a node around it. The depth counts brackets,
    // so the chain passes it on unchanged.
    int orExpr(int depth)
    {
        const int first = andExpr(depth);
        if (peek().kind != Token::Or)
            return first;
        TDataSetFilter::Node n;
        n.kind = TDataSetFilter::Node::Or;
        n.operands.push_back(first);
        while (peek().kind == Token::Or) {
            take();
            n.operands.push_back(andExpr(depth));
        }
        return add(std::move(n));
    }

    int andExpr(int depth)
    {
        const int first = primary(depth);
        if (peek().kind != Token::And)
            return first;
        TDataSetFilter::Node n;
        n.kind = TDataSetFilter::Node::And;
        n.operands.push_back(first);
        while (peek().kind == Token::And) {
            take();
            n.operands.push_back(primary(depth));
        }
        return add(std::move(n));
    }

    int primary(int depth)
    {
        const Token &t = take();
        if (t.kind == Token::LParen) {
            // Reading and matching recurse per bracket: a bound keeps any text from
            // exhausting the stack.
            if (depth >= TDataSetFilter::MaxNesting)
                syntaxError(QStringLiteral("brackets nested deeper than %1 levels").arg(TDataSetFilter::MaxNesting),
                            t.pos);
            // The outermost bracket is met at depth 0, so 100 nested brackets pass and the 101st
            // is refused.
            const int inner = orExpr(depth + 1);
            if (peek().kind != Token::RParen)
                syntaxError(peek().kind == Token::End ? QStringLiteral("missing \")\"")
                                                      : QStringLiteral("\"%1\" not expected").arg(describe(peek())),
                            peek().pos);
            take();
            return inner;
        }
        // The field comes first: "5 < [QTY]" is refused.
        if (t.kind != Token::Field)
            syntaxError(t.kind == Token::End ? QStringLiteral("condition expected")
                                             : QStringLiteral("field name expected instead of \"%1\"").arg(describe(t)),
                        t.pos);
        TDataSetFilter::Condition c;
        c.field = t.text;
        const Token &op = take();
        if (op.kind != Token::Operator)
            syntaxError(QStringLiteral("operator expected after [%1]").arg(c.field), op.pos);
        c.op = op.op;
        const Token &value = take();
        // A Field token is refused as well, so two fields cannot be compared with each other.
        if (value.kind != Token::Text && value.kind != Token::Word)
            syntaxError(QStringLiteral("value expected for [%1]").arg(c.field), value.pos);
        // From here on 5 and '5' are the same; the field's type decides how the value is read.
        c.value = value.text;
        m_conditions.push_back(c);
        TDataSetFilter::Node leaf;
        leaf.condition = int(m_conditions.size()) - 1;
        return add(std::move(leaf));
    }

    std::vector<Token> m_tokens;
    size_t m_at = 0;
    std::vector<TDataSetFilter::Condition> &m_conditions;
    std::vector<TDataSetFilter::Node> &m_nodes;
};

} // namespace

TDataSetFilter::TDataSetFilter(const QString &text)
{
    // An empty text raises "condition expected", so a filter that was constructed has at least one
    // condition.
    Parser parser(tokenize(text), m_conditions, m_nodes);
    m_root = parser.parse();
}

// Defined here because the vectors can destroy Condition and Node only where those types are
// complete.
TDataSetFilter::~TDataSetFilter() = default;

void TDataSetFilter::Bind(const std::function<int(const QString &)> &columnOf,
                          const std::function<TFieldType(int)> &typeOf)
{
    // The first condition that fails throws, leaving those before it bound and those after it not.
    for (Condition &c : m_conditions) {
        c.column = columnOf(c.field);
        if (c.column < 0)
            throw Exception(QStringLiteral("Field '%1' not found").arg(c.field));
        const TFieldType type = typeOf(c.column);
        bool ok = true;
        // Settled before the type is looked at, so "[QTY] like '1%'" tests a number's shown text
        // and the value need not be a number.
        if (c.op == Op::Like) {
            c.compare = Compare::Text;
        } else if (IsIntegerFieldType(type) || IsFloatFieldType(type)) {
            ok = parseNumber(c.value, c.integral, c.intValue, c.floatValue);
            // An integer field compares as integers with 5 but as doubles with 5.5. A float field
            // uses floatValue, which parseNumber fills for 5 as well.
            c.compare = IsIntegerFieldType(type) && c.integral ? Compare::Integer : Compare::Float;
        } else if (type == ftTime) {
            // Tested ahead of the date-time types, so a time field accepts "14:30", which
            // parseDateTime refuses.
            c.compare = Compare::Time;
            ok = parseTimeOfDay(c.value, c.timeValue);
        } else if (IsDateTimeFieldType(type)) {
            c.compare = Compare::DateTime;
            ok = parseDateTime(c.value, c.dateValue);
        } else {
            c.compare = Compare::Text;
        }
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid value for field '%2'").arg(c.value, c.field));
    }
}

bool TDataSetFilter::Matches(const TFilterRecord &record) const
{
    return m_root < 0 || Eval(m_root, record);
}

// Stops at the first operand that decides the chain. Chains are loops, so recursion grows with the
// brackets, which MaxNesting bounds.
bool TDataSetFilter::Eval(int node, const TFilterRecord &record) const
{
    const Node &n = m_nodes[size_t(node)];
    if (n.kind == Node::And) {
        for (int operand : n.operands)
            if (!Eval(operand, record))
                return false;
        return true;
    }
    if (n.kind == Node::Or) {
        for (int operand : n.operands)
            if (Eval(operand, record))
                return true;
        return false;
    }
    const Condition &c = m_conditions[size_t(n.condition)];
    // A NULL number fails even "<> 5", whereas a NULL text reads as empty and so meets "= ''" and
    // "<> 'x'".
    const bool isNull = record.IsNull(c.column);
    // Wraps one leaf, so a value that cannot be read makes that condition false and another
    // operand of an OR can still match.
    try {
        switch (c.compare) {
        case Compare::Text: {
            const QString have = isNull ? QString() : record.AsString(c.column);
            if (c.op == Op::Like)
                return likeMatch(have, c.value);
            // The sign of the comparison is set against 0 with the same operator. Order goes
            // character by character: "10" is less than "9".
            return holds(c.op, have.compare(c.value, Qt::CaseSensitive), 0);
        }
        case Compare::Integer:
            return !isNull && holds(c.op, record.AsLargeInt(c.column), c.intValue);
        case Compare::Float:
            return !isNull && holds(c.op, record.AsFloat(c.column), c.floatValue);
        case Compare::DateTime:
            return !isNull && holds(c.op, record.AsDateTime(c.column), c.dateValue);
        case Compare::Time:
            // The date part is dropped, so records of different days with the same time are equal.
            return !isNull && holds(c.op, record.AsDateTime(c.column).time(), c.timeValue);
        }
    } catch (const Exception &) {
        // A stored value that does not read as its type meets no condition.
    }
    return false;
}

// Uses the same reader as Bind, so both agree on what a number is.
bool IsFilterNumber(const QString &text)
{
    bool integral = false;
    qint64 i = 0;
    double d = 0;
    return parseNumber(text, integral, i, d);
}

QString FilterFieldName(const QString &name)
{
    // An opening bracket needs no doubling, as tokenize takes it for an ordinary character inside
    // a name.
    QString inner = name;
    inner.replace(u']', QLatin1String("]]"));
    return u'[' + inner + u']';
}

QString FilterQuotedText(const QString &text)
{
    QString inner = text;
    inner.replace(u'\'', QLatin1String("''"));
    return u'\'' + inner + u'\'';
}

// Cuts after each joining keyword outside quotes and brackets: "[A] = 1 AND [B] = 2" gives "[A] =
// 1 AND" and "[B] = 2". It does not check the syntax and raises nothing.
QStringList SplitFilterLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    auto keywordAt = [&](qsizetype at) -> qsizetype {
        // A blank, then AND or OR, then a blank or the end: the length of the keyword.
        for (QLatin1String word : {QLatin1String("AND"), QLatin1String("OR")}) {
            const qsizetype len = word.size();
            // The blank or end after the word keeps "ORDER" from being taken for OR.
            if (at + 1 + len <= n && QStringView(text).mid(at + 1, len).compare(word, Qt::CaseInsensitive) == 0
                && (at + 1 + len == n || isBlank(text[at + 1 + len])))
                return len;
        }
        return 0;
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'[') {
            const QChar close = c == u'\'' ? u'\'' : u']';
            ++i;
            while (i < n) {
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps over the closing mark. If there was none, i passes n, the loop ends and the
            // text stays in the last line.
            ++i;
        } else if (isBlank(c) && keywordAt(i) > 0) {
            // With the blank at 7 and a keyword of length 3, end is 11, just behind the keyword.
            const qsizetype end = i + 1 + keywordAt(i);
            const QString line = text.mid(start, end - start).trimmed();
            if (!line.isEmpty())
                lines << line;
            // The scan resumes on the blank after the keyword, which may itself introduce the next
            // one.
            start = i = end;
        } else {
            ++i;
        }
    }
    const QString rest = text.mid(start).trimmed();
    if (!rest.isEmpty())
        lines << rest;
    return lines;
}
