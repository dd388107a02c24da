// The stock tables of the site database and the rules the database keeps on
// them: route archive, bin and move stamps, service level on weight changes,
// pick-job history, and archiving an emptied HU through the core.
#include <gtest/gtest.h>

#include "sqlscript.h"
#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace {

// Each test works in one transaction on its own rows, rolled back at its end.
class StockSchema : public ::testing::Test
{
protected:
    // Opens the connection before anything is built on it, and starts the transaction before the
    // first insert so that the rollback covers all rows. The core shares this connection and
    // therefore sees the uncommitted rows.
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        core = std::make_unique<TCore>(&db);
        query = std::make_unique<TPgQuery>(&db, nullptr);
        query2 = std::make_unique<TPgQuery>(&db, nullptr);
        db.StartTransaction();
        // Parents go in before the rows that refer to them. SH1 and SH2 are of type 1 and SPU3 is
        // of type 2, a difference the archiving test relies on. No unit has a line yet; tests that
        // need stock add it.
        exec(R"SQL(
            INSERT INTO BUILDINGS (BUILDINGID, BUILDINGNO) VALUES (930001, 'SB1');
            INSERT INTO AREAS (AREAID, AREANO, BUILDINGID) VALUES (930001, 'SA1', 930001);
            INSERT INTO BINS (BINID, BINNO, AREAID) VALUES (930001, 'SBIN1', 930001), (930002, 'SBIN2', 930001);
            INSERT INTO CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) VALUES (930001, 'SC1', 'S', 'S');
            INSERT INTO CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) VALUES (930001, 930001, 'SK1', 'S');
            INSERT INTO PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO) VALUES (930001, 'SSKU1', 'S1');
            INSERT INTO ITEMS (ITEMID, PRODUCTID, CUSTOMERID) VALUES (930001, 930001, 930001);
            INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID) VALUES
                (930001, 'SH1', 1, 930001, 1053), (930002, 'SH2', 1, 930001, 1053), (930003, 'SPU3', 2, 930001, 1053);
            INSERT INTO ORDERHEADER (ORDERID, ORDERNO, STATUSID) VALUES (930001, 'SO1', 1400);
            INSERT INTO ORDERLINE (ORDERLINEID, ORDERID, QTYORDERED, QTYNW) VALUES (930001, 930001, 5, 5);
        )SQL");
    }

    // The queries hold a pointer to the connection, so they go first. The transaction is checked
    // because a SetUp that stopped early may not have begun one.
    void TearDown() override
    {
        query.reset();
        query2.reset();
        if (db.InTransaction())
            db.Rollback();
    }

    // Runs a script statement by statement. The splitter has to leave semicolons inside quotes and
    // $$ bodies alone, as the service level test uses both.
    void exec(const std::string &sql)
    {
        for (const QString &statement : SplitSqlScript(QString::fromStdString(sql)))
            db.ExecSQL(statement);
    }

    // First column of the first row; "" when none or NULL.
    std::string value(const std::string &sql)
    {
        RunSQL(*query, QString::fromStdString(sql));
        // Eof is asked first, since without a row there is no field to read. No row and NULL both
        // give "", so queries that must tell them apart turn NULL into '-' with coalesce.
        const std::string v = query->Eof() || query->Fields(0).IsNull() ? std::string() : query->Fields(0).AsString().toStdString();
        query->Close();
        return v;
    }

    // The server's message when the statement fails (the transaction goes on).
    std::string failure(const std::string &sql)
    {
        // PostgreSQL refuses further statements after an error until a rollback. Going back to the
        // savepoint undoes just the failed script and keeps the test's earlier rows usable.
        db.Savepoint(QStringLiteral("probe"));
        try {
            exec(sql);
        } catch (const std::exception &e) {
            db.RollbackToSavepoint(QStringLiteral("probe"));
            return e.what();
        }
        // On success the changes stay in the transaction, so a statement tried through failure()
        // has really been done and later checks can build on it.
        db.ReleaseSavepoint(QStringLiteral("probe"));
        return std::string();
    }

    // Deleting first leaves one row for the key whether or not it was there before. The value is
    // quoted because settings under test contain semicolons and other SQL text.
    void setKey(const std::string &name, const std::string &value)
    {
        exec("DELETE FROM SYSTEMKEYS WHERE KEY_NAME = '" + name + "'");
        exec("INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) VALUES ('" + name + "', 'General', "
             + TPgConnection::QuoteLiteral(QString::fromStdString(value)).toStdString() + ")");
    }

    // Pass the table name in lower case, as PostgreSQL stores unquoted names that way. An unknown
    // table gives NULL from string_agg and so "", which fails the comparison.
    std::string columns(const std::string &table)
    {
        return value("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM information_schema.columns "
                     "WHERE table_schema = current_schema() AND table_name = '" + table + "'");
    }

    // Declared first so that it is destroyed last: members go in reverse order, and the core and
    // queries point to it.
    TPgConnection db;
    std::unique_ptr<TCore> core;
    std::unique_ptr<TPgQuery> query;
    std::unique_ptr<TPgQuery> query2;
};

} // namespace

