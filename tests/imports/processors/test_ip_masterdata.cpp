/*
 * Tests the product and location import processors against a real database. A fixture's SetUp
 * inserts rows with fixed ids; a test then fills the record that the processor hands out by
 * reference, calls a write or lookup method, and reads the tables back with SQL. Expected errors
 * are compared as text: failure() gives the message of the call it runs, and an empty string when
 * the call succeeds. Where it matters that no needless statement is sent, the difference between
 * two roundTrips() readings is checked.
 */
#include "importfixture.h"

#include "imports/processors/uIP_Location.h"
#include "imports/processors/uIP_ProductMaster.h"
#include "testhelpers.h"

namespace {

// Clients 7201 'IPA' and 7202 'IPB' with customers 7201 'K1' (of 7202) and 7202 'K2';
// order type 'AB'.
class IPBaseTest : public ImportProcessorTest
{
protected:
    void SetUp() override
    {
        ImportProcessorTest::SetUp();
        // The ids are crossed: customer 'K1' is 7201 but belongs to client 7202. A lookup that
        // mixed up the customer's id with its client's id would therefore return a visibly wrong
        // number.
        sql(QStringLiteral(
            "insert into CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) values (7202, 'IPB', 'B', 'B'), "
            "(7201, 'IPA', 'A', 'A');"
            "insert into CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) values (7202, 7201, 'K2', 'K2'), "
            "(7201, 7202, 'K1', 'K1');"
            "insert into ORDERTYPES (ORDERTYPEID, ORDERTYPENO, ORDERTYPEDESC) values (7201, 'AB', 'AB')"));
    }
};

// Runs the lookups from one table of cases. The spelling rules differ: an order type is found as
// 'ab' although stored as 'AB', while client 'ipb' does not find 'IPB'.
TEST_F(IPBaseTest, LookUpsAndTheirMessages)
{
    TIP_ProductMaster p(*gCore, *query);
    // The defaults are expected to be the lowest ids in the tables. They are read here and not
    // written as 7201, because the tables may hold other rows than those of the fixture.
    const int lowestClient = number(QStringLiteral("select min(CLIENTID) from CLIENTS"));
    const int lowestCustomer = number(QStringLiteral("select min(CUSTOMERID) from CUSTOMERS"));
    struct Case
    {
        const char *what;
        std::function<int()> call;
        // Compared only if message is empty. In the failing cases the 0 is a filler.
        int id;
        QString message;
    } cases[] = {
        {"order type in other case", [&] { return p.GetOrderTypeID(QStringLiteral("ab")); }, 7201, {}},
        {"order type missing", [&] { return p.GetOrderTypeID(QStringLiteral("zz")); }, 0,
         QStringLiteral("Order type does not exist|TYPE=zz")},
        {"client", [&] { return p.GetClientID(QStringLiteral("IPB")); }, 7202, {}},
        {"client in other case", [&] { return p.GetClientID(QStringLiteral("ipb")); }, 0,
         QStringLiteral("Invalid client number|CLIENTNO=ipb")},
        {"default client", [&] { return p.GetDefaultClientID(); }, lowestClient, {}},
        {"customer", [&] { return p.GetCustomerID(QStringLiteral("K1")); }, 7201, {}},
        {"empty customer", [&] { return p.GetCustomerID(QString()); }, lowestCustomer, {}},
        {"customer missing", [&] { return p.GetCustomerID(QStringLiteral("K9")); }, 0,
         QStringLiteral("Invalid customer|CUSTOMERNO=K9")},
        {"customer's client empty", [&] { int c; return p.GetCustomerClientID(QString(), c); }, 0,
         QStringLiteral("Invalid customer|CUSTOMERNO=")},
        {"checking method", [&] { return p.GetCheckMethodID(QStringLiteral("detail")); }, 2, {}},
        {"checking method missing", [&] { return p.GetCheckMethodID(QStringLiteral("Weigh")); }, 0,
         QStringLiteral("Invalid checking method.|CHECKMETHODDESC=Weigh")},
        {"service level", [&] { return p.GetServiceLevelID(QStringLiteral("eco")); }, 3, {}},
        {"service level missing", [&] { return p.GetServiceLevelID(QStringLiteral("XX")); }, 0,
         QStringLiteral("Service level not found|CODE=XX")},
    };
    // The lambda assigns id only if the call returns, so after an error it stays 0 and the
    // comparison of ids is skipped. The case's text is added to a failed check, since the line
    // number is the same for the whole table.
    for (const Case &c : cases) {
        int id = 0;
        EXPECT_EQ(failure([&] { id = c.call(); }), c.message) << c.what;
        if (c.message.isEmpty()) {
            EXPECT_EQ(id, c.id) << c.what;
        }
    }
    // The method returns the customer's id and passes the client's id out through its second
    // argument: 'K1' gives 7201 and 7202.
    int client = 0;
    EXPECT_EQ(p.GetCustomerClientID(QStringLiteral("K1"), client), 7201);
    EXPECT_EQ(client, 7202);

    // Starts at 0 so that the -1 below can come only from the method, which overwrites its output
    // even when the SKU is not found.
    int product = 0;
    EXPECT_FALSE(p.FindProductBySKU(QStringLiteral("NO-SUCH-SKU"), product));
    EXPECT_EQ(product, -1);
    sql(QStringLiteral("insert into DEPARTMENTS (DEPARTMENTNO, DEPARTMENTDESC) values ('IPDEP', 'x')"));
    // Case is ignored, but the whole number has to match: 'ipdep' finds 'IPDEP', and 'ipdep2' does
    // not.
    EXPECT_TRUE(p.DepartmentExists(QStringLiteral("ipdep")));
    EXPECT_FALSE(p.DepartmentExists(QStringLiteral("ipdep2")));

    // Must stay at the end, because the lookups above need these rows. Customers are deleted
    // first, as they refer to clients through CLIENTID. With the tables empty, the default lookups
    // report an error and do not return an id such as 0.
    sql(QStringLiteral("delete from CUSTOMERS; delete from CLIENTS"));
    EXPECT_EQ(failure([&] { p.GetDefaultClientID(); }), QStringLiteral("No default client found."));
    EXPECT_EQ(failure([&] { p.GetDefaultCustomerID(); }), QStringLiteral("No default customer found."));
}

// Takes three numeric settings through the same four values: empty, blanks, text and a padded
// number. Blanks count as empty, so they give the "is empty" message and not the "is not a valid"
// one.
TEST_F(IPBaseTest, SettingsThatMustHoldNumbers)
{
    // One processor serves all the values, so a call has to see the setting as it was changed just
    // before, not as it stood when the processor was made.
    TIP_ProductMaster p(*gCore, *query);
    struct Case
    {
        const char *key;
        std::function<int()> call;
        // The wording that the error message uses for this setting; it fills %2 in the expected
        // text below.
        QString what;
    } cases[] = {
        {"DEFAULT_SERVICELEVEL", [&] { return p.GetDefaultServiceLevelID(); }, QStringLiteral("Service Level ID")},
        {"DEFAULT_LOCATIONTYPEID", [&] { return p.GetDefaultLocationTypeID(); }, QStringLiteral("Location Type ID")},
        {"ALLOW_ADDITIONAL_ITEMS", [&] { return p.GetAllowAdditionalItems(); }, QStringLiteral("Blanket PO type")},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        setKey(key, QString());
        EXPECT_EQ(failure([&] { c.call(); }), QStringLiteral("System Key '%1' is empty.").arg(key));
        setKey(key, QStringLiteral("  "));
        EXPECT_EQ(failure([&] { c.call(); }), QStringLiteral("System Key '%1' is empty.").arg(key));
        setKey(key, QStringLiteral("abc"));
        EXPECT_EQ(failure([&] { c.call(); }), QStringLiteral("System Key '%1' is not a valid %2.").arg(key, c.what));
        // Blanks around a number are accepted: ' 4 ' reads as 4.
        setKey(key, QStringLiteral(" 4 "));
        EXPECT_EQ(c.call(), 4) << c.key;
    }
    // An empty code falls back on the setting, with the setting's own messages.
    setKey(QStringLiteral("DEFAULT_SERVICELEVEL"), QStringLiteral("x"));
    EXPECT_EQ(failure([&] { p.GetServiceLevelID(QString()); }),
              QStringLiteral("System Key 'DEFAULT_SERVICELEVEL' is not a valid Service Level ID."));
    // The checking method falls back in the same way: an empty description yields the id held in
    // CHECKMETHODID.
    setKey(QStringLiteral("CHECKMETHODID"), QStringLiteral("1"));
    EXPECT_EQ(p.GetCheckMethodID(QString()), 1);
    setKey(QStringLiteral("CHECKMETHODID"), QStringLiteral("one"));
    // Checks that a setting which is not a number is refused, and leaves the wording of the
    // message open.
    EXPECT_FALSE(failure([&] { p.GetDefaultCheckMethodID(); }).isEmpty());
}

// Product 'IPSKU' of style 'IPS' stored with colour 'RED', group 'G1', cost 5.
class IPProductTest : public ImportProcessorTest
{
protected:
    void SetUp() override
    {
        ImportProcessorTest::SetUp();
        // Columns left out here, such as PRODUCTWEIGHT and SIZECODE, stay null, and tests below
        // rely on that.
        sql(QStringLiteral("insert into PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO, STYLEDESC, DEPARTMENTNO, GROUPNO, "
                           "COLOURDESC, COSTPRICE, PACKQTY) values (7201, 'IPSKU', 'IPS', 'Stored style', 'D1', 'G1', "
                           "'RED', 5, 6)"));
    }
    // The product as the file gives it: the same as stored.
    void fillStored(TCProductMaster &p)
    {
        // Has to agree value by value with the insert in SetUp. If one of them drifts, the write
        // that should find nothing to change would send an update, and the count of one round trip
        // would fail.
        p.SKUNo = QStringLiteral("IPSKU");
        p.StyleNo = QStringLiteral("IPS");
        p.StyleDesc = QStringLiteral("Stored style");
        p.DepartmentNo = QStringLiteral("D1");
        p.GroupNo = QStringLiteral("G1");
        p.ColourDesc = QStringLiteral("RED");
        p.CostPrice = 5;
        p.PackQty = 6;
    }
    // Reads one column of the stored product, with a null shown as '<null>'. The column name is
    // put into the SQL text, because a name cannot be bound as a parameter.
    QString column(const char *name)
    {
        return text(QStringLiteral("select %1 from PRODUCTMASTER where PRODUCTID = 7201").arg(QLatin1String(name)));
    }
};

// Shows which differences reach the row on an update. An empty or zero value is not treated alike
// in all columns: some are set to null, one keeps what is stored.
TEST_F(IPProductTest, UpdateWritesOnlyTheChangeList)
{
    TIP_ProductMaster processor(*gCore, *query);
    // A reference to the processor's own record, so what is set on p is what the next WriteProduct
    // works with. Assigning a fresh value to p resets that record without breaking the reference.
    TCProductMaster &p = processor.Product();
    fillStored(p);
    const qint64 before = roundTrips();
    processor.WriteProduct(true);
    EXPECT_EQ(roundTrips() - before, 1) << "an equal product sends only its select";
    // The write also reports which row it matched, by filling in the id.
    EXPECT_EQ(p.ProductID, 7201);

    p.ColourDesc = QStringLiteral("BLUE");
    // A cleared group number empties its column, while the style description cleared on the next
    // line leaves 'Stored style' in place. The cost of 0 replaces the stored 5 with null.
    p.GroupNo.clear();
    p.StyleDesc.clear();
    p.CostPrice = 0;
    p.ProductWeight = 9; // written on insert only
    processor.WriteProduct(true);
    EXPECT_EQ(column("COLOURDESC"), QStringLiteral("BLUE"));
    EXPECT_EQ(column("GROUPNO"), QStringLiteral("<null>"));
    EXPECT_EQ(column("STYLEDESC"), QStringLiteral("Stored style"));
    EXPECT_EQ(column("COSTPRICE"), QStringLiteral("<null>"));
    EXPECT_EQ(column("PRODUCTWEIGHT"), QStringLiteral("<null>"));

    // Without the update flag nothing changes, but the id is still found.
    p = {};
    // The reset just above dropped the id left by the earlier writes, so the 7201 expected below
    // has to come from a new search.
    fillStored(p);
    p.ColourDesc = QStringLiteral("GREEN");
    processor.WriteProduct(false);
    EXPECT_EQ(p.ProductID, 7201);
    EXPECT_EQ(column("COLOURDESC"), QStringLiteral("BLUE"));
}

// 'IPNEW' matches no stored SKU, so WriteProduct takes the insert path.
TEST_F(IPProductTest, InsertWritesEmptyOptionalColumnsAsNull)
{
    TIP_ProductMaster processor(*gCore, *query);
    TCProductMaster &p = processor.Product();
    p.SKUNo = QStringLiteral("IPNEW");
    p.StyleNo = QStringLiteral("IPS2");
    // This text has 66 characters. The insert cuts it to the first 50, so the stored description
    // ends in 'fifty characte'.
    p.StyleDesc = QStringLiteral("A new style that is longer than the fifty characters of the column");
    p.DepartmentNo = QStringLiteral("D1");
    // A code of blanks counts as empty and is stored as null, not as two spaces.
    p.ColourCode = QStringLiteral("  ");
    p.SerialControlled = 1;
    processor.WriteProduct(true);
    const QString where = QStringLiteral(" from PRODUCTMASTER where SKUNO = 'IPNEW'");
    EXPECT_EQ(text(QStringLiteral("select STYLEDESC") + where), p.StyleDesc.left(50));
    // COLOURCODE was given as blanks; the other columns belong to fields that this test does not
    // set.
    for (const char *c : {"COLOURCODE", "SIZESORT", "PACKQTY", "COSTPRICE", "SELLPRICE", "PRODUCTWEIGHT", "STORAGETYPEID"})
        EXPECT_EQ(text(QStringLiteral("select ") + QLatin1String(c) + where), QStringLiteral("<null>")) << c;
    EXPECT_EQ(text(QStringLiteral("select SERIALCONTROLLED") + where), QStringLiteral("1"));
    EXPECT_EQ(text(QStringLiteral("select CREATEUID") + where), QStringLiteral("0"));
}

// WriteProductWhere finds the product by pairs of column and value in place of the SKU.
TEST_F(IPProductTest, MatchConditionsAreBoundAndChecked)
{
    TIP_ProductMaster processor(*gCore, *query);
    TCProductMaster &p = processor.Product();
    fillStored(p);
    p.SKUNo = QStringLiteral("IPOTHER");
    p.ColourDesc = QStringLiteral("PINK");
    // The record's SKU 'IPOTHER' is not stored, so the match has to come from the conditions. A
    // column may be named in lower case, and an empty value matches a null column, here SIZECODE.
    processor.WriteProductWhere({{QStringLiteral("styleno"), QStringLiteral("IPS")}, {QStringLiteral("SIZECODE"), {}}}, true);
    EXPECT_EQ(p.ProductID, 7201);
    EXPECT_EQ(column("COLOURDESC"), QStringLiteral("PINK"));

    // Put into the statement as it stands, this name would turn the condition into one that holds
    // for every product. It is refused as a column name before a select or update is sent.
    const qint64 before = roundTrips();
    EXPECT_EQ(failure([&] {
                  processor.WriteProductWhere({{QStringLiteral("SKUNO = SKUNO or 1"), QStringLiteral("1")}}, true);
              }),
              QStringLiteral("Invalid match column|COLUMN=SKUNO = SKUNO or 1"));
    // Only the savepoint's own statements went out.
    EXPECT_EQ(roundTrips() - before, 2);
}

// The three kinds of master data treat blank numbers differently: a department is refused, a
// product type is passed over without an error, and a storage type yields id 0.
TEST_F(IPProductTest, DepartmentsTypesAndStorageTypes)
{
    TIP_ProductMaster p(*gCore, *query);
    EXPECT_EQ(failure([&] { p.EnsureDepartment(QStringLiteral("  "), QStringLiteral("x")); }),
              QStringLiteral("Department number cannot be blank."));
    // With no description given, the number serves as one. The second call finds the row despite
    // its lower case and leaves the description alone; a second row would make the result
    // 'IPD9,Other'.
    p.EnsureDepartment(QStringLiteral("IPD9"), QString());
    p.EnsureDepartment(QStringLiteral("ipd9"), QStringLiteral("Other"));
    EXPECT_EQ(text(QStringLiteral("select string_agg(DEPARTMENTDESC, ',') from DEPARTMENTS where upper(DEPARTMENTNO) = "
                                  "'IPD9'")),
              QStringLiteral("IPD9"));
    p.EnsureProductType(QStringLiteral("IPT"), QStringLiteral("Type"));
    p.EnsureProductType(QStringLiteral(""), QStringLiteral("none"));
    EXPECT_EQ(text(QStringLiteral("select TYPEDESC from PRODUCTTYPES where TYPENO = 'IPT'")), QStringLiteral("Type"));

    EXPECT_EQ(p.GetStorageTypeID(QStringLiteral(" "), QStringLiteral("x")), 0);
    // A new code is stored in upper case, 'ipcold' as 'IPCOLD', and later calls find it in
    // whatever case they spell it here.
    const int id = p.GetStorageTypeID(QStringLiteral("ipcold"), QStringLiteral("Cold"));
    EXPECT_EQ(text(QStringLiteral("select STORAGETYPECODE from STORAGETYPES where STORAGETYPEID = %1").arg(id)),
              QStringLiteral("IPCOLD"));
    // 'COLD' differs from the stored 'Cold' in case alone, so the description stays as it was.
    EXPECT_EQ(p.GetStorageTypeID(QStringLiteral("IPCold"), QStringLiteral("COLD")), id);
    EXPECT_EQ(text(QStringLiteral("select STORAGETYPEDESC from STORAGETYPES where STORAGETYPEID = %1").arg(id)),
              QStringLiteral("Cold"));
    // An empty description does replace the stored one, unlike with departments, where an existing
    // row keeps its text. The column then holds an empty string and not a null.
    EXPECT_EQ(p.GetStorageTypeID(QStringLiteral("IPCOLD"), QString()), id);
    EXPECT_EQ(text(QStringLiteral("select STORAGETYPEDESC from STORAGETYPES where STORAGETYPEID = %1").arg(id)),
              QString());
}

// Numbers of 11 characters reach columns of 10: each is cut to its column when written, as
// the format's widths cut, and a second import of the same number finds the row of the first.
TEST_F(IPProductTest, NumbersLongerThanTheirColumnsAreCut)
{
    TIP_ProductMaster processor(*gCore, *query);
    const QString department = QStringLiteral("IPDEPT67890"), type = QStringLiteral("IPTYPE67890"),
                  group = QStringLiteral("IPGRUP67890"), storage = QStringLiteral("IPSTOR67890");
    int storageId = 0;
    EXPECT_EQ(failure([&] {
                  // The second run must search with the cut number. Searching for all 11
                  // characters would miss the stored 'IPDEPT6789' and try to insert it again.
                  for (int run = 0; run < 2; ++run) {
                      processor.EnsureDepartment(department, QString());
                      processor.EnsureProductType(type, QString());
                      storageId = processor.GetStorageTypeID(storage, QStringLiteral("Store"));
                  }
              }),
              QString());
    // The rows are joined with commas, so equality with one cut number also proves that there is
    // one row.
    EXPECT_EQ(text(QStringLiteral("select string_agg(DEPARTMENTNO, ',') from DEPARTMENTS where DEPARTMENTNO like 'IPDEPT%'")),
              department.left(10));
    EXPECT_EQ(text(QStringLiteral("select string_agg(TYPENO, ',') from PRODUCTTYPES where TYPENO like 'IPTYPE%'")),
              type.left(10));
    EXPECT_EQ(text(QStringLiteral("select string_agg(STORAGETYPEID || ' ' || STORAGETYPECODE, ',') from STORAGETYPES "
                                  "where STORAGETYPECODE like 'IPSTOR%'")),
              QString::number(storageId) + u' ' + storage.left(10));

    // A new product, then the stored one changed to other long numbers.
    TCProductMaster &p = processor.Product();
    p.SKUNo = QStringLiteral("IPLONG");
    p.StyleNo = QStringLiteral("IPL");
    p.StyleDesc = QStringLiteral("Long numbers");
    // The full 11 characters go into the record. PostgreSQL raises an error for text that is too
    // long for its column, so the processor has to cut before it writes.
    p.DepartmentNo = department;
    p.GroupNo = group;
    p.TypeNo = type;
    EXPECT_EQ(failure([&] { processor.WriteProduct(true); }), QString());
    EXPECT_EQ(text(QStringLiteral("select DEPARTMENTNO || '/' || GROUPNO || '/' || TYPENO from PRODUCTMASTER "
                                  "where SKUNO = 'IPLONG'")),
              department.left(10) + u'/' + group.left(10) + u'/' + type.left(10));

    p = {};
    // Repeats the check on the update path: 'IPDEPTABCDE' has to arrive as 'IPDEPTABCD'.
    fillStored(p);
    p.DepartmentNo = QStringLiteral("IPDEPTABCDE");
    p.GroupNo = QStringLiteral("IPGRUPABCDE");
    p.TypeNo = QStringLiteral("IPTYPEABCDE");
    EXPECT_EQ(failure([&] { processor.WriteProduct(true); }), QString());
    EXPECT_EQ(column("DEPARTMENTNO") + u'/' + column("GROUPNO") + u'/' + column("TYPENO"),
              QStringLiteral("IPDEPTABCD/IPGRUPABCD/IPTYPEABCD"));
}

// Location 'IPLOC' of type 1 with telephone '111'; one default despatch template.
class IPLocationTest : public ImportProcessorTest
{
protected:
    void SetUp() override
    {
        ImportProcessorTest::SetUp();
        // Default despatch templates already in the database are removed first, which leaves 7201
        // as the sole default. The test without a default template depends on this, because it
        // switches off that one row.
        sql(QStringLiteral("delete from LABELTEMPLATES where TEMPLATETYPE = 'DESPATCH' and ISDEFAULT = 1;"
                           "insert into LABELTEMPLATES (TEMPLATEID, TEMPLATEDESC, TEMPLATETYPE, ISDEFAULT) values "
                           "(7201, 'IP despatch', 'DESPATCH', 1);"
                           "insert into LOCATIONS (LOCATIONID, LOCATIONTYPEID, LOCATIONNO, LOCATIONNAME1, TELEPHONE) "
                           "values (7201, 1, 'IPLOC', 'Name', '111')"));
    }
};

// Follows one record through a write without changes, an update, a refusal and an insert, and then
// tries the lookups.
TEST_F(IPLocationTest, WritesFindsAndRefuses)
{
    TIP_Location processor(*gCore, *query);
    TCLocation &l = processor.Location();
    l.LocationNo = QStringLiteral("IPLOC");
    l.LocationTypeID = 1;
    l.LocationName1 = QStringLiteral("Name");
    l.Telephone = QStringLiteral("222");
    const qint64 before = roundTrips();
    processor.WriteLocation(true);
    EXPECT_EQ(roundTrips() - before, 1) << "another telephone number changes nothing";
    EXPECT_EQ(l.LocationID, 7201);

    // The address differs, so an update goes out, but the telephone number is still left out of
    // it: the record says '222' and the row keeps '111'.
    l.Address1 = QStringLiteral("1 Road");
    processor.WriteLocation(true);
    // In SQL, joining text with a null gives null, so this result also shows that both columns are
    // filled.
    EXPECT_EQ(text(QStringLiteral("select ADDRESS1 || TELEPHONE from LOCATIONS where LOCATIONID = 7201")),
              QStringLiteral("1 Road111"));

    // A location's type cannot be changed by an import. The message names the stored type 1, not
    // the requested 2.
    l.LocationTypeID = 2;
    EXPECT_EQ(failure([&] { processor.WriteLocation(true); }),
              QStringLiteral("Location already exists, but with a different location type|LOCATIONNO=IPLOC "
                             "LOCATIONTYPEID=1"));

    l = {};
    l.LocationNo = QStringLiteral("IPNEWLOC");
    l.LocationTypeID = 2;
    // The flag restrains updates of existing locations only. A new one is inserted even with
    // false, and is linked to the default despatch template.
    processor.WriteLocation(false);
    int found = 0;
    EXPECT_TRUE(processor.FindLocation(QStringLiteral("IPNEWLOC"), found));
    EXPECT_EQ(found, l.LocationID);
    EXPECT_EQ(number(QStringLiteral("select count(*) from LOCATIONTEMPLATES where LOCATIONID = %1 and TEMPLATEID = 7201")
                         .arg(found)),
              1);
    // As with products, a failed search sets the output to -1, so the id found before does not
    // linger.
    EXPECT_FALSE(processor.FindLocation(QStringLiteral("iplocx"), found));
    EXPECT_EQ(found, -1);

    // An empty type description gives -1 without an error, whereas an unknown one is refused.
    EXPECT_EQ(processor.GetLocationTypeID(QStringLiteral("supplier")), 2);
    EXPECT_EQ(processor.GetLocationTypeID(QString()), -1);
    EXPECT_EQ(failure([&] { processor.GetLocationTypeID(QStringLiteral("Moon")); }),
              QStringLiteral("Location type not found|TYPEDESC=Moon"));
}

TEST_F(IPLocationTest, NewLocationNeedsADefaultDespatchTemplate)
{
    // SetUp left 7201 as the one default despatch template, so none remains after this.
    sql(QStringLiteral("update LABELTEMPLATES set ISDEFAULT = 0 where TEMPLATEID = 7201"));
    TIP_Location processor(*gCore, *query);
    processor.Location().LocationNo = QStringLiteral("IPNOTPL");
    processor.Location().LocationTypeID = 1;
    EXPECT_EQ(failure([&] { processor.WriteLocation(true); }),
              QStringLiteral("There are no default despatch label templates."));
    // The refusal must not leave a location without a template behind.
    EXPECT_EQ(number(QStringLiteral("select count(*) from LOCATIONS where LOCATIONNO = 'IPNOTPL'")), 0);
}

// SetDefaults copies the setting into the record as its location type. An empty or non-numeric
// setting raises an error, so an import does not go on with a made-up type.
TEST_F(IPLocationTest, DefaultsComeFromTheSetting)
{
    TIP_Location processor(*gCore, *query);
    setKey(QStringLiteral("DEFAULT_LOCATIONTYPEID"), QString());
    EXPECT_EQ(failure([&] { processor.SetDefaults(); }), QStringLiteral("System Key 'DEFAULT_LOCATIONTYPEID' is empty."));
    setKey(QStringLiteral("DEFAULT_LOCATIONTYPEID"), QStringLiteral("one"));
    EXPECT_EQ(failure([&] { processor.SetDefaults(); }),
              QStringLiteral("System Key 'DEFAULT_LOCATIONTYPEID' is not a valid Location Type ID."));
    setKey(QStringLiteral("DEFAULT_LOCATIONTYPEID"), QStringLiteral("3"));
    processor.SetDefaults();
    EXPECT_EQ(processor.Location().LocationTypeID, 3);
}

} // namespace
