/*
 * Drives the workstation settings screen and the two add-rule dialogs through their widgets
 * against a test database, then compares the stored rows and the messages shown. Both fixtures
 * create a TdmMain and open its connection before a test builds a screen or dialog.
 * ScopedScriptedMessages records the message boxes, and a test queues the answer to a question
 * before the click that raises it. Stored rows are read back as one compact string, so a missing,
 * extra or altered row shows up as a different text.
 */
#include <gtest/gtest.h>

#include "gridfit.h"
#include "core/business/uCore.h"
#include "core/business/uMasterData.h"
#include "core/shell/udmMain.h"
#include "core/util/uComputerName.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "platform/report/printernames.h"
#include "scriptedmessages.h"
#include "setup/settings/ufrmAddHURule.h"
#include "setup/settings/ufrmAddPalletRule.h"
#include "setup/settings/ufrmWorkstationSettings.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSysInfo>

#include <memory>
#include <string>

namespace {

// Session user of both fixtures. The sysusers insert and the expected "/4940" endings further down
// write the same number out, so a change here has to be made there too.
constexpr int kWorkstationUser = 4940;

// Folds the table into one text in pcname order, such as "WS-A/Office laser/30,WS-B/~/0". The
// tilde stands for a null printer: without the coalesce the null would make the row's whole text
// null and string_agg would skip the row. An empty string would show as nothing between the
// slashes, so the tilde also proves that null was stored.
std::string WsRows()
{
    return testdb::scalar("select string_agg(pcname || '/' || coalesce(despnote_printer, '~') || '/' || pollingtimer, "
                          "',' order by pcname) from workstation_setup");
}

// An empty WORKSTATION_SETUP, two printers on this computer and the session user 4940.
class WorkstationSettingsScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = kWorkstationUser;
        messages->setStrict(true);
        testdb::exec("delete from workstation_setup");
        // A fixed list replaces the printers of the machine the test runs on. The first test
        // compares it in this order.
        SetInstalledPrinterNamesSource([] { return QStringList{"Office laser", "Despatch printer"}; });
    }

    // The screen is destroyed before dm, on whose open connection it was built. The printer source
    // and the computer name are set through free functions and outlive the fixture, so they are
    // put back here or the next test would inherit them.
    void TearDown() override
    {
        screen.reset();
        SetInstalledPrinterNamesSource({});
        SetLocalComputerNameOverride(QString());
        testdb::exec("delete from workstation_setup");
        dm.reset();
    }

    // The screen reads the table as it opens, so tests that need rows insert them before calling
    // this. The fixture keeps ownership; the pointer is good until the next open() or TearDown.
    TfrmWorkstationSettings *open()
    {
        screen = std::make_unique<TfrmWorkstationSettings>();
        screen->show();
        return screen.get();
    }

    // Needs open() first. There is no argument for the enabled box because the interval moves it:
    // a value above 0 checks it and 0 unchecks it.
    void fill(const QString &pcName, const QString &printer, int interval)
    {
        screen->edtPCName()->setText(pcName);
        screen->cmbPrinterName()->setEditText(printer);
        screen->sePollInterval()->setValue(interval);
    }

    // Clicks the real button, so the test also covers its connection to the save code.
    void save() { child<QPushButton>(screen.get(), "btnSave")->click(); }

    // ASSERT_TRUE in a helper leaves only the helper. When the row is missing the test is marked
    // as failed but goes on with whatever row is current.
    void locate(const char *pcName)
    {
        ASSERT_TRUE(screen->qryWorkstations()->Locate("PCNAME", QString::fromLatin1(pcName))) << pcName;
    }

    // Declared first and so destroyed last, which keeps it in place while the other two members
    // go.
    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmWorkstationSettings> screen;
};

