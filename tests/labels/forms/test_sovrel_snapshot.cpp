/*
 * Checks how long confirmed DUs have been waiting per order, how that wait is written and
 * coloured, and which orders the snapshot lists. The first two tests call the formatting and
 * colour functions directly and need no database. The fixture's tests run against seeded orders
 * whose confirm times are set back from the database clock, then read the form's dataset and the
 * report caught by the preview handler. Since real time passes between seeding and printing, the
 * waits only grow, and the expected values leave room for that.
 */
#include <gtest/gtest.h>

#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "labels/forms/ufrmSovrelSnapshot.h"
#include "labels/uLabelsRegistration.h"
#include "pgtest.h"
#include "platform/report/reportpreview.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <vector>

TEST(SovrelColours, ElapsedTimesDropTheSeconds)
{
    // Seconds are cut off and not rounded: 90061 s is 1 day, 1 hour, 1 minute and 1 second and
    // gives "1.01:01", while 59 s still gives "0.00:00".
    struct Case {
        qint64 seconds;
        const char *text;
    } cases[] = {{90061, "1.01:01"}, {59, "0.00:00"}, {3600, "0.01:00"}, {86400 * 12 + 59 * 60, "12.00:59"}};
    for (const Case &c : cases)
        EXPECT_EQ(SovrelPrettyTime(c.seconds), QLatin1String(c.text)) << c.seconds;
}

TEST(SovrelColours, TheLowestPriorityNumberAmongTheMatchingBandsWins)
{
    // As read: priority descending.
    const std::vector<TSovrelBand> bands = {{0, 3600, QStringLiteral("00FF00"), 2}, {1800, 7200, QStringLiteral("FF0000"), 1}};
    // 2000 s lies in both bands and priority 1 beats 2, hence red. 1000 s lies only in the first
    // and 8000 s in neither. 7201 s is one second past the upper limit of the last band.
    struct Case {
        qint64 seconds;
        const char *colour;
    } cases[] = {{2000, "RED"}, {1000, "LIME"}, {8000, "NOT SHOWN"}, {3600, "RED"}, {7201, "NOT SHOWN"}};
    for (const Case &c : cases)
        EXPECT_EQ(SovrelColour(bands, c.seconds), QLatin1String(c.colour)) << c.seconds;

    // The second band has the better priority number but a null colour, so it must not displace
    // the lime of the first.
    const std::vector<TSovrelBand> noColour = {{0, 3600, QStringLiteral("00FF00"), 2}, {QVariant(), 3600, QVariant(), 1}};
    EXPECT_EQ(SovrelColour(noColour, 1000), "LIME");
    // Null limits leave a band open at that end, so 5 s matches here. A colour value without a
    // known name is passed through unchanged.
    const std::vector<TSovrelBand> unknown = {{QVariant(), QVariant(), QStringLiteral("123ABC"), 5}};
    EXPECT_EQ(SovrelColour(unknown, 5), "123ABC");
    EXPECT_EQ(SovrelColour({}, 5), "NOT SHOWN");
}

namespace {

// Courier SVC (973001) with the bands 0-3600 s (priority 2, lime) and 1800-7200 s
// (priority 1, red). Orders SV-A, SV-B, SV-C wait 2000, 1000 and 8000 seconds on a
// confirmed DU; SV-D's DU is shipped, SV-E's never confirmed; SV-F has a second DU
// still packing. Orders SV-N01 to SV-N27 wait 100 to 2700 seconds.
class SovrelSnapshotTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Confirm times are offsets from localtimestamp, so the waits hold on whatever day the
        // suite runs. SV-D would head the list with 9000 s if its shipped DU counted. SV-F has
        // lines on two DUs, 973006 confirmed and 973007 not, so its totals differ.
        testdb::exec(R"SQL(
INSERT INTO COURIERS (COURIERID, COURIERNAME, COURIERDESC, CREATEUID) VALUES (973001, 'SVC', 'Sovrel courier', 0);
INSERT INTO SOVREL (SOVRELID, COURIERID, MINSEC, MAXSEC, COLOURRGB, PRIORITY) VALUES
  (973001, 973001, 0, 3600, '00FF00', 2), (973002, 973001, 1800, 7200, 'FF0000', 1);
INSERT INTO CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) VALUES (973001, 'SVCL', 'S', 'S');
INSERT INTO CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) VALUES (973001, 973001, 'SVK', 'K');
INSERT INTO PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO, STYLEDESC) VALUES (973001, 'SV-SKU', 'SV', 'Sock');
INSERT INTO ITEMS (ITEMID, PRODUCTID, CUSTOMERID) VALUES (973001, 973001, 973001);
INSERT INTO ORDERHEADER (ORDERID, ORDERNO, CLIENTID, STATUSID, COURIERID, DESTNAME1)
  SELECT 973000 + n, 'SV-' || chr(64 + n), 973001, 1410, CASE WHEN n = 3 THEN 973001 ELSE 973001 END, 'Dest ' || n
  FROM generate_series(1, 6) n;
