/*
 * Cuts, pads, tests and converts text, and builds CSV lines, SQL literals and filter conditions
 * from it. The functions share no changing state and lean on a few helpers: offsetAfterChars and
 * charCount let padding and cutting count a surrogate pair as one character, readDigits serves
 * both date formats, and readFloat serves IsFloat and SqlNumber. The filter builders put a value
 * through SqlNumber or QuotedStr before they append it to the condition. The hexadecimal pair goes
 * by way of Windows-1252 bytes, two digits each.
 */
#include "core/util/uStrings.h"

#include "platform/exception.h"

#include <QLocale>
#include <QTime>

#include <cmath>
#include <exception>
#include <limits>

namespace {

// QString offset just after the first count characters, a surrogate pair
// counting as one character; clamped to the text.
int offsetAfterChars(const QString &s, int count)
{
    int i = 0;
    const int n = s.size();
    while (count > 0 && i < n) {
        // The bound on i + 1 comes before the look at the next unit, so a lone high surrogate at
        // the end counts as one character. A negative count gives offset 0.
        i += (s[i].isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) ? 2 : 1;
        --count;
    }
    return i;
}

int charCount(const QString &s)
{
    int count = 0;
    const int n = s.size();
    for (int i = 0; i < n; ++count)
        i += (s[i].isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) ? 2 : 1;
    return count;
}

QString leftChars(const QString &s, int count)
{
    return s.left(offsetAfterChars(s, count));
}

bool sameCharNoCase(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

bool isQuoteChar(QChar c)
{
    return c == u'\'' || c == u'"';
}

// Drops both kinds of quote; the public WithoutQuotes, spelt with a capital, drops only the one it
// is given.
QString withoutQuotes(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (!isQuoteChar(c))
            out += c;
    return out;
}

bool isFilterValue(const QString &trimmed)
{
    return !trimmed.isEmpty() && trimmed != QLatin1String("[all]");
}

// A fixed-column date or time part: blanks around it allowed, digits only.
bool readDigits(const QString &text, int pos, int len, int &value)
{
    // pos counts from 1. A part of " 5" reads as 5, while "1 2", a sign or a part past the end
    // fails. With the lengths of 2 and 4 used here toInt cannot overflow.
    const QString part = text.mid(pos - 1, len).trimmed();
    if (part.isEmpty())
        return false;
    for (QChar c : part)
        if (c < u'0' || c > u'9')
            return false;
    value = part.toInt();
    return true;
}

// yyyymmdd; on failure reason says why.
bool readYMD(const QString &text, QDate &value, QString *reason)
{
    // value is invalid from the start, so a failure cannot leave an old date in it. "20240230"
    // passes the digit test and fails as "2024-02-30 is not a valid date"; text after the eighth
    // character is not looked at.
    value = QDate();
    int y = 0, m = 0, d = 0;
    const struct { int pos, len; int *out; } parts[] = {{1, 4, &y}, {5, 2, &m}, {7, 2, &d}};
    for (const auto &p : parts) {
        if (!readDigits(text, p.pos, p.len, *p.out)) {
            if (reason)
                *reason = QStringLiteral("'%1' is not a valid number").arg(text.mid(p.pos - 1, p.len));
            return false;
        }
    }
    if (!QDate::isValid(y, m, d)) {
        if (reason)
            *reason = QStringLiteral("%1-%2-%3 is not a valid date")
                          .arg(y, 4, 10, QLatin1Char('0'))
                          .arg(m, 2, 10, QLatin1Char('0'))
                          .arg(d, 2, 10, QLatin1Char('0'));
        return false;
    }
    value = QDate(y, m, d);
    return true;
}

// Windows-1252 bytes 0x80..0x9F. The five unassigned bytes map to the C1
// control of the same number, as Windows does, so every byte survives a round trip.
constexpr char16_t kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Below 0x80 and from 0xA0 to 0xFF code point and byte are equal. The rest is searched in the
// table, so the euro sign, entry 0, becomes 0x80; what is not found becomes a question mark.
char win1252Byte(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return char(cp);
    for (int i = 0; i < 32; ++i)
        if (kWin1252High[i] == cp)
            return char(0x80 + i);
    return '?';
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

// --- Field cutting ---

QString GetDelimitedField(const QString &text, int n, QChar delimiter)
{
    if (n < 1)
        return {};
    int count = 1;
    int start = 0;
    // The last character is not tested as a delimiter, so a closing one starts no further field:
    // in "a,b," field 2 is "b", and field 3 is empty because count stops at 2. The closing
    // delimiter is taken off the rest below.
    const int last = text.size() - 1;
    for (int i = 0; i < last; ++i) {
        if (text[i] != delimiter)
            continue;
        if (count == n)
            return withoutQuotes(text.mid(start, i - start));
        ++count;
        start = i + 1;
    }
    if (count < n)
        return {};
    QString rest = text.mid(start);
    rest = withoutQuotes(leftChars(rest, 10000));
    if (rest == QString(delimiter))
        return {};
    rest.remove(delimiter);
    return rest;
}

QString GetCharField(const QString &text, int n, QChar delimiter)
{
    if (n < 1)
        return {};
    int field = 1;
    int start = 0;
    // i runs one past the text so that its end closes the last field. In "a,,c" field 2 is empty,
    // as is a field past the end, and quotes are kept.
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != delimiter)
            continue;
        if (field == n)
            return text.mid(start, i - start);
        ++field;
        start = i + 1;
    }
    return {};
}

QString GetQuotedCharField(const QString &text, int n, QChar delimiter, QChar quote)
{
    QString out;
    if (n < 1)
        return out;
    // The callback returns true for the fields before n and false once field n is cut. A quoted
    // field loses each quote character, so a doubled one vanishes too, where CsvFields would keep
    // one.
    ForEachQuotedField(text, delimiter, quote, [&](int field, QStringView raw, bool quoted) {
        if (field < n)
            return true;
        out = quoted ? WithoutQuotes(raw, quote) : raw.toString();
        return false;
    });
    return out;
}

QString WithoutQuotes(QStringView raw, QChar quote)
{
    QString out;
    out.reserve(raw.size());
    for (const QChar c : raw)
        if (c != quote)
            out += c;
    return out;
}

QString GetCsvField(const QString &text, int n)
{
    return GetQuotedCharField(text, n, u',', u'"').trimmed();
}

QString CutLeft(QString &text, int count)
{
    const int end = offsetAfterChars(text, count);
    const QString head = text.left(end);
    text.remove(0, end);
    return head;
}

void TextToLines(const QString &text, QStringList &lines)
{
    // Underscores become blanks before the cut, and only "\r\n" ends a line: "a_b\r\nc\r\n" gives
    // "a b" and "c". An empty text gives no lines.
    QString t = text;
    t.replace(u'_', u' ');
    lines = t.split(QStringLiteral("\r\n"));
    // A closing line break ends the last line; it does not start an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
}

QString LookupKeyValue(const QString &key, const QString &text, QChar separator)
{
    // key is found as plain text, then the value runs from the next equals sign to the separator
    // or the end: "B" in ";A=1;B=2" gives "2".
    const QString t = text.startsWith(separator) ? text.mid(1) : text;
    const int at = t.indexOf(key);
    if (at < 0)
        return {};
    const int eq = t.indexOf(u'=', at + key.size());
    if (eq < 0)
        return {};
    const int end = t.indexOf(separator, eq + 1);
    return end < 0 ? t.mid(eq + 1) : t.mid(eq + 1, end - eq - 1);
}

// --- Padding and cutting ---

QString PadLeft(const QString &text, int width)
{
    // A text already wide enough makes missing 0 or less and comes back whole; "7" at width 3 gets
    // two blanks in front.
    const int missing = width - charCount(text);
    return missing > 0 ? QString(missing, u' ') + text : text;
}

QString PadRight(const QString &text, int width)
{
    const int missing = width - charCount(text);
    return missing > 0 ? text + QString(missing, u' ') : text;
}

QString PadLeftZeros(const QString &text, int width)
{
    const int missing = width - charCount(text);
    return missing > 0 ? QString(missing, u'0') + text : text;
}

QString FitToWidth(const QString &text, int width)
{
    return charCount(text) > width ? leftChars(text, width) : PadRight(text, width);
}

QString TruncateTo(const QString &text, int length)
{
    return charCount(text) > length ? leftChars(text, length) : text;
}

QString DeleteRight(const QString &text, int count)
{
    const int len = charCount(text);
    // A count that is negative or beyond the text changes nothing; a count equal to the length
    // leaves an empty text.
    if (count < 0 || count > len)
        return text;
    return leftChars(text, len - count);
}

QString StripQuotes(const QString &text)
{
    return withoutQuotes(text);
}

QString StripLeadingZeros(const QString &text)
{
    int i = 0;
    while (i < text.size() && text[i] == u'0')
        ++i;
    return text.mid(i);
}

QString KeepChars(const QString &text, const QString &allowed)
{
    QString out;
    for (QChar c : text)
        if (allowed.contains(c, Qt::CaseInsensitive))
            out += c;
    return out;
}

QString DigitsOnly(const QString &text)
{
    return KeepChars(text, QStringLiteral("1234567890"));
}

QString ReplaceText(const QString &text, const QString &oldText, const QString &newText)
{
    try {
        // An empty oldText would be found at the same place again and again, so the loop would not
        // end.
        if (oldText.isEmpty())
            return text;
        QString out;
        int from = 0;
        int at;
        while ((at = text.indexOf(oldText, from)) >= 0) {
            out += QStringView(text).mid(from, at - from);
            out += newText;
            // The search goes on behind the found text and never enters newText, so "aa" with "a"
            // replaced by "ab" gives "abab".
            from = at + oldText.size();
        }
        out += QStringView(text).mid(from);
        return out;
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("ReplaceText: ") + QString::fromUtf8(e.what()));
    }
}

