// The auto-routing rules editor, driven offscreen. Its actions commit, so each test
// removes the types it made.
#include "autoroute_fixture.h"

#include "core/widgets/uJHComboBox.h"
#include "receiving/routing/ufrmEditRouteTypes.h"
#include "receiving/routing/ufrmSelectRuleType.h"
#include "scriptedmessages.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <vector>

using autoroutefixture::AutoRouteFixture;
using autoroutefixture::num;

namespace {

// Drives the rules editor form through its public methods, its scripted type chooser and clicks on
// its child widgets, then reads the saved rows back with SQL. The form commits what it saves, so
// no surrounding transaction can undo a test. SetUp therefore leaves the one it is given, and the
// ids collected in m_types, m_areas and m_buildings tell TearDown what to delete. A test starts
// with newTypeAndRule, which leaves a rule open for editing, and goes on to save, cancel or reload
// it.
class EditRouteTypes : public AutoRouteFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because db() and core are used right after it. The user then
        // holds one action, AUTOROUTE_EDIT, which one test takes away again to see the screen
        // locked.
        AutoRouteFixture::SetUp();
        db().Rollback(); // the screen's actions commit on their own
        core->User().FActions = QStringList{QStringLiteral("AUTOROUTE_EDIT")};
    }

    void TearDown() override
    {
        // The deletes are meant to last, so they run only outside a transaction. Rows go child
        // first: parameters, then rules, then the type. They come before the base tear-down, while
        // the connection is still in use.
        if (!db().InTransaction()) {
            for (int id : m_types)
                exec("delete from autoroute_ruleparams where ruleid in (select ruleid from autoroute_rules "
                     "where autorouteid = " + num(id) + "); delete from autoroute_rules where autorouteid = " + num(id)
                     + "; delete from autoroute where autorouteid = " + num(id));
            // Areas go before the buildings they belong to.
            for (int id : m_areas)
                exec("delete from areas where areaid = " + num(id));
            for (int id : m_buildings)
                exec("delete from buildings where buildingid = " + num(id));
        }
        AutoRouteFixture::TearDown();
    }

    template <class T>
    T *child(QWidget &f, const char *name)
    {
        // The expectation prints the widget name when the look-up fails. It is an EXPECT because
        // gtest's ASSERT macros can't be used in a function that returns a value, so the caller
        // still receives the null pointer.
        T *w = f.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A new type and a new rule of the code through the screen; the rule is being edited.
    int newTypeAndRule(TfrmAutoRoute &f, const QString &code)
    {
        // The id is noted before the type is saved, so the tear-down knows it even if a later step
        // throws.
        f.NewRouteType();
        const int type = f.CurrentTypeID();
        m_types.push_back(type);
        f.SaveRouteType();
        // The hook stands in for the modal chooser: it sets the code and returns true, as if the
        // user had accepted. It has to be in place before NewRule, and it captures the code by
        // value because the form keeps the hook after this method has returned.
        f.RunRuleTypeDialog = [code](TfrmSelectRuleType &d) {
            d.SelectedRuleType = code;
            return true;
        };
        f.NewRule();
        return f.CurrentRuleID();
    }

    std::string paramValue(int ruleId, const std::string &name)
    {
        // A stored SQL NULL comes back as the text <null>, so a test can tell it from a stored
        // empty value.
        return scalar("select coalesce(paramvalue, '<null>') from autoroute_ruleparams where ruleid = " + num(ruleId)
                      + " and paramname = '" + name + "'");
    }

    std::vector<int> m_types, m_areas, m_buildings;
};

TEST_F(EditRouteTypes, ANewPickingRuleSavedUnchangedStoresItsPageAsShown)
{
    ScopedScriptedMessages messages;
    TfrmAutoRoute f;
    // The rule is saved with no field touched, so what reaches the tables is what the page showed
    // for a fresh PICKING rule.
    const int rule = newTypeAndRule(f, QStringLiteral("PICKING"));
    ASSERT_NE(rule, 0);
    EXPECT_TRUE(f.EditingRule);
    EXPECT_EQ(child<QTabWidget>(f, "pcRuleType")->currentWidget()->objectName(), QStringLiteral("tsPickUnit"));
    child<QPushButton>(f, "btnSaveRule")->click();
    EXPECT_FALSE(f.EditingRule);
    EXPECT_EQ(paramValue(rule, "RULE_Pick_BinPriority"), "0");
    EXPECT_EQ(paramValue(rule, "RULE_Pick_FailHigherPriorityInBulk"), "0");
    EXPECT_EQ(paramValue(rule, "RULE_Pick_FailHigherPriorityInPutaway"), "0");
    // The cast to text makes the || operators join the columns as strings: priority 1, enabled 1,
    // both log flags 1, then NOTE3 twice gives 1111NOTE3NOTE3.
    EXPECT_EQ(scalar("select priority::text || enabled || logfailure || logsucceed || failresultfield || succeedresultfield "
                     "from autoroute_rules where ruleid = " + num(rule)),
              "1111NOTE3NOTE3");
    EXPECT_EQ(messages->count(), 0);

    // A cancelled chooser writes nothing.
    f.RunRuleTypeDialog = [](TfrmSelectRuleType &) { return false; };
    f.NewRule();
    // The count stays at 1, the rule saved above, so the refused chooser added no second row.
    EXPECT_EQ(scalarInt("select count(*) from autoroute_rules where autorouteid = " + num(m_types.back())), 1);
}

