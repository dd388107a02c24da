// The writes of the rules editor: types, rules, priorities and parameters.
#include "autoroute_fixture.h"

#include "platform/db/pgtransaction.h"
#include "platform/exception.h"
#include "receiving/routing/uAutoRouteTypes.h"

#include <functional>

using autoroutefixture::AutoRouteFixture;
using autoroutefixture::num;

namespace {

// Gives each test a rule writer whose user holds the edit right, plus helpers that read the
// resulting rows back with plain SQL, so that the writer's results are not checked through the
// writer itself.
class AutoRouteTypes : public AutoRouteFixture
{
protected:
    void SetUp() override
    {
        // The base set-up must run first, because the next two lines dereference core and query.
        AutoRouteFixture::SetUp();
        core->User().FActions = QStringList{QStringLiteral("AUTOROUTE_EDIT")};
        types = std::make_unique<TCAutoRouteTypes>(*core, *query);
    }

    // Lists a type's rules as "ruleid:priority" in priority order. A gap, a duplicate or a wrong
    // order each changes the text, and a type without rules gives an empty string.
    std::string priorities(int typeId)
    {
        return scalar("select string_agg(ruleid || ':' || priority, ',' order by priority, ruleid) "
                      "from autoroute_rules where autorouteid = " + num(typeId));
    }
    // Builds the text that priorities() must return for these ids in this order, numbered from 1
    // without gaps: ids 7 and 9 give "7:1,9:2".
    std::string pairs(std::initializer_list<int> ids)
    {
        std::string s;
        int p = 1;
        for (int id : ids)
            s += (s.empty() ? "" : ",") + num(id) + ":" + num(p++);
        return s;
    }
    // A row holding null is returned as "<null>", which keeps it apart from a stored empty text.
    std::string paramValue(int ruleId, const std::string &name)
    {
        return scalar("select coalesce(paramvalue, '<null>') from autoroute_ruleparams where ruleid = " + num(ruleId)
                      + " and paramname = '" + name + "'");
    }

