/*
 * Checks the import of bills of material, which gives each parent named in a file exactly the
 * components listed there. Bom writes a line, logFile and run bring it through the import, and
 * bills returns the resulting table as one string. A faulty line stops the whole file. Both tests
 * start from the bills 1:2=2 1:4=1 5:4=4 that WULTest seeds.
 */
#include "formatfixture.h"

namespace {

using testvalues::Int;

// The parent stands quoted in column 2, the child in column 8 and the quantity in column 10. The
// quantity is text, so a test can leave it empty or malformed.
QString Bom(const QString &parent, const QString &child, const QString &qty)
{
    return QStringLiteral("10,\"") + parent + QStringLiteral("\",a,b,c,d,e,") + child + QStringLiteral(",f,") + qty +
           QStringLiteral(",g");
}

// Products 943001 (style WLP), 943002..943004 (WLC1..WLC3), 943005 (WLQ, a parent of its
// own). File type 94301; files from 94311.
class WULTest : public FormatFileTest
{
protected:
    void SetUp() override
    {
        TearDown();
        // Styles and SKUs differ, so a lookup by SKU would not find WLP or WLC1. The dates in 2020
        // set the seeded rows apart from those an import has written.
        testdb::exec(
            "insert into productmaster (productid, skuno, styleno) values (943001, 'WLS0', 'WLP'), (943002, 'WLS1', "
            "'WLC1'), (943003, 'WLS2', 'WLC2'), (943004, 'WLS3', 'WLC3'), (943005, 'WLS5', 'WLQ');"
            "insert into productboms (parentpid, childpid, unitqty, uploaddate) values (943001, 943002, 2, "
            "'2020-01-01'), (943001, 943004, 1, '2020-01-01'), (943005, 943004, 4, '2020-01-01');"
            "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
            "(94301, 'WUL BOM', 'File', 'ProcessFileWUL_BOM')");
        openImport();
    }
    void TearDown() override
    {
        closeImport();
        testdb::exec("delete from productboms where parentpid between 943001 and 943005;"
                     "delete from productmaster where productid between 943001 and 943005;"
                     "delete from logdetail where logfileid between 94311 and 94399;"
                     "delete from logfiles where logfileid between 94311 and 94399;"
                     "delete from filetypeheader where filetypeid = 94301");
    }
    // Every bill as parent:child=quantity, sorted.
    std::string bills()
    {
        // Taking 943000 off shortens the ids: parent 943001 with child 943002 and quantity 2 reads
        // 1:2=2.
        return testdb::scalar(
            "select string_agg(parentpid - 943000 || ':' || childpid - 943000 || '=' || unitqty, ' ' "
            "order by parentpid, childpid) from productboms where parentpid between 943001 and 943005");
    }
};

TEST_F(WULTest, AParentKeepsExactlyTheComponentsOfTheFile)
{
    logFile(94311, {Bom("WLP", "WLC1", "3"), Bom("WLP", "WLC2", "5"), Bom("WLP", "WLC2", "6")}, 94301);
    run(94311);
    EXPECT_EQ(file(94311), "1011 - -");
    for (int no = 1; no <= 3; ++no)
        EXPECT_EQ(line(94311, no), "1011 - -");
    // C1 updated, C2 inserted once with the later quantity, C3 gone; the unnamed parent untouched.
    EXPECT_EQ(bills(), "1:2=3 1:3=6 5:4=4");
    EXPECT_EQ(Int("select count(*) from productboms where parentpid = 943001 and uploaddate > '2020-01-01'"), 2);
    const std::string first = testdb::scalar("select max(uploaddate) from productboms where parentpid = 943001");

    // Again: the same rows, each confirmed by the later run.
    logFile(94312, {Bom("WLP", "WLC1", "3"), Bom("WLP", "WLC2", "6")}, 94301);
    run(94312);
    EXPECT_EQ(bills(), "1:2=3 1:3=6 5:4=4");
    // Both dates must lie past the newest one of the first run, so rows whose quantity is
    // unchanged are stamped as well.
    EXPECT_EQ(Int("select count(*) from productboms where parentpid = 943001 and uploaddate > '" + first + "'"), 2);
}

TEST_F(WULTest, AFailingLineLeavesEveryBillAsItWas)
{
    // A fraction, trailing letters and zero are all refused as quantities. WLQ exists, but it may
    // not be its own component.
    const struct {
        QString line;
        const char *outcome;
    } cases[] = {
        {Bom("", "WLC1", "1"), "1012 Parent material number cannot be blank - @2"},
        {Bom("WLQ", "", "1"), "1012 Child material number cannot be blank PARENTSTYLE=WLQ @2"},
        {Bom("WLQ", "WLQ", "1"),
         "1012 Parent and child material numbers cannot be the same PARENTSTYLE=WLQ CHILDSTYLE=WLQ @2"},
        {Bom("WLQ", "WLC1", ""), "1012 Quantity cannot be blank PARENTSTYLE=WLQ CHILDSTYLE=WLC1 @2"},
        {Bom("WLQ", "WLC1", "2.5"), "1012 Invalid quantity PARENTSTYLE=WLQ CHILDSTYLE=WLC1 @2"},
        {Bom("WLQ", "WLC1", "12abc"), "1012 Invalid quantity PARENTSTYLE=WLQ CHILDSTYLE=WLC1 @2"},
        {Bom("WLQ", "WLC1", "0"), "1012 Invalid quantity PARENTSTYLE=WLQ CHILDSTYLE=WLC1 @2"},
        {Bom("WLX", "WLC1", "1"), "1012 Could not find product entry for parent style PARENTSTYLE=WLX @2"},
        {Bom("WLQ", "WLCX", "1"), "1012 Could not find product entry for child style CHILDSTYLE=WLCX @2"},
    };
    int id = 94320;
    for (const auto &c : cases) {
        ++id;
        logFile(id, {Bom("WLP", "WLC2", "9"), c.line, Bom("WLQ", "WLC1", "1")}, 94301);
        run(id);
        EXPECT_EQ(file(id), c.outcome) << c.line.toStdString();
        EXPECT_EQ(line(id, 1), "1010 - -") << c.line.toStdString();
        EXPECT_EQ(bills(), "1:2=2 1:4=1 5:4=4") << c.line.toStdString();
    }
}

} // namespace
