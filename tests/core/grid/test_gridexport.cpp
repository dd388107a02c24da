#include <gtest/gtest.h>

#include "core/dialogs/ufrmProgressSplash.h"
#include "core/grid/uGridTools.h"
#include "core/shell/uEventDisplay.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/ufrmMDIMain.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "pgtest.h"
#include "scriptedmessages.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class ExportScreen : public QWidget
{
public:
    ExportScreen(TPgConnection *db, QWidget *owner) : QWidget(owner)
    {
        query = new TPgQuery(db, this);
        source = new TDataSource(this);
        source->SetDataSet(query);
        grid = new TDBGrid(this);
        grid->AddColumn("CODE", "Code");
        grid->SetDataSource(source);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(grid);
        query->SetSQL("select * from (values ('A1'), ('B2')) as t(code)");
        query->Open();
    }
    TPgQuery *query;
    TDataSource *source;
    TDBGrid *grid;
};

// Searches the top-level widgets, since the writer is given no pointer to the splash. A splash
// that exists but is hidden counts as none, so a null result means that nothing is on display.
TfrmProgressSplash *openSplash()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<TfrmProgressSplash *>(w); s && s->isVisible())
            return s;
    return nullptr;
}

// What the exporter saw while it ran.
struct Seen
{
    int calls = 0;
    TDBGrid *grid = nullptr;
    QString title;
    QString splashMessage;
    bool stopShown = false;
    bool stoppedAfterClick = false;
    QString statusBarText;
};

class GridExportMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        screens.registerScreen("TfrmDeliveries", [this](QWidget *owner) {
            screen = new ExportScreen(&db, owner);
            return screen;
        });
    }
    void TearDown() override
    {
        window.reset();
        // The installed lambda holds this fixture's address. Left in place it would outlive the
        // fixture and would also break the test that expects no writer.
        SetGridExporter({});
    }

    void makeWindow()
    {
        window = std::make_unique<TfrmMDIMain>(screens);
        window->setRights({[](const QString &) { return true; }, [] { return true; }});
        window->show();
        window->ApplyAccessRights();
        window->clickItem("mnuDeliveries");
        // Only the registered factory sets screen, so a non-null value proves that the menu click
        // created it. A failed assertion leaves this helper only, not the calling test.
        ASSERT_NE(screen, nullptr);
        screen->grid->setFocus();
    }

    // The result is what the writer reports back, and false comes with an error text. With
    // clickStop the Stop button is pressed from inside the running export, as a user would do it.
    void install(bool result, bool clickStop = false)
    {
        SetGridExporter([this, result, clickStop](TDBGrid &grid, const QString &title, TCEventDisplay &display,
                                                  const TToolStatus &status, QString &error) {
            ++seen.calls;
            seen.grid = &grid;
            seen.title = title;
            if (TfrmProgressSplash *splash = openSplash()) {
                seen.splashMessage = splash->Message();
                auto *stop = splash->findChild<QPushButton *>("btnStop");
                seen.stopShown = stop && !stop->isHidden();
                if (clickStop && stop)
                    stop->click();
            }
            // A click by code runs its handlers before it returns, so the stop request can be read
            // back at once.
            seen.stoppedAfterClick = display.Stopped();
            if (status)
                status("Exporting data...");
            seen.statusBarText = window->staMain()->panelText(0);
            error = result ? QString() : QStringLiteral("The disk is full.");
            return result;
        });
    }

    TPgConnection db;
    TScreenRegistry screens;
    std::unique_ptr<TfrmMDIMain> window;
    ExportScreen *screen = nullptr;
    Seen seen;
    ScopedScriptedMessages messages;
};

} // namespace

TEST_F(GridExportMenuTest, ExportStaysOffWithoutAWriter)
{
    makeWindow();
    EXPECT_FALSE(window->menuItem("mnuExport")->isEnabled());
    window->clickItem("mnuExport");
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(GridExportMenuTest, ExportRunsTheWriterOnTheFocusedGridUnderTheSplash)
{
    install(true);
    makeWindow();
    ASSERT_TRUE(window->menuItem("mnuExport")->isEnabled());
    EXPECT_EQ(window->menuItem("mnuExport")->shortcut(), QKeySequence("Ctrl+E"));
    window->clickItem("mnuExport");
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.grid, screen->grid);
    EXPECT_EQ(seen.title, QGuiApplication::applicationDisplayName());
    EXPECT_EQ(seen.splashMessage, "Exporting grid...");
    EXPECT_TRUE(seen.stopShown);
    EXPECT_FALSE(seen.stoppedAfterClick);
    EXPECT_EQ(seen.statusBarText, "Exporting data..."); // panel 0 of the main status bar
    EXPECT_EQ(messages->count(), 0);
    // Runs what is still queued, so that a splash whose closing waits for the event loop is gone
    // before the check.
    QApplication::processEvents();
    EXPECT_EQ(openSplash(), nullptr);

    // Without a focused grid there is nothing to export.
    screen->setFocus();
    window->clickItem("mnuExport");
    // The count adds up over the whole test, so a second run would make it 2.
    EXPECT_EQ(seen.calls, 1);
}

TEST_F(GridExportMenuTest, StopReachesTheWriterAndAFailureIsShown)
{
    install(false, true);
    makeWindow();
    window->clickItem("mnuExport");
    EXPECT_TRUE(seen.stoppedAfterClick);
    // The writer returned false, and its error text must arrive unchanged in exactly one error
    // box, even though Stop was clicked too.
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "The disk is full.");
    EXPECT_EQ(messages->shown().first().type, TMsgDlgType::mtError);
    QApplication::processEvents();
    EXPECT_EQ(openSplash(), nullptr);
}
