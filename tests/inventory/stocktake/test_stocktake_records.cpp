// Stocktake records: putting bins and HUs into a stocktake (service and screen), the
// pairing of a snapshot with the live stock, and closing a session.
#include "stocktakefixture.h"

#include "core/widgets/uJHComboBox.h"
#include "inventory/stocktake/ufrmStocktake.h"
#include "inventory/stocktake/ufrmStocktakeBinTab.h"
#include "inventory/stocktake/ufrmStocktakeHUTab.h"
#include "platform/grid/dbgrid.h"
#include "testday.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <map>
#include <memory>
#include <tuple>

namespace {

using namespace stocktakefixture;

class StocktakeRecords : public StocktakeFixture
{
protected:
    // Gives the screen to the test, so it is destroyed at the end of the test and before the
    // tear-down deletes its rows. Opened() is checked first, since a screen that refused to open
    // would make later failures misleading.
    std::unique_ptr<TfrmStocktake> open()
    {
        auto screen = std::make_unique<TfrmStocktake>();
        EXPECT_TRUE(screen->Opened());
        screen->show();
        return screen;
    }

    // Lists the bins by number on the bin tab and selects the given ones, in that order.
    void listAndSelect(TfrmStocktake &screen, const std::vector<int> &listed, const std::vector<int> &selected)
    {
        QString text;
        // The memo takes one bin number per line.
        for (int b : listed)
            text += QString::fromStdString(binNo(b)) + u'\n';
        child<QPlainTextEdit>(&screen, QStringLiteral("memBins"))->setPlainText(text);
        screen.BinTab()->ShowStocktakeBins();
        // Every bin asked for must come back, otherwise a later selection would fail less clearly.
        // An ASSERT here ends the helper alone; the test carries on.
        ASSERT_EQ(screen.BinTab()->qryBins()->RecordCount(), int(listed.size()));
        for (int b : selected) {
            ASSERT_TRUE(screen.BinTab()->qryBins()->Locate(QStringLiteral("BINID"), b));
            // The grid selects by record number, so Locate first makes the bin's row the current
            // one. Selections add up.
            screen.BinTab()->grdBins()->SelectRecord(screen.BinTab()->qryBins()->RecNo());
        }
    }

