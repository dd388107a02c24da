/*
 * Checks the PO enquiry screen and the statement it builds from group toggles, filters and the
 * grid's sort. Toggles choose the grouping and the visible columns, filters narrow the lines, and
 * Show turns both into one query whose text LastSQL gives back. Tests look at both sides: the text
 * for which tables are joined and where the query starts, and the rows for the sums, which are
 * gathered by Ordered. SetUp builds the shared screen last, after connection and messages, and
 * TearDown takes them down in reverse.
 */
#include <gtest/gtest.h>

#include "core/business/uDictionary.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "reports/enquiries/uPOEnquiries.h"
#include "reports/uReportsRegistration.h"
#include "reports/enquiries/ufrmTripEnquiries.h"
#include "reports/enquiries/ufrmPOEnquiries.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <map>
#include <memory>
#include <string>

namespace po_enquiries_tests {

// PO 98601 has two deliveries (98601, 98602) and two lines: style POES1 on ASN unit
// POE-HU1, and style POES2. PO 98602 has one delivery (98603) and one POES1 line.
class POEnquiries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (98601, 'POEC', 'POE', 'POE client');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(98601, 98601, 'POECU', 'POE customer');"
            "insert into departments (departmentno, departmentdesc) values ('POED', 'POE department');"
            "insert into productmaster (productid, departmentno, typeno, styleno, styledesc, colourdesc, sizedesc, skuno) "
            "values (98601, 'POED', 'POET', 'POES1', 'POE style one', 'Red', 'Small', 'POESKU1'), "
            "(98602, 'POED', 'POET', 'POES2', 'POE style two', 'Blue', 'Large', 'POESKU2');"
            "insert into items (itemid, productid, customerid) values (98601, 98601, 98601), (98602, 98602, 98601);"
            "insert into poheader (poid, pono, createdate) values (98601, 'POE-PO1', now()), (98602, 'POE-PO2', now());"
            "insert into deliveryheader (deliveryid, poid, acceptdate) values "
            "(98601, 98601, now()), (98602, 98601, now()), (98603, 98602, now());"
            "insert into dimensions (dimensionid, dimensioncode, dimensiondesc, dimlength, dimwidth, dimheight) values "
            "(98601, 'POEP', 'POE pallet', 1, 1, 1);"
            "insert into asnheader (asnid, asnno) values (98601, 'POE-ASN1');"
            "insert into asnhuheader (asnhuid, asnhuno, asnid, dimensionid) values (98601, 'POE-HU1', 98601, 98601);"
            "insert into intakeline (intakelineid, poid, asnid, asnhuid, itemid, orderedqty, receivedqty, stackedqty, "
            "stagedqty) values (98601, 98601, 98601, 98601, 98601, 10, 8, 5, 2), "
            "(98602, 98601, null, null, 98602, 20, 20, 0, 0), (98603, 98602, null, null, 98601, 1500, 1, 0, 0);");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        messages = ScriptedMessages::install();
        screen = std::make_unique<TfrmPOEnquiries>();
        screen->show();
    }

    void TearDown() override
    {
        // The screen goes while messages and connection still exist, and the rows are deleted once
        // nothing holds them open. Intake lines lead the deletes, since they name the POs, items
        // and ASN units removed after them.
        screen.reset();
        messages.reset();
        dm.reset();
        testdb::exec("delete from intakeline where intakelineid between 98601 and 98603;"
                     "delete from asnhuheader where asnhuid = 98601; delete from asnheader where asnid = 98601;"
                     "delete from dimensions where dimensionid = 98601;"
                     "delete from deliveryheader where deliveryid between 98601 and 98603;"
                     "delete from poheader where poid in (98601, 98602);"
                     "delete from items where itemid in (98601, 98602);"
                     "delete from productmaster where productid in (98601, 98602);"
                     "delete from departments where departmentno = 'POED';"
                     "delete from customers where customerid = 98601; delete from clients where clientid = 98601;");
    }

    // Sets the named toggles and leaves the others as they are; the query runs only at the next
    // Show. A wrong name ends this helper through ASSERT_NE but not the calling test, which goes
    // on with the toggles set so far.
    void Down(std::initializer_list<const char *> names, bool down = true)
    {
        for (const char *name : names) {
            QToolButton *button = screen->GroupButton(QLatin1String(name));
            ASSERT_NE(button, nullptr) << name;
            button->setChecked(down);
        }
    }

    // The grid holds columns for fields not in use too, so hidden ones are skipped.
    QStringList VisibleTitles() const
    {
        QStringList titles;
        TDBGrid *grid = screen->grdResults();
        for (int n = 0; n < grid->ColumnCount(); ++n)
            if (grid->Columns(n).Visible())
                titles.append(grid->Columns(n).Title());
        return titles;
    }

    // Rows keyed by the given fields joined with "/", their ordered sums; rows of other
    // tests' POs are left out by the key's prefix.
    std::map<QString, qint64> Ordered(std::initializer_list<const char *> keys, const QString &prefix = {}) const
    {
        // Rows with the same key are added up, so a PO split over several rows still gives one
        // total. A null field becomes an empty part: a line without a unit yields a key such as
        // "POES2/POE style two//". An empty prefix keeps all rows, which makes the comparison
        // strict: any foreign PO then fails the test. The map sorts by key, so the order of the
        // result is lost, and the query is left at its end.
        std::map<QString, qint64> rows;
        TPgQuery &q = *screen->dtResults();
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList key;
            for (const char *field : keys)
                key.append(q.FieldByName(field).AsString());
            const QString joined = key.join(u'/');
            if (joined.startsWith(prefix))
                rows[joined] += q.FieldByName("ORDEREDQTY").AsLargeInt();
        }
        return rows;
    }

    // Case is ignored, so a join is counted however the statement spells it.
    static int Count(const QString &text, const QString &part)
    {
        return int(text.count(part, Qt::CaseInsensitive));
    }

    std::unique_ptr<TdmMain> dm;
    std::shared_ptr<ScriptedMessages> messages;
    // Declared after dm and messages, so even without TearDown it would be destroyed before them.
    std::unique_ptr<TfrmPOEnquiries> screen;
};

