/*
 * Checks pallet label printing by reading back the rows it leaves in labelspool, first through
 * TCPalletLabels and then through the print dialog. Set-up builds four pallets, two printers and
 * one label template; Route then ties the template to printers for the station name PL-STATION and
 * has to be called before a print. Spooled turns the stored hex back into text, so a test compares
 * finished labels. Fixed ids and the PL prefix let CleanUp find its rows both before and after a
 * test.
 */
#include <gtest/gtest.h>

#include "core/util/uComputerName.h"
#include "core/util/uStrings.h"
#include "enquiryfixture.h"
#include "inventory/movements/uPalletLabels.h"
#include "inventory/movements/ufrmPrintPalletLabels.h"
#include "platform/db/pgquery.h"
#include "scriptedmessages.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

class PalletLabels : public EnquiryFixture
{
protected:
    void SetUp() override
    {
        EnquiryFixture::SetUp();
        CleanUp();
        SetLocalComputerNameOverride(QStringLiteral("PL-STATION"));
        // PLP1: three orders of one type and address, and a line of no order; PLP2: two
        // order types; PLP3: two addresses; PLP4: no order.
        testdb::exec(
            "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (96831, 'PL1', 'PL kit one'), "
            "(96832, 'PL2', 'PL kit two');"
            "insert into orderheader (orderid, orderno, ordertypeid, destaddress1) values "
            "(96831, 'PLO1', 96831, 'Crate A'), (96832, 'PLO2', 96831, 'Crate A'), (96833, 'PLO3', 96831, 'Crate A'), "
            "(96834, 'PLO4', 96832, 'Crate A'), (96835, 'PLO5', 96831, 'Crate B');"
            "insert into orderline (orderlineid, orderid) select 96830 + g, 96830 + g from generate_series(1, 5) g;"
            "insert into huheader (huid, huno, hutypeid, palletno) values (96831, 'PLHU1', 1, 'PLP1'), "
            "(96832, 'PLHU2', 1, 'PLP1'), (96833, 'PLHU3', 1, 'PLP2'), (96834, 'PLHU4', 1, 'PLP3'), "
            "(96835, 'PLHU5', 1, 'PLP4');"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid, orderlineid) values "
            "(96831, 96831, 96701, 1, 1100, 96831), (96832, 96831, 96701, 1, 1100, 96832), "
            "(96833, 96832, 96701, 1, 1100, 96833), (96834, 96832, 96701, 1, 1070, null), "
            "(96835, 96833, 96701, 1, 1100, 96831), (96836, 96833, 96701, 1, 1100, 96834), "
            "(96837, 96834, 96701, 1, 1100, 96831), (96838, 96834, 96701, 1, 1100, 96835), "
            "(96839, 96835, 96701, 1, 1070, null);"
            "insert into labelprinters (printercode, printername, hostname, printport) values "
            "('PL_P1', 'PL printer 1', 'pl-host', '9401'), ('PL_P2', 'PL printer 2', 'pl-host', '9402');");
        // The template text is stored as hex, and its bars separate the four fields so that a
        // wrong one shows up in the compared text. Route and Spooled both need the new id.
        templateID = std::stoi(testdb::scalar(
            "insert into labeltemplates (templatedesc, templatetype, isdefault, enabled, data) values ('PL pallet', "
            "'PALLET', 1, 1, '" + StrToHex("[palletno]|[ordertypedesc]|[destaddress1]|[count]").toStdString() +
            "') returning templateid"));
    }
    void TearDown() override
    {
        // The hook is static and would otherwise stay set for later tests in the same process.
        TfrmPrintPalletLabels::ExecHook = nullptr;
        CleanUp();
        SetLocalComputerNameOverride(QString());
        EnquiryFixture::TearDown();
    }
    void Route(std::initializer_list<const char *> printers)
    {
        for (const char *p : printers)
            testdb::exec("insert into labelroutes (printedfrom, templateid, printercode) values ('PL-STATION', " +
                         std::to_string(templateID) + ", '" + p + "')");
    }
    // Finds its rows by text pattern and fixed id, not by templateID, so it also works at the
    // start of SetUp, when that field is still zero.
    static void CleanUp()
    {
        const std::string mine = "(select templateid from labeltemplates where templatedesc like 'PL %')";
        // Spool rows and routes are picked through the templates, so the templates are deleted
        // after them. The backslash makes the underscore literal: PL_P1 matches, PLXP1 would not.
        testdb::exec("delete from labelspool where templateid in " + mine +
                     "; delete from labelroutes where templateid in " + mine +
                     "; delete from labeltemplates where templatedesc like 'PL %'"
                     "; delete from labelprinters where printercode like 'PL\\_%'");
        // HU lines point at order lines, order lines at orders and orders at order types, so the
        // deletes run in that order.
        RemoveHUs("96831, 96832, 96833, 96834, 96835");
        testdb::exec("delete from orderline where orderlineid between 96831 and 96835;"
                     "delete from orderheader where orderid between 96831 and 96835;"
                     "delete from ordertypes where ordertypeid in (96831, 96832)");
    }
    std::string Spooled()
    {
        return testdb::scalar("select coalesce(string_agg(convert_from(decode(data, 'hex'), 'WIN1252'), ',' "
                              "order by spoolid), '') from labelspool where templateid = " +
                              std::to_string(templateID));
    }
    int templateID = 0;
};