    // Pairs of the pairing: (snapshot line, live line) -> drift.
    std::map<std::pair<int, int>, int> pairs(int ssId, int binId)
    {
        // The last argument asks for all pairs and not just for the differences. Pairing builds
        // the statement and its parameters; running it is left to the caller.
        const TStocktakeStatement s = TCStocktake::Pairing(ssId, binId, false);
        RunSQL(*query, s.SQL, s.Params);
        std::map<std::pair<int, int>, int> result;
        // A side without a line is null and reads as 0. Pairs with the same key overwrite each
        // other, so several HUs without lines would show as one {0, 0}.
        for (; !query->Eof(); query->Next())
            result[{query->FieldByName("S_HULINEID").AsInteger(), query->FieldByName("L_HULINEID").AsInteger()}] =
                query->FieldByName("DRIFT").AsInteger();
        query->Close();
        return result;
    }
};

TEST_F(StocktakeRecords, SchemaFillsKeysAndTheBinTriggerKeepsTheSession)
{
    const int b = bins(1)[0];
    // The status is changed directly, without the service, so the session number can only come
    // from the database.
    testdb::exec("update bins set statusid = 1710 where binid = " + num(b));
    const int stk = binInt(b, "stkid");
    EXPECT_GT(stk, 0);
    // Leaving stocktake clears the number again; -1 is the getter's null.
    testdb::exec("update bins set statusid = 1700 where binid = " + num(b));
    EXPECT_EQ(binInt(b, "stkid"), -1);
    // A writer that sets the session itself keeps it.
    testdb::exec("update bins set statusid = 1710, stkid = 424242 where binid = " + num(b));
    // The trigger fills in a number only where the update gave none. Otherwise a service that had
    // made its session first would lose the link to it.
    EXPECT_EQ(binInt(b, "stkid"), 424242);

    // Nothing but the bin is given: the key and the creation date have to come from the database.
    const int session = scalarInt("insert into binstksession (binid) values (" + num(b) + ") returning stkid");
    EXPECT_GT(session, 0);
    EXPECT_EQ(scalarInt("select count(*) from binstksession where createdate is not null and stkid = " + num(session)),
              1);
    const int ss = snapshot(b, session);
    EXPECT_GT(ss, 0);
    EXPECT_EQ(scalarInt("select count(*) from transactiontypes where transactiontypeid = 120"), 1);
}

TEST_F(StocktakeRecords, AddedBinsTakeTheirOwnCountsAndGoIntoStocktake)
{
    const std::vector<int> b = bins(2);
    const int it = item();
    // The bin search is limited to the core's client list, so the user needs the client of this
    // item.
    grantClientsOf({it});
    const int full = hu(b[0]);
    // Two lines of 4 and 3 units, so the session must note 7.
    const int l1 = line(full, it, 4), l2 = line(full, it, 3);
    // An HU without lines: the bin holds an HU but no stock.
    const int emptyHU = hu(b[1]);

    auto screen = open();
    listAndSelect(*screen, b, b);
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    // The one question before the run. No bin is refused, so no other may follow.
    messages->answer(mrYes);
    screen->BinTab()->btnAddBinToStocktakeClicked();
    ASSERT_EQ(messages->count(), 1) << messages->last().toStdString();
    EXPECT_EQ(messages->last(), QStringLiteral("Add selected bin(s) to Stocktake?"));

    const int stkFull = binInt(b[0], "stkid"), stkEmpty = binInt(b[1], "stkid");
    ASSERT_GT(stkFull, 0);
    ASSERT_GT(stkEmpty, 0);
    // Each bin gets a session of its own, even when they are added in one run.
    EXPECT_NE(stkFull, stkEmpty);
    EXPECT_EQ(sessionInt(stkFull, "isbinempty"), 0);
    EXPECT_EQ(sessionInt(stkFull, "unitcount"), 7);
    // Emptiness goes by stock and not by HUs: the bin with the bare HU is empty and has 0 units.
    EXPECT_EQ(sessionInt(stkEmpty, "isbinempty"), 1);
    EXPECT_EQ(sessionInt(stkEmpty, "unitcount"), 0);
    EXPECT_EQ(sessionInt(stkEmpty, "stkmethodid"), 2);
    EXPECT_EQ(sessionInt(stkEmpty, "createuid"), kUser);
    for (int bin : b) {
        EXPECT_EQ(binInt(bin, "statusid"), 1710);
        // Added as whole bins, so not partial, which is the difference from adding single HUs.
        EXPECT_EQ(binInt(bin, "stkisPartial"), 0);
        EXPECT_EQ(binInt(bin, "stkmethodid"), 2);
    }
    // The status goes down to the HUs and their lines. The HU without lines is moved as well.
    EXPECT_EQ(huStatus(full), 1054);
    EXPECT_EQ(huStatus(emptyHU), 1054);
    EXPECT_EQ(lineStatus(l1), 1071);
    EXPECT_EQ(lineStatus(l2), 1071);
    // Added bins no longer qualify.
    EXPECT_EQ(screen->BinTab()->qryBins()->RecordCount(), 0);
}

TEST_F(StocktakeRecords, RefusedBinsAskAndTheAnswerDecidesTheRest)
{
    // The answer to the first refusal, how many refusals are asked about in all, and whether the
    // last bin still gets in.
    struct Case
    {
        TModalResult answer;
        int questions;
        bool lastAdded;
    };
    // The second and third of four bins are refused. No stops at the second, so the fourth is not
    // reached. Yes goes on and asks again at the third. Yes to all passes the third without a
    // question and adds the fourth.
    for (const Case &c : {Case{mrNo, 1, false}, Case{mrYes, 2, true}, Case{mrYesToAll, 1, true}}) {
        SCOPED_TRACE(int(c.answer));
        const std::vector<int> b = bins(4);
        const int it = item();
        grantClientsOf({it});
        // One good bin before and one after the two bad ones, so that the run is seen both to
        // start and to carry on.
        line(hu(b[0]), it, 1);
        line(hu(b[1]), it, 2, 1100); // held
        const int routed = hu(b[2]);
        testdb::exec("update huheader set routeid = 1 where huid = " + num(routed));
        line(hu(b[3]), it, 1);

        auto screen = open();
        listAndSelect(*screen, b, b);
        ScopedScriptedMessages messages;
        messages->setStrict(true);
        // The first answer starts the run and the second is the one under test. The third is
        // needed only after a plain Yes, when the third bin asks too.
        messages->answer(mrYes);
        messages->answer(c.answer);
        messages->answer(mrYes);
        screen->BinTab()->btnAddBinToStocktakeClicked();
        // The opening question plus the refusals: 1 + 2 = 3 for Yes, 1 + 1 = 2 for the other two.
        ASSERT_EQ(messages->count(), 1 + c.questions);
        EXPECT_EQ(messages->shown()[1].text, QString::fromStdString(binNo(b[1]))
                                                 + QStringLiteral(": Bin contents is not in available status.. "
                                                                  "Continue with rest of the bins?"));
        EXPECT_EQ(messages->shown()[1].buttons, TMsgDlgButtons::mbYesNoYesToAll);
        if (c.questions == 2) {
            EXPECT_EQ(messages->shown()[2].text,
                      QString::fromStdString(binNo(b[2]))
                          + QStringLiteral(": One or more HUs in this bin has active routes assigned to them.. "
                                           "Continue with rest of the bins?"));
        }
        // What was done before the refusal stays done, even after No.
        EXPECT_EQ(binInt(b[0], "statusid"), 1710);
        // Refused bins keep their status whatever the answer was.
        EXPECT_EQ(binInt(b[1], "statusid"), 1700);
        EXPECT_EQ(binInt(b[2], "statusid"), 1700);
        EXPECT_EQ(binInt(b[3], "statusid"), c.lastAdded ? 1710 : 1700);
        testdb::exec("update huheader set routeid = null where huid = " + num(routed));
    }
}

TEST_F(StocktakeRecords, AStopBetweenRowsEndsTheRun)
{
    const std::vector<int> b = bins(2);
    // Only the id is filled in: the bin number is for messages, and this run has no refusal to
    // report.
    QList<TStocktakeRow> rows;
    for (int bin : b) {
        TStocktakeRow r;
        r.BinID = bin;
        rows << r;
    }
    int steps = 0;
    TCStocktake stocktake(*core, *query);
    // The last function is called between rows and decides whether to go on. The result is the
    // number of rows done.
    const int done = RunStocktakeRows(
        *query, rows, [](const TStocktakeRow &r) { return r.BinNo; }, QString(),
        [&](const TStocktakeRow &r) { stocktake.AddBin(r.BinID, 2); },
        [&] {
            ++steps;
            // False asks for the stop, as a cancelled progress display would.
            return false;
        });
    // The stop comes after the first row: one step, one bin added and kept, and the second not
    // touched.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(binInt(b[0], "statusid"), 1710);
    EXPECT_EQ(binInt(b[1], "statusid"), 1700);
}

TEST_F(StocktakeRecords, BinRoutedToIsRefused)
{
    const int b = bins(1)[0];
    // The routed HU stands in a bin of its own. The bin to be added holds nothing, so its contents
    // cannot be the reason for the refusal.
    const int other = hu(bins(1)[0]);
    // The building and area are taken from the bin's own area, so the route really leads to this
    // bin.
    testdb::exec("insert into huroute (routeid, routetypeid, huid, binid, buildingid, areaid, exphu, createuid) select "
                 "nextval('gen_routeid'), 100, " + num(other) + ", b.binid, a.buildingid, a.areaid, 0, 0 from bins b "
                 "join areas a on a.areaid = b.areaid where b.binid = " + num(b));
    TQueryTransaction t = StartQueryTransaction(*query, false);
    // The refused call is the last thing done in this transaction, which is never committed.
    EXPECT_EQ(stockfixture::failureOf([&] { TCStocktake(*core, *query).AddBin(b, 0); }),
              QStringLiteral("Bin is the destination for active route(s)."));
}

TEST_F(StocktakeRecords, BroadSearchesAreRefusedOrAsked)
{
    const std::vector<int> b = bins(1);
    auto screen = open();
    auto *filter = child<QComboBox>(screen.get(), QStringLiteral("cmbTranFilter"));
    // Entries 1 and 4 are refused outright when nothing else narrows the search.
    for (int index : {1, 4}) {
        filter->setCurrentIndex(index);
        ScopedScriptedMessages messages;
        screen->BinTab()->btnShowBinsClicked();
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(),
                  QStringLiteral("Please refine your selection when searching in movements or stock adjustments."));
        // The query was never opened, so the refusal comes before any search is run.
        EXPECT_FALSE(screen->BinTab()->qryBins()->Active());
    }
    // Entry 2 is not refused but asked about, and No has the same effect: nothing is opened.
    filter->setCurrentIndex(2);
    ScopedScriptedMessages messages;
    messages->answer(mrNo);
    screen->BinTab()->btnShowBinsClicked();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), QStringLiteral("You have chosen to show the bins for ALL areas and not product "
                                               "filters?  This might take a while.\r\n\r\nAre you sure you want to "
                                               "continue?"));
    EXPECT_FALSE(screen->BinTab()->qryBins()->Active());
}

