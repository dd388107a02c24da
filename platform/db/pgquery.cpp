/*
 * Turns SQL text with :NAME parameters into numbered statements for the connection and holds the
 * returned rows in memory as a scrollable, filterable dataset. SetSQL numbers the parameters,
 * Execute or ExecuteInBackground sends their values as text, and TakeResult takes over the answer,
 * builds the fields and goes to the first row. Fields hold no values: a getter parses the server's
 * text at m_row when it is called. m_pos counts within the current view, all rows or those passing
 * the filter, while m_row is the row in the result itself. Each new result or view gets a new
 * generation, which outdates bookmarks and remembered names.
 */
#include "platform/db/pgquery.h"
#include "platform/db/datasetfilter.h"
#include "platform/db/dbdatasource.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimeZone>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <type_traits>

namespace {

// Every new result (and every new filtering of one) takes a number no other query's
// result ever had, so a field look-up remembered for one never answers another.
std::atomic<quint64> g_resultNumber{0};

} // namespace

namespace {

// Type OIDs of the built-in types (pg_type.dat).
enum : Oid {
    oidBool = 16, oidBytea = 17, oidInt8 = 20, oidInt2 = 21, oidInt4 = 23, oidOid = 26,
    oidFloat4 = 700, oidFloat8 = 701, oidDate = 1082, oidTime = 1083, oidTimestamp = 1114,
    oidTimestamptz = 1184, oidTimetz = 1266, oidNumeric = 1700,
};

// Types not listed here become ftString and are read as the text the server sent. An oid is
// unsigned 32-bit, so values above 2147483647 need ftLargeint rather than ftInteger.
TFieldType typeOf(Oid oid)
{
    switch (oid) {
    case oidBool: return ftBoolean;
    case oidBytea: return ftBlob;
    case oidInt2: return ftSmallint;
    case oidInt4: return ftInteger;
    case oidInt8:
    case oidOid: return ftLargeint;
    case oidFloat4:
    case oidFloat8: return ftFloat;
    case oidNumeric: return ftBCD;
    case oidDate: return ftDate;
    case oidTime:
    case oidTimetz: return ftTime;
    case oidTimestamp:
    case oidTimestamptz: return ftDateTime;
    default: return ftString;
    }
}

// --- SQL text: named parameters -------------------------------------------------

bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}

// Decides whether a quote prefix or a dollar sign continues an earlier word. It accepts letters
// beyond ASCII and the dollar sign, unlike isNameChar, which bounds parameter names and
// dollar-quote tags.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Replaces every :NAME outside literals, quoted names, comments and dollar-quoted
// bodies by $n (one n per name, ignoring case) and collects the names.
QString bindNames(const QString &sql, QStringList &names)
{
    // "a = :ID or b = :Name or c = :id" becomes "a = $1 or b = $2 or c = $1" with names {ID,
    // Name}: the spelling met first is the one kept, and a repeated name reuses its number.
    const qsizetype n = sql.size();
    const QChar *s = sql.constData();
    QString out;
    out.reserve(n + 8);
    qsizetype i = 0;
    // Everything before copied is already in out. The scan moves i on alone, and flush appends the
    // whole stretch in between, so ordinary text is copied in pieces rather than character by
    // character.
    qsizetype copied = 0;
    auto flush = [&](qsizetype upto) {
        out.append(QStringView(s + copied, upto - copied));
        copied = upto;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\'') {
            // Backslash escapes count only in an E'...' literal, and the E must stand alone: in a
            // word that merely ends in e, the letter is no prefix. Without this, E'it\'s :x' would
            // seem to end at the escaped quote and :x would be taken for a parameter.
            const bool escapes = i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e')
                && (i < 2 || !isWordChar(s[i - 2]));
            qsizetype j = i + 1;
            while (j < n) {
                if (escapes && s[j] == u'\\') {
                    j += 2;
                } else if (s[j] == u'\'') {
                    if (j + 1 < n && s[j + 1] == u'\'')
                        j += 2;
                    else {
                        ++j;
                        break;
                    }
                } else {
                    ++j;
                }
            }
            // Skipping an escape pair can carry j one past the end of an unterminated literal, so
            // it is cut back to n before i takes it.
            i = std::min(j, n);
        } else if (c == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (s[j] == u'"') {
                    if (j + 1 < n && s[j + 1] == u'"')
                        j += 2;
                    else {
                        ++j;
                        break;
                    }
                } else {
                    ++j;
                }
            }
            i = std::min(j, n);
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else if (s[i] == u'*' && i + 1 < n && s[i + 1] == u'/') {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else if (c == u'$' && (i == 0 || !isWordChar(s[i - 1])) && i + 1 < n
                   && (s[i + 1] == u'$' || isNameStart(s[i + 1]))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(s[j]))
                ++j;
            // The tag includes both dollar signs, such as $$ or $body$, and the body runs to the
            // next identical tag. A body without its closing tag swallows the rest of the text, so
            // nothing in it is bound.
            if (j < n && s[j] == u'$') {
                const QStringView tag(s + i, j - i + 1);
                const qsizetype close = QStringView(sql).indexOf(tag, j + 1);
                i = close < 0 ? n : close + tag.size();
            } else {
                i = j;
            }
        } else if (c == u':' && i + 1 < n && s[i + 1] == u':') {
            // A cast such as x::int is stepped over as a pair; otherwise its second colon would
            // start a parameter named int.
            i += 2;
        } else if (c == u':' && i + 1 < n && isNameStart(s[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(s[j]))
                ++j;
            const QString name(s + i + 1, j - i - 1);
            // The position in names is the parameter number less one, so SetSQL must build its
            // parameters in exactly this order.
            qsizetype k = 0;
            while (k < names.size() && names[k].compare(name, Qt::CaseInsensitive) != 0)
                ++k;
            if (k == names.size())
                names.append(name);
            flush(i);
            out += u'$';
            out += QString::number(k + 1);
            // Both marks move behind the name, so the original :NAME is left out of the next
            // flush.
            copied = i = j;
        } else {
            ++i;
        }
    }
    flush(n);
    return out;
}

// --- values in text form ------------------------------------------------------------

const char *trimLeft(const char *p, const char *e)
{
    while (p < e && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    return p;
}

const char *trimRight(const char *p, const char *e)
{
    while (e > p && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r' || e[-1] == '\n'))
        --e;
    return e;
}

bool toInt64(const char *p, const char *e, qint64 &v)
{
    // Most values are a few plain digits: read them here, leaving the checks of range and
    // form to from_chars for the rest.
    const char *q = p < e && (*p == '-' || *p == '+') ? p + 1 : p;
    // Eighteen digits stay below the qint64 limit of about 9.22e18, so this loop cannot overflow
    // and needs no range check. A longer number, or one with another character in it, falls
    // through to from_chars.
    if (q < e && e - q <= 18) {
        qint64 x = 0;
        const char *d = q;
        while (d < e && unsigned(*d - '0') < 10)
            x = x * 10 + (*d++ - '0');
        if (d == e) {
            v = *p == '-' ? -x : x;
            return true;
        }
    }
    // from_chars takes a minus sign but rejects a leading plus, so the plus is stepped over here.
    if (p < e && *p == '+')
        ++p;
    const auto r = std::from_chars(p, e, v);
    return r.ec == std::errc() && r.ptr == e && p != e;
}

// The whole text has to be used up, so "12abc" and an empty text both fail. from_chars ignores the
// locale, which keeps the point the decimal mark, and it also reads NaN and Infinity.
bool toDouble(const char *p, const char *e, double &v)
{
    if (p < e && *p == '+')
        ++p;
    const auto r = std::from_chars(p, e, v);
    return r.ec == std::errc() && r.ptr == e && p != e;
}

[[noreturn]] void convertError(const char *p, int len, const char *what)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(QString::fromUtf8(p, len),
                                                                    QLatin1String(what)));
}

