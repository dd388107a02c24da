/*
 * Runs ten thousand lines at a time through the importer and checks how far one bad line reaches.
 * Each test builds its lines in memory, stores them with logFile, starts the import with run and
 * compares the database rows and log statuses afterwards. Product lines stand or fall one by one,
 * while a single faulty order line keeps every order of its file out.
 */
#include "stdfixture.h"

#include "testhelpers.h"

namespace {

using STDVolumeTest = STDImportTest;

TEST_F(STDVolumeTest, TenThousandProductLinesKeepAllButTheBadOne)
{
    QStringList lines;
    for (int i = 1; i <= 10000; ++i)
        lines << QStringLiteral(",SDV,Volume,,,STYLE%1,%2,,,,,,STDV%1,,1.25,,,,,,,,,,,,,,,,N")
                     .arg(i)
                     .arg(i == 5000 ? QString() : QStringLiteral("Volume style"));
    logFile(9402, 9401, "volume-products.csv", lines);
    ASSERT_TRUE(run(9402));
    EXPECT_EQ(testdb::scalar("select count(*) from productmaster where skuno like 'STDV%'"), "9999");
    EXPECT_EQ(testdb::scalar("select string_agg(lineno || ':' || resultmessage || ':' || resultdata, ' ') from "
                             "logdetail where logfileid = 9402 and statusid = 1012"),
              "5000:Style description cannot be blank.:STYLENO=STYLE5000");
    EXPECT_EQ(fileField(9402, "statusid"), "1012");
}

TEST_F(STDVolumeTest, TenThousandOrderLinesKeepNothingAfterOneBadLine)
{
    testdb::exec("insert into productmaster (productid, skuno, styleno) select 987500 + g, 'STDW' || g, 'W' from "
                 "generate_series(1, 50) g");
    QStringList lines;
    for (int i = 1; i <= 10000; ++i) {
        if (i % 100 == 1)
            lines << H(QStringLiteral("SV%1").arg(i / 100));
        else
            lines << D(i == 7777 ? QStringLiteral("STDWNONE") : QStringLiteral("STDW%1").arg(i % 50 + 1),
                       QString::number(i % 9 + 1));
    }
    logFile(9402, 9402, "volume-orders.csv", lines);
    ASSERT_TRUE(run(9402));
    EXPECT_EQ(testdb::scalar("select count(*) from orderheader where clientid = 7401"), "0");
    EXPECT_EQ(testdb::scalar("select string_agg(lineno || ':' || resultmessage || ':' || resultdata, ' ') from "
                             "logdetail where logfileid = 9402 and statusid <> 1010"),
              "7777:SKU does not exist.:SKU=STDWNONE");
    EXPECT_EQ(fileField(9402, "lasterrordata"), "SKU=STDWNONE");

    // Without the bad line the same file imports whole.
    testdb::exec("update logdetail set inputline = 'D,STDW1,1' where logfileid = 9402 and lineno = 7777");
    // The second run takes the corrected inputline from logdetail.
    ASSERT_TRUE(run(9402));
    EXPECT_EQ(fileField(9402, "statusid"), "1011");
    EXPECT_EQ(testdb::scalar("select count(*) from orderheader where clientid = 7401"), "100");
    EXPECT_EQ(testdb::scalar("select sum(qtyordered) from orderline l join orderheader h on h.orderid = l.orderid "
                             "where h.clientid = 7401"),
              testdb::scalar("select sum(split_part(inputline, ',', 3)::int) from logdetail where logfileid = 9402 "
                             "and inputline like 'D,%'"));
    testdb::exec("delete from productmaster where productid between 987501 and 987550");
}

} // namespace
