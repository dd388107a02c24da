/*
 * Tests the assignment of users and priorities to picking lines, on the screen, in
 * TCOrderAssignment and in the job history list. The fixture writes HU lines that differ in
 * status, user, job method and client. A test selects a record in the order or detail list, picks
 * a user or priority beside it and calls the button's handler. The outcome is read back from
 * huline and, through History, from the entries in hulinejobhistory.
 */
#include <gtest/gtest.h>

#include "despatch/ufrmOrderAssignment.h"
#include "despatchfixture.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

namespace {

// Order 97501 has lines 97501 (allocated, set by the desktop for user 97502), 97502
// (picking, taken by a scanner for user 97502) and 97505 (allocated, unassigned);
// order 97502 of client two has line 97503; line 97504 has no order line; order 97503
// belongs to the foreign client.
class OrderAssignment : public DespatchFixture
{
protected:
    void SetUp() override
    {
        DespatchFixture::SetUp();
        Clean();
        testdb::exec(
            "insert into orderheader (orderid, orderno, statusid, clientid) values (97501, 'DBO1', 1410, 97501), "
            "(97502, 'DBO2', 1410, 97502), (97503, 'DBO3', 1410, 97503);"
            "insert into orderline (orderlineid, orderid, customerid, productid, qtyordered) values "
            "(97501, 97501, 97501, 97501, 10), (97502, 97501, 97501, 97501, 2), (97503, 97502, 97502, 97501, 4), "
            "(97504, 97503, 97503, 97501, 1);"
            "insert into huheader (huid, huno, hutypeid, binid, statusid) values (97501, 'DBHU1', 1, 97501, 1053), "
            "(97502, 'DBHU2', 1, 97502, 1053);"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid, orderlineid, jobuid, jobmethod, "
            "jobmodifyuid) values (97501, 97501, 97501, 6, 1100, 97501, 97502, 'ZRN', 97503), "
            "(97502, 97502, 97501, 4, 1110, 97501, 97502, 'HHT', 97503), "
            "(97505, 97502, 97501, 2, 1100, 97502, null, null, null), "
            "(97503, 97502, 97502, 4, 1105, 97503, null, null, null), "
            "(97504, 97502, 97501, 9, 1070, null, null, null, null), "
            "(97506, 97502, 97503, 1, 1100, 97504, null, null, null);"
            "delete from hulinejobhistory where hulineid between 97501 and 97509");
    }

    void TearDown() override
    {
        Clean();
        DespatchFixture::TearDown();
    }

    static void Clean()
    {
        testdb::exec("delete from hulinejobhistory where hulineid between 97501 and 97509;"
                     "delete from huline where hulineid between 97501 and 97509;"
                     "delete from huheader where huid in (97501, 97502);"
                     "delete from orderline where orderlineid between 97501 and 97509;"
                     "delete from orderheader where orderid between 97501 and 97509");
    }

    // A line's history in the order written, one entry as user, priority, method and the user who
    // made the change, with a dash for a null user or priority. 97502/-/ZRN/97501 means user
    // 97502, no priority, method ZRN, changed by 97501. Without entries string_agg gives null,
    // which is turned into an empty string.
    static std::string History(int line)
    {
        return testdb::scalar("select coalesce(string_agg(concat_ws('/', coalesce(jobuid::text, '-'), coalesce(jobpriority::text, '-'), "
                              "jobmethod, tranuid), ',' order by hulinejobhistoryid), '') from hulinejobhistory "
                              "where hulineid = " + std::to_string(line));
    }

    // Returns the record number of the first row whose field equals the key, or 0 if there is
    // none. The search moves the dataset's cursor and leaves it on the row found, or at the end.
    static int RecNoOf(TPgQuery &rows, const char *field, int key)
    {
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName(field).AsInteger() == key)
                return rows.RecNo();
        return 0;
    }

    // Puts the cursor of the user list on a user, which is where the assign button takes the user
    // from. The ASSERT ends this helper and not the calling test, and needs the helper to return
    // void.
    static void SelectUser(TfrmOrderAssignment &screen, int uid)
    {
        TPgQuery &users = *screen.Users();
        const int recNo = RecNoOf(users, "UID", uid);
        ASSERT_NE(recNo, 0);
        users.SetRecNo(recNo);
    }
};