// Reads up to maxCount digits and leaves p on the first character not used; -1 means that there
// was no digit at all. On "12:30" with a limit of 2 it returns 12 and stops at the colon.
int digits(const char *&p, const char *e, int maxCount)
{
    int v = 0;
    int count = 0;
    while (p < e && count < maxCount && *p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        ++count;
    }
    return count ? v : -1;
}

// While TZ is unset, glibc looks at /etc/localtime again (a stat) on every local-time
// conversion: each date-time value cost a system call. Naming that same default zone
// spares it. Done before main, while the process has one thread; a zone the user set is
// kept (and, as before, a change of the system's zone shows after a restart).
const bool g_localZoneNamed = [] {
    if (!std::getenv("TZ"))
        ::setenv("TZ", ":/etc/localtime", 0);
    return true;
}();

// A local wall-clock time of a day whose offset from UTC does not change within it,
// made from the instant rather than by asking the C library to search for it (mktime)
// per value. The offset is found once per day; a day with a change of offset, a time
// out of range or a year outside 1900-2200 is left to the plain constructor.
bool localDateTime(QDate date, int year, int h, int mi, int sec, int ms, QDateTime &out)
{
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59 || ms < 0 || ms > 999 || year < 1900 ||
        year > 2200)
        return false;
    struct TDay
    {
        qint64 julianDay;
        qint64 offsetMs;
        bool uniform;
        const char *zone; // the C library's name and offset of the zone it was found in
        long zoneOffset;
    };
    thread_local TDay day{std::numeric_limits<qint64>::min(), 0, false, nullptr, 0};
    // Every conversion runs tzset, so these name the zone of the last one: a zone
    // changed meanwhile is seen once some date-time was converted in it.
    const qint64 jd = date.toJulianDay();
    // The remembered day is good only for the same date in the same zone. The starting julianDay,
    // the smallest qint64, matches no real date, so the first call on a thread works the offset
    // out.
    if (jd != day.julianDay || day.zone != ::tzname[0] || day.zoneOffset != ::timezone) {
        const QDateTime first(date, QTime(0, 0));
        const QDateTime last(date, QTime(23, 59, 59, 999));
        day.zone = ::tzname[0];
        day.zoneOffset = ::timezone;
        day.julianDay = jd;
        // Equal offsets at the first and last millisecond mark the day as uniform. On a day when
        // the clocks change they differ, and the function returns false for each time of that day.
        day.uniform = first.isValid() && last.isValid() && first.offsetFromUtc() == last.offsetFromUtc();
        day.offsetMs = qint64(first.offsetFromUtc()) * 1000;
    }
    if (!day.uniform)
        return false;
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    // For 2024-02-03 10:11:12.345 the day is 19756 after the epoch, which gives 1706918400000 +
    // 36672345 = 1706955072345 ms of local time. With an offset of +01 the next line takes off
    // 3600000 and gets the UTC instant 1706951472345.
    const qint64 local = (jd - kUnixEpochJulianDay) * 86400000 + ((h * 60 + mi) * 60 + sec) * 1000 + ms;
    out = QDateTime::fromMSecsSinceEpoch(local - day.offsetMs, Qt::LocalTime);
    return true;
}

// ISO date and time texts as the server writes them with datestyle ISO:
// "2024-02-03", "2024-02-03 10:11:12.345678", "...+01", "10:11:12", "0044-03-15 BC".
// A text with an offset is moved to local time. False when the text is not of that form.
bool toDateTime(const char *p, const char *e, bool timeOnly, QDateTime &out)
{
    p = trimLeft(p, e);
    e = trimRight(p, e);
    if (e - p >= 8 && (*p == 'i' || *p == '-') &&
        (std::memcmp(p, "infinity", 8) == 0 || (e - p >= 9 && std::memcmp(p, "-infinity", 9) == 0))) {
        // QDateTime has no infinite value, so both infinities are accepted as an invalid date-time
        // instead of raising a conversion error.
        out = QDateTime();
        return true;
    }
    // A time on its own keeps this date; variantOf drops it again by taking the time part.
    QDate date(1899, 12, 30);
    int h = 0, mi = 0, sec = 0, ms = 0;
    bool hasTime = timeOnly;
    int year = 0;
    const char *q = p;
    if (!timeOnly) {
        int y = 0;
        int yd = 0;
        while (q < e && *q >= '0' && *q <= '9' && yd < 9) {
            y = y * 10 + (*q++ - '0');
            ++yd;
        }
        // The server pads years to at least four digits. The loop above stops after nine, which
        // still fit an int, so a longer run of digits fails at the missing hyphen.
        if (yd < 4 || q >= e || *q++ != '-')
            return false;
        const int m = digits(q, e, 2);
        if (m < 0 || q >= e || *q++ != '-')
            return false;
        const int d = digits(q, e, 2);
        if (d < 0)
            return false;
        // A space starts a time only if a digit follows, so the space in "0044-03-15 BC" is left
        // for the suffix check below.
        if (q < e && (*q == ' ' || *q == 'T') && q + 1 < e && q[1] >= '0' && q[1] <= '9') {
            ++q;
            hasTime = true;
        }
        // The suffix stands at the very end, behind any time and offset, so it is cut off by
        // moving e before those are parsed. QDate counts years before Christ as negative:
        // "0044-03-15 BC" becomes year -44.
        if (e - q >= 3 && std::memcmp(e - 3, " BC", 3) == 0) {
            e -= 3;
            y = -y;
        }
        date = QDate(y, m, d);
        year = y;
        if (!date.isValid())
            return false;
    }
    int offset = 0;
    bool hasOffset = false;
    if (hasTime) {
        h = digits(q, e, 2);
        if (h < 0 || q >= e || *q++ != ':')
            return false;
        mi = digits(q, e, 2);
        if (mi < 0)
            return false;
        if (q < e && *q == ':') {
            ++q;
            sec = digits(q, e, 2);
            if (sec < 0)
                return false;
        }
        if (q < e && *q == '.') {
            ++q;
            int scale = 100;
            while (q < e && *q >= '0' && *q <= '9') {
                // The scale runs 100, 10, 1 and then 0, so digits past the third are read but add
                // nothing: ".345678" gives 345 ms, cut off rather than rounded.
                ms += (*q++ - '0') * scale;
                scale /= 10;
            }
        }
        if (q < e && (*q == '+' || *q == '-')) {
            const int sign = *q++ == '-' ? -1 : 1;
            const int oh = digits(q, e, 2);
            int om = 0, os = 0;
            if (oh < 0)
                return false;
            if (q < e && *q == ':') {
                ++q;
                om = std::max(0, digits(q, e, 2));
            }
            if (q < e && *q == ':') {
                ++q;
                os = std::max(0, digits(q, e, 2));
            }
            // The sign covers the minutes and seconds too: "-03:30" is -(10800 + 1800) = -12600
            // seconds. For a time without a date the offset is parsed but not applied, since
            // moving it to local time would need a day.
            offset = sign * (oh * 3600 + om * 60 + os);
            hasOffset = !timeOnly;
        }
        // PostgreSQL allows 24:00:00 as the end of a day, which QTime cannot hold, so the last
        // millisecond of the same day stands in for it. This has to come before the validity check
        // below, which would refuse hour 24.
        if (h == 24 && mi == 0 && sec == 0 && ms == 0) {
            h = 23;
            mi = sec = 59;
            ms = 999;
        }
    }
    // Anything left over means the text is of another form; a valid beginning alone is not enough.
    if (q != e)
        return false;
    // Only a date without an offset is a local wall-clock time. When the short way declines, out
    // is untouched and the general construction below decides.
    if (!hasOffset && !timeOnly && localDateTime(date, year, h, mi, sec, ms, out))
        return true;
    const QTime time(h, mi, sec, ms);
    if (!time.isValid())
        return false;
    out = hasOffset ? QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime()
                    : QDateTime(date, time);
    return true;
}

