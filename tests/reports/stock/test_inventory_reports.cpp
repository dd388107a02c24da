/*
 * Checks the inventory reconciliation and stock age reports, first through direct calls and then
 * through their screens. The fixture inserts journal rows and stock lines for two clients and
 * makes only the first one the session user's, so figures from the second would show up as large
 * errors. Recon and Age turn a selection into conditions and pass them to Run, which makes the
 * report and reads back the sheet it opened. Expected cells depend on the number of criteria rows
 * above them, so an extra criterion such as a style moves the totals down by one.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "openpyxlread.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "reportfiles.h"
#include "reports/stock/uInventoryReports.h"
#include "reports/stock/ufrmRepInventory.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

namespace {

// The reconciliation covers this one day, and the journal rows sit on it apart from one at
// midnight of the next day, which tests the end of the range.
const QDate kDay(2026, 3, 10);
// Stock ages are counted back from here: a line created on 31 May at 12:00 is exactly 30 days old.
const QDateTime kRunTime(QDate(2026, 6, 30), QTime(12, 0));

// Client 97301 is the session user's, 97302 is not. Journal rows on kDay, stock lines
// created before kRunTime; all removed afterwards.
class InventoryReports : public ::testing::Test
{
protected:
    // Item 97303 is the same product as item 97301 but belongs to the other client's customer, so
    // only the client can keep its 1000 and 500 units out. Journal reason 100 is taken as intake
    // and 300 as shipment, while 110 and 555 both count as adjustments.
    void SetUp() override
    {
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values "
            "(97301, 'IRC1', 'Recon one', 'Recon one'), (97302, 'IRC2', 'Recon two', 'Recon two');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(97301, 97301, 'IRCU1', 'Recon customer'), (97302, 97302, 'IRCU2', 'Foreign customer');"
            "insert into departments (departmentno, departmentdesc) values ('IRD', 'Recon dept');"
            "insert into productmaster (productid, departmentno, styleno, styledesc, colourdesc, sizedesc, sizecode, "
            "skuno) values (97301, 'IRD', 'IRS1', 'Recon tee', 'Red', 'Small', 'S', 'IRSKU1'), "
            "(97302, 'IRD', 'IRS2', 'Recon cap', 'Blue', 'One', 'OS', 'IRSKU2');"
            "insert into items (itemid, productid, customerid, itematt1) values (97301, 97301, 97301, 'A1'), "
            "(97302, 97302, 97301, 'A2'), (97303, 97301, 97302, 'A1');"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (97301, 'IRB', 'Recon building');"
            "insert into areas (areaid, areano, areadesc, buildingid) values (97301, 'IRA', 'Recon area', 97301);"
            "insert into bins (binid, binno, areaid, statusid) values (97301, 'IRBIN1', 97301, 1700), "
            "(97302, 'IRBIN2', 97301, 1700);"
            "insert into huheader (huid, huno, hutypeid, binid) values (97301, 'IRHU1', 1, 97301), "
            "(97302, 'IRHU2', 1, 97302);"
            // Two identical available lines, one held line in the second bin, a foreign client's line.
            "insert into huline (hulineid, huid, itemid, unitqty, statusid, createdate) values "
            "(97301, 97301, 97301, 3, 1070, '2026-06-25 11:00'), (97302, 97301, 97301, 3, 1070, '2026-05-31 12:00'), "
            "(97303, 97302, 97302, 2, 1100, '2026-05-30 12:00'), (97304, 97302, 97303, 500, 1070, '2026-06-29');"
            "insert into stockadjustments (tranid, trandate, reasonid, itemid, unitqty, binid, huno) values "
            "(97301, '2026-03-10 08:00', 100, 97301, 5, 97301, 'IRHU1'), "
            "(97302, '2026-03-10 08:00', 100, 97301, 5, 97301, 'IRHU1'), "
            "(97303, '2026-03-10 09:00', 100, 97302, 5, 97301, 'IRHU1'), "
            "(97304, '2026-03-10 10:00', 300, 97301, -4, 97301, 'IRHU1'), "
            "(97305, '2026-03-10 11:00', 110, 97301, -2, 97301, 'IRHU1'), "
            "(97306, '2026-03-10 12:00', 555, 97302, 1, 97301, 'IRHU1'), "
            "(97307, '2026-03-10 13:00', 100, 97303, 1000, 97301, 'IRHU1'), "
            "(97308, '2026-03-11 00:00', 100, 97301, 77, 97301, 'IRHU1');");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // The session user is reached through gCore and outlives the test, so it is copied before
        // its client list is changed.
        saved = gCore->User();
        gCore->User().FClientIDs = QStringLiteral("97301");
    }

    void TearDown() override
    {
        // Puts the user's own client list back, or later tests in the same process would run
        // limited to client 97301.
        gCore->User() = saved;
        dm.reset();
        // Rows that refer to others go first. The range for huline runs past the four lines
        // inserted, up to 97310.
        testdb::exec("delete from stockadjustments where tranid between 97301 and 97308;"
                     "delete from huline where hulineid between 97301 and 97310;"
                     "delete from huheader where huid between 97301 and 97302;"
                     "delete from bins where binid between 97301 and 97302; delete from areas where areaid = 97301;"
                     "delete from buildings where buildingid = 97301;"
                     "delete from items where itemid between 97301 and 97303;"
                     "delete from productmaster where productid between 97301 and 97302;"
                     "delete from departments where departmentno = 'IRD';"
                     "delete from customers where customerid between 97301 and 97302;"
                     "delete from clients where clientid between 97301 and 97302;");
    }

    // The widest selection the session user may make: no style or other filter, only the limit to
    // client 97301. The three texts are what the criteria rows on the sheet show.
    TInventorySelection AllOfMine() const
    {
        TInventorySelection s;
        s.UserClientIDs = {97301};
        s.ClientText = QStringLiteral("[all]");
        s.CustomerText = QStringLiteral("[all]");
        s.DepartmentText = QStringLiteral("[all]");
        return s;
    }

    // Runs one report; gives its sheet, or an empty one with the error.
    PyxlSheet Run(const std::function<bool(TFlexCelReports &, TPgQuery &)> &run, QString *error = nullptr,
                  const std::function<void(TFlexCelReports &)> &prepare = {})
    {
        TFlexCelReports report(dm->dbMain());
        // Hooks have to be set before the run, since progress and status are reported while it
        // works.
        if (prepare)
            prepare(report);
        auto query = report.SetupQuery();
        // The number of files before the run is what shows afterwards whether this run opened one.
        const int before = int(files.opened.size());
        const bool ok = run(report, *query);
        // Copied whether the run succeeded or not, so the caller can check the message of a failed
        // one.
        if (error)
            *error = report.LastError;
        // Without the count, a run that opened nothing would give back the sheet of an earlier
        // report, because lastPath still points to it. The empty sheet has an empty name, which
        // callers can test.
        if (!ok || files.opened.size() == before)
            return {};
        return PyxlBook(files.lastPath()).sheet(1);
    }

    // From and to are both kDay. The criteria texts and the conditions are made from the same
    // selection, so what the sheet says and what it counts agree.
    PyxlSheet Recon(const TInventorySelection &s, bool detail, const std::function<void(TFlexCelReports &)> &prepare = {})
    {
        return Run(
            [&](TFlexCelReports &r, TPgQuery &q) {
                return r.ReportInventoryReconciliation(q, kDay, kDay, InventoryReconCriteria(s),
                                                       InventoryConditions(s), detail);
            },
            nullptr, prepare);
    }

    // The four limits, in ascending order, divide the ages into five columns. kRunTime is passed
    // in place of the clock, so ages do not change with the day the test runs.
    PyxlSheet Age(int r1, int r2, int r3, int r4, QString *error = nullptr,
                  const std::function<void(TFlexCelReports &)> &prepare = {})
    {
        TInventorySelection s = AllOfMine();
        return Run(
            [&](TFlexCelReports &r, TPgQuery &q) {
                return r.ReportStockAge(q, InventoryConditions(s, false), QStringLiteral("[all]"),
                                        QStringLiteral("[all]"), r1, r2, r3, r4, kRunTime);
            },
            error, prepare);
    }

    std::unique_ptr<TdmMain> dm;
    TUser saved;
    ReportFiles files;
};

// Title, From, Client, Customer, Department, an empty row, the group row, the captions
// and the totals in row 9.
constexpr int kTotalsRow = 9;

TEST_F(InventoryReports, ReconciliationSplitsByReasonAndCountsEveryRowOnce)
{
    const PyxlSheet s = Recon(AllOfMine(), false);
    ASSERT_EQ(s.name, QStringLiteral("Inventory Reconciliation-A"));
    EXPECT_EQ(s.value(2, 1).toString(), QStringLiteral("From"));
    EXPECT_EQ(s.value(2, 2).toString(), QStringLiteral("10/03/2026 to 10/03/2026"));
    EXPECT_EQ(s.value(3, 1).toString(), QStringLiteral("Client"));
    EXPECT_EQ(s.value(4, 2).toString(), QStringLiteral("[all]"));
    EXPECT_EQ(s.value(7, 1).toString(), QStringLiteral("Adjustments"));
    EXPECT_EQ(s.value(7, 6).toString(), QStringLiteral("SOH Today"));
    EXPECT_EQ(s.value(8, 4).toString(), QStringLiteral("Delta Inv"));
    // Intake: three rows of 5 (two alike count twice); the other client's 1000 and the
    // next day's 77 never. Adjustments -2 and +1; shipped -4.
    EXPECT_EQ(s.value(kTotalsRow, 1).toLongLong(), 15);
    // The adjustments of reason 110 and 555 together: -2 + 1 = -1.
    EXPECT_EQ(s.value(kTotalsRow, 2).toLongLong(), -1);
    EXPECT_EQ(s.value(kTotalsRow, 3).toLongLong(), -4);
    // A formula, so a changed class total changes it.
    EXPECT_EQ(s.value(kTotalsRow, 4).toString(), QStringLiteral("=A9+B9+C9"));
    EXPECT_EQ(s.cell(kTotalsRow, 4).fontColour, QStringLiteral("C0C0C0"));
    // Two alike available lines count twice; the held line is WIP; the foreign line never.
    EXPECT_EQ(s.value(kTotalsRow, 6).toLongLong(), 6);
    EXPECT_EQ(s.value(kTotalsRow, 7).toLongLong(), 2);
    // Without the detail the sheet ends with the summary.
    EXPECT_EQ(s.maxRow, kTotalsRow);
}

TEST_F(InventoryReports, ReconciliationDetailListsOnlyPassesWithRows)
{
    TInventorySelection s = AllOfMine();
    // Only the cap's rows remain. The style also adds a criteria row, so the summary stands one
    // row lower than kTotalsRow says.
    s.StyleNo = QStringLiteral("IRS2"); // the cap: one intake, one adjustment, no shipment, one held line
    const PyxlSheet sheet = Recon(s, true);
    QStringList titles;
    int intakeTitle = 0;
    // Starting here skips the summary, whose own group title is also Adjustments and would be
    // taken for a detail pass.
    for (int r = kTotalsRow + 1; r <= sheet.maxRow; ++r) {
        const QString text = sheet.value(r, 1).toString();
        if (text == QLatin1String("Intake") || text == QLatin1String("Adjustments") || text == QLatin1String("Shipments")
            || text == QLatin1String("Stock On Hand")) {
            titles.append(text);
            if (text == QLatin1String("Intake"))
                intakeTitle = r;
        }
    }
    // The cap has no shipment, so that pass writes no title either. The others keep the order of
    // the passes.
    EXPECT_EQ(titles, (QStringList{"Intake", "Adjustments", "Stock On Hand"}));
    ASSERT_GT(intakeTitle, 0);
    // Captions follow directly below a pass title and the first data row comes after them, so the
    // cap's intake of 09:00 is two rows below.
    EXPECT_EQ(sheet.value(intakeTitle + 1, 15).toString(), QStringLiteral("ASN No"));
    EXPECT_EQ(sheet.value(intakeTitle + 2, 2).toString(), QStringLiteral("10/03/2026 09:00:00"));
    EXPECT_EQ(sheet.value(intakeTitle + 2, 5).toString(), QStringLiteral("IRS2"));
    EXPECT_EQ(sheet.value(intakeTitle + 2, 11).toLongLong(), 5);
    EXPECT_EQ(s.StyleNo, QStringLiteral("IRS2"));
    const QStringList criteria = InventoryReconCriteria(s);
    // The style is listed only when one was given; the three other criteria are there even for
    // [all].
    EXPECT_EQ(criteria, (QStringList{"Client:[all]", "Customer:[all]", "Department:[all]", "Style:IRS2"}));
}

TEST_F(InventoryReports, ReconciliationStopLeavesOnlyTheStockPassShort)
{
    // Stop asked at the first step of the first pass: the journal passes still finish,
    // stock on hand reads nothing.
    const PyxlSheet early = Recon(AllOfMine(), false, [](TFlexCelReports &r) {
        // The hook asks for the stop and the report decides where to end, so each pass can react
        // in its own way.
        r.OnStepProgress = [&r](const QString &) { r.SetCancel(true); };
    });
    EXPECT_EQ(early.value(kTotalsRow, 1).toLongLong(), 15);
    EXPECT_EQ(early.value(kTotalsRow, 6).toLongLong(), 0);
    EXPECT_EQ(early.value(kTotalsRow, 7).toLongLong(), 0);

    // Asked during the stock pass: it ends after the row under way.
    const PyxlSheet late = Recon(AllOfMine(), false, [](TFlexCelReports &r) {
        // Both hooks need the flag after this function has returned, so they share ownership of
        // it. The status text tells which pass is running, and the progress hook cancels only in
        // the stock pass.
        auto stockPass = std::make_shared<bool>(false);
        r.OnStatus = [stockPass](const QString &text, int) {
            *stockPass = text.startsWith(QLatin1String("Getting stock on hand for"));
        };
        r.OnStepProgress = [stockPass, &r](const QString &) {
            if (*stockPass)
                r.SetCancel(true);
        };
    });
    // One line of 3 units was read before the stop, out of the 6 available, and the held line was
    // not reached.
    EXPECT_EQ(late.value(kTotalsRow, 6).toLongLong(), 3);
    EXPECT_EQ(late.value(kTotalsRow, 7).toLongLong(), 0);
}

TEST_F(InventoryReports, StockAgeBucketsAndTotals)
{
    struct Case { double age; int bucket; };
    // An age equal to a limit belongs to the bucket below it. With limits 5, 10, 15 and 30,
    // exactly 5 days gives bucket 1 and one hour more gives 2; exactly 30 gives 4 and 31 gives 5.
    for (const Case &c : {Case{5.0 + 1.0 / 24, 2}, Case{30.0, 4}, Case{31.0, 5}, Case{5.0, 1}, Case{0.5, 1}})
        EXPECT_EQ(StockAgeBucket(c.age, 5, 10, 15, 30), c.bucket) << c.age;
    EXPECT_EQ(StockAgeBucket(10.0, 10, 10, 15, 30), 1); // nothing falls between equal limits
    // With the first two limits both 10, bucket 2 can hold nothing, and 12 days goes straight to
    // bucket 3.
    EXPECT_EQ(StockAgeBucket(12.0, 10, 10, 15, 30), 3);

    const PyxlSheet s = Age(5, 10, 15, 30);
    ASSERT_EQ(s.name, QStringLiteral("Stock Age-A"));
    // Title, seven criteria rows, captions in row 9, the two products, totals.
    EXPECT_EQ(s.value(9, 7).toString(), QStringLiteral("< 5"));
    EXPECT_EQ(s.value(9, 11).toString(), QStringLiteral(">= 30"));
    // The tee: 5 days 1 hour and exactly 30 days. The cap: one line 31 days old.
    EXPECT_EQ(s.value(10, 2).toString(), QStringLiteral("IRS1"));
    EXPECT_EQ(s.value(10, 3).toString(), QStringLiteral("Recon tee"));
    // Columns 7 to 11 are the five buckets. The tee's 3 units of 5 days 1 hour fall in the second
    // and the 3 of exactly 30 days in the fourth.
    QList<qint64> tee;
    for (int c = 7; c <= 11; ++c)
        tee.append(s.value(10, c).toLongLong());
    EXPECT_EQ(tee, (QList<qint64>{0, 3, 0, 3, 0}));
    EXPECT_EQ(s.value(11, 2).toString(), QStringLiteral("IRS2"));
    EXPECT_EQ(s.value(11, 11).toLongLong(), 2);
    EXPECT_EQ(s.value(12, 6).toString(), QStringLiteral("Total"));
    // Function 9 of SUBTOTAL is a sum, here over the two product rows, and it leaves out rows
    // hidden by a filter.
    EXPECT_EQ(s.value(12, 7).toString(), QStringLiteral("=SUBTOTAL(9,G10:G11)"));

    // Stop after the first line: the product under way is written, then the totals.
    const PyxlSheet stopped = Age(5, 10, 15, 30, nullptr, [](TFlexCelReports &r) {
        r.OnStepProgress = [&r](const QString &) { r.SetCancel(true); };
    });
    EXPECT_EQ(stopped.value(10, 2).toString(), QStringLiteral("IRS1"));
    // Only the tee's line of 5 days 1 hour was counted; its 30-day line is missing from column 10.
    // With no row for the cap, the totals move up to row 11.
    EXPECT_EQ(stopped.value(10, 8).toLongLong(), 3);
    EXPECT_EQ(stopped.value(10, 10).toLongLong(), 0);
    EXPECT_EQ(stopped.value(11, 6).toString(), QStringLiteral("Total"));

    // Gives the three lines to the other client's item, so nothing is left for client 97301 and
    // the report fails with a message in place of a sheet.
    testdb::exec("update huline set itemid = 97303 where hulineid between 97301 and 97303");
    QString error;
    EXPECT_TRUE(Age(5, 10, 15, 30, &error).name.isEmpty());
    EXPECT_EQ(error, QStringLiteral("No data found for selection!"));
}

TEST_F(InventoryReports, ScreensAskCheckAndRun)
{
    ScopedScriptedMessages messages;
    TfrmRepInventoryRecon recon;
    recon.show();
    EXPECT_EQ(recon.cmbDateSelection()->currentIndex(), int(TfrmReportBase::Last31Days));
    EXPECT_EQ(recon.cmbClients()->currentText(), QStringLiteral("[all]"));
    // The client list offers only the clients of the session user, so 97302 is not among its
    // values.
    EXPECT_LT(recon.cmbClients()->ValueList().indexOf(QStringLiteral("97302")), 0);

    // All customers and no text: the question, and No runs nothing.
    messages->answer(mrNo);
    recon.btnGenerate()->click();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().startsWith(QLatin1String("You have chosen to run this report for ALL customers?")));
    EXPECT_TRUE(files.opened.isEmpty());

    // A typed style needs no question; reversed dates are refused.
    recon.edtStyleNo()->setText(QStringLiteral(" IRS1 "));
    recon.dtpFrom()->setDate(kDay.addDays(1));
    recon.dtpTo()->setDate(kDay);
    recon.btnGenerate()->click();
    EXPECT_EQ(messages->last(),
              QStringLiteral("Time travel not invented yet! The \"TO\" date must be later than the \"FROM\" date"));
    recon.dtpFrom()->setDate(kDay);
    recon.btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    // The style adds a criteria row, so the totals are one row lower. The tee's intake is its two
    // rows of 5.
    EXPECT_EQ(PyxlBook(files.lastPath()).sheet(1).value(kTotalsRow + 1, 1).toLongLong(), 10);

    TfrmRepStockAge age;
    age.show();
    EXPECT_EQ(age.spnRange(4)->value(), 30);
    // Sets the second limit below the first one.
    age.spnRange(2)->setValue(4);
    const int shown = messages->count();
    age.btnGenerate()->click();
    // Exactly one message, and the file count below stays at 1, so the limits are checked before
    // anything is run.
    EXPECT_EQ(messages->count(), shown + 1);
    EXPECT_EQ(messages->last(), QStringLiteral("Range values from 1 to 4 needs to be in ascending order"));
    EXPECT_EQ(files.opened.size(), 1);
    age.spnRange(2)->setValue(5); // equal limits pass
    age.btnGenerate()->click();
    EXPECT_EQ(files.opened.size(), 2) << messages->last().toStdString();
}

} // namespace
