/*
 * Tests two despatch enquiry screens, and the statement builder behind the first, against rows in
 * a PostgreSQL database. The fixture writes stock rows and substitutions with fixed ids; a test
 * sets criteria through the widgets or a filter struct, runs the search and compares the TRANID
 * values that come back. The dates are worked out from the current day, because the stock screen
 * opens on today's range. An answer is scripted before each search on a screen, since the question
 * comes up while the search runs.
 */
#include <gtest/gtest.h>

#include "core/widgets/uJHComboBox.h"
#include "despatch/ufrmDespatchedStock.h"
#include "despatch/ufrmSubstitutions.h"
#include "despatchfixture.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testhelpers.h"
#include "testday.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Stock rows 97501 and 97502 lie at the two ends of today, 97503 is for an item of the foreign
// client, and 97504 falls one second before today starts. The substitutions form a ring, DBHU1 to
// DBHU2 to DBHU3 and back, so each HU is the source of one row and the target of another.
class DespatchEnquiries : public DespatchFixture
{
protected:
    void SetUp() override
    {
        DespatchFixture::SetUp();
        const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
        const std::string yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate).toStdString();
        // The deletes come first so that rows left by a run that stopped before TearDown do not
        // collide with the fixed ids.
        testdb::exec(
            "delete from stockdespatched where tranid between 97501 and 97509;"
            "delete from husubst where tranid between 97501 and 97509;"
            "delete from huroutearchive where routeid = 97501;"
            "insert into stockdespatched (tranid, trandate, tranuid, itemid, unitqty, huno, buildingid, areaid, binid) "
            "values (97501, '" + today + " 23:59:59', 97501, 97501, 1200, 'DBHU1', 97501, 97501, 97501), "
            "(97502, '" + today + " 00:00:00', 97501, 97502, 34, 'DBHU2', 97501, 97501, 97501), "
            "(97503, '" + today + " 10:00:00', 97501, 97503, 900, 'DBHU3', 97501, 97501, 97501), "
            "(97504, '" + yesterday + " 23:59:59', 97501, 97501, 7, 'DBHU1', 97501, 97501, 97501);"
            "insert into huroutearchive (routeid, routeno, routetypeid, huid, buildingid, routedesc, createdate, "
            "createuid) values (97501, 4711, 200, 97501, 97501, 'DB route', now(), 97503);"
            "insert into husubst (tranid, trandate, tranqty, tranuid, frombuildingid, fromareaid, frombinid, "
            "fromhuno, tobuildingid, toareaid, tobinid, tohuno, routeid) values "
            "(97501, '" + today + " 09:00', 3, 97502, 97501, 97501, 97501, 'DBHU1', 97501, 97502, 97502, 'DBHU2', "
            "97501), (97502, '" + today + " 09:30', 4, 97502, 97501, 97502, 97502, 'DBHU2', 97501, 97501, 97501, "
            "'DBHU3', null), (97503, '" + today + " 10:00', 5, 97502, 97501, 97501, 97501, 'DBHU3', 97501, 97502, "
            "97502, 'DBHU1', null)");
    }

    void TearDown() override
    {
        testdb::exec("delete from stockdespatched where tranid between 97501 and 97509;"
                     "delete from husubst where tranid between 97501 and 97509;"
                     "delete from huroutearchive where routeid = 97501");
        DespatchFixture::TearDown();
    }
};

