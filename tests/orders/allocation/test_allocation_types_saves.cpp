#include "stockfixture.h"

#include "core/db/uLoadedRows.h"
#include "orders/allocation/uAllocationTypesEditor.h"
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
        id = TCAllocationTypesEditor(*core, *query).NewType();
    }

    void TearDown() override
    {
        for (const char *table : {"allocatetypes_invorder", "allocatetypes_sourceareas", "allocatetypes_targetareas",
                                  "allocatetypes_fullhusourceareas", "allocatetypes_wdtargetareas",
                                  "allocatetypes_postptlareas", "allocatetypes_deptrules", "allocatetypes"})
            testdb::exec(std::string("delete from ") + table + " where allocatetypeid = " + num(id));
        StockFixture::TearDown();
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
    editor().Write(first);
    const TSecondOutcome outcome =
        runOnSecondWorkstation([&](TCore &other, TPgQuery &q) { TCAllocationTypesEditor(other, q).Write(second); },
                               [&] { transaction.Commit(); });
    EXPECT_TRUE(outcome.waited);
    EXPECT_EQ(outcome.failure, RecordChangedText);
    EXPECT_EQ(testdb::scalar("select allocatetypedesc || '/' || sourceareaidlist from allocatetypes where "
                             "allocatetypeid = " +
                             num(id)),
              "New type/" + num(b1));
    EXPECT_EQ(testdb::scalar("select string_agg(areaid::text, ',') from allocatetypes_sourceareas where "
                             "allocatetypeid = " +
                             num(id)),
              num(b1));

    // Read again, the second station's save goes through.
    second = read(a2);
    second.Description = QStringLiteral("Second");
    EXPECT_EQ(failureOf([&] { editor().Write(second); }), QString());
    EXPECT_EQ(testdb::scalar("select allocatetypedesc || '/' || sourceareaidlist from allocatetypes where "
                             "allocatetypeid = " +
                             num(id)),
              "Second/" + num(a2));
}

TEST_F(AllocationTypesSaves, AParameterOrARuleSavedOverAnotherSaveIsRefused)
{
    const auto parameter = [&] {
        TPgQuery grid(query->Connection(), nullptr);
        RunSQL(grid,
               QStringLiteral("select * from allocatetypes_invorder where allocatetypeid = :ID order by sortindex"),
               {{QStringLiteral("ID"), id}});
        EXPECT_TRUE(grid.Locate(QStringLiteral("PARAMETERNAME"), QStringLiteral("Areas")));
        return TLoadedRows::Current(grid);
    };
    const TLoadedRows mine = parameter(), theirs = parameter();
    editor().SaveParameter(id, QStringLiteral("Areas"), true, QStringLiteral("Sorted descending"), theirs);
    EXPECT_EQ(failureOf([&] {
                  editor().SaveParameter(id, QStringLiteral("Areas"), false, QStringLiteral("Sorted ascending"), mine);
              }),
              RecordChangedText);
    EXPECT_EQ(testdb::scalar("select parametervalue || '/' || activeind from allocatetypes_invorder where "
                             "allocatetypeid = " +
                             num(id) + " and parametername = 'Areas'"),
              "Sorted descending/1");

    TCAllocationTypesEditor::TDeptRule rule;
    rule.DepartmentNo = QStringLiteral("D1");
    rule.AreaID = a2;
    rule.RuleNo = 1;
    editor().SaveRule(id, rule);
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
    theirRule.ToQty = 20;
    editor().SaveRule(id, theirRule);
    myRule.AreaID = b1;
    EXPECT_EQ(failureOf([&] { editor().SaveRule(id, myRule); }), RecordChangedText);
    EXPECT_EQ(testdb::scalar("select areaid || '/' || toqty from allocatetypes_deptrules where deptruleid = " +
                             num(rule.RuleID)),
              num(a2) + "/20");
}

} // namespace allocation_types_saves_test
