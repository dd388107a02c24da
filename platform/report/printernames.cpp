/*
 * Hands out printer names from a replaceable function kept in one static, falling back to Qt's own
 * list while that function is empty.
 */
#include "platform/report/printernames.h"

#include <QPrinterInfo>

namespace {
TPrinterNamesSource &PrinterNamesSource()
{
    static TPrinterNamesSource source;
    return source;
}
} // namespace

QStringList InstalledPrinterNames()
{
    if (PrinterNamesSource())
        return PrinterNamesSource()();
    return QPrinterInfo::availablePrinterNames();
}

void SetInstalledPrinterNamesSource(TPrinterNamesSource source)
{
    PrinterNamesSource() = std::move(source);
}
