/*
 * Tests comparing, formatting and taking apart dotted version texts, then the program's own
 * version. The first three tests feed fixed texts to the helpers. The last one reads the real file
 * version and uses those same helpers to work out what GetVersionText should give, so it relies on
 * the others passing.
 */
#include <gtest/gtest.h>

#include "core/util/uVersion.h"
#include "platform/exception.h"
#include "platform/os/programinfo.h"

#include <QCoreApplication>

TEST(Version, AtLeastComparesFieldsAsNumbers)
{
    // The first field that differs decides, compared as a number: 10 beats 9 although it sorts
    // lower as text, and the builds 100 and 200 no longer matter. All fields must be readable even
    // so: 6.x.0.0 is false although its 6 would already win.
    struct Case { const char *a; const char *b; bool want; };
    const Case cases[] = {
        {"5.2.10.100", "5.2.9.200", true},   // release 10 above 9
        {"5.2.9.99", "5.2.9.100", false},
        {"5.2.9.100", "5.2.9.100", true},
        {"5.2.9.101", "5.2.9.100", true},
        {"6.0.0.0", "5.9.9.9", true},
        {"4.9.9.9", "5.0.0.0", false},
        {"5.3.0.0", "5.2.99.99", true},
        {"5.1.99.99", "5.2.0.0", false},
        {"5.2.9.100", "", false},            // empty B
        {"", "5.2.9.100", false},
        {"6.x.0.0", "5.2.9.100", false},     // an unreadable field anywhere gives false
        {"5.2.9.100", "5.2.9.abc", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VersionAtLeast(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.want) << c.a << " vs " << c.b;
}

TEST(Version, Formats)
{
    // Build and short forms apply to four-field versions; other texts come back unchanged. The
    // tail starts at the third field and keeps the blank in "9. 100", which the build form drops.
    struct Case { const char *version; const char *withBuild; const char *shortText; const char *tail; };
    const Case cases[] = {
        {"5.2.9.100", "5.2.9 [Build 100]", "5.2.9", "9.100"},
        {"5.2.9. 100", "5.2.9 [Build 100]", "5.2.9", "9. 100"},
        {"5.2.9", "5.2.9", "5.2.9", "9"},
        {"5.2.9.100.1", "5.2.9.100.1", "5.2.9.100.1", "9.100.1"},
        {"123", "123", "123", "123"},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        const QString v = QString::fromUtf8(c.version);
        EXPECT_EQ(VersionWithBuild(v), QString::fromUtf8(c.withBuild)) << c.version;
        EXPECT_EQ(VersionShort(v), QString::fromUtf8(c.shortText)) << c.version;
        EXPECT_EQ(VersionTail(v), QString::fromUtf8(c.tail)) << c.version;
    }
}

TEST(Version, Fields)
{
    EXPECT_EQ(MajorOfVersion("5.2.9.100"), 5);
    EXPECT_EQ(MinorOfVersion("5.2.9.100"), 2);
    EXPECT_EQ(ReleaseOfVersion("5.2.9.100"), 9);
    EXPECT_EQ(BuildOfVersion("5.2.9.100"), 100);
    // The build is the last field, so a lone number counts as one.
    EXPECT_EQ(BuildOfVersion("123"), 123);
    // A missing, non-numeric or empty field throws; there is no default of 0.
    EXPECT_THROW(ReleaseOfVersion("5.2"), EConvertError);
    EXPECT_THROW(MinorOfVersion("5.x.9.100"), EConvertError);
    EXPECT_THROW(BuildOfVersion("5.2.9."), EConvertError);
}

TEST(Version, ProgramVersionTexts)
{
    const QString v = platform::programFileVersion();
    // Three dots mean four fields, which the build and release checks below need in order not to
    // throw.
    ASSERT_EQ(v.count(u'.'), 3);
    EXPECT_EQ(GetFileVersionText(), v);
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()), v);
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/bin/sh")), QString()); // no version resource here

    EXPECT_EQ(GetVersionText(0), v);
    EXPECT_EQ(GetVersionText(1), VersionWithBuild(v));
    EXPECT_EQ(GetVersionText(2), VersionShort(v));
    EXPECT_EQ(GetVersionText(3), QString::number(BuildOfVersion(v)));
    EXPECT_EQ(GetVersionText(4), QString::number(ReleaseOfVersion(v)));
    EXPECT_EQ(GetVersionText(5), VersionTail(v));
    // A number past the known forms gives an empty text, not an error.
    EXPECT_EQ(GetVersionText(6), QString());
}
