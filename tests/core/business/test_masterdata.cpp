/*
 * Checks how items, products, dimensions, pallet rules, locations and label templates are looked
 * up and created, by running TCore and TCMasterData against a PostgreSQL test database. The
 * fixture opens the main connection, logs in a fixed user and creates a client and customer that
 * the tests share. Tests add rows through small insert helpers, call the code under test with the
 * shared query, and read the result back with SQL. Cleanup works from remembered ids, the test
 * user's id and the MDT prefixes, so a new test has to make its rows recognisable in one of these
 * ways.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/business/uMasterData.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "testdb.h"
#include "testvalues.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Str(const QString &s)
{
    return s.toStdString();
}

// Turns an exception into its text so that a test can compare it. A null string means that fn
// returned normally, which is why success is checked as "". Something thrown that does not derive
// from std::exception passes through.
QString FailureOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        return ExceptionText(e);
    }
    return QString();
}

// Builds the inside of an SQL "in (...)" list: {7, 9} becomes "7,9". An empty list becomes "-1",
// because "in ()" is a syntax error and would make the whole cleanup fail.
std::string Join(const std::vector<int> &ids)
{
    std::string s;
    for (int id : ids)
        s += (s.empty() ? "" : ",") + S(id);
    return s.empty() ? "-1" : s;
}

// A logged-in core on the test database; every row a test makes through it is tracked
// and removed afterwards, and changed settings are put back.
class MasterDataTest : public ::testing::Test
{
protected:
    // Written as the logged-in user's id and matched again in TearDown, where palletrules are
    // removed by createuid and dimensions by tranuid.
    static constexpr int kUser = 4711;

    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        core = gCore;
        core->User().FUID = kUser;
        // A user row left by an interrupted run is accepted instead of failing the setup.
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid) values (" + S(kUser) +
                     ", 'MD01', 'Master', 'Data', 1001) on conflict do nothing");
        query = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        // currval repeats the number that nextval draws in the same statement, so client 12 gets
        // the number MD12 and does not clash with another run's client.
        client = Int("insert into clients (clientid, clientno, clientname, clientdesc) values "
                     "(nextval('gen_clientid'), 'MD' || currval('gen_clientid'), 'MD', 'MD') returning clientid");
        customer = Int("insert into customers (customerid, clientid, customerno, customerdesc) values "
                       "(nextval('gen_customerid'), " +
                       S(client) + ", 'MDK', 'MDK') returning customerid");
    }

    void TearDown() override
    {
        // The query holds a pointer to the connection inside dm, so it has to go first.
        query.reset();
        dm.reset();
        const std::string hus = Join(hus_);
        // Rows that refer to others are deleted before the rows they refer to: lines before
        // headers, items before products and customers, customers before clients. The
        // locationtemplates are found through the location numbers, so they must go while the
        // locations still exist.
        testdb::exec("delete from huline where huid in (" + hus +
                     ");"
                     "delete from huheader where huid in (" +
                     hus +
                     ");"
                     "delete from palletrules where createuid = " +
                     S(kUser) +
                     ";"
                     "delete from items where customerid = " +
                     S(customer) +
                     ";"
                     "delete from productmaster where skuno like 'MDT-%';"
                     "delete from customers where customerid = " +
                     S(customer) +
                     ";"
                     "delete from clients where clientid = " +
                     S(client) +
                     ";"
                     "delete from dimensions where dimensionid in (" +
                     Join(dims_) + ") or tranuid = " + S(kUser) +
                     ";"
                     "delete from ordertemplates where orderid in (" +
                     Join(orders_) +
                     ");"
                     "delete from locationtemplates where locationid in (select locationid from locations "
                     "where locationno like 'MDT-%');"
                     "delete from locations where locationno like 'MDT-%';"
                     "delete from labeltemplates where templatedesc like 'MDT %';"
                     "delete from sysusers where uid = " +
                     S(kUser) + ";");
        // Whatever value the test left is dropped, and a row is written back only if there was one
        // before the first setKey. An old value that was empty is restored as null.
        for (const auto &[name, old] : keys_) {
            testdb::exec("delete from systemkeys where key_name = '" + name + "'");
            if (old)
                testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('" + name +
                             "', 'General', " + (old->empty() ? std::string("null") : "'" + *old + "'") + ")");
        }
    }

    // Sets a system key for this test. The old state is saved on the first call for a name only,
    // so a test may change the same key repeatedly, as with "5" and then "five", and TearDown
    // still restores the value from before the test.
    void setKey(const std::string &name, const std::string &value)
    {
        // nullopt records that the key had no row at all, which differs from a row with an empty
        // value: the first is left absent afterwards, the second is inserted again.
        if (!keys_.count(name))
            keys_[name] = Int("select count(*) from systemkeys where key_name = '" + name + "'")
                              ? std::optional<std::string>(
                                    testdb::scalar("select key_value from systemkeys where key_name = '" + name + "'"))
                              : std::nullopt;
        testdb::exec("delete from systemkeys where key_name = '" + name + "'");
        testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('" + name + "', 'General', '" +
                     value + "')");
    }

    // The SKU gets the prefix MDT-, so product("L1") is looked up as "MDT-L1" and TearDown finds
    // it by that prefix. A style or size not given is stored as empty text, not as null.
    int product(const std::string &sku, const std::string &style = "", const std::string &size = "")
    {
        return Int(
            "insert into productmaster (productid, skuno, styleno, sizecode) values (nextval('gen_productid'), 'MDT-" +
            sku + "', '" + style + "', '" + size + "') returning productid");
    }

    // Belongs to the fixture's customer, which is how itemCount and TearDown find it.
    int item(int productId)
    {
        return Int("insert into items (itemid, productid, customerid) values (nextval('gen_itemid'), " + S(productId) +
                   ", " + S(customer) + ") returning itemid");
    }

    // A dimension made now (so later ones are younger).
    int dimension(double l, double w, double h, const std::string &code)
    {
        const int id = Int("insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight) values "
                           "(nextval('gen_dimensionid'), '" +
                           code + "', " + std::to_string(l) + ", " + std::to_string(w) + ", " + std::to_string(h) +
                           ") returning dimensionid");
        // Remembered because the insert sets no tranuid, so the cleanup by user would not find
        // this row.
        dims_.push_back(id);
        return id;
    }

    // Adds one more header on the given pallet and returns its id for line(), which puts items on
    // it.
    int hu(const std::string &palletNo)
    {
        const int id =
            Int("insert into huheader (huid, huno, hutypeid, palletno, statusid) values (nextval('gen_huid'), "
                "'MDT' || currval('gen_huid'), 1, '" +
                palletNo + "', 1053) returning huid");
        hus_.push_back(id);
        return id;
    }

    // Puts one unit of the item on the handling unit. The line needs no tracking of its own, since
    // TearDown deletes lines by the huid that hu() remembered.
    void line(int huId, int itemId)
    {
        testdb::exec(
            "insert into huline (hulineid, huid, itemid, unitqty, statusid) values (nextval('gen_hulineid'), " +
            S(huId) + ", " + S(itemId) + ", 1, 1070)");
    }

    int itemCount() { return Int("select count(*) from items where customerid = " + S(customer)); }

    // Item key for the fixture's customer with five text attributes and three values; those left
    // out are null strings.
    TItemKey key(int productId, std::array<QString, 5> att = {}, std::array<QString, 3> values = {})
    {
        return TItemKey{productId, customer, att, values};
    }

    std::unique_ptr<TdmMain> dm;
    // Borrowed from gCore, so the fixture does not delete it.
    TCore *core = nullptr;
    std::unique_ptr<TPgQuery> query;
    int client = 0;
    int customer = 0;
    // Ids for TearDown to delete by. A test that lets the code under test create a dimension or
    // fill an order has to add the id here itself.
    std::vector<int> dims_, hus_, orders_;
    // The state of each changed system key before the test; nullopt means that it had no row.
    std::map<std::string, std::optional<std::string>> keys_;
};

// ----- items

TEST_F(MasterDataTest, ItemsAreFoundByTheirWholeKeyWithBlanksAsNullAndValuesAsNumbers)
{
    const int p = product("I1");
    TCMasterData md(*core, *query);
    const int first = md.FindOrCreateItem(key(p, {"A", "", "  ", "", ""}, {"2", "", ""}));
    // SQL's || gives null as soon as one part is null, so the attributes expected to be null are
    // replaced by a visible "<null>". Both the empty attribute and the one made of blanks must
    // have been stored as null.
    EXPECT_EQ(testdb::scalar("select coalesce(itematt2, '<null>') || coalesce(itematt3, '<null>') || itemattvalue1 "
                             "|| '/' || statusid || '/' || createuid from items where itemid = " +
                             S(first)),
              "<null><null>2/1003/" + S(kUser));

    // Text is compared without surrounding blanks, so " A " finds "A", and values are compared as
    // numbers, so "2.0" finds "2" but "2.5" does not. A value of "1" does not match an item whose
    // value is null.
    struct {
        const char *what;
        TItemKey key;
        bool same;
    } cases[] = {
        {"the same keys", key(p, {"A", "", "  ", "", ""}, {"2", "", ""}), true},
        {"blanks for the empty attributes", key(p, {" A ", "   ", "", "", ""}, {"2.0", "", ""}), true},
        {"another text attribute", key(p, {"B", "", "", "", ""}, {"2", "", ""}), false},
        {"another value", key(p, {"A", "", "", "", ""}, {"2.5", "", ""}), false},
        {"a value where the item has none", key(p, {"A", "", "", "", ""}, {"2", "1", ""}), false},
    };
    for (const auto &c : cases) {
        int found = 0;
        EXPECT_EQ(md.FindItem(c.key, found), c.same) << c.what;
        EXPECT_EQ(found == first, c.same) << c.what;
        // A miss must overwrite the 0 set above with -1.
        if (!c.same) {
            EXPECT_EQ(found, -1) << c.what;
        }
    }
    // Counted after the look-ups, so the next calls show that a match written as "2.0" adds no row
    // and that attribute "B" adds exactly one.
    const int before = itemCount();
    EXPECT_EQ(md.FindOrCreateItem(key(p, {"A", "", "", "", ""}, {"2.0", "", ""})), first);
    EXPECT_EQ(itemCount(), before);
    EXPECT_NE(md.FindOrCreateItem(key(p, {"B", "", "", "", ""}, {"2", "", ""})), first);
    EXPECT_EQ(itemCount(), before + 1);
    // The forward under TCore's name.
    EXPECT_EQ(core->FindOrCreateItem(*query, p, customer, "A", "", "", "", "", "2", "", ""), first);
}

// Two workstations creating the same new record at once: the first holds its key while
// its transaction is open, the second waits for it and then finds the first one's row.
TEST_F(MasterDataTest, TwoWorkstationsCreatingTheSameRecordAtOnceMakeOneRow)
{
    // Creating a location fails when there is no default despatch template, so one is provided for
    // the location case.
    testdb::exec("insert into labeltemplates (templatedesc, templatetype, isdefault) values ('MDT DC', 'DESPATCH', 1)");
    const int p = product("I2");
    // Each case runs the same create function on both connections, then counts the rows that came
    // of it.
    struct {
        const char *what;
        std::function<int(TCore &, TPgQuery &)> create;
        std::string count;
    } cases[] = {
        {"item",
         [&](TCore &c, TPgQuery &q) { return c.FindOrCreateItem(q, p, customer, "X", "", "", "", "", "", "", ""); },
         "select count(*) from items where productid = " + S(p)},
        {"location", [](TCore &c, TPgQuery &q) { return c.FindOrCreateLocation(q, "MDT-TWO", "Two"); },
         "select count(*) from locations where locationno = 'MDT-TWO'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // This transaction stays open while the other thread runs, so the new row is not yet
        // committed and the second workstation has something to wait for.
        StartQueryTransaction(*query, false);
        const int mine = c.create(*core, *query);

        // pid and done are read while the thread is still running and are therefore atomic. theirs
        // and failure are plain variables, and may be read only after the join.
        std::atomic<int> pid{0};
        std::atomic<bool> done{false};
        int theirs = 0;
        QString failure;
        std::thread other([&] {
            // An exception leaving a std::thread function ends the whole program, so errors are
            // caught here and checked as text after the join.
            failure = FailureOf([&] {
                // The second workstation needs its own connection, because a database session does
                // not block on locks it holds itself.
                TPgConnection connection;
                ConfigureTestConnection(connection);
                connection.Open();
                TCore second(&connection);
                second.User().FUID = kUser;
                TPgQuery q(&connection, nullptr);
                // The backend's process id is published before the create call, since this thread
                // can no longer report anything once it is blocked.
                RunSQL(q, "select pg_backend_pid()");
                pid = q.Fields(0).AsInteger();
                q.Close();
                theirs = c.create(second, q);
            });
            // Reached after a failure too, so the polling loop ends even if the second workstation
            // never has to wait.
            done = true;
        });
        bool waited = false;
        // Polls until PostgreSQL reports that another session blocks the second one, or until that
        // thread has finished. Committing earlier could let it simply find the finished row, and
        // the waiting would go untested. A pid of 0 means that it has not connected yet.
        while (!waited && !done) {
            if (const int p2 = pid; p2 > 0)
                waited = Int("select cardinality(pg_blocking_pids(" + S(p2) + "))") > 0;
            if (!waited)
                QThread::yieldCurrentThread();
        }
        // The commit has to come before the join: the other thread is waiting for this
        // transaction, so joining first would hang both.
        EndQueryTransaction(*query, true);
        other.join();
        EXPECT_TRUE(waited);
        EXPECT_EQ(Str(failure), "");
        EXPECT_EQ(theirs, mine);
        EXPECT_EQ(Int(c.count), 1);
    }
}

// ----- products

TEST_F(MasterDataTest, CreateOrUpdateProductInsertsOnceAndUpdatesOnlyWhenAsked)
{
    TCMasterData md(*core, *query);
    EXPECT_EQ(Str(FailureOf([&] { md.CreateOrUpdateProduct("  ", "D", "S", "", "", "", "", "", "", "", false); })),
              "SKU number cannot be blank.");

    // Blanks around the SKU and the department are removed, and the colour code is cut to ten
    // characters: "RED-LONG-COLOUR" is stored as "RED-LONG-C". The empty size description and cube
    // become null.
    const int id = md.CreateOrUpdateProduct(" MDT-P1 ", " D1 ", "ST1", "Style one", "RED-LONG-COLOUR", "Red", "M", "",
                                            "1.5", "", false);
    // Reads the product afresh on each call. concat_ws leaves out nulls, which would shift the
    // later columns, so the ones that may be null are shown as "<null>".
    const auto row = [&] {
        return testdb::scalar(
            "select concat_ws('|', skuno, departmentno, styleno, styledesc, "
            "coalesce(colourcode, '<null>'), coalesce(colourdesc, '<null>'), sizecode, coalesce(sizedesc, '<null>'), "
            "productweight, "
            "coalesce(productcube::text, '<null>'), createuid) from productmaster where productid = " +
            S(id));
    };
    EXPECT_EQ(row(), "MDT-P1|D1|ST1|Style one|RED-LONG-C|Red|M|<null>|1.5|<null>|0");

    // Without the flag nothing changes, also for the SKU given with blanks around it.
    EXPECT_EQ(md.CreateOrUpdateProduct("MDT-P1", "D2", "ST2", "Other", "BLUE", "", "L", "Large", "9", "9", false), id);
    EXPECT_EQ(md.CreateOrUpdateProduct(" MDT-P1", "D2", "", "", "", "", "", "", "", "", false), id);
    EXPECT_EQ(row(), "MDT-P1|D1|ST1|Style one|RED-LONG-C|Red|M|<null>|1.5|<null>|0");
    EXPECT_EQ(Int("select count(*) from productmaster where skuno = 'MDT-P1'"), 1);

    // With it: empty colour and size values clear, an empty style description stays;
    // weight and cube never change.
    EXPECT_EQ(md.CreateOrUpdateProduct("MDT-P1", "D2", "ST2", "", "", "", "L", "Large", "9", "9", true), id);
    EXPECT_EQ(row(), "MDT-P1|D2|ST2|Style one|<null>|<null>|L|Large|1.5|<null>|0");

    // A weight that is not a number is refused, and the count below shows that no half-made
    // product stays behind.
    EXPECT_EQ(
        Str(FailureOf([&] { md.CreateOrUpdateProduct("MDT-P2", "", "", "", "", "", "", "", "heavy", "", false); })),
        "'heavy' is not a valid floating point value");
    EXPECT_EQ(Int("select count(*) from productmaster where skuno = 'MDT-P2'"), 0);
}

TEST_F(MasterDataTest, ProductLookUps)
{
    // Two products share style and size, so a look-up by those has to choose between them; the
    // newer one is also blocked.
    const int older = product("L1", "STY", "XL");
    const int newer = product("L2", "STY", "XL");
    testdb::exec("update productmaster set blocked = 1 where productid = " + S(newer));
    QString text;
    EXPECT_EQ(core->GetProductIDBySKU("MDT-L1"), older);
    EXPECT_EQ(core->GetProductIDBySKU("MDT-NONE"), -1);
    EXPECT_EQ(core->GetProductIDAndSize("MDT-L2", text), newer);
    EXPECT_EQ(Str(text), "XL");
    // The SKU decides when it is given: the older product is found although the newer one has the
    // same style and size.
    EXPECT_EQ(core->FindProductBySKUOrStyleSize("MDT-L1", "STY", "XL", text), older);
    EXPECT_EQ(Str(text), "MDT-L1");
    // Without a SKU the style and size are used and the newest product wins. Being blocked does
    // not keep it from being found.
    EXPECT_EQ(core->FindProductBySKUOrStyleSize("", "STY", "XL", text), newer);
    EXPECT_EQ(Str(text), "MDT-L2");
    EXPECT_EQ(core->FindProductBySKUOrStyleSize("", "STY", "S", text), -1);
    EXPECT_TRUE(core->IsProductBlocked(newer));
    EXPECT_FALSE(core->IsProductBlocked(older));
    // An id without a product counts as not blocked instead of raising an error.
    EXPECT_FALSE(core->IsProductBlocked(-5));
}

// ----- dimensions

TEST_F(MasterDataTest, DimensionExistsFindsTheOldestSizeWithinTheToleranceOfTheStoredOne)
{
    const int a = dimension(4000, 3000, 2000, "MDTA");
    const int b = dimension(4010, 3000, 2000, "MDTB");
    TCMasterData md(*core, *query);
    // The tolerance is a fraction of the stored size: 4000 at 0.05 reaches up to 4200, and 4010 at
    // 0.001 starts at 4005.99, so 4000 misses it. leaveOut is a dimension id to skip, with -1
    // skipping none. In the first case both stored sizes fit and the older one is expected.
    struct {
        double l, w, h, tolerance;
        int leaveOut;
        int expected;
    } cases[] = {
        {4080, 3000, 2000, 0.05, -1, a},  // 2 % longer at 5 %
        {4080, 3000, 2000, 0.01, -1, -1}, // not at 1 %
        {4000, 3000, 2000, 0.01, a, b},   // the oldest left out: the next one
        {4000, 3000, 2000, 0.001, a, -1}, // 4000 is below 4010 less 0.1 %
        {4200, 3000, 2000, 0.05, -1, a},  // the band's upper end is included
        {4000, 2000, 3000, 0.05, -1, -1}, // the box is not turned
    };
    for (const auto &c : cases) {
        TDimensionMatch match;
        EXPECT_EQ(md.DimensionExists(c.leaveOut, c.l, c.w, c.h, c.tolerance, match), c.expected != -1) << c.l;
        EXPECT_EQ(match.DimensionID, c.expected) << c.l;
        if (c.expected == a) {
            EXPECT_EQ(Str(match.DimensionCode), "MDTA");
        }
    }
}

TEST_F(MasterDataTest, CreateDimensionReusesANearSizeOrAddsADUConfirmSize)
{
    // The setting is a percentage, unlike the fraction that DimensionExists takes.
    setKey("DIMENSION_TOLERANCE", "5");
    // The code follows the id drawn: at least three digits.
    const long long last = std::stoll(testdb::scalar("select last_value from gen_dimensionid"));
    // The loop below forces these two ids, so they must be free. The assertion stops the test
    // before the sequence has been moved.
    ASSERT_EQ(Int("select count(*) from dimensions where dimensionid in (7, 1234)"), 0);
    struct {
        long long before;
        double length;
        const char *code;
    } codes[] = {{6, 7007, "C007"}, {1233, 12340, "C1234"}};
    for (const auto &c : codes) {
        // The next id drawn is one above the value set here: 6 leads to id 7 and code C007, 1233
        // to id 1234 and code C1234. Short numbers are padded to three digits and longer ones are
        // kept whole.
        testdb::exec("select setval('gen_dimensionid', " + S(c.before) + ")");
        QString made;
        dims_.push_back(core->CreateDimension(*query, c.length, 77, 7, made));
        EXPECT_EQ(Str(made), c.code);
        EXPECT_EQ(dims_.back(), c.before + 1);
    }
    // Puts the sequence back to at least where it stood, and not below 1234, so that later inserts
    // do not draw an id already in use.
    testdb::exec("select setval('gen_dimensionid', " + S(std::max(last, 1234LL)) + ")");

    const int stored = dimension(5000, 4000, 3000, "MDTC");
    // This size also lies within 5 % of the 5100 asked for below (its band ends at 5260.5), so the
    // result shows that the older one is preferred.
    dimension(5010, 4000, 3000, "MDTD");
    QString code;
    EXPECT_EQ(core->CreateDimension(*query, 5100, 4000, 3000, code), stored);
    EXPECT_EQ(Str(code), "MDTC");

    const int made = core->CreateDimension(*query, 7777, 333, 222, code);
    dims_.push_back(made);
    EXPECT_EQ(code, TCMasterData::DimensionCodeFor(made));
    EXPECT_EQ(
        testdb::scalar("select concat_ws('|', dimensioncode, dimlength, dimwidth, dimheight, dimtypehu, dimtypebin, "
                       "dimtypedu, dimtypeduconfirm, tranuid) from dimensions where dimensionid = " +
                       S(made)),
        Str(code) + "|7777|333|222|0|0|0|1|" + S(kUser));
    // Each side is divided by 1000 before multiplying, so 7777 x 333 x 222 gives about 0.575.
    EXPECT_NEAR(std::stod(testdb::scalar("select dimcube from dimensions where dimensionid = " + S(made))),
                7.777 * 0.333 * 0.222, 1e-12);

    const int count = Int("select count(*) from dimensions");
    // A side of zero is refused without adding a row. The code still held the previous dimension's
    // text, so the empty string checked below shows that a failed call clears it.
    EXPECT_EQ(Str(FailureOf([&] { core->CreateDimension(*query, 100, 0, 100, code); })), "Invalid dimensions.");
    EXPECT_EQ(Int("select count(*) from dimensions"), count);
    EXPECT_EQ(Str(code), "");

    // CreateDimension refuses to run inside a transaction that is already open, so callers must
    // end theirs first.
    StartQueryTransaction(*query, false);
    EXPECT_EQ(Str(FailureOf([&] { core->CreateDimension(*query, 100, 100, 100, code); })),
              "SYSERR146: Transaction already started");
    EndQueryTransaction(*query, false);

    // A tolerance that is not a number stops the call with an error before a dimension is added.
    setKey("DIMENSION_TOLERANCE", "five");
    EXPECT_EQ(Str(FailureOf([&] { core->CreateDimension(*query, 900, 900, 900, code); })),
              "'five' is not a valid floating point value");
    EXPECT_EQ(Int("select count(*) from dimensions"), count);
}

// ----- pallets

TEST_F(MasterDataTest, PalletRulesLimitTheDistinctValuesOnAPallet)
{
    setKey("USE_PALLET_RULES", "1");
    // maxcount is the number of different values allowed on one pallet: one style here, while 0
    // turns the size rule off.
    testdb::exec("insert into palletrules (fieldname, fielddesc, maxcount, createuid) values "
                 "('STYLENO', 'Style no', 1, " +
                 S(kUser) + "), ('SIZECODE', 'Size code', 0, " + S(kUser) + ")");
    // The three items separate the two rules: red and redLarge share the style but not the size,
    // red and blue share the size but not the style.
    const int red = item(product("R1", "RED", "S"));
    const int redLarge = item(product("R2", "RED", "L"));
    const int blue = item(product("B1", "BLUE", "S"));
    line(hu("MDT-PAL1"), red);

    // The pallet already holds RED, so BLUE would make two styles where one is allowed. The
    // refusal comes as an exception, not as a false result.
    EXPECT_EQ(Str(FailureOf([&] { core->CheckPalletRules(blue, "MDT-PAL1"); })),
              "Pallet rules does not allow this item on the pallet.");
    // The same style in another size: the size rule is off (0).
    EXPECT_TRUE(core->CheckPalletRules(redLarge, "MDT-PAL1"));
    EXPECT_TRUE(core->CheckPalletRules(blue, "MDT-EMPTY"));

    // A stored name that is no product field never reaches the statement.
    testdb::exec("insert into palletrules (fieldname, fielddesc, maxcount, createuid) values "
                 "('1;drop table x', 'Bad', 1, " +
                 S(kUser) + ")");
    // Red is already on the pallet and would fit; the call fails purely because of the field name
    // in the rule.
    EXPECT_EQ(Str(FailureOf([&] { core->CheckPalletRules(red, "MDT-PAL1"); })),
              "The pallet rule field \"1;drop table x\" is not a product field.");
    testdb::exec("delete from palletrules where fieldname = '1;drop table x'");

    setKey("USE_PALLET_RULES", "0");
    // The same item and pallet that were refused above pass once the setting is off.
    EXPECT_TRUE(core->CheckPalletRules(blue, "MDT-PAL1"));
}

// ----- destination locations and label templates

TEST_F(MasterDataTest, NewLocationsGetEveryDefaultDespatchTemplateOnce)
{
    // D3 is not a default and P1 has another type, so neither may be linked to a new location.
    testdb::exec(
        "insert into labeltemplates (templatedesc, templatetype, isdefault) values "
        "('MDT D1', 'DESPATCH', 1), ('MDT D2', 'DESPATCH', 1), ('MDT D3', 'DESPATCH', 0), ('MDT P1', 'PALLET', 1)");
    // Read from the table instead of assuming D1 and D2, as the database may hold other default
    // despatch templates. Sorting by id makes the lists comparable as text, and a template linked
    // twice would show up as a repeated id.
    const std::string defaults =
        testdb::scalar("select string_agg(templateid::text, ',' order by templateid) from labeltemplates "
                       "where templatetype = 'DESPATCH' and isdefault = 1");
    const auto linked = [](int locationId) {
        return testdb::scalar("select string_agg(templateid::text, ',' order by templateid) from locationtemplates "
                              "where locationid = " +
                              S(locationId));
    };
    const int id = core->FindOrCreateLocation(*query, "MDT-L1", "Shop one");
    // An existing location is found by its number alone; the different name given here is ignored
    // and "Shop one" stays.
    EXPECT_EQ(core->FindOrCreateLocation(*query, "MDT-L1", "Another name"), id);
    EXPECT_EQ(Int("select count(*) from locations where locationno = 'MDT-L1'"), 1);
    EXPECT_EQ(
        testdb::scalar("select locationtypeid || '|' || locationname1 from locations where locationid = " + S(id)),
        "1|Shop one");
    EXPECT_EQ(linked(id), defaults);

    // Orders take the location's templates, and the default despatch template, once each.
    const int order = 990000 + id % 1000;
    orders_.push_back(order);
    core->AddLocationTemplatesToOrder(*query, "MDT-L1", order);
    // The repeated call and the default template added after it must not create second links, so
    // the order ends up with the same list as the location.
    core->AddLocationTemplatesToOrder(*query, "MDT-L1", order);
    core->AddDefaultDespatchTemplateToOrder(*query, order);
    EXPECT_EQ(testdb::scalar("select string_agg(templateid::text, ',' order by templateid) from ordertemplates "
                             "where orderid = " +
                             S(order)),
              defaults);
    EXPECT_EQ(Str(FailureOf([&] { core->AddLocationTemplatesToOrder(*query, "MDT-NONE", order); })),
              "There are no default templates set up for location MDT-NONE");

    // Without a default despatch template nothing is created.
    StartQueryTransaction(*query, false);
    // This changes all despatch templates, not just the test's own, so it runs in a transaction
    // that is rolled back below. The calls in between use the same query and therefore see the
    // change.
    RunSQL(*query, "update labeltemplates set isdefault = 0 where templatetype = 'DESPATCH'");
    EXPECT_EQ(Str(FailureOf([&] { core->FindOrCreateLocation(*query, "MDT-L2", "Shop two"); })),
              "There are no default despatch label templates.");
    EXPECT_EQ(Str(FailureOf([&] { core->AddDefaultDespatchTemplateToOrder(*query, order + 1); })),
              "No default despatch label found.");
    EndQueryTransaction(*query, false);
    EXPECT_EQ(Int("select count(*) from locations where locationno = 'MDT-L2'"), 0);
}

} // namespace
