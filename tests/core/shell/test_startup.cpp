/*
 * Checks the decision whether a starting program may run: StartupMayRun refuses a start while
 * another holder has the named lock, unless the arguments carry the second-instance value, and
 * refuses a start from an update folder. Both refusals show a message, which the tests read from
 * the scripted messages.
 */
#include <gtest/gtest.h>

#include "core/shell/uStartup.h"
#include "platform/os/singleinstance.h"
#include "scriptedmessages.h"

#include <QTemporaryDir>

namespace {

// Each test gets a new temporary folder for its lock files, so a lock left by another test or a
// running program cannot change the result.
class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::TNamedLock::setFolderForTests(dir.path()); }
    void TearDown() override { platform::TNamedLock::setFolderForTests(QString()); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(StartupTest, SecondStartIsRefusedUnlessItCarriesTheValue)
{
    ScopedScriptedMessages msgs;
    platform::TNamedLock first(QStringLiteral("Zarn5"));
    ASSERT_TRUE(StartupMayRun({QStringLiteral("/opt/zarn5/zarn5")}, QStringLiteral("/opt/zarn5/zarn5"), first));

    // A second lock object with the same name plays the second program, since first still holds
    // the lock.
    platform::TNamedLock second(QStringLiteral("Zarn5"));
    EXPECT_FALSE(StartupMayRun({QStringLiteral("/opt/zarn5/zarn5")}, QStringLiteral("/opt/zarn5/zarn5"), second));
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last(), QStringLiteral("Zarn5 is already running on this PC.  Only one instance is allowed."));

    msgs->clear();
    platform::TNamedLock third(QStringLiteral("Zarn5"));
    EXPECT_TRUE(StartupMayRun({QStringLiteral("/opt/zarn5/zarn5"), QStringLiteral("-u"), SecondInstanceValue()},
                              QStringLiteral("/opt/zarn5/zarn5"), third));
    EXPECT_EQ(msgs->count(), 0);

    // Released with its holder, as the mutex is with its process.
    first.release();
    // The second and third locks still exist here, so this also shows that neither of them holds
    // the name.
    platform::TNamedLock fourth(QStringLiteral("Zarn5"));
    EXPECT_EQ(fourth.acquire(), platform::TNamedLock::Acquired);
}

// The whole argument is compared, case included: upper-casing the value or adding one trailing
// space makes it an ordinary argument.
TEST(Startup, SecondInstanceValueMatchesExactly)
{
    const QString v = SecondInstanceValue();
    EXPECT_EQ(v.size(), 36);
    EXPECT_TRUE(HasSecondInstanceValue({QStringLiteral("prog"), v}));
    EXPECT_FALSE(HasSecondInstanceValue({QStringLiteral("prog"), v.toUpper()}));
    EXPECT_FALSE(HasSecondInstanceValue({QStringLiteral("prog"), v + QStringLiteral(" ")}));
}

// What counts is the whole name of the folder directly above the program, in any letter case.
// "updates" and "zarn5updates" are refused, "Updates2" and "MyUpdates" are not, and
// "/updates/bin/zarn5" passes because its direct folder is "bin".
TEST(Startup, UpdateFolderTest)
{
    struct Case { const char *path; bool refused; };
    const Case cases[] = {
        {"/srv/updates/zarn5", true},
        {"/srv/Updates/zarn5", true},
        {"/srv/ZARN5UPDATES/zarn5", true},
        {"/srv/zarn5updates/zarn5", true},
        {"/srv/Updates2/zarn5", false},
        {"/srv/MyUpdates/zarn5", false},
        {"/updates/bin/zarn5", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsUpdateFolder(QString::fromUtf8(c.path)), c.refused) << c.path;
}

TEST_F(StartupTest, UpdateFolderRefusalShowsItsMessage)
{
    ScopedScriptedMessages msgs;
    // Nobody else holds this lock, so the refusal can come from the path alone.
    platform::TNamedLock lock(QStringLiteral("Zarn5"));
    EXPECT_FALSE(StartupMayRun({QStringLiteral("x")}, QStringLiteral("/srv/updates/zarn5"), lock));
    EXPECT_EQ(msgs->last(), QStringLiteral("You may not run the Zarn5 application from the shared update folder."));
    EXPECT_EQ(msgs->shown().back().type, TMsgDlgType::mtError);
}