TEST_F(WorkstationSettingsScreenTest, OnShowThePrintersOfThisComputerAreOfferedAndThePanelIsHidden)
{
    open();
    QStringList printers;
    for (int i = 0; i < screen->cmbPrinterName()->count(); ++i)
        printers << screen->cmbPrinterName()->itemText(i);
    EXPECT_EQ(printers, (QStringList{"Office laser", "Despatch printer"}));
    // isVisibleTo asks whether the panel would show along with the screen, so the answer depends
    // on the panel's own hidden state and not on the window really being on display.
    EXPECT_FALSE(screen->pnlEdit()->isVisibleTo(screen.get()));
    // The enabled states are worked out when the menu pops up, so the handler is called by hand.
    // The table is empty, which leaves edit and delete without a row to work on.
    screen->ppWorkstationsPopup();
    EXPECT_FALSE(screen->PopupItem("miEdit")->isEnabled());
    EXPECT_FALSE(screen->PopupItem("miDelete")->isEnabled());
    EXPECT_TRUE(screen->PopupItem("miAdd")->isEnabled());
    EXPECT_TRUE(screen->PopupItem("miAddCurrent")->isEnabled());
}

TEST_F(WorkstationSettingsScreenTest, PollingNeedsAPrinterAndANameIsRequired)
{
    open();
    // The cases share one screen and run in order. A printer of blanks counts as none, which is
    // refused at interval 30, while no printer at interval 0 is saved and stored as null. " Office
    // laser " is stored without its outer blanks, and a name of blanks is refused like an empty
    // one.
    struct {
        const char *pc, *printer;
        int interval;
        const char *refusal; // nullptr: saved
    } cases[] = {
        {"WS-OFF", "", 0, nullptr},
        {"WS-NOPRINTER", "  ", 30, "Please specify a printer name."},
        {"WS-POLL", " Office laser ", 30, nullptr},
        {"  ", "", 0, "Please enter a pc name."},
    };
    for (const auto &c : cases) {
        screen->PopupItem("miAdd")->trigger();
        EXPECT_EQ(screen->Mode(), "ADD");
        fill(QString::fromLatin1(c.pc), QString::fromLatin1(c.printer), c.interval);
        messages->clear();
        save();
        // Checked for both outcomes: neither a refusal nor a save may leave a transaction open.
        EXPECT_FALSE(dm->dbMain().InTransaction()) << c.pc;
        if (c.refusal) {
            ASSERT_EQ(messages->count(), 1) << c.pc;
            EXPECT_EQ(messages->last(), c.refusal);
            EXPECT_TRUE(screen->pnlEdit()->isVisibleTo(screen.get())) << c.pc;
            // A refusal leaves the panel open with its input, so it is closed here before the next
            // case.
            screen->CancelClick();
        } else {
            EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
            EXPECT_FALSE(screen->pnlEdit()->isVisibleTo(screen.get())) << c.pc;
        }
    }
    EXPECT_EQ(WsRows(), "WS-OFF/~/0,WS-POLL/Office laser/30");
    // The cursor stands on the row saved last, although WS-OFF comes first by name. The refused
    // case after it was cancelled and must not move the cursor.
    EXPECT_EQ(screen->qryWorkstations()->FieldByName("PCNAME").AsString(), QStringLiteral("WS-POLL"));
    screen->ppWorkstationsPopup();
    EXPECT_TRUE(screen->PopupItem("miEdit")->isEnabled());
}

TEST_F(WorkstationSettingsScreenTest, TheEnabledBoxAndTheIntervalFollowEachOther)
{
    open();
    screen->PopupItem("miAdd")->trigger();
    QCheckBox *box = screen->chkEnabled();
    QSpinBox *interval = screen->sePollInterval();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(interval->value(), 0);
    EXPECT_EQ(interval->singleStep(), 5);
    EXPECT_EQ(interval->maximum(), 100000);
    // Checking the box proposes 30 in place of 0, and unchecking it puts 0 back.
    box->click();
    EXPECT_EQ(interval->value(), 30);
    box->click();
    EXPECT_EQ(interval->value(), 0);
    // Here the interval checks the box, and the box's own proposal of 30 must not come back over
    // the 60.
    interval->setValue(60);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(interval->value(), 60);
    interval->setValue(0);
    EXPECT_FALSE(box->isChecked());

    // Add starts afresh.
    interval->setValue(45);
    screen->cmbPrinterName()->setEditText("Office laser");
    // Triggered while the panel is still open with 45 and a printer unsaved, so the reset has to
    // come from Add itself and not from closing the panel.
    screen->PopupItem("miAdd")->trigger();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(interval->value(), 0);
    EXPECT_EQ(screen->cmbPrinterName()->currentText(), "");
}

