#include <gtest/gtest.h>

#include "core/db/uDatabasePG.h"
#include "core/db/uLikeCondition.h"
#include "platform/db/pgquery.h"
#include "stockfixture.h"

namespace {

class LikeCondition : public stockfixture::StockFixture
{
protected:
    // The numbers of the sample that the typed criterion finds, joined by ",".
    QString found(const QString &typed)
    {
        QString value;
        const QString condition = LikeOrEqualsCondition(QStringLiteral("v.NO"), QStringLiteral("NO"), typed, value);
        RunSQL(*query,
               QStringLiteral("select string_agg(v.NO, ',' order by v.NO collate \"C\") from (values ('A_1X'), ('AB1X'), ('A_12'), "
                              "('ab\\'), ('ab\\c'), ('ab%'), ('abc')) v(NO)")
                   + (condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition),
               condition.isEmpty() ? TSqlParams{} : TSqlParams{{QStringLiteral("NO"), value}});
        const QString rows = query->Fields(0).AsString();
        query->Close();
        return rows;
    }
};

TEST_F(LikeCondition, OnlyStarAndPercentAreWildcards)
{
    const struct {
        const char *typed;
        const char *found;
    } cases[] = {
        {"A_1*", "A_12,A_1X"}, // "_" is no wildcard: AB1X stays out
        {"ab\\*", "ab\\,ab\\c"}, // a backslash is matched as typed
        {"*\\", "ab\\"},         // also at the end, where it would break the pattern
        {"ab%", "ab%,ab\\,ab\\c,abc"},
        {"A_1X", "A_1X"},          // no wildcard: equality
        {"  ", "AB1X,A_12,A_1X,ab%,ab\\,ab\\c,abc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(QString::fromUtf8(c.typed)), QString::fromUtf8(c.found)) << c.typed;
}

} // namespace
