/*
 * Tests the release of held and QC-checked stock, both through the form's entry function and by
 * calling TCReleaseStock directly. The form is driven by a hook that clicks a button in place of a
 * user. Results are read back as three texts: line statuses, adjustment rows and delivery stamps.
 * The direct calls run inside transactions, which lets the tests place two stations one after the
 * other or at the same time.
 */
#include <gtest/gtest.h>

#include "enquiryfixture.h"
#include "inventory/adjustments/uReleaseStock.h"
#include "inventory/adjustments/ufrmReleaseStock.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "workstations.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <array>
#include <atomic>

namespace {

class ReleaseStock : public EnquiryFixture
{
protected:
    void SetUp() override
    {
        // Runs first because the rows below refer to a bin and items that are not inserted here.
        EnquiryFixture::SetUp();
        // 96821: a held and an available line on a blank pallet in a bin; 96822: a QC-checked
        // line without a bin; 96823: an allocated line; 96824: an HU in transit; 96825: all available.
        testdb::exec(
            "insert into deliveryheader (deliveryid) select g from generate_series(96821, 96825) g "
            "on conflict do nothing;"
            "insert into huheader (huid, huno, hutypeid, binid, palletno, note1, statusid, deliveryid) values "
            "(96821, 'RSHU1', 1, 96701, '  ', '', 1053, 96821), (96822, 'RSHU2', 1, null, 'RSPAL', 'n1', 1053, 96822), "
            "(96823, 'RSHU3', 1, 96701, null, null, 1053, 96823), (96824, 'RSHU4', 1, 96701, null, null, 1055, 96824), "
            "(96825, 'RSHU5', 1, 96701, null, null, 1053, 96825) on conflict do nothing;"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid) values "
            "(96821, 96821, 96701, 5, 1063), (96822, 96821, 96701, 6, 1070), (96823, 96822, 96702, 4, 1064), "
            "(96824, 96823, 96701, 3, 1100), (96825, 96824, 96701, 2, 1063), (96826, 96825, 96701, 1, 1070) "
            "on conflict do nothing;");
    }
    // The hook is static and would otherwise stay set for later tests. HUs are removed before the
    // deliveries they refer to, and the base fixture is torn down last.
    void TearDown() override
    {
        TfrmReleaseStock::ExecHook = nullptr;
        RemoveHUs("96821, 96822, 96823, 96824, 96825");
        testdb::exec("delete from deliveryheader where deliveryid between 96821 and 96825");
        EnquiryFixture::TearDown();
    }
    static std::string Statuses()
    {
        return testdb::scalar("select string_agg(hulineid || ':' || statusid, ',' order by hulineid) from huline "
                              "where hulineid between 96821 and 96826");
    }
    static std::string Adjustments()
    {
        // concat_ws leaves out nulls, which would shift the later fields, so pallet and note are
        // spelled out as 'null'. No rows at all gives an empty text.
        return testdb::scalar(
            "select coalesce(string_agg(concat_ws('|', hulineid, reasonid, unitqty, buildingid, areaid, binid, "
            "coalesce(palletno, 'null'), huno, coalesce(note1, 'null'), deliveryid, tranuid), ',' order by hulineid), "
            "'') from stockadjustments where hulineid between 96821 and 96826");
    }
    static std::string Stamps()
    {
        // The release date changes with every run, so only its presence is compared.
        return testdb::scalar("select string_agg(deliveryid || ':' || (qcreleasedate is not null) || ':' || "
                              "coalesce(qcreleaseuid, 0) || ':' || exportid, ',' order by deliveryid) "
                              "from deliveryheader where deliveryid between 96821 and 96825");
    }
    // Opens the form for the given deliveries and answers it with OK or Cancel; the result is what
    // the entry function returns.
    bool Run(const QStringList &ids, bool ok)
    {
        // Captures ok by value because the hook stays set after this function returns.
        TfrmReleaseStock::ExecHook = [ok](TfrmReleaseStock &form) {
            (ok ? form.btnOK() : form.findChild<QPushButton *>(QStringLiteral("btnCancel")))->click();
            return form.result();
        };
        TPgQuery query(&dm->dbMain(), nullptr);
        return ExecuteReleaseStockForm(ids, query);
    }
};