TEST_F(WorkstationSettingsScreenTest, ASecondRowOfAComputerNameIsToldInTheScreensWords)
{
    testdb::exec("insert into workstation_setup (pcname, despnote_printer, pollingtimer) values ('WS-DUP', 'Laser', 0)");
    open();
    screen->PopupItem("miAdd")->trigger();
    fill("WS-DUP", "Other", 0);
    save();
    ASSERT_EQ(messages->count(), 1);
    // The blank before the line break belongs to the compared text.
    EXPECT_EQ(messages->last(), "No 2 table rows can have duplicate pc names. \nMake sure that the pc name is unique.");
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtError);
    EXPECT_FALSE(dm->dbMain().InTransaction());
    EXPECT_EQ(WsRows(), "WS-DUP/Laser/0");
    // The panel stays open so that the name can be corrected without typing the rest again.
    EXPECT_TRUE(screen->pnlEdit()->isVisibleTo(screen.get()));

    // Any other failure keeps the database's own text.
    screen->CancelClick();
    screen->PopupItem("miAdd")->trigger();
    // A printer and an interval of 30 satisfy the screen's own checks, so the 300 characters reach
    // the database and are refused there by the column's length.
    fill("WS-NEW", QString(300, QLatin1Char('P')), 30);
    messages->clear();
    save();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_NE(messages->last().indexOf(QStringLiteral("too long")), -1) << messages->last().toStdString();
    EXPECT_EQ(WsRows(), "WS-DUP/Laser/0");
}

TEST_F(WorkstationSettingsScreenTest, AnEditAsksFirstAndNoLeavesTheRowAndThePanel)
{
    // WS-B is the bystander: its "WS-B/~/0" must stay the same through each save of WS-A.
    testdb::exec("insert into workstation_setup (pcname, despnote_printer, pollingtimer) values "
                 "('WS-A', 'Office laser', 30), ('WS-B', NULL, 0)");
    open();
    locate("WS-A");
    screen->PopupItem("miEdit")->trigger();
    EXPECT_EQ(screen->Mode(), "EDIT");
    EXPECT_EQ(screen->edtPCName()->text(), "WS-A");
    // The name is fixed during an edit, and the button that would fill in this computer's name is
    // disabled with it.
    EXPECT_FALSE(screen->edtPCName()->isEnabled());
    EXPECT_FALSE(screen->btnCurrent()->isEnabled());
    EXPECT_TRUE(screen->chkEnabled()->isChecked());
    EXPECT_EQ(screen->cmbPrinterName()->currentText(), "Office laser");
    EXPECT_EQ(screen->sePollInterval()->value(), 30);

    screen->cmbPrinterName()->setEditText("Despatch printer");
    screen->sePollInterval()->setValue(120);
    // The answer has to be queued before save(), because the question is asked and answered within
    // the click.
    messages->answer(mrNo);
    save();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "Commit your changes?");
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(WsRows(), "WS-A/Office laser/30,WS-B/~/0");
    EXPECT_TRUE(screen->pnlEdit()->isVisibleTo(screen.get()));

    // Polling without a printer is refused before the question.
    screen->cmbPrinterName()->setEditText("");
    // The same edit is still open after the No. No answer is queued this time, and the single
    // message shows that the refusal came in place of the question.
    messages->clear();
    save();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "Please specify a printer name.");

    screen->cmbPrinterName()->setEditText("Despatch printer");
    messages->clear();
    messages->answer(mrYes);
    save();
    // The one message is the question itself; a successful save adds no other.
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(WsRows(), "WS-A/Despatch printer/120,WS-B/~/0");
    EXPECT_FALSE(screen->pnlEdit()->isVisibleTo(screen.get()));

    // The box unchecked on an edit turns polling off.
    locate("WS-A");
    screen->PopupItem("miEdit")->trigger();
    // Unchecking sets the interval to 0 but leaves the printer alone, hence "WS-A/Despatch
    // printer/0" below.
    screen->chkEnabled()->click();
    messages->clear();
    messages->answer(mrYes);
    save();
    EXPECT_EQ(WsRows(), "WS-A/Despatch printer/0,WS-B/~/0");
}