// The digits come out last first, so they are gathered in buf, padded and then written backwards:
// 7 with width 2 gives "07". The width is a minimum, so the year 12024 keeps all five digits. v
// must not be negative.
void formatDigits(char *&p, int v, int width)
{
    char buf[12];
    int n = 0;
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n < width)
        buf[n++] = '0';
    while (n)
        *p++ = buf[--n];
}

QByteArray dateTimeText(const QDateTime &value)
{
    // Date, time and offset must describe the same instant, so a value in UTC or another zone is
    // moved to local time before its parts are taken.
    const QDateTime v = value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    const QDate d = v.date();
    const QTime t = v.time();
    char buf[48];
    char *p = buf;
    int y = d.year();
    const bool bc = y < 0;
    if (bc)
        y = -y;
    formatDigits(p, y, 4);
    *p++ = '-';
    formatDigits(p, d.month(), 2);
    *p++ = '-';
    formatDigits(p, d.day(), 2);
    *p++ = ' ';
    formatDigits(p, t.hour(), 2);
    *p++ = ':';
    formatDigits(p, t.minute(), 2);
    *p++ = ':';
    formatDigits(p, t.second(), 2);
    *p++ = '.';
    formatDigits(p, t.msec(), 3);
    // The offset matters only to timestamptz columns; timestamp columns ignore it.
    int off = v.offsetFromUtc();
    *p++ = off < 0 ? '-' : '+';
    // The sign is already written, so the parts are taken from the absolute value: -12600 seconds
    // gives 3 hours and 210 % 60 = 30 minutes, written "-03:30". Seconds follow only when the
    // offset has some.
    off = std::abs(off);
    formatDigits(p, off / 3600, 2);
    *p++ = ':';
    formatDigits(p, off / 60 % 60, 2);
    if (off % 60) {
        *p++ = ':';
        formatDigits(p, off % 60, 2);
    }
    // The era goes last, behind the offset, which is also where toDateTime looks for it.
    if (bc) {
        std::memcpy(p, " BC", 3);
        p += 3;
    }
    return QByteArray(buf, int(p - buf));
}

qint64 int64Of(const char *p, int len, TFieldType type)
{
    const char *e = p + len;
    qint64 v = 0;
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
        if (toInt64(p, e, v))
            return v;
        break;
    case ftBoolean:
        return *p == 't' ? 1 : 0;
    case ftFloat:
    case ftBCD: {
        double d = 0;
        // llround is defined only for results that fit, so the bound stays a little under the
        // qint64 limit, and NaN and the infinities end in a conversion error. Halves round away
        // from zero: "2.5" gives 3 and "-2.5" gives -3.
        if (toDouble(p, e, d) && std::isfinite(d) && std::fabs(d) < 9.2e18)
            return std::llround(d);
        break;
    }
    default:
        // Text columns may carry blanks around a number, so " 42 " reads as 42. Numeric columns
        // arrive without them and skip the trimming.
        if (toInt64(trimLeft(p, e), trimRight(p, e), v))
            return v;
        break;
    }
    convertError(p, len, "integer value");
}

double doubleOf(const char *p, int len, TFieldType type)
{
    const char *e = p + len;
    double v = 0;
    if (type == ftBoolean)
        return *p == 't' ? 1 : 0;
    if (IsFloatFieldType(type) || IsIntegerFieldType(type) ? toDouble(p, e, v)
                                                           : toDouble(trimLeft(p, e), trimRight(p, e), v))
        return v;
    convertError(p, len, "floating point value");
}

bool boolOf(const char *p, int len, TFieldType type)
{
    const char *e = p + len;
    switch (type) {
    case ftBoolean:
        return *p == 't';
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
        return int64Of(p, len, type) != 0;
    case ftFloat:
    case ftBCD:
        return doubleOf(p, len, type) != 0;
    default: {
        // In a text column case and surrounding blanks do not matter, and a blank text counts as
        // false. Any other word, or a number such as "2", raises rather than being guessed at.
        const QByteArray t = QByteArray(trimLeft(p, e), int(trimRight(p, e) - trimLeft(p, e))).toUpper();
        if (t == "TRUE" || t == "T" || t == "YES" || t == "Y" || t == "1")
            return true;
        if (t.isEmpty() || t == "FALSE" || t == "F" || t == "NO" || t == "N" || t == "0")
            return false;
        convertError(p, len, "Boolean value");
    }
    }
}

QDateTime dateTimeOf(const char *p, int len, TFieldType type)
{
    QDateTime v;
    if (toDateTime(p, p + len, type == ftTime, v))
        return v;
    convertError(p, len, "date and time");
}

// Apart from Booleans the server's text is passed on as it came, so a numeric keeps all its digits
// here, while variantOf and doubleOf squeeze it into a double.
QString stringOf(const char *p, int len, TFieldType type)
{
    if (type == ftBoolean)
        return *p == 't' ? QStringLiteral("True") : QStringLiteral("False");
    return QString::fromUtf8(p, len);
}

QVariant variantOf(const char *p, int len, TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger: return QVariant(int(int64Of(p, len, type)));
    case ftLargeint: return QVariant(int64Of(p, len, type));
    case ftFloat:
    case ftBCD: return QVariant(doubleOf(p, len, type));
    case ftBoolean: return QVariant(*p == 't');
    case ftDate: return QVariant(dateTimeOf(p, len, type).date());
    case ftTime: return QVariant(dateTimeOf(p, len, type).time());
    case ftDateTime: return QVariant(dateTimeOf(p, len, type));
    default: return QVariant(QString::fromUtf8(p, len));
    }
}

// --- case-insensitive name look-up -------------------------------------------------

