// Timestamps come back as the same local date-times the plain constructor makes, on
// ordinary days and on the days the clocks change, in a zone that has such days.
#include <gtest/gtest.h>

#include "platform/db/pgquery.h"
#include "pgtest.h"

#include <QDateTime>
#include <QStringList>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The process's zone for the length of one test, then the one it had.
class ZoneForTest
{
public:
    explicit ZoneForTest(const char *zone)
    {
        const char *before = std::getenv("TZ");
        FHad = before != nullptr;
        if (FHad)
            FBefore = before;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneForTest()
    {
        if (FHad)
            ::setenv("TZ", FBefore.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool FHad = false;
    std::string FBefore;
};

} // namespace

TEST(PgQueryLocalTime, TimestampsMatchThePlainConstructorAcrossClockChanges)
{
    TPgConnection db;
    ConfigureTestConnection(db);
    db.Open();
    TPgQuery q(&db, nullptr);
    const QStringList texts = {
        // Ordinary days, winter and summer.
        "2031-01-15 00:00:00", "2031-01-15 12:34:56.789", "2031-07-15 23:59:59.999", "2031-07-15 08:00:00.5",
        // The spring change (01:00 becomes 02:00) and the autumn change (02:00 back to 01:00).
        "2031-03-30 00:30:00", "2031-03-30 01:30:00", "2031-03-30 02:30:00", "2031-03-30 23:00:00",
        "2031-10-26 00:59:59", "2031-10-26 01:30:00", "2031-10-26 02:30:00",
        // The day after each change again takes the quick way.
        "2031-03-31 01:30:00", "2031-10-27 01:30:00",
        // Outside the quick way's years.
        "1850-06-01 10:00:00", "2250-06-01 10:00:00"};
    for (const char *zone : {"Europe/London", "UTC"}) {
        ZoneForTest inZone(zone);
        q.Close();
        q.SetSQL(QStringLiteral("select t from unnest(:T::timestamp[]) with ordinality as u(t, n) order by n"));
        q.ParamByName("T").SetAsString(QStringLiteral("{") + texts.join(u',') + QStringLiteral("}"));
        q.Open();
        for (const QString &text : texts) {
            ASSERT_FALSE(q.Eof());
            const QDateTime expected = QDateTime::fromString(QString(text).replace(u' ', u'T'), Qt::ISODateWithMs);
            const QDateTime got = q.Fields(0).AsDateTime();
            EXPECT_EQ(got, expected) << zone << " " << text.toStdString();
            EXPECT_EQ(got.timeSpec(), Qt::LocalTime) << text.toStdString();
            EXPECT_EQ(got.date(), expected.date()) << zone << " " << text.toStdString();
            EXPECT_EQ(got.time(), expected.time()) << zone << " " << text.toStdString();
            EXPECT_EQ(got.offsetFromUtc(), expected.offsetFromUtc()) << zone << " " << text.toStdString();
            q.Next();
        }
    }
}
