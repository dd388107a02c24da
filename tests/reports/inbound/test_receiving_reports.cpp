/*
 * Runs the receiving, delivery offload and supplier performance reports on seeded PostgreSQL rows
 * and reads the workbooks back to check their cells. Some tests call the report object directly,
 * others press Generate on the screens; either way the result is the last file the fixture's file
 * recorder holds, and its first sheet is examined. Expected rows are found by their text rather
 * than by fixed positions, and the expected figures follow from the quantities and times in SetUp,
 * so a change to the seed rows changes the numbers in the tests.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/grid/ufrmSelectionCriteria.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "figurecells.h"
#include "openpyxlread.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "reportfiles.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/inbound/ufrmRepReceiving.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace receiving_report_tests {

// The day of the seeded deliveries. It is fixed, so the expected texts don't depend on when the
// tests run.
const QDate kDay(2026, 4, 14);

// Gives the first row from "from" on whose cell in the column has exactly this text, or 0 when
// there is none. Sheet rows count from 1, so 0 can't be a real row; callers check for it before
// they use the result as an offset.
int FindRow(const PyxlSheet &s, int col, const QString &text, int from = 1)
{
    for (int r = from; r <= s.maxRow; ++r)
        if (s.value(r, col).toString() == text)
            return r;
    return 0;
}

// Deliveries 9901 (20 products, PO RPO1), 9902 (3 products, ref with a quote) and 9903
// (1 product); PO RPO2 without delivery; offloads; suppliers for the performance report.
class ReceivingReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Product, item and SKU numbers run in step: item 9922 is RSKU22. RPO1 has 20 intake lines
        // of 10 ordered, 15 of them fully staged, and one delivery line of 2 for each. The three
        // lines of delivery 9902 name no PO, and delivery 9903 has a delivery line without an
        // intake line. Offload LGONE points to a delivery that doesn't exist: the replica role
        // keeps the foreign key triggers from firing for that insert, and origin puts them back
        // for the session.
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (9901, 'RCL', 'Rcv', 'Rcv');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (9901, 9901, 'RCU', 'Rcv');"
            "insert into productmaster (productid, styleno, styledesc, colourdesc, sizecode, sizedesc, skuno) "
            "select 9900 + g, 'RST', 'Rcv style', 'Col' || g, 'S', 'Small', 'RSKU' || lpad(g::text, 2, '0') "
            "from generate_series(1, 24) g;"
            "insert into items (itemid, productid, customerid) select 9900 + g, 9900 + g, 9901 from generate_series(1, 24) g;"
            "insert into locations (locationid, locationno, locationname1) values (9901, 'RSUP1', 'Supplier one'), "
            "(9902, 'RSUP2', 'Supplier two');"
            "insert into poheader (poid, pono, clientid, locationid, statusid, deliverydate) values "
            "(9901, 'RPO1', 9901, 9901, 1021, '2026-04-13 08:00'), (9902, 'RPO2', 9901, 9901, 1020, null), "
            "(9903, 'RPO3', 9901, 9902, 1020, null), (9904, 'RPO4', 9901, 9901, 1010, null);"
            "insert into deliveryheader (deliveryid, poid, ref1, createdate, arrivaldate, startdate, acceptdate) values "
            "(9901, 9901, 'R1', '2026-04-14 06:00', '2026-04-14 07:00', '2026-04-14 08:00', '2026-04-14 10:30'), "
            "(9902, 9901, 'O''Brien', '2026-04-14 06:00', null, '2026-04-14 09:00', '2026-04-14 11:00'), "
            "(9903, 9903, 'R3', '2026-04-14 06:00', null, null, '2026-04-14 12:00'), "
            "(9904, 9904, 'R4', '2026-04-14 06:00', null, null, '2026-04-14 12:00');"
            "insert into intakeline (intakelineid, poid, deliveryid, itemid, orderedqty, stagedqty) "
            "select 9900 + g, 9901, 9901, 9900 + g, 10, case when g <= 15 then 10 else 0 end "
            "from generate_series(1, 20) g;"
            "insert into intakeline (intakelineid, poid, deliveryid, itemid, orderedqty, stagedqty) values "
            "(9931, 9904, 9904, 9901, 50, 50);"
            "insert into deliveryline (deliverylineid, deliveryid, intakelineid, itemid, trandate, receivedqty) "
            "select 9900 + g, 9901, 9900 + g, 9900 + g, '2026-04-14 08:15'::timestamp + g * interval '1 minute', 2 "
            "from generate_series(1, 20) g;"
            "insert into intakeline (intakelineid, deliveryid, itemid, orderedqty, stagedqty) "
            "select 9920 + g, 9902, 9920 + g, 1, 1 from generate_series(1, 3) g;"
            "insert into deliveryline (deliverylineid, deliveryid, intakelineid, itemid, trandate, receivedqty) "
            "select 9920 + g, 9902, 9920 + g, 9920 + g, '2026-04-14 09:10', 1 from generate_series(1, 3) g;"
            "insert into deliveryline (deliverylineid, deliveryid, itemid, trandate, receivedqty) values "
            "(9924, 9903, 9924, '2026-04-14 11:00', 7);"
            "insert into sysusers (uid, userno, username, usersurname) values (9901, 'R01', 'Rae', 'Clerk');"
            "insert into deliveryoffloads (loadid, loadno, deliveryid, sealno, advisedqty, boxcount, createuid, createdate) "
            "values (9901, 'L1', 9901, 'S1', 12, 10, 9901, '2026-04-14 23:59'), "
            "(9902, 'L2', 9902, 'S2', 5, 5, 9901, '2026-04-15 00:00'), (9903, 'L3', 9902, 'S3', 6, 6, 9901, '2026-04-14 10:00');"
            "set session_replication_role = replica;"
            "insert into deliveryoffloads (loadid, loadno, deliveryid, createuid, createdate) values "
            "(9904, 'LGONE', 9999, 9901, '2026-04-14 11:00');"
            "set session_replication_role = origin;");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }
    void TearDown() override
    {
        dm.reset();
        testdb::exec("delete from deliveryoffloads where loadid between 9900 and 9999;"
                     "delete from deliveryline where deliverylineid between 9900 and 9999;"
                     "delete from intakeline where intakelineid between 9900 and 9999;"
                     "delete from deliveryheader where deliveryid between 9900 and 9999;"
                     "delete from poheader where poid between 9900 and 9999;"
                     "delete from locations where locationid between 9900 and 9999;"
                     "delete from items where itemid between 9900 and 9999;"
                     "delete from productmaster where productid between 9900 and 9999;"
                     "delete from sysusers where uid = 9901; delete from customers where customerid = 9901;"
                     "delete from clients where clientid = 9901;");
    }

    // Runs one receiving report on a fresh report object and gives the first sheet of its file. A
    // report that returns false or throws gives an empty sheet, and "error" then holds the
    // exception's text or the report's LastError. "prepare" runs before the report starts, so it
    // is the place to hook the progress callback.
    PyxlSheet Receiving(bool details, const TReportFilter &condition, bool fromPOs, const QStringList &tables = {},
                        const std::function<void(TFlexCelReports &)> &prepare = {}, QString *error = nullptr)
    {
        TFlexCelReports report(dm->dbMain());
        if (prepare)
            prepare(report);
        // Declared after the report, so both queries are destroyed before it.
        auto q1 = report.SetupQuery();
        auto q2 = report.SetupQuery();
        bool ok = false;
        try {
            ok = report.ReportReceiving(*q1, *q2, details, tables, condition, fromPOs);
        } catch (const std::exception &e) {
            if (error)
                *error = QString::fromUtf8(e.what());
            return {};
        }
        if (error)
            *error = report.LastError;
        return ok ? PyxlBook(files.lastPath()).sheet(1) : PyxlSheet{};
    }

    std::unique_ptr<TdmMain> dm;
    ReportFiles files;
};

TEST_F(ReceivingReports, SummaryRowsWithTheirMilestones)
{
    // RPO2 has no delivery. Run from the POs, it still gets a row, with the delivery number left
    // blank.
    TReportFilter byPO;
    byPO.Add(QStringLiteral("po.PONO = :PONO"), QStringLiteral("PONO"), QStringLiteral("RPO2"));
    PyxlSheet s = Receiving(false, byPO, true);
    const int caption = FindRow(s, 1, QStringLiteral("Delivery"));
    ASSERT_GT(caption, 0);
    EXPECT_EQ(s.value(caption, 24).toString(), QStringLiteral("Last Transaction to Accept"));
    EXPECT_EQ(s.value(caption + 1, 2).toString(), QStringLiteral("RPO2"));
    EXPECT_EQ(s.value(caption + 1, 1).toString(), QString());
    EXPECT_EQ(s.value(caption + 2, 2).toString(), QString()); // one row only

    files.opened.clear();
    TReportFilter byDelivery;
    byDelivery.Add(QStringLiteral("dh.DELIVERYID = :DELIVERYID"), QStringLiteral("DELIVERYID"), 9901);
    s = Receiving(false, byDelivery, false);
    const int row = FindRow(s, 1, QStringLiteral("9901"));
    ASSERT_GT(row, 0);
    EXPECT_EQ(s.value(row, 2).toString(), QStringLiteral("RPO1"));
    EXPECT_EQ(s.value(row, 11).toString(), QStringLiteral("13/04/2026 08:00:00"));
    // Two and a half hours run from the start at 08:00 to acceptance at 10:30, not from the
    // arrival at 07:00.
    EXPECT_EQ(s.value(row, 14).toString(), QStringLiteral("0 day(s), 02:30:00"));
    // Twenty delivery lines of 2 units make 40. Their times are 08:15 plus 1 to 20 minutes, so the
    // first is 08:16 and the last 08:35.
    EXPECT_EQ(s.value(row, 15).toLongLong(), 40);
    EXPECT_EQ(s.value(row, 18).toString(), QStringLiteral("14/04/2026 08:16:00"));
    EXPECT_EQ(s.value(row, 19).toString(), QStringLiteral("14/04/2026 08:35:00"));
    EXPECT_EQ(s.value(row, 20).toString(), QStringLiteral("0 day(s), 01:00:00"));
}

TEST_F(ReceivingReports, DetailBlocksKeepTheirSpacing)
{
    TReportFilter mine;
    // The condition is plain SQL text without a parameter, and it keeps the report to the three
    // deliveries of the fixture.
    mine.conditions << QStringLiteral("dh.DELIVERYID between 9901 and 9903");
    const PyxlSheet s = Receiving(true, mine, false);
    const int first = FindRow(s, 2, QStringLiteral("9901"));
    const int second = FindRow(s, 2, QStringLiteral("9902"));
    const int third = FindRow(s, 2, QStringLiteral("9903"));
    ASSERT_GT(first, 0);
    EXPECT_EQ(s.value(first, 1).toString(), QStringLiteral("Delivery"));
    EXPECT_EQ(s.value(first, 3).toString(), QStringLiteral("Group"));
    EXPECT_EQ(s.value(first + 15, 1).toString(), QStringLiteral("Hu Count"));
    EXPECT_EQ(s.value(first + 14, 2).toString(), QStringLiteral("40"));
    // The longer side of a block sets its height. Delivery 9901 has 20 products in the rows first
    // + 1 to first + 20, then two rows are left free. Delivery 9902 has only 3, but the labels on
    // the left reach at least fifteen rows down, so the next block starts 17 rows on.
    EXPECT_EQ(second, first + 23);
    EXPECT_EQ(third, second + 17);
    EXPECT_TRUE(s.value(first + 20, 10).toString().startsWith(QLatin1String("RSKU")));
    EXPECT_EQ(s.value(first + 20, 11).toString(), QStringLiteral("2"));
    EXPECT_TRUE(s.value(first + 21, 10).toString().isEmpty());
}

TEST_F(ReceivingReports, StopEndsTheRowLoop)
{
    TReportFilter mine;
    mine.conditions << QStringLiteral("dh.DELIVERYID between 9901 and 9903");
    QString error;
    // Cancels at the first progress step. The row in hand is still written and the file is still
    // produced, so the sheet has its caption and delivery 9901 but not 9902.
    const PyxlSheet s = Receiving(
        false, mine, false, {}, [](TFlexCelReports &r) { r.OnStepProgress = [&r](const QString &) { r.SetCancel(true); }; },
        &error);
    const int caption = FindRow(s, 1, QStringLiteral("Delivery"));
    ASSERT_GT(caption, 0) << error.toStdString();
    EXPECT_EQ(s.value(caption + 1, 1).toString(), QStringLiteral("9901"));
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("9902")), 0);
}

TEST_F(ReceivingReports, ScreenAsksChecksAndKeepsItsCriteriaTables)
{
    ScopedScriptedMessages messages;
    TfrmRepReceiving screen;
    screen.show();
    // The reply is queued before the click, because the question comes up while the click is being
    // handled. Answering No must leave no file behind.
    messages->answer(mrNo);
    screen.btnGenerate()->click();
    EXPECT_TRUE(messages->last().startsWith(QLatin1String("Executing the report without specifying a PO number")));
    EXPECT_TRUE(files.opened.isEmpty());

    screen.edtDelivery()->setText(QStringLiteral("99x"));
    screen.btnGenerate()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Delivery ID must be a whole number."));
    EXPECT_TRUE(files.opened.isEmpty());

    // A criterion on the SKU (items and products), then runs with and without details.
    screen.edtDelivery()->clear();
    // RPO1 has the deliveries 9901 and 9902, but RSKU22 is only in 9902. The PO alone would bring
    // both, so a missing 9901 proves that the criterion was applied.
    screen.edtPO()->setText(QStringLiteral("RPO1"));
    TfrmSelectionCriteria *criteria = screen.Criteria();
    auto answered = answerModalOf<TfrmSelectionCriteria>([](TfrmSelectionCriteria *dlg) {
        dlg->lstFields()->setCurrentRow(8); // SKU
        dlg->ChangeExpr(QStringLiteral("equals"));
        dlg->edtStringValue()->setText(QStringLiteral("RSKU22"));
        dlg->btnAddFilterClick();
        dlg->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    screen.btnCustomClick();
    waitForAnswer(answered);
    // The SKU is a column of productmaster, so the criteria must name that table along with the
    // condition.
    EXPECT_TRUE(criteria->TablesList().contains(QStringLiteral("PRODUCTMASTER")));
    EXPECT_TRUE(screen.mmCustom()->toPlainText().contains(QLatin1String("RSKU22")));
    screen.chkDetails()->setChecked(true);
    screen.btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    PyxlSheet s = PyxlBook(files.lastPath()).sheet(1);
    // Delivery 9902 stands in the row of the first "Delivery" label, so no other block comes
    // before it. Its first product row is the next one, and it holds the SKU that was asked for.
    EXPECT_EQ(FindRow(s, 2, QStringLiteral("9902")), FindRow(s, 1, QStringLiteral("Delivery")));
    EXPECT_EQ(FindRow(s, 10, QStringLiteral("RSKU22")), FindRow(s, 2, QStringLiteral("9902")) + 1);
    EXPECT_EQ(FindRow(s, 2, QStringLiteral("9901")), 0);
    screen.chkDetails()->setChecked(false);
    // Nothing is entered again for this second run: the criterion must still hold, now in the
    // summary layout.
    screen.btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 2) << messages->last().toStdString();
    s = PyxlBook(files.lastPath()).sheet(1);
    const int caption = FindRow(s, 1, QStringLiteral("Delivery"));
    EXPECT_EQ(s.value(caption + 1, 1).toString(), QStringLiteral("9902"));
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("9901")), 0);

    // A value with a quote filters as typed.
    TReportFilter quoted;
    // The doubled quote is SQL's way of writing one quote, so this matches the reference O'Brien
    // of delivery 9902.
    quoted.conditions << QStringLiteral("dh.REF1 = 'O''Brien'");
    files.opened.clear();
    s = Receiving(false, quoted, false);
    EXPECT_GT(FindRow(s, 1, QStringLiteral("9902")), 0);
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("9901")), 0);
}

TEST_F(ReceivingReports, OffloadsOfTheDaysAndOfOneDelivery)
{
    ScopedScriptedMessages messages;
    TfrmRepDeliveryOffloads screen;
    screen.show();
    // The same day in both fields means that whole day, up to but not including the next midnight.
    screen.dtpFrom()->setDate(kDay);
    screen.dtpTo()->setDate(kDay);
    screen.btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    PyxlSheet s = PyxlBook(files.lastPath()).sheet(1);
    EXPECT_TRUE(s.value(1, 1).toString().startsWith(QLatin1String("Delivery Offloads - ")));
    EXPECT_GT(FindRow(s, 1, QStringLiteral("L1")), 0);  // 23:59 of To
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("L2")), 0);  // midnight after To
    // The offload is listed although its delivery is missing, with the columns taken from the
    // delivery left blank.
    const int gone = FindRow(s, 1, QStringLiteral("LGONE"));
    ASSERT_GT(gone, 0);
    EXPECT_EQ(s.value(gone, 2).toString(), QString());
    EXPECT_EQ(s.value(gone, 3).toString(), QString());
    const int l1 = FindRow(s, 1, QStringLiteral("L1"));
    // The quantities are numbers; the seal and offload numbers stay texts.
    EXPECT_TRUE(NumberCell(s, l1, 8, 12, QStringLiteral("#,##0"), "Advised Qty"));
    EXPECT_TRUE(NumberCell(s, l1, 9, 10, QStringLiteral("#,##0"), "Box Qty"));
    EXPECT_EQ(s.value(l1, 7), QVariant(QStringLiteral("S1")));
    // No advised quantity was stored for this offload, so the cell stays empty instead of showing
    // 0.
    EXPECT_FALSE(s.value(gone, 8).isValid());
    EXPECT_EQ(s.value(l1, 10).toString(), QStringLiteral("Rae Clerk"));

    // The dates stay as they are. L3 belongs to delivery 9902 and to that day, while L1 belongs to
    // 9901 and drops out.
    screen.edtDeliveryID()->setText(QStringLiteral("9902"));
    screen.btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 2);
    s = PyxlBook(files.lastPath()).sheet(1);
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("Delivery:")), 2).toString(), QStringLiteral("9902"));
    EXPECT_GT(FindRow(s, 1, QStringLiteral("L3")), 0);
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("L1")), 0);

    screen.edtDeliveryID()->setText(QStringLiteral("x"));
    screen.btnGenerate()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Delivery ID must be a whole number."));
    // The delivery ID is cleared so that its own message doesn't come before the check of the
    // dates.
    screen.edtDeliveryID()->clear();
    screen.dtpTo()->setDate(kDay.addDays(-1));
    screen.btnGenerate()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Your end date cannot be before than your start date."));

    // Stop after the first row keeps it.
    TFlexCelReports report(dm->dbMain());
    // Three offloads fall on this day (L1, L3 and LGONE), so a single row under the caption shows
    // that the loop ended early.
    report.OnStepProgress = [&report](const QString &) { report.SetCancel(true); };
    auto q = report.SetupQuery();
    ASSERT_TRUE(report.ReportDeliveryOffloads(*q, QString(), kDay, kDay));
    s = PyxlBook(files.lastPath()).sheet(1);
    const int caption = FindRow(s, 1, QStringLiteral("Offload No"));
    EXPECT_FALSE(s.value(caption + 1, 1).toString().isEmpty());
    EXPECT_TRUE(s.value(caption + 2, 1).toString().isEmpty());
}

TEST_F(ReceivingReports, SupplierPerformanceCountsEachPOOnce)
{
    // Runs the report for client RCL and all its suppliers up to kDay, each time with a new report
    // object so that LastError can't carry over. A failed run gives an empty sheet.
    auto run = [&](bool detail, const QDate &from, QString *error = nullptr) {
        TFlexCelReports report(dm->dbMain());
        auto q = report.SetupQuery();
        const bool ok = report.ReportSupplierPerformance(*q, QString(), detail, QStringLiteral("RCL"), from, kDay);
        if (error)
            *error = report.LastError;
        return ok ? PyxlBook(files.lastPath()).sheet(1) : PyxlSheet{};
    };
    PyxlSheet s = run(false, kDay);
    const int one = FindRow(s, 1, QStringLiteral("RSUP1"));
    ASSERT_GT(one, 0);
    // RPO1 came with two deliveries: its 20 lines count once; RPO4's status is not counted.
    // Every figure is a number, the counts as integers and the efficiencies with two decimals.
    const struct
    {
        // Received cases come from the staged quantity: 15 lines of 10 make 150 of the 200
        // ordered, which is 75 %, and 15 of 20 lines is 75 % too. The delivery lines would have
        // given 40. Joining both deliveries of RPO1 would have doubled the 200 to 400, and
        // counting RPO4 would have added its 50.
        int col;
        double value;
        const char *format, *caption;
    } figures[] = {{3, 200, "#,##0", "Total Cases Ordered"},  {4, 150, "#,##0", "Total Cases Received"},
                   {5, 75, "#,##0.00", "Efficiency % Cases"},   {6, 20, "#,##0", "Total Lines Ordered"},
                   {7, 15, "#,##0", "Total Lines Received"},    {8, 75, "#,##0.00", "Efficiency % Lines"}};
    for (const auto &f : figures)
        EXPECT_TRUE(NumberCell(s, one, f.col, f.value, QLatin1String(f.format), f.caption));
    EXPECT_EQ(s.value(one, 2), QVariant(QStringLiteral("Supplier one")));
    const int two = FindRow(s, 1, QStringLiteral("RSUP2"));
    ASSERT_GT(two, 0); // RPO3 has no intake line
    // With nothing ordered there is nothing to divide by, and the efficiency is given as 100.
    EXPECT_TRUE(NumberCell(s, two, 5, 100, QStringLiteral("#,##0.00"), "Efficiency % Cases"));
    EXPECT_TRUE(NumberCell(s, two, 8, 100, QStringLiteral("#,##0.00"), "Efficiency % Lines"));

    files.opened.clear();
    s = run(true, kDay);
    const int firstSku = FindRow(s, 4, QStringLiteral("RSKU01"));
    ASSERT_GT(firstSku, 0);
    EXPECT_EQ(s.value(firstSku, 2).toString(), QStringLiteral("Supplier one"));
    // The supplier's name stands only in the first of its rows, while the PO number is repeated in
    // the rows below.
    EXPECT_EQ(s.value(firstSku + 1, 2).toString(), QString());
    EXPECT_EQ(s.value(firstSku + 1, 3).toString(), QStringLiteral("RPO1"));
    // The PO and the SKU stay texts, the case figures are numbers.
    EXPECT_EQ(s.value(firstSku, 4), QVariant(QStringLiteral("RSKU01")));
    for (int col = 5; col <= 7; ++col)
        EXPECT_TRUE(IsNumberCell(s.cell(firstSku, col))) << col;
    EXPECT_EQ(s.cell(firstSku, 7).numberFormat, QStringLiteral("#,##0.00"));

    QString error;
    // An early start date only widens the period, so there must still be a sheet.
    EXPECT_EQ(run(false, QDate(2001, 1, 1).addDays(0), nullptr).maxRow > 0, true);
    TFlexCelReports report(dm->dbMain());
    auto q = report.SetupQuery();
    // Two days in 2001 hold no data. The report then returns false and gives the reason in
    // LastError rather than throwing.
    EXPECT_FALSE(report.ReportSupplierPerformance(*q, QStringLiteral("RSUP1"), false, QString(), QDate(2001, 1, 1),
                                                  QDate(2001, 1, 2)));
    EXPECT_EQ(report.LastError, QStringLiteral("No data found for selection!"));
}

} // namespace receiving_report_tests
