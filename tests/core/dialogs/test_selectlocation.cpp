/*
 * Runs the location picker against rows inserted into the test database for each test and removed
 * afterwards. Prepare sets the mode and parent and fills the list, Search fills it again from the
 * fields and radio buttons, and OkClick copies the picked rows into Chosen. The table may hold
 * other locations too, so whole lists are compared with what the database itself reports, and
 * fixed names are expected only where a filter narrows the list to the test's own rows.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/dialogs/ufrmSelectLocation.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <string>

namespace {

// Parent SLP (98101) with children SLC1 and SLC2, a supplier SLS (type 1) with the
// unpack bin SLBIN, and a lone location SLX.
class SelectLocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // In PostgreSQL the replica role switches off ordinary triggers, foreign key checks among
        // them, so the rows need no matching area or other master data. The role is set back at
        // the end for the statements that follow.
        testdb::exec(
            "set session_replication_role = replica;"
            "insert into bins (binid, binno, bindesc, areaid, statusid) values (98151, 'SLBIN', 'Unpack', 1, 1);"
            "insert into locations (locationid, locationtypeid, locationno, locationname1, locationname2, postalcode, "
            "parentlocationid, unpackbinid, vas, hub) values "
            "(98101, 2, 'SLP', 'Parent', 'P2', '1000', null, null, 1, 'HUBP'), "
            "(98102, 2, 'SLC1', 'Child one', null, '1001', 98101, null, 0, null), "
            "(98103, 2, 'SLC2', 'Child two', null, '1001', 98101, null, 0, null), "
            "(98104, 1, 'SLS', 'Supplier', null, '2000', null, 98151, 0, null), "
            "(98105, 2, 'SLX', 'Lone', null, '3000', null, null, 0, null);"
            "set session_replication_role = origin");
    }
    void TearDown() override
    {
        // Locations go before the bin, because SLS refers to it.
        testdb::exec("delete from locations where locationid between 98101 and 98105; delete from bins where binid = 98151");
        dm.reset();
    }

    // Record numbers start at 1. Reading through the grid in that order gives the names as the
    // list has them.
    QStringList listed(TfrmSelectLocation &picker)
    {
        QStringList nos;
        TPgQuery *q = picker.dtLocations();
        for (int r = 1; r <= q->RecordCount(); ++r)
            picker.grdLocations()->VisitRecord(r, [&](TPgQuery &ds) { nos << ds.FieldByName("LOCATIONNO").AsString(); });
        return nos;
    }

    std::unique_ptr<TdmMain> dm;
};

} // namespace

TEST_F(SelectLocationTest, BlankFieldsListEveryLocationByNumberAndAnUnknownBinKeepsTheList)
{
    ScopedScriptedMessages messages;
    TfrmSelectLocation picker;
    // The first argument asks for multiple selection and the second is the parent's ID, with 0 for
    // none. Without a parent, a single selection cannot be limited to children.
    picker.Prepare(false, 0);
    EXPECT_FALSE(picker.rbChildrenOnly()->isEnabled());
    EXPECT_TRUE(picker.rbShowAll()->isChecked());
    const QStringList all = listed(picker);
    EXPECT_EQ(all.size(), std::stoi(testdb::scalar("select count(*) from locations")));
    // Sorted by the database, so both sides follow the same collation.
    QStringList sorted = QString::fromStdString(testdb::scalar("select string_agg(locationno, ',' order by locationno) "
                                                               "from locations"))
                             .split(u',');
    EXPECT_EQ(all, sorted);

    // The spaces around the postal code are ignored.
    picker.edtPostalCode()->setText(QStringLiteral(" 1001 "));
    picker.Search();
    EXPECT_EQ(listed(picker), QStringList({QStringLiteral("SLC1"), QStringLiteral("SLC2")}));
    // The label follows the current row: SLC1 belongs to 98101, which is SLP.
    EXPECT_EQ(picker.lblParentNo()->text(), QStringLiteral("SLP"));

    picker.edtUnpackBin()->setText(QStringLiteral("NO-SUCH-BIN"));
    // An unknown bin stops the search with a message and leaves the two children listed.
    picker.Search();
    EXPECT_EQ(messages->last(), QStringLiteral("Bin not found."));
    EXPECT_EQ(listed(picker), QStringList({QStringLiteral("SLC1"), QStringLiteral("SLC2")}));

    // SLS has postal code 2000, so the old filter is emptied before searching by its bin.
    picker.edtPostalCode()->clear();
    // The field also takes a bin number followed by its description, and the bin is still found.
    picker.edtUnpackBin()->setText(QStringLiteral("SLBIN - Unpack"));
    picker.Search();
    EXPECT_EQ(listed(picker), QStringList({QStringLiteral("SLS")}));
    EXPECT_EQ(picker.lblParentNo()->text(), QStringLiteral("..."));

    // A name with a quote is a value, not SQL.
    picker.edtUnpackBin()->clear();
    // Pasted into the statement as it stands, this text would make the condition true for every
    // row; as a value it matches none.
    picker.edtName1()->setText(QStringLiteral("x' or '1'='1"));
    picker.Search();
    EXPECT_TRUE(listed(picker).isEmpty());
    EXPECT_FALSE(picker.btnOK()->isEnabled());
}

TEST_F(SelectLocationTest, AGivenParentOpensOnItsChildrenAndOkCopiesTheRow)
{
    TfrmSelectLocation picker;
    picker.Prepare(false, 98101);
    EXPECT_TRUE(picker.rbChildrenOnly()->isEnabled());
    EXPECT_TRUE(picker.rbChildrenOnly()->isChecked());
    EXPECT_EQ(listed(picker), QStringList({QStringLiteral("SLC1"), QStringLiteral("SLC2")}));
    ASSERT_TRUE(picker.btnOK()->isEnabled());
    // With single selection OK takes the current row, so moving to 98103 decides that SLC2 is
    // chosen.
    ASSERT_TRUE(picker.dtLocations()->Locate(QStringLiteral("LOCATIONID"), 98103, 0));
    picker.OkClick();
    ASSERT_EQ(picker.Chosen().size(), 1);
    EXPECT_EQ(picker.Chosen()[0].LocationNo, QStringLiteral("SLC2"));
    EXPECT_EQ(picker.result(), QDialog::Accepted);

    TfrmSelectLocation parents;
    parents.Prepare(false, 0);
    parents.rbParentsOnly()->setChecked(true);
    // SLC1 has a parent and drops out, while SLP stays.
    parents.Search();
    EXPECT_FALSE(listed(parents).contains(QStringLiteral("SLC1")));
    EXPECT_TRUE(listed(parents).contains(QStringLiteral("SLP")));
}

TEST_F(SelectLocationTest, MultiSelectKeepsTheSelectionOrderAndSuppliersOnlyListsTypeOne)
{
    TfrmSelectLocation picker;
    picker.Prepare(true, 0);
    // With multiple selection the children filter is available even though no parent was given.
    EXPECT_TRUE(picker.rbChildrenOnly()->isEnabled());
    // Finds a row by ID and returns its position, which is what SelectRecord expects. Locate moves
    // the current row, so all three positions are looked up before any is selected.
    auto recNoOf = [&](int id) {
        EXPECT_TRUE(picker.dtLocations()->Locate(QStringLiteral("LOCATIONID"), id, 0));
        return picker.dtLocations()->RecNo();
    };
    const int x = recNoOf(98105), p = recNoOf(98101), s = recNoOf(98104);
    // Selected as SLX, SLP, SLS, which differs from the order by number (SLP, SLS, SLX), so Chosen
    // can only match by keeping the order of selection.
    picker.grdLocations()->SelectRecord(x);
    picker.grdLocations()->SelectRecord(p);
    picker.grdLocations()->SelectRecord(s);
    picker.OkClick();
    ASSERT_EQ(picker.Chosen().size(), 3);
    EXPECT_EQ(picker.Chosen()[0].LocationNo, QStringLiteral("SLX"));
    EXPECT_EQ(picker.Chosen()[1].LocationNo, QStringLiteral("SLP"));
    EXPECT_TRUE(picker.Chosen()[1].VAS);
    EXPECT_EQ(picker.Chosen()[1].HUB, QStringLiteral("HUBP"));
    EXPECT_EQ(picker.Chosen()[2].LocationNo, QStringLiteral("SLS"));

    TfrmSelectLocation suppliers;
    // Has to be set before Prepare, which fills the list.
    suppliers.SuppliersOnly = true;
    suppliers.Prepare(false, 0);
    EXPECT_EQ(std::to_string(suppliers.dtLocations()->RecordCount()),
              testdb::scalar("select count(*) from locations where locationtypeid = 1"));
    EXPECT_TRUE(listed(suppliers).contains(QStringLiteral("SLS")));
    EXPECT_FALSE(listed(suppliers).contains(QStringLiteral("SLP")));
}
