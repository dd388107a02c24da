#pragma once
#include <QString>

#include <vector>

enum class TBarcodeType { Code39, Code128A };

// A barcode as module widths from the first bar on: bar, space, bar, ... (quiet zones
// are the caller's margin).
struct TBarcodeModules
{
    std::vector<int> widths;
    int TotalModules() const;
    // "1" for each dark module, "0" for each light one.
    QString Pattern() const;
};

// Raises Exception naming the text and the symbology when a character of the text has
// no code in it, so that nothing prints wrong bars.
TBarcodeModules EncodeBarcode(TBarcodeType type, const QString &text);
// Code 39 with the "*" start and stop added; wide elements are two modules.
TBarcodeModules EncodeCode39(const QString &text);
// Code 128 in character set A (upper case, digits, punctuation, control characters)
// with its check character and the stop.
TBarcodeModules EncodeCode128A(const QString &text);
// The value of the Code 128 check character of a set A text (start code included).
int Code128ACheckValue(const QString &text);
