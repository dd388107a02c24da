/*
 * Drives the container log form against a PostgreSQL test database and checks what it lists, what
 * it asks and what it writes. The fixture seeds fixed rows, connects a data module and sets the
 * session user; open() then builds the form, and the tests call its click and popup handlers
 * directly. Results are read back from the tables with Int and Text, or from the form's own
 * queries with listed(). Answers to questions and to the PO prompt must be set before the click
 * that needs them, because the handler runs through to its end within that call.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "receiving/intake/ufrmContainerLog.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"
#include "testday.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeEdit>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Users 7601 "Conny Logan" (number CL1, the session user, clients 7601 and 7602) and
// 7602 "Bob Smith" (CL2); client 7603 is not the session user's.
// POs: CLPO1 and CLPO2 of 7601, CLSHARED of 7601 and of 7602, CLOTHER of 7603.
// Containers: 976001 CONT-A by Conny now, linked to CLPO1; 976002 CONT-B by Bob three days
// ago, collected, with a comment and an old un-linked CLPO1 link; 976003 CONT-C ten days
// ago; 976004 CONT-D inactive; 976005 CONT-E at midnight seven days ago; 976006 CONT-F
// tomorrow.
class ContainerLogScreen : public ::testing::Test
{
protected:
    // The seed and clean-up SQL spell this id out as 7601, as do the expected createuid and
    // modifyuid values, so they have to change together.
    static constexpr int kUser = 7601;

    void SetUp() override
    {
        // Rows left by a run that was cut short would collide with the fixed ids below, so the
        // clean-up runs first. The form and the data module are still null at this point and
        // resetting them does nothing.
        TearDown();
        // The dates are relative to the database clock and sit on the edges of the default range.
        // CONT-E lies exactly on its start at midnight seven days ago and is listed. CONT-F lies
        // at 01:00 tomorrow, one hour past an end that counts as midnight tomorrow, and is not.
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname) values (7601, 'CL1', 'Conny', 'Logan'), "
            "(7602, 'CL2', 'Bob', 'Smith');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values "
            "(7601, 'CLC1', 'CL1', 'CL Client'), (7602, 'CLC2', 'CL2', 'CL Second'), (7603, 'CLC3', 'CL3', 'CL Other');"
            "insert into sysusers_clients (uid, clientid) values (7601, 7601), (7601, 7602);"
            "insert into poheader (poid, clientid, pono, statusid) values (976001, 7601, 'CLPO1', 1020), "
            "(976002, 7601, 'CLPO2', 1020), (976003, 7601, 'CLSHARED', 1020), (976004, 7602, 'CLSHARED', 1020), "
            "(976005, 7603, 'CLOTHER', 1020);"
            "insert into containers (containerid, containerno, collecteddate, comment, isactive, createdate, "
            "createuid, modifyuid) values "
            "(976001, 'CONT-A', null, 'a comment', 1, now(), 7601, 7601), "
            "(976002, 'CONT-B', now() - interval '2 days', 'b comment', 1, now() - interval '3 days', 7602, 7602), "
            "(976003, 'CONT-C', null, null, 1, now() - interval '10 days', 7601, 7601), "
            "(976004, 'CONT-D', null, null, 0, now(), 7601, 7601), "
            "(976005, 'CONT-E', null, null, 1, current_date - 7, 7601, 7601), "
            "(976006, 'CONT-F', null, null, 1, current_date + interval '1 day 1 hour', 7601, 7601);"
            "insert into containerpo (containerpoid, containerid, poid, createuid, isactive, modifyuid) values "
            "(976001, 976001, 976001, 7601, 1, 7601), (976002, 976002, 976001, 7601, 0, 7601)");
        // The order matters: the seeded rows and the open connection come first, and FUID is set
        // before LoadUserClients, which takes no argument and so has to find the user in gCore.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = kUser;
        gCore->LoadUserClients();
    }

    void TearDown() override
    {
        // The form goes before the data module, the reverse of the order in which they were built,
        // so it is never left standing without the module.
        screen.reset();
        dm.reset();
        // Containers are removed by creator and not by id, because the tests save new ones whose
        // ids are not known here. Their links go first: the subselect can only find them while the
        // container rows still exist.
        testdb::exec(
            "delete from containerpo where poid between 976001 and 976005 or containerid in "
            "(select containerid from containers where createuid in (7601, 7602));"
            "delete from containers where createuid in (7601, 7602);"
            "delete from poheader where poid between 976001 and 976005;"
            "delete from sysusers_clients where uid = 7601;"
            "delete from clients where clientid between 7601 and 7603;"
            "delete from sysusers where uid between 7601 and 7602");
    }

    // The fixture keeps ownership and the returned pointer is only borrowed; a second call
    // replaces the form and leaves the earlier pointer dangling.
    TfrmContainerLog *open()
    {
        screen = std::make_unique<TfrmContainerLog>();
        // Stands in for the input dialog. It records the caption and message for later checks and
        // hands back promptAnswer with promptResult, so a test sets promptAnswer before the click
        // that prompts.
        screen->OnPrompt = [this](QString &answer, const QString &caption, const QString &message, const QString &) {
            promptCaption = caption;
            promptMessage = message;
            answer = promptAnswer;
            return promptResult;
        };
        screen->show();
        return screen.get();
    }

    // Collects one integer column over the whole result. The ids are sorted, so callers compare
    // which rows are listed and not their order. An inactive query gives an empty list.
    QList<int> listed(TPgQuery *q, const char *field) const
    {
        QList<int> ids;
        if (!q->Active())
            return ids;
        // The loop leaves the query's cursor at the end, so a test that goes on to work with the
        // current row has to Locate it again.
        for (q->First(); !q->Eof(); q->Next())
            ids << q->FieldByName(field).AsInteger();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Selects the listed containers, in this order.
    void select(const QList<int> &containerIDs)
    {
        // SelectRecord wants a record number, hence the Locate before it. Each call adds to the
        // selection, and the cursor ends on the last id given. A failed ASSERT_TRUE leaves only
        // this helper; the calling test goes on.
        TPgQuery *q = screen->qryContainers();
        for (int id : containerIDs) {
            ASSERT_TRUE(q->Locate(QStringLiteral("CONTAINERID"), id)) << id;
            screen->grdContainers()->SelectRecord(q->RecNo());
        }
    }

    // The names are Qt object names, so renaming a widget on the form breaks these lookups at run
    // time and not at compile time.
    QLineEdit *edit(const char *name) const { return child<QLineEdit>(screen.get(), QLatin1String(name)); }
    QPlainTextEdit *memo(const char *name) const { return child<QPlainTextEdit>(screen.get(), QLatin1String(name)); }
    QCheckBox *box(const char *name) const { return child<QCheckBox>(screen.get(), QLatin1String(name)); }

    std::unique_ptr<TdmMain> dm;
    // Declared after dm so that, should TearDown not have reset them, the form is still destroyed
    // first.
    std::unique_ptr<TfrmContainerLog> screen;
    ScopedScriptedMessages messages;
    QString promptCaption, promptMessage, promptAnswer;
    // The prompt counts as accepted by default; a test that wants it cancelled would set another
    // result before the click.
    TModalResult promptResult = mrOk;
};

TEST_F(ContainerLogScreen, TheListKeepsToTheFiltersAndTheDefaultRange)
{
    const TTestDay day;
    open();
    EXPECT_EQ(child<TJHComboBox>(screen.get(), QStringLiteral("cmbDateField"))->currentText(), QStringLiteral("Created"));
    // The range runs from seven days back to tomorrow. Tomorrow is needed because the end date
    // counts as its midnight: with today as the end, whatever was created today would be missing,
    // as the check further down shows.
    EXPECT_TRUE(day.Is(child<QDateEdit>(screen.get(), QStringLiteral("dtpStartDate"))->date(), -7));
    EXPECT_TRUE(day.Is(child<QDateEdit>(screen.get(), QStringLiteral("dtpEndDate"))->date(), 1));

    struct Case {
        const char *box;
        QString text;
        QList<int> ids;
    };
    // The user filter finds part of a name in either case ("onn", "MIT") but a user number only as
    // a whole, so "CL2" matches and "CL" does not. In "o%" the percent sign is plain text; as a
    // wildcard it would find both Conny and Bob. Container numbers are trimmed and matched whole.
    // CLPO1 finds CONT-A alone, since the link of CONT-B is inactive, and quotes in a number are
    // just characters.
    const Case cases[] = {
        {nullptr, {}, {976001, 976002, 976005}},
        {"edtUser", QStringLiteral("onn"), {976001, 976005}},
        {"edtUser", QStringLiteral("MIT"), {976002}},
        {"edtUser", QStringLiteral("CL2"), {976002}},
        {"edtUser", QStringLiteral("CL"), {}},
        {"edtUser", QStringLiteral("o%"), {}},
        {"edtFilterContainerNo", QStringLiteral(" CONT-B "), {976002}},
        {"edtFilterContainerNo", QStringLiteral("CONT"), {}},
        {"edtFilterPONo", QStringLiteral("CLPO1"), {976001}},
        {"edtFilterPONo", QStringLiteral("CLPO1' or '1'='1"), {}},
    };
    // All three boxes are emptied before each case so that only one filter acts at a time; the
    // first case has no box and shows the unfiltered list.
    for (const Case &c : cases) {
        for (const char *name : {"edtUser", "edtFilterContainerNo", "edtFilterPONo"})
            edit(name)->clear();
        if (c.box)
            edit(c.box)->setText(c.text);
        screen->btnShowContainersClick();
        EXPECT_EQ(listed(screen->qryContainers(), "CONTAINERID"), c.ids) << (c.box ? c.box : "") << " " << str(c.text);
    }
    // The last case leaves a number in the box that matches nothing, and the Locate below would
    // fail on an empty list.
    edit("edtFilterPONo")->clear();
    screen->ShowContainers();
    ASSERT_TRUE(screen->qryContainers()->Locate(QStringLiteral("CONTAINERID"), 976002));
    EXPECT_EQ(screen->qryContainers()->FieldByName("CREATEDBY").AsString(), QStringLiteral("Bob Smith"));

    // Another date column; containers without that milestone drop out.
    child<TJHComboBox>(screen.get(), QStringLiteral("cmbDateField"))->setCurrentIndex(5);
    // CONT-B is the only container seeded with a milestone, collected two days ago and so within
    // the range.
    screen->ShowContainers();
    EXPECT_EQ(listed(screen->qryContainers(), "CONTAINERID"), QList<int>({976002}));
    // The end date's own day is left out: dates compare at midnight.
    child<TJHComboBox>(screen.get(), QStringLiteral("cmbDateField"))->setCurrentIndex(0);
    // With the end at midnight today, CONT-A, created at the moment of seeding, falls out, while
    // CONT-B from three days ago and CONT-E stay.
    child<QDateEdit>(screen.get(), QStringLiteral("dtpEndDate"))->setDate(QDate::currentDate());
    screen->ShowContainers();
    EXPECT_EQ(listed(screen->qryContainers(), "CONTAINERID"), QList<int>({976002, 976005}));

    // The links of the current container follow the list; un-linked rows are not shown.
    child<QDateEdit>(screen.get(), QStringLiteral("dtpEndDate"))->setDate(QDate::currentDate().addDays(1));
    screen->ShowContainers();
    // Moving the cursor is all it takes: the test never refreshes the PO query itself, yet it
    // shows the links of whichever container is current.
    ASSERT_TRUE(screen->qryContainers()->Locate(QStringLiteral("CONTAINERID"), 976001));
    EXPECT_EQ(listed(screen->qryContainerPOs(), "POID"), QList<int>({976001}));
    ASSERT_TRUE(screen->qryContainers()->Locate(QStringLiteral("CONTAINERID"), 976002));
    EXPECT_TRUE(listed(screen->qryContainerPOs(), "POID").isEmpty());
}

TEST_F(ContainerLogScreen, AddingSavesTheTickedMilestonesAndLinksThePOs)
{
    const TTestDay day;
    open();
    screen->mnuAddContainerClick();
    EXPECT_EQ(screen->Mode, QStringLiteral("ADD"));
    EXPECT_TRUE(screen->pnlContainer()->isVisibleTo(screen.get()));

    screen->btnSaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a container number"));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);

    // Ticking a milestone enables its pickers and sets them to now.
    auto *date = child<QDateEdit>(screen.get(), QStringLiteral("dtpOnSiteDate"));
    auto *time = child<QTimeEdit>(screen.get(), QStringLiteral("dtpOnSiteTime"));
    EXPECT_FALSE(date->isEnabled());
    // An old date is put in first so that the check for today after the tick proves the click
    // overwrote it, and not that the picker happened to hold today already.
    date->setDate(QDate(2020, 1, 1));
    box("chkOnSite")->click();
    EXPECT_TRUE(date->isEnabled());
    EXPECT_TRUE(time->isEnabled());
    EXPECT_TRUE(day.Is(date->date()));
    // Date and time are set only after the tick, since ticking would replace them with the current
    // moment.
    date->setDate(QDate(2026, 3, 4));
    time->setTime(QTime(5, 6, 7));
    edit("edtContainerNo")->setText(QStringLiteral(" CONT-NEW1 "));
    memo("memComment")->setPlainText(QStringLiteral("first"));
    // The blank line and the spaces around CLPO2 are deliberate: empty lines are skipped and
    // numbers trimmed, so exactly two links must come out.
    memo("memAutoLinkPOs")->setPlainText(QStringLiteral("CLPO1\n\n CLPO2 \n"));
    messages->clear();
    screen->btnSaveClick();
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    // Stays open and cleared for the next one.
    EXPECT_TRUE(screen->pnlContainer()->isVisibleTo(screen.get()));
    EXPECT_TRUE(edit("edtContainerNo")->text().isEmpty());
    EXPECT_FALSE(box("chkOnSite")->isChecked());
    EXPECT_TRUE(memo("memAutoLinkPOs")->toPlainText().isEmpty());
    const std::string first = "(select containerid from containers where containerno = 'CONT-NEW1')";
    // A null in any part would turn the whole concatenation null, so this also proves that the
    // date and comment were stored. The time is kept to the second, the four unticked milestones
    // stay null, and a saved milestone sets exportid to -1.
    EXPECT_EQ(Text("select to_char(onsitedate, 'YYYY-MM-DD HH24:MI:SS') || '|' || exportid || '|' || comment || '|' "
                   "|| createuid || '|' || modifyuid || '|' || num_nulls(atdoordate, startscandate, endscandate, "
                   "collecteddate) from containers where containerid = " + first),
              QStringLiteral("2026-03-04 05:06:07|-1|first|7601|7601|4"));
    EXPECT_EQ(Int("select count(*) from containerpo where isactive = 1 and createuid = 7601 and modifyuid = 7601 "
                  "and containerid = " + first),
              2);

    // No milestone: nothing waits for the export.
    edit("edtContainerNo")->setText(QStringLiteral("CONT-NEW2"));
    screen->btnSaveAndCloseClick();
    EXPECT_FALSE(screen->pnlContainer()->isVisibleTo(screen.get()));
    // All five milestones are null, which shows that the tick from the first container did not
    // carry over. An exportid of 0 stands against the -1 above, and an empty comment is stored as
    // null and not as an empty string.
    EXPECT_EQ(Text("select exportid || '|' || num_nulls(onsitedate, atdoordate, startscandate, endscandate, "
                   "collecteddate) || '|' || coalesce(comment, 'null') from containers where containerno = 'CONT-NEW2'"),
              QStringLiteral("0|5|null"));
}

TEST_F(ContainerLogScreen, AnUnknownPOToLinkSavesNothing)
{
    open();
    struct Case {
        QString lines;
        QString message;
    };
    // The first list begins with a valid number, so a link written before the whole list was
    // checked would show up in the counts below. A PO of a client that is not the user's gets the
    // same message as one that does not exist. A number found under two of the user's clients is
    // refused because it does not name one PO.
    const Case cases[] = {
        {QStringLiteral("CLPO1\nNOPE"),
         QStringLiteral("Unable to find PO NOPE. Please review your list on POs to link and try again.")},
        {QStringLiteral("CLOTHER"),
         QStringLiteral("Unable to find PO CLOTHER. Please review your list on POs to link and try again.")},
        {QStringLiteral("CLSHARED"), QStringLiteral("PO number CLSHARED belongs to more than one client.")},
    };
    for (const Case &c : cases) {
        screen->mnuAddContainerClick();
        edit("edtContainerNo")->setText(QStringLiteral("CONT-BAD"));
        box("chkAtDoor")->click();
        memo("memAutoLinkPOs")->setPlainText(c.lines);
        messages->clear();
        screen->btnSaveAndCloseClick();
        ASSERT_EQ(messages->count(), 1) << str(c.lines);
        EXPECT_EQ(messages->last(), c.message);
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
        // The panel keeps what was typed for the correction.
        EXPECT_TRUE(screen->pnlContainer()->isVisibleTo(screen.get()));
        EXPECT_EQ(edit("edtContainerNo")->text(), QStringLiteral("CONT-BAD"));
        EXPECT_EQ(memo("memAutoLinkPOs")->toPlainText(), c.lines);
    }
    EXPECT_EQ(Int("select count(*) from containers where containerno = 'CONT-BAD'"), 0);
    // The two rows are the seeded links, one active and one not; the valid CLPO1 of the first case
    // has added none.
    EXPECT_EQ(Int("select count(*) from containerpo where poid between 976001 and 976005"), 2);
}

TEST_F(ContainerLogScreen, EditingSeveralContainersKeepsWhatShowsMultiple)
{
    open();
    messages->setStrict(true);
    screen->ShowContainers();
    // Calling the popup handler is what brings the menu items up to date, so it is called again
    // once the selection has changed.
    screen->ppmContainersPopup();
    EXPECT_FALSE(screen->MenuItem("mnuEditContainer")->isEnabled());
    EXPECT_FALSE(screen->MenuItem("mnuLinkPO")->isEnabled());
    // The order counts here: CONT-A, without a collection date, comes first, so the date shown
    // later has to come from CONT-B.
    select({976001, 976002});
    screen->ppmContainersPopup();
    EXPECT_TRUE(screen->MenuItem("mnuEditContainer")->isEnabled());
    EXPECT_TRUE(screen->MenuItem("mnuLinkPO")->isEnabled());

    screen->mnuEditContainerClick();
    EXPECT_EQ(screen->Mode, QStringLiteral("EDIT"));
    // The list is locked while the panel is open, so the selection being edited cannot change
    // underneath it.
    EXPECT_FALSE(screen->grdContainers()->isEnabled());
    EXPECT_EQ(edit("edtContainerNo")->text(), QStringLiteral("[Multiple]"));
    // One number cannot be given to several containers, so the box is locked for a multiple
    // selection; it opens again below when a single one is edited.
    EXPECT_FALSE(edit("edtContainerNo")->isEnabled());
    EXPECT_EQ(memo("memComment")->toPlainText(), QStringLiteral("[Multiple]"));
    // The second container's collection fills the box the first one left empty.
    EXPECT_TRUE(box("chkCollected")->isChecked());
    // The expected day is read back from the row, because the seed computed it from the database
    // clock.
    EXPECT_EQ(child<QDateEdit>(screen.get(), QStringLiteral("dtpCollectedDate"))->date(),
              QDate::fromString(Text("select to_char(collecteddate, 'YYYY-MM-DD') from containers where "
                                     "containerid = 976002"),
                                Qt::ISODate));
    EXPECT_FALSE(box("chkOnSite")->isChecked());

    // Unticking clears it on both; the comment showing "[Multiple]" asks nothing and stays.
    box("chkCollected")->click();
    box("chkOnSite")->click();
    screen->btnSaveClick();
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    // When editing, the plain save closes the panel and frees the list, unlike when adding, where
    // it stays open for the next container.
    EXPECT_FALSE(screen->pnlContainer()->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->grdContainers()->isEnabled());
    // Both comments keep their own text, so the placeholder was not written. Each row lost its
    // collection and gained an on-site date, and modifyuid of CONT-B went from 7602 to the session
    // user 7601.
    EXPECT_EQ(Text("select string_agg(containerno || ':' || coalesce(comment, '') || ':' || (collecteddate is null) "
                   "|| ':' || (onsitedate is not null) || ':' || modifyuid, ',' order by containerid) from containers "
                   "where containerid in (976001, 976002)"),
              QStringLiteral("CONT-A:a comment:true:true:7601,CONT-B:b comment:true:true:7601"));

    // A comment typed over "[Multiple]" asks first; only Yes saves it on both.
    for (TModalResult answer : {mrNo, mrCancel, mrYes}) {
        // Every round lists and selects afresh. Yes has to come last among the answers, because
        // the count of 0 expected after No and Cancel would fail once the shared comment is
        // stored.
        screen->ShowContainers();
        select({976002, 976001});
        screen->mnuEditContainerClick();
        memo("memComment")->setPlainText(QStringLiteral("shared"));
        messages->answer(answer);
        screen->btnSaveClick();
        EXPECT_EQ(messages->last(), QStringLiteral("Setting the comment when editing multiple containers will set the "
                                                   "comment for ALL selected containers.\nContinue?"));
        EXPECT_EQ(Int("select count(*) from containers where comment = 'shared'"), answer == mrYes ? 2 : 0);
        EXPECT_EQ(screen->pnlContainer()->isVisibleTo(screen.get()), answer != mrYes);
        // A refused question leaves the panel open and the list locked, so the edit is cancelled
        // before the next round selects again.
        if (answer != mrYes)
            screen->btnCancelClick();
    }

    // One container: its number can change.
    screen->ShowContainers();
    // The Yes round gave both containers the comment "shared". Renaming only CONT-A must leave
    // CONT-B alone, which shows that the earlier double selection no longer counts.
    select({976001});
    screen->mnuEditContainerClick();
    EXPECT_TRUE(edit("edtContainerNo")->isEnabled());
    EXPECT_EQ(memo("memComment")->toPlainText(), QStringLiteral("shared"));
    edit("edtContainerNo")->setText(QStringLiteral("CONT-A2"));
    screen->btnSaveAndCloseClick();
    EXPECT_EQ(Text("select containerno from containers where containerid = 976001"), QStringLiteral("CONT-A2"));
    EXPECT_EQ(Text("select containerno from containers where containerid = 976002"), QStringLiteral("CONT-B"));
}

TEST_F(ContainerLogScreen, LinkingAddsOnlyMissingLinksAndUnlinkingKeepsTheRow)
{
    open();
    messages->setStrict(true);
    screen->ShowContainers();
    select({976001, 976002});

    // Refused numbers, and a declined question, write nothing.
    struct Case {
        QString typed;
        TModalResult question;
        QString message;
    };
    // The first three rows script a Yes, so their refusal cannot come from a declined question. In
    // the last row the number is good and the question itself is the last message; No then ends
    // it.
    const Case refusals[] = {
        {QStringLiteral("NOPE"), mrYes,
         QStringLiteral("Could not find the PO for the PO number entered (NOPE). Please review your PO number entered "
                        "and try again.")},
        {QStringLiteral("CLOTHER"), mrYes,
         QStringLiteral("Could not find the PO for the PO number entered (CLOTHER). Please review your PO number "
                        "entered and try again.")},
        {QStringLiteral("CLSHARED"), mrYes, QStringLiteral("PO number CLSHARED belongs to more than one client.")},
        {QStringLiteral("CLPO2"), mrNo, QStringLiteral("Link the selected PO to ALL selected containers?")},
    };
    for (const Case &c : refusals) {
        promptAnswer = c.typed;
        messages->clear();
        messages->answer(c.question);
        screen->mnuLinkPOClick();
        EXPECT_EQ(messages->last(), c.message);
    }
    EXPECT_EQ(promptCaption, QStringLiteral("Enter a PO number"));
    EXPECT_EQ(promptMessage, QStringLiteral("Enter a PO number"));
    EXPECT_EQ(Int("select count(*) from containerpo where poid between 976001 and 976005"), 2);

    // CONT-A carries CLPO1 already: only CONT-B gets a link.
    promptAnswer = QStringLiteral(" CLPO1 ");
    // The prompt answer has spaces around it and is trimmed before the search. Each container must
    // end with one active link, so CONT-A is not linked a second time, although CONT-B still has
    // its old inactive row.
    messages->answer(mrYes);
    screen->mnuLinkPOClick();
    EXPECT_EQ(Int("select count(*) from containerpo where poid = 976001 and isactive = 1 and containerid = 976001"), 1);
    EXPECT_EQ(Int("select count(*) from containerpo where poid = 976001 and isactive = 1 and containerid = 976002"), 1);

    // Un-linking keeps the row inactive; linking again adds a new active row.
    ASSERT_TRUE(screen->qryContainers()->Locate(QStringLiteral("CONTAINERID"), 976001));
    ASSERT_EQ(listed(screen->qryContainerPOs(), "CONTAINERPOID"), QList<int>({976001}));
    screen->ppmContainerPOsPopup();
    EXPECT_FALSE(screen->MenuItem("mnuUnlinkPO")->isEnabled());
    // Records count from 1, and CONT-A has just this one link listed.
    screen->grdContainerPOs()->SelectRecord(1);
    screen->ppmContainerPOsPopup();
    EXPECT_TRUE(screen->MenuItem("mnuUnlinkPO")->isEnabled());
    messages->answer(mrYes);
    screen->mnuUnlinkPOClick();
    EXPECT_EQ(messages->last(),
              QStringLiteral("Are you sure you want to remove the selected PO(s) from the selected container?"));
    // The row survives with isactive 0 and records who removed it and when. Its time is compared
    // with the database clock, so the clock of the test machine plays no part.
    EXPECT_EQ(Text("select isactive || '|' || modifyuid || '|' || (modifydate > now() - interval '1 minute') "
                   "from containerpo where containerpoid = 976001"),
              QStringLiteral("0|7601|true"));
    EXPECT_TRUE(listed(screen->qryContainerPOs(), "CONTAINERPOID").isEmpty());

    screen->grdContainers()->SelectRecord(screen->qryContainers()->RecNo());
    // Guards the next step: both containers have to be selected, or the check that CONT-B gets no
    // second link would prove nothing.
    ASSERT_EQ(screen->grdContainers()->SelectedCount(), 2);
    promptAnswer = QStringLiteral("CLPO1");
    messages->answer(mrYes);
    screen->mnuLinkPOClick();
    // Two rows in all but one active: the removed link is left as it was and a new one stands
    // beside it. CONT-B was linked already and stays at one.
    EXPECT_EQ(Int("select count(*) from containerpo where containerid = 976001 and poid = 976001"), 2);
    EXPECT_EQ(Int("select count(*) from containerpo where containerid = 976001 and poid = 976001 and isactive = 1"), 1);
    EXPECT_EQ(Int("select count(*) from containerpo where containerid = 976002 and poid = 976001 and isactive = 1"), 1);
    EXPECT_EQ(listed(screen->qryContainerPOs(), "POID"), QList<int>({976001}));
}

} // namespace
