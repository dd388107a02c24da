#pragma once
#include "core/users/uAccessLevels.h"
#include "core/widgets/uModalForm.h"

#include <QList>

#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class TCheckListBox;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Access level properties": the name and rank of one level and its rights, module by
// module. Each tick is written at once; OK stores the name and rank; Cancel (and the
// window's close) removes a level that was never saved.
class TfrmAccessLevel : public TModalForm
{
    Q_OBJECT
public:
    TfrmAccessLevel(QWidget *owner, int levelID);
    ~TfrmAccessLevel() override;

    int LevelID() const { return FLevelID; }

    QLineEdit *edtAccessLevelName() const { return FName; }
    QSpinBox *edtAccessLevelRank() const { return FRank; }
    TDBGrid *grdModules() const { return FModules; }
    TPgQuery *qryModules() const { return FModulesQuery; }
    TCheckListBox *clstFunctions() const { return FFunctions; }
    QCheckBox *chkSelectAll() const { return FSelectAll; }

    // Fills the check list with the current module's rights.
    void ModuleChange();
    // Writes the tick of the item as it now stands; a failed write is undone on the list.
    void clstFunctionsClickCheck(int index);
    // Ticks (or unticks) every item of the list the way "Select all" now stands.
    void chkSelectAllClick();
    void btnOKClick();
    void btnCancelClick();

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ItemChanged(QListWidgetItem *item);
    void SetItemChecked(int index, bool checked);
    void Finish(TModalResult result);

    int FLevelID;
    std::unique_ptr<TAccessLevelService> FService;
    // The level as the editor read it, for the save's check.
    TLoadedRows FLoaded;
    QList<TLevelRight> FRights; // of the module on the list, in list order
    QLineEdit *FName = nullptr;
    QSpinBox *FRank = nullptr;
    TPgQuery *FModulesQuery = nullptr;
    TDataSource *FModulesSource = nullptr;
    TDBGrid *FModules = nullptr;
    TCheckListBox *FFunctions = nullptr;
    QCheckBox *FSelectAll = nullptr;
    QPushButton *FOK = nullptr;
    QPushButton *FCancel = nullptr;
    bool FFilling = false;
    bool FFinished = false;
};
