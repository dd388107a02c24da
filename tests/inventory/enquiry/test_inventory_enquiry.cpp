/*
 * Checks the inventory enquiry at three depths: the SQL text that the static Build returns, the
 * quantities that Run brings back from a PostgreSQL database, and the screen on top. A test picks
 * its groupings with Only, starts from the filter of UserClients, narrows it and compares rows or
 * statement with the fixture's known quantities. The enquiry object is given the session in gCore,
 * while Build sees the filter alone, so a test that must step outside the session's clients calls
 * Build and RunSQL itself. The screen tests queue the answer to a question before the click that
 * raises it.
 */
#include <gtest/gtest.h>

#include "core/db/uDatabasePG.h"
#include "core/widgets/uJHComboBox.h"
#include "enquiryfixture.h"
#include "inventory/enquiry/uInventoryEnquiry.h"
#include "inventory/enquiry/ufrmInventoryEnquiries.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The braces clear all flags first, so a grouping that is not named stays off; the enumerator
// itself is the index into the flags. Only({}) means no grouping, which gives a single total row.
TInventoryGroups Only(std::initializer_list<TInventoryGroup> on)
{
    TInventoryGroups groups{};
    for (TInventoryGroup g : on)
        groups[size_t(g)] = true;
    return groups;
}

// The starting filter: the two clients of the fixture's user, with the other criteria left at
// their defaults.
TInventoryFilter UserClients()
{
    TInventoryFilter f;
    f.UserClientIDs = {QStringLiteral("96701"), QStringLiteral("96702")};
    return f;
}

class InventoryEnquiry : public EnquiryFixture
{
protected:
    // The rows of the statement as "text|qty", the first column and the quantity.
    QStringList Rows(const TInventoryFilter &filter, const TInventoryGroups &groups, const char *textField = nullptr)
    {
        // Each call has its own query, so nothing of an earlier statement carries over. The loop
        // below starts reading without First, which relies on Run leaving the query on its first
        // row.
        TPgQuery query(&dm->dbMain(), nullptr);
        TCInventoryEnquiry(*gCore, query).Run(filter, groups);
        QStringList rows;
        // Without a text field a row is the quantity alone, such as "75"; with STATUSDESC it reads
        // "ZZ First|50".
        for (; !query.Eof(); query.Next())
            rows.append((textField ? query.FieldByName(textField).AsString() + u'|' : QString())
                        + query.FieldByName("UNITQTY").AsString());
        return rows;
    }
};

// The figures fit together: 50 units in one status, 20 in another and 5 on a status the catalogue
// lacks. Ungrouped they make 75; joined to the status table they make 70.
TEST_F(InventoryEnquiry, TotalsKeepToTheUsersClientsAndTheStatusCatalogue)
{
    // No grouping: one row, the user's lines only (an unknown status still counts).
    EXPECT_EQ(Rows(UserClients(), Only({})), QStringList{"75"});
    // The status grouping comes in sort-index order and drops the unknown status.
    EXPECT_EQ(Rows(UserClients(), Only({igStatus}), "STATUSDESC"), (QStringList{"ZZ First|50", "AA Second|20"}));
    // A sub-group filter joins the status table without the grouping.
    TInventoryFilter sub = UserClients();
    sub.StatusSubGroup = QStringLiteral("IVSG");
    EXPECT_EQ(Rows(sub, Only({})), QStringList{"70"});
    // Another client's customer never shows, whatever the grouping.
    const QStringList byClient = Rows(UserClients(), Only({igClient}), "CLIENTDESC");
    // 35 and 40 add up to the same 75, so grouping by client neither loses nor repeats a line.
    EXPECT_EQ(byClient, (QStringList{"IV client one|35", "IV client two|40"}));
    // The session's list bounds the run whatever the caller passes in.
    TInventoryFilter wide = UserClients();
    wide.UserClientIDs.append(QStringLiteral("96703"));
    EXPECT_EQ(Rows(wide, Only({})), QStringList{"75"});
}