TEST_F(DespatchEnquiries, DespatchedStockShowsOnlyTheUsersClientsForTheWholeDay)
{
    const TTestDay day;
    ScopedScriptedMessages messages;
    TfrmDespatchedStock screen;
    ASSERT_TRUE(screen.Opened());
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Depatched Stock"));
    EXPECT_EQ(screen.Dates().Range->currentText(), QStringLiteral("Today only"));
    EXPECT_TRUE(day.Is(screen.Dates().Start->date()));
    auto *clients = child<TJHComboBox>(&screen, QStringLiteral("cmbClients"));
    EXPECT_EQ(clients->currentText(), QStringLiteral("[all]"));
    EXPECT_EQ(clients->findText(QStringLiteral("DB foreign client")), -1);

    // click() runs the search before it returns and the question is asked inside it, so the answer
    // has to be waiting by then.
    messages->answer(mrYes);
    child<QPushButton>(&screen, QStringLiteral("btnSearch"))->click();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().startsWith(QStringLiteral("Your current search selection may cause long load times.")));
    // Today's rows from midnight to the last second; the foreign client's and yesterday's are out.
    QStringList ids = Column(*screen.Results(), "TRANID");
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"97501", "97502"}));
    // A search leaves the total blank; it is worked out on the click, here 1200 + 34 = 1,234.
    EXPECT_EQ(screen.lblTotalUnits()->text(), QStringLiteral("---"));
    screen.lblTotalUnitsClick();
    EXPECT_EQ(screen.lblTotalUnits()->text(), QStringLiteral("1,234"));

    // No to the question: nothing runs and the grid keeps its rows.
    messages->answer(mrNo);
    // DBHU3 is on the foreign client's row, so a search that ran in spite of the No would leave
    // the grid empty instead of with two rows.
    child<QLineEdit>(&screen, QStringLiteral("edtHU"))->setText(QStringLiteral("DBHU3"));
    child<QPushButton>(&screen, QStringLiteral("btnSearch"))->click();
    EXPECT_EQ(Column(*screen.Results(), "TRANID").size(), 2);
    EXPECT_EQ(screen.lblTotalUnits()->text(), QStringLiteral("1,234"));

    messages->answer(mrYes);
    // DBHU1 is also on yesterday's row 97504, which the date range keeps out. This search does
    // run, so the total goes back to dashes.
    child<QLineEdit>(&screen, QStringLiteral("edtHU"))->setText(QStringLiteral("DBHU1"));
    child<QPushButton>(&screen, QStringLiteral("btnSearch"))->click();
    EXPECT_EQ(Column(*screen.Results(), "TRANID"), (QStringList{"97501"}));
    EXPECT_EQ(screen.lblTotalUnits()->text(), QStringLiteral("---"));
}

TEST_F(DespatchEnquiries, DespatchedStockCriteriaAndTheClientBound)
{
    TDespatchedStockFilter f;
    // Starting a day earlier brings in row 97504, which the screen test leaves out.
    f.StartDate = QDate::currentDate().addDays(-1);
    f.EndDate = QDate::currentDate();
    f.UserClientIDs = QStringList{"97501", "97502"};
    TPgQuery query(&dm->dbMain(), nullptr);
    // Builds the statement and its parameters from a filter, runs them and returns the ids sorted,
    // so the checks do not depend on row order.
    auto run = [&](const TDespatchedStockFilter &filter) {
        const TEnquiryStatement s = TCDespatchEnquiries::BuildDespatched(filter);
        RunSQL(query, s.SQL, s.Params);
        QStringList ids = Column(query, "TRANID");
        ids.sort();
        return ids;
    };
    EXPECT_EQ(run(f), (QStringList{"97501", "97502", "97504"}));
    // A chosen client outside the user's clients still shows nothing of it.
    TDespatchedStockFilter foreign = f;
    // Row 97503 lies within the dates, so the empty result comes from the bound on UserClientIDs
    // and not from a lack of rows.
    foreign.ClientID = QStringLiteral("97503");
    EXPECT_TRUE(run(foreign).isEmpty());
    TDespatchedStockFilter att = f;
    // An attribute left empty must not narrow the result: the value in the first slot alone picks
    // out 97502.
    att.ItemAtt[1] = QString();
    att.ItemAtt[0] = QStringLiteral("dby");
    EXPECT_EQ(run(att), (QStringList{"97502"}));
    TDespatchedStockFilter quoted = f;
    // Pasted into the statement text, the quote would end the literal and '1'='1' would match each
    // row. No rows means the whole string was compared as one HU number.
    quoted.HUNo = QStringLiteral("DBHU1' or '1'='1");
    EXPECT_TRUE(run(quoted).isEmpty());
    TDespatchedStockFilter sorted = f;
    sorted.OrderBy = QStringLiteral("UNITQTY DESC");
    const TEnquiryStatement s = TCDespatchEnquiries::BuildDespatched(sorted);
    RunSQL(query, s.SQL, s.Params);
    // Not sorted here, as the order is what is tested. By number it is 1200, 34, 7; compared as
    // text it would be 7, 34, 1200.
    EXPECT_EQ(Column(query, "UNITQTY"), (QStringList{"1200", "34", "7"}));
}

