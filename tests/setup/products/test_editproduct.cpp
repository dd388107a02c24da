/*
 * Drives the product editor through its widgets and click handlers on the test database, then
 * compares the messages, the dialog result and the stored rows. The fixture opens the connection,
 * clears its own prefixed rows and inserts the departments and storage types that the products
 * refer to. A test opens the editor in add or edit mode, fills fields by column name and saves;
 * the message script is cleared just before each save, so what it holds belongs to that save. The
 * scale tests add a separate scale process and a timer that answers the modal count prompt. That
 * timer has to be started before the click, because the click does not return until the prompt is
 * closed.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/business/uCore.h"
#include "core/dialogs/ufrmInputForm.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "setup/products/ufrmEditProduct.h"
#include "testdb.h"
#include "testhelpers.h"
#include "tools/standin/standinprocess.h"
#include "testvalues.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

#include <memory>
#include <string>

using standin::StandinProcess;

namespace {

// Writes the number with the decimal sign of the system locale and up to ten significant digits,
// so 1.5 becomes "1.5" or "1,5" depending on the machine.
QString Num(double v)
{
    return QLocale::system().toString(v, 'g', 10);
}

// The product editor on the test database, with two departments and two storage types
// of its own. Every row a test makes is removed afterwards.
class EditProductTest : public ::testing::Test
{
protected:
    // Set directly as the current user's id; no user row is inserted for it here. A saved new
    // product must carry it as createuid.
    static constexpr int kUser = 5391;

    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = kUser;
        messages->setStrict(true);
        // Cleaning first as well as last removes what a run that ended before TearDown left
        // behind; the inserts below use fixed keys and would meet those rows.
        clean();
        testdb::exec("insert into departments (departmentno, departmentdesc) values ('PE1', 'Dept one'), "
                     "('PE2', 'Dept two');"
                     "insert into storagetypes (storagetypeid, storagetypecode, storagetypedesc) values "
                     "(53901, 'PEA', 'Chilled'), (53902, 'PEB', 'Frozen')");
    }

    void TearDown() override
    {
        // The editor goes before the data module whose connection SetUp opened, and the rows go
        // last, when no dialog is left that shows them.
        editor.reset();
        dm.reset();
        clean();
    }

    // Barcodes and products are deleted before the dimensions, storage types and departments that
    // products refer to. Barcodes are matched by value, not by product, so a barcode made in a
    // test must start with PE- to be removed here.
    static void clean()
    {
        testdb::exec("delete from productbarcodes where barcodevalue like 'PE-%';"
                     "delete from productmaster where skuno like 'PE-%';"
                     "delete from dimensions where dimensioncode like 'PE%';"
                     "delete from storagetypes where storagetypeid in (53901, 53902);"
                     "delete from departments where departmentno like 'PE%'");
    }

    // Inserts a product directly, past the editor's checks, and returns its new id. Both extra
    // arguments are spliced into the statement as they stand: each must start with a comma, and
    // the values must match the columns in number and order. The fixed createdate is what the
    // duplicate SKU message later shows as 07/03/2024.
    static int product(const std::string &sku, const std::string &extraColumns = "", const std::string &extra = "")
    {
        return Int("insert into productmaster (productid, skuno, styleno, styledesc, departmentno, createdate" +
                   extraColumns + ") values (nextval('gen_productid'), '" + sku +
                   "', 'ST', 'Style', 'PE1', '2024-03-07 10:00'" + extra + ") returning productid");
    }

    TfrmEditProduct *open(int productID = 0)
    {
        // The new editor is built before the assignment destroys the previous one, so a pointer
        // kept from an earlier call is dangling afterwards. Zero as product id means add mode.
        editor = std::make_unique<TfrmEditProduct>();
        if (productID)
            editor->SetEditMode(productID);
        else
            editor->SetAddMode();
        editor->show();
        return editor.get();
    }

    QLineEdit *edit(const char *column) const { return editor->Edit(QLatin1String(column)); }

    void selectKey(TJHComboBox *box, const QString &key)
    {
        // The position of a key in the value list is also its index in the combo box. An ASSERT
        // leaves this helper but not the calling test, which then goes on with the old selection
        // and a recorded failure.
        const int index = box->ValueList().indexOf(key);
        ASSERT_GE(index, 0) << key.toStdString();
        box->setCurrentIndex(index);
    }

    // A new product that passes every check.
    void fillNew(const QString &sku)
    {
        // Four fields are filled and nothing else is reset. Whatever a test put in another field
        // stays there for the next save.
        edit("STYLENO")->setText("PE style");
        edit("STYLEDESC")->setText("PE style desc");
        edit("SKUNO")->setText(sku);
        selectKey(editor->cmbDepartment(), "PE1");
    }

    void save()
    {
        // Without the clear, the count and the last text could still come from an earlier save or
        // loop pass.
        messages->clear();
        editor->SaveClick();
    }

    // Declared first and therefore destroyed last, so the message script is still in place while
    // the editor and the data module go down.
    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmEditProduct> editor;
};

TEST_F(EditProductTest, ChecksRefuseBeforeAnythingIsWritten)
{
    open();
    EXPECT_EQ(editor->windowTitle(), "Edit product");
    // The department starts with nothing selected, so the user has to choose one, while the two
    // optional lists below start on their "[none]" entry.
    EXPECT_EQ(editor->cmbDepartment()->currentIndex(), -1);
    EXPECT_EQ(editor->cmbLotDimension()->currentText(), "[none]");
    EXPECT_EQ(editor->cmbStorageType()->currentText(), "[none]");
    EXPECT_TRUE(editor->Check("SCANNABLE")->isChecked());

    // Each case spoils one field of an otherwise valid product, so the one message expected can be
    // traced to that field. Values made of spaces must count as empty.
    struct {
        const char *what;
        QString column, value;
        const char *message;
    } cases[] = {
        {"template", "SERIALTEMPLATEREGEX", "([a-z]", "Template Regular Expression invalid."},
        {"style", "STYLENO", " ", "Please enter a style number"},
        {"style desc", "STYLEDESC", "", "Please enter a style description"},
        {"sku", "SKUNO", "  ", "Please enter a SKU number"},
        {"rpl", "RPLLIMIT", "1a", "RPL Limit is not a valid integer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fillNew("PE-CHECK");
        edit(c.column.toLatin1().constData())->setText(c.value);
        save();
        // Fatal on purpose, since shown()[0] below needs a first entry.
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), c.message);
        EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtWarning);
        // The template and the RPL limit are not refilled by fillNew; left in place, "([a-z]"
        // would still be wrong in the next case.
        edit(c.column.toLatin1().constData())->clear();
    }
    fillNew("PE-CHECK");
    editor->cmbDepartment()->setCurrentIndex(-1);
    save();
    EXPECT_EQ(messages->last(), "Please select a department");
    fillNew("PE-CHECK");
    // Index -1 is no selection at all and is refused, whereas the "[none]" entry is a valid
    // choice.
    editor->cmbLotDimension()->setCurrentIndex(-1);
    save();
    EXPECT_EQ(messages->last(), "Please select a lot dimension");
    EXPECT_EQ(Int("select count(*) from productmaster where skuno like 'PE-%'"), 0);
    EXPECT_EQ(editor->result(), QDialog::Rejected);
}

TEST_F(EditProductTest, ANewProductIsWrittenInItsWritingForms)
{
    open();
    // The spaces around the SKU must be gone in the stored row, or the query at the end, which
    // looks for 'PE-NEW' exactly, finds nothing.
    fillNew(" PE-NEW ");
    edit("RPLLIMIT")->setText(" ");
    edit("SERIALTEMPLATEREGEX")->clear();
    edit("SIZESORT")->setText("7");
    edit("COSTPRICE")->setText("12.50");
    edit("COLOURCODE")->setText("  ");
    editor->Check("BLOCKED")->setChecked(true);
    editor->memFullDesc()->setPlainText("Long text");
    edit("PRODUCTLENGTH")->setText("400");
    edit("PRODUCTWIDTH")->setText("300");
    // With the height still missing the cube stays at zero. The third value completes it: 400 x
    // 300 x 200 = 24,000,000, divided by 1,000,000,000, gives 0.024.
    EXPECT_EQ(edit("PRODUCTCUBE")->text(), "0.000");
    edit("PRODUCTHEIGHT")->setText("200");
    EXPECT_EQ(edit("PRODUCTCUBE")->text(), "0.02400000");
    save();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // concat_ws leaves out nulls, which would shift the later values, so the nullable columns are
    // turned into the word NULL. The row shows how blanks are stored: a blank RPL limit as 0, a
    // blank template or colour as null, no storage type as -1 and no lot dimension as null.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', productid = " + S(editor->ProductID()) +
                             ", departmentno, rpllimit, coalesce(serialtemplateregex, 'NULL'), sizesort, costprice, "
                             "coalesce(colourcode, 'NULL'), blocked, scannable, serialcontrolled, storagetypeid, "
                             "coalesce(lotdimensionid::text, 'NULL'), productcube, fulldesc, createuid) "
                             "from productmaster where skuno = 'PE-NEW'"),
              "t|PE1|0|NULL|7|12.5000|NULL|1|1|0|-1|NULL|0.024|Long text|" + S(kUser));
}

TEST_F(EditProductTest, TheSkuMayBeNoBarcodeNorAnotherProductsSku)
{
    const int other = product("PE-OLD");
    testdb::exec("insert into productbarcodes (productid, barcodevalue, createuid) values (" + S(other) +
                 ", 'PE-BAR', 0)");
    // A SKU that is also a barcode and a SKU: the barcode rule speaks first.
    product("PE-BAR");
    open();
    fillNew("PE-BAR");
    save();
    EXPECT_EQ(messages->last(), "Barcode 'PE-BAR' already exists in the Product Barcodes table");
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtInformation);
    fillNew("PE-OLD");
    save();
    EXPECT_EQ(messages->last(), "A product already exists with this SKU number (Created: 07/03/2024)");
    EXPECT_EQ(Int("select count(*) from productmaster where skuno = 'PE-OLD'"), 1);
    EXPECT_NE(editor->result(), QDialog::Accepted);

    // An edit to the SKU of another product is refused the same way; its own SKU is fine.
    const int mine = product("PE-MINE");
    // This replaces the add-mode editor with one in edit mode, so its result and fields start
    // afresh.
    open(mine);
    EXPECT_EQ(edit("SKUNO")->text(), "PE-MINE");
    edit("SKUNO")->setText("PE-OLD");
    save();
    EXPECT_EQ(messages->last(), "A product already exists with this SKU number (Created: 07/03/2024)");
    EXPECT_EQ(testdb::scalar("select skuno from productmaster where productid = " + S(mine)), "PE-MINE");
    // The stored row with this SKU is now the edited product itself, so the duplicate check has to
    // leave out its own id.
    edit("SKUNO")->setText("PE-MINE");
    edit("STYLEDESC")->setText("Changed");
    save();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(testdb::scalar("select styledesc from productmaster where productid = " + S(mine)), "Changed");
}

TEST_F(EditProductTest, LoadingSelectsTheStoredEntriesAndKeepsTheStoredCube)
{
    // 160 HU dimensions in code order; the product's is the 150th, beyond the first list.
    testdb::exec("insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimtypehu) "
                 "select nextval('gen_dimensionid'), 'PE' || lpad(n::text, 3, '0'), n, n, n, 1 "
                 "from generate_series(1, 160) n");
    const int dim150 = Int("select dimensionid from dimensions where dimensioncode = 'PE150'");
    // The stored cube of 0.5 differs from the 0.024 that 400 x 300 x 200 would give, so a
    // recalculation during loading or saving would show up in the checks below.
    const int id = product("PE-LOAD", ", lotdimensionid, storagetypeid, productlength, productwidth, productheight, "
                                      "productcube, serialcontrolled, serialtemplateregex",
                           ", " + S(dim150) + ", 53902, 400, 300, 200, 0.5, 1, '^[0-9]+$'");
    open(id);
    EXPECT_EQ(editor->cmbLotDimension()->ValueList().indexOf(QString::number(dim150)),
              editor->cmbLotDimension()->currentIndex());
    // The comparison above would also hold if the key were missing, as both sides would then be
    // -1. The text shows that the entry is really there and selected.
    EXPECT_TRUE(editor->cmbLotDimension()->currentText().startsWith("PE150"));
    EXPECT_EQ(editor->cmbStorageType()->ValueList().value(editor->cmbStorageType()->currentIndex()), "53902");
    EXPECT_EQ(editor->cmbDepartment()->currentText().left(3), "PE1");
    EXPECT_EQ(edit("PRODUCTCUBE")->text(), "0.50000000");
    EXPECT_TRUE(editor->Check("SERIALCONTROLLED")->isChecked());
    EXPECT_EQ(edit("PRODUCTID")->text(), QString::number(id));

    // A saved edit writes the loaded values back unchanged.
    save();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(testdb::scalar("select concat_ws('|', lotdimensionid, storagetypeid, productcube, serialtemplateregex) "
                             "from productmaster where productid = " +
                             S(id)),
              S(dim150) + "|53902|0.5|^[0-9]+$");

    // A new product: the first list stops at 100; "Load All Dimensions" keeps the place.
    open();
    // The "[none]" entry plus the first 100 dimensions. The 160 inserted above guarantee that
    // there are more than fit.
    EXPECT_EQ(editor->cmbLotDimension()->count(), 101);
    editor->cmbLotDimension()->setCurrentIndex(5);
    const QString fifth = editor->cmbLotDimension()->currentText();
    editor->LoadAllDimensionsClick();
    EXPECT_EQ(editor->cmbLotDimension()->count(),
              1 + Int("select count(*) from dimensions where dimtypehu = 1"));
    // Compared by text rather than by index, because reloading may put other entries in front of
    // the selected one.
    EXPECT_EQ(editor->cmbLotDimension()->currentText(), fifth);
    EXPECT_FALSE(editor->btnLoadAllDimensions()->isEnabled());
}

// Adds the answer to the count prompt that the scale buttons open after a reading. Call count()
// before the click and waitForAnswer after it.
class EditProductScaleTest : public EditProductTest
{
protected:
    // Answers the count prompt with text. It comes only after the scale's reply, which
    // may take a while on a busy machine: the answerer waits by the clock, not by ticks.
    std::shared_ptr<bool> count(const QString &text)
    {
        // Shared between the caller and the timer's handler, which runs after this method has
        // returned. For the same reason the handler captures by value.
        auto done = std::make_shared<bool>(false);
        auto *timer = new QTimer;
        const QDeadlineTimer deadline(30000);
        QObject::connect(timer, &QTimer::timeout, [timer, text, done, deadline] {
            auto *form = qobject_cast<TfrmInputForm *>(QApplication::activeModalWidget());
            // Until the prompt is on screen each tick just returns. After 30 seconds it gives up,
            // so a prompt that never comes cannot keep the timer running.
            if (!form && !deadline.hasExpired())
                return;
            timer->stop();
            timer->deleteLater();
            *done = true;
            // The flag is already set at this point, so true means that the answerer has finished,
            // not that a prompt was answered.
            if (!form)
                return;
            form->SetText(text);
            form->accept();
        });
        timer->start(5);
        return done;
    }
};

TEST_F(EditProductScaleTest, TheWeightIsSharedOverTheUnitsCounted)
{
    StandinProcess server("zarn5-scale-standin", {"--weight", Num(1.5)});
    open();
    editor->ScalePort = server.port();
    edit("PRODUCTWEIGHT")->setText("9.99");

    // The scale reports 1.5, so a count of 3 gives 1.5 / 3 = 0.50. A refused count must leave the
    // 9.99 that was there before.
    struct {
        const char *count;
        const char *message; // nullptr: accepted
        const char *weight;
    } cases[] = {{"3", nullptr, "0.50"},
                 {"0", "Invalid quantity - cannot zero or less", "9.99"},
                 {"x", "Invalid quantity", "9.99"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        // Set again in each pass, because the accepted case overwrites it with 0.50.
        edit("PRODUCTWEIGHT")->setText("9.99");
        messages->clear();
        messages->answer(mrOk);
        auto done = count(QLatin1String(c.count));
        editor->GetWeightClick();
        waitForAnswer(done);
        EXPECT_EQ(messages->shown()[0].text, "Please place the product on the scale and press 'OK'.");
        if (c.message) {
            ASSERT_EQ(messages->count(), 2);
            EXPECT_EQ(messages->last(), c.message);
            EXPECT_EQ(messages->shown()[1].type, TMsgDlgType::mtError);
        } else {
            EXPECT_EQ(messages->count(), 1);
        }
        EXPECT_EQ(edit("PRODUCTWEIGHT")->text(), c.weight);
    }

    // Cancel at the first question asks nothing further.
    messages->clear();
    messages->answer(mrCancel);
    editor->GetWeightClick();
    EXPECT_EQ(messages->count(), 1);
}

TEST_F(EditProductScaleTest, ALightReadingIsRefusedBeforeTheCount)
{
    // One process serves both passes: the plain weighing uses the weight, and the second button
    // also asks for the dimensions.
    StandinProcess server("zarn5-scale-standin",
                          {"--weight", Num(0.04), "--dimensions", "30,40,50", "--unit", "cm"});
    open();
    editor->ScalePort = server.port();
    edit("PRODUCTWEIGHT")->setText("1.00");
    for (bool withDimensions : {false, true}) {
        messages->clear();
        messages->answer(mrOk);
        // No count prompt may come: a strict script fails on any unplanned question.
        if (withDimensions)
            editor->GetWeightAndDimensionClick();
        else
            editor->GetWeightClick();
        // The question to place the product plus the refusal. The weight field must keep its old
        // value in both passes.
        ASSERT_EQ(messages->count(), 2);
        EXPECT_EQ(messages->last(), "Invalid weight: 0.04kg. Please re-weigh the product.");
        EXPECT_EQ(edit("PRODUCTWEIGHT")->text(), "1.00");
    }
}

TEST_F(EditProductScaleTest, WeightAndDimensionsTakeOneUnitAndTheScalesCube)
{
    StandinProcess server("zarn5-scale-standin", {"--weight", Num(2.25), "--dimensions", "30,40,50", "--unit", "cm"});
    open();
    editor->ScalePort = server.port();
    messages->clear();
    messages->answer(mrOk);
    auto done = count("2");
    editor->GetWeightAndDimensionClick();
    waitForAnswer(done);
    EXPECT_EQ(messages->shown()[0].text, "Please place the product on the scale/dimensioner and press 'OK'.");
    // Dimensions belong to a single piece, so a count other than 1 is refused here, although the
    // plain weighing would divide by it.
    EXPECT_EQ(messages->last(), "Invalid quantity - cannot be more or less than 1.");
    EXPECT_TRUE(edit("PRODUCTWEIGHT")->text().isEmpty());

    messages->clear();
    messages->answer(mrOk);
    done = count("1");
    editor->GetWeightAndDimensionClick();
    waitForAnswer(done);
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(edit("PRODUCTWEIGHT")->text(), "2.25");
    // The scale sends 30, 40, 50 in cm and the fields show ten times that. The third value becomes
    // the length and the first the height: 50 cm gives 500.00. The cube is 0.5 x 0.4 x 0.3 = 0.06.
    EXPECT_EQ(edit("PRODUCTLENGTH")->text(), "500.00");
    EXPECT_EQ(edit("PRODUCTWIDTH")->text(), "400.00");
    EXPECT_EQ(edit("PRODUCTHEIGHT")->text(), "300.00");
    EXPECT_EQ(edit("PRODUCTCUBE")->text(), "0.06000000");
}

TEST_F(EditProductScaleTest, NoServerShowsTheReasonAndChangesNothing)
{
    // Listening without a port number lets the system pick a free one. Closing the socket then
    // leaves a port number on which nothing answers.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int port = probe.serverPort();
    probe.close();
    open();
    editor->ScalePort = port;
    edit("PRODUCTWEIGHT")->setText("1.00");
    edit("PRODUCTLENGTH")->setText("10");
    for (bool withDimensions : {false, true}) {
        messages->clear();
        messages->answer(mrOk);
        if (withDimensions)
            editor->GetWeightAndDimensionClick();
        else
            editor->GetWeightClick();
        ASSERT_EQ(messages->count(), 2);
        // The reason is not compared word for word; it just has to be there, shown as an error.
        EXPECT_FALSE(messages->last().isEmpty());
        EXPECT_EQ(messages->shown()[1].type, TMsgDlgType::mtError);
        EXPECT_EQ(edit("PRODUCTWEIGHT")->text(), "1.00");
        EXPECT_EQ(edit("PRODUCTLENGTH")->text(), "10");
    }
}

} // namespace
