#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

// Display formats of report texts, in the notation the layouts are written in.
//
// Dates and times: d dd ddd dddd (day, names in English), m mm mmm mmmm (month; after an
// hour it is the minute), yy yyyy, h hh, n nn (minutes), s ss, z zzz, am/pm and a/p (a
// twelve-hour clock), text in quotes as it is; every other character as it is.
// Numbers: "#,##0", "#,##0.00", "0.00", "0" (a "," asks for thousands separators, the
// zeros after "." the decimals; text after the number part is kept), or printf style
// "%W.Pf" / "%d".
QString FormatReportDateTime(const QString &format, const QDateTime &value);
QString FormatReportNumber(const QString &format, double value);
// A value as a report prints it: numbers and dates through the format when there is
// one; without one, dates as "dd/mm/yyyy" (with " hh:nn:ss" when the time is not
// midnight), numbers in their shortest form. NULL prints empty.
QString FormatReportValue(const QVariant &value, const QString &format);
bool IsReportNumberFormat(const QString &format);
