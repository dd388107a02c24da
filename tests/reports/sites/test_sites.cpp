/*
 * Runs the site list and its management dialog against a real test database and checks the rows,
 * edit states, error texts and message boxes that result. The base fixture empties SITES, opens
 * the main connection and sets up site access before a test; the dialog fixture adds a screen on
 * top of it. The tests reach the list through GetSites(), which hands out one shared list, so
 * teardown has to release it before the data module goes. Rows are mostly planted and read back by
 * plain SQL beside the code under test, so a result does not rest on the list's own view of
 * itself.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "reports/sites/ufrmSites.h"
#include "reports/sites/uSites.h"
#include "scriptedmessages.h"
#include "sitefixture.h"
#include "testdb.h"
#include "workstations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

using sitefixture::ExecOnSite;
using sitefixture::SiteDatabase;

namespace site_list_tests {

// SITES starts empty in every test and is emptied afterwards.
class Sites : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears rows that a broken-off earlier run may have left; the tests count the whole table
        // and rely on row positions.
        testdb::exec("delete from sites");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        access = std::make_unique<SiteAccess>();
    }

    void TearDown() override
    {
        // The order matters: the shared list works on a database connection, so it is released
        // while the data module still exists. Releasing it also gives the next test a new list
        // instead of this one's sites.
        ReleaseSites();
        access.reset();
        dm.reset();
        testdb::exec("delete from sites");
    }

    // The values are pasted between quotes without escaping, so a name with an apostrophe would
    // break the statement. The three texts go into one arg() call, which fills %2 to %4 in a
    // single pass; a percent sign inside a name is then not taken for a placeholder. A null
    // QString is stored as an empty text.
    static void InsertSite(int id, const QString &name, const QString &server, const QString &db)
    {
        testdb::exec(QStringLiteral("insert into sites (siteid, sitename, server, databasepath) values (%1, '%2', '%3', '%4')")
                         .arg(id)
                         .arg(name, server, db)
                         .toStdString());
    }

    static std::string Scalar(const QString &sql) { return testdb::scalar(sql.toStdString()); }

    // Adds a site to the shared list, which keeps it; callers must not delete the pointer. Key and
    // edit state are left as AddNew set them, because the tests using this only connect and never
    // save.
    static TCSiteDataSet *SiteOf(const QString &db, const QString &name = QStringLiteral("Second"))
    {
        TCSiteDataSet *site = GetSites().AddNew();
        site->SiteName = name;
        site->Server = TestDbParam("host");
        site->DatabasePath = db;
        return site;
    }

    // Declared before the site access, so that even without TearDown the access object would be
    // destroyed first.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<SiteAccess> access;
};

TEST_F(Sites, LoadAndSaveFollowTheEditStates)
{
    TCSites &sites = GetSites();
    sites.LoadSites();
    EXPECT_EQ(sites.Count(), 0);
    // A key that is not in the list gives -1.
    EXPECT_EQ(sites.FindSiteIndex(1), -1);

    // Added and removed before the save: only a delete, which finds nothing.
    TCSiteDataSet *gone = sites.AddNew();
    gone->SiteID = 9701;
    // Edit states as these tests use them: 0 unchanged, 1 added, 2 changed, 3 removed.
    gone->EditState = 3;
    // Filled beforehand to show that a successful save clears the text instead of leaving an old
    // one.
    QString error = QStringLiteral("old");
    sites.SaveSites(error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(sites.Count(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from sites")), "0");

    InsertSite(9702, QStringLiteral("North"), QStringLiteral("north.example"), QStringLiteral("zn"));
    InsertSite(9703, QStringLiteral("South"), QStringLiteral("10.0.0.3"), QStringLiteral("zs"));
    sites.LoadSites();
    ASSERT_EQ(sites.Count(), 2);
    EXPECT_EQ(sites.FindSiteIndex(9703), 1);
    // Connection states are 2 after loading, 0 after a successful connect and 1 after a failed
    // one.
    EXPECT_EQ(sites.Items(0)->ConnectionState, 2);
    EXPECT_EQ(sites.Items(0)->EditState, 0);

    // Nothing changed: nothing written and no transaction left open.
    const std::string before = Scalar(QStringLiteral("select string_agg(xmin::text, ',' order by siteid) from sites"));
    // In PostgreSQL xmin is the id of the transaction that wrote a row version. An UPDATE changes
    // it even when the values stay the same, so equal strings before and after prove that no row
    // was written.
    sites.SaveSites(error);
    EXPECT_EQ(Scalar(QStringLiteral("select string_agg(xmin::text, ',' order by siteid) from sites")), before);
    EXPECT_FALSE(dm->dbMain().InTransaction());

    // A changed site keeps its key; a removed one goes from the table and the list.
    sites.Items(0)->SetServer(QStringLiteral("north2.example"));
    sites.Items(0)->EditState = 2;
    sites.Items(1)->EditState = 3;
    sites.SaveSites(error);
    EXPECT_EQ(Scalar(QStringLiteral("select siteid || ' ' || server from sites")), "9702 north2.example");
    ASSERT_EQ(sites.Count(), 1);
    // Back at 0 after the save, so the next one would not write this site again.
    EXPECT_EQ(sites.Items(0)->EditState, 0);
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(Sites, AFailedSaveWritesNothingAndKeepsTheList)
{
    TCSites &sites = GetSites();
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
        TCSiteDataSet *site = sites.AddNew();
        site->SiteID = 9711; // the same key twice
        site->SiteName = name;
        site->Server = QStringLiteral("h");
        site->DatabasePath = QStringLiteral("d");
        site->EditState = 1;
    }
    QString error;
    // A failed save reports twice: the exception reaches the caller and the error text is filled
    // as well.
    EXPECT_THROW(sites.SaveSites(error), std::exception);
    EXPECT_TRUE(error.startsWith(QLatin1String("TCSites.SaveSites: "))) << error.toStdString();
    // Site A could have been inserted on its own; zero rows shows that its insert was rolled back
    // together with B's.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from sites")), "0");
    ASSERT_EQ(sites.Count(), 2);
    // The site still counts as added, so a later save would try the insert again.
    EXPECT_EQ(sites.Items(0)->EditState, 1);
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(Sites, TwoStationsChangingOneSiteOneWins)
{
    InsertSite(9721, QStringLiteral("Shared"), QStringLiteral("h"), QStringLiteral("d"));
    TPgQuery gate(&dm->dbMain(), nullptr);
    const std::vector<QString> outcomes =
        workstations::RunAtOnce(gate, 2, 97210, [](int station, TCore &, TPgQuery &q) {
            // Each station builds its own list on its own connection. The shared list from
            // GetSites() would put both on one connection and there would be no conflict.
            TCSites sites(*q.Connection());
            sites.LoadSites();
            sites.Items(0)->SiteName = QStringLiteral("Station %1").arg(station);
            sites.Items(0)->EditState = 2;
            QString error;
            sites.SaveSites(error); // joins the station's transaction
        });
    EXPECT_EQ(workstations::Commits(outcomes), 1);
    // An outcome is empty for a station that committed and holds the error text otherwise, so this
    // picks the losing station's text.
    const QString refused = outcomes[0].isEmpty() ? outcomes[1] : outcomes[0];
    EXPECT_TRUE(refused.contains(QLatin1String("TCSites.SaveSites: "))) << refused.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from sites")), "1");
}

TEST_F(Sites, ConnectToASiteByHostAndName)
{
    // Written to the second site's database. Buildings 9731 and 9732 share number and description,
    // two orders have no priority, and department 973 reads as a number. The deletes come first so
    // that leftovers of a stopped run do not clash with the inserts.
    ExecOnSite(2, "delete from buildings where buildingid between 9731 and 9733;"
                  "insert into buildings (buildingid, buildingno, buildingdesc) values "
                  "(9731, 'S2A', 'Second site'), (9732, 'S2A', 'Second site'), (9733, 'S2B', 'Other');"
                  "delete from orderheader where orderid between 9731 and 9733;"
                  "insert into orderheader (orderid, orderno, priority) values "
                  "(9731, 'S2O1', null), (9732, 'S2O2', null), (9733, 'S2O3', 7);"
                  "delete from departments where departmentno in ('973', 'X97');"
                  "insert into departments (departmentno, departmentdesc) values ('973', 'Numbered');");
    TCSites &sites = GetSites();
    QString error = QStringLiteral("old");
    // No site is not an error: the call returns false and clears the text.
    EXPECT_FALSE(sites.ConnectToSite(nullptr, error));
    EXPECT_TRUE(error.isEmpty());

    TCSiteDataSet *second = SiteOf(SiteDatabase(2));
    ASSERT_TRUE(sites.ConnectToSite(second, error)) << error.toStdString();
    EXPECT_EQ(second->ConnectionState, 0);
    EXPECT_EQ(sites.CurrentSiteName(), QStringLiteral("Second"));
    EXPECT_EQ(sites.CurrentDatabasePath(), SiteDatabase(2));

    TSiteLookupList buildings;
    sites.LoadBuildingsForSite(second, buildings, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QStringList texts;
    // The site database may hold other buildings, so only those with the test's prefix are
    // compared.
    for (const TSiteLookupEntry &e : buildings)
        if (e.Text.startsWith(QLatin1String("S2")))
            texts << e.Text + QLatin1Char('=') + QString::number(e.Number);
    // Two buildings with the same text become one entry, which carries the key 9731 and not 9732.
    EXPECT_EQ(texts, QStringList({QStringLiteral("S2A - Second site=9731"), QStringLiteral("S2B - Other=9733")}));

    // PRIORITY is a number here: a NULL reads as the empty entry.
    TSiteLookupList priorities;
    sites.LoadPrioritiesForSite(second, priorities, error);
    EXPECT_TRUE(error.isEmpty());
    int empty = 0;
    for (const TSiteLookupEntry &e : priorities)
        empty += e.Text.isEmpty() ? 1 : 0;
    // Two orders have a NULL priority, yet the list holds a single empty entry.
    EXPECT_EQ(empty, 1);

    TSiteLookupList departments;
    sites.LoadDepartmentsForSite(second, departments, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ExecOnSite(2, "insert into departments (departmentno, departmentdesc) values ('X97', 'Lettered');");
    // Emptied so that the entries found below can only come from the second, failing call.
    departments.clear();
    sites.LoadDepartmentsForSite(second, departments, error);
    EXPECT_TRUE(error.startsWith(QLatin1String("TCSites.LoadDepartmentsForSite: "))) << error.toStdString();
    EXPECT_FALSE(departments.isEmpty()); // what came before the bad number stays

    // A failed connect keeps the last site's texts and marks the site.
    TCSiteDataSet *missing = SiteOf(QStringLiteral("zarn5_no_such_site"), QStringLiteral("Missing"));
    EXPECT_FALSE(sites.ConnectToSite(missing, error));
    EXPECT_TRUE(error.startsWith(QLatin1String("TCSites.ConnectToSite: "))) << error.toStdString();
    EXPECT_EQ(missing->ConnectionState, 1);
    EXPECT_EQ(sites.CurrentSiteName(), QStringLiteral("Second"));
    TSiteLookupList none;
    // Loading a lookup list connects to the site first, so an unreachable site gives the connect
    // error and leaves the list empty.
    sites.LoadAreasForSite(missing, none, error);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(error.startsWith(QLatin1String("TCSites.ConnectToSite: ")));
    // The failure before does not block a new connect to the site that worked.
    EXPECT_TRUE(sites.ConnectToSite(second, error));
    EXPECT_EQ(second->ConnectionState, 0);
    // Not reached when the ASSERT above stops the test; the deletes at the start of the test cover
    // that case.
    ExecOnSite(2, "delete from buildings where buildingid between 9731 and 9733;"
                  "delete from orderheader where orderid between 9731 and 9733;"
                  "delete from departments where departmentno in ('973', 'X97');");
}

TEST_F(Sites, ConnectRefusesWithoutItsSettingsOrWithABadHost)
{
    TCSites &sites = GetSites();
    TCSiteDataSet *second = SiteOf(SiteDatabase(2));
    QString error;
    struct Case {
        const char *what;
        std::function<void()> prepare;
        const char *expected;
    };
    // The lambdas capture by reference, so they act on the access object that the loop has just
    // built, not on the one from SetUp. Each case spoils one thing and names a piece of the
    // expected error.
    const Case cases[] = {
        {"no password", [&] { access->WritePassword(false); }, "SiteDatabasePassword"},
        {"no user", [&] { testdb::exec("delete from systemkeys where key_name = 'SiteDatabaseUser'"); },
         "SiteDatabaseUser"},
        {"two hosts", [&] { second->Server = QStringLiteral("127.0.0.1,10.0.0.9"); }, "is not a host name"},
        {"options in the host", [&] { second->Server = QStringLiteral("h options=-c"); }, "is not a host name"},
    };
    for (const Case &c : cases) {
        // The explicit reset destroys the old object before the new one is built. With the
        // assignment alone, the new constructor would run first and the old destructor after it. A
        // new object per case is needed because the cases before may have removed the password or
        // the user.
        access.reset();
        access = std::make_unique<SiteAccess>();
        // Has to stand before prepare(), which overwrites the server in the two host cases.
        second->Server = TestDbParam("host");
        c.prepare();
        EXPECT_FALSE(sites.ConnectToSite(second, error)) << c.what;
        EXPECT_TRUE(error.startsWith(QLatin1String("TCSites.ConnectToSite: "))) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.expected))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(second->ConnectionState, 1) << c.what;
    }
    EXPECT_TRUE(IsHostNameOrAddress(QStringLiteral("site-3.example.com")));
    EXPECT_TRUE(IsHostNameOrAddress(QStringLiteral("192.168.100.200")));
    EXPECT_TRUE(IsHostNameOrAddress(QStringLiteral("::1")));
    // PostgreSQL clients take a host that begins with a slash as a socket directory, so a path
    // does not count as a host name.
    EXPECT_FALSE(IsHostNameOrAddress(QStringLiteral("/tmp")));
    EXPECT_FALSE(IsHostNameOrAddress(QString()));
}

// ---- the screen

class SiteScreen : public Sites
{
protected:
    // A second call builds a new dialog, which reads the sites again, and then destroys the one
    // before.
    void Show()
    {
        screen = std::make_unique<TfrmSiteManagement>();
        screen->show();
    }
    QTreeWidgetItem *Row(int i) const { return screen->lstSites()->topLevelItem(i); }
    // setCurrentItem() does not emit a click, so the click handler is called directly to fill the
    // edit fields and set the buttons.
    void Select(int i)
    {
        screen->lstSites()->setCurrentItem(Row(i));
        screen->lstSitesClick();
    }
    void Fill(const QString &name, const QString &server, const QString &db)
    {
        screen->edtDescription()->setText(name);
        screen->edtServerIP()->setText(server);
        screen->edtMainDBServerPath()->setText(db);
    }
    // A PostgreSQL sequence that was never used already shows its start value in last_value.
    // Looking at is_called turns that into 0, so with a start value of 1 the first key drawn is
    // still LastKey() + 1.
    static int LastKey() { return std::stoi(testdb::scalar("select case when is_called then last_value else 0 end from gen_sites_id")); }

    void TearDown() override
    {
        // The dialog goes first, while the site list and data module it was built on still exist.
        screen.reset();
        Sites::TearDown();
    }

    std::unique_ptr<TfrmSiteManagement> screen;
};

TEST_F(SiteScreen, RemoveAndOkRefusals)
{
    ScopedScriptedMessages messages;
    InsertSite(9741, QStringLiteral("Only"), QStringLiteral("h1"), QStringLiteral("d1"));
    Show();
    ASSERT_EQ(screen->lstSites()->topLevelItemCount(), 1);
    EXPECT_FALSE(screen->btnOK()->isEnabled());
    Select(0);
    EXPECT_TRUE(screen->btnRemoveSite()->isEnabled());
    EXPECT_EQ(screen->edtServerIP()->text(), QStringLiteral("h1"));
    screen->btnRemoveSiteClick();
    EXPECT_EQ(messages->last(), QStringLiteral("You can not delete the only site"));
    EXPECT_EQ(screen->lstSites()->topLevelItemCount(), 1);

    // These rows are inserted behind the open dialog, so Show() is needed again to bring them in.
    // The null name for the server becomes an empty text.
    InsertSite(9742, QStringLiteral("No server"), QString(), QStringLiteral("d2"));
    InsertSite(9743, QStringLiteral("Third"), QStringLiteral("h3"), QStringLiteral("d3"));
    Show();
    screen->btnOKClick();
    // The number in the message is the position in the list counted from 1, not the key 9742.
    EXPECT_EQ(messages->last(), QStringLiteral("Site 2 does not have a server IP or host name"));
    EXPECT_TRUE(screen->isVisible());

    // Removing the second (Yes) and OK saves the other two.
    Select(1);
    // The answer is queued before the click, because the question is asked inside the handler.
    messages->answer(mrYes);
    screen->btnRemoveSiteClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to remove site \"No server\"?"));
    EXPECT_TRUE(screen->btnOK()->isEnabled());
    screen->btnOKClick();
    EXPECT_EQ(screen->ModalResult(), mrOk);
    // With site 2 removed, the check that refused OK before now passes.
    EXPECT_EQ(Scalar(QStringLiteral("select string_agg(siteid::text, ',' order by siteid) from sites")), "9741,9743");
}

TEST_F(SiteScreen, NewSitesDrawTheirKeyOnlyWhenAdded)
{
    ScopedScriptedMessages messages;
    InsertSite(9751, QStringLiteral("Existing"), QStringLiteral("h"), QStringLiteral("d"));
    Show();
    const int before = LastKey();
    screen->btnAddSiteClick();
    EXPECT_EQ(screen->edtDescription()->text(), QStringLiteral("New"));
    EXPECT_EQ(screen->edtServerIP()->text(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(screen->btnOkAdd()->isEnabled());
    screen->btnCancelAddClick();
    // A sequence value is not given back by a rollback, so an unchanged value proves that opening
    // and cancelling the add panel drew no key.
    EXPECT_EQ(LastKey(), before);
    EXPECT_EQ(screen->lstSites()->topLevelItemCount(), 1);

    // Added with a long description, then edited before OK: saved once, edited, first key.
    screen->btnAddSiteClick();
    Fill(QString(40, QLatin1Char('D')), QStringLiteral("new.example"), QStringLiteral("dbnew"));
    EXPECT_TRUE(screen->btnOkAdd()->isEnabled());
    screen->btnOkAdd()->click();
    const int key = LastKey();
    EXPECT_EQ(key, before + 1);
    ASSERT_EQ(screen->lstSites()->topLevelItemCount(), 2);
    Select(1);
    screen->edtServerIP()->setText(QStringLiteral("edited.example"));
    EXPECT_TRUE(screen->btnUpdate()->isEnabled());
    screen->btnUpdate()->click();
    EXPECT_EQ(Row(1)->text(1), QStringLiteral("edited.example"));
    EXPECT_EQ(LastKey(), key);
    // The new site was edited before its first save and must still be inserted. Were it handled as
    // a changed site, the update would find no row and the query below would come back without it.
    screen->btnOKClick();
    EXPECT_EQ(screen->ModalResult(), mrOk) << messages->last().toStdString();
    // The 40 letters typed as description are stored as 30, with no error shown.
    EXPECT_EQ(Scalar(QStringLiteral("select siteid || '|' || sitename || '|' || server from sites where siteid <> 9751")),
              std::to_string(key) + "|" + std::string(30, 'D') + "|edited.example");
}

TEST_F(SiteScreen, AFailedSaveKeepsTheDialogAndItsList)
{
    ScopedScriptedMessages messages;
    InsertSite(9761, QStringLiteral("Existing"), QStringLiteral("h"), QStringLiteral("d"));
    Show();
    screen->btnAddSiteClick();
    Fill(QStringLiteral("Clash"), QStringLiteral("h2"), QStringLiteral("d2"));
    screen->btnOkAdd()->click();
    // Another workstation stored a site under the key this one drew.
    InsertSite(LastKey(), QStringLiteral("Elsewhere"), QStringLiteral("h9"), QStringLiteral("d9"));
    // LastKey() gave the key that the dialog drew when the site was added, so the insert made by
    // this save meets a row that already has it.
    screen->btnOKClick();
    EXPECT_TRUE(messages->last().startsWith(QLatin1String("TCSites.SaveSites: "))) << messages->last().toStdString();
    EXPECT_NE(screen->ModalResult(), mrOk);
    EXPECT_TRUE(screen->isVisible());
    // Both rows remain, so the user can correct the list and press OK again without typing the new
    // site anew.
    EXPECT_EQ(screen->lstSites()->topLevelItemCount(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from sites where sitename = 'Clash'")), "0");
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(SiteScreen, TestConnectionsMarksEachRow)
{
    ScopedScriptedMessages messages;
    InsertSite(9771, QStringLiteral("Reachable"), TestDbParam("host"), SiteDatabase(2));
    InsertSite(9772, QStringLiteral("Unreachable"), TestDbParam("host"), QStringLiteral("zarn5_no_such_site"));
    Show();
    screen->btnTestConnectionsClick();
    EXPECT_EQ(Row(0)->text(TfrmSiteManagement::ResultColumn), QStringLiteral("Successful"));
    // The picture numbers differ from the connection states: 1 stands for success here and 2 for
    // failure.
    EXPECT_EQ(Row(0)->data(0, TfrmSiteManagement::StatePictureRole).toInt(), 1);
    EXPECT_TRUE(Row(1)->text(TfrmSiteManagement::ResultColumn).startsWith(QLatin1String("TCSites.ConnectToSite: ")));
    EXPECT_EQ(Row(1)->data(0, TfrmSiteManagement::StatePictureRole).toInt(), 2);
    EXPECT_TRUE(screen->btnTestConnections()->isEnabled());
    EXPECT_FALSE(screen->lblTestProg()->isVisible());
    // A failed connect is reported in its row only; no message box interrupts the run through the
    // list.
    EXPECT_EQ(messages->count(), 0);
    // The failed row's result becomes the list's hint.
    Select(1);
    EXPECT_EQ(screen->lstSites()->toolTip(), Row(1)->text(TfrmSiteManagement::ResultColumn));
}

} // namespace site_list_tests
