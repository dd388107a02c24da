#pragma once
#include "core/db/uLoadedRows.h"
#include "core/widgets/ufrmBase.h"

#include <QHash>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QWidget;
class TCheckListBox;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Base data -> Locations": parent locations (or all) above, the current one's children
// below, its despatch label templates and client bins on the right.
class TfrmLocations : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmLocations(QWidget *owner = nullptr);
    ~TfrmLocations() override;

    TDBGrid *grdLocations() const { return FGrid; }
    TPgQuery *dtLocations() const { return FQuery; }
    TDBGrid *grdChildren() const { return FChildGrid; }
    TPgQuery *dtChildren() const { return FChildren; }
    TDBGrid *grdClientBins() const { return FBinGrid; }
    TPgQuery *dtClientBins() const { return FBins; }
    QLineEdit *edtName1() const { return FName1; }
    QCheckBox *chkOnlyParents() const { return FOnlyParents; }
    TCheckListBox *clbTemplates() const { return FTemplates; }
    QWidget *pnlClientBin() const { return FBinPanel; }
    TJHComboBox *cmbClient() const { return FClient; }
    QLineEdit *edtShipmentBin() const { return FShipmentBin; }
    QLineEdit *edtUnpackBin() const { return FUnpackBin; }
    QMenu *ppLocations() const { return FPopup; }
    const QList<int> &Marked() const { return FMarked; }

    void ShowLocations();
    void LocationChanged();
    void UpdateMenus();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void MarkAsChildrenClick();
    void ClearSelectionClick();
    void SetAsParentClick();
    void RemoveChildClick();
    // Sets (or, with binID 0, clears) the un-pack bin of the grid's selected rows.
    void SetUnpackBin(TDBGrid *grid, TPgQuery *dataSet, int binID);
    void SetUnpackBinClick(TDBGrid *grid, TPgQuery *dataSet);
    void ApplyToAllClick();
    void AddClientBinClick();
    void EditClientBinClick();
    void SaveClientBinClick();
    void CancelClientBinClick();
    void DeleteClientBinClick();
    void CopyClientBinsClick();

protected:
    void FormShow() override;

private:
    QList<int> SelectedIDs(TDBGrid *grid, TPgQuery *dataSet, const char *field) const;
    // The selected locations' versions as the grid shows them.
    QHash<int, QString> SelectedVersions(TDBGrid *grid) const;

    QList<int> FMarked;
    // The marked locations' versions as the grid showed them when they were marked.
    QHash<int, QString> FMarkedVersions;
    bool FAddingBin = false;
    TLoadedRows FBinLoaded; // the client bin the panel edits, as listed
    TPgQuery *FQuery = nullptr;
    TPgQuery *FChildren = nullptr;
    TPgQuery *FBins = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    TDBGrid *FChildGrid = nullptr;
    TDBGrid *FBinGrid = nullptr;
    QLineEdit *FName1 = nullptr;
    QCheckBox *FOnlyParents = nullptr;
    QPushButton *FShow = nullptr;
    QTabWidget *FPages = nullptr;
    TCheckListBox *FTemplates = nullptr;
    QWidget *FBinPanel = nullptr;
    QLabel *FBinPanelTitle = nullptr;
    QPushButton *FBinSave = nullptr;
    TJHComboBox *FClient = nullptr;
    QLineEdit *FShipmentBin = nullptr;
    QLineEdit *FUnpackBin = nullptr;
    QMenu *FPopup = nullptr;
    QMenu *FChildPopup = nullptr;
    QMenu *FBinPopup = nullptr;
};
