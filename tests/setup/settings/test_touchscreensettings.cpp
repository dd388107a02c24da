#include <gtest/gtest.h>

#include "gridfit.h"
#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "setup/settings/uTouchScreenSettings.h"
#include "setup/settings/ufrmEditTouchScreenSettings.h"
#include "setup/layout/ufrmSelectArea.h"
#include "setup/settings/ufrmSelectBinsTouchUX.h"
#include "setup/settings/ufrmTouchScreenSettings.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <memory>
#include <string>

namespace {

// A building TSB with the area TS14 "Touch packing" and bins TS01 to TS12, the odd ones
// described ("Bench 1", "Bench 3", ...); the session user is 9651.
class TouchScreenSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // The save test expects this id in createuid, so it has to stay the same as the sysusers
        // row inserted below.
        gCore->User().FUID = 9651;
        // Builds one multi-row VALUES list. For i = 3 it adds (9623, 'TS03', 'Bench 3', 9611,
        // 1700), for i = 4 (9624, 'TS04', NULL, 9611, 1700). The id is 9620 plus the bin number,
        // and tests rely on that, as with 9631 for TS11.
        std::string bins;
        for (int i = 1; i <= 12; ++i) {
            const std::string no = (i < 10 ? "TS0" : "TS") + std::to_string(i);
            const std::string desc = i % 2 ? "'Bench " + std::to_string(i) + "'" : "NULL";
            bins += std::string(bins.empty() ? "" : ", ") + "(" + std::to_string(9620 + i) + ", '" + no + "', " + desc
                    + ", 9611, 1700)";
        }
        // The replica role keeps ordinary triggers and foreign key checks from firing, so the rows
        // can go in without everything they refer to. It lasts for the session and must be set
        // back to origin at the end. TearDown leaves user 9651 in place, which is why that insert
        // has to tolerate a conflict.
        testdb::exec("set session_replication_role = replica;"
                     "insert into buildings (buildingid, buildingno, buildingdesc) values (9601, 'TSB', 'Touch building');"
                     "insert into areas (areaid, areano, areadesc, buildingid) values (9611, 'TS14', 'Touch packing', 9601);"
                     "insert into bins (binid, binno, bindesc, areaid, statusid) values " + bins + ";"
                     "insert into sysusers (uid, userno, username, usersurname, statusid) values "
                     "(9651, 'T9651', 'Touch', 'Tester', 1001) on conflict do nothing;"
                     "set session_replication_role = origin");
    }
    void TearDown() override
    {
        // The screen holds a query on the settings, so it goes before the rows are deleted, and
        // the data module with the connection goes last.
        screen.reset();
        // Settings rows are found by name alone, so a test must give its workstations names
        // starting with TST or they stay in the database. The bin range covers the twelve ids made
        // in SetUp.
        testdb::exec("set session_replication_role = replica;"
                     "delete from touchscreensettings where workstationname like 'TST%';"
                     "delete from bins where binid between 9621 and 9632; delete from areas where areaid = 9611;"
                     "delete from buildings where buildingid = 9601;"
                     "set session_replication_role = origin");
        dm.reset();
    }

    // Every field valid: bins by number or by number and description.
    static void FillValid(TfrmEditTouchScreenSettings &dlg, const QString &name = QStringLiteral("TST-1"))
    {
        // A null text marks the field that takes the name argument. Some bins are given as a
        // number and some as number and description, so that both forms pass through a save, and
        // the age limit is padded to show that it gets trimmed.
        const std::pair<TTouchField, const char *> values[] = {
            {tfWorkstationName, nullptr},
            {tfPrinterCode, "LPT1"},
            {tfReceivingBin, "TS01"},
            {tfDefaultReceivingBin, "TS02"},
            {tfDefaultReceivedBin, "TS03 - Bench 3"},
            {tfDefaultReceivedPalletBin, "TS04"},
            {tfDefaultDestinationWasteBin, "TS05"},
            {tfOrderAgeLimit, " 90 "},
            {tfPackingArea, "TS14"},
            {tfPackingBin, "TS06"},
            {tfPackedBin, "TS07"},
            {tfCheckedBin, "TS08"},
            {tfErrorBin, "TS09"},
            {tfSplittingBin, "TS10"},
            {tfCompleteSortingBins, "TS01,TS02"},
            {tfCompletePackingBins, "TS03 - Bench 3,TS04"},
            {tfPartialSortingBins, "TS05"},
            {tfPartialPackingBins, "TS06"},
            {tfAvailableSortingBins, "TS07"},
            {tfAvailablePutawayBins, "TS09 - Bench 9"},
        };
        for (const auto &[field, text] : values)
            dlg.Edit(field)->setText(text ? QString::fromLatin1(text) : name);
    }

    // Counts the settings rows that match an SQL condition. The scalar comes back as text, hence
    // the conversion.
    static int rows(const std::string &where)
    {
        return std::stoi(testdb::scalar("select count(*) from touchscreensettings where " + where));
    }

    // Declared before the screen because members are destroyed in reverse order, so the data
    // module outlives the screen even without the resets in TearDown.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmTouchScreenSettings> screen;
};

