/*
 * Tests that a save is refused once the stored data has changed since it was read. An edit carries
 * the row versions it was loaded with, and the editor compares them with the database before it
 * writes, failing with RecordChangedText if they differ. The tests therefore read first, let
 * another save or a plain SQL change come in between, then save from the old read and check that
 * the other change survived. Types, parameters and department rules are covered, each singly and
 * again through the shared runner in savecases.
 */
#include "stockfixture.h"

#include "core/db/uLoadedRows.h"
#include "orders/allocation/uAllocationTypesEditor.h"
#include "savecases.h"
#include "testhelpers.h"

// Two stations save one allocation type, each from what it read: the later save is
// refused and the first kept (its area lists are written as delete-then-insert, so two
// overlapping saves must not combine both stations' areas).
namespace allocation_types_saves_test {

using stockfixture::scalarInt;

class AllocationTypesSaves : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        b = building();
        a2 = area(b, "", "ATSA2" + num(b));
        b1 = area(b, "", "ATSB1" + num(b));
        c3 = area(b, "", "ATSC3" + num(b));
        // Each test gets one type of its own, made after the areas; a test that needs more types
        // drops them itself.
        id = TCAllocationTypesEditor(*core, *query).NewType();
    }

    void TearDown() override
    {
        drop(id);
        StockFixture::TearDown();
    }

    // Takes the id as an argument so that the cases below can clean up their own types with it.
    // The child tables come first and the type last, and a type already gone is no problem.
    static void drop(int typeID)
    {
        for (const char *table : {"allocatetypes_invorder", "allocatetypes_sourceareas", "allocatetypes_targetareas",
                                  "allocatetypes_fullhusourceareas", "allocatetypes_wdtargetareas",
                                  "allocatetypes_postptlareas", "allocatetypes_deptrules", "allocatetypes"})
            testdb::exec(std::string("delete from ") + table + " where allocatetypeid = " + num(typeID));
    }

    TCAllocationTypesEditor editor() { return TCAllocationTypesEditor(*core, *query); }
    QList<TArea> own()
    {
        QList<TArea> areas;
        for (const TArea &area : editor().ReadAreas())
            if (area.AreaID == a2 || area.AreaID == b1 || area.AreaID == c3)
                areas.append(area);
        return areas;
    }
    // A missing area is reported as a failure, and the empty area returned lets the test run on.
    TArea areaOf(int areaID)
    {
        for (const TArea &area : own())
            if (area.AreaID == areaID)
                return area;
        ADD_FAILURE() << "area " << areaID << " not offered";
        return {};
    }
    // The type as the editor reads it, with one source area and one target.
    TAllocationTypeEdit read(int sourceAreaID)
    {
        // The read also fetches the versions that a save compares. Two calls before any write
        // therefore stand for two stations that opened the same type.
        TAllocationTypeEdit t = editor().Read(id, own());
        t.SourceAreas = {areaOf(sourceAreaID)};
        t.TargetAreas = {areaOf(c3)};
        return t;
    }

    int b = 0, a2 = 0, b1 = 0, c3 = 0, id = 0;
};

