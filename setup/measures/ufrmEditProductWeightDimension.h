#pragma once
#include "core/db/uLoadedRows.h"

#include <QDialog>

class QLineEdit;
class TPgQuery;

// "Edit Product Weight and Dimension": scan or type a SKU, weigh and measure one unit
// and store it in the product, one product after another.
class TfrmEditProductWeightDimension : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditProductWeightDimension(QWidget *owner = nullptr);
    ~TfrmEditProductWeightDimension() override;

    // The scale server asked (the scale client's default port unless set).
    int ScalePort;

    QLineEdit *edtSKU() const { return FSKU; }
    QLineEdit *edtWeight() const { return FWeight; }
    QLineEdit *edtLength() const { return FLength; }
    QLineEdit *edtWidth() const { return FWidth; }
    QLineEdit *edtHeight() const { return FHeight; }
    QLineEdit *edtCube() const { return FCube; }
    // Overwriting was confirmed (or needed no question) for the SKU as it stands.
    bool OverwriteConfirmed() const { return FConfirmed; }

    // The look-up and the overwrite question; false when refused or answered No.
    bool CheckProduct();
    // Enter in SKU: the check, then the capture of weight and dimensions.
    void SKUEnter();
    // Enter in a measure: saves when Weight and Cube are filled.
    void MeasureEnter();
    void GetWeightClick();
    void GetWeightAndDimensionClick();
    void SaveClick();

private:
    TPgQuery *FQuery = nullptr;
    TLoadedRows FLoaded; // the measures of FLoadedID as confirmed
    int FLoadedID = 0;
    QLineEdit *FSKU = nullptr;
    QLineEdit *FWeight = nullptr;
    QLineEdit *FLength = nullptr;
    QLineEdit *FWidth = nullptr;
    QLineEdit *FHeight = nullptr;
    QLineEdit *FCube = nullptr;
    bool FConfirmed = false;
};
