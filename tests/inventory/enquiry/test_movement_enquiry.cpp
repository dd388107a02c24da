/*
 * Checks the movement enquiry from its date ranges through criteria and sort order to the screen.
 * SetUp adds six movements to the base fixture's data, Range turns the name of a range into a
 * filter that ends today, and Ids runs a filter and returns the TRANID of each row, so a test
 * compares plain lists of ids. A movement from the area of two zones comes back as two rows, and
 * that doubling runs through the expected lists, counts and totals. Three movements are dated on
 * the day the test runs, so expectations for "Today only" depend on the current date.
 */
#include <gtest/gtest.h>

#include "core/widgets/uJHComboBox.h"
#include "enquiryfixture.h"
#include "inventory/enquiry/uMovementEnquiry.h"
#include "inventory/enquiry/ufrmMovements.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testhelpers.h"
#include "testday.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// The ISO form (yyyy-MM-dd) can be joined with a time into a timestamp literal. It uses the same
// local clock as Range, so the rows and the filter agree on which day is today.
std::string Today()
{
    return QDate::currentDate().toString(Qt::ISODate).toStdString();
}

// Movements of the fixture's items: 96801 at the last moment of today, 96802 the day
// before the earliest range, 96803 on its first moment, 96804 from the area of two
// zones, 96805 of another client's item, 96806 of a trip type.
class MovementEnquiry : public EnquiryFixture
{
protected:
    // The base SetUp runs first because the movements use its items, areas and bins. Today is read
    // once, so the three rows that use it share one day.
    void SetUp() override
    {
        EnquiryFixture::SetUp();
        const std::string today = Today();
        testdb::exec(
            "insert into movements (tranid, trandate, tranuid, trantypeid, tranqty, itemid, frombuildingid, "
            "fromareaid, frombinid, fromhuno, tobuildingid, toareaid, tobinid, tohuno) values "
            "(96801, '" + today + " 23:59:59', 96701, 110, 3, 96701, 96701, 96702, 96702, 'IVHU2', 96701, 96702, "
            "96702, 'IVHU2'), "
            "(96802, '2008-05-31 12:00', 96702, 110, 100, 96701, null, null, null, null, null, null, null, null), "
            "(96803, '2008-06-01 00:00', 96702, 104, 7, 96701, null, null, null, null, 96701, 96702, 96702, null), "
            "(96804, '" + today + " 10:00', 96702, 110, 11, 96702, 96701, 96701, 96701, 'IVHU1', 96701, 96702, "
            "96702, 'IVHU1'), "
            "(96805, '" + today + " 10:00', 96702, 110, 500, 96704, null, null, null, null, null, null, null, null), "
            "(96806, '2010-01-01 08:00', 96702, 250, 2, 96703, null, null, null, null, null, null, null, null) "
            "on conflict do nothing");
    }

    // The id range has to cover all the ids that SetUp inserts; a movement added there with an id
    // outside it would stay in the database for later tests.
    void TearDown() override
    {
        EnquiryFixture::TearDown();
        testdb::exec("delete from movements where tranid between 96801 and 96806");
    }

    // The end is the current day and the start is worked out from it, so both ends move together.
    TMovementFilter Range(const QString &range)
    {
        TMovementFilter f;
        f.EndDate = QDate::currentDate();
        f.StartDate = MovementRangeStart(range, f.EndDate);
        return f;
    }

    // The ids found, in result order.
    QStringList Ids(const TMovementFilter &filter, const QStringList &sort = {QStringLiteral("TRANID")})
    {
        // One entry is added per result row, not per movement, so a movement that comes back twice
        // is listed twice. The default sort by TRANID gives the expected lists a fixed order.
        TPgQuery query(&dm->dbMain(), nullptr);
        TCMovementEnquiry(*gCore, query).Run(filter, sort);
        QStringList ids;
        for (; !query.Eof(); query.Next())
            ids.append(query.FieldByName("TRANID").AsString());
        return ids;
    }
};

