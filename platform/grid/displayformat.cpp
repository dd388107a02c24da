/*
 * Rewrites the server's date and number text for display by slicing or reformatting it, and hands
 * back unchanged what it does not recognise. Both date functions first test the shape with
 * isoDate, so dayMonthYear can slice at fixed positions without checks of its own.
 */
#include "platform/grid/displayformat.h"

#include <QLocale>

namespace {

bool digitsAt(const QString &s, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i)
        if (i >= s.size() || !s[i].isDigit())
            return false;
    return true;
}

// "yyyy-mm-dd" at the start, as the server writes dates in its ISO style.
bool isoDate(const QString &s)
{
    // A fifth year digit moves the dashes, so "10000-01-01" fails here and is shown as it came.
    return s.size() >= 10 && digitsAt(s, 0, 4) && s[4] == u'-' && digitsAt(s, 5, 2) && s[7] == u'-'
        && digitsAt(s, 8, 2) && (s.size() == 10 || s[10] == u' ' || s[10] == u'T');
}

// Sliced from the text rather than parsed: a grid formats every painted cell.
QString dayMonthYear(const QString &s)
{
    QString out;
    // Room for "dd/mm/yyyy hh:nn", so adding the time need not grow the string.
    out.reserve(16);
    out.append(QStringView(s).mid(8, 2)).append(u'/').append(QStringView(s).mid(5, 2)).append(u'/').append(
        QStringView(s).left(4));
    return out;
}

} // namespace

QString DisplayDate(const QString &iso)
{
    return isoDate(iso) ? dayMonthYear(iso) : iso;
}

QString DisplayDateTime(const QString &iso)
{
    if (!isoDate(iso))
        return iso;
    // Without a readable "hh:nn" at 11 to 15 only the date is shown. The time is cut from the
    // text, so seconds and zone offset drop out and no zone conversion takes place.
    if (iso.size() < 16 || !digitsAt(iso, 11, 2) || iso[13] != u':' || !digitsAt(iso, 14, 2))
        return dayMonthYear(iso);
    return dayMonthYear(iso) + u' ' + iso.mid(11, 5);
}

bool IsMoneyFieldName(const QString &fieldName)
{
    // COST counts only at the end: "UNIT_COST" is money, "COST_CODE" is not.
    return fieldName.contains(QLatin1String("PRICE"), Qt::CaseInsensitive)
        || fieldName.endsWith(QLatin1String("COST"), Qt::CaseInsensitive)
        || fieldName.contains(QLatin1String("AMOUNT"), Qt::CaseInsensitive);
}

QString DisplayMoney(const QString &number)
{
    bool ok = false;
    const double value = number.trimmed().toDouble(&ok);
    if (!ok)
        return number;
    static const QLocale grouped(QLocale::English, QLocale::UnitedKingdom);
    return grouped.toString(value, 'f', 2);
}
