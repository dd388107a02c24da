/*
 * Turns values into the text a report shows. FormatReportValue picks a path by the variant's type,
 * and IsReportNumberFormat tells number patterns from date patterns by their first character.
 * Dates go through a left-to-right scan of the format that consumes one token at a time; numbers
 * go through either a printf-like or a digit-pattern branch. Nothing is kept between calls, and
 * names and separators are fixed here, not taken from the user's locale.
 */
#include "platform/report/reportformat.h"

#include <QLocale>

#include <cmath>

namespace {

const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// Monday comes first because QDate::dayOfWeek counts from 1 for Monday; the lookups subtract 1.
const char *const kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Width is a minimum: 7 at width 2 gives "07", while a longer number is not cut.
QString pad(int v, int width) { return QString::number(v).rightJustified(width, u'0'); }

bool startsWithCI(const QString &s, qsizetype at, QLatin1StringView what)
{
    // Near the end of the format, mid returns a shorter string, which can't match, so callers need
    // no length check.
    return s.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Groups the digits of an integer text in threes.
QString groupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one with 6
        // left and one with 3 left, giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

} // namespace

QString FormatReportDateTime(const QString &format, const QDateTime &value)
{
    // An invalid date prints nothing, which also keeps the name tables from being indexed with
    // month or weekday 0.
    if (!value.isValid())
        return QString();
    const QDate d = value.date();
    const QTime t = value.time();
    // A twelve-hour clock when the format asks for am/pm anywhere.
    const bool twelve = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
                        || format.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    int hour = t.hour();
    if (twelve) {
        // Hour 0 and hour 12 both become 12, and 13 becomes 1.
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString out;
    // Decides what "m" means. An hour run sets it, and it stays set over separators until an m or
    // n run clears it: for 3 February 14:05, "hh:mm dd/mm" gives "14:05 03/02".
    bool afterHour = false;
    qsizetype i = 0;
    const qsizetype n = format.size();
    // Length of the run of one letter from the current position, in either case; c must be passed
    // in lower case.
    auto run = [&](QChar c) {
        qsizetype k = 0;
        while (i + k < n && format[i + k].toLower() == c)
            ++k;
        return k;
    };
    while (i < n) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            // A quote without its partner takes the rest of the format; i then passes n and the
            // scan ends.
            const qsizetype stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // Consumed as one token, or its two m's would be read as months. The half of the day comes
        // from t.hour(), since hour is already reduced to 1..12.
        if (startsWithCI(format, i, QLatin1StringView("am/pm"))) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            // The case of the token's first letter decides the output, so the two letters just
            // added are replaced.
            if (format[i].isUpper())
                out = out.left(out.size() - 2) + (t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
            i += 5;
            continue;
        }
        if (startsWithCI(format, i, QLatin1StringView("a/p"))) {
            out += t.hour() < 12 ? u'a' : u'p';
            i += 3;
            continue;
        }
        if (lc == u'd') {
            // Four or more letters give the full name. Tuesday the 5th prints as "5", "05", "Tue"
            // or "Tuesday" for one to four letters.
            const qsizetype k = run(u'd');
            if (k == 1)
                out += QString::number(d.day());
            else if (k == 2)
                out += pad(d.day(), 2);
            else if (k == 3)
                out += QLatin1String(kDays[d.dayOfWeek() - 1]).left(3);
            else
                out += QLatin1String(kDays[d.dayOfWeek() - 1]);
            i += k;
            continue;
        }
        if (lc == u'm') {
            const qsizetype k = run(u'm');
            // Just one or two letters can mean minutes; "mmm" and longer name the month even after
            // an hour.
            if (afterHour && k <= 2) {
                out += k == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            } else if (k == 1) {
                out += QString::number(d.month());
            } else if (k == 2) {
                out += pad(d.month(), 2);
            } else if (k == 3) {
                out += QLatin1String(kMonths[d.month() - 1]).left(3);
            } else {
                out += QLatin1String(kMonths[d.month() - 1]);
            }
            afterHour = false;
            i += k;
            continue;
        }
        if (lc == u'y') {
            const qsizetype k = run(u'y');
            // Year 2005 prints "05" for one or two letters and "2005" for three or more.
            out += k <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            i += k;
            continue;
        }
        if (lc == u'h') {
            const qsizetype k = run(u'h');
            out += k == 1 ? QString::number(hour) : pad(hour, 2);
            afterHour = true;
            i += k;
            continue;
        }
        if (lc == u'n') {
            const qsizetype k = run(u'n');
            out += k == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            afterHour = false;
            i += k;
            continue;
        }
        if (lc == u's') {
            const qsizetype k = run(u's');
            out += k == 1 ? QString::number(t.second()) : pad(t.second(), 2);
            i += k;
            continue;
        }
        if (lc == u'z') {
            const qsizetype k = run(u'z');
            // 7 milliseconds print as "007" with three letters and as "7" with fewer.
            out += k >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
            i += k;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

bool IsReportNumberFormat(const QString &format)
{
    // The first character alone decides, so "$0.00" does not count as a number format.
    return !format.isEmpty() && (format[0] == u'#' || format[0] == u'0' || format[0] == u'%');
}

QString FormatReportNumber(const QString &format, double value)
{
    // "%8.2f" with 3.14159 reads width 8 and precision 2 and gives "3.14" after four spaces. Text
    // behind the conversion letter is kept.
    if (format.startsWith(u'%')) {
        // printf style: %W.Pf, %d
        qsizetype i = 1;
        QString widthText, precText;
        while (i < format.size() && format[i].isDigit())
            widthText += format[i++];
        if (i < format.size() && format[i] == u'.') {
            ++i;
            while (i < format.size() && format[i].isDigit())
                precText += format[i++];
        }
        // A format that ends before its letter counts as "f"; so does any letter other than "d".
        const QChar conv = i < format.size() ? format[i].toLower() : u'f';
        const QString rest = format.mid(i + 1);
        QString s;
        // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3.
        if (conv == u'd')
            s = QString::number(qint64(std::llround(value)));
        else
            s = QString::number(value, 'f', precText.isEmpty() ? 6 : precText.toInt());
        return s.rightJustified(widthText.toInt(), u' ') + rest;
    }
    // The number part runs over # 0 , . and ends at the first other character.
    qsizetype end = 0;
    while (end < format.size() && QStringView(u"#0,.").contains(format[end]))
        ++end;
    const QString number = format.left(end);
    const QString rest = format.mid(end);
    const bool thousands = number.contains(u',');
    const qsizetype dot = number.indexOf(u'.');
    // Zeros and hashes together set the rounding; the zeros alone set how many decimals must stay.
    // With "0.0#", 1.5 becomes "1.50" and is trimmed to "1.5", while 2 stops at "2.0".
    const int decimals = dot < 0 ? 0 : int(number.mid(dot + 1).count(u'0') + number.mid(dot + 1).count(u'#'));
    const int minDecimals = dot < 0 ? 0 : int(number.mid(dot + 1).count(u'0'));
    // The sign is left off until the end; grouping would count it as a digit and turn -123 into
    // "-,123".
    QString s = QString::number(std::fabs(value), 'f', decimals);
    QString intPart = s, frac;
    if (const qsizetype p = s.indexOf(u'.'); p >= 0) {
        intPart = s.left(p);
        frac = s.mid(p + 1);
    }
    while (frac.size() > minDecimals && frac.endsWith(u'0'))
        frac.chop(1);
    // "#" before the point prints no leading zero.
    const qsizetype intZeros = (dot < 0 ? number : number.left(dot)).count(u'0');
    // "#.##" prints 0.5 as ".5", and "#" prints 0 as nothing but the trailing text.
    if (intZeros == 0 && intPart == QLatin1String("0"))
        intPart.clear();
    if (thousands)
        intPart = groupThousands(intPart);
    QString out = intPart;
    if (!frac.isEmpty())
        out += u'.' + frac;
    // The sign depends on the rounded digits: -0.004 under "0.00" prints "0.00", not "-0.00".
    bool nonZero = false;
    for (QChar c : out)
        nonZero = nonZero || (c >= u'1' && c <= u'9');
    const bool negative = value < 0 && nonZero;
    return (negative ? QStringLiteral("-") : QString()) + out + rest;
}

QString FormatReportValue(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime dt = value.metaType().id() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        // A number format on a date is ignored, and the default below applies.
        if (!format.isEmpty() && !IsReportNumberFormat(format))
            return FormatReportDateTime(format, dt);
        return FormatReportDateTime(dt.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dd/mm/yyyy hh:nn:ss"), dt);
    }
    case QMetaType::QTime:
        // The date is there because the formatter takes a date and time; it shows only if the
        // format asks for date parts.
        return FormatReportDateTime(format.isEmpty() ? QStringLiteral("hh:nn:ss") : format, QDateTime(QDate(2000, 1, 1), value.toTime()));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::Long: {
        const double v = value.toDouble();
        if (IsReportNumberFormat(format))
            return FormatReportNumber(format, v);
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints "0.3". Integers go
        // through toString below.
        if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
            return QString::number(v, 'g', 15);
        return value.toString();
    }
    default:
        break;
    }
    // A numeric column comes as text of its exact digits; a number format still applies.
    const QString text = value.toString();
    // "1234.5" under "#,##0.00" becomes "1,234.50"; text that doesn't parse, such as "n/a", prints
    // unchanged.
    if (IsReportNumberFormat(format)) {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (ok)
            return FormatReportNumber(format, v);
    }
    return text;
}
