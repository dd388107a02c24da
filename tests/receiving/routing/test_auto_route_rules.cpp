/*
 * Checks the pure parts of routing rules without a database: text codes are turned into enum
 * values, stored parameter strings are read through typed getters, and the log line is built from
 * plain arguments. The parameter object is filled key by key with Set, and its getters then decide
 * what a stored, empty or absent row means. Each test builds its own values, so the tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "receiving/routing/uAutoRouteRules.h"

#include <QDate>
#include <QTime>

TEST(AutoRouteRules, ActionsAreValidOnlyOnTheirSide)
{
    struct Case {
        const char *code;
        TAutoRouteAction action;
        bool onSuccess;
        bool onFailure;
    };
    // NEXT is the one code here accepted on both sides. UNPACK is recognised yet refused on both,
    // so a known action is not automatically a valid one. The lower-case "commit" row fixes that
    // matching is case-sensitive.
    const Case cases[] = {
        {"NEXT", TAutoRouteAction::Next, true, true},
        {"COMMIT", TAutoRouteAction::Commit, true, false},
        {"ROUTETOBIN", TAutoRouteAction::RouteToBin, false, true},
        {"SKIPHU", TAutoRouteAction::SkipHU, false, true},
        {"UNPACK", TAutoRouteAction::Unpack, false, false},
        {"commit", TAutoRouteAction::Unknown, false, false},
        {"", TAutoRouteAction::Unknown, false, false},
    };
    for (const auto &c : cases) {
        const TAutoRouteAction a = AutoRouteActionOf(QString::fromLatin1(c.code));
        // The streamed code names the failing row, since EXPECT carries on with the rest of the
        // table.
        EXPECT_EQ(a, c.action) << c.code;
        EXPECT_EQ(ValidAsSuccessAction(a), c.onSuccess) << c.code;
        EXPECT_EQ(ValidAsFailAction(a), c.onFailure) << c.code;
    }
    EXPECT_EQ(AutoRouteRuleTypeOf(QStringLiteral("PICKING")), TAutoRouteRuleType::Picking);
    EXPECT_EQ(AutoRouteRuleTypeOf(QStringLiteral("BULK")), TAutoRouteRuleType::Bulk);
    EXPECT_EQ(AutoRouteRuleTypeOf(QStringLiteral("PUTAWAY")), TAutoRouteRuleType::Putaway);
    EXPECT_EQ(AutoRouteRuleTypeOf(QStringLiteral("CROSSDOCK")), TAutoRouteRuleType::Unknown);
}

TEST(AutoRouteRules, MissingRowsReadAsTheDefaultsOfTheirKeys)
{
    // Nothing is set, so each getter must supply its own default. These differ by key: the two
    // pick flags default to true and the three bulk flags to false, so an absent row can't be
    // treated as "0".
    const TAutoRouteParams none;
    EXPECT_EQ(none.PickBinPriority(), TBinPriorityOrder::Ascending);
    EXPECT_FALSE(none.PickStockStrategy().has_value());
    EXPECT_TRUE(none.PickFailHigherPriorityInBulk());
    EXPECT_TRUE(none.PickFailHigherPriorityInPutaway());
    EXPECT_EQ(none.BulkStockStrategy(), TBinPriorityOrder::Descending);
    EXPECT_FALSE(none.BulkFailIfNoPick());
    EXPECT_FALSE(none.BulkPriorityBasedOnPick());
    EXPECT_FALSE(none.BulkAnyBINOnNoPick());
    EXPECT_EQ(none.Putaway().Mode, TPutawayMode::AnyPutawayArea);

    // Most values here are the opposite of the default, so a getter that ignored its row would
    // fail. Only the putaway pick flag and the any-BIN flag repeat their defaults.
    TAutoRouteParams stored;
    stored.Set(kParamPickBinPriority, QStringLiteral("2"));
    stored.Set(kParamPickStockStrategy, QStringLiteral("0"));
    stored.Set(kParamPickFailHigherPriorityInBulk, QStringLiteral("0"));
    stored.Set(kParamPickFailHigherPriorityInPutaway, QStringLiteral("1"));
    stored.Set(kParamBulkStockStrategy, QStringLiteral("0"));
    stored.Set(kParamBulkFailIfNoPick, QStringLiteral("1"));
    stored.Set(kParamBulkPriorityBasedOnPick, QStringLiteral("1"));
    stored.Set(kParamBulkAnyBINOnNoPick, QStringLiteral("0"));
    EXPECT_EQ(stored.PickBinPriority(), TBinPriorityOrder::Descending);
    EXPECT_EQ(stored.PickStockStrategy(), TStockStrategy::FIFO);
    EXPECT_FALSE(stored.PickFailHigherPriorityInBulk());
    EXPECT_TRUE(stored.PickFailHigherPriorityInPutaway());
    EXPECT_EQ(stored.BulkStockStrategy(), TBinPriorityOrder::Ascending);
    EXPECT_TRUE(stored.BulkFailIfNoPick());
    EXPECT_TRUE(stored.BulkPriorityBasedOnPick());
    EXPECT_FALSE(stored.BulkAnyBINOnNoPick());

    TAutoRouteParams other;
    other.Set(kParamPickBinPriority, QStringLiteral("0"));
    // FIFO is stored as "0", and even a 7 reads as LIFO rather than as no value.
    other.Set(kParamPickStockStrategy, QStringLiteral("7"));
    // The same "0" means None for this key but Ascending for the bulk stock strategy above, so the
    // two keys need separate conversions.
    EXPECT_EQ(other.PickBinPriority(), TBinPriorityOrder::None);
    EXPECT_EQ(other.PickStockStrategy(), TStockStrategy::LIFO);
}

TEST(AutoRouteRules, PutawayModeFollowsTheStoredValues)
{
    using Rows = std::vector<std::pair<QString, std::optional<QString>>>;
    struct Case {
        const char *what;
        Rows rows;
        TPutawayMode mode;
        int areaId;
    };
    // A row that exists with a null value is not the same as a missing row: an empty area row
    // makes even the any-area mode unresolvable. When the named mode is off, a stored 17 must not
    // leak out, so AreaId stays 0.
    const Case cases[] = {
        {"no parameters", {}, TPutawayMode::AnyPutawayArea, 0},
        {"any-area mode", {{kParamPutawayPutAwayArea, QStringLiteral("1")}, {kParamPutawaySpecificArea, QStringLiteral("0")}},
         TPutawayMode::AnyPutawayArea, 0},
        {"any-area mode with an empty area row",
         {{kParamPutawayPutAwayArea, QStringLiteral("1")}, {kParamPutawayAreaID, std::nullopt}}, TPutawayMode::NeverResolves, 0},
        {"named area", {{kParamPutawaySpecificArea, QStringLiteral("1")}, {kParamPutawayAreaID, QStringLiteral("17")}},
         TPutawayMode::NamedArea, 17},
        {"named mode without an area row", {{kParamPutawaySpecificArea, QStringLiteral("1")}}, TPutawayMode::NeverResolves, 0},
        {"named mode with an empty area row", {{kParamPutawaySpecificArea, QStringLiteral("1")}, {kParamPutawayAreaID, std::nullopt}},
         TPutawayMode::NeverResolves, 0},
        {"area stored while the named mode is off",
         {{kParamPutawaySpecificArea, QStringLiteral("0")}, {kParamPutawayAreaID, QStringLiteral("17")}},
         TPutawayMode::AnyPutawayArea, 0},
    };
    for (const auto &c : cases) {
        TAutoRouteParams p;
        // A nullopt is passed to Set as well, because dropping it would turn the empty-row cases
        // into missing-row cases.
        for (const auto &[name, value] : c.rows)
            p.Set(name, value);
        EXPECT_EQ(p.Putaway().Mode, c.mode) << c.what;
        EXPECT_EQ(p.Putaway().AreaId, c.areaId) << c.what;
    }
}

TEST(AutoRouteRules, LogTextNamesTheTimeTheRuleTypeAndTheOutcome)
{
    // The 59 seconds are cut off, not rounded up to 14:06.
    const QDateTime when(QDate(2026, 12, 16), QTime(14, 5, 59));
    EXPECT_EQ(AutoRouteLogText(when, QStringLiteral("PICKING"), true, QStringLiteral("B0101")),
              QStringLiteral("16/12/2026 14:05 - PICKING - Routed to BIN B0101"));
    EXPECT_EQ(AutoRouteLogText(when, QStringLiteral("BULK"), false, QString()),
              QStringLiteral("16/12/2026 14:05 - BULK - NOT Routed"));
    // Single-digit day, month and hour check the zero padding: 2 January, 9:07 becomes 02/01/2027
    // 09:07.
    EXPECT_EQ(AutoRouteLogText(QDateTime(QDate(2027, 1, 2), QTime(9, 7)), QStringLiteral("PUTAWAY"), true, QStringLiteral("2200")),
              QStringLiteral("02/01/2027 09:07 - PUTAWAY - Routed to BIN 2200"));
}