TEST_F(PalletLabels, OneLabelPerPalletAndCopyCountingItsOrders)
{
    Route({"PL_P1"});
    TPgQuery query(&dm->dbMain(), nullptr);
    // Two copies of one pallet give a return value of 2 and two spool rows. PLP1's orders lie on
    // two HUs, PLHU1 with two and PLHU2 with one, so the count of 3 spans the whole pallet.
    EXPECT_EQ(TCPalletLabels(*gCore, query).Print({QStringLiteral("PLP1")}, 2), 2);
    // The line of no order is left out: three orders.
    EXPECT_EQ(Spooled(), "PLP1|PL kit one|Crate A|(3),PLP1|PL kit one|Crate A|(3)");
}

TEST_F(PalletLabels, RefusalsSpoolNothing)
{
    Route({"PL_P1"});
    // The last entry names a pallet that set-up did not create and carries a quote, so it has to
    // end in the ordinary refusal and not in an SQL error.
    const std::pair<const char *, const char *> cases[] = {
        {"PLP2", "Multiple kit names found on pallet PLP2."},
        {"PLP3", "Multiple foldy crates found on pallet PLP3."},
        {"PLP4", "Pallet PLP4 does not contain any orders."},
        {"PL'X", "Pallet PL'X does not contain any orders."},
    };
    for (const auto &[pallet, message] : cases) {
        TPgQuery query(&dm->dbMain(), nullptr);
        try {
            // PLP1 is printable and comes first, so an empty spool afterwards shows that one bad
            // pallet holds back the good one too.
            TCPalletLabels(*gCore, query).Print({QStringLiteral("PLP1"), QLatin1String(pallet)}, 1);
            ADD_FAILURE() << message;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QLatin1String(message));
        }
        EXPECT_EQ(Spooled(), "") << message;
    }
}

TEST_F(PalletLabels, TheDialogKeepsTheLimitAsksAndCountsSpooledRows)
{
    Route({"PL_P1", "PL_P2"});
    // 100 pallets at 10 copies make exactly 1,000 and pass; 101 pallets make 1,010 and do not.
    EXPECT_EQ(TCPalletLabels::LimitError(100, 10), QString());
    EXPECT_EQ(TCPalletLabels::LimitError(101, 10),
              QStringLiteral("You can not print more than 1,000 labels at a time.  You requested 1,010."));
    ScopedScriptedMessages messages;
    TfrmPrintPalletLabels form;
    QStringList many;
    for (int n = 0; n < 101; ++n)
        many.append(QStringLiteral("PLP1"));
    // Stands in for the modal run, so ShowPalletLabels returns and the test can work the controls
    // itself.
    TfrmPrintPalletLabels::ExecHook = [](TfrmPrintPalletLabels &) { return 0; };
    form.ShowPalletLabels(many);
    EXPECT_EQ(form.lblPallets()->text(), QStringLiteral("101"));
    form.edtCopies()->setValue(10);
    form.btnPrint()->click();
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), QStringLiteral("You can not print more than 1,000 labels at a time.  You requested 1,010."));

    // No to the question prints nothing; Yes spools every label on both printers.
    messages->clear();
    form.ShowPalletLabels(QStringList(5, QStringLiteral("PLP1")));
    form.edtCopies()->setValue(1);
    messages->answer(mrNo);
    form.btnPrint()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Print 5 pallet labels?"));
    EXPECT_EQ(Spooled(), "");
    messages->answer(mrYes);
    form.btnPrint()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("10 label(s) sent to the printer."));
    // Five entries of the same pallet count as five labels; at one copy on two printers that is 5
    // x 1 x 2 = 10 rows.
    EXPECT_EQ(testdb::scalar("select count(*) from labelspool where templateid = " + std::to_string(templateID)), "10");
}

} // namespace