TEST_F(WorkstationSettingsScreenTest, AddCurrentWorkstationProposesTheComputerNameAsTheSystemReportsIt)
{
    open();
    screen->PopupItem("miAddCurrent")->trigger();
    EXPECT_EQ(screen->Mode(), "ADD");
    // Without an override the name is the host name up to its first dot, so pc7.site.lan is
    // proposed as pc7.
    EXPECT_EQ(screen->edtPCName()->text(), QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0));

    // Mixed case shows that the name is neither raised nor lowered on its way to the field, the
    // table and TCore.
    SetLocalComputerNameOverride(QStringLiteral("Ws-MixedCase07"));
    screen->PopupItem("miAdd")->trigger();
    EXPECT_EQ(screen->edtPCName()->text(), "");
    EXPECT_TRUE(screen->edtPCName()->isEnabled());
    EXPECT_TRUE(screen->btnCurrent()->isEnabled());
    // The button and the menu item are two ways to the same proposal, so both are tried.
    screen->btnCurrent()->click();
    EXPECT_EQ(screen->edtPCName()->text(), "Ws-MixedCase07");
    screen->PopupItem("miAddCurrent")->trigger();
    EXPECT_EQ(screen->edtPCName()->text(), "Ws-MixedCase07");
    save();
    // An add is saved without the question that an edit asks.
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(WsRows(), "Ws-MixedCase07/~/0");
    // The same name as TCore gives it.
    EXPECT_EQ(TCore::GetLocalComputerName(), "Ws-MixedCase07");
}

TEST_F(WorkstationSettingsScreenTest, DeleteAsksAndATitleClickSorts)
{
    testdb::exec("insert into workstation_setup (pcname, despnote_printer, pollingtimer) values "
                 "('WS-1', 'Laser', 5), ('WS-3', 'Laser', 15), ('WS-2', 'Laser', 10)");
    open();
    TPgQuery *q = screen->qryWorkstations();
    // Walks the query to its end and leaves the cursor there, so a test has to locate its row
    // again after each call.
    auto names = [q] {
        QStringList out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("PCNAME").AsString();
        return out;
    };
    // The sort is set on the grid and ShowWorkstations then reads the rows again. The intervals
    // 15, 10 and 5 give WS-3, WS-2, WS-1, which is neither the order of insertion nor that of the
    // names.
    screen->grdWorkstations()->SetSortFields("POLLINGTIMER DESC");
    screen->ShowWorkstations();
    EXPECT_EQ(names(), (QStringList{"WS-3", "WS-2", "WS-1"}));

    locate("WS-2");
    messages->answer(mrNo);
    screen->PopupItem("miDelete")->trigger();
    EXPECT_EQ(messages->last(), "Are you sure you want to delete the workstation?");
    EXPECT_EQ(names().size(), 3);
    // Needed again because names() above moved the cursor off WS-2, and the delete works on the
    // current row.
    locate("WS-2");
    messages->answer(mrYes);
    screen->PopupItem("miDelete")->trigger();
    EXPECT_EQ(WsRows(), "WS-1/Laser/5,WS-3/Laser/15");
    // The rows read after the delete still follow the chosen sort.
    EXPECT_EQ(names(), (QStringList{"WS-3", "WS-1"}));
}