    std::unique_ptr<TCAutoRouteTypes> types;
};

TEST_F(AutoRouteTypes, ANewRuleTakesTheDefaultsAndItsPageIsSavedAsShown)
{
    const int failBin = bin(area(building()), 1);
    const int type = types->NewType();
    EXPECT_EQ(scalar("select autorouteno from autoroute where autorouteid = " + num(type)), "New Route Type");
    // The fail bin is set before any rule exists because NewRule copies it into the rule. The 0
    // for the success bin is stored as null, which reads back as an empty string below.
    types->SaveType(type, QStringLiteral("Inbound"), QStringLiteral("Main"), failBin, 0);
    EXPECT_EQ(scalarInt("select deffailbinid from autoroute where autorouteid = " + num(type)), failBin);
    EXPECT_EQ(scalar("select defsuccessbinid from autoroute where autorouteid = " + num(type)), "");

    // The BULK rule comes first so that the PICKING rule has to be appended at priority 2.
    const int first = types->NewRule(type, QStringLiteral("BULK"));
    const int r = types->NewRule(type, QStringLiteral("PICKING"));
    EXPECT_EQ(priorities(type), pairs({first, r}));
    // The columns are joined into one text: enabled 1, NEXT, the type's fail bin, NOTE3, COMMIT,
    // NOTE3, then 1 and 1 for the two log flags. In SQL one null would blank the whole text, hence
    // the coalesce on the bin.
    EXPECT_EQ(scalar("select r.enabled || f.actionno || coalesce(r.failbinid, 0) || r.failresultfield || s.actionno "
                     "|| r.succeedresultfield || r.logfailure || r.logsucceed from autoroute_rules r "
                     "join autoroute_action f on f.actionid = r.failactionid "
                     "join autoroute_action s on s.actionid = r.succeedactionid where r.ruleid = " + num(r)),
              "1NEXT" + num(failBin) + "NOTE3COMMITNOTE311");
    // A new rule stores no parameter rows; they appear only once its page is saved.
    EXPECT_EQ(scalarInt("select count(*) from autoroute_ruleparams where ruleid = " + num(r)), 0);

    // The Pick Unit page as a new rule shows it: "N/A" and both checks cleared.
    TAutoRouteRuleSettings s;
    s.RuleType = QStringLiteral("PICKING");
    s.SucceedAction = QStringLiteral("COMMIT");
    s.FailAction = QStringLiteral("NEXT");
    s.FailBinID = failBin;
    s.LogFailure = s.LogSucceed = true;
    s.FailResultField = s.SucceedResultField = QStringLiteral("NOTE3");
    const QList<TAutoRouteParamValue> page = {{QStringLiteral("RULE_Pick_BinPriority"), QStringLiteral("0")},
                                              {QStringLiteral("RULE_Pick_FailHigherPriorityInBulk"), QStringLiteral("0")},
                                              {QStringLiteral("RULE_Pick_FailHigherPriorityInPutaway"), QStringLiteral("0")}};
    types->SaveRule(r, s, page);
    types->SaveRule(r, s, page); // saved again: still one row per key
    EXPECT_EQ(scalarInt("select count(*) from autoroute_ruleparams where ruleid = " + num(r)), 3);
    EXPECT_EQ(paramValue(r, "RULE_Pick_BinPriority"), "0");
    EXPECT_EQ(paramValue(r, "RULE_Pick_FailHigherPriorityInBulk"), "0");

    // "Route HU to BIN" with "[none]", success logging off, a kept "NEXT" success.
    s.FailAction = QStringLiteral("ROUTETOBIN");
    // Bin 0 stands for no bin and must be saved as null.
    s.FailBinID = 0;
    s.SucceedAction = QStringLiteral("NEXT");
    // SucceedResultField still holds NOTE3 here, yet the saved column must become null, because
    // switching success logging off clears it.
    s.LogSucceed = false;
    // A parameter without a value is still written as a row, with null in it, instead of being
    // skipped.
    types->SaveRule(r, s, {{QStringLiteral("RULE_Putaway_AreaID"), std::nullopt}});
    EXPECT_EQ(scalar("select f.actionno || '/' || coalesce(r.failbinid::text, 'null') || '/' || s.actionno || '/' || "
                     "coalesce(r.succeedresultfield, 'null') from autoroute_rules r "
                     "join autoroute_action f on f.actionid = r.failactionid "
                     "join autoroute_action s on s.actionid = r.succeedactionid where r.ruleid = " + num(r)),
              "ROUTETOBIN/null/NEXT/null");
    EXPECT_EQ(paramValue(r, "RULE_Putaway_AreaID"), "<null>");
}

TEST_F(AutoRouteTypes, DeletingAndMovingRulesKeepsThePrioritiesWithoutGaps)
{
    const int type = types->NewType();
    const int a = types->NewRule(type, QStringLiteral("PICKING"));
    const int b = types->NewRule(type, QStringLiteral("BULK"));
    const int c = types->NewRule(type, QStringLiteral("PUTAWAY"));
    types->MoveRule(a, true); // first up: nothing
    types->MoveRule(c, false); // last down: nothing
    EXPECT_EQ(priorities(type), pairs({a, b, c}));
    // A move swaps the rule with its direct neighbour: c goes from 3 to 2 and b from 2 to 3, while
    // a stays at 1.
    types->MoveRule(c, true);
    EXPECT_EQ(priorities(type), pairs({a, c, b}));
    types->MoveRule(a, false);
    EXPECT_EQ(priorities(type), pairs({c, a, b}));

    // Gives the rule a parameter row, so the delete has something to take along.
    param(a, "RULE_Pick_BinPriority", "1");
    types->DeleteRule(a);
    // Removing a from the middle must pull b up from 3 to 2.
    EXPECT_EQ(priorities(type), pairs({c, b}));
    EXPECT_EQ(scalarInt("select count(*) from autoroute_ruleparams where ruleid = " + num(a)), 0);
    types->DeleteRule(c);
    types->DeleteRule(b);
    EXPECT_EQ(priorities(type), "");
    // With no rules left there is no highest priority to count on from, and numbering must start
    // at 1 again.
    const int d = types->NewRule(type, QStringLiteral("BULK"));
    EXPECT_EQ(priorities(type), pairs({d}));
}

TEST_F(AutoRouteTypes, DeletingATypeTakesItsRulesAndParametersOrNothing)
{
    const int type = types->NewType();
    const int r = types->NewRule(type, QStringLiteral("PICKING"));
    param(r, "RULE_Pick_BinPriority", "1");
    // Adds up the type, its rule and its parameter row: 3 means all are present, 0 all gone, and 1
    // or 2 would reveal a partial delete.
    auto count = [&] {
        return scalarInt("select (select count(*) from autoroute where autorouteid = " + num(type) + ") + "
                         "(select count(*) from autoroute_rules where autorouteid = " + num(type) + ") + "
                         "(select count(*) from autoroute_ruleparams where ruleid = " + num(r) + ")");
    };
    ASSERT_EQ(count(), 3);
    // The type row itself refuses to go: the caller's rollback keeps all three.
    exec("create function pg_temp.keep_type() returns trigger language plpgsql as $$ begin "
         "raise exception 'kept'; end $$");
    exec("create trigger keep_type before delete on autoroute for each row execute function pg_temp.keep_type()");
    {
        // An error raised inside PostgreSQL aborts the transaction, and further statements are
        // refused until it is rolled back to a savepoint. The count below can therefore only run
        // after RollbackTo.
        TPgSavepoint action(db());
        EXPECT_THROW(types->DeleteType(type), Exception);
        action.RollbackTo();
    }
    EXPECT_EQ(count(), 3);
    // Without the trigger the same call must now go through, which shows that the earlier failure
    // came from the trigger alone.
    exec("drop trigger keep_type on autoroute");
    types->DeleteType(type);
    EXPECT_EQ(count(), 0);
}

TEST_F(AutoRouteTypes, NothingIsWrittenWithoutTheEditRight)
{
    const int type = types->NewType();
    const int r = types->NewRule(type, QStringLiteral("PICKING"));
    // The right is withdrawn after the writer was built and used, so the calls below pass only if
    // each one checks the user's current rights.
    core->User().FActions.clear();
    const std::string before = priorities(type) + scalar("select autorouteno from autoroute where autorouteid = " + num(type));
    // Moving the sole rule up would change nothing anyway, but it must still throw, so the right
    // has to be checked before the shortcut for rules already at the end.
    const std::function<void()> writes[] = {
        [&] { types->NewType(); },
        [&] { types->SaveType(type, QStringLiteral("X"), QString(), 0, 0); },
        [&] { types->DeleteType(type); },
        [&] { types->NewRule(type, QStringLiteral("BULK")); },
        [&] {
            TAutoRouteRuleSettings bulk;
            bulk.RuleType = QStringLiteral("BULK");
            types->SaveRule(r, bulk, {});
        },
        [&] { types->DeleteRule(r); },
        [&] { types->MoveRule(r, true); },
    };
    // No savepoint is used here: the refusal has to come without leaving a failed SQL statement
    // behind, or the closing read could not run.
    for (const auto &w : writes)
        EXPECT_THROW(w(), Exception);
    EXPECT_EQ(priorities(type) + scalar("select autorouteno from autoroute where autorouteid = " + num(type)), before);
}

TEST_F(AutoRouteTypes, AFailedParameterWriteIsUndoneWithTheRuleRow)
{
    const int type = types->NewType();
    const int r = types->NewRule(type, QStringLiteral("PICKING"));
    exec("create function pg_temp.refuse_param() returns trigger language plpgsql as $$ begin "
         "raise exception 'refused'; end $$");
    // Installed after NewRule, so only the parameter insert made by SaveRule meets it.
    exec("create trigger refuse_param before insert on autoroute_ruleparams for each row "
         "execute function pg_temp.refuse_param()");
    {
        TPgSavepoint action(db());
        // Both values differ from the stored rule, so a rule row that outlived the failed save
        // would read "0BULK" instead of "1PICKING".
        TAutoRouteRuleSettings disabled;
        disabled.Enabled = false;
        disabled.RuleType = QStringLiteral("BULK");
        EXPECT_THROW(types->SaveRule(r, disabled,
                                     {{QStringLiteral("RULE_Bulk_FailIfNoPick"), QStringLiteral("1")}}),
                     Exception);
        // Undoing the rule row is the caller's part: SaveRule reports the failure by throwing, and
        // this rollback takes back whatever it had written by then.
        action.RollbackTo();
    }
    EXPECT_EQ(scalar("select r.enabled || t.ruletypeno from autoroute_rules r join autoroute_ruletypes t "
                     "on t.ruletypeid = r.ruletypeid where r.ruleid = " + num(r)),
              "1PICKING");
}

} // namespace
