/*
 * Checks how whole pallets are routed to a VNA area or a plain one, by reading the huroute rows
 * that TCPalletMove or its dialog writes. A VNA move gives a pallet up to two legs, type 100 to a
 * P&D bin and type 110 on to a VNA bin, while an area move writes one leg of type 120 without a
 * bin. Routes condenses the rows of the movable test HUs into one text, which stays empty after a
 * refusal. The last test plans from two stations at once.
 */
#include <gtest/gtest.h>

#include "enquiryfixture.h"
#include "core/widgets/uJHComboBox.h"
#include "inventory/movements/uPalletMove.h"
#include "inventory/movements/ufrmPalletMove.h"
#include "scriptedmessages.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "workstations.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// P&D area 96841 (bins PD1 row A, PD2 and PD3 row B) serves VNA area 96842 (VA1 row A,
// targeted by a route; VB1 row B, holding an HU; VB2 and VB3 row B, free). Pallet PMX
// stands elsewhere, PMY on PD3, PMZ in two bins.
class PalletMove : public EnquiryFixture
{
protected:
    void SetUp() override
    {
        EnquiryFixture::SetUp();
        // PMOCC's HU and its route refer to each other, so the HU is inserted without a route, the
        // route follows, and the update closes the circle.
        testdb::exec(
            "insert into areas (areaid, areano, areadesc, buildingid, areatypeid, sourceareaid) values "
            "(96841, 'PMPD', 'PM pick-up', 96701, null, null), (96842, 'PMVNA', 'PM narrow', 96701, 20, 96841), "
            "(96843, 'PMAR', 'PM plain', 96701, null, null) on conflict do nothing;"
            "insert into bins (binid, binno, areaid, statusid, binrow, binpriority) values "
            "(96841, 'PD1', 96841, 1700, 'A', 1), (96842, 'PD2', 96841, 1700, 'B', 2), (96843, 'PD3', 96841, 1700, 'B', 3), "
            "(96844, 'VA1', 96842, 1700, 'A', 1), (96845, 'VB1', 96842, 1700, 'B', 1), (96846, 'VB2', 96842, 1700, 'B', 2), "
            "(96847, 'VB3', 96842, 1700, 'B', 3) on conflict do nothing;"
            "insert into huheader (huid, huno, hutypeid, binid, palletno, statusid) values "
            "(96841, 'PMX1', 1, 96702, 'PMX', 1053), (96842, 'PMX2', 1, 96702, 'PMX', 1053), "
            "(96843, 'PMY1', 1, 96843, 'PMY', 1053), (96844, 'PMZ1', 1, 96701, 'PMZ', 1053), "
            "(96845, 'PMZ2', 1, 96702, 'PMZ', 1053), (96849, 'PMOCC', 1, 96845, 'PMOCC', 1053) on conflict do nothing;"
            "insert into huroute (routeid, routeno, routetypeid, huid, buildingid, areaid, binid, createuid) values "
            "(96849, 96849, 110, 96849, 96701, 96842, 96844, 96701) on conflict do nothing;"
            "update huheader set routeid = 96849 where huid = 96849;");
    }
    void TearDown() override
    {
        testdb::exec("delete from huroutearchive where huid in (96841, 96842, 96843, 96844, 96845, 96849)");
        RemoveHUs("96841, 96842, 96843, 96844, 96845, 96849");
        testdb::exec("delete from bins where binid between 96841 and 96847;"
                     "delete from areas where areaid between 96841 and 96843");
        EnquiryFixture::TearDown();
    }
    static std::string Routes()
    {
        // The last field tells whether the route is the HU's current one, printed as t or f. HU
        // 96849 lies outside the range, so the route made in SetUp does not show.
        return testdb::scalar(
            "select coalesce(string_agg(concat_ws('|', h.huno, r.routetypeid, coalesce(r.binid::text, 'none'), "
            "r.routedesc, (h.routeid = r.routeid)), ',' order by h.huno, r.routetypeid), '') "
            "from huroute r join huheader h on h.huid = r.huid where r.huid between 96841 and 96845");
    }
};

TEST_F(PalletMove, VNAMovesPairAPDBinWithAFreeVNABinOfItsRow)
{
    TPgQuery query(&dm->dbMain(), nullptr);
    // PMX stands outside the P&D area and needs both legs; PMY is already on PD3 and gets the
    // second alone. Row B offers VB2 and VB3, so PMX takes VB2 and PMY takes VB3, and PMX's first
    // leg is the current route of its HUs.
    TCPalletMove(*gCore, query).MoveToVNA({QStringLiteral("PMX"), QStringLiteral("PMY")}, 96842);
    // PD1's row has no free VNA bin (VA1 is targeted) and VB1 holds an HU.
    EXPECT_EQ(Routes(), "PMX1|100|96842|PD2|t,PMX1|110|96846|VB2|f,PMX2|100|96842|PD2|t,PMX2|110|96846|VB2|f,"
                        "PMY1|110|96847|VB3|t");
    // One route number per pallet and leg.
    EXPECT_EQ(testdb::scalar("select count(distinct routeno) from huroute where huid in (96841, 96842)"), "2");
    // PMX has two HUs, so a number drawn per HU would give 2 here.
    EXPECT_EQ(testdb::scalar("select count(distinct routeno) from huroute where huid in (96841, 96842) "
                             "and routetypeid = 110"), "1");
}

