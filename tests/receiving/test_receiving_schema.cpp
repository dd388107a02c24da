// The receiving tables of the site database and the rules the database keeps
// on them: delivery and purchase-order rules, containers, the auto-routing
// seeds and parameters, and the intake-line look-up of a receipt.
#include <gtest/gtest.h>

#include "sqlscript.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "receiving/routing/uAutoRouteRules.h"

#include <QString>

#include <memory>
#include <string>

namespace {

// Each test works in one transaction on its own rows, rolled back at its end.
class ReceivingSchema : public ::testing::Test
{
protected:
    // The transaction starts before the first insert, so the rows below vanish with the rollback.
    // Parents come before children: client, customer, products, items, then the order. The fixed
    // keys from 940001 up are what the tests refer to.
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        query = std::make_unique<TPgQuery>(&db, nullptr);
        db.StartTransaction();
        exec(R"SQL(
            INSERT INTO CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) VALUES (940001, 'RC1', 'R', 'R');
            INSERT INTO CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) VALUES (940001, 940001, 'RK1', 'R');
            INSERT INTO PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO) VALUES (940001, 'RSKU1', 'R1'), (940002, 'RSKU2', 'R2');
            INSERT INTO ITEMS (ITEMID, PRODUCTID, CUSTOMERID) VALUES (940001, 940001, 940001), (940002, 940002, 940001);
            INSERT INTO POHEADER (POID, CLIENTID, PONO, STATUSID) VALUES (940001, 940001, 'RPO1', 1020);
        )SQL");
    }

    void TearDown() override
    {
        // The query works on the connection, so it is released first. The transaction check covers
        // a set-up that failed before one was started.
        query.reset();
        if (db.InTransaction())
            db.Rollback();
    }

    void exec(const std::string &sql)
    {
        // The script is split and its statements run one after another, so a test can pass several
        // at once. The first one that fails throws and the rest are not run.
        for (const QString &statement : SplitSqlScript(QString::fromStdString(sql)))
            db.ExecSQL(statement);
    }

    std::string value(const std::string &sql)
    {
        // Gives the first field of the first row as text. No row and a null both come back empty.
        // It also serves for INSERT with RETURNING, so a call may change data as well as read it.
        RunSQL(*query, QString::fromStdString(sql));
        const std::string v = query->Eof() || query->Fields(0).IsNull() ? std::string() : query->Fields(0).AsString().toStdString();
        query->Close();
        return v;
    }

    std::string failure(const std::string &sql)
    {
        // PostgreSQL refuses further commands in a transaction after an error, so the attempt runs
        // behind a savepoint and an expected failure leaves the test able to go on. The result is
        // the error text, or empty when the statement was accepted.
        db.Savepoint(QStringLiteral("probe"));
        try {
            exec(sql);
        } catch (const std::exception &e) {
            db.RollbackToSavepoint(QStringLiteral("probe"));
            return e.what();
        }
        // An accepted statement keeps its effect, so later checks can read the row it made.
        db.ReleaseSavepoint(QStringLiteral("probe"));
        return std::string();
    }

    // The connection is declared before the query that points to it, so it is destroyed after it.
    TPgConnection db;
    std::unique_ptr<TPgQuery> query;
};

} // namespace

