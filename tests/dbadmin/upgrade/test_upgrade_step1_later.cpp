/*
 * Covers the parts of step 1 that come after the courier and movement basics: progress lines on a
 * large table, numbering with a prefix, triggers and defaults, type changes, and recovery after a
 * failure. Each case calls makeLegacy, shapes the old rows through db->Exec and then runs the step
 * with the inherited runStep. The failure case is the exception, since it first calls RunStep
 * itself to catch the error. Several cases go on to insert, update or delete rows after the step,
 * because triggers and defaults show only when the tables are used.
 */
#include <gtest/gtest.h>

#include "core/db/uSchemaProbes.h"
#include "legacyfixture.h"
#include "testhelpers.h"

namespace {

// The later rows of the step on the same fixture.
class UpgradeStep1LaterTest : public UpgradeStep1Test
{
};

TEST_F(UpgradeStep1LaterTest, AHundredAndTwentyThousandMovementsShowTwoProgressLines)
{
    makeLegacy();
    db->Exec("insert into ORDERHEADER (ORDERID, ORDERNO) values (8, 'O8');"
             "insert into ORDERLINE (ORDERLINEID, ORDERID) values (80, 8);"
             // The insert trigger is not what is tested here: off for the bulk insert.
             "set session_replication_role = replica;"
             "insert into MOVEMENTS (TRANID, TRANDATE, ORDERLINEID) select n, now(), 80 from generate_series(1, 120000) n;"
             "set session_replication_role = origin");
    runStep();
    const int from = int(db->Memo.indexOf("Updating movement records..."));
    ASSERT_GE(from, 0);
    // A progress line appears at each full 50,000 rows, so 120,000 rows give two of them. The last
    // 20,000 show only in the total, which is written without a thousands separator.
    EXPECT_EQ(db->Memo.mid(from, 4), (QStringList{"Updating movement records...", "50,000 records updated...",
                                                  "100,000 records updated...", "Updated 120000 movement records"}));
    EXPECT_EQ(db->Scalar("select count(*) from MOVEMENTS where ORDERID = 8"), "120000");
}

TEST_F(UpgradeStep1LaterTest, WithTheSunPrefixDespatchedOrdersAndUnitsAreNumbered)
{
    makeLegacy();
    // The spaces around ZS are deliberate: the numbers must start with ZSS for orders and ZST for
    // units, so the prefix has to be trimmed before use. Order 10 at status 1400 and unit 3
    // without a TRACKINGID are the rows that must stay unnumbered.
    db->Exec("insert into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) values ('SUN_PREFIX', 'General', ' ZS ');"
             "insert into ORDERHEADER (ORDERID, ORDERNO, STATUSID) values (9, 'O9', 1450), (10, 'O10', 1400);"
             "insert into HUHEADER (HUID, HUNO, HUTYPEID, TRACKINGID) values (1, 'HU1', 1, 5), (3, 'HU3', 1, NULL);"
             "insert into HUARCHIVE (HUID, HUNO, HUTYPEID, TRACKINGID) values (2, 'HU2', 1, 6)");
    runStep();
    EXPECT_TRUE(db->Scalar("select COURIERREF from ORDERHEADER where ORDERID = 9").startsWith("ZSS"));
    EXPECT_EQ(db->Scalar("select count(*) from ORDERHEADER where ORDERID = 10 and COURIERREF is null"), "1");
    EXPECT_TRUE(db->Scalar("select TRACKINGNO from HUHEADER where HUID = 1").startsWith("ZST"));
    EXPECT_EQ(db->Scalar("select count(*) from HUHEADER where HUID = 3 and TRACKINGNO is null"), "1");
    // Archived units are numbered too once a prefix is set; without one, HUARCHIVE does not even
    // get the TRACKINGNO column.
    EXPECT_TRUE(db->Scalar("select TRACKINGNO from HUARCHIVE where HUID = 2").startsWith("ZST"));
    EXPECT_TRUE(memoHas("HUARCHIVE.TRACKINGNO historic data updated"));
    // The old id column goes only after its units have been numbered, as it decides which of them
    // get a number.
    EXPECT_FALSE(ColumnExists(*db->Query, "HUHEADER", "TRACKINGID"));
}

TEST_F(UpgradeStep1LaterTest, AfterTheStepBinsRoutesVasAndServiceLevelsBehave)
{
    makeLegacy();
    // The insert followed by the update gives DEFAULT_SERVICELEVEL the same value and type whether
    // or not the fixture already holds the key.
    db->Exec("insert into ORDERHEADER (ORDERID, ORDERNO, VAS, SERVICELEVEL) values (1, 'O1', 'VAS', 'ECO'), "
             "(2, 'O2', 'NO', NULL);"
             "insert into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) select 'DEFAULT_SERVICELEVEL', 'Orders', 'ECO' "
             "where not exists (select 1 from SYSTEMKEYS where KEY_NAME = 'DEFAULT_SERVICELEVEL');"
             "update SYSTEMKEYS set KEY_VALUE = 'ECO', KEY_TYPE = 'Orders' where KEY_NAME = 'DEFAULT_SERVICELEVEL'");
    runStep();
    // Status, stock count and creation date are left out on purpose, so the values read next can
    // come only from the database itself.
    db->Exec("insert into BINS (BINID, BINNO, AREAID, CREATEUID) values (5, 'NEWBIN', 1, 0)");
    EXPECT_EQ(db->Scalar("select STATUSID || ',' || STKCOUNT || ',' || (CREATEDATE > now() - interval '1 minute') "
                         "from BINS where BINID = 5"),
              "1700,0,true");

    db->Exec("insert into ROUTETYPES (ROUTETYPEID, ROUTETYPEDESC) select 1, 'Putaway' "
             "where not exists (select 1 from ROUTETYPES where ROUTETYPEID = 1);"
             "insert into HUROUTE (ROUTEID, ROUTETYPEID, HUID, BUILDINGID, CREATEUID) values (41, 1, 1, 1, 0)");
    // Inserting a route writes an archive row with an open COMPLETEDATE, and deleting the route
    // stamps that date instead of removing the row. In the other direction, deleting the archive
    // row of route 42 removes the live route as well.
    EXPECT_EQ(db->Scalar("select count(*) from HUROUTEARCHIVE where ROUTEID = 41 and COMPLETEDATE is null"), "1");
    db->Exec("delete from HUROUTE where ROUTEID = 41");
    EXPECT_EQ(db->Scalar("select count(*) from HUROUTEARCHIVE where ROUTEID = 41 and COMPLETEDATE is not null"), "1");
    db->Exec("insert into HUROUTE (ROUTEID, ROUTETYPEID, HUID, BUILDINGID, CREATEUID) values (42, 1, 1, 1, 0);"
             "delete from HUROUTEARCHIVE where ROUTEID = 42");
    EXPECT_EQ(db->Scalar("select count(*) from HUROUTE where ROUTEID = 42"), "0");

    EXPECT_EQ(GetColumnType(*db->Query, "ORDERHEADER", "VAS"), "int2");
    // The word VAS becomes 1 and NO becomes 0.
    EXPECT_EQ(db->Scalar("select string_agg(VAS::text, ',' order by ORDERID) from ORDERHEADER"), "1,0");
    EXPECT_EQ(GetColumnType(*db->Query, "LOCATIONS", "VAS"), "int2");
    EXPECT_TRUE(ColumnIsNotNull(*db->Query, "ORDERHEADER", "SUBPACK"));
    EXPECT_TRUE(memoHas("ORDERHEADER.VAS field changed to smallint"));

    // ECO is service level 3. The default setting holds the same word, so it must turn into the
    // same id, and its type moves from Orders to General.
    EXPECT_EQ(db->Scalar("select SERVICELEVELID from ORDERHEADER where ORDERID = 1"), "3");
    EXPECT_EQ(db->Scalar("select KEY_VALUE || ' ' || KEY_TYPE from SYSTEMKEYS where KEY_NAME = 'DEFAULT_SERVICELEVEL'"),
              "3 General");
    EXPECT_FALSE(ColumnExists(*db->Query, "ORDERHEADER", "SERVICELEVEL"));
    // The sequence must stand past the seeded ids, otherwise the next service level added would
    // collide with one of them. Reading nextval uses up the 8.
    EXPECT_EQ(db->Scalar("select nextval('gen_servicelevelid')"), "8");

    for (const char *table : {"SITES", "TRIP", "HUTAKEOVER", "SCANNERLOG", "WSLASTRECORDPROCESSED"})
        EXPECT_TRUE(TableExists(*db->Query, table)) << table;
    EXPECT_TRUE(ColumnExists(*db->Query, "TRIP", "TRIPDURATIONDISPLAY"));
    EXPECT_EQ(db->Scalar("select last_value from gen_wslastrecordprocessedid"), "1");
}

// A run that fails inside the fill keeps the old column, so the next run fills it.
TEST_F(UpgradeStep1LaterTest, AFailedServiceLevelFillIsDoneByTheNextRun)
{
    makeLegacy();
    // The trigger fails the first update that fills SERVICELEVELID. It reads the field through
    // to_jsonb because the column may not exist yet when other updates fire it: a missing key
    // gives NULL there, whereas naming a missing column on NEW would raise an error of its own.
    // The key is in lower case because the server folds unquoted names.
    db->Exec("insert into ORDERHEADER (ORDERID, ORDERNO, SERVICELEVEL) values (1, 'O1', 'ECO'), (2, 'O2', 'SUN');"
             "create function ZZ_PLANTED() returns trigger language plpgsql as $$ begin "
             "if to_jsonb(NEW) ->> 'servicelevelid' is not null then raise exception 'planted failure'; end if; "
             "return NEW; end $$;"
             "create trigger ZZ_PLANTED before update on ORDERHEADER for each row execute function ZZ_PLANTED()");
    {
        // The step is run directly so that its exception can be caught. The rollback has to come
        // before the next statement, as PostgreSQL refuses further commands in a failed
        // transaction.
        auto u = db->Upgrade();
        const QString failure = ExceptionMessage([&] { u->RunStep(UpgradeStepRows(1)); });
        RollbackQuietly(*db->Query);
        EXPECT_TRUE(failure.contains("planted failure")) << failure.toStdString();
    }
    // The old words are the only source for the ids, so the column may be dropped only after a
    // completed fill.
    EXPECT_TRUE(ColumnExists(*db->Query, "ORDERHEADER", "SERVICELEVEL"));
    db->Exec("drop trigger ZZ_PLANTED on ORDERHEADER; drop function ZZ_PLANTED()");
    runStep();
    EXPECT_TRUE(memoHas("ORDERHEADER.SERVICELEVELID existing data updated"));
    // ECO gives 3 and SUN gives 1, the same ids a run without a failure would write.
    EXPECT_EQ(db->Scalar("select string_agg(SERVICELEVELID::text, ',' order by ORDERID) from ORDERHEADER"), "3,1");
    EXPECT_FALSE(ColumnExists(*db->Query, "ORDERHEADER", "SERVICELEVEL"));
    EXPECT_TRUE(ConstraintExists(*db->Query, "FK_ORDERHEADER_6"));
}

TEST_F(UpgradeStep1LaterTest, AnIntegerVasIsLeftAlone)
{
    makeLegacy();
    // The column is replaced by one that is already smallint. The value 5 is neither 0 nor 1, so a
    // conversion run by mistake would be seen.
    db->Exec("alter table ORDERHEADER drop column VAS; alter table ORDERHEADER add column VAS smallint;"
             "insert into ORDERHEADER (ORDERID, ORDERNO, VAS) values (1, 'O1', 5)");
    runStep();
    EXPECT_FALSE(memoHas("ORDERHEADER.VAS field changed to smallint"));
    EXPECT_EQ(db->Scalar("select VAS from ORDERHEADER where ORDERID = 1"), "5");
}

TEST_F(UpgradeStep1LaterTest, ASecondRunOnTheUpgradedFixtureWritesNothing)
{
    makeLegacy();
    runStep();
    // The first run must have written something, or the empty memo of the second would prove
    // nothing.
    EXPECT_FALSE(db->Memo.isEmpty());
    runStep();
    EXPECT_TRUE(db->Memo.isEmpty()) << db->Memo.join('\n').toStdString();
}

} // namespace
