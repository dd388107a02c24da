/*
 * Builds the HU number text: id 42 gives H000042, 1234567 gives H1234567.
 */
#include "inventory/adjustments/uDesktopHUNumber.h"

QString DesktopHUNo(qint64 huId)
{
    return QStringLiteral("H") + QString::number(huId).rightJustified(6, u'0');
}
