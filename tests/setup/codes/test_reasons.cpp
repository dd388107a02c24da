/*
 * Drives the reasons and order type screens against a real PostgreSQL test database and checks
 * what they store, show and refuse. The fixture opens the application's data module, seeds rows
 * under fixed ids and scripts the message boxes. A test then opens a screen, puts it on a row,
 * queues an answer where one will be asked for, and triggers the popup item or button. Results are
 * read back twice over: from the tables through testdb, and from the screen's own queries, so a
 * stale listing shows up as well as a wrong row.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/business/uCore.h"
#include "core/dialogs/ufrmInputForm.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/shell/uScreenRegistry.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "setup/codes/ufrmOrderTypes.h"
#include "setup/codes/ufrmReasons.h"
#include "setup/settings/ufrmScannerSetup.h"
#include "setup/settings/ufrmWorkstationSettings.h"
#include "setup/uSetupRegistration.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <memory>
#include <string>

namespace {

// The same number stands as a literal in the SQL below, both in the sysusers row and in expected
// texts such as "1/4901", so changing it here alone breaks the creator checks.
constexpr int kReasonsUser = 4901;

std::string ReasonsScalar(const std::string &sql)
{
    return testdb::scalar(sql);
}

// An empty result reads as 0, which lets a lookup of an id fail a "greater than" check when the
// row is missing. Text that is not a number makes std::stoi throw.
int ReasonsCount(const std::string &sql)
{
    const std::string v = testdb::scalar(sql);
    return v.empty() ? 0 : std::stoi(v);
}

// Reasons 4910 to 4913 kept by users, categories 4920 "Damage", 4921 "Counts" and
// 4922 "Returns"; the session user is 4901. The seeded system reasons stay.
class ReasonsScreenTest : public ::testing::Test
{
protected:
    // The connection is opened and the session user set before a screen exists. Cleaning comes
    // before the inserts because the ids are fixed and rows left by an aborted run would collide
    // with them.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = kReasonsUser;
        gCore->User().FActions = QStringList{"MNUREASONS", "MNUORDERTYPES", "MNUSCANNERSETUP",
                                             "MNUWORKSTATIONSETTINGS"};
        messages->setStrict(true);
        clean();
        // clean() leaves sysusers alone, so these two rows outlive a test, and "on conflict do
        // nothing" lets the next SetUp run over them.
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid, createuid) values (4901, "
                     "'RSUSR', 'Rita', 'Reasons', 1001, 0) on conflict do nothing");
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid, createuid) values (4902, "
                     "'RSOLD', 'Otto', 'Older', 1001, 0) on conflict do nothing");
        // Creator 4902 and the date in 2020 differ from the session user and from now, so a row
        // that was stamped by a save can be told from one that was left as it was.
        testdb::exec("insert into reasons (reasonid, reasondesc, visible, createuid, createdate) values "
                     "(4910, 'Damaged', 1, 4902, '2020-01-01'), (4911, 'Found', 1, 4902, '2020-01-01'), "
                     "(4912, 'Miscount', 1, 4902, '2020-01-01'), (4913, 'Expired', 1, 4902, '2020-01-01')");
        testdb::exec("insert into reasoncategories (categoryid, categorydesc) values (4920, 'Damage'), "
                     "(4921, 'Counts'), (4922, 'Returns')");
    }

    // The screens are destroyed ahead of the data module they were opened under. clean() can run
    // last because testdb works without dm.
    void TearDown() override
    {
        reasons.reset();
        types.reset();
        dm.reset();
        clean();
    }

    static void clean()
    {
        // Rows that refer to others go first: adjustments before reasons, orders before order
        // types, links before both reasons and categories. Reasons are limited to visible = 1,
        // which spares system ones such as 100, whose visible is 0. The links, categories and
        // order types are emptied completely, whatever their ids.
        for (const char *sql : {"delete from stockadjustments where tranid between 4900 and 4999",
                                "delete from orderheader where orderid between 4900 and 4999",
                                "delete from reason_categories",
                                "delete from reasons where visible = 1",
                                "delete from reasoncategories",
                                "delete from ordertypes"})
            testdb::exec(sql);
    }

    // The fixture keeps ownership and the returned pointer is for looking only. Tests insert their
    // extra rows before calling this, or call ShowReasons() afterwards, because the screen lists
    // what was there when it last read.
    TfrmReasons *openReasons()
    {
        reasons = std::make_unique<TfrmReasons>();
        reasons->resize(700, 600);
        reasons->show();
        return reasons.get();
    }

    TfrmOrderTypes *openTypes()
    {
        types = std::make_unique<TfrmOrderTypes>();
        types->show();
        return types.get();
    }

    // A failed ASSERT returns from this helper but not from the calling test, which then goes on
    // with whatever row is current. The printed id tells which lookup failed.
    void locateReason(int id)
    {
        ASSERT_TRUE(reasons->qryReasons()->Locate("REASONID", id)) << id;
    }

    // "id:category" of every link of the reasons, in id order.
    static std::string links(const std::string &ids)
    {
        // Reasons without a link add nothing to the text, so "4910:4922,4912:4922" for the ids
        // 4910, 4911 and 4912 means that 4911 has none. No links at all compare equal to an empty
        // string.
        return ReasonsScalar("select string_agg(reasonid || ':' || categoryid, ',' order by reasonid, categoryid) "
                             "from reason_categories where reasonid in (" + ids + ")");
    }

    // Works on a panel that is already open: the caller triggers miAdd or miEdit first, and that
    // choice decides whether the click inserts a reason or changes the current one.
    void saveReason(const QString &text)
    {
        child<QLineEdit>(reasons.get(), "edtReason")->setText(text);
        child<QPushButton>(reasons.get(), "btnSaveReason")->click();
    }

    // Like saveReason(), this needs the panel opened first. A refused save leaves the panel open,
    // so it can be called again straight away, while a successful one needs a new miAdd or miEdit.
    void saveType(const QString &code, const QString &desc)
    {
        child<QLineEdit>(types.get(), "edtCode")->setText(code);
        child<QLineEdit>(types.get(), "edtDescription")->setText(desc);
        child<QPushButton>(types.get(), "btnSave")->click();
    }

    // Members are destroyed in reverse order of declaration, so the scripted messages outlast the
    // data module, and the data module outlasts both screens, even without the resets in TearDown.
    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmReasons> reasons;
    std::unique_ptr<TfrmOrderTypes> types;
};

TEST_F(ReasonsScreenTest, SetupMenuOpensTheFourScreensThroughTheRegistry)
{
    // Both rows are inserted before the window opens its screens, so that the lists read on
    // opening already hold them.
    testdb::exec("insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (4930, 'RSM', 'Menu type')");
    testdb::exec("insert into workstation_setup (pcname, despnote_printer, pollingtimer) values ('RS-MENU-PC', "
                 "'Laser', 0)");
    TScreenRegistry registry;
    RegisterSetupScreens(registry);
    TfrmMDIMain window(registry);
    // Rights are asked of gCore, which got the four menu actions in SetUp. An item added to this
    // test needs its action in that list too.
    window.setRights({[](const QString &name) { return gCore->HasAction(name); }, [] { return true; }});
    TMainWindowHooks hooks;
    // Accepts at once without showing a dialog, so the click on mnuLogin below completes
    // unattended and the setup items can be clicked after it.
    hooks.login = [](QWidget *) {
        TLoginResult result;
        result.accepted = true;
        return result;
    };
    hooks.endSession = [] {};
    hooks.resetUser = [] {};
    hooks.checkConnection = [] {};
    hooks.enableVIXReports = [] { return false; };
    window.setHooks(hooks);
    window.show();
    window.clickItem("mnuLogin");
    window.clickItem("mnuReasons");
    window.clickItem("mnuOrderTypes");
    // Screens are listed in the order they were opened, so index 0 is the reasons screen and index
    // 1 the order types. The casts below rely on that.
    ASSERT_EQ(window.childScreens().size(), 2);
    auto *reasonScreen = qobject_cast<TfrmReasons *>(window.childScreens()[0]);
    auto *typeScreen = qobject_cast<TfrmOrderTypes *>(window.childScreens()[1]);
    ASSERT_NE(reasonScreen, nullptr);
    ASSERT_NE(typeScreen, nullptr);
    EXPECT_EQ(reasonScreen->windowTitle(), "Reasons");
    EXPECT_EQ(typeScreen->windowTitle(), "Order types");
    // The seeded system reasons and the ones kept here.
    EXPECT_TRUE(reasonScreen->qryReasons()->Locate("REASONDESC", QStringLiteral("Receipt")));
    EXPECT_TRUE(reasonScreen->qryReasons()->Locate("REASONID", 4912));
    EXPECT_TRUE(reasonScreen->qryCategories()->Locate("CATEGORYDESC", QStringLiteral("Returns")));
    EXPECT_TRUE(typeScreen->qryOrderTypes()->Locate("ORDERTYPENO", QStringLiteral("RSM")));

    // The two modal ones.
    bool scannerRows = false;
    // The answer has to be arranged before the click, since a modal dialog holds up clickItem()
    // until it is closed. The callback writes to a local by reference, so waitForAnswer() must
    // finish before that local is read.
    auto scanner = answerModalOf<TfrmScannerSetup>([&](TfrmScannerSetup *d) {
        scannerRows = d->qryEntities()->Locate("ENTITYDESC", QStringLiteral("PALLETNO"));
        d->reject();
    });
    window.clickItem("mnuScannerSetup");
    waitForAnswer(scanner);
    EXPECT_TRUE(scannerRows);
    bool workstationRow = false;
    auto workstation = answerModalOf<TfrmWorkstationSettings>([&](TfrmWorkstationSettings *d) {
        workstationRow = d->qryWorkstations()->Locate("PCNAME", QStringLiteral("RS-MENU-PC"));
        d->reject();
    });
    window.clickItem("mnuWorkstationSettings");
    waitForAnswer(workstation);
    EXPECT_TRUE(workstationRow);
    // clean() does not touch workstation_setup, so the test removes its own row.
    testdb::exec("delete from workstation_setup where pcname = 'RS-MENU-PC'");
}

TEST_F(ReasonsScreenTest, SystemReasonsAreGreyAndKeptButCanStillTakeACategory)
{
    openReasons();
    TDBGrid *grid = reasons->grdReasons();
    TPgQuery *q = reasons->qryReasons();
    // Taken from the application's palette instead of a fixed colour, so the comparison holds
    // under whatever style the tests run with.
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    // The current row is highlighted: look at the others from a reason kept by users.
    locateReason(4911);
    // -1 marks a row that was not met in the loop, and the two ASSERT_GE checks stop the test
    // before such a value is used as a model row.
    int systemRow = -1, userRow = -1;
    for (q->First(); !q->Eof(); q->Next()) {
        const int id = q->FieldByName("REASONID").AsInteger();
        // RecNo() counts from 1 and model rows from 0, so record 5 is row 4.
        if (id == 100)
            systemRow = q->RecNo() - 1;
        if (id == 4910)
            userRow = q->RecNo() - 1;
    }
    ASSERT_GE(systemRow, 0);
    ASSERT_GE(userRow, 0);
    // The loop ran to Eof and left the cursor at the end of the list. Going back to 4911 makes
    // sure that neither of the two compared rows is the highlighted one.
    locateReason(4911);
    for (int column = 0; column < 3; ++column) {
        // A cell without a colour of its own yields an invalid QColor, which also differs from
        // grey, so the check on the user row passes whether or not a colour is set there.
        EXPECT_EQ(grid->model()->index(systemRow, column).data(Qt::ForegroundRole).value<QColor>(), grey) << column;
        EXPECT_NE(grid->model()->index(userRow, column).data(Qt::ForegroundRole).value<QColor>(), grey) << column;
    }

    reasons->ppReasonsPopup();
    EXPECT_TRUE(reasons->PopupItem("miEdit")->isEnabled());
    EXPECT_TRUE(reasons->PopupItem("miDelete")->isEnabled());
    // The items are read after this move without another call to ppReasonsPopup(), so their state
    // has to follow the current row by the time PopupItem() returns them.
    locateReason(100);
    EXPECT_FALSE(reasons->PopupItem("miEdit")->isEnabled());
    EXPECT_FALSE(reasons->PopupItem("miDelete")->isEnabled());
    EXPECT_TRUE(reasons->PopupItem("miAssignCategory")->isEnabled());
    // Reached another way, they still leave it alone.
    reasons->EditReasonClick();
    EXPECT_FALSE(reasons->pnlReason()->isVisibleTo(reasons.get()));
    reasons->DeleteReasonClick();
    // No message at all means that the delete stopped before its confirmation question, not after
    // it.
    EXPECT_EQ(messages->count(), 0);

    // Takes the category id directly and so skips the prompt that AssignCategoryClick() shows. No
    // row is selected here, so the assignment falls on the current row, 100.
    reasons->AssignCategory(4922);
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(links("100"), "100:4922");
    // Description, visible flag and creator are unchanged: assigning a category writes a link and
    // does not stamp the reason itself.
    EXPECT_EQ(ReasonsScalar("select reasondesc || '/' || visible || '/' || createuid from reasons where reasonid = 100"),
              "Receipt/0/0");
    // The list now shows the new category, and the cursor is still on the reason that was changed.
    EXPECT_EQ(q->FieldByName("REASONID").AsInteger(), 100);
    EXPECT_EQ(q->FieldByName("CATEGORYDESC").AsString(), QStringLiteral("Returns"));
}

TEST_F(ReasonsScreenTest, AssigningToSelectedReasonsLeavesEachWithExactlyTheNewCategory)
{
    // Covers the different starting points: 4910 has one link, 4911 has two, 4912 has none, and
    // 4913 is linked but stays unselected as the control.
    testdb::exec("insert into reason_categories (reasonid, categoryid) values (4910, 4920), (4911, 4921), "
                 "(4911, 4920), (4913, 4921)");
    openReasons();
    TDBGrid *grid = reasons->grdReasons();
    // SetCurrentRowSelected() works on the current row, so each reason is located before it is
    // marked.
    for (const int id : {4910, 4911, 4912}) {
        locateReason(id);
        grid->SetCurrentRowSelected(true);
    }
    // 4911 shows twice, once per link, and counts once.
    EXPECT_EQ(reasons->SelectedReasonIDs(), (QList<int>{4910, 4911, 4912}));

    // The categories are offered by description.
    QStringList offered;
    auto done = answerModalOf<TfrmInputForm>([&offered](TfrmInputForm *form) {
        for (int i = 0; i < form->cmbInput()->count(); ++i)
            offered << form->cmbInput()->itemText(i);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Reason Category"));
        // Index 2 is "Returns", category 4922, in the sorted list Counts, Damage, Returns.
        // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the
        // signal is sent by hand.
        form->cmbInput()->setCurrentIndex(2);
        emit form->cmbInput()->activated(2);
        child<QPushButton>(form, "btnOk")->click();
    });
    reasons->AssignCategoryClick();
    waitForAnswer(done);
    EXPECT_EQ(offered, (QStringList{"Counts", "Damage", "Returns"}));
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    // The old links of 4910 and 4911 are replaced, 4912 gains its first one, and the unselected
    // 4913 keeps 4921.
    EXPECT_EQ(links("4910, 4911, 4912, 4913"), "4910:4922,4911:4922,4912:4922,4913:4921");
    EXPECT_EQ(ReasonsScalar("select count(*) from reasons r join reason_categories c on c.reasonid = r.reasonid "
                            "where r.reasonid in (4910, 4911, 4912)"),
              "3");

    // Removing: No keeps them, Yes takes every selected reason's links.
    for (const int id : {4911, 4913}) {
        locateReason(id);
        grid->SetCurrentRowSelected(true);
    }
    // Answers are queued ahead of the click that asks the question.
    messages->answer(mrNo);
    reasons->RemoveCategoryClick();
    EXPECT_EQ(messages->last(), "Remove category from reason(s)?");
    EXPECT_EQ(links("4911, 4913"), "4911:4922,4913:4921");
    // The rows are marked again so that this step does not depend on whether answering No left the
    // selection in place.
    for (const int id : {4911, 4913}) {
        locateReason(id);
        grid->SetCurrentRowSelected(true);
    }
    messages->answer(mrYes);
    reasons->RemoveCategoryClick();
    // Both marked reasons lose their links, while 4910 and 4912, not marked this time, keep 4922.
    EXPECT_EQ(links("4910, 4911, 4912, 4913"), "4910:4922,4912:4922");
}

TEST_F(ReasonsScreenTest, AnEmptyDescriptionIsToldEachTimeAndAFollowingSaveSucceeds)
{
    openReasons();
    // One row per panel: popup item, edit, save button, what to count, and a valid text. The table
    // entry is pasted after "from", so it may carry its own where clause, as the one for reasons
    // does.
    struct {
        const char *add, *edit, *save, *table;
        const char *valid;
    } panels[] = {{"miAdd", "edtReason", "btnSaveReason", "reasons where visible = 1", "Water damage"},
                  {"miAddCategory", "edtCategory", "btnSaveCategory", "reasoncategories", "Write-offs"}};
    for (const auto &p : panels) {
        // Counts start from what SetUp left: four visible reasons and three categories. They must
        // still be 4 and 3 after the refusals, and 5 and 4 after the valid save.
        const int before = ReasonsCount(std::string("select count(*) from ") + p.table);
        reasons->PopupItem(p.add)->trigger();
        messages->clear();
        // The second round shows that a refusal leaves the panel open and usable, and that the
        // message is not limited to the first attempt. Three spaces count as empty.
        for (int i = 0; i < 2; ++i) {
            child<QLineEdit>(reasons.get(), p.edit)->setText("   ");
            child<QPushButton>(reasons.get(), p.save)->click();
        }
        ASSERT_EQ(messages->count(), 2) << p.add;
        for (const auto &shown : messages->shown()) {
            EXPECT_EQ(shown.text, "Please enter a description.");
            EXPECT_EQ(shown.type, TMsgDlgType::mtInformation);
        }
        // A refusal must not leave a transaction open on the application's connection, or the
        // valid save that follows would start inside it.
        EXPECT_FALSE(dm->dbMain().InTransaction()) << p.add;
        EXPECT_EQ(ReasonsCount(std::string("select count(*) from ") + p.table), before) << p.add;

        messages->clear();
        // The spaces around the text must be trimmed before storing, because the lookups below
        // search for the exact words.
        child<QLineEdit>(reasons.get(), p.edit)->setText(QString::fromLatin1(" ") + p.valid + " ");
        child<QPushButton>(reasons.get(), p.save)->click();
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        EXPECT_EQ(ReasonsCount(std::string("select count(*) from ") + p.table), before + 1) << p.add;
    }
    EXPECT_FALSE(reasons->pnlReason()->isVisibleTo(reasons.get()));
    EXPECT_TRUE(reasons->grdReasons()->isEnabled());
    EXPECT_EQ(ReasonsScalar("select visible || '/' || createuid from reasons where reasondesc = 'Water damage'"),
              "1/4901");
    // After a save the cursor stands on the new category, so its description can be read without a
    // Locate.
    EXPECT_EQ(reasons->qryCategories()->FieldByName("CATEGORYDESC").AsString(), QStringLiteral("Write-offs"));
    // New keys from their sequences, clear of the rows already there.
    EXPECT_GT(ReasonsCount("select reasonid from reasons where reasondesc = 'Water damage'"), 402);
    EXPECT_NE(ReasonsScalar("select categoryid from reasoncategories where categorydesc = 'Write-offs'"), "");
}

TEST_F(ReasonsScreenTest, EditingAReasonReplacesItsCreatorAndDate)
{
    openReasons();
    locateReason(4912);
    reasons->PopupItem("miEdit")->trigger();
    EXPECT_EQ(child<QLineEdit>(reasons.get(), "edtReason")->text(), "Miscount");
    // While the panel is open the grid is disabled, so the row being edited cannot change under
    // it.
    EXPECT_FALSE(reasons->grdReasons()->isEnabled());
    saveReason("Miscounted");
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    // The comparison turns into the text "true" when joined to a string. A margin of one minute
    // stands in for an exact time that the test cannot know.
    EXPECT_EQ(ReasonsScalar("select reasondesc || '/' || createuid || '/' || (createdate > now() - interval '1 minute') "
                            "from reasons where reasonid = 4912"),
              "Miscounted/4901/true");
    // Reason 4913 was not edited, so its seeded creator and date show that the update was limited
    // to one row.
    EXPECT_EQ(ReasonsScalar("select createuid || '/' || createdate from reasons where reasonid = 4913"),
              "4902/2020-01-01 00:00:00");
    EXPECT_EQ(reasons->qryReasons()->FieldByName("REASONDESC").AsString(), QStringLiteral("Miscounted"));

    // A renamed category shows beside its reasons.
    testdb::exec("insert into reason_categories (reasonid, categoryid) values (4912, 4921)");
    // The link was inserted behind the screen's back, so the list has to be read again before the
    // rename.
    reasons->ShowReasons();
    ASSERT_TRUE(reasons->qryCategories()->Locate("CATEGORYID", 4921));
    reasons->PopupItem("miEditCategory")->trigger();
    child<QLineEdit>(reasons.get(), "edtCategory")->setText("Recounts");
    child<QPushButton>(reasons.get(), "btnSaveCategory")->click();
    // ShowReasons() is not called after the category is saved, so the save itself must refresh the
    // reasons list, which carries the category text as well.
    locateReason(4912);
    EXPECT_EQ(reasons->qryReasons()->FieldByName("CATEGORYDESC").AsString(), QStringLiteral("Recounts"));
}

TEST_F(ReasonsScreenTest, AReasonInUseByAnAdjustmentStaysAndAnUnusedOneGoesWithItsLink)
{
    testdb::exec("insert into stockadjustments (tranid, trandate, tranuid, reasonid, unitqty) values "
                 "(4950, now(), 4901, 4910, 3)");
    testdb::exec("insert into reason_categories (reasonid, categoryid) values (4911, 4920)");
    openReasons();

    locateReason(4910);
    messages->answer(mrYes);
    reasons->PopupItem("miDelete")->trigger();
    // Two messages but one scripted answer: the question takes the Yes, and the error that follows
    // needs no choice.
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->shown()[0].text, "Are you sure that you want to delete this reason?");
    EXPECT_EQ(messages->shown()[1].text,
              "This reason cannot be deleted - it is in use by stock adjustment transactions.");
    EXPECT_EQ(messages->shown()[1].type, TMsgDlgType::mtError);
    EXPECT_FALSE(dm->dbMain().InTransaction());
    EXPECT_EQ(ReasonsCount("select count(*) from reasons where reasonid = 4910"), 1);

    locateReason(4911);
    messages->clear();
    messages->answer(mrNo);
    reasons->PopupItem("miDelete")->trigger();
    EXPECT_EQ(ReasonsCount("select count(*) from reasons where reasonid = 4911"), 1);
    messages->clear();
    messages->answer(mrYes);
    reasons->PopupItem("miDelete")->trigger();
    // One message means that the question was asked and no error came after it, although 4911
    // still had a link. The link goes together with the reason.
    EXPECT_EQ(messages->count(), 1) << messages->last().toStdString();
    EXPECT_EQ(ReasonsCount("select count(*) from reasons where reasonid = 4911"), 0);
    EXPECT_EQ(links("4911"), "");
    EXPECT_FALSE(reasons->qryReasons()->Locate("REASONID", 4911));
}

TEST_F(ReasonsScreenTest, ACategoryStillLinkedIsRefusedByTheDatabaseAndAFreeOneGoes)
{
    testdb::exec("insert into reason_categories (reasonid, categoryid) values (4912, 4921)");
    openReasons();
    ASSERT_TRUE(reasons->qryCategories()->Locate("CATEGORYID", 4921));
    messages->answer(mrYes);
    reasons->PopupItem("miDeleteCategory")->trigger();
    // Unlike a reason, a category does not take its links along: 4912 still points to 4921, so the
    // delete fails. Just the type of the second message is checked, not its wording.
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->shown()[0].text, "Are you sure that you want to delete this category?");
    EXPECT_EQ(messages->shown()[1].type, TMsgDlgType::mtError);
    EXPECT_FALSE(dm->dbMain().InTransaction());
    EXPECT_EQ(ReasonsCount("select count(*) from reasoncategories where categoryid = 4921"), 1);

    ASSERT_TRUE(reasons->qryCategories()->Locate("CATEGORYID", 4922));
    messages->clear();
    messages->answer(mrYes);
    reasons->PopupItem("miDeleteCategory")->trigger();
    EXPECT_EQ(messages->count(), 1) << messages->last().toStdString();
    EXPECT_EQ(ReasonsCount("select count(*) from reasoncategories where categoryid = 4922"), 0);
}

TEST_F(ReasonsScreenTest, OrderTypeChecksRollBackInsideTheSaveAndAUsedTypeStays)
{
    openTypes();
    types->ppOrderTypesPopup();
    // SetUp adds no order types and clean() emptied the table, so there is no row to edit or
    // delete.
    EXPECT_FALSE(types->PopupItem("miEdit")->isEnabled());
    EXPECT_FALSE(types->PopupItem("miDelete")->isEnabled());
    types->PopupItem("miAdd")->trigger();
    struct {
        const char *code, *desc, *message;
    } refused[] = {{"  ", "Standard", "Please enter a code"}, {"STD", "  ", "Please enter a description"}};
    // Each case has one blank field and must give exactly one message. The panel is still open
    // after the first refusal, so miAdd is triggered once for both.
    for (const auto &c : refused) {
        messages->clear();
        saveType(c.code, c.desc);
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), c.message);
        EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtError);
        EXPECT_FALSE(dm->dbMain().InTransaction());
    }
    EXPECT_EQ(ReasonsCount("select count(*) from ordertypes"), 0);
    EXPECT_TRUE(types->pnlEdit()->isVisibleTo(types.get()));

    messages->clear();
    saveType(" STD ", " Standard order ");
    types->PopupItem("miAdd")->trigger();
    saveType("BULK", "Bulk order");
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(ReasonsScalar("select string_agg(ordertypeno || '/' || ordertypedesc || '/' || tranuid, ',' order by "
                            "ordertypeno) from ordertypes"),
              "BULK/Bulk order/4901,STD/Standard order/4901");
    TPgQuery *q = types->qryOrderTypes();
    QStringList codes;
    // STD was saved first but BULK comes first here, so the list is ordered by code and not by
    // insertion.
    for (q->First(); !q->Eof(); q->Next())
        codes << q->FieldByName("ORDERTYPENO").AsString();
    EXPECT_EQ(codes, (QStringList{"BULK", "STD"}));

    // An edit stamps the saver; the code may change.
    testdb::exec("update ordertypes set tranuid = 4902, trandate = '2020-01-01'");
    types->ShowOrderTypes(); // read again: a row changed since it was listed is not saved over
    ASSERT_TRUE(q->Locate("ORDERTYPENO", QStringLiteral("BULK")));
    types->PopupItem("miEdit")->trigger();
    saveType("BLK", "Bulk order");
    EXPECT_EQ(ReasonsScalar("select ordertypeno || '/' || tranuid || '/' || (trandate > now() - interval '1 minute') "
                            "from ordertypes where ordertypedesc = 'Bulk order'"),
              "BLK/4901/true");

    // The key was handed out when the type was saved, so it is looked up instead of being assumed.
    const std::string stdID = ReasonsScalar("select ordertypeid from ordertypes where ordertypeno = 'STD'");
    // In the replica role PostgreSQL skips ordinary triggers, including those behind foreign keys,
    // so an order can be inserted without the rows it would otherwise need. The role is set back
    // in the same call, or later statements on that connection would go unchecked too.
    testdb::exec("set session_replication_role = replica; insert into orderheader (orderid, orderno, ordertypeid, "
                 "statusid) values (4960, 'RS-ORDER', " + stdID + ", 1400); set session_replication_role = origin");
    ASSERT_TRUE(q->Locate("ORDERTYPENO", QStringLiteral("STD")));
    messages->clear();
    messages->answer(mrYes);
    types->PopupItem("miDelete")->trigger();
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->shown()[0].text, "Are you sure that you want to delete order type \"Standard order\"?");
    EXPECT_EQ(messages->shown()[1].text, "This order type cannot be deleted - It is in use by order(s).");
    EXPECT_EQ(ReasonsCount("select count(*) from ordertypes where ordertypeno = 'STD'"), 1);

    // The type is found by its edited code. No order refers to it, so the question is the one
    // message shown.
    ASSERT_TRUE(q->Locate("ORDERTYPENO", QStringLiteral("BLK")));
    messages->clear();
    messages->answer(mrYes);
    types->PopupItem("miDelete")->trigger();
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(ReasonsCount("select count(*) from ordertypes where ordertypeno = 'BLK'"), 0);
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

} // namespace
