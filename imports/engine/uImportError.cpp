/*
 * Splits a refusal's text into message and data, counting fields from 1.
 */
#include "imports/engine/uImportError.h"

#include "core/util/uStrings.h"

TImportErrorParts SplitImportError(const QString &text)
{
    return {GetDelimitedField(text, 1, u'|'), GetDelimitedField(text, 2, u'|')};
}
