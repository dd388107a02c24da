#pragma once
#include "core/db/uLoadedRows.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QSpinBox;
class TJHComboBox;

// The place and dimension boxes both pick-unit dialogs share: building, then the
// pick-face areas of that building, then the bins of the area; dimensions for HUs.
struct TPickUnitPlaceBoxes
{
    TJHComboBox *Buildings = nullptr, *Areas = nullptr, *Bins = nullptr, *Dimensions = nullptr;
    // Fills buildings and dimensions and wires the building and area changes.
    void Fill(QWidget *owner);
    // The first refusal of the four boxes (and the number between bin and dimension).
    QString Refusal(const QString &huNo) const;
    int BinID() const;
    int DimensionID() const;
};

// Selects the item with this key; false when there is none.
bool SelectComboKey(TJHComboBox *box, int key);

// "Add pick unit" / "Edit pick unit": the caller sets Mode ("ADD" or "EDIT") and, to
// edit, HUID. Ends with OK only after a successful save.
class TfrmEditPickUnit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditPickUnit(QWidget *owner = nullptr);

    QString Mode = QStringLiteral("ADD");
    int HUID = 0;

    TJHComboBox *cmbBuildings() const { return FPlace.Buildings; }
    TJHComboBox *cmbAreas() const { return FPlace.Areas; }
    TJHComboBox *cmbBins() const { return FPlace.Bins; }
    TJHComboBox *cmbDimensions() const { return FPlace.Dimensions; }
    QLineEdit *edtHUNo() const { return FHUNo; }
    QSpinBox *edtMaxQty() const { return FMaxQty; }
    QSpinBox *edtROQty() const { return FROQty; }

    void FormShow();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool FShown = false;
    TPickUnitPlaceBoxes FPlace;
    QLineEdit *FHUNo = nullptr;
    QSpinBox *FMaxQty = nullptr, *FROQty = nullptr;
    QPushButton *FOK = nullptr;
    // The pick unit as it was read for editing.
    TLoadedRows FLoaded;
};
