#pragma once
#include "platform/report/reportengine.h"

#include <QString>

namespace platform {
class Workbook;
}

// Plain exports of prepared pages. The PDF is the faithful copy; these carry the text.

// The pages' text in reading order: items of one line (tops within half a millimetre)
// left to right, separated by a tab; lines top to bottom; a form feed between pages.
QString ReportPlainText(const TRenderedReport &report);
// The plain text as a UTF-8 text file, as an HTML page holding it preformatted, or as
// an RTF document of its lines. Raise Exception when the file cannot be written.
void WriteReportText(const TRenderedReport &report, const QString &fileName);
void WriteReportHtml(const TRenderedReport &report, const QString &fileName, const QString &title);
void WriteReportRtf(const TRenderedReport &report, const QString &fileName);
QString ReportHtml(const TRenderedReport &report, const QString &title);
QString ReportRtf(const TRenderedReport &report);

// The pages on one sheet: a row per printed line, a column per distinct left edge (to
// the millimetre) of the report's texts; whole numbers and decimals go in as numbers.
void FillWorkbookFromReport(const TRenderedReport &report, platform::Workbook &workbook);