TEST_F(ReleaseStock, ReleasesHeldAndCheckedLinesAndStampsTheDeliveries)
{
    EXPECT_TRUE(Run({QStringLiteral("96821"), QStringLiteral("96822"), QStringLiteral("96825")}, true));
    EXPECT_EQ(Statuses(), "96821:1070,96822:1070,96823:1070,96824:1100,96825:1063,96826:1070");
    // Blank pallet and note as null; an HU without bin gives zeros.
    EXPECT_EQ(Adjustments(), "96821|100|5|96701|96701|96701|null|RSHU1|null|96821|96701,"
                             "96823|100|4|0|0|0|RSPAL|RSHU2|n1|96822|96701");
    // The all-available delivery is left unstamped.
    EXPECT_EQ(Stamps(), "96821:true:96701:-1,96822:true:96701:-1,96823:false:0:0,96824:false:0:0,96825:false:0:0");
}

// Each list begins with delivery 96821, which could be released on its own, so any trace of it
// afterwards would mean that the rollback was incomplete.
TEST_F(ReleaseStock, ARefusalRollsBackEveryDelivery)
{
    struct Case {
        QStringList ids;
        const char *message;
    };
    const Case cases[] = {
        {{"96821", "96823"}, "HU RSHU3 contains stock that is not in ON HOLD or QC Checked status"},
        {{"96821", "96824"}, "HU RSHU4 is not in an IDLE status"},
        {{"96821", ""}, "Invalid delivery ID '' - must be numeric"},
        {{"96821", "1 or 1=1"}, "Invalid delivery ID '1 or 1=1' - must be numeric"},
    };
    const std::string before = Statuses();
    for (const Case &c : cases) {
        try {
            Run(c.ids, true);
            // Reached only when the expected refusal did not come.
            ADD_FAILURE() << c.message;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("TfrmReleaseStock.ExecuteReleaseStockForm: ") + QLatin1String(c.message));
        }
        EXPECT_EQ(Statuses(), before) << c.message;
        EXPECT_EQ(Adjustments(), "") << c.message;
        EXPECT_EQ(Stamps(), "96821:false:0:0,96822:false:0:0,96823:false:0:0,96824:false:0:0,96825:false:0:0");
    }
}

TEST_F(ReleaseStock, CancelWritesNothing)
{
    EXPECT_FALSE(Run({QStringLiteral("96821")}, false));
    EXPECT_EQ(Adjustments(), "");
    EXPECT_EQ(Statuses(), "96821:1063,96822:1070,96823:1064,96824:1100,96825:1063,96826:1070");
}

TEST_F(ReleaseStock, ASecondStationAfterTheFirstFindsNothingLeft)
{
    TPgConnection other;
    ConfigureTestConnection(other);
    other.Open();
    TPgQuery first(&dm->dbMain(), nullptr), second(&other, nullptr);
    TQueryTransaction holding = StartQueryTransaction(first, false);
    // Delivery 96821 has a single held line, hence 1. The commit that follows makes the new status
    // visible to the other connection.
    EXPECT_EQ(TCReleaseStock(*gCore, first).Release({QStringLiteral("96821")}), 1);
    holding.Commit();
    // The other station, run after the first committed, finds no held line and writes nothing.
    TQueryTransaction late = StartQueryTransaction(second, false);
    EXPECT_EQ(TCReleaseStock(*gCore, second).Release({QStringLiteral("96821")}), 0);
    late.Commit();
    EXPECT_EQ(testdb::scalar("select count(*) from stockadjustments where hulineid = 96821"), "1");
}

// Both stations hold their transactions open until both have judged: the HU locks make the
// second wait and then find nothing held, so the line is released and adjusted once.
TEST_F(ReleaseStock, TwoStationsAtOnceReleaseALineOnce)
{
    TPgQuery gate(&dm->dbMain(), nullptr);
    // One slot for each station, so neither overwrites the other's count.
    std::array<std::atomic<int>, 2> released{};
    const std::vector<QString> outcomes =
        workstations::RunAtOnce(gate, 2, 96701, [&](int station, TCore &core, TPgQuery &q) {
            released[size_t(station)] = TCReleaseStock(core, q).Release({QStringLiteral("96821")});
        });
    // Finding nothing to release is not an error, so the station that comes second commits as
    // well.
    EXPECT_EQ(workstations::Commits(outcomes), 2);
    // Either station may get the lock first, so only the sum is certain.
    EXPECT_EQ(released[0] + released[1], 1);
    EXPECT_EQ(testdb::scalar("select count(*) from stockadjustments where hulineid = 96821"), "1");
    EXPECT_EQ(testdb::scalar("select statusid from huline where hulineid = 96821"), "1070");
}

} // namespace
