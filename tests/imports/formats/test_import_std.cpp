/*
 * Runs product, order and purchase-order CSV files through the importer against a PostgreSQL
 * database and checks the rows they leave. A test logs a file's lines under a log file id, runs
 * the import on that id, then reads back the status of the file and its lines and the business
 * tables. A true result from the run means only that the import reached its end: a refused file
 * also gives true and shows its failure as status 1012 with an error text, against 1011 for
 * success and 1010 for a line left as logged. Tests reuse the same ids and order numbers, so they
 * depend on the fixture starting each one from clean tables.
 */
#include "stdfixture.h"

#include "imports/formats/uImportSTD.h"
#include "testhelpers.h"
#include "workstations.h"

#include "core/db/uDatabasePG.h"
#include "imports/processors/uIP_Order.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

// The tests count on the fixture's stored products STD1 and STD2 and on client 7401, which their
// queries filter by. The second argument of logFile selects how a file is read: 9401 as products,
// 9402 as orders, 9403 as purchase orders.
class STDFormatTest : public STDImportTest
{
protected:
    // A product line: the fields given by number over a valid product "S".
    static QString P(const QString &sku, const std::vector<std::pair<int, QString>> &fields = {})
    {
        // A product line has exactly 31 fields, and unset ones stay empty. Keys in the argument
        // count from 1 while the list counts from 0, so a key must lie in 1 to 31: {14, "6"} lands
        // in f[13].
        QStringList f(31);
        f[1] = QStringLiteral("SDEP");
        f[5] = QStringLiteral("S");
        f[6] = QStringLiteral("Style S");
        f[12] = sku;
        // Overrides come after the defaults, so a test can blank a required field: {7, QString()}
        // wipes "Style S".
        for (const auto &[n, value] : fields)
            f[n - 1] = value;
        // Values are joined without quoting, so a comma inside one would shift every later field
        // and raise the field count.
        return f.join(u',');
    }
    // The column text is pasted in as an SQL expression, which lets a test join several columns
    // into the one value that comes back. A null operand turns a whole || chain into null, so
    // columns that may be null need coalesce.
    std::string product(const std::string &sku, const std::string &cols)
    {
        return testdb::scalar("select " + cols + " from productmaster where skuno = '" + sku + "'");
    }
};

