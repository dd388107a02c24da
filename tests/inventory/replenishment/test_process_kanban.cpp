/*
 * Drives the kanban screen and the TCKanbanCards class beneath it against the test database. A
 * card is scanned or typed, stored with status 0, marked with a print id and status 1 when its
 * batch prints, and completed with status 2. The tests follow that path through the form and also
 * call the class directly where batches, filters or competing workstations matter. Dialogs are
 * answered by scripted messages, and the form's OnPrint hook can stand in for real printing.
 */
#include <gtest/gtest.h>

#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "core/widgets/uJHComboBox.h"
#include "enquiryfixture.h"
#include "inventory/replenishment/uKanbanCards.h"
#include "inventory/replenishment/uKanbanPrint.h"
#include "inventory/replenishment/uScanCapture.h"
#include "inventory/replenishment/ufrmProcessKanban.h"
#include "platform/db/pgquery.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportoutput.h"
#include "scriptedmessages.h"
#include "testhelpers.h"
#include "testvalues.h"
#include "workstations.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace process_kanban_test {

using testvalues::failureOf;

// Customer 0003 (96761, client one, the landscape pick list) owns items 96761 (ITEMATT1 Z)
// and 96762 (no attributes) of product TX44710923; line-side bin RK01-A is replenished
// from areas IVA1 and IVA2, where KSUP2 holds item 96761 and KSUP1 item 96762. Customer
// 0004 (96763) belongs to client two, whose layout name is unknown; 0005 (96762) to client one.
class ProcessKanban : public EnquiryFixture
{
protected:
    // Clean comes before the inserts because their keys are fixed. Both items share one product
    // and customer and differ only in itematt1, which lets a test see which of them a scan picks.
    void SetUp() override
    {
        EnquiryFixture::SetUp();
        Clean();
        testdb::exec(
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(96761, 96701, '0003', 'Line one'), (96762, 96701, '0005', 'Line five'), (96763, 96702, '0004', 'Line four');"
            "update clients set kanbancards_componentname = 'frxNoSuch' where clientid = 96702;"
            "insert into productmaster (productid, styleno, styledesc, skuno) values (96761, 'KS', 'Kanban style', 'TX44710923');"
            "insert into items (itemid, productid, customerid, itematt1) values (96761, 96761, 96761, 'Z'), "
            "(96762, 96761, 96761, null), (96763, 96761, 96762, null), (96764, 96761, 96763, null);"
            "insert into bins (binid, binno, areaid, statusid, rplsourceareaidlist, reference) values "
            "(96761, 'RK01-A', 96701, 1700, '96701,96702', 'R7');"
            "insert into bins (binid, binno, areaid, statusid, rplitemid) values "
            "(96762, 'KSUP1', 96702, 1700, 96762), (96763, 'KSUP2', 96701, 1700, 96761)");
    }
    void TearDown() override
    {
        // The tests can redirect report printing, and that setting lives outside the fixture.
        // Emptying the resolver keeps it from reaching the next test.
        SetReportPrinterResolver({});
        Clean();
        EnquiryFixture::TearDown();
    }
    // Rows go before the rows they refer to: cards, then bins, items, the product and the
    // customers. Cards are removed by item, which also catches those added through the screen.
    // Client two belongs to the base data, so its layout name is put back instead of deleted.
    static void Clean()
    {
        testdb::exec("delete from kanbancards where itemid between 96761 and 96764;"
                     "delete from bins where binid between 96761 and 96763;"
                     "delete from items where itemid between 96761 and 96764;"
                     "delete from productmaster where productid = 96761;"
                     "delete from customers where customerid between 96761 and 96763;"
                     "update clients set kanbancards_componentname = 'frxKanbanCardsLandscape' where clientid = 96702");
    }
    // Unprinted cards of an item with the source areas (NULL when empty).
    static void Cards(int count, int itemId, const std::string &areas = {})
    {
        // The areas are placed inside the SQL literal as they are, so a caller has to double a
        // quote itself. The cards get no process id here.
        testdb::exec("insert into kanbancards (binid, itemid, qty, createuid, sourceareas) select 96761, "
                     + std::to_string(itemId) + ", 1, 96701, " + (areas.empty() ? "null" : "'" + areas + "'")
                     + " from generate_series(1, " + std::to_string(count) + ")");
    }
    static int Count(const std::string &where)
    {
        // The fixed item range keeps cards of other data out of the figures, whatever condition is
        // added.
        return std::stoi(testdb::scalar("select count(*) from kanbancards where itemid between 96761 and 96764 and "
                                        + where));
    }
    // Prints the new cards under the filter: the size of each print id's batch, in order.
    std::vector<int> Print(const TKanbanFilter &filter)
    {
        std::vector<int> sizes;
        TPgQuery q(&dm->dbMain(), nullptr);
        // The callback runs after a batch has been marked, so counting the cards that carry its
        // print id gives the batch size.
        TCKanbanCards(*gCore, q).PrintNewCards(filter, [&](int printID) {
            sizes.push_back(Count("printid = " + std::to_string(printID)));
        });
        return sizes;
    }
    static int LastPrintID()
    {
        // Reading last_value does not advance the sequence, unlike nextval, so the measurement
        // itself uses up no id.
        return std::stoi(testdb::scalar("select last_value from gen_kanbancardprintid"));
    }
    std::unique_ptr<TfrmProcessKanban> Open(const QStringList &rights = {"KanbanAutoRefresh", "KanbanAutoPrint",
                                                                         "KanbanPrintNewCards"})
    {
        // The old session has to end before the new one starts. Plain assignment would construct
        // the new one first and have both alive for a moment.
        session.reset();
        session = std::make_unique<TestSession>(1, rights, QStringLiteral("96701,96702"));
        auto form = std::make_unique<TfrmProcessKanban>();
        form->show();
        // The client is chosen and its Change handler run before the customer is looked up. The
        // order matters because findText gives -1 for a text not in the list, and that index would
        // leave no customer selected.
        form->cmbClients()->setCurrentIndex(form->cmbClients()->findText(QStringLiteral("IV client one")));
        form->cmbClients()->Change();
        form->cmbCustomers()->setCurrentIndex(form->cmbCustomers()->findText(QStringLiteral("Line one")));
        return form;
    }

