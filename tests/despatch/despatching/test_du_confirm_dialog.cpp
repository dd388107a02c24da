/*
 * Drives a real DU confirmation dialog against the test database, from loading a unit to the row
 * it writes. PackedDU() puts an order into a DU, and Open() takes the dialog through LoadDU(),
 * ReadyToShow() and show() in that order, leaving it hidden when the order part refuses. A test
 * then fills the fields, confirms through ConfirmDU() or a key, and reads the outcome from
 * huheader, the modal result and the recorded messages. The settings, the despatch options hook
 * and the computer name live outside the fixture object, so they are set before or put back after
 * a test.
 */
#include <gtest/gtest.h>

#include "core/util/uComputerName.h"
#include "core/util/uStrings.h"
#include "core/widgets/uJHComboBox.h"
#include "despatch/despatching/ufrmDUConfirm.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testhelpers.h"
#include "tools/standin/standinprocess.h"

#include <QApplication>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

using namespace stockfixture;

// Closed orders of courier 97451 (no tracking numbers), so a confirmation needs no
// despatch; dimensions C451 (400x300x200) and C452 on the confirm list.
class DUConfirmDialog : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // The ids are fixed and rows that already exist are skipped, so leftovers of a run that
        // never reached TearDown() do not fail the setup. dimcube agrees with the sizes read as
        // millimetres: 0.4 x 0.3 x 0.2 = 0.024.
        testdb::exec("insert into couriers (courierid, couriername, courierdesc, createuid, createdate) values "
                     "(97451, 'DCD', 'Dialog courier', 0, now()) on conflict do nothing;"
                     "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values "
                     "(97451, 'SD', 'Same day') on conflict do nothing;"
                     "insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube, "
                     "dimtypeduconfirm, activeind) values (97451, 'C451', 400, 300, 200, 0.024, 1, 1), "
                     "(97452, 'C452', 600, 400, 400, 0.096, 1, 1) on conflict do nothing");
        // Switches start at "0" and the text settings below at "", so a test turns on just what it
        // is about and does not depend on what the database held before.
        for (const char *key : {"CONFIRM_ALLOWOPENORDERS", "AUTO_DESPATCH", "CONFIRM_DESPATCHED_DUS",
                                "CONFIRM_CHECKED_DUS", "CALCULATE_DU_SERVICELEVEL", "DUCONF_ROUTEDU_TO_SHIPBIN",
                                "PREVENT_DUCONFIRM_NO_INVOICE", "USE_WEIGHT_SERVER", "USE_WEIGHTDIM_SERVER",
                                "DUCONF_VALIDATE_WEIGHT_MAX", "DUCONF_DISALLOW_WEIGHT_MAX", "DUCONF_GETWEIGHTDIM_FROM_PM",
                                "CONFIRM_DONTLOAD_DIMENSIONS", "PRINT_ERROR_DUCONF_FAILED", "PRINT_DUCONF_NOTE"})
            setKey(key, "0");
        for (const char *key : {"DUCONF_MAXWEIGHT", "DUCONF_DEFAULTDIMCODE", "MULTIPLE_ORDERS_PER_DU"})
            setKey(key, "");
        const int a = area(building());
        binFrom = bin(a);
        binTo = bin(a);
        itemID = item();
        // Replaces the despatch options window: it counts the call and answers false, like a user
        // who cancels. It captures the fixture, so TearDown() has to put the old function back
        // before the fixture is destroyed.
        TfrmDUConfirm::ShowDespatchOptions = [this](QWidget *, int) {
            ++optionsShown;
            return false;
        };
    }

    void TearDown() override
    {
        TfrmDUConfirm::ShowDespatchOptions = savedOptions;
        SetLocalComputerNameOverride(QString());
        // Spooled labels are found through their template, so they go before it; the route names
        // both a template and a printer and goes before either.
        testdb::exec("delete from labelspool where templateid in (select templateid from labeltemplates where "
                     "templatedesc = 'DCD error'); delete from labelroutes where printercode = 'DCD_P1';"
                     "delete from labeltemplates where templatedesc = 'DCD error';"
                     "delete from labelprinters where printercode = 'DCD_P1'");
        StockFixture::TearDown();
        // Orders and DUs refer to these rows, so they are deleted after the base teardown. The 410
        // by 310 condition catches a dimension that the dialog made from typed sizes, whose id is
        // not known beforehand.
        testdb::exec("delete from dimensions where dimensionid in (97451, 97452) or (dimlength = 410 and dimwidth = 310);"
                     "delete from couriers where courierid = 97451; delete from servicelevels where servicelevelid = 97451");
    }

    // A closed order of one line of qty units, packed in a DU of its own; returns the DU.
    int PackedDU(int qty, const std::string &set = "", int du = 0)
    {
        // The order number is built from the id drawn in the same insert, so order 5001 becomes
        // DD5001; the run test relies on that.
        const int o = scalarInt("insert into orderheader (orderid, orderno, statusid, courierid, servicelevelid, destno, "
                                "requireweightanddims) values (nextval('gen_orderid'), 'DD' || currval('gen_orderid'), "
                                "1450, 97451, 97451, 'D1', 1) returning orderid");
        m_orders.push_back(o);
        // The text is pasted in as an SQL assignment list, such as "destno = 'D2'", and overrides
        // what the insert has just written.
        if (!set.empty())
            testdb::exec("update orderheader set " + set + " where orderid = " + num(o));
        const int ol = scalarInt("insert into orderline (orderlineid, orderid, productid, qtyordered, qtypd) select "
                                 "nextval('gen_orderlineid'), " + num(o) + ", productid, " + num(qty) + ", " + num(qty)
                                 + " from items where itemid = " + num(itemID) + " returning orderlineid");
        // Zero asks for a new DU. A DU passed in receives this order's line as well, which is how
        // a unit with two orders and two destinations is made.
        if (!du)
            du = hu(HUSpec{binFrom, 4});
        line(du, itemID, qty, 1300, ol);
        return du;
    }

    // A failed load is reported but does not stop the test. When ReadyToShow() refuses, the caller
    // still gets the dialog, only hidden, so tests about refusals look at isVisible().
    std::unique_ptr<TfrmDUConfirm> Open(int du)
    {
        auto dialog = std::make_unique<TfrmDUConfirm>();
        dialog->DUNo = QString::fromStdString(huNo(du));
        dialog->TargetBinID = binTo;
        EXPECT_TRUE(dialog->LoadDU()) << dialog->LoadError.toStdString();
        // As the tab runs it: a refusal of the order part keeps it from showing.
        if (dialog->ReadyToShow())
            dialog->show();
        return dialog;
    }

    // Delivers the key press straight to the widget and returns once it is handled, so the test
    // needs neither keyboard focus nor a turn of the event loop before checking the result.
    static void Key(QWidget &w, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &press);
    }

    std::string Of(const std::string &sql) { return testdb::scalar(sql); }
    // PostgreSQL returns a directly selected boolean as t or f, hence the comparison with "t".
    bool Confirmed(int du) { return Of("select confirmdate is not null from huheader where huid = " + num(du)) == "t"; }

    // Initialised when the fixture object is built, which is before SetUp() installs its own
    // function, so it holds the one to restore.
    decltype(TfrmDUConfirm::ShowDespatchOptions) savedOptions = TfrmDUConfirm::ShowDespatchOptions;
    int binFrom = 0, binTo = 0, itemID = 0, optionsShown = 0;
};

