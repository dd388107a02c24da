/*
 * Drives the replenishment request form against a test database and checks three things after an
 * action: the rows in onceoffrpl, the text and error state of the form's message panel, and the
 * scripted message boxes. The fixture puts in rows with fixed ids before the form is built and
 * shown, then selects client and customer, so a test starts from a form ready for input. Tests act
 * through the form's edits, signals and click handlers, and sometimes change the database behind
 * the form to imitate other users. Requests then turns the stored rows of one bin into a single
 * string that can be compared at once.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/dialogs/ufrmInputForm.h"
#include "core/db/uDatabasePG.h"
#include "core/widgets/uJHComboBox.h"
#include "enquiryfixture.h"
#include "inventory/replenishment/uOnceOffRPL.h"
#include "inventory/replenishment/uScanCapture.h"
#include "inventory/replenishment/ufrmCreateReplenishment.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <memory>

namespace create_replenishment_test {

// Bin RK01-A and product TX44710923 (no limit) of customer one; product 96701 (IVSKU1)
// has a limit of 2 for bin IVBIN1, where request 96796 waits and HU 96796, routed there
// for replenishment, holds two lines of the item.
class CreateReplenishment : public EnquiryFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the inserts below build on its rows, such as area
        // 96701 and customer 96701. Clean then removes what an aborted run may have left, as the
        // fixed ids would otherwise collide.
        EnquiryFixture::SetUp();
        Clean();
        // Rows go in before those that refer to them: bin and product before the item, the HU
        // before its lines and its route. The HU itself stands in bin 96702, and it is the route
        // row that points it at bin 96701. Product 96701 already exists, so it is only updated.
        testdb::exec(
            "insert into bins (binid, binno, areaid, statusid) values (96795, 'RK01-A', 96701, 1700);"
            "insert into productmaster (productid, styleno, skuno) values (96795, 'CRS', 'TX44710923');"
            "insert into items (itemid, productid, customerid) values (96795, 96795, 96701);"
            "update productmaster set rpllimit = 2 where productid = 96701;"
            "insert into onceoffrpl (rplid, binid, itemid, demandqty, createuid) values (96796, 96701, 96701, 5, 96701);"
            "insert into huheader (huid, huno, hutypeid, binid, statusid) values (96796, 'CRHU1', 1, 96702, 1053);"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid) values "
            "(96796, 96796, 96701, 4, 1070), (96797, 96796, 96701, 6, 1070);"
            "insert into huroute (routeid, routetypeid, huid, buildingid, areaid, binid, createuid) values "
            "(96796, 201, 96796, 96701, 96701, 96701, 0)");
        form = std::make_unique<TfrmCreateReplenishment>();
        form->show();
        // The client is set and its Change run before the customer is looked up. findText gives -1
        // for a name that is not in the list, which would leave the combo without a selection.
        form->cmbClients()->setCurrentIndex(form->cmbClients()->findText(QStringLiteral("IV client one")));
        form->cmbClients()->Change();
        form->cmbCustomers()->setCurrentIndex(form->cmbCustomers()->findText(QStringLiteral("IV customer one")));
    }
    void TearDown() override
    {
        // The form is destroyed while the rows it displays and the base fixture's data still
        // exist.
        form.reset();
        Clean();
        EnquiryFixture::TearDown();
    }
    static void Clean()
    {
        RemoveHUs("96796");
        // Requests are deleted before the item and bin they name, and the item before its product.
        // Requests are matched by bin rather than by id, since those added through the form get
        // ids the test does not know. Product 96701 is kept and only has its limit set back to 0.
        testdb::exec("delete from huroutearchive where routeid = 96796;"
                     "delete from onceoffrpl where binid in (96701, 96795);"
                     "update productmaster set rpllimit = 0 where productid = 96701;"
                     "delete from items where itemid = 96795; delete from productmaster where productid = 96795;"
                     "delete from bins where binid = 96795");
    }
    // Leaves the card edit and the card code alone, so a test that needs an empty code clears it
    // itself.
    void Type(const QString &bin, const QString &sku, const QString &qty)
    {
        form->edtBinNo()->setText(bin);
        form->edtSKUNo()->setText(sku);
        form->edtDemandQty()->setText(qty);
    }
    QString Panel() const { return form->pnlMessage()->text(); }
    // Gives one "quantity/card code/supervisor" entry per request, with "-" for null, so
    // "20/0007/-" is 20 pieces with code 0007 and no supervisor. False sorts before true, so ids
    // 96790 to 96799 come first and form-made ones follow by id, wherever the id sequence stands.
    // A bin without requests gives an empty string.
    static std::string Requests(int binId)
    {
        return testdb::scalar("select string_agg(demandqty || '/' || coalesce(cardcode, '-') || '/' || "
                              "coalesce(supervisoruid::text, '-'), ',' order by rplid not between 96790 and 96799, rplid) from onceoffrpl where binid = "
                              + std::to_string(binId));
    }

    // Declared before the form, so it is destroyed after it and is there for as long as the form
    // can show a message.
    ScopedScriptedMessages messages;
    std::unique_ptr<TfrmCreateReplenishment> form;
};

TEST_F(CreateReplenishment, AScannedCardFillsTheEditsAndEnterAddsItReadyForTheNext)
{
    // Setting the text is enough to split the card, by position: 6 characters of bin, 13 of SKU, 5
    // of quantity and 4 of code. Enter is needed only to store the request. The SKU matches
    // product TX44710923 once its dash and leading zeros are dropped, and 00020 is stored as 20.
    form->edtKanban()->setText(QStringLiteral("RK01-A00TX4471-0923000200007"));
    EXPECT_EQ(form->edtBinNo()->text(), QStringLiteral("RK01-A"));
    EXPECT_EQ(form->edtSKUNo()->text(), QStringLiteral("00TX4471-0923"));
    EXPECT_EQ(form->edtDemandQty()->text(), QStringLiteral("00020"));
    EXPECT_EQ(form->edtCardCode()->text(), QStringLiteral("0007"));
    emit form->edtKanban()->returnPressed();
    EXPECT_EQ(Requests(96795), "20/0007/-");
    EXPECT_EQ(Panel(), QStringLiteral(" RPL item created"));
    EXPECT_FALSE(form->pnlMessage()->IsError());
    for (QLineEdit *e : {form->edtKanban(), form->edtBinNo(), form->edtSKUNo(), form->edtDemandQty()})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    // The new request can be found in the form's own query without a reload by the test.
    EXPECT_TRUE(form->qryRPL()->Locate(QStringLiteral("BINNO"), QStringLiteral("RK01-A")));

    // Typed: the bin in lower case, the SKU with dashes and zeros; bin and quantity stay.
    Type(QStringLiteral("rk01-a"), QStringLiteral("0-0TX4471-0923"), QStringLiteral("0"));
    // Without this the code of the card scanned above could end up in the typed request, which is
    // expected to have none.
    form->edtCardCode()->clear();
    emit form->edtSKUNo()->returnPressed();
    EXPECT_EQ(Requests(96795), "20/0007/-,0/-/-");
    EXPECT_EQ(form->edtBinNo()->text(), QStringLiteral("rk01-a"));
    EXPECT_TRUE(form->edtSKUNo()->text().isEmpty());

    // A card whose quantity is no number clears bin, SKU and quantity.
    messages->clear();
    // The quantity field here is 00A12. The message comes while the card is being split, before
    // Enter, and the code 0009 is still taken over.
    form->edtKanban()->setText(QStringLiteral("RK01-A00TX4471-092300A120009"));
    EXPECT_EQ(messages->last(), QStringLiteral("Kanban quantity is not a valid integer."));
    EXPECT_TRUE(form->edtBinNo()->text().isEmpty());
    EXPECT_TRUE(form->edtSKUNo()->text().isEmpty());
    EXPECT_EQ(form->edtCardCode()->text(), QStringLiteral("0009"));
    form->btnAddClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please supply all values."));

    // An unknown bin is reported on the panel, not in a message box, and the edits keep their text
    // so that it can be corrected.
    Type(QStringLiteral("NOBIN"), QStringLiteral("X"), QStringLiteral("1"));
    form->btnAddClick();
    EXPECT_EQ(Panel(), QStringLiteral(" Bin number 'NOBIN' does not exist"));
    EXPECT_TRUE(form->pnlMessage()->IsError());
    EXPECT_EQ(form->edtBinNo()->text(), QStringLiteral("NOBIN"));
}

// Follows one over-limit request through its outcomes: refused at the question, refused by the
// supervisor, accepted with the supervisor's id, and accepted without questions once the limit is
// 0.
TEST_F(CreateReplenishment, OverTheLimitTheQuestionAndTheSupervisorDecide)
{
    int asked = 0;
    int supervisor = 0;
    // Stands in for the supervisor's confirmation. It captures both variables by reference, so
    // changing supervisor later changes the next reply; 0 means not confirmed, another value is
    // the user id stored with the request.
    form->OnSupervisorOverride = [&](QWidget *) {
        ++asked;
        return supervisor;
    };
    Type(QStringLiteral("IVBIN1"), QStringLiteral("IVSKU1"), QStringLiteral("3"));
    messages->answer(mrNo);
    form->btnAddClick();
    EXPECT_EQ(messages->last(), QStringLiteral("The limit for RPL routes against this SKU has already been reached.\r\n"
                                               "Create a RPL route anyway?"));
    EXPECT_EQ(Panel(), QStringLiteral(" RPL Limit reached"));
    EXPECT_TRUE(form->pnlMessage()->IsError());
    // Answering No ends the attempt before the supervisor is called.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Requests(96701), "5/-/-");

    // Yes, but the supervisor does not confirm.
    messages->answer(mrYes);
    form->btnAddClick();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Panel(), QStringLiteral(" RPL Limit reached"));
    EXPECT_EQ(Requests(96701), "5/-/-");

    supervisor = 96702;
    messages->answer(mrYes);
    form->btnAddClick();
    EXPECT_EQ(Requests(96701), "5/-/-,3/-/96702");
    // Locate also moves the query to the row it finds, which is why the quantity below can be read
    // from the current row. The query shows the supervisor's name where the table holds id 96702.
    ASSERT_TRUE(form->qryRPL()->Locate(QStringLiteral("SUPERVISOR"), QStringLiteral("Otto Other")));
    EXPECT_EQ(form->qryRPL()->FieldByName("DEMANDQTY").AsInteger(), 3);

    // Without a limit nothing is asked.
    testdb::exec("update productmaster set rpllimit = 0 where productid = 96701");
    messages->setStrict(true);
    // The button, unlike Enter in the SKU edit, leaves the edits filled, so the same bin, SKU and
    // quantity 3 go in once more. The new entry has no supervisor, and asked stays at 2.
    form->btnAddClick();
    EXPECT_EQ(Requests(96701), "5/-/-,3/-/96702,3/-/-");
    EXPECT_EQ(asked, 2);
}

TEST_F(CreateReplenishment, UpdateAndDeleteActOnlyOnWaitingRequests)
{
    form->ShowRPLs();
    ASSERT_TRUE(form->qryRPL()->Locate(QStringLiteral("RPLID"), 96796));
    // Prepares the reply to the quantity dialog. It has to be armed before the menu handler runs,
    // because the modal dialog holds that call until it is closed; waitForAnswer follows
    // afterwards. The cast relies on the dialog being a TfrmInputForm.
    auto answer = [](const QString &text) {
        return answerModal([text](QDialog *dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit order qty"));
            static_cast<TfrmInputForm *>(dialog)->SetText(text);
            dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
    };
    auto answered = answer(QStringLiteral("-2"));
    form->mnuUpdateQtyClick();
    waitForAnswer(answered);
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a valid integer value as a quantity."));
    answered = answer(QStringLiteral("8"));
    form->mnuUpdateQtyClick();
    waitForAnswer(answered);
    EXPECT_EQ(Panel(), QStringLiteral(" RPL item updated"));
    EXPECT_EQ(Requests(96701), "8/-/-");

    // The processor takes it meanwhile.
    ASSERT_TRUE(form->qryRPL()->Locate(QStringLiteral("RPLID"), 96796));
    // Changes the row behind the form, whose query was loaded while the request was still waiting.
    // The refusal therefore has to come from the state in the database, not from the row on
    // display.
    testdb::exec("update onceoffrpl set processed = 1 where rplid = 96796");
    answered = answer(QStringLiteral("9"));
    form->mnuUpdateQtyClick();
    waitForAnswer(answered);
    EXPECT_EQ(Panel(), QStringLiteral(" The item does not exist anymore or has been processed."));
    EXPECT_TRUE(form->pnlMessage()->IsError());
    form->mnuDeleteClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to delete this RPL item?"));
    EXPECT_EQ(Panel(), QStringLiteral(" No items deleted. The item has already been processed."));
    EXPECT_EQ(Requests(96701), "8/-/-");

    // With the request waiting again, the same delete succeeds on the row that is still current.
    testdb::exec("update onceoffrpl set processed = 0 where rplid = 96796");
    form->mnuDeleteClick();
    EXPECT_EQ(Panel(), QStringLiteral(" RPL item deleted"));
    EXPECT_EQ(Requests(96701), "");
    EXPECT_FALSE(form->qryRPL()->Locate(QStringLiteral("RPLID"), 96796));
}

// Calls Tick by hand instead of waiting for the timer, so no real seconds pass.
TEST_F(CreateReplenishment, TheCountdownReloadsAtZeroAndUntickingRestoresTheCaption)
{
    form->edtRefreshInterval()->setValue(4);
    form->chkAutoRefresh()->setChecked(true);
    EXPECT_TRUE(form->tmrRefresh()->isActive());
    EXPECT_FALSE(form->edtRefreshInterval()->isVisibleTo(form.get()));
    // The first countdown is shorter than the interval: with 4 set it starts at 2. After a reload
    // it starts at the full 4, and 0 itself is never seen in the caption.
    EXPECT_EQ(form->chkAutoRefresh()->text(), QStringLiteral("Updating in 2 second(s)"));
    form->Countdown()->Tick();
    EXPECT_EQ(form->chkAutoRefresh()->text(), QStringLiteral("Updating in 1 second(s)"));
    // A request made meanwhile shows after the reload at 0.
    testdb::exec("insert into onceoffrpl (rplid, binid, itemid, demandqty, createuid) values (96797, 96701, 96701, 1, 96701)");
    form->Countdown()->Tick();
    EXPECT_EQ(form->chkAutoRefresh()->text(), QStringLiteral("Updating in 4 second(s)"));
    EXPECT_TRUE(form->qryRPL()->Locate(QStringLiteral("RPLID"), 96797));

    form->chkAutoRefresh()->setChecked(false);
    EXPECT_FALSE(form->tmrRefresh()->isActive());
    EXPECT_TRUE(form->edtRefreshInterval()->isVisibleTo(form.get()));
    EXPECT_EQ(form->chkAutoRefresh()->text(), TfrmCreateReplenishment::AutoRefreshCaption);
}

// A card's quantity field with a sign, or of nothing, makes no request; a typed 0 still does.
TEST_F(CreateReplenishment, AScannedQuantityBelowOneIsRefused)
{
    // The quantity fields are -0020, +0020 and 00000. The first two would parse as integers, so it
    // is the sign that rules them out, even for +0020, whose value would be acceptable.
    for (const QString &card : {QStringLiteral("RK01-A00TX4471-0923-00200007"), QStringLiteral("RK01-A00TX4471-0923+00200007"),
                                QStringLiteral("RK01-A00TX4471-0923000000007")}) {
        SCOPED_TRACE(card.toStdString());
        form->edtKanban()->setText(card);
        emit form->edtKanban()->returnPressed();
        EXPECT_EQ(Panel(), QStringLiteral(" Please enter a valid integer value as a quantity."));
        EXPECT_TRUE(form->pnlMessage()->IsError());
        EXPECT_EQ(Requests(96795), "");
        form->edtKanban()->clear();
    }
    // The same rule holds below the form: Insert called directly with -20 fails with the same text
    // before Commit is reached, and no row remains.
    TPgQuery q(&dm->dbMain(), nullptr);
    EXPECT_EQ(testvalues::failureOf([&] {
                  TQueryTransaction t = StartQueryTransaction(q, false);
                  TCOnceOffRPL(*gCore, q).Insert({96795, 96795, 0}, -20, QString(), 0);
                  t.Commit();
              }),
              QStringLiteral("Please enter a valid integer value as a quantity."));
    EXPECT_EQ(Requests(96795), "");
}

// A typed code stops at its column's width: the request is stored, never refused by the
// server.
TEST_F(CreateReplenishment, ATypedCodeStopsAtItsColumnsWidth)
{
    // The width is read from the database, so the test follows the column if its size changes.
    const int width = std::stoi(testdb::scalar("select character_maximum_length from information_schema.columns where "
                                               "table_name = 'onceoffrpl' and column_name = 'cardcode'"));
    EXPECT_EQ(form->edtCardCode()->maxLength(), width);
    Type(QStringLiteral("RK01-A"), QStringLiteral("00TX4471-0923"), QStringLiteral("3"));
    form->edtCardCode()->clear();
    // insert adds text at the cursor as typing does, and is cut at maxLength: of width + 2 sevens,
    // the last two are dropped.
    form->edtCardCode()->insert(QString(width + 2, u'7'));
    EXPECT_EQ(form->edtCardCode()->text(), QString(width, u'7'));
    form->btnAddClick();
    EXPECT_EQ(Panel(), QStringLiteral(" RPL item created"));
    EXPECT_EQ(Requests(96795), "3/" + std::string(width, '7') + "/-");
}

} // namespace create_replenishment_test
