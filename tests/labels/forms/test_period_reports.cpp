/*
 * Tests two reports over a range of dates, stock transfers and the batch GRN of deliveries, and
 * the dialogs that start them. Both read journal rows chosen by period and building, and the
 * client of the lowest chosen row decides the layout, so changing the building can change the look
 * of the report or make it fail. The tests call the print methods with fixed days of March 2026 or
 * work the controls of the form, then check the captured previews, the messages and the number of
 * print jobs.
 */
#include <gtest/gtest.h>

#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "labels/forms/ufrmRepDeliveryBatchGRN.h"
#include "labels/forms/ufrmRepStockTransfers.h"
#include "labels/uLabelsRegistration.h"
#include "pgtest.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testday.h"
#include "testhelpers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// Buildings PRB1 (971001) and PRB2 (971002). Client PRC1 prints the HL transfer layout,
// PRC2 the base one (in other letters) and names no GRN layout, PRC3 a GRN layout no
// form has. Transfers (reason 120) and receipts (reason 100) in March 2026; the
// lowest TRANID of all is in PRB2, so "[all]" and PRB1 choose different layouts.
class PeriodReportsTest : public ::testing::Test
{
protected:
    // Inserted once and shared by all tests. The journal rows get fixed TRANIDs because their
    // order decides the layout; a new row with a lower number could switch the layout of an
    // existing test.
    static void SetUpTestSuite()
    {
        // The two blanks as GRN layout of PRC2 stand for a name that is filled in but empty in
        // effect. The transfers are placed on the borders of the period: 23:59 on 10 March,
        // midnight of 11 March and one negative quantity.
        testdb::exec(R"SQL(
INSERT INTO BUILDINGS (BUILDINGID, BUILDINGNO, BUILDINGDESC) VALUES (971001, 'PRB1', 'North'), (971002, 'PRB2', 'South');
INSERT INTO CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC, STOCKTRANSFERS_COMPONENTNAME, DELBATCHGRN_COMPONENTNAME) VALUES
  (971001, 'PRC1', 'A', 'A', 'frxStockTransfers_HL', 'frxDeliveryBatchGRN'),
  (971002, 'PRC2', 'B', 'B', 'frxstocktransfers', '  '),
  (971003, 'PRC3', 'C', 'C', 'frxStockTransfers', 'frxNope');
INSERT INTO CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) VALUES
  (971001, 971001, 'PRK1', 'K1'), (971002, 971002, 'PRK2', 'K2'), (971003, 971003, 'PRK3', 'K3');
INSERT INTO PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO, STYLEDESC) VALUES (971001, 'PR-S1', 'PR', 'Tea');
INSERT INTO ITEMS (ITEMID, PRODUCTID, CUSTOMERID) VALUES (971001, 971001, 971001), (971002, 971001, 971002), (971003, 971001, 971003);
INSERT INTO STOCKADJUSTMENTS (TRANID, TRANDATE, REASONID, ITEMID, UNITQTY, BUILDINGID, HUNO, NOTE1, NOTE2, NOTE3) VALUES
  (971001, timestamp '2026-03-08 08:00', 120, 971001, 5, 971002, 'PRHU4', 'C4', 'BA4', 'M4'),
  (971002, timestamp '2026-03-10 23:59', 120, 971002, 4, 971001, 'PRHU1', 'C1', 'BA1', 'M1'),
  (971003, timestamp '2026-03-11 00:00', 120, 971002, 6, 971001, 'PRHU2', 'C2', 'BA2', 'M2'),
  (971004, timestamp '2026-03-09 10:00', 120, 971002, -3, 971001, 'PRHU3', 'C3', 'BA3', 'M3'),
  (971005, timestamp '2026-03-09 12:00', 120, 971002, 2, 971001, 'PRHU1', 'C1', 'BA1', 'M1');
INSERT INTO POHEADER (POID, PONO, CLIENTID) VALUES (971001, 'PRPO1', 971001), (971002, 'PRPO2', 971002), (971003, 'PRPO3', 971003);
INSERT INTO ASNHEADER (ASNID, ASNNO, CLIENTID) VALUES (971001, 'PRASN1', 971001), (971003, 'PRASN3', 971003);
INSERT INTO DELIVERYHEADER (DELIVERYID, POID, ASNID, ACCEPTDATE, STATUSID) VALUES
  (971001, 971001, 971001, timestamp '2026-03-10 15:00', 1042),
  (971002, 971002, NULL, timestamp '2026-03-12 09:00', 1042),
  (971003, 971003, 971003, timestamp '2026-03-09 09:00', 1042);