TEST_F(DUConfirmDialog, LoadingRefusesWhatCannotBeConfirmed)
{
    const int plain = hu(HUSpec{binFrom, 1});
    const int empty = hu(HUSpec{binFrom, 4});
    const int done = PackedDU(1);
    testdb::exec("update huheader set confirmdate = '2026-03-04 05:06:07' where huid = " + num(done));
    const std::pair<std::string, std::string> cases[] = {
        {"DDNONE1", "DU DDNONE1 does not exist."},
        {huNo(plain), "HU " + huNo(plain) + " exists, but is not a distribution unit."},
        {huNo(done), "DU " + huNo(done) + " has already been confirmed \non 04/03/2026 05:06:07."},
        {huNo(empty), "DU " + huNo(empty) + " is empty.  Please contact your systems administrator"},
    };
    for (const auto &[no, error] : cases) {
        TfrmDUConfirm dialog;
        // The blanks check that LoadDU() trims the number: the expected texts contain it without
        // them.
        dialog.DUNo = QString::fromStdString(" " + no + " ");
        EXPECT_FALSE(dialog.LoadDU()) << no;
        EXPECT_EQ(dialog.LoadError.toStdString(), error);
    }
}

TEST_F(DUConfirmDialog, AStoredWeightIsShownAndTheScaleNeverRead)
{
    setKey("USE_WEIGHT_SERVER", "1");
    const int du = PackedDU(3);
    // The scale is switched on, so the idle timer below is due to the stored weight and not to the
    // setting.
    testdb::exec("update huheader set huweight = 1.25 where huid = " + num(du));
    ScopedScriptedMessages messages;
    auto dialog = Open(du);
    EXPECT_EQ(dialog->edtWeight()->text(), QStringLiteral("1.25"));
    EXPECT_FALSE(dialog->timGetWeight()->isActive());
    EXPECT_EQ(dialog->Label("lblSequence")->text(), QStringLiteral("001 of 001"));
    EXPECT_EQ(dialog->Label("lblRemaining")->text(), QStringLiteral("000"));
    EXPECT_EQ(dialog->Label("lblQty")->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog->Label("lblCourierName")->text(), QStringLiteral("DCD"));
    EXPECT_EQ(dialog->Label("lblServiceLevel")->text(), QStringLiteral("SD"));
    EXPECT_EQ(dialog->Label("lblDestHUB")->text(), QStringLiteral("..."));
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
}

