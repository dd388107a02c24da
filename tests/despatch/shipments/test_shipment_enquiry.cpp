/*
 * Tests the shipment enquiry, both through its screen and by calling TCShipmentEnquiry directly.
 * SetUp writes three shipped shipments; the helpers then follow a user's path: Screen() opens the
 * form, Show() searches by order number, Choose() moves to a shipment and Trigger() opens the menu
 * and runs an action. Results are read from the screen's datasets, from the scripted messages and
 * from the database. The rights in gCore and the static note dialog hook are shared state, which
 * tests change and the fixture sets again. Several tests let another station write between the
 * listing and the saving.
 */
#include <gtest/gtest.h>

#include "core/db/uLoadedRows.h"
#include "core/widgets/uJHComboBox.h"
#include "despatch/shipments/ufrmRepShipmentNote.h"
#include "despatch/shipments/ufrmShipments.h"
#include "despatch/uDespatchRegistration.h"
#include "core/shell/uScreenRegistry.h"
#include "despatch/shipments/uShipmentEnquiry.h"
#include "despatchfixture.h"
#include "platform/db/pgquery.h"
#include "scriptedmessages.h"
#include "testhelpers.h"
#include "workstations.h"
#include "testday.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <memory>

namespace {

// SE/A closed and exported with stock of two orders of the user's client (one
// invoiced); SE/B still closing; SE/F closed with stock of a foreign client only.
class ShipmentEnquiry : public DespatchFixture
{
protected:
    void SetUp() override
    {
        DespatchFixture::SetUp();
        // SE-1 has stock on both SE/A and SE/B, so a search for it lists a closed and a closing
        // shipment together, which most tests here build on. SE-2 is on SE/A alone. The export
        // markers 5 and 7 differ from 0 so that a reset can be seen. Parents are inserted before
        // the rows that refer to them.
        testdb::exec(R"SQL(
INSERT INTO COURIERS (COURIERID, COURIERNAME, COURIERDESC, CREATEUID) VALUES (95501, 'SECOUR', 'Shipment courier', 0);
INSERT INTO ORDERHEADER (ORDERID, ORDERNO, CLIENTID, STATUSID) VALUES
  (95501, 'SE-1', 97501, 1450), (95502, 'SE-2', 97502, 1450), (95503, 'SE-F', 97503, 1450);
INSERT INTO SHIPMENTS (SHIPMENTID, SHIPMENTDESC, COURIERID, SHIPMENTREF, SHIPPEDDATE, SHIPPEDUID, CREATEUID, STATUSID,
                       EXPORTID, EXPORTID_PP) VALUES
  (95501, 'SE/A', 95501, 'RA', now() - interval '1 day', 97501, 97502, 1550, 5, 7),
  (95502, 'SE/B', 95501, 'RB', now() - interval '1 day', 97501, 97502, 1525, 5, 7),
  (95503, 'SE/F', 95501, 'RF', now() - interval '1 day', 97501, 97502, 1550, 0, 0);
INSERT INTO HUARCHIVE (HUID, HUNO, HUTYPEID, SHIPMENTID) VALUES
  (95501, 'SEDU1', 4, 95501), (95502, 'SEDU2', 4, 95501), (95503, 'SEDU3', 4, 95502), (95504, 'SEDU4', 4, 95503);
INSERT INTO INVOICES (INVOICEID, SHIPMENTID, ORDERID, INVOICENO, INVOICEREF, INVOICEDATE) VALUES
  (95501, 95501, 95502, 'INV-1', 'IR-1', timestamp '2026-03-01 10:00');
INSERT INTO STOCKADJUSTMENTS (TRANID, TRANDATE, REASONID, ITEMID, UNITQTY, HUID, HUNO, ORDERID, SHIPMENTID, INVOICEID) VALUES
  (95501, now(), 300, 97501, -3, 95501, 'SEDU1', 95501, 95501, NULL),
  (95502, now(), 300, 97502, -2, 95502, 'SEDU2', 95502, 95501, 95501),
  (95503, now(), 300, 97501, -1, 95503, 'SEDU3', 95501, 95502, NULL),
  (95504, now(), 300, 97503, -4, 95504, 'SEDU4', 95503, 95503, NULL);
)SQL");
        // The one right that the writing actions ask for; tests about rights put their own list in
        // its place.
        gCore->User().FActions = QStringList{QStringLiteral("EDITSHIPMENT")};
    }

