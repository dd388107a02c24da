/*
 * Smoke checks of the Qt widget stack, the program's version text and the test database
 * connection; the tests share no state.
 */
#include <gtest/gtest.h>

#include "platform/os/programinfo.h"
#include "testdb.h"
#include "zarn5_buildinfo.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

// Proves the GUI stack works headless: a real window is created, shown and laid out.
TEST(Smoke, ShowsAWindowOffscreen)
{
    QMainWindow w;
    auto *label = new QLabel(QStringLiteral("Zarn5"), &w);
    w.setCentralWidget(label);
    w.resize(320, 200);
    w.show();
    // No event loop runs in a test, so the queued show and layout events are handled here.
    QApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Zarn5"));
}

TEST(Smoke, ProgramVersionHasFourParts)
{
    EXPECT_EQ(platform::programFileVersion().split('.').size(), 4);
    EXPECT_EQ(platform::programFileVersion(), QStringLiteral(ZARN5_VERSION_TEXT));
}

TEST(Smoke, TestDatabaseIsReachable)
{
    EXPECT_EQ(testdb::scalar("select 1"), "1");
}
