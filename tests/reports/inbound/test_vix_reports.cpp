/*
 * Runs the Vix reports against a test database and reads the saved workbooks back cell by cell.
 * SetUp loads one set of linked rows, and the expected figures in the tests are worked out from
 * them, so a change to one inserted row can shift the numbers of several tests. The earlier tests
 * call the report methods through Run, the later ones drive the screens and the Reports submenu.
 * Both ways record their workbooks in files, which is why tests clear or count it between runs.
 * The session user is replaced for the length of a test and restored in TearDown.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/uMainWindowSetup.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/widgets/uJHComboBox.h"
#include "openpyxlread.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "reportfiles.h"
#include "reportrun.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/uReportsRegistration.h"
#include "reports/inbound/uVixReports.h"
#include "reports/inbound/ufrmRepVix.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <string>

namespace vix_report_tests {

// The fixture's main day: receipts, pallet builds and pallet moves lie on it, with a few rows just
// past its midnight to test the end of a date range.
const QDate kDay(2026, 5, 4);
// Passed to the hold report as its current day, so the ageing figures come out the same whenever
// the tests run.
const QDate kToday(2026, 5, 10);

// The first row at or below from whose column col reads text (0 when none).
int FindRow(const PyxlSheet &s, int col, const QString &text, int from = 1)
{
    // Rows are numbered from 1, which leaves 0 free to mean not found. Callers therefore assert a
    // result greater than 0 before they read cells from that row. The whole cell text has to
    // match, including its case.
    for (int r = from; r <= s.maxRow; ++r)
        if (s.value(r, col).toString() == text)
            return r;
    return 0;
}

// Rows under the heading row (found by its first heading) whose column col holds text.
QList<int> Rows(const PyxlSheet &s, int col, const QString &text)
{
    QList<int> rows;
    // The scan starts at row 1 and returns ascending row numbers, so a heading or title cell in
    // that column with the same text would be counted as well. The texts looked up here are data
    // values that the headings do not contain.
    for (int r = 1; r <= s.maxRow; ++r)
        if (s.value(r, col).toString() == text)
            rows.append(r);
    return rows;
}

// Client 88401 (with two customers) is the session user's; 88402 is another client's.
// Deliveries 88401 (closed PO, ASN, container) and 88402 (open PO) are accepted on kDay,
// 88403 the day after, 88404 two days after.
class VixReports : public ::testing::Test
{
protected:
    // Gives each test the same rows and a session user who is linked to client 88401 alone. The
    // rows go in first, because LoadUserClients needs the user's client link to be there already.
    void SetUp() override
    {
        // Removes rows left by a run that ended before its own clean-up; without this the inserts
        // could collide with the old ids. No data module exists yet at this point, so the session
        // user is left alone.
        TearDown();
        // Parents are inserted before the rows that refer to them. The ids lie between 88400 and
        // 88499, the range TearDown deletes, so a new row must take an id in that range or it
        // stays in the database. Many rows exist as near misses, for example a move out of the
        // wrong area or a pallet with nothing stacked, and a test relies on their being ignored.
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values "
            "(88401, 'VXC1', 'Vix one', 'Vix client'), (88402, 'VXC2', 'Vix two', 'Vix other client');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(88401, 88401, 'VXCU1', 'Vix bond one'), (88402, 88401, 'VXCU2', 'Vix bond two'), "
            "(88403, 88402, 'VXCU3', 'Vix other bond');"
            "insert into sysusers (uid, userno, username, usersurname) values (88401, 'VXU', 'Vee', 'Ix');"
            "insert into sysusers_clients (uid, clientid) values (88401, 88401);"
            "insert into productmaster (productid, styleno, styledesc, skuno) values "
            "(88401, 'VXS1', 'Vix shirt', 'VXSKU1'), (88402, 'VXS2', 'Vix socks', 'VXSKU2');"
            "insert into items (itemid, productid, customerid, itematt1) values (88401, 88401, 88401, 'VXPO1'), "
            "(88402, 88402, 88402, 'VXPO1'), (88403, 88401, 88403, 'VXPO2'), (88404, 88402, 88401, 'VXPO3'), "
            "(88405, 88401, 88401, null);"
            "insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube) values "
            "(88401, 'VXD', 200, 400, 300, 0.024);"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (88401, 'VXB', 'Vix building');"
            "insert into areas (areaid, areano, areadesc, buildingid) values (88401, 'VXA1', 'Vix area one', 88401), "
            "(88402, 'VXA2', 'Vix area two', 88401);"
            "insert into bins (binid, binno, areaid, statusid) values (88401, 'VXBIN1', 88401, 1700), "
            "(88402, 'VXBIN2', 88402, 1700);"
            "insert into poheader (poid, pono, statusid) values (88401, 'VXP-1', 1021), (88402, 'VXP-2', 1020), "
            "(88403, 'VXP-3', 1021);"
            "insert into asnheader (asnid, asnno) values (88401, 'VXASN1');"
            "insert into deliveryheader (deliveryid, poid, asnid, statusid, startdate, acceptdate) values "
            "(88401, 88401, 88401, 1042, '2026-05-02 08:00', '2026-05-04 10:00'), "
            "(88402, 88402, null, 1042, '2026-05-04 09:00', '2026-05-04 11:00'), "
            "(88403, 88403, null, 1042, '2026-05-04 23:30', '2026-05-05 08:00'), "
            "(88404, 88403, null, 1042, '2026-05-05 00:00', '2026-05-06 09:00');"
            "insert into containers (containerid, containerno, createuid, modifyuid) values (88401, 'VXCONT1', 0, 0);"
            "insert into containerpo (containerpoid, containerid, poid, createuid, modifyuid) values "
            "(88401, 88401, 88401, 0, 0);"
            "insert into intakeline (intakelineid, poid, asnid, asnhuid, deliveryid, itemid) values "
            "(88401, 88401, 88401, 1, 88401, 88401), (88402, 88401, 88401, 2, 88401, 88401), "
            "(88403, 88401, 88401, 3, 88401, 88401), (88404, 88402, null, 11, 88402, 88402), "
            "(88405, 88402, null, 12, 88402, 88402), (88406, 88403, null, 21, 88403, 88404);"
            // Received units: 88403 archived, the others live; 88402 weighs nothing.
            "insert into huheader (huid, huno, hutypeid, huweight, dimensionid, binid, deliveryid) values "
            "(88401, 'VXHU1', 1, 10.5, 88401, 88401, 88401), (88402, 'VXHU2', 1, 0, 88401, 88401, 88401), "
            "(88404, 'VXHU4', 1, 7, 88401, 88401, 88402), (88405, 'VXHU5', 1, 5, null, 88401, 88403), "
            "(88410, 'VXHU10', 1, 1, null, 88401, 88401), (88411, 'VXHU11', 1, 1, null, 88402, 88401), "
            "(88412, 'VXHU12', 1, 1, null, 88401, 88401), (88414, 'VXHU14', 1, 1, null, 88401, null), "
            "(88415, 'VXHU15', 1, 1, null, 88401, null), (88416, 'VXHU16', 1, 1, null, 88401, null);"
            "insert into huarchive (huid, huno, hutypeid, huweight, dimensionid) values "
            "(88403, 'VXHU3', 1, 10.5, 88401), (88420, 'VXHU20', 1, 1, null), (88421, 'VXHU21', 1, 1, null), "
            "(88422, 'VXHU22', 1, 1, null), (88423, 'VXHU23', 1, 1, null);"
            "insert into stockadjustments (tranid, trandate, reasonid, itemid, unitqty, huid, hulineid, palletno, "
            "deliveryid) values "
            "(88401, '2026-05-04 09:00', 100, 88401, 6, 88401, 88401, 'VXPAL1', 88401), "
            "(88402, '2026-05-04 09:00', 100, 88401, 6, 88403, null, 'VXPAL1', 88401), "
            "(88403, '2026-05-04 09:00', 100, 88401, 5, 88402, 88402, 'VXPAL2', 88401), "
            "(88404, '2026-05-04 10:30', 100, 88402, 3, 88404, null, null, 88402), "
            "(88405, '2026-05-05 07:00', 100, 88404, 9, null, null, null, 88403), "
            "(88406, '2026-05-05 07:00', 100, 88403, 4, 88405, null, null, 88403), "
            "(88407, '2026-05-06 07:00', 300, 88403, -1, 88415, null, null, null);"
            // Held stock: the receipt's QC and quarantine lines (PO VXPO3), loss holds of VXPO1
            // in two areas, a carton with two of VXPO1's items, an all-available item and a
            // held line without a PO value.
            "insert into huline (hulineid, huid, itemid, unitqty, statusid, statusdate) values "
            "(88401, 88401, 88404, 6, 1063, '2026-05-04 09:00'), (88402, 88402, 88404, 5, 9006, '2026-05-07 12:00'), "
            "(88410, 88410, 88401, 1, 9005, '2026-05-01 08:00'), (88411, 88411, 88402, 1, 9005, '2026-05-03 23:00'), "
            "(88412, 88412, 88401, 1, 1070, null), (88413, 88412, 88402, 1, 1070, null), "
            "(88415, 88415, 88403, 2, 1070, null), (88416, 88416, 88403, 2, 1070, null), "
            "(88414, 88414, 88405, 1, 9007, '2026-05-09 08:00');"
            "insert into deliveryline (deliverylineid, deliveryid, intakelineid, areano, palletno, stackedqty, trandate) "
            "values (88401, 88401, 88401, 'VXA1', 'VXPAL1', 12, '2026-05-04 09:00'), "
            "(88402, 88401, 88402, 'VXA1', 'VXPAL1', 6, '2026-05-04 09:30'), "
            "(88403, 88401, 88403, 'VXA1', 'VXPAL2', 5, '2026-05-04 10:00'), "
            "(88404, 88401, 88403, 'VXA1', 'VXPAL3', 5, '2026-05-05 00:00'), "
            "(88405, 88401, 88403, 'VXA1', 'VXPAL4', 0, '2026-05-04 10:00'), "
            "(88406, 88402, 88404, 'VXA1', 'VXPAL5', 3, '2026-05-04 10:00');"
            "insert into movements (tranid, trandate, tranuid, trantypeid, fromhuid, fromareaid, toareaid) values "
            "(88401, '2026-05-04 11:00', 0, 111, 88401, 88401, 88402), "
            "(88402, '2026-05-04 09:45', 88401, 111, 88403, 88401, 88402), "
            "(88403, '2026-05-04 09:50', 0, 110, 88402, 88401, 88402), "
            "(88404, '2026-05-04 09:40', 0, 111, 88401, 88402, 88401);"
            // Closed order VXSO1: VXSKU1 three pack slips and two units shipped, VXSKU2 one
            // and two; VXSO2 is still open.
            "insert into orderheader (orderid, orderno, statusid) values (88401, 'VXSO1', 1450), "
            "(88402, 'VXSO2', 1410);"
            "insert into orderline (orderlineid, orderid, productid, itematt1) values "
            "(88401, 88401, 88401, 'VXPO1'), (88402, 88401, 88402, 'VXPO1'), (88403, 88402, 88401, 'VXPO1');"
            "insert into orderpackslip (packslipid, orderid, packslipno, cartonqty) values (88401, 88401, 'VXPS1', 1), "
            "(88402, 88401, 'VXPS2', 1), (88403, 88401, 'VXPS3', 1), (88404, 88401, 'VXPS4', 1), (88405, 88402, 'VXPS5', 1);"
            "insert into orderpackslipline (packslipid, packsliplineid, productid, unitqty, customerid, orderlineid) "
            "values (88401, 88401, 88401, 1, 88401, 88401), (88402, 88402, 88401, 1, 88401, 88401), "
            "(88403, 88403, 88401, 1, 88401, 88401), (88404, 88404, 88402, 1, 88401, 88402), "
            "(88405, 88405, 88401, 1, 88401, 88403);"
            "insert into stockdespatched (tranid, trandate, orderid, orderlineid, huid, unitqty) values "
            "(88401, '2026-05-06 10:00', 88401, 88401, 88420, 1), (88402, '2026-05-06 10:00', 88401, 88401, 88421, 1), "
            "(88403, '2026-05-06 10:00', 88401, 88402, 88422, 1), (88404, '2026-05-06 10:00', 88401, 88402, 88423, 1), "
            "(88405, '2026-05-06 10:00', 88401, 88401, 88420, 1);");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // The copy has to be taken before the next line, which changes the session user in place.
        saved = gCore->User();
        gCore->User().FUID = 88401;
        // Must follow the change of FUID. The client list of the Report 29 screen depends on it:
        // that list offers 'Vix client' but not 'Vix other client'.
        gCore->LoadUserClients();
    }

    // Runs both after a test and at the start of SetUp, so it has to work with no data module and
    // no rows present.
    void TearDown() override
    {
        // Without a data module nothing was saved, and copying saved back would overwrite the
        // session user with a default one.
        if (dm)
            gCore->User() = saved;
        dm.reset();
        // Deletes in the reverse order of the inserts, children before the rows they refer to. The
        // setting goes too, since the submenu test writes it and a leftover value would reach
        // later tests.
        testdb::exec(
            "delete from systemkeys where key_name = 'EnableVIXReports';"
            "delete from stockdespatched where tranid between 88400 and 88499;"
            "delete from orderpackslipline where packsliplineid between 88400 and 88499;"
            "delete from orderpackslip where packslipid between 88400 and 88499;"
            "delete from orderline where orderlineid between 88400 and 88499;"
            "delete from orderheader where orderid between 88400 and 88499;"
            "delete from movements where tranid between 88400 and 88499;"
            "delete from deliveryline where deliverylineid between 88400 and 88499;"
            "delete from huline where hulineid between 88400 and 88499;"
            "delete from stockadjustments where tranid between 88400 and 88499;"
            "delete from huarchive where huid between 88400 and 88499;"
            "delete from huheader where huid between 88400 and 88499;"
            "delete from intakeline where intakelineid between 88400 and 88499;"
            "delete from containerpo where containerpoid between 88400 and 88499;"
            "delete from containers where containerid between 88400 and 88499;"
            "delete from deliveryheader where deliveryid between 88400 and 88499;"
            "delete from asnheader where asnid between 88400 and 88499;"
            "delete from poheader where poid between 88400 and 88499;"
            "delete from bins where binid between 88400 and 88499;"
            "delete from areas where areaid between 88400 and 88499;"
            "delete from buildings where buildingid between 88400 and 88499;"
            "delete from dimensions where dimensionid between 88400 and 88499;"
            "delete from items where itemid between 88400 and 88499;"
            "delete from productmaster where productid between 88400 and 88499;"
            "delete from sysusers_clients where uid = 88401; delete from sysusers where uid = 88401;"
            "delete from customers where customerid between 88400 and 88499;"
            "delete from clients where clientid between 88400 and 88499;");
    }

    // Runs one report on the fixture's connection and returns its sheet. A report that finds
    // nothing gives a sheet with maxRow 0 and puts its message in error. The prepare hook receives
    // the report object, which lets a test install callbacks such as OnStepProgress.
    PyxlSheet Run(const std::function<bool(TFlexCelReports &, TPgQuery &)> &run, QString *error = nullptr,
                  const std::function<void(TFlexCelReports &)> &prepare = {})
    {
        return RunReportSheet(dm->dbMain(), files, run, error, prepare);
    }

    // Runs Report 29 for 4 and 5 May, which takes in deliveries 88401 to 88403 and leaves out
    // 88404, accepted on 6 May. An id of 0 sets no limit. The two names are heading text and do
    // not filter: a run for customer 88402 still passes '[all]' and yields that customer's rows
    // alone.
    PyxlSheet Report29(int clientID, int customerID, const QString &client = QStringLiteral("[all]"),
                       const QString &customer = QStringLiteral("[all]"))
    {
        return Run([&](TFlexCelReports &r, TPgQuery &q) {
            return r.ReportVixReport29(q, VixReport29Condition(kDay, kDay.addDays(1), clientID, customerID), client,
                                       customer, kDay, kDay.addDays(1));
        });
    }

    // Held by pointer so that TearDown can drop it before the rows are deleted, and so that a null
    // value shows that SetUp has not got that far.
    std::unique_ptr<TdmMain> dm;
    // The session user as it was before SetUp put in user 88401.
    TUser saved;
    ReportFiles files;
};

// Report 29's data rows of one delivery and SKU.
QList<int> Rows29(const PyxlSheet &s, qint64 delivery, const QString &sku)
{
    QList<int> rows;
    for (int r = 1; r <= s.maxRow; ++r)
        if (s.value(r, 1).toLongLong() == delivery && s.value(r, 5).toString() == sku)
            rows.append(r);
    return rows;
}

TEST_F(VixReports, Report29GroupsCartonsByWeightForTheClientsCustomers)
{
    const PyxlSheet s = Report29(88401, 0, QStringLiteral("Vix client"));
    EXPECT_EQ(s.value(1, 1).toString(), QStringLiteral("Report 29"));
    // The range ends on 5 May, the second date passed by Report29, and dates are written day
    // first.
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("From:")), 2).toString(), QStringLiteral("04/05/2026 to 05/05/2026"));
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("Client:")), 2).toString(), QStringLiteral("Vix client"));
    const int heading = FindRow(s, 1, QStringLiteral("WH_REC"));
    ASSERT_GT(heading, 0);
    EXPECT_EQ(s.value(heading, 14).toString(), QStringLiteral("BOND_DESC"));

    // Two weights of one SKU: two rows, the live and the archived unit of 10.5 kg together.
    const QList<int> shirts = Rows29(s, 88401, QStringLiteral("VXSKU1"));
    ASSERT_EQ(shirts.size(), 2);
    // The order of the two weight rows is not fixed, so the weightless one is found by its gross
    // weight of 0 and the other is taken as the heavy one.
    const int light = s.value(shirts[0], 9).toString() == QStringLiteral("0") ? shirts[0] : shirts[1];
    const int heavy = light == shirts[0] ? shirts[1] : shirts[0];
    // Net weight is gross less 1, as in 10.5 to 9.5 and 7 to 6, but a carton without a weight
    // stays at 0 and does not become -1.
    EXPECT_EQ(s.value(light, 10).toString(), QStringLiteral("0"));
    EXPECT_EQ(s.value(light, 6).toLongLong(), 1);
    EXPECT_EQ(s.value(heavy, 9).toString(), QStringLiteral("10.5"));
    EXPECT_EQ(s.value(heavy, 10).toString(), QStringLiteral("9.5"));
    // Cartons 88401 and 88403 both weigh 10.5 and hold 6 units each: 2 cartons, 6 per carton, 12
    // units in total. Carton 88403 exists in the archive table alone, so a report that read just
    // the live cartons would show 1 and 6 here.
    EXPECT_EQ(s.value(heavy, 6).toLongLong(), 2);
    EXPECT_EQ(s.value(heavy, 7).toLongLong(), 6);
    EXPECT_EQ(s.value(heavy, 8).toLongLong(), 12);
    // The day of acceptance; the delivery had already started on 2 May.
    EXPECT_EQ(s.value(heavy, 2).toString(), QStringLiteral("04/05/2026"));
    EXPECT_EQ(s.value(heavy, 3).toString(), QStringLiteral("VXCONT1"));
    EXPECT_EQ(s.value(heavy, 4).toString(), QStringLiteral("VXP-1"));
    // The stored length is 200, the width 400 and the height 300, so the text does not follow the
    // order of length, width, height.
    EXPECT_EQ(s.value(heavy, 11).toString(), QStringLiteral("( 400 X 300 X 200 )"));
    EXPECT_EQ(s.value(heavy, 12).toString(), QStringLiteral("0.024"));
    EXPECT_EQ(s.value(heavy, 13).toString(), QStringLiteral("Vix shirt"));
    EXPECT_EQ(s.value(heavy, 14).toString(), QStringLiteral("Vix bond one"));

    // Every customer of the client, none of another client's; no carton, no quantity per carton.
    const QList<int> socks = Rows29(s, 88402, QStringLiteral("VXSKU2"));
    ASSERT_EQ(socks.size(), 1);
    EXPECT_EQ(s.value(socks[0], 14).toString(), QStringLiteral("Vix bond two"));
    EXPECT_EQ(s.value(socks[0], 10).toString(), QStringLiteral("6"));
    // Adjustment 88405 received 9 units with no carton. The row must still appear, with 0 cartons,
    // a blank quantity per carton and a total of 9.
    const QList<int> unboxed = Rows29(s, 88403, QStringLiteral("VXSKU2"));
    ASSERT_EQ(unboxed.size(), 1);
    EXPECT_EQ(s.value(unboxed[0], 6).toLongLong(), 0);
    // Accepts either a missing cell or an empty text, but not a 0.
    EXPECT_FALSE(s.value(unboxed[0], 7).isValid() && !s.value(unboxed[0], 7).toString().isEmpty());
    EXPECT_EQ(s.value(unboxed[0], 8).toLongLong(), 9);
    // Customer 88403 belongs to client 88402 and has 4 units in delivery 88403, inside the date
    // range, so it is the client filter that keeps it out.
    EXPECT_TRUE(Rows(s, 14, QStringLiteral("Vix other bond")).isEmpty());

    files.opened.clear();
    const PyxlSheet one = Report29(88401, 88402);
    EXPECT_EQ(Rows(one, 14, QStringLiteral("Vix bond two")).size(), 1);
    EXPECT_TRUE(Rows(one, 14, QStringLiteral("Vix bond one")).isEmpty());
    files.opened.clear();
    // With no client limit the other client's receipt appears, which shows that its absence above
    // was not caused by the dates or by missing data.
    EXPECT_EQ(Rows(Report29(0, 0), 14, QStringLiteral("Vix other bond")).size(), 1);
}

// Checks the columns of a closed PO, then which deliveries the date range lets in. The range is
// applied to the start of the delivery, not to its acceptance.
TEST_F(VixReports, ReceivingAgeingCountsThePOsCartonsOverStartDays)
{
    const PyxlSheet s =
        Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixReceivingAgeing(q, QDate(2026, 5, 2), kDay); });
    EXPECT_EQ(s.value(1, 1).toString(), QStringLiteral("Receiving Ageing"));
    const int row = FindRow(s, 1, QStringLiteral("VXP-1"));
    ASSERT_GT(row, 0);
    // Column 7 is the start day, 2 May, and column 8 the 2 days from there to 4 May. In this data
    // 4 May is both the day of acceptance and the end of the range.
    const QList<QVariant> expected{QStringLiteral("VXP-1"), 3, 2, 1, 1, 3, QStringLiteral("02/05/2026"), 2,
                                   QStringLiteral("VXASN1"), QStringLiteral("VXCONT1")};
    // Cells are compared as text, so a whole number has to read back as '3' and not with decimals.
    // The column number is printed on failure.
    for (int c = 1; c <= 10; ++c)
        EXPECT_EQ(s.value(row, c).toString(), expected[c - 1].toString()) << c;
    // An open PO's delivery is left out; one started late on To is in, the next midnight's not.
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("VXP-2")), 0);
    // VXP-3 has two deliveries, started on 4 May at 23:30 and on 5 May at 00:00. One row proves
    // that the range covers the whole last day and stops exactly at midnight.
    EXPECT_EQ(Rows(s, 1, QStringLiteral("VXP-3")).size(), 1);
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("VXP-3")), 7).toString(), QStringLiteral("04/05/2026"));
}

// Compares the intake lines of a delivery with the cartons received for it and expects a row where
// the two differ. Unlike the receiving ageing report, this one lists an open PO.
TEST_F(VixReports, GRVVarianceListsOnlyDifferingDeliveries)
{
    PyxlSheet s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixGRVVariancePO(q, kDay, kDay); });
    EXPECT_EQ(s.value(1, 1).toString(), QStringLiteral("GRV Variance PO"));
    EXPECT_EQ(FindRow(s, 4, QStringLiteral("VXP-1")), 0); // three expected, three received
    const int row = FindRow(s, 4, QStringLiteral("VXP-2"));
    ASSERT_GT(row, 0);
    EXPECT_EQ(s.value(row, 1).toString(), QStringLiteral("04/05/2026"));
    EXPECT_EQ(s.value(row, 3).toString(), QStringLiteral("04/05/2026"));
    EXPECT_EQ(s.value(row, 5).toString(), QStringLiteral("88402"));
    // Delivery 88402 has two intake lines but received one carton, 88404, so the variance is
    // received less expected: 1 - 2 = -1.
    EXPECT_EQ(s.value(row, 6).toLongLong(), 2);
    EXPECT_EQ(s.value(row, 7).toLongLong(), 1);
    EXPECT_EQ(s.value(row, 8).toLongLong(), -1);

    // Only agreeing deliveries: the headings and no row.
    files.opened.clear();
    // On 5 May delivery 88403 was accepted with one intake line and one received carton; its other
    // receipt has no carton and so does not count. Expected and received agree, and no row
    // follows.
    s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixGRVVariancePO(q, kDay.addDays(1), kDay.addDays(1)); });
    const int heading = FindRow(s, 1, QStringLiteral("From Date"));
    ASSERT_GT(heading, 0);
    // Deliveries that all agree still give a workbook with headings. That differs from a period
    // without deliveries, which ends in 'No data found.' and opens nothing.
    EXPECT_EQ(s.maxRow, heading);
    EXPECT_EQ(s.value(heading, 8).toString(), QStringLiteral("Variance"));
}

// Putaway time runs from the first delivery line of a pallet to its first qualifying move. The
// pallet's cartons come from the stock adjustments that carry its number.
TEST_F(VixReports, PutawayMeasuresBuildToFirstPalletMove)
{
    const PyxlSheet s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixPutaway(q, kDay, kDay); });
    EXPECT_EQ(s.value(1, 1).toString(), QStringLiteral("Putaway"));
    const int moved = FindRow(s, 1, QStringLiteral("VXPAL1"));
    ASSERT_GT(moved, 0);
    EXPECT_EQ(s.value(moved, 2).toString(), QStringLiteral("VXP-1"));
    EXPECT_EQ(s.value(moved, 4).toString(), QStringLiteral("04/05/2026"));
    EXPECT_EQ(s.value(moved, 5).toString(), QStringLiteral("04/05/2026"));
    // VXPAL1 has lines at 09:00 and 09:30, and the earlier one counts. Its cartons are 88401 and
    // 88403. The 09:40 move of 88401 starts in the other area and must be skipped, or the result
    // would be 40; the 11:00 move comes too late and would give 120. The 09:45 move belongs to
    // 88403, which is already archived.
    EXPECT_EQ(s.value(moved, 6).toLongLong(), 45); // 09:00 to the move at 09:45
    // The user of the 09:45 move, 88401. The moves that do not count carry user 0, so the choice
    // of another move would show here as well.
    EXPECT_EQ(s.value(moved, 7).toString(), QStringLiteral("Vee Ix"));
    // Built at 10:00 on To and never moved out by a pallet move.
    const int unmoved = FindRow(s, 1, QStringLiteral("VXPAL2"));
    ASSERT_GT(unmoved, 0);
    // Carton 88402 of this pallet did move at 09:50, but as type 110 instead of 111. The pallet
    // stays listed, with 0 minutes and no user.
    EXPECT_EQ(s.value(unmoved, 6).toLongLong(), 0);
    EXPECT_EQ(s.value(unmoved, 7).toString(), QStringLiteral("n/a"));
    // The next midnight, nothing stacked, an open PO: not listed.
    for (const char *pallet : {"VXPAL3", "VXPAL4", "VXPAL5"})
        EXPECT_EQ(FindRow(s, 1, QLatin1String(pallet)), 0) << pallet;
}

// Each held status has a pair of columns, a carton count and the age in days of its oldest hold.
// The cartons of a PO are gathered into one row even when they stand in different areas.
TEST_F(VixReports, HoldCountsEachStatusOverAreasWithTheLongestAgeing)
{
    const PyxlSheet s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixHold(q, kToday); });
    EXPECT_EQ(s.value(1, 1).toString(), QStringLiteral("Hold Report"));
    EXPECT_EQ(s.value(2, 1).toString(), QStringLiteral("PO"));
    EXPECT_EQ(s.value(2, 13).toString(), QStringLiteral("Date and time order received"));
    ASSERT_EQ(Rows(s, 1, QStringLiteral("VXPO1")).size(), 1);
    const int po1 = FindRow(s, 1, QStringLiteral("VXPO1"));
    EXPECT_EQ(s.value(po1, 2).toLongLong(), 88401);
    // Four stock lines but three cartons: VXHU12 holds two items of this PO and counts once.
    EXPECT_EQ(s.value(po1, 3).toLongLong(), 3);
    EXPECT_EQ(s.value(po1, 6).toLongLong(), 2); // loss hold in two areas
    EXPECT_EQ(s.value(po1, 7).toLongLong(), 9); // since 1 May
    EXPECT_EQ(s.value(po1, 12).toString(), QStringLiteral("Vix area one"));
    // The moment delivery 88401 was accepted; column 2 of the same row shows that delivery's id.
    EXPECT_EQ(s.value(po1, 13).toString(), QStringLiteral("04/05/2026 10:00:00"));
    // A status without held cartons leaves its cells empty and does not write 0.
    for (int c : {4, 5, 8, 9, 10, 11})
        EXPECT_FALSE(s.value(po1, c).isValid()) << c;

    const int po3 = FindRow(s, 1, QStringLiteral("VXPO3"));
    ASSERT_GT(po3, 0);
    // Cartons VXHU1 and VXHU2 both count as stock, but just the second has one of the statuses
    // with its own columns, so column 4 shows 1.
    EXPECT_EQ(s.value(po3, 3).toLongLong(), 2);
    EXPECT_EQ(s.value(po3, 4).toLongLong(), 1);
    // Held since 7 May at noon, which makes 3 calendar days to 10 May.
    EXPECT_EQ(s.value(po3, 5).toLongLong(), 3);
    for (int c = 6; c <= 11; ++c)
        EXPECT_FALSE(s.value(po3, c).isValid()) << c;

    // Stock without a PO value has a row of its own.
    const int none = FindRow(s, 12, QStringLiteral("Vix area one"), po1 == 3 ? 4 : 3);
    ASSERT_GT(none, 0);
    EXPECT_FALSE(s.value(none, 1).isValid() && !s.value(none, 1).toString().isEmpty());
    EXPECT_EQ(s.value(none, 10).toLongLong(), 1);
    // The line is held since 9 May, one day before kToday.
    EXPECT_EQ(s.value(none, 11).toLongLong(), 1);
}

// Runs both layouts of the stock status report: per PO and customer, then per PO and SKU. Neither
// takes a date or a client, so the sheets can hold other stock too and the rows are looked up by
// the fixture's PO values.
TEST_F(VixReports, StockStatusCountsCartonsPerItemAndPerPO)
{
    PyxlSheet s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixStockStatusPO(q); });
    EXPECT_EQ(s.value(1, 1).toString(), QStringLiteral("Stock status report PO"));
    EXPECT_EQ(s.value(2, 13).toString(), QStringLiteral("Duty Status"));
    // VXPO1 per customer: shirts in VXHU10 (loss) and VXHU12, socks in VXHU11 (loss) and
    // VXHU12: the shared carton counts for each item.
    QList<int> po1 = Rows(s, 1, QStringLiteral("VXPO1"));
    // One PO value, but its shirts belong to customer 88401 and its socks to 88402, hence two
    // rows.
    ASSERT_EQ(po1.size(), 2);
    // The two rows are added up, so the checks do not depend on which customer comes first.
    qint64 soh = 0, available = 0, loss = 0, wip = 0;
    for (int r : po1) {
        soh += s.value(r, 2).toLongLong();
        available += s.value(r, 3).toLongLong();
        loss += s.value(r, 6).toLongLong();
        wip += s.value(r, 9).toLongLong();
    }
    // Three cartons give 4 because VXHU12 counts once for shirts and once for socks. The same
    // carton supplies the 2 available, and VXHU10 and VXHU11 the 2 lost.
    EXPECT_EQ(soh, 4);
    EXPECT_EQ(available, 2);
    EXPECT_EQ(loss, 2);
    EXPECT_EQ(wip, 2);

    files.opened.clear();
    s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixStockStatusPOSKU(q); });
    EXPECT_EQ(s.value(1, 1).toString(), QStringLiteral("Stock status report PO-SKU"));
    const int all = FindRow(s, 1, QStringLiteral("VXPO2"));
    ASSERT_GT(all, 0);
    EXPECT_EQ(s.value(all, 2).toString(), QStringLiteral("Vix shirt"));
    EXPECT_EQ(s.value(all, 3).toString(), QStringLiteral("VXSKU1"));
    // Cartons, not units: VXHU15 and VXHU16 hold 2 units each, and a count of units would show 4.
    EXPECT_EQ(s.value(all, 4).toLongLong(), 2);  // SOH
    EXPECT_EQ(s.value(all, 5).toLongLong(), 2);  // Available
    EXPECT_EQ(s.value(all, 11).toLongLong(), 0); // WIP
    // Adjustment 88406 received carton 88405 for this item.
    EXPECT_EQ(s.value(all, 13).toLongLong(), 1); // received
    // Comes from the adjustment with reason 300 on carton 88415. The despatch table has no row for
    // this PO.
    EXPECT_EQ(s.value(all, 14).toLongLong(), 1); // despatched
    EXPECT_EQ(s.value(all, 15).toString(), QStringLiteral("Vix other bond"));
    const int held = FindRow(s, 1, QStringLiteral("VXPO3"));
    ASSERT_GT(held, 0);
    EXPECT_EQ(s.value(held, 4).toLongLong(), 2);  // the QC line's carton too
    EXPECT_EQ(s.value(held, 6).toLongLong(), 0);  // QC (1063) is below the unavailable band
    EXPECT_EQ(s.value(held, 7).toLongLong(), 1);  // quarantine
    EXPECT_EQ(s.value(held, 11).toLongLong(), 1); // WIP
    // The single intake line of this item, 88406, in delivery 88403.
    EXPECT_EQ(s.value(held, 12).toLongLong(), 1); // expected
}

// Covers an order that is still open, an order number that matches nothing, and a closed order
// whose two SKUs differ in opposite directions.
TEST_F(VixReports, ShipmentVarianceOfAClosedOrder)
{
    QString error;
    EXPECT_EQ(Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixShipmentVariance(q, QStringLiteral("VXSO2")); },
                  &error)
                  .maxRow,
              0);
    // VXSO2 exists and has a pack slip, but it is not closed, so the report treats it as having no
    // data.
    EXPECT_EQ(error, QStringLiteral("No data found."));
    // The order number is a value, never SQL.
    Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixShipmentVariance(q, QStringLiteral("x' or '1'='1")); },
        &error);
    EXPECT_EQ(error, QStringLiteral("No data found."));
    EXPECT_TRUE(files.opened.isEmpty());

    const PyxlSheet s =
        Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixShipmentVariance(q, QStringLiteral("VXSO1")); });
    EXPECT_EQ(s.value(1, 1).toString(), QStringLiteral("Shipment Report"));
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("Shipment:")), 2).toString(), QStringLiteral("VXSO1"));
    const int shirts = FindRow(s, 3, QStringLiteral("VXSKU1"));
    const int socks = FindRow(s, 3, QStringLiteral("VXSKU2"));
    ASSERT_GT(shirts, 0);
    ASSERT_GT(socks, 0);
    EXPECT_EQ(s.value(shirts, 1).toString(), QStringLiteral("VXPO1"));
    EXPECT_EQ(s.value(shirts, 4).toLongLong(), 3);
    // Three despatch rows of one unit belong to this order line, but two of them name carton
    // 88420. The report counts each carton once, so shipped is 2; adding up the quantities would
    // give 3 and hide the variance.
    EXPECT_EQ(s.value(shirts, 5).toLongLong(), 2);
    EXPECT_EQ(s.value(shirts, 6).toLongLong(), 1);  // requested, not shipped
    EXPECT_EQ(s.value(socks, 6).toLongLong(), -1); // more shipped than requested
    const int total = FindRow(s, 1, QStringLiteral("Total"));
    ASSERT_GT(total, 0);
    // 3 + 1 requested and 2 + 2 shipped. The variances of 1 and -1 cancel out, so a total of 0
    // does not mean that the lines agree.
    EXPECT_EQ(s.value(total, 4).toLongLong(), 4);
    EXPECT_EQ(s.value(total, 5).toLongLong(), 4);
    EXPECT_EQ(s.value(total, 6).toLongLong(), 0);
}

// First stops each report after its first row and checks that what was written is still delivered,
// then runs the date reports over a period without data.
TEST_F(VixReports, StopEndsEveryReportWithTheRowsWrittenAndNothingFoundEndsTheDateReports)
{
    using TPeriodRun = std::function<bool(TFlexCelReports &, TPgQuery &, const QDate &, const QDate &)>;
    const TPeriodRun report29 = [](TFlexCelReports &r, TPgQuery &q, const QDate &from, const QDate &to) {
        return r.ReportVixReport29(q, VixReport29Condition(from, to, 0, 0), {}, {}, from, to);
    };
    // The date reports with the first heading of each. The cases below pick entries 1 to 3 by
    // index, so the order of this table matters.
    const struct
    {
        const char *heading;
        TPeriodRun run;
    } periods[] = {
        {"WH_REC", report29},
        {"PO", [](TFlexCelReports &r, TPgQuery &q, const QDate &f, const QDate &t) { return r.ReportVixReceivingAgeing(q, f, t); }},
        {"From Date", [](TFlexCelReports &r, TPgQuery &q, const QDate &f, const QDate &t) { return r.ReportVixGRVVariancePO(q, f, t); }},
        {"Pallet number", [](TFlexCelReports &r, TPgQuery &q, const QDate &f, const QDate &t) { return r.ReportVixPutaway(q, f, t); }},
    };
    // The eight runs to be stopped. For receiving ageing the range holds both VXP-1 and VXP-3, so
    // a stop that had no effect would leave a second row and fail the row count.
    const struct
    {
        const char *heading;
        std::function<bool(TFlexCelReports &, TPgQuery &)> run;
        int extraRows; // the totals row
    } cases[] = {
        {"WH_REC", [&](TFlexCelReports &r, TPgQuery &q) { return report29(r, q, QDate(2026, 5, 2), kDay.addDays(2)); }, 0},
        {"PO", [&](TFlexCelReports &r, TPgQuery &q) { return periods[1].run(r, q, QDate(2026, 5, 2), kDay); }, 0},
        {"From Date", [&](TFlexCelReports &r, TPgQuery &q) { return periods[2].run(r, q, kDay, kDay.addDays(2)); }, 0},
        {"Pallet number", [&](TFlexCelReports &r, TPgQuery &q) { return periods[3].run(r, q, kDay, kDay); }, 0},
        {"PO", [](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixHold(q, kToday); }, 0},
        {"PO", [](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixStockStatusPOSKU(q); }, 0},
        {"PO", [](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixStockStatusPO(q); }, 0},
        {"PO", [](TFlexCelReports &r, TPgQuery &q) { return r.ReportVixShipmentVariance(q, QStringLiteral("VXSO1")); }, 1},
    };
    int n = 0;
    for (const auto &c : cases) {
        ++n;
        QString error;
        const PyxlSheet s = Run(c.run, &error, [](TFlexCelReports &r) {
            // Stop once a row is written.
            r.OnStepProgress = [&r](const QString &) { r.SetCancel(r.TotalRows > 0); };
        });
        const int heading = FindRow(s, 1, QLatin1String(c.heading));
        ASSERT_GT(heading, 0) << n << ": " << error.toStdString();
        // One data row below the heading, plus the totals row of the shipment report, which is
        // written even after a stop.
        EXPECT_EQ(s.maxRow, heading + 1 + c.extraRows) << n;
        // The totals must cover the rows written and no more, so with a single row they equal it.
        // The loop does not run for reports without a totals row.
        for (int col = 4; col <= 6 && c.extraRows; ++col)
            EXPECT_EQ(s.value(heading + 2, col).toLongLong(), s.value(heading + 1, col).toLongLong()) << col;
    }
    // A day long before the fixture's deliveries, so the four date reports have nothing to list
    // and must open no workbook.
    const QDate empty(2001, 1, 1);
    for (const auto &p : periods) {
        QString error;
        files.opened.clear();
        EXPECT_EQ(Run([&](TFlexCelReports &r, TPgQuery &q) { return p.run(r, q, empty, empty); }, &error).maxRow, 0)
            << p.heading;
        EXPECT_EQ(error, QStringLiteral("No data found.")) << p.heading;
        EXPECT_TRUE(files.opened.isEmpty()) << p.heading;
    }
}

// Chooses the item of a look-up combo by its text, as a user does.
void Choose(TJHComboBox *box, const QString &text)
{
    const int at = box->findText(text);
    ASSERT_GE(at, 0) << text.toStdString();
    box->setCurrentIndex(at);
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so it is sent
    // by hand for slots that listen to it.
    emit box->activated(at);
}

// Follows the screen through its opening state, the date presets, the customer list that depends
// on the client, a refused date range and a full run.
TEST_F(VixReports, Report29ScreenOpensOnAllAndRunsForTheChosenClient)
{
    ScopedScriptedMessages messages;
    TfrmRepVixReport29 screen;
    screen.show();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Report 29"));
    EXPECT_EQ(screen.cmbDateSelection()->currentText(), QStringLiteral("[all]"));
    EXPECT_EQ(screen.dtpFrom()->date(), QDate(2020, 4, 1));
    EXPECT_EQ(screen.dtpTo()->date(), today);
    // The label may group digits with separators. The ending ' days', five characters long, is cut
    // off and all that is not a digit removed before the numbers are compared.
    QString days = screen.lblDuration()->text();
    ASSERT_TRUE(days.endsWith(QLatin1String(" days"))) << days.toStdString();
    days.chop(5);
    days.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // Both end days count, hence the 1 added; a range of today alone reads '1 days'.
    EXPECT_EQ(days.toLongLong(), QDate(2020, 4, 1).daysTo(today) + 1);
    screen.cmbDateSelection()->setCurrentIndex(1);
    EXPECT_EQ(screen.cmbDateSelection()->currentText(), QStringLiteral("Today only"));
    EXPECT_EQ(screen.dtpFrom()->date(), today);
    EXPECT_EQ(screen.lblDuration()->text(), QStringLiteral("1 days"));
    screen.cmbDateSelection()->setCurrentIndex(3);
    // This preset covers seven days, today and the six before it.
    EXPECT_EQ(screen.dtpFrom()->date(), today.addDays(-6));

    // "[all]" clients: only "[all]" customers; the user's client: its customers.
    EXPECT_EQ(screen.cmbClients()->currentText(), QStringLiteral("[all]"));
    // The list holds the session user's clients, and user 88401 is linked to client 88401 alone.
    EXPECT_EQ(screen.cmbClients()->findText(QStringLiteral("Vix other client")), -1);
    EXPECT_EQ(screen.cmbCustomer()->count(), 1);
    Choose(screen.cmbClients(), QStringLiteral("Vix client"));
    EXPECT_EQ(screen.cmbCustomer()->currentText(), QStringLiteral("[all]"));
    EXPECT_GE(screen.cmbCustomer()->findText(QStringLiteral("Vix bond two")), 0);
    EXPECT_EQ(screen.cmbCustomer()->findText(QStringLiteral("Vix other bond")), -1);

    // A start two days after the end must bring the message and open no workbook.
    screen.dtpFrom()->setDate(kDay.addDays(2));
    screen.dtpTo()->setDate(kDay);
    screen.btnGenerate()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Start date must be before end date."));
    EXPECT_TRUE(files.opened.isEmpty());

    screen.dtpFrom()->setDate(kDay);
    screen.dtpTo()->setDate(kDay.addDays(1));
    Choose(screen.cmbCustomer(), QStringLiteral("Vix bond one"));
    screen.btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    const PyxlSheet s = PyxlBook(files.lastPath()).sheet(1);
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("Customer:")), 2).toString(), QStringLiteral("Vix bond one"));
    // Two weight rows of shirts from delivery 88401 and the socks received without a carton in
    // 88403.
    EXPECT_EQ(Rows(s, 14, QStringLiteral("Vix bond one")).size(), 3);
    EXPECT_TRUE(Rows(s, 14, QStringLiteral("Vix bond two")).isEmpty());
    // After a run the buttons must be back in their idle state. The screen is being shown, so the
    // last check is about the Stop button itself and not about a hidden parent.
    EXPECT_TRUE(screen.btnGenerate()->isEnabled());
    EXPECT_TRUE(screen.btnCancel()->isEnabled());
    EXPECT_FALSE(screen.btnStop()->isVisible());
}

// Runs four of the screens in turn. files keeps its entries throughout, so the expected count
// grows by one with each successful report, and a refused run must not add to it.
TEST_F(VixReports, ScreensCheckTheirChoicesAndRunTheirReports)
{
    ScopedScriptedMessages messages;
    TfrmRepVixShipment shipment;
    shipment.show();
    // An order number made up of blanks counts as missing. The run with ' VXSO1 ' further down
    // shows that blanks around a number are ignored too.
    shipment.edtOrderNo()->setText(QStringLiteral("  "));
    shipment.btnGenerate()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter an Order No"));
    shipment.edtOrderNo()->setText(QStringLiteral("VXSO2"));
    shipment.btnGenerate()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("No data found."));
    EXPECT_TRUE(files.opened.isEmpty());
    shipment.edtOrderNo()->setText(QStringLiteral(" VXSO1 "));
    shipment.btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    EXPECT_EQ(PyxlBook(files.lastPath()).sheet(1).value(1, 1).toString(), QStringLiteral("Shipment Report"));

    TfrmRepVixStockStatus status;
    status.show();
    EXPECT_TRUE(status.radPOSKU()->isChecked());
    // The screen opens on the PO-SKU layout, so the title checked below proves that the chosen
    // button decides which report runs.
    status.radPO()->setChecked(true);
    status.btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 2) << messages->last().toStdString();
    EXPECT_EQ(PyxlBook(files.lastPath()).sheet(1).value(1, 1).toString(), QStringLiteral("Stock status report PO"));

    TfrmRepVixHold hold;
    hold.show();
    hold.btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 3) << messages->last().toStdString();
    EXPECT_EQ(PyxlBook(files.lastPath()).sheet(1).value(1, 1).toString(), QStringLiteral("Hold Report"));

    TfrmRepVixGRVPOVariance grv;
    grv.show();
    grv.dtpFrom()->setDate(kDay);
    // The same day in both fields is a valid range; a start equal to the end is not refused.
    grv.dtpTo()->setDate(kDay);
    grv.btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 4) << messages->last().toStdString();
    const PyxlSheet s = PyxlBook(files.lastPath()).sheet(1);
    EXPECT_EQ(s.value(1, 1).toString(), QStringLiteral("GRV Variance PO"));
    EXPECT_GT(FindRow(s, 4, QStringLiteral("VXP-2")), 0);
}

// Checks that the submenu follows its setting, then that the registry creates the right screen for
// each of its entries.
TEST_F(VixReports, SubmenuShowsWhileTheSettingIsOnAndOpensTheSevenScreens)
{
    ScopedScriptedMessages messages;
    // Declared before the window, which is constructed with it, so that it is also destroyed after
    // the window.
    TScreenRegistry screens;
    RegisterReportsScreens(screens);
    TfrmMDIMain window(screens);
    SetupMainWindow(window, *dm);
    // '1' and 'TRUE' switch the submenu on, '0' and an empty value switch it off. Alternating the
    // two results shows that the setting is read anew each time.
    for (const char *value : {"1", "0", "TRUE", ""}) {
        testdb::exec(std::string("delete from systemkeys where key_name = 'EnableVIXReports';"
                                 "insert into systemkeys (key_name, key_type, key_value) values "
                                 "('EnableVIXReports', 'General', '")
                     + value + "')");
        // Stands in for opening the Reports menu. The visibility is refreshed on this signal, so
        // without it the new value would have no effect on the items.
        emit window.subMenu(QStringLiteral("mnuReports"))->aboutToShow();
        const bool on = std::string(value) == "1" || std::string(value) == "TRUE";
        EXPECT_EQ(window.menuItem(QStringLiteral("mnuVIXReports"))->isVisible(), on) << value;
        EXPECT_EQ(window.menuItem(QStringLiteral("NVIXSep"))->isVisible(), on) << value;
    }
    const struct
    {
        const char *item, *screen, *caption;
    } items[] = {
        {"mnuRepVIXReport29", "TfrmRepVixReport29", "Report 29"},
        {"mnuRepReceivingAgeing", "TfrmRepVixRecevingAgeing", "Receiving Ageing"},
        {"mnuRepHOLDReport", "TfrmRepVixHold", "HOLD Report"},
        {"mnuRepStockStatusReport", "TfrmRepVixStockStatus", "Stock status report"},
        {"mnuRepGRVVariancePOReport", "TfrmRepVixGRVPOVariance", "GRV Variance PO"},
        {"mnuRepVIXShipmentReport", "TfrmRepVixShipment", "Shipment report"},
        {"mnuRepPutawayReport", "TfrmRepVixPutawayReport", "Putaway Report"},
    };
    for (const auto &i : items) {
        // Checks that the item exists, not that it is visible: the last value in the loop above
        // has switched the submenu off.
        EXPECT_NE(window.menuItem(QLatin1String(i.item)), nullptr) << i.item;
        // The screen has the window as its Qt parent but is owned by this pointer. It is deleted
        // at the end of each pass, before the window, and so is not deleted twice.
        std::unique_ptr<QWidget> screen(screens.create(QLatin1String(i.screen), &window));
        ASSERT_NE(qobject_cast<TfrmRepVix *>(screen.get()), nullptr) << i.screen;
        EXPECT_EQ(screen->windowTitle(), QLatin1String(i.caption));
        // Compares the class Qt reports for the object with the name it was registered under,
        // spelling included, so two screens registered under each other's names would be noticed.
        EXPECT_EQ(QLatin1String(screen->metaObject()->className()), QLatin1String(i.screen));
    }
}

} // namespace vix_report_tests
