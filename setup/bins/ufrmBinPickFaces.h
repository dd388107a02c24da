#pragma once
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QWidget;
class TDBGrid;
class TfrmBase;
class TJHComboBox;
class TPgQuery;

// What the pick-face part takes from the bin maintenance screen.
struct TBinPickFaceContext {
    // The screen: the owner of the dialogs and menus the part opens.
    TfrmBase *Screen = nullptr;
    // The screen's bin list and its grid; the settings shown are the current bin's.
    TPgQuery *Bins = nullptr;
    TDBGrid *BinsGrid = nullptr;
    // The screen's writing query ("qry1").
    TPgQuery *Write = nullptr;
    // The bin search again, keeping the current bin; every change of bins ends with it.
    std::function<void()> ShowBins;
    // Sets the bin list pop-up's items for the current bin.
    std::function<void()> UpdateBinsPopup;
};

// The pick-face part of the bin maintenance screen: the "Assign item", "Replenishment
// settings" and "Decanting settings" tabs, unassigning bins and the RPL set-up file.
class TfrmBinPickFaces : public QObject
{
    Q_OBJECT
public:
    // Builds into the three pages the screen gives.
    TfrmBinPickFaces(TBinPickFaceContext context, QWidget *assignPage, QWidget *replenishmentPage,
                     QWidget *decantingPage);

    // The unassign and RPL set-up file items of the bin list's pop-up.
    void AddBinsPopupItems(QMenu *popup);
    // Fills the search lists when the screen shows.
    void Fill();
    void LoadRPLSettings();
    void LoadDecantSettings();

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

private:
    bool HasRows() const;
    int CurrentBinID() const;
    void BuildAssignPage(QWidget *page);
    void BuildSearchPanel(QWidget *page);
    void BuildAssignList(QWidget *page);
    void BuildAssignPopup();
    void WireAssignPage();
    void BuildReplenishmentPage(QWidget *page);
    void LayOutReplenishmentPage(QWidget *page);
    void WireReplenishmentPage();
    void BuildDecantingPage(QWidget *page);
    void RPLSettingsChanged();
    void DecantSettingsChanged();
    void DecantEnabledToggled(bool checked);
    bool AssignHasRows() const;

    TBinPickFaceContext FContext;
    // Reads the item's dimension ratios beside the writing query.
    TPgQuery *FRead = nullptr;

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