TEST_F(TouchScreenSettingsTest, EveryGridTitleShowsWhole)
{
    screen = std::make_unique<TfrmTouchScreenSettings>();
    screen->show();
    EXPECT_EQ(CutGridTitles(screen.get()), QStringList());
}

} // namespace

// Blanks one field at a time in a fresh, otherwise valid dialog, so the message and the focus can
// come from that field alone. The loop relies on the field values running from 0 up to tfCount
// without gaps.
TEST_F(TouchScreenSettingsTest, AnEmptyFieldStopsWithTheFocusOnItAndNothingWritten)
{
    ScopedScriptedMessages messages;
    for (int f = 0; f < tfCount; ++f) {
        TfrmEditTouchScreenSettings dlg;
        FillValid(dlg);
        // Has to follow FillValid, which would overwrite it. Two spaces rather than an empty text
        // show that the check looks at the trimmed value.
        dlg.Edit(TTouchField(f))->setText(QStringLiteral("  "));
        // The message list is shared by the whole loop; without clearing it, last() could return
        // the text of the previous field.
        messages->clear();
        dlg.btnOKClick();
        EXPECT_EQ(messages->last(), QStringLiteral("All values must be supplied.")) << f;
        // focusWidget() gives the child that last had setFocus called on it, so this works
        // although the dialog is never shown.
        EXPECT_EQ(dlg.focusWidget(), dlg.Edit(TTouchField(f))) << f;
        EXPECT_NE(dlg.result(), QDialog::Accepted) << f;
    }
    EXPECT_EQ(rows("workstationname like 'TST%'"), 0);
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(TouchScreenSettingsTest, TheFirstUnknownBinOrAreaInLookUpOrderStopsWithItsMessage)
{
    // The order in which the dialog must look the fields up. It differs from the list in
    // FillValid: the splitting bin comes before the packing area here. Changing the order of the
    // lookups in the dialog means changing this table.
    const std::pair<TTouchField, const char *> order[] = {
        {tfReceivingBin, "Invalid receiving bin."},
        {tfDefaultReceivingBin, "Invalid default receiving bin."},
        {tfDefaultReceivedBin, "Invalid default received bin."},
        {tfDefaultReceivedPalletBin, "Invalid default received pallet bin."},
        {tfDefaultDestinationWasteBin, "Invalid destination waste bin."},
        {tfSplittingBin, "Invalid splitting bin."},
        {tfPackingArea, "Invalid packing area."},
        {tfPackingBin, "Invalid packing bin."},
        {tfPackedBin, "Invalid packed bin."},
        {tfCheckedBin, "Invalid default checked DU bin."},
        {tfErrorBin, "Invalid default error DU bin."},
    };
    ScopedScriptedMessages messages;
    const int n = int(std::size(order));
    for (int i = 0; i < n; ++i) {
        TfrmEditTouchScreenSettings dlg;
        FillValid(dlg);
        // This one and every later one unknown: the first in order must be reported.
        for (int j = i; j < n; ++j)
            dlg.Edit(order[j].first)->setText(QStringLiteral("NOSUCH"));
        messages->clear();
        dlg.btnOKClick();
        // Exactly one message proves that the checks stop at the first failure. With i = 5 the six
        // fields from splitting bin to error bin are unknown, yet only "Invalid splitting bin."
        // may appear.
        ASSERT_EQ(messages->count(), 1) << i;
        EXPECT_EQ(messages->last(), QString::fromLatin1(order[i].second));
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
        EXPECT_EQ(dlg.focusWidget(), dlg.Edit(order[i].first)) << i;
    }
    EXPECT_EQ(rows("workstationname like 'TST%'"), 0);
}

TEST_F(TouchScreenSettingsTest, SavingResolvesBinTextsInAnyCaseAndStoresTrimmedValues)
{
    ScopedScriptedMessages messages;
    TfrmEditTouchScreenSettings dlg;
    FillValid(dlg, QStringLiteral(" TST-SAVE "));
    // Lower case, outer blanks and a description together: the text must still resolve to TS11,
    // whose id is 9620 + 11 = 9631.
    dlg.Edit(tfReceivingBin)->setText(QStringLiteral("  ts11 - bench 11 "));
    dlg.btnOKClick();
    ASSERT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const std::string id = std::to_string(dlg.WorkstationID());
    // Reads one column of the saved row as text. The edit further down keeps the same workstation
    // id, so the helper serves for the checks after it too.
    auto col = [&](const char *c) {
        return testdb::scalar("select " + std::string(c) + " from touchscreensettings where workstationid = " + id);
    };
    EXPECT_EQ(col("workstationname"), "TST-SAVE");
    EXPECT_EQ(col("receivingbinid"), "9631");
    EXPECT_EQ(col("defaultreceivedbinid"), "9623");
    EXPECT_EQ(col("packingareaid"), "9611");
    EXPECT_EQ(col("defaulterrorbinid"), "9629");
    EXPECT_EQ(col("packingorderagelimit"), "90");
    EXPECT_EQ(col("createuid"), "9651");
    // Unlike the single bins, the bin lists are stored as the text that was entered, not as ids.
    EXPECT_EQ(col("completeorderpackingbinnos"), "TS03 - Bench 3,TS04");
    EXPECT_EQ(col("availableputawaybinnos"), "TS09 - Bench 9");

    // The grid shows the bins and the area by number.
    screen = std::make_unique<TfrmTouchScreenSettings>();
    screen->show();
    // The pointer is kept while ShowSettings reloads the rows, so the sort loop below reads the
    // screen's own query and not a copy.
    TPgQuery *q = screen->dtTouchScreenSettings();
    // Other workstations may be in the table, so the row is looked up by id before its fields are
    // read.
    ASSERT_TRUE(q->Locate(QStringLiteral("WORKSTATIONID"), dlg.WorkstationID(), 0));
    EXPECT_EQ(q->FieldByName("RECEIVINGBIN").AsString(), QStringLiteral("TS11"));
    EXPECT_EQ(q->FieldByName("DEFAULTRECEIVEDBIN").AsString(), QStringLiteral("TS03"));
    EXPECT_EQ(q->FieldByName("PACKINGAREA").AsString(), QStringLiteral("TS14"));
    EXPECT_EQ(q->FieldByName("SPLITTINGBIN").AsString(), QStringLiteral("TS10"));
    EXPECT_EQ(q->FieldByName("COMPLETEORDERSORTINGBINNOS").AsString(), QStringLiteral("TS01,TS02"));

    // A title click orders by a shown bin number.
    TfrmEditTouchScreenSettings second;
    FillValid(second, QStringLiteral("TST-SECOND"));
    second.Edit(tfReceivingBin)->setText(QStringLiteral("TS12"));
    second.btnOKClick();
    // The two test rows have TS11 and TS12 as receiving bins, so ascending must give TS11, TS12
    // and descending the reverse. Setting the sort fields is followed by ShowSettings to load the
    // rows in the new order.
    for (const char *sort : {"RECEIVINGBIN", "RECEIVINGBIN DESC"}) {
        screen->grdTouchScreenSettings()->SetSortFields(QString::fromLatin1(sort));
        screen->ShowSettings();
        QStringList order;
        // Walks the whole result but keeps the TST rows alone, since settings already in the
        // database would otherwise upset the expected order.
        for (q->First(); !q->Eof(); q->Next())
            if (q->FieldByName("WORKSTATIONNAME").AsString().startsWith(QStringLiteral("TST")))
                order << q->FieldByName("RECEIVINGBIN").AsString();
        const bool descending = std::string(sort).find("DESC") != std::string::npos;
        const QStringList expected = descending ? QStringList{QStringLiteral("TS12"), QStringLiteral("TS11")}
                                                : QStringList{QStringLiteral("TS11"), QStringLiteral("TS12")};
        EXPECT_EQ(order, expected) << sort;
    }

    // Editing reads the row back by numbers and keeps the creating user.
    TfrmEditTouchScreenSettings edit;
    // The id selects the row; the name is what the not-found message quotes if the row has gone.
    edit.SetEditMode(dlg.WorkstationID(), QStringLiteral("TST-SAVE"));
    // The bin was typed with its description but stored as an id, so it comes back as the bare
    // number.
    EXPECT_EQ(edit.Edit(tfReceivingBin)->text(), QStringLiteral("TS11"));
    EXPECT_EQ(edit.Edit(tfPackingArea)->text(), QStringLiteral("TS14"));
    edit.Edit(tfPrinterCode)->setText(QStringLiteral("LPT2"));
    {
        // Saves as user 9652 while the row was created by 9651, so the createuid check below would
        // fail if an update wrote the current user there. The braces end this session right after
        // the save.
        TestSession other(0, {}, {}, 9652);
        edit.btnOKClick();
    }
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(col("printercode"), "LPT2");
    EXPECT_EQ(col("receivingbinid"), "9631");
    EXPECT_EQ(col("createuid"), "9651");
}

// The dialog does not check the age limit for being a number, so "ten" reaches the database and
// fails there. The error must be shown, the dialog must stay unaccepted and the transaction must
// be closed again.
TEST_F(TouchScreenSettingsTest, AnAgeLimitThatIsNoNumberFailsWithTheDatabasesTextAndRollsBack)
{
    ScopedScriptedMessages messages;
    TfrmEditTouchScreenSettings dlg;
    FillValid(dlg, QStringLiteral("TST-AGE"));
    dlg.Edit(tfOrderAgeLimit)->setText(QStringLiteral("ten"));
    dlg.btnOKClick();
    ASSERT_EQ(messages->count(), 1);
    // Matches the PostgreSQL type name alone, so the wording around it may differ.
    EXPECT_TRUE(messages->last().contains(QStringLiteral("double precision"))) << messages->last().toStdString();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dm->dbMain().InTransaction());
    EXPECT_EQ(rows("workstationname = 'TST-AGE'"), 0);
}