// Compares whole column lists as text, so a column that is added, dropped or moved fails the test
// even when its type is right.
TEST_F(StockSchema, FreshInstallKeepsTheColumnOrderOfTheStockTables)
{
    EXPECT_EQ(columns("huheader"),
              "huid,huno,hutypeid,binid,palletno,dimensionid,itemid,maxqty,roqty,huweight,note1,note2,note3,deliveryid,"
              "stackdate,despatchuid,despatchdate,confirmuid,confirmdate,shipmentid,shipmentlinkuid,shipmentlinkdate,"
              "routeid,wipstart,wipuid,lastcountuid,lastcountdate,reportind,trackingno,createuid,createdate,hucountid,"
              "checkretrycount,vascompleted,vasuid,vasdate,destlocationid,statusid,servicelevelid,sealed,sealeddate,"
              "consolidated,consolidatedate,huexpirydate,unpack,lastmovedate,stockprint,exportid_pp");
    // Ties the archive to its source: a new huheader column must also go into huarchive, at the
    // same position and ahead of the two archive columns.
    EXPECT_EQ(columns("huarchive"), columns("huheader") + ",archivedate,archivereasonid");
    EXPECT_EQ(columns("huroutearchive"), columns("huroute") + ",completedate,deleteuid");
    EXPECT_EQ(columns("movements"),
              "tranid,trandate,tranuid,trantypeid,hulineid,tranqty,itemid,frombuildingid,fromareaid,frombinid,"
              "frompalletno,fromhuid,fromhuno,tobuildingid,toareaid,tobinid,topalletno,tohuid,tohuno,routeid,orderid,"
              "orderlineid,suid,exportid,note1,note2,note3,fromstatusid,tostatusid,subtrantypeid,instructiondate");
    // Looks at the quantity columns alone, in their relative order; other orderline columns may
    // stand between them unnoticed.
    EXPECT_EQ(value("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM information_schema.columns "
                    "WHERE table_schema = current_schema() AND table_name = 'orderline' AND column_name ~ '^qty' "
                    "AND column_name <> 'qtyordered'"),
              "qtynw,qtyal,qtypr,qtypi,qtypa,qtypd,qtyck,qtycg,qtycd,qtydp,qtysl,qtycn,qtyin,qtysd,qtyca,qtycm,qtyrb");
    EXPECT_EQ(value("SELECT SUBTRANSACTIONTYPEDESC FROM SUBTRANSACTIONTYPES WHERE SUBTRANSACTIONTYPEID = 10"),
              "Overflow Management");
    // Unlike the column queries, this one is not limited to the current schema, so a sequence of
    // the same name elsewhere would raise the count.
    EXPECT_EQ(value("SELECT count(*) FROM pg_sequences WHERE sequencename IN ('gen_groupid', 'gen_sessionid', 'gen_taskid')"), "3");
    // The weight and HU number of a dimension change come with it; key and date from the database.
    EXPECT_EQ(value("INSERT INTO HUDIM_HISTORY (TRANUID, HUID, HUWEIGHT, DIMENSIONID) VALUES (0, 930001, 2.5, NULL) "
                    "RETURNING (TRANID IS NOT NULL AND TRANDATE IS NOT NULL)::text"),
              "true");
}