INSERT INTO ORDERLINE (ORDERLINEID, ORDERID, LINENO, PRODUCTID, CUSTOMERID, QTYORDERED)
  SELECT 973000 + n, 973000 + n, 1, 973001, 973001, 5 FROM generate_series(1, 6) n;
INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, CONFIRMDATE) VALUES
  (973001, 'SVDU1', 4, localtimestamp - interval '2000 seconds'),
  (973002, 'SVDU2', 4, localtimestamp - interval '1000 seconds'),
  (973003, 'SVDU3', 4, localtimestamp - interval '8000 seconds'),
  (973004, 'SVDU4', 4, localtimestamp - interval '9000 seconds'),
  (973005, 'SVDU5', 4, NULL),
  (973006, 'SVDU6', 4, localtimestamp - interval '500 seconds'),
  (973007, 'SVDU7', 4, NULL);
INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID) VALUES
  (973001, 973001, 973001, 1, 1320, 973001), (973002, 973002, 973001, 1, 1320, 973002),
  (973003, 973003, 973001, 2, 1320, 973003), (973004, 973004, 973001, 1, 1330, 973004),
  (973005, 973005, 973001, 1, 1320, 973005), (973006, 973006, 973001, 1, 1320, 973006),
  (973007, 973007, 973001, 1, 1300, 973006);
INSERT INTO ORDERHEADER (ORDERID, ORDERNO, CLIENTID, STATUSID, COURIERID)
  SELECT 973100 + n, 'SV-N' || lpad(n::text, 2, '0'), 973001, 1410, 973001 FROM generate_series(1, 27) n;
INSERT INTO ORDERLINE (ORDERLINEID, ORDERID, LINENO, PRODUCTID, CUSTOMERID, QTYORDERED)
  SELECT 973100 + n, 973100 + n, 1, 973001, 973001, 1 FROM generate_series(1, 27) n;
INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, CONFIRMDATE)
  SELECT 973100 + n, 'SVN' || n, 4, localtimestamp - make_interval(secs => 100 * n) FROM generate_series(1, 27) n;
INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID)
  SELECT 973100 + n, 973100 + n, 973001, 1, 1320, 973100 + n FROM generate_series(1, 27) n;
)SQL");
    }

    // No form is created here; each test makes its own as a local, which is destroyed before
    // TearDown releases the data module.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        SetReportPreviewHandler([this](const TRenderedReport &r, const TReportPreviewOptions &) { shown.push_back(r); });
    }
    void TearDown() override
    {
        SetReportPreviewHandler({});
        dm.reset();
    }

    // Static and given the dataset, because the form belongs to the test and not to the fixture.
    static QStringList column(const TReportDataSet &ds, const char *field)
    {
        QStringList values;
        for (int r = 0; r < ds.RowCount(); ++r)
            values << ds.Value(r, QLatin1String(field)).toString();
        return values;
    }
    // Reads the most recent report only, so a test must have previewed something before calling
    // it.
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
    std::vector<TRenderedReport> shown;
};

} // namespace

