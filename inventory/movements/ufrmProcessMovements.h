#pragma once
#include "core/widgets/ufrmBase.h"
#include "inventory/movements/uMovementActions.h"
#include "inventory/movements/uProcessMovementsView.h"

#include <array>
#include <functional>
#include <optional>

class QAction;
class QDialog;
class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// The live HU stock grouped at the level the user ticks, the starting point of the
// movement actions. The view only reads.
class TfrmProcessMovements : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmProcessMovements(QWidget *owner = nullptr);
    ~TfrmProcessMovements() override;

    TDBGrid *grdStock() const { return FGrid; }
    TPgQuery *dtStock() const { return FQuery; }
    QPushButton *btnShow() const { return FShow; }
    QPushButton *btnPalletMove() const { return FPalletMove; }
    QPushButton *btnHUMove() const { return FHUMove; }
    QCheckBox *GroupBox(TMovementGroup group) const { return FGroupBoxes[size_t(group)]; }
    QPushButton *btnReleaseStock() const { return FReleaseStock; }
    QPushButton *btnRemoveDecantingTask() const { return FRemoveDecanting; }
    QPushButton *btnRemoveRoute() const { return FRemoveRoute; }
    QPushButton *btnPOTransfer() const { return FPOTransfer; }
    QPushButton *btnRejectStock() const { return FRejectStock; }
    QPushButton *btnPutdownHUs() const { return FPutdownHUs; }
    QMenu *ppActions() const { return FActions; }
    // The pop-up item of that name.
    QAction *MenuItem(const QString &name) const;

    // Builds and runs the view; raises the two numeric refusals before any query runs.
    void ShowStock();
    TMovementViewFilter Filter() const;
    TMovementGroups Groups() const;
    // The boxes and tables of the last view that ran, for the actions on its rows.
    const TMovementView &LastView() const { return FLastScope.View; }
    bool HasView() const { return FHasView; }
    // The last view with the clients it was bounded by.
    const TMovementScope &LastScope() const { return FLastScope; }

    // The actions on the selected rows.
    void btnPalletMoveClick();
    void btnHUMoveClick();
    void btnRemoveRouteClick();
    void btnReleaseStockClick();
    void btnRemoveDecantingTaskClick();
    void btnPOTransferClick();
    void btnRejectStockClick();
    void btnPutdownHUsClick();
    void mnuAssignToUserClick();
    void mnuAssignToPriorityClick();
    void mnuRemoveUserClick();
    void mnuRemovePriorityClick();
    void mnuAssignRouteToUserClick();
    void mnuAssignRouteToPriorityClick();
    void mnuRemoveRouteUserClick();
    void mnuRemoveRoutePriorityClick();
    void mnuPrintBinContentsClick();
    void mnuPrintPalletLabelsClick();
    // The release button follows the selection on each click in a cell.
    void GridCellClick();

protected:
    void FormShow() override;

private:
    void StatusSubGroupChange();
    void ShowColumns(const TMovementGroups &groups);
    void BuildActions(QHBoxLayout *buttons);
    void EnableByRights();
    bool HasField(const char *field) const;
    // Each selected row in turn, the current record put back afterwards.
    void ForEachSelected(const std::function<void()> &visit);
    QList<int> SelectedHUIDs();
    // The pallets of the selection; false when a blank one stopped it.
    bool CollectPallets(QStringList &pallets);
    bool CheckAssignableStatus();
    // The common frame: one transaction on qry1, committed, then the view again.
    void WriteAndShow(const std::function<void(TCMovementActions &)> &work);
    // The pallets of a selection for the two pallet actions; false when none are to act on.
    bool SelectedPallets(QStringList &pallets, const QString &noSelection);
    // The user picked or the priority typed; nullopt on Cancel.
    std::optional<int> AskJobValue(TJobColumn column, bool route);
    // Assigns (asking the value) or clears a work column of every selected row's lines.
    void SetSelectedLines(TJobColumn column, bool assign);
    // The same for the routes of the selected units.
    void SetSelectedRoutes(TJobColumn column, bool assign);
    void OpenAndShow(QDialog &dialog);

    TJHComboBox *FBuildings = nullptr, *FAreas = nullptr, *FHUStatus = nullptr, *FRouteTypes = nullptr,
                *FDepartments = nullptr, *FCustomers = nullptr, *FClients = nullptr, *FStatusSubGroup = nullptr,
                *FStatus = nullptr;
    TJHComboBox *FRouting = nullptr;
    QLineEdit *FBinNo = nullptr, *FPalletNo = nullptr, *FHUNo = nullptr, *FDeliveryID = nullptr, *FRouteNo = nullptr,
              *FTypeNo = nullptr, *FStyleNo = nullptr, *FColourDesc = nullptr, *FSizeDesc = nullptr, *FSKUNo = nullptr,
              *FItemAtt1 = nullptr, *FItemAtt2 = nullptr, *FPONo = nullptr, *FOrderNo = nullptr;
    std::array<QLineEdit *, 3> FItemAttValue{};
    std::array<QCheckBox *, mgCount> FGroupBoxes{};
    QPushButton *FShow = nullptr, *FPalletMove = nullptr, *FHUMove = nullptr;
    QPushButton *FReleaseStock = nullptr, *FRemoveDecanting = nullptr, *FRemoveRoute = nullptr,
                *FPOTransfer = nullptr, *FRejectStock = nullptr, *FPutdownHUs = nullptr;
    QMenu *FActions = nullptr;
    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr; // qry1: the transaction of every writing action
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    TMovementScope FLastScope;
    bool FHasView = false;
};
