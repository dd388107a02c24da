/*
 * Tests the actions of the movement-processing screen, from removing routes to transferring stock
 * to an order, and the statement that finds the lines behind a grid row. Each test opens the
 * screen with a set of group boxes ticked, selects rows, runs an action, and compares the message
 * and the stored rows. The boxes decide what one row stands for: a single line, a unit or a whole
 * bin. Dialogs are modal, so their answers are prepared before the action starts. An action that
 * loads the view again clears the selection, which is why rows are often selected anew.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/ufrmInputForm.h"
#include "core/users/ufrmSelectUser.h"
#include "core/widgets/uJHComboBox.h"
#include "enquiryfixture.h"
#include "inventory/movements/uMovementActions.h"
#include "inventory/movements/ufrmProcessMovements.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <memory>

namespace movement_actions_test {

using testvalues::failureOf;

// Units in bin MABIN of area IVA1, all of the session's clients but MAHU6:
//   MAHU1 pallet MAP1, an ordinary route, 5 available;   MAHU2 no pallet, a type-201 route, 3 allocated;
//   MAHU3 pallet MAP3 in transit, 2 allocated;           MAHU4 blank pallet, 4 decanting beside 6 available;
//   MAHU5 no pallet, 1 decanting (item two);            MAHU6 no pallet, another client's 9 allocated.
class MovementActions : public EnquiryFixture
{
protected:
    void SetUp() override
    {
        // The area, items, customers and users named below come from the base class, so it has to
        // run first.
        EnquiryFixture::SetUp();
        testdb::exec(
            "insert into bins (binid, binno, areaid, statusid) values (96851, 'MABIN', 96701, 1700) "
            "on conflict do nothing;"
            "insert into huheader (huid, huno, hutypeid, binid, palletno, statusid, wipuid, wipstart) values "
            "(96851, 'MAHU1', 1, 96851, 'MAP1', 1053, null, null), (96852, 'MAHU2', 1, 96851, null, 1053, null, null), "
            "(96853, 'MAHU3', 1, 96851, 'MAP3', 1055, 96701, now()), (96854, 'MAHU4', 1, 96851, ' ', 1053, null, null), "
            "(96855, 'MAHU5', 1, 96851, null, 1053, null, null), (96856, 'MAHU6', 1, 96851, null, 1053, null, null);"
            "insert into huroute (routeid, routeno, routetypeid, huid, buildingid, areaid, createuid) values "
            "(96851, 96851, 120, 96851, 96701, 96702, 96701), (96852, 96852, 201, 96852, 96701, 96702, 96701);"
            "update huheader set routeid = huid where huid in (96851, 96852);"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid) values "
            "(96851, 96851, 96701, 5, 1070), (96852, 96852, 96701, 3, 1100), (96853, 96853, 96702, 2, 1100), "
            "(96854, 96854, 96701, 4, 1072), (96855, 96854, 96701, 6, 1070), (96856, 96855, 96702, 1, 1072), "
            "(96857, 96856, 96704, 9, 1100);");
        // The listed rights are what the tests need to have the guarded actions enabled. The
        // clients leave out 96703, the owner of the stock in MAHU6.
        session = std::make_unique<TestSession>(1, QStringList{"RemoveRoutes", "PutDownHU", "RemoveDecanting",
                                                               "POTransfer", "DeliveryRejection", "ReleaseFromQCHold",
                                                               "AssignRouteUser", "AssignRoutePriority"},
                                                QStringLiteral("96701,96702"));
    }
    void TearDown() override
    {
        // The session is ended before the rows and the base fixture it was built on are taken
        // down.
        session.reset();
        RemoveHUs("96851, 96852, 96853, 96854, 96855, 96856");
        // RemoveHUs does not touch the route archive, so that is cleared here. The bin goes after
        // the units that stood in it.
        testdb::exec("delete from huroutearchive where huid between 96851 and 96856;"
                     "delete from bins where binid = 96851");
        EnquiryFixture::TearDown();
    }

    // The screen over MABIN with every status and the given boxes ticked.
    std::unique_ptr<TfrmProcessMovements> Open(std::initializer_list<TMovementGroup> boxes)
    {
        auto form = std::make_unique<TfrmProcessMovements>();
        form->show();
        // Whatever boxes the screen starts with are cleared, so that a row is made up of the given
        // groups and nothing else.
        for (int g = 0; g < mgCount; ++g)
            form->GroupBox(TMovementGroup(g))->setChecked(false);
        for (TMovementGroup g : boxes)
            form->GroupBox(g)->setChecked(true);
        auto *subGroup = child<TJHComboBox>(form.get(), QStringLiteral("cmbStatusSubGroup"));
        subGroup->setCurrentIndex(subGroup->findText(QStringLiteral("[all]")));
        // The bin filter keeps the base fixture's own units, which stand in other bins, out of the
        // view.
        child<QLineEdit>(form.get(), QStringLiteral("edtBinNo"))->setText(QStringLiteral("MABIN"));
        // Loads the rows once filters and boxes are set. The assignments compare against the
        // criteria of this moment.
        form->ShowStock();
        return form;
    }
    // Selects the rows whose field holds each value.
    static void Select(TfrmProcessMovements &form, const char *field, const QStringList &values)
    {
        // Adds to the selection rather than replacing it. Locate stops at one row for each value,
        // and it also moves the current record, so the last value named is the current row
        // afterwards.
        for (const QString &v : values) {
            ASSERT_TRUE(form.dtStock()->Locate(QLatin1String(field), v)) << v.toStdString();
            form.grdStock()->SelectRecord(form.dtStock()->RecNo());
        }
    }
    // Has to be called before the action that opens the input form. The flag it returns goes to
    // waitForAnswer, which confirms that the form really appeared.
    static std::shared_ptr<bool> AnswerInput(const QString &text)
    {
        return answerModal([text](QDialog *dialog) {
            static_cast<TfrmInputForm *>(dialog)->SetText(text);
            dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
    }
    // Gives "line:value" pairs in order of line id, with "-" for null, so one comparison covers
    // the lines that must change and those that must not. The column may be an expression:
    // quantity and status together give "96854:4/1072".
    static std::string Lines(const std::string &column)
    {
        return testdb::scalar("select string_agg(hulineid || ':' || coalesce(" + column + "::text, '-'), ',' "
                              "order by hulineid) from huline where huid between 96851 and 96856");
    }

    ScopedScriptedMessages messages;
    // Held by pointer so that it can begin after the base SetUp and end before the base TearDown.
    std::unique_ptr<TestSession> session;
};

// First a mixed selection with one system route, which is refused as a whole, then a unit whose
// move has two legs, which are removed together.
TEST_F(MovementActions, RemoveRoutesRefusesSystemRoutesWholeAndTakesBothLegsOfAMove)
{
    auto form = Open({mgHU, mgRoute});
    Select(*form, "HUNO", {"MAHU1", "MAHU2"});
    // MAHU1's ordinary route could go, but MAHU2's type 201 stops the action before anything is
    // deleted, so both routes remain.
    EXPECT_EQ(failureOf([&] { form->Actions()->btnRemoveRouteClick(); }),
              QStringLiteral("System generated routes (Demand and Forecast RPL types) cannot be deleted"));
    EXPECT_EQ(testdb::scalar("select count(*) from huroute where huid in (96851, 96852)"), "2");

    // A P&D leg the unit points at, and the VNA leg after it.
    testdb::exec("update huroute set routetypeid = 100 where routeid = 96851;"
                 "insert into huroute (routeid, routeno, routetypeid, huid, buildingid, createuid) values "
                 "(96861, 96861, 110, 96851, 96701, 96701)");
    // Opened again so that the view reads the changed route type and the second leg.
    form = Open({mgHU, mgRoute});
    // MAHU3 has no route and is passed over without an error.
    Select(*form, "HUNO", {"MAHU1", "MAHU3"});
    form->Actions()->btnRemoveRouteClick();
    // Two rows of huroute are deleted but the count is 1, because both legs belong to one unit.
    EXPECT_EQ(messages->last(), QStringLiteral("1 route(s) removed successfully"));
    EXPECT_EQ(testdb::scalar("select count(*) from huroute where huid = 96851"), "0");
    // The leg the unit pointed at is archived with the user who removed it; the leg after it has
    // no such user.
    EXPECT_EQ(testdb::scalar("select string_agg(routeid || ':' || coalesce(deleteuid::text, '-'), ',' order by routeid) "
                             "from huroutearchive where huid = 96851"),
              "96851:96701,96861:-");
    // The header must let go of its route as well, or it would point at a row that has been
    // deleted.
    EXPECT_EQ(testdb::scalar("select routeid is null from huheader where huid = 96851"), "t");

    // The view ran again, so nothing is selected any more.
    EXPECT_EQ(form->grdStock()->SelectedCount(), 0);
    Select(*form, "HUNO", {"MAHU3"});
    form->Actions()->btnRemoveRouteClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Your selection did not contain any routes to remove"));
}

TEST_F(MovementActions, PutDownCountsOnlyUnitsInTransit)
{
    auto form = Open({mgHU});
    // MAHU3 alone has status 1055, so one of these three units is put down and the others are left
    // out of the count.
    Select(*form, "HUNO", {"MAHU1", "MAHU3", "MAHU2"});
    form->Actions()->btnPutdownHUsClick();
    EXPECT_EQ(messages->last(), QStringLiteral("1 HU(s) put down successfully"));
    // Putting down sets the status to 1053 and clears both the user and the start time of the
    // transit.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', statusid, wipuid is null, wipstart is null) from huheader "
                             "where huid = 96853"),
              "1053|t|t");
    // The same unit again: it now has status 1053 and no longer counts as in transit.
    Select(*form, "HUNO", {"MAHU3"});
    form->Actions()->btnPutdownHUsClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Your selection did not contain any in transit HUs to put down"));

    // Without the HU box there is nothing to put down.
    form = Open({mgBin});
    form->grdStock()->SelectRecord(1);
    // The message about the box shows that the groups are checked, since a bin row does not say
    // which unit is meant.
    form->Actions()->btnPutdownHUsClick();
    EXPECT_EQ(messages->last(), QStringLiteral("HU group must be enabled."));
}

TEST_F(MovementActions, AssignmentsNeedTheLastViewsCriteriaAndAssignableLines)
{
    auto form = Open({mgHU, mgPallet, mgStatus});
    // Kept as the picture to compare with after a refusal.
    const std::string before = Lines("jobpriority");

    // Another box ticked since the view: refused; removing runs all the same.
    form->GroupBox(mgSKU)->setChecked(true);
    Select(*form, "HUNO", {"MAHU2"});
    // The selection itself would do, but the boxes no longer match those the rows were built from,
    // so a row might stand for other lines than the user saw.
    form->Actions()->mnuAssignToPriorityClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Your filter and group criteria has changed since you last viewed "
                                               "stock. Refresh your selection"));
    // Loads the view with the new box, which makes the criteria agree again.
    form->ShowStock();

    // An available row stops the whole selection.
    Select(*form, "HUNO", {"MAHU2", "MAHU1"});
    form->Actions()->mnuAssignToPriorityClick();
    EXPECT_EQ(messages->last(),
              QStringLiteral("You can only assign users to HU's in Allocated, Pick Ready, Picking and Packing status"));
    // MAHU2 is allocated and could have been assigned, yet it stays unchanged because MAHU1 in the
    // same selection cannot be.
    EXPECT_EQ(Lines("jobpriority"), before);

    // A row without a pallet matches its lines by "is null".
    form->ShowStock();
    Select(*form, "HUNO", {"MAHU2"});
    auto answered = AnswerInput(QStringLiteral("7"));
    form->Actions()->mnuAssignToPriorityClick();
    waitForAnswer(answered);
    EXPECT_EQ(Lines("jobpriority"), "96851:-,96852:7,96853:-,96854:-,96855:-,96856:-,96857:-");

    // A bin row stands for all its allocated lines, but never another client's.
    form = Open({mgBin, mgStatus});
    // Grouped by bin and status, the bin has one row for status 1100. It covers the 3 in MAHU2 and
    // the 2 in MAHU3; the 9 in MAHU6 have that status too but belong to client 96703.
    ASSERT_TRUE(form->dtStock()->Locate(QStringLiteral("STATUSID"), QStringLiteral("1100")));
    form->grdStock()->SelectRecord(form->dtStock()->RecNo());
    // IV02 is user 96702 of the base fixture, the id expected in the lines below.
    answered = answerModalOf<TfrmUserSelect>([](TfrmUserSelect *picker) {
        picker->FindUserNo(QStringLiteral("IV02"));
        picker->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    form->Actions()->mnuAssignToUserClick();
    waitForAnswer(answered);
    EXPECT_EQ(Lines("jobuid"), "96851:-,96852:96702,96853:96702,96854:-,96855:-,96856:-,96857:-");

    ASSERT_TRUE(form->dtStock()->Locate(QStringLiteral("STATUSID"), QStringLiteral("1100")));
    form->grdStock()->SelectRecord(form->dtStock()->RecNo());
    form->Actions()->mnuRemoveUserClick();
    // No answer was queued, and the expected outcome is that of a question answered with yes.
    EXPECT_EQ(messages->last(), QStringLiteral("Remove user from selected?"));
    EXPECT_EQ(Lines("jobuid"), "96851:-,96852:-,96853:-,96854:-,96855:-,96856:-,96857:-");
}

TEST_F(MovementActions, RouteUserAndPriorityFollowTheUnitsRoute)
{
    auto form = Open({mgHU});
    Select(*form, "HUNO", {"MAHU1", "MAHU3"});
    auto answered = AnswerInput(QStringLiteral("4"));
    form->Actions()->mnuAssignRouteToPriorityClick();
    waitForAnswer(answered);
    // MAHU3 has no route, so it adds no row here, and MAHU2's route was not selected and keeps its
    // null.
    EXPECT_EQ(testdb::scalar("select string_agg(routeid || ':' || coalesce(jobpriority::text, '-'), ',' order by routeid) "
                             "from huroute where huid between 96851 and 96856"),
              "96851:4,96852:-");
    Select(*form, "HUNO", {"MAHU1"});
    form->Actions()->mnuRemoveRoutePriorityClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Remove priority from selected routes?"));
    // count over a column skips nulls, so 0 means that no route has a priority left.
    EXPECT_EQ(testdb::scalar("select count(jobpriority) from huroute where huid between 96851 and 96856"), "0");

    // The release follows the selection at each click in a cell.
    EXPECT_TRUE(form->Actions()->btnRemoveRoute()->isEnabled());
    // Selecting rows in code does not by itself enable the release; that takes the cell click that
    // follows.
    EXPECT_FALSE(form->Actions()->btnReleaseStock()->isEnabled());
    Select(*form, "HUNO", {"MAHU1"});
    form->Actions()->GridCellClick();
    EXPECT_TRUE(form->Actions()->btnReleaseStock()->isEnabled());

    // Without the right the items stay disabled.
    TestSession plain(1, {}, QStringLiteral("96701,96702"));
    // Built under the session without rights. The fixture's screen above stays open and is not
    // looked at again.
    TfrmProcessMovements other;
    other.show();
    EXPECT_FALSE(other.Actions()->MenuItem(QStringLiteral("mnuAssignRouteToUser"))->isEnabled());
    EXPECT_FALSE(other.Actions()->MenuItem(QStringLiteral("mnuRemoveRoutePriority"))->isEnabled());
    // Assigning lines to a user stays enabled without a right, unlike the route items and the two
    // buttons.
    EXPECT_TRUE(other.Actions()->MenuItem(QStringLiteral("mnuAssignToUser"))->isEnabled());
    EXPECT_FALSE(other.Actions()->btnRemoveRoute()->isEnabled());
    EXPECT_FALSE(other.Actions()->btnReleaseStock()->isEnabled());
}

// A decanting line is merged when its unit already has an available line to take the quantity, and
// otherwise just changes its status.
TEST_F(MovementActions, RemoveDecantingMergesIntoAnAvailableLineOrFreesTheLine)
{
    // With the new-dimension box ticked the rows can be told apart by HULINEID, which the
    // selections below depend on.
    auto form = Open({mgHU, mgStatus, mgDestDim});
    Select(*form, "HULINEID", {"96854", "96851"});
    form->Actions()->btnRemoveDecantingTaskClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Your selection contains statusses other than decanting."));

    form->ShowStock();
    Select(*form, "HULINEID", {"96854", "96856"});
    // Answers the next question with no; the statuses compared afterwards must be as they were.
    messages->answer(mrNo);
    form->Actions()->btnRemoveDecantingTaskClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Remove selected lines from decanting?"));
    EXPECT_EQ(Lines("statusid"), "96851:1070,96852:1100,96853:1100,96854:1072,96855:1070,96856:1072,96857:1100");

    // The selection is still in place after the no, and this time the question is not refused.
    form->Actions()->btnRemoveDecantingTaskClick();
    EXPECT_EQ(Lines("unitqty || '/' || statusid"),
              "96851:5/1070,96852:3/1100,96853:2/1100,96855:10/1070,96856:1/1070,96857:9/1100");

    form = Open({mgHU, mgStatus});
    form->grdStock()->SelectRecord(1);
    form->Actions()->btnRemoveDecantingTaskClick();
    EXPECT_EQ(messages->last(), QStringLiteral("The New Dimension group must be enabled."));
}

// Checks the refusals in the order a user meets them: the needed box first, then a selection, then
// a single unit, then a delivery on it.
TEST_F(MovementActions, PalletsAndRejectionRefuseWhatTheyCannotTake)
{
    auto form = Open({mgHU, mgPallet});
    // Both units have null as their pallet number, so there is no pallet in the selection at all.
    Select(*form, "HUNO", {"MAHU2", "MAHU5"});
    form->Actions()->btnPalletMoveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Your selection does not contain any pallets."));
    form->Actions()->mnuPrintPalletLabelsClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Your selection does not contain any pallets."));
    // MAHU4's pallet number is a space and not null, which leads to a different message from the
    // one above.
    Select(*form, "HUNO", {"MAHU4"});
    form->Actions()->btnPalletMoveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("There are one or more items without a pallet number."));

    form->Actions()->btnRejectStockClick();
    EXPECT_EQ(messages->last(), QStringLiteral("The DELIVERY group must be enabled."));
    form = Open({mgHU, mgDelivery});
    // A fresh view has nothing selected, so the action gets no further than asking for a unit.
    form->Actions()->btnRejectStockClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select a HU first."));
    Select(*form, "HUNO", {"MAHU1", "MAHU2"});
    form->Actions()->btnRejectStockClick();
    EXPECT_EQ(messages->last(), QStringLiteral("You can only reject stock for a single HU selection."));
    // Takes the current row out of the selection again. That is MAHU2, the last one located, so
    // MAHU1 remains as the single unit.
    form->grdStock()->SelectRecord(form->dtStock()->RecNo(), false);
    form->Actions()->btnRejectStockClick();
    EXPECT_EQ(messages->last(), QStringLiteral("This stock is not linked to a delivery and cannot be rejected."));

    form = Open({mgArea});
    form->Actions()->mnuPrintBinContentsClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Bin group must be enabled."));
}

TEST_F(MovementActions, TransferAsksForTheOrderAndShowsTheRefusal)
{
    // The order, its delivery and the unit's link to that delivery are set up before the screen
    // opens, so that the view finds them.
    testdb::exec("insert into poheader (poid, pono, statusid, deliveryid) values (96851, 'MAPO1', 1020, 96851) "
                 "on conflict do nothing;"
                 "insert into deliveryheader (deliveryid, poid, statusid) values (96851, 96851, 1040) "
                 "on conflict do nothing;"
                 "update huheader set deliveryid = 96851 where huid = 96851");
    auto form = Open({mgHU, mgDelivery});
    Select(*form, "HUNO", {"MAHU1"});
    // Prepared before the click, as the form blocks until it is answered. Its title is checked
    // here because the form is gone once the action returns.
    auto answered = answerModal([](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("PO Transfer"));
        static_cast<TfrmInputForm *>(dialog)->SetText(QStringLiteral("MAPO1"));
        dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    // The order typed in is the one whose delivery was just created, so the transfer must be
    // refused after the form is confirmed.
    EXPECT_EQ(failureOf([&] { form->Actions()->btnPOTransferClick(); }), QStringLiteral("PO MAPO1 has an active delivery against it"));
    waitForAnswer(answered);
    // These rows are not covered by TearDown. The link goes first, then the delivery, then the
    // order it belongs to.
    testdb::exec("update huheader set deliveryid = null where huid = 96851;"
                 "delete from deliveryheader where deliveryid = 96851; delete from poheader where poid = 96851");
}

// Works on the statement's text and parameters and needs neither the fixture nor a screen.
TEST(MovementRowLines, NullsMatchAsNullAndTheClientsBoundTheRow)
{
    TMovementScope scope;
    // Pallet and bin are the ticked groups, so these are the fields by which a row is matched to
    // its lines.
    scope.View = TCProcessMovementsView::Build({}, [] {
        TMovementGroups g{};
        g[mgPallet] = g[mgBin] = true;
        return g;
    }());
    // With several clients and no single one chosen, the statement must limit the lines to this
    // list.
    scope.UserClientIDs = {QStringLiteral("5"), QStringLiteral("6")};
    // The quote in the bin number would break the statement if the value were pasted in as text.
    TMovementRow row{{QStringLiteral("PALLETNO"), QVariant()}, {QStringLiteral("BINNO"), QStringLiteral("B'1")},
                     {QStringLiteral("BINID"), QStringLiteral("3")}};
    TSqlParams params;
    const QString sql = TCMovementActions::RowLinesStatement(scope, row, params);
    EXPECT_TRUE(sql.contains(QLatin1String("hh.PALLETNO is null")));
    EXPECT_TRUE(sql.contains(QLatin1String("bn.BINNO = :V1")));
    EXPECT_TRUE(sql.contains(QLatin1String("cs.CLIENTID = any(:CLIENTIDS::int[])")));
    EXPECT_FALSE(sql.contains(QLatin1String("B'1")));
    // The null pallet needs no parameter and the row's BINID adds none, which leaves two: the bin
    // number and the list of clients.
    ASSERT_EQ(params.size(), 2);
    EXPECT_EQ(params[0].second.toString(), QStringLiteral("B'1"));

    // A single chosen client takes the place of the list.
    scope.ClientID = QStringLiteral("5");
    EXPECT_TRUE(TCMovementActions::RowLinesStatement(scope, row, params).contains(QLatin1String("cs.CLIENTID = :CLIENTID")));
    // A missing field is not the same as a null one. It must fail, because dropping the condition
    // would let the row match lines of other pallets.
    row.remove(QStringLiteral("PALLETNO"));
    EXPECT_EQ(failureOf([&] { TCMovementActions::RowLinesStatement(scope, row, params); }),
              QStringLiteral("Field 'PALLETNO' not found"));
}

} // namespace movement_actions_test