// Uses three dialogs: one creates the row, one loads it before the delete and saves afterwards,
// and one tries to load it after the delete.
TEST_F(TouchScreenSettingsTest, ARowDeletedMeanwhileIsReportedNotFoundOnOpenAndOnSave)
{
    ScopedScriptedMessages messages;
    TfrmEditTouchScreenSettings add;
    FillValid(add, QStringLiteral("TST-GONE"));
    add.btnOKClick();
    const int id = add.WorkstationID();
    ASSERT_GT(id, 0);

    TfrmEditTouchScreenSettings opened;
    // Must run before the delete below, so that this dialog holds a row that no longer exists when
    // it is saved.
    opened.SetEditMode(id, QStringLiteral("TST-GONE"));
    testdb::exec("delete from touchscreensettings where workstationid = " + std::to_string(id));

    TfrmEditTouchScreenSettings late;
    messages->clear();
    late.SetEditMode(id, QStringLiteral("TST-GONE"));
    EXPECT_EQ(messages->last(), QStringLiteral("Settings for workstation 'TST-GONE' not found."));
    // A failed load must leave the fields blank rather than partly filled.
    for (int f = 0; f < tfCount; ++f)
        EXPECT_TRUE(late.Edit(TTouchField(f))->text().isEmpty()) << f;

    // The dialog opened before the delete must not report a save of nothing as done.
    messages->clear();
    opened.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Settings for workstation 'TST-GONE' not found."));
    EXPECT_NE(opened.result(), QDialog::Accepted);
    // The late save must not bring the deleted row back as a new one either.
    EXPECT_EQ(rows("workstationname = 'TST-GONE'"), 0);
}

