/*
 * Checks the allocation type editor on two levels: first by calling TCAllocationTypesEditor
 * directly, then by driving the screen and dialogs that edit the same data. Both halves share one
 * fixture, which makes a building with four areas and keeps the ids of the types to delete
 * afterwards. Results are mostly compared with the stored rows through SQL, so an editor that
 * wrote and read the same mistake would still fail. Message boxes go to a ScopedScriptedMessages
 * object, and an answer has to be queued before the call that asks the question.
 */
#include "stockfixture.h"

#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationTypesEditor.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>

#include <functional>

namespace allocation_types_editor_test {

using stockfixture::join;
using stockfixture::scalarInt;

// Types made by the editor in a test are removed with all their rows.
class AllocationTypesEditor : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // The building's number ends each area name, so names from different buildings do not
        // collide. Tests that compare name lists build the expected text the same way, as in
        // "ATEA2" + num(b).
        b = building();
        a2 = area(b, "", "ATEA2" + num(b));
        b1 = area(b, "", "ATEB1" + num(b));
        c3 = area(b, "", "ATEC3" + num(b));
        // Area type 40 is the one ReadAreas must leave out; the other three areas take the
        // fixture's default type.
        hidden = area(b, "areatypeid = 40", "ATEA0" + num(b));
    }

    void TearDown() override
    {
        // Rows in the child tables go before the type they belong to. A type that the test has
        // already deleted matches nothing here, so its id may stay in the list.
        for (int id : types)
            testdb::exec("delete from allocatetypes_invorder where allocatetypeid = " + num(id) +
                         ";delete from allocatetypes_sourceareas where allocatetypeid = " + num(id) +
                         ";delete from allocatetypes_targetareas where allocatetypeid = " + num(id) +
                         ";delete from allocatetypes_fullhusourceareas where allocatetypeid = " + num(id) +
                         ";delete from allocatetypes_wdtargetareas where allocatetypeid = " + num(id) +
                         ";delete from allocatetypes_postptlareas where allocatetypeid = " + num(id) +
                         ";delete from allocatetypes_deptrules where allocatetypeid = " + num(id) +
                         ";delete from allocatetypes where allocatetypeid = " + num(id));
        // Comes last, because the rows deleted above refer to areas that the base fixture made.
        StockFixture::TearDown();
    }

    // Each call builds a new editor on the shared core and query, so a value read back after a
    // save cannot come from what an earlier editor object remembered.
    TCAllocationTypesEditor editor() { return TCAllocationTypesEditor(*core, *query); }
    // Registers the id at once, so the teardown removes the type even if the test fails on its
    // next line. A type made through the screen does not pass here and has to be added to the list
    // by hand.
    int newType()
    {
        const int id = editor().NewType();
        types.push_back(id);
        return id;
    }
    // ReadAreas answers for the whole database; the filter keeps areas of other buildings out of
    // the tests. The excluded area is let through on purpose: were the editor to offer it, it
    // would appear here too.
    QList<TArea> own()
    {
        QList<TArea> areas;
        for (const TArea &area : editor().ReadAreas())
            if (area.AreaID == a2 || area.AreaID == b1 || area.AreaID == c3 || area.AreaID == hidden)
                areas.append(area);
        return areas;
    }
    // Reports a missing area as a failure and returns an empty one, since the fatal ASSERT macros
    // cannot be used in a function that returns a value.
    TArea areaOf(int id)
    {
        for (const TArea &area : own())
            if (area.AreaID == id)
                return area;
        ADD_FAILURE() << "area " << id << " not offered";
        return {};
    }
    // The column may be any SQL expression, so a test can join several columns with '/' and
    // compare them at once. A null makes the whole joined text null, hence the coalesce around
    // columns that may be empty.
    std::string typeCol(int id, const std::string &column)
    {
        return testdb::scalar("select " + column + " from allocatetypes where allocatetypeid = " + num(id));
    }
    // A type that passes every check.
    TAllocationTypeEdit valid(int id)
    {
        // Starts from the stored type and changes only the copy in memory. The source areas are
        // given as b1, a2, against their name order, so that a test can see whether the editor
        // sorts them.
        TAllocationTypeEdit t = editor().Read(id, own());
        t.SourceAreas = {areaOf(b1), areaOf(a2)};
        t.TargetAreas = {areaOf(c3)};
        return t;
    }

    int b = 0, a2 = 0, b1 = 0, c3 = 0, hidden = 0;
    // Ids the teardown deletes by.
    std::vector<int> types;
};

