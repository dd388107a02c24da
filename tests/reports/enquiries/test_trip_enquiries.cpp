/*
 * Drives the trip enquiry screen against a PostgreSQL test database and checks which trips it
 * lists. The fixture seeds three trips whose dates, bins and HU numbers differ, so the ids left in
 * the list show which filter was at work. A test sets the period, bin number, custom criteria or
 * refresh interval, presses Show or sends a timer tick, and then reads the screen's own query. The
 * refresh test needs no waiting, because the tick driver only records whether the timer should run
 * and the test calls the timer handler itself.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/grid/ufrmSelectionCriteria.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "reports/enquiries/uTripEnquiries.h"
#include "reports/enquiries/ufrmTripEnquiries.h"
#include "scriptedmessages.h"
#include "setup/bins/ufrmRepBinContents.h"
#include "testdb.h"
#include "testday.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

namespace trip_enquiries_tests {

// Trip 98701 of today was scanned at TEBIN1 about bin TEBIN2 (HU TEHU1); 98702 of three
// days ago at TEBIN2 about TEBIN1; 98703 of twenty days ago at TEBIN1 about TEBIN1 (TEHU3).
class TripEnquiries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Parents go in before the rows that refer to them. Trip 98701 is stamped one second past
        // midnight, so it belongs to today at whatever hour the test runs; the other two sit at
        // noon, well inside their days.
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname) values (98701, 'TE01', 'Tia', 'Tripper');"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (98701, 'TEB', 'TE building');"
            "insert into areas (areaid, areano, areadesc, buildingid) values (98701, 'TEA', 'TE area', 98701);"
            "insert into bins (binid, binno, areaid, statusid) values (98701, 'TEBIN1', 98701, 1700), "
            "(98702, 'TEBIN2', 98701, 1700);"
            "insert into trip (tranid, trandate, tranuid, tranbinid, trantypeid, buildingid, areaid, binid, huno, huqty, "
            "unitqty, tripdurationdisplay) values "
            "(98701, date_trunc('day', now()) + interval '1 second', 98701, 98701, 210, 98701, 98701, 98702, 'TEHU1', 2, "
            "null, '00:05'), "
            "(98702, date_trunc('day', now()) - interval '3 days' + interval '12 hours', 98701, 98702, 230, 98701, 98701, "
            "98701, null, null, 4, null), "
            "(98703, date_trunc('day', now()) - interval '20 days' + interval '12 hours', 98701, 98701, 240, 98701, "
            "98701, 98701, 'TEHU3', null, 6, null);");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        messages = ScriptedMessages::install();
        screen = std::make_unique<TfrmTripEnquiries>();
        // Takes the place of a running timer: the screen reports start and stop here, and ticks
        // come from the test.
        screen->SetTickDriver([this](bool run) { ticking = run; });
        screen->show();
    }

    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp, so the screen is gone before the data
        // module whose connection is open for it. The rows are deleted last, children before
        // parents.
        screen.reset();
        messages.reset();
        dm.reset();
        testdb::exec("delete from trip where tranid between 98701 and 98703;"
                     "delete from bins where binid in (98701, 98702); delete from areas where areaid = 98701;"
                     "delete from buildings where buildingid = 98701; delete from sysusers where uid = 98701;");
    }

    // Our trips of the list, sorted.
    QStringList Trips() const
    {
        // The division keeps ids 98700 to 98799 (98701 / 100 = 987), so other trips in the
        // database don't matter. A query that was never opened gives the same empty list as one
        // without rows. The loop leaves the cursor at the end, so callers must locate a row before
        // reading fields.
        QStringList ours;
        TPgQuery &q = *screen->dtTrips();
        if (!q.Active())
            return ours;
        for (q.First(); !q.Eof(); q.Next())
            if (q.FieldByName("TRANID").AsInteger() / 100 == 987)
                ours.append(q.FieldByName("TRANID").AsString());
        ours.sort();
        return ours;
    }

    void ChoosePeriod(const char *text)
    {
        // The text must match an entry exactly; findText gives -1 otherwise and the box would end
        // up with no selection. Change() comes after the index so that it works on the new choice.
        screen->cmbDateSelection()->setCurrentIndex(screen->cmbDateSelection()->findText(QLatin1String(text)));
        screen->cmbDateSelection()->Change();
    }

    // One criterion through the dialog, as the user adds it.
    void AddCriterion(int field, const char *expression, const std::function<void(TfrmSelectionCriteria *)> &value)
    {
        // The answer is set up before the click because the dialog is modal. The lambda holds the
        // parameters by reference, so waitForAnswer has to finish before this method returns.
        // Inside, the field comes first, then the expression, then the value, and only then is the
        // filter added.
        auto answered = answerModalOf<TfrmSelectionCriteria>([&](TfrmSelectionCriteria *dlg) {
            dlg->lstFields()->setCurrentRow(field);
            dlg->ChangeExpr(QLatin1String(expression));
            value(dlg);
            dlg->btnAddFilterClick();
            dlg->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
        screen->btnSelectionCriteria()->click();
        waitForAnswer(answered);
    }

    std::unique_ptr<TdmMain> dm;
    std::shared_ptr<ScriptedMessages> messages;
    std::unique_ptr<TfrmTripEnquiries> screen;
    bool ticking = false;
};

TEST_F(TripEnquiries, LastSevenDaysThenAllListsEveryTrip)
{
    const TTestDay day;
    EXPECT_EQ(screen->cmbDateSelection()->currentText(), QStringLiteral("[all]"));
    EXPECT_FALSE(screen->dtTrips()->Active());
    ChoosePeriod("Last 7 days");
    // Seven days include today, hence six days back: the trip of three days ago is in, the one of
    // twenty days ago is out.
    EXPECT_TRUE(day.Is(screen->StartDate(), -6));
    screen->btnShowTrips()->click();
    EXPECT_EQ(Trips(), (QStringList{"98701", "98702"}));
    ChoosePeriod("Today only");
    screen->btnShowTrips()->click();
    EXPECT_EQ(Trips(), QStringList{"98701"});

    ChoosePeriod("[all]");
    EXPECT_TRUE(day.Is(screen->StartDate())); // left as it was
    screen->btnShowTrips()->click();
    EXPECT_EQ(Trips(), (QStringList{"98701", "98702", "98703"}));

    // The row carries the joined names.
    TPgQuery &q = *screen->dtTrips();
    // Trips() left the cursor at the end, so the row is sought again. Its scanned bin and its
    // location bin differ, which would reveal the two bin joins being swapped.
    ASSERT_TRUE(q.Locate(QStringLiteral("TRANID"), 98701));
    EXPECT_EQ(q.FieldByName("TRANBINNO").AsString(), QStringLiteral("TEBIN1"));
    EXPECT_EQ(q.FieldByName("BINNO").AsString(), QStringLiteral("TEBIN2"));
    EXPECT_EQ(q.FieldByName("TRANSACTIONTYPEDESC").AsString(), QStringLiteral("Pallet Load"));
    EXPECT_EQ(q.FieldByName("USERNAME").AsString(), QStringLiteral("Tia Tripper"));
    EXPECT_EQ(q.FieldByName("AREADESC").AsString(), QStringLiteral("TE area"));
}

TEST_F(TripEnquiries, BinNumberMatchesTheLocationBinNotTheScannedOne)
{
    // The blanks around the number must not spoil the match. 98701 was only scanned at TEBIN1, so
    // it stays out.
    screen->edtBinNo()->setText(QStringLiteral(" TEBIN1 "));
    screen->btnShowTrips()->click();
    EXPECT_EQ(Trips(), (QStringList{"98702", "98703"}));
    // The quotes belong to the bin number searched for, and no bin is called that. Read as SQL,
    // the "or" would hold for every row and list all three trips.
    screen->edtBinNo()->setText(QStringLiteral("TEBIN1' or '1'='1"));
    screen->btnShowTrips()->click();
    EXPECT_EQ(Trips(), QStringList{});
}

TEST_F(TripEnquiries, CustomTripDateReplacesThePeriod)
{
    ChoosePeriod("Today only");
    // Field 5 is the trip date. Thirty days back covers all three trips, whereas "Today only"
    // would leave just 98701, so the result shows that the period gave way.
    AddCriterion(5, ">=", [](TfrmSelectionCriteria *dlg) { dlg->dtpStart()->setDate(QDate::currentDate().addDays(-30)); });
    EXPECT_TRUE(screen->Criteria()->CriteriaHasField(QStringLiteral("tr.TranDate")));
    EXPECT_FALSE(screen->edtCustom()->text().isEmpty());
    screen->btnShowTrips()->click();
    EXPECT_EQ(Trips(), (QStringList{"98701", "98702", "98703"}));

    // Another field's criterion keeps the period.
    TfrmSelectionCriteria *criteria = screen->Criteria();
    auto cleared = answerModalOf<TfrmSelectionCriteria>([](TfrmSelectionCriteria *dlg) {
        // Without clearing, the date criterion would stay and go on replacing the period.
        dlg->ClearRows();
        dlg->lstFields()->setCurrentRow(2); // HU No
        dlg->ChangeExpr(QStringLiteral("equals"));
        dlg->edtStringValue()->setText(QStringLiteral("TEHU1"));
        dlg->btnAddFilterClick();
        dlg->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    screen->btnSelectionCriteria()->click();
    waitForAnswer(cleared);
    EXPECT_FALSE(criteria->CriteriaHasField(QStringLiteral("tr.TranDate")));
    screen->btnShowTrips()->click();
    EXPECT_EQ(Trips(), QStringList{"98701"});
    // Period, bin number and criterion all have to hold: 98701 has the HU but is about TEBIN2, and
    // the trips about TEBIN1 have another HU or none.
    ChoosePeriod("Last 31 days");
    screen->edtBinNo()->setText(QStringLiteral("TEBIN1"));
    screen->btnShowTrips()->click();
    EXPECT_EQ(Trips(), QStringList{});
}

TEST_F(TripEnquiries, AutoRefreshListsAfterTwoTicksThenEveryInterval)
{
    int lists = 0;
    screen->dtTrips()->AfterOpen = [&lists](TPgQuery &) { ++lists; };
    screen->edtRefreshInterval()->setValue(30);
    screen->chkAutoRefresh()->click();
    EXPECT_TRUE(ticking);
    EXPECT_TRUE(screen->edtRefreshInterval()->isHidden());
    EXPECT_EQ(screen->chkAutoRefresh()->text(), QStringLiteral("Refreshing in 2 seconds"));
    screen->timRefreshTimer();
    EXPECT_EQ(lists, 0);
    screen->timRefreshTimer();
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(screen->chkAutoRefresh()->text(), QStringLiteral("Refreshing in 30 seconds"));
    // The countdown goes from 30 to 1 in 29 ticks without a read; the next tick reads and starts
    // it again.
    for (int n = 0; n < 29; ++n)
        screen->timRefreshTimer();
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(screen->chkAutoRefresh()->text(), QStringLiteral("Refreshing in 1 seconds"));
    screen->timRefreshTimer();
    EXPECT_EQ(lists, 2);

    // A manual Show restarts the countdown.
    screen->timRefreshTimer();
    screen->btnShowTrips()->click();
    EXPECT_EQ(screen->Countdown(), 30);

    // At 0 every tick lists; a tick that arrives during a read starts no second one.
    screen->edtRefreshInterval()->setValue(0);
    // This Show brings the countdown to the new interval; its own read is kept out of the count by
    // taking "before" afterwards.
    screen->btnShowTrips()->click();
    const int before = lists;
    screen->dtTrips()->AfterOpen = [&lists, this](TPgQuery &) {
        ++lists;
        screen->timRefreshTimer();
    };
    for (int n = 0; n < 3; ++n)
        screen->timRefreshTimer();
    EXPECT_EQ(lists, before + 3);
    // The callback refers to a local of this test, while the screen lives on until TearDown.
    screen->dtTrips()->AfterOpen = nullptr;

    screen->chkAutoRefresh()->click();
    EXPECT_FALSE(ticking);
    EXPECT_FALSE(screen->edtRefreshInterval()->isHidden());
    EXPECT_EQ(screen->chkAutoRefresh()->text(), QStringLiteral("Auto-refresh every                   seconds"));
}

TEST_F(TripEnquiries, PrintBinContentsIsForAListWithRowsAndOpensTheRowsBin)
{
    // The menu item is checked first with no list opened, then with an opened list that has no
    // rows.
    screen->ppTripsPopup();
    EXPECT_FALSE(screen->mnuPrintBinContents()->isEnabled());
    screen->edtBinNo()->setText(QStringLiteral("NO-SUCH-BIN"));
    screen->btnShowTrips()->click();
    screen->ppTripsPopup();
    EXPECT_FALSE(screen->mnuPrintBinContents()->isEnabled());

    // The screen is registered under its name before the menu item is triggered, as that is how
    // the menu finds it.
    gScreenRegistry().registerScreen(QStringLiteral("TfrmRepBinContents"),
                                     [](QWidget *owner) -> QWidget * { return new TfrmRepBinContents(owner); });
    screen->edtBinNo()->setText(QStringLiteral("TEBIN2"));
    screen->btnShowTrips()->click();
    screen->ppTripsPopup();
    EXPECT_TRUE(screen->mnuPrintBinContents()->isEnabled());
    ASSERT_EQ(screen->dtTrips()->FieldByName("TRANID").AsInteger(), 98701);
    QString shown;
    auto answered = answerModalOf<TfrmRepBinContents>([&shown](TfrmRepBinContents *dialog) {
        shown = dialog->edtBinNo()->text();
        dialog->reject();
    });
    screen->mnuPrintBinContents()->trigger();
    waitForAnswer(answered);
    EXPECT_EQ(shown, QStringLiteral("TEBIN1")); // the bin the trip was scanned at
}

TEST_F(TripEnquiries, SortComesOnlyFromTheGridsFields)
{
    // A sort term is matched to a grid field whatever its case and written in the field's own
    // spelling; a term that matches none is dropped.
    const TExportStatement s = TCTripEnquiries::TripsSQL(
        {}, {QStringLiteral("trandate desc"), QStringLiteral("1; drop table trip"), QStringLiteral("HUNO")});
    EXPECT_TRUE(s.SQL.endsWith(QLatin1String(" Order by TRANDATE DESC,HUNO"))) << s.SQL.toStdString();
    EXPECT_FALSE(s.SQL.contains(QLatin1String("drop")));

    // Show is never pressed here, so the title click itself has to read the list. The rows are
    // collected by hand because Trips() sorts them and would hide the order.
    screen->grdTrips()->SetSortFields(QStringLiteral("TRANDATE DESC"));
    emit screen->grdTrips()->TitleClick(0);
    QStringList order;
    TPgQuery &q = *screen->dtTrips();
    for (q.First(); !q.Eof(); q.Next())
        if (q.FieldByName("TRANID").AsInteger() / 100 == 987)
            order.append(q.FieldByName("TRANID").AsString());
    EXPECT_EQ(order, (QStringList{"98701", "98702", "98703"}));
}

} // namespace trip_enquiries_tests
