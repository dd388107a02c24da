/*
 * Checks TSlotting, which decides whether a unit, an item or a pallet may go to a building, area
 * and bin by running the formulas in itemrules. The setup makes one place and one unit with an
 * item of style "A"; the tests then add rules, switch SLOTTING_ENABLED and compare the answer and
 * FFailLevel. The setting is cached inside a TSlotting object, so tests that change it make a new
 * object or move its clock. The last test covers the checks on the formula text itself.
 */
#include "stockfixture.h"

#include "platform/db/pgtransaction.h"

using namespace stockfixture;

namespace {

class SlottingTest : public StockFixture
{
protected:
    // A building, an area and a bin with an HU holding one item of style "A".
    void SetUp() override
    {
        StockFixture::SetUp();
        b = building();
        a = area(b);
        n = bin(a);
        itemA = item("A");
        itemB = item("B");
        // The pallet number contains the bin's id, so that PalletAllowed finds this unit and not
        // one of another test.
        u = hu(HUSpec{n, 1, 0, "PS" + num(n)});
        line(u, itemA, 5);
    }

    int b = 0, a = 0, n = 0, itemA = 0, itemB = 0, u = 0;
};

} // namespace

TEST_F(SlottingTest, OffOrAbsentAllowsEverything)
{
    // No item has this style, so each level would refuse the unit if the rules were consulted.
    rule(1, b, "pr.styleno = 'never'");
    rule(2, a, "pr.styleno = 'never'");
    rule(3, n, "pr.styleno = 'never'");
    // Only "1" and "true" in any case switch slotting on; "yes" and an empty value count as off,
    // like an absent key.
    const std::optional<std::string> values[] = {std::nullopt, "0", "yes", "false", ""};
    for (const auto &value : values) {
        setKey("SLOTTING_ENABLED", value);
        // A new object for each value, since an existing one would go on using the setting it has
        // cached.
        TSlotting s;
        const std::string label = value ? "'" + *value + "'" : "absent";
        // A leftover level has to be reset to 0 even when the check is skipped.
        s.FFailLevel = 9;
        EXPECT_TRUE(s.HUAllowed(*query, u, b, a, n)) << label;
        EXPECT_EQ(s.FFailLevel, 0) << label;
        // Building 0 is accepted here only because slotting is off; the next test shows it
        // refused.
        EXPECT_TRUE(s.HUAllowed(*query, u, 0, 0, 0)) << label;
        EXPECT_TRUE(s.ItemAllowed(*query, itemA, 0, a, n)) << label;
        EXPECT_EQ(s.FFailLevel, 0) << label;
        EXPECT_TRUE(s.PalletAllowed(*query, QString::fromStdString("PS" + num(n)), 0, a)) << label;
    }
}

TEST_F(SlottingTest, BuildingZeroIsRefusedWhileOn)
{
    for (const char *value : {"1", "true", "TRUE"}) {
        setKey("SLOTTING_ENABLED", std::string(value));
        TSlotting s;
        EXPECT_EQ(failureOf([&] { s.HUAllowed(*query, u, 0, a, n); }), "HUAllowed:  BuildingID cannot be zero") << value;
        EXPECT_EQ(failureOf([&] { s.ItemAllowed(*query, itemA, 0, a, n); }), "ItemAllowed:  BuildingID cannot be zero");
        EXPECT_EQ(failureOf([&] { s.PalletAllowed(*query, "X", 0, a); }), "PalletAllowed:  BuildingID cannot be zero");
    }
}

