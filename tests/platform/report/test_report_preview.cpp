#include <gtest/gtest.h>

#include "answermodal.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpreview.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QToolBar>

TEST(ReportPreview, TheWindowShowsThePagesWithThePdfExportAndReturnsWhenClosed)
{
    TReportLayout layout;
    auto p = AddA4Page(layout);
    p.Elements().Text(0, 0, 50, 5, QStringLiteral("Page [PAGE#]"));
    p.MasterData(QStringLiteral("Rows"), 100).Band().Text(0, 0, 10, 5, QStringLiteral("[ID]"));
    TReportDataSet rows(QStringLiteral("Rows"));
    rows.Fill({QStringLiteral("ID")}, {{1}, {2}, {3}});
    TReportEngine engine(layout);
    engine.AddDataSet(&rows);
    const TRenderedReport report = engine.Prepare();
    ASSERT_EQ(report.PageCount(), 2);

    for (bool withSheet : {false, true}) {
        TReportPreviewOptions o;
        o.caption = QStringLiteral("Despatch Note");
        o.pdfFileName = QStringLiteral("Zarn5DespatchNote.pdf");
        if (withSheet)
            o.exportSpreadsheet = [](const QString &) {};
        QString title;
        int pages = -1;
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
