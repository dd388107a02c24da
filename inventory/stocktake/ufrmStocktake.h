#pragma once
#include "core/widgets/ufrmBase.h"
#include "inventory/stocktake/uStocktake.h"

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TDBGrid;
class TJHComboBox;
class TPgQuery;
class TfrmSSCompare;

// The four counting-method radios of a tab, in method-id order.
using TMethodRadios = std::array<QRadioButton *, 4>;

// The product and item filter controls of a search tab.
struct TItemFilterEdits
{
    TJHComboBox *Customer = nullptr, *Dep = nullptr;
    QLineEdit *Style = nullptr, *Size = nullptr, *Colour = nullptr, *SKU = nullptr, *ItemAtt1 = nullptr,
              *ItemAtt2 = nullptr;
    std::array<QLineEdit *, 3> ItemAttValue{};
};

// "Stocktake": finds bins and HUs and puts them into a stocktake, follows the bins in
// progress with their snapshots, releases or cancels them, and looks sessions up.
class TfrmStocktake : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmStocktake(QWidget *owner = nullptr);
    ~TfrmStocktake() override;

    static inline const QString AllEmptyBinsText = QStringLiteral("[all] (Include empty bins)");

    QTabWidget *pgcMain() const { return FTabs; }
    TDBGrid *grdBins() const { return FBinGrid; }
    TDBGrid *grdHUs() const { return FHUGrid; }
    TPgQuery *qryBins() const { return FBins; }
    TPgQuery *qryHUs() const { return FHUs; }
    int MethodID() const { return FMethodID; }

    // The bin tab
    TStocktakeBinFilter BinFilter();
    void btnShowBinsClicked();
    void ShowStocktakeBins();
    void btnAddBinToStocktakeClicked();
    // Sets the range pickers and rewrites the filter captions for a range entry.
    void TranRangeChange();
    void TranFilterChange();

    // The HU tab
    TStocktakeHUFilter HUFilter();
    void ShowStocktakeHUs();
    void btnAddHUToStocktakeClicked();
    void HURangeChange();
    void HUMovementChange();

    // The method of the group's selected radio; the previous one when none is selected.
    void STMethodChange(const TMethodRadios &radios);

    // "Bins in Progress"
    TDBGrid *grdProcessBins() const { return FProcessGrid; }
    TDBGrid *grdSS() const { return FSSGrid; }
    TDBGrid *grdSSLines() const { return FSSLineGrid; }
    TPgQuery *qryProcessBins() const { return FProcessBins; }
    TPgQuery *qrySS() const { return FSS; }
    TPgQuery *qrySSLines() const { return FSSLines; }
    QMenu *ProcessPopup() const { return FProcessPopup; }
    QMenu *SSPopup() const { return FSSPopup; }
    QAction *MenuItem(const QString &name) const;
    QGroupBox *grpMethod() const { return FMethodGroup; }
    const TMethodRadios &MethodRadios() const { return FMethods; }
    QString StatisticText(const char *name) const;
    void ShowProcessBins();
    void RefreshStocktakeStatistics();
    void btnReleaseFromSTClicked();
    void CancelStocktakeClicked();
    void btnAssignUserClicked();
    void btnChangeMethodClicked();
    void btnMethodOKClicked();
    void btnMethodCancelClicked();
    void CompareToLiveClicked();
    void SetActiveSnapshotClicked();
    void DeleteSnapshotClicked();
    void ppProcessBinsPopup();
    void ppSSPopup();
    // Picks the user to assign: the UID, or 0 when cancelled; tests may answer it.
    std::function<int()> PickUser;
    // Shows the comparison dialog; tests may look at it instead.
    std::function<void(TfrmSSCompare &dialog)> RunCompare;

    // "Stocktake Lookup"
    TDBGrid *grdLookup() const { return FLookupGrid; }
    TPgQuery *qryLookup() const { return FLookup; }
    TPgQuery *qryLookupHUs() const { return FLookupHUs; }
    TPgQuery *qryLookupSS() const { return FLookupSS; }
    TPgQuery *qryLookupSSLines() const { return FLookupSSLines; }
    TPgQuery *qryLookupAdjustments() const { return FLookupAdjustments; }
    QTabWidget *pgcLookup() const { return FLookupPages; }
    void ShowLookup();