    // An answer given with answer() serves one question. Without one the question counts as
    // confirmed, so tests that expect a yes often set nothing.
    ScopedScriptedMessages messages;
    std::unique_ptr<TestSession> session;
};

TEST_F(ProcessKanban, ACardFillsTheEditsAndAddTakesTheItemWithoutAttributesAndItsSupplyBins)
{
    auto form = Open();
    EXPECT_TRUE(form->ExistingProcessID());
    // The code takes 5 characters on this card and the line side 4, which makes 33 in all. This
    // text has 28, so the quantity is complete but only 4 characters are left for the code, which
    // stays empty.
    form->edtKanban()->setText(QStringLiteral("RK01-A00TX4471-0923000200000"));
    EXPECT_EQ(form->edtDemandQty()->text(), QStringLiteral("00020"));
    EXPECT_TRUE(form->edtCardCode()->text().isEmpty());
    // This text is one character too long. The edits checked below must hold the fields of the
    // 33-character card that follows, with nothing left over from this one.
    form->edtKanban()->setText(QStringLiteral("RK01-A00TX4471-092300020000070L001"));
    form->edtKanban()->setText(QStringLiteral("RK01-A00TX4471-09230002000007L001"));
    EXPECT_EQ(form->edtBinNo()->text(), QStringLiteral("RK01-A"));
    EXPECT_EQ(form->edtSKUNo()->text(), QStringLiteral("00TX4471-0923"));
    EXPECT_EQ(form->edtCardCode()->text(), QStringLiteral("00007"));
    EXPECT_EQ(form->edtLineSide()->text(), QStringLiteral("L001"));

    // The existing process id is confirmed; another workstation's newer one takes over.
    const int last = std::stoi(testdb::scalar("select nextval('gen_kanbanprocessid')"));
    form->edtProcessID()->setText(QString::number(last - 1));
    emit form->edtKanban()->returnPressed();
    EXPECT_EQ(messages->shown().front().text, QStringLiteral("Are you sure you want to use an existing process ID?"));
    EXPECT_EQ(form->pnlMessage()->text(), QStringLiteral(" Card added successfully"));
    // Item 96762 is taken because it has no attributes, and KSUP1 is the bin that holds it. The
    // source areas come from the list on bin RK01-A. As concat_ws leaves out nulls, a column
    // without a value would shorten the text and fail the comparison.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', processid - " + std::to_string(last) + ", itemid, qty, cardcode, "
                             "linesidecode, sourcebins, sourceareas, statusid) from kanbancards where binid = 96761"),
              "1|96762|20|00007|L001|KSUP1|IVA1,IVA2|0");
    EXPECT_FALSE(form->ExistingProcessID());
    EXPECT_TRUE(form->edtKanban()->text().isEmpty());
    // The list behind the screen already contains the new card, without a refresh by the test.
    EXPECT_EQ(form->qryCards()->FieldByName("SOURCEBINS").AsString(), QStringLiteral("KSUP1"));

    // A bin that does not exist is reported in the message panel, so the operator can go on
    // scanning. A missing entry, tested next, brings up a dialog instead.
    form->edtBinNo()->setText(QStringLiteral("NOBIN"));
    form->edtSKUNo()->setText(QStringLiteral("X"));
    form->edtDemandQty()->setText(QStringLiteral("1"));
    form->btnAddClick();
    EXPECT_EQ(form->pnlMessage()->text(), QStringLiteral(" Bin number 'NOBIN' does not exist"));
    EXPECT_TRUE(form->pnlMessage()->IsError());
    form->edtBinNo()->clear();
    form->btnAddClick();
    EXPECT_EQ(messages->last(),
              QStringLiteral("Please supply the client, customer, bin and sku numbers, together with a quantity."));
}

