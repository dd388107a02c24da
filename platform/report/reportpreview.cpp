/*
 * Shows a rendered report in Qt's print preview dialog and adds export buttons to its toolbar.
 * ShowReportPreview first offers the report to a handler and, if one is set, is then done;
 * otherwise it builds the dialog, which calls paintOn whenever it needs the pages. The export
 * buttons ask for a file name and write from the same rendered report. The dialog runs modally,
 * and its callbacks rely on that, since they refer to the caller's report and options.
 */
#include "platform/report/reportpreview.h"

#include "platform/exception.h"
#include "platform/report/reportexport.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QGraphicsView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QScrollBar>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>

namespace {

TReportPreviewHandler &handler()
{
    static TReportPreviewHandler h;
    return h;
}

QPageLayout layoutOf(const TRenderedPage &page)
{
    const double w = page.landscape ? page.heightMm : page.widthMm;
    const double h = page.landscape ? page.widthMm : page.heightMm;
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// The layout is set before the painter begins: a printer that is painting takes a new
// one only when it writes PDF, so later pages change it only where they differ and can.
void paintOn(QPrinter *printer, const TRenderedReport &report)
{
    printer->setFullPage(true);
    printer->setPageLayout(layoutOf(report.pages.front()));
    // Beginning the painter opens the first page, so newPage is called from the second page on.
    QPainter painter(printer);
    const double k = printer->resolution() / 25.4;
    for (size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            const QPageLayout next = layoutOf(report.pages[i]);
            if (printer->outputFormat() == QPrinter::PdfFormat && !next.isEquivalentTo(printer->pageLayout()))
                printer->setPageLayout(next);
            printer->newPage();
        }
        PaintReportPage(painter, report.pages[i], k);
    }
}

// Opens filling the screen with the page as wide as the window, where a report is read.
void openAtPageWidth(QPrintPreviewDialog &dialog)
{
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    // The view keeps its centre when the window grows to its maximised size, which
    // showed the middle of the first page; the top of it is where a reader starts.
    QGraphicsView *view = nullptr;
    // These inner widgets are looked up by type and may not be found; the steps below allow for
    // null, and the preview then opens without the adjustment.
    if (auto *preview = dialog.findChild<QPrintPreviewWidget *>())
        view = preview->findChild<QGraphicsView *>();
    if (view) {
        view->setResizeAnchor(QGraphicsView::NoAnchor);
        view->setTransformationAnchor(QGraphicsView::NoAnchor);
    }
    // Triggering the dialog's own action keeps its toolbar button in step with the view; calling
    // fitToWidth directly is the fallback when no action has that name.
    if (auto *fitWidth = dialog.findChild<QAction *>(QStringLiteral("fitWidthAction")))
        fitWidth->trigger();
    else if (auto *preview = dialog.findChild<QPrintPreviewWidget *>())
        preview->fitToWidth();
    // The zero timer fires once the event loop in exec runs, after the dialog has been shown;
    // scrolling at once would come before the window has its size. With view as the context, the
    // call is dropped if the view is gone by then.
    if (view)
        QTimer::singleShot(0, view, [view] { view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum()); });
}

QString proposedPath(const QString &fileName)
{
    // filePath returns an absolute fileName unchanged, so the documents folder applies to relative
    // names.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(fileName);
}

// The PDF's proposed name with another extension.
QString withExtension(const QString &pdfFileName, const QString &extension)
{
    // Cuts the ending in any letter case and leaves other names whole: with ".txt", "Invoice.PDF"
    // becomes "Invoice.txt" and "Invoice.v2" becomes "Invoice.v2.txt".
    QString base = pdfFileName;
    if (base.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        base.chop(4);
    return base + extension;
}

} // namespace

void SetReportPreviewHandler(TReportPreviewHandler h) { handler() = std::move(h); }

