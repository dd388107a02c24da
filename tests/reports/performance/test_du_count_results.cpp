/*
 * Checks two reports on counted units against a test database: a pack accuracy workbook, read back
 * cell by cell, and a CSV of count results, compared as text. The fixture inserts one fixed set of
 * rows before each test and deletes it afterwards, so the expected rows, dates and sort orders are
 * tied to that data. Workbook tests run the report through PackAccuracy and locate rows with
 * RowWith and CountOf, while CSV tests go through Csv or Units. Both reports are also started from
 * their screens by clicking the widgets and reading what was written. Changing a row in SetUp
 * means retracing the expectations of the tests that read it.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "openpyxlread.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "reportfiles.h"
#include "reportrun.h"
#include "reports/performance/uDUCountErrors.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/performance/ufrmRepDUCountError.h"
#include "reports/performance/ufrmRepPackAccuracy.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

namespace du_count_result_tests {

// The day most expectations turn on: the fixture puts corrections and counts before, on and after
// it, some within a minute of midnight.
const QDate kDay(2026, 5, 4);

// Gives the first row at or below from whose cell in col equals the whole text. Rows start at 1,
// so 0 can stand for "not found"; callers check for it before using the result in row arithmetic.
int RowWith(const PyxlSheet &s, int col, const QString &text, int from = 1)
{
    for (int r = from; r <= s.maxRow; ++r)
        if (s.value(r, col).toString() == text)
            return r;
    return 0;
}

// Counts whole-cell matches in one column; each comparison adds 0 or 1.
int CountOf(const PyxlSheet &s, int col, const QString &text)
{
    int n = 0;
    for (int r = 1; r <= s.maxRow; ++r)
        n += s.value(r, col).toString() == text;
    return n;
}

// Owns the fixture rows, the data module and the report files for one test. GoogleTest builds a
// new object per test, so nothing kept in the members carries over to the next one.
class DUCountResults : public ::testing::Test
{
protected:
    // Inserts parent rows ahead of the rows that refer to them, then opens the data module's
    // connection. All ids inserted here lie between 95200 and 95299, the range TearDown deletes; a
    // row added outside it would stay behind for later tests.
    void SetUp() override
    {
        // Several rows are edge cases. DCDU3 is in huarchive and not in huheader, so finding it
        // takes a lookup in both tables. Count entry 95204 has no lines, one expected quantity is
        // -1, 'Weird' is a result type with no wording of its own, and one style description
        // starts with an equals sign. The corrections of DCDU3 miss 4 May on purpose: one is
        // earlier, one falls at 00:00 on 5 May, and the one on the day has reason 100 instead of
        // 202.
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname) values "
            "(95201, 'U01', 'Una', 'Counter'), (95202, 'U02', 'Pat', 'Packer'), (95203, 'U03', 'Sam', 'Super');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (95201, 'DCC', 'DU count', 'D');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (95201, 95201, 'DCCU', 'D');"
            "insert into productmaster (productid, styleno, styledesc, sizedesc, skuno) values "
            "(95201, 'DCST1', 'Plain \"quoted\" style', 'Medium', 'DCSKU1'), (95202, 'DCST2', '=1+1', 'Large', 'DCSKU2'), "
            "(95203, 'DCST3', 'Third', 'Small', 'DCSKU3');"
            "insert into items (itemid, productid, customerid, itematt1, itematt2) values "
            "(95201, 95201, 95201, 'A1', 'B1'), (95202, 95202, 95201, null, null), (95203, 95203, 95201, null, null);"
            "insert into orderheader (orderid, orderno) values (95201, 'DCO1'), (95202, 'DCO2');"
            "insert into huheader (huid, huno, hutypeid) values (95201, 'DCDU1', 4), (95202, 'DCDU2', 4);"
            "insert into huarchive (huid, huno, hutypeid) values (95203, 'DCDU3', 4);"
            // The count results.
            "insert into ducounterrordata (ducounterrorentryid, huid, packuid, packdate, countuid, countdate, orderid) "
            "values (95201, 95201, 95202, '2026-05-03 10:00', 95201, '2026-05-04 09:30', 95201), "
            "(95202, 95202, 95202, '2026-05-04 11:00', 95203, '2026-05-05 08:00', 95202), "
            "(95203, 95203, 95202, null, 95201, '2026-05-03 23:59:59', 95201), "
            "(95204, 95201, 95202, null, 95201, '2026-05-04 12:00', 95201);"
            "insert into ducounterrordataline (ducounterrorentryid, itemid, expectedqty, countedqty, resulttype) values "
            "(95201, 95201, 2, 2, 'PerfecMatch'), (95201, 95202, 3, 1, 'QuantityMismatch'), "
            "(95201, 95203, -1, 1, 'ExtraItem'), (95202, 95201, 1, 0, 'MissingItem'), (95202, 95203, 1, 1, 'Weird'), "
            "(95203, 95201, 1, 1, 'PerfecMatch');"
            // The count corrections and the movements into the units (pack accuracy).
            "insert into stockadjustments (tranid, trandate, tranuid, suid, reasonid, itemid, unitqty, huid, huno, orderid) "
            "values (95201, '2026-05-04 10:00', 95202, 95203, 202, 95201, -2, 95201, 'DCDU1', 95201), "
            "(95202, '2026-05-01 10:00', 95201, null, 202, 95202, 1, 95201, 'DCDU1', null), "
            "(95203, '2026-05-04 23:59', 95201, null, 202, 95201, 3, 95202, 'DCDU2', 95202), "
            "(95204, '2026-05-01 10:00', 95201, null, 202, 95201, 3, 95203, 'DCDU3', null), "
            "(95205, '2026-05-04 10:00', 95201, null, 100, 95201, 3, 95203, 'DCDU3', null), "
            "(95206, '2026-05-05 00:00', 95201, null, 202, 95201, 3, 95203, 'DCDU3', null);"
            "insert into movements (tranid, trandate, tranuid, suid, trantypeid, tranqty, itemid, fromhuno, tohuid, orderid) "
            "values (95201, '2026-05-03 10:00', 95202, null, 120, 4, 95201, 'DCPU1', 95201, 95201), "
            "(95202, '2026-04-29 10:00', 95201, 95203, 121, 2, 95202, 'DCPU2', 95201, 95201), "
            "(95203, '2026-05-04 09:00', 95201, null, 119, 1, 95203, 'DCPU3', 95201, null), "
            "(95204, '2026-05-04 09:00', 95201, null, 110, 9, 95203, 'DCPU4', 95201, null);");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }
    // Runs even when an assertion has ended the test early. The data module goes first, so its
    // connection is not in use during the deletes, which then remove referring rows before the
    // rows they refer to.
    void TearDown() override
    {
        dm.reset();
        testdb::exec("delete from movements where tranid between 95200 and 95299;"
                     "delete from stockadjustments where tranid between 95200 and 95299;"
                     "delete from ducounterrordataline where ducounterrorentryid between 95200 and 95299;"
                     "delete from ducounterrordata where ducounterrorentryid between 95200 and 95299;"
                     "delete from huarchive where huid between 95200 and 95299;"
                     "delete from huheader where huid between 95200 and 95299;"
                     "delete from orderheader where orderid between 95200 and 95299;"
                     "delete from items where itemid between 95200 and 95299;"
                     "delete from productmaster where productid between 95200 and 95299;"
                     "delete from customers where customerid between 95200 and 95299;"
                     "delete from clients where clientid between 95200 and 95299;"
                     "delete from sysusers where uid between 95200 and 95299;");
    }

    // Runs the pack accuracy report for an inclusive range of days and returns the resulting
    // sheet. The report's message goes to error when given, and prepare receives the report object
    // so that a test can attach callbacks to it.
    PyxlSheet PackAccuracy(const QDate &from, const QDate &to, QString *error = nullptr,
                           const std::function<void(TFlexCelReports &)> &prepare = {})
    {
        return RunReportSheet(
            dm->dbMain(), files, [&](TFlexCelReports &r, TPgQuery &q) { return r.ReportPackAccuracy(q, from, to); },
            error, prepare);
    }
    // Builds the CSV in memory, without a file or a screen, and decodes it as UTF-8. It needs the
    // open connection of dm and a gCore that is set.
    QString Csv(const TDUCountErrorOptions &options)
    {
        TPgQuery query(&dm->dbMain(), nullptr);
        return QString::fromUtf8(TCDUCountErrors(*gCore, query).Build(options));
    }
    // The item lines' unit numbers in file order (the second field without its TAB).
    QStringList Units(const TDUCountErrorOptions &options)
    {
        QStringList units;
        QStringList lines = Csv(options).split(QStringLiteral("\r\n"));
        // The text ends with a line break, so the split leaves an empty last element to drop.
        lines.removeLast();
        // Item lines begin with a quote and a TAB, while the heading begins with "ORDERNO" and is
        // skipped. In the second field, mid(2) removes the quote and the TAB and chopped(1) the
        // closing quote, leaving DCDU1. Splitting at commas works because the order and unit
        // numbers used here contain none, and Repeat must stay on because blanked fields have no
        // TAB.
        for (const QString &line : lines)
            if (line.startsWith(QStringLiteral("\"\t")))
                units << line.section(u',', 1, 1).mid(2).chopped(1);
        return units;
    }

    // Holds the database connection both report helpers use; it exists from SetUp until TearDown
    // resets it.
    std::unique_ptr<TdmMain> dm;
    ReportFiles files;
};

// The date range chooses the units, not the rows: once a unit has a count correction in the range,
// its corrections and its picking and packing movements of other dates are shown too.
TEST_F(DUCountResults, PackAccuracyShowsEveryCorrectionAndMovementOfTheChosenUnits)
{
    QString error;
    const PyxlSheet s = PackAccuracy(kDay, kDay, &error);
    ASSERT_EQ(error, QString());
    EXPECT_EQ(s.value(1, 1).toString(), QStringLiteral("Pack Accuracy"));
    EXPECT_EQ(s.value(2, 2).toString(), QStringLiteral("04/05/2026 to 04/05/2026"));
    // DCDU1 and DCDU2 were corrected in the day; DCDU3 only before, after, and by another reason.
    EXPECT_EQ(CountOf(s, 3, QStringLiteral("DU Count Adjustments")), 2);
    EXPECT_EQ(RowWith(s, 2, QStringLiteral("DCDU3")), 0);

    // The caption row also carries the unit number in column 2, so it anchors the block: the
    // heading is one row above it and the corrections start one row below.
    const int unit = RowWith(s, 2, QStringLiteral("DCDU1"));
    ASSERT_GT(unit, 0);
    EXPECT_EQ(s.value(unit - 1, 3).toString(), QStringLiteral("DU Count Adjustments"));
    EXPECT_EQ(s.value(unit, 1).toString(), QStringLiteral("HU No"));
    EXPECT_TRUE(s.merges.contains(PyxlBook::CellRef(unit, 1) + u':' + PyxlBook::CellRef(unit + 1, 1)));
    const QStringList captions{"Date", "Reason",    "Username",  "Supervisor", "Style", "Style Description",
                               "Size", "SKU",       "Item Att1", "Item Att2",  "Qty",   "Bin",
                               "Area", "Order"};
    // Captions start in column 3, so the index c maps to column c + 3: Date is in column 3 and
    // Order, at index 13, in column 16.
    for (int c = 0; c < captions.size(); ++c)
        EXPECT_EQ(s.value(unit, c + 3).toString(), captions.at(c));
    // Both corrections, the earlier one outside the day first.
    EXPECT_EQ(s.value(unit + 1, 3).toString(), QStringLiteral("01/05/2026 10:00:00"));
    EXPECT_EQ(s.value(unit + 1, 4).toString(), QStringLiteral("DU Count"));
    EXPECT_EQ(s.value(unit + 1, 10).toString(), QStringLiteral("DCSKU2"));
    EXPECT_EQ(s.value(unit + 1, 13).toLongLong(), 1);
    // The list from row() counts from 0 while value() counts columns from 1, so at(3) is the
    // Reason column 4 and at(12) the Qty column 13.
    const QList<QVariant> second = s.row(unit + 2);
    EXPECT_EQ(second.at(3).toString(), QStringLiteral("DU Count"));
    EXPECT_EQ(second.at(4).toString(), QStringLiteral("Pat Packer"));
    EXPECT_EQ(second.at(5).toString(), QStringLiteral("Sam Super"));
    EXPECT_EQ(second.at(6).toString(), QStringLiteral("DCST1"));
    EXPECT_EQ(second.at(8).toString(), QStringLiteral("Medium"));
    EXPECT_EQ(second.at(10).toString(), QStringLiteral("A1"));
    EXPECT_EQ(second.at(11).toString(), QStringLiteral("B1"));
    // The quantity keeps its sign: a correction that took two pieces out shows as -2.
    EXPECT_EQ(second.at(12).toLongLong(), -2);
    EXPECT_EQ(second.at(15).toString(), QStringLiteral("DCO1"));

    // Picking and packing into the unit of any date, by date; other movement types left out.
    const int moves = RowWith(s, 3, QStringLiteral("Picking/Packing"), unit);
    // With two corrections in rows unit + 1 and unit + 2, one row is left between them and the
    // next heading, which gives unit + 4. Later checks count from this row, so a mismatch ends the
    // test.
    ASSERT_EQ(moves, unit + 4);
    EXPECT_EQ(s.value(moves + 1, 4).toString(), QStringLiteral("Tran Type"));
    EXPECT_EQ(s.value(moves + 1, 15).toString(), QStringLiteral("From HU"));
    // The movements are expected by date, not by id: DCPU2 of 29 April, then DCPU1 of 3 May, then
    // DCPU3 of 4 May.
    EXPECT_EQ(s.value(moves + 2, 3).toString(), QStringLiteral("29/04/2026 10:00:00"));
    EXPECT_EQ(s.value(moves + 2, 6).toString(), QStringLiteral("Sam Super"));
    EXPECT_EQ(s.value(moves + 2, 13).toLongLong(), 2);
    EXPECT_EQ(s.value(moves + 2, 15).toString(), QStringLiteral("DCPU2"));
    EXPECT_EQ(s.value(moves + 3, 15).toString(), QStringLiteral("DCPU1"));
    EXPECT_EQ(s.value(moves + 4, 4).toString(), QStringLiteral("Picking convert"));
    EXPECT_EQ(s.value(moves + 4, 15).toString(), QStringLiteral("DCPU3"));
    // DCPU4 went into the same unit at the same time as DCPU3, so its movement type 110 is what
    // keeps it out.
    EXPECT_EQ(RowWith(s, 15, QStringLiteral("DCPU4")), 0);

    // DCDU2: its correction, then the heading of its movements with no rows under it.
    const int other = RowWith(s, 2, QStringLiteral("DCDU2"));
    ASSERT_GT(other, moves);
    EXPECT_EQ(s.value(other + 1, 4).toString(), QStringLiteral("DU Count"));
    EXPECT_EQ(s.value(other + 3, 3).toString(), QStringLiteral("Picking/Packing"));
    EXPECT_EQ(s.value(other + 4, 3).toString(), QStringLiteral("Date"));
    // The captions are the last row of the sheet, so a unit without movements adds neither an
    // empty row nor a note below them.
    EXPECT_EQ(s.maxRow, other + 4);
}

// Covers the ways a run ends without a full report, then runs the same report from its screen.
TEST_F(DUCountResults, PackAccuracyNothingFoundAndStop)
{
    QString error;
    // With no match there is a message but no workbook: the returned sheet has no rows and no file
    // was opened.
    EXPECT_EQ(PackAccuracy(QDate(2001, 1, 1), QDate(2001, 1, 2), &error).maxRow, 0);
    EXPECT_EQ(error, QStringLiteral("No data found for selection!"));
    EXPECT_TRUE(files.opened.isEmpty());

    // The first progress step asks the report to stop. The unit in hand is still finished, so a
    // readable sheet with DCDU1 alone comes back, and stopping is not reported as an error. The
    // error variable still held the earlier message, so finding it empty also shows that it was
    // reset.
    const PyxlSheet s = PackAccuracy(kDay, kDay, &error,
                                     [](TFlexCelReports &r) { r.OnStepProgress = [&r](const QString &) { r.SetCancel(true); }; });
    EXPECT_EQ(error, QString());
    EXPECT_EQ(CountOf(s, 3, QStringLiteral("DU Count Adjustments")), 1);
    EXPECT_GT(RowWith(s, 2, QStringLiteral("DCDU1")), 0);

    ScopedScriptedMessages messages;
    TfrmRepPackAccuracy screen;
    screen.show();
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Report -> Pack Accuracy"));
    // DCDU3 has a correction at exactly 00:00 on 5 May, so a range of that single day proves that
    // midnight belongs to the day it starts.
    screen.dtpFrom()->setDate(kDay.addDays(1));
    screen.dtpTo()->setDate(kDay.addDays(1));
    // Forget files opened by the earlier run, so that the size check below counts this click
    // alone.
    files.opened.clear();
    screen.btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    EXPECT_GT(RowWith(PyxlBook(files.lastPath()).sheet(1), 2, QStringLiteral("DCDU3")), 0);
    EXPECT_TRUE(screen.lblMessage()->text().isEmpty());
}

// Compares the whole file text, so field order, quoting and line ends are all fixed here.
TEST_F(DUCountResults, CsvAtItsStartOptions)
{
    // Lines of one entry follow the stored result type, not the insert order: ExtraItem,
    // PerfecMatch, QuantityMismatch puts DCSKU3 before DCSKU1 and DCSKU2. The expected quantity -1
    // is written as 0, a null pack date as an empty field, and the unknown type Weird unchanged.
    // Order, unit and SKU numbers carry a leading TAB, and so does the description =1+1, which a
    // spreadsheet could otherwise take for a formula. Entry 95204 has no lines and does not
    // appear.
    const QString expected = QStringLiteral(
        "\"ORDERNO\",\"HUNO\",\"PACKUSERNO\",\"PACKDATE\",\"COUNTUSERNO\",\"COUNTDATE\",\"SKUNO\",\"STYLEDESC\","
        "\"EXPECTEDQTY\",\"COUNTEDQTY\",\"RESULTTYPE\"\r\n"
        "\"\tDCO1\",\"\tDCDU1\",\"Pat Packer (U02) \",\"03/05/2026 10:00:00\",\"Una Counter (U01) \",\"04/05/2026 09:30:00\","
        "\"\tDCSKU3\",\"Third\",\"0\",\"1\",\"Unexpected Item\"\r\n"
        "\"\tDCO1\",\"\tDCDU1\",\"Pat Packer (U02) \",\"03/05/2026 10:00:00\",\"Una Counter (U01) \",\"04/05/2026 09:30:00\","
        "\"\tDCSKU1\",\"Plain \"\"quoted\"\" style\",\"2\",\"2\",\"Correct\"\r\n"
        "\"\tDCO1\",\"\tDCDU1\",\"Pat Packer (U02) \",\"03/05/2026 10:00:00\",\"Una Counter (U01) \",\"04/05/2026 09:30:00\","
        "\"\tDCSKU2\",\"\t=1+1\",\"3\",\"1\",\"Quantity Mismatch\"\r\n"
        "\"\tDCO2\",\"\tDCDU2\",\"Pat Packer (U02) \",\"04/05/2026 11:00:00\",\"Sam Super (U03) \",\"05/05/2026 08:00:00\","
        "\"\tDCSKU1\",\"Plain \"\"quoted\"\" style\",\"1\",\"0\",\"Missing Item\"\r\n"
        "\"\tDCO2\",\"\tDCDU2\",\"Pat Packer (U02) \",\"04/05/2026 11:00:00\",\"Sam Super (U03) \",\"05/05/2026 08:00:00\","
        "\"\tDCSKU3\",\"Third\",\"1\",\"1\",\"Weird\"\r\n"
        "\"\tDCO1\",\"\tDCDU3\",\"Pat Packer (U02) \",\"\",\"Una Counter (U01) \",\"03/05/2026 23:59:59\","
        "\"\tDCSKU1\",\"Plain \"\"quoted\"\" style\",\"1\",\"1\",\"Correct\"\r\n");
    EXPECT_EQ(Csv({}).toStdString(), expected.toStdString());
}

TEST_F(DUCountResults, CsvParameterLineAndUnrepeatedEntries)
{
    TDUCountErrorOptions o;
    o.Parameters = true;
    o.ColumnNames = false;
    // Without repeating, the entry's six leading fields are filled on its first line and left
    // empty on the following ones.
    o.Repeat = false;
    const QStringList lines = Csv(o).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 5);
    // The parameter line is followed by an empty line, so with the column names switched off the
    // data starts at index 2.
    EXPECT_EQ(lines.at(0), QStringLiteral("Not Filtered.  ORDER BY hh.huno"));
    EXPECT_EQ(lines.at(1), QString());
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("\"\tDCO1\",\"\tDCDU1\",\"Pat Packer (U02) \"")));
    for (int i : {3, 4}) {
        EXPECT_TRUE(lines.at(i).startsWith(QStringLiteral("\"\",\"\",\"\",\"\",\"\",\"\",\"\tDCSKU"))) << lines.at(i).toStdString();
        // Ten separators mean eleven fields: blanked fields keep their places and the columns
        // still line up.
        EXPECT_EQ(lines.at(i).count(QStringLiteral("\",\"")), 10);
    }
    EXPECT_TRUE(lines.at(5).startsWith(QStringLiteral("\"\tDCO2\""))); // the next entry begins full

    // The options are filled by position: unit filter and number, order filter and number, date
    // mode, first and second date, sort. A member inserted among these would shift the values. The
    // expected strings include the double spaces and the blank before the full stop, and the quote
    // in O'1 is shown as entered.
    const struct
    {
        TDUCountErrorOptions options;
        QString line;
    } cases[] = {
        {{true, QStringLiteral("DU123"), false, {}, TDUCountErrorOptions::AllDates, {}, {}, TDUCountErrorOptions::ByDU},
         QStringLiteral("WHERE  COALESCE(hh.huno, ha.huno) = 'DU123' .  ORDER BY hh.huno")},
        {{false, {}, true, QStringLiteral("O'1"), TDUCountErrorOptions::BeforeOrOn, QDate(2026, 5, 3), {},
          TDUCountErrorOptions::ByUser},
         QStringLiteral("WHERE  orderno = 'O'1'  AND  CAST (de.countdate AS DATE) <= '2026-05-03'.  ORDER BY suc.userno")},
        {{false, {}, false, {}, TDUCountErrorOptions::Between, QDate(2026, 5, 3), QDate(2026, 5, 4),
          TDUCountErrorOptions::ByDate},
         QStringLiteral("WHERE  CAST (de.countdate AS DATE) >= '2026-05-03' AND  CAST (de.countdate AS DATE) <= "
                        "'2026-05-04'.  ORDER BY de.countdate")},
        {{false, {}, false, {}, TDUCountErrorOptions::AfterOrOn, QDate(2026, 5, 5), {}, TDUCountErrorOptions::ByOrder},
         QStringLiteral("WHERE  CAST (de.countdate AS DATE) >= '2026-05-05'.  ORDER BY oh.orderno")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCDUCountErrors::ParameterLine(c.options).toStdString(), c.line.toStdString());
}

// Checks the filters and sorts by the units that come out, one list element per item line, so
// DCDU1 with three lines appears three times.
TEST_F(DUCountResults, CsvFiltersAndSortsTravelBound)
{
    // Starts each case from the default options and applies just the change given, so a case names
    // only what it tests.
    const auto options = [](auto change) {
        TDUCountErrorOptions o;
        change(o);
        return o;
    };
    // A unit filter that is on but empty finds nothing instead of being ignored. The value with
    // quotes would match every row if it were pasted into the SQL text; the empty result shows it
    // is compared as one plain value. BeforeOrOn 3 May includes DCDU3, counted at 23:59:59,
    // because the time is cut off. ByUser sorts on the counting user, so both units of U01 come
    // before the one of U03. The check after the loop picks the empty filter by its index 1, so
    // the order of the cases matters.
    const struct
    {
        TDUCountErrorOptions options;
        QStringList units;
    } cases[] = {
        {options([](TDUCountErrorOptions &o) { o.FilterDU = true, o.DUNo = QStringLiteral("DCDU3"); }), {"DCDU3"}},
        {options([](TDUCountErrorOptions &o) { o.FilterDU = true; }), {}},
        {options([](TDUCountErrorOptions &o) { o.FilterDU = true, o.DUNo = QStringLiteral("x' or '1'='1"); }), {}},
        {options([](TDUCountErrorOptions &o) { o.FilterOrder = true, o.OrderNo = QStringLiteral("DCO1"); }),
         {"DCDU1", "DCDU1", "DCDU1", "DCDU3"}},
        {options([](TDUCountErrorOptions &o) {
             // The count date decides: DCDU2 was packed on 4 May but counted on 5 May, so it is
             // left out, and the second count of DCDU1 that day has no lines to add.
             o.Dates = TDUCountErrorOptions::Between, o.FirstDate = o.SecondDate = QDate(2026, 5, 4);
         }),
         {"DCDU1", "DCDU1", "DCDU1"}},
        {options([](TDUCountErrorOptions &o) {
             // A range whose first date is after its second stays empty; the dates are not
             // swapped.
             o.Dates = TDUCountErrorOptions::Between, o.FirstDate = QDate(2026, 5, 5), o.SecondDate = QDate(2026, 5, 4);
         }),
         {}},
        {options([](TDUCountErrorOptions &o) { o.Dates = TDUCountErrorOptions::BeforeOrOn, o.FirstDate = QDate(2026, 5, 3); }),
         {"DCDU3"}},
        {options([](TDUCountErrorOptions &o) { o.Dates = TDUCountErrorOptions::AfterOrOn, o.FirstDate = QDate(2026, 5, 5); }),
         {"DCDU2", "DCDU2"}},
        {options([](TDUCountErrorOptions &o) { o.Sort = TDUCountErrorOptions::ByDate; }),
         {"DCDU3", "DCDU1", "DCDU1", "DCDU1", "DCDU2", "DCDU2"}},
        {options([](TDUCountErrorOptions &o) { o.Sort = TDUCountErrorOptions::ByUser; }),
         {"DCDU1", "DCDU1", "DCDU1", "DCDU3", "DCDU2", "DCDU2"}},
        {options([](TDUCountErrorOptions &o) { o.Sort = TDUCountErrorOptions::ByOrder, o.FilterOrder = true,
                                                o.OrderNo = QStringLiteral("DCO2"); }),
         {"DCDU2", "DCDU2"}},
    };
    int i = 0;
    for (const auto &c : cases)
        EXPECT_EQ(Units(c.options), c.units) << "case " << i++;
    // Only the heading line when nothing matches.
    EXPECT_EQ(Csv(cases[1].options).count(QStringLiteral("\r\n")), 1);
}

// Works through the screen's enabling rules first, then through a cancelled, a successful and a
// failed run.
TEST_F(DUCountResults, ScreenWritesTheChosenFile)
{
    ScopedScriptedMessages messages;
    QTemporaryDir dir;
    TfrmRepDUCountError screen;
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Report -> DU Count Error"));
    EXPECT_FALSE(screen.edtDUNo()->isEnabled());
    screen.chkDUNo()->click();
    EXPECT_TRUE(screen.edtDUNo()->isEnabled());
    screen.chkDUNo()->click();
    EXPECT_FALSE(screen.edtDUNo()->isEnabled());
    EXPECT_EQ(screen.dtFirstDate()->date(), QDate(2015, 5, 28));
    EXPECT_FALSE(screen.dtFirstDate()->isEnabled());
    // The fourth choice needs both dates, the second one just the first date, and the first one
    // leaves the first date off.
    screen.rgpDateSelection(3)->click();
    EXPECT_TRUE(screen.dtFirstDate()->isEnabled());
    EXPECT_TRUE(screen.dtSecondDate()->isEnabled());
    screen.rgpDateSelection(1)->click();
    EXPECT_TRUE(screen.dtFirstDate()->isEnabled());
    EXPECT_FALSE(screen.dtSecondDate()->isEnabled());
    screen.rgpDateSelection(0)->click();
    EXPECT_FALSE(screen.dtFirstDate()->isEnabled());

    QString chosen;
    QStringList opened;
    // Replaces the file dialog and the opening of the result. Both variables are captured by
    // reference, so assigning chosen changes the answer for the next click, and an empty path
    // counts as cancelling.
    screen.ChooseFile = [&] { return chosen; };
    screen.OpenFile = [&](const QString &path) { opened << path; };
    screen.btnGenerate()->click(); // cancelled: nothing
    EXPECT_TRUE(opened.isEmpty());

    chosen = dir.filePath(QStringLiteral("counts.csv"));
    screen.chkOrderNo()->click();
    screen.edtOrderNo()->setText(QStringLiteral("DCO2"));
    screen.btnGenerate()->click();
    ASSERT_EQ(opened, QStringList{chosen}) << messages->last().toStdString();
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\"ORDERNO\",\"HUNO\""));
    // One heading line plus the two lines of DCDU2, the unit counted for order DCO2.
    EXPECT_EQ(bytes.count("\r\n"), 3);
    EXPECT_TRUE(bytes.endsWith("\"Weird\"\r\n"));

    screen.chkOpen()->click();
    // Neither folder of this path exists and opening a file for writing does not create folders,
    // so the write fails. The screen then has to show a message, and opened keeps its one entry
    // from the run before.
    chosen = dir.filePath(QStringLiteral("missing/folder/counts.csv"));
    screen.btnGenerate()->click();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(messages->last().startsWith(QStringLiteral("Cannot write the file "))) << messages->last().toStdString();
    EXPECT_FALSE(QFile::exists(chosen));
}

} // namespace du_count_result_tests