TEST_F(StocktakeRecords, RangesSetThePickersAndCaptions)
{
    // Taken before the screen opens; the dates below are compared with it as offsets in days.
    const TTestDay day;
    auto screen = open();
    auto *range = child<QComboBox>(screen.get(), QStringLiteral("cmbTranRange"));
    auto *filter = child<QComboBox>(screen.get(), QStringLiteral("cmbTranFilter"));
    // Off at the start: the first entry shows all bins and has no use for a range.
    EXPECT_FALSE(range->isEnabled());
    // "Last 7 days" counts today, so it starts 6 days back and ends today.
    range->setCurrentIndex(2);
    screen->BinTab()->TranRangeChange();
    EXPECT_TRUE(day.Is(screen->BinTab()->BinFilter().From, -6));
    EXPECT_TRUE(day.Is(screen->BinTab()->BinFilter().To));
    EXPECT_EQ(filter->itemText(3), QStringLiteral("Show all with split and combines transactions in the last 7 days"));
    range->setCurrentIndex(0);
    screen->BinTab()->TranRangeChange();
    // The captions follow the range, from "in the last 7 days" to "for today only". Entry 0 has no
    // transactions in it and keeps its text.
    EXPECT_EQ(filter->itemText(1), QStringLiteral("Show all with movements for today only"));
    EXPECT_EQ(filter->itemText(0), QStringLiteral("Show all bins"));

    // The HU tab: "Older than 31 days" looks before today - 30 days.
    auto *huRange = child<QComboBox>(screen.get(), QStringLiteral("cmbHURange"));
    EXPECT_FALSE(huRange->isEnabled());
    // On this tab the change of index is enough to update the caption and the filter.
    huRange->setCurrentIndex(5);
    EXPECT_EQ(child<QRadioButton>(screen.get(), QStringLiteral("rbHUPicking"))->text(),
              QStringLiteral("Show all picking transactions older than 31 days"));
    // FirstDay is the limit and OlderOnly turns its direction: movements before today - 30 days
    // are wanted, not those since.
    EXPECT_TRUE(day.Is(screen->HUTab()->HUFilter().FirstDay, -30));
    EXPECT_TRUE(screen->HUTab()->HUFilter().OlderOnly);
}

