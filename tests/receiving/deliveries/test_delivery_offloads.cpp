/*
 * Drives the offloads screen of a delivery through its buttons, edits, grid and popup menu, and
 * compares what it shows with the rows in deliveryoffloads. SetUp makes a delivery for each test;
 * most tests then insert the rows they need, open the form on it and click. Answers to the form's
 * questions are queued in messages before the click that asks them. Saves and deletes are judged
 * by the table and the form's Changed flag, prints by the rendered reports or the print job count.
 */
#include "deliverydocs_fixture.h"

#include "answermodal.h"
#include "platform/grid/dbgrid.h"
#include "receiving/deliveries/uDeliveryOffloads.h"
#include "receiving/deliveries/ufrmDeliveries.h"
#include "receiving/deliveries/ufrmDeliveryOffloads.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// The helpers offload, count and open all work on the delivery held in d, so a test that assigns
// another delivery to d moves every later call to that one.
class DeliveryOffloadsScreen : public deliverydocs::DocumentsFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the lines below already use the database it prepares.
        DocumentsFixture::SetUp();
        d = clientDelivery(layoutClient("frxDeliveryInvoice"));
        // Fixed header values for the print test, which expects TRK-1 and the arrival as
        // 04/03/2026 05:06:07, day before month.
        testdb::exec("update deliveryheader set ref1 = 'TRK-1', arrivaldate = timestamp '2026-03-04 05:06:07' "
                     "where deliveryid = " +
                     num(d.id));
    }

    int offload(const std::string &loadNo, int boxes = 5)
    {
        // Takes the next key from the gen_loadid sequence and returns it. The seal number follows
        // the load number, so L2 gets S-L2, and the advised quantity is always 6. The load number
        // goes into the statement as it is and must not contain an apostrophe.
        return stockfixture::scalarInt(
            "insert into deliveryoffloads (loadid, loadno, deliveryid, sealno, advisedqty, boxcount, createuid) values "
            "(nextval('gen_loadid'), '" +
            loadNo + "', " + num(d.id) + ", 'S-" + loadNo + "', 6, " + num(boxes) + ", " + num(kClerk) +
            ") returning loadid");
    }

    int count()
    {
        return stockfixture::scalarInt("select count(*) from deliveryoffloads where deliveryid = " + num(d.id));
    }

    std::unique_ptr<TfrmDeliveryOffloads> open()
    {
        // The form is shown without a modal loop, so the test itself can click and look. The
        // returned pointer owns the form and destroys it when the test ends.
        auto f = std::make_unique<TfrmDeliveryOffloads>(nullptr, &dm->dbMain());
        f->DeliveryID = d.id;
        f->show();
        return f;
    }

    static QPushButton *button(TfrmDeliveryOffloads &f, const char *name) { return child<QPushButton>(&f, name); }
    static QLineEdit *edit(TfrmDeliveryOffloads &f, const char *name) { return child<QLineEdit>(&f, name); }

    // Replaces all four texts, including the load number that Add proposes. Without a seal
    // argument the seal number is emptied.
    void fill(TfrmDeliveryOffloads &f, const char *load, const char *boxes, const char *advised, const char *seal = "")
    {
        edit(f, "edtLoadNo")->setText(QString::fromLatin1(load));
        edit(f, "edtBoxCount")->setText(QString::fromLatin1(boxes));
        edit(f, "edtAdvisedQty")->setText(QString::fromLatin1(advised));
        edit(f, "edtSealNo")->setText(QString::fromLatin1(seal));
    }

    Delivery d;
};

TEST_F(DeliveryOffloadsScreen, AnAcceptedDeliveryOpensReadOnlyAndStillPrints)
{
    // Set before the form opens, so that the form finds the delivery already accepted.
    testdb::exec("update deliveryheader set statusid = 1042 where deliveryid = " + num(d.id));
    auto f = open();
    EXPECT_EQ(f->windowTitle(), "Delivery " + QString::number(d.id) + " Offloads");
    EXPECT_FALSE(button(*f, "btnAdd")->isEnabled());
    EXPECT_FALSE(button(*f, "btnEdit")->isEnabled());
    EXPECT_FALSE(button(*f, "btnDelete")->isEnabled());
    EXPECT_TRUE(button(*f, "btnPrint")->isEnabled());
    EXPECT_FALSE(f->pnlEdit()->isVisible());
    // The answer has to wait in the queue, because the click returns only after its question is
    // answered. Yes chooses the preview.
    messages->answer(mrYes);
    button(*f, "btnPrint")->click();
    // The delivery has no offloads here, and the list is still printed with its title and delivery
    // number.
    ASSERT_EQ(shown.size(), 1u) << messages->last().toStdString();
    EXPECT_EQ(texts("mmTitle"), QStringList{"DELIVERY OFFLOADS"});
    EXPECT_EQ(texts("mmDELIVERYID"), QStringList{QString::number(d.id)});
    EXPECT_EQ(messages->shown().front().text, "Do you want to preview the report?");
}