// A card's quantity is set over the one the window showed: another station's change of it
// since refuses and is kept; a printed or deleted card keeps its own refusal.
TEST_F(ProcessKanban, ACardQuantityChangedByAnotherStationSinceItWasShownIsNotWrittenOver)
{
    Cards(1, 96761);
    const int card = std::stoi(testdb::scalar("select min(cardid) from kanbancards where itemid = 96761"));
    const std::string qty = "select qty from kanbancards where cardid = " + std::to_string(card);
    TPgQuery q(&dm->dbMain(), nullptr);
    // The shown quantity 1 matches the stored one, so the card takes 4.
    EXPECT_EQ(failureOf([&] { TCKanbanCards(*gCore, q).UpdateQty(card, 4, QVariant(1)); }), QString());
    testdb::exec("update kanbancards set qty = 7 where cardid = " + std::to_string(card));
    // The window still shows 4, but 7 is stored by now. The 9 is refused and the other station's 7
    // stays.
    EXPECT_EQ(failureOf([&] { TCKanbanCards(*gCore, q).UpdateQty(card, 9, QVariant(4)); }), RecordChangedText);
    EXPECT_EQ(testdb::scalar(qty), "7");
    testdb::exec("delete from kanbancards where cardid = " + std::to_string(card));
    // The shown 7 was right until the card was deleted, so the refusal is about the missing card
    // and not about a changed value.
    EXPECT_EQ(failureOf([&] { TCKanbanCards(*gCore, q).UpdateQty(card, 9, QVariant(7)); }),
              QStringLiteral("The card does not exist anymore or has been printed/completed."));
}

TEST_F(ProcessKanban, NewCardsPrintInBatchesOfTwentySix)
{
    Cards(53, 96762);
    // A batch holds at most 26 cards: 53 gives two full batches and one with the single card left.
    EXPECT_EQ(Print({}), (std::vector<int>{26, 26, 1}));
    EXPECT_EQ(Count("statusid = 1 and printuid = 96701 and printdate is not null"), 53);

    testdb::exec("delete from kanbancards where itemid between 96761 and 96764");
    Cards(52, 96762);
    const int before = LastPrintID();
    // With 52 cards the second batch is full as well, so the loop can only learn that nothing is
    // left by trying a third batch. That costs a print id but gives no callback.
    EXPECT_EQ(Print({}), (std::vector<int>{26, 26}));
    // A third id was drawn after the last full batch and is left without cards.
    EXPECT_EQ(LastPrintID(), before + 3);

    // A chosen customer without unprinted cards prints nothing.
    TKanbanFilter other;
    other.CustomerID = 96763;
    EXPECT_TRUE(Print(other).empty());
}

