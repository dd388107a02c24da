#pragma once
#include "setup/couriers/uCourierRegions.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class TJHComboBox;

// "Dims, Weight and Service Level": the values of one or more destination bands; OK
// once they pass the checks. The caller writes them.
class TfrmCourierWeightServiceLevels : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCourierWeightServiceLevels(QWidget *owner = nullptr);

    // Starts from one band's values (serviceLevelID -1 keeps the first level).
    void SetValues(const TCourierBandInput &band);
    TCourierBandInput Values();

    TJHComboBox *cmbServiceLevel() const { return FServiceLevel; }
    QLineEdit *edtMinWeight() const { return FMinWeight; }
    QLineEdit *edtMaxWeight() const { return FMaxWeight; }
    QLineEdit *edtLength() const { return FLength; }
    QLineEdit *edtWidth() const { return FWidth; }
    QLineEdit *edtHeight() const { return FHeight; }
    QLabel *lblCube() const { return FCube; }

    void DimensionChanged();
    void btnOKClick();

private:
    TJHComboBox *FServiceLevel = nullptr;
    QLineEdit *FMinWeight = nullptr;
    QLineEdit *FMaxWeight = nullptr;
    QLineEdit *FLength = nullptr;
    QLineEdit *FWidth = nullptr;
    QLineEdit *FHeight = nullptr;
    QLabel *FCube = nullptr;
};