TEST_F(EditRouteTypes, EvaluateNextRuleOnSuccessIsNeverEnabledButAStoredOneIsKept)
{
    ScopedScriptedMessages messages;
    TfrmAutoRoute f;
    const int rule = newTypeAndRule(f, QStringLiteral("BULK"));
    QRadioButton *next = child<QRadioButton>(f, "rbSuccessNext");
    EXPECT_FALSE(next->isEnabled()); // editing
    f.CancelRule();
    EXPECT_FALSE(next->isEnabled()); // browse
    // The value is written behind the screen's back, since its button can't be chosen by a user.
    // ShowRule then has to reload the rule to pick it up.
    exec("update autoroute_rules set succeedactionid = (select actionid from autoroute_action where actionno = 'NEXT') "
         "where ruleid = " + num(rule));
    f.ShowRule();
    EXPECT_TRUE(next->isChecked());
    f.EditRule();
    EXPECT_FALSE(next->isEnabled());
    // The disabled button is still checked, and saving must write NEXT back instead of replacing
    // it with an action that can be chosen.
    f.SaveRule();
    EXPECT_EQ(scalar("select a.actionno from autoroute_rules r join autoroute_action a on a.actionid = r.succeedactionid "
                     "where r.ruleid = " + num(rule)),
              "NEXT");
}

TEST_F(EditRouteTypes, AnUnknownStoredActionStopsShowingTheRule)
{
    ScopedScriptedMessages messages;
    TfrmAutoRoute f;
    const int rule = newTypeAndRule(f, QStringLiteral("PUTAWAY"));
    // Editing ends here, so the later ShowRule calls display the stored rule from browse state.
    f.CancelRule();
    struct Case
    {
        const char *column;
        const char *message;
    };
    // In each pass both columns are first set to accepted actions, NEXT for failure and COMMIT for
    // success, and then one of them becomes UNPACK. Without that reset the second pass would still
    // carry the bad fail action of the first, and the message could not be tied to the succeed
    // column.
    for (const Case &c : {Case{"failactionid", "Invalid Fail Action"}, Case{"succeedactionid", "Invalid Succeed Action"}}) {
        exec("update autoroute_rules set failactionid = (select actionid from autoroute_action where actionno = 'NEXT'), "
             "succeedactionid = (select actionid from autoroute_action where actionno = 'COMMIT') where ruleid = "
             + num(rule));
        exec(std::string("update autoroute_rules set ") + c.column
             + " = (select actionid from autoroute_action where actionno = 'UNPACK') where ruleid = " + num(rule));
        // Clearing keeps the message of the previous pass from satisfying the check below.
        messages->clear();
        ShowErrorsOf([&] { f.ShowRule(); });
        EXPECT_EQ(messages->last(), QString::fromLatin1(c.message));
    }
}

TEST_F(EditRouteTypes, WithoutTheEditRightNothingCanBeChanged)
{
    ScopedScriptedMessages messages;
    TfrmAutoRoute f;
    newTypeAndRule(f, QStringLiteral("PICKING"));
    f.CancelRule();
    // The right is withdrawn after the type and the rule exist, so the lock is tested on a screen
    // that has something to edit. UpdateEditState must follow, as the form is to judge its actions
    // anew.
    core->User().FActions.clear();
    f.UpdateEditState();
    for (const char *name : {"mnuNewRouteType", "mnuEditRouteType", "mnuDeleteRouteType", "mnuNewRule", "mnuEditRule",
                             "mnuDeleteRule"})
        EXPECT_FALSE(child<QAction>(f, name)->isEnabled()) << name;
    EXPECT_FALSE(child<QPushButton>(f, "btnMoveUp")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(f, "btnMoveDown")->isEnabled());
    // EditRule is called directly, past the disabled action, to show that the method itself
    // refuses as well.
    f.EditRule();
    EXPECT_FALSE(f.EditingRule);
}

TEST_F(EditRouteTypes, SpecifiedAreaStoresTheAreaAndRouteToBinWithNoneStoresNoBin)
{
    ScopedScriptedMessages messages;
    // Both rows are made before the form is built and noted for the tear-down, because no
    // transaction is open to take them back.
    m_buildings.push_back(building());
    const int a = area(m_buildings.back());
    m_areas.push_back(a);
    TfrmAutoRoute f(nullptr);
    const int rule = newTypeAndRule(f, QStringLiteral("PUTAWAY"));
    child<QRadioButton>(f, "rbSpecifiedArea")->click();
    auto *areas = child<TJHComboBox>(f, "cmbArea");
    // ValueList holds the ids as text, in the order of the entries, so the position of the area's
    // id is the index to select.
    areas->setCurrentIndex(int(areas->ValueList().indexOf(QString::number(a))));
    child<QRadioButton>(f, "rbFailRouteToBin")->setChecked(true);
    child<TJHComboBox>(f, "cmbFailBin")->setCurrentIndex(0); // "[none]"
    f.SaveRule();
    // The two area choices exclude each other: picking the specified area stores 1 for it and 0
    // for the put-away area, with the id in a parameter of its own.
    EXPECT_EQ(paramValue(rule, "RULE_Putaway_SpecificArea"), "1");
    EXPECT_EQ(paramValue(rule, "RULE_Putaway_PutAwayArea"), "0");
    EXPECT_EQ(paramValue(rule, "RULE_Putaway_AreaID"), num(a));
    // Choosing no bin is accepted together with ROUTETOBIN. The bin is saved as SQL NULL, which
    // coalesce turns into the word null for the comparison.
    EXPECT_EQ(scalar("select a.actionno || '/' || coalesce(r.failbinid::text, 'null') from autoroute_rules r "
                     "join autoroute_action a on a.actionid = r.failactionid where r.ruleid = " + num(rule)),
              "ROUTETOBIN/null");
}

} // namespace
