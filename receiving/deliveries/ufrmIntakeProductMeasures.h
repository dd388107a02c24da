#pragma once
#include "core/widgets/uModalForm.h"

#include <functional>

class QLineEdit;
class QPushButton;
class QSpinBox;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// What the two dialogs share: the delivery's products missing a value, a modal life
// that ends with OK by itself once nothing is missing, and no close box.
class TfrmIntakeProductMeasureBase : public TModalForm
{
    Q_OBJECT
public:
    int DeliveryID = 0;

    TDBGrid *grdProducts() const { return FGrid; }
    TPgQuery *qryProducts() const { return FProducts; }
    QPushButton *btnOK() const { return FOK; }

protected:
    TfrmIntakeProductMeasureBase(QWidget *owner, const char *name, const QString &caption);
    // (Re)loads the list; true when a product is listed.
    bool LoadMissing(bool weights);

    TPgQuery *FProducts = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QPushButton *FOK = nullptr;
    QPushButton *FCancel = nullptr;
};

// "Products without a weight".
class TfrmIntakeProductWeights : public TfrmIntakeProductMeasureBase
{
    Q_OBJECT
public:
    explicit TfrmIntakeProductWeights(QWidget *owner = nullptr);

    // A reading of the scale in kilograms; false with the error text. Tests put their own.
    std::function<bool(double &kilograms, QString &error)> OnReadWeight;
    // The "Count units" question.
    std::function<TModalResult(QString &answer)> OnAskUnits;

    bool LoadProductsWithoutWeight();
    void btnGetWeightClick();
    void btnApplyToProductWeightClick();
    void btnApplyToStyleWeightClick();
    QLineEdit *edtWeight() const { return FWeight; }

private:
    void Apply(bool style);

    QLineEdit *FWeight = nullptr;
    QPushButton *FGetWeight = nullptr;
    QPushButton *FApplyProduct = nullptr;
    QPushButton *FApplyStyle = nullptr;
};

// "Products without cube data".
class TfrmIntakeProductCubes : public TfrmIntakeProductMeasureBase
{
    Q_OBJECT
public:
    explicit TfrmIntakeProductCubes(QWidget *owner = nullptr);

    bool LoadProductsWithoutCube();
    void CalculateProductCube();
    void btnApplyToProductClick();
    void btnApplyToStyleClick();
    QLineEdit *edtCube() const { return FCube; }
    TJHComboBox *cmbLotDimension() const { return FLotDimension; }
    QSpinBox *spnLotQty() const { return FLotQty; }

protected:
    void FormShow() override;

private:
    void Apply(bool style);

    QLineEdit *FCube = nullptr;
    TJHComboBox *FLotDimension = nullptr;
    QSpinBox *FLotQty = nullptr;
    QPushButton *FApplyProduct = nullptr;
    QPushButton *FApplyStyle = nullptr;
};
