#pragma once
#include "core/widgets/ufrmBase.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Bin Maintenance": the bins found by the filter panel, the current bin's properties,
// contents and history on the tabs under the list, bin references and the bin contents
// report. The pick-face tabs assign items to bins and keep their replenishment and
// decanting settings, which the RPL set-up file exports and imports for many bins.
class TfrmBinMaintenance : public TfrmBase
{
    Q_OBJECT
public:
    // The pages of pctrlMain, in their order.
    enum TBinTab { tabProperties, tabAssignItem, tabReplenishment, tabDecanting, tabContents, tabHistory };

    explicit TfrmBinMaintenance(QWidget *owner = nullptr);
    ~TfrmBinMaintenance() override;

    // --- filter panel
    QWidget *Panel1() const { return FPanel; }
    TJHComboBox *cmbBuildings() const { return FBuildings; }
    TJHComboBox *cmbAreas() const { return FAreas; }
    TJHComboBox *cmbClients() const { return FClients; }
    TJHComboBox *cmbCustomers() const { return FCustomers; }
    // edtPUBinNo, edtItemAtt1, edtItemAtt2, edtStyleNo, edtColourDesc, edtSizeDesc, edtSKUNo.
    QLineEdit *Filter(const QString &name) const { return FEdits.value(name); }
    QCheckBox *chkShowUnassignedBinsOnly() const { return FUnassignedOnly; }
    QCheckBox *chkShowEmptyBinsOnly() const { return FEmptyOnly; }
    QPushButton *btnShow() const { return FShow; }

    // --- the list
    TPgQuery *dtBins() const { return FBins; }
    TDBGrid *grdBins() const { return FBinsGrid; }
    QMenu *ppBins() const { return FPopup; }
    // miUnassignBin, miUnassignAllBins, ExportRPLSetup, mnuImportRPLSetup,
    // miPrintBinContents, miEditReference or miRemoveReference.
    QAction *PopupItem(const QString &name) const;

    // --- the tabs
    QTabWidget *pctrlMain() const { return FTabs; }
    QWidget *Page(TBinTab tab) const;
    QLineEdit *edtBinDescription() const { return FDescription; }
    TJHComboBox *cmbBinDimensions() const { return FDimensions; }
    QPushButton *btnUpdate() const { return FUpdate; }
    TPgQuery *dtBinContents() const { return FContents; }
    TDBGrid *grdBinContents() const { return FContentsGrid; }
    TPgQuery *dtHistory() const { return FHistory; }
    TDBGrid *grdHistory() const { return FHistoryGrid; }
    // The screen's writing query.
    TPgQuery *qry1() const { return FWrite; }

    // --- "Assign item"
    QWidget *Panel2() const { return FPanel2; }
    TJHComboBox *cmbSearchClients() const { return FSearchClients; }
    TJHComboBox *cmbSearchCustomers() const { return FSearchCustomers; }
    TJHComboBox *cmbDepartments() const { return FDepartments; }
    // edtSearchItemAtt1, edtSearchItemAtt2, edtSearchStyleNo, edtSearchSizeDesc,
    // edtSearchColourDesc, edtSearchSKUNo.
    QLineEdit *SearchEdit(const QString &name) const { return FSearchEdits.value(name); }
    QCheckBox *chkDisplayAssignedBin() const { return FDisplayAssignedBin; }
    QPushButton *btnSearch() const { return FSearch; }
    QPushButton *btnAssign() const { return FAssign; }
    QPushButton *btnAutoAssign() const { return FAutoAssign; }
    TPgQuery *dtAssign() const { return FAssignList; }
    TDBGrid *grdAssign() const { return FAssignGrid; }
    QMenu *ppAssign() const { return FAssignPopup; }
    // miAssignToSelectedBin or miAutoAssignSelection.
    QAction *AssignPopupItem(const QString &name) const;

    // --- "Replenishment settings"
    QCheckBox *chkRPLEnabled() const { return FRPLEnabled; }
    QSpinBox *edtRPLMaxQty() const { return FRPLMaxQty; }
    QSpinBox *edtRPLROQty() const { return FRPLROQty; }
    QLineEdit *edtRPLSourceAreas() const { return FRPLSourceAreas; }
    QPushButton *btnSelectLocations() const { return FSelectLocations; }
    QCheckBox *chkRPLItemDim() const { return FRPLItemDimOn; }
    TJHComboBox *cmbRPLItemDim() const { return FRPLItemDim; }
    QCheckBox *chkRPLItemQty() const { return FRPLItemQtyOn; }
    QSpinBox *edtRPLItemQty() const { return FRPLItemQty; }
    QCheckBox *chkIgnoreOnceOffRPLQty() const { return FIgnoreOnceOff; }
    QPushButton *btnUpdateRPLSettings() const { return FUpdateRPL; }

    // --- "Decanting settings"
    QCheckBox *chkDecantEnabled() const { return FDecantEnabled; }
    QSpinBox *edtDecantBuffer() const { return FDecantBuffer; }
    QPushButton *btnUpdateDecantingSettings() const { return FUpdateDecanting; }