TEST_F(PalletMove, RefusalsWriteNothing)
{
    struct Case {
        std::function<void(TCPalletMove &)> run;
        const char *message;
    };
    // In the first and last case PMX could move by itself and stands before the pallet that
    // cannot, so an empty result shows that the batch is refused as a whole. Area 96843 has no
    // source area, which rules out the VNA move, and 96842 has one, which rules out the area move.
    const Case cases[] = {
        {[](TCPalletMove &m) { m.MoveToVNA({"PMX", "PMZ"}, 96842); }, "SYSERR883: Pallet PMZ exists in multiple bins"},
        {[](TCPalletMove &m) { m.MoveToVNA({"PMX"}, 96843); }, "The selected VNA area does not have a source area set up."},
        {[](TCPalletMove &m) { m.MoveToArea({"PMX"}, 96842, "PMVNA - PM narrow"); },
         "The selected area has a 'source' area setup. These areas can not be used with this function"},
        {[](TCPalletMove &m) { m.MoveToArea({"PMX", "PMOCC"}, 96843, "x"); },
         "HU PMOCC on pallet PMOCC already has a next route/destination"},
    };
    for (const Case &c : cases) {
        TPgQuery query(&dm->dbMain(), nullptr);
        TCPalletMove move(*gCore, query);
        try {
            c.run(move);
            ADD_FAILURE() << c.message;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QLatin1String(c.message));
        }
        EXPECT_EQ(Routes(), "") << c.message;
    }
    TPgQuery query(&dm->dbMain(), nullptr);
    // Asked directly, the check returns its text instead of throwing, and ends it with a full stop
    // that the exception's message lacks.
    EXPECT_EQ(TCPalletMove(*gCore, query).CheckPallet(QStringLiteral("PMOCC"), true),
              QStringLiteral("HU PMOCC on pallet PMOCC already has a next route/destination."));
}

TEST_F(PalletMove, AnAreaMoveWritesNoBinAndTheComboText)
{
    TPgQuery query(&dm->dbMain(), nullptr);
    // The third argument ends up as the route description; the bin reads "none" because the Routes
    // query puts that in place of a null.
    TCPalletMove(*gCore, query).MoveToArea({QStringLiteral("PMX")}, 96843, QStringLiteral("PMAR - PM plain"));
    EXPECT_EQ(Routes(), "PMX1|120|none|PMAR - PM plain|t,PMX2|120|none|PMAR - PM plain|t");
}

TEST_F(PalletMove, TheDialogSkipsAPalletOnYesAndRoutesTheRest)
{
    ScopedScriptedMessages messages;
    TfrmPalletMove form;
    // The list has to be filled before Prepare, which shows its count.
    form.PalletNos = {QStringLiteral("PMOCC"), QStringLiteral("PMX")};
    form.Prepare();
    EXPECT_EQ(form.lblPalletCount()->text(), QStringLiteral("2"));
    EXPECT_EQ(form.cmbVNAAreas()->currentText(), QStringLiteral("PMVNA - PM narrow"));
    messages->answer(mrYes);
    form.btnOK()->click();
    EXPECT_EQ(messages->shown().at(0).text, QStringLiteral("HU PMOCC on pallet PMOCC already has a next "
                                                           "route/destination.\n\nWould you like to skip this pallet?"));
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    // The skipped pallet has left the list, but the label still shows the count from Prepare.
    EXPECT_EQ(form.PalletNos, QStringList{"PMX"});
    EXPECT_EQ(form.lblPalletCount()->text(), QStringLiteral("2"));
    // Two HUs with two legs each.
    EXPECT_EQ(testdb::scalar("select count(*) from huroute where huid in (96841, 96842)"), "4");
    // No blank target: the area move asks for one and writes nothing.
    TfrmPalletMove second;
    second.PalletNos = {QStringLiteral("PMY")};
    second.Prepare();
    second.rbtnMoveToArea()->setChecked(true);
    second.btnOK()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Select a destination area first"));
    EXPECT_EQ(testdb::scalar("select count(*) from huroute where huid = 96843"), "0");
}

// Two stations planning at once, PMX through P&D bin PD2 and PMY from PD3, both into row
// B: the second waits for the first and takes the next free VNA bin.
TEST_F(PalletMove, TwoStationsPlanningAtOnceNeverShareAVNABin)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Each round starts from the same free bins. The HUs let go of their routes before those
        // are deleted, and the range leaves out 96849, whose route keeps VA1 taken.
        testdb::exec("update huheader set routeid = null where huid between 96841 and 96845;"
                     "delete from huroute where huid between 96841 and 96845");
        TPgQuery gate(&dm->dbMain(), nullptr);
        const std::vector<QString> outcomes =
            workstations::RunAtOnce(gate, 2, 96701, [](int station, TCore &core, TPgQuery &q) {
                TCPalletMove(core, q).MoveToVNA({station == 0 ? QStringLiteral("PMX") : QStringLiteral("PMY")}, 96842);
            });
        EXPECT_EQ(workstations::Commits(outcomes), 2);
        // Two bins for three HUs: PMX1 and PMX2 share one, PMY1 has the other. Had both pallets
        // got the same bin, this would read 1/3.
        EXPECT_EQ(testdb::scalar("select count(distinct binid) || '/' || count(distinct huid) from huroute "
                                 "where routetypeid = 110 and huid between 96841 and 96845"),
                  "2/3");
    }
}

} // namespace