// A case sets one field on a new copy of the base filter, so a wrong total points to that one
// criterion.
TEST_F(InventoryEnquiry, FiltersNarrowTheLines)
{
    struct Case {
        const char *what;
        std::function<void(TInventoryFilter &)> set;
        // The ungrouped total as text, so a line of unknown status still counts: style IVS1 gives
        // 55 here, but 50 on the screen, where status is grouped.
        const char *total;
    };
    // The last case closes the quote and adds a condition that is true for all lines. Pasted into
    // the SQL it would match; bound as a value it is only compared as a style number.
    const Case cases[] = {
        {"client", [](TInventoryFilter &f) { f.ClientID = "96702"; }, "40"},
        {"customer", [](TInventoryFilter &f) { f.CustomerID = "96701"; }, "15"},
        {"item attribute trimmed", [](TInventoryFilter &f) { f.ItemAtt[0] = " IVY "; }, "20"},
        {"department", [](TInventoryFilter &f) { f.DepartmentNo = "IVD"; }, "75"},
        {"style", [](TInventoryFilter &f) { f.StyleNo = "IVS1"; }, "55"},
        {"colour", [](TInventoryFilter &f) { f.Colour = "Blue"; }, "20"},
        {"SKU", [](TInventoryFilter &f) { f.SKU = "IVSKU1"; }, "55"},
        {"building", [](TInventoryFilter &f) { f.BuildingID = "96701"; }, "75"},
        {"area", [](TInventoryFilter &f) { f.AreaID = "96702"; }, "45"},
        {"bin", [](TInventoryFilter &f) { f.BinNo = "IVBIN1"; }, "30"},
        {"HU", [](TInventoryFilter &f) { f.HUNo = "IVHU2"; }, "45"},
        {"note", [](TInventoryFilter &f) { f.Note1 = "IVN"; }, "30"},
        {"status", [](TInventoryFilter &f) { f.StatusID = "96002"; }, "20"},
        {"quote in a text", [](TInventoryFilter &f) { f.StyleNo = "x' or '1'='1"; }, ""},
    };
    for (const Case &c : cases) {
        TInventoryFilter f = UserClients();
        c.set(f);
        const QStringList rows = Rows(f, Only({}));
        // A sum without GROUP BY returns one row even when no line matches, so one row is right
        // for each case. This is an ASSERT because rows[0] is read next; a failure also skips the
        // remaining cases.
        ASSERT_EQ(rows.size(), 1) << c.what;
        EXPECT_EQ(rows[0], QLatin1String(c.total)) << c.what;
    }
}

// Customer 96701 belongs to client 96701, not to the listed 96702. With both conditions in the
// statement no line could match, and the 15 units would be lost.
TEST_F(InventoryEnquiry, AFilledCustomerReplacesTheClientBound)
{
    // Built by hand: a client list that leaves out the customer's client.
    TInventoryFilter f;
    f.UserClientIDs = {QStringLiteral("96702")};
    f.CustomerID = QStringLiteral("96701");
    const TInventoryStatement s = TCInventoryEnquiry::Build(f, Only({}));
    EXPECT_FALSE(s.SQL.contains(QLatin1String("CLIENTIDS")));
    TPgQuery query(&dm->dbMain(), nullptr);
    RunSQL(query, s.SQL, s.Params);
    EXPECT_EQ(query.FieldByName("UNITQTY").AsString(), QStringLiteral("15"));
}

// The order matters because a join condition can only refer to tables already named: areas come
// after bins, buildings after areas. A new join needs its place in the list below.
TEST_F(InventoryEnquiry, StatementJoinsEachTableOnceInItsOrder)
{
    const TInventoryGroups groups = Only({igDep, igStyle, igSKU, igClient, igBuilding, igBOE, igStatus});
    TInventoryFilter f = UserClients();
    // A bin filter beside the groupings makes one statement gather its joins from both sources,
    // and a table wanted by both must still appear once.
    f.BinNo = QStringLiteral("IVBIN1");
    const TInventoryStatement s = TCInventoryEnquiry::Build(f, groups);
    // The blanks around a name restrict the match to the whole word; without them STATUS would
    // also be found inside STATUSDESC.
    const char *const order[] = {" ITEMS ",  " CUSTOMERS ", " CLIENTS ", " PRODUCTMASTER ", " DEPARTMENTS ",
                                 " HUHEADER ", " BINS ", " AREAS ", " BUILDINGS ", " STATUS ", " DELIVERYHEADER "};
    qsizetype at = 0;
    for (const char *table : order) {
        EXPECT_EQ(s.SQL.count(QLatin1String(table)), 1) << table;
        const qsizetype here = s.SQL.indexOf(QLatin1String(table));
        // Holds the position of the table before, so each name must come strictly later. A table
        // that is absent gives -1 and fails here too.
        EXPECT_GT(here, at) << table;
        at = here;
    }
    // The inner join is what drops lines of unknown status; a left join would keep them as a group
    // without a description.
    EXPECT_TRUE(s.SQL.contains(QLatin1String(" join STATUS s")));
    EXPECT_FALSE(s.SQL.contains(QLatin1String("left join STATUS")));
    EXPECT_FALSE(s.SQL.contains(QLatin1String("ORDERLINE")));
    // Style and SKU are both grouped here, and the can-expire column must still be selected once.
    EXPECT_EQ(s.SQL.count(QLatin1String("pm.CANEXPIRE as")), 1);
    // Status is ordered by its sort index and not its description, which is how "ZZ First" comes
    // before "AA Second".
    EXPECT_TRUE(s.SQL.endsWith(QLatin1String("s.SORTINDEX, dh.BOE")));
    // The grid's fields: one can-expire column, none for the sort index.
    const QStringList fields = TCInventoryEnquiry::ResultFields(groups);
    EXPECT_EQ(fields.count(QStringLiteral("CANEXPIRE")), 1);
    EXPECT_FALSE(fields.contains(QStringLiteral("SORTINDEX")));
    EXPECT_EQ(TCInventoryEnquiry::ResultFields(Only({igHU})),
              (QStringList{"HUNO", "HUEXPIRYDATE", "UNITQTY"}));
    // Without a filter or grouping of theirs no table but the client path is joined.
    const TInventoryStatement bare = TCInventoryEnquiry::Build(UserClients(), Only({}));
    // The whole text is compared, so even a changed blank fails. The joins are left joins, yet the
    // condition on cu.CLIENTID drops a line without item or customer, because a NULL matches no
    // listed id.
    EXPECT_EQ(bare.SQL, QStringLiteral("select sum(hl.UNITQTY) as UNITQTY from HULINE hl"
                                       " left join ITEMS i on i.ITEMID = hl.ITEMID"
                                       " left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID"
                                       " where cu.CLIENTID = any(:CLIENTIDS::int[])"));
}