TEST_F(AllocationTypesEditor, ANewTypeHasItsDefaultsAndFifteenParameters)
{
    const int id = newType();
    const TAllocationTypeEdit t = editor().Read(id, own());
    EXPECT_EQ(t.Description, QStringLiteral("New type"));
    EXPECT_FALSE(t.Active);
    EXPECT_TRUE(t.SourceStorage && t.SourcePick);
    EXPECT_TRUE(t.SourceAreas.isEmpty() && t.TargetAreas.isEmpty());
    EXPECT_FALSE(t.NoTargetRoute || t.TargetAreaOnly);
    EXPECT_TRUE(t.TargetDedicatedPU && t.TargetDedicatedBin && t.TargetOpenBin);
    // Puts each parameter into one text as position:name=value/active, so the first reads
    // "1:Partial HU=Enabled/1". One comparison then catches a missing, extra, renamed or reordered
    // parameter.
    EXPECT_EQ(testdb::scalar("select string_agg(sortindex || ':' || parametername || '=' || parametervalue || '/' || "
                             "activeind, ';' order by sortindex) from allocatetypes_invorder where allocatetypeid = " +
                             num(id)),
              "1:Partial HU=Enabled/1;2:HU types=Pick -> Storage/1;3:Areas=Sorted ascending/1;4:Bin number=Sorted "
              "ascending/1;5:HU Stack date=LIFO/1;6:HU Create date=FIFO/1;7:HU number=Sorted ascending/1;8:Stock "
              "age=FIFO/1;9:Stock quantity=Smallest first/1;10:Item Att 1=Sorted ascending/1;11:Item Att 2=Sorted "
              "ascending/1;12:HU Expiry=Sorted ascending/1;13:Item Att Value 1=Sorted ascending/1;14:Item Att Value "
              "2=Sorted ascending/1;15:Item Att Value 3=Sorted ascending/1");
    // The default description already satisfies the description check, so the first thing a new
    // type is refused for is its empty source list.
    EXPECT_EQ(TCAllocationTypesEditor::Refusal(t), QStringLiteral("Please select at least one source area"));
    for (const TArea &area : editor().ReadAreas())
        EXPECT_NE(area.AreaID, hidden) << "area type 40 is left out";
}

// Each case spoils a valid type in one way, so the message can be traced to that one check.
// Refusal is static and judges the edit alone, without saving it.
TEST_F(AllocationTypesEditor, TheSaveChecksComeInTheirOrder)
{
    const int id = newType();
    struct Case
    {
        // Held as std::function because one of the changes captures the fixture to look up areas,
        // while the others capture nothing.
        std::function<void(TAllocationTypeEdit &)> change;
        QString message;
    } cases[] = {
        {[](TAllocationTypeEdit &t) { t.Description = QStringLiteral("  "); },
         QStringLiteral("Please enter a description first")},
        {[](TAllocationTypeEdit &t) { t.FullHUFirst = true; },
         QStringLiteral("Please select at least one full hu source area")},
        {[](TAllocationTypeEdit &t) { t.SourceStorage = t.SourcePick = false; },
         QStringLiteral("Please select at least one source HU type")},
        {[](TAllocationTypeEdit &t) { t.Expedite = true; }, QStringLiteral("Please select the expedite area")},
        {[](TAllocationTypeEdit &t) { t.StageArea = true; }, QStringLiteral("Please select the staging area")},
        {[](TAllocationTypeEdit &t) { t.TargetAreas.clear(); }, QStringLiteral("Please select at least one target area")},
        {[](TAllocationTypeEdit &t) { t.ExpiryField = QStringLiteral("ItemAtt1"); },
         QStringLiteral("Please select if the stock must be within expiry or expired")},
        {[&](TAllocationTypeEdit &t) {
             // The valid type has a single target area, which this setting accepts; it takes more
             // than one to be refused.
             t.TargetAreaOnly = true;
             t.TargetAreas = {areaOf(a2), areaOf(b1), areaOf(c3)};
         },
         QStringLiteral("The target assignment is set to an area only, but you've selected more than one target area.  "
                        "Please select only one target area")},
        {[](TAllocationTypeEdit &t) { t.UseItemAttValue = true; },
         QStringLiteral("Please select an item attribute value to allocate by.")},
    };
    for (const Case &c : cases) {
        // Read afresh for each case; otherwise an earlier change, such as the blank description,
        // would still be there and its message would hide the later ones.
        TAllocationTypeEdit t = valid(id);
        c.change(t);
        EXPECT_EQ(TCAllocationTypesEditor::Refusal(t), c.message);
    }
    // An empty text means the save is allowed. This also proves that the refusals above came from
    // the changes and not from the starting type.
    EXPECT_EQ(TCAllocationTypesEditor::Refusal(valid(id)), QString());
}

