/*
 * Exercises the product type and custom status screens through their own menus, fields and
 * buttons, then checks the outcome in the database with SQL. The fixture owns the data module, one
 * screen of each kind and the scripted messages that answer confirmations and record what was
 * shown. A test opens a screen, triggers a popup item to open the panel or delete, and saves
 * through the helpers. The cases cover opening from the main menu, field checks, protection of
 * types and statuses in use, numbering of statuses and hiding in place of deletion.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/shell/uScreenRegistry.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "scriptedmessages.h"
#include "setup/codes/ufrmCustomStatuses.h"
#include "setup/codes/ufrmProductTypes.h"
#include "setup/uSetupRegistration.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <memory>
#include <string>

namespace {

// Walks the query from first row to last and leaves it at the end, so a caller that next acts on a
// row has to Locate it again.
QStringList Column(TPgQuery *q, const char *field)
{
    QStringList values;
    for (q->First(); !q->Eof(); q->Next())
        values << q->FieldByName(field).AsString();
    return values;
}

class ProductTypesTest : public ::testing::Test
{
protected:
    // The saves are expected to stamp this id on their rows, and the status test spells it out as
    // 5390 in its expected text.
    static constexpr int kUser = 5390;

    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = kUser;
        // The menu test's rights callback looks these names up through gCore->HasAction.
        gCore->User().FActions = QStringList{"MNUPRODUCTTYPES", "MNUCUSTOMSTATUSES"};
        messages->setStrict(true);
        clean();
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid, createuid) values (" +
                     std::to_string(kUser) + ", 'PTUSR', 'Petra', 'Types', 1001, 0) on conflict do nothing");
    }

    void TearDown() override
    {
        types.reset();
        statuses.reset();
        dm.reset();
        // Runs after the data module is gone, as testdb does not depend on it.
        clean();
    }

    static void clean()
    {
        // Rows go before the rows they refer to: lines before their headers and items, items
        // before products. Every custom status is removed, not just those a test added, because
        // the tests expect numbering to begin at 9001.
        testdb::exec("delete from huline where hulineid between 539000 and 539099;"
                     "delete from huheader where huno like 'PT%';"
                     "delete from items where productid in (select productid from productmaster where skuno like 'PT-%');"
                     "delete from customers where customerno = 'PTK';"
                     "delete from clients where clientno = 'PTC';"
                     "delete from productmaster where skuno like 'PT-%';"
                     "delete from producttypes where typeno like 'PT%';"
                     "delete from status where statussubgroup = 'CUSTOM';"
                     "delete from sysusers where uid = " +
                     std::to_string(kUser));
    }

    // The sku must start with "PT-", or clean() will not find the product or its items.
    static void product(const std::string &sku, const std::string &type)
    {
        testdb::exec("insert into productmaster (productid, skuno, styleno, styledesc, typeno) values "
                     "(nextval('gen_productid'), '" +
                     sku + "', 'S', 'S', '" + type + "')");
    }

    TfrmProductTypes *openTypes()
    {
        types = std::make_unique<TfrmProductTypes>();
        types->show();
        return types.get();
    }

    TfrmCustomStatuses *openStatuses()
    {
        statuses = std::make_unique<TfrmCustomStatuses>();
        statuses->show();
        return statuses.get();
    }

    // Expects the panel to be open already through miAdd or miEdit. It does not judge the result,
    // so callers look at the messages or the table.
    void saveType(const QString &code, const QString &desc)
    {
        child<QLineEdit>(types.get(), "edtType")->setText(code);
        child<QLineEdit>(types.get(), "edtDescription")->setText(desc);
        child<QPushButton>(types.get(), "btnSave")->click();
    }

    // Returns the sort order the panel proposed before the save, not the id of the new status. It
    // does not check that the save succeeded, which lets a test pass a blank description.
    int addStatus(const QString &desc)
    {
        statuses->PopupItem("miAdd")->trigger();
        const int proposed = child<QSpinBox>(statuses.get(), "seSortOrder")->value();
        child<QLineEdit>(statuses.get(), "edtStatus")->setText(desc);
        child<QPushButton>(statuses.get(), "btnSave")->click();
        return proposed;
    }

    // Edit and delete act on the list's current row, so this comes before either of them.
    void selectStatus(const QString &desc)
    {
        ASSERT_TRUE(statuses->qryStatuses()->Locate("STATUSDESC", desc));
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmProductTypes> types;
    std::unique_ptr<TfrmCustomStatuses> statuses;
};

TEST_F(ProductTypesTest, TheMenuOpensBothScreensThroughTheRegistry)
{
    // Both rows are inserted before the screens open, so their first read of the list has to
    // include them.
    testdb::exec("insert into producttypes (typeno, typedesc) values ('PTM', 'Menu type')");
    testdb::exec("insert into status (statusid, statusdesc, sortindex, statusgroup, statussubgroup) values "
                 "(9001, 'Menu status', 1, 'Inventory', 'CUSTOM')");
    // Declared before the window, so it outlives it.
    TScreenRegistry registry;
    RegisterSetupScreens(registry);
    TfrmMDIMain window(registry);
    // The first callback answers from the user's action list set in SetUp; the second always
    // grants.
    window.setRights({[](const QString &name) { return gCore->HasAction(name); }, [] { return true; }});
    TMainWindowHooks hooks;
    // Accepts the login at once, so no dialog waits for input. The remaining hooks do nothing or
    // answer false.
    hooks.login = [](QWidget *) {
        TLoginResult result;
        result.accepted = true;
        return result;
    };
    hooks.endSession = [] {};
    hooks.resetUser = [] {};
    hooks.checkConnection = [] {};
    hooks.enableVIXReports = [] { return false; };
    window.setHooks(hooks);
    window.show();
    // Login comes first, then the two screens; the order of the clicks is the order in which
    // childScreens() is read below.
    window.clickItem("mnuLogin");
    window.clickItem("mnuProductTypes");
    window.clickItem("mnuCustomStatuses");
    ASSERT_EQ(window.childScreens().size(), 2);
    auto *typesScreen = qobject_cast<TfrmProductTypes *>(window.childScreens()[0]);
    auto *statusScreen = qobject_cast<TfrmCustomStatuses *>(window.childScreens()[1]);
    ASSERT_NE(typesScreen, nullptr);
    ASSERT_NE(statusScreen, nullptr);
    EXPECT_EQ(typesScreen->windowTitle(), "Product Types");
    EXPECT_EQ(statusScreen->windowTitle(), "Custom Statuses");
    EXPECT_TRUE(typesScreen->qryTypes()->Locate("TYPENO", QStringLiteral("PTM")));
    // The whole list is compared here, since clean() removed every other custom status. Product
    // types outside the test's prefix may exist, so that list is only searched.
    EXPECT_EQ(Column(statusScreen->qryStatuses(), "STATUSDESC"), QStringList{"Menu status"});
}

TEST_F(ProductTypesTest, SaveChecksTheFieldsAndGuardsTypesThatProductsCarry)
{
    openTypes();
    types->PopupItem("miAdd")->trigger();
    EXPECT_TRUE(types->pnlEdit()->isVisibleTo(types.get()));
    // Each entry leaves one field with nothing but spaces, so blank text must count as missing.
    // The panel is opened once for both, since a refusal keeps it open.
    struct {
        const char *code, *desc, *message;
    } refused[] = {{"  ", "Desc", "Please enter a type number or code"}, {"PTX", " ", "Please enter a type description"}};
    for (const auto &c : refused) {
        messages->clear();
        saveType(c.code, c.desc);
        EXPECT_EQ(messages->last(), c.message);
    }
    EXPECT_EQ(Int("select count(*) from producttypes where typeno like 'PT%'"), 0);

    messages->clear();
    // The spaces round both values must be trimmed: the row is looked up as exactly 'PTA' and its
    // description has to read "Used type".
    saveType(" PTA ", " Used type ");
    EXPECT_EQ(messages->count(), 0);
    EXPECT_FALSE(types->pnlEdit()->isVisibleTo(types.get()));
    EXPECT_EQ(testdb::scalar("select typedesc || '/' || createuid from producttypes where typeno = 'PTA'"),
              "Used type/" + std::to_string(kUser));
    types->PopupItem("miAdd")->trigger();
    saveType("PTB", "Free type");
    // This product makes PTA a type in use while PTB stays free, which is the difference the rest
    // of the test rests on.
    product("PT-1", "PTA");
    types->ShowTypes();

    // In use: not deleted, and its code stays; the description may change.
    ASSERT_TRUE(types->qryTypes()->Locate("TYPENO", QStringLiteral("PTA")));
    messages->clear();
    // Answers the confirmation; the refusal then follows as the second message.
    messages->answer(mrYes);
    types->PopupItem("miDelete")->trigger();
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->shown()[0].text, "Are you sure that you want to delete type \"PTA\"?");
    EXPECT_EQ(messages->last(), "This type is in use and cannot be deleted.");
    types->PopupItem("miEdit")->trigger();
    messages->clear();
    // Changes code and description together. The refusal must drop both, so the old description is
    // still in the table.
    saveType("PTZ", "Renamed");
    EXPECT_EQ(messages->last(), "The code of type \"PTA\" cannot be changed - it is in use by 1 product(s).");
    EXPECT_EQ(testdb::scalar("select typedesc from producttypes where typeno = 'PTA'"), "Used type");
    messages->clear();
    // The panel is still open after the refusal, so the same edit goes on with the original code
    // and only the description changed.
    saveType("PTA", "Used and renamed");
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(testdb::scalar("select typedesc from producttypes where typeno = 'PTA'"), "Used and renamed");

    // Unused: the code changes and the row can go.
    ASSERT_TRUE(types->qryTypes()->Locate("TYPENO", QStringLiteral("PTB")));
    types->PopupItem("miEdit")->trigger();
    saveType("PTC", "Free type");
    // filter() keeps the codes containing "PT", so other types in the database do not matter. PTB
    // must be gone, showing that the row was recoded and not copied.
    EXPECT_EQ(Column(types->qryTypes(), "TYPENO").filter("PT"), (QStringList{"PTA", "PTC"}));
    ASSERT_TRUE(types->qryTypes()->Locate("TYPENO", QStringLiteral("PTC")));
    messages->clear();
    messages->answer(mrYes);
    types->PopupItem("miDelete")->trigger();
    // Only the confirmation was shown, so the delete met no refusal.
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(Int("select count(*) from producttypes where typeno = 'PTC'"), 0);

    // A duplicate code is the database's refusal, shown, and nothing is added.
    types->PopupItem("miAdd")->trigger();
    messages->clear();
    saveType("PTA", "Twice");
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtError);
    // Only PTA is left to count, as PTC was deleted above.
    EXPECT_EQ(Int("select count(*) from producttypes where typeno like 'PT%'"), 1);
}

TEST_F(ProductTypesTest, CustomStatusIdsCountOnAndADeleteOnlyHides)
{
    openStatuses();
    statuses->ppStatusesPopup();
    // With no status in the list there is no row to edit.
    EXPECT_FALSE(statuses->PopupItem("miEdit")->isEnabled());
    // Compares the proposed sort order; the ids are checked in the query below. For these first
    // rows the two numbers are the same, 9001 and 9002.
    EXPECT_EQ(addStatus("First"), 9001);
    EXPECT_EQ(addStatus("Second"), 9002);
    EXPECT_EQ(testdb::scalar("select string_agg(statusid || ':' || statusgroup || ':' || isvisible || ':' || createuid "
                             "|| ':' || modifyuid, ',' order by statusid) from status where statussubgroup = 'CUSTOM'"),
              "9001:Inventory:1:5390:5390,9002:Inventory:1:5390:5390");
    // The list shows the creator's first and last name from sysusers, not the id.
    EXPECT_EQ(Column(statuses->qryStatuses(), "CREATEDBY"), (QStringList{"Petra Types", "Petra Types"}));
    messages->clear();
    addStatus(" ");
    EXPECT_EQ(messages->last(), "Please enter a description");
    // The refused add left the panel open; cancelling closes it before the next edit.
    statuses->CancelClick();

    // Sort index orders the list; an edit keeps the id.
    selectStatus("First");
    statuses->PopupItem("miEdit")->trigger();
    child<QLineEdit>(statuses.get(), "edtStatus")->setText("First renamed");
    // Moves the status from 9001 to 9999, past Second at 9002, so the list order turns round while
    // statusid stays 9001.
    child<QSpinBox>(statuses.get(), "seSortOrder")->setValue(9999);
    child<QPushButton>(statuses.get(), "btnSave")->click();
    EXPECT_EQ(Column(statuses->qryStatuses(), "STATUSDESC"), (QStringList{"Second", "First renamed"}));
    EXPECT_EQ(Int("select sortindex from status where statusid = 9001"), 9999);

    for (const char *desc : {"First renamed", "Second"}) {
        selectStatus(desc);
        messages->clear();
        messages->answer(mrYes);
        statuses->PopupItem("miDelete")->trigger();
        EXPECT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->shown()[0].text,
                  QStringLiteral("Are you sure that you want to delete custom status \"%1\"?").arg(desc));
    }
    EXPECT_TRUE(Column(statuses->qryStatuses(), "STATUSDESC").isEmpty());
    // Both rows are still in the table, only hidden, so their ids remain taken.
    EXPECT_EQ(Int("select count(*) from status where statussubgroup = 'CUSTOM' and isvisible = 0"), 2);
    // Hidden rows still count: ids 9001 and 9002 lead to 9003. The proposal does not follow the
    // highest sort index, which would have given 10000.
    EXPECT_EQ(addStatus("Third"), 9003);
    EXPECT_EQ(Int("select max(statusid) from status where statussubgroup = 'CUSTOM'"), 9003);
}

TEST_F(ProductTypesTest, AStatusHeldByLiveStockStaysAndOneOfEmptyLinesIsHidden)
{
    openStatuses();
    addStatus("Held");
    addStatus("Empty");
    // Builds the chain from client to stock lines in one batch, because each currval() needs the
    // nextval() made earlier in the same session. Held (9001) gets lines of 2 and 3 units, Empty
    // (9002) two lines of 0. The line ids 539001 to 539004 and the PT prefixes fall within what
    // clean() removes.
    testdb::exec("insert into clients (clientid, clientno, clientname, clientdesc) values (nextval('gen_clientid'), "
                 "'PTC', 'PT', 'PT');"
                 "insert into customers (customerid, clientid, customerno, customerdesc) values "
                 "(nextval('gen_customerid'), currval('gen_clientid'), 'PTK', 'PT');"
                 "insert into productmaster (productid, skuno, styleno, styledesc) values (nextval('gen_productid'), "
                 "'PT-STOCK', 'S', 'S');"
                 "insert into items (itemid, productid, customerid) values (nextval('gen_itemid'), "
                 "currval('gen_productid'), currval('gen_customerid'));"
                 "insert into huheader (huid, huno, hutypeid, statusid) values (nextval('gen_huid'), 'PT' || "
                 "currval('gen_huid'), 1, 1053);"
                 "insert into huline (hulineid, huid, itemid, unitqty, statusid) select 539000 + n, currval('gen_huid'), "
                 "currval('gen_itemid'), q, s from (values (1, 2, 9001), (2, 3, 9001), (3, 0, 9002), (4, 0, 9002)) "
                 "v(n, q, s)");
    TJHComboBox lookup;
    // Fills a lookup as other users of the statuses would see it; its values are the status ids.
    gCore->FillStatuses(&lookup, "Inventory", false, "CUSTOM");
    EXPECT_EQ(lookup.ValueList(), (QStringList{"9001", "9002"}));

    selectStatus("Held");
    messages->clear();
    messages->answer(mrYes);
    statuses->PopupItem("miDelete")->trigger();
    EXPECT_EQ(messages->last(), "This custom status cannot be deleted - It is in use by live stock.");
    // The refusal must come before anything is written, so the status is still visible.
    EXPECT_EQ(Int("select isvisible from status where statusid = 9001"), 1);

    selectStatus("Empty");
    messages->clear();
    messages->answer(mrYes);
    statuses->PopupItem("miDelete")->trigger();
    // Two lines still refer to this status, but with no units on them they do not block the
    // delete, and only the confirmation appears.
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(Column(statuses->qryStatuses(), "STATUSDESC"), QStringList{"Held"});
    EXPECT_EQ(Int("select isvisible from status where statusid = 9002"), 0);
    // Filling the same combo box again must replace its entries, and the hidden status is no
    // longer offered.
    gCore->FillStatuses(&lookup, "Inventory", false, "CUSTOM");
    EXPECT_EQ(lookup.ValueList(), QStringList{"9001"});
}

} // namespace