QString LastFolderName(const QString &path, QChar separator)
{
    const int fileSep = path.lastIndexOf(separator);
    if (fileSep < 0)
        return {};
    // Cutting the file name first leaves the wanted folder last: "a/b/c.txt" becomes "a/b", then
    // "b". With no second separator lastIndexOf gives -1, and the cut starts at 0.
    const QString folder = path.left(fileSep);
    return folder.mid(folder.lastIndexOf(separator) + 1);
}

// --- CSV ---

QString CsvQuote(const QString &text)
{
    bool needsQuotes = false;
    for (QChar c : text)
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            needsQuotes = true;
            break;
        }
    if (!needsQuotes)
        return text;
    QString inner = text;
    inner.replace(u'"', QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString CsvLine(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &f : fields)
        quoted << CsvQuote(f);
    return quoted.join(u',');
}

QStringList CsvFields(const QString &line)
{
    QStringList fields;
    const int n = line.size();
    int i = 0;
    // Each turn reads one field and stops on the comma or the end. The test for the end comes
    // after the field is added, so an empty line gives one empty field and "a," gives two.
    for (;;) {
        QString field;
        if (i < n && line[i] == u'"') {
            // Quoted field: "" is one quote; a quote closes only before a comma
            // or the end, any other quote is kept as written.
            ++i;
            // The line "a ""b"",c",d gives the fields a "b",c and d. Without a closing quote the
            // field runs to the end of the line.
            while (i < n) {
                const QChar c = line[i];
                if (c == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        field += c;
                        i += 2;
                        continue;
                    }
                    if (i + 1 == n || line[i + 1] == u',') {
                        ++i;
                        break;
                    }
                }
                field += c;
                ++i;
            }
        } else {
            int end = line.indexOf(u',', i);
            if (end < 0)
                end = n;
            field = line.mid(i, end - i);
            i = end;
        }
        fields << field;
        if (i >= n)
            break;
        ++i; // the comma
    }
    return fields;
}

