/*
 * Checks how values are turned into display text and how wide the grid makes its columns for them.
 * Date, date-time and money formatting is tested directly on strings, then through a grid on a
 * live query. The width tests turn on order: columns are fitted once the grid is shown and has
 * rows, later results may widen them but not shrink them, and a width set by the user stays. The
 * last test computes the contrast of white text on the selection colour.
 */
#include <gtest/gtest.h>

#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/grid/displayformat.h"
#include "pgtest.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>

#include <cmath>
#include <memory>

namespace {

class GridDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        ds.SetDataSet(&q);
        grid = std::make_unique<TDBGrid>();
        grid->resize(900, 400);
        grid->SetDataSource(&ds);
    }

    void open(const QString &sql)
    {
        q.Close();
        q.SetSQL(sql);
        q.Open();
    }

    // Reads the text as displayed, after formatting, and not the raw field value.
    QString text(int row, int column) const { return grid->model()->index(row, column).data().toString(); }

    // The cell shows its whole text: the column is at least as wide as the text and the
    // cell's padding.
    bool whole(int row, int column) const
    {
        // A text 60 pixels wide needs a column of at least 66.
        return grid->Columns(column).Width() >= grid->fontMetrics().horizontalAdvance(text(row, column)) + 6;
    }

    // The query is built on the connection and has to be destroyed before it, which this order of
    // members gives.
    TPgConnection db;
    TPgQuery q{&db, nullptr};
    TDataSource ds;
    std::unique_ptr<TDBGrid> grid;
};

TEST(DisplayFormat, DatesDateTimesAndMoney)
{
    // Seconds are cut, not rounded, and a zone suffix is left out. A value without a time shows no
    // time even as a date-time, and text that is not a date, such as "infinity", passes through
    // unchanged.
    struct Case {
        QString in, date, dateTime;
    } const cases[] = {
        {"2026-12-17 08:31:22.123+00", "17/12/2026", "17/12/2026 08:31"},
        {"2026-12-17 08:31:22", "17/12/2026", "17/12/2026 08:31"},
        {"2026-12-17", "17/12/2026", "17/12/2026"},
        {"infinity", "infinity", "infinity"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DisplayDate(c.in), c.date) << c.in.toStdString();
        EXPECT_EQ(DisplayDateTime(c.in), c.dateTime) << c.in.toStdString();
    }
    EXPECT_EQ(DisplayMoney("2299.0000"), "2,299.00");
    // Money is rounded to two decimals and grouped in thousands: .006 becomes .01, and the sign
    // stays in front.
    EXPECT_EQ(DisplayMoney("-1234567.006"), "-1,234,567.01");
    EXPECT_EQ(DisplayMoney("0"), "0.00");
    // The field's name decides whether it is money, without regard to case. COST alone is not
    // enough: UNITCOST counts and COSTCENTRE does not.
    for (const char *name : {"SELLPRICE", "costprice", "AVERAGECOSTPRICE", "UNITCOST", "AMOUNT"})
        EXPECT_TRUE(IsMoneyFieldName(QLatin1String(name))) << name;
    for (const char *name : {"QTY", "ITEMATTVALUE1", "COSTCENTRE", "WEIGHT"})
        EXPECT_FALSE(IsMoneyFieldName(QLatin1String(name))) << name;
}

TEST_F(GridDisplay, FieldsShowInTheirDisplayFormAndColumnsFitThemOnFirstShow)
{
    // Most of the starting widths are too narrow for the values below, so whole text in a cell
    // proves that the column was fitted.
    grid->AddColumn("TRANDATE", "Date", 64);
    grid->AddColumn("DAYONLY", "Day", 40);
    grid->AddColumn("SELLPRICE", "Price", 40);
    grid->AddColumn("NAME", "Supplier description of the delivery", 40);
    grid->AddColumn("QTY", "Qty", 64);
    // The second row tests nulls, which must show as blank and not as a zero or a date, and holds
    // the longest QTY, so fitting must look beyond the first row.
    open("select timestamp '2026-12-17 08:31:22.5' as trandate, date '2026-12-17' as dayonly, "
         "2299.0000::numeric(18,4) as sellprice, 'Loomcraft Textiles (Pty) Ltd' as name, 7 as qty "
         "union all select null, null, null, 'x', 1000000");
    grid->show();
    QApplication::processEvents();

    EXPECT_EQ(text(0, 0), "17/12/2026 08:31");
    EXPECT_EQ(text(0, 1), "17/12/2026");
    EXPECT_EQ(text(0, 2), "2,299.00");
    EXPECT_EQ(text(1, 0), "");
    EXPECT_EQ(text(1, 2), "");
    EXPECT_EQ(text(0, 4), "7"); // not money: as the server gives it
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(whole(0, c)) << c;
    EXPECT_TRUE(whole(1, 4));
    // Titles show whole, and a short value does not widen its column past its title.
    const QFontMetrics titles = grid->horizontalHeader()->fontMetrics();
    for (int c = 0; c < grid->ColumnCount(); ++c)
        EXPECT_GT(grid->Columns(c).Width(), titles.horizontalAdvance(grid->Columns(c).Title())) << c;
    // QTY started at 64 and its values are short, so it must stay below 104.
    EXPECT_LT(grid->Columns(4).Width(), 64 + 40);
    for (int c = 0; c < grid->ColumnCount(); ++c)
        EXPECT_EQ(grid->horizontalHeader()->sectionSize(c), grid->Columns(c).Width()) << c;

    // Sized once: a later result and the user's own widths stand.
    grid->Columns(3).SetUserWidth(50);
    // The next result has 80 wide letters for NAME, yet that column must stay at the 50 set as the
    // user's width.
    const int dateWidth = grid->Columns(0).Width();
    open("select timestamp '2026-12-17 08:31' as trandate, null::date as dayonly, 1.5 as sellprice, "
         "repeat('W', 80) as name, 1 as qty");
    EXPECT_EQ(grid->Columns(0).Width(), dateWidth);
    EXPECT_EQ(grid->Columns(3).Width(), 50);
}

