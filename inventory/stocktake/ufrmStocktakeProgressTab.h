#pragma once
#include "inventory/stocktake/uStocktakeTabParts.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QMenu;
class QSpinBox;
class TfrmSSCompare;

// "Bins in Progress": the bins in a stocktake with their snapshots and lines; assigns
// them, changes their method, releases or cancels them, and sets or deletes snapshots.
class TfrmStocktakeProgressTab : public QWidget
{
    Q_OBJECT
public:
    TfrmStocktakeProgressTab(TStocktakeTabContext &context, QWidget *parent);

    TDBGrid *grdProcessBins() const { return FProcessGrid; }
    TDBGrid *grdSS() const { return FSnapshotGrid; }
    TDBGrid *grdSSLines() const { return FSnapshotLineGrid; }
    TPgQuery *qryProcessBins() const { return FProcessBins; }
    TPgQuery *qrySS() const { return FSnapshots; }
    TPgQuery *qrySSLines() const { return FSnapshotLines; }
    QMenu *ProcessPopup() const { return FProcessPopup; }
    QMenu *SSPopup() const { return FSnapshotPopup; }
    QAction *MenuItem(const QString &name) const;
    QGroupBox *grpMethod() const { return FMethodGroup; }
    const TMethodRadios &MethodRadios() const { return FMethods; }
    QString StatisticText(const char *name) const;

    // Fills the place filters the first time the tab is opened.
    void FillPlacesOnce();
    // The column titles the screen sets when it shows.
    void SetTitles();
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

private:
    QGroupBox *BuildFilterPanel(QPushButton *&show);
    QWidget *BuildCountFilter(QWidget *filterPanel);
    void BuildMethodGroup(QPushButton *&ok, QPushButton *&cancel);
    QPushButton *BuildStatistics();
    void BuildGrids();
    void BuildPopups();
    void LayOut(QGroupBox *filterPanel);
    void Wire(QPushButton *show, QPushButton *ok, QPushButton *cancel, QPushButton *refresh);
    void ProcessBinsAfterScroll();
    void ShowSSLines();
    void SetProcessEnabled(bool enabled);
    // Runs work over the selected rows of the bins in progress with the grid suspended.
    void RunOnProcessBins(const QString &progress, const std::function<void(const TStocktakeRow &)> &work);
    template <class Work> void WriteSnapshot(Work &&work);

    TStocktakeTabContext &FContext;
    bool FPlacesFilled = false;
    TJHComboBox *FBuilding = nullptr, *FArea = nullptr;
    QRadioButton *FNotCountedYet = nullptr, *FInProgress = nullptr, *FCountedOnce = nullptr, *FCountedAtLeast = nullptr,
                 *FShowAll = nullptr;
    QSpinBox *FAtLeast = nullptr;
    QComboBox *FDriftFilter = nullptr;
    QWidget *FProcessFilter = nullptr;
    QPushButton *FAssign = nullptr, *FRelease = nullptr, *FChange = nullptr;
    QGroupBox *FMethodGroup = nullptr, *FStatistics = nullptr;
    TMethodRadios FMethods{};
    TPgQuery *FProcessBins = nullptr, *FSnapshots = nullptr, *FSnapshotLines = nullptr;
    TDBGrid *FProcessGrid = nullptr, *FSnapshotGrid = nullptr, *FSnapshotLineGrid = nullptr;
    QMenu *FProcessPopup = nullptr, *FSnapshotPopup = nullptr;
};
