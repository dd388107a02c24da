/*
 * Tests the shipment note in each of the client layouts, by reading the texts of the rendered
 * report or of the printed PDF. The suite writes its shipments once, and the client's
 * SHIPMENTNOTE_COMPONENTNAME decides which layout a shipment gets. Preview() sends a shipment
 * through TfrmRepShipmentNote, the capture object collects the reports and print jobs, and texts()
 * picks the values of a named element from them. The last two tests cover the copies setting and
 * the printing without a dialog. That setting is the shared value the tests change, so TearDown
 * sets it back after each.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/shell/uScreenRegistry.h"
#include "despatch/shipments/ufrmRepShipmentNote.h"
#include "despatch/shipments/uRepShipmentNote.h"
#include "despatch/uDespatchRegistration.h"
#include "documentcapture.h"
#include "pdftext.h"
#include "pgtest.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <vector>

namespace {

// Shipments of clients in each kind of layout. Quantities are stored negative, as the
// completion writes them.
class ShipmentNote : public ::testing::Test
{
protected:
    // Runs once for the suite, as the tests read these rows without changing them. The shipment
    // rows and their stock are linked by ids, so a new case needs a DU in HUARCHIVE and a line in
    // STOCKADJUSTMENTS with the same shipment id.
    static void SetUpTestSuite()
    {
        // Item ids follow from client and product: client 95602 with product B gives (95602 -
        // 95600) * 10 + 2 + 95600 = 95622, the item of the five units on PAL2. The stock lines
        // below use these ids as plain numbers, so the formula and the lines must change together.
        testdb::exec(R"SQL(
INSERT INTO BUILDINGS (BUILDINGID, BUILDINGNO) VALUES (95601, 'SNB');
INSERT INTO AREAS (AREAID, AREANO, BUILDINGID) VALUES (95601, 'SNA', 95601);
INSERT INTO BINS (BINID, BINNO, BINDESC, AREAID) VALUES (95601, 'SNBIN', 'Dock door 4', 95601);
INSERT INTO COURIERS (COURIERID, COURIERNAME, COURIERDESC, CREATEUID) VALUES (95601, 'SNC', 'Night courier', 0);
INSERT INTO SERVICELEVELS (SERVICELEVELID, SERVICELEVELCODE, SERVICELEVELDESC) VALUES (95601, 'SNX', 'Overnight');
INSERT INTO CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC, SHIPMENTNOTE_COMPONENTNAME) VALUES
  (95601, 'SN1', 'Base', 'Base', 'frxShipmentNote'), (95602, 'SN2', 'VorlaT', 'Vorla', 'frxShipmentNoteVorla'),
  (95603, 'SN3', 'WUL', 'WUL', 'frxShipmentNoteWUL'), (95604, 'SN4', 'PRX', 'PRX', 'frxShipmentNotePRX'),
  (95605, 'SN5', 'Skeln', 'Skeln', 'frxShipmentNoteSkeln'), (95606, 'SN6', 'XYZ', 'XYZ', 'frxShipmentNoteXYZ'),
  (95607, 'SN7', 'Druvo', 'Druvo', 'frxShipmentNoteDruvo'), (95608, 'SN8', 'KT', 'KT', 'frxShipmentNoteKT');
INSERT INTO CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC)
SELECT c.CLIENTID, c.CLIENTID, 'SNK' || c.CLIENTID, c.CLIENTDESC || ' customer' FROM CLIENTS c WHERE c.CLIENTID BETWEEN 95601 AND 95608;
INSERT INTO ORDERTYPES (ORDERTYPEID, ORDERTYPENO, ORDERTYPEDESC) VALUES (95601, 'MS', 'Mixed'), (95602, 'SNSTD', 'Standard');
INSERT INTO PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO, STYLEDESC, COLOURDESC) VALUES
  (95601, 'SN-A', 'SA', 'Alpha', 'Red'), (95602, 'SN-B', 'SB', 'Beta', 'Blue'), (95603, 'SN-C', 'SC', 'Part', 'Grey');
INSERT INTO PRODUCTBOMS (PARENTPID, CHILDPID, UNITQTY) VALUES (95601, 95603, 2);
-- Items: product A and B for each client (item = client * 10 + 1 or 2, less 956000).
INSERT INTO ITEMS (ITEMID, PRODUCTID, CUSTOMERID)
SELECT (c.CLIENTID - 95600) * 10 + p.n + 95600, 95600 + p.n, c.CLIENTID
  FROM CLIENTS c CROSS JOIN (VALUES (1), (2)) AS p (n) WHERE c.CLIENTID BETWEEN 95601 AND 95608;
INSERT INTO DIMENSIONS (DIMENSIONID, DIMENSIONCODE, DIMLENGTH, DIMWIDTH, DIMHEIGHT, DIMCUBE) VALUES (95601, 'SNBOX', 500, 400, 300, 0.06);
INSERT INTO ORDERHEADER (ORDERID, ORDERNO, CLIENTID, STATUSID, ORDERTYPEID, SERVICELEVELID, DESTNO, DESTNAME1, DESTNAME2,
                         DESTADDRESS1, DESTCITY, DESTCONTACT, DESPATCHDATE) VALUES
  (95601, 'SN-1', 95601, 1450, 95602, 95601, 'D1', 'One', NULL, '1 Main Rd', 'Town', 'Ann', timestamp '2026-04-01 08:00'),
  (95602, 'SN-V', 95602, 1450, 95602, 95601, 'D2', 'Vee', NULL, '2 Main Rd', 'Town', 'Ben', timestamp '2026-04-01 08:00'),
  (95603, 'SN-W1', 95603, 1450, 95602, 95601, 'D3', 'Wone', NULL, '3 Main Rd', 'Town', 'Cas', timestamp '2026-04-01 08:00'),
  (95604, 'SN-W2', 95603, 1450, 95602, 95601, 'D4', 'Wtwo', NULL, '4 Main Rd', 'Town', 'Dee', timestamp '2026-04-01 08:00'),
  (95605, 'SN-WMS', 95603, 1450, 95601, 95601, 'D5', 'Wms', NULL, '5 Main Rd', 'Town', 'Eve', timestamp '2026-04-01 08:00'),
  (95606, 'SN-P1', 95604, 1450, 95602, 95601, 'D6', 'Store', 'North', '6 Main Rd', 'Town', 'Fay', timestamp '2026-04-01 08:00'),
  (95607, 'SN-P2', 95604, 1450, 95602, 95601, 'D7', NULL, 'South', '7 Main Rd', 'Town', 'Gus', timestamp '2026-04-01 08:00'),
  (95608, 'SN-S1', 95605, 1450, 95602, 95601, 'D8', 'Sone', NULL, '8 Main Rd', 'Town', 'Hal', timestamp '2026-04-01 08:00'),
  (95609, 'SN-S2', 95605, 1450, 95602, 95601, 'D9', 'Stwo', NULL, '9 Main Rd', 'Town', 'Ida', timestamp '2026-04-01 08:00'),
  (95610, 'SN-X', 95606, 1450, 95602, 95601, 'D10', 'Ex', NULL, '10 Main Rd', 'Town', 'Jo', timestamp '2026-04-01 08:00'),
  (95611, 'SN-D', 95607, 1450, 95602, 95601, 'D11', 'Dee', NULL, '11 Main Rd', 'Town', 'Kim', timestamp '2026-04-01 08:00'),
  (95612, 'SN-K', 95608, 1450, 95602, 95601, 'D12', 'Kay', NULL, '12 Main Rd', 'Town', 'Lee', timestamp '2026-04-01 08:00');
-- SN-W1 ordered 5 and shipped 5 (fully shipped); SN-W2 and SN-WMS still short.
INSERT INTO ORDERLINE (ORDERLINEID, ORDERID, LINENO, PRODUCTID, CUSTOMERID, QTYORDERED, QTYSD) VALUES
  (95601, 95601, 1, 95601, 95601, 9, 9), (95603, 95603, 1, 95601, 95603, 5, 5), (95604, 95604, 1, 95602, 95603, 4, 1),
  (95605, 95605, 1, 95601, 95603, 2, 1);
INSERT INTO SHIPMENTS (SHIPMENTID, SHIPMENTDESC, BINID, COURIERID, SHIPPEDDATE, SHIPMENTREF, SHIPMENTREF2, SHIPMENTREF3, STATUSID) VALUES
  (95601, 'SN/BASE', 95601, 95601, timestamp '2026-04-02 09:00', 'R-BASE', NULL, NULL, 1550),
  (95602, 'SN/VORLA', 95601, 95601, timestamp '2026-04-02 09:00', 'R-V1', 'R-V2', 'R-V3', 1550),
  (95603, 'SN/WUL2', 95601, 95601, timestamp '2026-04-02 09:00', 'GI-2', NULL, NULL, 1550),
  (95604, 'SN/WUL1', 95601, 95601, timestamp '2026-04-02 09:00', 'GI-1', NULL, NULL, 1550),
  (95605, 'SN/WULMS', 95601, 95601, timestamp '2026-04-02 09:00', 'GI-MS', NULL, NULL, 1550),
  (95606, 'SN/PRX', 95601, 95601, timestamp '2026-04-02 09:00', 'P-1', 'P-2', 'P-3', 1550),
  (95607, 'SN/SKELN', 95601, 95601, timestamp '2026-04-02 09:00', 'S-1', NULL, NULL, 1550),
  (95608, 'SN/XYZ', 95601, 95601, timestamp '2026-04-02 09:00', 'X-1', NULL, NULL, 1550),
  (95609, 'SN/OPEN', 95601, 95601, NULL, NULL, NULL, NULL, 1500),
  (95610, 'SN/DRUVO', 95601, 95601, timestamp '2026-04-02 09:00', 'DR-1', 'DR-2', NULL, 1550),
  (95611, 'SN/KT', 95601, 95601, timestamp '2026-04-02 09:00', 'K-1', NULL, NULL, 1550);
INSERT INTO HUARCHIVE (HUID, HUNO, HUTYPEID, DIMENSIONID, HUWEIGHT, SHIPMENTID) VALUES
  (95601, 'SNDU01', 4, 95601, 3, 95601), (95602, 'SNDU02', 4, 95601, 2.5, 95601),
  (95603, 'SNDU03', 4, 95601, 4, 95602), (95604, 'SNDU04', 4, 95601, 6, 95602), (95605, 'SNDU05', 4, 95601, 1, 95602),
  (95606, 'SNDU06', 4, 95601, 1, 95603), (95607, 'SNDU07', 4, 95601, 1, 95603), (95608, 'SNDU08', 4, 95601, 2, 95604),
  (95609, 'SNDU09', 4, 95601, 2, 95605), (95610, 'SNDU10', 4, 95601, 1, 95606), (95611, 'SNDU11', 4, 95601, 1, 95606),
  (95612, 'SNDU12', 4, 95601, 1, 95606), (95613, 'SNDU13', 4, 95601, 1, 95607), (95614, 'SNDU14', 4, 95601, 1, 95607),
  (95615, 'SNDU15', 4, 95601, 1, 95607), (95616, 'SNDU16', 4, 95601, 1, 95608), (95617, 'SNDU17', 4, 95601, 5, 95610),
  (95618, 'SNDU18', 4, 95601, 6, 95610), (95619, 'SNDU19', 4, 95601, 1, 95611);
INSERT INTO STOCKADJUSTMENTS (TRANID, TRANDATE, REASONID, ITEMID, UNITQTY, HUID, HUNO, ORDERID, ORDERLINEID, SHIPMENTID, PALLETNO) VALUES
  (95601, now(), 300, 95611, -3, 95601, 'SNDU01', 95601, 95601, 95601, NULL),
  (95602, now(), 300, 95612, -2, 95601, 'SNDU01', 95601, 95601, 95601, NULL),
  (95603, now(), 300, 95611, -1, 95602, 'SNDU02', 95601, 95601, 95601, NULL),
  (95604, now(), 300, 95621, -4, 95603, 'SNDU03', 95602, NULL, 95602, 'PAL1'),
  (95605, now(), 300, 95622, -5, 95604, 'SNDU04', 95602, NULL, 95602, 'PAL2'),
  (95606, now(), 300, 95621, -6, 95605, 'SNDU05', 95602, NULL, 95602, 'PAL2'),
  (95607, now(), 300, 95631, -2, 95606, 'SNDU06', 95603, 95603, 95603, NULL),
  (95608, now(), 300, 95632, -1, 95607, 'SNDU07', 95604, 95604, 95603, NULL),
  (95609, now(), 300, 95631, -3, 95608, 'SNDU08', 95603, 95603, 95604, NULL),
  (95610, now(), 300, 95631, -2, 95609, 'SNDU09', 95605, 95605, 95605, NULL),
  (95611, now(), 300, 95641, -1, 95610, 'SNDU10', 95606, NULL, 95606, NULL),
  (95612, now(), 300, 95641, -1, 95611, 'SNDU11', 95606, NULL, 95606, NULL),
  (95613, now(), 300, 95641, -1, 95612, 'SNDU12', 95607, NULL, 95606, NULL),
  (95614, now(), 300, 95651, -1, 95613, 'SNDU13', 95608, NULL, 95607, NULL),
  (95615, now(), 300, 95651, -1, 95614, 'SNDU14', 95609, NULL, 95607, NULL),
  (95616, now(), 300, 95651, -1, 95615, 'SNDU15', 95609, NULL, 95607, NULL),
  (95617, now(), 300, 95661, -1, 95616, 'SNDU16', 95610, NULL, 95608, NULL),
  (95618, now(), 300, 95671, -2, 95617, 'SNDU17', 95611, NULL, 95610, NULL),
  (95619, now(), 300, 95671, -3, 95618, 'SNDU18', 95611, NULL, 95610, NULL),
  (95620, now(), 300, 95681, -7, 95619, 'SNDU19', 95612, NULL, 95611, NULL);
)SQL");
    }

    // Deletes in the reverse order of the inserts, so that no row is removed while others still
    // refer to it. The ranges run to 95699, which leaves room for more rows under the same
    // numbering.
    static void TearDownTestSuite()
    {
        testdb::exec(R"SQL(
DELETE FROM STOCKADJUSTMENTS WHERE TRANID BETWEEN 95601 AND 95699;
DELETE FROM HUARCHIVE WHERE HUID BETWEEN 95601 AND 95699;
DELETE FROM SHIPMENTS WHERE SHIPMENTID BETWEEN 95601 AND 95699;
DELETE FROM ORDERLINE WHERE ORDERLINEID BETWEEN 95601 AND 95699;
DELETE FROM ORDERHEADER WHERE ORDERID BETWEEN 95601 AND 95699;
DELETE FROM DIMENSIONS WHERE DIMENSIONID = 95601;
DELETE FROM ITEMS WHERE ITEMID BETWEEN 95601 AND 95699;
DELETE FROM PRODUCTBOMS WHERE PARENTPID = 95601;
DELETE FROM PRODUCTMASTER WHERE PRODUCTID BETWEEN 95601 AND 95699;
DELETE FROM ORDERTYPES WHERE ORDERTYPEID BETWEEN 95601 AND 95699;
DELETE FROM CUSTOMERS WHERE CUSTOMERID BETWEEN 95601 AND 95699;
DELETE FROM CLIENTS WHERE CLIENTID BETWEEN 95601 AND 95699;
DELETE FROM SERVICELEVELS WHERE SERVICELEVELID = 95601;
DELETE FROM COURIERS WHERE COURIERID = 95601;
DELETE FROM BINS WHERE BINID = 95601;
DELETE FROM AREAS WHERE AREAID = 95601;
DELETE FROM BUILDINGS WHERE BUILDINGID = 95601;
)SQL");
    }

    // The data module and its connection are made anew for each test, so no open query or cached
    // state passes from one to the next.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }
    void TearDown() override
    {
        // Two tests change the number of copies. Put back here, the value is right again even when
        // a test stops halfway.
        testdb::exec("update systemkeys set key_value = '1' where key_name = 'SHIPMENTNOTE_COPIES'");
        dm.reset();
    }

    // The report index counts the previews of a test from 0. Left out, it means the latest one,
    // which the loop over the WUL shipments relies on.
    QStringList texts(const char *element, int report = -1) const { return capture.texts(element, report); }
    // A list with a single text. For an empty text it is still a list of one, which differs from
    // finding no such element.
    QStringList one(const char *text) const { return QStringList{QLatin1String(text)}; }

    // Shows the note of the shipment; fails the test when it fails.
    void Preview(const char *desc)
    {
        // The form is used without being shown; the true asks for a preview instead of a print.
        // The assertions end this helper but not the calling test.
        TfrmRepShipmentNote form(nullptr, &dm->dbMain());
        ASSERT_TRUE(form.ShowShipmentNote(QLatin1String(desc), true)) << desc << ": " << form.ErrorText().toStdString();
        ASSERT_FALSE(shown.empty());
    }

    ScopedScriptedMessages messages;
    ScopedDocumentCapture capture;
    // A second name for the list inside capture. It has to be declared after capture, since
    // members are initialised in the order of their declaration.
    std::vector<TRenderedReport> &shown = capture.shown;
    std::unique_ptr<TdmMain> dm;
};

// SN/BASE has three stock lines on two DUs, which shows the difference between values per line and
// values per DU.
TEST_F(ShipmentNote, ThePlainNoteListsEachDUAndItsTotals)
{
    Preview("SN/BASE");
    EXPECT_EQ(capture.files.back(), "Zarn5ShipmentNote.pdf");
    EXPECT_EQ(texts("mmTitle"), one("SHIPMENT NOTE"));
    EXPECT_EQ(texts("mmShipmentDesc"), one("SN/BASE"));
    EXPECT_EQ(texts("mmShipDate"), one("02/04/2026"));
    EXPECT_EQ(texts("mmBinNo"), one("SNBIN"));
    EXPECT_EQ(texts("mmReference"), one("R-BASE"));
    EXPECT_EQ(texts("mmPage"), one("Page 1 of 1"));
    // The note has a row for each stock line, so SNDU01 with its two products stands there twice
    // and repeats its weight.
    EXPECT_EQ(texts("mmHUNo"), (QStringList{"SNDU01", "SNDU01", "SNDU02"}));
    EXPECT_EQ(texts("mmQty"), (QStringList{"-3", "-2", "-1"}));
    EXPECT_EQ(texts("mmWeight"), (QStringList{"3 kg", "3 kg", "2.5 kg"}));
    EXPECT_EQ(texts("mmOrderNo"), (QStringList{"SN-1", "SN-1", "SN-1"}));
    // The quantities keep their stored sign in this layout: -3 - 2 - 1 = -6.
    EXPECT_EQ(texts("mmTotal"), one("-6"));
    EXPECT_EQ(texts("mmTotalWeight"), one("5.5 kg")); // each DU counted once
    EXPECT_EQ(texts("mmHUCount"), one("2"));
    EXPECT_TRUE(shown.back().pages.front().Texts().contains(QStringLiteral("Authorised Signature")));
}

// The three failures come from different steps: no such shipment, no component name to be found,
// and a name for which no layout exists. SN/OPEN has no DU or stock line in the test data that
// would lead to a client.
TEST_F(ShipmentNote, TheLayoutChoiceFailsWithTheDocumentsTexts)
{
    TfrmRepShipmentNote form(nullptr, &dm->dbMain());
    struct Case {
        const char *desc, *error;
    } cases[] = {
        {"SN/NONE", "Shipment does not exist."},
        {"SN/OPEN", "SYSERR342: Component name for shipment report not specified for this client."},
        {"SN/XYZ", "SYSERR483: Component frxShipmentNoteXYZ not found."},
    };
    for (const auto &c : cases) {
        // The same form serves all cases, so an error text must be replaced by the next one and
        // not stay from the case before.
        EXPECT_FALSE(form.ShowShipmentNote(QLatin1String(c.desc), true)) << c.desc;
        EXPECT_EQ(form.ErrorText(), QLatin1String(c.error)) << c.desc;
        EXPECT_EQ(messages->last(), QLatin1String(c.error)) << c.desc;
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    }
    // A failed choice of layout must stop before anything is rendered.
    EXPECT_TRUE(shown.empty());
}

// Covers the layout with two pages, first in the preview and then as printed, because the page
// count and the second page have to come out the same in both.
TEST_F(ShipmentNote, TheVorlaNoteAddsAPageOfSKUTotalsAndCountsPallets)
{
    Preview("SN/VORLA");
    const TRenderedReport &r = shown.back();
    ASSERT_EQ(r.PageCount(), 2);
    EXPECT_EQ(texts("mmBinDesc"), one("Dock door 4"));
    EXPECT_EQ(texts("mmReference3"), one("R-V3"));
    EXPECT_EQ(texts("mmPalletNo"), (QStringList{"PAL1", "PAL2", "PAL2"}));
    EXPECT_EQ(texts("mmQty"), (QStringList{"4", "5", "6"})); // without the sign
    // 4 + 5 + 6 = 15, and the weights of the three DUs give 4 + 6 + 1 = 11 kg.
    EXPECT_EQ(texts("mmTotal"), one("15"));
    EXPECT_EQ(texts("mmTotalWeight"), one("11 kg"));
    EXPECT_EQ(texts("mmDUCount"), one("3 DU(s)"));
    // Pallets are counted by their number: PAL2 carries two DUs but counts once.
    EXPECT_EQ(texts("mmPalletCount"), one("2 Pallet(s)"));
    EXPECT_EQ(texts("mmPage"), one("Page 1 of 2"));
    // Page two: per SKU.
    EXPECT_TRUE(r.pages.front().Find(QStringLiteral("mmSummarySku")) == nullptr);
    EXPECT_EQ(texts("mmSummarySku"), (QStringList{"SN-A", "SN-B"}));
    // SN-A is on two DUs, 4 + 6 = 10 units, and is added up to one line; SN-B has its 5 from one
    // DU.
    EXPECT_EQ(texts("mmSummaryQty"), (QStringList{"10", "5"}));
    EXPECT_TRUE(r.pages.back().Texts().contains(QStringLiteral("Signature of Recipient")));

    // Printed, the PDF holds both pages.
    TfrmRepShipmentNote form(nullptr, &dm->dbMain());
    // The false sends the note to the printer, so the PDF is read from the first print job and not
    // from the preview list.
    ASSERT_TRUE(form.ShowShipmentNote(QStringLiteral("SN/VORLA"), false));
    const QList<QStringList> pages = PdfPageTexts(capture.job(1));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("2 Pallet(s)")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1 of 2")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("SN-B")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Signature of Recipient")));
}

// The loop previews the three shipments in the order of cases, and the checks after it address
// them by that position: 0 is SN/WUL2, 1 is SN/WUL1 and 2 is SN/WULMS.
TEST_F(ShipmentNote, TheWULNoteSaysWhetherItIsTheFinalShipmentAndFillsItsKitSections)
{
    struct Case {
        const char *desc, *final;
    } cases[] = {{"SN/WUL2", "Multiple orders"}, {"SN/WUL1", "Yes"}, {"SN/WULMS", "No"}};
    for (const auto &c : cases) {
        Preview(c.desc);
        EXPECT_EQ(texts("lblFinalShipment"), one(c.final)) << c.desc;
        // The barcode is a drawn item and not a text, but keeps its content, so kind and text can
        // be checked apart.
        const TRenderedItem *bars = shown.back().pages.front().Find(QStringLiteral("bcShipmentDesc"));
        ASSERT_TRUE(bars);
        EXPECT_EQ(bars->kind, TRenderedKind::Bars);
        EXPECT_EQ(bars->text, QLatin1String(c.desc));
    }
    // SN/WUL2: two orders, their boxes, the kit and its components.
    EXPECT_EQ(texts("mmOrderNo", 0), (QStringList{"SN-W1", "SN-W2"}));
    EXPECT_EQ(texts("mmKitSku", 0), (QStringList{"SN-A", "SN-B"}));
    EXPECT_EQ(texts("mmSku", 0), one("SN-C"));
    // Two units of SN-A were shipped and its bill of materials needs 2 of SN-C for each, so 2 * 2
    // = 4. SN-B has no components and adds nothing here.
    EXPECT_EQ(texts("mmSkuQty", 0), one("4"));
    EXPECT_EQ(texts("lblBOM", 0), one("SKU Level Data"));
    // SN/WUL1: the one order's own box and kit.
    EXPECT_EQ(texts("mmKitSku", 1), one("SN-A"));
    EXPECT_EQ(texts("mmDestContact", 1), one("Cas"));
    // The 'MS' order: one empty kit row, its SKUs in the SKU section.
    EXPECT_EQ(texts("mmKitSku", 2), one(""));
    EXPECT_EQ(texts("mmKitQty", 2), one("0"));
    // For the mixed order SN-A stands as itself with its 2 units; it is not broken down into SN-C
    // as on the other two notes.
    EXPECT_EQ(texts("mmSku", 2), one("SN-A"));
    EXPECT_EQ(texts("mmSkuQty", 2), one("2"));
    EXPECT_EQ(texts("lblBOM", 2), one("SKU Level Data"));
}

// This layout has a line for each order with its number of DUs, and a summary whose place on the
// paper is tested too.
TEST_F(ShipmentNote, ThePRXSummaryStandsAtTheFootOfTheLastPage)
{
    Preview("SN/PRX");
    const TRenderedReport &r = shown.back();
    EXPECT_EQ(texts("mmOrderNo"), (QStringList{"SN-P1", "SN-P2"}));
    // SN-P1 went out in SNDU10 and SNDU11, SN-P2 in SNDU12 alone.
    EXPECT_EQ(texts("mmHUCount"), (QStringList{"2", "1"}));
    // The two name fields are joined with a space. SN-P2 has no first name, and the missing part
    // must not leave a space in front of "South".
    EXPECT_EQ(texts("mmDestName"), (QStringList{"Store North", "South"}));
    EXPECT_EQ(texts("mmTotalOrders"), one("2"));
    EXPECT_EQ(texts("mmTotalDUs"), one("3"));
    EXPECT_EQ(texts("mmReference2"), one("P-2"));
    const TRenderedItem *sign = r.pages.back().Find(QStringLiteral("mmSignDate"));
    ASSERT_TRUE(sign);
    // The limit works out as 273 on a page 297 high, so a summary that merely followed the two
    // order lines near the top would fail.
    EXPECT_GT(sign->rect.bottom(), 297 - 10 - 8 - 6); // above the page footer, at the foot
    EXPECT_TRUE(texts("mmPrintedFrom").front().startsWith(QStringLiteral("Printed from Zarn5 on ")));
}

// Here a waybill is an order and a piece is a DU: two orders with 1 and 2 DUs give 2 waybills and
// 3 pieces.
TEST_F(ShipmentNote, TheSkelnNoteIsAHandoverManifest)
{
    Preview("SN/SKELN");
    EXPECT_EQ(texts("mmTitle"), one("HANDOVER MANIFEST"));
    EXPECT_EQ(texts("mmCourier"), one("Night courier"));
    EXPECT_EQ(texts("mmOrderNo"), (QStringList{"SN-S1", "SN-S2"}));
    EXPECT_EQ(texts("mmHUCount"), (QStringList{"1", "2"}));
    EXPECT_EQ(texts("mmServiceLevel"), (QStringList{"Overnight", "Overnight"}));
    EXPECT_EQ(texts("mmTotalWaybills"), one("2"));
    EXPECT_EQ(texts("mmTotalPieces"), one("3"));
    const QStringList all = shown.back().pages.front().Texts();
    // Fixed captions have no value from the data, so they are looked for among all the texts of
    // the page.
    for (const char *caption : {"TOTAL WAYBILLS:", "TOTAL PIECES / CNTS:", "FOR VOQ USE ONLY", "COURIER SIGN:"})
        EXPECT_TRUE(all.contains(QLatin1String(caption))) << caption;
}

// SN/DRUVO has one order in two DUs of different weight, 5 and 6. The lines are split by weight,
// which is why the order appears twice.
TEST_F(ShipmentNote, TheDruvoScheduleIsLandscapeWithALineForEachOrderAndWeight)
{
    Preview("SN/DRUVO");
    EXPECT_TRUE(shown.back().pages.front().landscape);
    EXPECT_EQ(texts("mmTitle"), one("Delivery Schedule"));
    EXPECT_EQ(texts("mmLineNo"), (QStringList{"1", "2"}));
    EXPECT_EQ(texts("mmOrderNo"), (QStringList{"SN-D", "SN-D"}));
    EXPECT_EQ(texts("mmWeight"), (QStringList{"5", "6"}));
    // The count is not that of the line: both lines show the 2 DUs together, although each weight
    // belongs to one DU.
    EXPECT_EQ(texts("mmHUCount"), (QStringList{"2", "2"}));
    // This is the despatch date of the order, 1 April; the shipment itself was sent on 2 April.
    EXPECT_EQ(texts("mmDespatchDate"), (QStringList{"01/04/2026", "01/04/2026"}));
    EXPECT_EQ(texts("mmReference2"), one("DR-2"));
}

// One DU with one product, so each column holds a single value. Style and colour come from the
// product, the customer from the item.
TEST_F(ShipmentNote, TheKTNoteShowsWhatEachDUCarried)
{
    Preview("SN/KT");
    EXPECT_EQ(texts("mmSku"), one("SN-A"));
    EXPECT_EQ(texts("mmStyle"), one("Alpha"));
    EXPECT_EQ(texts("mmColour"), one("Red"));
    EXPECT_EQ(texts("mmCustomer"), one("KT customer"));
    EXPECT_EQ(texts("mmHUCount"), one("1 DU(s)"));
}

// Creates the form through the registry, as the program does by name, types a shipment and prints
// it. Then tries settings that give no print at all.
TEST_F(ShipmentNote, TheCopiesSettingRepeatsTheNoteAndAWrongValueIsRefused)
{
    testdb::exec("update systemkeys set key_value = '2' where key_name = 'SHIPMENTNOTE_COPIES'");
    TScreenRegistry registry;
    RegisterDespatchScreens(registry);
    std::unique_ptr<QWidget> w(registry.create(QStringLiteral("TfrmRepShipmentNote"), nullptr));
    auto *form = qobject_cast<TfrmRepShipmentNote *>(w.get());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Report -> Shipment Note"));
    form->show();
    // Without a description there is nothing to print or preview, so the buttons wait for the
    // first input.
    EXPECT_FALSE(form->btnPreview()->isEnabled());
    // Typed in lower case, the description reads in upper case.
    for (const QChar c : QStringLiteral("sn/druvo")) {
        // The letters go in as key events and not with setText, so that they pass through the
        // handling of typed input. sendEvent returns after the key has been handled, so the text
        // can be read right after the loop.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(form->edtShipmentDesc(), &key);
    }
    EXPECT_EQ(form->edtShipmentDesc()->text(), QStringLiteral("SN/DRUVO"));
    ASSERT_TRUE(form->btnPrint()->isEnabled());
    form->btnPrint()->click();
    // Each copy is a print job of its own; the orientation string has one letter per job, here L
    // for landscape twice.
    EXPECT_EQ(ReportPrintJobCount(), 2);
    EXPECT_EQ(capture.orientations(), QStringLiteral("LL"));
    for (int job : {1, 2}) {
        const QStringList printed = PdfTexts(capture.job(job));
        for (const char *text : {"Delivery Schedule", "SN-D", "01/04/2026", "All POD's received:"})
            EXPECT_TRUE(printed.contains(QLatin1String(text))) << job << ": " << text;
    }
    // A successful print closes the form with Accepted.
    EXPECT_EQ(form->result(), QDialog::Accepted);
    form->btnPreview()->click();
    // The setting applies to the preview as well, which shows the note twice.
    EXPECT_EQ(shown.size(), 2u);

    // Text that is no number and an empty setting give the message. Zero is a whole number, so it
    // is accepted in silence, but with no copies nothing is printed.
    struct Case {
        const char *setting;
        int messages;
    } cases[] = {{"x", 1}, {"", 1}, {"0", 0}};
    for (const auto &c : cases) {
        testdb::exec("update systemkeys set key_value = '" + std::string(c.setting) +
                     "' where key_name = 'SHIPMENTNOTE_COPIES'");
        // Cleared so that the count below belongs to this case alone.
        messages->clear();
        TfrmRepShipmentNote again(nullptr, &dm->dbMain());
        again.ShipmentDesc = QStringLiteral("SN/BASE");
        again.show();
        EXPECT_EQ(again.edtShipmentDesc()->text(), QStringLiteral("SN/BASE"));
        again.btnPrint()->click();
        // Rejected is also the result a QDialog starts with, so a form that did not accept still
        // has it.
        EXPECT_EQ(again.result(), QDialog::Rejected) << c.setting; // still open
        EXPECT_EQ(messages->count(), c.messages) << c.setting;
        if (c.messages) {
            EXPECT_EQ(messages->last(), QStringLiteral("System setting SHIPMENTNOTE_COPIES must be a whole number."));
        }
    }
    // Unchanged from the two copies above: none of the three settings let a note through to the
    // printer.
    EXPECT_EQ(ReportPrintJobCount(), 2);
}

// Calls the function that takes a shipment id and needs no form. It returns false with the reason
// in error, and leaves it to the caller to show it.
TEST_F(ShipmentNote, TheCompletionPrintsTheNoteWithoutADialog)
{
    QString error;
    EXPECT_TRUE(PrintShipmentNote(*gCore, 95601, &error));
    EXPECT_TRUE(error.isEmpty());
    // One letter, so one job, in portrait.
    EXPECT_EQ(capture.orientations(), QStringLiteral("P"));
    const QStringList printed = PdfTexts(capture.job(1));
    for (const char *text : {"SHIPMENT NOTE", "SN/BASE", "R-BASE", "SNDU01", "SNDU02", "Total:", "-6", "5.5 kg"})
        EXPECT_TRUE(printed.contains(QLatin1String(text))) << text << " in " << printed.join(u'|').toStdString();
    // Failures come back as text only: the completion shows them.
    EXPECT_FALSE(PrintShipmentNote(*gCore, 95609, &error));
    EXPECT_EQ(error, QStringLiteral("SYSERR342: Component name for shipment report not specified for this client."));
    // 95699 lies in the range of the test ids but no shipment has it.
    EXPECT_FALSE(PrintShipmentNote(*gCore, 95699, &error));
    EXPECT_EQ(error, QStringLiteral("Shipment does not exist."));
    // The copies are checked here too, even though this shipment was printed without trouble a
    // moment ago.
    testdb::exec("update systemkeys set key_value = 'two' where key_name = 'SHIPMENTNOTE_COPIES'");
    EXPECT_FALSE(PrintShipmentNote(*gCore, 95601, &error));
    EXPECT_EQ(error, QStringLiteral("System setting SHIPMENTNOTE_COPIES must be a whole number."));
    // After three failures no message box has appeared, and the job count below still stands at
    // the one good print.
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(ReportPrintJobCount(), 1);
}

} // namespace
