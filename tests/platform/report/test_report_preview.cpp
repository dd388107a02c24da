/*
 * Opens the real preview dialog and inspects it from inside while it is modal. A callback is armed
 * first, then the preview call blocks until that callback closes the window. The callback copies
 * what it sees into local variables, and the expectations run on those copies afterwards. One test
 * covers caption and export actions, the other the opening state and the messages Qt logs while
 * painting.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpreview.h"

#include <QAction>
#include <QGraphicsView>
#include <QScrollBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QToolBar>

namespace {

// Two A4 pages: a band of 100 mm for each of three rows.
TRenderedReport previewTwoPages()
{
    TReportLayout layout;
    auto p = AddA4Page(layout);
    p.Elements().Text(0, 0, 50, 5, QStringLiteral("Page [PAGE#]"));
    // Two bands take 200 mm of the 297 mm page height; a third would need 300 mm, so it moves to
    // page two.
    p.MasterData(QStringLiteral("Rows"), 100).Band().Text(0, 0, 10, 5, QStringLiteral("[ID]"));
    // Local is enough here, since the rows are needed only until Prepare returns.
    TReportDataSet rows(QStringLiteral("Rows"));
    rows.Fill({QStringLiteral("ID")}, {{1}, {2}, {3}});
    TReportEngine engine(layout);
    engine.AddDataSet(&rows);
    return engine.Prepare();
}

} // namespace

TEST(ReportPreview, TheWindowShowsThePagesWithThePdfExportAndReturnsWhenClosed)
{
    const TRenderedReport report = previewTwoPages();
    ASSERT_EQ(report.PageCount(), 2);

    // Runs once without and once with a spreadsheet export; the handler does nothing, as its mere
    // presence should make the action visible.
    for (bool withSheet : {false, true}) {
        TReportPreviewOptions o;
        o.caption = QStringLiteral("Despatch Note");
        o.pdfFileName = QStringLiteral("Zarn5DespatchNote.pdf");
        if (withSheet)
            o.exportSpreadsheet = [](const QString &) {};
        QString title;
        int pages = -1;
        // Starts as the opposite of the expected value, so the check fails if the action is never
        // found in the toolbar. The -1 page count serves the same purpose.
        bool pdfVisible = false, sheetVisible = !withSheet;
        auto done = answerModalIf([](QWidget *w) { return qobject_cast<QPrintPreviewDialog *>(w) != nullptr; },
                                  [&](QWidget *w) {
                                      title = w->windowTitle();
                                      if (auto *preview = w->findChild<QPrintPreviewWidget *>())
                                          pages = preview->pageCount();
                                      for (QAction *a : w->findChild<QToolBar *>()->actions()) {
                                          if (a->text() == QLatin1String("Export to PDF"))
                                              pdfVisible = a->isVisible();
                                          if (a->text() == QLatin1String("Export to spreadsheet"))
                                              sheetVisible = a->isVisible();
                                      }
                                      // Closing the window lets the blocked preview call below
                                      // return.
                                      w->close();
                                  });
        ShowReportPreview(report, o);
        waitForAnswer(done);
        EXPECT_EQ(title, "Despatch Note");
        EXPECT_EQ(pages, 2);
        EXPECT_TRUE(pdfVisible);
        EXPECT_EQ(sheetVisible, withSheet);
    }
}

namespace {

// The Qt message handler is a plain function pointer, so its lambda cannot capture a local list;
// this function-level static gives it somewhere to store the texts.
QStringList &previewLoggedMessages()
{
    static QStringList messages;
    return messages;
}

} // namespace

TEST(ReportPreview, OpensMaximisedAtPageWidthAndPaintsWithoutChangingAnActivePrinter)
{
    const TRenderedReport report = previewTwoPages();
    ASSERT_EQ(report.PageCount(), 2);

    previewLoggedMessages().clear();
    // The handler applies to the whole process, so the previous one is kept and put back once the
    // dialog is done.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            previewLoggedMessages() << text;
        });
    bool maximised = false;
    // Deliberately not the expected mode, so a preview widget that is never found fails the check.
    QPrintPreviewWidget::ZoomMode zoom = QPrintPreviewWidget::CustomZoom;
    int pages = -1;
    int scrolled = -1;
    auto done = answerModalIf([](QWidget *w) { return qobject_cast<QPrintPreviewDialog *>(w) != nullptr; },
                              [&](QWidget *w) {
                                  maximised = w->windowState() & Qt::WindowMaximized;
                                  // Opens at the top of the first page.
                                  if (auto *view = w->findChild<QGraphicsView *>())
                                      scrolled = view->verticalScrollBar()->value() - view->verticalScrollBar()->minimum();
                                  if (auto *preview = w->findChild<QPrintPreviewWidget *>()) {
                                      // Repainting while the handler is installed lets any printer
                                      // warning reach the list; zoom and page count are read after
                                      // it, so they must survive the repaint.
                                      preview->updatePreview(); // paints every page again
                                      zoom = preview->zoomMode();
                                      pages = preview->pageCount();
                                  }
                                  w->close();
                              });
    TReportPreviewOptions o;
    o.caption = QStringLiteral("Despatch Note");
    ShowReportPreview(report, o);
    waitForAnswer(done);
    // Restored before the expectations, so the list holds just what was logged while the preview
    // was being shown.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(maximised);
    EXPECT_EQ(scrolled, 0);
    EXPECT_EQ(zoom, QPrintPreviewWidget::FitToWidth);
    EXPECT_EQ(pages, 2);
    // Other messages are tolerated; just the warning about changing an active printer fails the
    // test.
    for (const QString &text : previewLoggedMessages())
        EXPECT_FALSE(text.contains(QLatin1String("Cannot be changed while printer is active"))) << text.toStdString();
}