// Follows one route through its life: the insert creates the archive row, each update is carried
// over, and the delete fills in the completion date.
TEST_F(StockSchema, RouteArchiveFollowsTheRouteFromInsertToDelete)
{
    // The key comes from the database and is returned as text, ready to be put into the statements
    // below.
    const std::string routeId = value(
        "INSERT INTO HUROUTE (ROUTENO, ROUTETYPEID, HUID, BUILDINGID, AREAID, BINID, ROUTEDESC, CREATEUID) "
        "VALUES (77, 210, 930001, 930001, 930001, 930001, 'SBIN1', 0) RETURNING ROUTEID");
    ASSERT_FALSE(routeId.empty());
    // The archive row holds the route's values, column by column.
    const std::string both = "SELECT (ROW(r.*) IS NOT DISTINCT FROM ROW(a.ROUTEID, a.ROUTENO, a.ROUTETYPEID, a.HUID, "
                             "a.BUILDINGID, a.AREAID, a.BINID, a.TARGETHUID, a.ROUTEDESC, a.EXPHU, a.EXPAREAID, a.TASKID, "
                             "a.CREATEDATE, a.CREATEUID, a.JOBUID, a.JOBPRIORITY, a.SUPERVISORUID))::text || '/' || "
                             "(a.COMPLETEDATE IS NULL)::text FROM HUROUTE r JOIN HUROUTEARCHIVE a USING (ROUTEID) "
                             "WHERE r.ROUTEID = " + routeId;
    // The first part says that all values agree, with NULL equal to NULL; the second that the
    // route is not completed. ROW(r.*) goes by position, so a new HUROUTE column needs its place
    // in the list above. Without an archive row the join is empty and the result is "".
    EXPECT_EQ(value(both), "true/true");
    // Checked apart because the comparison above would also accept a date that is NULL on both
    // sides.
    EXPECT_EQ(value("SELECT (CREATEDATE IS NOT NULL)::text FROM HUROUTEARCHIVE WHERE ROUTEID = " + routeId), "true");

    // The updates build on each other and are not reset, so after the last one the route holds 41,
    // 3, 42 and SBIN2, the values expected after the delete.
    const char *updates[] = {"JOBUID = 41", "JOBPRIORITY = 3", "SUPERVISORUID = 42", "BINID = 930002, ROUTEDESC = 'SBIN2'"};
    for (const char *u : updates) {
        exec(std::string("UPDATE HUROUTE SET ") + u + " WHERE ROUTEID = " + routeId);
        EXPECT_EQ(value(both), "true/true") << u;
    }

    exec("DELETE FROM HUROUTE WHERE ROUTEID = " + routeId);
    // The joined query is of no use once the route is gone, so the archive is read alone. One NULL
    // in the chain of || would make the whole text NULL and fail the check.
    EXPECT_EQ(value("SELECT JOBUID || '/' || JOBPRIORITY || '/' || SUPERVISORUID || '/' || ROUTEDESC || '/' || "
                    "(COMPLETEDATE IS NOT NULL)::text FROM HUROUTEARCHIVE WHERE ROUTEID = " + routeId),
              "41/3/42/SBIN2/true");
    // The archive keeps the bin it names.
    EXPECT_NE(failure("DELETE FROM BINS WHERE BINID = 930002").find("fk_huroutearchive_3"), std::string::npos);
}