// --- Searching and testing ---

int ReversePos(QChar ch, const QString &text)
{
    try {
        // Case is ignored and positions count from 1: the last "a" in "abcA" is at 4.
        for (int i = text.size() - 1; i >= 0; --i)
            if (sameCharNoCase(text[i], ch))
                return i + 1;
        return -1;
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("ReversePos - ") + QString::fromUtf8(e.what()));
    }
}

// Counts from the end, the last character being 1. Without a match the result is the length, the
// same as for a match on the first character.
int CharPosFromEnd(QChar ch, const QString &text)
{
    for (int i = text.size() - 1; i >= 0; --i)
        if (sameCharNoCase(text[i], ch))
            return text.size() - i;
    return text.size();
}

int NextPosFromIndex(QChar ch, const QString &text, int start)
{
    try {
        // start counts from 1 and is itself searched; below 1 it counts as 1. An "a" in "banana"
        // from 3 is found at 4.
        for (int i = qMax(start, 1) - 1; i < text.size(); ++i)
            if (sameCharNoCase(text[i], ch))
                return i + 1;
        return -1;
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("NextPosFromIndex - ") + QString::fromUtf8(e.what()));
    }
}

bool HasSpecialChars(const QString &text)
{
    // Blank, hyphen and apostrophe are not in the list.
    static const QString special = QStringLiteral("`~!@#$%^&*()_+=|\\[]{};:\",./<>?");
    for (QChar c : text)
        if (special.contains(c))
            return true;
    return false;
}

