#include <gtest/gtest.h>

#include "platform/db/pgquery.h"
#include "pgtest.h"

#include <QString>

#include <cstring>

namespace {

class PgQueryNameOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        a.SetSQL(QStringLiteral("select 1 as one, 2 as two, 3 as three, 'x' as word"));
        a.Open();
        b.SetSQL(QStringLiteral("select 30 as three, 10 as one"));
        b.Open();
    }

    TPgConnection db;
    TPgQuery a{&db, nullptr};
    TPgQuery b{&db, nullptr};
};

// Names read in a steady order, broken orders, two queries in turn and one buffer that
// holds another name each time: every read finds its own column.
TEST_F(PgQueryNameOrder, EveryOrderOfReadsFindsTheRightColumns)
{
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(a.FieldByName("ONE").AsInteger(), 1);
        EXPECT_EQ(a.FieldByName("TWO").AsInteger(), 2);
        EXPECT_EQ(a.FieldByName("three").AsInteger(), 3);
    }
    EXPECT_EQ(a.FieldByName("THREE").AsInteger(), 3); // out of the learnt order
    EXPECT_EQ(a.FieldByName("ONE").AsInteger(), 1);
    EXPECT_EQ(a.FieldByName("ONE").AsInteger(), 1); // the same name twice
    EXPECT_EQ(a.FieldByName("WORD").AsString(), "x");
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(a.FieldByName("ONE").AsInteger(), 1);
        EXPECT_EQ(b.FieldByName("ONE").AsInteger(), 10);
        EXPECT_EQ(a.FieldByName("THREE").AsInteger(), 3);
        EXPECT_EQ(b.FieldByName("THREE").AsInteger(), 30);
    }

    // One buffer, new text each time (a name built at run time in the same place).
    char name[8];
    const char *const names[] = {"ONE", "TWO", "THREE", "ONE", "THREE", "TWO"};
    const int values[] = {1, 2, 3, 1, 3, 2};
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 6; ++i) {
            std::strcpy(name, names[i]);
            EXPECT_EQ(a.FieldByName(QAnyStringView(name, qsizetype(std::strlen(name)))).AsInteger(), values[i])
                << names[i];
        }
    EXPECT_EQ(a.FindField("NOSUCH"), nullptr);

    // A new result of the same query: the columns it has now.
    a.Close();
    a.SetSQL(QStringLiteral("select 'x' as word, 3 as three, 1 as one, 2 as two"));
    a.Open();
    EXPECT_EQ(a.FieldByName("ONE").AsInteger(), 1);
    EXPECT_EQ(a.FieldByName("TWO").AsInteger(), 2);
    EXPECT_EQ(a.FieldByName("three").Index(), 1);
}

// More names in a row than the order holds: still right, each one.
TEST_F(PgQueryNameOrder, ALongRowOfNamesIsReadRight)
{
    QString sql = QStringLiteral("select ");
    for (int i = 0; i < 40; ++i)
        sql += QStringLiteral("%1%2 as c%3").arg(i ? QStringLiteral(", ") : QString()).arg(i).arg(i);
    a.Close();
    a.SetSQL(sql);
    a.Open();
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(a.FieldByName(QStringLiteral("C%1").arg(i)).AsInteger(), i) << i;
}

// Names that differ in one inner character, read in a steady order through one buffer:
// the predicted name matches by address and length, only its bytes tell them apart.
TEST_F(PgQueryNameOrder, NamesOfOneLengthReadThroughOneBufferFindTheirOwnColumns)
{
    const char *const names[] = {"abc", "axc", "abcde", "abxde", "abcdefghijkl", "abcdefxhijkl",
                                 "abcdefghijklmnopqrst", "abcdefghijxlmnopqrst"};
    QString sql = QStringLiteral("select ");
    for (int i = 0; i < 8; ++i)
        sql += QStringLiteral("%1%2 as %3").arg(i ? QStringLiteral(", ") : QString()).arg(i).arg(QLatin1String(names[i]));
    a.Close();
    a.SetSQL(sql);
    a.Open();
    char name[32];
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 8; ++i) {
            std::strcpy(name, names[i]);
            ASSERT_EQ(a.FieldByName(QAnyStringView(name, qsizetype(std::strlen(name)))).AsInteger(), i) << names[i];
            // The same bytes as UTF-16 are the same name.
            ASSERT_EQ(a.FieldByName(QString::fromLatin1(names[i]).toUpper()).AsInteger(), i) << names[i];
        }
}

} // namespace