// Three units cover the cases: 930001 is empty and may go, 930002 still holds stock, and 930003 is
// empty but of the pick unit type.
TEST_F(StockSchema, ArchivingTakesOnlyAnEmptiedUnitThatIsNoPickUnit)
{
    exec("INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID) VALUES (930001, 930002, 930001, 4, 1070)");
    // Distinct values on the header show later that the archive row carries the unit's data and
    // not just its id.
    exec("UPDATE HUHEADER SET NOTE1 = 'kept', HUWEIGHT = 12.5 WHERE HUID = 930001");
    const std::string routeId = value("INSERT INTO HUROUTE (ROUTETYPEID, HUID, BUILDINGID, AREAID, ROUTEDESC, CREATEUID) "
                                      "VALUES (210, 930001, 930001, 930001, 'SA1', 0) RETURNING ROUTEID");
    // The route must exist before its id can be linked. With the link in place, the test also
    // covers what archiving does to an open route.
    exec("UPDATE HUHEADER SET ROUTEID = " + routeId + " WHERE HUID = 930001");

    // The result tells whether the unit was archived; a unit that does not qualify gives false and
    // no exception. The 501 comes back below as ARCHIVEREASONID.
    EXPECT_TRUE(core->ArchiveEmptyHU(*query, *query2, 930001, 501));
    EXPECT_FALSE(core->ArchiveEmptyHU(*query, *query2, 930002, 501));
    EXPECT_FALSE(core->ArchiveEmptyHU(*query, *query2, 930003, 501));

    EXPECT_EQ(value("SELECT count(*) FROM HUHEADER WHERE HUID = 930001"), "0");
    EXPECT_EQ(value("SELECT HUNO || '/' || NOTE1 || '/' || HUWEIGHT || '/' || ROUTEID || '/' || ARCHIVEREASONID || '/' || "
                    "(ARCHIVEDATE IS NOT NULL)::text FROM HUARCHIVE WHERE HUID = 930001"),
              "SH1/kept/12.5/" + routeId + "/501/true");
    // The unit's route goes with it, and its archive row is marked completed, just as after a
    // direct delete.
    EXPECT_EQ(value("SELECT count(*) FROM HUROUTE WHERE HUID = 930001"), "0");
    EXPECT_EQ(value("SELECT (COMPLETEDATE IS NOT NULL)::text FROM HUROUTEARCHIVE WHERE ROUTEID = " + routeId), "true");
    // A result of false must also mean that nothing was touched: both units are still in place and
    // neither has an archive row.
    EXPECT_EQ(value("SELECT count(*) FROM HUHEADER WHERE HUID IN (930002, 930003)"), "2");
    EXPECT_EQ(value("SELECT count(*) FROM HUARCHIVE WHERE HUID IN (930002, 930003)"), "0");
}

TEST_F(StockSchema, MovingAnHUStampsItsNewBinAndTheHU)
{
    // Clears whatever the inserts in SetUp may have stamped, so a date found later can only come
    // from the move.
    exec("UPDATE BINS SET LASTSTOCKMOVEMENTDATE = NULL WHERE BINID IN (930001, 930002)");
    // A change that leaves the bin alone must not count as a move, so the date is still NULL,
    // shown as '-'.
    exec("UPDATE HUHEADER SET NOTE2 = 'no move' WHERE HUID = 930001");
    EXPECT_EQ(value("SELECT coalesce(LASTMOVEDATE::text, '-') FROM HUHEADER WHERE HUID = 930001"), "-");

    exec("UPDATE HUHEADER SET BINID = 930002 WHERE HUID = 930001");
    EXPECT_EQ(value("SELECT (LASTMOVEDATE IS NOT NULL)::text FROM HUHEADER WHERE HUID = 930001"), "true");
    // Only the bin that receives the unit is stamped; the one it left keeps its NULL.
    EXPECT_EQ(value("SELECT string_agg(BINID || ':' || (LASTSTOCKMOVEMENTDATE IS NOT NULL)::text, ',' ORDER BY BINID) "
                    "FROM BINS WHERE BINID IN (930001, 930002)"),
              "930001:false,930002:true");
}

// The two units start alike and then part: 930001 loses its weight and with it the level, while
// 930002 goes from 3 to 4 and keeps level 2.
TEST_F(StockSchema, ClearingTheWeightClearsTheServiceLevel)
{
    exec("UPDATE HUHEADER SET HUWEIGHT = 3, SERVICELEVELID = 2 WHERE HUID IN (930001, 930002)");
    exec("UPDATE HUHEADER SET HUWEIGHT = NULL WHERE HUID = 930001");
    exec("UPDATE HUHEADER SET HUWEIGHT = 4 WHERE HUID = 930002");
    EXPECT_EQ(value("SELECT string_agg(HUID || ':' || coalesce(SERVICELEVELID::text, '-'), ',' ORDER BY HUID) "
                    "FROM HUHEADER WHERE HUID IN (930001, 930002)"),
              "930001:-,930002:2");
}