TEST_F(POEnquiries, NoToggleNoFilterGivesOneRowOfTotalsOverAllLines)
{
    EXPECT_FALSE(screen->dtResults()->Active());
    EXPECT_EQ(VisibleTitles(), (QStringList{"Ordered", "Received", "Stacked", "Staged"}));
    // The custom criteria stay out of sight.
    for (const char *name : {"edtCustom", "btnSelectionCriteria"}) {
        QWidget *hidden = screen->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(hidden, nullptr) << name;
        EXPECT_FALSE(hidden->isVisible()) << name;
    }
    screen->btnShow()->click();
    TPgQuery &q = *screen->dtResults();
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), 1);
    // Compared with the sum over the whole table and not with a fixed number, because the database
    // may hold intake lines besides those of SetUp.
    EXPECT_EQ(q.FieldByName("ORDEREDQTY").AsString(), QString::fromStdString(testdb::scalar(
                                                          "select sum(orderedqty) from intakeline")));
    EXPECT_EQ(q.FieldByName("STAGEDQTY").AsString(),
              QString::fromStdString(testdb::scalar("select sum(stagedqty) from intakeline")));
    // With no toggle and no filter the totals need the intake lines alone, so a join here would be
    // needless and could repeat lines in the sums.
    EXPECT_EQ(Count(screen->LastSQL(), QStringLiteral(" join ")), 0) << screen->LastSQL().toStdString();
    EXPECT_EQ(VisibleTitles(), (QStringList{"Ordered", "Received", "Stacked", "Staged"}));
    // The time taken differs from run to run, so only its shape is checked: two digits, two
    // digits, three digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Done \\(\\d\\d:\\d\\d\\.\\d\\d\\d\\)$"))
                    .match(screen->lblMessage()->text())
                    .hasMatch())
        << screen->lblMessage()->text().toStdString();
    EXPECT_TRUE(screen->btnShow()->isEnabled());
}

TEST_F(POEnquiries, POToggleWithThePOFilterStartsFromThatPOAndJoinsItOnce)
{
    Down({"btnPONo"});
    // The blanks around the number must be trimmed, or the filter would match no PO.
    screen->edtPONo()->setText(QStringLiteral(" POE-PO1 "));
    screen->btnShow()->click();
    const QString sql = screen->LastSQL();
    EXPECT_TRUE(sql.contains(QLatin1String(" from POHEADER poh left join INTAKELINE a"))) << sql.toStdString();
    // Toggle and filter both need this table. The query already starts from it for the filter, so
    // the toggle must not join it a second time.
    EXPECT_EQ(Count(sql, QStringLiteral("POHEADER")), 1) << sql.toStdString();
    EXPECT_FALSE(sql.contains(QLatin1String("POE-PO1"))); // a bound value
    EXPECT_EQ(Ordered({"PONO"}), (std::map<QString, qint64>{{"POE-PO1", 30}}));
    EXPECT_EQ(VisibleTitles(), (QStringList{"PO No", "PO Create date", "Ordered", "Received", "Stacked", "Staged"}));
}