TEST_F(AllocationTypesSaves, TheSecondOfTwoOverlappingSavesWaitsAndIsRefused)
{
    const TAllocationTypeEdit first = read(b1);
    TAllocationTypeEdit second = read(a2);
    second.Description = QStringLiteral("Second");
    // The first station's save holds the type until it commits; the second waits for it.
    TQueryTransaction transaction = StartQueryTransaction(*query, false);
    // Written inside the open transaction, so the type's row stays locked and the second station
    // cannot see the change yet.
    editor().Write(first);
    // The second write runs on a connection of its own. The last argument commits the first save
    // once the second has been started, which lets the waiting one go on and find the type
    // changed.
    const TSecondOutcome outcome =
        runOnSecondWorkstation([&](TCore &other, TPgQuery &q) { TCAllocationTypesEditor(other, q).Write(second); },
                               [&] { transaction.Commit(); });
    // Without the wait, the second save could have compared versions before the first was
    // committed and found no difference.
    EXPECT_TRUE(outcome.waited);
    EXPECT_EQ(outcome.failure, RecordChangedText);
    // Both the description and the area list are the first station's; "Second" and a2 must not
    // show in either.
    EXPECT_EQ(testdb::scalar("select allocatetypedesc || '/' || sourceareaidlist from allocatetypes where "
                             "allocatetypeid = " +
                             num(id)),
              "New type/" + num(b1));
    // Looks at the child rows as well, since a mix of both saves would appear here as two areas.
    EXPECT_EQ(testdb::scalar("select string_agg(areaid::text, ',') from allocatetypes_sourceareas where "
                             "allocatetypeid = " +
                             num(id)),
              num(b1));

    // Read again, the second station's save goes through.
    second = read(a2);
    second.Description = QStringLiteral("Second");
    // An empty text from failureOf means the write went through.
    EXPECT_EQ(failureOf([&] { editor().Write(second); }), QString());
    EXPECT_EQ(testdb::scalar("select allocatetypedesc || '/' || sourceareaidlist from allocatetypes where "
                             "allocatetypeid = " +
                             num(id)),
              "Second/" + num(a2));
}

TEST_F(AllocationTypesSaves, AParameterOrARuleSavedOverAnotherSaveIsRefused)
{
    // Reads the parameters as a grid would and takes the versions of its current row, so the row
    // has to be located before Current is called.
    const auto parameter = [&] {
        TPgQuery grid(query->Connection(), nullptr);
        RunSQL(grid,
               QStringLiteral("select * from allocatetypes_invorder where allocatetypeid = :ID order by sortindex"),
               {{QStringLiteral("ID"), id}});
        EXPECT_TRUE(grid.Locate(QStringLiteral("PARAMETERNAME"), QStringLiteral("Areas")));
        return TLoadedRows::Current(grid);
    };
    // Both are taken before either save and so hold the same versions; the first save makes the
    // other one out of date.
    const TLoadedRows mine = parameter(), theirs = parameter();
    editor().SaveParameter(id, QStringLiteral("Areas"), true, QStringLiteral("Sorted descending"), theirs);
    EXPECT_EQ(failureOf([&] {
                  editor().SaveParameter(id, QStringLiteral("Areas"), false, QStringLiteral("Sorted ascending"), mine);
              }),
              RecordChangedText);
    // Value and active flag both come from the first save, so the refused one wrote neither.
    EXPECT_EQ(testdb::scalar("select parametervalue || '/' || activeind from allocatetypes_invorder where "
                             "allocatetypeid = " +
                             num(id) + " and parametername = 'Areas'"),
              "Sorted descending/1");

    TCAllocationTypesEditor::TDeptRule rule;
    rule.DepartmentNo = QStringLiteral("D1");
    rule.AreaID = a2;
    rule.RuleNo = 1;
    editor().SaveRule(id, rule);
    // The id is looked up after the insert; with it set, later saves change this rule instead of
    // adding another.
    rule.RuleID = scalarInt("select deptruleid from allocatetypes_deptrules where allocatetypeid = " + num(id));
    // As the rule dialog reads it.
    const auto ruleRow = [&] {
        TPgQuery q(query->Connection(), nullptr);
        RunSQL(q,
               QStringLiteral("select DEPARTMENTNO, AREAID, RULENO, FROMQTY, TOQTY, TOOPENBIN from "
                              "ALLOCATETYPES_DEPTRULES where DEPTRULEID = :RULE"),
               {{QStringLiteral("RULE"), rule.RuleID}});
        return TLoadedRows::Current(q);
    };
    TCAllocationTypesEditor::TDeptRule myRule = rule, theirRule = rule;
    myRule.Loaded = ruleRow();
    theirRule.Loaded = ruleRow();
    // The two stations change different columns, the quantity here and the area below. The second
    // is refused all the same, because the row is compared as a whole and not column by column.
    theirRule.ToQty = 20;
    editor().SaveRule(id, theirRule);
    myRule.AreaID = b1;
    EXPECT_EQ(failureOf([&] { editor().SaveRule(id, myRule); }), RecordChangedText);
    EXPECT_EQ(testdb::scalar("select areaid || '/' || toqty from allocatetypes_deptrules where deptruleid = " +
                             num(rule.RuleID)),
              num(a2) + "/20");
}