TEST_F(MovementEnquiry, RangesAreWholeDaysFromTheFirstOfJune2008)
{
    // A fixed day keeps these checks independent of the clock. The end day counts as one of the
    // days: 7 days back from 31 March start on the 25th (31 - 6), and 30 days on the 2nd (31 -
    // 29).
    const QDate today(2024, 3, 31);
    EXPECT_EQ(MovementRangeStart(QStringLiteral("Today only"), today), today);
    EXPECT_EQ(MovementRangeStart(QStringLiteral("Last 2 days"), today), QDate(2024, 3, 30));
    EXPECT_EQ(MovementRangeStart(QStringLiteral("Last 7 days"), today), QDate(2024, 3, 25));
    EXPECT_EQ(MovementRangeStart(QStringLiteral("Last 30 days"), today), QDate(2024, 3, 2));
    EXPECT_EQ(MovementRangeStart(QStringLiteral("[all]"), today), QDate(2008, 6, 1));

    // Today's last moment counts; the area of two zones gives two rows; another client's
    // item never shows; a trip type's movement shows under "[all]".
    EXPECT_EQ(Ids(Range(QStringLiteral("Today only"))), (QStringList{"96801", "96804", "96804"}));
    // 96802, at noon on 31 May 2008, falls just before the range, while 96803, at midnight on 1
    // June, is its first moment.
    EXPECT_EQ(Ids(Range(QStringLiteral("[all]"))), (QStringList{"96801", "96803", "96804", "96804", "96806"}));
}

// Each case sets one criterion on the widest range, so the date limits hide none of the rows it
// should find. A customer of another client gives an empty list, not an error.
TEST_F(MovementEnquiry, CriteriaNarrowTheMovements)
{
    struct Case {
        const char *what;
        std::function<void(TMovementFilter &)> set;
        QStringList ids;
    };
    const Case cases[] = {
        {"user number trimmed", [](TMovementFilter &f) { f.UserNo = " IV01 "; }, {"96801"}},
        {"type", [](TMovementFilter &f) { f.TranTypeID = "104"; }, {"96803"}},
        {"client", [](TMovementFilter &f) { f.ClientID = "96702"; }, {"96806"}},
        {"customer", [](TMovementFilter &f) { f.CustomerID = "96702"; }, {"96804", "96804"}},
        {"foreign customer", [](TMovementFilter &f) { f.CustomerID = "96704"; }, {}},
        {"from area", [](TMovementFilter &f) { f.FromAreaID = "96701"; }, {"96804", "96804"}},
        {"from bin", [](TMovementFilter &f) { f.FromBinNo = "IVBIN2"; }, {"96801"}},
        {"to building", [](TMovementFilter &f) { f.ToBuildingID = "96701"; }, {"96801", "96803", "96804", "96804"}},
        {"to HU", [](TMovementFilter &f) { f.ToHUNo = "IVHU1"; }, {"96804", "96804"}},
        {"SKU", [](TMovementFilter &f) { f.SKU = "IVSKU2"; }, {"96804", "96804"}},
        {"item attribute", [](TMovementFilter &f) { f.ItemAtt[0] = "IVX"; }, {"96801", "96803", "96806"}},
    };
    for (const Case &c : cases) {
        TMovementFilter f = Range(QStringLiteral("[all]"));
        c.set(f);
        // An EXPECT, so a failing case does not stop the others; the name of the case is printed
        // with it.
        EXPECT_EQ(Ids(f), c.ids) << c.what;
    }
}