    void TearDown() override
    {
        // Stock and invoices go first because they refer to the shipments, then the shipments
        // before their courier.
        testdb::exec(R"SQL(
DELETE FROM STOCKADJUSTMENTS WHERE TRANID BETWEEN 95501 AND 95509;
DELETE FROM INVOICES WHERE INVOICEID = 95501;
DELETE FROM HUARCHIVE WHERE HUID BETWEEN 95501 AND 95509;
DELETE FROM SHIPMENTS WHERE SHIPMENTID BETWEEN 95501 AND 95509;
DELETE FROM ORDERHEADER WHERE ORDERID BETWEEN 95501 AND 95509;
DELETE FROM COURIERS WHERE COURIERID = 95501;
)SQL");
        // The hook is static and outlives the screen. A test may leave a lambda in it that refers
        // to its own local variables, so the normal modal call is put back here.
        TfrmShipments::ShowShipmentNoteDialog = [](TfrmRepShipmentNote &form) { form.exec(); };
        DespatchFixture::TearDown();
    }

    std::unique_ptr<TfrmShipments> Screen()
    {
        auto screen = std::make_unique<TfrmShipments>();
        screen->show();
        return screen;
    }

    // Lists the shipments of the order, the long-search question passed over.
    static void Show(TfrmShipments &screen, const char *orderNo)
    {
        // The flag is up just for this search, so a test that expects the long-search question is
        // not affected. The shipment reference is cleared because a value left there would narrow
        // the list further.
        gCore->SetHideSearchCriteriaPopup(true);
        child<QLineEdit>(&screen, QStringLiteral("edtOrderNo"))->setText(QLatin1String(orderNo));
        child<QLineEdit>(&screen, QStringLiteral("edtShipmentRef"))->clear();
        screen.ShowShipments();
        gCore->SetHideSearchCriteriaPopup(false);
    }

    // A failed assertion returns from this helper but does not stop the test that called it.
    static void Choose(TfrmShipments &screen, const char *desc)
    {
        ASSERT_TRUE(screen.dtShipments()->Locate(QStringLiteral("shipmentdesc"), QLatin1String(desc)));
    }

    // Opening the menu is imitated first because the actions are enabled or disabled at that
    // point. Qt ignores trigger() on an action that was disabled, so without this step the action
    // would run in the state of the previous row.
    static void Trigger(TfrmShipments &screen, const char *action)
    {
        screen.ppRPLOrderHeader()->aboutToShow();
        child<QAction>(&screen, QLatin1String(action))->trigger();
    }

    static std::string Of(const std::string &sql) { return testdb::scalar(sql); }
};

// Goes through one screen in three steps: the wide search with its question, a narrow search that
// needs none, and a search that finds nothing. The order matters, since the filters typed in one
// step are still there in the next.
TEST_F(ShipmentEnquiry, AllDatesAskTheLongSearchQuestionAndListOnlyTheUsersShippedShipments)
{
    const TTestDay day;
    ScopedScriptedMessages messages;
    TScreenRegistry registry;
    RegisterDespatchScreens(registry);
    EXPECT_TRUE(registry.isRegistered(QStringLiteral("TfrmShipments")));
    auto screen = Screen();
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("Shipments"));
    // "[all]" does have a lower bound: it starts from 1 June 2008.
    EXPECT_EQ(child<QComboBox>(screen.get(), QStringLiteral("cmbQuickDate"))->currentText(), QStringLiteral("[all]"));
    EXPECT_EQ(child<QDateEdit>(screen.get(), QStringLiteral("dtpFrom"))->date(), QDate(2008, 6, 1));

    // Answering No must stop the search before the dataset is opened, not leave an empty list.
    messages->answer(mrNo);
    child<QPushButton>(screen.get(), QStringLiteral("btnShowShipments"))->click();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(
        messages->last().startsWith(QStringLiteral("Your current search selection may cause long load times.")));
    EXPECT_FALSE(screen->dtShipments()->Active());

    messages->answer(mrYes);
    child<QPushButton>(screen.get(), QStringLiteral("btnShowShipments"))->click();
    const QStringList listed = Column(*screen->dtShipments(), "shipmentdesc");
    EXPECT_TRUE(listed.contains(QStringLiteral("SE/A")));
    EXPECT_TRUE(listed.contains(QStringLiteral("SE/B")));
    // SE/F is closed and inside the dates; it is left out because its stock belongs to client
    // 97503, which is not one of the user's.
    EXPECT_FALSE(listed.contains(QStringLiteral("SE/F")));