// Product lines succeed or fail one by one: the good lines of this file are stored although seven
// others are refused, unlike an order file, which is all or nothing. Line numbers in the table
// below are positions in this list, counted from 1.
TEST_F(STDFormatTest, ProductLines)
{
    logFile(9401, 9401, "products.csv",
            {P(QStringLiteral("STDA")),
             P(QStringLiteral("STDB"), {{31, QStringLiteral("y")}, {15, QStringLiteral("12.5")}, {14, QStringLiteral("6")},
                                        {19, QStringLiteral("stcold")}, {20, QStringLiteral("Cold")}}),
             P(QStringLiteral("STDC"), {{31, QStringLiteral("x")}}),
             P(QStringLiteral("STD1"), {{7, QString()}}),
             P(QStringLiteral("STD2"), {{7, QStringLiteral("New style")}, {4, QStringLiteral("STT")}}),
             P(QStringLiteral("STDD"), {{14, QStringLiteral("2.5")}}),
             P(QStringLiteral("STDE"), {{16, QStringLiteral("1x5")}}),
             // Two product lines ended by a carriage return alone, and a line of 32 fields.
             P(QStringLiteral("STDG")) + QStringLiteral("\r") + P(QStringLiteral("STDH")),
             P(QStringLiteral("STDI")) + QStringLiteral(",N"),
             P(QStringLiteral("STDF"), {{6, QString()}})});
    ASSERT_TRUE(run(9401));
    // Four dashes stand for four null columns: empty size, pack and price fields are stored as
    // null, not as zero. The closing 0 is the serial flag, which an empty field 31 leaves off.
    EXPECT_EQ(product("STDA", "coalesce(sizesort::text, '-') || coalesce(packqty::text, '-') || "
                              "coalesce(costprice::text, '-') || coalesce(sellprice::text, '-') || serialcontrolled"),
              "----0");
    // Lower-case input is accepted: "y" sets the serial flag to 1 and "stcold" is stored as
    // STCOLD. The inner join returns no row at all if the product was not tied to a storage type.
    EXPECT_EQ(testdb::scalar("select serialcontrolled || '/' || costprice::float8 || '/' || packqty || '/' || "
                             "s.storagetypecode from productmaster p join storagetypes s on s.storagetypeid = "
                             "p.storagetypeid where p.skuno = 'STDB'"),
              "1/12.5/6/STCOLD");
    EXPECT_EQ(product("STD2", "styledesc || '/' || typeno"), "New style/STT");
    // The lines carry no department text but the number SDEP, and the description ends up equal to
    // that number.
    EXPECT_EQ(testdb::scalar("select departmentdesc from departments where departmentno = 'SDEP'"), "SDEP");
    struct Failed
    {
        // Position of the line in the file, counted from 1, as lineField expects it.
        int line;
        std::string message, data;
    } failed[] = {
        {3, "Serial code must be Y/N.", "STYLENO=S VALUE=x"},
        {4, "Style description cannot be blank.", "STYLENO=S"},
        {6, "Pack quantity is not a valid integer.", "STYLENO=S PACKQTY=2.5"},
        {7, "Invalid sell price.", "STYLENO=S SELLPRICE=1x5"},
        {8, "Record contains a carriage return.", "<null>"},
        {9, "Record has more fields than the format reads.", "FIELDS=32"},
        {10, "Style number cannot be blank.", "<null>"},
    };
    for (const Failed &f : failed) {
        EXPECT_EQ(lineField(9401, f.line, "statusid"), "1012") << f.line;
        EXPECT_EQ(lineField(9401, f.line, "resultmessage"), f.message) << f.line;
        EXPECT_EQ(lineField(9401, f.line, "resultdata"), f.data) << f.line;
    }
    // The refused line for STD1 must leave the description that was already stored.
    EXPECT_EQ(product("STD1", "styledesc"), "Stored");
    // STDG and STDH are both valid on their own, but neither may be picked out of the refused line
    // that holds them.
    EXPECT_EQ(testdb::scalar("select count(*) from productmaster where skuno in ('STDC', 'STDG', 'STDH', 'STDI')"), "0");
    EXPECT_EQ(fileField(9401, "statusid"), "1012");
    EXPECT_EQ(fileField(9401, "lasterror"), "Style number cannot be blank.");
}

// Details for the same product within an order add up on one order line. The line number counts
// the details of the whole file, including those that were merged, and does not restart at a new
// header.
TEST_F(STDFormatTest, OrderFileMakesOrdersWithLinesNumberedAcrossTheFile)
{
    logFile(9402, 9402, "orders.csv",
            {H(QStringLiteral("SO1"), {{33, QStringLiteral("despatch2")}}), D(QStringLiteral("STD1"), QStringLiteral("3")),
             D(QStringLiteral("STD2"), QStringLiteral("1")), D(QStringLiteral("STD1"), QStringLiteral("2")),
             H(QStringLiteral("SO2")), D(QStringLiteral("STD2"), QStringLiteral("4"))});
    ASSERT_TRUE(run(9402));
    EXPECT_EQ(fileField(9402, "statusid"), "1011");
    EXPECT_EQ(testdb::scalar("select string_agg(h.orderno || ':' || l.lineno || ':' || p.skuno || ':' || l.qtyordered "
                             "|| ':' || l.qtynw || ':' || coalesce(l.inputline, '-'), ' ' order by l.orderlineid) "
                             "from orderline l join orderheader h on h.orderid = l.orderid join productmaster p on "
                             "p.productid = l.productid where h.clientid = 7401"),
              "SO1:1:STD1:5:5:- SO1:2:STD2:1:1:D,STD2,1 SO2:4:STD2:4:4:D,STD2,4");
    // Only the merged line has rows here: they hold the text and quantity of each record that fed
    // it, and 3 + 2 matches its ordered quantity. The lines for STD2 have none, as their own
    // inputline is enough.
    EXPECT_EQ(testdb::scalar("select string_agg(d.inputline || '=' || d.qtyordered, ' ' order by d.lineno) from "
                             "orderlinedetail d join orderline l on l.orderlineid = d.orderlineid join orderheader h on "
                             "h.orderid = l.orderid where h.clientid = 7401"),
              "D,STD1,3=3 D,STD1,2=2");
    // The export trigger given as "despatch2" is stored in upper case, and SO2, whose header sets
    // none here, gets DESPATCH.
    EXPECT_EQ(testdb::scalar("select string_agg(orderno || ':' || statusid || ':' || exporttrigger || ':' || "
                             "servicelevelid || ':' || checkmethodid || ':' || createuid || ':' || priority, ' ' "
                             "order by orderno) from orderheader where clientid = 7401"),
              "SO1:1400:DESPATCH2:3:0:0:5 SO2:1400:DESPATCH:3:0:0:5");
    // Header records are marked as imported as well as details: two headers and four details make
    // 6.
    EXPECT_EQ(testdb::scalar("select count(*) from logdetail where logfileid = 9402 and statusid = 1011"), "6");
}

