#pragma once
#include "inventory/stocktake/uStocktakeTabParts.h"

#include <QDate>
#include <QWidget>

class QComboBox;
class QGroupBox;

// "Add HUs to Stocktake": finds HUs by stock and recent movements and puts the chosen
// ones into single-HU stocktakes.
class TfrmStocktakeHUTab : public QWidget
{
    Q_OBJECT
public:
    TfrmStocktakeHUTab(TStocktakeTabContext &context, QWidget *parent);

    TDBGrid *grdHUs() const { return FHUGrid; }
    TPgQuery *qryHUs() const { return FHUs; }

    // Fills the lists and resets the movement filter when the screen shows.
    void Fill();
    TStocktakeHUFilter HUFilter();
    void ShowStocktakeHUs();
    void btnAddHUToStocktakeClicked();
    void HURangeChange();
    void HUMovementChange();

private:
    QGroupBox *BuildFilterPanel();
    QGroupBox *BuildMovementFilter();
    void BuildResults();
    void Wire(QPushButton *show, QPushButton *add, QAction *addItem);

    TStocktakeTabContext &FContext;
    QDate FFirstDay;
    TJHComboBox *FClient = nullptr;
    QLineEdit *FHUNo = nullptr;
    TItemFilterEdits FItem;
    std::array<QRadioButton *, 4> FMovement{};
    QComboBox *FRange = nullptr;
    TMethodRadios FMethods{};
    TPgQuery *FHUs = nullptr;
    TDBGrid *FHUGrid = nullptr;
};