TEST_F(ProcessKanban, SourceAreasGroupTheBatchesAndStayValues)
{
    Cards(1, 96762, "A1");
    Cards(1, 96762, "A1,A2");
    TKanbanFilter nonMatch;
    nonMatch.MultiNonMatch = true;
    // MultiNonMatch on its own selects the card that names several areas and leaves the one with
    // only A1 unprinted.
    EXPECT_EQ(Print(nonMatch), (std::vector<int>{1}));
    EXPECT_EQ(Count("statusid = 1 and sourceareas = 'A1,A2'"), 1);
    testdb::exec("update kanbancards set statusid = 0, printid = null where itemid = 96762");
    // Both cards would fit into one batch, yet each differing area list gets its own print id.
    EXPECT_EQ(Print({}), (std::vector<int>{1, 1}));

    // A typed area with a quote is a value to match.
    Cards(1, 96762, "A1''x");
    TKanbanFilter typed;
    typed.SourceAreas = QStringLiteral("A1'x");
    // ListStatement only builds the text and its parameters. The typed area must travel in Params,
    // where its quote cannot end a literal, and the count of 1 shows that it still matches.
    const TKanbanStatement s = TCKanbanCards::ListStatement(typed);
    EXPECT_FALSE(s.SQL.contains(QLatin1String("A1'x")));
    TPgQuery q(&dm->dbMain(), nullptr);
    RunSQL(q, s.SQL, s.Params);
    EXPECT_EQ(CountRecords(q), 1);
    typed.ExactMatch = true;
    EXPECT_EQ(Print(typed), (std::vector<int>{1}));
    // ExactMatch is still set, and an exact match with no area to compare is refused while the
    // statement is built.
    typed.SourceAreas.clear();
    EXPECT_EQ(failureOf([&] { TCKanbanCards::ListStatement(typed); }),
              QStringLiteral("No source areas specified for 'Multi Source' selection."));
}

TEST_F(ProcessKanban, PickListsPrintOnlyForKnownLayoutsAndCustomers)
{
    QTemporaryDir dir;
    SendReportJobsToPdfFolder(dir.path());
    // The job counter is shared by the whole process, so it starts from zero here for the count of
    // one job to mean anything.
    ResetReportPrintJobCount();
    auto form = Open();
    Cards(2, 96762);
    form->btnPrintNewClick();
    EXPECT_EQ(ReportPrintJobCount(), 1);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}).size(), 1);
    // Cards not printed yet have a null print id, which max passes over.
    const int printID = std::stoi(testdb::scalar("select max(printid) from kanbancards where itemid = 96762"));
    TPgQuery q(&dm->dbMain(), nullptr);
    TCKanbanCards cards(*gCore, q);
    const TKanbanReport report = cards.Report(printID);
    // The test stops here if the entries are missing, because the code below reads the front page
    // of the prepared report.
    ASSERT_EQ(report.Entries.size(), 2u);
    const QStringList texts = PrepareKanbanReport(report).pages.front().Texts();
    for (const char *text : {"KANBAN PICK LIST", "0003 - Line one", "RK01-A", "Page 1 of 1", "Signature", "R7"})
        EXPECT_TRUE(texts.contains(QLatin1String(text))) << text;
    TKanbanReport other = report;
    // Despite its name this is a layout the report code knows. Its page is recognised by the
    // Description text.
    other.ComponentName = QStringLiteral("frxKanbanCards_notused");
    EXPECT_TRUE(PrepareKanbanReport(other).pages.front().Texts().contains(QStringLiteral("Description")));

    // Client two names no layout of the screen: the batch stays printed for a re-print.
    messages->clear();
    Cards(1, 96764);
    // The screen still has Line one selected, yet the waiting card of customer 96763 is taken too.
    // Its batch is marked before the layout is looked up, which is why status 1 remains after the
    // error.
    form->btnPrintNewClick();
    EXPECT_EQ(messages->last(), QStringLiteral("SYSERR483: Component frxNoSuch not found."));
    EXPECT_EQ(Count("itemid = 96764 and statusid = 1"), 1);
    // Customer 0005 belongs to the client whose layout worked above, so here it is the customer
    // that is refused and not the layout.
    Cards(1, 96763);
    form->btnPrintNewClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Invalid customer for Kanban prints."));
}