TEST_F(StocktakeRecords, EmptyBinsOnlyWithoutItemFilters)
{
    const std::vector<int> b = bins(2);
    const int it = item("STKSTYLE");
    grantClientsOf({it});
    line(hu(b[0]), it, 5);
    // Searches just the two bins, so other stock cannot appear, and returns the units of each bin
    // listed. The filter comes by value because the bin numbers are written into it.
    auto listed = [&](TStocktakeBinFilter f) {
        f.BinNos = {QString::fromStdString(binNo(b[0])), QString::fromStdString(binNo(b[1]))};
        const TStocktakeStatement s = TCStocktake::BinSearch(f, core->ClientIDList());
        RunSQL(*query, s.SQL, s.Params);
        std::map<int, int> qty;
        for (; !query->Eof(); query->Next())
            qty[query->FieldByName("BINID").AsInteger()] = query->FieldByName("UNITQTY").AsInteger();
        query->Close();
        return qty;
    };
    // Without an item filter the empty bin is listed, with 0 units.
    EXPECT_EQ(listed({}), (std::map<int, int>{{b[0], 5}, {b[1], 0}}));
    TStocktakeBinFilter style;
    style.Item.StyleNo = QStringLiteral("STKSTYLE");
    // An empty bin has no item that could match a style, so it drops out.
    EXPECT_EQ(listed(style), (std::map<int, int>{{b[0], 5}}));
    TStocktakeBinFilter moved;
    // Movements of today. There are none into these bins yet, so even the bin with stock is
    // missing.
    moved.TransactionFilter = 1;
    moved.From = moved.To = QDate::currentDate();
    EXPECT_TRUE(listed(moved).empty());
    testdb::exec("insert into movements (trantypeid, tobinid, itemid) values (110, " + num(b[0]) + ", " + num(it) + ")");
    // The movement just inserted names the first bin as its target, which brings that bin in. It
    // gives no date, so today's date comes from the database.
    EXPECT_EQ(listed(moved), (std::map<int, int>{{b[0], 5}}));
    TStocktakeBinFilter notCounted;
    // Asks for bins not counted even once since yesterday.
    notCounted.NotCounted = true;
    notCounted.NotCountedTimes = 1;
    notCounted.NotCountedSince = QDate::currentDate().addDays(-1);
    // The second bin is counted and its session closed. The close puts the bin back to 1700, so
    // its absence below is due to the count and not to being in stocktake.
    const int stk = addBin(b[1]);
    snapshot(b[1], stk);
    {
        TQueryTransaction t = StartQueryTransaction(*query, false);
        TCStocktake(*core, *query).CloseStocktakeSession(b[1], false, stk);
        t.Commit();
    }
    EXPECT_EQ(listed(notCounted), (std::map<int, int>{{b[0], 5}}));
}

