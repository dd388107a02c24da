/*
 * Tests the service that gives units their next route, and the dialog that runs it. HUMove creates
 * three units, calls TCHUMove through run(), which commits when the work did not throw, and then
 * reads huroute back. HUMoveScreen puts the same units through TfrmHUMove, shown modally by
 * callMove while a callback plays the user. The rule behind most cases is all or nothing: one unit
 * that cannot be routed leaves the whole batch without routes. A deleted unit in a move to an area
 * is the exception, as it is passed over.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/widgets/uJHComboBox.h"
#include "inventory/movements/uHUMove.h"
#include "inventory/pickunits/ufrmEditPickUnit.h"
#include "inventory/movements/ufrmHUMove.h"
#include "pickunitfixture.h"
#include "platform/db/pgquery.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace {

using stockfixture::num;
using stockfixture::scalarInt;

// Three storage HUs H1..H3 of one item in a bulk bin, and a pick unit HMPU1 of that item
// in the fixture's pick-face area.
class HUMove : public PickUnitFixture
{
protected:
    void SetUp() override
    {
        PickUnitFixture::SetUp();
        // Ids of this file's units start above 1000, so 77 is never one of them.
        testdb::exec("select setval('gen_huid', greatest(1000, (select last_value from gen_huid)))");
        // One test asks for unit 77 as an unknown id, so a leftover row with that number would
        // spoil it.
        ASSERT_EQ(scalarInt("select count(*) from huheader where huid = 77"), 0);
        // Made without "areatypeid = 30", the setting a later test uses for a pick-face area, so
        // this area must not be offered for replenishment.
        bulkArea = area(buildingId, "", "HMBULK");
        bulkBin = bin(bulkArea);
        itemA = item("HMSTYLE");
        pu = pickUnit("HMPU1", itemA);
        for (const char *no : {"H1", "H2", "H3"}) {
            // Type 1 and status 1053 are what replenishment accepts; the refusal cases change them
            // to 4 and 1054. A single line of one item also meets the rule on contents.
            const int id = hu(HUSpec{bulkBin, 1, 0, {}, std::nullopt, 0, 1053, no});
            line(id, itemA, 5);
            units.append(id);
        }
    }

    // "type/target/area/bin" of each route of the HU, or "-" for none.
    std::string routeOf(int huId)
    {
        // Joining text with a null gives null in SQL, so each column that may be null is turned
        // into an empty string. A move to area 12 reads "210//12/", while a replenishment fills
        // all four places.
        const std::string r = testdb::scalar(
            "select string_agg(routetypeid || '/' || coalesce(targethuid::text, '') || '/' || coalesce(areaid::text, '') "
            "|| '/' || coalesce(binid::text, ''), ';') from huroute where huid = " + num(huId));
        return r.empty() ? "-" : r;
    }
    // Counts over the three units of the batch; 0 after a failure shows that nothing written for
    // an earlier unit was kept.
    int routesOfBatch()
    {
        return scalarInt("select count(*) from huroute where huid in (" + num(units[0]) + "," + num(units[1]) + ","
                         + num(units[2]) + ")");
    }
    // Gives the last unit of the batch a route beforehand, so that the refusal comes from a unit
    // that stands behind two good ones.
    void routeThird()
    {
        testdb::exec("insert into huroute (routeid, routetypeid, huid, buildingid, areaid, createuid) values "
                     "(nextval('gen_routeid'), 210, " + num(units[2]) + ", " + num(buildingId) + ", "
                     + num(bulkArea) + ", 7)");
        // The route's id came from the sequence inside the insert, so it is looked up again as the
        // highest one of this unit.
        testdb::exec("update huheader set routeid = (select max(routeid) from huroute where huid = " + num(units[2])
                     + ") where huid = " + num(units[2]));
    }

    // The service in a transaction of its own, as the dialog runs it; gives its failure.
    QString run(const std::function<void(TCHUMove &)> &work)
    {
        // A failure inside work jumps past Commit and comes back as its text; an empty string
        // means the commit was reached.
        return failureOf([&] {
            TQueryTransaction transaction = StartQueryTransaction(*query, false);
            TCHUMove move(*core, *query);
            work(move);
            transaction.Commit();
        });
    }

    // The order in units matters: units[0] is H1 and units[2] is H3, and tests expect messages
    // that name them.
    int bulkArea = 0, bulkBin = 0, itemA = 0, pu = 0;
    QList<int> units;
};

TEST_F(HUMove, ReplenishmentRoutesEachHUToThePickUnitOfTheArea)
{
    EXPECT_EQ(run([&](TCHUMove &m) { m.Replenish(units, areaId); }), QString());
    for (int id : units) {
        // Type 202 carries the pick unit as its target together with that pick unit's area and
        // bin.
        EXPECT_EQ(routeOf(id), "202/" + num(pu) + "/" + num(areaId) + "/" + num(binId)) << huNo(id);
        // The header must point at the very route that was written, since a route row alone does
        // not link the unit to it.
        EXPECT_EQ(linkedRoute(id), scalarInt("select routeid from huroute where huid = " + num(id)));
    }
}

TEST_F(HUMove, MoveToAreaRoutesToTheAreaAndPassesOverADeletedHU)
{
    // Lines go before the header they belong to.
    testdb::exec("delete from huline where huid = " + num(units[1]));
    testdb::exec("delete from huheader where huid = " + num(units[1]));
    const int target = area(buildingId, "", "HMTARGET");
    EXPECT_EQ(run([&](TCHUMove &m) { m.MoveToArea(units, target); }), QString());
    // Type 210 names the area and leaves target and bin empty.
    EXPECT_EQ(routeOf(units[0]), "210//" + num(target) + "/");
    EXPECT_EQ(routeOf(units[2]), "210//" + num(target) + "/");
    EXPECT_EQ(scalarInt("select count(*) from huroute where huid = " + num(units[1])), 0);

    // The replenishment stops at the missing HU instead.
    testdb::exec("delete from huroute where huid in (" + num(units[0]) + "," + num(units[2]) + ")");
    // The links are cleared along with the routes, so that H1 and H3 enter the next run as units
    // without a destination.
    testdb::exec("update huheader set routeid = null where huid in (" + num(units[0]) + "," + num(units[2]) + ")");
    // H1 stands before the missing unit in the list, so the count of 0 below also shows that H1
    // got no route that lasted.
    EXPECT_EQ(run([&](TCHUMove &m) { m.Replenish(units, areaId); }),
              QStringLiteral("HU ID ") + QString::number(units[1]) + QStringLiteral(" not found"));
    EXPECT_EQ(run([&](TCHUMove &m) { m.Replenish({77}, areaId); }), QStringLiteral("HU ID 77 not found"));
    EXPECT_EQ(routesOfBatch(), 0);
}

TEST_F(HUMove, ReplenishmentRefusesUnitsThatCannotFeedAPickUnit)
{
    const int other = item("HMOTHER");
    // Each case spoils one fresh unit in one way through make, and names the refusal expected for
    // it. The last two cases share a message: a second line is refused whether it holds the same
    // item or another.
    struct Case
    {
        const char *what;
        std::function<void(int huId)> make;
        QString expected;
    } cases[] = {
        {"despatch unit type", [&](int id) { testdb::exec("update huheader set hutypeid = 4 where huid = " + num(id)); },
         QStringLiteral("HU H1 is not a STORAGE type HU")},
        {"not idle", [&](int id) { testdb::exec("update huheader set statusid = 1054 where huid = " + num(id)); },
         QStringLiteral("HU H1 is not in IDLE status")},
        {"empty", [&](int id) { testdb::exec("delete from huline where huid = " + num(id)); },
         QStringLiteral("HU H1 has no contents?")},
        {"held line", [&](int id) { testdb::exec("update huline set statusid = 1063 where huid = " + num(id)); },
         QStringLiteral("HU H1 contains stock that is not in AVAILABLE status")},
        {"two lines of one item", [&](int id) { line(id, itemA, 3); },
         QStringLiteral("HU H1 has multiple items, and cannot be replenished")},
        {"two items", [&](int id) { line(id, other, 3); },
         QStringLiteral("HU H1 has multiple items, and cannot be replenished")},
    };
    for (const Case &c : cases) {
        // The first unit gives its number up first: numbers name one live unit.
        testdb::exec("update huheader set huno = 'H1x' where huid = " + num(units[0]));
        // A new unit for each round, so that the damage done by one case does not reach the next.
        const int id = hu(HUSpec{bulkBin, 1, 0, {}, std::nullopt, 0, 1053, "H1"});
        line(id, itemA, 5);
        c.make(id);
        // The sound unit H2 is listed before the spoilt one, and the next check wants it left
        // without a route.
        EXPECT_EQ(run([&](TCHUMove &m) { m.Replenish({units[1], id}, areaId); }), c.expected) << c.what;
        EXPECT_EQ(routeOf(units[1]), "-") << c.what;
        // Removes the spoilt unit, which frees the number H1 for the next round.
        testdb::exec("delete from huline where huid = " + num(id));
        testdb::exec("delete from huheader where huid = " + num(id));
    }
}

// The limit of one line belongs to replenishment. Here H1 holds 5 and 3 of the same item and is
// still routed.
TEST_F(HUMove, TwoLinesOfOneItemCanStillBeMovedToAnArea)
{
    line(units[0], itemA, 3);
    const int target = area(buildingId, "", "HMTARGET");
    EXPECT_EQ(run([&](TCHUMove &m) { m.MoveToArea({units[0]}, target); }), QString());
    EXPECT_EQ(routeOf(units[0]), "210//" + num(target) + "/");
}

TEST_F(HUMove, APickFaceAreaWithoutAPickUnitOfTheItemFailsTheBatch)
{
    // An area of the pick-face type with a bin, but with no pick unit for the item, so there is
    // nothing a replenishment could aim at.
    const int otherFace = area(buildingId, "areatypeid = 30", "HMFACE2");
    bin(otherFace);
    const QString failure = run([&](TCHUMove &m) { m.Replenish(units, otherFace); });
    // Only the opening of the message is compared. It names H1, the first unit of the batch.
    EXPECT_TRUE(failure.startsWith(
        QStringLiteral("A route could not be calculated to a target area, bin or pick unit for HU H1.")))
        << failure.toStdString();
    EXPECT_EQ(routesOfBatch(), 0);
}

// The dialog as the movement-processing screen uses it: the ids in, OK only after the
// routes were committed.
class HUMoveScreen : public HUMove
{
protected:
    void SetUp() override
    {
        // The units come from the base class; this class adds nothing but the handling of
        // messages.
        HUMove::SetUp();
        messages->setStrict(true);
    }

    // What the caller does: the ids handed over, the dialog shown modally; act plays the
    // user. Gives the dialog's result.
    int callMove(const QList<int> &ids, const std::function<void(TfrmHUMove *)> &act)
    {
        TfrmHUMove dialog;
        dialog.HUIDs = ids;
        // exec() does not return until the dialog closes, so the callback has to be lined up
        // before it. waitForAnswer then checks in with it after the dialog has ended.
        auto done = answerModalOf<TfrmHUMove>(act);
        const int result = dialog.exec();
        waitForAnswer(done);
        return result;
    }
    // Picks an entry by its id and not by its text. A failed assertion leaves this function alone,
    // so the caller's callback still goes on to its next step.
    static void Choose(TJHComboBox *box, int key)
    {
        ASSERT_TRUE(SelectComboKey(box, key)) << box->objectName().toStdString() << " has no " << key;
    }
    static void ClickOK(TfrmHUMove *d) { child<QPushButton>(d, QStringLiteral("btnOK"))->click(); }

    ScopedScriptedMessages messages;
};

TEST_F(HUMoveScreen, JobTypesEnableTheirListsAndShowTheCount)
{
    TfrmHUMove dialog;
    // 1234 ids are enough to make the thousands separator appear in the count. No such units need
    // to exist for it.
    for (int i = 0; i < 1234; ++i)
        dialog.HUIDs.append(i + 1);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Move HU"));
    EXPECT_EQ(dialog.lblHUCount()->text(), QStringLiteral("1,234"));
    EXPECT_TRUE(dialog.rbtnReplenishment()->isChecked());
    EXPECT_TRUE(dialog.cmbPickfaceAreas()->isEnabled());
    EXPECT_FALSE(dialog.cmbAreas()->isEnabled());
    // The value list holds ids as text, so areas are looked up by number and not by their caption.
    EXPECT_NE(dialog.cmbPickfaceAreas()->ValueList().indexOf(QString::number(areaId)), -1);
    EXPECT_EQ(dialog.cmbPickfaceAreas()->ValueList().indexOf(QString::number(bulkArea)), -1);
    EXPECT_NE(dialog.cmbAreas()->ValueList().indexOf(QString::number(bulkArea)), -1);
    EXPECT_EQ(dialog.cmbAreas()->findText(QStringLiteral("[all]")), -1);
    EXPECT_EQ(dialog.cmbAreas()->findText(QStringLiteral("[none]")), -1);

    dialog.rbtnMoveToArea()->setChecked(true);
    EXPECT_FALSE(dialog.cmbPickfaceAreas()->isEnabled());
    EXPECT_TRUE(dialog.cmbAreas()->isEnabled());
    // Sends the signal of a user's pick directly, which works although the list is disabled at
    // this point. The pick must switch the job type to the one the list belongs to.
    emit dialog.cmbPickfaceAreas()->activated(0);
    EXPECT_TRUE(dialog.rbtnReplenishment()->isChecked());
    emit dialog.cmbAreas()->activated(0);
    EXPECT_TRUE(dialog.rbtnMoveToArea()->isChecked());
}

// Both job types are tried with H3 already routed. They word the refusal differently, but neither
// may leave a route on H1 or H2.
TEST_F(HUMoveScreen, ABatchWhoseThirdHUHasARouteWritesNoRouteAndNamesIt)
{
    routeThird();
    const struct
    {
        bool replenish;
        QString expected;
    } cases[] = {
        {true, QStringLiteral("HU H3 already has a next destination")},
        {false, QStringLiteral("HU H3 already has a route")},
    };
    for (const auto &c : cases) {
        // The log is emptied in each round so that the count of 1 below belongs to this round.
        messages->clear();
        bool stayedOpen = false;
        const int result = callMove(units, [&](TfrmHUMove *d) {
            if (c.replenish) {
                Choose(d->cmbPickfaceAreas(), areaId);
            } else {
                d->rbtnMoveToArea()->setChecked(true);
                Choose(d->cmbAreas(), areaId);
            }
            ClickOK(d);
            // Read inside the callback, while the dialog is still running; once exec() has
            // returned it would say nothing about how OK was taken.
            stayedOpen = d->isVisible();
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), c.expected);
        EXPECT_EQ(messages->shown().first().type, TMsgDlgType::mtError);
        EXPECT_EQ(routeOf(units[0]), "-");
        EXPECT_EQ(routeOf(units[1]), "-");
        // No route is linked in the header either, so the failure undid both places where a route
        // is recorded.
        EXPECT_EQ(linkedRoute(units[0]), 0);
    }
}

// The counterpart of the refusals: Accepted comes back, no message was shown, and the routes are
// there to read.
TEST_F(HUMoveScreen, OKMeansTheRoutesWereCommitted)
{
    const int target = area(buildingId, "", "HMTARGET");
    const int result = callMove(units, [&](TfrmHUMove *d) {
        d->rbtnMoveToArea()->setChecked(true);
        Choose(d->cmbAreas(), target);
        ClickOK(d);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(messages->count(), 0);
    // Read on another connection: committed.
    for (int id : units)
        EXPECT_EQ(routeOf(id), "210//" + num(target) + "/");
}

TEST_F(HUMoveScreen, NoAreaChosenIsRefusedAndNothingIsWritten)
{
    const struct
    {
        bool replenish;
        QString expected;
    } cases[] = {
        {true, QStringLiteral("Select a destination area first for replenishment movements")},
        {false, QStringLiteral("Select a destination area first")},
    };
    for (const auto &c : cases) {
        messages->clear();
        bool stayedOpen = false;
        callMove(units, [&](TfrmHUMove *d) {
            // Replenishment is the job type the dialog starts with, so just the other one has to
            // be chosen.
            if (!c.replenish)
                d->rbtnMoveToArea()->setChecked(true);
            (c.replenish ? d->cmbPickfaceAreas() : d->cmbAreas())->setCurrentIndex(-1);
            ClickOK(d);
            stayedOpen = d->isVisible();
        });
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), c.expected);
        // A missing choice is reported as information, whereas a failure of the service is shown
        // as an error.
        EXPECT_EQ(messages->shown().first().type, TMsgDlgType::mtInformation);
        EXPECT_EQ(routesOfBatch(), 0);
    }
}

} // namespace