TEST_F(TouchScreenSettingsTest, TheScreenDeletesTheCurrentRowAfterConfirmation)
{
    ScopedScriptedMessages messages;
    TfrmEditTouchScreenSettings add;
    FillValid(add, QStringLiteral("TST-DEL"));
    add.btnOKClick();
    screen = std::make_unique<TfrmTouchScreenSettings>();
    screen->show();
    ASSERT_TRUE(screen->dtTouchScreenSettings()->Locate(QStringLiteral("WORKSTATIONID"), add.WorkstationID(), 0));
    // The answer has to be set before the click, because DeleteClick asks its question and acts on
    // the reply within the same call.
    messages->answer(mrNo);
    screen->DeleteClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure that you want to delete the selected workstation settings?"));
    EXPECT_EQ(rows("workstationname = 'TST-DEL'"), 1);
    // DeleteClick works on the current row, so the row is made current again instead of relying on
    // where the refused delete left the cursor.
    ASSERT_TRUE(screen->dtTouchScreenSettings()->Locate(QStringLiteral("WORKSTATIONID"), add.WorkstationID(), 0));
    messages->answer(mrYes);
    screen->DeleteClick();
    EXPECT_EQ(rows("workstationname = 'TST-DEL'"), 0);
    // Checks the screen's own query as well as the table: the deleted row must also have left the
    // loaded rows.
    EXPECT_FALSE(screen->dtTouchScreenSettings()->Locate(QStringLiteral("WORKSTATIONID"), add.WorkstationID(), 0));
}

