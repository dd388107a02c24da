/*
 * Checks that DesktopHUNo writes H and six zero-padded digits, and lets longer numbers run past
 * that width.
 */
#include <gtest/gtest.h>

#include "inventory/adjustments/uDesktopHUNumber.h"

TEST(DesktopHUNumber, IsPaddedToSixDigitsAndNeverCut)
{
    EXPECT_EQ(DesktopHUNo(42), QStringLiteral("H000042"));
    EXPECT_EQ(DesktopHUNo(123), QStringLiteral("H000123"));
    EXPECT_EQ(DesktopHUNo(999999), QStringLiteral("H999999"));
    EXPECT_EQ(DesktopHUNo(1234567), QStringLiteral("H1234567"));
}