TEST_F(StockSchema, NewDUWeightRunsOnlyAPlainExistingServiceLevelFunction)
{
    // The table logs each call of the probe functions. It and the functions disappear with the
    // rollback, since PostgreSQL also undoes CREATE statements.
    exec("CREATE TEMP TABLE zz_sl_calls (huid integer)");
    // Writes the unit's id to the log and sets level 3, so a run can be seen both in the log and
    // on the unit.
    exec("CREATE FUNCTION sp_setduservicelevel_zzprobe(ihuid integer) RETURNS void LANGUAGE sql AS "
         "$$ INSERT INTO zz_sl_calls VALUES (ihuid); UPDATE HUHEADER SET SERVICELEVELID = 3 WHERE HUID = ihuid $$");
    // Logs the negative id, so a call of this function would show as -930010 and could not be
    // mistaken for the right one.
    exec("CREATE FUNCTION zz_sl_other(ihuid integer) RETURNS void LANGUAGE sql AS "
         "$$ INSERT INTO zz_sl_calls VALUES (-ihuid) $$");
    // Type 4 is what makes a new weight call the function; the units from SetUp are of other
    // types.
    exec("INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID) VALUES (930010, 'SDU10', 4, 930001, 1053)");

    // One setting, the weight that triggers it and the ids expected in the log, where "" means
    // that nothing was called.
    struct Case {
        const char *setting;
        double weight;
        const char *calls;
    };
    // Each weight differs from the one before, because an unchanged weight runs nothing and would
    // prove nothing. The working setting stands last and leaves weight 5 for the checks after the
    // loop. Its mixed case shows that the function is found whatever the spelling of its letters.
    const Case cases[] = {
        {"sp_setduservicelevel_zzprobe(1); DELETE FROM ITEMS; --", 1, ""},
        {"sp_setduservicelevel_zzprobe;", 2, ""},
        {"SP_SETDUSERVICELEVEL_NO_SUCH_FUNCTION", 3, ""},
        {"", 4, ""},
        // Only the service-level family is run.
        {"zz_sl_other", 6, ""},
        {"SP_SETDUSERVICELEVEL_ZZProbe", 5, "930010"},
    };
    for (const auto &c : cases) {
        exec("DELETE FROM zz_sl_calls");
        setKey("SERVICELEVEL_PROCEDURE", c.setting);
        // A setting that cannot be run must not block the weight change itself, so the update has
        // to succeed in every case.
        EXPECT_EQ(failure("UPDATE HUHEADER SET HUWEIGHT = " + std::to_string(c.weight) + " WHERE HUID = 930010"), "")
            << c.setting;
        // string_agg over an empty log gives NULL, which value() turns into "", the expectation
        // for settings that are passed over.
        EXPECT_EQ(value("SELECT string_agg(huid::text, ',') FROM zz_sl_calls"), c.calls) << c.setting;
        EXPECT_EQ(value("SELECT count(*) FROM ITEMS WHERE ITEMID = 930001"), "1") << c.setting;
    }
    EXPECT_EQ(value("SELECT SERVICELEVELID FROM HUHEADER WHERE HUID = 930010"), "3");

    // The same weight again, a cleared weight and a storage unit run nothing.
    exec("DELETE FROM zz_sl_calls");
    // Weight 5 is what the last case stored, so this is no change. The next statement clears it,
    // and the third gives a new weight to a unit of type 1.
    exec("UPDATE HUHEADER SET HUWEIGHT = 5 WHERE HUID = 930010");
    exec("UPDATE HUHEADER SET HUWEIGHT = NULL WHERE HUID = 930010");
    exec("UPDATE HUHEADER SET HUWEIGHT = 5 WHERE HUID = 930001");
    EXPECT_EQ(value("SELECT count(*) FROM zz_sl_calls"), "0");
}