TEST_F(STDFormatTest, ANewOrderKeepsThePostalCodeTheFileCarries)
{
    logFile(9402, 9402, "orders.csv",
            {H(QStringLiteral("SO1"), {{25, QStringLiteral("2001")}}), D(QStringLiteral("STD1"), QStringLiteral("3")),
             H(QStringLiteral("SO2")), D(QStringLiteral("STD2"), QStringLiteral("4"))});
    ASSERT_TRUE(run(9402));
    EXPECT_EQ(fileField(9402, "statusid"), "1011");
    // Without coalesce the text for SO2 would be null, and string_agg would silently drop that
    // order instead of showing its missing postal code.
    EXPECT_EQ(testdb::scalar("select string_agg(orderno || ':' || coalesce(destpostalcode, '<null>'), ' ' order by "
                             "orderno) from orderheader where clientid = 7401"),
              "SO1:2001 SO2:<null>");
}

// An order file is one unit: a single bad record undoes the orders before it, and the file and the
// offending line both name the cause. Since nothing survives a case, the next one can use SO1
// again.
TEST_F(STDFormatTest, ABadRecordRollsTheWholeFileBackAndIsNamed)
{
    struct Case
    {
        QStringList lines;
        // Counted from 1 over all records of the file, headers included.
        int badLine;
        // The limits are probed closely: an 11-character hub against 10, and 2147483647 + 1 =
        // 2147483648, the first value a 32-bit integer column cannot hold. Dates need two-digit
        // days and months, so 1/2/2024 is refused like the impossible 31/02/2024.
        std::string message, data;
    } cases[] = {
        {{H(QStringLiteral("SO1")), D(QStringLiteral("STD1"), QStringLiteral("1")), QStringLiteral("X,1,2")}, 3,
         "Incorrect record type.", "TYPE=X"},
        {{H(QStringLiteral("SO1"), {{6, QStringLiteral("31/02/2024")}})}, 1, "Due date is not a valid date.",
         "ORDER=SO1 DATE=31/02/2024"},
        {{H(QStringLiteral("SO1"), {{6, QStringLiteral("1/2/2024")}})}, 1, "Due date is not a valid date.",
         "ORDER=SO1 DATE=1/2/2024"},
        {{H(QStringLiteral("SO1"), {{36, QStringLiteral("Q")}})}, 1, "Print Despatch Note must be Y/N.",
         "ORDER=SO1 VALUE=Q"},
        {{H(QStringLiteral("SO1"), {{7, QString()}})}, 1, "Order type be blank.", "ORDER=SO1"},
        {{H(QStringLiteral("SO1")), D(QStringLiteral("STDNONE"), QStringLiteral("1")), H(QStringLiteral("SO2"), {{2, QString()}})},
         2, "SKU does not exist.", "SKU=STDNONE"},
        {{H(QStringLiteral("SO1")), D(QStringLiteral("STD1"), QStringLiteral("0"))}, 2,
         "Ordered quantity cannot be zero (or less).", "ORDER=SO1 QTY=0"},
        {{H(QStringLiteral("SO1"), {{16, QStringLiteral("NOCOURIER")}})}, 1, "Courier not found", "COURIER=NOCOURIER"},
        {{D(QStringLiteral("STD1"), QStringLiteral("1"))}, 1, "Detail record without an order header.", "SKU=STD1"},
        // Refused in the format's words on the line that holds the value, not by the server
        // on the batch's last line.
        {{H(QStringLiteral("SO1234567890123456789012345678901")), D(QStringLiteral("STD1"), QStringLiteral("1")),
          D(QStringLiteral("STD2"), QStringLiteral("1"))},
         1, "Order number longer than 30 characters", "ORDER=SO1234567890123456789012345678901"},
        {{H(QStringLiteral("SO1")), H(QStringLiteral("SO2"), {{27, QStringLiteral("HUB45678901")}}),
          D(QStringLiteral("STD1"), QStringLiteral("1"))},
         2, "Destination hub longer than 10 characters", "ORDER=SO2"},
        // A sum beyond the column's range is refused on the line that reaches it.
        {{H(QStringLiteral("SO1")), D(QStringLiteral("STD1"), QStringLiteral("2147483647")),
          D(QStringLiteral("STD1"), QStringLiteral("1"))},
         3, "Ordered quantity is too large", "ORDER=SO1 LINE=1 QTY=2147483648"},
        // A file whose records end with a carriage return alone is one line holding them all.
        {{H(QStringLiteral("SO1"), {{38, QStringLiteral("ZSRC\rD,STD1,3\rD,STD2,4")}})}, 1,
         "Record contains a carriage return.", "TYPE=H"},
        {{QStringLiteral("X,1\rD,STD1,3")}, 1, "Record contains a carriage return.", "TYPE=X"},
        {{H(QStringLiteral("SO1")), QStringLiteral("D,STD1,1,2")}, 2, "Record has more fields than the format reads.",
         "TYPE=D FIELDS=4"},
        {{H(QStringLiteral("SO1")) + QStringLiteral(",extra")}, 1, "Record has more fields than the format reads.",
         "TYPE=H FIELDS=39"},
    };
    int id = 9410;
    for (const Case &c : cases) {
        // A fresh log id for each case, starting at 9411, keeps the status rows of one case out of
        // the checks of the next.
        ++id;
        logFile(id, 9402, "bad" + num(id) + ".csv", c.lines);
        ASSERT_TRUE(run(id));
        EXPECT_EQ(fileField(id, "statusid"), "1012") << c.message;
        EXPECT_EQ(fileField(id, "lasterror"), c.message);
        EXPECT_EQ(fileField(id, "lasterrordata"), c.data) << c.message;
        EXPECT_EQ(lineField(id, c.badLine, "statusid"), "1012") << c.message;
        EXPECT_EQ(lineField(id, c.badLine, "resultmessage"), c.message);
        // Good records before the bad one must not stay marked as imported, because their orders
        // were rolled back with the rest.
        EXPECT_EQ(testdb::scalar("select count(*) from logdetail where statusid = 1011 and logfileid = " + num(id)), "0");
        EXPECT_EQ(testdb::scalar("select count(*) from orderheader where clientid = 7401"), "0") << c.message;
    }
}