TEST_F(SlottingTest, LevelsAreCheckedFromTheBuildingDown)
{
    setKey("SLOTTING_ENABLED", "1");
    // The fail level names the first level that refuses: 1 building, 2 area, 3 bin, and 0 when all
    // accept. In "building refuses first" all three would refuse, and 1 is reported.
    struct Case
    {
        const char *name;
        const char *building, *area, *bin; // nullptr: no rule
        bool areaGiven;
        bool allowed;
        int failLevel;
    } cases[] = {
        {"no rules", nullptr, nullptr, nullptr, true, true, 0},
        {"bin refuses", "pr.styleno = 'A'", "pr.styleno in ('A', 'B')", "pr.styleno = 'B'", true, false, 3},
        {"building refuses first", "pr.styleno = 'B'", "pr.styleno = 'B'", "pr.styleno = 'B'", true, false, 1},
        {"area refuses", nullptr, "pr.styleno = 'B'", nullptr, true, false, 2},
        {"area 0 skips the area", nullptr, "pr.styleno = 'B'", "pr.styleno = 'A'", false, true, 0},
        {"all accept", "it.itemid > 0", "upper(pr.styleno) = 'A'", "cs.customerno like 'K%'", true, true, 0},
    };
    for (const Case &c : cases) {
        // The rules of the previous case have to go first, or they would be judged together with
        // the new ones.
        testdb::exec("delete from itemrules where targetid in (" + num(b) + "," + num(a) + "," + num(n) + ")");
        if (c.building)
            rule(1, b, c.building);
        if (c.area)
            rule(2, a, c.area);
        if (c.bin)
            rule(3, n, c.bin);
        TSlotting s;
        EXPECT_EQ(s.HUAllowed(*query, u, b, c.areaGiven ? a : 0, n), c.allowed) << c.name;
        EXPECT_EQ(s.FFailLevel, c.failLevel) << c.name;
        // The unit holds nothing but item A, so asking for the item has to give the same answer
        // and level as asking for the unit.
        EXPECT_EQ(s.ItemAllowed(*query, itemA, b, c.areaGiven ? a : 0, n), c.allowed) << c.name << " (item)";
        EXPECT_EQ(s.FFailLevel, c.failLevel) << c.name << " (item)";
    }
}

TEST_F(SlottingTest, RulesJudgeTheUnitsItems)
{
    setKey("SLOTTING_ENABLED", "1");
    rule(3, n, "pr.styleno = 'B'");
    const int disabledBin = bin(a);
    // The final 0 stores the rule as disabled.
    rule(3, disabledBin, "pr.styleno = 'B'", 0);
    TSlotting s;
    EXPECT_FALSE(s.HUAllowed(*query, u, b, a, n));
    EXPECT_TRUE(s.HUAllowed(*query, u, b, a, disabledBin)) << "a disabled rule is ignored";

    // One matching item of several is enough.
    line(u, itemB, 1);
    EXPECT_TRUE(s.HUAllowed(*query, u, b, a, n));
    EXPECT_TRUE(s.PalletAllowed(*query, QString::fromStdString("PS" + num(n)), b, a));

    // A unit without lines, and a pallet whose only unit has none, hold nothing to refuse.
    const int empty = hu(HUSpec{n, 1, 0, "PE" + num(n)});
    rule(2, a, "pr.styleno = 'never'");
    EXPECT_TRUE(s.HUAllowed(*query, empty, b, 0, n));
    EXPECT_TRUE(s.PalletAllowed(*query, QString::fromStdString("PE" + num(n)), b, a));
    // The same pallet was accepted above; the area rule added since then matches none of its
    // items.
    EXPECT_FALSE(s.PalletAllowed(*query, QString::fromStdString("PS" + num(n)), b, a));
    // Bin 0 leaves the bin out, so the refusal comes from the area and the level is 2.
    EXPECT_FALSE(s.ItemAllowed(*query, itemB, b, a, 0));
    EXPECT_EQ(s.FFailLevel, 2);
}

TEST_F(SlottingTest, SettingIsCachedForTenWholeMinutes)
{
    rule(1, b, "pr.styleno = 'never'");
    TSlotting s;
    QDateTime now(QDate(2024, 3, 1), QTime(8, 0, 0));
    // The clock captures now by reference, so moving the variable moves the time the object sees.
    s.SetClock([&] { return now; });
    // This first call reads the setting while it is absent and caches it as off; the change on the
    // next line is not noticed yet.
    EXPECT_TRUE(s.HUAllowed(*query, u, b, 0, 0));
    setKey("SLOTTING_ENABLED", "1");
    // 659 seconds are 10 whole minutes, which is still within the limit. One second more makes
    // 660, or 11 minutes, and the setting is read again.
    now = now.addSecs(10 * 60 + 59);
    EXPECT_TRUE(s.HUAllowed(*query, u, b, 0, 0)) << "10 minutes 59 seconds: still the cached value";
    now = now.addSecs(1);
    EXPECT_FALSE(s.HUAllowed(*query, u, b, 0, 0)) << "11 minutes: read again";
    EXPECT_EQ(s.FFailLevel, 1);
}