TEST_F(OrderAssignment, AssigningByOrderWritesHistoryOnlyForChangedLines)
{
    ScopedScriptedMessages messages;
    TfrmOrderAssignment screen;
    ASSERT_TRUE(screen.Opened());
    screen.FormShow();
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Order assignment"));
    EXPECT_EQ(screen.pcAssign()->tabText(0), QStringLiteral(" By Order"));
    EXPECT_FALSE(screen.grdByOrder()->FindColumn(QStringLiteral("jobmethod"))->Visible());
    TPgQuery &orders = *screen.ByOrder();
    // Only allocated lines of the user's clients are listed at first; the foreign order is out.
    EXPECT_EQ(RecNoOf(orders, "orderid", 97503), 0);
    const int recNo = RecNoOf(orders, "orderid", 97501);
    ASSERT_NE(recNo, 0);
    screen.grdByOrder()->SelectRecord(recNo);
    SelectUser(screen, 97502);
    screen.btnAssignUserClick();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    // The desktop's own assignment of the same user changes nothing; the scanner's line,
    // hidden by the filter, is taken over by the desktop; the unassigned line gets the user.
    EXPECT_EQ(History(97501), "");
    // The user was 97502 before as well; the change of method from HHT to ZRN is enough for an
    // entry.
    EXPECT_EQ(History(97502), "97502/-/ZRN/97501");
    EXPECT_EQ(History(97505), "97502/-/ZRN/97501");
    EXPECT_EQ(History(97503), "");
    EXPECT_EQ(testdb::scalar("select string_agg(jobuid || jobmethod, ',' order by hulineid) from huline "
                             "where hulineid in (97501, 97502, 97505)"),
              "97502ZRN,97502ZRN,97502ZRN");

    // Looked up anew, because a record number holds just for the rows now loaded.
    const int again = RecNoOf(orders, "orderid", 97501);
    ASSERT_NE(again, 0);
    EXPECT_FALSE(orders.FieldByName("auser").IsNull());
    screen.grdByOrder()->SelectRecord(again);
    SelectUser(screen, 97503);
    screen.btnAssignUserClick();
    // A new user is a change for each line: 97501 gets its first entry and 97502 its second.
    EXPECT_EQ(History(97501), "97503/-/ZRN/97501");
    EXPECT_EQ(History(97502), "97502/-/ZRN/97501,97503/-/ZRN/97501");
}

TEST_F(OrderAssignment, PriorityByOrderRunsTheSiteFunctionAndByDetailNamesTheUser)
{
    ScopedScriptedMessages messages;
    TfrmOrderAssignment screen;
    screen.FormShow();
    TPgQuery &orders = *screen.ByOrder();
    screen.grdByOrder()->SelectRecord(RecNoOf(orders, "orderid", 97501));
    // Rows count from 0 and priorities from 1, so row 6 gives priority 7.
    screen.lvPriority()->setCurrentRow(6);
    screen.btnAssignPriorityClick();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    QStringList priorities;
    for (orders.First(); !orders.Eof(); orders.Next())
        if (orders.FieldByName("orderid").AsInteger() == 97501)
            priorities << orders.FieldByName("jobpriority").AsString();
    EXPECT_EQ(priorities, (QStringList{"7", "7"}));
    EXPECT_EQ(History(97501), "97502/7/ZRN/97501");
    // Setting the priority keeps the line's user but puts ZRN in place of HHT.
    EXPECT_EQ(History(97502), "97502/7/ZRN/97501");

    screen.pcAssign()->setCurrentIndex(1);
    screen.DetailFilter().PickReady->setChecked(true);
    screen.ShowByDetail();
    TPgQuery &details = *screen.ByDetail();
    ASSERT_NE(RecNoOf(details, "hulineid", 97503), 0);
    screen.grdByDetail()->SelectRecord(RecNoOf(details, "hulineid", 97503));
    screen.lvPriority()->setCurrentRow(1);
    screen.btnAssignPriorityClick();
    EXPECT_EQ(History(97503), "-/2/ZRN/97501");
    EXPECT_EQ(testdb::scalar("select jobpriority from huline where hulineid = 97505"), "7");

    // Nothing selected in the list: nothing happens.
    screen.lvPriority()->clearSelection();
    // clearSelection leaves the current row at 1, so the button has to go by the selection. Going
    // by the current row would set priority 2 here.
    screen.grdByDetail()->SelectRecord(RecNoOf(details, "hulineid", 97505));
    screen.btnAssignPriorityClick();
    EXPECT_EQ(testdb::scalar("select jobpriority from huline where hulineid = 97505"), "7");
}