TEST_F(SovrelSnapshotTest, OrdersWaitingLongestComeFirstWithTheirBandColour)
{
    TfrmSovrelSnapshot form(nullptr, &dm->dbMain());
    ASSERT_TRUE(form.PrintSovrelSnapshot(6, true, QStringLiteral("Default"))) << form.ErrorText().toStdString();
    // A reference to the form's own dataset, so after the second print below it shows the new rows
    // without being fetched again.
    const TReportDataSet &main = form.frxSovrelSnapshot();
    // Shipped and unconfirmed DUs are left out; SV-F has a confirmed and a packing DU.
    EXPECT_EQ(column(main, "OrderNo"), (QStringList{"SV-C", "SV-N27", "SV-N26", "SV-N25", "SV-N24", "SV-N23"}));
    EXPECT_EQ(column(main, "Colour")[0], "NOT SHOWN");
    EXPECT_EQ(column(main, "Colour")[1], "RED"); // 2700 s: both bands, the lower number wins
    // 8000 s is 2 hours, 13 minutes and 20 seconds, so the text stays right as long as fewer than
    // 40 seconds pass between seeding and printing.
    EXPECT_EQ(column(main, "MaxTimeDiffPretty")[0], "0.02:13");

    // A limit of -1 means all rows: the 27 numbered orders plus SV-A, SV-B, SV-C and SV-F.
    ASSERT_TRUE(form.PrintSovrelSnapshot(-1, true, QStringLiteral("Default")));
    const QStringList orders = column(main, "OrderNo");
    EXPECT_EQ(orders.size(), 27 + 4);
    const int a = int(orders.indexOf(QStringLiteral("SV-A"))), b = int(orders.indexOf(QStringLiteral("SV-B")));
    // indexOf gives -1 for an absent order, so the test has to stop here before using the result
    // as a row number.
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(main.Value(a, QStringLiteral("Colour")).toString(), "RED");
    EXPECT_EQ(main.Value(b, QStringLiteral("Colour")).toString(), "LIME");
    EXPECT_FALSE(orders.contains(QStringLiteral("SV-D")));
    EXPECT_FALSE(orders.contains(QStringLiteral("SV-E")));
    const int f = int(orders.indexOf(QStringLiteral("SV-F")));
    ASSERT_GE(f, 0);
    // The packing DU counts towards the order's total but not towards the processed ones.
    EXPECT_EQ(main.Value(f, QStringLiteral("TotalDUsForOrder")).toInt(), 2);
    EXPECT_EQ(main.Value(f, QStringLiteral("TotalDUsProcessedForOrder")).toInt(), 1);

    // The details list each order's DUs under it.
    const QStringList du = texts("mmDUNo");
    EXPECT_TRUE(du.contains(QStringLiteral("SVDU6")));
    EXPECT_TRUE(du.contains(QStringLiteral("SVDU7")));
    // The order number is printed once per order, 31 times in all, even though SV-F has two DUs
    // beneath it.
    EXPECT_EQ(texts("mmOrderNo").size(), 31);
    EXPECT_TRUE(shown.back().pages.front().landscape);
}

TEST_F(SovrelSnapshotTest, TheDialogHidesInvisibleColoursAndFallsBackTo25Rows)
{
    TScreenRegistry registry;
    RegisterLabelsScreens(registry);
    // The widget is created without a parent, so the unique_ptr owns it and destroys it at the end
    // of the test.
    std::unique_ptr<QWidget> w(registry.create(QStringLiteral("TfrmSovrelSnapshot"), nullptr));
    auto *form = qobject_cast<TfrmSovrelSnapshot *>(w.get());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->ShowErrors());
    form->show();
    EXPECT_TRUE(form->rbTop()->isChecked());
    EXPECT_EQ(form->edtTop()->text(), "10");
    EXPECT_TRUE(form->cbShowInvisible()->isChecked());

    // Text that is not a number gives 25, not the 10 the box starts with, and raises no message,
    // as the count at the end confirms.
    form->edtTop()->setText(QStringLiteral("abc"));
    EXPECT_EQ(form->ChosenLimit(), 25);
    form->cbShowInvisible()->setChecked(false);
    form->btnPreview()->click();
    ASSERT_EQ(shown.size(), 1u);
    const QStringList orders = column(form->frxSovrelSnapshot(), "OrderNo");
    // The limit applies before the colour filter. SV-C takes one of the 25 places and is then
    // dropped, and no further order is read to fill the gap.
    EXPECT_EQ(orders.size(), 24); // 25 rows read, SV-C's "NOT SHOWN" filtered out
    EXPECT_FALSE(orders.contains(QStringLiteral("SV-C")));
    // Unlike a direct call to PrintSovrelSnapshot, the button also ends the dialog with an
    // accepted result.
    EXPECT_EQ(form->result(), QDialog::Accepted);

    // The all-records choice overrides the edit box, which still holds "abc".
    form->rbAllRecords()->setChecked(true);
    EXPECT_EQ(form->ChosenLimit(), -1);
    EXPECT_EQ(messages->count(), 0);
}