TEST_F(SlottingTest, RuleFormulasAreCheckedBeforeTheyRun)
{
    const struct
    {
        const char *formula;
        bool valid;
    } cases[] = {
        {"pr.styleno = 'NOSUCH'", true},
        {"upper(trim(pr.styleno)) in ('A', 'B') and not it.itemid between 1 and 5 "
         "or cs.customerno like 'K%' and st.storagetypecode is not null",
         true},
        {"coalesce(cl.clientno, '') <> 'x' and length(substr(pr.styleno, 1, 2)) >= -1 and (pr.grade is null)", true},
        {"it.itemid + 0 > 0", true},
        {"-it.itemid * 2 / 1 - (it.itemid + 1) < -(3 + -1) and length(pr.styleno) * 2 between 0 and 10", true},
        {"pr.nosuchcolumn = 1", false},
        {"pr.styleno = 'A' or (select 1)=1", false},
        {"it.itemid + (select 1) > 0", false},
        {"it.itemid + > 0", false},
        {"it.itemid * * 2 > 0", false},
        {"it.itemid % 2 = 0", false},
        {"pr.styleno || 'x' = 'Ax'", false},
        {"it.itemid /* x */ > 0", false},
        {"pr.styleno = 'A'; delete from items", false},
        {"pr.styleno = 'A' -- comment", false},
        {"pr.styleno = 'A' /* comment */", false},
        {"pg_sleep(1) is null", false},
        {"pr.styleno::text = 'A'", false},
        {"styleno = 'A'", false},
        {"(pr.styleno = 'A'", false},
        {"pr.styleno = 'A", false},
        {"pr.styleno = E'A'", false},
        {"", false},
    };
    TPgConnection &db = dm->dbMain();
    for (const auto &c : cases) {
        // Inside the caller's transaction: a refused probe leaves it able to commit.
        db.StartTransaction();
        // The marker row is written before the formula is probed. PostgreSQL aborts a transaction
        // on a failed statement, so the row survives the commit only if a refused probe is undone
        // on its own.
        const int marker = scalarInt("select nextval('gen_ruleid')");
        m_rules.push_back(marker);
        query->Close();
        query->SetSQL("insert into itemrules (ruleid, targettype, targetid, ruleformula) values (:ID, 1, -1, 'x')");
        query->ParamByName("ID").SetAsInteger(marker);
        query->Execute();
        const QString failure = failureOf([&] { core->ValidateRuleFormula(*query, QString::fromUtf8(c.formula)); });
        // An unknown column gives the same message as a forbidden construct, so callers need to
        // handle only one text.
        EXPECT_EQ(failure, c.valid ? QString() : QStringLiteral("The rule formula is invalid")) << c.formula;
        db.Commit();
        EXPECT_EQ(scalarInt("select count(*) from itemrules where ruleid = " + num(marker)), 1) << c.formula;
    }

    // The checks refuse such formulas before running them; a formula the database refuses
    // raises its error and leaves the transaction usable.
    setKey("SLOTTING_ENABLED", "1");
    TSlotting s;
    // The brackets balance in number but close before they open, which would end a bracket placed
    // around the formula. Counting them is therefore not enough.
    EXPECT_EQ(failureOf([&] { s.ItemsMatchFormula(*query, QString::number(itemA), "1=1) or (1=1"); }),
              "The rule formula is invalid");
    db.StartTransaction();
    EXPECT_FALSE(failureOf([&] { s.ItemsMatchFormula(*query, QString::number(itemA), "pr.nosuchcolumn = 1"); }).isEmpty());
    // This query runs in the transaction in which the one before it failed, and so proves that it
    // is still usable. One matching item, B, is enough for the list.
    EXPECT_TRUE(s.ItemsMatchFormula(*query, QString::number(itemA) + "," + QString::number(itemB), "pr.styleno = 'B'"));
    db.Commit();
}
