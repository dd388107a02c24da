#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "openpyxlread.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "reportfiles.h"
#include "reportrun.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/enquiries/ufrmPOEnquiries.h"
#include "reports/enquiries/ufrmTripEnquiries.h"
#include "testdb.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include <QSet>

#include <memory>
#include <string>

namespace demo_reports_tests {

int DemoRow(const PyxlSheet &s, int col, const QString &text)
{
    for (int r = 1; r <= s.maxRow; ++r)
        if (s.value(r, col).toString() == text)
            return r;
    return 0;
}

// The demo site, loaded twice as a site is set up again, in a database of its own: the
// reports and enquiries show its rows.
class DemoReports : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = testdb::createTemplateDatabase("demo_reports");
        const QString source = qEnvironmentVariable("ZARN5_SOURCE_DIR");
        for (int pass = 0; pass < 2; ++pass) {
            QProcess p;
            p.setWorkingDirectory(source + QStringLiteral("/db"));
            p.start(QStringLiteral("psql"), {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d",
                                             QString::fromStdString(testdb::conninfoFor(s_db)), "-f", "demo/demo.sql"});
            p.waitForFinished(300000);
            s_loadError += QString::fromUtf8(p.readAllStandardError());
            if (p.exitCode() != 0)
                s_loadError += QStringLiteral("psql ended with ") + QString::number(p.exitCode());
        }
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_loadError.isEmpty()) << s_loadError.toStdString();
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().SetDatabase(QString::fromStdString(s_db));
        dm->dbMain().Open();
    }

    void TearDown() override { dm.reset(); }

    PyxlSheet Run(const std::function<bool(TFlexCelReports &, TPgQuery &)> &run)
    {
        QString error;
        PyxlSheet s = RunReportSheet(dm->dbMain(), files, run, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return s;
    }

    static constexpr int kRiverside = 2;
    static inline std::string s_db;
    static inline QString s_loadError;
    std::unique_ptr<TdmMain> dm;
    ReportFiles files;
};

// The stocktake figures come from db/demo/stocktake_reports.sql, Riverside's bins RSTK0101-0103.
namespace stockdemo {
// RSTK0101: two closed counts (its BINS_SS rows seq 1 and 2); the first found 74 units, two
// T-shirts short of the 76 on its units RSTU0001 (40 + 12) and RSTU0002 (24), the last all 76.
constexpr int kTwiceSnapshots = 2;
constexpr int kTwiceFirstQty = 74;
constexpr int kTwiceLastQty = 76;
constexpr int kTwiceDiff = kTwiceLastQty - kTwiceFirstQty;
// RSTK0102: one closed count of its unit RSTU0003 (30 units).
constexpr int kOnceQty = 30;
// The three bins each have a count in the last 30 days, four in all: RSTK0101's two,
// RSTK0102's one and the count RSTK0103 closed an hour ago.
constexpr int kCountedBins = 3;
constexpr int kSnapshots = 4;
// RSTK0103, still under stocktake: its count missed RSTU0005 (16 units of item 2, no
// HUHEADER_SS row), so the whole unit is drift; RSTU0004 was counted as it stands.
constexpr int kMissedQty = 16;
constexpr int kMissedDrift = 16;
constexpr int kCountedDrift = 0;
} // namespace stockdemo

TEST_F(DemoReports, HistoryShowsTheBinCountedTwiceAndTheOnceCountedBin)
{
    using namespace stockdemo;
    const QDateTime now = QDateTime::currentDateTime();
    const PyxlSheet s =
        Run([&](TFlexCelReports &r, TPgQuery &q) { return r.ReportStockTakeHistory(q, kRiverside, 0, now.addDays(-30), now); });
    const int twice = DemoRow(s, 1, QStringLiteral("RSTK0101"));
    ASSERT_GT(twice, 0);
    EXPECT_EQ(s.value(twice, 4).toLongLong(), kTwiceSnapshots); // Snapshots
    EXPECT_EQ(s.value(twice, 8).toLongLong(), kTwiceFirstQty);  // First Count Qty
    EXPECT_EQ(s.value(twice, 11).toLongLong(), kTwiceLastQty);  // Last Count Qty
    EXPECT_EQ(s.value(twice, 12).toLongLong(), kTwiceDiff);     // Diff
    const int once = DemoRow(s, 1, QStringLiteral("RSTK0102"));
    ASSERT_GT(once, 0);
    EXPECT_EQ(s.value(once, 8).toLongLong(), kOnceQty);
    EXPECT_TRUE(s.value(once, 11).toString().isEmpty());
}