TEST_F(STDFormatTest, AnEmptyFileSaysSoAndAServerErrorOfABatchIsTheFiles)
{
    logFile(9402, 9402, "empty.csv", {});
    ASSERT_TRUE(run(9402));
    EXPECT_EQ(fileField(9402, "statusid"), "1012");
    EXPECT_EQ(fileField(9402, "lasterror"), "The file is empty.");

    // A failure that only the server finds, in a batch of lines: no line is blamed.
    testdb::exec("alter table orderline add constraint zz_std_test_qty check (qtyordered < 1000)");
    logFile(9403, 9402, "big.csv",
            {H(QStringLiteral("SO1")), D(QStringLiteral("STD1"), QStringLiteral("5")),
             D(QStringLiteral("STD2"), QStringLiteral("2000")), D(QStringLiteral("STD1"), QStringLiteral("1"))});
    // The result is held back rather than asserted at once: a failing ASSERT leaves the test
    // immediately, and the constraint would then stay on the table for the tests that follow.
    const bool ran = import->ProcessFile(9403, true);
    testdb::exec("alter table orderline drop constraint zz_std_test_qty");
    ASSERT_TRUE(ran) << import->ErrorMessage().toStdString();
    EXPECT_EQ(fileField(9403, "statusid"), "1012");
    // The file's error carries the server's own text, recognised here by the constraint name
    // inside it.
    EXPECT_NE(fileField(9403, "lasterror").find("zz_std_test_qty"), std::string::npos) << fileField(9403, "lasterror");
    // Every line must still be at 1010. In a batch the server's error does not say which record
    // caused it, so marking one would be a guess.
    EXPECT_EQ(testdb::scalar("select count(*) from logdetail where logfileid = 9403 and statusid <> 1010"), "0");
    EXPECT_EQ(testdb::scalar("select count(*) from orderheader where clientid = 7401"), "0");
}

