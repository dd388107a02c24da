/*
 * Drives the HU enquiry screen against a real database and checks both what its grids show and
 * what its menu entries write. A test opens the screen, searches for a unit, runs the popup
 * handler that sets the entries, calls an entry's click handler and then reads the tables back.
 * Message boxes take queued answers, input boxes are answered by a handler armed before the click,
 * and line dialogs go through the replaceable RunDialog. The rows behind it all come from one
 * set-up, so expected ids and quantities trace back to it. Search criteria stay on the screen
 * between searches, which makes the order of steps within a test matter.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/dialogs/ufrmInputForm.h"
#include "core/users/ufrmSelectUser.h"
#include "core/widgets/uJHComboBox.h"
#include "enquiryfixture.h"
#include "core/shell/uScreenRegistry.h"
#include "inventory/enquiry/uHUEnquiry.h"
#include "inventory/enquiry/ufrmHUEnquiries.h"
#include "inventory/adjustments/ufrmStockAdjustment.h"
#include "inventory/adjustments/ufrmStockStatusChange.h"
#include "receiving/uReceivingRegistration.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace {

// On top of the enquiry site: an HU without lines, DUs of an open order (SO1), of a
// closed order (SO2) and with a line under investigation (SO3), a routed HU with two
// items and their journals, and an HU of a client the user does not have.
class HUEnquiry : public EnquiryFixture
{
protected:
    // The base set-up runs first, because these rows use its items, bins and users. Rows that
    // others point to are inserted before them, and "on conflict do nothing" lets a run start over
    // rows that an aborted one left behind.
    void SetUp() override
    {
        EnquiryFixture::SetUp();
        // Unit type 4 marks the DUs here and type 1 the other units. HQ-DU-CLOSED is built to be
        // archived: its line of 5 meets qtycn 5 and its line of 2 meets qtypd 2. Its pallet number
        // carries blanks so that trimming can be seen. Route and unit point to each other, so the
        // unit gets its routeid in an update once the route exists.
        testdb::exec(
            "insert into dimensions (dimensionid, dimensioncode, dimensiondesc, dimlength, dimwidth, dimheight, "
            "dimcube, dimtypehu) values (96301, 'HQD', 'HU enquiry box', 100, 200, 300, 0.006, 1) "
            "on conflict do nothing;"
            "insert into orderheader (orderid, orderno, clientid, statusid) values (96301, 'SO1', 96701, 1410), "
            "(96302, 'SO2', 96701, 1450), (96303, 'SO3', 96701, 1450) on conflict do nothing;"
            "insert into orderline (orderlineid, orderid, lineno, qtycn, qtypd, qtyin) values "
            "(96301, 96301, 1, 3, 0, 0), (96302, 96302, 1, 5, 0, 0), (96303, 96302, 2, 0, 2, 0), "
            "(96304, 96303, 1, 0, 0, 4) on conflict do nothing;"
            "insert into huheader (huid, huno, hutypeid, binid, statusid, palletno, note1, note2, note3) values "
            "(96301, 'HQ-EMPTY', 1, 96701, 1053, 'PQ1', 'a', 'b', 'c'), "
            "(96302, 'HQ-DU-OPEN', 4, 96702, 1053, null, null, null, null), "
            "(96303, 'HQ-DU-CLOSED', 4, 96701, 1053, ' PQ3 ', 'N3', null, null), "
            "(96304, 'HQ-DU-1112', 4, 96701, 1053, null, null, null, null), "
            "(96305, 'HQ-ROUTED', 1, 96702, 1053, null, 'r1', null, null), "
            "(96306, 'HQ-FOREIGN', 1, 96701, 1053, null, null, null, null), "
            "(96307, 'HQ-MOVING', 1, 96701, 1055, null, 'm1', null, null) on conflict do nothing;"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid, orderlineid) values "
            "(96301, 96302, 96701, 3, 1320, 96301), (96302, 96303, 96701, 5, 1320, 96302), "
            "(96303, 96303, 96702, 2, 1300, 96303), (96304, 96304, 96701, 4, 1112, 96304), "
            "(96305, 96305, 96702, 1, 1070, null), (96306, 96305, 96701, 7, 1070, null), "
            "(96307, 96306, 96704, 9, 1070, null), (96308, 96307, 96701, 2, 1070, null) on conflict do nothing;"
            "insert into huroute (routeid, routeno, routetypeid, huid, buildingid, areaid, routedesc, exphu, createuid) "
            "values (96301, 96301, 210, 96305, 96701, 96701, 'IVA1', 0, 96701) on conflict do nothing;"
            "update huheader set routeid = 96301 where huid = 96305;"
            // Into the routed HU: item 96701 (963001) and 96702 (963003); out of it: 96701 (963002).
            "insert into movements (tranid, trandate, tranuid, trantypeid, hulineid, tranqty, itemid, fromhuid, "
            "tohuid) values (963001, now() - interval '3 hours', 96701, 110, 96306, 7, 96701, 96701, 96305), "
            "(963002, now() - interval '2 hours', 96701, 110, 96306, 1, 96701, 96305, 96702), "
            "(963003, now() - interval '1 hour', 96701, 110, 96305, 1, 96702, 96701, 96305) on conflict do nothing;"
            "insert into stockadjustments (tranid, trandate, tranuid, reasonid, itemid, unitqty, huid, hulineid) values "
            "(963001, now() - interval '2 hours', 96701, 301, 96701, 1, 96305, 96306), "
            "(963002, now() - interval '1 hour', 96701, 301, 96702, 1, 96305, 96305) on conflict do nothing");
    }

    void TearDown() override
    {
        EnquiryFixture::TearDown();
        // The units and their lines go before the route, order lines and dimension they point to,
        // and the order lines go before their orders.
        RemoveHUs("96301, 96302, 96303, 96304, 96305, 96306, 96307");
        testdb::exec("delete from movements where tranid between 963001 and 963003;"
                     "delete from stockadjustments where tranid between 963001 and 963002;"
                     "delete from huroute where routeid = 96301;"
                     "delete from orderline where orderlineid between 96301 and 96304;"
                     "delete from orderheader where orderid between 96301 and 96303;"
                     "delete from dimensions where dimensionid = 96301");
    }

    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. The
    // tests declare the screen after their session and scripted messages, so it is destroyed
    // before them.
    std::unique_ptr<TfrmHUEnquiries> Open()
    {
        auto screen = std::make_unique<TfrmHUEnquiries>();
        EXPECT_TRUE(screen->Opened());
        return screen;
    }

    // Sets only the HU criterion; the client, the SKU and the check boxes keep what an earlier
    // step gave them and narrow this search too.
    static void Search(TfrmHUEnquiries &screen, const QString &hu)
    {
        child<QLineEdit>(&screen, QStringLiteral("edtHU"))->setText(hu);
        screen.ShowHUHeaders();
    }

    static void Pick(TfrmHUEnquiries &screen, const char *combo, const QString &text)
    {
        auto *box = child<TJHComboBox>(&screen, QLatin1String(combo));
        // findText gives -1 for an unknown text, which the next check catches. That ASSERT leaves
        // only this helper, so the calling test goes on with no client picked.
        box->setCurrentIndex(box->findText(text));
        ASSERT_GE(box->currentIndex(), 0) << text.toStdString();
        // Qt reports a choice made by the user differently from an index set in code, so the box's
        // change is raised explicitly here.
        box->Change();
    }

    // Reads one field of the whole result, in result order. A closed query gives an empty list
    // just like an open one without rows, so tests that care about the difference check Active
    // themselves.
    static QStringList Column(TPgQuery *query, const char *field)
    {
        QStringList values;
        if (!query->Active())
            return values;
        // The walk moves the current row, and the lines and journals shown depend on that row.
        // Going back to the bookmark keeps a check from changing what the next step works on.
        const TBookmark here = query->GetBookmark();
        for (query->First(); !query->Eof(); query->Next())
            values.append(query->FieldByName(field).AsString());
        query->GotoBookmark(here);
        return values;
    }

    // Reads the state as it stands and does not work it out. Entries of the header and line menus
    // need their popup handler run first; the route entries are read straight after opening.
    static bool Enabled(TfrmHUEnquiries &screen, const char *item)
    {
        return screen.MenuItem(QLatin1String(item))->isEnabled();
    }

    // Answers the next input box with the text and OK.
    static std::shared_ptr<bool> AnswerInput(const QString &text)
    {
        // Must be called before the click that opens the box, since a modal dialog holds that
        // click until it closes; waitForAnswer follows the click. The text is captured by value
        // because the handler runs after this function has returned. The cast is unchecked, so the
        // next modal dialog has to be a TfrmInputForm.
        return answerModal([text](QDialog *dialog) {
            auto *form = static_cast<TfrmInputForm *>(dialog);
            form->SetText(text);
            form->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
    }
};

TEST_F(HUEnquiry, ClientAllListsUnitsWithoutLinesAndAClientOrAnItemCriterionNarrowsThem)
{
    ScopedScriptedMessages messages;
    auto screen = Open();
    Search(*screen, QStringLiteral("HQ-*"));
    // The foreign client's HU stays out; the HU without lines is in.
    EXPECT_EQ(Column(screen->qryHUHeaders(), "HUNO"),
              QStringList({"HQ-DU-1112", "HQ-DU-CLOSED", "HQ-DU-OPEN", "HQ-EMPTY", "HQ-MOVING", "HQ-ROUTED"}));

    // A client criterion drops HQ-EMPTY: with no line it has no client to match.
    Pick(*screen, "cmbClients", QStringLiteral("IV client one"));
    screen->ShowHUHeaders();
    EXPECT_EQ(Column(screen->qryHUHeaders(), "HUNO"),
              QStringList({"HQ-DU-1112", "HQ-DU-CLOSED", "HQ-DU-OPEN", "HQ-MOVING", "HQ-ROUTED"}));

    // An HU of several clients belongs to the client of its first line: IVHU2's first
    // line is client two's, though it also holds client one's stock.
    Search(*screen, QStringLiteral("IVHU2"));
    EXPECT_TRUE(screen->qryHUHeaders()->IsEmpty());
    Pick(*screen, "cmbClients", QStringLiteral("IV client two"));
    screen->ShowHUHeaders();
    EXPECT_EQ(Column(screen->qryHUHeaders(), "HUNO"), QStringList({"IVHU2"}));

    // The client goes back to [all] so that the unknown SKU alone accounts for the empty result
    // that follows.
    Pick(*screen, "cmbClients", QStringLiteral("[all]"));
    Search(*screen, QStringLiteral("HQ-*"));
    child<QLineEdit>(screen.get(), QStringLiteral("edtSKU"))->setText(QStringLiteral("NO SUCH SKU"));
    screen->ShowHUHeaders();
    // A search that finds nothing still leaves the header query open, but the lines query is
    // closed, since there is no current header to show lines for.
    EXPECT_TRUE(screen->qryHUHeaders()->Active());
    EXPECT_TRUE(screen->qryHUHeaders()->IsEmpty());
    EXPECT_FALSE(screen->qryHULines()->Active());
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();

    // A pattern on an item criterion; other criteria narrow in the same search.
    child<QLineEdit>(screen.get(), QStringLiteral("edtSKU"))->setText(QStringLiteral("IVSKU*"));
    // Of the units listed, only HQ-DU-CLOSED and HQ-ROUTED have two lines; the others have one or
    // none. The routed criterion then leaves HQ-ROUTED, the one unit with a routeid.
    child<QCheckBox>(screen.get(), QStringLiteral("chkMultiLineHUs"))->setChecked(true);
    screen->ShowHUHeaders();
    EXPECT_EQ(Column(screen->qryHUHeaders(), "HUNO"), QStringList({"HQ-DU-CLOSED", "HQ-ROUTED"}));
    child<QCheckBox>(screen.get(), QStringLiteral("chkRoutedOnly"))->setChecked(true);
    screen->ShowHUHeaders();
    EXPECT_EQ(Column(screen->qryHUHeaders(), "HUNO"), QStringList({"HQ-ROUTED"}));
    EXPECT_EQ(Column(screen->qryHUHeaders(), "ROUTEDESC"), QStringList({"IVA1"}));
    // The current header's lines follow, in product order.
    EXPECT_EQ(Column(screen->qryHULines(), "HULINEID"), QStringList({"96306", "96305"}));
}

TEST_F(HUEnquiry, ADUIsArchivedOnlyWhenItsOrdersAreClosedAndItsLinesInArchivableStatuses)
{
    TestSession session(0, {"ArchiveDU"}, QStringLiteral("96701,96702"), 96701);
    ScopedScriptedMessages messages;
    auto screen = Open();
    // Finds one DU and archives it with Yes already queued, because the question is asked inside
    // the click handler. Clearing the messages first makes the counts below belong to this attempt
    // alone.
    auto archive = [&](const QString &hu) {
        Search(*screen, hu);
        screen->ppHUHeaderPopup();
        EXPECT_TRUE(Enabled(*screen, "mnuArchiveDU")) << hu.toStdString();
        messages->clear();
        messages->answer(mrYes);
        screen->mnuArchiveDUClick();
    };
    // Counts the adjustments written for the three DUs with the archive's reason 301, leaving out
    // the two journal rows of the set-up.
    const std::string written = "select count(*) from stockadjustments where reasonid = 301 and huid in (96302, 96303, 96304) "
                                "and tranid not in (963001, 963002)";

    archive(QStringLiteral("HQ-DU-OPEN"));
    // The confirmation comes first and the refusal second. This is an ASSERT because the second
    // message is read by its index below.
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->shown()[0].text, QStringLiteral("Are you sure you want to archive this DU?"));
    EXPECT_EQ(messages->last(), QStringLiteral("This DU contains stock linked to order SO1, and the order is not yet "
                                               "closed.  Cannot archive DU."));
    EXPECT_EQ(messages->shown()[1].type, TMsgDlgType::mtInformation);
    // SO3 has status 1450, the same as the archivable SO2, so it is the line's status 1112 that
    // stops this one.
    archive(QStringLiteral("HQ-DU-1112"));
    EXPECT_EQ(messages->last(), QStringLiteral("Unable to determine the correct status of the stock"));
    EXPECT_EQ(testdb::scalar(written), "0");
    EXPECT_EQ(testdb::scalar("select count(*) from huline where huid in (96302, 96304)"), "2");
    EXPECT_EQ(testdb::scalar("select qtyin from orderline where orderlineid = 96304"), "4");

    archive(QStringLiteral("HQ-DU-CLOSED"));
    // One message means that only the question was shown; a successful archive reports nothing
    // further.
    EXPECT_EQ(messages->count(), 1) << messages->last().toStdString();
    // Each line leaves an adjustment with its quantity negated, 5 as -5 and 2 as -2, along with
    // the place, pallet, note and order it had. The pallet number ' PQ3 ' is written without its
    // blanks.
    EXPECT_EQ(testdb::scalar("select string_agg(concat_ws('|', hulineid, itemid, unitqty, tranuid, buildingid, areaid, "
                             "binid, palletno, huno, note1, orderid, orderlineid), ';' order by hulineid) "
                             "from stockadjustments where reasonid = 301 and huid = 96303"),
              "96302|96701|-5|96701|96701|96701|96701|PQ3|HQ-DU-CLOSED|N3|96302|96302;"
              "96303|96702|-2|96701|96701|96701|96701|PQ3|HQ-DU-CLOSED|N3|96302|96303");
    // The units move to qtyca from the stage that the line's status stands for: the line in status
    // 1320 takes 5 from qtycn, the one in 1300 takes 2 from qtypd. So 5|0 becomes 0|0|5 and 0|2
    // becomes 0|0|2.
    EXPECT_EQ(testdb::scalar("select string_agg(concat_ws('|', qtycn, qtypd, qtyca), ';' order by orderlineid) "
                             "from orderline where orderlineid in (96302, 96303)"),
              "0|0|5;0|0|2");
    // Lines and header leave the live tables and the header turns up in huarchive. The screen has
    // searched again by itself, so its header grid is empty.
    EXPECT_EQ(testdb::scalar("select count(*) from huline where huid = 96303"), "0");
    EXPECT_EQ(testdb::scalar("select count(*) from huheader where huid = 96303"), "0");
    EXPECT_EQ(testdb::scalar("select archivereasonid from huarchive where huid = 96303"), "301");
    EXPECT_TRUE(screen->qryHUHeaders()->IsEmpty());

    // Without the right, or for a storage HU, the entry is off.
    Search(*screen, QStringLiteral("HQ-ROUTED"));
    // The session still holds the right, so here the unit's type alone, 1 instead of 4, turns the
    // entry off.
    screen->ppHUHeaderPopup();
    EXPECT_FALSE(Enabled(*screen, "mnuArchiveDU"));
}

// An order line that holds fewer units than the DU takes from it: the archive is refused
// with that line named, and nothing is written.
TEST_F(HUEnquiry, ADUArchiveThatWouldTakeAStageBelowZeroIsRefused)
{
    TestSession session(0, {"ArchiveDU"}, QStringLiteral("96701,96702"), 96701);
    ScopedScriptedMessages messages;
    testdb::exec("update orderline set qtycn = 2, qtyca = 0 where orderlineid = 96302;"
                 "update orderline set qtypd = 2, qtyca = 0 where orderlineid = 96303");
    // Puts the counts of adjustments, archived headers and live lines into one string, so a single
    // comparison before and after shows that none of them changed.
    const std::string written = "select (select count(*) from stockadjustments where huid = 96303) || '/' || "
                                "(select count(*) from huarchive where huid = 96303) || '/' || "
                                "(select count(*) from huline where huid = 96303)";
    const std::string before = testdb::scalar(written);
    auto screen = Open();
    Search(*screen, QStringLiteral("HQ-DU-CLOSED"));
    screen->ppHUHeaderPopup();
    messages->answer(mrYes);
    screen->mnuArchiveDUClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Order SO2 line 1 holds fewer than 5 units in QTYCN.  Cannot archive DU."));
    EXPECT_EQ(testdb::scalar("select string_agg(concat_ws('|', qtycn, qtypd, qtyca), ';' order by orderlineid) "
                             "from orderline where orderlineid in (96302, 96303)"),
              "2|0|0;0|2|0");
    EXPECT_EQ(testdb::scalar(written), before);
    EXPECT_EQ(testdb::scalar("select count(*) from huline where huid = 96303"), "2");
    testdb::exec("update orderline set qtycn = 5 where orderlineid = 96302");
}

// A pallet number wider than its column is refused by name before the statement.
TEST_F(HUEnquiry, APalletNumberWiderThanItsColumnIsRefusedByName)
{
    // Calls the enquiry class directly, without the screen, so the refusal is shown to come from
    // ChangePalletNo and not from an input box.
    TPgQuery q(&dm->dbMain(), nullptr);
    // 21 characters is one more than the 20 the message allows, the shortest number that must be
    // refused.
    const QString tooLong(21, u'P');
    const std::string before = testdb::scalar("select coalesce(palletno, '-') from huheader where huid = 96301");
    EXPECT_EQ(testvalues::failureOf([&] { TCHUEnquiry(*gCore, q).ChangePalletNo(96301, tooLong); }),
              QStringLiteral("Pallet number cannot be longer than 20 characters"));
    EXPECT_EQ(testdb::scalar("select coalesce(palletno, '-') from huheader where huid = 96301"), before);
}

TEST_F(HUEnquiry, DimensionAndPalletNumberChangesFromTheirInputBoxes)
{
    TestSession session(0, {"EditHUDimension", "EditHUPallet"}, QStringLiteral("96701,96702"), 96701);
    ScopedScriptedMessages messages;
    auto screen = Open();
    Search(*screen, QStringLiteral("HQ-EMPTY"));
    screen->ppHUHeaderPopup();
    EXPECT_TRUE(Enabled(*screen, "mnuChangeDimension"));
    EXPECT_TRUE(Enabled(*screen, "mnuChangePalletNumber"));

    // Three entries in turn: an unknown code, a blank one and a valid one with blanks around it.
    // The first two end in different messages and, as the history count of 0 shows, write nothing.
    auto answered = AnswerInput(QStringLiteral("X"));
    screen->mnuChangeDimensionClick();
    waitForAnswer(answered);
    EXPECT_EQ(messages->last(), QStringLiteral("No dimension with code \"X\" exists"));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    answered = AnswerInput(QStringLiteral("  "));
    screen->mnuChangeDimensionClick();
    waitForAnswer(answered);
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a valid dimension code"));
    EXPECT_EQ(testdb::scalar("select count(*) from hudim_history where huid = 96301"), "0");

    messages->clear();
    // The answer to the confirmation is queued before the input box is armed, since both dialogs
    // appear within the one click below.
    messages->answer(mrYes);
    // The blanks around HQD are dropped before the lookup, and the question spells out the 100 x
    // 200 x 300 of the dimension found, so the user confirms sizes and not just a code.
    answered = AnswerInput(QStringLiteral(" HQD "));
    screen->mnuChangeDimensionClick();
    waitForAnswer(answered);
    EXPECT_EQ(messages->last(),
              QStringLiteral("Are you sure you want to change the current HU's dimension to HQD - 100 x 200 x 300 ?"));
    EXPECT_EQ(testdb::scalar("select dimensionid from huheader where huid = 96301"), "96301");
    // A change writes the unit's new dimension and one history row with the user who made it. The
    // grid shows the new code without another search.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', tranuid, dimensionid) from hudim_history where huid = 96301"),
              "96701|96301");
    EXPECT_EQ(Column(screen->qryHUHeaders(), "DIMENSIONCODE"), QStringList({"HQD"}));

    // The box offers the pallet number; a new one is kept as typed, trimmed.
    QString offered;
    // This box needs its own handler, because AnswerInput would overwrite the offered text before
    // it could be read. Capturing by reference works because waitForAnswer comes before offered is
    // read.
    answered = answerModal([&](QDialog *dialog) {
        auto *form = static_cast<TfrmInputForm *>(dialog);
        offered = form->Text();
        form->SetText(QStringLiteral(" PQ9 "));
        form->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    screen->mnuChangePalletNumberClick();
    waitForAnswer(answered);
    EXPECT_EQ(offered, QStringLiteral("PQ1"));
    EXPECT_EQ(testdb::scalar("select palletno from huheader where huid = 96301"), "PQ9");

    // Blank and No keeps it; blank and Yes removes it.
    messages->clear();
    // A blank number is not taken as typed but leads to a question, so the stored PQ9 survives
    // unless the user confirms.
    messages->answer(mrNo);
    answered = AnswerInput(QStringLiteral("   "));
    screen->mnuChangePalletNumberClick();
    waitForAnswer(answered);
    EXPECT_EQ(messages->last(), QStringLiteral("Remove the pallet number?"));
    EXPECT_EQ(testdb::scalar("select palletno from huheader where huid = 96301"), "PQ9");
    messages->answer(mrYes);
    answered = AnswerInput(QStringLiteral("   "));
    screen->mnuChangePalletNumberClick();
    waitForAnswer(answered);
    // The coalesce turns a null into a visible word, so the test can tell a removed number from
    // one stored as an empty string.
    EXPECT_EQ(testdb::scalar("select coalesce(palletno, 'NULL') from huheader where huid = 96301"), "NULL");
}

TEST_F(HUEnquiry, MovementsFollowTheDirectionAndTheCurrentLinesItem)
{
    ScopedScriptedMessages messages;
    auto screen = Open();
    Search(*screen, QStringLiteral("HQ-ROUTED"));
    child<QCheckBox>(screen.get(), QStringLiteral("chkShowMovements"))->click();
    // isHidden reads the panel's own flag. Unlike isVisible, it does not depend on whether the
    // window around the panel is shown.
    EXPECT_FALSE(child<QGroupBox>(screen.get(), QStringLiteral("pnlMovements"))->isHidden());
    // With no direction or item chosen, every movement into or out of unit 96305 is listed, oldest
    // first.
    EXPECT_EQ(Column(screen->qryHUMovements(), "TRANID"), QStringList({"963001", "963002", "963003"}));

    // Incoming means the unit is the movement's tohuid, as in 963001 and 963003; outgoing means it
    // is the fromhuid, as in 963002.
    child<QRadioButton>(screen.get(), QStringLiteral("rbIncoming"))->click();
    EXPECT_EQ(Column(screen->qryHUMovements(), "TRANID"), QStringList({"963001", "963003"}));
    child<QRadioButton>(screen.get(), QStringLiteral("rbOutgoing"))->click();
    EXPECT_EQ(Column(screen->qryHUMovements(), "TRANID"), QStringList({"963002"}));

    // The current line holds item 96701.
    ASSERT_EQ(screen->qryHULines()->FieldByName("ITEMID").AsInteger(), 96701);
    // The two filters add up: 963003 also comes in but carries item 96702, so only 963001 is left.
    // With both directions, 963002 returns, as it moves item 96701 out.
    child<QRadioButton>(screen.get(), QStringLiteral("rbIncoming"))->click();
    child<QCheckBox>(screen.get(), QStringLiteral("chkMovementsItemOnly"))->click();
    EXPECT_EQ(Column(screen->qryHUMovements(), "TRANID"), QStringList({"963001"}));
    child<QRadioButton>(screen.get(), QStringLiteral("rbBoth"))->click();
    EXPECT_EQ(Column(screen->qryHUMovements(), "TRANID"), QStringList({"963001", "963002"}));
    // Moving to the other line reloads the grid for its item.
    screen->qryHULines()->Next();
    // The second line holds item 96702, and 963003 is the only movement of it. No click comes
    // between, so the change of line alone reloads the grid.
    EXPECT_EQ(Column(screen->qryHUMovements(), "TRANID"), QStringList({"963003"}));

    // The adjustments grid follows the same way; unticking closes it.
    child<QCheckBox>(screen.get(), QStringLiteral("chkShowAdjustments"))->click();
    // The panel has an item filter of its own: with the movements still limited to one item, both
    // adjustments appear. The current line is still the second, so the filter then leaves 963002,
    // the one for item 96702.
    EXPECT_EQ(Column(screen->qryHUAdjustments(), "TRANID"), QStringList({"963001", "963002"}));
    child<QCheckBox>(screen.get(), QStringLiteral("chkAdjustmentsItemOnly"))->click();
    EXPECT_EQ(Column(screen->qryHUAdjustments(), "TRANID"), QStringList({"963002"}));
    child<QCheckBox>(screen.get(), QStringLiteral("chkShowAdjustments"))->click();
    EXPECT_FALSE(screen->qryHUAdjustments()->Active());
    EXPECT_TRUE(child<QGroupBox>(screen.get(), QStringLiteral("pnlAdjustments"))->isHidden());
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
}

TEST_F(HUEnquiry, RouteEntriesFollowTheirRightsAndEachChangeReachesTheRouteArchive)
{
    {
        // The block ends this session and its screen before the next ones are made, so the two
        // sets of rights do not overlap.
        TestSession none(0, {}, QStringLiteral("96701,96702"), 96701);
        auto screen = Open();
        for (const char *item : {"mnuAssignUserToRoute", "mnuRemoveRouteUser", "mnuAssignPriorityToRoute",
                                 "mnuRemoveRoutePriority"})
            EXPECT_FALSE(Enabled(*screen, item)) << item;
    }
    TestSession session(0, {"AssignRouteUser", "AssignRoutePriority"}, QStringLiteral("96701,96702"), 96701);
    ScopedScriptedMessages messages;
    auto screen = Open();
    for (const char *item :
         {"mnuAssignUserToRoute", "mnuRemoveRouteUser", "mnuAssignPriorityToRoute", "mnuRemoveRoutePriority"})
        EXPECT_TRUE(Enabled(*screen, item)) << item;
    Search(*screen, QStringLiteral("HQ-ROUTED"));
    child<QCheckBox>(screen.get(), QStringLiteral("chkShowRoute"))->click();
    ASSERT_EQ(Column(screen->qryHURoutes(), "ROUTEID"), QStringList({"96301"}));
    // Reads priority and then user, each from the live route and then from its archive, so every
    // pair must match. The inner join gives no row if the archive lacks the route, and the
    // coalesce keeps concat_ws from skipping nulls.
    auto route = [] {
        return testdb::scalar("select concat_ws('|', coalesce(r.jobpriority::text, 'NULL'), "
                              "coalesce(a.jobpriority::text, 'NULL'), coalesce(r.jobuid::text, 'NULL'), "
                              "coalesce(a.jobuid::text, 'NULL')) from huroute r join huroutearchive a "
                              "on a.routeid = r.routeid where r.routeid = 96301");
    };

    // OK on the empty box writes 0.
    auto answered = answerModal([](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Route Priority"));
        EXPECT_TRUE(static_cast<TfrmInputForm *>(dialog)->OkEnabled());
        dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    screen->mnuAssignPriorityToRouteClick();
    waitForAnswer(answered);
    // The priority is 0 and not null, so confirming an empty box differs from removing the
    // priority. The set-up wrote no archive row, so a result here also shows that one exists by
    // now.
    EXPECT_EQ(route(), "0|0|NULL|NULL");
    answered = AnswerInput(QStringLiteral("7"));
    screen->mnuAssignPriorityToRouteClick();
    waitForAnswer(answered);
    EXPECT_EQ(route(), "7|7|NULL|NULL");
    EXPECT_EQ(Column(screen->qryHURoutes(), "JOBPRIORITY"), QStringList({"7"}));

    // The user is picked by number in the selection dialog, while the route stores the id 96702
    // and the grid shows the name.
    answered = answerModalOf<TfrmUserSelect>([](TfrmUserSelect *picker) {
        picker->FindUserNo(QStringLiteral("IV02"));
        picker->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    screen->mnuAssignUserToRouteClick();
    waitForAnswer(answered);
    EXPECT_EQ(route(), "7|7|96702|96702");
    EXPECT_EQ(Column(screen->qryHURoutes(), "ROUTEUSER"), QStringList({"Otto Other"}));

    // Cancel must leave all four values as they were; the question offers OK and Cancel, not Yes
    // and No.
    messages->answer(mrCancel);
    screen->mnuRemoveRoutePriorityClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to remove the assigned priority?"));
    EXPECT_EQ(messages->shown().back().buttons, TMsgDlgButtons::mbOKCancel);
    EXPECT_EQ(route(), "7|7|96702|96702");
    messages->answer(mrOk);
    screen->mnuRemoveRoutePriorityClick();
    // Removing the priority leaves the user assigned. Each removal clears its own field, in the
    // live route and in the archive.
    EXPECT_EQ(route(), "NULL|NULL|96702|96702");
    messages->answer(mrOk);
    screen->mnuRemoveRouteUserClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to remove the assigned user?"));
    EXPECT_EQ(route(), "NULL|NULL|NULL|NULL");
}

TEST_F(HUEnquiry, NotesEntriesNeedAnIdleUnitAndTheRightAndPutToLightColumnsFollowTheSetting)
{
    ScopedScriptedMessages messages;
    {
        TestSession session(0, {}, QStringLiteral("96701,96702"), 96701);
        auto screen = Open();
        // HQ-EMPTY is in status 1053, in which the notes can be edited further down, so here it is
        // the missing right that turns the entries off.
        Search(*screen, QStringLiteral("HQ-EMPTY"));
        screen->ppHUHeaderPopup();
        EXPECT_FALSE(Enabled(*screen, "mnuClearNotes"));
        EXPECT_FALSE(Enabled(*screen, "mnuChangeNotes"));
        EXPECT_TRUE(screen->grdHULines()->FindColumn(QStringLiteral("PTLINTALLOC"))->Visible() == false);
        EXPECT_FALSE(screen->grdHULines()->FindColumn(QStringLiteral("PTLSEQUENCENO"))->Visible());
    }
    TestSession session(0, {"EditHUNote"}, QStringLiteral("96701,96702"), 96701);
    // Deleting first leaves one row for the key, whatever value was there. The setting is written
    // before the screen is opened, as the columns are checked with no search in between.
    testdb::exec("delete from systemkeys where key_name = 'PTLINTEGRATIONENABLED';"
                 "insert into systemkeys (key_name, key_type, key_value) values ('PTLINTEGRATIONENABLED', 'General', 'True')");
    auto screen = Open();
    EXPECT_TRUE(screen->grdHULines()->FindColumn(QStringLiteral("PTLINTALLOC"))->Visible());
    EXPECT_TRUE(screen->grdHULines()->FindColumn(QStringLiteral("PTLSEQUENCENO"))->Visible());
    // Now the right is held, and the unit's status 1055 instead of 1053 keeps the entries off.
    Search(*screen, QStringLiteral("HQ-MOVING"));
    screen->ppHUHeaderPopup();
    EXPECT_FALSE(Enabled(*screen, "mnuClearNotes"));
    EXPECT_FALSE(Enabled(*screen, "mnuChangeNotes"));

    Search(*screen, QStringLiteral("HQ-EMPTY"));
    screen->ppHUHeaderPopup();
    EXPECT_TRUE(Enabled(*screen, "mnuClearNotes"));
    EXPECT_TRUE(Enabled(*screen, "mnuChangeNotes"));
    // No keeps all three notes; Yes sets them to null and not to empty strings, which the count
    // below requires.
    messages->answer(mrNo);
    screen->mnuClearNotesClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to clear all the notes?"));
    EXPECT_EQ(testdb::scalar("select concat_ws('|', note1, note2, note3) from huheader where huid = 96301"), "a|b|c");
    messages->answer(mrYes);
    screen->mnuClearNotesClick();
    EXPECT_EQ(testdb::scalar("select count(*) from huheader where huid = 96301 and note1 is null and note2 is null "
                             "and note3 is null"),
              "1");

    // The notes dialog gets the HU's notes; saving reloads the headers.
    auto answered = answerModalOf<TfrmEditHUNotes>([](TfrmEditHUNotes *dialog) {
        // Note counts from 1, so Note(2) is the field stored as note2.
        dialog->Note(2)->setText(QStringLiteral("second"));
        dialog->btnOK()->click();
    });
    screen->mnuChangeNotesClick();
    waitForAnswer(answered);
    EXPECT_EQ(testdb::scalar("select note2 from huheader where huid = 96301"), "second");
    EXPECT_EQ(Column(screen->qryHUHeaders(), "NOTE2"), QStringList({"second"}));
}

TEST_F(HUEnquiry, LineActionsOpenTheirDialogsForTheCurrentLine)
{
    TestSession session(0, {"ManualStockAdjustment", "CustomStatusChange", "DeliveryRejection"},
                        QStringLiteral("96701,96702"), 96701);
    ScopedScriptedMessages messages;
    auto screen = Open();
    // The rights are held, but a unit without lines has no current line to act on, so all three
    // entries stay off.
    Search(*screen, QStringLiteral("HQ-EMPTY"));
    screen->ppHUDetailPopup();
    for (const char *item : {"mnuStockAdjustment", "mnuRejectStock", "mnuChangeStatus"})
        EXPECT_FALSE(Enabled(*screen, item)) << item;

    Search(*screen, QStringLiteral("HQ-ROUTED"));
    screen->ppHUDetailPopup();
    EXPECT_TRUE(Enabled(*screen, "mnuStockAdjustment"));
    EXPECT_TRUE(Enabled(*screen, "mnuChangeStatus"));
    QStringList opened;
    // Replaces the step that shows a dialog, so the test sees each one as the screen has prepared
    // it and nothing waits for a user. The two known types are told apart by cast; any other is
    // described by its object name and properties, since its class is not included here.
    screen->RunDialog = [&](QDialog &dialog) {
        if (auto *adjustment = qobject_cast<TfrmStockAdjustment *>(&dialog))
            opened.append(QStringLiteral("adjust %1").arg(adjustment->HULineID));
        else if (auto *status = qobject_cast<TfrmStockStatusChange *>(&dialog))
            opened.append(QStringLiteral("status %1").arg(status->HULineID));
        else
            opened.append(dialog.objectName() + u' ' + dialog.property("DeliveryID").toString() + u' '
                          + dialog.property("HUNo").toString() + u' ' + dialog.property("StyleNo").toString() + u' '
                          + dialog.property("SKUNo").toString());
        // Rejected tells the screen that the user closed the dialog without a change.
        return int(QDialog::Rejected);
    };
    screen->mnuStockAdjustmentClick();
    screen->mnuChangeStatusClick();
    EXPECT_EQ(opened, QStringList({"adjust 96306", "status 96306"}));

    // The rejection is another folder's dialog, opened by its class name.
    RegisterReceivingScreens(gScreenRegistry());
    // The rejection dialog is given a delivery, so the unit gets one first. The search runs again
    // because the header already loaded does not carry it.
    testdb::exec("update huheader set deliveryid = 96399 where huid = 96305");
    Search(*screen, QStringLiteral("HQ-ROUTED"));
    screen->ppHUDetailPopup();
    EXPECT_TRUE(Enabled(*screen, "mnuRejectStock"));
    opened.clear();
    screen->mnuRejectStockClick();
    EXPECT_EQ(opened, QStringList({"frmRejectStock 96399 HQ-ROUTED IVS1 IVSKU1"}));
}

TEST_F(HUEnquiry, AnAdjustmentShowsInTheAdjustmentsPanelAtOnce)
{
    TestSession session(0, {"ManualStockAdjustment", "CustomStatusChange"}, QStringLiteral("96701,96702"), 96701);
    ScopedScriptedMessages messages;
    auto screen = Open();
    // The panel is opened before the search here, so its query has to follow the header that the
    // search finds.
    child<QCheckBox>(screen.get(), QStringLiteral("chkShowAdjustments"))->click();
    Search(*screen, QStringLiteral("HQ-ROUTED"));
    ASSERT_TRUE(screen->qryHUAdjustments()->Active());
    // The check below works from this count rather than a fixed number, so it holds whatever
    // adjustments the unit already has.
    const int before = screen->qryHUAdjustments()->RecordCount();
    // The dialog stands in for itself: it writes its adjustment and closes with OK.
    screen->RunDialog = [&](QDialog &) {
        testdb::exec("insert into stockadjustments (tranid, trandate, tranuid, itemid, unitqty, huid, hulineid) "
                     "values (96390, now(), 96701, 96701, -1, 96305, 96306)");
        // Accepted reports a change, and the screen must then reload the adjustments; no search or
        // click follows that could do it instead.
        return int(QDialog::Accepted);
    };
    screen->mnuStockAdjustmentClick();
    // The row is deleted before the checks so that none is left behind. The query still holds the
    // rows it fetched after the dialog closed, so with the 2 adjustments of the set-up it counts
    // 3.
    testdb::exec("delete from stockadjustments where tranid = 96390");
    EXPECT_EQ(screen->qryHUAdjustments()->RecordCount(), before + 1);
    EXPECT_EQ(Column(screen->qryHUAdjustments(), "TRANID").contains(QStringLiteral("96390")), true);
}

} // namespace
