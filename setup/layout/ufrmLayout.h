#pragma once
#include "core/db/uLoadedRows.h"
#include "core/widgets/ufrmBase.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Layout": buildings, their areas and the areas' bins in three linked grids, the
// slotting rule of the building, area or bin last entered, the editors, deletes,
// moving an area's bins, and the export and import of bins.
class TfrmLayout : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmLayout(QWidget *owner = nullptr);
    ~TfrmLayout() override;

    TDBGrid *grdBuildings() const { return FBuildingsGrid; }
    TDBGrid *grdAreas() const { return FAreasGrid; }
    TDBGrid *grdBins() const { return FBinsGrid; }
    TPgQuery *dtBuildings() const { return FBuildings; }
    TPgQuery *dtAreas() const { return FAreas; }
    TPgQuery *dtBins() const { return FBins; }
    QGroupBox *grpSlottingRule() const { return FRuleGroup; }
    QCheckBox *chkRuleEnabled() const { return FRuleEnabled; }
    QPlainTextEdit *memRuleFormula() const { return FRuleFormula; }
    QPushButton *btnSaveRuleChanges() const { return FSaveRule; }
    QCheckBox *chkShowEmptyBinsOnly() const { return FEmptyOnly; }
    QMenu *ppBuildings() const { return FBuildingsMenu; }
    QMenu *ppAreas() const { return FAreasMenu; }
    QMenu *ppBins() const { return FBinsMenu; }
    int RuleID() const { return FRuleID; }
    int RuleTargetType() const { return FTargetType; }
    int RuleTargetID() const { return FTargetID; }

    void LoadBuildings();
    void LoadAreas();
    void LoadBins();
    void grdBuildingsEnter();
    void grdAreasEnter();
    void grdBinsEnter();
    void LoadSlottingRule(int targetType, int targetID, const QString &text);
    void btnSaveRuleChangesClick();

    void mnuNewBuildingClick();
    void mnuEditBuildingClick();
    void mnuDeleteBuildingClick();
    void mnuNewAreaClick();
    void mnuEditAreaClick();
    void mnuDeleteAreaClick();
    void mnuMoveBinsClick();
    void mnuNewBinClick();
    void mnuEditBinClick();
    void mnuDeleteBinClick();
    void mnuImportBinsClick();
    void mnuExportBinsClick();

    // The work behind the prompts of "Move bins to another area" and "Export bins".
    void MoveBinsTo(const QString &targetAreaNo);
    void ExportBins(const QString &fileName, bool allBins);
    // Enables the pop-up items by the state of the queries and the user's rights.
    void UpdateMenus();

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ClearRule();
    void ApplyEmptyBinsFilter();
    bool HasRows(TPgQuery *query) const;
    QString AddBinExportLine();

    TPgQuery *FBuildings = nullptr;
    TPgQuery *FAreas = nullptr;
    TPgQuery *FBins = nullptr;
    TPgQuery *FWrite = nullptr; // qry1
    TPgQuery *FRead = nullptr;  // qryRead
    TDataSource *FBuildingsSource = nullptr;
    TDataSource *FAreasSource = nullptr;
    TDataSource *FBinsSource = nullptr;
    TDBGrid *FBuildingsGrid = nullptr;
    TDBGrid *FAreasGrid = nullptr;
    TDBGrid *FBinsGrid = nullptr;
    QGroupBox *FRuleGroup = nullptr;
    QCheckBox *FRuleEnabled = nullptr;
    QPlainTextEdit *FRuleFormula = nullptr;
    QPushButton *FSaveRule = nullptr;
    QCheckBox *FEmptyOnly = nullptr;
    QMenu *FBuildingsMenu = nullptr;
    QMenu *FAreasMenu = nullptr;
    QMenu *FBinsMenu = nullptr;
    int FTargetType = 0;
    int FTargetID = 0;
    int FRuleID = 0;
    TLoadedRows FRuleLoaded;
    bool FLoadingRule = false;
};