TEST_F(MovementEnquiry, OnlyTheResultsOwnFieldsReachTheOrder)
{
    // The quantities are 11 for both rows of 96804, then 7, 3 and 2, which gives the descending
    // order expected below. TRANID only settles ties.
    const TMovementFilter f = Range(QStringLiteral("[all]"));
    EXPECT_EQ(Ids(f, {QStringLiteral("TRANQTY DESC"), QStringLiteral("TRANID")}),
              (QStringList{"96804", "96804", "96803", "96801", "96806"}));
    // A column name in ORDER BY cannot be bound as a parameter, so each entry is matched against
    // the result's fields. The first entry is no field and is left out whole; the second is
    // accepted in lower case and written in upper case.
    const TMovementStatement s =
        TCMovementEnquiry::Build(f, {QStringLiteral("TRANID; drop table movements"), QStringLiteral("fromzonename desc")});
    EXPECT_TRUE(s.SQL.endsWith(QLatin1String(" order by FROMZONENAME DESC"))) << s.SQL.toStdString();
    EXPECT_FALSE(s.SQL.contains(QLatin1String("drop")));
}

// The steps share one screen, and the range and user set in one step still apply in the next, so
// their order matters.
TEST_F(MovementEnquiry, ScreenSearchesAsksAndTotals)
{
    // Taken before the screen is built, because the start date that the screen fills in is
    // compared with it.
    const TTestDay day;
    ScopedScriptedMessages messages;
    TfrmMovements screen;
    ASSERT_TRUE(screen.Opened());
    screen.show();
    auto *range = child<TJHComboBox>(&screen, QStringLiteral("cmbDateRange"));
    EXPECT_EQ(range->currentText(), QStringLiteral("Today only"));
    EXPECT_TRUE(day.Is(child<QDateEdit>(&screen, QStringLiteral("dtpStartDate"))->date()));

    // The types a user may post, and none of the others.
    auto *types = child<TJHComboBox>(&screen, QStringLiteral("cmbTransactionTypes"));
    EXPECT_EQ(types->itemText(0), QStringLiteral("[all]"));
    // At least 1, because position 0 is "[all]"; a type that is not in the list gives -1 and fails
    // as well.
    EXPECT_GE(types->ValueList().indexOf(QStringLiteral("110")), 1);
    for (const QString &key : types->ValueList()) {
        // A key that is not a number becomes 0 and passes the check, so an entry such as "[all]"
        // needs no special case.
        const int id = key.toInt();
        EXPECT_FALSE((id >= 101 && id <= 105) || id == 109 || id >= 200) << id;
    }

    // "Today only" alone: the question, and No runs nothing.
    messages->answer(mrNo);
    screen.btnSearch()->click();
    EXPECT_EQ(messages->count(), 1);
    EXPECT_FALSE(screen.Results()->Active());

    messages->answer(mrYes);
    screen.btnSearch()->click();
    ASSERT_TRUE(screen.Results()->Active());
    // One row for 96801 and two for 96804; 96805 is also dated today but belongs to another
    // client.
    EXPECT_EQ(screen.Results()->RecordCount(), 3);
    // A search does not work out the total; the label shows dashes until TotalUnits is called.
    EXPECT_EQ(screen.lblTotalUnits()->text(), QStringLiteral("---"));
    screen.TotalUnits();
    // The sum is taken over the rows, so the movement with two zones counts twice: 3 + 11 + 11 =
    // 25.
    EXPECT_EQ(screen.lblTotalUnits()->text(), QStringLiteral("25"));

    // "[all]" from the first of June 2008, narrowed to the user.
    range->setCurrentIndex(0);
    // Change() has to follow the new index, as it is the step that stands for the user's choice;
    // the start date is checked after it.
    range->Change();
    EXPECT_EQ(child<QDateEdit>(&screen, QStringLiteral("dtpStartDate"))->date(), QDate(2008, 6, 1));
    child<QLineEdit>(&screen, QStringLiteral("edtUser"))->setText(QStringLiteral("IV01"));
    messages->answer(mrYes);
    screen.btnSearch()->click();
    // Only 96801 was made by user IV01; the other movements carry the id of another user.
    EXPECT_EQ(screen.Results()->RecordCount(), 1);

    // An empty result totals 0.
    child<QLineEdit>(&screen, QStringLiteral("edtUser"))->setText(QStringLiteral("NOONE"));
    messages->answer(mrYes);
    screen.btnSearch()->click();
    EXPECT_EQ(screen.Results()->RecordCount(), 0);
    // A sum over no rows is NULL in SQL, so an empty result is a case of its own: the label must
    // show 0, not a blank or the dashes.
    screen.TotalUnits();
    EXPECT_EQ(screen.lblTotalUnits()->text(), QStringLiteral("0"));
}

