#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "setup/layout/uZones.h"
#include "setup/layout/ufrmEditZone.h"
#include "setup/layout/ufrmZones.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QLineEdit>
#include <QSpinBox>

#include <memory>
#include <string>

namespace {

// Zones "ZT one" (95001, with area ZTA2) and "ZT two" (95002); areas ZTA1 to ZTA3
// (95011 to 95013) of building ZT (95021). Everything named ZT... is this file's.
class ZonesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        testdb::exec("insert into buildings (buildingid, buildingno, buildingdesc) values (95021, 'ZT', 'Zone test');"
                     "insert into areas (areaid, areano, areadesc, buildingid) values (95011, 'ZTA1', 'One', 95021),"
                     " (95012, 'ZTA2', 'Two', 95021), (95013, 'ZTA3', 'Three', 95021);"
                     "insert into zones (zoneid, zonename, processtimeperhu, usercount) values (95001, 'ZT one', 30, 2),"
                     " (95002, 'ZT two', NULL, NULL);"
                     "insert into zone_areas (zoneid, areaid) values (95001, 95012)");
    }
    void TearDown() override
    {
        screen.reset();
        testdb::exec("delete from zone_areas where areaid between 95011 and 95013 or zoneid in (select zoneid from"
                     " zones where zonename like 'ZT%');"
                     "delete from zones where zonename like 'ZT%'; delete from areas where areano like 'ZTA%';"
                     "delete from buildings where buildingno = 'ZT'");
        dm.reset();
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmZones> screen;
};

} // namespace

TEST_F(ZonesTest, TheDialogSavesZerosAsNullAndRefusesDuplicateNames)
{
    ScopedScriptedMessages messages;
    {
        TfrmEditZone dlg;
        dlg.Prepare(-1, "  ", 0, 0);
        dlg.btnOKClick();
        EXPECT_EQ(messages->last(), "Please enter a zone name.");
        dlg.edtName()->setText(" ZT one ");
        dlg.btnOKClick();
        EXPECT_EQ(messages->last(), "Zone already exists.");
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        dlg.edtName()->setText(" ZT three ");
        dlg.btnOKClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Text("select coalesce(processtimeperhu::text, 'null') || '/' || coalesce(usercount::text, "
                         "'null') || '/' || (createdate is not null) from zones where zonename = 'ZT three'"),
              "null/null/true");

    // Editing: the numbers typed; renaming onto another zone is the database's refusal.
    TfrmEditZone dlg;
    dlg.Prepare(95002, "ZT two", 0, 0);
    dlg.edtProcessTime()->setText("45");
    dlg.seUserCount()->setValue(3);
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Text("select processtimeperhu || '/' || usercount from zones where zoneid = 95002"), "45/3");
    TfrmEditZone again;
    again.Prepare(95002, "ZT one", 3, 45);
    again.btnOKClick();
    EXPECT_NE(again.result(), QDialog::Accepted);
    EXPECT_TRUE(messages->last().contains("uq_zones_1")) << messages->last().toStdString();
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(ZonesTest, AreasAreAddedAllOrNoneAndGoWithTheirZone)
{
    ScopedScriptedMessages messages;
    screen = std::make_unique<TfrmZones>();
    screen->show();
    ASSERT_TRUE(screen->dtZones()->Locate("ZONEID", 95001));
    EXPECT_EQ(screen->dtAreas()->RecordCount(), 1);

    screen->AddAreas({95011, 95012, 95013});
    EXPECT_EQ(messages->last(), "Area already added for this zone.");
    EXPECT_EQ(Int("select count(*) from zone_areas where zoneid = 95001"), 1);
    screen->AddAreas({95011, 95013});
    EXPECT_EQ(Int("select count(*) from zone_areas where zoneid = 95001"), 3);
    EXPECT_EQ(screen->dtZones()->FieldByName("ZONEID").AsInteger(), 95001);
    EXPECT_EQ(screen->dtAreas()->RecordCount(), 3);

    // Remove the current area of the zone.
    ASSERT_TRUE(screen->dtAreas()->Locate("AREAID", 95013));
    messages->answer(mrYes);
    screen->mnuRemoveAreasClick();
    EXPECT_EQ(Int("select count(*) from zone_areas where zoneid = 95001 and areaid = 95013"), 0);
    EXPECT_EQ(screen->dtAreas()->RecordCount(), 2);

    // The zone goes with its links.
    messages->answer(mrYes);
    screen->mnuDeleteClick();
    EXPECT_EQ(Int("select count(*) from zones where zoneid = 95001"), 0);
    EXPECT_EQ(Int("select count(*) from zone_areas where zoneid = 95001"), 0);
    EXPECT_FALSE(dm->dbMain().InTransaction());

    // A zone with empty numbers shows empty cells.
    ASSERT_TRUE(screen->dtZones()->Locate("ZONEID", 95002));
    EXPECT_TRUE(screen->dtZones()->FieldByName("USERCOUNT").IsNull());
    EXPECT_TRUE(screen->dtAreas()->IsEmpty());
}
