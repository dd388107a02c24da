/*
 * Runs the shipment and timing reports over a few seeded orders, shipments and PO records and
 * compares workbook cells with figures that follow from the inserts. Run passes a report call to
 * RunReportSheet, together with the connection in dm and the workbook list in files, and hands
 * back the sheet; the last test works through the two dialogs instead. The seeded times decide
 * durations and whether a row falls into the period, so a changed insert can alter expected values
 * in several tests.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "figurecells.h"
#include "openpyxlread.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "reportfiles.h"
#include "reportrun.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/outbound/ufrmRepShipments.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace shipment_report_tests {

// The day on which both seeded shipments leave. It serves as start and end of the period at once,
// so the end date has to count as a whole day.
const QDate kDay(2026, 5, 4);

// Gives 0 when no cell matches, a row that does not exist; hence the checks for a row above 0
// before cells are read.
int FindRow(const PyxlSheet &s, int col, const QString &text)
{
    for (int r = 1; r <= s.maxRow; ++r)
        if (s.value(r, col).toString() == text)
            return r;
    return 0;
}

class ShipmentReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SHO1 ships three adjustment rows in each of two units, one unit on each shipment, so
        // joins that multiply rows show up in counts and weights. SHO2 tests the limits: -4 and 1
        // at 23:59 count, while -50 at the next midnight and -70 with reason 110 do not.
        testdb::exec(
            "insert into couriers (courierid, couriername, courierdesc, createuid, createdate) values "
            "(9951, 'SHC', 'Ship courier', 0, now());"
            "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values (9951, 'OVN', 'Overnight');"
            "insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight) values "
            "(9951, 'SHD', 300, 400, 500);"
            "insert into orderheader (orderid, orderno, destname1, courierid, servicelevelid, wipdate, firstpacktime, "
            "despatchdate) values (9951, 'SHO1', 'Dest one', 9951, 9951, '2026-05-03 08:00', '2026-05-03 09:00', "
            "'2026-05-03 12:00'), (9952, 'SHO2', 'Dest two', 9951, 9951, '2026-05-03 10:00', null, '2026-05-03 08:30');"
            "insert into shipments (shipmentid, shipmentdesc, shipmentref, shippeddate, createdate) values "
            "(9951, 'Ship A', 'RA', '2026-05-04 10:00', '2026-05-04 10:00'), "
            "(9952, 'Ship B', 'RB', '2026-05-04 08:00', '2026-05-04 08:00');"
            "insert into huarchive (huid, huno, hutypeid, huweight, trackingno, dimensionid, shipmentid, confirmdate) values "
            "(9951, 'SHDU1', 1, 10.4, 'TRK1', 9951, 9951, '2026-05-03 13:00'), "
            "(9952, 'SHDU2', 1, 5.2, 'TRK2', 9951, 9952, '2026-05-03 13:30'), "
            "(9953, 'SHDU3', 1, 2, 'TRK3', null, 9951, null);"
            "insert into stockadjustments (tranid, trandate, reasonid, orderid, shipmentid, huid, huno, unitqty) values "
            "(9951, '2026-05-04 10:00', 300, 9951, 9951, 9951, 'SHDU1', -2), "
            "(9952, '2026-05-04 10:00', 300, 9951, 9951, 9951, 'SHDU1', -2), "
            "(9953, '2026-05-04 10:00', 300, 9951, 9951, 9951, 'SHDU1', -2), "
            "(9954, '2026-05-04 08:00', 300, 9951, 9952, 9952, 'SHDU2', -1), "
            "(9955, '2026-05-04 08:00', 300, 9951, 9952, 9952, 'SHDU2', -1), "
            "(9956, '2026-05-04 08:00', 300, 9951, 9952, 9952, 'SHDU2', -1), "
            "(9957, '2026-05-04 23:59', 300, 9952, 9951, 9953, 'SHDU3', -4), "
            "(9958, '2026-05-04 23:59', 300, 9952, 9951, 9953, 'SHDU3', 1), "
            "(9959, '2026-05-05 00:00', 300, 9952, 9951, 9953, 'SHDU3', -50), "
            "(9960, '2026-05-04 12:00', 110, 9952, 9951, 9953, 'SHDU3', -70);"
            "insert into stockdespatched (tranid, trandate, orderid, huid, unitqty) values "
            "(9951, '2026-05-03 12:00', 9951, 9951, 6), (9952, '2026-05-03 12:00', 9951, 9952, 3);"
            "insert into poheader (poid, pono, createdate, closedate) values "
            "(9951, 'SHPO1', '2026-05-01 08:00', '2026-05-04 09:00'), (9952, 'SHPO2', '2026-05-01 08:00', '2026-05-04 09:00');"
            "insert into deliveryheader (deliveryid, poid, startdate, acceptdate) values "
            "(9951, 9951, '2026-05-02 08:00', '2026-05-02 10:00'), (9952, 9951, '2026-05-03 08:00', '2026-05-03 11:00');");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }
    void TearDown() override
    {
        dm.reset();
        // The ranges cover the seeded ids, and referring rows go before the ones they refer to.
        testdb::exec("delete from stockadjustments where tranid between 9950 and 9999;"
                     "delete from stockdespatched where tranid between 9950 and 9999;"
                     "delete from huarchive where huid between 9950 and 9999;"
                     "delete from deliveryheader where deliveryid between 9950 and 9999;"
                     "delete from poheader where poid between 9950 and 9999;"
                     "delete from shipments where shipmentid between 9950 and 9999;"
                     "delete from orderheader where orderid between 9950 and 9999;"
                     "delete from dimensions where dimensionid = 9951; delete from servicelevels where servicelevelid = 9951;"
                     "delete from couriers where courierid = 9951;");
    }

    // The optional prepare attaches callbacks to the report before it runs, and error receives the
    // report's message. A run without a result gives a sheet whose maxRow is 0.
    PyxlSheet Run(const std::function<bool(TFlexCelReports &, TPgQuery &)> &run, QString *error = nullptr,
                  const std::function<void(TFlexCelReports &)> &prepare = {})
    {
        return RunReportSheet(dm->dbMain(), files, run, error, prepare);
    }

    std::unique_ptr<TdmMain> dm;
    ReportFiles files;
};

TEST_F(ShipmentReports, ByOrderAndByDU)
{
    PyxlSheet s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportShipmentsByOrder(q, kDay, kDay); });
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("Duration:")), 2).toString(), QStringLiteral("1 day(s)"));
    const int one = FindRow(s, 1, QStringLiteral("SHO1"));
    ASSERT_GT(one, 0);
    EXPECT_EQ(s.value(one, 2).toString(), QStringLiteral("04/05/2026 08:00:00")); // the earlier shipment
    // The stored sign is kept: 3 x -2 on Ship A and 3 x -1 on Ship B make -9.
    EXPECT_EQ(s.value(one, 10).toLongLong(), -9);
    EXPECT_EQ(s.value(one, 11).toLongLong(), 2);
    // Adding the weight once per adjustment row would give 3 x 15.6 = 46.8 instead of 15.6, which
    // reads as 16.
    EXPECT_EQ(s.value(one, 16).toLongLong(), 16); // 10.4 + 5.2, each unit once
    EXPECT_EQ(s.value(one, 12).toString(), QStringLiteral("SHC"));
    EXPECT_EQ(s.value(one, 14).toString(), QStringLiteral("OVN"));
    const int two = FindRow(s, 1, QStringLiteral("SHO2"));
    ASSERT_GT(two, 0);
    EXPECT_EQ(s.value(two, 10).toLongLong(), -3); // as stored, the day's end included, the next midnight not
    const int totals = FindRow(s, 1, QStringLiteral("Totals"));
    // -9 and -3 from the two orders; the DU total below is 2 + 1 = 3.
    EXPECT_EQ(s.value(totals, 10).toLongLong(), -12);
    EXPECT_TRUE(NumberCell(s, totals, 11, 3, QStringLiteral("#,##0"), "DU Count total"));

    // Empties the list so that it holds only the workbook of the next run.
    files.opened.clear();
    s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportShipmentsByDU(q, kDay, kDay); });
    const int du1 = FindRow(s, 8, QStringLiteral("SHDU1"));
    ASSERT_GT(du1, 0);
    // By DU the quantities are absolute: 3 x 2 = 6 here and 4 + 1 = 5 for SHDU3, which nets to -3
    // in the report by order.
    EXPECT_EQ(s.value(du1, 16).toLongLong(), 6);
    // The weight, the measures and the volume are numbers in their formats.
    EXPECT_TRUE(NumberCell(s, du1, 19, 10.4, QStringLiteral("#,##0.00"), "Actual Kg"));
    EXPECT_TRUE(NumberCell(s, du1, 20, 300, QStringLiteral("#,##0.00"), "Length"));
    EXPECT_TRUE(NumberCell(s, du1, 21, 400, QStringLiteral("#,##0.00"), "Width"));
    EXPECT_TRUE(NumberCell(s, du1, 22, 500, QStringLiteral("#,##0.00"), "Height"));
    // 300 x 400 x 500 is 60,000,000, and divided by 1,000,000,000 that is 0.06 cubic metres.
    EXPECT_TRUE(NumberCell(s, du1, 23, 0.06, QStringLiteral("#,##0.00"), "Cubic metre"));
    EXPECT_EQ(s.value(du1, 17), QVariant(QStringLiteral("TRK1")));
    // The same figure as 6 units divided by 0.06.
    EXPECT_NEAR(s.value(du1, 24).toDouble(), 100.0, 1e-9);
    const int du3 = FindRow(s, 8, QStringLiteral("SHDU3"));
    ASSERT_GT(du3, 0);
    EXPECT_EQ(s.value(du3, 16).toLongLong(), 5); // absolute values
    // SHDU3 has no dimension record: its measures stay blank, but the volume is the number 0, and
    // the figure in column 24 equals its 5 units, so a zero volume must not break the calculation.
    EXPECT_EQ(s.value(du3, 20).toString(), QString());
    EXPECT_EQ(s.value(du3, 22).toString(), QString());
    EXPECT_TRUE(NumberCell(s, du3, 23, 0, QStringLiteral("#,##0.00"), "Cubic metre"));
    EXPECT_NEAR(s.value(du3, 24).toDouble(), 5.0, 1e-9);
    EXPECT_TRUE(NumberCell(s, FindRow(s, 1, QStringLiteral("Totals")), 8, 3, QStringLiteral("#,##0"), "DU rows total"));
}

TEST_F(ShipmentReports, NothingShippedAndStop)
{
    QString error;
    // A period without shipments must end in a message, with no workbook opened.
    EXPECT_EQ(Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportShipmentsByOrder(q, QDate(2001, 1, 1), QDate(2001, 1, 1)); },
                  &error)
                  .maxRow,
              0);
    EXPECT_EQ(error, QStringLiteral("No data found for selection!"));
    EXPECT_TRUE(files.opened.isEmpty());
    const PyxlSheet s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportShipmentsByOrder(q, kDay, kDay); }, &error,
                            [](TFlexCelReports &r) { r.OnStepProgress = [&r](const QString &) { r.SetCancel(true); }; });
    // Cancelled at the first step, the report still writes its totals directly below the last data
    // row. They must cover only the rows written, and with a single row they equal it.
    const int totals = FindRow(s, 1, QStringLiteral("Totals"));
    ASSERT_GT(totals, 0) << error.toStdString();
    EXPECT_EQ(s.value(totals, 10).toLongLong(), s.value(totals - 1, 10).toLongLong());
    EXPECT_EQ(s.value(totals, 11).toString(), s.value(totals - 1, 11).toString());
}

TEST_F(ShipmentReports, TimingMeasuresBetweenMilestones)
{
    auto orders = [&](const QString &start, const QString &end, const QString &record = {}, QString *error = nullptr) {
        return Run(
            [&](TFlexCelReports &r, TPgQuery &q) {
                // An empty record selects by period, and the last argument is then true; a given
                // order number makes it false.
                return r.ReportOrderTiming(q, start, end, QDate(2026, 5, 3), QDate(2026, 5, 3), record, record.isEmpty());
            },
            error);
    };
    // The same milestone at both ends is allowed and gives a zero duration.
    PyxlSheet s = orders(QStringLiteral("firstallocateddate"), QStringLiteral("firstallocateddate"));
    int one = FindRow(s, 1, QStringLiteral("SHO1"));
    ASSERT_GT(one, 0);
    EXPECT_EQ(s.value(one, 7).toString(), QStringLiteral("0h 0m 0s"));
    files.opened.clear();
    s = orders(QStringLiteral("firstallocateddate"), QStringLiteral("despatchdate"));
    // wipdate serves as the allocation time. SHO2 runs from 10:00 back to 08:30, which is -90
    // minutes, and the sign appears on the hours and on the minutes. SHO1 runs from 08:00 to
    // 12:00.
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("SHO2")), 7).toString(), QStringLiteral("-1h -30m 0s"));
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("SHO1")), 7).toString(), QStringLiteral("4h 0m 0s"));
    files.opened.clear();
    s = orders(QStringLiteral("firstallocateddate"), QStringLiteral("lastshipdate"), QStringLiteral("SHO1"));
    one = FindRow(s, 1, QStringLiteral("SHO1"));
    ASSERT_GT(one, 0);
    // From 3 May 08:00 to the later of its two shipments, 4 May 10:00, is 26 hours.
    EXPECT_EQ(s.value(one, 7).toString(), QStringLiteral("1d, 2h 0m 0s"));

    auto pos = [&](const QString &start, const QString &end, const QString &record, QString *error = nullptr) {
        return Run(
            [&](TFlexCelReports &r, TPgQuery &q) {
                return r.ReportPOTiming(q, start, end, QDate(2026, 5, 1), QDate(2026, 5, 4), record, record.isEmpty());
            },
            error);
    };
    files.opened.clear();
    s = pos(QStringLiteral("firstdeliveryacceptdate"), QStringLiteral("lastdeliveryacceptdate"), QString());
    const int po = FindRow(s, 1, QStringLiteral("SHPO1"));
    ASSERT_GT(po, 0);
    // From 2 May 08:00 to 3 May 11:00 is 27 hours.
    EXPECT_EQ(s.value(po, 6).toString(), QStringLiteral("1d, 3h 0m 0s")); // first start to last acceptance
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("SHPO2")), 0);                  // closed without delivery
    QString error;
    // SHPO2 has both dates asked for, yet without a delivery it is not reported, even when named
    // directly. The message then names the record searched for.
    EXPECT_EQ(pos(QStringLiteral("createdate"), QStringLiteral("closedate"), QStringLiteral("SHPO2"), &error).maxRow, 0);
    EXPECT_EQ(error, QStringLiteral("No Completed Records matching PoNo = SHPO2 found."));
}

TEST_F(ShipmentReports, ScreensCheckTheirChoices)
{
    ScopedScriptedMessages messages;
    TfrmRepShipments shipments;
    shipments.show();
    EXPECT_FALSE(shipments.btnGenerate()->isEnabled());
    shipments.chkByOrder()->click();
    // The two choices exclude each other: ticking the second clears the first, and Generate
    // becomes available once one is ticked.
    shipments.chkByDU()->click();
    EXPECT_FALSE(shipments.chkByOrder()->isChecked());
    EXPECT_TRUE(shipments.btnGenerate()->isEnabled());
    shipments.dtpFrom()->setDate(kDay);
    shipments.dtpTo()->setDate(kDay);
    shipments.btnGenerate()->click();
    EXPECT_EQ(files.opened.size(), 1) << messages->last().toStdString();

    TfrmRepTiming timing;
    timing.show();
    // The start lies after the end in the order of the milestones, so the dialog must refuse
    // before a report runs.
    timing.cmbOrderStart()->setCurrentText(QStringLiteral("Shipped"));
    timing.cmbOrderEnd()->setCurrentText(QStringLiteral("Allocated"));
    timing.btnOrderGenerate()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("The latter measurement cannot be before the earlier measurement."));
    timing.cmbOrderStart()->setCurrentText(QStringLiteral("Allocated"));
    timing.dtpFrom()->setDate(QDate(2026, 5, 3));
    timing.dtpTo()->setDate(QDate(2026, 5, 3));
    timing.btnOrderGenerate()->click();
    // One workbook came from the shipments dialog and one from this run, so the refused attempt
    // opened none. Start and end are both Allocated here, which is accepted.
    EXPECT_EQ(files.opened.size(), 2) << messages->last().toStdString();
    // The record field takes effect in this mode, and an unknown number must give the message with
    // the number in it.
    timing.rbSpecificRecord()->click();
    timing.edtSpecificRecord()->setText(QStringLiteral("NOPE"));
    timing.btnOrderGenerate()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("No Completed Records matching OrderNo = NOPE found."));
}

} // namespace shipment_report_tests
