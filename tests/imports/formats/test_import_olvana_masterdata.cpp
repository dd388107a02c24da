/*
 * Runs the Olvana article, material and customer line imports against a test database. Apart from
 * a short check of column cutting, a test builds fixed-column records, stores them as the lines of
 * a log file, lets ProcessFile handle that file, and reads back the outcome of single lines and
 * the resulting products or locations. The file type given to the log file selects the processing
 * method. Files within one test build on the rows of earlier ones, so their order matters, while
 * the fixture clears the shared tables around each test.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "imports/engine/uImport.h"
#include "imports/formats/uImportOlvana.h"
#include "pgtest.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace {

// A fixed-column record: the type, then each text at its 1-based column.
QString Rec(const char *type, const std::vector<std::pair<int, QString>> &fields)
{
    // The fields may come in any order, because each text overwrites its own columns and leaves
    // the rest of the line alone. With "P23" and {11, "OLV1"} the line grows from 3 to 10
    // characters and the text then fills columns 11 to 14.
    QString line = QLatin1String(type);
    for (const auto &[start, text] : fields) {
        // Padding happens only when the line ends before the field. Without it, left() would
        // return a shorter string and the text would land too far to the left.
        if (line.size() < start - 1)
            line = line.leftJustified(start - 1, u' ');
        line = line.left(start - 1) + text + line.mid(start - 1 + text.size());
    }
    return line;
}

// An EAN line of article OLV1 size 42 over the given fields.
QString EAN(const QString &sku, const std::vector<std::pair<int, QString>> &over = {})
{
    // Column 171 repeats article and size as one text, "OLV1" + "42" = "OLV142". A test that
    // changes the size at 31 must change 171 too, unless it wants the mismatch.
    std::vector<std::pair<int, QString>> f = {
        {11, QStringLiteral("OLV1")}, {31, QStringLiteral("42")}, {41, QStringLiteral("Size 42")}, {61, sku},
        {97, QStringLiteral("Runner")}, {127, QStringLiteral("0.5")}, {163, QStringLiteral("R1")},
        {165, QStringLiteral("D")}, {169, QStringLiteral("BR")}, {171, QStringLiteral("OLV142")},
        {191, QStringLiteral("6")}, {215, QStringLiteral("T1")}};
    // An override replaces a default with the same start column; one for a column that is not in
    // the list has no effect. Short texts are padded to the width of the default, so an empty one
    // becomes blanks, and longer ones are kept whole: "1,000" at 191 takes columns 191 to 195.
    for (const auto &o : over)
        for (auto &field : f)
            if (field.first == o.first)
                field.second = o.second.leftJustified(field.second.size(), u' ');
    return Rec("P23", f);
}

// The apostrophe in the name is deliberate input: it has to survive the SQL of logFile, and the
// customer test checks what the import makes of it. The number has ten columns, 4 to 13, before
// the name begins.
QString CUST(const QString &no, const QString &address2)
{
    return Rec("P21", {{4, no}, {14, QStringLiteral("Olvana O'Shop")}, {44, QStringLiteral("Mall")},
                       {74, QStringLiteral("1 Main Road")}, {104, address2}, {164, QStringLiteral("2001")},
                       {184, QStringLiteral("ZA")}, {194, QStringLiteral("REF")}});
}

// File types 9501 (EAN), 9502 (MAT), 9503 (CUST); products with SKUs "00000OLV..."
// are the tests' own and removed afterwards, as are locations "OLVC...".
class OlvanaMasterDataTest : public ::testing::Test
{
protected:
    // Cleaning up first removes what an aborted run may have left, so that the fixed ids can be
    // inserted again. The blanks around the 2 in the key value are part of the test: customers
    // must still end up with location type 2.
    void SetUp() override
    {
        TearDown();
        testdb::exec("insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
                     "(9501, 'OLV EAN', 'Line', 'ProcessLineOlvanaEAN'), (9502, 'OLV MAT', 'Line', 'ProcessLineOlvanaMAT'), "
                     "(9503, 'OLV CUST', 'Line', 'ProcessLineOlvanaCUST');"
                     "delete from systemkeys where key_name = 'DEFAULT_LOCATIONTYPEID';"
                     "insert into systemkeys (key_name, key_type, key_value) values ('DEFAULT_LOCATIONTYPEID', 'General', ' 2 ')");
        // The connection has to be configured before it is opened, and the import is built on that
        // same connection, hence this order.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        import = std::make_unique<TImport>(*gCore, dm->dbMain());
    }
    void TearDown() override
    {
        import.reset();
        // The import goes first because it was built on the connection that dm provides. On the
        // call from SetUp both pointers are still empty, and reset() then does nothing.
        dm.reset();
        // The templates of the locations are found through the locations themselves, so they must
        // be deleted before them. Any new log file id has to stay within 9501 to 9599 to be
        // removed here.
        testdb::exec("delete from productmaster where styleno like 'OLV%';"
                     "delete from locationtemplates where locationid in (select locationid from locations where locationno like 'OLVC%');"
                     "delete from locations where locationno like 'OLVC%';"
                     "delete from labeltemplates where templatedesc = 'OLV despatch';"
                     "delete from logdetail where logfileid between 9501 and 9599;"
                     "delete from logfiles where logfileid between 9501 and 9599;"
                     "delete from filetypeheader where filetypeid between 9501 and 9503;"
                     "delete from systemkeys where key_name = 'DEFAULT_LOCATIONTYPEID'");
    }
    // Line numbers count from 1, as line() expects them.
    void logFile(int id, int type, const QStringList &lines)
    {
        testdb::exec("insert into logfiles (logfileid, filetypeid, filename, linecount) values (" + num(id) + ", "
                     + num(type) + ", 'olv.txt', " + num(lines.size()) + ")");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString text = lines[i];
            // Quotes are doubled because the text is pasted into an SQL literal; "O'Shop" would
            // otherwise end it early.
            text.replace(u'\'', QStringLiteral("''"));
            testdb::exec("insert into logdetail (logfileid, lineno, inputline) values (" + num(id) + ", " + num(i + 1)
                         + ", '" + text.toStdString() + "')");
        }
    }
    // A true result means that the file was processed, not that its lines were accepted: files
    // with refused lines pass this check too. A failed ASSERT leaves only this helper, and the
    // test itself goes on.
    void run(int id) { ASSERT_TRUE(import->ProcessFile(id, true)) << import->ErrorMessage().toStdString(); }
    // Gives status, message and data as one text, with "-" for null, as in "1011 - -" for an
    // accepted line. The coalesce calls are needed because in SQL one null would make the whole
    // concatenation null.
    std::string line(int id, int no)
    {
        return testdb::scalar("select statusid || ' ' || coalesce(resultmessage, '-') || ' ' || coalesce(resultdata, '-') "
                              "from logdetail where logfileid = " + num(id) + " and lineno = " + num(no));
    }
    // The cols argument is any SQL expression over the row. Columns that can be null need their
    // own coalesce when they are joined with ||.
    std::string product(const std::string &sku, const std::string &cols)
    {
        return testdb::scalar("select " + cols + " from productmaster where skuno = '" + sku + "'");
    }
    // Declared before import so that, should both still be set at destruction, import is destroyed
    // first.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TImport> import;
};

TEST_F(OlvanaMasterDataTest, FieldsAreCutByColumnAndTrimmed)
{
    // Columns 4 to 8 hold two blanks, "ab" and a blank; the x in column 10 lies outside. A field
    // that starts after the end of the line is empty and not an error.
    EXPECT_EQ(OlvanaField(QStringLiteral("P23  ab  x"), 4, 5), QStringLiteral("ab"));
    EXPECT_EQ(OlvanaField(QStringLiteral("P23"), 11, 20), QString());
}

TEST_F(OlvanaMasterDataTest, EANLinesAreCheckedPaddedAndStored)
{
    // Good and bad lines share one file to show that a refused line does not stop those after it.
    // The fifth line reuses the SKU of the first with a consistent size 43, so that only the clash
    // with the stored size is left to refuse.
    logFile(9501, 9501,
            {EAN(QStringLiteral("1234567"), {{191, QStringLiteral("1,000")}}),
             EAN(QStringLiteral("0000000000000")),
             EAN(QStringLiteral("0000")),
             EAN(QStringLiteral("7654321"), {{191, QString()}, {127, QStringLiteral("0")}}),
             EAN(QStringLiteral("1234567"), {{31, QStringLiteral("43")}, {171, QStringLiteral("OLV143")}}),
             Rec("P99", {}),
             Rec("P24", {{11, QStringLiteral("X")}}),
             EAN(QStringLiteral("12a")),
             EAN(QStringLiteral("1111111"), {{171, QStringLiteral("OLV141")}}),
             EAN(QStringLiteral("1111112"), {{31, QStringLiteral("4x")}})});
    run(9501);
    // The SKU "1234567" is stored padded with zeroes to 13 digits and "1,000" becomes 1000. The
    // slash inside "n/a" belongs to the colour code and does not separate two columns.
    EXPECT_EQ(product("0000001234567", "styleno || '/' || sizecode || '/' || sizesort || '/' || packqty || '/' || "
                                      "productweight::float8 || '/' || typeno || '/' || colourcode || '/' || ref1"),
              "OLV1/42/42/1000/0.5/00/n/a/R1");
    EXPECT_EQ(line(9501, 1), "1011 - -");
    EXPECT_EQ(line(9501, 2), "1012 SKU number cannot be zeroes ARTICLE=OLV1 SIZECODE=42 SKU=0000000000000");
    // The message shows the SKU as it came in, without padding.
    EXPECT_EQ(line(9501, 3), "1012 SKU number cannot be zeroes ARTICLE=OLV1 SIZECODE=42 SKU=0000");
    // A blank pack quantity becomes 1, and a weight of 0 is stored as null.
    EXPECT_EQ(product("0000007654321", "packqty || '/' || coalesce(productweight::text, 'null')"), "1/null");
    EXPECT_EQ(line(9501, 5), "1012 SKU exists with different size SKU=0000001234567 EXISTING=42 NEW=43 ARTICLE= OLV1");
    // P99 is accepted without touching a product, whereas the unknown P24 is refused.
    EXPECT_EQ(line(9501, 6), "1011 - -");
    EXPECT_EQ(line(9501, 7), "1012 Invalid record type RECORDTYPE=P24");
    EXPECT_EQ(line(9501, 8), "1012 Invalid SKU number - must be numeric ARTICLE=OLV1 SIZECODE=42 SKU=12a");
    EXPECT_EQ(line(9501, 9),
              "1012 ArticleSize number does not match individual fields ARTICLE=OLV1 SIZECODE=42 ARTICLESIZE=OLV141");
    // Column 171 still says OLV142 here, which does not match size 4x either, so the size code
    // must be checked before the combined number.
    EXPECT_EQ(line(9501, 10), "1012 Invalid size code ARTICLE=OLV1 SIZECODE=4x");
    EXPECT_EQ(Int("select count(*) from productmaster where styleno like 'OLV%'"), 2);
}

TEST_F(OlvanaMasterDataTest, ARepeatedEANLineSendsNoUpdateAndZeroWeightKeepsTheStoredOne)
{
    logFile(9501, 9501, {EAN(QStringLiteral("2222222"))});
    run(9501);
    // In PostgreSQL xmin names the transaction that wrote the current row version. Even an update
    // that sets the same values changes it, so an equal xmin proves that no update was sent.
    const std::string version = product("0000002222222", "xmin::text");
    logFile(9502, 9501, {EAN(QStringLiteral("2222222")), EAN(QStringLiteral("2222222"), {{127, QStringLiteral("0")}})});
    run(9502);
    EXPECT_EQ(line(9502, 1), "1011 - -");
    EXPECT_EQ(line(9502, 2), "1011 - -");
    EXPECT_EQ(product("0000002222222", "productweight::float8::text"), "0.5");
    EXPECT_EQ(product("0000002222222", "xmin::text"), version);
    // The counter-check: one changed description must reach the row and move xmin, or the
    // comparison above would prove nothing.
    logFile(9503, 9501, {EAN(QStringLiteral("2222222"), {{97, QStringLiteral("Trail runner")}})});
    run(9503);
    EXPECT_EQ(product("0000002222222", "styledesc"), "Trail runner");
    EXPECT_NE(product("0000002222222", "xmin::text"), version);
}

TEST_F(OlvanaMasterDataTest, MaterialLinesUpdateEverySizeOfTheArticle)
{
    logFile(9501, 9501, {EAN(QStringLiteral("3333331")),
                         EAN(QStringLiteral("3333332"), {{31, QStringLiteral("43")}, {171, QStringLiteral("OLV143")}})});
    run(9501);
    const QString mat = Rec("P22", {{11, QStringLiteral("OLV1")}, {91, QStringLiteral("Ocean blue marine")},
                                    {132, QStringLiteral("W24")}, {159, QStringLiteral("heavy")}, {185, QStringLiteral("RUN")},
                                    {195, QStringLiteral("ZA")}, {305, QStringLiteral("Q1")}});
    logFile(9502, 9502, {mat, Rec("P22", {{11, QStringLiteral("OLVNONE")}, {185, QStringLiteral("X")}}),
                         Rec("P22", {{11, QStringLiteral("OLV1")}}), Rec("P99", {})});
    run(9502);
    // Both sizes get the same values. The colour code is the first ten characters of the
    // description, and the weight 0.5 and reference R1 from the EAN lines are null afterwards,
    // with "heavy" at column 159 not being a number.
    EXPECT_EQ(testdb::scalar("select string_agg(typeno || '/' || colourcode || '/' || colourdesc || '/' || seasoncode || '/' "
                             "|| countrycode || '/' || timeperiod || '/' || coalesce(productweight::text, 'null') || '/' || "
                             "coalesce(ref1, 'null'), ';' order by skuno) from productmaster where styleno = 'OLV1'"),
              "RUN/Ocean blue/Ocean blue marine/W24/ZA/Q1/null/null;RUN/Ocean blue/Ocean blue marine/W24/ZA/Q1/null/null");
    // An article without products is accepted and changes nothing.
    EXPECT_EQ(line(9502, 2), "1011 - -");
    EXPECT_EQ(line(9502, 3), "1012 Sports code cannot be blank ARTICLE=OLV1");
    EXPECT_EQ(line(9502, 4), "1011 - -");
}

TEST_F(OlvanaMasterDataTest, CustomersNeedADefaultTemplateAndUpdateOnlyWhatChanged)
{
    logFile(9501, 9503, {CUST(QStringLiteral("OLVC1"), QStringLiteral("Suburb"))});
    run(9501);
    // This must run before the template is inserted below. The line is refused and no location is
    // left without a template.
    EXPECT_EQ(line(9501, 1), "1012 There are no default despatch label templates. -");
    EXPECT_EQ(Int("select count(*) from locations where locationno = 'OLVC1'"), 0);

    const int templateID = Int("insert into labeltemplates (templatedesc, templatetype, isdefault, enabled) values "
                               "('OLV despatch', 'DESPATCH', 1, 1) returning templateid");
    logFile(9502, 9503, {CUST(QStringLiteral("OLVC1"), QStringLiteral("Suburb"))});
    run(9502);
    EXPECT_EQ(line(9502, 1), "1011 - -");
    // The apostrophe arrives as a blank, and the type 2 comes from the key value ' 2 '.
    EXPECT_EQ(testdb::scalar("select locationname1 || '/' || locationtypeid || '/' || address2 || '/' || postalcode from "
                             "locations where locationno = 'OLVC1'"),
              "Olvana O Shop/2/Suburb/2001");
    EXPECT_EQ(Int("select count(*) from locationtemplates t join locations l on l.locationid = t.locationid where "
                  "l.locationno = 'OLVC1' and t.templateid = " + num(templateID)),
              1);

    const std::string version = testdb::scalar("select xmin::text from locations where locationno = 'OLVC1'");
    // The same record again must leave xmin, and so the row, untouched.
    logFile(9505, 9503, {CUST(QStringLiteral("OLVC1"), QStringLiteral("Suburb"))});
    run(9505);
    EXPECT_EQ(testdb::scalar("select xmin::text from locations where locationno = 'OLVC1'"), version);
    // The second line fails on its postal code "20x1", yet the address change from the first line
    // stays, since lines succeed or fail on their own.
    logFile(9503, 9503, {CUST(QStringLiteral("OLVC1"), QStringLiteral("Town")),
                         Rec("P21", {{4, QStringLiteral("OLVC2")}, {14, QStringLiteral("N")}, {74, QStringLiteral("A")},
                                     {164, QStringLiteral("20x1")}, {184, QStringLiteral("ZA")}})});
    run(9503);
    EXPECT_EQ(testdb::scalar("select address2 || '/' || address1 from locations where locationno = 'OLVC1'"), "Town/1 Main Road");
    EXPECT_EQ(line(9503, 2), "1012 Postal code is not a valid number. -");

    // Changing the stored type behind the import's back makes the customer clash with the default
    // type 2; the message reports the stored type 1.
    testdb::exec("update locations set locationtypeid = 1 where locationno = 'OLVC1'");
    logFile(9504, 9503, {CUST(QStringLiteral("OLVC1"), QStringLiteral("Town"))});
    run(9504);
    EXPECT_EQ(line(9504, 1),
              "1012 Location already exists, but with a different location type LOCATIONNO=OLVC1 LOCATIONTYPEID=1");
}

} // namespace
