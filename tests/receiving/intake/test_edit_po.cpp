/*
 * Drives the purchase order screen and its PO picker against a live test database, clicking
 * through the form's own handlers and then checking message texts and table rows. SetUp seeds one
 * fixed set of rows and signs the user in, open() builds the screen with scripted answers, and
 * TearDown removes the rows again. New POs are captured as tmp_intakeline rows under a session
 * number and become poheader and intakeline rows on save, while existing POs are loaded with
 * SelectPO and edited in place. Replies to questions must be queued before the click that raises
 * them.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "answermodal.h"
#include "core/shell/uScreenRegistry.h"
#include "orders/uAddOrderItems.h"
#include "orders/ufrmAddOrderItems.h"
#include "receiving/uReceivingRegistration.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "receiving/intake/uEditPO.h"
#include "receiving/intake/ufrmEditPO.h"
#include "receiving/intake/ufrmSelectPO.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>

namespace {

// One client of the user with a customer and two products (SKUs EPO1, EPO2); a second
// client the user does not have. The add-items dialog is stood in for by its service.
class EditPOTest : public ::testing::Test
{
protected:
    // The same number serves as user, client and customer id in separate tables. The seed and
    // cleanup SQL spell it out as 5401, so a change here has to be made there too.
    static constexpr int kUser = 5401;
    static constexpr int kClient = 5401;
    static constexpr int kCustomer = 5401;

    void SetUp() override
    {
        // The ids are fixed, so rows left by a run that stopped halfway would collide with the
        // inserts below. Neither screen nor dm exists yet, so only the deletes take effect.
        TearDown();
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values "
            "(5401, 'EPOC1', 'EPO One', 'EPO Client One'), (5402, 'EPOC2', 'EPO Two', 'EPO Client Two');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(5401, 5401, 'EPOK1', 'EPO Customer');"
            "insert into sysusers (uid, userno, username, usersurname) values (5401, 'EPO', 'Epo', 'Tester');"
            "insert into sysusers_clients (uid, clientid) values (5401, 5401);"
            "insert into productmaster (productid, styleno, skuno) values (5401, 'EPOSTYLE', 'EPO1'), "
            "(5402, 'EPOSTYLE', 'EPO2')");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // The user id must be set, and the sysusers_clients row inserted, before the client list
        // is loaded for that user.
        gCore->User().FUID = kUser;
        gCore->LoadUserClients();
        messages->setStrict(true);
    }

    void TearDown() override
    {
        // The screen goes before dm because its add-items handler dereferences dm. Tests that
        // never call open() leave screen null and skip this.
        if (screen) {
            screen->OnAddItems = nullptr;
            screen.reset();
        }
        dm.reset();
        // Dependent rows go first, since they are found through their parents: tmp_intakeline
        // through items, and the lines and their details through poheader. Deleting a parent
        // earlier would leave those subqueries with nothing to match. The two settings are removed
        // as well, so a value set by one test does not reach the next.
        testdb::exec(
            "delete from tmp_intakeline where itemid in (select itemid from items where productid in (5401, 5402));"
            "delete from intakelinedetail where intakelineid in (select intakelineid from intakeline where poid in "
            "(select poid from poheader where clientid in (5401, 5402)));"
            "delete from intakeline where poid in (select poid from poheader where clientid in (5401, 5402));"
            "delete from poheader where clientid in (5401, 5402);"
            "delete from items where productid in (5401, 5402);"
            "delete from productmaster where productid in (5401, 5402);"
            "delete from sysusers_clients where uid = 5401;"
            "delete from sysusers where uid = 5401;"
            "delete from customers where customerid = 5401;"
            "delete from clients where clientid in (5401, 5402);"
            "delete from systemkeys where key_name in ('ALLOW_ADDITIONAL_ITEMS', 'ALLOW_MIXED_ITEM_PALLET')");
    }

    // Creates and shows the screen with both callbacks wired to the fixture. They capture this and
    // read the next... fields when they fire, so a test can change its answers between clicks. The
    // fixture keeps ownership; the returned pointer is only borrowed.
    TfrmEditPO *open()
    {
        screen = std::make_unique<TfrmEditPO>();
        // Mode and key come from the screen and say where the items go, so the same handler serves
        // a new capture and the lines of an existing PO. Returning true reports that items were
        // added.
        screen->OnAddItems = [this](const QString &mode, int key, int) {
            TAddItemsRequest request;
            request.Mode = mode;
            request.TargetID = key;
            request.CustomerID = kCustomer;
            request.ProductIDs = nextProducts;
            request.Quantity = nextQuantity;
            TPgQuery query(&dm->dbMain(), nullptr);
            TCAddOrderItems(*gCore, query).Write(request);
            return true;
        };
        // Every prompt is answered with OK and nextAnswer, whatever value the screen offered. The
        // counter lets a test prove that a refusal came before the prompt.
        screen->OnPrompt = [this](QString &answer, const QString &, const QString &, const QString &) {
            ++prompts;
            answer = nextAnswer;
            return mrOk;
        };
        screen->show();
        return screen.get();
    }

    // Adds to the new capture through the button. The quantity applies to each product, so two
    // products with quantity 2 add 4 units. Both values stay set for later clicks.
    void add(QList<int> products, int quantity)
    {
        nextProducts = products;
        nextQuantity = quantity;
        screen->btnAddTmpIntakeLineClick();
    }

    QLineEdit *edit(const char *name) { return child<QLineEdit>(screen.get(), QLatin1String(name)); }

    // Inserts a PO straight into the table, past the screen's checks, and returns its id. The
    // default status 1020 is the one a saved PO gets; extra is a raw SET list, run as a second
    // statement.
    int makePO(const std::string &pono, int client, int manual, int status = 1020, const std::string &extra = "")
    {
        const int id = Int("insert into poheader (poid, clientid, pono, statusid, allowmanupdate) values "
                           "(nextval('gen_poid'), " + S(client) + ", '" + pono + "', " + S(status) + ", " +
                           S(manual) + ") returning poid");
        if (!extra.empty())
            testdb::exec("update poheader set " + extra + " where poid = " + S(id));
        return id;
    }

    // Lines refer to items rather than products, so the item for this product and kCustomer is
    // looked up or created first. A received value above 0 produces a line the screen refuses to
    // edit.
    int makeLine(int po, int product, int qty, int received = 0)
    {
        const int item = gCore->FindOrCreateItem(gCore->Query(), product, kCustomer, {}, {}, {}, {}, {}, {}, {}, {});
        return Int("insert into intakeline (poid, itemid, orderedqty, receivedqty, stackedqty, stagedqty, statusid) "
                   "values (" + S(po) + ", " + S(item) + ", " + S(qty) + ", " + S(received) +
                   ", 0, 0, 1030) returning intakelineid");
    }

    // Members are destroyed in reverse order, so screen, declared after dm, would still go first
    // even without the explicit resets in TearDown.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmEditPO> screen;
    ScopedScriptedMessages messages;
    QList<int> nextProducts;
    int nextQuantity = 1;
    QString nextAnswer;
    int prompts = 0;
};

TEST_F(EditPOTest, SaveChecksComeInOrderAndBlanketPOsSaveWithoutLines)
{
    open();
    auto *blanket = child<TJHComboBox>(screen.get(), QStringLiteral("cmbBlanketPO"));
    EXPECT_EQ(blanket->currentIndex(), 0); // no setting: non-blanket
    // The number is blank as well, yet the message is about items, so for a non-blanket PO that
    // check comes before the one on the number.
    screen->btnSaveTmpIntakeClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please add some items to the order before trying to save."));

    auto *client = child<TJHComboBox>(screen.get(), QStringLiteral("cmbClientsCreate"));
    // The combo index is also the value stored in blanketpo, as the query at the end of each round
    // confirms.
    for (int option : {1, 2}) {
        blanket->setCurrentIndex(option);
        // With client and number both missing, the client is asked for first. Filling in one field
        // at a time then brings out the next message, until the save succeeds without any items.
        client->setCurrentIndex(-1);
        edit("edtAddPONo")->clear();
        screen->btnSaveTmpIntakeClick();
        EXPECT_EQ(messages->last(), QStringLiteral("Please select a client first."));
        client->setCurrentIndex(0);
        screen->btnSaveTmpIntakeClick();
        EXPECT_EQ(messages->last(), QStringLiteral("Please enter an order no first."));
        edit("edtAddPONo")->setText(QStringLiteral("EPOBLANKET%1").arg(option));
        screen->btnSaveTmpIntakeClick();
        EXPECT_EQ(messages->last(), QStringLiteral("Purchase order successfully created"));
        EXPECT_EQ(Int("select blanketpo from poheader where pono = 'EPOBLANKET" + S(option) + "'"), option);
    }
    EXPECT_EQ(Int("select count(*) from intakeline a join poheader b on b.poid = a.poid where b.clientid = 5401"), 0);
}

TEST_F(EditPOTest, SavedPOHoldsTheCaptureAndTheSessionRowsGo)
{
    testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('ALLOW_MIXED_ITEM_PALLET', "
                 "'General', 'True')");
    open();
    add({5401}, 3);
    // Product 5401 is added twice: 3 + 2 + 2 makes 7 units, but only two rows, because a repeated
    // item does not get a row of its own.
    add({5401, 5402}, 2);
    EXPECT_EQ(screen->TotalUnits(), 7);
    // Read before saving, because a successful save resets the session to -1 and the rows could no
    // longer be looked up.
    const int session = screen->CaptureSessionID();
    EXPECT_EQ(Int("select count(*) from tmp_intakeline where sessionid = " + S(session)), 2);
    edit("edtAddPONo")->setText(QStringLiteral("EPOSAVED"));
    // The surrounding blanks must be gone in the stored value, which is compared as R1 below.
    edit("edtRef1Create")->setText(QStringLiteral("  R1  "));
    screen->btnSaveTmpIntakeClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Purchase order successfully created"));
    // One string compares nine columns at once. The coalesce calls matter: in SQL a single null
    // operand would turn the whole concatenation into null. The sixth value, 1, reflects the
    // ALLOW_MIXED_ITEM_PALLET setting inserted above, and the untouched ref2 and location must be
    // stored as null.
    EXPECT_EQ(testdb::scalar("select posource || '/' || allowmanupdate || '/' || allowpoupdate || '/' || statusid || "
                             "'/' || ref1 || '/' || allowmixeditempallet || '/' || coalesce(ref2, 'null') || '/' || "
                             "coalesce(locationid::text, 'null') || '/' || createuid from poheader where pono = "
                             "'EPOSAVED'"),
              "Internal/1/0/1020/R1/1/null/null/5401");
    EXPECT_EQ(Int("select count(*) from intakeline a join poheader b on b.poid = a.poid where b.pono = 'EPOSAVED' "
                  "and a.statusid = 1030 and a.receivedqty = 0 and a.stackedqty = 0 and a.stagedqty = 0"),
              2);
    EXPECT_EQ(Int("select sum(orderedqty) from intakeline a join poheader b on b.poid = a.poid where b.pono = "
                  "'EPOSAVED'"),
              7);
    EXPECT_EQ(Int("select count(*) from tmp_intakeline where sessionid = " + S(session)), 0);
    EXPECT_EQ(screen->CaptureSessionID(), -1);
    EXPECT_EQ(screen->TotalUnits(), 0);
    EXPECT_TRUE(edit("edtAddPONo")->text().isEmpty());
}

TEST_F(EditPOTest, ADuplicatePONumberSurfacesAsTheDatabaseRefusal)
{
    makePO("EPODUP", kClient, 1);
    open();
    add({5401}, 1);
    edit("edtAddPONo")->setText(QStringLiteral("EPODUP"));
    screen->btnSaveTmpIntakeClick();
    // The refusal text comes from the database, so the test only requires that it is not the
    // success message.
    EXPECT_NE(messages->last(), QStringLiteral("Purchase order successfully created"));
    EXPECT_EQ(Int("select count(*) from poheader where pono = 'EPODUP'"), 1);
    EXPECT_EQ(screen->TotalUnits(), 1); // the capture stays
}

TEST_F(EditPOTest, DoubleClickOnABlankNumberDrawsTheSession)
{
    open();
    // After setval to 41 the sequence hands out 42, which is padded to seven digits behind GEN. A
    // number already typed in is left alone by the second double click.
    testdb::exec("select setval('gen_sessionid', 41)");
    screen->edtAddPONoDblClick();
    EXPECT_EQ(edit("edtAddPONo")->text(), QStringLiteral("GEN0000042"));
    edit("edtAddPONo")->setText(QStringLiteral("MINE"));
    screen->edtAddPONoDblClick();
    EXPECT_EQ(edit("edtAddPONo")->text(), QStringLiteral("MINE"));
}

TEST_F(EditPOTest, CaptureQuantityAnswers)
{
    open();
    add({5401}, 5);
    const int session = screen->CaptureSessionID();
    // Reads the stored quantity afresh each time. It relies on the session holding a single row,
    // which is so because one product was added.
    auto qty = [&] { return Int("select orderedqty from tmp_intakeline where sessionid = " + S(session)); };

    nextAnswer = QStringLiteral("5"); // the current value asks nothing
    screen->btnEditTmpIntakeLineClick();
    EXPECT_EQ(messages->count(), 0);

    nextAnswer = QStringLiteral("abc");
    screen->btnEditTmpIntakeLineClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a valid numeric value"));

    // A changed quantity needs a confirmation, so the reply is queued before the click that asks
    // for it.
    nextAnswer = QStringLiteral("8");
    messages->answer(mrYes);
    screen->btnEditTmpIntakeLineClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to adjust the quantity of all selected items to 8?"));
    EXPECT_EQ(qty(), 8);

    // Zero means removal and has its own question. Answering no leaves the 8 from the previous
    // step; the next click reuses the same "0" with a yes and deletes the row.
    nextAnswer = QStringLiteral("0");
    messages->answer(mrNo);
    screen->btnEditTmpIntakeLineClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to remove the selected items from the PO?"));
    EXPECT_EQ(qty(), 8);
    messages->answer(mrYes);
    screen->btnEditTmpIntakeLineClick();
    EXPECT_EQ(Int("select count(*) from tmp_intakeline where sessionid = " + S(session)), 0);
    EXPECT_EQ(screen->TotalUnits(), 0);
}

TEST_F(EditPOTest, ClosingIsRefusedWhileUnitsAreCaptured)
{
    open();
    add({5401}, 2);
    const int session = screen->CaptureSessionID();
    // The 2 captured units make the form refuse to close. Cancelling deletes the session's rows,
    // after which the same call succeeds.
    screen->close();
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(messages->last(), QStringLiteral("Please save/cancel the capture before closing the form."));
    messages->answer(mrYes);
    screen->btnCancelTmpIntakeClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to cancel this capture?"));
    EXPECT_EQ(Int("select count(*) from tmp_intakeline where sessionid = " + S(session)), 0);
    screen->close();
    EXPECT_FALSE(screen->isVisible());
}

TEST_F(EditPOTest, ClosingDropsTheOwnZeroUnitRowsOnly)
{
    open();
    // A quantity of 0 opens a capture session but leaves the total at 0, so closing is not
    // refused.
    add({5401}, 0);
    const int session = screen->CaptureSessionID();
    // Plants a row under a different session number. It copies the itemid from the item that add()
    // created, so it has to run after it. Its 4 units must not count towards this screen's total,
    // and the row must survive the close.
    testdb::exec("insert into tmp_intakeline (sessionid, itemid, orderedqty) select " + S(session + 100000) +
                 ", itemid, 4 from items where productid = 5401");
    EXPECT_EQ(screen->TotalUnits(), 0);
    screen->close();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(Int("select count(*) from tmp_intakeline where sessionid = " + S(session)), 0);
    EXPECT_EQ(Int("select count(*) from tmp_intakeline where sessionid = " + S(session + 100000)), 1);
}

TEST_F(EditPOTest, LineEditGuard)
{
    const int po = makePO("EPOGUARD", kClient, 1);
    const int open1 = makeLine(po, 5401, 4);
    const int received = makeLine(po, 5402, 4, 1);
    open();
    screen->SelectPO(po);
    EXPECT_EQ(edit("edtEditPONo")->text(), QStringLiteral("EPOGUARD"));
    TPgQuery *lines = screen->qryPOLines();
    ASSERT_EQ(lines->RecordCount(), 2);
    // Selects both lines. Locate moves the query to the line, and the grid then takes that record
    // number. One received line in the selection is enough to refuse the whole edit, so the
    // untouched line keeps its 4 as well and the sum stays 4 + 4 = 8.
    for (int id : {open1, received}) {
        ASSERT_TRUE(lines->Locate(QStringLiteral("INTAKELINEID"), id));
        screen->grdIntakeLines()->SelectRecord(lines->RecNo());
    }
    nextAnswer = QStringLiteral("9");
    screen->btnEditIntakeLineClick();
    EXPECT_EQ(messages->last(), QStringLiteral("This line has already been received, cannot edit."));
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(Int("select sum(orderedqty) from intakeline where poid = " + S(po)), 8);

    struct Case {
        std::string update;
        QString message;
    };
    // The updates build on each other on the same PO. The first sets a delivery while the status
    // is still 1020; the second has to clear it again, so that the message about the status is the
    // one that appears.
    const Case cases[] = {
        {"deliveryid = 987654",
         QStringLiteral("This order cannot be edited anymore due to the order having a delivery against it")},
        {"deliveryid = null, statusid = 1021", QStringLiteral("The order is no longer open, cannot edit.")},
    };
    for (const Case &c : cases) {
        testdb::exec("update poheader set " + c.update + " where poid = " + S(po));
        messages->clear();
        // With a product ready to add, a click that got past the guard would show up as a third
        // line.
        nextProducts = {5401};
        screen->btnAddIntakeLineClick();
        EXPECT_EQ(messages->last(), c.message);
        EXPECT_EQ(Int("select count(*) from intakeline where poid = " + S(po)), 2);
    }
}

TEST_F(EditPOTest, EditTabChangesAndRemovesLines)
{
    const int po = makePO("EPOEDIT", kClient, 1);
    const int line = makeLine(po, 5401, 4);
    // Gives the line a detail row, so that the removal further down can be seen to take the detail
    // along with the line.
    testdb::exec("insert into intakelinedetail (intakelineid, qtyordered, lineno, createuid) values (" + S(line) + ", 4, '1', 5401)");
    open();
    screen->SelectPO(po);
    nextProducts = {5402};
    nextQuantity = 3;
    screen->btnAddIntakeLineClick();
    // Two records here show that the add reached the PO and that the screen's line query was
    // refreshed.
    EXPECT_EQ(screen->qryPOLines()->RecordCount(), 2);

    ASSERT_TRUE(screen->qryPOLines()->Locate(QStringLiteral("INTAKELINEID"), line));
    screen->grdIntakeLines()->SelectRecord(screen->qryPOLines()->RecNo());
    nextAnswer = QStringLiteral("6");
    messages->answer(mrYes);
    screen->btnEditIntakeLineClick();
    EXPECT_EQ(Int("select orderedqty from intakeline where intakelineid = " + S(line)), 6);

    // The line is located and selected anew before each edit rather than relying on the selection
    // left by the previous one.
    ASSERT_TRUE(screen->qryPOLines()->Locate(QStringLiteral("INTAKELINEID"), line));
    screen->grdIntakeLines()->SelectRecord(screen->qryPOLines()->RecNo());
    nextAnswer = QStringLiteral("0");
    messages->answer(mrYes);
    screen->btnEditIntakeLineClick();
    EXPECT_EQ(Int("select count(*) from intakeline where intakelineid = " + S(line)), 0);
    EXPECT_EQ(Int("select count(*) from intakelinedetail where intakelineid = " + S(line)), 0);

    edit("edtPODescEdit")->setText(QStringLiteral("Changed"));
    screen->btnSaveHeaderClick();
    EXPECT_EQ(testdb::scalar("select podesc from poheader where poid = " + S(po)), "Changed");
    edit("edtEditPONo")->clear();
    screen->btnSaveHeaderClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter an order number."));
}

TEST_F(EditPOTest, PickerListsTheUsersHandMadePOs)
{
    // Each PO covers one rule: 3 is not open to manual change and 4 belongs to a client the user
    // lacks, so neither is listed. XGENEPO5 is listed at first but must drop out for GEN*, which
    // matches only from the start of the number.
    makePO("GENEPO1", kClient, 1);
    makePO("GENEPO2", kClient, 1);
    makePO("GENEPO3", kClient, 0);
    makePO("GENEPO4", 5402, 1);
    makePO("XGENEPO5", kClient, 1);
    TfrmSelectPO picker;
    picker.show();
    // Walks the picker's query from the first row and sorts the numbers, so the comparisons do not
    // depend on the list's order.
    auto listed = [&] {
        QStringList numbers;
        TPgQuery *q = picker.qryPOs();
        for (q->First(); !q->Eof(); q->Next())
            numbers << q->FieldByName("PONO").AsString();
        numbers.sort();
        return numbers;
    };
    EXPECT_EQ(listed(), (QStringList{"GENEPO1", "GENEPO2", "XGENEPO5"}));
    picker.edtPO()->setText(QStringLiteral("GEN*"));
    picker.btnShowClick();
    EXPECT_EQ(listed(), (QStringList{"GENEPO1", "GENEPO2"}));
    picker.edtPO()->setText(QStringLiteral("GENEPO2"));
    picker.btnShowClick();
    EXPECT_EQ(listed(), (QStringList{"GENEPO2"}));
    picker.btnSelectClick();
    EXPECT_EQ(picker.SelectedPOID, Int("select poid from poheader where pono = 'GENEPO2'"));
}

TEST_F(EditPOTest, EnterInThePickersListTakesTheCurrentRow)
{
    makePO("GENEPO1", kClient, 1);
    makePO("GENEPO2", kClient, 1);
    TfrmSelectPO picker;
    // The picker lives on the stack, and Enter closes it while the test still reads its result.
    // Deleting it on close would free an object that was not allocated on the heap.
    picker.setAttribute(Qt::WA_DeleteOnClose, false);
    picker.show();
    // Qt lets Enter press a dialog's default button, so the PO field has to deal with the key
    // itself or it would select a row.
    EXPECT_TRUE(child<QPushButton>(&picker, "btnSelect")->isDefault());
    // Enter in the PO field shows the list again and picks nothing.
    picker.edtPO()->setText(QStringLiteral("GEN*"));
    picker.edtPO()->setFocus();
    PressKey(picker.edtPO(), Qt::Key_Return);
    EXPECT_EQ(picker.SelectedPOID, 0);
    EXPECT_TRUE(picker.isVisible());
    // Moves to the second PO, so the result shows that Enter takes the current row and not simply
    // the first.
    ASSERT_TRUE(picker.qryPOs()->Locate(QStringLiteral("PONO"), QStringLiteral("GENEPO2")));
    QWidget *grid = child<QWidget>(&picker, "grdPOs");
    grid->setFocus();
    PressKey(grid, Qt::Key_Return);
    EXPECT_EQ(picker.SelectedPOID, Int("select poid from poheader where pono = 'GENEPO2'"));
    EXPECT_EQ(picker.ModalResult(), mrOk);
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(EditPOTest, CapturesTwoItemsThroughTheAddItemsDialog)
{
    TScreenRegistry registry;
    RegisterReceivingScreens(registry);
    std::unique_ptr<QWidget> made(registry.create(QStringLiteral("TfrmEditPO"), nullptr));
    auto *form = qobject_cast<TfrmEditPO *>(made.get());
    ASSERT_NE(form, nullptr);
    form->show();
    bool locked = true;
    // The answer has to be arranged before the click that opens the modal dialog. The handler then
    // fills the dialog in and submits it.
    auto done = answerModalOf<TfrmAddOrderItems>([&](TfrmAddOrderItems *dialog) {
        auto *clients = dialog->findChild<TJHComboBox *>(QStringLiteral("cmbClients"));
        // The dialog must come up with the capture's client preselected and not changeable. A
        // missing combo box also counts as not locked.
        locked = clients && !clients->isEnabled() && clients->ActualInt() == kClient;
        dialog->findChild<QLineEdit *>(QStringLiteral("edtStyleNo"))->setText(QStringLiteral("EPOSTYLE"));
        dialog->btnShowClick();
        // Grid record numbers start at 1. The style matches both seeded products, so two rows are
        // selected.
        for (int recNo = 1; recNo <= dialog->qryProducts()->RecordCount(); ++recNo)
            dialog->grdProducts()->SelectRecord(recNo);
        dialog->findChild<TJHComboBox *>(QStringLiteral("cmbCustomers"))->setCurrentIndex(0);
        dialog->findChild<QLineEdit *>(QStringLiteral("edtQuantity"))->setText(QStringLiteral("3"));
        dialog->btnAddToOrderClick();
    });
    form->btnAddTmpIntakeLineClick();
    waitForAnswer(done);
    EXPECT_TRUE(locked);
    // Two products with 3 units each. The dialog's work has to be finished by now, hence the wait
    // above.
    EXPECT_EQ(form->TotalUnits(), 6);
    form->findChild<QLineEdit *>(QStringLiteral("edtAddPONo"))->setText(QStringLiteral("EPOTWO"));
    form->btnSaveTmpIntakeClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Purchase order successfully created"));
    EXPECT_EQ(Int("select count(*) from intakeline a join poheader b on b.poid = a.poid where b.pono = 'EPOTWO'"), 2);
    form->close();
    EXPECT_FALSE(form->isVisible());
}

} // namespace