// A detail may add to an existing order line only while the whole quantity of that line is still
// new.
TEST_F(STDFormatTest, ALineAddedToALineThatMovedOnIsRefused)
{
    logFile(9402, 9402, "o1.csv", {H(QStringLiteral("SO1")), D(QStringLiteral("STD1"), QStringLiteral("4"))});
    ASSERT_TRUE(run(9402));
    // Part of the line allocated: it is no longer new.
    testdb::exec("update orderline set qtynw = 1, qtyal = 3 where orderid in (select orderid from orderheader where "
                 "clientid = 7401)");
    logFile(9403, 9402, "o2.csv",
            {H(QStringLiteral("SO1")), D(QStringLiteral("STD2"), QStringLiteral("2")),
             D(QStringLiteral("STD1"), QStringLiteral("5"))});
    ASSERT_TRUE(run(9403));
    EXPECT_EQ(fileField(9403, "lasterror"), "Cannot update order line - not in NEW status");
    EXPECT_EQ(fileField(9403, "lasterrordata"), "ORDER=SO1 LINE=1");
    EXPECT_EQ(lineField(9403, 3, "statusid"), "1012");
    // One pair, unchanged, proves two things: the 5 was not added to the 4, and the STD2 line
    // written before the refusal was rolled back, or a second pair would follow the comma.
    EXPECT_EQ(testdb::scalar("select string_agg(qtyordered || '/' || qtynw, ',') from orderline where orderid in "
                             "(select orderid from orderheader where clientid = 7401)"),
              "4/1");
}

// A header for an existing order updates it only while the order is open. New orders get status
// 1400, so moving this one to 1410 is enough to have the next header refused.
TEST_F(STDFormatTest, AnOrderThatHasMovedOnIsNotUpdated)
{
    logFile(9402, 9402, "o1.csv", {H(QStringLiteral("SO1")), D(QStringLiteral("STD1"), QStringLiteral("1"))});
    ASSERT_TRUE(run(9402));
    testdb::exec("update orderheader set statusid = 1410 where clientid = 7401");
    logFile(9403, 9402, "o2.csv", {H(QStringLiteral("SO1")), D(QStringLiteral("STD1"), QStringLiteral("1"))});
    ASSERT_TRUE(run(9403));
    EXPECT_EQ(fileField(9403, "lasterror"), "Cannot update, Order is not OPEN");
    EXPECT_EQ(fileField(9403, "lasterrordata"), "ORDER=SO1");
    EXPECT_EQ(lineField(9403, 1, "statusid"), "1012");

    // The refusal of a header comes after the failures of the records before it.
    logFile(9404, 9402, "o3.csv",
            {H(QStringLiteral("SO9")), D(QStringLiteral("STDNONE"), QStringLiteral("1")), H(QStringLiteral("SO1"))});
    ASSERT_TRUE(run(9404));
    EXPECT_EQ(fileField(9404, "lasterrordata"), "SKU=STDNONE");
    EXPECT_EQ(lineField(9404, 2, "statusid"), "1012");
    logFile(9405, 9402, "o4.csv",
            {H(QStringLiteral("SO9")), D(QStringLiteral("STD1"), QStringLiteral("1")), H(QStringLiteral("SO1")),
             D(QStringLiteral("STD2"), QStringLiteral("1"))});
    ASSERT_TRUE(run(9405));
    EXPECT_EQ(fileField(9405, "lasterrordata"), "ORDER=SO1");
    EXPECT_EQ(lineField(9405, 3, "statusid"), "1012");
    EXPECT_EQ(testdb::scalar("select count(*) from orderheader where orderno = 'SO9'"), "0");
}

// Failures that belong to the file as a whole: a missing system setting and a kind of file that is
// not imported. Neither depends on what a line contains.
TEST_F(STDFormatTest, SettingsAndThePurchaseOrderName)
{
    testdb::exec("delete from systemkeys where key_name = 'DEFAULT_SERVICELEVEL'");
    logFile(9402, 9402, "o.csv", {H(QStringLiteral("SO1"), {{14, QStringLiteral("ECO")}})});
    ASSERT_TRUE(run(9402));
    EXPECT_EQ(fileField(9402, "lasterror"), "System Key DEFAULT_SERVICELEVEL is empty.");
    // The setting is checked before the first record is taken up, so the line keeps its logged
    // status and only the file fails.
    EXPECT_EQ(lineField(9402, 1, "statusid"), "1010") << "no record was being read";

    logFile(9403, 9403, "po.csv", {QStringLiteral("anything")});
    ASSERT_TRUE(run(9403));
    EXPECT_EQ(fileField(9403, "statusid"), "1012");
    EXPECT_EQ(fileField(9403, "lasterror"), "Standard purchase-order files are not imported.");
}

