#pragma once
#include "core/widgets/ufrmBase.h"
#include "inventory/stocktake/uStocktakeTabParts.h"

class QTabWidget;
class TfrmStocktakeBinTab;
class TfrmStocktakeHUTab;
class TfrmStocktakeLookupTab;
class TfrmStocktakeProgressTab;

// "Stocktake": finds bins and HUs and puts them into a stocktake, follows the bins in
// progress with their snapshots, releases or cancels them, and looks sessions up; one
// tab for each.
class TfrmStocktake : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmStocktake(QWidget *owner = nullptr);
    ~TfrmStocktake() override;

    QTabWidget *pgcMain() const { return FTabs; }
    TfrmStocktakeBinTab *BinTab() const { return FBinTab; }
    TfrmStocktakeHUTab *HUTab() const { return FHUTab; }
    TfrmStocktakeProgressTab *ProgressTab() const { return FProgressTab; }
    TfrmStocktakeLookupTab *LookupTab() const { return FLookupTab; }

protected:
    void FormShow() override;

private:
    // The list boxes follow their entries' width until the screen goes, before they do.
    void FitListBoxes();
    QList<QMetaObject::Connection> FFitConnections;

    TStocktakeTabContext FContext;
    QTabWidget *FTabs = nullptr;
    TfrmStocktakeBinTab *FBinTab = nullptr;
    TfrmStocktakeHUTab *FHUTab = nullptr;
    TfrmStocktakeProgressTab *FProgressTab = nullptr;
    TfrmStocktakeLookupTab *FLookupTab = nullptr;
};