TEST_F(AllocationTypesEditor, SavingStoresTheListTextsAndChildRows)
{
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    const int id = newType();
    TAllocationTypeEdit t = valid(id);
    // Leaves pick as the only source kind, which is stored both as a name and as an id: "Pick/2".
    t.SourceStorage = false;
    t.TargetAreaOnly = true;
    t.UseItemAttValue = true;
    t.ItemAttValueX = QStringLiteral("ItemAttValue2");
    // An expedite area is filled in while the option is off. The area must not be stored, which
    // shows below as 0 from the coalesce.
    t.Expedite = false;
    t.ExpediteAreaID = c3;
    // An empty count is stored as null and not as zero; the query below turns null into -1 to tell
    // the two apart.
    t.PigeonHoleCount = QString();
    t.OrdersPerSequence = QStringLiteral("4");
    ASSERT_TRUE(editor().Save(t));
    EXPECT_EQ(typeCol(id, "sourcehutypenolist || '/' || sourcehutypeidlist"), "Pick/2");
    // The areas were handed over as b1, a2 but are stored in name order. The id list follows the
    // same order, so the first id belongs to the first name.
    EXPECT_EQ(typeCol(id, "sourceareanolist || '/' || sourceareaidlist"),
              "ATEA2" + num(b) + ",ATEB1" + num(b) + "/" + num(a2) + "," + num(b1));
    EXPECT_EQ(typeCol(id, "targetareaonly || '/' || notargetroute || '/' || coalesce(expediteareaid, 0)"), "1/0/0");
    EXPECT_EQ(typeCol(id, "useitemattvaluex || '/' || coalesce(ptlpigeonholecount, -1) || '/' || ptlorderspersequence"),
              "ItemAttValue2/-1/4");
    // The areas are kept twice, as texts on the type and as rows in the child tables, and a save
    // has to write both.
    EXPECT_EQ(scalarInt("select count(*) from allocatetypes_sourceareas where allocatetypeid = " + num(id)), 2);
    EXPECT_EQ(scalarInt("select count(*) from allocatetypes_targetareas where allocatetypeid = " + num(id)), 1);

    // Read back as saved; a not-whole number refuses the write.
    const TAllocationTypeEdit back = editor().Read(id, own());
    EXPECT_EQ(back.SourceAreas.size(), 2);
    EXPECT_TRUE(back.TargetAreaOnly);
    EXPECT_EQ(back.ItemAttValueX, QStringLiteral("ItemAttValue2"));
    t.OrdersPerSequence = QStringLiteral("4.5");
    // The number fields hold text until they are written, so the write is where "4.5" is turned
    // down. failureOf hands back the error's text for comparison.
    EXPECT_EQ(stockfixture::failureOf([&] { editor().Write(t); }),
              QStringLiteral("Orders per sequence must be a whole number."));
}