// The extra building and area are inserted before the screen is created, so that the lists it
// loads can include them.
TEST_F(MovementEnquiry, AreaAndCustomerListsFollowTheirBuildingAndClient)
{
    // A second building with an area of its own, which only "[all]" buildings list.
    testdb::exec("insert into buildings (buildingid, buildingno, buildingdesc) values (96709, 'IVB9', 'Other') "
                 "on conflict do nothing;"
                 "insert into areas (areaid, areano, areadesc, buildingid) values (96709, 'IVA9', 'Other', 96709) "
                 "on conflict do nothing");
    // Set up before the first ASSERT, because a failed ASSERT returns from the test at once and
    // the rows must still go. The area is deleted before the building it refers to. The screen is
    // declared later, so it is destroyed before this runs.
    const auto cleanUp = qScopeGuard(
        [] { testdb::exec("delete from areas where areaid = 96709; delete from buildings where buildingid = 96709"); });
    TfrmMovements screen;
    ASSERT_TRUE(screen.Opened());
    auto *fromBuilding = child<TJHComboBox>(&screen, QStringLiteral("cmbFromBuilding"));
    auto *fromArea = child<TJHComboBox>(&screen, QStringLiteral("cmbFromArea"));
    auto *toArea = child<TJHComboBox>(&screen, QStringLiteral("cmbToArea"));
    // Remembered before the "from" building changes, to show afterwards that the "to" list was not
    // refilled.
    const int toAreas = toArea->count();
    const int building = int(fromBuilding->ValueList().indexOf(QStringLiteral("96701")));
    // indexOf gives -1 for a missing id; going on with that would select no building and make the
    // later checks meaningless.
    ASSERT_GE(building, 0);
    fromBuilding->setCurrentIndex(building);
    fromBuilding->Change();
    EXPECT_EQ(fromArea->itemText(0), QStringLiteral("[all]"));
    // "[all]" and the building's two areas, 96701 and 96702; another area added to this building
    // in the fixture would change the count.
    EXPECT_EQ(fromArea->count(), 3);
    EXPECT_GE(fromArea->ValueList().indexOf(QStringLiteral("96701")), 1);
    EXPECT_GE(fromArea->ValueList().indexOf(QStringLiteral("96702")), 1);
    EXPECT_EQ(fromArea->ValueList().indexOf(QStringLiteral("96709")), -1);
    // The other building's list keeps its own areas.
    EXPECT_EQ(toArea->count(), toAreas);
    // Still listed here, since no building was chosen on the "to" side.
    EXPECT_GE(toArea->ValueList().indexOf(QStringLiteral("96709")), 1);

    auto *client = child<TJHComboBox>(&screen, QStringLiteral("cmbClient"));
    auto *customer = child<TJHComboBox>(&screen, QStringLiteral("cmbCustomer"));
    const int one = int(client->ValueList().indexOf(QStringLiteral("96701")));
    ASSERT_GE(one, 0);
    client->setCurrentIndex(one);
    client->Change();
    EXPECT_GE(customer->ValueList().indexOf(QStringLiteral("96701")), 1);
    EXPECT_GE(customer->ValueList().indexOf(QStringLiteral("96702")), 1);
    // -1 means absent: customer 96703 is not one of client 96701's, so choosing that client must
    // take it off the list.
    EXPECT_EQ(customer->ValueList().indexOf(QStringLiteral("96703")), -1);
}

} // namespace
