/*
 * Formats a millisecond count as minutes, seconds and thousandths: 75250 gives "01:15.250", and
 * minutes do not roll over into hours.
 */
#include "inventory/enquiry/uWidgetHooks.h"

#include <QString>

QString ElapsedText(qint64 milliseconds)
{
    const qint64 minutes = milliseconds / 60000;
    const qint64 seconds = milliseconds / 1000 % 60;
    return QStringLiteral("%1:%2.%3")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(milliseconds % 1000, 3, 10, QLatin1Char('0'));
}