TEST_F(OrderAssignment, RemovalsAskFirstAndNeedASelection)
{
    ScopedScriptedMessages messages;
    TfrmOrderAssignment screen;
    screen.FormShow();
    // The tab in front decides which list has to have a selection.
    screen.mnuRemoveUserClick();
    EXPECT_EQ(messages->last(), QStringLiteral("No orders selected."));
    screen.pcAssign()->setCurrentIndex(1);
    screen.mnuRemovePriorityClick();
    EXPECT_EQ(messages->last(), QStringLiteral("No details selected."));

    screen.pcAssign()->setCurrentIndex(0);
    TPgQuery &orders = *screen.ByOrder();
    screen.grdByOrder()->SelectRecord(RecNoOf(orders, "orderid", 97501));
    messages->answer(mrNo);
    screen.mnuRemoveUserClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Remove user from selected order(s)?"));
    EXPECT_EQ(testdb::scalar("select count(*) from huline where hulineid in (97501, 97502) and jobuid = 97502"), "2");
    EXPECT_EQ(History(97501), "");

    messages->answer(mrYes);
    screen.grdByOrder()->SelectRecord(RecNoOf(orders, "orderid", 97501));
    screen.mnuRemoveUserClick();
    // The removal reaches 97502 too, although the list's status filter hides that line.
    EXPECT_EQ(testdb::scalar("select count(*) from huline where hulineid in (97501, 97502) and jobuid is null"), "2");
    EXPECT_EQ(History(97501), "-/-/ZRN/97501");

    // The line without an order line gets no history when its job columns change.
    TPgQuery query(&dm->dbMain(), nullptr);
    TCOrderAssignment(*gCore, query).SetLineJobUser(97504, 97502);
    EXPECT_EQ(testdb::scalar("select jobuid from huline where hulineid = 97504"), "97502");
    EXPECT_EQ(History(97504), "");
}

TEST_F(OrderAssignment, StatusBoxesFilterTheDetailListAndTheSearchFindsUsers)
{
    ScopedScriptedMessages messages;
    TfrmOrderAssignment screen;
    screen.FormShow();
    const auto &boxes = screen.DetailFilter();
    // Reloads the detail list and returns its line ids sorted, with repeats kept, since those are
    // part of what is checked.
    auto lines = [&] {
        screen.ShowByDetail();
        QStringList ids;
        TPgQuery &rows = *screen.ByDetail();
        for (rows.First(); !rows.Eof(); rows.Next())
            ids << rows.FieldByName("hulineid").AsString();
        ids.sort();
        return ids;
    };
    // Area DBA1 lies in two zones: its line is listed once per zone.
    EXPECT_EQ(lines(), (QStringList{"97501", "97501", "97505"}));
    // With no status ticked, status is not filtered. 97504, without an order line, and 97506, of
    // the foreign client, still stay out.
    boxes.Allocated->setChecked(false);
    EXPECT_EQ(lines(), (QStringList{"97501", "97501", "97502", "97503", "97505"}));
    boxes.PickReady->setChecked(true);
    EXPECT_EQ(lines(), (QStringList{"97503"}));
    boxes.PickReady->setChecked(false);
    boxes.UnassignedUser->setChecked(true);
    EXPECT_EQ(lines(), (QStringList{"97503", "97505"}));

    // Entering the box clears its prompt text; leaving it empty puts the prompt back.
    screen.edtSearchEnter();
    EXPECT_EQ(screen.edtSearch()->text(), QString());
    screen.edtSearch()->setText(QStringLiteral("ab"));
    screen.edtSearchChange();
    EXPECT_EQ(screen.Users()->FieldByName("UID").AsInteger(), 97502);
    // This user's name is Abe Second, so the match is on something other than the name.
    screen.edtSearch()->setText(QStringLiteral("zb03"));
    screen.edtSearchChange();
    EXPECT_EQ(screen.Users()->FieldByName("UID").AsInteger(), 97503);
    screen.edtSearch()->clear();
    screen.edtSearchExit();
    EXPECT_EQ(screen.edtSearch()->text(), QStringLiteral("Search filter"));
    // Inactive users are not offered.
    EXPECT_EQ(RecNoOf(*screen.Users(), "UID", 97504), 0);
}

TEST_F(OrderAssignment, JobHistoryListsTheOrderOrOneLine)
{
    TPgQuery query(&dm->dbMain(), nullptr);
    TCOrderAssignment assignment(*gCore, query);
    assignment.SetOrderJobUser(97501, 97503);
    assignment.SetLineJobPriority(97505, 3);
    TfrmJobHistory history;
    EXPECT_EQ(history.windowTitle(), QStringLiteral("Job History"));
    history.OrderID = 97501;
    history.ShowHistory();
    EXPECT_EQ(history.History()->RecordCount(), 4);
    // A line id narrows the list to that line: one entry for the user and one for the priority.
    history.HULineID = 97505;
    history.ShowHistory();
    TPgQuery &rows = *history.History();
    ASSERT_EQ(rows.RecordCount(), 2);
    rows.Last();
    // The priority change kept the user, so both entries name 97503 as job user and the session's
    // user as the one who made them.
    EXPECT_EQ(rows.FieldByName("jobuser").AsString(), QStringLiteral("Abe Second"));
    EXPECT_EQ(rows.FieldByName("tranuser").AsString(), QStringLiteral("Zed Session"));
    EXPECT_EQ(rows.FieldByName("jobmethod").AsString(), QStringLiteral("ZARN"));
    EXPECT_EQ(rows.FieldByName("ORDERNO").AsString(), QStringLiteral("DBO1"));
}

} // namespace
