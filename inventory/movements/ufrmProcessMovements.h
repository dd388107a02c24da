#pragma once
#include "core/widgets/ufrmBase.h"
#include "inventory/movements/uMovementActions.h"
#include "inventory/movements/ufrmProcessMovementsActions.h"
#include "inventory/movements/uProcessMovementsView.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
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
    TPgQuery *dtStock() const { return FStock; }
    QPushButton *btnShow() const { return FShow; }
    QPushButton *btnPalletMove() const { return FPalletMove; }
    QPushButton *btnHUMove() const { return FHUMove; }
    QCheckBox *GroupBox(TMovementGroup group) const { return FGroupBoxes[size_t(group)]; }
    // The action buttons and the grid's pop-up.
    TfrmProcessMovementsActions *Actions() const { return FActions; }

    // Builds and runs the view; raises the two numeric refusals before any query runs.
    void ShowStock();
    TMovementViewFilter Filter() const;
    TMovementGroups Groups() const;
    // The boxes and tables of the last view that ran, for the actions on its rows.
    const TMovementView &LastView() const { return FLastScope.View; }
    bool HasView() const { return FHasView; }
    // The last view with the clients it was bounded by.
    const TMovementScope &LastScope() const { return FLastScope; }

protected:
    void FormShow() override;

private:
    void StatusSubGroupChange();
    void ShowColumns(const TMovementGroups &groups);
    QGroupBox *BuildFilterPanel();
    QHBoxLayout *BuildGroupBoxes();
    QHBoxLayout *BuildButtons();
    void BuildGrid();
    void Wire(QGroupBox *filters);
    void FillLists();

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
    TfrmProcessMovementsActions *FActions = nullptr;
    TPgQuery *FStock = nullptr;
    TPgQuery *FWork = nullptr; // qry1: the transaction of every writing action
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    TMovementScope FLastScope;
    bool FHasView = false;
};
