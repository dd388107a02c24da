#include <gtest/gtest.h>

#include "platform/os/regex.h"

TEST(RegEx, MatchesWithGroupsCountedInCharacters)
{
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
    TRegEx re(QStringLiteral("ab[cd"));
    try {
        re.Compile();
        FAIL() << "compiled";
    } catch (const ERegExError &e) {
        EXPECT_TRUE(e.message().startsWith("Regular expression error at offset 5: ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("missing terminating ]")) << e.message().toStdString();
    }
    EXPECT_FALSE(re.Compiled());
    EXPECT_THROW(re.Match(QStringLiteral("abc")), ERegExError);
    re.SetPattern(QStringLiteral("ab[cd]"));
    EXPECT_TRUE(re.Match(QStringLiteral("xabd")));
}

TEST(RegEx, MatchStartsAtTheGivenOffset)
{
    TRegEx re(QStringLiteral("a"));
    ASSERT_TRUE(re.Match(QStringLiteral("äa a"), 2));
    EXPECT_EQ(re.GroupOffset(0), 3);
    EXPECT_TRUE(TRegEx::IsMatch(QStringLiteral("x1"), QStringLiteral("\\d$")));
}