TEST_F(POEnquiries, StyleFilterAloneJoinsItemsAndProducts)
{
    screen->edtStyleNo()->setText(QStringLiteral("POES1"));
    screen->btnShow()->click();
    const QString sql = screen->LastSQL();
    // An intake line knows only its item, and the style sits on the product, so the filter needs
    // both joins even though no toggle is down.
    EXPECT_TRUE(sql.contains(QLatin1String("left join ITEMS it")) && sql.contains(QLatin1String("left join PRODUCTMASTER pr")))
        << sql.toStdString();
    TPgQuery &q = *screen->dtResults();
    ASSERT_EQ(q.RecordCount(), 1);
    // 10 from PO1 and 1500 from PO2; PO1's line of 20 is of style POES2 and stays out. Received is
    // 8 + 1 in the same way.
    EXPECT_EQ(q.FieldByName("ORDEREDQTY").AsLargeInt(), 1510);
    EXPECT_EQ(q.FieldByName("RECEIVEDQTY").AsLargeInt(), 9);
}

TEST_F(POEnquiries, DeliveriesOfAPOListItsLinesUnderEachUntilDelIsUp)
{
    Down({"btnPONo", "btnDeliveryID"});
    screen->btnShow()->click();
    // Lines are tied to a delivery only through their PO, so both deliveries of PO1 show its full
    // 30. Adding up the rows would give 60 for a PO that ordered 30.
    EXPECT_EQ(Ordered({"PONO", "DELIVERYID"}, QStringLiteral("POE-")),
              (std::map<QString, qint64>{{"POE-PO1/98601", 30}, {"POE-PO1/98602", 30}, {"POE-PO2/98603", 1500}}));
    EXPECT_TRUE(VisibleTitles().contains(QStringLiteral("Delivery accept date")));

    Down({"btnDeliveryID"}, false);
    screen->btnShow()->click();
    // The join itself has to go, not just the column: with deliveries still joined, PO1 would
    // count its lines twice and give 60.
    EXPECT_FALSE(screen->LastSQL().contains(QLatin1String("DELIVERYHEADER")));
    EXPECT_EQ(Ordered({"PONO"}, QStringLiteral("POE-")),
              (std::map<QString, qint64>{{"POE-PO1", 30}, {"POE-PO2", 1500}}));
    EXPECT_FALSE(VisibleTitles().contains(QStringLiteral("Delivery ID")));

    // A delivery filter starts from that delivery's PO lines.
    screen->edtDeliveryID()->setText(QStringLiteral("98602"));
    screen->btnShow()->click();
    // The delivery toggle is up, so the table is here for the filter alone. One delivery is
    // picked, so the lines of PO1 come once and the sum is 30 again.
    EXPECT_TRUE(screen->LastSQL().contains(QLatin1String(" from DELIVERYHEADER dh left join INTAKELINE a")));
    EXPECT_EQ(Ordered({"PONO"}), (std::map<QString, qint64>{{"POE-PO1", 30}}));
}

TEST_F(POEnquiries, StyleToggleShowsStyleNumberAndDescription)
{
    // Each of these two toggles brings a pair of columns: number with description, and unit with
    // dimension.
    Down({"btnStyleNo", "btnASNHUNo"});
    screen->edtPONo()->setText(QStringLiteral("POE-PO1"));
    screen->btnShow()->click();
    EXPECT_EQ(VisibleTitles(), (QStringList{"Style #", "Style description", "ASN HU", "Dimension", "Ordered",
                                            "Received", "Stacked", "Staged"}));
    // The line without a unit must stay, with two empty parts at the end of its key; an inner join
    // to the ASN tables would drop its 20.
    EXPECT_EQ(Ordered({"STYLENO", "STYLEDESC", "ASNHUNO", "DIMENSIONDESC"}),
              (std::map<QString, qint64>{{"POES1/POE style one/POE-HU1/POE pallet", 10},
                                         {"POES2/POE style two//", 20}}));
    // The ASN unit needs its ASN: both joined once, in their fixed order.
    const QString sql = screen->LastSQL();
    EXPECT_LT(sql.indexOf(QLatin1String("ASNHEADER sn")), sql.indexOf(QLatin1String("ASNHUHEADER snhu")));
}