INSERT INTO STOCKADJUSTMENTS (TRANID, TRANDATE, REASONID, ITEMID, UNITQTY, BUILDINGID, DELIVERYID, NOTE1, NOTE2, NOTE3) VALUES
  (971100, timestamp '2026-03-09 09:00', 100, 971003, 1, 971002, 971003, 'CASE9', 'B9', 'MOD9'),
  (971101, timestamp '2026-03-10 15:00', 100, 971001, 3, 971001, 971001, 'CASE1', 'B1', 'MOD1'),
  (971102, timestamp '2026-03-10 15:00', 100, 971001, 2, 971001, 971001, 'CASE1', 'B1', 'MOD1'),
  (971103, timestamp '2026-03-10 15:00', 100, 971001, 1, 971001, 971001, 'CASE2', 'B1', 'MOD1'),
  (971104, timestamp '2026-03-12 09:00', 100, 971002, 1, 971001, 971002, 'CASE3', 'B3', 'MOD3');
-- A delivery of PRPO1 without a notice, accepted on 20 March.
INSERT INTO DELIVERYHEADER (DELIVERYID, POID, ASNID, ACCEPTDATE, STATUSID) VALUES
  (971004, 971001, NULL, timestamp '2026-03-20 11:00', 1042);
INSERT INTO STOCKADJUSTMENTS (TRANID, TRANDATE, REASONID, ITEMID, UNITQTY, BUILDINGID, DELIVERYID, NOTE1, NOTE2, NOTE3) VALUES
  (971105, timestamp '2026-03-20 11:00', 100, 971001, 2, 971001, 971004, 'CASE5', 'B5', 'MOD5');
)SQL");
    }

    // Removes children before parents, within the id ranges used above. Journal rows go up to
    // 971199 because the receipts start at 971100.
    static void TearDownTestSuite()
    {
        testdb::exec(R"SQL(
DELETE FROM STOCKADJUSTMENTS WHERE TRANID BETWEEN 971001 AND 971199;
DELETE FROM DELIVERYHEADER WHERE DELIVERYID BETWEEN 971001 AND 971099;
DELETE FROM ASNHEADER WHERE ASNID BETWEEN 971001 AND 971099;
DELETE FROM POHEADER WHERE POID BETWEEN 971001 AND 971099;
DELETE FROM ITEMS WHERE ITEMID BETWEEN 971001 AND 971099;
DELETE FROM PRODUCTMASTER WHERE PRODUCTID = 971001;
DELETE FROM CUSTOMERS WHERE CUSTOMERID BETWEEN 971001 AND 971099;
DELETE FROM CLIENTS WHERE CLIENTID BETWEEN 971001 AND 971099;
DELETE FROM BUILDINGS WHERE BUILDINGID BETWEEN 971001 AND 971099;
)SQL");
    }

    // Gives each test its own connection, an empty PDF folder and a job count of zero.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        SendReportJobsToPdfFolder(dir.path());
        ResetReportPrintJobCount();
        // Records the report and its proposed name side by side. Only successful previews get
        // here, so a failed print leaves files.back() at the previous name.
        SetReportPreviewHandler([this](const TRenderedReport &r, const TReportPreviewOptions &o) {
            shown.push_back(r);
            files << o.pdfFileName;
        });
    }
    // The handler refers to this fixture and goes first; forms are locals of the tests and no
    // longer use the connection when dm is released.
    void TearDown() override
    {
        SetReportPreviewHandler({});
        dm.reset();
    }

    // Reads the latest preview only, so at least one must have been captured before the call. Rows
    // come back in page order.
    QStringList texts(const char *element) const
    {
        QStringList t;
        for (const TRenderedPage &p : shown.back().pages)
            for (const TRenderedItem &i : p.items)
                if (i.name.compare(QLatin1String(element), Qt::CaseInsensitive) == 0)
                    t << i.text;
        return t;
    }
    // The whole name is compared, so asking for "picLogo" does not find "picLogoHL"; the tests use
    // this to tell the two layouts apart.
    bool has(const char *element) const { return !texts(element).isEmpty(); }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    QTemporaryDir dir;
    std::vector<TRenderedReport> shown;
    QStringList files;
};