TEST_F(ReceivingSchema, DeliveryTakesKeyDateFlagsAndMarksItsStartOnce)
{
    // The flags are given as explicit nulls, for which PostgreSQL does not use a column default.
    // The zeros expected below must therefore be filled in by the database's own rule.
    const std::string fresh = value(
        "INSERT INTO DELIVERYHEADER (POID, ONLINEENABLED, IDENTIFYENABLED, STACKINGENABLED, STAGINGENABLED, HOLDFORQC, EXPORTID) "
        "VALUES (940001, NULL, NULL, NULL, NULL, NULL, NULL) RETURNING DELIVERYID");
    ASSERT_FALSE(fresh.empty());
    // Reads as creation date present, five flags at 0, export mark 0 and start mark 0.
    EXPECT_EQ(value("SELECT (CREATEDATE IS NOT NULL)::text || '/' || ONLINEENABLED || IDENTIFYENABLED || STACKINGENABLED "
                    "|| STAGINGENABLED || HOLDFORQC || '/' || EXPORTID || '/' || EXPORTID_START FROM DELIVERYHEADER "
                    "WHERE DELIVERYID = " + fresh),
              "true/00000/0/0");

    // A delivery inserted with a start date already counts as started, so it is marked without an
    // update.
    const std::string started = value("INSERT INTO DELIVERYHEADER (POID, STARTDATE) VALUES (940001, now()) RETURNING DELIVERYID");
    EXPECT_EQ(value("SELECT EXPORTID_START FROM DELIVERYHEADER WHERE DELIVERYID = " + started), "-1");

    // The first start marks it; the export then clears the mark, and a
    // later change of the start date leaves it alone.
    exec("UPDATE DELIVERYHEADER SET STARTDATE = now(), STARTUID = 0, STATUSID = 1041 WHERE DELIVERYID = " + fresh);
    EXPECT_EQ(value("SELECT EXPORTID_START FROM DELIVERYHEADER WHERE DELIVERYID = " + fresh), "-1");
    // The 7 plays the part of a finished export. The next update moves one start date to another,
    // which is not a first start, so the 7 has to survive.
    exec("UPDATE DELIVERYHEADER SET EXPORTID_START = 7 WHERE DELIVERYID = " + fresh);
    exec("UPDATE DELIVERYHEADER SET STARTDATE = STARTDATE + interval '1 hour' WHERE DELIVERYID = " + fresh);
    EXPECT_EQ(value("SELECT EXPORTID_START FROM DELIVERYHEADER WHERE DELIVERYID = " + fresh), "7");
}

TEST_F(ReceivingSchema, ClosingAnOrderStampsAMissingCloseDateAndMarksItForExport)
{
    // The second order brings its own close date and an export number, to compare with the first,
    // which has no close date.
    exec("INSERT INTO POHEADER (POID, CLIENTID, PONO, STATUSID, CLOSEDATE, EXPORTID) VALUES "
         "(940002, 940001, 'RPO2', 1020, '2020-05-01', 5)");
    // One statement closes both. Order 940001 gets a date and the mark -1, while 940002 keeps its
    // date and its 5: the mark goes with the stamping of a missing date, not with the status
    // change alone.
    exec("UPDATE POHEADER SET STATUSID = 1021 WHERE POID IN (940001, 940002)");
    EXPECT_EQ(value("SELECT (CLOSEDATE IS NOT NULL)::text || '/' || EXPORTID FROM POHEADER WHERE POID = 940001"), "true/-1");
    EXPECT_EQ(value("SELECT CLOSEDATE || '/' || EXPORTID FROM POHEADER WHERE POID = 940002"), "2020-05-01 00:00:00/5");

    // Any other update of an open order leaves the marks alone.
    exec("UPDATE POHEADER SET PODESC = 'x', EXPORTID = 0, CLOSEDATE = NULL, STATUSID = 1020 WHERE POID = 940001");
    // The order was reopened with its marks cleared above, so this plain text change is the one
    // under test: no date and a 0 must remain.
    exec("UPDATE POHEADER SET PODESC = 'y' WHERE POID = 940001");
    EXPECT_EQ(value("SELECT coalesce(CLOSEDATE::text, '-') || '/' || EXPORTID FROM POHEADER WHERE POID = 940001"), "-/0");

    // The same number for the same client breaks the unique key. With a null client it is
    // accepted, because PostgreSQL treats nulls in a unique key as different from one another.
    EXPECT_NE(failure("INSERT INTO POHEADER (POID, CLIENTID, PONO) VALUES (940003, 940001, 'RPO1')").find("unq_poheader_1"),
              std::string::npos);
    EXPECT_EQ(failure("INSERT INTO POHEADER (POID, CLIENTID, PONO) VALUES (940004, NULL, 'RPO1')"), "");
    // This row named just three columns, so the rest shows what the database fills in: blanket 0,
    // the four receiving options 1, and 0 for allocation and the manual-close mark.
    EXPECT_EQ(value("SELECT BLANKETPO || '/' || BLINDRECEIVE || ALLOWMIXEDITEMPALLET || ALLOWOVERRECEIVE || COMBINEPALLET "
                    "|| '/' || AUTOALLOCATE || '/' || EXPORTID_MANUALCLOSE FROM POHEADER WHERE POID = 940004"),
              "0/1111/0/0");
}