TEST_F(POEnquiries, DeliveryThatIsNotAWholeNumberRunsNothing)
{
    // A good run first, so that the results are open and the first refused number is seen to close
    // them.
    screen->btnShow()->click();
    ASSERT_TRUE(screen->dtResults()->Active());
    // A letter, a sign, a fraction, and a number of digits only that is beyond a 32-bit integer
    // (at most 2147483647): all four get the same message.
    for (const char *text : {"12a", "-3", "1.5", "99999999999"}) {
        screen->edtDeliveryID()->setText(QLatin1String(text));
        // Emptied before each click, so that last() can only hold the message of this round.
        messages->clear();
        screen->btnShow()->click();
        EXPECT_EQ(messages->last(), QStringLiteral("Delivery ID must be a whole number.")) << text;
        EXPECT_FALSE(screen->dtResults()->Active()) << text;
        // A refused run still ends like a finished one: the label says Done and the button can be
        // pressed again.
        EXPECT_TRUE(screen->lblMessage()->text().startsWith(QLatin1String("Done ("))) << text;
        EXPECT_TRUE(screen->btnShow()->isEnabled());
    }
}

TEST_F(POEnquiries, GrandTotalWalksEveryRowAndKeepsThePosition)
{
    Down({"btnPONo"});
    screen->edtStyleNo()->setText(QStringLiteral("POES1"));
    // Sorted by PO number, PO2 is row 2, so the position set below is a known row away from the
    // start.
    screen->grdResults()->SetSortFields(QStringLiteral("PONO"));
    screen->btnShow()->click();
    TPgQuery &q = *screen->dtResults();
    ASSERT_EQ(q.RecordCount(), 2);
    q.SetRecNo(2);
    // The handler is called directly and works on the rows already fetched, here the two POs
    // filtered to style POES1.
    screen->lblTotalClick();
    // The sums of both rows: 10 + 1500 ordered, with a thousands separator, 8 + 1 received, 5 + 0
    // stacked and 2 + 0 staged.
    EXPECT_EQ(screen->lblTotal()->text(), QStringLiteral("Ordered: 1,510 Received: 9 Stacked: 5 Staged: 2"));
    EXPECT_EQ(q.RecNo(), 2);
    // The grid must be released after the walk, or it would no longer follow the query.
    EXPECT_FALSE(screen->grdResults()->Frozen());
    // The totals stay on the label across later runs until it is clicked again.
    screen->edtStyleNo()->clear();
    screen->btnShow()->click();
    EXPECT_EQ(screen->lblTotal()->text(), QStringLiteral("Ordered: 1,510 Received: 9 Stacked: 5 Staged: 2"));
}

TEST_F(POEnquiries, SortComesOnlyFromTheListedFieldsAndOnlyWithGrouping)
{
    // One flag for each group button, matched by position in GroupButtons().
    QList<bool> down(TCPOEnquiries::GroupButtons().size(), false);
    const QStringList sort = {QStringLiteral("pohdate desc"), QStringLiteral("1; drop table x"),
                              QStringLiteral("SKUNO"), QStringLiteral("ORDEREDQTY DESC")};
    // ORDEREDQTY is a valid sort field, yet no Order by is written: without grouping the result is
    // a single row of totals.
    EXPECT_FALSE(TCPOEnquiries::BuildPOQuery(down, {}, sort).SQL.contains(QLatin1String("Order by")));
    down[13] = true; // PO
    const TCPOEnquiries::TQuery q = TCPOEnquiries::BuildPOQuery(down, {}, sort);
    // With only the PO toggle down, SKUNO is not among the selected fields and is dropped, as is
    // the injected text. "pohdate desc" is accepted in lower case and written in the listed
    // spelling, and the two survivors keep their order.
    EXPECT_TRUE(q.SQL.endsWith(QLatin1String(" group by poh.POID, poh.PONO, poh.CREATEDATE Order by POHDATE DESC,"
                                             "ORDEREDQTY DESC")))
        << q.SQL.toStdString();
    // Ties the bare index 13 above to its button, so that a reordered button list is reported here
    // by name.
    EXPECT_EQ(TCPOEnquiries::GroupButtons()[13].Name, QStringLiteral("btnPONo"));

    // A title click runs Show again with the grid's sort.
    Down({"btnPONo"});
    screen->grdResults()->SetSortFields(QStringLiteral("ORDEREDQTY DESC"));
    emit screen->grdResults()->TitleClick(0);
    TPgQuery &rows = *screen->dtResults();
    // Collected in a list because the order is the point, and Ordered would sort it away. PO2 with
    // 1500 must come before PO1 with 30.
    QStringList ours;
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName("PONO").AsString().startsWith(QLatin1String("POE-")))
            ours.append(rows.FieldByName("PONO").AsString());
    EXPECT_EQ(ours, (QStringList{"POE-PO2", "POE-PO1"}));
}

