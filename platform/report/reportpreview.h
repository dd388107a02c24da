#pragma once
#include "platform/report/reportengine.h"
#include "platform/report/reportoutput.h"

#include <QString>

#include <functional>

class QWidget;

// What a preview window is given besides the pages.
struct TReportPreviewOptions
{
    QString caption;
    // The name the PDF export proposes, and the properties the file gets.
    QString pdfFileName;
    TPdfProperties pdfProperties;
    // The spreadsheet export of a document that offers one; the action stays hidden
    // while this is empty. It is given the file name the user chose.
    std::function<void(const QString &fileName)> exportSpreadsheet;
    QString spreadsheetFileName;
    // Text, HTML and RTF exports of the pages' text, proposing the PDF's name with
    // their own extension.
    bool textExports = false;
};

// Shows the pages in a print preview window (zoom, page set-up, print, page
// navigation, and the exports) and returns when the window is closed. Failures of
// an export are shown in the window and do not end it.
void ShowReportPreview(const TRenderedReport &report, const TReportPreviewOptions &options, QWidget *parent = nullptr);

// Tests put a handler in place of the window; an empty one restores the window.
using TReportPreviewHandler = std::function<void(const TRenderedReport &, const TReportPreviewOptions &)>;
void SetReportPreviewHandler(TReportPreviewHandler handler);
