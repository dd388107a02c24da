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
class TfrmBinPickFaces;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Bin Maintenance": the bins found by the filter panel, the current bin's properties,
// contents and history on the tabs under the list, bin references and the bin contents
// report. The pick-face tabs (their own part) assign items to bins and keep their
// replenishment and decanting settings, which the RPL set-up file exports and imports for
// many bins.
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
    TPgQuery *WriteQuery() const { return FWrite; }

    // The "Assign item", "Replenishment settings" and "Decanting settings" tabs.
    TfrmBinPickFaces *PickFaces() const { return FPickFaces; }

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

protected:
    void FormShow() override;

private:
    void BuildFilterPanel();
    void BuildTabs();
    void BuildPropertiesPage();
    void BuildContentsPage();
    void BuildHistoryPage();
    void BuildPopup();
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

    TPgQuery *FWrite = nullptr;
    bool FLoadingProperties = false;
    TfrmBinPickFaces *FPickFaces = nullptr;
};