bool IsDigitChar(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

bool IsDigitsOrChar(const QString &text, QChar ch)
{
    for (QChar c : text)
        if (!IsDigitChar(c) && c != ch)
            return false;
    return true;
}

bool IsInteger(const QString &text)
{
    const QString t = text.trimmed();
    // One sign may lead, but a digit must follow. The loop admits ASCII digits only; toLongLong
    // then refuses what exceeds 64 bits, such as 9223372036854775808.
    int i = (t.startsWith(u'+') || t.startsWith(u'-')) ? 1 : 0;
    if (i >= t.size())
        return false;
    for (; i < t.size(); ++i)
        if (!IsDigitChar(t[i]))
            return false;
    bool ok = false;
    t.toLongLong(&ok, 10); // range
    return ok;
}

namespace {

bool readFloat(const QString &text, double &value)
{
    // Reads by the default locale, so the decimal sign is that locale's, and group separators are
    // refused: with English settings "1,234" is no number. Infinity and NaN are refused as well.
    QLocale loc;
    loc.setNumberOptions(loc.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    value = loc.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

} // namespace

bool IsFloat(const QString &text)
{
    double v;
    return readFloat(text, v);
}

// --- Numbers and SQL literals ---

QString FloatToStrDot(double value)
{
    // Fixed notation: small cubes (0.000125) stay readable, no exponent.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString QuotedStr(const QString &text)
{
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString SqlNumber(const QString &text)
{
    const QString t = text.trimmed();
    // The number is rebuilt, not copied: "+007" comes back as 7, and a decimal in the locale's
    // style comes back with a dot.
    if (IsInteger(t))
        return QString::number(t.toLongLong());
    // A whole number beyond 64 bits would only come back rounded through a double.
    const qsizetype sign = (t.startsWith(u'+') || t.startsWith(u'-')) ? 1 : 0;
    // The size test keeps an empty text or a lone sign out of this branch, since IsDigitsOrChar
    // passes an empty text; readFloat refuses both below.
    if (t.size() > sign && IsDigitsOrChar(t.mid(sign), QChar()))
        throw EConvertError(QStringLiteral("'%1' is not a valid number").arg(t));
    double v;
    if (readFloat(t, v))
        return FloatToStrDot(v);
    throw EConvertError(QStringLiteral("'%1' is not a valid number").arg(t));
}

// --- Booleans ---

int BoolToInt(bool value)
{
    return value ? 1 : 0;
}

QString BoolToBit(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString BoolToYN(bool value)
{
    return value ? QStringLiteral("Y") : QStringLiteral("N");
}

// --- Dates ---

bool TryParseDMYDateTime(const QString &text, QDateTime &value)
{
    value = QDateTime();
    // Columns count from 1: "31/12/2024 08:05:09" has the day at 1, month at 4, year at 7, hour at
    // 12, minute at 15 and second at 18. The separators between them are not checked.
    int d = 0, m = 0, y = 0;
    if (!readDigits(text, 1, 2, d) || !readDigits(text, 4, 2, m) || !readDigits(text, 7, 4, y))
        return false;
    if (!QDate::isValid(y, m, d))
        return false;
    QTime time(0, 0);
    // mid counts from 0, so this is the hour at column 12. Blanks there mean midnight; otherwise
    // all three time parts must be valid.
    if (!text.mid(11, 2).trimmed().isEmpty()) {
        int h = 0, n = 0, s = 0;
        if (!readDigits(text, 12, 2, h) || !readDigits(text, 15, 2, n) || !readDigits(text, 18, 2, s))
            return false;
        if (!QTime::isValid(h, n, s))
            return false;
        time = QTime(h, n, s);
    }
    value = QDateTime(QDate(y, m, d), time);
    return true;
}

bool TryParseYMDDate(const QString &text, QDate &value)
{
    return readYMD(text, value, nullptr);
}

QDate ParseYMDDate(const QString &text)
{
    QDate value;
    QString reason;
    if (!readYMD(text, value, &reason))
        throw EConvertError(QStringLiteral("Invalid date \"%1\" - %2").arg(text, reason));
    return value;
}

// --- Filter conditions ---

void AddQuotedCriterion(QString &where, const QString &value, const QString &field)
{
    // The added condition starts with "and" and ends in a blank, so several calls can follow one
    // another on the same where.
    const QString v = value.trimmed();
    if (isFilterValue(v))
        where += QStringLiteral("and ") + field + QStringLiteral(" = ") + QuotedStr(v) + u' ';
}

void AddInCriterion(QString &where, const QString &value, const QString &field)
{
    const QString v = value.trimmed();
    if (!isFilterValue(v))
        return;
    // The numbers are collected before where is touched, so an element SqlNumber refuses leaves
    // the condition as it was. "3, 07" for a field f adds "and f IN (3,7) ".
    QStringList numbers;
    for (const QString &element : v.split(u','))
        numbers << SqlNumber(element);
    where += QStringLiteral("and ") + field + QStringLiteral(" IN (") + numbers.join(u',') + QStringLiteral(") ");
}

void AddNumericCriterion(QString &where, const QString &value, const QString &field)
{
    const QString v = value.trimmed();
    if (isFilterValue(v))
        where += QStringLiteral("and ") + field + QStringLiteral(" = ") + SqlNumber(v) + u' ';
}

// --- Single-byte texts ---

QByteArray TextToWin1252(const QString &text)
{
    const int n = text.size();
    QByteArray out(n, Qt::Uninitialized);
    char *p = out.data();
    const QChar *in = text.constData();
    for (int i = 0; i < n; ++i) {
        char32_t cp = in[i].unicode();
        // A surrogate pair is one code point and gives one question mark, so the result can be
        // shorter than the n bytes set aside; truncate cuts off the rest.
        if (in[i].isHighSurrogate() && i + 1 < n && in[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(in[i], in[i + 1]);
            ++i;
        }
        *p++ = win1252Byte(cp);
    }
    out.truncate(p - out.constData());
    return out;
}

QString Win1252ToText(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        out += (u >= 0x80 && u < 0xA0) ? QChar(kWin1252High[u - 0x80]) : QChar(u);
    }
    return out;
}

QString StrToHex(const QString &text)
{
    // One pass straight into the result: label queues encode thousands of these.
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    const QByteArray bytes = TextToWin1252(text);
    QString out(bytes.size() * 2, Qt::Uninitialized);
    QChar *p = out.data();
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *p++ = QChar(kDigits[u >> 4]);
        *p++ = QChar(kDigits[u & 15]);
    }
    return out;
}

QString HexToStr(const QString &hex)
{
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    // Pairs are read while two digits remain, so a single last digit is left out. "4180" gives the
    // bytes 0x41 and 0x80, an A and a euro sign.
    for (int i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = hexValue(hex[i]);
        const int lo = hexValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            throw EConvertError(QStringLiteral("'%1' is not a valid hexadecimal number").arg(hex.mid(i, 2)));
        bytes += char(hi * 16 + lo);
    }
    return Win1252ToText(bytes);
}
