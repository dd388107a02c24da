/*
 * Prints the rebate register from its dialog against seeded stock adjustments, then checks the
 * rows behind the report and the text on its pages. A printing test usually ticks categories with
 * check(), calls PrintRebateRegister, and reads the form's dataset through column() and the
 * captured pages through texts(). No preview window is needed, because a handler installed in
 * SetUp collects each rendered report in shown. The seeded rows are shared by the whole suite,
 * while the data module, the form and the captured output are new for each test.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "labels/forms/ufrmRepRebateRegister.h"
#include "pgtest.h"
#include "platform/report/reportpreview.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <vector>

namespace {

// The end day belongs to the range: 972007, dated 10 March at 10:00, is listed, while 972005 of 1
// February is not.
const QDate kRebateFrom(2026, 3, 5), kRebateTo(2026, 3, 10);

// Categories by their letters: receipts (reason 100), more receipts (121), adjustments
// (110), shipping (300) and one of none of them (120). SKU PR-R1 under two bills of
// entry around PR-R2, so its rows come in two runs.
class RebateRegisterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Rows 972001 and 972006 differ only in TRANID, which would expose any merging of equal
        // adjustments. HU 972009 has a row in HUARCHIVE and none in HUHEADER. Items 972001 and
        // 972003 are the same product under BOE1 and BOE3, with the other product under BOE2
        // between them.
        testdb::exec(R"SQL(
INSERT INTO REASONCATEGORIES (CATEGORYID, CATEGORYDESC) VALUES
  (972001, 'Receipts REC'), (972002, 'more receipts rec'), (972003, 'Stock ADJ'), (972004, 'Ship outs'), (972005, 'Other');
INSERT INTO REASON_CATEGORIES (REASONCATID, REASONID, CATEGORYID) VALUES
  (972001, 100, 972001), (972002, 121, 972002), (972003, 110, 972003), (972004, 300, 972004), (972005, 120, 972005);
INSERT INTO CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) VALUES (972001, 'RRC', 'R', 'R');
INSERT INTO CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) VALUES (972001, 972001, 'RRK', 'K');
INSERT INTO PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO, STYLEDESC) VALUES (972001, 'PR-R1', 'R1', 'Rum'), (972002, 'PR-R2', 'R2', 'Gin');
INSERT INTO ITEMS (ITEMID, PRODUCTID, CUSTOMERID, ITEMATT1, ITEMATT2) VALUES
  (972001, 972001, 972001, 'BOE1', '2026-01-01'), (972002, 972002, 972001, 'BOE2', '2026-01-02'),
  (972003, 972001, 972001, 'BOE3', '2026-01-03');
INSERT INTO DELIVERYHEADER (DELIVERYID, REF1, REF2, REF3) VALUES (972001, 'CONT1', 'INV1', 'INFO1');
INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, CREATEDATE) VALUES (972001, 'RRHU1', 1, timestamp '2026-03-01 10:00');
INSERT INTO HUARCHIVE (HUID, HUNO, HUTYPEID, CREATEDATE) VALUES (972009, 'RRHU9', 1, timestamp '2026-02-20 10:00');
INSERT INTO STOCKADJUSTMENTS (TRANID, TRANDATE, REASONID, ITEMID, UNITQTY, HUID, HUNO, DELIVERYID) VALUES
  (972001, timestamp '2026-03-09 10:00', 100, 972001, 10, 972001, 'RRHU1', 972001),
  (972002, timestamp '2026-03-09 11:00', 110, 972001, -2, 972001, 'RRHU1', NULL),
  (972003, timestamp '2026-03-09 12:00', 300, 972002, -3, 972009, 'RRHU9', NULL),
  (972004, timestamp '2026-03-09 13:00', 100, 972003, 4, 972001, 'RRHU1', NULL),
  (972005, timestamp '2026-02-01 10:00', 100, 972001, 7, 972001, 'RRHU1', NULL),
  (972006, timestamp '2026-03-09 10:00', 100, 972001, 10, 972001, 'RRHU1', 972001),
  (972007, timestamp '2026-03-10 10:00', 121, 972002, 1, 972009, 'RRHU9', NULL);
)SQL");
    }

    // Rows go in the opposite direction to the inserts, dependants first, so nothing is deleted
    // while another seeded row still refers to it. The id ranges confine the deletes to this
    // suite's block.
    static void TearDownTestSuite()
    {
        testdb::exec(R"SQL(
DELETE FROM STOCKADJUSTMENTS WHERE TRANID BETWEEN 972001 AND 972099;
DELETE FROM HUARCHIVE WHERE HUID = 972009;
DELETE FROM HUHEADER WHERE HUID = 972001;
DELETE FROM DELIVERYHEADER WHERE DELIVERYID = 972001;
DELETE FROM ITEMS WHERE ITEMID BETWEEN 972001 AND 972099;
DELETE FROM PRODUCTMASTER WHERE PRODUCTID BETWEEN 972001 AND 972099;
DELETE FROM CUSTOMERS WHERE CUSTOMERID = 972001;
DELETE FROM CLIENTS WHERE CLIENTID = 972001;
DELETE FROM REASON_CATEGORIES WHERE REASONCATID BETWEEN 972001 AND 972099;
DELETE FROM REASONCATEGORIES WHERE CATEGORYID BETWEEN 972001 AND 972099;
)SQL");
    }

    void SetUp() override
    {
        // The form takes a pointer to this connection, so the data module has to exist and be open
        // before the form is built.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // The lambda keeps a copy of each report and its PDF name. It captures this, so it must
        // not stay installed after the fixture is gone.
        SetReportPreviewHandler([this](const TRenderedReport &r, const TReportPreviewOptions &o) {
            shown.push_back(r);
            files << o.pdfFileName;
        });
        form = std::make_unique<TfrmRepRebateRegister>(nullptr, &dm->dbMain());
        form->show();
        form->DateRange()->dtpFrom()->setDate(kRebateFrom);
        form->DateRange()->dtpTo()->setDate(kRebateTo);
    }
    void TearDown() override
    {
        // The form goes first because it holds a pointer into dm, and the handler is emptied
        // before the fixture it captured is destroyed.
        form.reset();
        SetReportPreviewHandler({});
        dm.reset();
    }

    // Leaves exactly the named categories ticked. Everything is unticked first, so a second call
    // replaces the earlier choice instead of adding to it.
    void check(std::initializer_list<const char *> categories)
    {
        TCheckListBox *list = form->clbReasonCategories();
        for (int i = 0; i < list->Count(); ++i)
            list->SetChecked(i, false);
        for (const char *c : categories) {
            const auto found = list->findItems(QLatin1String(c), Qt::MatchExactly);
            // A fatal assertion in a helper returns from the helper only; the calling test is
            // marked failed but runs on with an incomplete selection.
            ASSERT_EQ(found.size(), 1) << c;
            list->SetChecked(list->row(found.front()), true);
        }
    }
    // Values come back as text in row order, so a comparison checks the sorting as well as the
    // content. The dataset belongs to the form and reflects its latest print.
    QStringList column(const char *field) const
    {
        QStringList values;
        const TReportDataSet &ds = form->frxAdjustments();
        for (int r = 0; r < ds.RowCount(); ++r)
            values << ds.Value(r, QLatin1String(field)).toString();
        return values;
    }
    // Looks at the last captured report only and needs at least one, since back() on an empty
    // vector is undefined. Texts follow page and item order, and element names match in any case.
    QStringList texts(const char *element) const
    {
        QStringList t;
        for (const TRenderedPage &p : shown.back().pages)
            for (const TRenderedItem &i : p.items)
                if (i.name.compare(QLatin1String(element), Qt::CaseInsensitive) == 0)
                    t << i.text;
        return t;
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmRepRebateRegister> form;
    std::vector<TRenderedReport> shown;
    QStringList files;
};

} // namespace

TEST_F(RebateRegisterTest, CategoriesAreReceiptsAdjustmentsOrIssuesByTheirLetters)
{
    // "precise adj" holds both "rec" (inside "precise") and "adj" and must come out as a receipt,
    // so the receipt letters take precedence over the adjustment letters.
    struct Case {
        const char *desc;
        TRebateKind kind;
    } cases[] = {{"Receipts REC", TRebateKind::Receipt}, {"precise adj", TRebateKind::Receipt},
                 {"Adjustments", TRebateKind::Adjustment}, {"Shipping", TRebateKind::Issue},
                 {"Other", TRebateKind::None}};
    for (const Case &c : cases)
        EXPECT_EQ(RebateKindOf(QLatin1String(c.desc)), c.kind) << c.desc;
    EXPECT_EQ(form->clbReasonCategories()->Count(), 5);
    EXPECT_EQ(form->DateRange()->cmbDateRange()->itemText(0), "All");
}

TEST_F(RebateRegisterTest, OnlyAReceiptCategoryListsItsReceiptsAsReceived)
{
    check({"Receipts REC"});
    ASSERT_TRUE(form->PrintRebateRegister(true)) << form->ErrorText().toStdString();
    // Equal adjustments stay two lines of the register.
    EXPECT_EQ(column("TRANID"), (QStringList{"972001", "972006", "972004"}));
    EXPECT_EQ(column("INTAKEQTY"), (QStringList{"10", "10", "4"}));
    EXPECT_EQ(column("ADJUSTQTY"), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(column("SHIPQTY"), (QStringList{"0", "0", "0"}));
    // With only receipts ticked the -2 adjustment plays no part, so each line's balance equals its
    // intake.
    EXPECT_EQ(column("BALANCE"), (QStringList{"10", "10", "4"}));
    EXPECT_EQ(texts("mmRef1").front(), "CONT1");
    EXPECT_EQ(texts("mmCreateDate").front(), "2026/03/01");
    EXPECT_EQ(files.back(), "Zarn5RebateRegister.pdf");
    EXPECT_TRUE(shown.back().pages.front().landscape);

    check({"Receipts REC", "more receipts rec"});
    ASSERT_TRUE(form->PrintRebateRegister(true)) << form->ErrorText().toStdString();
    // Reason 121 brings in 972007, which sits under BOE2 and therefore lands between the BOE1 and
    // BOE3 rows.
    EXPECT_EQ(column("TRANID"), (QStringList{"972001", "972006", "972007", "972004"}));
    EXPECT_EQ(column("INTAKEQTY"), (QStringList{"10", "10", "1", "4"}));
    EXPECT_EQ(column("HUNO")[2], "RRHU9"); // from the archive

    // "All" lifts the date limits, so the February receipt 972005 appears. It stands between
    // 972001 and 972006 although it is the oldest, because TRANID and not the date orders the
    // rows.
    form->DateRange()->cmbDateRange()->setCurrentIndex(0); // "All"
    check({"Receipts REC"});
    ASSERT_TRUE(form->PrintRebateRegister(true)) << form->ErrorText().toStdString();
    EXPECT_EQ(column("TRANID"), (QStringList{"972001", "972005", "972006", "972004"}));
}

// No seeded adjustment has reason 120, yet all six within the dates are listed: a category of kind
// None does not narrow the rows, and their quantities count for nothing in the balance.
TEST_F(RebateRegisterTest, ACategoryOfNoKindListsEveryAdjustmentWithZeros)
{
    check({"Other"});
    ASSERT_TRUE(form->PrintRebateRegister(true)) << form->ErrorText().toStdString();
    EXPECT_EQ(column("TRANID"), (QStringList{"972001", "972002", "972006", "972003", "972007", "972004"}));
    EXPECT_EQ(column("BALANCE"), (QStringList{"0", "0", "0", "0", "0", "0"}));
}

TEST_F(RebateRegisterTest, EveryRunOfOneSKUHasItsOwnFinalBalance)
{
    check({"Receipts REC", "Stock ADJ", "Ship outs"});
    ASSERT_TRUE(form->PrintRebateRegister(true)) << form->ErrorText().toStdString();
    EXPECT_EQ(column("SKUNO"), (QStringList{"PR-R1", "PR-R1", "PR-R1", "PR-R2", "PR-R1"}));
    EXPECT_EQ(column("SHIPQTY"), (QStringList{"0", "0", "0", "-3", "0"}));
    EXPECT_EQ(column("ADJUSTQTY"), (QStringList{"0", "-2", "0", "0", "0"}));
    EXPECT_EQ(texts("lblFinalBalance").size(), 3);
    // The BOE1 run gives 10 - 2 + 10 = 18, BOE2 gives -3 and BOE3 gives 4. Totalling by SKU alone
    // would join the first and last runs into 22.
    EXPECT_EQ(texts("mmFinalBalance"), (QStringList{"18", "-3", "4"}));
}

TEST_F(RebateRegisterTest, ABackwardRangeIsRefusedAndTheDialogStaysOpen)
{
    // Start becomes 10 March and end 5 March, so the print must return false and reach no preview.
    form->DateRange()->dtpFrom()->setDate(kRebateTo);
    form->DateRange()->dtpTo()->setDate(kRebateFrom);
    EXPECT_FALSE(form->PrintRebateRegister(true));
    EXPECT_EQ(messages->last(), "Your end date cannot be before than your start date.");
    EXPECT_TRUE(shown.empty());

    form->DateRange()->dtpFrom()->setDate(kRebateFrom);
    form->DateRange()->dtpTo()->setDate(kRebateTo);
    // The same form is used again after the refusal, and a successful preview leaves it open too.
    form->btnPreview()->click();
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(form->isVisible());
}
