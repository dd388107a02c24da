#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Reads back the text of a PDF file the report printer wrote: each page's text runs (one
// per text object, in the order drawn), decoded through the fonts' ToUnicode maps. Only
// the constructs Qt's PDF writer uses are understood; an unreadable file gives no pages.
QList<QStringList> PdfPageTexts(const QString &fileName);
// All pages' runs, one after the other.
QStringList PdfTexts(const QString &fileName);