    // "Last 7 days" with an order: SE-2 is only on SE/A.
    auto *quickDate = child<TJHComboBox>(screen.get(), QStringLiteral("cmbQuickDate"));
    quickDate->setCurrentIndex(3);
    quickDate->Change();
    EXPECT_TRUE(day.Is(child<QDateEdit>(screen.get(), QStringLiteral("dtpFrom"))->date(), -7));
    child<QLineEdit>(screen.get(), QStringLiteral("edtShipmentRef"))->setText(QStringLiteral("RA"));
    child<QLineEdit>(screen.get(), QStringLiteral("edtOrderNo"))->setText(QStringLiteral("SE-2"));
    screen->ShowShipments();
    // SE-2, reference RA and the seven days leave SE/A alone, whose shipping date is yesterday.
    EXPECT_EQ(Column(*screen->dtShipments(), "shipmentdesc"), QStringList{"SE/A"});
    // Export id 5 reads as exported 1; the re-export test below sees 0 once the markers are reset.
    EXPECT_EQ(Column(*screen->dtShipments(), "exported"), QStringList{"1"});
    EXPECT_EQ(Column(*screen->dtShipments(), "couriername"), QStringList{"SECOUR"});
    EXPECT_EQ(Column(*screen->dtShipments(), "shippeduser"), QStringList{"Zed Session"});
    // The order number picks the shipments but does not narrow their lines: the search was for
    // SE-2, yet the line of SE-1 is listed too.
    EXPECT_EQ(Column(*screen->dtShipmentLines(), "orderno"), (QStringList{"SE-1", "SE-2"}));
    EXPECT_EQ(Column(*screen->dtShipmentLines(), "huno"), (QStringList{"SEDU1", "SEDU2"}));
    // SE-1 was not invoiced, so its line comes with an empty invoice number instead of dropping
    // out.
    EXPECT_EQ(Column(*screen->dtShipmentLines(), "invoiceno"), (QStringList{"", "INV-1"}));
    EXPECT_EQ(Column(*screen->dtShipmentLines(), "unitqty"), (QStringList{"-3", "-2"}));
    EXPECT_EQ(Column(*screen->dtShipmentLines(), "clientdesc"), (QStringList{"DB client one", "DB client two"}));

    // Nothing found: the lines go too.
    child<QLineEdit>(screen.get(), QStringLiteral("edtOrderNo"))->setText(QStringLiteral("SE-F"));
    // The reference RA is still typed in, and SE-F belongs to a foreign client, so nothing can
    // match.
    screen->ShowShipments();
    EXPECT_TRUE(screen->dtShipments()->IsEmpty());
    EXPECT_FALSE(screen->dtShipmentLines()->Active());
    // With no current shipment the menu has nothing to act on, and its actions must be disabled.
    screen->ppRPLOrderHeader()->aboutToShow();
    EXPECT_FALSE(child<QAction>(screen.get(), QStringLiteral("mnuPrintShipmentNote"))->isEnabled());
    EXPECT_FALSE(child<QAction>(screen.get(), QStringLiteral("mnuEditReference"))->isEnabled());
    // Still the two questions from the wide searches: neither narrow search asked one.
    EXPECT_EQ(messages->count(), 2);
}

// The status is checked before the user is asked to type, so a shipment still closing gives the
// message and no prompt.
TEST_F(ShipmentEnquiry, OnlyClosedShipmentsTakeANewReference)
{
    ScopedScriptedMessages messages;
    auto screen = Screen();
    QStringList prompts;
    QString answer = QStringLiteral("NEW REF");
    // Stands in for the input dialog. It records what the dialog would have shown and returns the
    // present value of answer, which is held by reference so that the test can change it between
    // two edits.
    screen->OnInputText = [&](QString &result, const QString &caption, const QString &message, const QString &def) {
        prompts << caption + u'|' + message + u'|' + def;
        result = answer;
        return mrOk;
    };
    Show(*screen, "SE-1");
    Choose(*screen, "SE/B");
    Trigger(*screen, "mnuEditReference");
    EXPECT_EQ(messages->last(), QStringLiteral("Only closed shipments can be edited."));
    EXPECT_TRUE(prompts.isEmpty());

    Choose(*screen, "SE/A");
    Trigger(*screen, "mnuEditReference");
    // The last part is the default text: the prompt starts from the reference already stored.
    EXPECT_EQ(prompts, QStringList{"Edit Reference|Enter the shipment reference:|RA"});
    EXPECT_EQ(Of("select shipmentref from shipments where shipmentid = 95501"), "NEW REF");
    // The list was run again and stays on the shipment.
    EXPECT_EQ(screen->dtShipments()->FieldByName("shipmentref").AsString(), QStringLiteral("NEW REF"));

    // An emptied reference is a valid entry. It is stored as an empty string and not as null,
    // which the '<null>' in the query would reveal.
    answer.clear();
    Trigger(*screen, "mnuEditReference");
    EXPECT_EQ(Of("select coalesce(shipmentref, '<null>') from shipments where shipmentid = 95501"), "");
    // The one message is the refusal for SE/B; neither edit of SE/A showed any.
    EXPECT_EQ(messages->count(), 1);
}

