/*
 * Checks how missing product weights and cubes are filled in for a delivery, first the plain
 * calculations and then the two dialogs on a real test database. A dialog is given a delivery id
 * and loads the products that still lack a value. A value typed, weighed or calculated is then
 * applied to one product or to its whole style. Products that got a value leave the list, and the
 * dialog closes with mrOk once the list is empty. The last test opens dialogs in pairs to check
 * that a later save does not replace an earlier one.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uLoadedRows.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "receiving/deliveries/uIntakeProductMeasures.h"
#include "receiving/deliveries/ufrmIntakeProductMeasures.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <memory>
#include <string>

namespace {

std::string Str(const std::string &sql)
{
    return testdb::scalar(sql);
}

// The lowest accepted reading lies above 0.04 and no higher than 0.05. Unit weight is the reading
// divided by the units, to two decimals: 1.0 / 3 gives 0.33. Unit cube has six decimals: 0.12 / 8
// gives 0.015000.
TEST(IntakeProductMeasures, ScaleReadingsAndUnitValues)
{
    EXPECT_EQ(TCIntakeProductMeasures::WeightReadingRefusal(0.04),
              QStringLiteral("Invalid weight: 0.04kg. Please re-weigh the product."));
    EXPECT_TRUE(TCIntakeProductMeasures::WeightReadingRefusal(0.05).isEmpty());
    EXPECT_EQ(TCIntakeProductMeasures::UnitWeightText(1.0, 3), QStringLiteral("0.33"));
    EXPECT_EQ(TCIntakeProductMeasures::UnitCubeText(0.12, 8), QStringLiteral("0.015000"));
}

// Delivery 955001 with three products of style IPMA (one already weighed) and one of
// IPMB; a product of style IPMA that is not on the delivery.
class IntakeProductMeasuresTest : public ::testing::Test
{
protected:
    // The SQL below repeats this number. No delivery header is inserted: the intake lines alone
    // carry the id.
    static constexpr int kDelivery = 955001;

    void SetUp() override
    {
        TearDown();
        // A weight of null (IPM1, IPM4) and of 0 (IPM2) both count as missing, while IPM3 has 2.
        // IPM1 is on two intake lines, to show that a product is listed once. No cube is set, so
        // the cube dialog lists the four products of the delivery.
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (5501, 'IPMC', 'IPM', 'IPM Client');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (5501, 5501, 'IPMK', 'IPM');"
            "insert into productmaster (productid, styleno, skuno, sizedesc, productweight) values "
            "(5501, 'IPMA', 'IPM1', 'S', null), (5502, 'IPMA', 'IPM2', 'M', 0), (5503, 'IPMA', 'IPM3', 'L', 2),"
            "(5504, 'IPMB', 'IPM4', 'S', null), (5505, 'IPMA', 'IPM5', 'XL', null);"
            "insert into items (itemid, productid, customerid) values (5501, 5501, 5501), (5502, 5502, 5501), "
            "(5503, 5503, 5501), (5504, 5504, 5501), (5505, 5505, 5501);"
            "insert into intakeline (deliveryid, itemid, orderedqty, statusid) values (955001, 5501, 1, 1030), "
            "(955001, 5502, 1, 1030), (955001, 5503, 1, 1030), (955001, 5504, 1, 1030), (955001, 5501, 2, 1030);"
            "insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube, dimtypehu) "
            "values (955001, 'IPMBOX', 1, 1, 1, 0.12, 1)");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }

    // The dialogs are local to the tests and already gone here, so the connection can be closed
    // before the rows are deleted.
    void TearDown() override
    {
        dm.reset();
        testdb::exec("delete from intakeline where deliveryid = 955001;"
                     "delete from items where itemid between 5501 and 5505;"
                     "delete from productmaster where productid between 5501 and 5505;"
                     "delete from dimensions where dimensionid = 955001;"
                     "delete from customers where customerid = 5501;"
                     "delete from clients where clientid = 5501");
    }

    std::unique_ptr<TdmMain> dm;
    ScopedScriptedMessages messages;
};

TEST_F(IntakeProductMeasuresTest, WeighingFillsTheUnitWeight)
{
    TfrmIntakeProductWeights dialog;
    dialog.DeliveryID = kDelivery;
    ASSERT_TRUE(dialog.LoadProductsWithoutWeight());
    EXPECT_EQ(dialog.qryProducts()->RecordCount(), 3);
    dialog.show();
    double reading = 0.04;
    QString units = QStringLiteral("3");
    // These hooks stand in for the scale and the units question. They read the two variables by
    // reference, so a changed variable takes effect at the next click.
    dialog.OnReadWeight = [&](double &kg, QString &) {
        kg = reading;
        return true;
    };
    dialog.OnAskUnits = [&](QString &answer) {
        answer = units;
        return mrOk;
    };
    dialog.btnGetWeightClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Invalid weight: 0.04kg. Please re-weigh the product."));
    EXPECT_TRUE(dialog.edtWeight()->text().isEmpty());
    reading = 0.05;
    units = QStringLiteral("1");
    dialog.btnGetWeightClick();
    EXPECT_EQ(dialog.edtWeight()->text(), QStringLiteral("0.05"));
    reading = 1.0;
    units = QStringLiteral("3");
    dialog.btnGetWeightClick();
    EXPECT_EQ(dialog.edtWeight()->text(), QStringLiteral("0.33"));
    // Zero units would mean a division by zero, so the answer is refused before the calculation.
    units = QStringLiteral("0");
    dialog.btnGetWeightClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Invalid quantity - cannot zero or less"));
    // A failed reading shows the reader's own error text. The button must be enabled afterwards so
    // that the user can weigh again.
    dialog.OnReadWeight = [](double &, QString &error) {
        error = QStringLiteral("Timeout occured while trying to connect to the scale server");
        return false;
    };
    dialog.btnGetWeightClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Timeout occured while trying to connect to the scale server"));
    EXPECT_TRUE(child<QPushButton>(&dialog, QStringLiteral("btnGetWeight"))->isEnabled());
}

TEST_F(IntakeProductMeasuresTest, StyleAndLastProductCloseTheWeightDialog)
{
    TfrmIntakeProductWeights dialog;
    dialog.DeliveryID = kDelivery;
    ASSERT_TRUE(dialog.LoadProductsWithoutWeight());
    dialog.show();
    dialog.btnApplyToStyleWeightClick();
    EXPECT_TRUE(messages->last().startsWith(QStringLiteral("Please enter a weight for this style")));
    dialog.edtWeight()->setText(QStringLiteral("abc"));
    dialog.btnApplyToStyleWeightClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Invalid weight, please re-enter."));

    // The style is taken from the current row, so the cursor has to be on an IPMA product first.
    ASSERT_TRUE(dialog.qryProducts()->Locate(QStringLiteral("SKUNO"), QStringLiteral("IPM1")));
    dialog.edtWeight()->setText(QStringLiteral("0.5"));
    dialog.btnApplyToStyleWeightClick();
    // Applying to a style reaches beyond the list: IPM3 loses its weight of 2, and IPM5, which is
    // not on the delivery, is filled too.
    EXPECT_EQ(Str("select string_agg(productweight::text, ',' order by productid) from productmaster where styleno = "
                  "'IPMA'"),
              "0.5,0.5,0.5,0.5");
    EXPECT_EQ(dialog.qryProducts()->RecordCount(), 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.edtWeight()->text(), QStringLiteral("0.5"));

    // IPM4 is the one row left and so the current one; the 0.5 is still in the box. Saving it
    // empties the list and closes the dialog.
    dialog.btnApplyToProductWeightClick();
    EXPECT_EQ(Str("select productweight from productmaster where productid = 5504"), "0.5");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.ModalResult(), mrOk);

    TfrmIntakeProductWeights again;
    again.DeliveryID = kDelivery;
    EXPECT_FALSE(again.LoadProductsWithoutWeight());
    EXPECT_TRUE(again.btnOK()->isEnabled());
}

TEST_F(IntakeProductMeasuresTest, CubeFromALotDimension)
{
    TfrmIntakeProductCubes dialog;
    dialog.DeliveryID = kDelivery;
    ASSERT_TRUE(dialog.LoadProductsWithoutCube());
    EXPECT_EQ(dialog.qryProducts()->RecordCount(), 4);
    dialog.show();
    // The combo may hold other dimensions of the database, so the entry is found by its id.
    const int at = dialog.cmbLotDimension()->ValueList().indexOf(QStringLiteral("955001"));
    ASSERT_GE(at, 0);
    // This marker text shows whether the box was written to. With a quantity of 0 there is nothing
    // to divide by, and it must stay.
    dialog.edtCube()->setText(QStringLiteral("kept"));
    dialog.cmbLotDimension()->setCurrentIndex(at);
    dialog.spnLotQty()->setValue(0);
    dialog.CalculateProductCube();
    EXPECT_EQ(dialog.edtCube()->text(), QStringLiteral("kept"));
    // No call to CalculateProductCube follows: changing the quantity alone has to recalculate,
    // 0.12 / 8 = 0.015000.
    dialog.spnLotQty()->setValue(8);
    EXPECT_EQ(dialog.edtCube()->text(), QStringLiteral("0.015000"));
    dialog.btnApplyToStyleClick();
    EXPECT_EQ(Str("select count(*) from productmaster where styleno = 'IPMA' and productcube = 0.015"), "4");
    EXPECT_EQ(dialog.qryProducts()->RecordCount(), 1);
    dialog.edtCube()->clear();
    dialog.btnApplyToProductClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a product cube"));
    dialog.edtCube()->setText(QStringLiteral("0.2"));
    dialog.btnApplyToProductClick();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_FALSE(dialog.isVisible());
}

// Two stations list the delivery's products before either applies a reading to IPM1:
// the later reading is refused and the first kept; the refused list drops the product.
TEST_F(IntakeProductMeasuresTest, OfTwoStationsFillingOneProductTheLaterIsRefused)
{
    // The flag must match the real type of the dialog, as the static_cast does not check it. A
    // failed ASSERT leaves just this lambda.
    const auto open = [](TfrmIntakeProductMeasureBase &dialog, bool weights) {
        dialog.DeliveryID = kDelivery;
        if (weights)
            ASSERT_TRUE(static_cast<TfrmIntakeProductWeights &>(dialog).LoadProductsWithoutWeight());
        else
            ASSERT_TRUE(static_cast<TfrmIntakeProductCubes &>(dialog).LoadProductsWithoutCube());
        dialog.show();
        ASSERT_TRUE(dialog.qryProducts()->Locate(QStringLiteral("SKUNO"), QStringLiteral("IPM1")));
    };
    TfrmIntakeProductWeights a, b;
    // Both lists are loaded before either station saves. If b loaded after the save by a, IPM1
    // would be missing from its list and there would be no conflict.
    open(a, true);
    open(b, true);
    a.edtWeight()->setText(QStringLiteral("0.5"));
    a.btnApplyToProductWeightClick();
    b.edtWeight()->setText(QStringLiteral("0.7"));
    b.btnApplyToProductWeightClick();
    // The count adds up over the test. One message here means a saved silently and b was refused;
    // the second comes from d.
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), RecordChangedText);
    EXPECT_EQ(Str("select productweight from productmaster where productid = 5501"), "0.5");
    EXPECT_FALSE(b.qryProducts()->Locate(QStringLiteral("SKUNO"), QStringLiteral("IPM1")));

    // These dialogs load after the weight was saved, so that change is already part of what both
    // have read.
    TfrmIntakeProductCubes c, d;
    open(c, false);
    open(d, false);
    c.edtCube()->setText(QStringLiteral("0.2"));
    c.btnApplyToProductClick();
    d.edtCube()->setText(QStringLiteral("0.3"));
    d.btnApplyToProductClick();
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->last(), RecordChangedText);
    EXPECT_EQ(Str("select productcube from productmaster where productid = 5501"), "0.2");
}

} // namespace