TEST_F(StocktakeRecords, HUSearchesByStockAndByMovements)
{
    const std::vector<int> b = bins(2);
    const int it = item(), foreign = item();
    // One of the two items: HUs of the other client must stay hidden.
    grantClientsOf({it});
    const int picked = hu(b[0]), split = hu(b[0]), old = hu(b[0]), strange = hu(b[0]);
    for (int h : {picked, split, old})
        line(h, it, 2);
    line(strange, foreign, 1); // a client the user does not have
    // The date is an SQL expression and goes in unquoted. All movements lead to the second bin
    // while the HUs stand in the first, which shows where a search takes its bin from.
    auto move = [&](int huId, int type, const std::string &when) {
        testdb::exec("insert into movements (trandate, trantypeid, fromhuid, tobinid, itemid) values (" + when + ", "
                     + num(type) + ", " + num(huId) + ", " + num(b[1]) + ", " + num(it) + ")");
    };
    // One movement today, one 2 days ago and one 40 days ago, each of another type, so both the
    // date and the type can tell them apart.
    move(picked, 121, "now()");
    move(split, 114, "now() - interval '2 days'");
    move(old, 110, "now() - interval '40 days'");
    auto listed = [&](TStocktakeHUFilter f) {
        const TStocktakeStatement s = TCStocktake::HUSearch(f, core->ClientIDList());
        RunSQL(*query, s.SQL, s.Params);
        std::map<int, int> bins;
        for (; !query->Eof(); query->Next())
            bins[query->FieldByName("HUID").AsInteger()] = query->FieldByName("BINID").AsInteger();
        query->Close();
        return bins;
    };
    const std::map<int, int> all = listed({});
    // Without a filter the whole stock of the user's clients may come back, so the HUs are counted
    // one by one and the map is not compared as a whole.
    EXPECT_EQ(all.count(picked) + all.count(split) + all.count(old), 3u);
    EXPECT_EQ(all.count(strange), 0u);
    TStocktakeHUFilter f;
    f.Movements = 1;
    f.FirstDay = QDate::currentDate().addDays(-6);
    // A search by movements gives the bin moved to, not the bin the HU stands in. The move of 40
    // days ago lies before the first day.
    EXPECT_EQ(listed(f), (std::map<int, int>{{picked, b[1]}, {split, b[1]}}));
    // Setting 2 keeps the pick of type 121, and 3 keeps the split of type 114.
    f.Movements = 2;
    EXPECT_EQ(listed(f), (std::map<int, int>{{picked, b[1]}}));
    f.Movements = 3;
    EXPECT_EQ(listed(f), (std::map<int, int>{{split, b[1]}}));
    f.Movements = 1;
    f.FirstDay = QDate::currentDate().addDays(-30);
    // The same date now works as the upper limit. The moves of today and of 2 days ago drop out
    // and the one of 40 days ago comes in.
    f.OlderOnly = true;
    EXPECT_EQ(listed(f), (std::map<int, int>{{old, b[1]}}));
    testdb::exec("delete from movements where fromhuid in (" + num(picked) + "," + num(split) + "," + num(old) + ")");
}

TEST_F(StocktakeRecords, OnlyReadyBinsWhenAsked)
{
    const std::vector<int> b = bins(3);
    const int it = item();
    grantClientsOf({it});
    // One ready bin, one with held stock and one with a routed HU: the last two are what AddBin
    // refuses.
    line(hu(b[0]), it, 1);
    line(hu(b[1]), it, 1, 1100);
    const int routed = hu(b[2]);
    line(routed, it, 1);
    testdb::exec("update huheader set routeid = 1 where huid = " + num(routed));
    TStocktakeBinFilter f;
    for (int bin : b)
        f.BinNos << QString::fromStdString(binNo(bin));
    // The search applies the same conditions beforehand, so bins that would be refused are not
    // offered.
    f.ReadyOnly = true;
    const TStocktakeStatement s = TCStocktake::BinSearch(f, core->ClientIDList());
    RunSQL(*query, s.SQL, s.Params);
    ASSERT_EQ(query->RecordCount(), 1);
    // All three bins were named, so the other two were left out for their state.
    EXPECT_EQ(query->FieldByName("BINID").AsInteger(), b[0]);
    query->Close();
    testdb::exec("update huheader set routeid = null where huid = " + num(routed));
}