TEST_F(AllocationTypesEditor, OverAllocationNeedsUnpackingAndTheQuestionsCanStopTheSave)
{
    ScopedScriptedMessages messages;
    const int id = newType();
    // Sets a combination by SQL that the editor does not save: over-allocation without unpacking.
    // The tripled quotes store the attribute name with quote characters around it.
    testdb::exec("update allocatetypes set isunpack = 0, allowoverallocate = 1, useitemattvaluex = '''ItemAttValue1''' "
                 "where allocatetypeid = " + num(id));
    TAllocationTypeEdit t = valid(id);
    // Without unpacking the flag reads as off although the column holds 1, and the save below then
    // writes that 0 to the column.
    EXPECT_FALSE(t.OverAllocate);
    EXPECT_EQ(t.ItemAttValueX, QStringLiteral("ItemAttValue1")) << "older quoted values still read";
    ASSERT_TRUE(editor().Save(t));
    EXPECT_EQ(typeCol(id, "allowoverallocate"), "0");

    setKey("USE_SERVER_ALLOCATION", "1");
    // Read again after the save, so that this edit starts from the row as it is now stored.
    t = valid(id);
    t.UseScaling = true;
    t.Description = QStringLiteral("Scaled");
    // Queued before the save, which asks while it runs.
    messages->answer(mrNo);
    EXPECT_FALSE(editor().Save(t));
    EXPECT_TRUE(messages->last().startsWith(
        QStringLiteral("You are using server side allocation but you have selected \"Use Scaling\"")));
    // The No left both the scaling flag and the new description unwritten, so the question is put
    // before anything is stored.
    EXPECT_EQ(typeCol(id, "usescaling || '/' || allocatetypedesc"), "0/New type");

    // With scaling off its question no longer comes up, and the next one asked is about the
    // missing route.
    t.UseScaling = false;
    t.NoTargetRoute = true;
    messages->answer(mrNo);
    EXPECT_FALSE(editor().Save(t));
    EXPECT_EQ(messages->last(),
              QStringLiteral("You have selected to not create a route on HU's that aren't in the target location(s).\n\n"
                             "This setting is best used for withdrawal, please note that if you are not using "
                             "withdrawal,\nyou will have to manually move the source HU to the target areas to get it "
                             "to pick-ready status.\n\nWould you like to continue?"));
    EXPECT_EQ(typeCol(id, "notargetroute"), "0");
}

TEST_F(AllocationTypesEditor, ParametersMoveThroughASpareSequence)
{
    const int id = newType();
    // Moves the parameter at position 2 to position 1; the one it displaces takes position 2.
    editor().MoveParameter(id, 2, 1);
    EXPECT_EQ(testdb::scalar("select string_agg(sortindex || ':' || parametername, ',' order by sortindex) from "
                             "allocatetypes_invorder where allocatetypeid = " + num(id) + " and sortindex <= 2"),
              "1:HU types,2:Partial HU");
    // Position 99 holds a parameter only during the swap. A row left there would mean the move
    // stopped halfway and the type lost a position.
    EXPECT_EQ(scalarInt("select count(*) from allocatetypes_invorder where sortindex = 99 and allocatetypeid = " +
                        num(id)),
              0);
    // The swap changes two positions and leaves the range 1 to 15 as it was.
    EXPECT_EQ(editor().HighestParameter(id), 15);

    // An inactive parameter leaves the stock order.
    editor().SaveParameter(id, QStringLiteral("Bin number"), false, QStringLiteral(" Sorted descending "));
    // The value was passed with spaces at both ends and is stored without them.
    EXPECT_EQ(testdb::scalar("select activeind || '/' || parametervalue from allocatetypes_invorder where "
                             "allocatetypeid = " + num(id) + " and parametername = 'Bin number'"),
              "0/Sorted descending");
    QStringList active;
    for (const TStockOrderParameter &parameter : TCAllocateTypes(*core, *query).StockOrderParameters(id))
        active.append(parameter.Name);
    // Fifteen parameters less the one just switched off.
    EXPECT_EQ(active.size(), 14);
    EXPECT_FALSE(active.contains(QStringLiteral("Bin number")));
    EXPECT_EQ(TCAllocationTypesEditor::ParameterValues(QStringLiteral("HU Stack date")),
              (QStringList{QStringLiteral("FIFO"), QStringLiteral("LIFO")}));
}

