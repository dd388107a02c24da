/*
 * Runs a Python script that loads the workbook with openpyxl and prints it as JSON, then turns
 * that JSON into sheets and cells. The constructor does all of this at once and blocks until the
 * process ends; later lookups only read the stored sheets. The short keys the script writes ("v",
 * "fc", "nf") have to match those the constructor reads. Cells are stored under their coordinate
 * text, so lookups by number go through CellRef to build the same key.
 */
#include "openpyxlread.h"

#include "platform/exception.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Dumps every cell with a value or a style of its own as JSON on standard output.
const char *const kScript = R"PY(
import json, sys
from openpyxl import load_workbook

def rgb(colour):
    if colour is None or colour.type != 'rgb' or not isinstance(colour.rgb, str):
        return ''
    v = colour.rgb[-6:].upper()
    return v

wb = load_workbook(sys.argv[1], data_only=False)
out = []
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            fill = ''
            if c.fill is not None and c.fill.fill_type == 'solid':
                fill = rgb(c.fill.fgColor)
            font = c.font
            if c.value is None and not fill:
                continue
            v = c.value
            if v is not None and not isinstance(v, (int, float, str, bool)):
                v = str(v)
            cells[c.coordinate] = {
                'v': v, 'fill': fill, 'fc': rgb(font.color) if font.color is not None else '',
                'fn': font.name or '', 'fs': float(font.sz or 0), 'b': bool(font.b), 'nf': c.number_format or ''}
    out.append({'name': ws.title, 'cells': cells, 'merges': [str(r) for r in ws.merged_cells.ranges],
                'maxRow': ws.max_row, 'maxCol': ws.max_column})
json.dump(out, sys.stdout)
)PY";

} // namespace

// Column letters count in base 26 without a zero digit, hence the c - 1 in both steps. Column 28
// gives B (27 % 26 = 1), leaves 27 / 26 = 1, which gives A, so row 7 reads "AB7". A column below 1
// gives no letters.
QString PyxlBook::CellRef(int row, int col)
{
    QString letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

// A reference that is not stored gives a default PyxlCell: invalid value, empty texts, size 0.
PyxlCell PyxlSheet::cell(int row, int col) const
{
    return cells.value(PyxlBook::CellRef(row, col));
}

// Gaps keep their place, so the value of column c is at index c - 1.
QList<QVariant> PyxlSheet::row(int r) const
{
    QList<QVariant> values;
    for (int c = 1; c <= maxColumn; ++c)
        values.append(value(r, c));
    return values;
}

PyxlBook::PyxlBook(const QString &path)
{
    // The system's interpreter, where the Debian package installs the module (a user's
    // own Python first on PATH would not have it).
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                   : QStringLiteral("python3");
    QProcess python;
    // The path is an argument of its own, which the script sees as sys.argv[1]; no shell splits it
    // at spaces.
    python.start(interpreter, {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
    // A failed start and a run of more than 60 seconds both make waitForFinished return false, so
    // they raise here too.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        throw Exception(QStringLiteral("openpyxl could not read %1: %2")
                            .arg(path, QString::fromUtf8(python.readAllStandardError())));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw Exception(QStringLiteral("openpyxl gave no readable answer for %1").arg(path));
    for (const QJsonValue &s : doc.array()) {
        const QJsonObject o = s.toObject();
        PyxlSheet sheet;
        sheet.name = o.value(QLatin1String("name")).toString();
        sheet.maxRow = o.value(QLatin1String("maxRow")).toInt();
        sheet.maxColumn = o.value(QLatin1String("maxCol")).toInt();
        for (const QJsonValue &m : o.value(QLatin1String("merges")).toArray())
            sheet.merges.append(m.toString());
        const QJsonObject cells = o.value(QLatin1String("cells")).toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QJsonObject c = it.value().toObject();
            PyxlCell cell;
            // A cell reported only for its fill carries a JSON null here, which becomes a null
            // variant.
            cell.value = c.value(QLatin1String("v")).toVariant();
            cell.fill = c.value(QLatin1String("fill")).toString();
            cell.fontColour = c.value(QLatin1String("fc")).toString();
            cell.fontName = c.value(QLatin1String("fn")).toString();
            cell.fontSize = c.value(QLatin1String("fs")).toDouble();
            cell.bold = c.value(QLatin1String("b")).toBool();
            cell.numberFormat = c.value(QLatin1String("nf")).toString();
            sheet.cells.insert(it.key(), cell);
        }
        // Sheets keep the workbook's order, which sheet(index) relies on.
        m_sheets.append(sheet);
    }
}

QStringList PyxlBook::sheetNames() const
{
    QStringList names;
    for (const PyxlSheet &s : m_sheets)
        names.append(s.name);
    return names;
}