TEST_F(StocktakeRecords, HUsGoIntoPartialSessionsOnce)
{
    const int b = bins(1)[0];
    const int it = item();
    grantClientsOf({it});
    // Two HUs in one bin, added one after the other: the first through the screen, the second
    // through the service.
    const int h1 = hu(b), h2 = hu(b);
    const int l1 = line(h1, it, 2);
    line(h2, it, 3);

    auto screen = open();
    screen->HUTab()->ShowStocktakeHUs();
    ASSERT_TRUE(screen->HUTab()->qryHUs()->Locate(QStringLiteral("HUID"), h1));
    screen->HUTab()->grdHUs()->SelectRecord(screen->HUTab()->qryHUs()->RecNo());
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    messages->answer(mrYes);
    screen->HUTab()->btnAddHUToStocktakeClicked();
    ASSERT_EQ(messages->count(), 1);
    const int first = binInt(b, "stkid");
    EXPECT_EQ(huStatus(h1), 1054);
    EXPECT_EQ(lineStatus(l1), 1071);
    // The bin itself stays in 1700 and is only marked partial. The HU and its lines carry the
    // stocktake status.
    EXPECT_EQ(binInt(b, "statusid"), 1700);
    EXPECT_EQ(binInt(b, "stkispartial"), 1);
    // Null, read as -1: a session for one HU says nothing about the contents of the whole bin.
    EXPECT_EQ(sessionInt(first, "isbinempty"), -1);
    EXPECT_EQ(sessionInt(first, "unitcount"), -1);
    // The HU in stocktake is no longer listed.
    EXPECT_FALSE(screen->HUTab()->qryHUs()->Locate(QStringLiteral("HUID"), h1));

    const int second = addHU(h2, b);
    // The second HU starts another session, and the bin then points to the newer one. Its first
    // session is no longer reachable through the bin's stkid.
    EXPECT_NE(second, first);
    EXPECT_EQ(binInt(b, "stkid"), second);
    EXPECT_EQ(binInt(b, "statusid"), 1700);
    EXPECT_EQ(binInt(b, "stkispartial"), 1);

    const QString no = QString::fromStdString(huNo(h1));
    TQueryTransaction t = StartQueryTransaction(*query, false);
    // The first HU is still in stocktake although the bin has moved on to another session, so the
    // refusal goes by the HU's own status.
    EXPECT_EQ(stockfixture::failureOf([&] { TCStocktake(*core, *query).AddHU(h1, no, b, 2); }),
              QStringLiteral("HU '") + no + QStringLiteral("' is already in stocktake."));
}

TEST_F(StocktakeRecords, HURefusalsInOrder)
{
    const int b = bins(1)[0];
    const int it = item();
    // The last value of the spec is the status, 1055, which is not the 1053 of an idle HU.
    const int moving = hu(stockfixture::StockFixture::HUSpec{b, 1, 0, {}, std::nullopt, 0, 1055});
    const int routed = hu(b);
    testdb::exec("update huheader set routeid = 1 where huid = " + num(routed));
    const int held = hu(b);
    line(held, it, 1, 1100);
    // One HU for each reason, and an id that no HU has.
    for (const auto &[huId, ending] : std::vector<std::pair<int, QString>>{
             {moving, QStringLiteral(" is not in IDLE status.")},
             {routed, QStringLiteral(" has active routes assigned.")},
             {held, QStringLiteral(" contains stock that is not in available status.")},
             {999999999, QStringLiteral(" does not exist.")}}) {
        TQueryTransaction t = StartQueryTransaction(*query, false);
        // The number "X1" belongs to none of these HUs, so the message repeats what the caller
        // passed. huId is captured by name because a structured binding cannot be captured by
        // plain [&] before C++20.
        EXPECT_EQ(stockfixture::failureOf([&, huId = huId] { TCStocktake(*core, *query).AddHU(huId, "X1", b, 2); }),
                  QStringLiteral("HU 'X1'") + ending);
    }
    testdb::exec("update huheader set routeid = null where huid = " + num(routed));
}

TEST_F(StocktakeRecords, AnUnknownHUNumberFailsTheSearch)
{
    auto screen = open();
    child<QLineEdit>(screen.get(), QStringLiteral("edtHU"))->setText(QStringLiteral("NO-SUCH-HU"));
    // A wrong number has to be reported: an empty list would look as if the HU just did not
    // qualify.
    EXPECT_EQ(stockfixture::failureOf([&] { screen->HUTab()->ShowStocktakeHUs(); }),
              QStringLiteral("HU 'NO-SUCH-HU' does not exist."));
}