TEST_F(ReceivingSchema, ContainerMilestonesWaitForExportAndGivenKeysMoveTheSequence)
{
    // One container has no milestone date and the other has one from the start, so the insert rule
    // is seen both ways: 0 and -1.
    const std::string plain = value("INSERT INTO CONTAINERS (CONTAINERNO, CREATEUID, MODIFYUID) VALUES ('RCON1', 0, 0) "
                                    "RETURNING CONTAINERID");
    const std::string reached = value("INSERT INTO CONTAINERS (CONTAINERNO, ONSITEDATE, CREATEUID, MODIFYUID) "
                                      "VALUES ('RCON2', now(), 0, 0) RETURNING CONTAINERID");
    EXPECT_EQ(value("SELECT EXPORTID FROM CONTAINERS WHERE CONTAINERID = " + plain), "0");
    EXPECT_EQ(value("SELECT EXPORTID FROM CONTAINERS WHERE CONTAINERID = " + reached), "-1");

    struct Step {
        const char *set;
        const char *exportId;
    };
    // The steps build on one another in the same row. A milestone marks the container when it gets
    // a date that differs from the stored one: 12:00 and then 12:30 both give -1, while 12:30
    // again gives 0. Clearing a date, or changing another column, does not mark it.
    const Step steps[] = {
        {"COMMENT = 'late'", "0"},
        {"ATDOORDATE = '2026-01-01 10:00'", "-1"},
        {"ATDOORDATE = NULL", "0"},
        {"ATDOORDATE = NULL, STARTSCANDATE = NULL", "0"},
        {"ENDSCANDATE = '2026-01-01 12:00'", "-1"},
        {"ENDSCANDATE = '2026-01-01 12:30'", "-1"},
        {"ENDSCANDATE = '2026-01-01 12:30'", "0"},
    };
    for (const auto &s : steps) {
        // The mark is reset in a statement of its own, so a -1 afterwards can only come from the
        // step being tried.
        exec("UPDATE CONTAINERS SET EXPORTID = 0 WHERE CONTAINERID = " + plain);
        exec(std::string("UPDATE CONTAINERS SET ") + s.set + " WHERE CONTAINERID = " + plain);
        EXPECT_EQ(value("SELECT EXPORTID FROM CONTAINERS WHERE CONTAINERID = " + plain), s.exportId) << s.set;
    }

    // The key is chosen 500 past the sequence. With a last value of 1000 it is 1500, and the next
    // number drawn must be above that, not 1001. It is worked out from the sequence because
    // numbers drawn with nextval are not given back by a rollback, so a fixed key could fall
    // behind.
    const std::string given = std::to_string(std::stoll(value("SELECT last_value FROM gen_containers_id")) + 500);
    exec("INSERT INTO CONTAINERS (CONTAINERID, CONTAINERNO, CREATEUID, MODIFYUID) VALUES (" + given + ", 'RCON3', 0, 0)");
    EXPECT_EQ(value("SELECT (nextval('gen_containers_id') > " + given + ")::text"), "true");
    // The link's own key varies, so only the part from the slash on is compared: a new link is
    // active.
    const std::string link = value("INSERT INTO CONTAINERPO (CONTAINERID, POID, CREATEUID, MODIFYUID) VALUES (" + given
                                   + ", 940001, 0, 0) RETURNING CONTAINERPOID || '/' || ISACTIVE");
    EXPECT_EQ(link.substr(link.find('/')), "/1");
}