// Importing a file again must not book its quantities twice, yet equal lines inside one file are
// separate bookings. A repeat counts as success: the line gets 1011 and a message that points to
// the order line it was booked on.
TEST_F(STDFormatTest, TheSameFileTwiceBooksItsLinesOnce)
{
    const QStringList lines{H(QStringLiteral("SO1")), D(QStringLiteral("STD1"), QStringLiteral("3")),
                            D(QStringLiteral("STD1"), QStringLiteral("3")), D(QStringLiteral("STD2"), QStringLiteral("2"))};
    // Gives the ordered quantities, a slash, then the number of detail rows. The file yields
    // "6,2/2": 3 + 3 for STD1, 2 for STD2, and two detail rows behind the merged line. The row
    // count would expose a repeat that added a detail without changing a quantity.
    const std::string quantities = "select string_agg(l.qtyordered::text, ',' order by l.orderlineid) || '/' || "
                                   "(select count(*) from orderlinedetail d join orderline x on x.orderlineid = "
                                   "d.orderlineid join orderheader y on y.orderid = x.orderid where y.clientid = 7401) "
                                   "from orderline l join orderheader h on h.orderid = l.orderid where h.clientid = 7401";
    logFile(9402, 9402, "same.csv", lines);
    ASSERT_TRUE(run(9402));
    EXPECT_EQ(testdb::scalar(quantities), "6,2/2") << "two equal lines of one file both book";
    logFile(9403, 9402, "same.csv", lines);
    ASSERT_TRUE(run(9403));
    EXPECT_EQ(testdb::scalar(quantities), "6,2/2");
    EXPECT_EQ(fileField(9403, "statusid"), "1011");
    for (int no : {2, 3, 4}) {
        EXPECT_EQ(lineField(9403, no, "statusid"), "1011");
        EXPECT_EQ(lineField(9403, no, "resultmessage"), "Already imported");
    }
    // The order lines that hold them: STD1 made by line 2, STD2 by line 4.
    EXPECT_EQ(lineField(9403, 2, "resultdata"), "ORDER=SO1 LINE=1");
    EXPECT_EQ(lineField(9403, 3, "resultdata"), "ORDER=SO1 LINE=1");
    // STD2 is the third detail of the file, so its order line has number 3 although the order has
    // only two lines.
    EXPECT_EQ(lineField(9403, 4, "resultdata"), "ORDER=SO1 LINE=3");
    // A rerun of the first file books nothing again either, and its lines stay the booking.
    ASSERT_TRUE(run(9402));
    EXPECT_EQ(testdb::scalar(quantities), "6,2/2");
    // A null message means the line made the booking itself. The rerun must not take the first
    // file's own bookings for someone else's and mark its lines as repeats.
    EXPECT_EQ(lineField(9402, 2, "coalesce(resultmessage, 'booked')"), "booked");
    logFile(9405, 9402, "same.csv", lines);
    ASSERT_TRUE(run(9405));
    EXPECT_EQ(testdb::scalar(quantities), "6,2/2");
    EXPECT_EQ(lineField(9405, 4, "resultdata"), "ORDER=SO1 LINE=3");
    // The name does not matter: under another name the lines are the same bookings.
    logFile(9404, 9402, "other.csv", lines);
    ASSERT_TRUE(run(9404));
    EXPECT_EQ(testdb::scalar(quantities), "6,2/2");
    EXPECT_EQ(lineField(9404, 3, "resultmessage"), "Already imported");
}

