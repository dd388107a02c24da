#pragma once
#include "inventory/stocktake/uStocktakeTabParts.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QTabWidget;

// "Stocktake Lookup": the sessions of a bin with, for the one chosen, its HUs and their
// adjustments as they are now, or its snapshots and their lines.
class TfrmStocktakeLookupTab : public QWidget
{
    Q_OBJECT
public:
    TfrmStocktakeLookupTab(TStocktakeTabContext &context, QWidget *parent);

    TDBGrid *grdLookup() const { return FSessionGrid; }
    TPgQuery *qryLookup() const { return FSessions; }
    TPgQuery *qryLookupHUs() const { return FHUs; }
    TPgQuery *qryLookupSS() const { return FSnapshots; }
    TPgQuery *qryLookupSSLines() const { return FSnapshotLines; }
    TPgQuery *qryLookupAdjustments() const { return FAdjustments; }
    QTabWidget *pgcLookup() const { return FPages; }

    // Sets the titles and the first filter and page when the screen shows.
    void Reset();
    void ShowLookup();

private:
    QGroupBox *BuildFilterPanel(QPushButton *&show);
    void BuildGrids();
    QWidget *BuildLivePage();
    QWidget *BuildSnapshotPage();
    void Wire(QPushButton *show);
    void ShowLiveAdjustments();
    void ShowSnapshotLines();
    void LookupAfterScroll();
    void ShowLookupAdjustments(int huID);

    TStocktakeTabContext &FContext;
    QLineEdit *FBin = nullptr;
    QComboBox *FCounted = nullptr;
    QTabWidget *FPages = nullptr;
    QRadioButton *FHUBased = nullptr, *FBinBased = nullptr;
    TPgQuery *FSessions = nullptr, *FHUs = nullptr, *FSnapshots = nullptr, *FSnapshotLines = nullptr,
             *FAdjustments = nullptr;
    TDBGrid *FSessionGrid = nullptr, *FHUGrid = nullptr, *FSnapshotGrid = nullptr, *FSnapshotLineGrid = nullptr,
            *FAdjustmentGrid = nullptr;
};
