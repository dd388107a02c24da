#pragma once
#include "core/widgets/uScreenParts.h"
#include "core/widgets/ufrmBase.h"
#include "inventory/pickunits/uPickUnits.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class TJHComboBox;
class TPgQuery;

// "Pick Unit Maintenance": lists pick units with their stock and fill, assigns items to
// them one by one or over a search result, clears and deletes them, creates them
// through the two pick-unit dialogs, exchanges them and their quantities with CSV files
// and hands the selected ones to the replenishment fill.
class TfrmPUMaintenance : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmPUMaintenance(QWidget *owner = nullptr);
    ~TfrmPUMaintenance() override;

    TDBGrid *grdPickUnits() const { return FList.Grid; }
    TDBGrid *grdAssign() const { return FItems.Grid; }
    TDBGrid *grdPUDetail() const { return FContents.Grid; }
    TPgQuery *PickUnits() const { return FList.Query; }
    TPgQuery *Items() const { return FItems.Query; }
    TPgQuery *Contents() const { return FContents.Query; }
    QTabWidget *pcDetail() const { return FTabs; }
    QAction *PopupItem(const QString &name) const;

    void FormShow() override;
    TPickUnitFilter Filter();
    TPUItemSearch Search();
    void btnShowClick();
    void btnSearchClick();
    // Enables the items of both pop-up menus by their rules.
    void UpdatePopupItems();
    void ShowContents();

    void miNewPickUnitClick();
    void miEditPickUnitClick();
    void miDeletePickUnitClick();
    void miUnassignClick();
    void miUnassignAllClick();
    void miNewSequenceClick();
    void miAssignClick();
    void miAutoAssignClick();
    void btnRPLFillClick();
    // The HUIDs of the selected rows of the pick-unit grid, in grid order.
    QList<int> SelectedHUIDs();

    // The file commands without their file dialogs.
    void ExportPickUnits(const QString &fileName);
    void ImportPickUnits(const QString &fileName);
    void ExportQuantities(const QString &fileName);
    void ImportQuantities(const QString &fileName);

private:
    // Where "RPL Fill" hands over the selected pick units.
    void OpenRPLFill(const QList<int> &huIDs);
    bool ListHasRows() const;
    bool ItemsHaveRows() const;
    QStringList ListLines(QString (*line)(const TPgQuery &), const QString &header);
    QString AskSaveFile(const QString &proposed);
    QString AskOpenFile(const QString &proposed);

    TJHComboBox *FBuildings = nullptr, *FAreas = nullptr, *FClients = nullptr, *FCustomers = nullptr;
    QLineEdit *FBin = nullptr, *FPU = nullptr, *FStyle = nullptr, *FColour = nullptr, *FSize = nullptr,
              *FSKU = nullptr, *FItemAtt1 = nullptr, *FItemAtt2 = nullptr;
    QComboBox *FSortOrder = nullptr;
    QCheckBox *FUnassignedOnly = nullptr, *FEmptyOnly = nullptr;
    QPushButton *FShow = nullptr, *FRPLFill = nullptr;

    QGroupBox *FSearchPanel = nullptr;
    TJHComboBox *FSearchClients = nullptr, *FSearchCustomers = nullptr;
    QLineEdit *FSearchStyle = nullptr, *FSearchSKU = nullptr, *FSearchColour = nullptr, *FSearchSize = nullptr,
              *FSearchItemAtt1 = nullptr, *FSearchItemAtt2 = nullptr;
    QCheckBox *FDisplayAssigned = nullptr;
    QPushButton *FSearch = nullptr;

    TDataGrid FList, FItems, FContents;
    TPgQuery *FWork = nullptr;
    QTabWidget *FTabs = nullptr;
    QMenu *FPopup = nullptr, *FAssignPopup = nullptr;
};