TEST_F(StockSchema, JobChangesOfOrderStockAreKeptInTheJobHistory)
{
    // The first line belongs to an order line and the second to none; that difference decides
    // whether job changes are recorded.
    exec("INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID) VALUES "
         "(930001, 930001, 930001, 2, 1100, 930001), (930002, 930002, 930001, 2, 1070, NULL)");
    // Two different users are set, so the history shows which is which: 52, who made the change,
    // becomes TRANUID, and 51 stays JOBUID.
    exec("UPDATE HULINE SET JOBUID = 51, JOBMODIFYUID = 52 WHERE HULINEID = 930001");
    // The order id is not on the stock line as inserted, so it must have been found through the
    // order line. A second history row would appear after a comma.
    EXPECT_EQ(value("SELECT string_agg(HULINEID || '/' || ORDERID || '/' || ORDERLINEID || '/' || HUID || '/' || TRANUID || '/' "
                    "|| JOBUID || '/' || coalesce(JOBPRIORITY::text, '-') || '/' || (TRANDATE IS NOT NULL)::text, ',') "
                    "FROM HULINEJOBHISTORY WHERE HULINEID = 930001"),
              "930001/930001/930001/930001/52/51/-/true");
    EXPECT_EQ(value("SELECT (JOBMODIFYDATE IS NOT NULL)::text FROM HULINE WHERE HULINEID = 930001"), "true");

    // Writes the same JOBUID again beside a new quantity. Since no job value differs, the history
    // must not grow.
    exec("UPDATE HULINE SET UNITQTY = 3, JOBUID = 51 WHERE HULINEID = 930001");
    // Here the job values do change, but the line has no order, so the count stays at 1 and its
    // modify date stays NULL.
    exec("UPDATE HULINE SET JOBUID = 51, JOBPRIORITY = 4, JOBMETHOD = 'ZRN' WHERE HULINEID = 930002");
    EXPECT_EQ(value("SELECT count(*) FROM HULINEJOBHISTORY WHERE HULINEID IN (930001, 930002)"), "1");
    EXPECT_EQ(value("SELECT coalesce(JOBMODIFYDATE::text, '-') FROM HULINE WHERE HULINEID = 930002"), "-");

    // A change of the method alone is enough for a new history row, even though user and priority
    // stay as they were.
    exec("UPDATE HULINE SET JOBMETHOD = 'HHT' WHERE HULINEID = 930001");
    EXPECT_EQ(value("SELECT string_agg(JOBMETHOD, ',') FROM HULINEJOBHISTORY WHERE HULINEID = 930001 AND JOBMETHOD IS NOT NULL"),
              "HHT");
}

TEST_F(StockSchema, OrderAndShipmentRules)
{
    // Keys, dates and the export trigger of an order come from the database.
    EXPECT_EQ(value("INSERT INTO ORDERHEADER (ORDERNO) VALUES ('SO2') RETURNING "
                    "(ORDERID IS NOT NULL AND CREATEDATE IS NOT NULL)::text || '/' || EXPORTTRIGGER"),
              "true/DESPATCH");
    // The first move to work in progress marks the start for export.
    exec("UPDATE ORDERHEADER SET STATUSID = 1410 WHERE ORDERID = 930001");
    EXPECT_EQ(value("SELECT (WIPDATE IS NOT NULL)::text || '/' || EXPORTID_START FROM ORDERHEADER WHERE ORDERID = 930001"),
              "true/-1");
    // The first packed unit sets the first pack time once.
    exec("UPDATE ORDERLINE SET QTYPD = 1 WHERE ORDERLINEID = 930001");
    // Shows that a time was set at all. It is not used for the comparison below, as now() stands
    // still within a PostgreSQL transaction and a second stamp could look the same.
    const std::string first = value("SELECT FIRSTPACKTIME FROM ORDERHEADER WHERE ORDERID = 930001");
    EXPECT_FALSE(first.empty());
    // An old date that no stamp would produce takes its place, so a rewrite by the second packed
    // unit could not go unnoticed.
    exec("UPDATE ORDERHEADER SET FIRSTPACKTIME = '2020-01-01' WHERE ORDERID = 930001");
    exec("UPDATE ORDERLINE SET QTYPD = 2 WHERE ORDERLINEID = 930001");
    EXPECT_EQ(value("SELECT FIRSTPACKTIME FROM ORDERHEADER WHERE ORDERID = 930001"), "2020-01-01 00:00:00");

    // A shipment with shipped stock cannot be deleted.
    const std::string shipment = value("INSERT INTO SHIPMENTS (SHIPMENTDESC) VALUES ('SSHIP1') RETURNING SHIPMENTID");
    EXPECT_EQ(value("SELECT EXPORTID FROM SHIPMENTS WHERE SHIPMENTID = " + shipment), "0");
    exec("INSERT INTO STOCKADJUSTMENTS (REASONID, ITEMID, UNITQTY, SHIPMENTID) VALUES (300, 930001, -1, " + shipment + ")");
    // Searches for the rule's own words, so a delete that failed for some other reason would not
    // pass.
    EXPECT_NE(failure("DELETE FROM SHIPMENTS WHERE SHIPMENTID = " + shipment).find("Cannot delete shipment - adjustment transactions found."),
              std::string::npos);
    // With the adjustment gone the same delete goes through, which shows that the adjustment was
    // what held it back.
    exec("DELETE FROM STOCKADJUSTMENTS WHERE SHIPMENTID = " + shipment);
    EXPECT_EQ(failure("DELETE FROM SHIPMENTS WHERE SHIPMENTID = " + shipment), "");
}
