/*
 * Checks TRegEx from compiling a pattern to reading its groups, with the options, the start offset
 * and the limits that stop a costly match. Patterns are compiled on demand, so a bad pattern can
 * surface in Match as well as in Compile. Failures come as exceptions with their own types, while
 * a subject that does not fit just gives false.
 */
#include <gtest/gtest.h>

#include "platform/os/regex.h"

TEST(RegEx, MatchesWithGroupsCountedInCharacters)
{
    // Offsets are positions in the QString, not in UTF-8 bytes. The match starts at 3, after "ä"
    // and two blanks; counted in UTF-8 it would be 4, because "ä" takes two bytes.
    TRegEx re(QStringLiteral("(\\d+)-(x)?(é+)"));
    ASSERT_TRUE(re.Match(QStringLiteral("ä  42-éé tail")));
    EXPECT_EQ(re.GroupCount(), 3);
    EXPECT_EQ(re.MatchedText(), "42-éé");
    EXPECT_EQ(re.GroupOffset(0), 3);
    EXPECT_EQ(re.Group(1), "42");
    EXPECT_EQ(re.GroupOffset(2), -1); // took no part
    EXPECT_EQ(re.Group(3), "éé");
    EXPECT_EQ(re.GroupOffset(3), 6);
    EXPECT_EQ(re.GroupLength(3), 2);
    EXPECT_FALSE(re.Match(QStringLiteral("no digits")));
}

TEST(RegEx, OptionsChangeTheMatch)
{
    // Most rows come in pairs with the same pattern and subject, so only the option can turn the
    // result. With roExtended the blanks and the comment drop out of the pattern, which leaves
    // "ab".
    struct Case
    {
        const char *pattern;
        int options;
        const char *subject;
        bool matches;
    } cases[] = {
        {"^abc$", TRegEx::roNone, "ABC", false},
        {"^abc$", TRegEx::roIgnoreCase, "ABC", true},
        {"^b$", TRegEx::roNone, "a\nb", false},
        {"^b$", TRegEx::roMultiLine, "a\nb", true},
        {"a.b", TRegEx::roNone, "a\nb", false},
        {"a.b", TRegEx::roSingleLine, "a\nb", true},
        {"a b # comment", TRegEx::roExtended, "ab", true},
        {"^b$", TRegEx::roMultiLine, "a\rb", false},
        {"^b$", TRegEx::roMultiLine | TRegEx::roNewlineAny, "a\rb", true},
        {".*", TRegEx::roNone, "", true},
        {".*", TRegEx::roNotEmpty, "", false},
        {"^\\w+$", TRegEx::roNone, "straße", false}, // \w stays ASCII
    };
    for (const Case &c : cases) {
        TRegEx re(QString::fromUtf8(c.pattern), c.options);
        EXPECT_EQ(re.Match(QString::fromUtf8(c.subject)), c.matches) << c.pattern << " on " << c.subject;
    }
}

TEST(RegEx, InvalidPatternNamesOffsetAndReason)
{
    // The pattern has five characters, so offset 5 is its end, where the closing bracket was still
    // awaited.
    TRegEx re(QStringLiteral("ab[cd"));
    try {
        re.Compile();
        FAIL() << "compiled";
    } catch (const ERegExError &e) {
        EXPECT_TRUE(e.message().startsWith("Regular expression error at offset 5: ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("missing terminating ]")) << e.message().toStdString();
    }
    // After the failure the object holds no compiled pattern; Match tries again and throws the
    // same error. A new pattern makes the same object usable.
    EXPECT_FALSE(re.Compiled());
    EXPECT_THROW(re.Match(QStringLiteral("abc")), ERegExError);
    re.SetPattern(QStringLiteral("ab[cd]"));
    EXPECT_TRUE(re.Match(QStringLiteral("xabd")));
}

TEST(RegEx, MatchStartsAtTheGivenOffset)
{
    TRegEx re(QStringLiteral("a"));
    // The search begins at the blank at 2 and so passes over the "a" at 1. The offset found, 3,
    // still counts from the start of the subject.
    ASSERT_TRUE(re.Match(QStringLiteral("äa a"), 2));
    EXPECT_EQ(re.GroupOffset(0), 3);
    EXPECT_TRUE(TRegEx::IsMatch(QStringLiteral("x1"), QStringLiteral("\\d$")));
}

TEST(RegEx, LimitsStopARunawayMatchEachWithItsOwnError)
{
    // Nested repeats that must fail: every way of splitting the "a"s is tried.
    const QString runaway = QString(40, u'a') + u'b';
    // A run of 40 can be split into groups in 2 to the power of 39 ways, and the "b" at the end
    // makes each of them fail.
    TRegEx nested(QStringLiteral("(a+)+$"), TRegEx::roNotEmpty);
    EXPECT_EQ(nested.MatchLimit(), TRegEx::DefaultMatchLimit);
    EXPECT_THROW(nested.Match(runaway), ERegExMatchLimitError);
    // A short subject stays well inside the limit and gets its answer.
    EXPECT_FALSE(nested.Match(QStringLiteral("aaab")));
    // The match may begin after the "b", and from there the run reaches the end.
    EXPECT_TRUE(nested.Match(QStringLiteral("baaa")));

    // Each repeat of the group leaves a backtracking point, nested one in the next.
    QString alternating;
    // Gives 200 characters, "baba" and so on, without the digit the pattern asks for.
    for (int i = 0; i < 200; ++i)
        alternating += i % 2 ? u'a' : u'b';
    TRegEx deep(QStringLiteral("(a|b)+\\d"));
    EXPECT_FALSE(deep.Match(alternating));
    // Far below the 200 repeats of the group. The handler for the match limit stands first, so a
    // depth error derived from that type would end there and fail the test.
    deep.SetDepthLimit(20);
    try {
        deep.Match(alternating);
        FAIL() << "no limit hit";
    } catch (const ERegExMatchLimitError &) {
        FAIL() << "the match limit, not the depth limit";
    } catch (const ERegExDepthLimitError &e) {
        EXPECT_TRUE(e.message().startsWith("Regular expression match failed: ")) << e.message().toStdString();
    }
    // A limit error is still a regular-expression error for callers that do not tell them apart.
    TRegEx small(QStringLiteral("(a+)+$"));
    small.SetMatchLimit(50);
    EXPECT_THROW(small.Match(QStringLiteral("aaaaaaaaaaaab")), ERegExError);
}