// Covers rule numbering and the rule checks first, then uses the rules just made to show that
// deleting the type clears its child tables.
TEST_F(AllocationTypesEditor, DeletingATypeTakesAllItsRowsAndRulesNumberOn)
{
    const int id = newType();
    // With no rules yet, numbering starts at 1.
    EXPECT_EQ(editor().NextRuleNumber(id), 1);
    EXPECT_EQ(TCAllocationTypesEditor::RuleRefusal({}), QStringLiteral("Please select a department."));
    TCAllocationTypesEditor::TDeptRule rule;
    rule.DepartmentNo = QStringLiteral("D1");
    // The department is checked before the area, so an empty rule gets the first message and a
    // rule with only a department gets this one.
    EXPECT_EQ(TCAllocationTypesEditor::RuleRefusal(rule), QStringLiteral("Please select a destination area."));
    rule.AreaID = a2;
    rule.RuleNo = 1;
    editor().SaveRule(id, rule);
    // The rule carries no id, so saving it a second time adds another rule instead of changing the
    // first.
    rule.RuleNo = 5;
    editor().SaveRule(id, rule);
    // The next number is the highest plus one, 5 + 1 = 6. Counting the two rules would have given
    // 3.
    EXPECT_EQ(editor().NextRuleNumber(id), 6);

    TAllocationTypeEdit t = valid(id);
    // Fills the withdrawal and post put-to-light lists, so that the zero counts after the delete
    // show rows removed and not tables that were empty all along.
    t.WithdrawalAreas = {areaOf(b1)};
    t.PostPTLAreas = {areaOf(c3), areaOf(a2)};
    editor().Write(t);
    // Given as c3, a2 and stored in name order, like the source areas.
    EXPECT_EQ(typeCol(id, "postptltargetareanolist"), "ATEA2" + num(b) + ",ATEC3" + num(b));
    editor().DeleteType(id);
    for (const char *table : {"allocatetypes", "allocatetypes_invorder", "allocatetypes_sourceareas",
                              "allocatetypes_targetareas", "allocatetypes_wdtargetareas", "allocatetypes_postptlareas",
                              "allocatetypes_deptrules"})
        EXPECT_EQ(scalarInt(std::string("select count(*) from ") + table + " where allocatetypeid = " + num(id)), 0)
            << table;
}

} // namespace allocation_types_editor_test

#include "core/widgets/uCheckListBox.h"
#include "orders/allocation/ufrmAllocationTypeDialogs.h"
#include "orders/allocation/ufrmAllocationTypes.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace allocation_types_editor_test {