// Both ends belong to the period: a row at 23:59 on kMar10 is still in it.
const QDate kMar5(2026, 3, 5), kMar10(2026, 3, 10);

} // namespace

TEST_F(PeriodReportsTest, StockTransfersListThePeriodsIncomingTransfersPerHU)
{
    const TTestDay day;
    TfrmRepStockTransfers form(nullptr, &dm->dbMain());
    // Building 0 means every building. The text beside it is only printed; the id does the
    // filtering.
    ASSERT_TRUE(form.PrintStockTransfers(kMar5, kMar10, 0, QStringLiteral("[all]"), true)) << form.ErrorText().toStdString();
    // 23:59 of the end date is in, midnight after it and the negative transfer are not;
    // two adjustments of one HU, model and batch are one row with the earliest time.
    EXPECT_EQ(texts("mmHUNo"), (QStringList{"PRHU4", "PRHU1"}));
    // PRHU1 has 4 on 10 March and 2 on 9 March, together 6, and the date shown below is the
    // earlier of the two.
    EXPECT_EQ(texts("mmQty"), (QStringList{"5", "6"}));
    EXPECT_EQ(texts("mmTranDate"), (QStringList{"08/03/2026 08:00", "09/03/2026 12:00"}));
    EXPECT_EQ(texts("mmModel"), (QStringList{"M4", "M1"}));
    EXPECT_EQ(texts("mmBatch"), (QStringList{"BA4", "BA1"}));
    EXPECT_EQ(texts("mmTotal"), QStringList{"11"});
    EXPECT_EQ(texts("mmBuilding"), QStringList{"[all]"});
    EXPECT_EQ(texts("mmFrom"), QStringList{"05/03/2026"});
    EXPECT_EQ(texts("mmTo"), QStringList{"10/03/2026"});
    EXPECT_EQ(texts("mmTitle"), QStringList{"STOCK TRANSFERS"});
    EXPECT_TRUE(has("picLogoHL")); // the client of the lowest journal row: PRC1
    // The name carries the day of printing, not the period, so it cannot be compared with a fixed
    // text. The quoted parts of the pattern are taken literally.
    EXPECT_TRUE(day.IsText(files.back(), QStringLiteral("'Zarn5StockTransfers.'dd_MM_yyyy'.pdf'")));

    // In PRB1 the transfer of PRB2 neither prints nor chooses the layout.
    ASSERT_TRUE(form.PrintStockTransfers(kMar5, kMar10, 971001, QStringLiteral("PRB1 North"), true));
    // With 971001 out, the lowest row is 971002 of client PRC2, hence the base layout. PRC2 writes
    // that name in small letters, so the lookup must ignore case.
    EXPECT_EQ(texts("mmHUNo"), QStringList{"PRHU1"});
    EXPECT_EQ(texts("mmTotal"), QStringList{"6"});
    EXPECT_EQ(texts("mmBuilding"), QStringList{"PRB1 North"});
    EXPECT_TRUE(has("picLogo"));
    EXPECT_FALSE(has("picLogoHL"));
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(PeriodReportsTest, BatchGRNListsTheReceiptsOfTheDeliveriesAcceptedInThePeriod)
{
    TfrmRepDeliveryBatchGRN form(nullptr, &dm->dbMain());
    // Every building: the PRB2 receipt is the lowest row and its client names no layout
    // of this form.
    EXPECT_FALSE(form.PrintDeliveryBatchGRN(kMar5, kMar10, 0, QStringLiteral("[all]"), true));
    EXPECT_EQ(form.ErrorText(), "SYSERR483: Component frxNope not found.");

    ASSERT_TRUE(form.PrintDeliveryBatchGRN(kMar5, kMar10, 971001, QStringLiteral("PRB1"), true)) << form.ErrorText().toStdString();
    // Two receipts of one case, model and batch are one line.
    EXPECT_EQ(texts("mmCase"), (QStringList{"CASE1", "CASE2"}));
    EXPECT_EQ(texts("mmASNNo"), (QStringList{"PRASN1", "PRASN1"}));
    EXPECT_EQ(texts("mmPONo"), (QStringList{"PRPO1", "PRPO1"}));
    EXPECT_EQ(texts("mmReceived"), (QStringList{"10/03/2026", "10/03/2026"}));
    EXPECT_EQ(texts("mmTitle"), QStringList{"DELIVERY - BATCH GRN"});
    // The notice number of the first row becomes part of the file name.
    EXPECT_EQ(files.back(), "Zarn5DeliveryBatchGRN.PRASN1.pdf");

    // Only the delivery of PRC2 was accepted on these two days. Its layout name consists of blanks
    // and is treated as not given, which is a different error from an unknown name.
    EXPECT_FALSE(form.PrintDeliveryBatchGRN(QDate(2026, 3, 11), QDate(2026, 3, 12), 0, QStringLiteral("[all]"), true));
    EXPECT_EQ(form.ErrorText(), "SYSERR342: Component name for delivery batch GRN not specified for this client.");
    EXPECT_FALSE(form.PrintDeliveryBatchGRN(QDate(2026, 4, 1), QDate(2026, 4, 2), 0, QStringLiteral("[all]"), true));
    EXPECT_EQ(form.ErrorText(), "No batch GRNs found.");
    EXPECT_EQ(messages->count(), 3); // each failure in a box

    // A first row without a notice number proposes the name without an empty part.
    ASSERT_TRUE(form.PrintDeliveryBatchGRN(QDate(2026, 3, 20), QDate(2026, 3, 20), 971001, QStringLiteral("PRB1"), true))
        << form.ErrorText().toStdString();
    EXPECT_EQ(texts("mmCase"), QStringList{"CASE5"});
    EXPECT_EQ(texts("mmASNNo").value(0, "<none>"), "");
    EXPECT_EQ(files.back(), "Zarn5DeliveryBatchGRN.pdf");
}

TEST_F(PeriodReportsTest, TheDialogsRefuseABackwardRangeAndStayOpenWhenNothingIsFound)
{
    TScreenRegistry registry;
    RegisterLabelsScreens(registry);
    std::unique_ptr<QWidget> w(registry.create(QStringLiteral("TfrmRepStockTransfers"), nullptr));
    auto *form = qobject_cast<TfrmRepStockTransfers *>(w.get());
    // qobject_cast gives null if the registry created another class, so the test stops here before
    // using the pointer.
    ASSERT_TRUE(form);
    form->show();
    EXPECT_EQ(form->DateRange()->cmbDateRange()->currentText(), "Last 7 days");
    EXPECT_EQ(form->cmbBuildings()->currentText(), "[all]");
    EXPECT_EQ(form->DateRange()->lblDuration()->text(), "7 day(s)");

    // Relies on no transfer being dated on the day of the test run.
    form->DateRange()->cmbDateRange()->setCurrentIndex(0); // "Today only": nothing today
    form->btnPreview()->click();
    EXPECT_EQ(messages->last(), "No stock transfers found.");
    EXPECT_TRUE(form->isVisible());
    // The dialog remains open without a result, so the user can correct the period and try again.
    EXPECT_NE(form->result(), QDialog::Accepted);

    // Between the two calls the range is still valid or not depending on the old end date; only
    // the click checks it.
    form->DateRange()->dtpFrom()->setDate(kMar10);
    form->DateRange()->dtpTo()->setDate(kMar5);
    form->btnPrint()->click();
    EXPECT_EQ(messages->last(), "Your end date cannot be earlier than your start date.");
    EXPECT_EQ(messages->count(), 2);
    // The backward range was refused before anything reached the printer.
    EXPECT_EQ(ReportPrintJobCount(), 0);

    form->DateRange()->dtpFrom()->setDate(kMar5);
    form->DateRange()->dtpTo()->setDate(kMar10);
    // findText gives -1 when nothing matches, and setting that index would clear the choice, so it
    // is checked first.
    const int b1 = form->cmbBuildings()->findText(QStringLiteral("PRB1"), Qt::MatchStartsWith);
    ASSERT_GE(b1, 0);
    form->cmbBuildings()->setCurrentIndex(b1);
    form->btnPrint()->click();
    // PRB1 has transfers in this period, so the same form now succeeds after its two refusals and
    // closes.
    EXPECT_EQ(ReportPrintJobCount(), 1);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(shown.empty()); // printed, not previewed

    TfrmRepDeliveryBatchGRN grn(nullptr, &dm->dbMain());
    // The print method checks the range itself, so a caller that bypasses the dialog gets the same
    // message.
    EXPECT_FALSE(grn.PrintDeliveryBatchGRN(kMar10, kMar5, 0, QStringLiteral("[all]"), true));
    EXPECT_EQ(messages->last(), "Your end date cannot be earlier than your start date.");
}