// Both stations start from the same loaded row and save at the same time. The first save changes
// the row, so the second no longer finds what it loaded and must be refused instead of overwriting
// it.
TEST_F(ShipmentEnquiry, OfTwoWorkstationsChangingOneReferenceTheLaterIsRefused)
{
    // Both stations listed the shipment before either saved.
    TPgQuery list(&dm->dbMain(), nullptr);
    TShipmentFilter filter;
    // SE/A was shipped yesterday and lies well inside these seven days.
    filter.From = QDate::currentDate().addDays(-7);
    filter.To = QDate::currentDate();
    TCShipmentEnquiry(*gCore, list).OpenShipments(list, filter);
    ASSERT_TRUE(list.Locate(QStringLiteral("shipmentid"), 95501));
    // Keeps the current row as it was read, which EditReference compares with the database. It
    // must be taken before the list is closed.
    const TLoadedRows loaded = TLoadedRows::Current(list);
    list.Close();
    TPgQuery gate(&dm->dbMain(), nullptr);
    const std::vector<QString> outcomes =
        workstations::RunAtOnce(gate, 2, 97501, [&loaded](int station, TCore &core, TPgQuery &q) {
            // Different texts make it possible to tell from the stored value which station won.
            const QString mine = station == 0 ? QStringLiteral("FIRST") : QStringLiteral("SECOND");
            ASSERT_TRUE(TCShipmentEnquiry(core, q).EditReference(95501, loaded, mine));
        });
    // An empty outcome means the station committed; otherwise it holds the text of the refusal.
    EXPECT_EQ(workstations::Commits(outcomes), 1);
    const QString refused = outcomes[0].isEmpty() ? outcomes[1] : outcomes[0];
    EXPECT_EQ(refused, RecordChangedText);
    const std::string kept = Of("select shipmentref from shipments where shipmentid = 95501");
    // The value kept must be the winner's, so the refused station has left no trace.
    EXPECT_EQ(kept, outcomes[0].isEmpty() ? "FIRST" : "SECOND");
}

// Another station writes between the list and the typed reference: the save is refused
// with the one house text and the other's change is kept.
TEST_F(ShipmentEnquiry, AReferenceOverAShipmentChangedOrDeletedSinceTheListIsRefused)
{
    // The name labels a failure, other is the SQL of the second station, message the expected
    // refusal, and kept the state of the row afterwards as "reference/second reference".
    struct TCase {
        const char *name, *other;
        QString message;
        const char *kept;
    };
    // The deleting case has to stay last: the reset at the end of the loop updates the shipment
    // but does not insert it again.
    const TCase cases[] = {
        {"its reference", "update shipments set shipmentref = 'OTHER' where shipmentid = 95501", RecordChangedText,
         "OTHER/"},
        // A column the edit does not write: the version tells no column from another.
        {"another reference", "update shipments set shipmentref2 = 'R2' where shipmentid = 95501", RecordChangedText,
         "RA/R2"},
        {"deleted",
         "delete from stockadjustments where shipmentid = 95501; delete from invoices where shipmentid = 95501;"
         "delete from shipments where shipmentid = 95501",
         RecordGoneText, "gone"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedMessages messages;
        auto screen = Screen();
        // The input prompt is the gap between listing and saving, so the other station's write is
        // made from inside it, just before the typed reference comes back.
        screen->OnInputText = [&](QString &result, const QString &, const QString &, const QString &) {
            testdb::exec(c.other);
            result = QStringLiteral("MINE");
            return mrOk;
        };
        Show(*screen, "SE-1");
        Choose(*screen, "SE/A");
        Trigger(*screen, "mnuEditReference");
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), c.message);
        // The inner coalesce turns null references into empty text, the outer one a missing row
        // into 'gone'. With OTHER and no second reference the result is "OTHER/".
        EXPECT_EQ(Of("select coalesce((select coalesce(shipmentref, '') || '/' || coalesce(shipmentref2, '') "
                     "from shipments where shipmentid = 95501), 'gone')"),
                  c.kept);
        screen.reset();
        // Gives the next case the starting row again; after the deleting case it finds no row to
        // update.
        testdb::exec("update shipments set shipmentref = 'RA', shipmentref2 = null where shipmentid = 95501");
    }
}