// Yesterday's "orders.csv" and today's: what a detail books decides, not its name,
// position and text. Neither the text nor the position alone makes a repeat.
TEST_F(STDFormatTest, ARepeatIsKnownByWhatTheLineBooks)
{
    // Shows order, product and quantity together, so a quantity added to the wrong order would be
    // seen. The dash keeps the result from being null when there are no lines.
    const std::string lines = "select coalesce(string_agg(h.orderno || ':' || p.skuno || ':' || l.qtyordered, ',' order "
                              "by h.orderno, p.skuno), '-') from orderline l join orderheader h on h.orderid = l.orderid "
                              "join productmaster p on p.productid = l.productid where h.clientid = 7401";
    logFile(9402, 9402, "orders.csv", {H(QStringLiteral("ZO1")), D(QStringLiteral("STD1"), QStringLiteral("3"))});
    ASSERT_TRUE(run(9402));
    logFile(9403, 9402, "orders.csv",
            {H(QStringLiteral("ZO3")), D(QStringLiteral("STD1"), QStringLiteral("3")),
             D(QStringLiteral("STD2"), QStringLiteral("9"))});
    ASSERT_TRUE(run(9403));
    EXPECT_EQ(testdb::scalar(lines), "ZO1:STD1:3,ZO3:STD1:3,ZO3:STD2:9");
    // This record has the same file name, position and text as the one booked for ZO1. Only the
    // order above it differs, and that is enough to make it a new booking.
    EXPECT_EQ(lineField(9403, 2, "coalesce(resultmessage, 'booked')"), "booked");
    EXPECT_EQ(fileField(9403, "statusid"), "1011");

    // For ZO1 again: another text at the booked position, and the booked text at another
    // position, both add.
    logFile(9404, 9402, "orders.csv",
            {H(QStringLiteral("ZO1")), D(QStringLiteral("STD1"), QStringLiteral("4")),
             D(QStringLiteral("STD1"), QStringLiteral("3"))});
    ASSERT_TRUE(run(9404));
    // ZO1 had 3. The 4 at the booked position and the 3 one position further down are both new, so
    // 3 + 4 + 3 = 10.
    EXPECT_EQ(testdb::scalar(lines), "ZO1:STD1:10,ZO3:STD1:3,ZO3:STD2:9");
    EXPECT_EQ(testdb::scalar("select count(*) from logdetail where resultmessage is not null and logfileid = 9404"), "0");
}

// Two workstations import files that name one new order at once: the second waits for the
// first, then adds to the order it made instead of making a second one.
TEST_F(STDFormatTest, TheSameOrderFromTwoWorkstationsAtOnceIsOneOrder)
{
    logFile(9402, 9402, "a.csv", {H(QStringLiteral("SO1")), D(QStringLiteral("STD1"), QStringLiteral("3"))});
    logFile(9403, 9402, "b.csv", {H(QStringLiteral("SO1")), D(QStringLiteral("STD2"), QStringLiteral("4"))});
    // The first workstation is inside its file's transaction, its order written.
    TPgConnection first;
    ConfigureTestConnection(first);
    first.Open();
    TPgQuery firstQuery(&first, nullptr);
    first.StartTransaction();
    {
        // The header is written on the first connection and left uncommitted, with the client and
        // order number that the file names. The inner scope ends the order object before the other
        // workstation starts.
        TIP_Order order(*gCore, firstQuery);
        TCOrder &o = order.Order();
        o.ClientID = 7401;
        o.OrderNo = QStringLiteral("SO1");
        o.OrderTypeID = 7401;
        o.OrderSource = QStringLiteral("TEST");
        o.CheckMethodID = 0;
        o.ServiceLevelID = 3;
        order.WriteOrderHeader(2);
    }
    bool waited = false;
    // The second import needs a core and connection of its own, as it must run while the first
    // transaction is still open. A failed ProcessFile is turned into an exception so that its
    // message comes back as the outcome; an empty outcome means success.
    const QString outcome = workstations::RunBehind(
        first, 0,
        [](TCore &core, TPgConnection &connection) {
            TImport second(core, connection);
            if (!second.ProcessFile(9403, true))
                throw Exception(second.ErrorMessage());
        },
        &waited);
    EXPECT_EQ(outcome, QString());
    // Without this check the test could pass with the two imports simply running one after the
    // other.
    EXPECT_TRUE(waited);
    EXPECT_EQ(fileField(9403, "statusid"), "1011");
    EXPECT_EQ(testdb::scalar("select count(*) from orderheader where clientid = 7401 and orderno = 'SO1'"), "1");
    // The first workstation wrote a header but no lines, so the single order line is the one from
    // the second file, attached to the order it found.
    EXPECT_EQ(testdb::scalar("select count(*) from orderline l join orderheader h on h.orderid = l.orderid where "
                             "h.clientid = 7401"),
              "1");
}