TEST_F(ProcessKanban, PrintedCardsCannotBeChangedAndTwoStationsNeverShareACard)
{
    auto form = Open();
    Cards(1, 96762);
    form->RefreshCards();
    ASSERT_EQ(CountRecords(*form->qryCards()), 1);
    // The screen loaded the card while it was unprinted and does not learn of this change. The
    // delete has to check the stored status and not the one in the list.
    testdb::exec("update kanbancards set statusid = 1, printid = 1 where itemid = 96762");
    form->mnuDeleteCardClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to delete this kanban card?"));
    EXPECT_EQ(form->pnlMessage()->text(), QStringLiteral(" No items deleted. The item has already been processed."));
    EXPECT_EQ(Count("itemid = 96762"), 1);

    testdb::exec("delete from kanbancards where itemid = 96762");
    Cards(30, 96762);
    const QString ids = QString::fromStdString(
        testdb::scalar("select string_agg(cardid::text, ',') from kanbancards where itemid = 96762"));
    QList<int> cardIDs;
    for (const QString &id : ids.split(u','))
        cardIDs.append(id.toInt());
    TPgQuery gate(&dm->dbMain(), nullptr);
    const std::vector<QString> outcomes =
        workstations::RunAtOnce(gate, 2, 96701, [&](int station, TCore &core, TPgQuery &query) {
            // Both stations try to mark the same 30 cards, each with its own print id. The slower
            // one finds none left to mark, which is not an error, so both commit.
            TCKanbanCards(core, query).MarkBatch(96790 + station, cardIDs);
        });
    EXPECT_EQ(workstations::Commits(outcomes), 2);
    EXPECT_EQ(Count("statusid = 1 and printid in (96790, 96791)"), 30);
    // A single print id shows that the cards were not split between the stations.
    EXPECT_EQ(std::stoi(testdb::scalar("select count(distinct printid) from kanbancards where itemid = 96762")), 1);
}

TEST_F(ProcessKanban, CompletingAndRePrintingFollowTheSelectedCard)
{
    auto form = Open();
    std::vector<std::pair<int, bool>> printed;
    // With this hook set, a print request is recorded together with its preview flag.
    form->OnPrint = [&](int printID, bool preview) { printed.emplace_back(printID, preview); };
    Cards(2, 96762);
    // This leaves one printed card and, with the card added next, two unprinted ones, all three in
    // process 96795. The newest card of item 96762 loses its print id but keeps its process id.
    testdb::exec("update kanbancards set statusid = 1, printid = 96795, processid = 96795 where itemid = 96762;"
                 "update kanbancards set statusid = 0, printid = null where cardid = (select max(cardid) from kanbancards "
                 "where itemid = 96762)");
    Cards(1, 96761);
    testdb::exec("update kanbancards set processid = 96795 where itemid = 96761");
    form->rbtnPrinted()->setChecked(true);
    form->RefreshCards();
    ASSERT_EQ(CountRecords(*form->qryCards()), 1);
    // The refusal applies to the first click only; the second click is confirmed by default and
    // asks for a preview.
    messages->answer(mrNo);
    form->mnuReprintClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Re-print Print ID 96795?"));
    EXPECT_TRUE(printed.empty());
    form->mnuReprintClick();
    EXPECT_EQ(printed, (std::vector<std::pair<int, bool>>{{96795, true}}));
    form->mnuCompleteCardClick();
    EXPECT_EQ(Count("statusid = 2 and completeuid = 96701 and completedate is not null"), 1);

    // By process id, whatever the state.
    form->rbtnPrintID()->setChecked(true);
    // The card with this print id is completed by now, but a search by print id lists it all the
    // same. Its process id then decides which cards are completed.
    form->edtPrintID()->setValue(96795);
    form->RefreshCards();
    form->mnuCompleteProcessClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Complete all cards for Process ID 96795?"));
    // The count includes the card completed earlier and the two that were never printed.
    EXPECT_EQ(Count("statusid = 2"), 3);
}