// The exception comes out of Build, so the value is refused before there is a statement to send.
TEST_F(InventoryEnquiry, ANonNumericAttributeValueIsRefused)
{
    TInventoryFilter f = UserClients();
    f.ItemAttValue[1] = QStringLiteral("1; drop table huline");
    EXPECT_THROW(TCInventoryEnquiry::Build(f, Only({})), Exception);
}

// With only a handful of rows the planner tends to read a whole table whatever its indexes, so
// index use can only be judged on bulk data.
TEST_F(InventoryEnquiry, OpeningQueryReachesLinesThroughTheClientAndItemIndexes)
{
    // A site where the user's clients hold a small share: another client with 400
    // customers, 4,000 items and 40,000 lines on 400 units.
    testdb::exec(
        "insert into clients (clientid, clientno, clientname, clientdesc) values (96709, 'IVC9', 'IV Nine', 'IV big') "
        "on conflict do nothing;"
        "insert into customers (customerid, clientid, customerno, customerdesc) "
        "select 9670000 + g, 96709, 'IVB' || g, 'IV bulk' from generate_series(1, 4000) g;"
        "insert into items (itemid, productid, customerid, itematt1) "
        "select 9670000 + g, 96701, 9670000 + g, 'B' || g from generate_series(1, 4000) g;"
        "insert into huheader (huid, huno, hutypeid) select 9670000 + u, 'IVHU9-' || u, 1 from generate_series(1, 400) u;"
        "insert into huline (hulineid, huid, itemid, unitqty, statusid) "
        "select 9670000 + g, 9670000 + (g % 400) + 1, 9670000 + (g % 4000) + 1, 1, 96001 from generate_series(1, 40000) g;"
        "analyze huline; analyze items; analyze customers");
    // The tables were analysed just before this, since the planner works from stored statistics
    // and could otherwise still plan for the small fixture.
    const TInventoryStatement s = TCInventoryEnquiry::Build(UserClients(), Only({igStatus}));
    TPgQuery query(&dm->dbMain(), nullptr);
    // A plain explain plans the statement without running it and returns the plan as text, one
    // plan line per row.
    RunSQL(query, QStringLiteral("explain ") + s.SQL, s.Params);
    QString plan;
    for (; !query.Eof(); query.Next())
        plan += query.Fields(0).AsString() + u'\n';
    query.Close();
    // The plan is already held in a string, so the bulk rows can go before the checks. Their ids
    // start at 9670001, hence the bound; lines go first, then the units, items, customers and
    // client they refer to.
    testdb::exec("delete from huline where huid > 9670000; delete from huheader where huid > 9670000;"
                 "delete from items where itemid > 9670000; delete from customers where customerid > 9670000;"
                 "delete from clients where clientid = 96709");
    EXPECT_TRUE(plan.contains(QLatin1String("ix_customers_2"), Qt::CaseInsensitive)) << plan.toStdString();
    EXPECT_TRUE(plan.contains(QLatin1String("ix_items_5"), Qt::CaseInsensitive)) << plan.toStdString();
    // Either index that leads with ITEMID serves (the allocation's item-and-status index too).
    EXPECT_TRUE(plan.contains(QLatin1String("ix_huline_3"), Qt::CaseInsensitive)
                || plan.contains(QLatin1String("ix_huline_alloc"), Qt::CaseInsensitive))
        << plan.toStdString();
    // A parallel scan is caught as well, because its plan line contains the same words.
    EXPECT_FALSE(plan.contains(QLatin1String("Seq Scan on huline"), Qt::CaseInsensitive)) << plan.toStdString();
}