// Imports one file twice, in batches and then record by record, and demands equal rows. The file
// is built to cross the hard cases: 30 headers for only seven orders, and 330 details that keep
// adding to the same two products.
TEST_F(STDFormatTest, BatchesAndSingleRecordsLeaveTheSameRows)
{
    QStringList lines;
    // The remainder by 7 names the orders SB0 to SB6. It is 4 for o = 4, 11, 18 and 25, which
    // gives the four headers of SB4.
    for (int o = 1; o <= 30; ++o) {
        // Order SB4 comes four times with more fields; its later headers update it.
        if (o % 7 == 4)
            lines << H(QStringLiteral("SB4"), {{11, QStringLiteral("vas text")}, {25, QStringLiteral("8001")},
                                               {30, QStringLiteral(" ref ")}, {33, QStringLiteral("")}});
        else
            lines << H(QStringLiteral("SB%1").arg(o % 7));
        // The quantity d + o is at least 1 because o starts at 1; a zero would have the whole file
        // refused. Of the 11 details, d = 0, 3, 6 and 9 go to STD2 and the other seven to STD1.
        for (int d = 0; d < 11; ++d)
            lines << D(d % 3 ? QStringLiteral("STD1") : QStringLiteral("STD2"), QString::number(d + o));
    }
    // Leaves out the keys orderid and orderlineid, since newly generated keys may differ between
    // the two imports even when the content is the same.
    const std::string rows =
        "select string_agg(h.orderno || ':' || l.lineno || ':' || l.productid || ':' || l.qtyordered || ':' || l.qtynw "
        "|| ':' || coalesce(l.inputline, '-') || ':' || l.statusid || ':' || coalesce((select string_agg(d.lineno || "
        "'=' || d.qtyordered || '=' || d.inputline || '=' || d.createuid, ';' order by d.lineno, d.qtyordered) from "
        "orderlinedetail d where d.orderlineid = l.orderlineid), ''), ' ' order by h.orderno, l.lineno) from orderline "
        "l join orderheader h on h.orderid = l.orderid where h.clientid = 7401";
    // concat_ws skips null arguments but keeps empty strings, so a column that is null after one
    // import and empty after the other changes the number of colons and fails the comparison.
    const std::string headers =
        "select string_agg(concat_ws(':', orderno, clientid, priority, duedate, shipfromdate, ordertypeid, ordersource, "
        "createuid, vas, vastext, subpack, subpackversion, checkmethodid, servicelevelid, courierid, destno, destname1, "
        "destname2, destaddress1, destaddress2, destcity, desthub, destcontact, destref, note1, exporttrigger, salesorg, "
        "inputline, salesorderid, logfileid, requireweightanddims, statusid, destpostalcode), ' ' order by orderno) "
        "from orderheader where clientid = 7401";
    logFile(9402, 9402, "batch.csv", lines);
    ASSERT_TRUE(run(9402));
    const std::string batched = testdb::scalar(rows);
    const std::string batchedHeaders = testdb::scalar(headers);
    EXPECT_EQ(testdb::scalar("select count(*) from orderheader where clientid = 7401"), "7");

    // Resets the database by hand between the two imports. The pair must stay together and in this
    // order, as the test framework calls TearDown once more at the end.
    TearDown();
    SetUp();
    // The log id must be the same as in the first import, because logfileid is among the compared
    // header columns.
    logFile(9402, 9402, "batch.csv", lines);
    ASSERT_TRUE(ProcessFileSTD_OrderOneByOne(*import, 9402)) << import->ErrorMessage().toStdString();
    EXPECT_EQ(testdb::scalar(rows), batched);
    EXPECT_EQ(testdb::scalar(headers), batchedHeaders);
    // Two empty results would also be equal, so this makes sure that rows were really compared.
    EXPECT_FALSE(batched.empty());
    // SB4's later headers updated it: the postal code reaches an order only that way.
    EXPECT_NE(batchedHeaders.find("TEST:0:0:vas text:0:0:3:1:DEST1:Dest name:::::ref:DESPATCH::0:1400:8001"),
              std::string::npos)
        << batchedHeaders;
}

} // namespace