// ----- add-rule dialogs

class AddRuleDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = kWorkstationUser;
        // The rules refer to SYSUSERS, so the session user must exist before one can be stored.
        // clean() leaves this row in place, and the conflict clause lets the next SetUp run over
        // it.
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid, createuid) values (4940, "
                     "'WSUSR', 'Wanda', 'Station', 1001, 0) on conflict do nothing");
        clean();
    }
    void TearDown() override
    {
        clean();
        dm.reset();
    }
    // Empties both tables completely, since the tests compare their whole content. It runs before
    // each test as well, so rows left from elsewhere do not count.
    static void clean()
    {
        testdb::exec("delete from palletrules");
        testdb::exec("delete from hurules");
    }
    // Gives the rules in order of creation, such as "GROUPNO/Group no/0/4940", with the field name
    // deciding between equal dates. The tests expect an empty text for an empty table.
    static std::string rules(const char *table)
    {
        return testdb::scalar(std::string("select string_agg(fieldname || '/' || fielddesc || '/' || maxcount || '/' || "
                                          "createuid, ',' order by createdate, fieldname) from ") +
                              table);
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
};

TEST_F(AddRuleDialogsTest, AddWithNoFieldChosenWritesNothingAndLeavesTheDialogOpen)
{
    TfrmAddPalletRule pallet;
    TfrmAddHURule hu;
    // The casts give both list elements one type, without which the braced list could not be
    // deduced. Both dialogs then go through the same checks by way of their base class.
    for (TfrmAddRule *dlg : {static_cast<TfrmAddRule *>(&pallet), static_cast<TfrmAddRule *>(&hu)}) {
        dlg->show();
        EXPECT_EQ(dlg->cmbProductField()->currentIndex(), -1);
        // With a valid count, the unchosen field is the one thing left to refuse.
        dlg->seMaxCount()->setValue(2);
        messages->clear();
        dlg->btnAdd()->click();
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), "Please select a product field.");
        EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtInformation);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_NE(dlg->result(), QDialog::Accepted);
        // The id stays at -1 until a rule has been stored.
        EXPECT_EQ(dlg->RuleID(), -1);
    }
    EXPECT_EQ(pallet.windowTitle(), "Add Pallet Rule");
    EXPECT_EQ(hu.windowTitle(), "Add HU Rule");
    EXPECT_EQ(rules("palletrules"), "");
    EXPECT_EQ(rules("hurules"), "");
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(AddRuleDialogsTest, ARuleStoresTheFieldCodeItsShownTextTheCountAndTheUser)
{
    // Code and shown text of each field. The order counts, because the expected text is built in
    // it and compared with the rules by creation date.
    const std::pair<const char *, const char *> palletFields[] = {
        {"GROUPNO", "Group no"},     {"DEPARTMENTNO", "Department no"}, {"TYPENO", "Type no"},
        {"STYLENO", "Style no"},     {"COLOURCODE", "Colour code"},     {"COLOURDESC", "Colour desc"},
        {"SIZECODE", "Size code"},   {"SIZEDESC", "Size desc"},         {"SKUNO", "SKU no"},
        {"STORAGETYPEID", "Storage type"}};
    const std::pair<const char *, const char *> huFields[] = {
        {"CUSTOMERID", "Customer ID"}, {"DEPARTMENTNO", "Department No"}, {"STYLENO", "Style No"},
        {"ITEMATT1", "Item Att 1"},    {"ITEMATT2", "Item Att 2"},        {"ITEMATT3", "Item Att 3"},
        {"TYPENO", "Product Type"}};
    int count = 0;
    std::string expected;
    for (const auto &[code, text] : palletFields) {
        TfrmAddPalletRule dlg;
        dlg.show();
        ASSERT_TRUE(dlg.SelectField(QString::fromLatin1(code))) << code;
        EXPECT_EQ(dlg.cmbProductField()->currentText(), QString::fromLatin1(text));
        // Starts at 0, so a count of zero is accepted and stored as well.
        dlg.seMaxCount()->setValue(count);
        dlg.btnAdd()->click();
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << code;
        EXPECT_GT(dlg.RuleID(), 0);
        // The pallet check accepts every field offered here as a column it may count.
        EXPECT_TRUE(TCMasterData::PalletRuleFields().contains(QString::fromLatin1(code))) << code;
        // Rows made in quick succession could share a creation date and fall back to field name
        // order. Moving each one by its position, the third by 2 seconds, keeps them in the order
        // of the table above.
        testdb::exec("update palletrules set createdate = createdate + interval '" + std::to_string(count) +
                     " seconds' where palletruleid = " + std::to_string(dlg.RuleID()));
        expected += (expected.empty() ? "" : ",") + std::string(code) + "/" + text + "/" + std::to_string(count) +
                    "/4940";
        ++count;
    }
    // Catches a field that the dialog offers but the table above lacks.
    EXPECT_EQ(TfrmAddPalletRule().cmbProductField()->count(), int(std::size(palletFields)));
    EXPECT_EQ(rules("palletrules"), expected);

    expected.clear();
    count = 0;
    for (const auto &[code, text] : huFields) {
        TfrmAddHURule dlg;
        // These dialogs are never shown and the handler is called directly, so storing a rule does
        // not depend on a visible window.
        ASSERT_TRUE(dlg.SelectField(QString::fromLatin1(code))) << code;
        // Runs from 1 here, so the first rule reads "CUSTOMERID/Customer ID/1/4940".
        dlg.seMaxCount()->setValue(count + 1);
        dlg.btnAddClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << code;
        testdb::exec("update hurules set createdate = createdate + interval '" + std::to_string(count) +
                     " seconds' where huruleid = " + std::to_string(dlg.RuleID()));
        expected += (expected.empty() ? "" : ",") + std::string(code) + "/" + text + "/" + std::to_string(count + 1) +
                    "/4940";
        ++count;
    }
    EXPECT_EQ(TfrmAddHURule().cmbProductField()->count(), int(std::size(huFields)));
    EXPECT_EQ(rules("hurules"), expected);

    // Cancel closes without a rule.
    TfrmAddHURule cancelled;
    cancelled.show();
    cancelled.SelectField("STYLENO");
    cancelled.btnCancel()->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    // Still one rule for each HU field, so the cancelled STYLENO was not added.
    EXPECT_EQ(std::stoi(testdb::scalar("select count(*) from hurules")), int(std::size(huFields)));
}