TEST_F(ProcessKanban, AutoPrintPrintsTheNewCardsAtTheEndOfTheCountdown)
{
    auto form = Open();
    std::vector<int> printed;
    form->OnPrint = [&](int printID, bool) { printed.push_back(printID); };
    Cards(1, 96762, "A1");
    Cards(1, 96762, "B2");
    // The area has to be filled in before auto-print is ticked, because that box is enabled only
    // while there is one.
    form->edtSourceArea()->setText(QStringLiteral("A1"));
    form->chkAutoPrint()->setChecked(true);
    form->chkAutoRefresh()->setChecked(true);
    // The countdown is ticked by hand, so the test does not wait for a timer. It starts at 4 when
    // auto-refresh is switched on: three ticks do nothing and the fourth prints, after which it
    // runs from 30.
    for (int tick = 0; tick < 3; ++tick)
        form->Countdown()->Tick();
    EXPECT_TRUE(printed.empty());
    form->Countdown()->Tick();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(Count("statusid = 1 and sourceareas = 'A1'"), 1);
    // The area in the screen's filter also limits the automatic print, so the B2 card keeps
    // waiting.
    EXPECT_EQ(Count("statusid = 0 and sourceareas = 'B2'"), 1);
    EXPECT_EQ(form->chkAutoRefresh()->text(), QStringLiteral("Updating in 30 second(s)"));
    form->chkAutoRefresh()->setChecked(false);
}

TEST_F(ProcessKanban, TheSourceAreaControlsAndTheRights)
{
    auto form = Open({"KanbanAutoRefresh"});
    EXPECT_TRUE(form->chkAutoRefresh()->isEnabled());
    // Without the two print rights both print controls stay disabled, and typing a source area
    // does not change that for auto-print.
    EXPECT_FALSE(form->btnPrintNew()->isEnabled());
    form->edtSourceArea()->setText(QStringLiteral("A1"));
    EXPECT_FALSE(form->chkAutoPrint()->isEnabled());
    form = Open();
    // With every right granted, auto-print still waits for a source area. Clearing the area later
    // unticks the box and does not merely disable it.
    EXPECT_FALSE(form->chkAutoPrint()->isEnabled());
    form->edtSourceArea()->setText(QStringLiteral("A1"));
    EXPECT_TRUE(form->chkAutoPrint()->isEnabled());
    form->chkAutoPrint()->setChecked(true);
    form->edtSourceArea()->clear();
    EXPECT_FALSE(form->chkAutoPrint()->isChecked());

    // The ways of filtering by area exclude one another: ticking this one locks the text field and
    // both multi-area boxes.
    form->chkEmptySourceAreas()->setChecked(true);
    EXPECT_FALSE(form->edtSourceArea()->isEnabled());
    EXPECT_FALSE(form->chkMultiSourceAreas()->isEnabled());
    EXPECT_FALSE(form->chkMultiSourceAreasNonMatch()->isEnabled());
    form->chkEmptySourceAreas()->setChecked(false);
    form->chkMultiSourceAreasNonMatch()->setChecked(true);
    EXPECT_FALSE(form->edtSourceArea()->isEnabled());
    EXPECT_FALSE(form->chkEmptySourceAreas()->isEnabled());
    EXPECT_FALSE(form->chkMultiSourceAreas()->isEnabled());
    form->chkMultiSourceAreasNonMatch()->setChecked(false);
    EXPECT_TRUE(form->edtSourceArea()->isEnabled());

    // Entering a print id also switches the list to the search by print id.
    form->edtPrintID()->setValue(5);
    EXPECT_TRUE(form->rbtnPrintID()->isChecked());

    form->chkAutoRefresh()->setChecked(true);
    EXPECT_EQ(form->chkAutoRefresh()->text(), QStringLiteral("Updating in 4 second(s)"));
    form->chkAutoRefresh()->setChecked(false);
    EXPECT_EQ(form->chkAutoRefresh()->text(), QStringLiteral("Auto-refresh the screen every 30 seconds"));
}