inline uint queryCharCode(QChar c) { return c.unicode(); }
// Going through uchar keeps a byte above 127 in the range 128 to 255 where char is signed. The
// overloads cover the element types of the views that foldName is given.
inline uint queryCharCode(char c) { return uchar(c); }
inline uint queryCharCode(char8_t c) { return uchar(c); }
inline uint queryCharCode(QLatin1Char c) { return uchar(c.toLatin1()); }

inline uint upperAscii(uint c)
{
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// FNV-1a over the upper-cased ASCII name, which it also writes to key; false for
// a name that is not plain ASCII or longer than the buffer.
template<typename View>
bool foldName(View v, char *key, qsizetype capacity, quint32 &h)
{
    const qsizetype n = v.size();
    if (n > capacity)
        return false;
    // The hash is taken over the upper-cased characters, so "Id", "ID" and "id" get the same hash
    // and key. BuildFields and FieldIndex must both fold names here, or a stored name could not be
    // found again. key is not terminated.
    h = 2166136261u;
    for (qsizetype i = 0; i < n; ++i) {
        uint c = queryCharCode(v[i]);
        if (c >= 0x80)
            return false;
        c = upperAscii(c);
        key[i] = char(c);
        h = (h ^ c) * 16777619u;
    }
    return true;
}

// One result row as the filter reads it.
class RowReader : public TFilterRecord
{
public:
    // Holds a reference to the query's result and fields, so it must not outlive the filtering
    // pass that makes it. row counts in the whole result, not in the filtered view, and column
    // serves as the index in both the result and the fields.
    RowReader(const PGresult *res, const std::vector<TField> &fields) : m_res(res), m_fields(fields) {}
    int row = 0;

    bool IsNull(int column) const override { return PQgetisnull(m_res, row, column); }
    QString AsString(int column) const override
    {
        return stringOf(PQgetvalue(m_res, row, column), PQgetlength(m_res, row, column), m_fields[column].DataType());
    }
    qint64 AsLargeInt(int column) const override
    {
        return int64Of(PQgetvalue(m_res, row, column), PQgetlength(m_res, row, column), m_fields[column].DataType());
    }
    double AsFloat(int column) const override
    {
        return doubleOf(PQgetvalue(m_res, row, column), PQgetlength(m_res, row, column), m_fields[column].DataType());
    }
    QDateTime AsDateTime(int column) const override
    {
        return dateTimeOf(PQgetvalue(m_res, row, column), PQgetlength(m_res, row, column),
                          m_fields[column].DataType());
    }

private:
    const PGresult *m_res;
    const std::vector<TField> &m_fields;
};

} // namespace

bool IsIntegerFieldType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftLargeint;
}

bool IsFloatFieldType(TFieldType t)
{
    return t == ftFloat || t == ftBCD;
}

bool IsDateTimeFieldType(TFieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime;
}

// --- TPgParam ------------------------------------------------------------------------

void TPgParam::Clear()
{
    // The type stays as it was; only the value becomes SQL NULL.
    m_null = true;
    m_text.clear();
}

void TPgParam::SetAsString(const QString &v)
{
    m_type = ftString;
    m_null = false;
    m_text = v.toUtf8();
}

void TPgParam::SetAsInteger(qint64 v)
{
    // The type follows the size of the value: 5 gives ftInteger and 3000000000 gives ftLargeint.
    m_type = v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? ftInteger
                                                                                          : ftLargeint;
    m_null = false;
    m_text = QByteArray::number(v);
}

void TPgParam::SetAsFloat(double v)
{
    m_type = ftFloat;
    m_null = false;
    char buf[32];
    // Without a precision to_chars writes the shortest text that reads back as the same double,
    // such as "0.1", whatever the locale. At most 24 characters are needed, so the buffer cannot
    // run out and the error code is not looked at.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    m_text = QByteArray(buf, int(r.ptr - buf));
    if (m_text == "inf")
        m_text = "Infinity";
    else if (m_text == "-inf")
        m_text = "-Infinity";
    else if (m_text == "nan" || m_text == "-nan")
        m_text = "NaN";
}

void TPgParam::SetAsDateTime(const QDateTime &v)
{
    m_type = ftDateTime;
    if (!v.isValid()) {
        // An invalid date-time has no text form and is sent as NULL.
        Clear();
        return;
    }
    m_null = false;
    m_text = dateTimeText(v);
}

void TPgParam::SetAsBoolean(bool v)
{
    m_type = ftBoolean;
    m_null = false;
    m_text = v ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

void TPgParam::SetValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        Clear();
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool: SetAsBoolean(v.toBool()); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long: SetAsInteger(v.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: SetAsFloat(v.toDouble()); break;
    case QMetaType::QDateTime: SetAsDateTime(v.toDateTime()); break;
    // A date is sent as midnight of that day in local time. Types without a case of their own,
    // QTime among them, go as their text.
    case QMetaType::QDate: SetAsDateTime(QDateTime(v.toDate(), QTime(0, 0))); break;
    default: SetAsString(v.toString()); break;
    }
}

// --- TField ----------------------------------------------------------------------------

const char *TField::Raw(int &len) const
{
    const TPgQuery *q = m_ds;
    // With no current row, as in an empty view, the value counts as null, and the getters turn
    // that nullptr into an empty string, 0, false or an invalid value. The returned text belongs
    // to the result and lasts only until that is dropped.
    if (q->m_row < 0)
        return nullptr;
    const PGresult *r = q->m_res.get();
    len = PQgetlength(r, q->m_row, m_col);
    // Only an empty value can be a NULL.
    if (len == 0 && PQgetisnull(r, q->m_row, m_col))
        return nullptr;
    return PQgetvalue(r, q->m_row, m_col);
}

bool TField::IsNull() const
{
    return m_ds->m_row < 0 || PQgetisnull(m_ds->m_res.get(), m_ds->m_row, m_col);
}

QString TField::AsString() const
{
    int len;
    const char *p = Raw(len);
    return p ? stringOf(p, len, m_type) : QString();
}

int TField::AsInteger() const
{
    int len;
    const char *p = Raw(len);
    if (!p)
        return 0;
    // Parsed at full width first so that the range can be checked: an int8 value of 3000000000
    // raises here instead of being cut to 32 bits. AsLargeInt returns it unchanged.
    const qint64 v = int64Of(p, len, m_type);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        convertError(p, len, "integer value");
    return int(v);
}

qint64 TField::AsLargeInt() const
{
    int len;
    const char *p = Raw(len);
    return p ? int64Of(p, len, m_type) : 0;
}

double TField::AsFloat() const
{
    int len;
    const char *p = Raw(len);
    return p ? doubleOf(p, len, m_type) : 0.0;
}

QDateTime TField::AsDateTime() const
{
    int len;
    const char *p = Raw(len);
    return p ? dateTimeOf(p, len, m_type) : QDateTime();
}

bool TField::AsBoolean() const
{
    int len;
    const char *p = Raw(len);
    return p ? boolOf(p, len, m_type) : false;
}

QVariant TField::AsVariant() const
{
    int len;
    const char *p = Raw(len);
    return p ? variantOf(p, len, m_type) : QVariant();
}

// --- TPgQuery --------------------------------------------------------------------------

TPgQuery::TPgQuery(QObject *owner) : QObject(owner) {}