TEST_F(StocktakeRecords, ClosingReleasesOrCancelsTheSession)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        const int b = bins(1)[0];
        const int it = item();
        const int h = hu(b);
        const int l = line(h, it, 5);
        const int outside = hu(b); // moved in after the start: not in stocktake
        const int stk = addBin(b);
        // AddBin put both HUs into stocktake, so this one is set back to 1053 to stand for a late
        // arrival. Its count mark of 5 shows later whether the close touched it.
        testdb::exec("update huheader set statusid = 1053, hucountid = 5 where huid = " + num(outside));
        testdb::exec("update huheader set hucountid = 5 where huid = " + num(h));
        // Gives the close a user to clear.
        testdb::exec("update bins set stkuid = 8 where binid = " + num(b));
        const int ss1 = snapshot(b, stk), ss2 = snapshot(b, stk);
        // The second of two snapshots is active, so that keeping both and keeping the mark can be
        // checked apart.
        setActive(stk, ss2);
        {
            TQueryTransaction t = StartQueryTransaction(*query, false);
            TCStocktake(*core, *query).CloseStocktakeSession(b, cancel, stk);
            t.Commit();
        }
        // The HU and its line return to 1053 and 1070 in both cases, cancelled or not.
        EXPECT_EQ(huStatus(h), 1053);
        EXPECT_EQ(lineStatus(l), 1070);
        // The count mark is cleared on the HU that was in the stocktake and stays on the other, so
        // the close goes by HU status and not by bin alone.
        EXPECT_EQ(scalarInt("select coalesce(hucountid, -1) from huheader where huid = " + num(h)), -1);
        EXPECT_EQ(scalarInt("select hucountid from huheader where huid = " + num(outside)), 5);
        EXPECT_EQ(binInt(b, "statusid"), 1700);
        // The bin lets go of its session, user and method, and of the partial flag below.
        for (const char *column : {"stkid", "stkuid", "stkmethodid"})
            EXPECT_EQ(binInt(b, column), -1) << column;
        EXPECT_EQ(binInt(b, "stkispartial"), 0);
        EXPECT_EQ(sessionInt(stk, "closeuid"), kUser);
        EXPECT_EQ(scalarInt("select count(*) from binstksession where closedate is not null and stkid = " + num(stk)), 1);
        // Cancelling removes every snapshot of the session. A normal close keeps both, not just
        // the active one.
        EXPECT_EQ(scalarInt("select count(*) from bins_ss where ssid in (" + num(ss1) + "," + num(ss2) + ")"),
                  cancel ? 0 : 2);
        // After a cancel the mark would point to a deleted snapshot, so it is null. Otherwise it
        // records which snapshot the session was closed with.
        EXPECT_EQ(sessionInt(stk, "closessid"), cancel ? -1 : ss2);
    }
}

TEST_F(StocktakeRecords, DeletingASnapshotClearsOnlyItsActiveMark)
{
    const int b = bins(1)[0];
    const int h = hu(b);
    const int stk = addBin(b);
    const int ss1 = snapshot(b, stk), ss2 = snapshot(b, stk);
    // The snapshot that is not active gets an HU and a line, so there are dependent rows to
    // remove.
    ssHU(ss1, h, huNo(h), b);
    ssLine(ss1, 1, h, item(), 1);
    setActive(stk, ss2);
    TQueryTransaction t = StartQueryTransaction(*query, false);
    TCStocktake(*core, *query).DeleteBinSnapshot(ss1, stk);
    t.Commit();
    // Another snapshot was deleted, so the mark on ss2 must survive.
    EXPECT_EQ(sessionInt(stk, "closessid"), ss2);
    EXPECT_EQ(scalarInt("select count(*) from huline_ss where ssid = " + num(ss1)), 0);
    EXPECT_EQ(scalarInt("select count(*) from huheader_ss where ssid = " + num(ss1)), 0);
    TQueryTransaction t2 = StartQueryTransaction(*query, false);
    // Now the active one goes, and the mark with it. This one has no HUs or lines, which is no
    // obstacle.
    TCStocktake(*core, *query).DeleteBinSnapshot(ss2, stk);
    t2.Commit();
    EXPECT_EQ(sessionInt(stk, "closessid"), -1);
}