// The type, one of its parameters and one of its department rules, each loaded as its
// window reads it: another station's change of any column (one the save does not write
// included), or of the type's area lists, or its delete refuses the save.
TEST_F(AllocationTypesSaves, EachSaveComparesTheVersionsItsWindowRead)
{
    // Filled in by each case's make step and shared by the lambdas through references, so they
    // have to live until the runner has finished.
    int other = 0, ruleID = 0;
    TAllocationTypeEdit shown;
    // The runner puts the case's key in place of $KEY: the type's id for the first two cases, the
    // rule's id for the third.
    const std::string type = "allocatetypeid = $KEY";
    const auto typeKey = [&] { return num(other); };
    // Writes a source and a target area, so the type has area rows for the load to take versions
    // of.
    const auto makeType = [&] {
        other = TCAllocationTypesEditor(*core, *query).NewType();
        TAllocationTypeEdit t = editor().Read(other, own());
        t.SourceAreas = {areaOf(b1)};
        t.TargetAreas = {areaOf(c3)};
        editor().Write(t);
    };
    const auto typeSave = [&](const TLoadedRows &loaded) {
        // Works on the copy kept at load time. Reading the type again here would pick up the other
        // station's versions, and the change would go unnoticed.
        TAllocationTypeEdit t = shown;
        t.Loaded = loaded;
        t.Description = QStringLiteral("Mine");
        editor().Write(t);
    };
    const auto parameterLoad = [&] {
        TPgQuery grid(query->Connection(), nullptr);
        // Uses the editor's own statement, so the versions belong to the same columns the
        // parameter window reads.
        RunSQL(grid, TCAllocationTypesEditor::ParametersSQL(), {{QStringLiteral("ID"), other}});
        EXPECT_TRUE(grid.Locate(QStringLiteral("PARAMETERNAME"), QStringLiteral("Areas")));
        return TLoadedRows::Current(grid);
    };
    // Builds on makeType, then fetches the id of the only rule the new type has.
    const auto makeRule = [&] {
        makeType();
        TCAllocationTypesEditor::TDeptRule rule;
        rule.DepartmentNo = QStringLiteral("D1");
        rule.AreaID = a2;
        rule.RuleNo = 1;
        editor().SaveRule(other, rule);
        ruleID = scalarInt("select deptruleid from allocatetypes_deptrules where allocatetypeid = " + num(other));
    };
    std::vector<savecases::TSaveCase> cases;
    {
        savecases::TSaveCase c;
        c.name = "allocation type";
        c.make = makeType;
        c.key = typeKey;
        // The editor keeps the type as it read it (the area lists' versions with it).
        c.load = [&] {
            shown = editor().Read(other, own());
            // One entry for each area table: source, target, full HU source, withdrawal and post
            // put-to-light.
            EXPECT_EQ(shown.LoadedAreaLists.size(), 5);
            return shown.Loaded;
        };
        c.save = typeSave;
        c.untouched = "update allocatetypes set createuid = -7 where " + type;
        c.written = "update allocatetypes set allocatetypedesc = 'Theirs' where " + type;
        // The parameters and areas are deleted before the type itself, in the order the teardown
        // uses.
        c.removed = "delete from allocatetypes_sourceareas where " + type + "; delete from allocatetypes_targetareas "
                    "where " + type + "; delete from allocatetypes_invorder where " + type +
                    "; delete from allocatetypes where " + type;
        // Read after the refused save: the other station's text must still be there, not "Mine".
        c.writtenColumn = "select allocatetypedesc from allocatetypes where " + type;
        c.writtenValue = "Theirs";
        c.cleanUp = [&] { drop(other); };
        cases.push_back(c);
    }
    {
        savecases::TSaveCase c;
        c.name = "allocation type parameter";
        c.make = makeType;
        c.key = typeKey;
        c.load = parameterLoad;
        c.save = [&](const TLoadedRows &loaded) {
            editor().SaveParameter(other, QStringLiteral("Areas"), false, QStringLiteral("Sorted ascending"), loaded);
        };
        const std::string row = type + " and parametername = 'Areas'";
        // Adding 100 takes the row clear of positions 1 to 15, for example 3 to 103, so it cannot
        // land on another parameter's position. The position is also something SaveParameter is
        // not given.
        c.untouched = "update allocatetypes_invorder set sortindex = sortindex + 100 where " + row;
        c.written = "update allocatetypes_invorder set parametervalue = 'Sorted descending' where " + row;
        c.removed = "delete from allocatetypes_invorder where " + row;
        c.writtenColumn = "select parametervalue from allocatetypes_invorder where " + row;
        c.writtenValue = "Sorted descending";
        c.cleanUp = [&] { drop(other); };
        cases.push_back(c);
    }
    {
        savecases::TSaveCase c;
        c.name = "department rule";
        c.make = makeRule;
        c.key = [&] { return num(ruleID); };
        c.load = [&] {
            // A rule that is gone reads as nothing, and empty versions are handed on in its place.
            const auto shown = editor().ReadRule(ruleID);
            return shown ? shown->Loaded : TLoadedRows();
        };
        c.save = [&](const TLoadedRows &loaded) {
            TCAllocationTypesEditor::TDeptRule rule;
            rule.RuleID = ruleID;
            rule.DepartmentNo = QStringLiteral("D1");
            // Differs from the stored a2, so a save that wrongly went through would change the
            // row.
            rule.AreaID = b1;
            rule.RuleNo = 1;
            rule.Loaded = loaded;
            editor().SaveRule(other, rule);
        };
        // Written again as it was: the row's version moved all the same.
        c.untouched = "update allocatetypes_deptrules set allocatetypeid = allocatetypeid where deptruleid = $KEY";
        c.written = "update allocatetypes_deptrules set toqty = 20 where deptruleid = $KEY";
        c.removed = "delete from allocatetypes_deptrules where deptruleid = $KEY";
        c.writtenColumn = "select toqty from allocatetypes_deptrules where deptruleid = $KEY";
        c.writtenValue = "20";
        c.cleanUp = [&] { drop(other); };
        cases.push_back(c);
    }
    // Runs only after all the cases are collected, as each holds just lambdas and SQL texts until
    // then.
    savecases::Run(cases);
}