    // Asks for the RPL set-up file to write (save) or read; empty when cancelled. The
    // file dialogs unless replaced.
    using TRPLFileChooser = std::function<QString(bool save)>;
    void SetRPLFileChooser(TRPLFileChooser chooser) { FChooseFile = std::move(chooser); }

    bool HasRows() const;
    // The current bin's id; 0 without rows.
    int CurrentBinID() const;
    // The ids of the bins selected in the grid, in the order selected.
    QList<int> SelectedBinIDs() const;

    // "Show": asks first when the search looks long.
    void ShowBinsClick();
    // The search itself, keeping the current bin; every change of bins ends with it.
    void ShowBins();
    // Loads the current bin into the active tab.
    void ShowBinDetail();
    void LoadBinHistory();

    void UpdatePropertiesClick();
    void EditReferenceClick();
    void RemoveReferenceClick();
    void PrintBinContentsClick();
    void ppBinsPopup();

    void SearchClick();
    void AssignClick();
    void AutoAssignClick();
    void ppAssignPopup();
    void UnassignBinClick();
    void UnassignAllBinsClick();
    void UpdateRPLSettingsClick();
    void UpdateDecantingSettingsClick();
    // "...": the area picker over the source areas.
    void SelectLocationsClick();
    // The current bin's item's dimension ratios into the source-dimension combo.
    void RPLItemDimDropDown();
    void ExportRPLSetupClick();
    void ImportRPLSetupClick();
    // The two file commands once the file is known.
    void ExportRPLSetup(const QString &fileName);
    void ImportRPLSetup(const QString &fileName);

protected:
    void FormShow() override;

private:
    void BuildFilterPanel();
    void BuildTabs();
    void BuildPopup();
    void BuildAssignPage();
    void BuildReplenishmentPage();
    void BuildDecantingPage();
    void AddPickFacePopupItems();
    void LoadRPLSettings();
    void LoadDecantSettings();
    void RPLSettingsChanged();
    void DecantSettingsChanged();
    void DecantEnabledToggled(bool checked);
    bool AssignHasRows() const;
    void LoadProperties();
    void ClearDetail();
    void PropertiesChanged();
    // Sets the selected bins' reference (null clears it) with the grid held still.
    void ApplyReference(const QVariant &reference);

    QWidget *FPanel = nullptr;
    TJHComboBox *FBuildings = nullptr;
    TJHComboBox *FAreas = nullptr;
    TJHComboBox *FClients = nullptr;
    TJHComboBox *FCustomers = nullptr;
    QMap<QString, QLineEdit *> FEdits;
    QCheckBox *FUnassignedOnly = nullptr;
    QCheckBox *FEmptyOnly = nullptr;
    QPushButton *FShow = nullptr;

    TPgQuery *FBins = nullptr;
    TDataSource *FBinsSource = nullptr;
    TDBGrid *FBinsGrid = nullptr;
    QMenu *FPopup = nullptr;

    QTabWidget *FTabs = nullptr;
    QList<QWidget *> FPages;
    QLineEdit *FDescription = nullptr;
    TJHComboBox *FDimensions = nullptr;
    QPushButton *FUpdate = nullptr;
    TPgQuery *FContents = nullptr;
    TDBGrid *FContentsGrid = nullptr;
    TPgQuery *FHistory = nullptr;
    TDBGrid *FHistoryGrid = nullptr;

    TPgQuery *FRead = nullptr;
    TPgQuery *FWrite = nullptr;
    bool FLoadingProperties = false;

    QWidget *FPanel2 = nullptr;
    TJHComboBox *FSearchClients = nullptr;
    TJHComboBox *FSearchCustomers = nullptr;
    TJHComboBox *FDepartments = nullptr;
    QMap<QString, QLineEdit *> FSearchEdits;
    QCheckBox *FDisplayAssignedBin = nullptr;
    QPushButton *FSearch = nullptr;
    QPushButton *FAssign = nullptr;
    QPushButton *FAutoAssign = nullptr;
    TPgQuery *FAssignList = nullptr;
    TDBGrid *FAssignGrid = nullptr;
    QMenu *FAssignPopup = nullptr;

    QCheckBox *FRPLEnabled = nullptr;
    QSpinBox *FRPLMaxQty = nullptr;
    QSpinBox *FRPLROQty = nullptr;
    QLineEdit *FRPLSourceAreas = nullptr;
    QPushButton *FSelectLocations = nullptr;
    QCheckBox *FRPLItemDimOn = nullptr;
    TJHComboBox *FRPLItemDim = nullptr;
    QCheckBox *FRPLItemQtyOn = nullptr;
    QSpinBox *FRPLItemQty = nullptr;
    QCheckBox *FIgnoreOnceOff = nullptr;
    QPushButton *FUpdateRPL = nullptr;
    QCheckBox *FDecantEnabled = nullptr;
    QSpinBox *FDecantBuffer = nullptr;
    QPushButton *FUpdateDecanting = nullptr;
    bool FLoadingPickFace = false;
    TRPLFileChooser FChooseFile;
};
