/*
 * Checks the order allocation history screen, where a search fills a list of orders, the
 * allocation history below it and, when a box is ticked, the assignments of the order. SetUp
 * writes three orders whose due dates and history dates disagree on purpose, so each kind of date
 * search gives a different list. Tests drive the screen through Search and read its queries
 * through Column, which puts the current row back because the lower lists depend on it. Connection
 * and scripted messages must be in place before a screen is built.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "reports/enquiries/ufrmOrderAllocationHistory.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testday.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>

namespace allocation_history_tests {

// Gives yyyy-MM-dd for use inside timestamp literals, with the time appended by the caller.
std::string Today()
{
    return QDate::currentDate().toString(Qt::ISODate).toStdString();
}

// Order 97201 is due today with history today (a skipped location) and forty days ago;
// 97202 is due today without history; 97203 was due last year with history today.
// Jobs of 97201: a scanner job, one without method or user, one of another method whose
// HU line is gone and whose unit was archived.
class AllocationHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string today = Today();
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname, statusid) values "
            "(97201, 'AH01', 'Alma', 'Hist', 1001), (97202, 'AH02', 'Ben', 'Picker', 1001);"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (97201, 'AHB', 'AH building');"
            "insert into areas (areaid, areano, areadesc, buildingid) values (97201, 'AHA', 'AH area', 97201);"
            "insert into bins (binid, binno, areaid, statusid) values (97201, 'AHBIN1', 97201, 1700), "
            "(97202, 'AHBIN2', 97201, 1700);"
            "insert into departments (departmentno, departmentdesc) values ('AHD', 'AH department');"
            "insert into productmaster (productid, departmentno, typeno, styleno, styledesc, colourdesc, sizedesc, "
            "skuno) values (97201, 'AHD', 'AHT', 'AHS', 'AH style', 'Red', 'Small', 'AHSKU');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (97201, 'AHC', 'AH', 'AH client');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(97201, 97201, 'AHCU', 'AH customer');"
            "insert into items (itemid, productid, customerid) values (97201, 97201, 97201);"
            "insert into orderheader (orderid, orderno, duedate, destno, note1) values "
            "(97201, 'AH-O1', '" + today + " 12:00', 'D1', 'ran'), (97202, 'AH-O2', '" + today + " 13:00', 'D2', null), "
            "(97203, 'AH-O3', now() - interval '1 year', 'D3', null);"
            "insert into orderline (orderlineid, orderid, productid, customerid, qtyordered, itematt1enabled, itematt1) values "
            "(97201, 97201, 97201, 97201, 5, 1, 'A1'), (97203, 97203, 97201, 97201, 2, 0, null);"
            "insert into allocationhistory (tranid, trandate, orderid, orderlineid, buildingid, areaid, binid, huno, "
            "lastmessage, qtynw, unitqty) values "
            "(97201, '" + today + " 09:00', 97201, 97201, 97201, 97201, 97201, 'AHHU1', 'Bin on hold', 5, 0), "
            "(97202, now() - interval '40 days', 97201, 97201, null, null, null, null, null, 5, 5), "
            "(97203, '" + today + " 10:00', 97203, 97203, null, null, null, null, null, 2, 2);"
            "insert into huheader (huid, huno, hutypeid, binid) values (97201, 'AHHU1', 1, 97201);"
            "insert into huline (hulineid, huid, itemid, unitqty) values (97201, 97201, 97201, 5);"
            "insert into huarchive (huid, huno, hutypeid, binid) values (97202, 'AHHU2', 1, 97202);"
            "insert into hulinejobhistory (hulinejobhistoryid, hulineid, huid, orderid, trandate, tranuid, jobuid, "
            "jobpriority, jobmethod) values "
            "(97201, 97201, 97201, 97201, now(), 97201, 97202, 3, 'HHT'), "
            "(97202, 97201, 97201, 97201, now(), 97201, null, 2, null), "
            "(97203, 97299, 97202, 97201, now(), 97202, 97201, 1, 'PTL');");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        messages = ScriptedMessages::install();
    }

    void TearDown() override
    {
        // Taken down in the reverse of SetUp: messages, connection, then rows, with the referring
        // rows ahead of the rows they name.
        messages.reset();
        dm.reset();
        testdb::exec("delete from hulinejobhistory where hulinejobhistoryid between 97201 and 97203;"
                     "delete from huarchive where huid = 97202; delete from huline where hulineid = 97201;"
                     "delete from huheader where huid = 97201;"
                     "delete from allocationhistory where tranid between 97201 and 97203;"
                     "delete from orderline where orderlineid in (97201, 97203);"
                     "delete from orderheader where orderid between 97201 and 97203;"
                     "delete from items where itemid = 97201; delete from productmaster where productid = 97201;"
                     "delete from departments where departmentno = 'AHD';"
                     "delete from customers where customerid = 97201; delete from clients where clientid = 97201;"
                     "delete from bins where binid in (97201, 97202); delete from areas where areaid = 97201;"
                     "delete from buildings where buildingid = 97201;"
                     "delete from sysusers where uid in (97201, 97202);");
    }

    // Reads one field of all rows without disturbing the screen. A closed query gives an empty
    // list, the same answer as an open query without rows, so a test that must tell them apart
    // checks Active itself. Moving the history row makes the screen read assignments again, which
    // is why controls are held off during the walk and the row number is put back before they
    // return.
    static QStringList Column(TPgQuery &query, const char *field)
    {
        QStringList values;
        if (!query.Active())
            return values;
        query.DisableControls();
        const int recNo = query.RecNo();
        for (query.First(); !query.Eof(); query.Next())
            values.append(query.FieldByName(field).AsString());
        query.SetRecNo(recNo);
        query.EnableControls();
        return values;
    }

    // Our orders of the list; the period may hold others of the demo.
    static QStringList Orders(TPgQuery &query)
    {
        QStringList ours;
        for (const QString &no : Column(query, "ORDERNO"))
            if (no.startsWith(QLatin1String("AH-")))
                ours.append(no);
        // Sorted here, so callers compare which orders are listed and not the order the screen
        // gives them.
        ours.sort();
        return ours;
    }

    // Sets all criteria anew on each call; leaving out orderNo clears the number of an earlier
    // search. Change has to come after the index and before the click, so that the period is
    // settled when the search runs. Date type 0 goes by due date and 2 by allocation date; range 1
    // is today.
    void Search(TfrmOrderAllocationHistory &screen, int dateType, int range, const QString &orderNo = {})
    {
        screen.cmbDateType()->setCurrentIndex(dateType);
        screen.cmbDateRange()->setCurrentIndex(range);
        screen.cmbDateRange()->Change();
        screen.edtOrderNo()->setText(orderNo);
        screen.btnSearch()->click();
    }

    std::unique_ptr<TdmMain> dm;
    std::shared_ptr<ScriptedMessages> messages;
};

TEST_F(AllocationHistory, AllocationDateListsOnlyOrdersAndRowsOfThePeriod)
{
    const TTestDay day;
    TfrmOrderAllocationHistory screen;
    screen.show();
    EXPECT_EQ(screen.cmbDateType()->currentText(), QStringLiteral("Due date"));
    EXPECT_TRUE(day.Is(screen.dtpStartDate()->date()));
    // isVisibleTo asks whether the box would show along with the screen, so the answer reflects
    // the box's own hidden state.
    EXPECT_FALSE(screen.gbAssignments()->isVisibleTo(&screen));

    Search(screen, 2, 1);
    // AH-O3 was due a year ago but has history today, so it is in; AH-O2 is due today but has no
    // history, so it is out.
    EXPECT_EQ(Orders(*screen.dtOrders()), (QStringList{"AH-O1", "AH-O3"}));
    Search(screen, 2, 1, QStringLiteral("AH-O1"));
    EXPECT_EQ(Column(*screen.dtOrders(), "ORDERNO"), QStringList{"AH-O1"});
    // The period also cuts the history itself: row 97202 of the same order is forty days old and
    // must not show. The next checks follow this one row to its bin, product and customer.
    EXPECT_EQ(Column(*screen.dtOrderAllocation(), "TRANID"), QStringList{"97201"});
    EXPECT_EQ(Column(*screen.dtOrderAllocation(), "LASTMESSAGE"), QStringList{"Bin on hold"});
    EXPECT_EQ(Column(*screen.dtOrderAllocation(), "BINNO"), QStringList{"AHBIN1"});
    EXPECT_EQ(Column(*screen.dtOrderAllocation(), "STYLENO"), QStringList{"AHS"});
    EXPECT_EQ(Column(*screen.dtOrderAllocation(), "CUSTOMERNO"), QStringList{"AHCU"});
    EXPECT_TRUE(screen.btnSearch()->isEnabled());

    // Another date type shows the order's whole history.
    Search(screen, 0, 1, QStringLiteral("AH-O1"));
    EXPECT_EQ(Column(*screen.dtOrderAllocation(), "TRANID"), (QStringList{"97201", "97202"}));
    Search(screen, 0, 1);
    // The opposite of the first search: the due date alone counts, so AH-O2 appears without any
    // history and AH-O3 drops out despite having some today.
    EXPECT_EQ(Orders(*screen.dtOrders()), (QStringList{"AH-O1", "AH-O2"}));
}

TEST_F(AllocationHistory, AnEmptyListLeavesTheLowerGridsAsTheyWere)
{
    TfrmOrderAllocationHistory screen;
    screen.show();
    // Ticked before the search, so that the search fills both lower lists.
    screen.chkShowAssignmentHistory()->click();
    Search(screen, 0, 1, QStringLiteral("AH-O1"));
    // These are assertions that stop the test, because the same counts after the empty search mean
    // something only if the lists were filled before it.
    ASSERT_EQ(Column(*screen.dtOrderAllocation(), "TRANID").size(), 2);
    ASSERT_EQ(Column(*screen.dtResults(), "HULINEJOBHISTORYID").size(), 3);
    // No order matches, so there is no row to read details for. The two history rows and three
    // jobs of AH-O1 stay, and code that reads the lower lists must not take them for the current
    // search.
    Search(screen, 0, 1, QStringLiteral("AH-NONE"));
    EXPECT_TRUE(screen.dtOrders()->IsEmpty());
    EXPECT_EQ(Column(*screen.dtOrderAllocation(), "TRANID").size(), 2);
    EXPECT_EQ(Column(*screen.dtResults(), "HULINEJOBHISTORYID").size(), 3);
}

TEST_F(AllocationHistory, AssignmentsShowMethodUserAndTheUnitsLocation)
{
    TfrmOrderAllocationHistory screen;
    screen.show();
    Search(screen, 0, 1, QStringLiteral("AH-O1"));
    // Not read while the box is clear.
    EXPECT_FALSE(screen.dtResults()->Active());
    // Ticking the box reads the jobs of the current order at once; no second search is made.
    screen.chkShowAssignmentHistory()->click();
    EXPECT_TRUE(screen.gbAssignments()->isVisibleTo(&screen));
    TPgQuery &jobs = *screen.dtResults();
    EXPECT_EQ(Column(jobs, "HULINEJOBHISTORYID"), (QStringList{"97201", "97202", "97203"}));
    // HHT becomes Scanner, while both a null method and PTL become Zarn.
    EXPECT_EQ(Column(jobs, "METHOD"), (QStringList{"Scanner", "Zarn", "Zarn"}));
    // The job's user comes from jobuid, and a null one reads [Unassigned]; the user of the
    // transaction comes from tranuid, which is set in all three jobs. Jobs 1 and 3 have the two
    // users swapped, so mixing up the fields would fail.
    EXPECT_EQ(Column(jobs, "JOBUSER"), (QStringList{"Ben Picker", "[Unassigned]", "Alma Hist"}));
    EXPECT_EQ(Column(jobs, "TRANUSER"), (QStringList{"Alma Hist", "Alma Hist", "Ben Picker"}));
    // The third job's line is gone: its archived unit gives the place.
    EXPECT_EQ(Column(jobs, "HUNO"), (QStringList{"AHHU1", "AHHU1", "AHHU2"}));
    EXPECT_EQ(Column(jobs, "BINNO"), (QStringList{"AHBIN1", "AHBIN1", "AHBIN2"}));
    EXPECT_EQ(Column(jobs, "BUILDINGNO"), (QStringList{"AHB", "AHB", "AHB"}));

    // Moving in the history grid reads the same order's assignments again.
    testdb::exec("delete from hulinejobhistory where hulinejobhistoryid = 97203");
    // The job was deleted behind the screen's back, so two rows can only come from a new read.
    // Last moves the row only because the due date search listed both history rows of the order;
    // with a single row there would be no move to react to.
    screen.dtOrderAllocation()->Last();
    EXPECT_EQ(Column(jobs, "HULINEJOBHISTORYID"), (QStringList{"97201", "97202"}));
}

} // namespace allocation_history_tests
