/*
 * Tests the shipment note, which prints what one order received from one shipment in the layout
 * named by the order's client. The fixture stores shipped boxes and the journal rows that tie them
 * to order, order line and shipment; the tests print from these and compare the rendered elements,
 * the proposed file names and the messages. Previews are collected in the fixture by a handler
 * that TearDown removes again. One test also changes the system setting for the number of copies,
 * which outlives a test, so TearDown puts it back to 1 each time.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "core/shell/uScreenRegistry.h"
#include "labels/forms/ufrmRepOrderShipmentNote.h"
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

// Shipments of a base-layout client (two orders in SHP/1), of a WUL client (two orders
// in SHPW/2, one order over SHPW/3A and SHPW/3B, an "MS" order in SHPW/4) and of a
// client naming no layout (SHPF/5).
class OrderShipmentNoteTest : public ::testing::Test
{
protected:
    // Fills the tables once for all tests, parents before the rows that refer to them. The ids lie
    // between 970001 and 970099, the range that TearDownTestSuite deletes, so a row added outside
    // it would be left behind.
    static void SetUpTestSuite()
    {
        // The journal rows with reason 300 say what was shipped: each links a quantity of an item
        // to its box, order line and shipment. A box can have several of them, as OSDU61 and
        // OSDU82 do, and one order line can be spread over several boxes or shipments. The layout
        // name of client OSN2 is written in lower case on purpose of the lookup: its notes have to
        // print all the same.
        testdb::exec(R"SQL(
INSERT INTO BUILDINGS (BUILDINGID, BUILDINGNO) VALUES (970001, 'OSB');
INSERT INTO AREAS (AREAID, AREANO, BUILDINGID) VALUES (970001, 'OSA', 970001);
INSERT INTO BINS (BINID, BINNO, AREAID) VALUES (970001, 'OSBIN', 970001);
INSERT INTO CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC, SHIPMENTNOTE_COMPONENTNAME) VALUES
  (970001, 'OSN1', 'B', 'B', 'frxShipmentNote'), (970002, 'OSN2', 'W', 'W', 'frxshipmentnotewul'), (970003, 'OSN3', 'F', 'F', 'frxFoo');
INSERT INTO CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) VALUES
  (970001, 970001, 'OSK1', 'Base customer'), (970002, 970002, 'OSK2', 'WUL customer'), (970003, 970003, 'OSK3', 'F');
INSERT INTO ORDERTYPES (ORDERTYPEID, ORDERTYPENO, ORDERTYPEDESC) VALUES (970001, 'MS', 'Mixed'), (970002, 'OSSTD', 'Standard');
INSERT INTO PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO, STYLEDESC) VALUES
  (970001, 'OS-KIT', 'K', 'Gift box'), (970002, 'OS-P', 'P', 'Plain'), (970003, 'OS-C1', 'C', 'Soap');
INSERT INTO PRODUCTBOMS (PARENTPID, CHILDPID, UNITQTY) VALUES (970001, 970003, 2);
INSERT INTO ITEMS (ITEMID, PRODUCTID, CUSTOMERID) VALUES
  (970011, 970001, 970001), (970012, 970002, 970001), (970021, 970001, 970002), (970022, 970002, 970002), (970032, 970002, 970003);
INSERT INTO DIMENSIONS (DIMENSIONID, DIMENSIONCODE, DIMLENGTH, DIMWIDTH, DIMHEIGHT, DIMCUBE) VALUES (970001, 'OSBOX', 500, 400, 300, 0.06);
INSERT INTO ORDERHEADER (ORDERID, ORDERNO, CLIENTID, STATUSID, ORDERTYPEID, DESTNO, DESTNAME1, DESTCONTACT) VALUES
  (970001, 'OS-1', 970001, 1450, 970002, 'D1', 'One', 'Ann'), (970002, 'OS-2', 970001, 1450, 970002, 'D2', 'Two', 'Ben'),
  (970003, 'OS-W1', 970002, 1450, 970002, 'D3', 'Three', 'Cas'), (970004, 'OS-W2', 970002, 1450, 970002, 'D4', 'Four', 'Dee'),
  (970005, 'OS-W3', 970002, 1450, 970002, 'D5', 'Five', 'Eve'), (970006, 'OS-MS', 970002, 1450, 970001, 'D6', 'Six', 'Fay'),
  (970007, 'OS-F', 970003, 1450, 970002, 'D7', 'Seven', 'Gus');
INSERT INTO ORDERLINE (ORDERLINEID, ORDERID, LINENO, PRODUCTID, CUSTOMERID, QTYORDERED, QTYSD) VALUES
  (970001, 970001, 1, 970002, 970001, 5, 5), (970002, 970002, 1, 970002, 970001, 1, 1), (970003, 970003, 1, 970001, 970002, 2, 2),
  (970004, 970004, 1, 970002, 970002, 1, 1), (970005, 970005, 1, 970002, 970002, 3, 3), (970006, 970006, 1, 970001, 970002, 1, 1),
  (970007, 970006, 2, 970002, 970002, 4, 4), (970008, 970007, 1, 970002, 970003, 1, 1);
INSERT INTO SHIPMENTS (SHIPMENTID, SHIPMENTDESC, BINID, SHIPPEDDATE, SHIPMENTREF, STATUSID) VALUES
  (970001, 'SHP/1', 970001, timestamp '2026-04-02 09:00', 'GI-1', 1550), (970002, 'SHPW/2', 970001, timestamp '2026-04-02 10:00', 'GI-2', 1550),
  (970003, 'SHPW/3A', 970001, timestamp '2026-04-03 10:00', 'GI-3A', 1550), (970004, 'SHPW/3B', 970001, timestamp '2026-04-04 10:00', 'GI-3B', 1550),
  (970005, 'SHPW/4', 970001, timestamp '2026-04-05 10:00', 'GI-4', 1550), (970006, 'SHPF/5', 970001, timestamp '2026-04-05 10:00', 'GI-5', 1550);
INSERT INTO HUARCHIVE (HUID, HUNO, HUTYPEID, DIMENSIONID, HUWEIGHT) VALUES
  (970011, 'OSDU11', 4, 970001, 3), (970012, 'OSDU12', 4, 970001, 2.5), (970021, 'OSDU21', 4, NULL, 1),
  (970031, 'OSDU31', 4, 970001, 4), (970041, 'OSDU41', 4, 970001, 1), (970051, 'OSDU51', 4, 970001, 1),
  (970052, 'OSDU52', 4, 970001, 1), (970061, 'OSDU61', 4, 970001, 2), (970071, 'OSDU71', 4, 970001, 1);
INSERT INTO STOCKADJUSTMENTS (REASONID, ITEMID, UNITQTY, HUID, HUNO, ORDERID, ORDERLINEID, SHIPMENTID) VALUES
  (300, 970012, 3, 970011, 'OSDU11', 970001, 970001, 970001), (300, 970012, 2, 970012, 'OSDU12', 970001, 970001, 970001),
  (300, 970012, 1, 970021, 'OSDU21', 970002, 970002, 970001),
  (300, 970021, 2, 970031, 'OSDU31', 970003, 970003, 970002), (300, 970022, 1, 970041, 'OSDU41', 970004, 970004, 970002),
  (300, 970022, 1, 970051, 'OSDU51', 970005, 970005, 970003), (300, 970022, 2, 970052, 'OSDU52', 970005, 970005, 970004),
  (300, 970021, 1, 970061, 'OSDU61', 970006, 970006, 970005), (300, 970022, 4, 970061, 'OSDU61', 970006, 970007, 970005),
  (300, 970032, 1, 970071, 'OSDU71', 970007, 970008, 970006);
-- SHP/7: boxes of 7, 7.5 and 7.5 kg, the second with two product rows.
INSERT INTO ORDERHEADER (ORDERID, ORDERNO, CLIENTID, STATUSID, ORDERTYPEID, DESTNO, DESTNAME1) VALUES
  (970008, 'OS-7', 970001, 1450, 970002, 'D8', 'Eight');
INSERT INTO ORDERLINE (ORDERLINEID, ORDERID, LINENO, PRODUCTID, CUSTOMERID, QTYORDERED, QTYSD) VALUES
  (970009, 970008, 1, 970002, 970001, 30, 30), (970010, 970008, 2, 970001, 970001, 18, 18);
INSERT INTO SHIPMENTS (SHIPMENTID, SHIPMENTDESC, BINID, SHIPPEDDATE, SHIPMENTREF, STATUSID) VALUES
  (970007, 'SHP/7', 970001, timestamp '2026-04-06 09:00', 'GI-7', 1550);
INSERT INTO HUARCHIVE (HUID, HUNO, HUTYPEID, DIMENSIONID, HUWEIGHT) VALUES
  (970081, 'OSDU81', 4, 970001, 7), (970082, 'OSDU82', 4, 970001, 7.5), (970083, 'OSDU83', 4, 970001, 7.5);
INSERT INTO STOCKADJUSTMENTS (REASONID, ITEMID, UNITQTY, HUID, HUNO, ORDERID, ORDERLINEID, SHIPMENTID) VALUES
  (300, 970012, 20, 970081, 'OSDU81', 970008, 970009, 970007), (300, 970012, 10, 970082, 'OSDU82', 970008, 970009, 970007),
  (300, 970011, 12, 970082, 'OSDU82', 970008, 970010, 970007), (300, 970011, 6, 970083, 'OSDU83', 970008, 970010, 970007);
)SQL");
    }

    // Deletes in the reverse direction, from journal rows and boxes up to the building, so that no
    // row is removed while others still refer to it.
    static void TearDownTestSuite()
    {
        testdb::exec(R"SQL(
DELETE FROM STOCKADJUSTMENTS WHERE SHIPMENTID BETWEEN 970001 AND 970099;
DELETE FROM HUARCHIVE WHERE HUID BETWEEN 970001 AND 970099;
DELETE FROM SHIPMENTS WHERE SHIPMENTID BETWEEN 970001 AND 970099;
DELETE FROM ORDERLINE WHERE ORDERLINEID BETWEEN 970001 AND 970099;
DELETE FROM ORDERHEADER WHERE ORDERID BETWEEN 970001 AND 970099;
DELETE FROM DIMENSIONS WHERE DIMENSIONID = 970001;
DELETE FROM ITEMS WHERE ITEMID BETWEEN 970001 AND 970099;
DELETE FROM PRODUCTBOMS WHERE PARENTPID = 970001;
DELETE FROM PRODUCTMASTER WHERE PRODUCTID BETWEEN 970001 AND 970099;
DELETE FROM ORDERTYPES WHERE ORDERTYPEID BETWEEN 970001 AND 970099;
DELETE FROM CUSTOMERS WHERE CUSTOMERID BETWEEN 970001 AND 970099;
DELETE FROM CLIENTS WHERE CLIENTID BETWEEN 970001 AND 970099;
DELETE FROM BINS WHERE BINID = 970001;
DELETE FROM AREAS WHERE AREAID = 970001;
DELETE FROM BUILDINGS WHERE BUILDINGID = 970001;
)SQL");
    }

    // Each test has its own fixture object and connection, so the capture lists start empty and
    // the count of print jobs starts at zero.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        SendReportJobsToPdfFolder(dir.path());
        ResetReportPrintJobCount();
        // Both lists grow by one per preview, so an index means the same note in shown and files.
        // The lambda uses this and has to be removed before the fixture is destroyed.
        SetReportPreviewHandler([this](const TRenderedReport &r, const TReportPreviewOptions &o) {
            shown.push_back(r);
            files << o.pdfFileName;
        });
    }
    // Runs even when an ASSERT ended the test early, so the steps below also clean up after a
    // failure.
    void TearDown() override
    {
        SetReportPreviewHandler({});
        SetReportPrinterResolver({});
        // The copies test leaves 2 or an empty value in this shared row. Without the reset, a
        // later print could yield another number of notes, depending on the order of the tests.
        testdb::exec("update systemkeys set key_value = '1' where key_name = 'SHIPMENTNOTE_COPIES'");
        dm.reset();
    }

    // Returns the texts of the items with this name in page order, by default from the latest
    // note. back() needs at least one captured note, so a test first asserts that printing
    // succeeded; a given index is checked by at(). No entry means not printed, an entry of ""
    // means printed blank.
    QStringList texts(const char *element, int report = -1) const
    {
        QStringList t;
        for (const TRenderedPage &p : (report < 0 ? shown.back() : shown.at(report)).pages)
            for (const TRenderedItem &i : p.items)
                if (i.name.compare(QLatin1String(element), Qt::CaseInsensitive) == 0)
                    t << i.text;
        return t;
    }

    // First member in, last one out: messages remain scripted until the rest of the fixture is
    // gone.
    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    QTemporaryDir dir;
    std::vector<TRenderedReport> shown;
    QStringList files;
};

} // namespace

TEST_F(OrderShipmentNoteTest, TheBaseNoteListsOnlyTheChosenOrdersDUs)
{
    TfrmRepOrderShipmentNote form(nullptr, &dm->dbMain());
    // The last argument asks for a preview, so the note reaches the handler and not a printer.
    ASSERT_TRUE(form.PrintOrderShipmentNote(QStringLiteral("SHP/1"), QStringLiteral("OS-1"), true));
    ASSERT_EQ(shown.size(), 1u);
    // The slash of SHP/1 cannot stand in a file name and becomes an underscore, while the
    // confirmation number below keeps it.
    EXPECT_EQ(files.front(), "Zarn5ShipmentNote.SHP_1.pdf");
    EXPECT_EQ(texts("mmTitle"), QStringList{"SHIPMENT NOTE"});
    EXPECT_EQ(texts("mmConfirmNo"), QStringList{"SHP/1-OS-1"});
    EXPECT_EQ(texts("mmShipDate"), QStringList{"02/04/2026"});
    EXPECT_EQ(texts("mmBinNo"), QStringList{"OSBIN"});
    // OSDU21 is in the same shipment but belongs to OS-2, so it is missing here.
    EXPECT_EQ(texts("mmHUNo"), (QStringList{"OSDU11", "OSDU12"}));
    EXPECT_EQ(texts("mmWeight"), (QStringList{"3 kg", "2.5 kg"}));
    EXPECT_EQ(texts("mmQty"), (QStringList{"3", "2"}));
    EXPECT_EQ(texts("mmTotal"), QStringList{"5"});
    // 3 kg and 2.5 kg; the 1 kg of OSDU21 stays out, although the box count below includes that
    // box.
    EXPECT_EQ(texts("mmTotalWeight"), QStringList{"5.5 kg"});
    EXPECT_EQ(texts("mmHUCount"), QStringList{"3"}); // the DUs of the whole shipment
    // The data set can still be read after printing, which gives access to fields without looking
    // at the page.
    EXPECT_EQ(form.frxStockShipped().Value(0, QStringLiteral("CUSTOMERDESC")).toString(), "Base customer");
}

TEST_F(OrderShipmentNoteTest, TheTotalWeightCountsEachDUOnce)
{
    TfrmRepOrderShipmentNote form(nullptr, &dm->dbMain());
    ASSERT_TRUE(form.PrintOrderShipmentNote(QStringLiteral("SHP/7"), QStringLiteral("OS-7"), true));
    // OSDU82 holds two products and so takes two rows, each showing the full weight of the box.
    EXPECT_EQ(texts("mmHUNo"), (QStringList{"OSDU81", "OSDU82", "OSDU82", "OSDU83"}));
    EXPECT_EQ(texts("mmWeight"), (QStringList{"7 kg", "7.5 kg", "7.5 kg", "7.5 kg"}));
    // 7 + 7.5 + 7.5 = 22. Adding up the rows would give 29.5, and counting each different weight
    // once would give 14.5, as OSDU82 and OSDU83 weigh the same. So the boxes must be told apart
    // by their identity, not by their weight.
    EXPECT_EQ(texts("mmTotalWeight"), QStringList{"22 kg"});
    // Quantities, unlike weights, are added per row: 20 + 10 + 12 + 6.
    EXPECT_EQ(texts("mmTotal"), QStringList{"48"});
    EXPECT_EQ(texts("mmHUCount"), QStringList{"3"});
}

TEST_F(OrderShipmentNoteTest, UnknownShipmentsAndLayoutsAreShown)
{
    TfrmRepOrderShipmentNote form(nullptr, &dm->dbMain());
    // In turn: no such shipment, a shipment in the wrong case, an order that exists but is not in
    // the shipment, and a client whose layout the form does not have. The first three give the
    // same message, so the caller cannot tell them apart.
    struct Case {
        const char *shipment, *order, *error;
    } cases[] = {
        {"SHP/9", "OS-1", "Shipment does not exist."},
        {"shp/1", "OS-1", "Shipment does not exist."},
        {"SHP/1", "OS-W1", "Shipment does not exist."},
        {"SHPF/5", "OS-F", "SYSERR483: Component frxFoo not found."},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(form.PrintOrderShipmentNote(QLatin1String(c.shipment), QLatin1String(c.order), true))
            << c.shipment;
        // The error is both kept in ErrorText() and shown in a message, so a caller can use it
        // without reading the box.
        EXPECT_EQ(form.ErrorText(), QLatin1String(c.error)) << c.shipment;
        EXPECT_EQ(messages->last(), QLatin1String(c.error)) << c.shipment;
    }
    // One message for each of the four failures.
    EXPECT_EQ(messages->count(), 4);
    EXPECT_TRUE(shown.empty());
}

TEST_F(OrderShipmentNoteTest, TheCopiesSettingCountsTheNotesOfAClick)
{
    // Blank, non-numeric, zero and negative settings fall back to one copy, and spaces around a
    // number are ignored. So a bad setting can never suppress the note.
    struct Case {
        const char *setting;
        int copies;
    } cases[] = {{"2", 2}, {"", 1}, {"x", 1}, {"0", 1}, {"-3", 1}, {" 3 ", 3}};
    for (const auto &c : cases)
        EXPECT_EQ(ShipmentNoteCopies(QLatin1String(c.setting)), c.copies) << c.setting;

    // Stored before the form is created, so the form finds the value whenever it reads it.
    testdb::exec("update systemkeys set key_value = '2' where key_name = 'SHIPMENTNOTE_COPIES'");
    TScreenRegistry registry;
    RegisterLabelsScreens(registry);
    std::unique_ptr<QWidget> w(registry.create(QStringLiteral("TfrmRepOrderShipmentNote"), nullptr));
    auto *form = qobject_cast<TfrmRepOrderShipmentNote *>(w.get());
    ASSERT_TRUE(form);
    // The field turns the text into capitals. That matters because the lookup is case-sensitive:
    // "shp/1" passed directly to PrintOrderShipmentNote is not found.
    form->SetInitialShipmentDesc(QStringLiteral("shp/1"));
    form->show();
    EXPECT_EQ(form->edtShipmentDesc()->text(), "SHP/1");
    // The shipment alone is not enough; the button needs the order as well.
    EXPECT_FALSE(form->btnPrint()->isEnabled());
    form->edtOrderDesc()->setText(QStringLiteral("OS-1"));
    ASSERT_TRUE(form->btnPrint()->isEnabled());
    form->btnPrint()->click();
    // One click, two jobs, as the setting says.
    EXPECT_EQ(ReportPrintJobCount(), 2);
    EXPECT_EQ(form->result(), QDialog::Accepted);

    // An empty setting has to behave like 1. A second form is used because the first one has
    // already closed with Accepted.
    testdb::exec("update systemkeys set key_value = '' where key_name = 'SHIPMENTNOTE_COPIES'");
    TfrmRepOrderShipmentNote again(nullptr, &dm->dbMain());
    again.show();
    // The fields are filled in the other order this time, order before shipment.
    again.edtOrderDesc()->setText(QStringLiteral("OS-2"));
    again.edtShipmentDesc()->setText(QStringLiteral("SHP/1"));
    again.btnPreview()->click();
    // A single note in the list also shows that the two printed copies above did not go through
    // the preview.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(texts("mmHUNo"), QStringList{"OSDU21"});
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(OrderShipmentNoteTest, TheWULNoteSaysWhetherItIsTheFinalShipment)
{
    TfrmRepOrderShipmentNote form(nullptr, &dm->dbMain());
    // SHPW/2 holds boxes of OS-W1 and OS-W2, so no single answer fits it. OS-W3 has 3 units:
    // SHPW/3A takes 1 of them on 3 April and SHPW/3B the other 2 a day later. The member may be
    // called final because that word is special to C++ only in certain places.
    struct Case {
        const char *shipment, *order, *final;
    } cases[] = {
        {"SHPW/2", "OS-W1", "Multiple orders"},
        {"SHPW/3A", "OS-W3", "No"},
        {"SHPW/3B", "OS-W3", "Yes"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(form.PrintOrderShipmentNote(QLatin1String(c.shipment), QLatin1String(c.order), true)) << c.shipment;
        EXPECT_EQ(texts("lblFinalShipment"), QStringList{QLatin1String(c.final)}) << c.shipment;
        // The pointer leads into the latest entry of shown, so it is used only before the next
        // round adds another note.
        const TRenderedItem *bars = shown.back().pages.front().Find(QStringLiteral("bcShipmentDesc"));
        ASSERT_TRUE(bars);
        EXPECT_EQ(bars->kind, TRenderedKind::Bars);
        // The bar code carries the shipment text unchanged, with its slash, unlike the file name.
        EXPECT_EQ(bars->text, QLatin1String(c.shipment));
    }
    // SHPW/2 for OS-W1: its own box, its kit and the kit's components.
    EXPECT_EQ(texts("mmHUNo", 0), QStringList{"OSDU31"});
    // One box, although the shipment holds two: this layout counts the boxes of the order, where
    // the base note counts those of the whole shipment.
    EXPECT_EQ(texts("mmBoxes", 0), QStringList{"1"});
    EXPECT_EQ(texts("mmKitSku", 0), QStringList{"OS-KIT"});
    EXPECT_EQ(texts("mmSku", 0), QStringList{"OS-C1"});
    // 2 kits with 2 soaps each.
    EXPECT_EQ(texts("mmSkuQty", 0), QStringList{"4"});
    EXPECT_EQ(texts("lblBOM", 0), QStringList{"SKU Level Data"});
    EXPECT_EQ(texts("mmDestContact", 0), QStringList{"Cas"});
    // OS-W3's plain SKU has no components: no caption.
    EXPECT_TRUE(texts("lblBOM", 2).isEmpty());
}

TEST_F(OrderShipmentNoteTest, AnMSOrderPrintsAnEmptyKitLineAndItsSKUs)
{
    TfrmRepOrderShipmentNote form(nullptr, &dm->dbMain());
    ASSERT_TRUE(form.PrintOrderShipmentNote(QStringLiteral("SHPW/4"), QStringLiteral("OS-MS"), true));
    // The kit line is there but blank, which is not the same as a missing one: texts() gives one
    // empty entry.
    EXPECT_EQ(texts("mmKitSku"), QStringList{""});
    EXPECT_EQ(texts("mmKitQty"), QStringList{"0"});
    // Both SKUs come from the one box OSDU61. OS-KIT is listed as itself, 1 piece, and not as its
    // 2 soaps.
    EXPECT_EQ(texts("mmSku"), (QStringList{"OS-KIT", "OS-P"}));
    EXPECT_EQ(texts("mmSkuQty"), (QStringList{"1", "4"}));
    EXPECT_EQ(texts("lblBOM"), QStringList{"SKU Level Data"});
    // Both lines of the order left with SHPW/4, its only shipment.
    EXPECT_EQ(texts("lblFinalShipment"), QStringList{"Yes"});
}