TEST_F(TouchScreenSettingsTest, ThePairPickerChecksItsSidesAndJoinsThemInOrder)
{
    ScopedScriptedMessages messages;
    using P = TfrmSelectBinsTouchUX;
    P picker;
    picker.LoadBuildings();
    ASSERT_GT(picker.cmbBuilding()->count(), 0);
    EXPECT_EQ(picker.cmbBuilding()->itemText(0), QStringLiteral("[all]"));
    // The lists depend on each other: choosing a building fills the areas and choosing an area
    // fills the bins. The change handlers are called by hand after each choice, in that order.
    picker.cmbBuilding()->setCurrentIndex(picker.cmbBuilding()->findText(QStringLiteral("TSB - Touch building")));
    picker.BuildingChange();
    picker.cmbArea()->setCurrentIndex(picker.cmbArea()->findText(QStringLiteral("TS14 - Touch packing")));
    picker.AreaChange();
    // Twelve is exactly the number of seeded bins, so this list has no "[all]" entry as the
    // building list does.
    ASSERT_EQ(picker.cmbBin()->count(), 12);

    // Picks a bin by its exact text, then adds it to the given side. A bin without a description
    // is listed by its number alone, so the texts below must follow the seeding: odd bins with
    // "Bench", even ones without.
    auto addBin = [&](P::TSide side, const char *text) {
        picker.cmbBin()->setCurrentIndex(picker.cmbBin()->findText(QString::fromLatin1(text)));
        picker.AddClick(side);
    };
    for (const char *bin : {"TS01 - Bench 1", "TS02", "TS03 - Bench 3", "TS04"})
        addBin(P::sdLeft, bin);
    for (const char *bin : {"TS05 - Bench 5", "TS06", "TS07 - Bench 7"})
        addBin(P::sdRight, bin);
    // Entries count from 0, so index 1 is TS02 with id 9622, and the fourth entry has position 3.
    EXPECT_EQ(picker.Entries(P::sdLeft)[1].BinID, 9622);
    EXPECT_EQ(picker.Entries(P::sdLeft)[3].Position, 3);

    // Four bins on the left against three on the right, so the pairs cannot be matched and the
    // dialog must stay open.
    picker.OkClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Your left and right bin counts do not match."));
    EXPECT_NE(picker.result(), QDialog::Accepted);

    // Up on the first and Down on the last change nothing; Remove renumbers from 0.
    QListWidget *left = picker.lstSide(P::sdLeft);
    left->setCurrentRow(0);
    picker.UpClick(P::sdLeft);
    left->setCurrentRow(3);
    picker.DownClick(P::sdLeft);
    // The order is still TS01, TS02, TS03, TS04 here. Moving row 1 down gives TS01, TS03, TS02,
    // TS04, and removing row 0 leaves TS03, TS02, TS04. That also brings both sides to three, so
    // the next OK is accepted.
    left->setCurrentRow(1);
    picker.DownClick(P::sdLeft); // TS02 below TS03
    left->setCurrentRow(0);
    picker.RemoveClick(P::sdLeft);
    QStringList texts;
    for (const TCBins &e : picker.Entries(P::sdLeft)) {
        texts << e.BinText;
        EXPECT_EQ(e.Position, int(texts.size()) - 1);
    }
    EXPECT_EQ(texts, QStringList({"TS03 - Bench 3", "TS02", "TS04"}));

    picker.OkClick();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.LeftList(), QStringLiteral("TS03 - Bench 3,TS02,TS04"));
    EXPECT_EQ(picker.RightList(), QStringLiteral("TS05 - Bench 5,TS06,TS07 - Bench 7"));

    // Stored lists reopen in their order, as entries without a bin id.
    P again;
    again.SetLists(picker.LeftList(), picker.RightList());
    ASSERT_EQ(again.Entries(P::sdRight).size(), 3);
    EXPECT_EQ(again.Entries(P::sdRight)[2].BinText, QStringLiteral("TS07 - Bench 7"));
    EXPECT_EQ(again.Entries(P::sdRight)[2].BinID, -1);
    EXPECT_EQ(again.lstSide(P::sdLeft)->item(0)->text(), QStringLiteral("TS03 - Bench 3"));

    // An empty side, and no bin chosen.
    P empty;
    empty.SetLists(QStringLiteral("TS01"), QString());
    empty.LoadBuildings();
    empty.cmbBuilding()->setCurrentIndex(empty.cmbBuilding()->findText(QStringLiteral("TSB - Touch building")));
    empty.BuildingChange();
    empty.cmbArea()->setCurrentIndex(empty.cmbArea()->findText(QStringLiteral("TS14 - Touch packing")));
    empty.AreaChange();
    // The TS01 passed to SetLists with an empty right list must not be among the entries by now.
    EXPECT_TRUE(empty.Entries(P::sdLeft).isEmpty());
    // No bin is picked first, so this relies on the bin list having a current entry after
    // AreaChange. The left side then has one entry and the right none, and the message about an
    // empty side must win over the one about unequal counts.
    empty.AddClick(P::sdLeft);
    empty.OkClick();
    EXPECT_EQ(messages->last(),
              QStringLiteral("Incorrect bin selection - make sure to select a matching bin for each side."));
    // The right side is still empty, so getting this message shows that the missing bin choice is
    // checked before the sides.
    empty.cmbBin()->Clear();
    empty.OkClick();
    EXPECT_EQ(messages->last(), QStringLiteral("No bin selected."));
    EXPECT_NE(empty.result(), QDialog::Accepted);
}