TEST_F(POEnquiries, ToggleAndLabelCaptionsAreTheSitesWords)
{
    // The site's own words are set aside in an ordinary table before the test's words replace
    // them. A table left behind by a broken run is dropped first, as the create would fail on it.
    testdb::exec("drop table if exists poe_saved_words;"
                 "create table poe_saved_words as select * from systemkeys where key_name in "
                 "('CUSTOMER', 'ITEMATT1', 'ITEMATT2', 'DELIVERY');"
                 "delete from systemkeys where key_name in ('CUSTOMER', 'ITEMATT1', 'ITEMATT2', 'DELIVERY');"
                 "insert into systemkeys (key_name, key_type, key_value) values "
                 "('CUSTOMER', 'Dictionary', 'Store'), ('ITEMATT1', 'Dictionary', 'Grade'), "
                 "('ITEMATT2', 'Dictionary', '[none]'), ('DELIVERY', 'Dictionary', 'Load')");
    // The dictionary works from a loaded list, so the changed rows count only after it is loaded
    // again.
    gDictionary->LoadDictionaryList();
    // Restores from a destructor, so the site's words also come back when the test is left early.
    // The list is loaded again afterwards, or later tests would still see the test's words.
    struct TRestore {
        ~TRestore()
        {
            testdb::exec("delete from systemkeys where key_name in ('CUSTOMER', 'ITEMATT1', 'ITEMATT2', 'DELIVERY');"
                         "insert into systemkeys select * from poe_saved_words; drop table poe_saved_words");
            gDictionary->LoadDictionaryList();
        }
    } restore;
    // A screen of its own, since the fixture's was built before the words changed. Declared after
    // restore, it is destroyed before the words are put back.
    TfrmPOEnquiries worded;
    worded.show();
    EXPECT_EQ(worded.GroupButton(QStringLiteral("btnCustomerDesc"))->text(), QStringLiteral("Store"));
    EXPECT_EQ(worded.GroupButton(QStringLiteral("btnItemAtt1"))->text(), QStringLiteral("Grade"));
    // The word [none] hides the toggle altogether instead of giving it a caption.
    EXPECT_FALSE(worded.GroupButton(QStringLiteral("btnItemAtt2"))->isVisible());
    // The key for this caption was not replaced, so it shows that the other words leave it alone.
    EXPECT_EQ(worded.GroupButton(QStringLiteral("btnClientDesc"))->text(), QStringLiteral("Client"));
    EXPECT_EQ(worded.findChild<QLabel *>(QStringLiteral("lblDeliveryID"))->text(), QStringLiteral("Load"));
}

TEST_F(POEnquiries, BothEnquiriesOpenFromTheirMenuItems)
{
    TScreenRegistry screens;
    // The screens are registered before the window is built from the registry.
    RegisterReportsScreens(screens);
    TfrmMDIMain window(screens);
    // Both answers are yes, so that access rights keep neither menu item from opening its screen.
    // They are applied before the clicks.
    window.setRights({[](const QString &) { return true; }, [] { return true; }});
    window.show();
    window.ApplyAccessRights();
    window.clickItem(QStringLiteral("mnuPOEnquiries"));
    window.clickItem(QStringLiteral("mnuTripEnquiries"));
    QStringList opened;
    // The fixture's screen is no child of this window, so the single PO expected below comes from
    // the menu click. The names are sorted because the order of the child windows is not under
    // test.
    for (QWidget *child : window.childScreens()) {
        if (qobject_cast<TfrmPOEnquiries *>(child))
            opened << QStringLiteral("PO");
        if (qobject_cast<TfrmTripEnquiries *>(child))
            opened << QStringLiteral("Trip");
    }
    opened.sort();
    EXPECT_EQ(opened, (QStringList{"PO", "Trip"}));
    // Each screen's own item waits until it closes.
    EXPECT_FALSE(window.menuItem(QStringLiteral("mnuPOEnquiries"))->isEnabled());
    EXPECT_FALSE(window.menuItem(QStringLiteral("mnuTripEnquiries"))->isEnabled());
}

} // namespace po_enquiries_tests
