/*
 * Tests the helpers that hide grid columns by field name, turn selected rows into SQL conditions,
 * and clean up sort lists. The fixture opens six constant rows in a multi-select grid. The
 * conditions of the selection filter are compared as text and also run against the same rows, so a
 * quoting or date mistake shows as an SQL error or a wrong list of ids. The sort test works on
 * strings alone.
 */
#include <gtest/gtest.h>

#include "core/grid/uGridRoutines.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "testdb.h"

#include <memory>

namespace {

// Six rows with a client id, a name (one with an apostrophe, one NULL) and a date.
const char *const kRoutineRows =
    "select * from (values "
    "(1, 10, 'Smith', timestamp '2024-02-03 10:00'), "
    "(2, 20, 'O''Brien', timestamp '2024-12-31 23:59'), "
    "(3, 10, 'Smith', timestamp '2024-02-03 08:00'), "
    "(4, 30, null, null), "
    "(5, 20, 'Nkosi', timestamp '2023-01-15 00:00'), "
    "(6, null, 'Zulu', timestamp '2024-02-03 00:00')) "
    "as t(id, clientid, name, created)";

class GridRoutinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        ds.SetDataSet(&q);
        grid = std::make_unique<TDBGrid>();
        grid->AddColumn("ID");
        grid->AddColumn("CLIENTID");
        grid->AddColumn("NAME");
        grid->AddColumn("CREATED");
        grid->SetMultiSelect(true);
        grid->SetDataSource(&ds);
        q.SetSQL(kRoutineRows);
        q.Open();
    }

    // Takes record numbers counted from 1, which match the ids of the rows. SelectRecord adds to
    // the selection, so the old one is cleared first, and the order of the list matters to the
    // filters.
    void select(const QList<int> &recNos)
    {
        grid->clearSelection();
        for (int r : recNos)
            grid->SelectRecord(r);
    }

    // The ids of the rows that the condition on the column selects.
    QString idsWhere(const QString &column, const QString &condition)
    {
        // A query of its own keeps the grid's cursor where it is, which the callers check.
        TPgQuery check(&db, nullptr);
        check.SetSQL(QStringLiteral("select string_agg(id::text, ',' order by id) from (%1) r where %2 %3")
                         .arg(QString::fromLatin1(kRoutineRows), column, condition));
        check.Open();
        return check.Fields(0).AsString();
    }

    TPgConnection db;
    TPgQuery q{&db, nullptr};
    TDataSource ds;
    std::unique_ptr<TDBGrid> grid;
};

TEST_F(GridRoutinesTest, ColumnVisibilityByFieldNameIgnoringCase)
{
    GridColumnSetVisible(grid.get(), "clientid", false);
    EXPECT_FALSE(grid->Columns(1).Visible());
    EXPECT_TRUE(grid->isColumnHidden(1));
    // An unknown field and a null grid are both ignored without an exception.
    GridColumnSetVisible(grid.get(), "NOSUCHFIELD", false);
    GridColumnSetVisible(nullptr, "ID", false);
    EXPECT_TRUE(grid->Columns(0).Visible());
    GridColumnSetVisible(grid.get(), "ClientId", true);
    EXPECT_TRUE(grid->Columns(1).Visible());
}

TEST_F(GridRoutinesTest, SelectionFilterGivesAConditionOnTheSelectedRowsValues)
{
    // Conditions work by value, not by row: records 1, 3 and 2 hold clients 10, 10 and 20, which
    // gives "in (10,20)" and so also finds row 5. Repeated values appear once, in the order of
    // selection. A null among other values is left out, and "is null" appears only when there is
    // no value at all. Dates lose their time, so records 3 and 6 share one day.
    const struct {
        QList<int> rows;
        const char *field;
        int kind;
        const char *condition;
        const char *ids; // what the condition selects
    } cases[] = {
        {{1, 3, 2}, "CLIENTID", ftInteger, "in (10,20)", "1,2,3,5"},
        {{3, 1}, "CLIENTID", ftInteger, "= 10", "1,3"},
        {{2}, "NAME", ftString, "= 'O''Brien'", "2"},
        {{5, 2, 1}, "NAME", ftString, "in ('Nkosi','O''Brien','Smith')", "1,2,3,5"},
        {{1, 4}, "NAME", ftString, "= 'Smith'", "1,3"},
        {{4}, "NAME", ftString, "is null", "4"},
        {{6, 4}, "CLIENTID", ftInteger, "= 30", "4"},
        {{3, 6, 5}, "CREATED", ftDateTime, "in ('2024-02-03','2023-01-15')", "1,3,5,6"},
        {{2}, "NAME", ftInteger, "= 'O''Brien'", "2"}, // a text that is no number stays quoted
    };
    // Record 4 is the parking place: the filter reads other records, yet must come back here after
    // each case.
    q.SetRecNo(4);
    for (const auto &c : cases) {
        select(c.rows);
        QString condition;
        GridSelectionFilter(grid.get(), c.field, c.kind, condition);
        EXPECT_EQ(condition, QString::fromLatin1(c.condition)) << c.field;
        // The condition names a day only. Without the cast, a row stamped 10:00 would not equal
        // the literal, which stands for midnight.
        const QString column = c.kind == ftDateTime ? QStringLiteral("%1::date").arg(c.field) : c.field;
        EXPECT_EQ(idsWhere(column, condition), QString::fromLatin1(c.ids)) << c.condition;
        EXPECT_EQ(q.RecNo(), 4);
    }
}

