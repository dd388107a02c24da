/*
 * Reads PDF text by pattern matching instead of a full parser. ReadObjects cuts the file into
 * numbered objects and unpacks their streams, ReadCMap turns a font's ToUnicode stream into a
 * table from glyph code to text, and PdfPageTexts ties pages, fonts and tables together by object
 * number before it decodes each page's drawing operators. Bytes are viewed as Latin-1 for
 * matching, one character per byte, so nothing is lost or shifted.
 */
#include "pdftext.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <map>

namespace {

// An object without a stream keeps its whole body in dict and leaves stream empty.
struct PdfObject {
    QByteArray dict;
    QByteArray stream; // decoded
};

QByteArray Inflate(const QByteArray &raw)
{
    // qUncompress wants the expected size in front; it grows the buffer when that is short.
    QByteArray framed(4, '\0');
    // The size goes in front as four big-endian bytes: 100 raw bytes give 100 * 8 + 1024 = 1824,
    // written as 00 00 07 20.
    const quint32 guess = quint32(raw.size()) * 8 + 1024;
    for (int i = 0; i < 4; ++i)
        framed[i] = char((guess >> (24 - 8 * i)) & 0xff);
    framed += raw;
    return qUncompress(framed);
}

// Keyed by object number, so references such as "12 0 R" resolve by lookup; if a number occurs
// twice, the later object replaces the earlier. Offsets found in the Latin-1 text are used
// directly on the bytes.
std::map<int, PdfObject> ReadObjects(const QByteArray &file)
{
    std::map<int, PdfObject> objects;
    static const QRegularExpression start(QStringLiteral("(\\d+) 0 obj"));
    const QString text = QString::fromLatin1(file);
    auto it = start.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const int begin = int(m.capturedEnd());
        // An object without its end mark stops the scan; those read before it are kept.
        const int end = int(text.indexOf(QStringLiteral("endobj"), begin));
        if (end < 0)
            break;
        const QByteArray body = file.mid(begin, end - begin);
        PdfObject o;
        // "endstream" contains "stream" too; a body holding just that word fails the test below,
        // because its "stream" starts three characters later.
        const int s = int(body.indexOf("stream"));
        if (s >= 0 && body.indexOf("endstream") > s) {
            // Skips the six letters of the keyword and the line break after it, which is not data:
            // zlib would fail on a leading newline.
            int from = s + 6;
            if (body.mid(from, 2) == "\r\n")
                from += 2;
            else if (body.at(from) == '\n')
                ++from;
            QByteArray raw = body.mid(from, body.lastIndexOf("endstream") - from);
            o.dict = body.left(s);
            o.stream = o.dict.contains("/FlateDecode") ? Inflate(raw) : raw;
        } else {
            o.dict = body;
        }
        objects[m.captured(1).toInt()] = o;
    }
    return objects;
}

int Hex(const QString &h)
{
    return h.toInt(nullptr, 16);
}