TPgQuery::TPgQuery(TPgConnection *connection, QObject *owner) : QObject(owner), m_connection(connection) {}

TPgQuery::~TPgQuery()
{
    // A running statement has to end while this object still exists, because its answer is
    // delivered to the query. The data sources outlive the call, so their pointers back are
    // cleared.
    FinishQuietly();
    for (TDataSource *s : std::as_const(m_sources))
        s->m_dataSet = nullptr;
}

void TPgQuery::SetConnection(TPgConnection *connection)
{
    if (connection == m_connection)
        return;
    // Closing comes before the switch, since a statement still running has to be finished on the
    // connection that sent it.
    Close();
    m_connection = connection;
}

void TPgQuery::SetSQL(const QString &sql)
{
    // The dataset closes even when the text is unchanged; in that case the parameters keep their
    // values and the text is not parsed again.
    Close();
    if (sql == m_sql)
        return;
    m_sql = sql;
    QStringList names;
    const QString bound = bindNames(sql, names);
    m_statement = names.isEmpty() ? sql.toUtf8() : bound.toUtf8();
    std::vector<TPgParam> params;
    params.reserve(names.size());
    for (const QString &name : std::as_const(names)) {
        // Parameters that the new text names again keep their value and type, ignoring case: with
        // :ID set to 5, a text using :id starts with 5. The old list stays in place until the loop
        // is done, because FindParam searches it.
        TPgParam *old = FindParam(name);
        TPgParam p = old ? *old : TPgParam();
        p.m_name = name;
        params.push_back(std::move(p));
    }
    m_params = std::move(params);
    m_prepared = false;
}

TPgParam &TPgQuery::Params(int index)
{
    if (index < 0 || index >= ParamCount())
        throw Exception(QStringLiteral("Parameter index %1 out of bounds").arg(index));
    return m_params[index];
}

