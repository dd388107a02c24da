/*
 * Runs upgrade steps 1 to 4 and checks the changes of step 4 to allocation options, purchase
 * orders, shipments, order lines and settings. A case creates db, alters it or plants rows, and
 * calls runSteps, which keeps only the memo lines of step 4. Two cases take an installed database
 * and change one thing, a dropped table or a wider column, to show that the step copes with a site
 * that differs.
 */
#include <gtest/gtest.h>

#include "core/db/uSchemaProbes.h"
#include "dbadmin/upgrade/uUpgradeStep4.h"
#include "legacyfixture.h"
#include "testhelpers.h"

namespace {

// db is null until the case creates it, and both runSteps and options read through it.
class UpgradeStep4Test : public ::testing::Test
{
protected:
    void makeLegacy()
    {
        db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "step4");
        MakeLegacyDatabase(*db);
    }
    // Steps 1 to 4 in order, the memo of step 4 kept.
    void runSteps()
    {
        auto u = db->Upgrade();
        // The earlier steps must come first, as step 4 works on the schema they leave.
        for (int step = 1; step <= 3; ++step)
            u->RunStep(UpgradeStepRows(step));
        db->Memo.clear();
        u->RunStep(UpgradeStepRows(4));
        EXPECT_FALSE(db->Db.InTransaction());
    }
    // Returns the options of one type as name:position:active in position order, such as
    // A:1:1,B:2:1. A type without options gives an empty text.
    QString options(int type)
    {
        return db->Scalar(QStringLiteral("select string_agg(PARAMETERNAME || ':' || SORTINDEX || ':' || ACTIVEIND, ',' "
                                         "order by SORTINDEX) from ALLOCATETYPES_INVORDER where ALLOCATETYPEID = %1")
                              .arg(type));
    }
    bool memoHas(const QString &line) const { return db->Memo.contains(line); }

    std::unique_ptr<TUpgradeDb> db;
};

TEST_F(UpgradeStep4Test, OnAFreshDatabaseTheStepWritesNothing)
{
    db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "step4f");
    runSteps();
    EXPECT_TRUE(db->Memo.isEmpty()) << db->Memo.join('\n').toStdString();
}

