/*
 * Turns text into the bar and space widths of Code 39 and Code 128 A symbols. Both encoders fill a
 * flat list of widths in modules that starts with a bar and alternates from there, and Pattern
 * relies on that order to tell bars from spaces. Characters are looked up in fixed tables, and one
 * without a code raises an Exception instead of being skipped.
 */
#include "platform/report/barcode.h"

#include "platform/exception.h"

namespace {

// Narrow and wide per element, five bars and four spaces.
struct Code39Char
{
    char ch;
    // Bars and spaces alternate, a bar first: "nnnwwnwnn" for 0 has wide elements at the fourth
    // (space), fifth and seventh (bars) places.
    const char *elements;
};
const Code39Char kCode39[] = {
    {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"}, {'4', "nnnwwnnnw"},
    {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"}, {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"},
    {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"}, {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"},
    {'F', "nnwnwwnnn"}, {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
    {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"}, {'O', "wnnnwnnwn"},
    {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"}, {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"},
    {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"}, {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"},
    {'Z', "nwwnwnnnn"}, {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'$', "nwnwnwnnn"},
    {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"}, {'*', "nwnnwnwnn"},
};

// Returns null for a character outside the table; lower-case letters are among these, as they are
// not folded to capitals.
const char *code39Elements(QChar c)
{
    for (const auto &e : kCode39)
        if (QChar(QLatin1Char(e.ch)) == c)
            return e.elements;
    return nullptr;
}

// Bar and space widths of the 106 symbols (values 0 to 102, starts A, B and C).
const char *const kCode128[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232",
};
// Kept apart from the table because it has seven elements instead of six: the extra one is the bar
// that closes the symbol.
const char *const kCode128Stop = "2331112";
// Serves both as the index of the start symbol in kCode128 and as the first term of the check sum.
constexpr int kStartA = 103;

// Table symbols have six elements, an even number, so the next symbol appended starts with a bar
// again.
void append(TBarcodeModules &m, const char *widths)
{
    for (const char *p = widths; *p; ++p)
        m.widths.push_back(*p - '0');
}

[[noreturn]] void badChar(const QString &text, QChar c, const char *symbology)
{
    throw Exception(QStringLiteral("The barcode text \"%1\" cannot be printed as %2: the character \"%3\" has no code in it")
                        .arg(text, QLatin1String(symbology), QString(c)));
}

// Set A values: space to underscore are 0 to 63, the control characters 64 to 95.
int code128AValue(const QString &text, QChar c)
{
    // "A" (65) gives 33 and a tab (9) gives 73. Codes from 96 up, lower-case letters included,
    // have no place in set A and raise.
    const ushort u = c.unicode();
    if (u >= 32 && u <= 95)
        return u - 32;
    if (u < 32)
        return u + 64;
    badChar(text, c, "Code 128 A");
}

} // namespace

int TBarcodeModules::TotalModules() const
{
    int n = 0;
    for (int w : widths)
        n += w;
    return n;
}

// Writes one digit per module, with even positions as bars: widths 2, 1, 3 give "110111".
QString TBarcodeModules::Pattern() const
{
    QString s;
    for (size_t i = 0; i < widths.size(); ++i)
        s += QString(widths[i], i % 2 == 0 ? u'1' : u'0');
    return s;
}

TBarcodeModules EncodeCode39(const QString &text)
{
    TBarcodeModules m;
    const QString full = u'*' + text + u'*';
    for (qsizetype i = 0; i < full.size(); ++i) {
        const QChar c = full[i];
        // The asterisk is the start and stop mark, so it is accepted only at the two ends added
        // above. For "A*B" the one in the middle is refused, since a scanner would take it for the
        // end.
        const char *e = (c == u'*' && i > 0 && i + 1 < full.size()) ? nullptr : code39Elements(c);
        if (!e)
            badChar(text, c, "Code 39");
        // A character has nine elements and ends in a bar; this narrow space keeps the alternation
        // intact. The text "A" becomes three characters of 12 modules and two gaps, 38 modules in
        // all.
        if (i > 0)
            m.widths.push_back(1); // the gap between characters
        for (const char *p = e; *p; ++p)
            m.widths.push_back(*p == 'w' ? 2 : 1);
    }
    return m;
}

// Weights each value by its position, counted from 1, and adds the start value. For "AB" that is
// 103 + 1*33 + 2*34 = 204, and 204 % 103 = 101. An empty text gives 0.
int Code128ACheckValue(const QString &text)
{
    int sum = kStartA;
    for (qsizetype i = 0; i < text.size(); ++i)
        sum += int(i + 1) * code128AValue(text, text[i]);
    return sum % 103;
}

TBarcodeModules EncodeCode128A(const QString &text)
{
    const int check = Code128ACheckValue(text); // validates every character first
    TBarcodeModules m;
    append(m, kCode128[kStartA]);
    for (QChar c : text)
        append(m, kCode128[code128AValue(text, c)]);
    // The check value is at most 102, so it cannot select a start symbol. "AB" yields four symbols
    // of 11 modules and a stop of 13, 57 in all.
    append(m, kCode128[check]);
    append(m, kCode128Stop);
    return m;
}

TBarcodeModules EncodeBarcode(TBarcodeType type, const QString &text)
{
    switch (type) {
    case TBarcodeType::Code39:
        return EncodeCode39(text);
    case TBarcodeType::Code128A:
        return EncodeCode128A(text);
    }
    // Reached only for a value outside the cases above; the result then has no widths.
    return {};
}