TEST_F(DUConfirmDialog, WithoutAWeightTheScaleFillsItWithinTwoSeconds)
{
    setKey("USE_WEIGHT_SERVER", "1");
    standin::StandinProcess scale(QStringLiteral("zarn5-scale-standin"), {QStringLiteral("--weight"), QStringLiteral("7.5")});
    const int du = PackedDU(2);
    ScopedScriptedMessages messages;
    // Built by hand because the scale port has to be set and the timer checked on both sides of
    // show(): it must not run yet while the order part can still refuse.
    auto dialog = std::make_unique<TfrmDUConfirm>();
    dialog->DUNo = QString::fromStdString(huNo(du));
    dialog->ScalePort = scale.port();
    ASSERT_TRUE(dialog->LoadDU());
    ASSERT_TRUE(dialog->ReadyToShow());
    EXPECT_FALSE(dialog->timGetWeight()->isActive());
    dialog->show();
    EXPECT_TRUE(dialog->timGetWeight()->isActive());
    EXPECT_EQ(dialog->timGetWeight()->interval(), 2000);
    // The timer has an interval of 2000 ms, so 2500 ms leaves half a second for the reading. The
    // loop processes events itself, as the timer could not fire otherwise.
    QDeadlineTimer deadline(2500);
    while (dialog->edtWeight()->text().isEmpty() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(dialog->edtWeight()->text(), QString::number(7.5));

    // A user who may override the weight is never read from the scale.
    TestSession session(0, {"ManualOverrideWeight"}, {}, kUser);
    // The scale is still switched on and this DU has no stored weight, so it is the user's right
    // that keeps the timer off.
    auto other = Open(PackedDU(1));
    EXPECT_FALSE(other->timGetWeight()->isActive());
}

TEST_F(DUConfirmDialog, WeightRulesBeforeTheConfirmation)
{
    setKey("DUCONF_VALIDATE_WEIGHT_MAX", "1");
    // answer is the scripted reply, with mrNone where no question is expected, and an empty
    // message means that none may appear. Exactly 100 passes without a question; 100.5 is asked
    // about, or refused outright when disallow is set.
    struct Case {
        const char *typed;
        bool disallow;
        TModalResult answer;
        bool confirmed;
        const char *message;
    } cases[] = {
        {"100", false, mrNone, true, ""},
        {"100.5", false, mrNo, false, "The entered weight is greater than 100kg.\nAre you sure this is correct?"},
        {"100,5", false, mrYes, true, "The entered weight is greater than 100kg.\nAre you sure this is correct?"},
        {"100.5", true, mrNone, false, "The entered weight is greater than 100kg. Not allowed."},
        {"0", false, mrNone, false, "Please enter a weight for this DU."},
        {"", false, mrNone, false, "Please enter a weight for this DU."},
        {"heavy", false, mrNone, false, "Invalid weight."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        setKey("DUCONF_DISALLOW_WEIGHT_MAX", c.disallow ? "1" : "0");
        const int du = PackedDU(1);
        ScopedScriptedMessages messages;
        if (c.answer != mrNone)
            messages->answer(c.answer);
        auto dialog = Open(du);
        // The change handler is called by hand after the selection from code; the dimension code
        // it puts into the edit shows that entry 1 is C451.
        dialog->cmbDimensions()->setCurrentIndex(1);
        dialog->cmbDimensionsChange();
        EXPECT_EQ(dialog->edtDimCode()->text(), QStringLiteral("C451"));
        dialog->edtWeight()->setText(QLatin1String(c.typed));
        dialog->ConfirmDU();
        EXPECT_EQ(Confirmed(du), c.confirmed);
        // A confirmation closes the dialog with mrOk. A refusal leaves it open without a modal
        // result, so the weight can be corrected and confirmed again.
        EXPECT_EQ(dialog->ModalResult(), c.confirmed ? mrOk : mrNone);
        EXPECT_EQ(dialog->isVisible(), !c.confirmed);
        EXPECT_EQ(messages->count(), *c.message ? 1 : 0);
        EXPECT_EQ(messages->last(), QLatin1String(c.message));
        EXPECT_TRUE(dialog->btnConfirm()->isEnabled());
        if (c.confirmed) {
            // typed[3] tells the two confirmed weights apart: in "100" it is the terminating zero,
            // in "100,5" the comma, and the latter must be stored as 100.5. Shorter texts such as
            // "0" are not confirmed and do not get here.
            EXPECT_EQ(Of("select huweight || '/' || dimensionid from huheader where huid = " + num(du)),
                      std::string(c.typed[3] ? "100.5" : "100") + "/97451");
        }
    }
}

TEST_F(DUConfirmDialog, TheDUsOwnDimensionWinsOverTypedSizesAndTypedSizesMakeADimension)
{
    const int du = PackedDU(1);
    testdb::exec("update huheader set dimensionid = 97452 where huid = " + num(du));
    ScopedScriptedMessages messages;
    auto dialog = Open(du);
    EXPECT_EQ(dialog->Label("lblDimCode")->text(), QStringLiteral("C452"));
    EXPECT_EQ(dialog->edtLength()->text(), QStringLiteral("600"));
    // The typed 1 contradicts the 600 of C452, yet the DU must keep dimension 97452, because the
    // dimension already stored on it takes precedence.
    dialog->edtLength()->setText(QStringLiteral("1"));
    EXPECT_EQ(dialog->edtDimCode()->text(), QString()); // a typed size clears the code
    dialog->edtWeight()->setText(QStringLiteral("2"));
    Key(*dialog, Qt::Key_Return);
    EXPECT_TRUE(Confirmed(du)) << messages->last().toStdString();
    EXPECT_EQ(Of("select dimensionid from huheader where huid = " + num(du)), "97452");

    // No dimension on the DU: three typed sizes find or make one (none within 1 % here).
    setKey("DIMENSION_TOLERANCE", "1");
    const int other = PackedDU(1);
    auto second = Open(other);
    // The code goes in first so that the sizes have something to clear. They differ from C451 by
    // 2.5, 3.3 and 5 percent (410 for 400, 310 for 300, 210 for 200), too much for a tolerance of
    // 1, so C451 must not be taken.
    second->edtDimCode()->setText(QStringLiteral("C451"));
    second->edtLength()->setText(QStringLiteral("410"));
    second->edtWidth()->setText(QStringLiteral("310"));
    second->edtHeight()->setText(QStringLiteral("210"));
    EXPECT_EQ(second->edtDimCode()->text(), QString());
    second->edtWeight()->setText(QStringLiteral("2"));
    second->ConfirmDU();
    EXPECT_TRUE(Confirmed(other)) << messages->last().toStdString();
    EXPECT_EQ(Of("select d.dimlength || 'x' || d.dimwidth || 'x' || d.dimheight from huheader h join dimensions d on "
                 "d.dimensionid = h.dimensionid where h.huid = " + num(other)),
              "410x310x210");
}

TEST_F(DUConfirmDialog, TwoDestinationsWarnAndTheRefusalQueuesOneErrorLabel)
{
    setKey("PRINT_ERROR_DUCONF_FAILED", "1");
    // The label route is found by computer name, so this has to equal the printedfrom value
    // inserted below.
    SetLocalComputerNameOverride(QStringLiteral("DCD-STATION"));
    // The template text is stored as hex. In the label, [duno] gives way to the DU number and
    // error1 to the error text, which makes the spooled data easy to compare.
    testdb::exec("insert into labelprinters (printercode, printername, hostname, printport) values "
                 "('DCD_P1', 'DCD printer', 'dcd-host', '9601');"
                 "insert into labeltemplates (templatedesc, templatetype, isdefault, enabled, data) values "
                 "('DCD error', 'ERROR', 1, 1, '" + StrToHex(QStringLiteral("[duno]|error1")).toStdString() + "');"
                 "insert into labelroutes (printedfrom, templateid, printercode) select 'DCD-STATION', templateid, "
                 "'DCD_P1' from labeltemplates where templatedesc = 'DCD error'");
    const int du = PackedDU(1);
    PackedDU(1, "destno = 'D2'", du);
    ScopedScriptedMessages messages;
    auto dialog = Open(du);
    // The conflict only warns on opening and is refused on confirming. Other messages may follow
    // the warning, so the test looks at the first one and not at an exact count.
    ASSERT_GE(messages->count(), 1);
    EXPECT_EQ(messages->shown().first().text, QStringLiteral("Multiple destinations found for orders."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Label("lblOrderNo")->text(), QStringLiteral("..."));
    EXPECT_EQ(dialog->OrderIDs.size(), 2);
    dialog->edtWeight()->setText(QStringLiteral("3"));
    dialog->edtDimCode()->setText(QStringLiteral("C451"));
    Key(*dialog, Qt::Key_Enter);
    EXPECT_TRUE(messages->last().startsWith(QLatin1String("Multiple destinations found for order ")))
        << messages->last().toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(Confirmed(du));
    // One value checks both facts: a single label is spooled, and its data decoded from hex starts
    // with the DU number and the refusal. Joined to a text, a boolean comes out as "true", where
    // Confirmed() sees "t".
    EXPECT_EQ(Of("select count(*) || ':' || bool_and(convert_from(decode(s.data, 'hex'), 'WIN1252') like '" + huNo(du)
                 + "|Multiple destinations found for order %') from labelspool s join labeltemplates t on "
                 "t.templateid = s.templateid where t.templatedesc = 'DCD error'"),
              "1:true");
    Key(*dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->ModalResult(), mrCancel);
}

TEST_F(DUConfirmDialog, MissingDespatchDataOrCourierBinKeepsTheDialogClosed)
{
    const int noLevel = PackedDU(1, "servicelevelid = null");
    ScopedScriptedMessages messages;
    auto dialog = Open(noLevel);
    EXPECT_EQ(optionsShown, 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(messages->last(), QStringLiteral("Please specify the despatch options for this order before you continue"));

    const int du = PackedDU(1);
    // Open() would set TargetBinID. Here the bin must come from the courier, whose row was
    // inserted without one.
    auto binless = std::make_unique<TfrmDUConfirm>();
    binless->DUNo = QString::fromStdString(huNo(du));
    binless->UseCourierBin = true;
    ASSERT_TRUE(binless->LoadDU());
    EXPECT_FALSE(binless->ReadyToShow());
    // After a refusal ShowModal() has to return at once; a dialog waiting here would hang the
    // test, as nothing answers it.
    EXPECT_EQ(binless->ShowModal(), mrCancel);
    EXPECT_FALSE(binless->isVisible());
    EXPECT_EQ(messages->last(), QStringLiteral("Target bin is not set for the courier."));

    testdb::exec("update couriers set binid = " + num(binTo) + " where courierid = 97451");
    auto withBin = std::make_unique<TfrmDUConfirm>();
    withBin->DUNo = QString::fromStdString(huNo(du));
    withBin->UseCourierBin = true;
    ASSERT_TRUE(withBin->LoadDU());
    ASSERT_TRUE(withBin->ReadyToShow());
    withBin->show();
    // The courier row outlives the base teardown, so its reference to the fixture's bin is removed
    // here. The dialog keeps the bin id it has already resolved.
    testdb::exec("update couriers set binid = null where courierid = 97451");
    EXPECT_TRUE(withBin->isVisible());
    EXPECT_EQ(withBin->TargetBinID, binTo);
}

// A run hands back the confirmed DU, its order and what to print for it; a cancelled
// one hands back nothing.
TEST_F(DUConfirmDialog, ARunHandsBackTheConfirmedDUAndWhatToPrint)
{
    setKey("PRINT_DUCONF_NOTE", "1");
    // The flags ask for a despatch note but no consignment note, and mark the invoice as printed,
    // so PrintInvoice must come back false below.
    const int du = PackedDU(3, "printdespatchnote = 1, printconsignmentnote = 0, invoiceprinted = 1");
    const int orderID = scalarInt("select ol.orderid from huline hl join orderline ol on ol.orderlineid = "
                                  "hl.orderlineid where hl.huid = " + num(du));
    ScopedScriptedMessages messages;
    auto cancelled = Open(du);
    // Run() receives a function that plays the user and returns the modal result, so the dialog is
    // driven in line without waiting for input.
    const TDUConfirmResult none = cancelled->Run([](TfrmDUConfirm &dialog) {
        Key(dialog, Qt::Key_Escape);
        return dialog.ModalResult();
    });
    EXPECT_FALSE(none.Confirmed);
    EXPECT_EQ(none.HUID, 0);
    EXPECT_FALSE(Confirmed(du));

    // The cancelled run left the DU unconfirmed, so the same one can be loaded again.
    auto dialog = Open(du);
    const TDUConfirmResult result = dialog->Run([](TfrmDUConfirm &d) {
        d.edtWeight()->setText(QStringLiteral("2.5"));
        d.edtDimCode()->setText(QStringLiteral("C451"));
        d.ConfirmDU();
        return d.ModalResult();
    });
    ASSERT_TRUE(result.Confirmed) << messages->last().toStdString();
    EXPECT_TRUE(Confirmed(du));
    EXPECT_EQ(result.DUNo.toStdString(), huNo(du));
    EXPECT_EQ(result.HUID, du);
    EXPECT_EQ(result.OrderID, orderID);
    EXPECT_EQ(result.OrderNo.toStdString(), "DD" + num(orderID));
    EXPECT_EQ(result.CourierName, QStringLiteral("DCD"));
    EXPECT_DOUBLE_EQ(result.Weight, 2.5);
    EXPECT_EQ(result.UnitQty, 3);
    EXPECT_EQ(result.DUPosition, 1);
    EXPECT_EQ(result.DUCount, 1);
    EXPECT_EQ(result.DUsRemaining, 0);
    EXPECT_TRUE(result.PrintDespatchNote);
    EXPECT_FALSE(result.PrintConsignmentNote);
    EXPECT_FALSE(result.PrintInvoice);
    EXPECT_TRUE(result.PrintDUConfirmNote);
}

} // namespace
