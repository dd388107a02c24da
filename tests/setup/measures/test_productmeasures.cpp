/*
 * Drives the form that captures a product's weight and dimensions and the form that maintains
 * dimension options, checking the messages shown and what reaches the database. A test fills the
 * fields, calls the handler behind a button or the Enter key, then reads the stored row back with
 * its own SQL. Questions are answered by replies queued beforehand, and the scale is played by a
 * separate process that the form contacts on a port. Test rows are recognised by their PW
 * prefixes, and the cleanup depends on those.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/dialogs/ufrmInputForm.h"
#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "setup/measures/ufrmEditProductWeightDimension.h"
#include "setup/measures/ufrmProductDimensions.h"
#include "setup/measures/uProductDimOptions.h"
#include "testdb.h"
#include "testhelpers.h"
#include "tools/standin/standinprocess.h"
#include "testvalues.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

#include <memory>
#include <string>

using standin::StandinProcess;

namespace {

// Product PW-BARE without any measure (barcode PWB-1), PW-WEIGHED with only a weight.
class ProductMeasuresTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        messages->setStrict(true);
        // Removes what an interrupted run may have left, since the inserts below would otherwise
        // add a second PW-BARE and make a search by SKU ambiguous.
        clean();
        // The id comes from the sequence and is returned by the insert, so tests must use the
        // members bare and weighed rather than fixed numbers.
        bare = Int("insert into productmaster (productid, skuno, styleno, styledesc) values (nextval('gen_productid'), "
                   "'PW-BARE', 'PWS', 'PW style') returning productid");
        weighed = Int("insert into productmaster (productid, skuno, styleno, styledesc, productweight) values "
                      "(nextval('gen_productid'), 'PW-WEIGHED', 'PWS', 'PW style', 1.25) returning productid");
        testdb::exec("insert into productbarcodes (productid, barcodevalue, createuid) values (" + S(bare) +
                     ", 'PWB-1', 0)");
    }

    void TearDown() override
    {
        // The forms go before the data module whose connection they work on. The cleanup can
        // follow last because it does not go through that module.
        dialog.reset();
        options.reset();
        dm.reset();
        clean();
    }

    static void clean()
    {
        // Barcodes are deleted before the products they refer to. The patterns differ: products
        // start with "PW-", barcodes with "PWB-" and options with "PW" and a space. A row named
        // otherwise would stay in the database.
        testdb::exec("delete from productbarcodes where barcodevalue like 'PWB-%';"
                     "delete from productmaster where skuno like 'PW-%';"
                     "delete from productdimoptions where optiondesc like 'PW %'");
    }

    // Returns weight, length, width, height and cube in that order, for example
    // "2|100|200|300|NULL". Each column is replaced by the word NULL when missing because
    // concat_ws skips nulls, which would shift the later values to the left.
    static std::string measuresOf(int id)
    {
        return testdb::scalar(
            "select concat_ws('|', coalesce(productweight::text, 'NULL'), coalesce(productlength::text, "
            "'NULL'), coalesce(productwidth::text, 'NULL'), coalesce(productheight::text, 'NULL'), "
            "coalesce(productcube::text, 'NULL')) from productmaster where productid = " +
            S(id));
    }

    // The fixture owns the form; a further call destroys the earlier one, so a kept pointer would
    // dangle.
    TfrmEditProductWeightDimension *open()
    {
        dialog = std::make_unique<TfrmEditProductWeightDimension>();
        dialog->show();
        return dialog.get();
    }

    // Needs open() first. Fills the fields without saving and leaves the cube alone, as that field
    // is read-only for the user.
    void type(const QString &sku, const QString &weight, const QString &length, const QString &width,
              const QString &height)
    {
        dialog->edtSKU()->setText(sku);
        dialog->edtWeight()->setText(weight);
        dialog->edtLength()->setText(length);
        dialog->edtWidth()->setText(width);
        dialog->edtHeight()->setText(height);
    }

    // Declared first and therefore destroyed last, so the scripted replies outlast the forms that
    // may ask for them.
    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmEditProductWeightDimension> dialog;
    std::unique_ptr<TfrmProductDimensions> options;
    int bare = 0;
    int weighed = 0;
};

TEST_F(ProductMeasuresTest, TheCaptureFindsTheProductAndAsksBeforeOverwriting)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), "Edit Product Weight and Dimension");
    EXPECT_TRUE(dialog->edtCube()->isReadOnly());

    // A blank SKU writes nothing.
    type("  ", "2.00", "10", "20", "30");
    // Emptied before each step so that the count and the index into the shown messages refer to
    // that step alone.
    messages->clear();
    dialog->SaveClick();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "Invalid SKU number.");
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtWarning);

    // A code that is nothing.
    type("PW-NONE", "2.00", "10", "20", "30");
    messages->clear();
    dialog->SaveClick();
    EXPECT_EQ(messages->last(), "Could not find a product that matches the entered SKU number.");

    // The barcode finds its product, which has nothing stored: no question. The cube is the
    // one in its field (empty here), not one of the typed dimensions.
    type("PWB-1", "2.00", "100", "200", "300");
    messages->clear();
    dialog->SaveClick();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "SKU successfully updated.");
    // Typing the three dimensions does not compute a cube here, so the empty field is stored as
    // NULL.
    EXPECT_EQ(measuresOf(bare), "2|100|200|300|NULL");
    // A save clears the SKU, weight and cube but keeps the three dimensions for the next product.
    EXPECT_TRUE(dialog->edtSKU()->text().isEmpty());
    EXPECT_TRUE(dialog->edtWeight()->text().isEmpty());
    EXPECT_TRUE(dialog->edtCube()->text().isEmpty());
    EXPECT_EQ(dialog->edtLength()->text(), "100");
    EXPECT_EQ(dialog->edtHeight()->text(), "300");

    // Only a weight stored still asks; No writes nothing.
    const std::string before = measuresOf(weighed);
    type("PW-WEIGHED", "3.00", "1", "2", "3");
    messages->clear();
    // The answer has to be queued before the save, which asks and waits within the same call.
    messages->answer(mrNo);
    dialog->SaveClick();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "The product already have a weight and dimensions. Continue and overwrite?");
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(measuresOf(weighed), before);

    // Confirmed once for the SKU; a changed SKU asks again.
    messages->clear();
    messages->answer(mrYes);
    // Runs the check on its own, so this first question is counted among the three messages below.
    EXPECT_TRUE(dialog->CheckProduct());
    EXPECT_TRUE(dialog->OverwriteConfirmed());
    // The text ends up the same as before, yet any edit in between withdraws the confirmation.
    dialog->edtSKU()->setText("PW-WEIGHE");
    dialog->edtSKU()->setText("PW-WEIGHED");
    EXPECT_FALSE(dialog->OverwriteConfirmed());
    messages->answer(mrYes);
    dialog->SaveClick();
    // The question from the direct check, the question repeated by the save, and the success
    // message.
    ASSERT_EQ(messages->count(), 3);
    EXPECT_EQ(messages->shown()[1].text, "The product already have a weight and dimensions. Continue and overwrite?");
    EXPECT_EQ(messages->last(), "SKU successfully updated.");
    EXPECT_EQ(measuresOf(weighed), "3|1|2|3|NULL");
}

TEST_F(ProductMeasuresTest, EnterInTheSkuCapturesFromTheScaleAndEnterInAMeasureSaves)
{
    // The weight is written with the system's decimal separator, so the test does not depend on
    // the locale of the machine. The dimensions are sent in centimetres.
    StandinProcess server("zarn5-scale-standin", {"--weight", QLocale::system().toString(2.5, 'g', 10), "--dimensions",
                                                  "30,40,50", "--unit", "cm"});
    open();
    dialog->ScalePort = server.port();
    dialog->edtSKU()->setText("PW-BARE");
    messages->clear();
    // Answers the prompt to place the product on the scale.
    messages->answer(mrOk);
    // The count prompt comes only after the scale's reply: answered by the clock.
    auto done = std::make_shared<bool>(false);
    // The count prompt blocks inside its own event loop, so a timer has to answer it from within.
    // It looks for the form every 5 ms and gives up after 30 seconds, which ends the wait below
    // and lets the assertions fail instead of hanging.
    auto *timer = new QTimer;
    const QDeadlineTimer deadline(30000);
    // The flag is shared by value, so the callback can still write to it if the test function has
    // already been left.
    QObject::connect(timer, &QTimer::timeout, [timer, done, deadline] {
        auto *form = qobject_cast<TfrmInputForm *>(QApplication::activeModalWidget());
        if (!form && !deadline.hasExpired())
            return;
        // Stopped before the form is accepted so that it cannot fire again, and deleted later
        // because its own signal is still being handled.
        timer->stop();
        timer->deleteLater();
        *done = true;
        if (form) {
            form->SetText("1");
            form->accept();
        }
    });
    timer->start(5);
    dialog->SKUEnter();
    // Keeps events running until the timer has finished, in case SKUEnter returns before the
    // prompt appears.
    while (!*done)
        QApplication::processEvents();
    // The count prompt is a form and not a message, and PW-BARE has no measures to overwrite, so
    // only the scale prompt is counted.
    ASSERT_EQ(messages->count(), 1) << messages->last().toStdString();
    EXPECT_EQ(messages->last(), "Please place the product on the scale/dimensioner and press 'OK'.");
    EXPECT_EQ(dialog->edtWeight()->text(), "2.50");
    // The reply of 30, 40 and 50 cm ends up as length 500, width 400 and height 300 in
    // millimetres. The cube is in cubic metres: 0.5 x 0.4 x 0.3 = 0.06.
    EXPECT_EQ(dialog->edtLength()->text(), "500.00");
    EXPECT_EQ(dialog->edtCube()->text(), "0.06000000");

    // The product was checked on Enter: the save asks nothing more.
    messages->clear();
    dialog->MeasureEnter();
    EXPECT_EQ(messages->last(), "SKU successfully updated.");
    EXPECT_EQ(measuresOf(bare), "2.5|500|400|300|0.06");

    // Without a cube Enter in a measure does not save.
    dialog->edtSKU()->setText("PW-BARE");
    // The save above emptied the cube, and typing a weight does not fill it again.
    dialog->edtWeight()->setText("1");
    messages->clear();
    dialog->MeasureEnter();
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(ProductMeasuresTest, OptionsAreCheckedAndStoredWithTheirCube)
{
    options = std::make_unique<TfrmProductDimensions>();
    ASSERT_TRUE(options->Opened());
    options->show();
    EXPECT_EQ(options->windowTitle(), "Product dimensions");
    EXPECT_FALSE(options->pnlEdit()->isVisible());
    // The table may already hold other options, so the later check compares with this count
    // instead of a fixed number.
    const int before = options->qryOptions()->RecordCount();

    options->AddClick();
    EXPECT_TRUE(options->pnlEdit()->isVisible());
    // The list is locked while the panel is open, so the current row cannot change under the edit.
    EXPECT_FALSE(options->grdOptions()->isEnabled());
    // The checks run in the order description, length, width, height, weight, and the first
    // failure is the one reported: with "a", "b" and "c" only the length is named. The cube label
    // is independent of the description and weight: 400 x 300 x 200 mm gives 0.024 cubic metres, a
    // side that is no number gives dashes, and 1 x 2 x 3 mm rounds to 0.000.
    struct {
        const char *what;
        const char *description, *length, *width, *height, *weight;
        const char *message;
        const char *cube;
    } cases[] = {
        {"description", " ", "400", "300", "200", "", "Please enter a dimension description", "Cube: 0.024"},
        {"length", "PW box", "a", "b", "c", "", "The length entered is not a valid float value.", "Cube: ---"},
        {"width", "PW box", "400", "b", "c", "", "The width entered is not a valid float value.", "Cube: ---"},
        {"height", "PW box", "400", "300", "", "", "The height entered is not a valid float value.", "Cube: ---"},
        {"weight", "PW box", "1", "2", "3", "x", "The weight entered is not a valid float value.", "Cube: 0.000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        options->edtDescription()->setText(c.description);
        options->edtLength()->setText(c.length);
        options->edtWidth()->setText(c.width);
        options->edtHeight()->setText(c.height);
        options->edtWeight()->setText(c.weight);
        messages->clear();
        options->SaveClick();
        EXPECT_EQ(messages->last(), c.message);
        EXPECT_EQ(messages->shown().value(0).type, TMsgDlgType::mtError);
        // A refused save leaves the panel open with the input, so the user can correct it.
        EXPECT_TRUE(options->pnlEdit()->isVisible());
        EXPECT_EQ(options->lblCube()->text(), c.cube);
    }
    EXPECT_EQ(Int("select count(*) from productdimoptions where optiondesc like 'PW %'"), 0);

    // The spaces around the description are removed before it is stored.
    options->edtDescription()->setText(" PW box ");
    options->edtLength()->setText("400");
    options->edtWidth()->setText("300");
    options->edtHeight()->setText("200");
    // The weight is optional: empty is stored as NULL, while text that is no number was refused
    // above.
    options->edtWeight()->clear();
    // The label already follows the typed sides before any click on Save.
    EXPECT_EQ(options->lblCube()->text(), "Cube: 0.024");
    messages->clear();
    options->SaveClick();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_FALSE(options->pnlEdit()->isVisible());
    EXPECT_TRUE(options->grdOptions()->isEnabled());
    EXPECT_EQ(testdb::scalar("select concat_ws('|', optiondesc, lengthmm, widthmm, heightmm, cube, "
                             "coalesce(weightkg::text, 'NULL')) from productdimoptions where optiondesc like 'PW %'"),
              "PW box|400|300|200|0.024|NULL");
    EXPECT_EQ(options->qryOptions()->RecordCount(), before + 1);

    // Edit the new row: the same id, a new cube.
    ASSERT_TRUE(options->qryOptions()->Locate("OPTIONDESC", "PW box"));
    const int id = options->qryOptions()->FieldByName("OPTIONID").AsInteger();
    options->EditClick();
    // The panel is filled from the current row, which is why the row is located first.
    EXPECT_EQ(options->edtLength()->text(), "400");
    options->edtHeight()->setText("100");
    options->edtWeight()->setText("1.5");
    options->SaveClick();
    // Half the height halves the cube, 400 x 300 x 100 mm = 0.012, so the cube is computed again
    // on saving. The unchanged id shows that the row was updated and not inserted anew.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', optionid, cube, weightkg) from productdimoptions where "
                             "optiondesc = 'PW box'"),
              S(id) + "|0.012|1.5");

    // Cancel writes nothing; Delete asks with the description.
    options->EditClick();
    options->edtDescription()->setText("PW other");
    options->CancelClick();
    EXPECT_FALSE(options->pnlEdit()->isVisible());
    // Still found under its old description after the cancel, and made current again because
    // Delete acts on the current row.
    ASSERT_TRUE(options->qryOptions()->Locate("OPTIONDESC", "PW box"));
    messages->clear();
    messages->answer(mrYes);
    options->DeleteClick();
    EXPECT_EQ(messages->last(), "Are you sure that you want to delete dimension \"PW box\"?");
    EXPECT_EQ(Int("select count(*) from productdimoptions where optiondesc like 'PW %'"), 0);
}

} // namespace