TEST_F(DeliveryOffloadsScreen, SaveRefusesInOrderAndWritesNothing)
{
    struct Case {
        const char *load, *boxes, *advised, *text;
    };
    // The checks run in the order load number, box count, advised quantity. Every row leaves a
    // fault in the fields after the one it tests, so the message proves which check came first.
    // 99999999999 has only digits but does not fit a 32-bit integer, whose largest value is
    // 2147483647.
    const Case cases[] = {
        {" ", "1a", "x", "Please enter a load number"},
        {"L1", " ", "x", "Please enter a box count"},
        {"L1", "1a", "x", "Box count is not a valid number"},
        {"L1", "99999999999", "x", "Box count is not a valid number"},
        {"L1", "3", "", "Please enter an advised quantity"},
        {"L1", "3", "4.5", "Advised quantity is not a valid number"},
    };
    auto f = open();
    // One Add is enough for all the cases, since a refused save leaves the panel open; the loop
    // checks that each time.
    button(*f, "btnAdd")->click();
    for (const Case &c : cases) {
        messages->clear();
        fill(*f, c.load, c.boxes, c.advised);
        button(*f, "btnSave")->click();
        EXPECT_EQ(messages->last(), QLatin1String(c.text));
        EXPECT_EQ(messages->shown().front().type, TMsgDlgType::mtError);
        EXPECT_EQ(count(), 0) << c.text;
        EXPECT_TRUE(f->pnlEdit()->isVisible());
        EXPECT_FALSE(f->Changed);
    }
}

TEST_F(DeliveryOffloadsScreen, AddCancelAddProposesTheNextKeyAndSaveWritesTheRow)
{
    auto f = open();
    button(*f, "btnAdd")->click();
    // Add takes a key at once and proposes the delivery number, a slash and that key: delivery 7
    // with key 3 would give 7/3.
    const int first = f->NewLoadID();
    EXPECT_EQ(edit(*f, "edtLoadNo")->text(), QString::number(d.id) + "/" + QString::number(first));
    EXPECT_FALSE(button(*f, "btnAdd")->isEnabled());
    EXPECT_FALSE(button(*f, "btnPrint")->isEnabled());
    // While the panel is open the grid is locked, so the current row cannot change under the edit.
    EXPECT_FALSE(f->grdOffloads()->isEnabled());
    button(*f, "btnCancel")->click();
    EXPECT_FALSE(f->pnlEdit()->isVisible());
    EXPECT_TRUE(f->grdOffloads()->isEnabled());
    EXPECT_EQ(count(), 0);

    button(*f, "btnAdd")->click();
    const int second = f->NewLoadID();
    // Cancel does not give its key back, so the second Add gets the next one and load ids can have
    // gaps.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(edit(*f, "edtLoadNo")->text(), QString::number(d.id) + "/" + QString::number(second));
    // The blanks around these texts must be gone in the stored row: L-7, 12 and R1.
    edit(*f, "edtLoadNo")->setText("  L-7  ");
    edit(*f, "edtBoxCount")->setText(" 12 ");
    edit(*f, "edtAdvisedQty")->setText("14");
    edit(*f, "edtReference1")->setText(" R1 ");
    button(*f, "btnSave")->click();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_TRUE(f->Changed);
    EXPECT_FALSE(f->pnlEdit()->isVisible());
    // In PostgreSQL one null makes the whole joined text null, hence the coalesce. The dashes in
    // the expected text show that an empty seal number and second reference are stored as null.
    // The first value shows that the row is saved under the key that Add proposed.
    EXPECT_EQ(
        testdb::scalar("select loadid || '|' || loadno || '|' || coalesce(sealno, '-') || '|' || boxcount || '|' || "
                       "advisedqty || '|' || reference1 || '|' || coalesce(reference2, '-') || '|' || createuid "
                       "from deliveryoffloads where deliveryid = " +
                       num(d.id)),
        num(second) + "|L-7|-|12|14|R1|-|" + num(kClerk));
    // The form's own dataset must have the new row without being reopened, with the clerk's name
    // for the stored user id.
    EXPECT_EQ(f->dtOffLoads()->RecordCount(), 1);
    EXPECT_EQ(f->dtOffLoads()->FieldByName("CREATEUSERNAME").AsString(), "Cor Clerk");
}