// Follows one type through the screen from New to a saved state: a refused save, linked check
// boxes, a second refusal, a save that succeeds, and moving a parameter.
TEST_F(AllocationTypesEditor, TheScreenEditsANewType)
{
    ScopedScriptedMessages messages;
    TfrmAllocationTypes screen;
    screen.show();
    screen.NewClick();
    // New leaves the list on the type it made, so the current row gives the id that the teardown
    // needs.
    const int id = screen.qryTypes()->FieldByName("ALLOCATETYPEID").AsInteger();
    types.push_back(id);
    // Control finds a widget by name and the cast is not checked at run time, so the name and the
    // class written here must agree with the form.
    EXPECT_EQ(static_cast<QLineEdit *>(screen.Control(QStringLiteral("edtAllocationTypeDesc")))->text(),
              QStringLiteral("New type"));
    EXPECT_TRUE(static_cast<QRadioButton *>(screen.Control(QStringLiteral("rbtnAssignToTarget")))->isChecked());
    // A new type can be saved straight away, before anything is edited.
    EXPECT_TRUE(screen.btnSave()->isEnabled());
    EXPECT_EQ(screen.qryParameters()->RecordCount(), 15);

    screen.btnSaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select at least one source area"));

    // Unpacking brings scaling with it.
    auto *unpack = static_cast<QCheckBox *>(screen.Control(QStringLiteral("chkUnpack")));
    // Setting the box from code runs the same handler as a click, which shows the message and
    // checks the scaling box.
    unpack->setChecked(true);
    EXPECT_EQ(messages->last(), QStringLiteral("Unpacking and Scaling must be used together."));
    EXPECT_TRUE(static_cast<QCheckBox *>(screen.Control(QStringLiteral("chkUseScaling")))->isChecked());
    unpack->setChecked(false);

    // List 1 holds the source areas and list 2 the targets. Each entry carries its area id as its
    // object, so entries are found by id and not by position. Areas already checked stay checked.
    const auto checkArea = [&](int list, int areaId) {
        TCheckListBox *box = screen.AreaList(list);
        for (int i = 0; i < box->Count(); ++i)
            if (box->Object(i).toInt() == areaId)
                box->SetChecked(i, true);
    };
    checkArea(1, b1);
    // Three targets, so that assigning to an area only is refused at the first save.
    checkArea(2, a2);
    checkArea(2, b1);
    checkArea(2, c3);
    static_cast<QRadioButton *>(screen.Control(QStringLiteral("rbtnAssignToArea")))->setChecked(true);
    EXPECT_FALSE(screen.Control(QStringLiteral("chkTargetOpenBin"))->isEnabled());
    screen.btnSaveClick();
    EXPECT_TRUE(messages->last().startsWith(QStringLiteral("The target assignment is set to an area only")));
    TCheckListBox *targets = screen.AreaList(2);
    // Sets every entry and not just c3, because the other two must be unchecked for the save to
    // pass.
    for (int i = 0; i < targets->Count(); ++i)
        targets->SetChecked(i, targets->Object(i).toInt() == c3);
    screen.btnSaveClick();
    EXPECT_EQ(typeCol(id, "targetareaonly || '/' || notargetroute || '/' || targetareaidlist || '/' || "
                          "sourceareaidlist"),
              "1/0/" + num(c3) + "/" + num(b1));
    // A successful save leaves nothing to store, so the button goes off again.
    EXPECT_FALSE(screen.btnSave()->isEnabled());

    // Move down is not offered on the last parameter; moving 2 up swaps it with 1.
    screen.qryParameters()->Last();
    EXPECT_FALSE(screen.Item(QStringLiteral("miMoveDown"))->isEnabled());
    screen.qryParameters()->Locate(QStringLiteral("SORTINDEX"), 2);
    screen.MoveParameter(-1);
    // The grid stays with the parameter that was moved, not with position 2 where it started.
    EXPECT_EQ(screen.qryParameters()->FieldByName("SORTINDEX").AsInteger(), 1);
    EXPECT_EQ(screen.qryParameters()->FieldByName("PARAMETERNAME").AsString(), QStringLiteral("HU types"));
    screen.close();
}