TEST_F(StocktakeRecords, PairingMatchesLinesOneToOne)
{
    const int b = bins(1)[0];
    const int it = item(), other = item();
    const int h = hu(b);
    // Live lines of 4 and 6 units of one item, and 2 of another, all in the same HU.
    const int a1 = line(h, it, 4), a2 = line(h, it, 6), c = line(h, other, 2);
    const int emptyHU = hu(b);
    // Called before the next HU exists, so that one is never put into stocktake.
    const int stk = addBin(b);
    const int late = hu(b); // not in stocktake
    const int lateLine = line(late, it, 9);
    const int ss = snapshot(b, stk);
    ssHU(ss, h, huNo(h), b);
    // Equal ids pair first, so a1 is taken and 900001 can only get a2. Counted lines with new ids
    // pair by HU and item, each live line once. That leaves nothing for 900003.
    ssLine(ss, a1, h, it, 4);   // same id and quantity
    ssLine(ss, 900001, h, it, 5); // a new id: pairs with a2
    ssLine(ss, 900002, h, other, 1); // pairs with c
    ssLine(ss, 900003, h, it, 1);    // nothing left to pair
    ssHU(ss, emptyHU, huNo(emptyHU), b);
    const auto p = pairs(ss, b);
    // The drift has no sign: 5 counted against 6 gives 1, 1 against 2 gives 1, and 1 against
    // nothing gives 1. {0, 0} is the HU that has no line on either side.
    const std::map<std::pair<int, int>, int> expected{{{a1, a1}, 0},       {{900001, a2}, 1}, {{900002, c}, 1},
                                                      {{900003, 0}, 1},    {{0, 0}, 0}};
    EXPECT_EQ(p, expected);
    // The late HU's 9 units must not appear as missing from the count, since it was not part of
    // the stocktake.
    for (const auto &[key, drift] : p)
        EXPECT_NE(key.second, lateLine);
    // Only the differences: the equal line and the HUs without lines drop out.
    const TStocktakeStatement s = TCStocktake::Pairing(ss, b, true);
    RunSQL(*query, s.SQL, s.Params);
    // Of the five pairs, {a1, a1} and {0, 0} have no drift, which leaves 3.
    EXPECT_EQ(query->RecordCount(), 3);
    query->Close();
}

TEST_F(StocktakeRecords, TwoWorkstationsAddingOneBinOneWins)
{
    const int b = bins(1)[0];
    line(hu(b), item(), 3);
    TQueryTransaction t = StartQueryTransaction(*query, false);
    // Added but not committed, so the other station starts while the bin is still held.
    TCStocktake(*core, *query).AddBin(b, 1);
    const auto outcome = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) {
            TQueryTransaction t2 = StartQueryTransaction(q, false);
            TCStocktake(other, q).AddBin(b, 2);
            t2.Commit();
        },
        [&] { t.Commit(); });
    // The second call waits for the first and then sees the status it committed. Checking the
    // status before the wait would have let both through.
    EXPECT_TRUE(outcome.waited);
    EXPECT_EQ(outcome.failure, QStringLiteral("Bin is not in active status."));
    // The winner's method 1 stands, not the loser's 2, and the loser left no session row behind.
    EXPECT_EQ(binInt(b, "stkmethodid"), 1);
    EXPECT_EQ(scalarInt("select count(*) from binstksession where binid = " + num(b)), 1);
}

} // namespace

namespace {

using namespace stocktakefixture;

// The fixture's rows are enough here; no screen is opened.
class StocktakeHURace : public StocktakeFixture
{
};

TEST_F(StocktakeHURace, TwoWorkstationsAddingOneHUOneWins)
{
    const int b = bins(1)[0];
    const int h = hu(b);
    line(h, item(), 2);
    const QString no = QString::fromStdString(huNo(h));
    TQueryTransaction t = StartQueryTransaction(*query, false);
    // Both stations add the same HU, the first with method 1 and not yet committed.
    TCStocktake(*core, *query).AddHU(h, no, b, 1);
    const auto outcome = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) {
            TQueryTransaction t2 = StartQueryTransaction(q, false);
            TCStocktake(other, q).AddHU(h, no, b, 2);
            t2.Commit();
        },
        [&] { t.Commit(); });
    // Adding an HU leaves the bin in 1700, so the bin's status cannot stop the second station. It
    // has to wait and then find the HU itself already in stocktake.
    EXPECT_TRUE(outcome.waited);
    EXPECT_EQ(outcome.failure, QStringLiteral("HU '") + no + QStringLiteral("' is already in stocktake."));
    // One session and the first station's method: the refused call changed neither.
    EXPECT_EQ(scalarInt("select count(*) from binstksession where binid = " + num(b)), 1);
    EXPECT_EQ(binInt(b, "stkmethodid"), 1);
}

} // namespace