// Another station adds an area to the type's target list, the type's own row untouched:
// the save, which writes the list again whole, is refused and the other's area kept.
TEST_F(AllocationTypesSaves, AnAreaListChangedSinceTheReadRefusesTheSave)
{
    TAllocationTypeEdit t = read(b1);
    editor().Write(t);
    // The write above changed the stored versions, so the type is read again; otherwise the
    // refusal below could come from the test's own save.
    t = read(b1);
    testdb::exec("insert into allocatetypes_targetareas (allocatetypeid, areaid) values (" + num(id) + ", " + num(a2) +
                 ")");
    t.Description = QStringLiteral("Mine");
    EXPECT_EQ(failureOf([&] { editor().Write(t); }), RecordChangedText);
    // Ordering by the comparison puts false before true, so c3 comes first and the added a2 last,
    // whatever their ids are.
    EXPECT_EQ(testdb::scalar("select string_agg(areaid::text, ',' order by areaid = " + num(a2) +
                             ") from allocatetypes_targetareas where allocatetypeid = " + num(id)),
              num(c3) + "," + num(a2));
    // The type's own row was never changed by the other station, yet the refusal covers it too:
    // the description is not written.
    EXPECT_EQ(testdb::scalar("select allocatetypedesc from allocatetypes where allocatetypeid = " + num(id)),
              "New type");
}

} // namespace allocation_types_saves_test