// Glyph code to text, from a ToUnicode CMap's bfchar and bfrange sections.
QHash<int, QString> ReadCMap(const QByteArray &cmap)
{
    QHash<int, QString> map;
    const QString text = QString::fromLatin1(cmap);
    // Each four hex digits are one UTF-16 unit, so "00660069" becomes "fi" and a surrogate pair
    // joins up by itself. Fewer than four digits left over are dropped.
    const auto unicode = [](const QString &hex) {
        QString s;
        for (int i = 0; i + 4 <= hex.size(); i += 4)
            s += QChar(Hex(hex.mid(i, 4)));
        return s;
    };
    static const QRegularExpression ranges(QStringLiteral("beginbfrange(.*?)endbfrange"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)"));
    static const QRegularExpression code(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (auto r = ranges.globalMatch(text); r.hasNext();) {
        const QString section = r.next().captured(1);
        for (auto e = range.globalMatch(section); e.hasNext();) {
            const auto m = e.next();
            const int lo = Hex(m.captured(1)), hi = Hex(m.captured(2));
            const QString target = m.captured(3);
            // The bracketed form lists one text per code from lo up; it ends with the list or at
            // hi, whichever comes first.
            if (target.startsWith(u'[')) {
                int c = lo;
                for (auto d = code.globalMatch(target); d.hasNext() && c <= hi; ++c)
                    map[c] = unicode(d.next().captured(1));
            } else {
                // The single form counts up from its target: <0003> <0005> <0041> maps 3 to A, 4
                // to B and 5 to C.
                const int first = Hex(target.mid(1, target.size() - 2));
                for (int c = lo; c <= hi; ++c)
                    map[c] = QString(QChar(first + c - lo));
            }
        }
    }
    static const QRegularExpression chars(QStringLiteral("beginbfchar(.*?)endbfchar"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    // Runs after the ranges, so a code found in both takes its text from here.
    for (auto r = chars.globalMatch(text); r.hasNext();) {
        const QString section = r.next().captured(1);
        for (auto e = pair.globalMatch(section); e.hasNext();) {
            const auto m = e.next();
            map[Hex(m.captured(1))] = unicode(m.captured(2));
        }
    }
    return map;
}

} // namespace

QList<QStringList> PdfPageTexts(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const std::map<int, PdfObject> objects = ReadObjects(f.readAll());

    // Font objects with their maps, and the resource names that refer to them.
    static const QRegularExpression toUnicode(QStringLiteral("/ToUnicode (\\d+) 0 R"));
    static const QRegularExpression fontRef(QStringLiteral("/(F\\d+) (\\d+) 0 R"));
    static const QRegularExpression contentsRef(QStringLiteral("/Contents (\\d+) 0 R"));
    std::map<int, QHash<int, QString>> fontMaps;
    // One table serves the whole file, so a resource name has to mean the same font on every page.
    QHash<QString, int> fontNames;
    for (const auto &[number, o] : objects) {
        const QString dict = QString::fromLatin1(o.dict);
        const auto m = toUnicode.match(dict);
        if (m.hasMatch() && objects.count(m.captured(1).toInt()))
            fontMaps[number] = ReadCMap(objects.at(m.captured(1).toInt()).stream);
        for (auto r = fontRef.globalMatch(dict); r.hasNext();) {
            const auto n = r.next();
            fontNames[n.captured(1)] = n.captured(2).toInt();
        }
    }
    // A Type0 font names its map itself or through its descendant: follow one level.
    static const QRegularExpression descendant(QStringLiteral("/DescendantFonts \\[\\s*(\\d+) 0 R"));
    // The result points into fontMaps, which must not change while pages are decoded. An unknown
    // name becomes number -1, matches no object and gives null.
    const auto mapOf = [&](const QString &name) -> const QHash<int, QString> * {
        const int number = fontNames.value(name, -1);
        if (fontMaps.count(number))
            return &fontMaps.at(number);
        if (objects.count(number)) {
            const auto d = descendant.match(QString::fromLatin1(objects.at(number).dict));
            if (d.hasMatch() && fontMaps.count(d.captured(1).toInt()))
                return &fontMaps.at(d.captured(1).toInt());
        }
        return nullptr;
    };

    // Group 1 is filled only by a font selection, group 2 only by a hex string being shown; the
    // loop tells the tokens apart by that.
    static const QRegularExpression token(
        QStringLiteral("\\bBT\\b|\\bET\\b|/(F\\d+)\\s+[-\\d.]+\\s+Tf|<([0-9A-Fa-f]*)>\\s*Tj"));
    QList<QStringList> pages;
    // Pages come in the order of their object numbers, as the map iterates.
    for (const auto &[number, page] : objects) {
        // The second test is needed because "/Type /Pages", the page tree's node, contains "/Type
        // /Page" as well.
        if (!page.dict.contains("/Type /Page") || page.dict.contains("/Type /Pages"))
            continue;
        const auto c = contentsRef.match(QString::fromLatin1(page.dict));
        if (!c.hasMatch() || !objects.count(c.captured(1).toInt()))
            continue;
        QStringList runs;
        QString run;
        // Stays set across text objects until the next font selection; strings shown without a
        // usable font map add nothing.
        const QHash<int, QString> *font = nullptr;
        const QString content = QString::fromLatin1(objects.at(c.captured(1).toInt()).stream);
        for (auto t = token.globalMatch(content); t.hasNext();) {
            const auto m = t.next();
            const QString all = m.captured(0);
            if (all == QLatin1String("BT")) {
                run.clear();
            } else if (all == QLatin1String("ET")) {
                if (!run.trimmed().isEmpty())
                    runs << run.trimmed();
            } else if (!m.captured(1).isEmpty()) {
                font = mapOf(m.captured(1));
            } else if (font) {
                const QString hex = m.captured(2);
                // Codes are two bytes wide: <00240025> is looked up as 0x24 and 0x25. A code
                // missing from the map adds nothing.
                for (int i = 0; i + 4 <= hex.size(); i += 4) {
                    const QString ch = font->value(Hex(hex.mid(i, 4)));
                    run += ch == QLatin1String("\t") ? QStringLiteral(" ") : ch;
                }
            }
        }
        pages << runs;
    }
    return pages;
}

QStringList PdfTexts(const QString &fileName)
{
    QStringList all;
    for (const QStringList &page : PdfPageTexts(fileName))
        all += page;
    return all;
}