TEST_F(ReceivingSchema, AutoRoutingSeedsComeInTheirOrderWithTheirTexts)
{
    // Sorting by id makes the seed order part of the check. The component names have to match the
    // editor's tab pages, such as tsPickUnit for PICKING.
    EXPECT_EQ(value("SELECT string_agg(RULETYPENO || '/' || COMPONENTNAME, ',' ORDER BY RULETYPEID) FROM AUTOROUTE_RULETYPES"),
              "PICKING/tsPickUnit,BULK/tsBulkStorage,PUTAWAY/tsPutaway");
    // Rules are stored with action ids but looked up by these codes, so a changed code would break
    // the look-ups as well as this text.
    EXPECT_EQ(value("SELECT string_agg(ACTIONNO || '=' || DESCRIPTION, ',' ORDER BY ACTIONID) FROM AUTOROUTE_ACTION"),
              "NEXT=Reject the Delivery or Process the next Rule,SKIPHU=Do not route this HU,"
              "ROUTETOBIN=Route this HU to a specific BIN,COMMIT=Route this HU,UNPACK=Try to Unpack this HU");
}

TEST_F(ReceivingSchema, RuleParametersAreReadPerRuleAndKeptOncePerKey)
{
    const std::string type = value("INSERT INTO AUTOROUTE (AUTOROUTENO, CREATEUID) VALUES ('RTYPE', 0) RETURNING AUTOROUTEID");
    // The type and action ids are looked up by code, and the three conditions narrow the cross
    // join to one row. If a seed were missing, the select would give no row, nothing would be
    // inserted and the returned id would be empty, which the assertion after it catches.
    const std::string rule = value(
        "INSERT INTO AUTOROUTE_RULES (AUTOROUTEID, PRIORITY, ENABLED, RULETYPEID, FAILACTIONID, LOGFAILURE, SUCCEEDACTIONID, LOGSUCCEED) "
        "SELECT " + type + ", 1, 1, t.RULETYPEID, n.ACTIONID, 0, c.ACTIONID, 0 FROM AUTOROUTE_RULETYPES t, AUTOROUTE_ACTION n, "
        "AUTOROUTE_ACTION c WHERE t.RULETYPENO = 'PUTAWAY' AND n.ACTIONNO = 'NEXT' AND c.ACTIONNO = 'COMMIT' RETURNING RULEID");
    ASSERT_FALSE(rule.empty());
    // The area parameter has a row but a null value, a state of its own beside having no row at
    // all.
    exec("INSERT INTO AUTOROUTE_RULEPARAMS (RULEID, PARAMNAME, PARAMVALUE) VALUES (" + rule + ", 'RULE_Putaway_PutAwayArea', '1'), ("
         + rule + ", 'RULE_Putaway_AreaID', NULL)");
    // The key is the rule with the parameter name, so a second row is refused even though its
    // value differs from the stored null.
    EXPECT_NE(failure("INSERT INTO AUTOROUTE_RULEPARAMS (RULEID, PARAMNAME, PARAMVALUE) VALUES (" + rule
                      + ", 'RULE_Putaway_AreaID', '5')")
                  .find("unq_autoroute_ruleparams_1"),
              std::string::npos);

    // HasRow is true for the null value, since it asks about the row. A put-away area without an
    // area id can't lead anywhere, hence NeverResolves.
    const TAutoRouteParams params = LoadAutoRouteParams(*query, std::stoi(rule));
    EXPECT_TRUE(params.HasRow(kParamPutawayAreaID));
    EXPECT_EQ(params.Putaway().Mode, TPutawayMode::NeverResolves);

    exec("UPDATE AUTOROUTE_RULEPARAMS SET PARAMVALUE = '1' WHERE RULEID = " + rule + " AND PARAMNAME = 'RULE_Putaway_PutAwayArea'");
    exec("UPDATE AUTOROUTE_RULEPARAMS SET PARAMVALUE = '33' WHERE RULEID = " + rule + " AND PARAMNAME = 'RULE_Putaway_AreaID'");
    // With the specific-area flag and an id both stored, the target becomes NamedArea with area
    // 33, although the put-away flag is still 1: the specific area wins.
    exec("INSERT INTO AUTOROUTE_RULEPARAMS (RULEID, PARAMNAME, PARAMVALUE) VALUES (" + rule + ", 'RULE_Putaway_SpecificArea', '1')");
    const TPutawayTarget named = LoadAutoRouteParams(*query, std::stoi(rule)).Putaway();
    EXPECT_EQ(named.Mode, TPutawayMode::NamedArea);
    EXPECT_EQ(named.AreaId, 33);
    // A rule that doesn't exist gives an empty set of parameters, not an error.
    EXPECT_FALSE(LoadAutoRouteParams(*query, -1).HasRow(kParamPutawayAreaID));

    // Deliveries that used a type do not keep it from being deleted.
    exec("INSERT INTO DELIVERYHEADER (POID, AUTOROUTEID) VALUES (940001, " + type + ")");
    // Parameters and rules are removed first, so the delivery is the one thing left that refers to
    // the type when it is deleted.
    exec("DELETE FROM AUTOROUTE_RULEPARAMS WHERE RULEID = " + rule);
    exec("DELETE FROM AUTOROUTE_RULES WHERE RULEID = " + rule);
    EXPECT_EQ(failure("DELETE FROM AUTOROUTE WHERE AUTOROUTEID = " + type), "");
}