// SE/B is tried first and must keep 5/7, while SE/A goes to 0/0. Both attempts are silent: the
// refusal shows no message either.
TEST_F(ShipmentEnquiry, ReExportResetsTheMarkersOfAClosedShipmentOnly)
{
    ScopedScriptedMessages messages;
    auto screen = Screen();
    Show(*screen, "SE-1");
    Choose(*screen, "SE/B");
    Trigger(*screen, "mnuShipmentReExport");
    EXPECT_EQ(Of("select exportid || '/' || exportid_pp from shipments where shipmentid = 95502"), "5/7");
    Choose(*screen, "SE/A");
    Trigger(*screen, "mnuShipmentReExport");
    EXPECT_EQ(Of("select exportid || '/' || exportid_pp from shipments where shipmentid = 95501"), "0/0");
    // The screen's own row must show the reset as well, so the list is read again and still stands
    // on SE/A.
    EXPECT_EQ(screen->dtShipments()->FieldByName("exported").AsInteger(), 0);
    EXPECT_EQ(messages->count(), 0);
}

// Printing stays open to a user who may just see the screen, while editing and re-exporting are
// shown but disabled.
TEST_F(ShipmentEnquiry, WritingActionsNeedTheEditShipmentRight)
{
    ScopedScriptedMessages messages;
    gCore->User().FActions = QStringList{QStringLiteral("MNUSHIPMENTS")};
    auto screen = Screen();
    Show(*screen, "SE-1");
    screen->ppRPLOrderHeader()->aboutToShow();
    EXPECT_TRUE(child<QAction>(screen.get(), QStringLiteral("mnuPrintShipmentNote"))->isEnabled());
    EXPECT_TRUE(child<QAction>(screen.get(), QStringLiteral("mnuPrintShipmentLabel"))->isEnabled());
    EXPECT_TRUE(child<QAction>(screen.get(), QStringLiteral("mnuEditReference"))->isVisible());
    EXPECT_FALSE(child<QAction>(screen.get(), QStringLiteral("mnuEditReference"))->isEnabled());
    EXPECT_FALSE(child<QAction>(screen.get(), QStringLiteral("mnuShipmentReExport"))->isEnabled());
    Choose(*screen, "SE/A");
    // Calls the handler directly, past the disabled action. The marker must stay at 5, so the menu
    // state is not the sole guard.
    screen->mnuShipmentReExportClick();
    EXPECT_EQ(Of("select exportid from shipments where shipmentid = 95501"), "5");
}

// The label needs a closed shipment, so SE/B in status 1525 counts as not found although the list
// shows it. The note is opened for whichever shipment is current.
TEST_F(ShipmentEnquiry, TheLabelOfAShipmentNotClosedIsNotFoundAndTheNoteOpensForTheCurrentShipment)
{
    ScopedScriptedMessages messages;
    auto screen = Screen();
    Show(*screen, "SE-1");
    Choose(*screen, "SE/B");
    Trigger(*screen, "mnuPrintShipmentLabel");
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), QStringLiteral("SYSERR969: Shipment not found."));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);

    QString asked;
    // Takes the place of the modal call, which would wait for a user, and notes which shipment the
    // form was given.
    TfrmShipments::ShowShipmentNoteDialog = [&](TfrmRepShipmentNote &form) { asked = form.ShipmentDesc; };
    Choose(*screen, "SE/A");
    Trigger(*screen, "mnuPrintShipmentNote");
    EXPECT_EQ(asked, QStringLiteral("SE/A"));
}