TEST_F(UpgradeStep4Test, TheLegacyFixtureIsConvertedAndASecondRunWritesNothing)
{
    makeLegacy();
    // Type 41 has the flow-through option active in the middle, type 42 has it inactive at the
    // front, type 43 already holds the expiry option in other letter case, and type 44 has no
    // options.
    db->Exec("insert into ALLOCATETYPES (ALLOCATETYPEID) values (41), (42), (43), (44);"
             "insert into ALLOCATETYPES_INVORDER (ALLOCATETYPEID, SORTINDEX, PARAMETERNAME, PARAMETERVALUE, ACTIVEIND) "
             "values (41, 1, 'A', 'x', 1), (41, 2, 'Flow Through Alloc', 'Alloc To Zero', 1), (41, 3, 'B', 'x', 1),"
             " (42, 1, 'Flow Through Alloc', 'Alloc To Zero', 0), (42, 2, 'C', 'x', 1),"
             " (43, 1, 'hu EXPIRY', 'x', 1), (43, 2, 'D', 'x', 1);"
             "insert into CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) values (1, 'C1', 'One', 'x') on conflict do nothing;"
             "insert into POHEADER (POID, PONO, CLIENTID, ISFLOWTHROUGH) values (1, 'P1', 1, 1), (2, 'P2', 1, 0);"
             "insert into ORDERHEADER (ORDERID, ORDERNO, CLIENTID, STATUSID) values (1, 'O1', 1, 1400), (2, 'O2', 1, 1450);"
             "insert into ORDERLINE (ORDERLINEID, ORDERID, TASKID) values (1, 1, 77), (2, 1, NULL);"
             "insert into SHIPMENTS (SHIPMENTID) values (1)");
    runSteps();
    const QString memo = db->Memo.join('\n');
    // 'Flow Through Alloc' becomes the flags and the later options move up.
    EXPECT_EQ(db->Scalar("select ISUNPACK || '|' || ALLOWOVERALLOCATE from ALLOCATETYPES where ALLOCATETYPEID = 41"), "1|1");
    // The option existed here with ACTIVEIND 0, so both flags stay 0: its state decides, not its
    // presence.
    EXPECT_EQ(db->Scalar("select ISUNPACK || '|' || ALLOWOVERALLOCATE from ALLOCATETYPES where ALLOCATETYPEID = 42"), "0|0");
    EXPECT_TRUE(memoHas("ALLOCATETYPES_INVORDER table updated with removal of 'Flow Through Alloc' option.")) << memo.toStdString();
    EXPECT_EQ(db->Scalar("select count(*) from ALLOCATETYPES_INVORDER where PARAMETERNAME = 'Flow Through Alloc'"), "0");
    // 'HU Expiry' appended one above the row count, once per type, not for 'hu EXPIRY'.
    EXPECT_EQ(options(41), "A:1:1,B:2:1,HU Expiry:3:0");
    // Removing position 1 moves C from 2 to 1. One row is left, so the new option goes to 2, and
    // it starts inactive.
    EXPECT_EQ(options(42), "C:1:1,HU Expiry:2:0");
    EXPECT_EQ(options(43), "hu EXPIRY:1:1,D:2:1");
    // A type without options does not get the expiry option either.
    EXPECT_EQ(options(44), "");
    EXPECT_TRUE(memoHas("ALLOCATETYPES_INVORDER table updated with 'HU Expiry' option for allocatetypeid = 41"));
    EXPECT_FALSE(memoHas("ALLOCATETYPES_INVORDER table updated with 'HU Expiry' option for allocatetypeid = 43"));
    EXPECT_EQ(db->Scalar("select PARAMETERVALUE from ALLOCATETYPES_INVORDER where ALLOCATETYPEID = 41 and "
                         "PARAMETERNAME = 'HU Expiry'"),
              "Sorted ascending");
    // The flow-through flag is the auto-allocation flag now, values kept.
    EXPECT_FALSE(ColumnExists(*db->Query, "POHEADER", "ISFLOWTHROUGH"));
    EXPECT_EQ(db->Scalar("select string_agg(AUTOALLOCATE::text, ',' order by POID) from POHEADER"), "1,0");
    // The values 1 and 0 come over from the old column. A "created" line would mean that a new
    // column had been added instead.
    EXPECT_FALSE(memoHas("POHEADER.AUTOALLOCATE field created"));
    EXPECT_TRUE(ColumnExists(*db->Query, "ORDERHEADER", "UNPACKBINID"));
    // Existing shipments read 0; open orders do not create packing; no line stays reserved.
    EXPECT_EQ(db->Scalar("select ISXDOCK || '|' || SHIPBYDEST from SHIPMENTS where SHIPMENTID = 1"), "0|0");
    EXPECT_TRUE(memoHas("ORDERHEADER.AUTOCREATEPACKING existing open/wip orders updated to false"));
    EXPECT_EQ(db->Scalar("select AUTOCREATEPACKING from ORDERHEADER where ORDERID = 1"), "0");
    EXPECT_EQ(db->Scalar("select count(*) from ORDERLINE where TASKID is not null"), "0");
    // The reservation of task 77 is not lost when TASKID is cleared; it is kept in LASTTASKID.
    EXPECT_EQ(db->Scalar("select LASTTASKID from ORDERLINE where ORDERLINEID = 1"), "77");
    EXPECT_EQ(GetColumnLength(*db->Query, "SYSTEMKEYS", "KEY_VALUE"), 150);

    runSteps();
    EXPECT_TRUE(db->Memo.isEmpty()) << db->Memo.join('\n').toStdString();
}

TEST_F(UpgradeStep4Test, WithoutTheInterfaceFileTableTheStepGoesOnToItsEnd)
{
    db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "step4n");
    // cascade also removes what depends on the table, such as foreign keys, which would otherwise
    // block the drop.
    db->Exec("drop table FILETYPES cascade");
    runSteps();
    // The memo must hold this one line and nothing else: the missing table is reported and
    // skipped, and the rest of the step finds nothing to change.
    EXPECT_EQ(db->Memo, QStringList{"FILETYPES table not found: FILETYPES.FTPENABLED skipped"});
}

TEST_F(UpgradeStep4Test, AWiderSettingColumnIsLeftAlone)
{
    db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "step4w");
    // The step brings a narrower column to 150. This one is already wider, and cutting it back
    // could fail on longer values a site has stored.
    db->Exec("alter table SYSTEMKEYS alter column KEY_VALUE type varchar(400)");
    runSteps();
    EXPECT_EQ(GetColumnLength(*db->Query, "SYSTEMKEYS", "KEY_VALUE"), 400);
}

} // namespace
