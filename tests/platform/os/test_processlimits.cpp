#include <gtest/gtest.h>

#include "platform/os/processlimits.h"

#include <sys/resource.h>

TEST(ProcessLimits, CoreDumpsAreSwitchedOffForGood)
{
    ASSERT_TRUE(platform::DisableCoreDumps());
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &now), 0);
    EXPECT_EQ(now.rlim_cur, rlim_t(0));
    // The hard limit too, so nothing in the process can raise it again.
    EXPECT_EQ(now.rlim_max, rlim_t(0));
    EXPECT_TRUE(platform::DisableCoreDumps());
}