// Works without the screen, to show that the client filter and the date limits belong to the
// service. SE/F lies within the dates and is asked for by name, but still does not come back.
TEST_F(ShipmentEnquiry, TheServiceKeepsTheUsersClients)
{
    TPgQuery list(&dm->dbMain(), nullptr), work(&dm->dbMain(), nullptr);
    TShipmentFilter filter;
    filter.From = QDate::currentDate().addDays(-2);
    filter.To = QDate::currentDate();
    filter.ShipmentDesc = QStringLiteral("SE/F");
    TCShipmentEnquiry(*gCore, work).OpenShipments(list, filter);
    EXPECT_TRUE(list.IsEmpty());
    filter.ShipmentDesc = QStringLiteral("SE/A");
    filter.To = QDate::currentDate().addDays(-2);
    TCShipmentEnquiry(*gCore, work).OpenShipments(list, filter);
    EXPECT_TRUE(list.IsEmpty()); // shipped yesterday, after the To date
    // The To date counts as a whole day: a shipment sent yesterday at the present time of day is
    // found with To set to yesterday.
    filter.To = QDate::currentDate().addDays(-1);
    TCShipmentEnquiry(*gCore, work).OpenShipments(list, filter);
    EXPECT_EQ(Column(list, "shipmentdesc"), QStringList{"SE/A"});
}

// The reset asks for the completion right, a shipment in status 1525 and a Yes. SE/B was shipped a
// day ago, so it is past the wait. The last part changes the status behind the open question.
TEST_F(ShipmentEnquiry, AShipmentClosingPastTheWaitIsResetOnlyWithTheCompletionRightAndAYes)
{
    ScopedScriptedMessages messages;
    auto screen = Screen();
    // Reads the action after the menu's aboutToShow, since its state depends on the row and on the
    // rights held at that moment.
    const auto resetEnabled = [&](const char *desc) {
        Choose(*screen, desc);
        screen->ppRPLOrderHeader()->aboutToShow();
        return child<QAction>(screen.get(), QStringLiteral("mnuResetStuckShipment"))->isEnabled();
    };
    Show(*screen, "SE-1");
    EXPECT_FALSE(resetEnabled("SE/B"));
    // The rights change while the screen is open. SE/A stays refused because it is closed, so the
    // right alone is not enough.
    gCore->User().FActions = QStringList{QStringLiteral("EDITSHIPMENT"), QStringLiteral("COMPLETESHIPMENT")};
    EXPECT_FALSE(resetEnabled("SE/A"));
    EXPECT_TRUE(resetEnabled("SE/B"));

    messages->answer(mrNo);
    Trigger(*screen, "mnuResetStuckShipment");
    EXPECT_EQ(Of("select statusid from shipments where shipmentid = 95502"), "1525");

    Choose(*screen, "SE/B");
    messages->answer(mrYes);
    Trigger(*screen, "mnuResetStuckShipment");
    // The reset reopens the shipment as 1500 and clears who shipped it; '-' stands for the null
    // user.
    EXPECT_EQ(Of("select statusid || '/' || coalesce(shippeduid::text, '-') from shipments where shipmentid = 95502"),
              "1500/-");
    EXPECT_EQ(Of("select statusid from shipments where shipmentid = 95501"), "1550");

    // Completed on another station while the question was open: refused with a warning.
    testdb::exec("update shipments set statusid = 1525, shippeddate = now() - interval '1 day', shippeduid = 97501 "
                 "where shipmentid = 95502");
    // Searched again so that the screen holds the row as closing; the reset before had left it
    // open.
    Show(*screen, "SE-1");
    EXPECT_TRUE(resetEnabled("SE/B"));
    // Answers in place of the user. On the confirmation it first completes the shipment and then
    // says Yes, so the reset starts from a status that is no longer true. Other messages are just
    // recorded and closed with OK.
    struct CompletedMeanwhile : IMessageDialogs {
        QList<std::pair<QString, TMsgDlgType>> shown;
        TModalResult show(const QString &text, TMsgDlgType type, TMsgDlgButtons, const QString &) override
        {
            shown << std::make_pair(text, type);
            if (type != TMsgDlgType::mtConfirmation)
                return mrOk;
            testdb::exec("update shipments set statusid = 1550 where shipmentid = 95502");
            return mrYes;
        }
    };
    auto answers = std::make_shared<CompletedMeanwhile>();
    const auto previous = SetMessageDialogs(answers);
    Trigger(*screen, "mnuResetStuckShipment");
    // Put back before the checks, because a failing ASSERT leaves the test at once and would leave
    // this double in place for the tests after it.
    SetMessageDialogs(previous);
    // The question and the warning, in that order.
    ASSERT_EQ(answers->shown.size(), 2);
    EXPECT_EQ(answers->shown.last().first, "The shipment is no longer closing: it was completed or reset meanwhile.");
    EXPECT_EQ(answers->shown.last().second, TMsgDlgType::mtWarning);
    // The completion made meanwhile must survive: the reset may not take 1550 back to 1500.
    EXPECT_EQ(Of("select statusid from shipments where shipmentid = 95502"), "1550");
}

} // namespace
