/*
 * Checks the workbook writer TFlexCel both through the workbook it holds in memory and through the
 * saved file, read back with XlsxFile or openpyxl. A report calls PageSetup to make the sheets,
 * writes and formats cells, and ends with FinishWorkbook, which saves and opens the file;
 * ExportGrid goes through all of this for a grid. WriterFiles redirects the temporary folder and
 * the opener, both shared by the whole process, so that no program is launched. GridExportTest
 * supplies a query of any chosen length, and the last test reaches the export through the main
 * window's menu.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/grid/uGridTools.h"
#include "core/shell/uCoreRegistration.h"
#include "core/shell/uEventDisplay.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/users/ufrmUsers.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/os/privatetemp.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "pgtest.h"
#include "reports/workbook/uFlexCel.h"
#include "reports/uReportsRegistration.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "openpyxlread.h"
#include "xlsxread.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <memory>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <tuple>

namespace {

// A private temporary folder for the writer's files and an opener that only records.
class WriterFiles
{
public:
    // Saves TMPDIR before replacing it. m_dir is declared ahead of m_oldTemp and is therefore
    // created while the variable still has its old value, so the folder lies in the usual
    // temporary place.
    WriterFiles() : m_oldTemp(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", m_dir.path().toUtf8());
        // SetWorkbookOpener hands back the opener it replaces, which the destructor needs. The new
        // one captures this, so it must not be called after the object is gone.
        m_oldOpener = SetWorkbookOpener([this](const QString &path) { opened.append(path); });
    }
    ~WriterFiles()
    {
        // Opener and variable are put back before the members are destroyed, so nothing points at
        // m_dir any more when its folder is removed. An empty saved value stands for a variable
        // that was not set.
        SetWorkbookOpener(m_oldOpener);
        if (m_oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemp);
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The user's own folder under the temporary one.
    QString own(const QString &name = QString()) const
    {
        const QString folder = m_dir.filePath(QStringLiteral("zarn5-") + QString::number(getuid()));
        return name.isEmpty() ? folder : folder + u'/' + name;
    }
    // A workbook of one run: in the user's own folder, named after its sheet with a part
    // of its own.
    bool saved(const QString &file, const QString &stem) const
    {
        // The length check is what demands a part of the run's own between stem and extension. For
        // the stem "Report-A" the limit is 8 + 5 + 1 = 14, so "Report-A.xlsx" with 13 characters
        // fails and "Report-A.x.xlsx" with 15 passes.
        const QFileInfo info(file);
        return info.absolutePath() == own() && info.fileName().startsWith(stem + u'.')
               && info.fileName().endsWith(QStringLiteral(".xlsx"))
               && info.fileName().size() > stem.size() + int(strlen(".xlsx")) + 1;
    }
    // QStringList::value gives an empty path when nothing was opened, so the index -1 does no harm
    // here; the tests check the number of opened files where it matters.
    XlsxFile last() const { return XlsxFile(opened.value(opened.size() - 1)); }

    QStringList opened;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldTemp;
    TWorkbookOpener m_oldOpener;
};

// Collects what the writer reports while it runs. The callbacks capture this, so the record has to
// exist for as long as the writer may still call them.
struct Recorded
{
    QStringList statuses;
    int steps = 0;
    QList<int> initMax;
    void bind(TFlexCel &x)
    {
        x.OnStatus = [this](const QString &t, int) { statuses.append(t); };
        x.OnStepProgress = [this](const QString &) { ++steps; };
        x.OnInitProgress = [this](int max, int, int, int, bool) { initMax.append(max); };
        x.OnLogLine = [](const QString &, bool) {};
    }
};

} // namespace

TEST(FlexCel, ColumnLettersAndSheetNames)
{
    // Covers the places where the letters roll over: 26 is the last single letter, 27 starts again
    // at "AA", and 52 to 53 moves the first letter on from A to B.
    const std::pair<int, const char *> letters[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {256, "IV"}};
    for (const auto &[col, text] : letters)
        EXPECT_EQ(TFlexCel::ColumnLetters(col), QString::fromLatin1(text)) << col;

    // A title longer than 28 characters is cut to 28. With the longest suffix used here, "-AA",
    // that makes 31, the most Excel allows for a sheet name.
    const QString forty = QStringLiteral("Stock by location and client, all sites.");
    ASSERT_EQ(forty.size(), 40);
    // The name given, and the name the sheet stores.
    const std::tuple<QString, QString, QString> names[] = {
        {"   ", "[no name]-A", "_no name_-A"},
        {" Orders 1/2: open ", "Orders 1/2: open-A", "Orders 1_2. open-A"},
        {forty, forty.left(28) + "-A", forty.left(28) + "-A"},
    };
    // Titles are trimmed, and a blank one becomes "[no name]". Characters that a sheet name may
    // not hold are replaced only in the stored name, as in "1/2:" to "1_2.", while SheetName keeps
    // the text as given.
    for (const auto &[title, given, stored] : names) {
        TFlexCel x;
        ASSERT_TRUE(x.PageSetup(title, 1)) << x.LastError.toStdString();
        EXPECT_EQ(x.SheetName, given);
        EXPECT_EQ(x.Xls().SheetName(1), stored);
    }
    TFlexCel x;
    // With 28 sheets the suffixes run past Z. SheetName ends up with the name of the last sheet,
    // "-AB" for 28, although sheet 1 is the active one.
    ASSERT_TRUE(x.PageSetup(forty, 28));
    EXPECT_EQ(x.Xls().SheetName(27), forty.left(28) + "-AA");
    EXPECT_EQ(x.SheetName, forty.left(28) + "-AB");
    EXPECT_EQ(x.Xls().ActiveSheet(), 1);
    // The name is set on the active sheet 1, and a second sheet of the same name is refused with
    // an exception.
    EXPECT_THROW(x.SetSheetName(forty.left(28) + "-B"), Exception); // sheet 2 has it
}

TEST(FlexCel, StandardFormatsAndPageSetup)
{
    TFlexCel x;
    ASSERT_TRUE(x.PageSetup("Formats", 2));
    const platform::Workbook &w = x.Xls();
    EXPECT_EQ(w.Format(x.FmtText).numberFormat, "@");
    EXPECT_EQ(w.Format(x.FmtInteger).numberFormat, "#,##0");
    EXPECT_EQ(w.Format(x.FmtInteger).hAlign, platform::HAlignCentre);
    EXPECT_EQ(w.Format(x.FmtDate).numberFormat, "dd/mm/yyyy");
    EXPECT_EQ(w.Format(x.FmtDecimal1).numberFormat, "#,##0.0");
    EXPECT_EQ(x.FmtDecimal2Alt, x.FmtDecimal2);
    EXPECT_TRUE(w.Format(x.FmtBoldText).bold);
    EXPECT_EQ(w.Format(x.FmtBoldText).hAlign, platform::HAlignGeneral);
    for (int h : {x.FmtText, x.FmtInteger, x.FmtBoldText}) {
        EXPECT_EQ(w.Format(h).fontName, "Tahoma");
        // Font sizes in the workbook are in twentieths of a point, so 160 is 8 points. The styles
        // read from a saved file give points instead.
        EXPECT_EQ(w.Format(h).fontSize, 160);
    }
    EXPECT_TRUE(w.PageHeader().startsWith("&L&8Printed on "));
    EXPECT_TRUE(w.PageHeader().endsWith(" &D at &T&R&8Page &P of &N"));
    EXPECT_TRUE(w.PrintFitToPage());
    EXPECT_EQ(w.PrintPagesTall(), 1000);
    TFlexCel none; // the writers need a workbook
    EXPECT_THROW(none.WriteText(1, 1, "x"), Exception);
}

// A report's shape: title, criteria block, a column of figures and its totals row.
TEST(FlexCel, TitleCriteriaAndTotalsAsTheReportsWriteThem)
{
    WriterFiles files;
    // One in the shared folder, as another user's would be; one of this user's earlier runs.
    QFile old(files.path("Earlier run-A.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // Creates the file in the user's own folder, where the coming run must clear it. The one of
    // the same name in the shared folder has to survive.
    ASSERT_TRUE(QFile(platform::NewPrivateTempFile(QStringLiteral("Earlier run-A"), QStringLiteral(".xlsx"))).exists());
    ASSERT_EQ(QDir(files.own()).entryList(QDir::Files).size(), 1);

    TFlexCel x;
    Recorded rec;
    rec.bind(x);
    // The title is merged over this many columns, here A1:D1, and the value cells of the criteria
    // block reach as far, so it has to be set before either is written.
    x.ColumnCount = 4;
    x.CurrentRow = 1;
    ASSERT_TRUE(x.PageSetup("Stock report", 1));
    x.WriteTitle("Stock report");
    x.CurrentRow = 2;
    // Each "|" ends a line, and the text up to the colon becomes the label in column 1. The first
    // string gives two rows, the empty one none, and "everything" one row without a label. Three
    // rows from row 2 on leave CurrentRow at 5.
    x.WriteCriteriaBlock({"Building: [all]|\n  Area: Bulk|", "", "everything"}, 1);
    EXPECT_EQ(x.CurrentRow, 5);
    for (int r = 5; r <= 9; ++r) {
        x.WriteText(r, 1, QStringLiteral("Item %1").arg(r));
        x.WriteInteger(r, 3, r * 1000);
        x.WriteText(r, 4, QStringLiteral("Item %1").arg(r));
    }
    // The last argument is a palette colour for the font, and 3 is red.
    x.WriteInteger(9, 2, 0, 3);
    x.WriteDate(5, 2, QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    x.WriteText(10, 1, "Total");
    x.Xls().SetCellFormula(10, 3, "=SUBTOTAL(9,C5:C9)");
    x.Xls().SetCellFormatHandle(10, 3, x.FmtInteger);
    x.WriteText(10, 4, "-");
    // AutoFitColumns looks at the total's format in this row to choose a column's factor, so
    // TotalsRow must be set before the call.
    x.TotalsRow = 10;
    x.AutoFitColumns(4, false);
    // Same longest text in columns 3 and 4 ("35,000" and "Item 9" both have six
    // characters): the figures under a "#,##0" total get 1.5, the text 1.1.
    const double w3 = x.Xls().ColumnWidth(3) / 256.0 - 0.7, w4 = x.Xls().ColumnWidth(4) / 256.0 - 0.7;
    EXPECT_NEAR(w3 / w4, 1.5 / 1.1, 0.02);
    x.FinishWorkbook();
    EXPECT_TRUE(x.LastError.isEmpty());
    EXPECT_EQ(rec.statuses.last(), "Completed");
    EXPECT_TRUE(QFile::exists(files.path("Earlier run-A.xlsx")));
    ASSERT_EQ(files.opened.size(), 1);
    EXPECT_TRUE(files.saved(files.opened[0], "Stock report-A")) << files.opened[0].toStdString();
    // One file is left in the user's folder, that of this run, so the earlier one was cleared.
    EXPECT_EQ(QDir(files.own()).entryList(QDir::Files), QStringList{QFileInfo(files.opened[0]).fileName()});

    const XlsxFile f = files.last();
    ASSERT_EQ(f.sheetNames(), QStringList{"Stock report-A"});
    const XlsxSheet &s = f.sheet(1);
    EXPECT_EQ(s.text("A1"), "Stock report");
    EXPECT_TRUE(s.merges.contains("A1:D1"));
    const XlsxStyle title = f.styleOf(s, "A1");
    EXPECT_EQ(title.fontName, "Tahoma");
    EXPECT_EQ(title.fontSize, 16);
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.fillColour, "99CCFF");
    EXPECT_TRUE(title.wrap);
    // The sides are indexed left, right, top, bottom.
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(title.border[side], "thin") << side;
    // D1 lies under the merge but still needs its own right border, or the frame of the title
    // would stay open on that side.
    EXPECT_EQ(f.styleOf(s, "D1").border[1], "thin");

    EXPECT_EQ(s.row(2), QStringList({"Building:", "[all]"}));
    EXPECT_EQ(s.row(3), QStringList({"Area:", "Bulk"}));
    EXPECT_EQ(s.row(4), QStringList({"", "everything"}));
    for (const char *m : {"B2:D2", "B3:D3", "B4:D4"})
        EXPECT_TRUE(s.merges.contains(m)) << m;
    const XlsxStyle label = f.styleOf(s, "A2"), value = f.styleOf(s, "B3");
    EXPECT_TRUE(label.bold);
    EXPECT_EQ(label.fillColour, "CCFFCC");
    EXPECT_FALSE(value.bold);
    EXPECT_EQ(value.fillColour, "CCFFCC");
    EXPECT_EQ(value.numberFormat, "@");
    EXPECT_EQ(f.styleOf(s, "D3").border[1], "thin"); // the box's right edge
    EXPECT_EQ(f.styleOf(s, "C4").border[3], "thin"); // and its bottom
    EXPECT_TRUE(f.styleOf(s, "A3").border[0].isEmpty()); // no left edge

    EXPECT_EQ(s.cell("C10").formula, "SUBTOTAL(9,C5:C9)");
    // The saved file carries the calculated result next to the formula: 5000 + 6000 + 7000 + 8000
    // + 9000 = 35000.
    EXPECT_EQ(s.cell("C10").number(), 35000);
    EXPECT_EQ(f.styleOf(s, "C7").numberFormat, "#,##0");
    EXPECT_EQ(f.styleOf(s, "B9").fontColour, "FF0000"); // a zero in red
    EXPECT_EQ(f.styleOf(s, "B5").numberFormat, "dd/mm/yyyy");
    // The day serial of 29 February 2024: 1 January is 45292, and 59 days later is 45351.
    EXPECT_DOUBLE_EQ(s.cell("B5").number(), 45351);
}

TEST(FlexCel, RangeFormatters)
{
    TFlexCel x;
    x.ColumnCount = 3;
    ASSERT_TRUE(x.PageSetup("Ranges", 1));
    platform::Workbook &w = x.Xls();
    x.WriteInteger(2, 1, 5);
    // Chooses which borders the next ShadeRange draws. 1 is the left and 8 the bottom side, so the
    // top stays without a line.
    x.BorderFlags = 1 | 8;
    // Covers rows 2 to 3 and columns 1 to 2. The font size is given in points, so 10 is stored as
    // 200, and the RGB font colour is mapped to the nearest palette entry.
    x.ShadeRange(10, 0xFE0000, 36, 2, 3, 1, 2, 2, true);
    const platform::CellFormat &shaded = w.Format(w.CellFormatHandle(2, 1));
    EXPECT_EQ(shaded.fontSize, 200);
    EXPECT_EQ(shaded.fontColour, 3); // nearest to red
    EXPECT_EQ(shaded.fillColour, 36);
    EXPECT_EQ(shaded.numberFormat, "#,##0"); // kept
    EXPECT_EQ(shaded.borders[platform::BorderLeft].style, 1);
    EXPECT_EQ(shaded.borders[platform::BorderBottom].style, 1);
    EXPECT_EQ(shaded.borders[platform::BorderTop].style, 0);
    // This cell had no format before the shading, so there is no number format to keep, unlike in
    // the cell written above.
    EXPECT_EQ(w.Format(w.CellFormatHandle(3, 2)).numberFormat, "");

    x.HighlightCells(1, 1, 4, 6, 2, false); // rows 2 and 3 have a fill of their own
    EXPECT_EQ(w.Format(w.CellFormatHandle(1, 1)).fillColour, 6);
    EXPECT_EQ(w.Format(w.CellFormatHandle(2, 1)).fillColour, 36);
    // With -1 for the colour and true as the last argument even a cell with its own fill is
    // changed, and the fill is removed.
    x.HighlightCells(1, 2, 2, -1, 1, true);
    EXPECT_EQ(w.Format(w.CellFormatHandle(2, 1)).fillPattern, platform::FillNone);

    x.ShadeEvenRows(5, 8, 1, 1, 34);
    // A handle of -1 means the cell was never given a format, so the odd row was left alone
    // altogether.
    EXPECT_EQ(w.CellFormatHandle(5, 1), -1);
    EXPECT_EQ(w.Format(w.CellFormatHandle(6, 1)).fillColour, 34);
    x.RotateRange(10, 10, 1, 1, 90, -1, true);
    EXPECT_EQ(w.Format(w.CellFormatHandle(10, 1)).rotation, 90);
    EXPECT_TRUE(w.Format(w.CellFormatHandle(10, 1)).bold);
    x.SeparatorColumns = {2};
    // DrawSeparators empties SeparatorColumns when it is done, so a caller has to fill the list
    // again before each call.
    x.DrawSeparators(11, 12);
    EXPECT_EQ(w.Format(w.CellFormatHandle(12, 2)).borders[platform::BorderRight].style, 1);
    EXPECT_TRUE(x.SeparatorColumns.isEmpty());
    // Here the column comes before the row: columns 1 to 3 of row 14. Each header cell draws its
    // left side, and the last one has no right side.
    x.FormatHeaderCells(1, 14, 3, 14, 40, true, 9, true, true, false);
    const platform::CellFormat &head = w.Format(w.CellFormatHandle(14, 3));
    EXPECT_EQ(head.fillColour, 40);
    EXPECT_EQ(head.borders[platform::BorderLeft].style, 1);
    EXPECT_EQ(head.borders[platform::BorderRight].style, 0);
    EXPECT_EQ(head.hAlign, platform::HAlignCentre);
    x.WriteSectionHeading("Section", 16, 1, 3);
    x.WriteCentredHeading("Centred", 17, 1, 3);
    EXPECT_EQ(w.Format(w.CellFormatHandle(16, 2)).borders[platform::BorderLeft].style, 1);
    EXPECT_EQ(w.Format(w.CellFormatHandle(17, 2)).borders[platform::BorderLeft].style, 0);
    EXPECT_EQ(w.Format(w.CellFormatHandle(17, 1)).hAlign, platform::HAlignCentre);
    // Both headings merge their cells over columns 1 to 3. They differ in the borders, which only
    // the section heading draws between the merged cells.
    EXPECT_EQ(w.MergedRanges().size(), 2u);
}

TEST(FlexCel, AStopOnTheDisplaySetsTheCancelFlagAtTheNextStep)
{
    TFlexCel x;
    TCEventDisplay display;
    BindEventDisplay(x, display);
    // The callback bound to the display asks it for a stop request each time it is called.
    // RequestStop alone leaves the writer unaware, so an export reacts at its next step and not in
    // the middle of a row.
    x.OnStepProgress(QString());
    EXPECT_FALSE(x.Cancelled);
    display.RequestStop();
    x.OnStepProgress(QString());
    EXPECT_TRUE(x.Cancelled);
}

TEST(FlexCel, TimerTextAndTempFolderFailure)
{
    TFlexCel x;
    x.StartTime = QDateTime::currentDateTime().addSecs(-75);
    x.CurrentRow = 250;
    x.TotalRows = 1000;
    // 250 of 1000 rows is 25.0%, and 75 seconds read as 01:15.
    EXPECT_EQ(x.ExportTimerText(), "Exporting 25.0%  01:15 elapsed  [row 250]");
    // With no total there is nothing to divide by, so the percentage is left out and just time and
    // row remain.
    x.TotalRows = 0;
    x.CurrentRow = 1234;
    EXPECT_EQ(x.ExportTimerText(), "Exporting 01:15 elapsed  [row 1,234]");

    WriterFiles files;
    // Set after WriterFiles has saved the old value, so its destructor still restores the right
    // one.
    qputenv("TMPDIR", "/nonexistent/zarn5-temp");
    ASSERT_TRUE(x.PageSetup("T", 1));
    try {
        // Called directly, the method throws. ExportGrid catches the same failure and returns
        // false with this text in LastError.
        x.AutoOpenReport();
        FAIL() << "no failure";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "TFlexCel.AutoOpenReport: Can't find the TEMP folder");
    }
    EXPECT_TRUE(files.opened.isEmpty());
}

// Two users of one machine, each with a temporary folder of their own: a report run of
// one finds, replaces and deletes nothing of the other's, nor anything in the shared folder.
TEST(FlexCel, AReportRunKeepsToTheUsersOwnFolder)
{
    QTemporaryDir userA, userB;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    const TWorkbookOpener oldOpener = SetWorkbookOpener([](const QString &) {});
    // The two users differ by their temporary folder alone. Both runs have the same user id, so
    // the folders inside have equal names under different parents.
    qputenv("TMPDIR", userB.path().toUtf8());
    const QString bEarlier = platform::NewPrivateTempFile(QStringLiteral("Report-A"), QStringLiteral(".xlsx"));
    const QString bFolder = QFileInfo(bEarlier).absolutePath();
    qputenv("TMPDIR", userA.path().toUtf8());
    // Planted in the shared folder under the name a run used to take.
    QFile planted(QDir(userA.path()).filePath("Report-A.xlsx"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("not mine");
    planted.close();
    QStringList saved;
    // Two runs are needed: the first leaves a workbook, and the second must remove it and save
    // under a new name.
    for (int run = 0; run < 2; ++run) {
        TFlexCel x;
        ASSERT_TRUE(x.PageSetup("Report", 1));
        x.WriteText(1, 1, "A");
        x.FinishWorkbook();
        ASSERT_TRUE(x.LastError.isEmpty()) << x.LastError.toStdString();
        saved << x.SavedFile();
    }
    // Opener and variable are restored ahead of the checks, so that a failing ASSERT below can't
    // leave them changed for later tests.
    SetWorkbookOpener(oldOpener);
    if (oldTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    const QString aFolder = QDir(userA.path()).filePath(QStringLiteral("zarn5-") + QString::number(getuid()));
    EXPECT_NE(aFolder, bFolder);
    EXPECT_NE(saved[0], saved[1]);
    EXPECT_EQ(QFileInfo(saved[1]).absolutePath(), aFolder);
    // The second run cleared the first one's workbook in the user's own folder only.
    EXPECT_FALSE(QFile::exists(saved[0]));
    EXPECT_TRUE(QFile::exists(saved[1]));
    EXPECT_TRUE(QFile::exists(bEarlier));
    EXPECT_EQ(QDir(bFolder).entryList(QDir::Files), QStringList{QFileInfo(bEarlier).fileName()});
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), "not mine");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(aFolder).constData(), &st), 0);
    // Only the owner may enter the folder or read the file. The mask drops the file type bits,
    // which st_mode holds as well.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(saved[1]).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// --- the grid export -------------------------------------------------------------------------

namespace {

class GridExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        ds.SetDataSet(&q);
        grid.SetDataSource(&ds);
        // Counts the scroll events that reach the application. An export walks through all records
        // but must not let these through, so the tests expect 0 afterwards.
        q.AfterScroll = [this](TPgQuery &) { ++scrolls; };
        // The limit is static and outlives a test. It is reset here and in TearDown, so that the
        // value of 4 in the splitting test does not reach another one.
        TFlexCel::SetRecordsPerSheet(0);
    }
    void TearDown() override { TFlexCel::SetRecordsPerSheet(0); }

    void open(int rows)
    {
        q.Close();
        // The cast to bigint is needed because 3 * 1000000000 no longer fits a 32-bit integer. Row
        // 2 has the only null note, and flag has no column in the grid. With 0 for rows
        // generate_series yields nothing, which gives the empty grid.
        q.SetSQL(QStringLiteral("select g as id, 'Item ' || g as code, g::bigint * 1000000000 as big, "
                                "(g / 4.0)::numeric(10,2) as price, g * 1.5::float8 as weight, "
                                "timestamp '2024-03-01 07:08:09' + g * interval '1 day' as created, "
                                "case when g = 2 then null else 'n' || g end as note, true as flag "
                                "from generate_series(1, %1) g").arg(rows));
        // Opening the query may scroll too, so the counter starts from 0 once it is open.
        q.Open();
        scrolls = 0;
    }

    void columns()
    {
        grid.AddColumn("CODE", "Code");
        grid.AddColumn("ID", "Id");
        // NOTE is added twice, hidden here and visible at the end. The export has to skip this one
        // and still write the other, which makes seven columns out of eight.
        grid.AddColumn("NOTE", "Hidden note").SetVisible(false);
        grid.AddColumn("BIG", "Big");
        grid.AddColumn("PRICE", "Price");
        grid.AddColumn("WEIGHT", "Weight");
        grid.AddColumn("CREATED", "Created");
        grid.AddColumn("NOTE", "Note");
    }

    // The order of declaration matters: q is built with the address of db, and destruction runs in
    // reverse, so the grid and the data source go before the query and the query before its
    // connection.
    TPgConnection db;
    TPgQuery q{&db, nullptr};
    TDataSource ds;
    TDBGrid grid;
    int scrolls = 0;
    ScopedScriptedMessages messages;
    WriterFiles files;
};

} // namespace

TEST_F(GridExportTest, WritesTheVisibleColumnsWithDatesAsDatesAndQuantitiesAsNumbers)
{
    columns();
    open(3);
    // Starts on a middle record, so that a return to the first or last one would be noticed. The
    // move itself scrolls, hence the reset after it.
    q.SetRecNo(2);
    scrolls = 0;
    TFlexCel x;
    Recorded rec;
    rec.bind(x);
    ASSERT_TRUE(x.ExportGrid(grid, "Zarn5")) << x.LastError.toStdString();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(q.RecNo(), 2);
    EXPECT_EQ(scrolls, 0);
    EXPECT_FALSE(q.ControlsDisabled());
    // One step for each record and a single announcement of the total, 3.
    EXPECT_EQ(rec.steps, 3);
    EXPECT_EQ(rec.initMax, QList<int>{3});
    EXPECT_TRUE(rec.statuses.contains("Creating column headers..."));
    EXPECT_TRUE(rec.statuses.contains("Exporting data..."));
    EXPECT_TRUE(rec.statuses.last().startsWith("Exported 3 rows in ")) << rec.statuses.last().toStdString();
    EXPECT_TRUE(rec.statuses.last().endsWith(" second(s)"));

    ASSERT_EQ(files.opened.size(), 1);
    EXPECT_TRUE(files.saved(files.opened[0], "Zarn5-A")) << files.opened[0].toStdString();
    const XlsxFile f = files.last();
    ASSERT_EQ(f.sheetCount(), 1);
    const XlsxSheet &s = f.sheet(1);
    EXPECT_EQ(s.row(1), QStringList({"Code", "Id", "Big", "Price", "Weight", "Created", "Note"}));
    EXPECT_EQ(s.row(2).mid(0, 5), QStringList({"Item 1", "1", "1000000000", "0.25", "1.5"}));
    EXPECT_EQ(s.row(2).value(6), "n1");
    EXPECT_EQ(s.row(3).value(6), "");
    // One header row and three records.
    EXPECT_EQ(s.lastRow(), 4);
    // Integers, the bigint and numeric sums the enquiries show, floats and dates are
    // numbers a sheet can add up; texts stay texts.
    for (const char *ref : {"B2", "C2", "D2", "E2", "F2", "D4"})
        EXPECT_TRUE(s.cell(ref).isNumber()) << ref;
    for (const char *ref : {"A2", "G2"})
        EXPECT_TRUE(s.cell(ref).isText()) << ref;
    // 2 March 2024 07:08:09 as a day serial, shown in the date-time format.
    EXPECT_NEAR(s.cell("F2").number(), 45353 + (7 * 3600 + 8 * 60 + 9) / 86400.0, 1e-9);
    EXPECT_EQ(f.styleOf(s, "F2").numberFormat, "dd/mm/yyyy hh:mm:ss");
    EXPECT_EQ(x.Xls().DisplayText(2, 6), "02/03/2024 07:08:09");
    // A sum over the quantity columns gives the grid's totals.
    x.Xls().SetActiveSheet(1);
    x.Xls().SetCellFormula(6, 4, QStringLiteral("=SUM(D2:D4)"));
    x.Xls().SetCellFormula(6, 3, QStringLiteral("=SUM(C2:C4)"));
    EXPECT_DOUBLE_EQ(x.Xls().CellNumber(6, 4), 0.25 + 0.5 + 0.75);
    EXPECT_DOUBLE_EQ(x.Xls().CellNumber(6, 3), 6e9);
    const XlsxStyle head = f.styleOf(s, "C1");
    EXPECT_TRUE(head.bold);
    EXPECT_EQ(head.fontSize, 8);
    EXPECT_EQ(head.fillColour, "99CCFF");
    EXPECT_EQ(head.border[2], "thin");
    // Each column carries the format of its field's kind.
    EXPECT_EQ(f.styleOf(s, "B3").numberFormat, "#,##0");
    EXPECT_EQ(f.styleOf(s, "C3").numberFormat, "#,##0");
    EXPECT_EQ(f.styleOf(s, "D3").numberFormat, "#,##0.00");
    EXPECT_EQ(f.styleOf(s, "E3").numberFormat, "#,##0.00");
    EXPECT_EQ(f.styleOf(s, "A3").numberFormat, "@");
    // The frame of the table: the last row closes it at the bottom, the last column on the right.
    EXPECT_EQ(f.styleOf(s, "A4").border[3], "thin");
    EXPECT_EQ(f.styleOf(s, "G3").border[1], "thin");
    EXPECT_GT(s.widths.value(1), 0);
}

// A spreadsheet program's view of the export: openpyxl reads numbers as numbers and the
// date as a date (it hands dates back as their ISO text, a text cell as what it shows).
TEST_F(GridExportTest, ASpreadsheetReaderFindsNumbersAndDates)
{
    columns();
    open(3);
    TFlexCel x;
    ASSERT_TRUE(x.ExportGrid(grid, "Typed")) << x.LastError.toStdString();
    const PyxlSheet s = PyxlBook(files.opened.value(0)).sheet(1);
    EXPECT_EQ(s.value(2, 1).typeId(), QMetaType::QString);
    double total = 0;
    for (int col = 2; col <= 5; ++col) {
        // Rows 2 to 4 are the three records below the header. Only the price in column 4 is added
        // up.
        for (int row = 2; row <= 4; ++row) {
            const QVariant v = s.value(row, col);
            EXPECT_NE(v.typeId(), QMetaType::QString) << row << "/" << col << " " << v.toString().toStdString();
            if (col == 4)
                total += v.toDouble();
        }
    }
    EXPECT_DOUBLE_EQ(total, 1.5); // 0.25 + 0.5 + 0.75, the grid's total
    EXPECT_EQ(s.value(2, 6).toString(), "2024-03-02 07:08:09");
    EXPECT_EQ(s.cell(2, 6).numberFormat, "dd/mm/yyyy hh:mm:ss");
}

TEST_F(GridExportTest, WithNoProgramToOpenItTheExportSaysWhereTheFileIs)
{
    columns();
    open(2);
    // The opener that fails takes the place of the recording one only for the export and is
    // swapped back before the checks.
    const TWorkbookOpener recording = SetWorkbookOpener(
        [](const QString &) { throw Exception(QStringLiteral("No program opens the workbook.")); });
    TFlexCel x;
    const bool ok = x.ExportGrid(grid, "Unopened");
    SetWorkbookOpener(recording);
    // The workbook was already saved when opening failed, so the export counts as done: no error,
    // but one information message that names the file.
    EXPECT_TRUE(ok);
    EXPECT_EQ(x.LastError, "");
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
    EXPECT_EQ(messages->last(), "No program opens the workbook.\n\nThe workbook was saved as \""
                                    + QDir::toNativeSeparators(x.SavedFile()) + "\".");
    EXPECT_TRUE(files.saved(x.SavedFile(), "Unopened-A")) << x.SavedFile().toStdString();
    EXPECT_EQ(XlsxFile(x.SavedFile()).sheet(1).text("A2"), "Item 1");
}

TEST_F(GridExportTest, AnEmptyGridGivesTheHeaderRowOnly)
{
    columns();
    open(0);
    TFlexCel x;
    Recorded rec;
    rec.bind(x);
    ASSERT_TRUE(x.ExportGrid(grid, "Empty"));
    EXPECT_TRUE(rec.statuses.last().startsWith("Exported 0 rows in "));
    const XlsxFile f = files.last();
    EXPECT_EQ(f.sheet(1).lastRow(), 1);
    // Without records the header row is also the last one and so gets the bottom border.
    EXPECT_EQ(f.styleOf(f.sheet(1), "B1").border[3], "thin");
}

TEST_F(GridExportTest, RecordsSplitOverSheetsAtTheLimitAfterTheQuestion)
{
    columns();
    TFlexCel::SetRecordsPerSheet(4);
    struct Case { int rows; TModalResult answer; int sheets; bool asked; };
    // 4 records just fit and raise no question. 5 need two sheets and 9 need three, as 4 + 4 + 1.
    // The last case answers No.
    for (const Case c : {Case{4, mrYes, 1, false}, Case{5, mrYes, 2, true}, Case{9, mrYes, 3, true}, Case{5, mrNo, 0, true}}) {
        open(c.rows);
        messages->clear();
        files.opened.clear();
        // The answer is queued before the export, because the question comes up inside ExportGrid.
        messages->answer(c.answer);
        TFlexCel x;
        // Declining is no failure: ExportGrid returns true here too, but opens no file and leaves
        // the data set's controls enabled.
        EXPECT_TRUE(x.ExportGrid(grid, "Split"));
        EXPECT_EQ(messages->count(), c.asked ? 1 : 0) << c.rows;
        if (c.asked) {
            EXPECT_EQ(messages->last(), QStringLiteral("A spreadsheet can only hold 4 rows on a sheet. This grid contains "
                                                       "%1 records.\n\nDo you want to continue?").arg(c.rows));
        }
        if (c.sheets == 0) {
            EXPECT_TRUE(files.opened.isEmpty());
            EXPECT_FALSE(q.ControlsDisabled());
            continue;
        }
        ASSERT_EQ(files.opened.size(), 1);
        const XlsxFile f = files.last();
        ASSERT_EQ(f.sheetCount(), c.sheets) << c.rows;
        int total = 0;
        for (int i = 1; i <= c.sheets; ++i) {
            const XlsxSheet &s = f.sheet(i);
            EXPECT_EQ(s.name, "Split-" + TFlexCel::ColumnLetters(i));
            EXPECT_EQ(s.text("A1"), "Code");
            // At most four records below the repeated header.
            EXPECT_LE(s.lastRow(), 5);
            total += s.lastRow() - 1;
            // The records run on without gap or overlap. Sheet 3 starts at (3 - 1) * 4 + 1, which
            // is Item 9.
            EXPECT_EQ(s.text("A2"), QStringLiteral("Item %1").arg((i - 1) * 4 + 1));
        }
        EXPECT_EQ(total, c.rows);
        // The file is named after the last sheet, "Split-C" for three.
        EXPECT_TRUE(files.saved(files.opened.first(), "Split-" + TFlexCel::ColumnLetters(c.sheets)))
            << files.opened.first().toStdString();
    }
}

TEST_F(GridExportTest, AFailureLeavesTheDataSetAsItWas)
{
    columns();
    open(5);
    q.SetRecNo(3);
    scrolls = 0;
    // The folder is missed only when the workbook is to be saved, so the failure comes after the
    // export has taken over the data set, and everything has to be undone on the error path.
    qputenv("TMPDIR", "/nonexistent/zarn5-temp");
    TFlexCel x;
    EXPECT_FALSE(x.ExportGrid(grid, "Fails"));
    EXPECT_EQ(x.LastError, "TFlexCel.AutoOpenReport: Can't find the TEMP folder");
    EXPECT_EQ(q.RecNo(), 3);
    EXPECT_FALSE(q.ControlsDisabled());
    EXPECT_EQ(scrolls, 0);
    // A count of 0 could also mean that the handler was lost. A move by hand shows that it is
    // connected again.
    q.Next();
    EXPECT_EQ(scrolls, 1); // the handler is back
}

TEST_F(GridExportTest, StopEndsAfterTheCurrentRecordWithWhatIsWritten)
{
    columns();
    open(10);
    TFlexCel x;
    int steps = 0;
    x.OnStepProgress = [&](const QString &) {
        // The flag is raised during the third step and that record is still written, so the sheet
        // ends at row 4. The export returns true and opens the shortened workbook.
        if (++steps == 3)
            x.SetCancel(true);
    };
    ASSERT_TRUE(x.ExportGrid(grid, "Stopped"));
    EXPECT_EQ(files.last().sheet(1).lastRow(), 4);
}

// Edit > Export of the main window on the users list, through the registered writer.
TEST(GridExportMenu, ExportsTheUsersListOfTheMainWindow)
{
    ScopedScriptedMessages messages;
    WriterFiles files;
    auto dm = std::make_unique<TdmMain>();
    ConfigureTestConnection(dm->dbMain());
    dm->dbMain().Open();
    // Two users of known ids make sure the list isn't empty. The access level is looked up, since
    // the row needs one that exists.
    testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid, accesslevelid) "
                 "select uid, 'X' || uid, 'Ex', 'Export', 1001, (select min(accesslevelid) from accesslevels) "
                 "from (values (9851), (9852)) as u(uid)");
    // The first of the inserted users acts as the one logged in.
    gCore->User().FUID = 9851;
    gCore->User().FAccessLevelRank = 0;

    TScreenRegistry screens;
    RegisterCoreScreens(screens);
    RegisterReportsScreens(screens);
    {
        TfrmMDIMain window(screens);
        // Both callbacks grant everything. ApplyAccessRights must follow, as it is what applies
        // them to the menu items.
        window.setRights({[](const QString &) { return true; }, [] { return true; }});
        window.show();
        window.ApplyAccessRights();
        ASSERT_TRUE(window.menuItem("mnuExport")->isEnabled());
        window.clickItem("mnuUsers");
        ASSERT_EQ(window.childScreens().size(), 1);
        auto *users = qobject_cast<TfrmUsers *>(window.childScreens().first());
        ASSERT_NE(users, nullptr);
        // The export takes the grid that ActiveGrid returns, which depends on the focus, so the
        // users grid is focused before the menu item is clicked.
        users->grdUsers()->setFocus();
        ASSERT_EQ(window.ActiveGrid(), users->grdUsers());
        window.clickItem("mnuExport");
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        EXPECT_TRUE(window.staMain()->panelText(0).startsWith("Exported ")) << window.staMain()->panelText(0).toStdString();
        ASSERT_EQ(files.opened.size(), 1);
        const XlsxFile book = files.last();
        const XlsxSheet &s = book.sheet(1);
        TPgQuery &q = *users->dtUsers();
        EXPECT_EQ(s.lastRow() - 1, q.RecordCount());
        EXPECT_GE(q.RecordCount(), 2);
        // The sheet follows the visible columns, so its header is compared with their number and
        // with the title of the first one.
        const QList<int> visible = VisibleColumns(*users->grdUsers());
        EXPECT_EQ(s.row(1).size(), visible.size());
        EXPECT_EQ(s.text("A1"), users->grdUsers()->Columns(visible.first()).Title());
        // Back to the first record, because A2 holds its value; only whether it is empty is
        // compared.
        q.First();
        EXPECT_EQ(s.text("A2").isEmpty(), q.FieldByName(users->grdUsers()->Columns(visible.first()).FieldName()).IsNull());
    }
    // The exporter is registered for the whole process and is cleared once the window is gone. The
    // rows are deleted after that, when no screen shows them any more.
    SetGridExporter({});
    testdb::exec("delete from sysusers where uid in (9851, 9852)");
}