TPgParam *TPgQuery::FindParam(QAnyStringView name)
{
    for (TPgParam &p : m_params)
        if (QAnyStringView::compare(name, p.m_name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TPgParam &TPgQuery::ParamByName(QAnyStringView name)
{
    if (TPgParam *p = FindParam(name))
        return *p;
    throw Exception(QStringLiteral("Parameter '%1' not found").arg(name.toString()));
}

void TPgQuery::Prepare()
{
    // This only sets a flag and costs no round trip. Whether the server keeps a plan of the text
    // is decided by m_serverPrepared in Execute.
    m_prepared = true;
}

void TPgQuery::UnPrepare()
{
    m_prepared = false;
}

void TPgQuery::BuildStatement(std::vector<const char *> &values, std::vector<int> &lengths)
{
    if (!m_connection)
        throw Exception(QStringLiteral("The query has no database connection."));
    values.reserve(m_params.size());
    lengths.reserve(m_params.size());
    for (const TPgParam &p : m_params) {
        // The client library sends values as C strings: a NUL would cut the value there.
        if (!p.m_null && p.m_text.contains('\0'))
            throw Exception(QStringLiteral("The value of parameter '%1' contains a NUL character, which the "
                                           "database cannot store.")
                                .arg(p.m_name));
        // The pointers borrow the parameters' own bytes, so no parameter may change until the
        // statement has been handed over. A nullptr stands for SQL NULL, which keeps it apart from
        // an empty string of length 0.
        values.push_back(p.m_null ? nullptr : p.m_text.constData());
        lengths.push_back(p.m_null ? 0 : int(p.m_text.size()));
    }
}

void TPgQuery::Execute()
{
    // The old result goes first, and a statement still running in the background is waited for. If
    // building or sending then raises, the query is left closed rather than showing rows of the
    // earlier run.
    Close();
    std::vector<const char *> values;
    std::vector<int> lengths;
    BuildStatement(values, lengths);
    Prepare();
    TakeResult(m_serverPrepared
                   ? m_connection->ExecPrepared(m_statement, int(values.size()), values.data(), lengths.data())
                   : m_connection->Exec(m_statement, int(values.size()), values.data(), lengths.data()));
}

void TPgQuery::Open()
{
    if (!Active())
        Execute();
}

void TPgQuery::Close()
{
    FinishQuietly();
    // Data sources are told only when there was a result to drop, so closing a closed query sends
    // no signal.
    if (m_res) {
        DropResult();
        NotifyDataChanged();
    }
}

void TPgQuery::DropResult()
{
    // The fields are destroyed together with the result, so a TField pointer or reference handed
    // out earlier ends here too.
    m_res.reset();
    m_fields.clear();
    m_fieldSlots.clear();
    m_chain.count = m_chain.next = 0;
    m_count = m_total = 0;
    m_pos = m_row = -1;
    m_bof = m_eof = true;
    m_filtering = false;
    m_visible.clear();
}

void TPgQuery::TakeResult(PgResultPtr r)
{
    const char *tuples = PQcmdTuples(r.get());
    // PQcmdTuples gives an empty string for commands that report no count, such as CREATE TABLE,
    // and those count as 0. For a SELECT the number is that of the rows returned.
    m_rowsAffected = *tuples ? std::atoi(tuples) : 0;
    // A command without rows opens no dataset: m_res stays empty, and neither AfterOpen nor
    // AfterScroll fires.
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        return;
    m_res = std::move(r);
    m_total = PQntuples(m_res.get());
    m_generation = ++g_resultNumber;
    BuildFields();
    m_filtering = false;
    m_visible.clear();
    if (m_filter) {
        // The rows are gathered in a local list, so a filter that fails halfway leaves m_visible
        // empty and the result is shown whole.
        std::vector<int> rows;
        try {
            FilterRows(*m_filter, rows);
            m_visible = std::move(rows);
            m_filtering = true;
        } catch (const Exception &) {
            // This result lacks a field the filter names.
            m_filtered = false;
            m_filter.reset();
        }
    }
    m_count = m_filtering ? int(m_visible.size()) : m_total;
    m_pos = m_count > 0 ? 0 : -1;
    m_row = RowAt(m_pos);
    m_bof = true;
    m_eof = m_count == 0;
    if (AfterOpen) {
        // The handler runs from a copy, because it may assign or clear AfterOpen itself, which
        // would destroy the function object while it is running. The scroll events do the same.
        auto handler = AfterOpen;
        handler(*this);
    }
    // AfterOpen may have closed the query, so its state is asked again before the scroll event.
    if (AfterScroll && Active()) {
        auto handler = AfterScroll;
        handler(*this);
    }
    NotifyDataChanged();
}

quint32 TField::TableOid() const
{
    // libpq gives 0 for a column that is not a plain reference to a table column, such as an
    // expression; a closed query gives 0 as well.
    return m_ds && m_ds->m_res ? quint32(PQftable(m_ds->m_res.get(), m_col)) : 0;
}

int TField::TableColumn() const
{
    return m_ds && m_ds->m_res ? PQftablecol(m_ds->m_res.get(), m_col) : 0;
}

void TPgQuery::BuildFields()
{
    const int n = PQnfields(m_res.get());
    m_chain.count = m_chain.next = 0;
    m_fields.resize(n);
    int tableSize = 8;
    // The size is a power of two, so a mask can replace the division, and at least twice the
    // number of columns: 5 columns get 16 slots. At least half the slots therefore stay empty,
    // which is what ends the probing here and in FieldIndex.
    while (tableSize < 2 * n)
        tableSize *= 2;
    m_fieldSlots.assign(tableSize, -1);
    for (int i = 0; i < n; ++i) {
        TField &f = m_fields[i];
        f.m_ds = this;
        f.m_col = i;
        f.m_oid = PQftype(m_res.get(), i);
        f.m_type = typeOf(f.m_oid);
        f.m_name = QString::fromUtf8(PQfname(m_res.get(), i));
        f.m_key.clear();
        f.m_key.resize(f.m_name.size());
        // A name with characters beyond ASCII gets no slot, and FieldIndex compares it directly
        // instead.
        if (!foldName(QStringView(f.m_name), f.m_key.data(), f.m_key.size(), f.m_hash)) {
            f.m_key.clear();
            continue; // found by the slow path only
        }
        int slot = int(f.m_hash) & (tableSize - 1);
        while (m_fieldSlots[slot] >= 0) {
            if (m_fields[m_fieldSlots[slot]].m_key == f.m_key)
                break; // a repeated name: the first column keeps it
            slot = (slot + 1) & (tableSize - 1);
        }
        if (m_fieldSlots[slot] < 0)
            m_fieldSlots[slot] = i;
    }
}

namespace {

// Screens ask for the same few names row after row, mostly with the same literal: the
// answers are remembered by where the name's characters lie and checked against a copy
// of them (freed text may come back at the same place holding another name). Plain
// data, so the thread's table needs no set-up on access.
struct TNameHit
{
    const void *query;
    // The generation of the result. It also keeps a new query that lands at the address of a
    // deleted one from being given the old answers, since no number is handed out twice.
    quint64 result;
    const void *data;
    qsizetype bytes;
    int encoding;
    int col;
    char raw[32];
};
constexpr int kNameSets = 32;
thread_local TNameHit t_nameHits[kNameSets][2];
thread_local quint8 t_nameOlder[kNameSets]; // the way to replace next

int nameSet(const void *data, qsizetype bytes)
{
    // The multiplication spreads the address over the high bits, and the shift by 59 keeps the top
    // 5 of 64, giving a set from 0 to 31. This has to agree with kNameSets.
    const quint64 p = quint64(reinterpret_cast<quintptr>(data)) ^ quint64(bytes);
    return int((p * 0x9E3779B97F4A7C15ull) >> 59);
}

bool sameBytes(const char *a, const void *b, qsizetype n)
{
    // A few wide loads, overlapping at the end, instead of a branch per character.
    const auto *q = static_cast<const char *>(b);
    const auto word = [](const char *p, auto zero) {
        decltype(zero) v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    if (n >= 8) {
        // For 12 bytes the loop compares bytes 0 to 7, and the last load compares 4 to 11; the
        // overlap saves a separate tail. The loop stops before the last eight so that no load
        // reads past the end.
        for (qsizetype i = 0; i + 8 < n; i += 8)
            if (word(a + i, quint64()) != word(q + i, quint64()))
                return false;
        return word(a + n - 8, quint64()) == word(q + n - 8, quint64());
    }
    // Lengths 4 to 7 are covered by two loads, one from the front and one ending at the last byte;
    // for 5 bytes these are 0 to 3 and 1 to 4.
    if (n >= 4)
        return word(a, quint32()) == word(q, quint32()) && word(a + n - 4, quint32()) == word(q + n - 4, quint32());
    // For 1 to 3 bytes the first, middle and last positions cover them all: a length of 3 checks
    // 0, 1 and 2, and a length of 2 checks 0, 1 and 1.
    return n == 0 || (a[0] == q[0] && a[n / 2] == q[n / 2] && a[n - 1] == q[n - 1]);
}

} // namespace

int TPgQuery::FieldIndex(QAnyStringView name) const
{
    // BuildFields makes at least 8 slots even for a result without columns, so an empty table
    // means that the query is closed.
    if (m_fieldSlots.empty())
        return -1;
    const void *data = name.data();
    const qsizetype bytes = name.size_bytes();
    const auto lookUp = [this](QAnyStringView name) {
        char key[64];
        quint32 h = 0;
        const qsizetype n = name.size();
        // A plain ASCII name of up to 64 characters is answered from the table alone: an empty
        // slot on its probe path proves that no column has it. Other names are compared with the
        // columns one by one, where the first match also wins.
        if (name.visit([&](auto v) { return foldName(v, key, sizeof key, h); })) {
            const int mask = int(m_fieldSlots.size()) - 1;
            for (int slot = int(h) & mask; m_fieldSlots[slot] >= 0; slot = (slot + 1) & mask) {
                const TField &f = m_fields[m_fieldSlots[slot]];
                if (f.m_hash == h && f.m_key.size() == n && std::memcmp(f.m_key.constData(), key, n) == 0)
                    return f.m_col;
            }
            return -1;
        }
        for (const TField &f : m_fields)
            if (QAnyStringView::compare(name, f.m_name, Qt::CaseInsensitive) == 0)
                return f.m_col;
        return -1;
    };
    // A name longer than the raw copy of 32 bytes, which is 16 characters in UTF-16, cannot be
    // checked against a remembered one and is looked up in full.
    if (!data || bytes > qsizetype(sizeof TNameHit::raw))
        return lookUp(name);
    const int encoding = NameEncoding(name);
    if (const int col = PredictedColumn(name); col >= 0)
        return col;
    const int set = nameSet(data, bytes);
    for (int way = 0; way < 2; ++way) {
        const TNameHit &hit = t_nameHits[set][way];
        // The address alone proves nothing, so the cheap fields are compared first and the
        // characters last. The encoding matters because the same bytes can spell different names
        // in Latin-1 and UTF-16.
        if (hit.data == data && hit.bytes == bytes && hit.query == this && hit.result == m_generation &&
            hit.encoding == encoding && sameBytes(hit.raw, data, bytes)) {
            // The other way is now the one used longer ago and is replaced next.
            t_nameOlder[set] = quint8(1 - way);
            LearnName(name, hit.col);
            return hit.col;
        }
    }
    const int col = lookUp(name);
    // Only names that were found are remembered, so asking for a missing field goes through the
    // full look-up every time.
    if (col >= 0) {
        LearnName(name, col);
        const int way = t_nameOlder[set];
        t_nameOlder[set] = quint8(1 - way);
        TNameHit &hit = t_nameHits[set][way];
        hit.query = this;
        hit.result = m_generation;
        hit.data = data;
        hit.bytes = bytes;
        hit.encoding = encoding;
        hit.col = col;
        std::memcpy(hit.raw, data, size_t(bytes));
    }
    return col;
}


TField &TPgQuery::Fields(int index)
{
    if (index < 0 || index >= FieldCount())
        throw Exception(QStringLiteral("Field index %1 out of bounds").arg(index));
    return m_fields[index];
}

TField *TPgQuery::FindField(QAnyStringView name)
{
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : &m_fields[i];
}

void TPgQuery::LearnName(QAnyStringView name, int col) const
{
    // Records the order in which short names are asked for, so that a screen reading the same
    // fields for row after row can be answered from the expected next entry. Names over 16 bytes
    // are left out, as head and tail hold no more.
    const qsizetype bytes = name.size_bytes();
    if (!name.data() || bytes > 16)
        return;
    TNameChain &c = m_chain;
    const auto *data = static_cast<const char *>(name.data());
    quint64 head, tail;
    NameWords(data, bytes, head, tail);
    const int encoding = NameEncoding(name);
    for (int i = 0; i < c.count; ++i) {
        const TNameChain::Entry &e = c.entries[i];
        if (e.data == data && e.bytes == bytes && e.encoding == encoding && e.head == head && e.tail == tail) {
            // A known name puts the expectation on its successor, and after the last entry back on
            // the first: with A, B and C recorded, asking for C makes A the next one expected.
            c.next = i + 1 == c.count ? 0 : i + 1;
            return;
        }
    }
    if (c.count == TNameChain::Capacity) {
        c.count = 0; // a pattern of more names than it holds: start again
        c.next = 0;
        return;
    }
    c.entries[c.count++] = {data, bytes, encoding, col, head, tail};
    // A name just added is the newest in the order, so the pattern is expected to begin again at
    // its first entry.
    c.next = 0;
}

TField &TPgQuery::FieldByNameLookUp(QAnyStringView name)
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw Exception(QStringLiteral("Field '%1' not found").arg(name.toString()));
    return m_fields[i];
}

void TPgQuery::ExecuteInBackground(std::function<void(std::exception_ptr)> done)
{
    Close();
    std::vector<const char *> values;
    std::vector<int> lengths;
    BuildStatement(values, lengths);
    Prepare();
    m_asyncError = nullptr;
    m_connection->SendAsync(this, m_statement, int(values.size()), values.data(), lengths.data());
    // Marked as running only after the send succeeded. If SendAsync raises, the caller gets that
    // error directly, done is not kept and nothing waits for an answer.
    m_executing = true;
    m_done = std::move(done);
}

void TPgQuery::BackgroundDone(PgResultPtr r, std::exception_ptr error)
{
    // The running mark and the callback are cleared before TakeResult, whose handlers may close
    // this query or start its next statement. Cleared afterwards, that would wait for a statement
    // already finished or lose the new callback.
    m_executing = false;
    auto done = std::move(m_done);
    m_done = nullptr;
    if (r && !m_discardResult)
        TakeResult(std::move(r));
    if (m_waitLoop) {
        // A caller inside WaitForExecution gets the outcome itself, so done is not called as well.
        m_asyncError = error;
        m_waitLoop->quit();
    } else if (done) {
        QObject *context = m_connection ? static_cast<QObject *>(m_connection.data())
                                        : QCoreApplication::instance();
        // Queued, so done runs from the event loop after this call has returned and may then
        // delete the query. Qt drops the call if its context object, normally the connection, is
        // destroyed first.
        QMetaObject::invokeMethod(context, [done, error] { done(error); }, Qt::QueuedConnection);
    } else {
        // With nobody to tell, the error is kept until WaitForExecution raises it or the next
        // background statement clears it.
        m_asyncError = error;
    }
}

// A statement running in the background is let finish (its failure is still reported),
// but its rows are not wanted any more and no handler fires.
void TPgQuery::FinishQuietly()
{
    if (!m_executing || !m_connection)
        return;
    // While the flag is set, BackgroundDone leaves the rows aside, so no dataset opens and
    // AfterOpen and AfterScroll stay silent.
    m_discardResult = true;
    m_connection->FinishPending();
    m_discardResult = false;
}

void TPgQuery::WaitForExecution()
{
    if (m_executing) {
        // Without an application object there is no event loop to run, so the connection is told
        // to finish the statement directly.
        if (!QCoreApplication::instance()) {
            m_connection->FinishPending();
        } else {
            QEventLoop loop;
            // Other events are handled while the loop runs, and one of them may delete this query.
            // In that case no member may be touched again, not even m_waitLoop, so the silent
            // EAbort leaves at once.
            QPointer<TPgQuery> self(this);
            m_waitLoop = &loop;
            loop.exec();
            if (!self)
                throw EAbort();
            m_waitLoop = nullptr;
        }
    }
    // Checked even when nothing is running, so a failure that came before this call is still
    // raised. It is cleared first and therefore raised once.
    if (m_asyncError) {
        std::exception_ptr e = m_asyncError;
        m_asyncError = nullptr;
        std::rethrow_exception(e);
    }
}

void TPgQuery::CheckActive() const
{
    if (!m_res)
        throw Exception(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TPgQuery::MoveTo(int pos, bool bof, bool eof)
{
    if (BeforeScroll) {
        auto handler = BeforeScroll;
        handler(*this);
    }
    // An empty view has no current row, so the position becomes -1 whatever was asked for, and the
    // getters then return their null values.
    m_pos = m_count > 0 ? pos : -1;
    m_row = RowAt(m_pos);
    m_bof = bof;
    m_eof = eof;
    if (AfterScroll) {
        auto handler = AfterScroll;
        handler(*this);
    }
    NotifyRecordChanged();
}

void TPgQuery::First()
{
    CheckActive();
    MoveTo(0, true, m_count == 0);
}

void TPgQuery::Last()
{
    CheckActive();
    MoveTo(m_count - 1, m_count == 0, true);
}

void TPgQuery::Next()
{
    MoveBy(1);
}

void TPgQuery::Prior()
{
    MoveBy(-1);
}

int TPgQuery::MoveBy(int distance)
{
    CheckActive();
    // Asking to go on past an end already reached is no move: the scroll events stay silent and 0
    // is returned.
    if (distance == 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    if (BeforeScroll) {
        auto handler = BeforeScroll;
        handler(*this);
    }
    int moved;
    if (distance > 0) {
        // Standing on position 8 of 10 rows, MoveBy(5) moves 1 to the last row, sets m_eof because
        // 1 < 5, and returns 1. Next on the last row moves 0 and sets m_eof while the row stays
        // current, so a loop until the end sees that row once.
        moved = std::min(distance, std::max(0, m_count - 1 - m_pos));
        m_pos += moved;
        if (moved > 0)
            m_bof = false;
        if (moved < distance)
            m_eof = true;
    } else {
        moved = std::min(-distance, std::max(0, m_pos));
        m_pos -= moved;
        if (moved > 0)
            m_eof = false;
        if (moved < -distance)
            m_bof = true;
        // The result carries the direction: MoveBy(-3) from position 1 returns -1 and sets m_bof.
        moved = -moved;
    }
    m_row = RowAt(m_pos);
    if (AfterScroll) {
        auto handler = AfterScroll;
        handler(*this);
    }
    NotifyRecordChanged();
    return moved;
}

void TPgQuery::SetRecNo(int recNo)
{
    CheckActive();
    if (m_count == 0)
        return;
    // Record numbers start at 1, positions at 0. A number outside the view goes to the nearest
    // end, and one naming the current row fires no events and leaves m_bof and m_eof as they are.
    recNo = std::clamp(recNo, 1, m_count);
    if (recNo - 1 != m_pos)
        MoveTo(recNo - 1, false, false);
}

bool TPgQuery::BookmarkValid(const TBookmark &b) const
{
    // A bookmark holds a position in the view, not a row of the result. Both a new result and a
    // change of filter take a new generation, so an older bookmark is refused instead of landing
    // on another record.
    return m_res && b.generation == m_generation && b.row >= 0 && b.row < m_count;
}

void TPgQuery::GotoBookmark(const TBookmark &b)
{
    CheckActive();
    if (!BookmarkValid(b))
        throw Exception(QStringLiteral("Record not found"));
    MoveTo(b.row, false, false);
}

bool TPgQuery::Matches(int row, const std::vector<int> &cols, const QVariantList &values,
                       TLocateOptions options)
{
    // All key fields have to match. A null key value matches a NULL field and nothing else, so it
    // is settled before any conversion.
    for (size_t k = 0; k < cols.size(); ++k) {
        const QVariant &want = values[qsizetype(k)];
        const TField &f = m_fields[cols[k]];
        const bool isNull = PQgetisnull(m_res.get(), row, f.m_col);
        if (!want.isValid() || want.isNull()) {
            if (!isNull)
                return false;
            continue;
        }
        if (isNull)
            return false;
        const char *p = PQgetvalue(m_res.get(), row, f.m_col);
        const int len = PQgetlength(m_res.get(), row, f.m_col);
        bool ok = true;
        try {
            if (IsIntegerFieldType(f.m_type)) {
                const qint64 w = want.toLongLong(&ok);
                if (!ok || w != int64Of(p, len, f.m_type))
                    return false;
            } else if (IsFloatFieldType(f.m_type)) {
                const double w = want.toDouble(&ok);
                if (!ok || w != doubleOf(p, len, f.m_type))
                    return false;
            } else if (f.m_type == ftBoolean) {
                if (want.toBool() != (*p == 't'))
                    return false;
            } else if (IsDateTimeFieldType(f.m_type)) {
                if (want.toDateTime() != dateTimeOf(p, len, f.m_type))
                    return false;
            } else {
                const QString have = QString::fromUtf8(p, len);
                const QString w = want.toString();
                // The two options affect text fields alone: with both set, "sm" finds "Smith".
                // Numbers, Booleans and dates are compared by value.
                const Qt::CaseSensitivity cs = options & loCaseInsensitive ? Qt::CaseInsensitive
                                                                            : Qt::CaseSensitive;
                if (options & loPartialKey ? !have.startsWith(w, cs) : have.compare(w, cs) != 0)
                    return false;
            }
        } catch (const EConvertError &) {
            // Field text that cannot be converted counts as a mismatch, so one such row does not
            // end the whole search.
            return false;
        }
    }
    return true;
}

bool TPgQuery::Locate(const QString &keyFields, const QVariantList &keyValues, TLocateOptions options)
{
    CheckActive();
    std::vector<int> cols;
    for (const QString &name : keyFields.split(u';', Qt::SkipEmptyParts))
        cols.push_back(FieldByName(name.trimmed()).m_col);
    if (cols.empty() || qsizetype(cols.size()) != keyValues.size())
        throw Exception(QStringLiteral("Locate needs one value for each key field"));
    // The search runs over the view from its start, wherever the current record is, so rows the
    // filter hides are not found. Without a match nothing moves and no event fires.
    for (int pos = 0; pos < m_count; ++pos) {
        if (Matches(RowAt(pos), cols, keyValues, options)) {
            MoveTo(pos, false, false);
            return true;
        }
    }
    return false;
}

bool TPgQuery::Locate(const QString &keyField, const QVariant &keyValue, TLocateOptions options)
{
    return Locate(keyField, QVariantList{keyValue}, options);
}

void TPgQuery::EnableControls()
{
    // Calls nest through the counter, and one call too many is ignored. Signals held back in
    // between are not replayed; a single DataChanged makes up for them.
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0)
        NotifyDataChanged();
}

void TPgQuery::NotifyDataChanged()
{
    if (m_controlsDisabled)
        return;
    for (TDataSource *s : std::as_const(m_sources))
        emit s->DataChanged();
}

void TPgQuery::NotifyRecordChanged()
{
    if (m_controlsDisabled || m_sources.isEmpty())
        return;
    for (TDataSource *s : std::as_const(m_sources))
        emit s->RecordChanged();
}

// --- in-memory filter ---------------------------------------------------------------------

void TPgQuery::SetFilter(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    // A text set while the filter is off is just stored; SetFiltered applies it later.
    if (m_filtered)
        UpdateFilter();
}

void TPgQuery::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    UpdateFilter();
}

// The new view is worked out in full before anything changes, so a failure leaves the
// dataset unfiltered rather than half filtered.
void TPgQuery::UpdateFilter()
{
    std::unique_ptr<TDataSetFilter> filter;
    std::vector<int> rows;
    try {
        // A blank text filters nothing even when m_filtered is set. With no result open the filter
        // is still made and kept, and TakeResult applies it to the next result.
        if (m_filtered && !m_filterText.trimmed().isEmpty()) {
            filter = std::make_unique<TDataSetFilter>(m_filterText);
            if (m_res)
                FilterRows(*filter, rows);
        }
    } catch (...) {
        m_filtered = false;
        m_filter.reset();
        // If the old view was filtered, all rows are shown again before the error goes on, so the
        // screen agrees with m_filtered being off. The filter text itself is kept.
        if (m_filtering)
            ShowView(false, {});
        throw;
    }
    const bool filtering = filter && m_res;
    m_filter = std::move(filter);
    // When neither the old nor the new view is filtered the rows stay the same, so the position is
    // kept and no scroll events fire.
    if (m_res && (filtering || m_filtering))
        ShowView(filtering, std::move(rows));
}

void TPgQuery::FilterRows(TDataSetFilter &filter, std::vector<int> &rows)
{
    // Names are bound to columns afresh for each pass, because the next result may have its
    // columns in another order or of another type.
    filter.Bind([this](const QString &name) { return FieldIndex(name); },
                [this](int column) { return m_fields[size_t(column)].m_type; });
    RowReader reader(m_res.get(), m_fields);
    rows.clear();
    // Goes through all rows of the result, not the present view, so a new filter does not narrow
    // an earlier one. The row numbers come out ascending, which keeps the server's order.
    for (int row = 0; row < m_total; ++row) {
        reader.row = row;
        if (filter.Matches(reader))
            rows.push_back(row);
    }
}

void TPgQuery::ShowView(bool filtering, std::vector<int> rows)
{
    if (BeforeScroll) {
        auto handler = BeforeScroll;
        handler(*this);
    }
    m_filtering = filtering;
    m_visible = std::move(rows);
    m_count = m_filtering ? int(m_visible.size()) : m_total;
    // Positions now stand for other rows: with 5 rows of which 1 and 4 pass, position 1 means row
    // 4 instead of row 1. The new generation makes bookmarks taken before invalid.
    m_generation = ++g_resultNumber;
    m_pos = m_count > 0 ? 0 : -1;
    m_row = RowAt(m_pos);
    m_bof = true;
    m_eof = m_count == 0;
    if (AfterScroll) {
        auto handler = AfterScroll;
        handler(*this);
    }
    NotifyDataChanged();
}