TEST_F(DeliveryOffloadsScreen, EditUpdatesTheCurrentRowUnderTheSavingUser)
{
    offload("L1");
    const int load = offload("L2");
    auto f = open();
    // Edit works on the dataset's current row, so the test moves to L2 first and leaves L1 as the
    // row that must not be touched.
    ASSERT_TRUE(f->dtOffLoads()->Locate("LOADID", load));
    button(*f, "btnEdit")->click();
    EXPECT_EQ(edit(*f, "edtLoadNo")->text(), "L2");
    EXPECT_EQ(edit(*f, "edtSealNo")->text(), "S-L2");
    edit(*f, "edtSealNo")->setText(" ");
    edit(*f, "edtBoxCount")->setText("9");
    // The user changes after the panel was opened, and the saved row carries the new one. So the
    // id is read at the moment of saving, and an edit overwrites the user who created the row.
    core->User().FUID = kUser;
    button(*f, "btnSave")->click();
    EXPECT_EQ(
        testdb::scalar("select coalesce(sealno, '-') || '|' || boxcount || '|' || createuid from deliveryoffloads "
                       "where loadid = " +
                       num(load)),
        "-|9|" + num(kUser));
    // Still two rows, so the edit updated its row and added none.
    EXPECT_EQ(count(), 2);
}

TEST_F(DeliveryOffloadsScreen, EditAndDeleteWithoutARowAsk)
{
    auto f = open();
    // With an empty list both buttons give a hint of the information type, not an error, and no
    // panel opens.
    for (const char *name : {"btnEdit", "btnDelete"}) {
        messages->clear();
        button(*f, name)->click();
        EXPECT_EQ(messages->last(), "Please select an item first!") << name;
        EXPECT_EQ(messages->shown().front().type, TMsgDlgType::mtInformation);
    }
    EXPECT_FALSE(f->pnlEdit()->isVisible());
}

TEST_F(DeliveryOffloadsScreen, DeletingThreeSelectedRowsIsOneTransaction)
{
    const int keep = offload("L0");
    for (const char *load : {"L1", "L2", "L3"})
        offload(load);
    // The third delete fails: none of the three may go.
    testdb::exec(
        "create function offloads_test_no_l3() returns trigger language plpgsql as $$ begin if old.loadno = 'L3' "
        "then raise exception 'L3 is held'; end if; return old; end $$");
    // The function raises an error for L3 and returns the old row for the others, which lets their
    // deletes go on; a null from a before trigger would skip them silently.
    testdb::exec("create trigger offloads_hold before delete on deliveryoffloads for each row execute function "
                 "offloads_test_no_l3()");
    auto f = open();
    // Record numbers start at 1, so 2 to 4 are L1 to L3 and L0 stays unselected.
    for (int recNo : {2, 3, 4})
        f->grdOffloads()->SelectRecord(recNo);
    messages->answer(mrYes);
    button(*f, "btnDelete")->click();
    EXPECT_TRUE(messages->last().contains("L3 is held")) << messages->last().toStdString();
    // All four rows are back to where they were: a delete that went through before L3 failed is
    // undone with it.
    EXPECT_EQ(count(), 4);
    EXPECT_FALSE(f->Changed);
    // The trigger is dropped before its function, because PostgreSQL refuses to drop a function
    // that a trigger still uses.
    testdb::exec("drop trigger offloads_hold on deliveryoffloads");
    testdb::exec("drop function offloads_test_no_l3()");

    messages->clear();
    messages->answer(mrYes);
    // The rows are not selected again, so this works only because the failed delete left the
    // selection in place.
    button(*f, "btnDelete")->click();
    EXPECT_EQ(messages->shown().front().text, "Are you sure you want to remove all selected records?");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(stockfixture::scalarInt("select loadid from deliveryoffloads where deliveryid = " + num(d.id)), keep);
    EXPECT_TRUE(f->Changed);
    EXPECT_EQ(f->dtOffLoads()->RecordCount(), 1);
}

TEST_F(DeliveryOffloadsScreen, ANoToDeleteKeepsTheRows)
{
    offload("L1");
    auto f = open();
    messages->answer(mrNo);
    button(*f, "btnDelete")->click();
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(f->Changed);
}

TEST_F(DeliveryOffloadsScreen, PrintAsksPreviewPrintOrNothing)
{
    offload("L1");
    auto f = open();
    // The three answers lead to three ways: Cancel prints nothing, No prints without a preview and
    // Yes shows the preview.
    messages->answer(mrCancel);
    button(*f, "btnPrint")->click();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ReportPrintJobCount(), 0);
    messages->answer(mrNo);
    button(*f, "btnPrint")->click();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ReportPrintJobCount(), 1);
}

