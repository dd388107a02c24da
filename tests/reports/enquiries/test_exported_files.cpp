/*
 * Checks the exported files screen and its SQL builder against a real database: which exports a
 * period and a kind list, which columns a kind adds, and how the sort is put together. SetUp
 * writes exports with ids 971xx and opens the connection of dm; a test then sets the screen's
 * controls, presses Show and reads the result query back through Values, which skips foreign
 * exports. Choosing a kind changes the columns at once, but the rows wait for Show. A row added in
 * SetUp needs its own delete in TearDown, as the tests share one database.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "reports/enquiries/uExportedFiles.h"
#include "reports/enquiries/ufrmExportedFiles.h"
#include "testdb.h"
#include "testday.h"

#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <string>

namespace exported_files_tests {

// Gives yyyy-MM-dd, so that a time can be glued on to form a timestamp literal, as in Today() + "
// 08:00".
std::string Today()
{
    return QDate::currentDate().toString(Qt::ISODate).toStdString();
}

// Exports 97101 to 97106: a pick note that reported three orders, a GRN kind, a kind
// with GRN inside its name, a shipment, one on the first day of "[all]" and one before it.
class ExportedFiles : public ::testing::Test
{
protected:
    // The shipment is stamped 23:59:59 today, so a period that ended at the start of its last day
    // would lose it. The two old pick notes lie one minute apart on either side of 2008-06-01
    // 00:00. The connection is opened last, before a test builds its screen.
    void SetUp() override
    {
        const std::string today = Today();
        testdb::exec(
            "insert into exportheaders (exportid, filetypedesc, linecount, filename, folder, createdate) values "
            "(97101, 'PickNote', 30, 'pick1.txt', '/exp', '" + today + " 08:00'), "
            "(97102, 'ClientGRN', 4, 'grn1.txt', '/exp', '" + today + " 09:00'), "
            "(97103, 'GRNReturns', 2, 'ret1.txt', '/exp', '" + today + " 10:00'), "
            "(97104, 'Shipment', 1, 'ship1.txt', '/exp', '" + today + " 23:59:59'), "
            "(97105, 'PickNote', 5, 'old.txt', '/exp', '2008-06-01 00:00'), "
            "(97106, 'PickNote', 5, 'older.txt', '/exp', '2008-05-31 23:59');"
            "insert into orderheader (orderid, orderno, exportid, despatchdate) values "
            "(97101, 'EXF-O1', 97101, now()), (97102, 'EXF-O2', 97101, now()), (97103, 'EXF-O3', 97101, now());"
            "insert into poheader (poid, pono) values (97101, 'EXF-PO1');"
            "insert into deliveryheader (deliveryid, poid, exportid, acceptdate) values (97101, 97101, 97102, now());"
            "insert into shipments (shipmentid, shipmentdesc, exportid, shippeddate) values "
            "(97101, 'EXF-SH1', 97104, now());");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }

    void TearDown() override
    {
        // The connection goes first, then the rows. Those that carry an exportid or poid are
        // deleted before the export or PO they name, an order that also holds under foreign keys.
        dm.reset();
        testdb::exec("delete from shipments where shipmentid = 97101;"
                     "delete from deliveryheader where deliveryid = 97101;"
                     "delete from poheader where poid = 97101;"
                     "delete from orderheader where orderid between 97101 and 97103;"
                     "delete from exportheaders where exportid between 97101 and 97106;");
    }

    // The values of field in the shown rows of ours, in result order.
    static QStringList Values(TPgQuery &query, const char *field)
    {
        // Integer division keeps ids 97100 to 97199: 97104 / 100 is 971, while 97204 / 100 is 972.
        // The walk leaves the query at its end, so a caller that needs a current row must move to
        // one.
        QStringList values;
        for (query.First(); !query.Eof(); query.Next())
            if (query.FieldByName("EXPORTID").AsInteger() / 100 == 971)
                values.append(query.FieldByName(field).AsString());
        return values;
    }

    // Takes the titles in grid order whether or not a column is visible.
    static QStringList Titles(TDBGrid *grid)
    {
        QStringList titles;
        for (int n = 0; n < grid->ColumnCount(); ++n)
            titles.append(grid->Columns(n).Title());
        return titles;
    }

    std::unique_ptr<TdmMain> dm;
};

TEST_F(ExportedFiles, OpensEmptyOnTodayAndAllStartsInJune2008)
{
    const TTestDay day;
    TfrmExportedFiles screen;
    screen.show();
    EXPECT_FALSE(screen.dtExportedFiles()->Active());
    EXPECT_TRUE(screen.rbAll()->isChecked());
    EXPECT_EQ(screen.cmbDateRange()->currentText(), QStringLiteral("Today only"));
    EXPECT_TRUE(day.Is(screen.dtpStartDate()->date()));
    EXPECT_TRUE(day.Is(screen.dtpEndDate()->date()));

    screen.btnShow()->click();
    // The list is compared in order although no sort was set: id and creation time both rise from
    // 97101 to 97104.
    EXPECT_EQ(Values(*screen.dtExportedFiles(), "EXPORTID"),
              (QStringList{"97101", "97102", "97103", "97104"}));

    // Change is called by hand after the index is set, and the new start date is checked right
    // after it, before Show uses it.
    screen.cmbDateRange()->setCurrentIndex(0);
    screen.cmbDateRange()->Change();
    EXPECT_EQ(screen.dtpStartDate()->date(), QDate(2008, 6, 1));
    // By creation time the 2008 export would come first; sorting by id puts 97105 last and makes
    // the expected order definite. 97106, one minute too early, must stay out.
    screen.grdExportedFiles()->SetSortFields(QStringLiteral("EXPORTID"));
    screen.btnShow()->click();
    EXPECT_EQ(Values(*screen.dtExportedFiles(), "EXPORTID"),
              (QStringList{"97101", "97102", "97103", "97104", "97105"}));
    EXPECT_TRUE(screen.btnShow()->isEnabled());
}

TEST_F(ExportedFiles, KindsListTheirRecordsUnderTheirColumns)
{
    TfrmExportedFiles screen;
    screen.show();
    TPgQuery &rows = *screen.dtExportedFiles();
    screen.grdExportedFiles()->SetSortFields(QStringLiteral("EXPORTID"));

    screen.rbPicknotes()->click();
    // The first six columns are common to the kinds, so mid(6) leaves just those the chosen kind
    // adds.
    EXPECT_EQ(Titles(screen.grdExportedFiles()).mid(6), (QStringList{"Order No", "Despatch Date"}));
    // The rows are not read again until Show.
    EXPECT_FALSE(rows.Active());
    // The three orders share export 97101, which therefore gives three rows. Sorting by EXPORTID
    // could not tell them apart, so the order number decides. Pick note 97105 is outside today's
    // period.
    screen.grdExportedFiles()->SetSortFields(QStringLiteral("OrderNo DESC"));
    screen.btnShow()->click();
    EXPECT_EQ(Values(rows, "OrderNo"), (QStringList{"EXF-O3", "EXF-O2", "EXF-O1"}));

    screen.rbGRN()->click();
    EXPECT_EQ(Titles(screen.grdExportedFiles()).mid(6), (QStringList{"Delivery ID", "PO Number", "Accept Date"}));
    // Switching without Show keeps the old rows.
    EXPECT_EQ(Values(rows, "OrderNo").size(), 3);
    // The sort set last names OrderNo, a pick note field, and Show must still run for this kind.
    // 97103, whose kind starts with GRN and which has no delivery, is not listed. The PO number is
    // reached from the delivery's poid.
    screen.btnShow()->click();
    EXPECT_EQ(Values(rows, "EXPORTID"), QStringList{"97102"});
    EXPECT_EQ(Values(rows, "PONO"), QStringList{"EXF-PO1"});
    EXPECT_EQ(Values(rows, "DeliveryID"), QStringList{"97101"});

    screen.rbShipment()->click();
    screen.btnShow()->click();
    EXPECT_EQ(Values(rows, "ShipmentDesc"), QStringList{"EXF-SH1"});

    screen.rbAll()->click();
    EXPECT_EQ(screen.grdExportedFiles()->ColumnCount(), 6);
    screen.grdExportedFiles()->SetSortFields(QStringLiteral("EXPORTID"));
    screen.btnShow()->click();
    // Three orders point to 97101, yet the plain list must hold it once; a join to the orders left
    // in the statement would make the count 3.
    EXPECT_EQ(Values(rows, "EXPORTID").count(QStringLiteral("97101")), 1);
}

TEST_F(ExportedFiles, SortComesOnlyFromListedFields)
{
    const QDate today = QDate::currentDate();
    // Only the statement is built here, nothing is run. Of the four entries "orderno desc" is
    // matched without regard to case and written in the listed spelling, the injected text is
    // dropped, PONO is dropped as it is no pick note field, and FILENAME stays. The order of the
    // survivors is kept.
    const TExportStatement s = TCExportedFiles::BuildExportSQL(
        TExportKind::PickNotes, today, today, {QStringLiteral("orderno desc"), QStringLiteral("1; drop table x"),
                                               QStringLiteral("PONO"), QStringLiteral("FILENAME")});
    EXPECT_TRUE(s.SQL.endsWith(QStringLiteral(" Order by OrderNo DESC,FILENAME"))) << s.SQL.toStdString();
    EXPECT_FALSE(s.SQL.contains(QStringLiteral("drop")));
    const TExportStatement none = TCExportedFiles::BuildExportSQL(TExportKind::All, today, today, {});
    EXPECT_FALSE(none.SQL.contains(QStringLiteral("Order by")));
}

TEST_F(ExportedFiles, TitleClickSortsByThatColumnOnly)
{
    TfrmExportedFiles screen;
    screen.show();
    screen.grdExportedFiles()->SetSortFields(QStringLiteral("EXPORTID"));
    // The first run lists pick1, grn1, ret1, ship1 by id, so the descending names expected below
    // can only come from a second run.
    screen.btnShow()->click();
    // The grid's sort list, as a click on "Filename" leaves it, runs the list again.
    screen.grdExportedFiles()->SetSortFields(QStringLiteral("FILENAME DESC"));
    emit screen.grdExportedFiles()->TitleClick(3);
    EXPECT_EQ(Values(*screen.dtExportedFiles(), "FILENAME"),
              (QStringList{"ship1.txt", "ret1.txt", "pick1.txt", "grn1.txt"}));
}

} // namespace exported_files_tests