TEST_F(GridDisplay, ANewResultWidensColumnsForLongerValuesButNeverTheUsersOrShrinks)
{
    grid->AddColumn("CODE", "Code", 40);
    grid->AddColumn("STATUS", "Status", 40);
    grid->AddColumn("NOTE", "Note", 40);
    open("select 'AU4' as code, 'New' as status, 'x' as note");
    grid->show();
    QApplication::processEvents();
    // Taken after the first fit, so the comparison below shows growth caused by the longer value
    // and not by the first show.
    const int statusWidth = grid->Columns(1).Width();
    grid->Columns(2).SetUserWidth(45);

    // CODE and STATUS must grow to hold the longer values, while NOTE cuts its text because its
    // width belongs to the user.
    open("select 'AU4SKU000123456' as code, 'Processed' as status, 'a long note the user cut' as note");
    EXPECT_TRUE(whole(0, 0));
    EXPECT_TRUE(whole(0, 1));
    EXPECT_GT(grid->Columns(1).Width(), statusWidth);
    EXPECT_EQ(grid->Columns(2).Width(), 45);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), grid->Columns(0).Width());

    // Shorter values later keep the wider columns, so they do not jump.
    const int codeWidth = grid->Columns(0).Width();
    open("select 'A' as code, 'N' as status, 'y' as note");
    EXPECT_EQ(grid->Columns(0).Width(), codeWidth);
    EXPECT_EQ(grid->Columns(2).Width(), 45);
}

TEST_F(GridDisplay, ALongValueStopsAtTheMaximumAndAnEmptyFirstShowWaitsForRows)
{
    grid->AddColumn("NAME", "N", 90);
    open("select 'a' as name where false");
    grid->show();
    QApplication::processEvents();
    EXPECT_EQ(grid->Columns(0).Width(), 90); // no rows: the screen's width stands
    // An empty result must not count as the first fit, or the rows that arrive later would find
    // the width already settled.
    EXPECT_FALSE(grid->Columns(0).WidthSettled());

    open("select repeat('W', 200) as name");
    // 200 wide letters need far more room than allowed, so the width lands exactly on the maximum.
    EXPECT_EQ(grid->Columns(0).Width(), TDBGrid::MaxAutoWidth);
    EXPECT_TRUE(grid->Columns(0).WidthSettled());
}

TEST_F(GridDisplay, AGridNotShownKeepsTheWidthsItWasGiven)
{
    grid->AddColumn("NAME", "N", 90);
    open("select repeat('W', 50) as name");
    // Fitting waits for the grid to be shown, so even 50 wide letters leave the width at 90.
    EXPECT_EQ(grid->Columns(0).Width(), 90);
}

TEST_F(GridDisplay, EverySelectionIsOneColourDarkEnoughForWhiteText)
{
    grid->AddColumn("NAME");
    grid->SetRowSelect(true);
    open("select 'a' as name union all select 'b'");
    grid->show();
    QApplication::processEvents();
    for (bool alternate : {false, true}) {
        grid->SetAlternateRows(alternate);
        // After opening, the first record is current, and with row selection its row is the
        // selected one.
        const QModelIndex selected = grid->model()->index(0, 0);
        EXPECT_EQ(selected.data(Qt::BackgroundRole).value<QBrush>().color(), TDBGrid::SelectionColor()) << alternate;
        EXPECT_EQ(selected.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white)) << alternate;
    }
    // Contrast of white on the selection, by the relative luminance of the colour.
    auto channel = [](int v) {
        // Turns an sRGB channel into linear light: 0 stays 0 and 255 becomes 1, with a straight
        // segment for very dark values.
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor s = TDBGrid::SelectionColor();
    const double luminance = 0.2126 * channel(s.red()) + 0.7152 * channel(s.green()) + 0.0722 * channel(s.blue());
    // White has luminance 1, so the ratio is (1 + 0.05) / (luminance + 0.05). The usual minimum of
    // 4.5 for normal text allows a selection luminance of up to about 0.183.
    EXPECT_GE(1.05 / (luminance + 0.05), 4.5);
}

} // namespace
