#pragma once
#include "inventory/stocktake/uStocktakeTabParts.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPlainTextEdit;
class QSpinBox;
class TFilterPanelLayout;

// "Add Bins to Stocktake": finds bins by place, stock and history and puts the chosen
// ones into a stocktake.
class TfrmStocktakeBinTab : public QWidget
{
    Q_OBJECT
public:
    TfrmStocktakeBinTab(TStocktakeTabContext &context, QWidget *parent);

    static inline const QString AllEmptyBinsText = QStringLiteral("[all] (Include empty bins)");

    TDBGrid *grdBins() const { return FBinGrid; }
    TPgQuery *qryBins() const { return FBins; }

    // Fills the lists and resets the history filter when the screen shows.
    void Fill();
    TStocktakeBinFilter BinFilter();
    void btnShowBinsClicked();
    void ShowStocktakeBins();
    void btnAddBinToStocktakeClicked();
    // Sets the range pickers and rewrites the filter captions for a range entry.
    void TranRangeChange();
    void TranFilterChange();

private:
    QGroupBox *BuildFilterPanel();
    void PlaceCountOptions(QGroupBox *filterPanel, TFilterPanelLayout &filter);
    QGroupBox *BuildHistoryFilter();
    void BuildResults();
    void Wire(QPushButton *show, QPushButton *add, QAction *addItem);

    TStocktakeTabContext &FContext;
    TJHComboBox *FBuilding = nullptr, *FArea = nullptr, *FClient = nullptr;
    QPlainTextEdit *FBinNos = nullptr;
    TItemFilterEdits FItem;
    QCheckBox *FNotCounted = nullptr, *FReadyOnly = nullptr;
    QSpinBox *FNotCountedTimes = nullptr;
    QDateEdit *FNotCountedSince = nullptr;
    QComboBox *FTranFilter = nullptr, *FTranRange = nullptr;
    QDateEdit *FTranFrom = nullptr, *FTranTo = nullptr;
    TMethodRadios FMethods{};
    TPgQuery *FBins = nullptr;
    TDBGrid *FBinGrid = nullptr;
};