// The put-to-light page is a tab of its own: hidden with its controls while the
// integration is off, shown while the type's flag is checked.
TEST_F(AllocationTypesEditor, ThePutToLightPageIsATabOfItsOwn)
{
    ScopedScriptedMessages messages;
    // Each turn sets the key before it builds a new screen, so the screen starts with the setting
    // under test.
    for (bool integration : {false, true}) {
        SCOPED_TRACE(integration);
        setKey("PTLINTEGRATIONENABLED", integration ? "1" : "0");
        TfrmAllocationTypes screen;
        screen.show();
        QTabWidget *tabs = screen.Tabs();
        // A hidden tab still counts, so the page keeps index 2 in both turns. The check is fatal
        // because the lines below use the tabs by index.
        ASSERT_EQ(tabs->count(), 3);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("Source"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Target"));
        EXPECT_EQ(tabs->tabText(2), QStringLiteral("Put to light settings"));
        auto *flag = static_cast<QCheckBox *>(screen.Control(QStringLiteral("chkFlagForPTLIntegration")));
        // Checked in both turns: with the integration off, even a flagged type must not bring the
        // page up.
        flag->setChecked(true);
        EXPECT_EQ(tabs->isTabVisible(2), integration);
        EXPECT_EQ(flag->isVisible(), integration);
        tabs->setCurrentIndex(0);
        // On the source tab no control of the put-to-light page shows through.
        for (const char *name : {"chkPTLAutoSequence", "cmbPostPTLPackedRouting", "chkPostPTLRouting"})
            EXPECT_FALSE(screen.Control(QString::fromLatin1(name))->isVisible()) << name;
        if (integration) {
            // isVisible is true only for a control whose page is the current one, so the page has
            // to be opened before its controls are checked.
            tabs->setCurrentIndex(2);
            EXPECT_TRUE(screen.Control(QStringLiteral("chkPTLAutoSequence"))->isVisible());
            // Clearing the flag while its page is open has to take the page away, not just its
            // controls.
            flag->setChecked(false);
            EXPECT_FALSE(tabs->isTabVisible(2));
            EXPECT_FALSE(screen.Control(QStringLiteral("chkPTLAutoSequence"))->isVisible());
        }
        screen.close();
    }
}

// The detail is read again only for another type: the list landing on the shown type
// again keeps what is typed, and a move away from an unsaved edit asks first.
TEST_F(AllocationTypesEditor, TheDetailKeepsAnUnsavedEditUntilTheUserLetsItGo)
{
    ScopedScriptedMessages messages;
    const int first = newType(), second = newType();
    // New types share one description; different texts show which type the detail has loaded.
    testdb::exec("update allocatetypes set allocatetypedesc = 'ATE first' where allocatetypeid = " + num(first) +
                 ";update allocatetypes set allocatetypedesc = 'ATE second' where allocatetypeid = " + num(second));
    TfrmAllocationTypes screen;
    screen.show();
    // This name hides the fixture's list of ids inside the test. That is harmless here, as newType
    // has already registered both types.
    TPgQuery &types = *screen.qryTypes();
    auto *description = static_cast<QLineEdit *>(screen.Control(QStringLiteral("edtAllocationTypeDesc")));
    ASSERT_TRUE(types.Locate(QStringLiteral("ALLOCATETYPEID"), first));
    ASSERT_EQ(description->text(), QStringLiteral("ATE first"));
    description->setText(QStringLiteral("ATE typed"));
    // setText does not emit textEdited, which Qt keeps for typing by the user, so the signal is
    // sent by hand to mark the edit.
    emit description->textEdited(description->text());
    ASSERT_TRUE(screen.btnSave()->isEnabled());
    // Starts the message count at zero for the checks below.
    messages->clear();

    // Going to the bookmark of the current row lands on the same type, so nothing may be reloaded
    // and nothing asked.
    types.GotoBookmark(types.GetBookmark());
    EXPECT_EQ(description->text(), QStringLiteral("ATE typed"));
    EXPECT_TRUE(screen.btnSave()->isEnabled());
    EXPECT_EQ(messages->count(), 0);

    messages->answer(mrNo);
    types.Locate(QStringLiteral("ALLOCATETYPEID"), second);
    EXPECT_EQ(messages->last(), QStringLiteral("The changes to this allocation type are not saved. Do you want to "
                                               "discard them?"));
    // The answer No puts the list back on the first type, so list and detail still show the same
    // one.
    EXPECT_EQ(types.FieldByName("ALLOCATETYPEID").AsInteger(), first);
    EXPECT_EQ(description->text(), QStringLiteral("ATE typed"));

    messages->answer(mrYes);
    types.Locate(QStringLiteral("ALLOCATETYPEID"), second);
    // Two questions so far: one answered No, one answered Yes.
    EXPECT_EQ(messages->count(), 2);
    EXPECT_EQ(description->text(), QStringLiteral("ATE second"));
    EXPECT_FALSE(screen.btnSave()->isEnabled());

    types.Locate(QStringLiteral("ALLOCATETYPEID"), first);
    // Nothing is unsaved now, so this move asks nothing and the count stays at 2.
    EXPECT_EQ(messages->count(), 2);
    EXPECT_EQ(description->text(), QStringLiteral("ATE first"));
    // The typed text was discarded and never reached the table.
    EXPECT_EQ(typeCol(first, "allocatetypedesc"), "ATE first");
    screen.close();
}

// New over an unsaved edit asks as a move away does; No keeps the edit and makes no type.
TEST_F(AllocationTypesEditor, NewOverAnUnsavedEditAsksFirst)
{
    ScopedScriptedMessages messages;
    const int first = newType();
    TfrmAllocationTypes screen;
    screen.show();
    TPgQuery &list = *screen.qryTypes();
    auto *description = static_cast<QLineEdit *>(screen.Control(QStringLiteral("edtAllocationTypeDesc")));
    ASSERT_TRUE(list.Locate(QStringLiteral("ALLOCATETYPEID"), first));
    description->setText(QStringLiteral("ATE typed"));
    emit description->textEdited(description->text());
    ASSERT_TRUE(screen.btnSave()->isEnabled());
    messages->clear();
    // Counts the types of the whole table, so a type made under any name would show.
    const std::string count = testdb::scalar("select count(*) from allocatetypes");

    messages->answer(mrNo);
    screen.NewClick();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), QStringLiteral("The changes to this allocation type are not saved. Do you want to "
                                               "discard them?"));
    EXPECT_EQ(testdb::scalar("select count(*) from allocatetypes"), count);
    EXPECT_EQ(list.FieldByName("ALLOCATETYPEID").AsInteger(), first);
    EXPECT_EQ(description->text(), QStringLiteral("ATE typed"));
    EXPECT_TRUE(screen.btnSave()->isEnabled());

    messages->answer(mrYes);
    screen.NewClick();
    const int made = list.FieldByName("ALLOCATETYPEID").AsInteger();
    ASSERT_NE(made, first);
    // Made through the screen, so it is registered here; the check above makes sure it is a new id
    // and not the first type again.
    types.push_back(made);
    EXPECT_EQ(messages->count(), 2);
    EXPECT_EQ(description->text(), QStringLiteral("New type"));
    EXPECT_EQ(typeCol(first, "allocatetypedesc"), "New type");
    screen.close();
}