TEST_F(GridRoutinesTest, SelectedRowFilterMovesToThatRowAndGivesItsValue)
{
    select({5, 4, 2});
    QString condition;
    // The last argument counts from 0 in selection order, so 0 is record 5, 1 is record 4 and 2 is
    // record 2. Unlike the selection filter, this one leaves the cursor on the row it read.
    GridSelectedRowFilter(grid.get(), "CLIENTID", ftInteger, condition, 0);
    EXPECT_EQ(condition, "= 20");
    EXPECT_EQ(q.RecNo(), 5);
    GridSelectedRowFilter(grid.get(), "NAME", ftString, condition, 1);
    EXPECT_EQ(condition, "is null");
    EXPECT_EQ(q.RecNo(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    GridSelectedRowFilter(grid.get(), "CREATED", ftDateTime, condition, 2);
    EXPECT_EQ(condition, "= '2024-12-31'");
    // Three rows are selected, so index 3 is just past the end.
    EXPECT_THROW(GridSelectedRowFilter(grid.get(), "NAME", ftString, condition, 3), Exception);
}

TEST_F(GridRoutinesTest, HiddenSortColumnsAreDroppedFromTheSortOrder)
{
    const QStringList optional{"PR.DEPARTMENTNO", "PR.STYLENO", "PR.SKUNO", "CS.CLIENTID", "OL.ITEMATT1"};
    // A sort column goes when it is in the optional list but not in the select list, compared
    // without table prefix or case. ORDERNO is not optional and therefore stays. Empty entries
    // vanish, and "desc" comes back in capitals.
    const struct {
        const char *selectList;
        const char *sortIn;
        const char *sortOut;
    } cases[] = {
        {"PR.SKUNO, PR.STYLENO", "SKUNO DESC,ORDERNO", "SKUNO DESC,ORDERNO"},
        {"PR.STYLENO", "SKUNO DESC,ORDERNO", "ORDERNO"},
        {"PR.STYLENO", "CLIENTID,SKUNO DESC,ORDERNO DESC", "ORDERNO DESC"},
        {"", "ORDERNO, skuno", "ORDERNO"},
        {"pr.skuno", "SKUNO", "SKUNO"},
        {"CS.CLIENTID", "ORDERNO,,CLIENTID desc", "ORDERNO,CLIENTID DESC"},
        {"PR.SKUNO", "", ""},
    };
    for (const auto &c : cases) {
        QString sort = QString::fromLatin1(c.sortIn);
        EXPECT_TRUE(RemoveHiddenSortColumns(QString::fromLatin1(c.selectList), optional, sort));
        EXPECT_EQ(sort, QString::fromLatin1(c.sortOut)) << c.selectList << " / " << c.sortIn;
    }

    QStringList columns{"A DESC", " B", "C desc "};
    // Strips spaces and DESC from the list in place and returns the names that were descending.
    const QStringList desc = ExtractDescendingColumns(columns);
    EXPECT_EQ(columns, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(desc, (QStringList{"A", "C"}));
    columns.removeAt(0);
    // A is in the descending names but no longer in the list, so it must not return; only C gets
    // its DESC back.
    RestoreDescendingColumns(columns, desc);
    EXPECT_EQ(columns, (QStringList{"B", "C DESC"}));
}

} // namespace
