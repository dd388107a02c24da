/*
 * Follows rows from a database query through a report dataset to the printed text, to show that
 * types and nulls survive the way. It needs the test database, but no table, because the query
 * carries its own rows. Both bands read the same filled dataset.
 */
#include <gtest/gtest.h>

#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/report/reportdataset.h"
#include "platform/report/reportengine.h"
#include "pgtest.h"

TEST(ReportDataSetQuery, FillsFromAQueryWithTypedValuesAndNulls)
{
    TPgConnection db;
    ConfigureTestConnection(db);
    db.Open();
    TPgQuery q(&db, nullptr);
    q.SetSQL(QStringLiteral("select * from (values (1, 'SO1', 1234.5::numeric(10,2), date '2024-03-05', null::text), "
                            "(2, 'SO2', null, null, 'x')) as t(orderid, orderno, total, despatchdate, note1) "
                            "where orderid >= :FROMID order by orderid"));
    q.ParamByName("FROMID").SetAsInteger(1);
    q.Open();
    // Moves to the second row, so that Fill must go back to the start to find both rows.
    q.Next();
    TReportDataSet ds(QStringLiteral("frxOrderHeader"));
    ds.AddCalculatedColumn(QStringLiteral("DOCMANNO"), [](const TReportRow &r) { return QStringLiteral("DEL") + r.AsString(QStringLiteral("orderno")); });
    ds.Fill(q);
    EXPECT_EQ(q.RecNo(), 1); // left on its first row
    ASSERT_EQ(ds.RowCount(), 2);
    EXPECT_EQ(ds.Columns(), (QStringList{"orderid", "orderno", "total", "despatchdate", "note1", "DOCMANNO"}));
    // The names differ in case from the query's columns. A database null becomes an invalid
    // QVariant.
    EXPECT_FALSE(ds.Value(0, QStringLiteral("NOTE1")).isValid());
    EXPECT_FALSE(ds.Value(1, QStringLiteral("TOTAL")).isValid());

    TReportLayout layout;
    auto p = AddA4Page(layout);
    p.MasterData(QStringLiteral("frxOrderHeader"), 6).Band()
        .Text(0, 0, 190, 5, QStringLiteral("[DOCMANNO] [DESPATCHDATE] [TOTAL]|[NOTE1]|"))
        .Format(QStringLiteral("#,##0.00"));
    p.MasterData(QStringLiteral("frxOrderHeader"), 6).Band()
        .Text(0, 0, 190, 5, QStringLiteral("[frxOrderHeader.DESPATCHDATE]"))
        .Format(QStringLiteral("dd mmmm yyyy"));
    TReportEngine engine(layout);
    engine.AddDataSet(&ds);
    // Nulls print as nothing, which leaves the blanks after DELSO2. Each data band runs through
    // its rows before the next begins, so the two long dates come last.
    EXPECT_EQ(engine.Prepare().pages.front().Texts(),
              (QStringList{"DELSO1 05/03/2024 1,234.50||", "DELSO2  |x|", "05 March 2024", ""}));
}