void ShowReportPreview(const TRenderedReport &report, const TReportPreviewOptions &options, QWidget *parent)
{
    // Tested before the page count, so a handler also receives a report without pages; parent is
    // not used on this path.
    if (handler()) {
        handler()(report, options);
        return;
    }
    // Both the layout set below and paintOn take the first page, so there must be one.
    if (report.pages.empty())
        throw Exception(QStringLiteral("The report has no pages to show"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(options.caption);
    printer.setFullPage(true);
    printer.setPageLayout(layoutOf(report.pages.front()));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(options.caption);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter *p) { paintOn(p, report); });
    // Without a toolbar to extend, the preview still opens, just with no export buttons.
    if (QToolBar *bar = dialog.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(QStringLiteral("Export to PDF"));
        QObject::connect(pdf, &QAction::triggered, &dialog, [&] {
            const QString file = QFileDialog::getSaveFileName(&dialog, QStringLiteral("Export to PDF"),
                                                              proposedPath(options.pdfFileName),
                                                              QStringLiteral("PDF files (*.pdf)"));
            if (file.isEmpty())
                return;
            // Caught here because an exception must not leave a slot and pass through Qt's event
            // loop. The preview stays open, so the user can choose another file.
            try {
                WritePdf(report, file, options.pdfProperties);
            } catch (const std::exception &e) {
                QMessageBox::critical(&dialog, options.caption, ExceptionText(e));
            }
        });
        QAction *sheet = bar->addAction(QStringLiteral("Export to spreadsheet"));
        // exportSpreadsheet may be unset; hiding the button then keeps the slot below from calling
        // an empty function.
        sheet->setVisible(bool(options.exportSpreadsheet));
        QObject::connect(sheet, &QAction::triggered, &dialog, [&] {
            const QString file = QFileDialog::getSaveFileName(&dialog, QStringLiteral("Export to spreadsheet"),
                                                              proposedPath(options.spreadsheetFileName),
                                                              QStringLiteral("Excel workbooks (*.xlsx)"));
            if (file.isEmpty())
                return;
            try {
                options.exportSpreadsheet(file);
            } catch (const std::exception &e) {
                QMessageBox::critical(&dialog, options.caption, ExceptionText(e));
            }
        });
        struct TTextExport {
            const char *caption, *extension, *filter;
            std::function<void(const QString &)> write;
        };
        const TTextExport textExports[] = {
            {"Export to text", ".txt", "Text files (*.txt)", [&](const QString &f) { WriteReportText(report, f); }},
            {"Export to HTML", ".html", "HTML files (*.html *.htm)",
             [&](const QString &f) { WriteReportHtml(report, f, options.caption); }},
            {"Export to RTF", ".rtf", "RTF files (*.rtf)", [&](const QString &f) { WriteReportRtf(report, f); }},
        };
        for (const TTextExport &t : textExports) {
            QAction *action = bar->addAction(QString::fromLatin1(t.caption));
            action->setVisible(options.textExports);
            // Copied because the table and t are gone when this block ends, before exec runs and a
            // button can be pressed. The slot takes these copies by value; what it holds by
            // reference lives until ShowReportPreview returns.
            const std::function<void(const QString &)> write = t.write;
            const QString caption = QString::fromLatin1(t.caption);
            const QString name = withExtension(options.pdfFileName, QString::fromLatin1(t.extension));
            const QString filter = QString::fromLatin1(t.filter);
            QObject::connect(action, &QAction::triggered, &dialog, [&, write, caption, name, filter] {
                const QString file = QFileDialog::getSaveFileName(&dialog, caption, proposedPath(name), filter);
                if (file.isEmpty())
                    return;
                try {
                    write(file);
                } catch (const std::exception &e) {
                    QMessageBox::critical(&dialog, options.caption, ExceptionText(e));
                }
            });
        }
    }
    openAtPageWidth(dialog);
    // Blocks until the dialog closes, which keeps the local printer and the caller's report and
    // options alive for the callbacks.
    dialog.exec();
}
