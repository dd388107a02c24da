/*
 * Tests the order confirmation form and its report against rows inserted once for the suite. Each
 * test gets a fresh data module and empty capture lists, works the form through its controls or
 * calls PrintOrderConfirmation directly, and then reads the rendered pages by element name. A
 * preview handler collects the reports with their proposed file names, and scripted messages take
 * the place of message boxes, so an answer has to be queued before the click that asks. The
 * handler refers to the fixture, so TearDown removes it before the fixture goes away.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "core/shell/uScreenRegistry.h"
#include "core/widgets/uJHComboBox.h"
#include "labels/forms/ufrmRepOrderConfirmation.h"
#include "labels/uLabelsRegistration.h"
#include "pgtest.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// One building with two areas and a bin in each. Bin OCBIN1 holds confirmed boxes of
// three orders in progress and of a new and a closed order; OCBIN2 a kit order with a
// bill of materials, one without, and an "MS" order.
class OrderConfirmationTest : public ::testing::Test
{
protected:
    // Runs once before the first test, so all tests share these rows and must leave them
    // unchanged. Tables are filled from parents to children, and the fixed ids let later rows and
    // the tests refer to earlier ones directly.
    static void SetUpTestSuite()
    {
        // The tests turn on the status values: an order at 1410 is in progress, at 1400 new and at
        // 1450 closed; a box line at 1320 is confirmed, at 1300 it is not. OCHU13 is the one box
        // with a 1300 line. It belongs to OC-1 but lies in OCBIN2 and has neither weight nor
        // dimension.
        testdb::exec(R"SQL(
INSERT INTO BUILDINGS (BUILDINGID, BUILDINGNO, BUILDINGDESC) VALUES (960001, 'OCB', 'Confirmation building');
INSERT INTO AREAS (AREAID, AREANO, AREADESC, BUILDINGID) VALUES (960001, 'OCA1', 'First', 960001), (960002, 'OCA2', 'Second', 960001);
INSERT INTO BINS (BINID, BINNO, AREAID) VALUES (960001, 'OCBIN1', 960001), (960002, 'OCBIN2', 960002), (960003, 'OCBIN3', 960001);
INSERT INTO CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) VALUES (960001, 'OCC', 'OC', 'OC');
INSERT INTO CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) VALUES (960001, 960001, 'OCK', 'OC');
INSERT INTO ORDERTYPES (ORDERTYPEID, ORDERTYPENO, ORDERTYPEDESC) VALUES (960001, 'MS', 'Mixed SKU'), (960002, 'OCSTD', 'Standard');
INSERT INTO PRODUCTMASTER (PRODUCTID, SKUNO, STYLEDESC) VALUES
  (960001, 'OC-KIT', 'Gift box'), (960002, 'OC-PLAIN', 'Plain shirt'), (960003, 'OC-C1', 'Soap'), (960004, 'OC-C2', 'Towel');
INSERT INTO PRODUCTBOMS (PARENTPID, CHILDPID, UNITQTY) VALUES (960001, 960003, 2), (960001, 960004, 1);
INSERT INTO ITEMS (ITEMID, PRODUCTID, CUSTOMERID) VALUES (960001, 960001, 960001), (960002, 960002, 960001);
INSERT INTO DIMENSIONS (DIMENSIONID, DIMENSIONCODE, DIMLENGTH, DIMWIDTH, DIMHEIGHT, DIMCUBE) VALUES (960001, 'OCBOX', 600, 400, 300, 0.072);
INSERT INTO ORDERHEADER (ORDERID, ORDERNO, CLIENTID, STATUSID, ORDERTYPEID, DESTNO, DESTNAME1, DESTREF) VALUES
  (960001, 'OC-1', 960001, 1410, 960002, 'N001', 'Shop one', 'R1'),
  (960002, 'OC-2', 960001, 1410, 960002, 'N001', 'Shop one', 'R2'),
  (960003, 'OC-3', 960001, 1410, 960002, 'N001', 'Shop one', 'R3'),
  (960004, 'OC-4', 960001, 1400, 960002, 'N001', 'Shop one', 'R4'),
  (960005, 'OC-5', 960001, 1450, 960002, 'N001', 'Shop one', 'R5'),
  (960006, 'OC-KIT', 960001, 1410, 960002, 'N002', 'Shop two', 'RK'),
  (960007, 'OC-NB', 960001, 1410, 960002, 'N002', 'Shop two', 'RN'),
  (960008, 'OC-MS', 960001, 1410, 960001, 'N002', 'Shop two', 'RM');
INSERT INTO ORDERLINE (ORDERLINEID, ORDERID, LINENO, PRODUCTID, QTYORDERED) VALUES
  (960001, 960001, 1, 960001, 3), (960002, 960001, 2, 960002, 2), (960003, 960002, 1, 960002, 1), (960004, 960003, 1, 960002, 1),
  (960005, 960004, 1, 960002, 1), (960006, 960005, 1, 960002, 1), (960007, 960006, 1, 960001, 4), (960008, 960007, 1, 960002, 5),
  (960009, 960008, 1, 960001, 1), (960010, 960008, 2, 960002, 4);
INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, DIMENSIONID, HUWEIGHT) VALUES
  (960011, 'OCHU11', 4, 960001, 960001, 4.5), (960012, 'OCHU12', 4, 960001, 960001, 2), (960013, 'OCHU13', 4, 960002, NULL, NULL),
  (960020, 'OCHU20', 4, 960001, NULL, 1), (960030, 'OCHU30', 4, 960001, NULL, 1), (960040, 'OCHU40', 4, 960001, NULL, 1),
  (960050, 'OCHU50', 4, 960001, NULL, 1), (960060, 'OCHU60', 4, 960002, NULL, 1), (960070, 'OCHU70', 4, 960002, NULL, 1),
  (960080, 'OCHU80', 4, 960002, NULL, 1);
INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID) VALUES
  (960011, 960011, 960001, 3, 1320, 960001), (960012, 960012, 960002, 2, 1320, 960002), (960013, 960013, 960002, 1, 1300, 960002),
  (960020, 960020, 960002, 1, 1320, 960003), (960030, 960030, 960002, 1, 1320, 960004), (960040, 960040, 960002, 1, 1320, 960005),
  (960050, 960050, 960002, 1, 1320, 960006), (960060, 960060, 960001, 4, 1320, 960007), (960070, 960070, 960002, 5, 1320, 960008),
  (960081, 960080, 960001, 1, 1320, 960009), (960082, 960080, 960002, 4, 1320, 960010);
)SQL");
    }

    // GoogleTest builds a new fixture object for each test, so shown and files start out empty and
    // reports of one test cannot leak into the next.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        SendReportJobsToPdfFolder(dir.path());
        ResetReportPrintJobCount();
        // Adds one entry to both lists per preview, which keeps them in step: files.at(1) is the
        // name proposed for shown.at(1). The lambda holds this, so it must not stay installed
        // longer than the fixture lives.
        SetReportPreviewHandler([this](const TRenderedReport &r, const TReportPreviewOptions &o) {
            shown.push_back(r);
            files << o.pdfFileName;
        });
    }
    // Also runs after a failed ASSERT. The form is a local of the test body and already destroyed
    // here, so the data module whose connection it used can be released last.
    void TearDown() override
    {
        SetReportPreviewHandler({});
        SetReportPrinterResolver({});
        dm.reset();
    }

    // Walks the pages in order and takes the text of each item with this name, so a repeated row
    // gives one entry per row. An empty list means the element was not printed, while a list
    // holding "" means it was printed blank. at() throws if fewer reports were previewed than the
    // index needs.
    QStringList texts(const char *element, int report = 0) const
    {
        QStringList t;
        for (const TRenderedPage &p : shown.at(report).pages)
            for (const TRenderedItem &i : p.items)
                if (i.name.compare(QLatin1String(element), Qt::CaseInsensitive) == 0)
                    t << i.text;
        return t;
    }

    // Finds the entry by the start of its text, because an entry may carry more than the number.
    // ASSERT_GE needs a void function and leaves only this helper, so the test itself goes on
    // after a failed lookup.
    static void choose(TJHComboBox *box, const QString &text)
    {
        const int at = box->findText(text, Qt::MatchStartsWith);
        ASSERT_GE(at, 0) << text.toStdString();
        // The index is set first, so that whatever Change() sets off already reads the new entry.
        box->setCurrentIndex(at);
        box->Change();
    }

    // Declared first and therefore destroyed last, so messages stay scripted while the other
    // members go.
    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    // Removes its folder when the fixture is destroyed, together with any PDF a test wrote there.
    QTemporaryDir dir;
    std::vector<TRenderedReport> shown;
    QStringList files;
};

} // namespace

TEST_F(OrderConfirmationTest, ABinOffersItsOrdersInProgressAndAsksFirst)
{
    TfrmRepOrderConfirmation form(nullptr, &dm->dbMain());
    form.show();
    EXPECT_EQ(form.cmbBuildings()->currentText(), "[all]");
    EXPECT_FALSE(form.btnPreview()->isEnabled());
    choose(form.cmbBuildings(), QStringLiteral("OCB"));
    choose(form.cmbAreas(), QStringLiteral("OCA1"));
    // Building and area alone are not enough of a selection; Preview waits for the bin.
    EXPECT_FALSE(form.btnPreview()->isEnabled());
    choose(form.cmbBins(), QStringLiteral("OCBIN1"));
    EXPECT_TRUE(form.btnPreview()->isEnabled());
    // OC-4 (new) and OC-5 (closed) have confirmed boxes there too, and are not offered.
    EXPECT_EQ(form.SelectedOrders(form.Selection()), (QStringList{"OC-1", "OC-2", "OC-3"}));

    // The answer is queued before click(), which returns only after the handler has run. No must
    // leave the form open with nothing rendered.
    messages->answer(mrNo);
    form.btnPreview()->click();
    EXPECT_EQ(messages->last(), "Print 3 orders?");
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(form.isVisible());

    messages->answer(mrYes);
    form.btnPreview()->click();
    ASSERT_EQ(shown.size(), 3u);
    // One report and one file per order. The parentheses around the list stop the preprocessor
    // from splitting it at its commas; a list of one element does without them.
    EXPECT_EQ(files, (QStringList{"Zarn5OrderConfirmation.OC-1.pdf", "Zarn5OrderConfirmation.OC-2.pdf",
                                  "Zarn5OrderConfirmation.OC-3.pdf"}));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The same question twice, once per click; printing added no message of its own.
    EXPECT_EQ(messages->count(), 2);
}

TEST_F(OrderConfirmationTest, WithoutABinOrAnOrderOrWithNothingConfirmedItSaysSo)
{
    TfrmRepOrderConfirmation form(nullptr, &dm->dbMain());
    form.show();
    EXPECT_FALSE(form.OnRun(true));
    EXPECT_EQ(messages->last(), "You have to select a bin or specify an order.");
    // OC-NONE does not exist, but OC-4 and OC-5 do and have confirmed boxes, OCHU40 and OCHU50. So
    // the order's status rules them out even when the order is named directly.
    for (const char *no : {"OC-NONE", "OC-4", "OC-5"}) {
        form.edtOrderNo()->setText(QLatin1String(no));
        EXPECT_FALSE(form.OnRun(true)) << no;
        EXPECT_EQ(messages->last(), "No data found.") << no;
    }
    EXPECT_TRUE(shown.empty());
    // The messages are kept in order, so front() is the one about the missing bin or order.
    EXPECT_EQ(messages->shown().front().type, TMsgDlgType::mtInformation);
}

TEST_F(OrderConfirmationTest, TheBoxesOfOneOrderAndItsKits)
{
    TfrmRepOrderConfirmation form(nullptr, &dm->dbMain());
    // The empty selection leaves the order number as the only restriction, and true asks for a
    // preview, which is how the report gets into shown.
    ASSERT_TRUE(form.PrintOrderConfirmation(QStringLiteral("OC-1"), {}, true));
    ASSERT_EQ(shown.size(), 1u);
    // Two confirmed boxes; the count of boxes takes every unit of the order.
    EXPECT_EQ(texts("mmHUNo"), (QStringList{"OCHU11", "OCHU12"}));
    EXPECT_EQ(texts("mmWeight"), (QStringList{"4.5 kg", "2 kg"}));
    EXPECT_EQ(texts("mmBoxType"), (QStringList{"OCBOX", "OCBOX"}));
    // OCHU13 makes the third box: its line is still at 1300, so it is counted here but not listed
    // above.
    EXPECT_EQ(texts("mmBoxes"), QStringList{"3"});
    EXPECT_EQ(texts("mmBinNo"), QStringList{"OCBIN1"});
    EXPECT_EQ(texts("mmTitle"), QStringList{"ORDER CONFIRMATION"});
    EXPECT_EQ(texts("mmKitSku"), (QStringList{"OC-KIT", "OC-PLAIN"}));
    EXPECT_EQ(texts("mmKitQty"), (QStringList{"3", "2"}));
    // 3 gift boxes and 2 plain shirts.
    EXPECT_EQ(texts("mmKitTotal"), QStringList{"5"});
    // The gift box's components, times the kits confirmed.
    EXPECT_EQ(texts("mmSku"), (QStringList{"OC-C1", "OC-C2"}));
    // 3 kits of 2 soaps make 6, and 3 kits of 1 towel make 3. OC-PLAIN has no bill of materials
    // and adds nothing.
    EXPECT_EQ(texts("mmSkuQty"), (QStringList{"6", "3"}));
    EXPECT_EQ(texts("lblBOM"), QStringList{"SKU Level Data"});
    EXPECT_EQ(texts("mmSignature"), QStringList{"Signature of recipient"});
}

TEST_F(OrderConfirmationTest, KitsWithoutComponentsAndMixedSkuOrders)
{
    TfrmRepOrderConfirmation form(nullptr, &dm->dbMain());
    ASSERT_TRUE(form.PrintOrderConfirmation(QStringLiteral("OC-NB"), {}, true));
    EXPECT_EQ(texts("mmKitSku"), QStringList{"OC-PLAIN"});
    // Without components both the rows and their caption are left out, not printed blank.
    EXPECT_TRUE(texts("mmSku").isEmpty());
    EXPECT_TRUE(texts("lblBOM").isEmpty());

    ASSERT_TRUE(form.PrintOrderConfirmation(QStringLiteral("OC-MS"), {}, true));
    // Index 1 is the second preview of this test. An "MS" order still prints one kit line, with
    // blank SKU and quantity 0.
    EXPECT_EQ(texts("mmKitSku", 1), QStringList{""});
    EXPECT_EQ(texts("mmKitQty", 1), QStringList{"0"});
    // The order's own SKUs stand here as they are: OC-KIT stays 1 piece and is not broken up into
    // 2 soaps and 1 towel.
    EXPECT_EQ(texts("mmSku", 1), (QStringList{"OC-KIT", "OC-PLAIN"}));
    EXPECT_EQ(texts("mmSkuQty", 1), (QStringList{"1", "4"}));
    EXPECT_EQ(texts("lblBOM", 1), QStringList{"SKU Level Data"});

    // The selection holds for the order's own queries: in OCBIN1 OC-KIT has nothing.
    TOrderConfirmationSelection elsewhere;
    // 960001 is OCBIN1, whereas the only box of OC-KIT, OCHU60, lies in OCBIN2. The report still
    // prints, without box rows and without a message, so a direct call does not complain as OnRun
    // does when it finds no data.
    elsewhere.binId = 960001;
    ASSERT_TRUE(form.PrintOrderConfirmation(QStringLiteral("OC-KIT"), elsewhere, true));
    EXPECT_TRUE(texts("mmHUNo", 2).isEmpty());
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(OrderConfirmationTest, TheMenuOpensItWithTheOrderItIsGiven)
{
    TScreenRegistry registry;
    RegisterLabelsScreens(registry);
    // w owns the created form; the pointer below is a typed view of the same object and must not
    // be deleted.
    std::unique_ptr<QWidget> w(registry.create(QStringLiteral("TfrmRepOrderConfirmation"), nullptr));
    auto *form = qobject_cast<TfrmRepOrderConfirmation *>(w.get());
    ASSERT_TRUE(form);
    // Given in small letters and before show(), the number stands in the field in capitals
    // afterwards.
    form->SetInitialOrderNo(QStringLiteral("oc-kit"));
    form->show();
    EXPECT_EQ(form->edtOrderNo()->text(), "OC-KIT");
    form->btnPreview()->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(texts("mmKitQty"), QStringList{"4"});
    // 4 kits of 2 soaps and 1 towel.
    EXPECT_EQ(texts("mmSkuQty"), (QStringList{"8", "4"}));
    EXPECT_EQ(form->result(), QDialog::Accepted);
}