TEST_F(DeliveryOffloadsScreen, TheListAndTheOneLoadPrintTheDeliveryAndTheRows)
{
    offload("L1", 5);
    offload("L2", 7);
    auto f = open();
    // Calling the method directly skips the question, so no answer is queued for it.
    f->PrintDeliveryOffloads(true);
    EXPECT_EQ(texts("mmLOADNO"), (QStringList{"L1", "L2"}));
    EXPECT_EQ(texts("mmBOXCOUNT"), (QStringList{"5", "7"}));
    EXPECT_EQ(texts("mmREF1"), QStringList{"TRK-1"});
    EXPECT_EQ(texts("mmPONO"), QStringList{"DDPO" + QString::number(d.po)});
    EXPECT_EQ(texts("mmDOOR"), QStringList{"CORBIN"});
    EXPECT_EQ(texts("mmARRIVALDATE"), QStringList{"04/03/2026 05:06:07"});
    EXPECT_EQ(options.back().spreadsheetFileName, "Zarn5DeliveryOffloads." + QString::number(d.id) + ".xlsx");

    // The menu action prints only the current row, which is now L2. It does ask about the preview,
    // so an answer is queued.
    f->dtOffLoads()->Last();
    messages->answer(mrYes);
    f->ppOffloads()->findChild<QAction *>("miPrintOffload")->trigger();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(texts("mmTitle"), QStringList{"DELIVERY OFFLOAD"});
    EXPECT_EQ(texts("mmLOADNO"), QStringList{"L2"});
    EXPECT_EQ(texts("mmSEALNO"), QStringList{"S-L2"});
    EXPECT_EQ(texts("mmUSER"), QStringList{"Cor Clerk"});
    EXPECT_EQ(options.back().spreadsheetFileName, "Zarn5DeliveryOffload." + QString::number(d.id) + ".xlsx");
}

TEST_F(DeliveryOffloadsScreen, TheLayoutsFollowTheClientAndFailAsTheirs)
{
    struct Case {
        const char *list, *one;
        QString listFailure, oneFailure;
        bool vorla;
    };
    // An empty failure means that the print must succeed. Vorla is found in any letter case, a
    // blank or empty name counts as not specified, and a layout of the invoice form is as unknown
    // here as a name that does not exist.
    const Case cases[] = {
        {"frxDeliveryOffloadsVorla", "FRXOFFLOADVORLA", {}, {}, true},
        {" ", "", "SYSERR342: Component name for delivery offloads not specified for this client",
         "SYSERR342: Component name for delivery offloads not specified for this client", false},
        {"frxDeliveryInvoice", "frxNone", "SYSERR483: Component frxDeliveryInvoice not found",
         "SYSERR483: Component frxNone not found", false},
    };
    for (const Case &c : cases) {
        // The layout names belong to the client, so each case needs a new one. Assigning to d
        // makes offload and open follow it.
        d = clientDelivery(layoutClient("frxDeliveryInvoice", "frxDeliveryContainerReceipt", c.list, c.one));
        offload("L1");
        auto f = open();
        // Emptied so that the count of two below covers only the list and the single load of this
        // case.
        shown.clear();
        SCOPED_TRACE(c.list);
        EXPECT_EQ(failureOf([&] { f->PrintDeliveryOffloads(true); }), c.listFailure);
        EXPECT_EQ(failureOf([&] { f->PrintOffload(true); }), c.oneFailure);
        if (c.vorla) {
            ASSERT_EQ(shown.size(), 2u);
            for (const TRenderedReport &r : shown)
                EXPECT_NE(r.pages.front().Find(QStringLiteral("picLogo2")), nullptr);
        }
    }
    // Only the id in memory changes, to one that no delivery has. The form still opens, and the
    // failure comes with the print.
    d.id = 999999;
    auto f = open();
    EXPECT_EQ(failureOf([&] { f->PrintDeliveryOffloads(true); }), "Delivery does not exist");
}

TEST_F(DeliveryOffloadsScreen, TheDeliveryListsActionReportsAChange)
{
    offload("L1");
    messages->answer(mrYes);
    // The handler is set up before the call, since OpenDeliveryOffloads returns only after its
    // dialog is closed. It deletes the current row, using the Yes queued above, and then closes
    // the dialog.
    auto done = answerModalOf<TfrmDeliveryOffloads>([](TfrmDeliveryOffloads *f) {
        f->btnDeleteClick();
        f->accept();
    });
    TDeliveryActionContext context;
    context.DeliveryID = d.id;
    // The true result comes from the deleted row, which tells the caller that the offloads have
    // changed.
    EXPECT_TRUE(OpenDeliveryOffloads(context));
    waitForAnswer(done);
    EXPECT_EQ(count(), 0);
}

} // namespace
