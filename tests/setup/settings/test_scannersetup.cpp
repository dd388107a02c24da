/*
 * Drives the scanner setup screen against a real test database and checks both what its controls
 * show and what ends up in the scansetup table. Each test starts with a freshly built screen and
 * one known form, moves the screen's query to a row, triggers a popup action or a button, and then
 * reads the table through a separate helper, so the screen's own view is not trusted as proof of a
 * write. Questions and errors go to a scripted message object, which supplies the answers and
 * records what was shown. Rows made here have descriptions starting with TST, which is how they
 * are found and removed.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "setup/settings/ufrmScannerSetup.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <memory>
#include <string>

namespace {

// Every column this system writes, "|"-separated, NULL as "~".
std::string ScanForm(const std::string &where)
{
    // concat_ws leaves NULL arguments out altogether, which would shift the later columns to the
    // left. Turning each NULL into "~" first keeps every column at its own place, and tells NULL
    // from an empty string.
    return testdb::scalar("select concat_ws('|', coalesce(entitydesc, '~'), coalesce(entityorder::text, '~'), "
                          "coalesce(validationmask, '~'), coalesce(entityexample, '~'), coalesce(functionid::text, '~'), "
                          "coalesce(barcodetypes, '~'), coalesce(patternmask, '~'), coalesce(lookup, '~'), "
                          "coalesce(displayfield, '~'), coalesce(multivalue, '~')) from scansetup where " + where);
}

// count(*) gives one row even when nothing matches, so std::stoi has a number to parse.
int ScanRows(const std::string &where)
{
    return std::stoi(testdb::scalar("select count(*) from scansetup where " + where));
}

// The seeded forms plus TSTSKU 1, a form with every column filled.
class ScannerSetupScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        messages->setStrict(true);
        // Also clears what a broken-off earlier run left behind, including a form saved without a
        // description, which the TST pattern would not match.
        testdb::exec("delete from scansetup where entitydesc like 'TST%' or entitydesc is null");
        testdb::exec("insert into scansetup (entitydesc, entityorder, validationmask, entityexample, functionid, "
                     "barcodetypes, patternmask, lookup, displayfield, multivalue) values ('TSTSKU', 1, '^\\d{9}$', "
                     "'123456789', 7, 'OBR_CD39;CD3_9', '0;9', 'SKUNO[0,9]', 'SKUNO', 'SKUNO[0,6];SIZECODE[6,3]')");
        // Built after the insert, because the tests locate TSTSKU 1 without asking the screen to
        // read the table again.
        screen = std::make_unique<TfrmScannerSetup>();
        screen->show();
    }

    void TearDown() override
    {
        // The screen holds a query on the data module's connection, so it goes first and the data
        // module last.
        screen.reset();
        testdb::exec("delete from scansetup where entitydesc like 'TST%' or entitydesc is null");
        dm.reset();
    }

    QLineEdit *edit(const char *name) const { return screen->Edit(QString::fromLatin1(name)); }

    // A failed ASSERT inside a helper leaves only the helper. The test itself runs on with
    // whatever row is current, and the description and order streamed here tell which lookup
    // failed.
    void locate(const char *desc, int order)
    {
        ASSERT_TRUE(screen->qryEntities()->Locate("ENTITYDESC;ENTITYORDER", QVariantList{QString::fromLatin1(desc), order}))
            << desc << order;
    }

    void save()
    {
        child<QPushButton>(screen.get(), "btnSave")->click();
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmScannerSetup> screen;
};

TEST_F(ScannerSetupScreenTest, FunctionIDIsStoredAsItsNumberOrNullAndAnythingElseWritesNothing)
{
    struct {
        const char *typed;
        const char *stored; // nullptr: refused
    } cases[] = {{"x1", nullptr}, {"1.5", nullptr}, {"", "~"}, {" 12 ", "12"}, {"  ", "~"}, {"-3", "-3"}};
    // Numbers the descriptions TSTF1, TSTF2 and so on, so that a refused case can be checked for
    // zero rows without meeting a row an earlier case saved.
    int n = 0;
    for (const auto &c : cases) {
        // A saved insert makes the new form the current row, so each round has to go back to the
        // same starting form.
        locate("TSTSKU", 1);
        screen->PopupItem("miInsert")->trigger();
        const std::string desc = "TSTF" + std::to_string(++n);
        edit("Description")->setText(QString::fromStdString(desc));
        edit("FunctionID")->setText(QString::fromLatin1(c.typed));
        messages->clear();
        save();
        EXPECT_FALSE(dm->dbMain().InTransaction()) << c.typed;
        if (!c.stored) {
            ASSERT_EQ(messages->count(), 1) << c.typed;
            EXPECT_EQ(messages->last(), "The function ID needs to be a numeric value or blank");
            EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtError);
            EXPECT_EQ(ScanRows("entitydesc = '" + desc + "'"), 0) << c.typed;
            // The group stays open with what was typed.
            EXPECT_TRUE(screen->Editing());
            EXPECT_TRUE(screen->grpEditEntity()->isEnabled());
            EXPECT_EQ(edit("FunctionID")->text(), QString::fromLatin1(c.typed));
            // A refused save leaves the screen in editing mode; it has to be ended before the next
            // round can locate a row and insert again.
            screen->CancelClick();
        } else {
            EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
            EXPECT_EQ(testdb::scalar("select coalesce(functionid::text, '~') from scansetup where entitydesc = '" + desc +
                                     "'"),
                      c.stored)
                << c.typed;
            EXPECT_FALSE(screen->Editing());
        }
    }
    EXPECT_FALSE(screen->grpEditEntity()->isEnabled());
    EXPECT_TRUE(screen->grdEntities()->isEnabled());
}

TEST_F(ScannerSetupScreenTest, InsertStartsAsACopyOfTheCurrentRowAndSavesEveryColumn)
{
    locate("TSTSKU", 1);
    EXPECT_FALSE(screen->grpEditEntity()->isEnabled());
    EXPECT_EQ(edit("BarcodeTypes")->text(), "OBR_CD39;CD3_9");
    screen->PopupItem("miInsert")->trigger();
    EXPECT_TRUE(screen->grpEditEntity()->isEnabled());
    EXPECT_FALSE(screen->grdEntities()->isEnabled());
    // Only part of the row is copied. Description, mask, function ID and order start blank or at
    // 0, while the barcode types, example and multi-value text come over from TSTSKU 1.
    EXPECT_EQ(edit("Description")->text(), "");
    EXPECT_EQ(edit("Mask")->text(), "");
    EXPECT_EQ(edit("FunctionID")->text(), "");
    EXPECT_EQ(screen->seOrder()->value(), 0);
    EXPECT_EQ(edit("BarcodeTypes")->text(), "OBR_CD39;CD3_9");
    EXPECT_EQ(edit("Example")->text(), "123456789");
    EXPECT_EQ(edit("MultiValue")->text(), "SKUNO[0,6];SIZECODE[6,3]");

    // The same description as the copied form is allowed here with another order number. The
    // blanks around it and around the example must be gone in the stored row.
    edit("Description")->setText(" TSTSKU ");
    screen->seOrder()->setValue(2);
    edit("Mask")->setText("^\\d{12}$");
    edit("Example")->setText(" 123456789012 ");
    edit("DataMask")->setText("0;12");
    edit("DisplayField")->setText("");
    save();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    // Traced by column: the function ID was left blank and the display field emptied, so both are
    // "~". The barcode types, lookup and multi-value text were never touched and equal those of
    // TSTSKU 1.
    EXPECT_EQ(ScanForm("entitydesc = 'TSTSKU' and entityorder = 2"),
              "TSTSKU|2|^\\d{12}$|123456789012|~|OBR_CD39;CD3_9|0;12|SKUNO[0,9]|~|SKUNO[0,6];SIZECODE[6,3]");
    // The key comes from the database, and the new form is the current row.
    EXPECT_EQ(screen->qryEntities()->FieldByName("ENTITYORDER").AsInteger(), 2);
    EXPECT_EQ(screen->qryEntities()->FieldByName("ENTITYID").AsString().toStdString(),
              testdb::scalar("select entityid from scansetup where entitydesc = 'TSTSKU' and entityorder = 2"));
}

TEST_F(ScannerSetupScreenTest, EditReplacesTheColumnsOfTheRememberedFormOnly)
{
    locate("TSTSKU", 1);
    // The ID is kept because the edit changes both description and order, after which the row can
    // no longer be found by them.
    const std::string id = testdb::scalar("select entityid from scansetup where entitydesc = 'TSTSKU'");
    screen->PopupItem("miEdit")->trigger();
    EXPECT_EQ(edit("Description")->text(), "TSTSKU");
    EXPECT_EQ(edit("FunctionID")->text(), "7");
    EXPECT_EQ(screen->seOrder()->value(), 1);
    edit("Description")->setText("TSTSKU2");
    // A lone blank counts as empty and is stored as NULL, the eighth column in the expected text
    // below.
    edit("LookupFields")->setText(" ");
    edit("FunctionID")->setText("");
    screen->seOrder()->setValue(5);
    save();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(ScanForm("entityid = " + id),
              "TSTSKU2|5|^\\d{9}$|123456789|~|OBR_CD39;CD3_9|0;9|~|SKUNO|SKUNO[0,6];SIZECODE[6,3]");
    EXPECT_EQ(ScanRows("entitydesc = 'HUNO'"), 2);

    // Cancel writes nothing and shows the row again.
    screen->PopupItem("miEdit")->trigger();
    edit("Description")->setText("TSTCHANGED");
    screen->CancelClick();
    // Eight characters are just enough for "TSTSKU2|"; a written change would give "TSTCHANG"
    // instead.
    EXPECT_EQ(ScanForm("entityid = " + id).substr(0, 8), "TSTSKU2|");
    EXPECT_EQ(edit("Description")->text(), "TSTSKU2");
    EXPECT_FALSE(screen->grpEditEntity()->isEnabled());
}

TEST_F(ScannerSetupScreenTest, NoToTheDeleteQuestionWritesNothingAndYesDeletesTheCurrentForm)
{
    locate("TSTSKU", 1);
    // The answer is set before the action, because the question is asked and answered while
    // trigger() runs.
    messages->answer(mrNo);
    screen->PopupItem("miDelete")->trigger();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "Are you sure you want to delete this scanner entity?");
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(ScanRows("entitydesc = 'TSTSKU'"), 1);
    EXPECT_FALSE(dm->dbMain().InTransaction());
    // Taken after the refused delete, so it still counts TSTSKU; the confirmed delete must lower
    // it by exactly one and take no other form along.
    const int all = ScanRows("true");

    messages->clear();
    messages->answer(mrYes);
    screen->PopupItem("miDelete")->trigger();
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(ScanRows("entitydesc = 'TSTSKU'"), 0);
    EXPECT_EQ(ScanRows("true"), all - 1);
}

TEST_F(ScannerSetupScreenTest, TheGridListsTheFormsOfOneEntityTogetherInOrderAndTheFieldsFollowIt)
{
    // Inserted out of order on purpose: a list in insertion order would show TSTA3 before TSTA1.
    testdb::exec("insert into scansetup (entitydesc, entityorder, validationmask) values ('TSTA', 3, 'a3'), "
                 "('TSTB', 1, 'b1'), ('TSTA', 1, 'a1'), ('TSTA', 2, 'a2')");
    // The rows were added behind the screen's back, so its query has to be read again before they
    // can be listed or located.
    screen->ShowEntities();
    TPgQuery *q = screen->qryEntities();
    QStringList order;
    for (q->First(); !q->Eof(); q->Next())
        order << q->FieldByName("ENTITYDESC").AsString() + q->FieldByName("ENTITYORDER").AsString();
    // The whole list is compared, so the seeded forms are part of the expectation, and a change to
    // the seed has to be made here too.
    EXPECT_EQ(order, (QStringList{"AREANO1", "BINNO1", "DIM1", "HUNO1", "HUNO2", "PALLETNO1", "SKUNO1", "SKUNO2",
                                  "SKUNO3", "SKUNO4", "TSTA1", "TSTA2", "TSTA3", "TSTB1", "TSTSKU1", "USERNO1"}));
    locate("TSTA", 2);
    EXPECT_EQ(edit("Mask")->text(), "a2");
    EXPECT_EQ(screen->seOrder()->value(), 2);
    locate("HUNO", 1);
    EXPECT_EQ(edit("Mask")->text(), "^.{7}$");
    EXPECT_EQ(edit("BarcodeTypes")->text(), "");
}

} // namespace