protected:
    void FormShow() override;

private:
    // The list boxes follow their entries' width until the screen goes, before they do.
    QList<QMetaObject::Connection> FFitConnections;
    QWidget *BuildBinTab();
    QWidget *BuildHUTab();
    QWidget *BuildProgressTab();
    QWidget *BuildLookupTab();
    QList<TStocktakeRow> SelectedRows(TDBGrid *grid) const;
    void ProcessBinsAfterScroll();
    void ShowSSLines();
    void SetProcessEnabled(bool enabled);
    void LookupAfterScroll();
    void ShowLookupAdjustments(int huID);
    // Runs work under the progress window with the list suspended and its position kept.
    void RunSuspended(TPgQuery &list, const QString &progress, int steps,
                      const std::function<void(const std::function<bool()> &step)> &work);
    void AddSelected(TDBGrid *grid, const TMethodRadios &radios, bool hus);
    // Runs work over the selected rows of the bins in progress with the grid suspended.
    void RunOnProcessBins(const QString &progress, const std::function<void(const TStocktakeRow &)> &work);
    template <class Work> void WriteSnapshot(Work &&work);

    QTabWidget *FTabs = nullptr;
    int FMethodID = 2;
    QDate FHUFirstDay;

    // bin tab
    TJHComboBox *FBuilding = nullptr, *FArea = nullptr, *FClient = nullptr;
    QPlainTextEdit *FBinNos = nullptr;
    TItemFilterEdits FBinItem;
    QCheckBox *FNotCounted = nullptr, *FReadyOnly = nullptr;
    QSpinBox *FNotCountedTimes = nullptr;
    QDateEdit *FNotCountedSince = nullptr;
    QComboBox *FTranFilter = nullptr, *FTranRange = nullptr;
    QDateEdit *FTranFrom = nullptr, *FTranTo = nullptr;
    TMethodRadios FBinMethods{};
    TPgQuery *FBins = nullptr;
    TDBGrid *FBinGrid = nullptr;

    // HU tab
    TJHComboBox *FHUClient = nullptr;
    QLineEdit *FHUNo = nullptr;
    TItemFilterEdits FHUItem;
    std::array<QRadioButton *, 4> FHUMovement{};
    QComboBox *FHURange = nullptr;
    TMethodRadios FHUMethods{};
    TPgQuery *FHUs = nullptr;
    TDBGrid *FHUGrid = nullptr;

    // "Bins in Progress"
    bool FProcessFilled = false;
    TJHComboBox *FPBuilding = nullptr, *FPArea = nullptr;
    QRadioButton *FNotCountedYet = nullptr, *FInProgress = nullptr, *FCountedOnce = nullptr,
                 *FCountedAtLeast = nullptr, *FShowAll = nullptr;
    QSpinBox *FAtLeast = nullptr;
    QComboBox *FDriftFilter = nullptr;
    QWidget *FProcessFilter = nullptr;
    QList<QWidget *> FProcessButtons;
    QGroupBox *FMethodGroup = nullptr, *FStatistics = nullptr;
    TMethodRadios FMethods{};
    TPgQuery *FProcessBins = nullptr, *FSS = nullptr, *FSSLines = nullptr;
    TDBGrid *FProcessGrid = nullptr, *FSSGrid = nullptr, *FSSLineGrid = nullptr;
    QMenu *FProcessPopup = nullptr, *FSSPopup = nullptr;

    // "Stocktake Lookup"
    QLineEdit *FLookupBin = nullptr;
    QComboBox *FLookupCounted = nullptr;
    QTabWidget *FLookupPages = nullptr;
    QRadioButton *FHUBased = nullptr, *FBinBased = nullptr;
    TPgQuery *FLookup = nullptr, *FLookupHUs = nullptr, *FLookupSS = nullptr, *FLookupSSLines = nullptr,
             *FLookupAdjustments = nullptr;
    TDBGrid *FLookupGrid = nullptr, *FLookupHUGrid = nullptr, *FLookupSSGrid = nullptr, *FLookupSSLineGrid = nullptr,
            *FLookupAdjustmentGrid = nullptr;

    TPgQuery *FWork = nullptr, *FWork2 = nullptr;
};
