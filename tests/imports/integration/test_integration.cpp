/*
 * Drives the two monitor forms, one for integration files and one for SMTP e-mails, against rows
 * with fixed keys. A test inserts rows through testdb, opens a form, sets its filters, selects
 * grid rows, scripts the answer to the coming question and calls the form's handler directly. The
 * outcome is then read from the form's dataset, the recorded messages and the tables. Status
 * changes and resends have to be all or nothing, which temporary triggers test by refusing one row
 * of several.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/ufrmEditFileContents.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "imports/integration/uIntegration.h"
#include "imports/integration/ufrmIntegration.h"
#include "imports/integration/ufrmSMTPEmail.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"
#include "testday.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// User 7801 "Ina Monitor". File types 9301 "Srv orders" (In) and 9302 "Srv confirmations"
// (Out). Files and e-mails get keys from 9301.
class MonitorTest : public ::testing::Test
{
protected:
    // TearDown runs first to clear rows and triggers an interrupted run may have left. The seed
    // rows go in before the form's connection opens, and clearing the messages last lets a test
    // count from zero.
    void SetUp() override
    {
        TearDown();
        testdb::exec("insert into sysusers (uid, userno, username, usersurname) values (7801, 'IM1', 'Ina', 'Monitor');"
                     "insert into filetypes (filetypeid, filetypedesc, direction) values (9301, 'Srv orders', 'In'), "
                     "(9302, 'Srv confirmations', 'Out')");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // Grants the rights that the popup menus look at; two tests later cut this list down to
        // see items go grey. The user id 7801 is what the history rows must carry as tranuid.
        session = std::make_unique<TestSession>(
            0, QStringList{"mnuIntegration", "mnuSMTPEmail", "SetIntFileStatus", "ResendEmail", "EditFileContents"},
            QString(), 7801);
        messages->clear();
    }
    void TearDown() override
    {
        // The forms go before the session and the data module they work with, and the database
        // cleanup comes last, when none of them is in use any more.
        integration.reset();
        email.reset();
        session.reset();
        dm.reset();
        // Triggers are dropped before their function, since PostgreSQL refuses to drop a function
        // that a trigger still depends on. History and error rows go before their files, and files
        // before their types.
        testdb::exec("drop trigger if exists test_monitor_fail on intfilehistory;"
                     "drop trigger if exists test_monitor_fail on smtpemails;"
                     "drop function if exists pg_temp.test_monitor_fail();"
                     "delete from intfilehistory where intfileid between 9301 and 9399;"
                     "delete from intfileerrors where intfileid between 9301 and 9399;"
                     "delete from intfiles where intfileid between 9301 and 9399;"
                     "delete from smtpemails where emailid between 9301 and 9399;"
                     "delete from filetypes where filetypeid between 9301 and 9302;"
                     "delete from sysusers where uid = 7801");
    }

    // A file: type, the three tracks (0 for none), name, contents, age.
    void file(int id, int type, int s1, int s2, int s3, const std::string &name = "f.xml",
              const std::string &data = "<a/>", const std::string &age = "1 hour", const std::string &error = "")
    {
        // Zero turns into SQL null, which is how a file without that track is stored.
        auto track = [](int s) { return s ? num(s) : std::string("null"); };
        // Texts are pasted between single quotes without escaping, so the arguments must not
        // contain one. The age sets both the upload and the modify date.
        testdb::exec("insert into intfiles (intfileid, filetypeid, filename, filedata, uploaddate, modifydate, statusid, "
                     "statusid_2, statusid_3, errormessage) values (" + num(id) + ", " + num(type) + ", '" + name + "', '"
                     + data + "', now() - interval '" + age + "', now() - interval '" + age + "', " + track(s1) + ", "
                     + track(s2) + ", " + track(s3) + ", " + (error.empty() ? "null" : "'" + error + "'") + ")");
    }
    // age "today": halfway between midnight and now, so today's list holds it at any hour.
    void mail(int id, int status, const std::string &age = "today")
    {
        // At 00:30 this gives 00:15, still today, where a fixed age of one hour would land on
        // yesterday and drop out of the list.
        const std::string posted = age == "today"
                                       ? "localtimestamp - (localtimestamp - date_trunc('day', localtimestamp)) / 2"
                                       : "now() - interval '" + age + "'";
        // The error texts and export id 5 are there to be changed: a resend must clear the first
        // two and set the last to -1, so an untouched row is easy to tell.
        testdb::exec("insert into smtpemails (emailid, posteddate, statusid, email_from, email_to, email_subject, "
                     "errormessage, errordata, exportid) values (" + num(id) + ", " + posted + ", "
                     + num(status) + ", 'wms@site', 'a@b', 'Note', 'refused', 'x', 5)");
    }
    std::string value(const std::string &sql) { return testdb::scalar(sql); }
    // Reads one status column as text, with '<null>' for an absent track so that it cannot be
    // confused with an empty result.
    std::string track(int id, const char *column)
    {
        return value("select coalesce(" + std::string(column) + "::text, '<null>') from intfiles where intfileid = "
                     + num(id));
    }
    // Sorts the keys so that a test does not depend on the grid's order, and gives an empty list
    // for a closed dataset. The walk leaves the dataset at its end, so a caller that needs a
    // current row must locate it again.
    QList<int> listed(TPgQuery *q, const char *key) const
    {
        QList<int> ids;
        if (q->Active())
            for (q->First(); !q->Eof(); q->Next())
                ids << q->FieldByName(key).AsInteger();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static void clearSelection(TDBGrid *grid)
    {
        for (int recNo : grid->SelectedRecNos())
            grid->SelectRecord(recNo, false);
    }
    // Adds to the present selection; callers that need exactly these rows call clearSelection
    // first. Locate has to come before SelectRecord because the grid selects by the record number
    // of the current row. A failed ASSERT_TRUE leaves only this helper, and the test goes on.
    void selectRows(TDBGrid *grid, TPgQuery *q, const char *key, const QList<int> &ids)
    {
        for (int id : ids) {
            ASSERT_TRUE(q->Locate(QString::fromLatin1(key), id)) << id;
            grid->SelectRecord(q->RecNo());
        }
    }
    // The fixture keeps ownership, so the returned pointer is valid only until TearDown or the
    // next call.
    TfrmIntegration *openIntegration()
    {
        integration = std::make_unique<TfrmIntegration>();
        integration->show();
        return integration.get();
    }
    template <class T>
    T *in(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QLatin1String(name));
    }
    // The text must match an entry exactly: findText gives -1 otherwise, and that index empties
    // the combo instead of choosing anything.
    void pick(QWidget *w, const char *combo, const char *text)
    {
        auto *box = in<TJHComboBox>(w, combo);
        box->setCurrentIndex(box->findText(QLatin1String(text)));
    }
    // The integration list with every file of any date and status.
    void showAll()
    {
        // The form starts on Rejected and Today, which would hide most test rows, so both filters
        // are widened before ShowFiles reads them.
        pick(integration.get(), "cmbStatus", "[all]");
        pick(integration.get(), "cmbQuickDate", "All");
        integration->ShowFiles();
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TestSession> session;
    std::unique_ptr<TfrmIntegration> integration;
    std::unique_ptr<TfrmSMTPEmail> email;
    // Takes the place of message boxes. An answer must be scripted before the action that asks,
    // and the texts shown are kept for checking afterwards.
    ScopedScriptedMessages messages;
};

TEST_F(MonitorTest, StatusActionsMoveOnlyRowsInTheRequiredStatusWithHistory)
{
    file(9301, 9301, 1012, 1012, 1012);
    file(9302, 9301, 1013, 1013, 1013);
    file(9303, 9301, 1014, 0, 0);
    file(9304, 9302, 1012, 0, 1012);
    openIntegration();
    showAll();
    ASSERT_EQ(listed(integration->dtFiles(), "INTFILEID"), (QList<int>{9301, 9302, 9303, 9304}));

    struct Case
    {
        const char *item;
        const char *column;
        const char *expected; // statuses of 9301..9304 after the action
        const char *history;
    };
    // The cases run in this order on the same rows, each starting where the last one left its
    // column. Accept turns 1012 into 1013 for 9301 and 9304, Reject takes all three 1013 rows back
    // to 1012, and Rerun moves those to 1014. File 9303 is at 1014 throughout and must not move.
    // Reordering the cases changes the expected values.
    const std::vector<Case> cases = {
        {"mnuAccept", "statusid", "1013,1013,1014,1013", "Accepted"},
        {"mnuReject", "statusid", "1012,1012,1014,1012", "Rejected"},
        {"mnuRerun", "statusid", "1014,1014,1014,1014", "Queued"},
        {"mnuRerunCr", "statusid_2", "1014,1013,<null>,<null>", "Queued"},
        {"mnuRejectCr", "statusid_2", "1014,1012,<null>,<null>", "Rejected"},
        {"mnuRerunWS", "statusid_3", "1014,1013,<null>,1014", "Queued"},
    };
    for (const Case &c : cases) {
        const int before = Int("select count(*) from intfilehistory where intfileid between 9301 and 9304");
        // string_agg skips nulls, so without coalesce a missing track would shift the later values
        // and break the comparison by position below. The order by ties each position to one file.
        const std::string old = value("select string_agg(coalesce(" + std::string(c.column)
                                      + "::text, '<null>'), ',' order by intfileid) from intfiles where intfileid between 9301 and 9304");
        clearSelection(integration->grdFiles());
        selectRows(integration->grdFiles(), integration->dtFiles(), "INTFILEID", {9301, 9302, 9303, 9304});
        messages->answer(mrYes);
        integration->RunStatusAction(c.item);
        const std::string now = value("select string_agg(coalesce(" + std::string(c.column)
                                      + "::text, '<null>'), ',' order by intfileid) from intfiles where intfileid between 9301 and 9304");
        EXPECT_EQ(now, c.expected) << c.item;
        int changed = 0;
        // For mnuAccept the old 1012,1013,1014,1012 becomes 1013,1013,1014,1013, so two positions
        // differ and exactly two history rows are expected. Selected rows that were not in the
        // required status must add none.
        for (int i = 0; i < 4; ++i)
            changed += QString::fromStdString(old).split(',')[i] != QString::fromStdString(now).split(',')[i];
        EXPECT_EQ(Int("select count(*) from intfilehistory where intfileid between 9301 and 9304") - before, changed)
            << c.item;
        EXPECT_EQ(Int("select count(*) from intfilehistory where intfileid between 9301 and 9304 and tranuid = 7801 "
                      "and trandesc = '" + std::string(c.history) + "'") > 0, changed > 0) << c.item;
    }
    // No to the question changes nothing.
    selectRows(integration->grdFiles(), integration->dtFiles(), "INTFILEID", {9302});
    messages->answer(mrNo);
    integration->RunStatusAction("mnuAcceptCr");
    // mnuRejectCr left this track at 1012, so a move made in spite of the No would show here.
    EXPECT_EQ(track(9302, "statusid_2"), "1012");
}

TEST_F(MonitorTest, AFailingStatusChangeRollsBackEveryRow)
{
    file(9301, 9301, 1012, 0, 0);
    file(9302, 9301, 1012, 0, 0);
    // Only 9302 is refused, so 9301, which would pass on its own, shows whether the whole change
    // is undone. The function sits in a temporary schema, but the trigger belongs to the real
    // table and fires whichever connection inserts.
    testdb::exec("create function pg_temp.test_monitor_fail() returns trigger language plpgsql as $$ begin "
                 "if new.intfileid = 9302 then raise exception 'history refused'; end if; return new; end $$;"
                 "create trigger test_monitor_fail before insert on intfilehistory for each row "
                 "execute function pg_temp.test_monitor_fail()");
    openIntegration();
    showAll();
    selectRows(integration->grdFiles(), integration->dtFiles(), "INTFILEID", {9301, 9302});
    messages->answer(mrYes);
    integration->RunStatusAction("mnuAccept");
    // Two messages at least: the question that was answered with Yes, then the error, which has to
    // be the last one shown.
    ASSERT_GE(messages->count(), 2);
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_TRUE(messages->last().contains(QStringLiteral("history refused")));
    EXPECT_EQ(track(9301, "statusid"), "1012");
    EXPECT_EQ(track(9302, "statusid"), "1012");
    EXPECT_EQ(Int("select count(*) from intfilehistory where intfileid between 9301 and 9302"), 0);
    // A transaction left open after the failure would make PostgreSQL reject the form's next
    // statements, so the rollback must have ended it.
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(MonitorTest, SearchAsksBeforeAContentsSearchAndAllIgnoresThePickers)
{
    // The three files differ in letter case of the name, age, direction and status, so each filter
    // below leaves out a different set.
    file(9301, 9301, 1012, 0, 0, "ORDERS-1.xml", "<order no=\"A1\"/>", "3 days");
    file(9302, 9302, 1012, 0, 0, "conf-2.xml", "<conf/>", "2 years");
    file(9303, 9301, 1011, 0, 0, "orders-3.xml", "<order/>", "1 hour");
    openIntegration();
    EXPECT_EQ(integration->windowTitle(), QStringLiteral("Integration"));
    EXPECT_EQ(in<TJHComboBox>(integration.get(), "cmbStatus")->currentText(), QStringLiteral("Rejected"));
    EXPECT_EQ(in<TJHComboBox>(integration.get(), "cmbQuickDate")->currentText(), QStringLiteral("Today"));
    // Opening the form runs no query; the list stays closed until ShowFiles.
    EXPECT_FALSE(integration->dtFiles()->Active());

    // "All" applies no date condition whatever the pickers show.
    pick(integration.get(), "cmbQuickDate", "All");
    EXPECT_EQ(in<QDateTimeEdit>(integration.get(), "dtFrom")->date(), QDate(2012, 1, 1));
    // Editing a date by hand moves the combo to Custom, which is why All is picked again before
    // the next step.
    in<QDateTimeEdit>(integration.get(), "dtFrom")->setDate(QDate::currentDate());
    EXPECT_EQ(in<TJHComboBox>(integration.get(), "cmbQuickDate")->currentText(), QStringLiteral("Custom"));
    pick(integration.get(), "cmbQuickDate", "All");
    // With signals blocked the combo stays on All while From shows today. If ShowFiles applied the
    // picker, 9301 at three days and 9302 at two years would both vanish.
    in<QDateTimeEdit>(integration.get(), "dtFrom")->blockSignals(true);
    in<QDateTimeEdit>(integration.get(), "dtFrom")->setDate(QDate::currentDate());
    in<QDateTimeEdit>(integration.get(), "dtFrom")->blockSignals(false);
    integration->ShowFiles();
    // File 9303 is missing because the status filter is still Rejected and it has 1011, not
    // because of its date.
    EXPECT_EQ(listed(integration->dtFiles(), "INTFILEID"), (QList<int>{9301, 9302}));

    pick(integration.get(), "cmbDirection", "Out");
    integration->ShowFiles();
    EXPECT_EQ(listed(integration->dtFiles(), "INTFILEID"), (QList<int>{9302}));
    pick(integration.get(), "cmbDirection", "Both");
    // The spaces around the word and its lower case are deliberate: the search trims the text and
    // ignores case, so it finds both ORDERS-1.xml and orders-3.xml.
    in<QLineEdit>(integration.get(), "edtFilename")->setText(QStringLiteral(" orders "));
    pick(integration.get(), "cmbStatus", "[all]");
    integration->ShowFiles();
    EXPECT_EQ(listed(integration->dtFiles(), "INTFILEID"), (QList<int>{9301, 9303}));

    in<QLineEdit>(integration.get(), "edtContents")->setText(QStringLiteral("no=\"a1"));
    messages->answer(mrNo);
    integration->ShowFiles();
    EXPECT_EQ(messages->last(), QStringLiteral("Searching by file contents may increase search times. Continue?"));
    // After No the earlier list stays as it was, neither emptied nor narrowed. With Yes the same
    // text, a1 against the stored A1, leaves 9301 alone.
    EXPECT_EQ(listed(integration->dtFiles(), "INTFILEID"), (QList<int>{9301, 9303}));
    messages->answer(mrYes);
    integration->ShowFiles();
    EXPECT_EQ(listed(integration->dtFiles(), "INTFILEID"), (QList<int>{9301}));

    pick(integration.get(), "cmbQuickDate", "Last 2 days");
    // Contents is cleared before ShowFiles so that no question comes up; then only the date limit
    // is at work, and it drops 9301 at three days.
    in<QLineEdit>(integration.get(), "edtContents")->clear();
    in<QLineEdit>(integration.get(), "edtFilename")->clear();
    integration->ShowFiles();
    EXPECT_EQ(listed(integration->dtFiles(), "INTFILEID"), (QList<int>{9303}));
}

TEST_F(MonitorTest, PopupEnablingAndTheRight)
{
    file(9301, 9301, 1012, 1013, 0, "a.xml", "<a/>", "1 hour", "Partial import");
    file(9302, 9302, 1012, 0, 1011);
    openIntegration();
    showAll();
    // Selects one file, calls the popup handler by hand and returns the sorted names of the
    // enabled mnu actions. Sorting makes the result independent of the order in which the actions
    // were created.
    auto enabled = [&](int id) {
        clearSelection(integration->grdFiles());
        selectRows(integration->grdFiles(), integration->dtFiles(), "INTFILEID", {id});
        integration->ppFilesPopup();
        QStringList on;
        for (QAction *a : integration->findChildren<QAction *>())
            if (a->objectName().startsWith(QLatin1String("mnu")) && a->isEnabled())
                on << a->objectName();
        on.sort();
        return on.join(u',');
    };
    // First track 1012 allows Accept and Rerun, second track 1013 allows RejectCr, and the stored
    // error text enables the error view. File 9302 also has 1012 in its first track but is an
    // outgoing file, so neither Accept nor Rerun is offered.
    EXPECT_EQ(enabled(9301), QStringLiteral("mnuAccept,mnuEditFileContents,mnuRejectCr,mnuRerun,mnuViewErrorMessages"));
    EXPECT_EQ(enabled(9302), QStringLiteral("mnuEditFileContents,mnuRerunWS"));
    EXPECT_EQ(integration->MenuItem("mnuEditFileContents")->text(), QStringLiteral("Edit file Contents"));
    // Leaves just the right to the form itself. Changing status and editing contents go grey,
    // while reading the errors needs no further right.
    gCore->User().FActions = QStringList{"MNUINTEGRATION"};
    EXPECT_EQ(enabled(9301), QStringLiteral("mnuViewErrorMessages"));
}

TEST_F(MonitorTest, ErrorMessagesAndEditedContents)
{
    file(9301, 9301, 1012, 0, 0, "a.xml", "<old/>");
    file(9302, 9301, 1012, 0, 0);
    testdb::exec("insert into intfileerrors (intfileid, nodeinfo, errormsg) values (9301, 'order/1', 'bad sku'), "
                 "(9301, 'order/2', 'bad qty')");
    openIntegration();
    showAll();
    QString shown;
    // These start as the opposite of what is expected, so the checks fail if the viewer is never
    // opened.
    bool readOnly = false;
    bool saveEnabled = true;
    int fileID = -1;
    // The callback takes the place of the modal dialog and its return value acts as the dialog's
    // result. Values are copied out here because the viewer is only borrowed for the call.
    integration->OnShowViewer = [&](TfrmEditFileContents &viewer) {
        shown = viewer.FileContents();
        fileID = viewer.FileID();
        viewer.show();
        readOnly = viewer.findChild<QPlainTextEdit *>(QStringLiteral("mmMain"))->isReadOnly();
        saveEnabled = viewer.findChild<QPushButton *>(QStringLiteral("btnSave"))->isEnabled();
        return int(mrCancel);
    };
    ASSERT_TRUE(integration->dtFiles()->Locate(QStringLiteral("INTFILEID"), 9301));
    integration->mnuViewErrorMessagesClick();
    EXPECT_EQ(shown, QStringLiteral("order/1 | bad sku\norder/2 | bad qty\n"));
    // The error text is shown with file id 0 and read-only, so it is not tied to the file's own
    // contents.
    EXPECT_EQ(fileID, 0);
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(saveEnabled);

    ASSERT_TRUE(integration->dtFiles()->Locate(QStringLiteral("INTFILEID"), 9302));
    integration->mnuViewErrorMessagesClick();
    EXPECT_EQ(messages->last(), QStringLiteral("No error info found for this file."));

    // Save in the viewer requeues the file.
    integration->OnShowViewer = [&](TfrmEditFileContents &viewer) {
        viewer.show();
        viewer.findChild<QPlainTextEdit *>(QStringLiteral("mmMain"))->setPlainText(QStringLiteral("<new/>"));
        // Save asks for confirmation, so mrYes has to be scripted before the edit is started
        // below. The resulting ModalResult tells the form whether to go on.
        viewer.btnSaveClick();
        return int(viewer.ModalResult());
    };
    ASSERT_TRUE(integration->dtFiles()->Locate(QStringLiteral("INTFILEID"), 9301));
    messages->answer(mrYes);
    integration->mnuEditFileContentsClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to update and requeue this file?"));
    EXPECT_EQ(track(9301, "statusid"), "1014");
    EXPECT_EQ(value("select filedata from intfiles where intfileid = 9301"), "<new/>");
    EXPECT_EQ(Int("select count(*) from intfilehistory where intfileid = 9301 and trandesc = 'Contents Updated'"), 1);
}

TEST_F(MonitorTest, TrackColours)
{
    file(9301, 9301, 1012, 1014, 1012);
    file(9302, 9301, 1013, 1011, 0);
    openIntegration();
    showAll();
    // Calls the grid's draw handler with a hand-made cell, so no real painting is needed. The
    // dataset has to stand on the same row as the cell's record number, hence the Locate first.
    auto paint = [&](int id, const char *field) {
        EXPECT_TRUE(integration->dtFiles()->Locate(QStringLiteral("INTFILEID"), id));
        TGridDrawCell cell;
        cell.RecNo = integration->dtFiles()->RecNo();
        cell.Column = integration->grdFiles()->FindColumn(QLatin1String(field));
        integration->grdFiles()->OnDrawColumnCell(*integration->grdFiles(), *integration->dtFiles(), cell);
        return cell.Background.color();
    };
    const QColor red(255, 196, 196), green(210, 255, 210);
    // The same status is coloured by track: 1012 is red in the first column but not in the third
    // for this file. In the second column 1014 is green and 1011 gets neither colour.
    EXPECT_EQ(paint(9301, "STATUSDESC"), red);
    EXPECT_EQ(paint(9301, "STATUSDESC_2"), green);
    EXPECT_NE(paint(9301, "STATUSDESC_3"), red);
    EXPECT_EQ(paint(9302, "STATUSDESC"), red);
    EXPECT_NE(paint(9302, "STATUSDESC_2"), red);
    EXPECT_NE(paint(9302, "STATUSDESC_2"), green);
}

TEST_F(MonitorTest, EmailsListTodaysFailuresAndResendIsAllOrNothing)
{
    const TTestDay day;
    mail(9301, 3002, "today");
    mail(9302, 3002, "today");
    mail(9303, 3001, "today");
    mail(9304, 3002, "3 days");
    email = std::make_unique<TfrmSMTPEmail>();
    email->show();
    EXPECT_EQ(email->windowTitle(), QStringLiteral("SMTP Email Messages"));
    // Unlike the integration form, this one lists rows as soon as it is shown. 9303 is left out by
    // its status 3001 and 9304 by its age.
    EXPECT_EQ(listed(email->dtEmails(), "EMAILID"), (QList<int>{9301, 9302}));

    // "Custom" keeps From and sets To to today.
    pick(email.get(), "cmbQuickDate", "Last 7 days");
    // To is moved to yesterday first, otherwise Custom setting it to today could not be noticed.
    email->dtTo()->setDate(QDate::currentDate().addDays(-1));
    pick(email.get(), "cmbQuickDate", "Custom");
    EXPECT_TRUE(day.Is(email->dtFrom()->date(), -7));
    EXPECT_TRUE(day.Is(email->dtTo()->date()));
    pick(email.get(), "cmbQuickDate", "Last month");
    EXPECT_TRUE(day.Is(email->dtFrom()->date(), -30));
    pick(email.get(), "cmbStatus", "[all]");
    pick(email.get(), "cmbQuickDate", "All");
    email->btnShowClick();
    ASSERT_EQ(listed(email->dtEmails(), "EMAILID"), (QList<int>{9301, 9302, 9303, 9304}));

    // A failing row rolls back all three.
    testdb::exec("create function pg_temp.test_monitor_fail() returns trigger language plpgsql as $$ begin "
                 "if new.emailid = 9304 then raise exception 'queue refused'; end if; return new; end $$;"
                 "create trigger test_monitor_fail before update on smtpemails for each row "
                 "execute function pg_temp.test_monitor_fail()");
    // 9302 stays unselected as a control. 9304 is the row the trigger refuses, and 9303 shows that
    // a message already at 3001 can be resent too.
    selectRows(email->grdEmails(), email->dtEmails(), "EMAILID", {9301, 9303, 9304});
    email->ppEmailsPopup();
    EXPECT_TRUE(email->MenuItem("mnuResendEmail")->isEnabled());
    email->mnuResendEmailClick();
    EXPECT_TRUE(messages->last().contains(QStringLiteral("queue refused")));
    // Export id 5 on all three means that no update outlived the failure, not even for the rows
    // the trigger let through.
    EXPECT_EQ(Int("select count(*) from smtpemails where emailid in (9301, 9303, 9304) and exportid = 5"), 3);

    testdb::exec("drop trigger test_monitor_fail on smtpemails");
    // No rows are selected again: the failed attempt must leave the selection in place, so that a
    // second click resends the same three.
    email->mnuResendEmailClick();
    EXPECT_EQ(Int("select count(*) from smtpemails where emailid in (9301, 9303, 9304) and exportid = -1 and "
                  "statusid = 3001 and errormessage is null and errordata is null and posteddate > now() - interval '1 minute'"),
              3);
    EXPECT_EQ(Int("select count(*) from smtpemails where emailid = 9302 and statusid = 3002"), 1);

    gCore->User().FActions = QStringList{"MNUSMTPEMAIL"};
    email->ppEmailsPopup();
    EXPECT_FALSE(email->MenuItem("mnuResendEmail")->isEnabled());
}

} // namespace