TEST_F(TouchScreenSettingsTest, TheAreaPickerGivesTheAreaTextAndTheFieldItsNumber)
{
    ScopedScriptedMessages messages;
    // The number is the trimmed part before the " - " separator, and "[all]" yields an empty text,
    // meaning no particular area.
    struct Case {
        const char *text, *number;
    } cases[] = {{"1400 - Northgate packing", "1400"}, {"[all]", ""}, {"  TS14 - Touch packing", "TS14"}};
    for (const Case &c : cases)
        EXPECT_EQ(TfrmSelectArea::AreaNoOf(QString::fromLatin1(c.text)), QString::fromLatin1(c.number)) << c.text;

    TfrmSelectArea picker;
    picker.LoadBuildings();
    EXPECT_EQ(picker.cmbBuilding()->currentText(), QStringLiteral("[all]"));
    EXPECT_EQ(picker.cmbArea()->currentText(), QStringLiteral("[all]"));
    picker.OkClick();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(TfrmSelectArea::AreaNoOf(picker.SelectedAreaText), QString());

    TfrmSelectArea one;
    one.LoadBuildings();
    one.cmbBuilding()->setCurrentIndex(one.cmbBuilding()->findText(QStringLiteral("TSB - Touch building")));
    one.BuildingChange();
    // Index 0 is "[all]" and index 1 the building's single area, which is why index 1 is chosen
    // next.
    ASSERT_EQ(one.cmbArea()->count(), 2);
    one.cmbArea()->setCurrentIndex(1);
    one.OkClick();
    EXPECT_EQ(one.SelectedAreaID, 9611);
    EXPECT_EQ(TfrmSelectArea::AreaNoOf(one.SelectedAreaText), QStringLiteral("TS14"));

    TfrmSelectArea none;
    // With no entry left there is no current area, which is different from choosing "[all]": that
    // is accepted, this is refused.
    none.cmbArea()->Clear();
    none.OkClick();
    EXPECT_EQ(messages->last(), QStringLiteral("No area selected."));
    EXPECT_NE(none.result(), QDialog::Accepted);
}

