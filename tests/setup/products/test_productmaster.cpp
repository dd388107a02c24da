/*
 * Runs the product master screen and the dialogs around it on the test database: search, menu
 * rights, delete, barcodes, process areas, kits, the picker and the extract. The fixture inserts a
 * user, a connection row, four products and three areas, and keeps their ids in maps for the
 * tests. A screen test fills the filter edits, searches, selects grid rows by SKU and calls a
 * click handler, then reads the result back with its own SQL. Answers to message boxes are queued,
 * and answers to modal forms armed, before the click that needs them, because that click blocks
 * until the dialog is closed.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/business/uCore.h"
#include "core/dialogs/ufrmInputForm.h"
#include "core/shell/udmMain.h"
#include "core/shell/uEventDisplay.h"
#include "core/shell/uScreenRegistry.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "setup/products/ufrmProductAreas.h"
#include "setup/products/ufrmProductBOM.h"
#include "setup/products/ufrmProductMaster.h"
#include "setup/products/ufrmSelectProduct.h"
#include "setup/products/uProductBOM.h"
#include "setup/products/uProductMaster.h"
#include "setup/products/uProductMasterExtract.h"
#include "setup/uSetupRegistration.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <QMap>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Styles PMTS100 (two sizes), PMTS101 and PMTS200, with barcodes; a building with the
// areas PMA, PMB and PMC. Every row is the test's own.
class ProductMasterTest : public ::testing::Test
{
protected:
    // The sysusers row inserted in SetUp carries this id, so the created-by name of a barcode can
    // be resolved to "Pam Master".
    static constexpr int kUser = 5394;

    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        messages->setStrict(true);
        // Removes rows that an interrupted run may have left, before the same keys are inserted
        // again.
        clean();
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid, createuid) values (" +
                     S(kUser) + ", 'PMUSR', 'Pam', 'Master', 1001, 0)");
        // The screen writes its current activity into the row of its own connection; without this
        // row the activity checks would have nothing to read.
        connection = Int("insert into connections (connectionid, clientguid, appversion, uid, pid) values "
                         "(nextval('gen_connectionid'), '{pm}', '5.0.0.1', " +
                         S(kUser) + ", 1) returning connectionid");
        gCore->User().FConnectionID = connection;
        gCore->User().FUID = kUser;
        // All three product rights are granted here. A test that needs fewer opens its own session
        // with a shorter list.
        gCore->User().FActions = QStringList{"PRODUCTS_NEW", "PRODUCTS_EDIT", "PRODUCTS_DELETE"};
        for (const char *sku : {"PM-1", "PM-2", "PM-3", "PM-4"}) {
            // PM-1 and PM-2 share a style, PM-3 has a neighbouring one and PM-4 a distant one.
            // That way PMTS1* finds three products, PMTS100 two and PMTS200 one.
            const std::string style = std::string(sku) == "PM-1" || std::string(sku) == "PM-2" ? "PMTS100"
                                      : std::string(sku) == "PM-3"                             ? "PMTS101"
                                                                                               : "PMTS200";
            product[sku] = Int("insert into productmaster (productid, skuno, styleno, styledesc, departmentno) "
                               "values (nextval('gen_productid'), '" +
                               std::string(sku) + "', '" + style + "', 'PM style', 'PMD') returning productid");
        }
        // PM-1 gets two barcodes and PM-3 one, while PM-2 and PM-4 stay without. The delete test
        // depends on which products have barcodes, and the barcode test on PM-4 starting with
        // none.
        testdb::exec("insert into productbarcodes (productid, barcodevalue, createuid) values (" + S(product["PM-1"]) +
                     ", 'PMB-11', " + S(kUser) + "), (" + S(product["PM-1"]) + ", 'PMB-12', " + S(kUser) + "), (" +
                     S(product["PM-3"]) + ", 'PMX-31', " + S(kUser) + ")");
        building =
            Int("insert into buildings (buildingid, buildingno, buildingdesc) values (nextval('gen_buildingid'), "
                "'PMW', 'PM building') returning buildingid");
        // Number and description together give the entry text the area dialog offers, such as "PMA
        // - Area PMA", which the tests use to find an area.
        for (const char *area : {"PMA", "PMB", "PMC"})
            areas[area] =
                Int("insert into areas (areaid, areano, areadesc, buildingid) values (nextval('gen_areaid'), '" +
                    std::string(area) + "', 'Area " + std::string(area) + "', " + S(building) + ") returning areaid");
    }

    void TearDown() override
    {
        // The screen is destroyed before the data module whose connection was opened for it, and
        // the rows are removed after both.
        screen.reset();
        dm.reset();
        clean();
    }

    // Rows are deleted from the dependent end. Items, areas, kits and barcodes are found through
    // the SKU of their product, so they must go while productmaster still holds it. In like 'PM_'
    // the underscore stands for exactly one character, which matches PMA, PMB and PMC.
    static void clean()
    {
        testdb::exec(
            "delete from items where productid in (select productid from productmaster where skuno like 'PM-%');"
            "delete from customers where customerno = 'PMK'; delete from clients where clientno = 'PMC';"
            "delete from productareas where productid in (select productid from productmaster where skuno like 'PM-%');"
            "delete from productboms where parentpid in (select productid from productmaster where skuno like 'PM-%');"
            "delete from productbarcodes where productid in (select productid from productmaster where skuno like "
            "'PM-%');"
            "delete from productmaster where skuno like 'PM-%';"
            "delete from areas where areano like 'PM_';"
            "delete from buildings where buildingno = 'PMW';"
            "delete from connections where clientguid = '{pm}';"
            "delete from sysusers where uid = " +
            S(kUser));
    }

    TfrmProductMaster *open()
    {
        // The screen opens without a search; rows appear once search() is called.
        screen = std::make_unique<TfrmProductMaster>();
        screen->show();
        return screen.get();
    }

    // Searches with the filter edits given; two criteria keep the long-search question away.
    void search(const std::vector<std::pair<const char *, QString>> &filters)
    {
        // Clears the edits named in filterNames first, so no criterion of an earlier search
        // narrows this one. The check box for products without items is not touched and has to be
        // reset by the test that sets it.
        for (auto it = filterNames.cbegin(); it != filterNames.cend(); ++it)
            screen->Filter(QLatin1String(*it))->clear();
        for (const auto &[name, value] : filters)
            screen->Filter(QLatin1String(name))->setText(value);
        screen->ShowProductMaster();
    }

    // Returns one entry per listed row, so a product listed twice appears twice. The walk moves
    // the current row and puts it back on the first, not on the row that was current before.
    QStringList listedSKUs() const
    {
        QStringList skus;
        TPgQuery *q = screen->qryProducts();
        for (q->First(); !q->Eof(); q->Next())
            skus << q->FieldByName("SKUNO").AsString();
        q->First();
        return skus;
    }

    // Selects the rows of the SKUs, in the order given.
    void selectSKUs(const QStringList &skus)
    {
        TDBGrid *grid = screen->grdProducts();
        QMap<QString, int> rows;
        // Record numbers start at 1. If a SKU is listed more than once, the last row with it wins.
        for (int r = 1; r <= screen->qryProducts()->RecordCount(); ++r)
            grid->VisitRecord(r, [&](TPgQuery &q) { rows.insert(q.FieldByName("SKUNO").AsString(), r); });
        // Drops the earlier selection, which would otherwise be added to the new one.
        for (int r = 1; r <= screen->qryProducts()->RecordCount(); ++r)
            grid->SelectRecord(r, false);
        // A SKU that is not in the list gives row 0, which is no record number, so search for the
        // products before selecting them.
        for (const QString &sku : skus)
            grid->SelectRecord(rows.value(sku), true);
    }

    // Gives the areas of a product in sort order as "PMA:0,PMB:1". string_agg over no rows is
    // null, and coalesce turns that into an empty text for a product without areas.
    std::string areasOf(const char *sku)
    {
        return testdb::scalar(
            "select coalesce(string_agg(a.areano || ':' || p.sortindex, ',' order by p.sortindex), '') "
            "from productareas p join areas a on a.areaid = p.areaid where p.productid = " +
            S(product[sku]));
    }

    // search() clears exactly these edits. A filter used in a test but absent here would keep its
    // text into the next search.
    const std::vector<const char *> filterNames = {"edtProductID", "edtGroup", "edtType", "edtStyle",
                                                   "edtColour",    "edtSize",  "edtSKU",  "edtBarcode"};
    // Declared before the data module and the screen, so it outlives both when the fixture is
    // destroyed.
    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmProductMaster> screen;
    // Reading with [] adds a missing key with the value 0, so a mistyped SKU gives product id 0
    // instead of an error.
    std::map<std::string, int> product;
    std::map<std::string, int> areas;
    int building = 0;
    int connection = 0;
};

TEST_F(ProductMasterTest, TheFilterPatternsFindTheirProducts)
{
    open();
    EXPECT_EQ(screen->windowTitle(), "Base data -> Product Master");
    EXPECT_EQ(screen->cmbDepartment()->currentText(), "[all]");
    // Both * and % work as wildcards, and a value without one must match exactly. PM-1 is expected
    // twice in the barcode case because the list has a row for each matching barcode, PMB-11 and
    // PMB-12. An id that is no number finds nothing and shows no message.
    struct {
        const char *what;
        std::vector<std::pair<const char *, QString>> filters;
        QStringList skus;
    } cases[] = {
        {"style prefix", {{"edtStyle", "PMTS1*"}, {"edtSKU", "PM-*"}}, {"PM-1", "PM-2", "PM-3"}},
        {"exact style", {{"edtStyle", "PMTS100"}, {"edtSKU", "PM-%"}}, {"PM-1", "PM-2"}},
        {"barcode twice", {{"edtBarcode", "PMB-*"}, {"edtSKU", "PM-*"}}, {"PM-1", "PM-1"}},
        {"exact barcode", {{"edtBarcode", "PMX-31"}, {"edtStyle", "PMTS*"}}, {"PM-3"}},
        {"product id", {{"edtProductID", QString::number(product["PM-4"])}, {"edtSKU", "PM-4"}}, {"PM-4"}},
        {"id that is no number", {{"edtProductID", "X"}, {"edtSKU", "PM-4"}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages->clear();
        search(c.filters);
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        QStringList listed = listedSKUs();
        // Sorted before comparing, so the order in which the screen lists the rows has no part in
        // this check.
        listed.sort();
        EXPECT_EQ(listed, c.skus);
    }
    EXPECT_EQ(testdb::scalar("select activitydesc from connections where connectionid = " + S(connection)),
              "Product Master enquiry");

    // The barcodes of the current row, with the creating user's name.
    search({{"edtSKU", "PM-1"}, {"edtStyle", "PMTS100"}});
    // PM-1 is the single row found and therefore the current one, so its two barcodes must be
    // loaded without a further click.
    ASSERT_EQ(screen->qryBarcodes()->RecordCount(), 2);
    EXPECT_EQ(screen->qryBarcodes()->FieldByName("BARCODEVALUE").AsString(), "PMB-11");
    EXPECT_EQ(screen->qryBarcodes()->FieldByName("CREATEDBY").AsString(), "Pam Master");

    // Only products without items; a single criterion asks first, and No leaves the list.
    testdb::exec(
        "insert into clients (clientid, clientno, clientname, clientdesc) values (nextval('gen_clientid'), "
        "'PMC', 'PM client', 'PM client');"
        "insert into customers (customerid, clientid, customerno, customerdesc) select nextval('gen_customerid'), "
        "clientid, 'PMK', 'PM customer' from clients where clientno = 'PMC';"
        "insert into items (itemid, productid, customerid) select nextval('gen_itemid'), " +
        S(product["PM-2"]) + ", customerid from customers where customerno = 'PMK'");
    // PM-2 now has an item and PM-1 has none, so of the two products of the style just PM-1 may
    // remain.
    screen->chkNoItems()->setChecked(true);
    search({{"edtStyle", "PMTS100"}, {"edtSKU", "PM-*"}});
    EXPECT_EQ(listedSKUs(), QStringList{"PM-1"});
    testdb::exec("delete from items where productid = " + S(product["PM-2"]));
    screen->chkNoItems()->setChecked(false);
    messages->clear();
    // The answer is queued before the search, because one criterion alone brings up the question.
    messages->answer(mrNo);
    search({{"edtStyle", "PMTS200"}});
    EXPECT_EQ(messages->count(), 1);
    // PM-1 is left from the search before; the refused one would have listed PM-4.
    EXPECT_EQ(listedSKUs(), QStringList{"PM-1"});
}

TEST_F(ProductMasterTest, ThePopUpFollowsTheRightsAndTheRows)
{
    open();
    // No search has run yet. The user holds all three rights, so Edit and Delete are off for want
    // of a row, while Add needs none.
    screen->ppProductsPopup();
    EXPECT_TRUE(screen->PopupItem("miAddProduct")->isEnabled());
    EXPECT_FALSE(screen->PopupItem("miEditProduct")->isEnabled());
    EXPECT_FALSE(screen->PopupItem("miDeleteProduct")->isEnabled());
    search({{"edtStyle", "PMTS*"}, {"edtSKU", "PM-*"}});
    EXPECT_TRUE(screen->PopupItem("miEditProduct")->isEnabled());
    EXPECT_TRUE(screen->PopupItem("miDeleteProduct")->isEnabled());
    {
        // With the same rows listed, this session holds the edit right alone. Add and Delete must
        // go off, whereas Extract and the kit editor stay available.
        TestSession none(10, {"PRODUCTS_EDIT"});
        screen->ppProductsPopup();
        EXPECT_FALSE(screen->PopupItem("miAddProduct")->isEnabled());
        EXPECT_TRUE(screen->PopupItem("miEditProduct")->isEnabled());
        EXPECT_FALSE(screen->PopupItem("miDeleteProduct")->isEnabled());
        EXPECT_TRUE(screen->PopupItem("miExtract")->isEnabled());
        EXPECT_TRUE(screen->PopupItem("miEditBOM")->isEnabled());
    }
    // The weighable column shows whatever the saved layout holds.
    ASSERT_NE(screen->grdProducts()->FindColumn("WEIGHABLEITEM"), nullptr);
    EXPECT_TRUE(screen->grdProducts()->FindColumn("WEIGHABLEITEM")->Visible());
}

TEST_F(ProductMasterTest, ALinkedProductStopsTheWholeDelete)
{
    open();
    search({{"edtStyle", "PMTS1*"}, {"edtSKU", "PM-*"}});
    messages->clear();
    // The search leaves a current row but no selected one, and the current row does not count as a
    // selection. The message comes without any question.
    screen->DeleteProductClick();
    EXPECT_EQ(messages->last(), "No data selected.");

    // PM-2 has nothing linked to it and could be deleted by itself, but the barcodes of PM-1 stop
    // the delete. Both rows must survive, so the delete works for the whole selection or not at
    // all.
    selectSKUs({"PM-2", "PM-1"});
    messages->clear();
    messages->answer(mrYes);
    screen->DeleteProductClick();
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->shown()[0].text, "Are you sure you want to delete these 2 product(s)?");
    EXPECT_EQ(messages->shown()[1].type, TMsgDlgType::mtError);
    // Both sides are put in lower case, so the spelling of the foreign key's name in capitals or
    // small letters makes no difference.
    EXPECT_EQ(messages->last().toLower(),
              QString("You can not delete this product, because there are other data linked to it already.\r\n\r\n"
                      "This data might might include items, purchase orders, inventory, orders, and movements or "
                      "adjustments transactions.\r\n\r\n[Foreign key: FK_PRODUCTBARCODES_1]")
                  .toLower());
    EXPECT_EQ(Int("select count(*) from productmaster where skuno in ('PM-1', 'PM-2')"), 2);

    // Without the barcode's product the delete goes through and the list follows.
    selectSKUs({"PM-2", "PM-3"});
    // Removed behind the screen's back, after the rows were selected. The delete has to judge by
    // what the database holds at that moment.
    testdb::exec("delete from productbarcodes where barcodevalue = 'PMX-31'");
    messages->clear();
    messages->answer(mrYes);
    screen->DeleteProductClick();
    EXPECT_EQ(messages->count(), 1) << messages->last().toStdString();
    EXPECT_EQ(Int("select count(*) from productmaster where skuno in ('PM-2', 'PM-3')"), 0);
    // The style filter PMTS1* still applies after the delete, and PM-1 is the one product left
    // that meets it.
    EXPECT_EQ(listedSKUs(), QStringList{"PM-1"});
}

TEST_F(ProductMasterTest, ABarcodeMayBeNoSkuNorAnotherBarcode)
{
    open();
    search({{"edtSKU", "PM-4"}, {"edtStyle", "PMTS200"}});
    // Kept as text and run again at each check, so every Int(count) reads the current number of
    // rows.
    const std::string count = "select count(*) from productbarcodes where productid = " + S(product["PM-4"]);
    struct {
        const char *value;
        const char *message;
    } cases[] = {
        {"PM-2", "Barcode PM-2 already exists as SKU number in the Product Master table."},
        {"PMB-12", "Barcode PMB-12 already exists in the Product Barcodes table."},
        {"  ", "Please enter a barcode."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        messages->clear();
        // Armed before the menu item is triggered, since the trigger does not return while the
        // input form is open. The handler refers to the loop's variables, so the wait below must
        // stay within the same pass.
        auto done = answerModalOf<TfrmInputForm>([&](TfrmInputForm *form) {
            form->SetText(QLatin1String(c.value));
            form->accept();
        });
        screen->PopupItem("miAddBarcode")->trigger();
        waitForAnswer(done);
        EXPECT_EQ(messages->last(), c.message);
        // value(0) gives a default entry when no message came, so the check fails instead of
        // reading past the end.
        EXPECT_EQ(messages->shown().value(0).type, TMsgDlgType::mtError);
        EXPECT_EQ(Int(count), 0);
    }
    messages->clear();
    auto done = answerModalOf<TfrmInputForm>([](TfrmInputForm *form) {
        form->SetText("PMN-41");
        form->accept();
    });
    screen->AddBarcodeClick();
    waitForAnswer(done);
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    // The new barcode is stored under the current user's id, not under 0 or the product's creator.
    EXPECT_EQ(testdb::scalar("select barcodevalue || '|' || createuid from productbarcodes where productid = " +
                             S(product["PM-4"])),
              "PMN-41|" + S(kUser));
    // The screen must show the new barcode without a new search; the record selected below relies
    // on it.
    ASSERT_EQ(screen->qryBarcodes()->RecordCount(), 1);

    // Delete: every row of the selected values.
    screen->grdBarcodes()->SelectRecord(1, true);
    messages->answer(mrYes);
    screen->DeleteBarcodeClick();
    EXPECT_EQ(messages->shown().value(0).text, "Are you sure you want to delete these 1 barcode(s)?");
    EXPECT_EQ(Int(count), 0);
    EXPECT_EQ(screen->qryBarcodes()->RecordCount(), 0);
}

TEST_F(ProductMasterTest, ProcessAreasReplaceEachProductsListInOrder)
{
    // PM-1 starts with PMC at position 0. If the dialog's list were added to the stored one
    // instead of replacing it, the result below would differ.
    testdb::exec("insert into productareas (productid, areaid, sortindex) values (" + S(product["PM-1"]) + ", " +
                 S(areas["PMC"]) + ", 0)");
    open();
    search({{"edtStyle", "PMTS*"}, {"edtSKU", "PM-*"}});
    selectSKUs({"PM-1", "PM-2", "PM-3"});
    auto done = answerModalOf<TfrmProductAreas>([&](TfrmProductAreas *dialog) {
        EXPECT_EQ(dialog->lblCaption()->text(), "Assign areas to multiple products");
        // For several products the dialog starts empty, even though PM-1 already has an area,
        // because there is no single list that would fit them all.
        EXPECT_EQ(dialog->lbAreas()->count(), 0);
        EXPECT_EQ(dialog->cmbAreas()->currentText(), TfrmProductAreas::SelectPrompt);
        for (const char *area : {"PMA", "PMB", "PMC"}) {
            dialog->cmbAreas()->setCurrentIndex(dialog->cmbAreas()->findText(QString(area) + " - Area " + area));
            dialog->AddClick();
        }
        dialog->accept();
    });
    screen->SetProcessAreasClick();
    waitForAnswer(done);
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    // The order of adding gives the positions, counted from 0, and each of the selected products
    // gets the same list. PM-4 was listed but not selected and must stay without areas.
    for (const char *sku : {"PM-1", "PM-2", "PM-3"})
        EXPECT_EQ(areasOf(sku), "PMA:0,PMB:1,PMC:2") << sku;
    EXPECT_EQ(areasOf("PM-4"), "");
    // Makes PM-1 the current row, so the field read next is its own. PROCESSAREAS holds the number
    // of areas, here 3.
    ASSERT_TRUE(screen->qryProducts()->Locate("SKUNO", "PM-1"));
    EXPECT_EQ(screen->qryProducts()->FieldByName("PROCESSAREAS").AsInteger(), 3);

    // One product: its areas are loaded; Cancel writes nothing.
    selectSKUs({"PM-2"});
    done = answerModalOf<TfrmProductAreas>([&](TfrmProductAreas *dialog) {
        EXPECT_EQ(dialog->lblCaption()->text(), "Assign areas to product - PMTS100");
        EXPECT_EQ(dialog->lbAreas()->count(), 3);
        // One area is taken out before the dialog is cancelled, so a write on Cancel would show as
        // a shorter list in the database.
        dialog->lbAreas()->setCurrentRow(0);
        dialog->RemoveClick();
        dialog->reject();
    });
    screen->SetProcessAreasClick();
    waitForAnswer(done);
    EXPECT_EQ(areasOf("PM-2"), "PMA:0,PMB:1,PMC:2");

    // Remove from the selected products only.
    selectSKUs({"PM-1", "PM-3"});
    messages->answer(mrYes);
    screen->RemoveProcessAreasClick();
    EXPECT_EQ(messages->last(), "Remove process areas from the selected product(s)?");
    EXPECT_EQ(areasOf("PM-1"), "");
    EXPECT_EQ(areasOf("PM-3"), "");
    EXPECT_EQ(areasOf("PM-2"), "PMA:0,PMB:1,PMC:2");
}

TEST_F(ProductMasterTest, TheAreaListNumbersItsEntries)
{
    TfrmProductAreas dialog;
    // The dialog is used alone here, without the screen, and starts with no areas; what it
    // collects is read back through Areas().
    dialog.Prepare(0, "Caption", {});
    auto pick = [&](const char *area) {
        dialog.cmbAreas()->setCurrentIndex(dialog.cmbAreas()->findText(QString(area) + " - Area " + area));
        dialog.AddClick();
    };
    for (const char *area : {"PMA", "PMB", "PMC"})
        pick(area);
    messages->clear();
    // PMB is already in the list. The second attempt must leave the size at three and give a
    // warning, not an error.
    pick("PMB");
    EXPECT_EQ(messages->last(), "Area already added.");
    EXPECT_EQ(messages->shown().value(0).type, TMsgDlgType::mtWarning);
    ASSERT_EQ(dialog.Areas().size(), 3);
    // Row 1 is PMB, the middle entry. The numbers have to close up behind it: PMC moves from [3]
    // to [2]. The text counts from 1 and SortIndex from 0, so the same entry has SortIndex 1.
    dialog.lbAreas()->setCurrentRow(1);
    dialog.RemoveClick();
    ASSERT_EQ(dialog.lbAreas()->count(), 2);
    EXPECT_EQ(dialog.lbAreas()->item(0)->text(), "PMA - Area PMA[1]");
    EXPECT_EQ(dialog.lbAreas()->item(1)->text(), "PMC - Area PMC[2]");
    EXPECT_EQ(dialog.Areas().value(1).SortIndex, 1);

    // The prompt and a text of no entry add nothing.
    messages->clear();
    // With no entry selected, the dialog has just the typed text to go by. The prompt text is
    // passed over silently, while a text that names no area is answered with a message.
    dialog.cmbAreas()->setCurrentIndex(-1);
    dialog.cmbAreas()->setEditText(TfrmProductAreas::SelectPrompt);
    dialog.AddClick();
    EXPECT_EQ(messages->count(), 0);
    dialog.cmbAreas()->setEditText("PMZ - nowhere");
    dialog.AddClick();
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(dialog.Areas().size(), 2);
}

TEST_F(ProductMasterTest, AKitRefusesItselfItsParentsAndBadQuantities)
{
    // PM-1 is a kit of PM-2; PM-3 holds PM-1 inside its own kit PM-4 ... PM-4 holds PM-1.
    testdb::exec("insert into productboms (parentpid, childpid, unitqty) values (" + S(product["PM-1"]) + ", " +
                 S(product["PM-2"]) + ", 2), (" + S(product["PM-4"]) + ", " + S(product["PM-1"]) + ", 1), (" +
                 S(product["PM-3"]) + ", " + S(product["PM-4"]) + ", 1)");
    TfrmProductBOM dialog;
    // The kit has to be set before the dialog is shown and its labels and components are read.
    dialog.SetProductID(product["PM-1"]);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Build Product BOM");
    EXPECT_EQ(dialog.lblSKU()->text(), "PM-1");
    EXPECT_EQ(dialog.lblStyle()->text(), "PMTS100");
    ASSERT_EQ(dialog.qryComponents()->RecordCount(), 1);
    EXPECT_EQ(dialog.qryComponents()->FieldByName("SKUNO").AsString(), "PM-2");

    // Refused before any quantity is asked (a strict script fails on a prompt).
    struct {
        const char *sku;
        const char *message;
    } refused[] = {
        {"PM-2", "The selected product already exists as a component in this BOM"},
        {"PM-1", "A kit can not be a component of itself."},
        {"PM-4", "The selected product contains this kit in its own BOM and can not be a component of it."},
        {"PM-3", "The selected product contains this kit in its own BOM and can not be a component of it."},
    };
    // PM-4 holds PM-1 directly, and PM-3 holds it one level further up. Adding PM-3 would close
    // the circle PM-1, PM-3, PM-4, PM-1, so the check must follow the chain beyond the direct
    // parents.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.sku);
        messages->clear();
        dialog.AddComponent(product[c.sku]);
        EXPECT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), c.message);
    }
    // PM-3 is not below PM-1: a fine component, once the quantity is a whole number of 1 or more.
    testdb::exec("delete from productboms where parentpid = " + S(product["PM-3"]));
    // Run again after each answer: one row while PM-2 is the sole component, two once PM-3 has
    // been added.
    const std::string rows = "select count(*) from productboms where parentpid = " + S(product["PM-1"]);
    struct {
        const char *answer;
        const char *message; // nullptr: added
    } quantities[] = {{"x", "Invalid unit quantity"}, {"0", "The unit quantity must be 1 or more."}, {"3", nullptr}};
    for (const auto &q : quantities) {
        SCOPED_TRACE(q.answer);
        messages->clear();
        // Takes the text the form opened with. It is compared with "1" below, which shows both the
        // default quantity and that the question was really asked.
        QString asked;
        auto done = answerModalOf<TfrmInputForm>([&](TfrmInputForm *form) {
            asked = form->Text();
            form->SetText(QLatin1String(q.answer));
            form->accept();
        });
        dialog.AddComponent(product["PM-3"]);
        waitForAnswer(done);
        EXPECT_EQ(asked, "1");
        if (q.message) {
            EXPECT_EQ(messages->last(), q.message);
            EXPECT_EQ(Int(rows), 1);
        } else {
            EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
            EXPECT_EQ(Int(rows), 2);
        }
    }
    EXPECT_EQ(dialog.qryComponents()->RecordCount(), 2);
    EXPECT_EQ(Int("select unitqty from productboms where parentpid = " + S(product["PM-1"]) +
                  " and childpid = " + S(product["PM-3"])),
              3);

    // Edit changes the current row's quantity, also only to 1 or more.
    dialog.qryComponents()->First();
    // The refused 0 comes first and a valid 5 second, so a rejected edit must not prevent the next
    // one on the same row.
    for (const char *answer : {"0", "5"}) {
        auto done = answerModalOf<TfrmInputForm>([&](TfrmInputForm *form) {
            form->SetText(QLatin1String(answer));
            form->accept();
        });
        dialog.EditClick();
        waitForAnswer(done);
    }
    EXPECT_EQ(Int("select unitqty from productboms where parentpid = " + S(product["PM-1"]) +
                  " and childpid = " + S(product["PM-2"])),
              5);
    messages->clear();
    messages->answer(mrYes);
    // Goes back to the first row, since DeleteClick works on the current one. One of the two
    // components must remain.
    dialog.qryComponents()->First();
    dialog.DeleteClick();
    EXPECT_EQ(messages->shown().value(0).text, "Are you sure you want to delete the selected component product?");
    EXPECT_EQ(Int(rows), 1);
}

TEST_F(ProductMasterTest, ThePickerFindsByPrefixAndHandsBackTheRow)
{
    TScreenRegistry registry;
    RegisterSetupScreens(registry);
    // Created through the registry by class name, with no parent, so this pointer is the sole
    // owner. The cast pointer below merely gives access to the picker's own members.
    std::unique_ptr<QWidget> widget(registry.create("TfrmSelectProduct", nullptr));
    auto *picker = qobject_cast<TfrmSelectProduct *>(widget.get());
    ASSERT_NE(picker, nullptr);
    picker->show();
    EXPECT_EQ(picker->windowTitle(), "Select a product");
    EXPECT_TRUE(picker->btnSelect()->isEnabled());
    // Typing is enough to refresh the list; no button is pressed. The text is taken as the start
    // of the style, so PMTS20 finds PMTS200 without a wildcard.
    picker->edtStyle()->setText("PMTS20");
    EXPECT_EQ(picker->qryProducts()->FieldByName("SKUNO").AsString(), "PM-4");
    // The SKU search wins while it is filled; the prefix is case-sensitive.
    picker->edtSKU()->setText("PM-3");
    EXPECT_EQ(picker->qryProducts()->FieldByName("SKUNO").AsString(), "PM-3");
    // In small letters the prefix matches no SKU, and the row found before stays current. The
    // selection below therefore still hands back PM-3.
    picker->edtSKU()->setText("pm-1");
    EXPECT_EQ(picker->qryProducts()->FieldByName("SKUNO").AsString(), "PM-3");
    picker->btnSelect()->click();
    EXPECT_EQ(picker->result(), QDialog::Accepted);
    // The chosen id travels as a dynamic property, read by name. A caller that misspells the name
    // gets an empty value, and toInt turns that into 0.
    EXPECT_EQ(picker->property("SelectedProductID").toInt(), product["PM-3"]);
}

TEST_F(ProductMasterTest, TheExtractAsksAndReportsTheWritersFailure)
{
    open();
    QStringList activities;
    int runs = 0;
    // The extractor is one setting for the whole program, and the setter returns the one in force
    // before, which is kept to be put back at the end.
    const TProductMasterExtractor previous =
        SetProductMasterExtractor([&](TPgQuery &, TCEventDisplay &, QString &error) {
            ++runs;
            // Read while the extractor is running, so this shows that the activity is written
            // before the extract starts and not after it.
            activities << QString::fromStdString(
                testdb::scalar("select activitydesc from connections where connectionid = " + S(connection)));
            error = "No data found.";
            return false;
        });
    messages->answer(mrNo);
    screen->ExtractClick();
    EXPECT_EQ(messages->last(), "Are you sure to extract all product data with additional barcodes.");
    // Answering No must end the matter before the extractor is called at all.
    EXPECT_EQ(runs, 0);
    messages->clear();
    messages->answer(mrYes);
    screen->PopupItem("miExtract")->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(activities, QStringList{"Product master extract"});
    // The question and then the failure. The text the extractor put in its error argument is shown
    // unchanged, as an error.
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->last(), "No data found.");
    EXPECT_EQ(messages->shown()[1].type, TMsgDlgType::mtError);
    // The replacement refers to local variables of this test, so it must not stay installed after
    // they are gone.
    SetProductMasterExtractor(previous);
}

TEST_F(ProductMasterTest, TheMenuOpensTheRegisteredScreens)
{
    TScreenRegistry registry;
    RegisterSetupScreens(registry);
    // The menu finds screens by these class names as text, so a renamed class or a missing
    // registration shows up here when nothing is created.
    for (const char *name :
         {"TfrmProductMaster", "TfrmProductDimensions", "TfrmEditProductWeightDimension", "TfrmSelectProduct"}) {
        std::unique_ptr<QWidget> made(registry.create(name, nullptr));
        EXPECT_NE(made, nullptr) << name;
    }
    // This screen must be a dialog and not merely a widget; the cast gives null otherwise.
    std::unique_ptr<QWidget> capture(registry.create("TfrmEditProductWeightDimension", nullptr));
    EXPECT_NE(qobject_cast<QDialog *>(capture.get()), nullptr);
}

} // namespace

namespace {

// The search takes only names of its select list as sort, and refuses an id beyond the
// key's range by name, before any statement.
TEST_F(ProductMasterTest, TheSearchRefusesASortThatIsNoColumnAndAnIdOutOfRange)
{
    // The search is prepared on a query of the test's own, without the screen, so a refusal
    // reaches the test directly.
    TPgQuery list(&dm->dbMain(), nullptr);
    TProductMasterFilter filter;
    filter.SKU = QStringLiteral("PM-*");
    // An empty failure means the sort is accepted: none at all, several columns separated by
    // commas, names in either case, with or without a direction. SQL cannot take a column name as
    // a bound parameter, so the text has to be compared with the known names before it becomes
    // part of the statement.
    const struct {
        const char *sort;
        QString failure;
    } sorts[] = {
        {"", QString()},
        {"SKUNO DESC,styleno", QString()},
        {"SKUNO asc", QString()},
        {"SKUNO; delete from productmaster", "The sort order \"SKUNO; delete from productmaster\" is not a column of "
                                             "the product list."},
        {"(select 1)", "The sort order \"(select 1)\" is not a column of the product list."},
        {"SKUNO sideways", "The sort order \"SKUNO sideways\" is not a column of the product list."},
        {"NOSUCHCOLUMN", "The sort order \"NOSUCHCOLUMN\" is not a column of the product list."},
    };
    for (const auto &s : sorts) {
        EXPECT_EQ(testvalues::failureOf([&] {
                      // A refused sort fails here and the query is never opened. An accepted one
                      // is also run, so the database itself confirms that the order is valid.
                      TCProductMaster::PrepareSearch(filter, QString::fromUtf8(s.sort), list);
                      list.Open();
                      list.Close();
                  }),
                  s.failure)
            << s.sort;
    }
    // One more than 2147483647, the largest 32-bit signed integer. The refusal has to name the
    // field and the range instead of leaving the overflow to the database.
    filter.ProductID = QStringLiteral("2147483648");
    EXPECT_EQ(testvalues::failureOf([&] { TCProductMaster::PrepareSearch(filter, QString(), list); }),
              "Product ID must be a whole number from -2147483648 to 2147483647");
    // The four products from SetUp are still there, so the delete attached to one of the sort
    // texts was not carried out.
    EXPECT_EQ(Int("select count(*) from productmaster where skuno like 'PM-%'"), 4);
}

} // namespace