TEST_F(DespatchEnquiries, SubstitutionsFilterByBinAndHUWithTheArchivedRoute)
{
    ScopedScriptedMessages messages;
    TfrmSubstitutions screen;
    ASSERT_TRUE(screen.Opened());
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Substitution enquiries"));
    struct Case
    {
        const char *edit;
        const char *text;
        QStringList ids;
    };
    // Each case fills one box. Rows 97501 and 97503 leave DBBIN1 and 97502 arrives there, so a
    // mix-up of source and target would give other ids.
    const Case cases[] = {
        {"edtFromBin", "DBBIN1", {"97501", "97503"}},
        {"edtToBin", "DBBIN1", {"97502"}},
        {"edtFromHU", "DBHU2", {"97502"}},
        {"edtToHU", "DBHU1", {"97503"}},
    };
    for (const Case &c : cases) {
        // Clears the last case's criterion, which would otherwise be combined with the next one.
        // The name prefix matters because findChildren also reaches line edits nested inside other
        // widgets, such as the editor within a date edit.
        for (QLineEdit *e : screen.findChildren<QLineEdit *>())
            if (e->objectName().startsWith(QStringLiteral("edt")))
                e->clear();
        child<QLineEdit>(&screen, QLatin1String(c.edit))->setText(QLatin1String(c.text));
        messages->answer(mrYes);
        screen.btnSearchClick();
        QStringList ids = Column(*screen.Results(), "TRANID");
        ids.sort();
        EXPECT_EQ(ids, c.ids) << c.edit;
    }
    for (QLineEdit *e : screen.findChildren<QLineEdit *>())
        if (e->objectName().startsWith(QStringLiteral("edt")))
            e->clear();
    // DBHU1 is the source of row 97501, the one substitution with a routeid.
    child<QLineEdit>(&screen, QStringLiteral("edtFromHU"))->setText(QStringLiteral("DBHU1"));
    messages->answer(mrYes);
    screen.btnSearchClick();
    TPgQuery &rows = *screen.Results();
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.FieldByName("ROUTENO").AsString(), QStringLiteral("4711"));
    EXPECT_EQ(rows.FieldByName("ROUTEDESC").AsString(), QStringLiteral("DB route"));
    // User 97503 created the route and user 97502 made the substitution, so each name has to be
    // looked up through its own column.
    EXPECT_EQ(rows.FieldByName("ROUTECREATEUSER").AsString(), QStringLiteral("Abe Second"));
    EXPECT_EQ(rows.FieldByName("TRANUSERNAME").AsString(), QStringLiteral("abigail Picker"));
    EXPECT_EQ(rows.FieldByName("FROMBINNO").AsString(), QStringLiteral("DBBIN1"));
    EXPECT_EQ(rows.FieldByName("TOBINNO").AsString(), QStringLiteral("DBBIN2"));
    EXPECT_FALSE(rows.FieldByName("ROUTETYPEDESC").AsString().isEmpty());
    screen.lblTotalUnitsClick();
    EXPECT_EQ(screen.lblTotalUnits()->text(), QStringLiteral("3"));
}

} // namespace
