/*
 * Hands the method table its starting entries; this list is empty.
 */
#include "imports/engine/uImportFormats.h"

QList<std::pair<QString, TImportMethod>> ImportFormatMethods()
{
    QList<std::pair<QString, TImportMethod>> methods;
    return methods;
}
