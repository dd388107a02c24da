#pragma once
#include "inventory/pickunits/ufrmEditPickUnit.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QSpinBox;

// "Create multiple pick units in sequence": pick units numbered from a mask whose
// first "#" takes the numbers Start to Finish. Ends with OK only after the whole run
// was created.
class TfrmNewPickHUSequence : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNewPickHUSequence(QWidget *owner = nullptr);

    TJHComboBox *cmbBuildings() const { return FPlace.Buildings; }
    TJHComboBox *cmbAreas() const { return FPlace.Areas; }
    TJHComboBox *cmbBins() const { return FPlace.Bins; }
    TJHComboBox *cmbDimensions() const { return FPlace.Dimensions; }
    QLineEdit *edtHUNo() const { return FHUNo; }
    QSpinBox *edtStart() const { return FStart; }
    QSpinBox *edtFinish() const { return FFinish; }
    QSpinBox *edtDigits() const { return FDigits; }
    QLabel *lblHUNo() const { return FExample; }

    void FormShow();
    void UpdateExample();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool FShown = false;
    TPickUnitPlaceBoxes FPlace;
    QLineEdit *FHUNo = nullptr;
    QSpinBox *FStart = nullptr, *FFinish = nullptr, *FDigits = nullptr;
    QLabel *FExample = nullptr;
};