// A card whose quantity field carries a sign, or reads nothing, adds no card.
TEST_F(ProcessKanban, AScannedQuantityBelowOneIsRefused)
{
    auto form = Open();
    // The quantity sits in the same 5 characters in both texts: the first reads -0020 and the
    // second 00000. Both cards are otherwise complete, so the quantity alone decides.
    for (const QString &card : {QStringLiteral("RK01-A00TX4471-0923-002000007L001"),
                                QStringLiteral("RK01-A00TX4471-09230000000007L001")}) {
        SCOPED_TRACE(card.toStdString());
        form->edtKanban()->setText(card);
        emit form->edtKanban()->returnPressed();
        EXPECT_EQ(form->pnlMessage()->text(), QStringLiteral(" Please enter a valid integer value as a quantity."));
        EXPECT_TRUE(form->pnlMessage()->IsError());
        EXPECT_EQ(Count("binid = 96761"), 0);
        form->edtKanban()->clear();
    }
    TPgQuery q(&dm->dbMain(), nullptr);
    TKanbanNewCard card;
    card.BinNo = QStringLiteral("RK01-A");
    card.SKU = QStringLiteral("00TX4471-0923");
    card.CustomerID = 96761;
    // The class is called without the form to show that it refuses the quantity itself.
    card.Qty = -20;
    EXPECT_EQ(failureOf([&] {
                  // Add runs inside a transaction opened by the caller. The refusal throws before
                  // Commit, so nothing is stored.
                  TQueryTransaction t = StartQueryTransaction(q, false);
                  TCKanbanCards(*gCore, q).Add(card);
                  t.Commit();
              }),
              QStringLiteral("Please enter a valid integer value as a quantity."));
    EXPECT_EQ(Count("binid = 96761"), 0);
}

// Two stations completing one printed card: one completes it, the other is told.
TEST_F(ProcessKanban, ACardIsCompletedOnce)
{
    Cards(1, 96762);
    testdb::exec("update kanbancards set statusid = 1, printid = 96796 where itemid = 96762");
    const int card = std::stoi(testdb::scalar("select cardid from kanbancards where itemid = 96762"));
    TPgQuery gate(&dm->dbMain(), nullptr);
    const std::vector<QString> outcomes =
        workstations::RunAtOnce(gate, 2, 96701, [&](int, TCore &core, TPgQuery &query) {
            TCKanbanCards(core, query).Complete(card);
        });
    // The lines below pick winner and loser from the two outcomes, which makes sense only if
    // exactly one station committed.
    ASSERT_EQ(workstations::Commits(outcomes), 1);
    // An empty outcome means success. The stations work as users 96701 and 96702, so completeuid
    // has to name the one that got through.
    const int winner = outcomes[0].isEmpty() ? 96701 : 96702;
    EXPECT_EQ(outcomes[outcomes[0].isEmpty() ? 1 : 0], TCKanbanCards::AlreadyCompletedMessage);
    EXPECT_EQ(Count("statusid = 2 and completeuid = " + std::to_string(winner)), 1);
}

// Typed code and line side stop at their columns' widths: the card is stored, never
// refused by the server.
TEST_F(ProcessKanban, TypedCodeAndLineSideStopAtTheirColumnsWidths)
{
    // The widths are read from the database catalogue, so the test follows the columns if they are
    // resized.
    const auto width = [](const char *column) {
        return std::stoi(testdb::scalar(std::string("select character_maximum_length from information_schema.columns "
                                                    "where table_name = 'kanbancards' and column_name = '")
                                        + column + "'"));
    };
    const int code = width("cardcode"), side = width("linesidecode");
    auto form = Open();
    EXPECT_EQ(form->edtCardCode()->maxLength(), code);
    EXPECT_EQ(form->edtLineSide()->maxLength(), side);
    form->edtBinNo()->setText(QStringLiteral("RK01-A"));
    form->edtSKUNo()->setText(QStringLiteral("00TX4471-0923"));
    form->edtDemandQty()->setText(QStringLiteral("2"));
    // Three characters more than the column holds are entered; the edit keeps only as many as its
    // maxLength allows.
    form->edtCardCode()->insert(QString(code + 3, u'5'));
    form->edtLineSide()->insert(QString(side + 3, u'4'));
    EXPECT_EQ(form->edtCardCode()->text(), QString(code, u'5'));
    EXPECT_EQ(form->edtLineSide()->text(), QString(side, u'4'));
    messages->answer(mrYes);
    form->btnAddClick();
    EXPECT_EQ(form->pnlMessage()->text(), QStringLiteral(" Card added successfully"));
    // The full width reaches the table: each value is stored exactly as long as its column
    // permits.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', qty, cardcode, linesidecode) from kanbancards where binid = 96761"),
              "2|" + std::string(code, '5') + "|" + std::string(side, '4'));
}

} // namespace process_kanban_test
