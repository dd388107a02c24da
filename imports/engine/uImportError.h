#pragma once
#include "platform/exception.h"

#include <QString>

// A refusal of an import: "message|KEY=value KEY=value". The raw text travels as it is;
// the method that catches it splits it for the log.
class EImportError : public Exception
{
public:
    using Exception::Exception;
};

// The two parts of an import failure as the log stores them.
struct TImportErrorParts
{
    QString Message;
    QString Data;
};

// Splits at the first "|": the message, then the data up to a second bar (the rest is
// lost). Single and double quotes are dropped from both; no bar gives an empty data part.
TImportErrorParts SplitImportError(const QString &text);

// Widths of the log columns the parts are written into.
constexpr int ImportMessageWidth = 1024;
constexpr int ImportDataWidth = 255;