TEST_F(TouchScreenSettingsTest, TheListButtonsHandThePairsCaptionsAndStoredLists)
{
    TfrmEditTouchScreenSettings dlg;
    FillValid(dlg);
    // Each pair is named by its left field. The right one is found as first + 1, so the two fields
    // of a pair must stay next to each other in TTouchField.
    const struct {
        TTouchField first;
        const char *left, *right;
    } pairs[] = {{tfCompleteSortingBins, "Completed Sorting Bins", "Completed Packing Bins"},
                 {tfPartialSortingBins, "Partial Sorting Bins", "Partial Packing Bins"},
                 {tfAvailableSortingBins, "Available Sorting Bins", "Available Putaway Bins"}};
    for (const auto &p : pairs) {
        TfrmSelectBinsTouchUX picker;
        dlg.PreparePairPicker(p.first, picker);
        EXPECT_EQ(picker.lblSide(TfrmSelectBinsTouchUX::sdLeft)->text(), QString::fromLatin1(p.left));
        EXPECT_EQ(picker.lblSide(TfrmSelectBinsTouchUX::sdRight)->text(), QString::fromLatin1(p.right));
        // Stops the test here if the list is empty, because first() on an empty list is not
        // allowed.
        ASSERT_FALSE(picker.Entries(TfrmSelectBinsTouchUX::sdRight).isEmpty());
        // For the first pair the right field holds "TS03 - Bench 3,TS04", so the picker's first
        // right entry must be "TS03 - Bench 3".
        EXPECT_EQ(picker.Entries(TfrmSelectBinsTouchUX::sdRight).first().BinText,
                  dlg.Edit(TTouchField(p.first + 1))->text().split(QLatin1Char(',')).first());
        EXPECT_NE(dlg.LookupButton(p.first), nullptr);
    }
    // Bin and area fields take typed text in upper case.
    for (TTouchField f : {tfPackingBin, tfPackingArea}) {
        QLineEdit *edit = dlg.Edit(f);
        edit->setText(QStringLiteral("ts06 - bench"));
        // setText does not emit textEdited, which Qt sends for user typing, so the signal is
        // emitted by hand to run the upper-case conversion.
        Q_EMIT edit->textEdited(edit->text());
        EXPECT_EQ(edit->text(), QStringLiteral("TS06 - BENCH"));
    }
    // The counterpart: a workstation name is free text and must keep its case.
    QLineEdit *name = dlg.Edit(tfWorkstationName);
    name->setText(QStringLiteral("Station a"));
    Q_EMIT name->textEdited(name->text());
    EXPECT_EQ(name->text(), QStringLiteral("Station a"));
}