TEST_F(AllocationTypesEditor, TheRuleDialogProposesTheNextNumberAndWantsItsChoices)
{
    ScopedScriptedMessages messages;
    const int id = newType();
    // A rule numbered 3 is put in directly, so the dialog should propose 4.
    testdb::exec("insert into allocatetypes_deptrules (allocatetypeid, departmentno, areaid, ruleno) values (" +
                 num(id) + ", 'X', " + num(a2) + ", 3)");
    TfrmEditAllocationPTLDeptRule dialog;
    // A rule id of 0 opens the dialog for a new rule.
    dialog.Setup(id, 0);
    EXPECT_EQ(dialog.edtRuleNo()->text(), QStringLiteral("4"));
    dialog.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select a department."));
    // The refused OK leaves the result at cancel, so a caller does not take the dialog as
    // accepted.
    EXPECT_EQ(dialog.ModalResult(), mrCancel);

    TfrmEditAllocationTypeParameter parameter;
    parameter.Setup(id, true, QStringLiteral("Stock quantity"), QStringLiteral("Smallest last"));
    EXPECT_EQ(parameter.cmbValue()->currentText(), QStringLiteral("Smallest last"));
    parameter.chkActive()->setChecked(false);
    parameter.btnOKClick();
    // Switching a parameter off keeps its value, so both are stored by the one OK.
    EXPECT_EQ(testdb::scalar("select activeind || '/' || parametervalue from allocatetypes_invorder where "
                             "allocatetypeid = " + num(id) + " and parametername = 'Stock quantity'"),
              "0/Smallest last");
}

} // namespace allocation_types_editor_test