TEST_F(DemoReports, ActivityCountsTheThreeCountedBins)
{
    using namespace stockdemo;
    const QDate today = QDate::currentDate();
    const PyxlSheet s = Run([&](TFlexCelReports &r, TPgQuery &q) {
        return r.ReportStocktakeActivity(q, kRiverside, today.addDays(-30), today, 0);
    });
    const int summary = DemoRow(s, 1, QStringLiteral("Summary"));
    ASSERT_GT(summary, 0);
    // The summary's figures row, under its title and captions.
    EXPECT_EQ(s.value(summary + 2, 2).toLongLong(), kCountedBins); // Sessions (Counted bins)
    EXPECT_EQ(s.value(summary + 2, 3).toLongLong(), kSnapshots);   // Total Snapshots
    // Not Counted: the building's bins (Total Bins) but the three.
    EXPECT_EQ(s.value(summary + 2, 6).toLongLong(), s.value(summary + 2, 1).toLongLong() - kCountedBins);
}

TEST_F(DemoReports, ComparisonShowsTheUnitTheCountMissed)
{
    using namespace stockdemo;
    const QDate today = QDate::currentDate();
    const PyxlSheet s = Run([&](TFlexCelReports &r, TPgQuery &bins) {
        auto lines = r.SetupQuery();
        return r.ReportStockTakeComparison(bins, *lines, today.addDays(-365), today, kRiverside, 0, QString(), false,
                                           false);
    });
    const int missed = DemoRow(s, 1, QStringLiteral("RSTU0005"));
    ASSERT_GT(missed, 0);
    EXPECT_TRUE(s.value(missed, 10).toString().isEmpty()); // no snapshot HU
    EXPECT_EQ(s.value(missed, 7).toLongLong(), kMissedQty);   // live Qty
    EXPECT_EQ(s.value(missed, 8).toLongLong(), kMissedDrift); // Drift
    const int counted = DemoRow(s, 10, QStringLiteral("RSTU0004"));
    ASSERT_GT(counted, 0);
    EXPECT_EQ(s.value(counted, 8).toLongLong(), kCountedDrift);
    // The closed bins were released: only the bin under stocktake is compared.
    EXPECT_EQ(DemoRow(s, 1, QStringLiteral("RSTU0001")), 0);
}

TEST_F(DemoReports, EnquiriesShowTheDemoPOAndTrips)
{
    TfrmPOEnquiries po;
    po.show();
    po.GroupButton(QStringLiteral("btnDeliveryID"))->setChecked(true);
    po.GroupButton(QStringLiteral("btnASNHUNo"))->setChecked(true);
    po.edtPONo()->setText(QStringLiteral("ACM-PO-3101"));
    po.btnShow()->click();
    TPgQuery &lines = *po.dtResults();
    QSet<QString> deliveries, units;
    qint64 ordered = 0;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        deliveries.insert(lines.FieldByName("DELIVERYID").AsString());
        units.insert(lines.FieldByName("ASNHUNO").AsString());
        ordered += lines.FieldByName("ORDEREDQTY").AsLargeInt();
    }
    EXPECT_EQ(deliveries.size(), 2);
    EXPECT_EQ(units, (QSet<QString>{"ASN3101-P1", "ASN3101-P2"}));
    EXPECT_EQ(ordered, 2 * (48 + 24 + 36)); // each line under both deliveries

    TfrmTripEnquiries trips;
    trips.show();
    trips.btnShowTrips()->click();
    EXPECT_GE(trips.dtTrips()->RecordCount(), 6);
}

} // namespace demo_reports_tests