// One screen is searched three times, and each step builds on the criteria and toggles left by the
// one before, so the order of the steps matters.
TEST_F(InventoryEnquiry, ScreenShowsTheToggledColumnsAndTheGrandTotal)
{
    ScopedScriptedMessages messages;
    TfrmInventoryEnquiries screen;
    ASSERT_TRUE(screen.Opened());
    screen.show();
    EXPECT_TRUE(screen.GroupButton(igStatus)->isChecked());
    auto *client = child<TJHComboBox>(&screen, QStringLiteral("cmbClient"));
    EXPECT_EQ(client->currentText(), QStringLiteral("[all]"));
    // The status list follows the sub-group: only "[all]" while that is at "[all]".
    auto *subGroup = child<TJHComboBox>(&screen, QStringLiteral("cmbStatusSubGroup"));
    auto *status = child<TJHComboBox>(&screen, QStringLiteral("cmbStatus"));
    EXPECT_EQ(status->count(), 1);
    // Picking an entry takes two calls here: the index is set, then Change() is called as it would
    // follow a user's choice.
    subGroup->setCurrentIndex(subGroup->findText(QStringLiteral("IVSG")));
    subGroup->Change();
    EXPECT_EQ(status->itemText(1), QStringLiteral("ZZ First"));
    subGroup->setCurrentIndex(0);
    subGroup->Change();

    // Few criteria: the long-search question; Yes runs.
    messages->answer(mrYes);
    screen.btnShow()->click();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtConfirmation);
    // A reference to the screen's own query, so after each later search it shows the new result.
    TPgQuery &rows = *screen.Results();
    ASSERT_TRUE(rows.Active());
    EXPECT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.FieldByName("STATUSDESC").AsString(), QStringLiteral("ZZ First"));
    EXPECT_TRUE(screen.lblMessage()->text().startsWith(QLatin1String("Done (")));
    EXPECT_TRUE(screen.btnShow()->isEnabled());
    EXPECT_TRUE(screen.grdResults()->FindColumn(QStringLiteral("STATUSDESC"))->Visible());
    EXPECT_FALSE(screen.grdResults()->FindColumn(QStringLiteral("CANEXPIRE"))->Visible());

    // Enter in a text box runs it too; with two criteria nothing is asked.
    screen.GroupButton(igSKU)->setChecked(true);
    screen.GroupButton(igStyle)->setChecked(true);
    child<QLineEdit>(&screen, QStringLiteral("edtStyle"))->setText(QStringLiteral("IVS1"));
    child<QLineEdit>(&screen, QStringLiteral("edtSKU"))->setText(QStringLiteral("IVSKU1"));
    messages->clear();
    // Raises the signal directly, so the test needs neither keyboard focus nor a key event.
    QMetaObject::invokeMethod(child<QLineEdit>(&screen, QStringLiteral("edtSKU")), "returnPressed");
    EXPECT_EQ(messages->count(), 0);
    EXPECT_TRUE(screen.grdResults()->FindColumn(QStringLiteral("CANEXPIRE"))->Visible());
    EXPECT_TRUE(screen.grdResults()->FindColumn(QStringLiteral("SKUNO"))->Visible());
    EXPECT_EQ(rows.RecordCount(), 1);
    rows.First();
    // The style has 55 units, but grouping by status leaves out the 5 of unknown status. The rest
    // share one status, style and SKU, hence the single row.
    EXPECT_EQ(rows.FieldByName("UNITQTY").AsString(), QStringLiteral("50"));

    // Removing both texts takes the search back to few criteria, so an answer is queued again
    // before the click.
    child<QLineEdit>(&screen, QStringLiteral("edtStyle"))->clear();
    child<QLineEdit>(&screen, QStringLiteral("edtSKU"))->clear();
    screen.GroupButton(igSKU)->setChecked(false);
    screen.GroupButton(igStyle)->setChecked(false);
    messages->answer(mrYes);
    screen.btnShow()->click();
    // Starts the total from the last row: it must still include the rows before it, 50 + 20 = 70,
    // and leave the cursor at the end.
    rows.Last();
    screen.GrandTotal();
    EXPECT_EQ(screen.lblTotal()->text(), QStringLiteral("70"));
    EXPECT_TRUE(rows.Eof() || rows.RecNo() == rows.RecordCount());
}

// A new screen has too few criteria to search unasked. After No the query must still be closed,
// which shows that no search was opened.
TEST_F(InventoryEnquiry, DecliningTheLongSearchRunsNothing)
{
    ScopedScriptedMessages messages;
    TfrmInventoryEnquiries screen;
    messages->answer(mrNo);
    screen.btnShow()->click();
    EXPECT_EQ(messages->count(), 1);
    EXPECT_FALSE(screen.Results()->Active());
}

} // namespace