TEST_F(AddRuleDialogsTest, ADatabaseRefusalIsToldAsInformationAndTheDialogStaysOpen)
{
    // No such user: the reference to SYSUSERS refuses the rule.
    gCore->User().FUID = 4949;
    TfrmAddPalletRule dlg;
    dlg.show();
    dlg.SelectField("SKUNO");
    dlg.btnAdd()->click();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtInformation);
    // The constraint's name shows that the user reference refused the rule and not some other
    // check. The comparison ignores case.
    EXPECT_NE(messages->last().indexOf(QStringLiteral("fk_palletrules_1"), 0, Qt::CaseInsensitive), -1)
        << messages->last().toStdString();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dm->dbMain().InTransaction());
    EXPECT_EQ(rules("palletrules"), "");
}

TEST_F(WorkstationSettingsScreenTest, TheScreenClosesWithItsButtonAndShowsItsTitlesWhole)
{
    open();
    // An empty list means that no grid title is cut off.
    EXPECT_EQ(CutGridTitles(screen.get()), QStringList());
    auto *closing = child<QPushButton>(screen.get(), "btnClose");
    EXPECT_TRUE(closing->isVisibleTo(screen.get()));
    closing->click();
    // The fixture still owns the closed screen, so it can be asked here. A screen that deleted
    // itself on closing would leave this pointer dangling.
    EXPECT_FALSE(screen->isVisible());
}

} // namespace