TEST_F(ReceivingSchema, KeysAndDatesOfTheReceivingTablesComeFromTheDatabase)
{
    // This line has a fixed key because the first case below hangs a detail row on it.
    exec("INSERT INTO INTAKELINE (INTAKELINEID, POID, ITEMID, ORDEREDQTY, STATUSID) VALUES (940001, 940001, 940001, 10, 1030)");
    struct Case {
        const char *table;
        const char *insert;
        const char *check;
    };
    // Each case leaves out the columns its check asks for, so their values must come from defaults
    // or triggers. The serial-number case also stores a text of 5000 characters to show that it is
    // not cut.
    const Case cases[] = {
        {"INTAKELINEDETAIL", "(INTAKELINEID, QTYORDERED, LINENO, CREATEUID) VALUES (940001, 10, '1', 0)",
         "DETAILID IS NOT NULL AND CREATEDATE IS NOT NULL"},
        {"INTAKELINE", "(POID, ITEMID, ORDEREDQTY) VALUES (940001, 940002, 3)",
         "INTAKELINEID IS NOT NULL AND RECEIVEDQTY = 0 AND STACKEDQTY = 0 AND STAGEDQTY = 0 AND REJECTEDQTY = 0"},
        {"DELIVERYLINE", "(DELIVERYID, TRANTYPEID, RECEIVEDQTY) VALUES (NULL, 104, 1)",
         "DELIVERYLINEID IS NOT NULL AND TRANDATE IS NOT NULL"},
        {"ITEMSERIALS", "(HUID, ITEMID, SERIALNUMBER, RECORDUID, CHANGELOG) VALUES (1, 940001, 'SN1', 0, repeat('x', 5000))",
         "ITEMSERIALID IS NOT NULL AND RECORDDATE IS NOT NULL AND length(CHANGELOG) = 5000"},
        {"QCRISKMATRIX", "(RISKCODE) VALUES ('R1')", "RISKID IS NOT NULL AND ISACTIVE = 1"},
        {"DELIVERYQC", "(DELIVERYID, QUESTIONID, ANSWERID, CREATEUID) VALUES (1, 1, 1, 0)",
         "DELIVERYQCID IS NOT NULL AND CREATEDATE IS NOT NULL"},
        {"ASNHEADER", "(ASNID, ASNNO) VALUES (940001, 'RASN1')", "ISXDOCK = 0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(value(std::string("INSERT INTO ") + c.table + " " + c.insert + " RETURNING (" + c.check + ")::text"), "true")
            << c.table;
    // The capture table keeps one row per session and item.
    exec("INSERT INTO TMP_INTAKELINE (SESSIONID, ITEMID, ORDEREDQTY) VALUES (1, 940001, 2)");
    // Session and item repeat while the quantity differs, so the refusal comes from the pair and
    // not from an identical row.
    EXPECT_NE(failure("INSERT INTO TMP_INTAKELINE (SESSIONID, ITEMID, ORDEREDQTY) VALUES (1, 940001, 3)"), "");
}

TEST_F(ReceivingSchema, IntakeLineOfAReceiptIsTheOneLineOfTheItem)
{
    // Item 940001 is announced on both units, 6 on the first and 4 on the second, while item
    // 940002 is on the second alone with 9. That gives the look-up one clear case and one
    // ambiguous one.
    exec(R"SQL(
        INSERT INTO ASNHEADER (ASNID, ASNNO, CLIENTID) VALUES (940001, 'RASN1', 940001);
        INSERT INTO ASNHUHEADER (ASNHUID, ASNHUNO, ASNID) VALUES (940001, 'RHU1', 940001), (940002, 'RHU2', 940001);
        INSERT INTO DELIVERYHEADER (DELIVERYID, POID, ASNID) VALUES (940001, 940001, 940001);
        INSERT INTO INTAKELINE (INTAKELINEID, POID, ASNID, ASNHUID, ITEMID, ORDEREDQTY, STATUSID) VALUES
            (940001, 940001, 940001, 940001, 940001, 6, 1030),
            (940002, 940001, 940001, 940002, 940001, 4, 1030),
            (940003, 940001, 940001, 940002, 940002, 9, 1030);
    )SQL");
    // The three outputs become one text of line, quantity and error, with a dash for a null. On
    // success the error part is empty, and on failure the first two are dashes.
    auto lookUp = [&](int delivery, int item, int unit) {
        return value("SELECT coalesce(ointakelineid::text, '-') || '/' || coalesce(oorderedqty::text, '-') || '/' || "
                     "coalesce(oerrormessage, '') FROM SP_GETITEMINTAKELINE_003(" + std::to_string(delivery) + ", "
                     + std::to_string(item) + ", " + std::to_string(unit) + ")");
    };
    // A unit of -1 means that none was given. The item has one line on the delivery, so that is
    // enough to find it.
    EXPECT_EQ(lookUp(940001, 940002, -1), "940003/9/");
    // Naming the unit settles which of the two lines is meant: 4 on the second unit, 6 on the
    // first.
    EXPECT_EQ(lookUp(940001, 940001, 940002), "940002/4/");
    EXPECT_EQ(lookUp(940001, 940001, 940001), "940001/6/");
    // Without a unit the look-up reports the two candidates instead of picking one, so no receipt
    // is booked on a guess.
    EXPECT_EQ(lookUp(940001, 940001, -1), "-/-/Multiple intake lines found for item 940001 on delivery 940001.");
    // The item is on the delivery but not on this unit. The unit is a strict condition, with no
    // falling back to the line on the other one.
    EXPECT_EQ(lookUp(940001, 940002, 940001), "-/-/No intake line found for item 940002 on delivery 940001 and ASN HU 940001.");
    EXPECT_EQ(lookUp(940001, 1, -1), "-/-/No intake line found for item 1 on delivery 940001.");
    // A missing delivery has a message of its own, so it is not mistaken for an item that isn't on
    // the order.
    EXPECT_EQ(lookUp(-5, 940001, -1), "-/-/Delivery -5 not found or without a purchase order.");
}
