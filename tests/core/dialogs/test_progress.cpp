/*
 * Covers the feedback given during long work: TCEventDisplay passes texts, positions and log lines
 * to the controls bound to it, TfrmProgressSplash is a separate progress window, and ShowLog and
 * ShowLogTitled show lines in a modal form. The stopping tests depend on a step handling pending
 * events: a queued click is delivered during the step, Stopped() turns true and the loop's own
 * condition ends the work. The window tests also pump events by hand, because no application loop
 * runs between their steps.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "pgtest.h"
#include "scriptedmessages.h"

#include "core/shell/uEventDisplay.h"
#include "core/dialogs/ufrmLog.h"
#include "core/shell/udmMain.h"
#include "core/dialogs/ufrmProgressSplash.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

class EventDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display.SetLabel(&label);
        display.SetMemo(&memo);
        display.SetProgressBar(&bar);
        display.SetStatusBar(&status);
    }
    // Splitting keeps empty parts, so a blank log line counts as an entry of its own.
    QStringList lines() const { return memo.toPlainText().split(u'\n'); }

    QLabel label;
    QPlainTextEdit memo;
    QProgressBar bar;
    QStatusBar status;
    // Declared last and so destroyed first, while the controls it is bound to still exist.
    TCEventDisplay display;
};

} // namespace

TEST_F(EventDisplayTest, StatusPositionZeroHidesTheBarAndMinusOneKeepsIt)
{
    // The arguments are maximum, minimum, start position, step and whether the bar shows.
    display.InitProgress(100, 0, 10, 5, true);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_FALSE(bar.isHidden());

    struct Case { const char *text; int position; int value; bool shown; };
    // The cases build on each other. Position 50 is kept by the first -1; 0 then clears and hides
    // the bar, so the last -1 shows it again at 0, not at 50.
    const Case cases[] = {
        {"Half way", 50, 50, true},
        {"Holding", -1, 50, true},
        {"Finished", 0, 0, false},
        {"Again", -1, 0, true},
    };
    for (const Case &c : cases) {
        display.SetStatus(c.text, c.position);
        EXPECT_EQ(bar.value(), c.value) << c.text;
        EXPECT_EQ(!bar.isHidden(), c.shown) << c.text;
        EXPECT_EQ(label.text(), c.text);
        EXPECT_EQ(status.currentMessage(), c.text);
    }
}

TEST_F(EventDisplayTest, StepsByTheStepUpToTheMaximumAndKeepsTheStatusWithoutText)
{
    display.InitProgress(20, 0, 10, 4, false);
    EXPECT_TRUE(bar.isHidden());
    display.SetStatus("Loading", -1);
    display.StepProgress();
    // The start of 10 plus one step of 4.
    EXPECT_EQ(bar.value(), 14);
    EXPECT_EQ(label.text(), "Loading");
    display.StepProgress("Row 2");
    EXPECT_EQ(bar.value(), 18);
    EXPECT_EQ(label.text(), "Row 2");
    EXPECT_EQ(status.currentMessage(), "Row 2");
    display.StepProgress();
    // 18 plus 4 would be 22, past the maximum of 20. QProgressBar ignores a value out of range, so
    // without a cap the bar would stay at 18.
    EXPECT_EQ(bar.value(), 20);
}

TEST_F(EventDisplayTest, LogLinesGetTheTimeUnlessRawOrARuleOfEqualSigns)
{
    display.AddLogLine("Import started");
    display.AddLogLine("");
    display.AddLogLine("========== Summary ==========");
    display.AddLogLine("12 rows", true);
    const QStringList got = lines();
    ASSERT_EQ(got.size(), 4);
    // The time varies from run to run, so only its shape of three digit pairs is checked.
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d - Import started$").match(got[0]).hasMatch()) << got[0].toStdString();
    EXPECT_EQ(got[1], "");
    EXPECT_EQ(got[2], "========== Summary ==========");
    EXPECT_EQ(got[3], "12 rows");
}

TEST(EventDisplay, BoundToNothingAcceptsEveryCall)
{
    TCEventDisplay display;
    display.InitProgress(10, 0, 0, 1, true);
    display.AddLogLine("text");
    display.AddLogLine("");
    // A normal position, -1 and 0 are handled differently, so the three calls reach each way with
    // no control bound.
    display.SetStatus("status", 5);
    display.SetStatus("status", -1);
    display.SetStatus("status", 0);
    display.StepProgress("step");
    display.StepProgress();
    EXPECT_FALSE(display.Stopped());
}

TEST(EventDisplay, ControlsFreedBeforeTheDisplayAreLeftAlone)
{
    TCEventDisplay display;
    auto *bar = new QProgressBar;
    auto *label = new QLabel;
    display.SetProgressBar(bar);
    display.SetLabel(label);
    delete bar;
    delete label;
    // The display must notice that both controls are gone; a plain stored pointer would make these
    // calls touch freed memory.
    display.SetStatus("status", 3);
    display.StepProgress("step");
    EXPECT_EQ(display.ProgressBar(), nullptr);
}

// A loop that steps the display sees a Stop click that arrives while it runs, and ends.
TEST(EventDisplay, StopClickedDuringTheLoopEndsIt)
{
    TCEventDisplay display;
    QPushButton stop("Stop");
    QProgressBar bar;
    display.SetProgressBar(&bar);
    display.SetStopButton(&stop);
    display.InitProgress(1000, 0, 0, 1, true);
    int done = 0;
    // The click is queued in row 10, before done reaches 11, and delivered by the step of that
    // same row. The condition then fails before row 11 starts, so 11 rows are done and the bar
    // stands at 11. If steps handled no events, all 1000 would run.
    for (int row = 0; row < 1000 && !display.Stopped(); ++row) {
        if (row == 10)
            QMetaObject::invokeMethod(&stop, "click", Qt::QueuedConnection);
        ++done;
        display.StepProgress();
    }
    EXPECT_EQ(done, 11);
    EXPECT_EQ(bar.value(), 11);
    // The next run starts afresh.
    display.InitProgress(5, 0, 0, 1, true);
    // InitProgress has to clear the earlier stop, or the next loop would end before its first row.
    EXPECT_FALSE(display.Stopped());
}

TEST(ProgressSplash, ShowsItsTextsStepsAndStopsALoopThatAllowsIt)
{
    // Created on the heap because closing the window also deletes it; the QPointer turns null when
    // that happens.
    QPointer<TfrmProgressSplash> splash = new TfrmProgressSplash;
    EXPECT_EQ(splash->windowTitle(), "Processing...");
    EXPECT_EQ(splash->Message(), "Preparing, please wait...");
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    auto *stop = splash->findChild<QPushButton *>("btnStop");
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isHidden());

    splash->pgbMain()->setMaximum(500);
    // The Stop button starts hidden, and a loop can be stopped only after this call.
    splash->SetStoppable(true);
    splash->show(); // translucent where the window system can; opaque elsewhere
    splash->SetMessage("Importing bins...");
    EXPECT_EQ(splash->Message(), "Importing bins...");

    int done = 0;
    for (int row = 0; row < 500 && !splash->Stopped(); ++row) {
        if (row == 3)
            QMetaObject::invokeMethod(stop, "click", Qt::QueuedConnection);
        ++done;
        splash->StepIt();
    }
    // Queued in row 3 and handled by that row's step, the click leaves four finished rows, 0 to 3.
    EXPECT_EQ(done, 4);
    EXPECT_EQ(splash->pgbMain()->value(), 4);

    splash->close();
    // The deletion after close() is only posted. No event loop is running to carry it out, so it
    // is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}

TEST(ProgressSplash, BelongsToTheStartingWindowCentredOnItAndStepsAsideForAQuestion)
{
    QWidget starter;
    starter.setGeometry(100, 80, 560, 400); // within the screen: the window is kept on it
    starter.show();

    struct Case { const char *name; bool byCaller; };
    for (const Case c : {Case{"given by the caller", true}, Case{"the active window", false}}) {
        SCOPED_TRACE(c.name);
        // The second case passes no window and takes the active one, so the starter must be active
        // before the splash is constructed.
        starter.activateWindow();
        QApplication::setActiveWindow(&starter);
        QApplication::processEvents();
        QPointer<TfrmProgressSplash> splash = c.byCaller ? new TfrmProgressSplash(&starter) : new TfrmProgressSplash;
        EXPECT_EQ(splash->Owner(), &starter);
        splash->show();
        QApplication::processEvents();
        // The native window exists only once the splash has been shown, and the next check
        // dereferences it.
        ASSERT_NE(splash->windowHandle(), nullptr);
        EXPECT_EQ(splash->windowHandle()->transientParent(), starter.windowHandle());
        const QPoint centre = splash->frameGeometry().center();
        const QPoint starterCentre = QRect(starter.mapToGlobal(QPoint(0, 0)), starter.size()).center();
        // The two centres may differ by 2 pixels in all, which leaves room for rounding with odd
        // and even sizes.
        EXPECT_LE((centre - starterCentre).manhattanLength(), 2)
            << centre.x() << "," << centre.y() << " vs " << starterCentre.x() << "," << starterCentre.y();

        // A question asked meanwhile is never under it; the window comes back after.
        auto *question = new QMessageBox(QMessageBox::Question, "Release", "Release the order?",
                                         QMessageBox::Yes | QMessageBox::No, &starter);
        question->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, unlike exec(), so the test can look at the splash while the
        // question is still up.
        question->open();
        QApplication::processEvents();
        EXPECT_TRUE(splash->isHidden());
        question->done(QMessageBox::Yes);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(splash->isVisible());

        // Closed by its caller while a question is up, it stays closed.
        auto *second = new QMessageBox(QMessageBox::Question, "Release", "Again?", QMessageBox::Yes, &starter);
        second->open();
        QApplication::processEvents();
        splash->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(splash.isNull());
        // The end of a question normally brings the splash back. Here the splash is already
        // destroyed, so handling these events must not touch it.
        delete second;
        QApplication::processEvents();
    }
}

TEST(LogWindow, ShowsTheLinesModallyUnderTheCaption)
{
    ScopedScriptedMessages messages;
    TdmMain dm;
    // A base form: without a connection it shows the message and no window.
    ShowLog({"one"});
    // The refused call leaves one message, and the last check of the test counts on there still
    // being just one.
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), LostConnectionText);

    ConfigureTestConnection(dm.dbMain());
    dm.dbMain().Open();
    QString caption;
    QStringList shown;
    // Caption and lines are copied while the window is open, because the form may be gone once
    // ShowLogTitled returns.
    const auto closed = answerModalOf<TfrmLog>([&](TfrmLog *log) {
        caption = log->windowTitle();
        shown = log->Lines();
        log->findChild<QPushButton *>("btnClose")->click();
    });
    ShowLogTitled({"Region North: 12 rows", "Region South: refused"}, "Courier regions");
    waitForAnswer(closed);
    EXPECT_EQ(caption, "Courier regions");
    EXPECT_EQ(shown, QStringList({"Region North: 12 rows", "Region South: refused"}));

    auto answered = answerModalOf<TfrmLog>([&](TfrmLog *log) { caption = log->windowTitle(); });
    ShowLog({"one"});
    waitForAnswer(answered);
    // ShowLog takes no title, so the default caption must appear and not the one from the call
    // before.
    EXPECT_EQ(caption, "Log");
    EXPECT_EQ(messages->count(), 1);
}
