#pragma once
#include "core/widgets/ufrmBase.h"
#include "inventory/uProcessMovementsView.h"

#include <array>

class QCheckBox;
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
    TPgQuery *dtStock() const { return FQuery; }
    QPushButton *btnShow() const { return FShow; }
    QPushButton *btnPalletMove() const { return FPalletMove; }
    QPushButton *btnHUMove() const { return FHUMove; }
    QCheckBox *GroupBox(TMovementGroup group) const { return FGroupBoxes[size_t(group)]; }

    // Builds and runs the view; raises the two numeric refusals before any query runs.
    void ShowStock();
    TMovementViewFilter Filter() const;
    TMovementGroups Groups() const;
    // The boxes and tables of the last view that ran, for the actions on its rows.
    const TMovementView &LastView() const { return FLastView; }
    bool HasView() const { return FHasView; }

protected:
    void FormShow() override;

private:
    void StatusSubGroupChange();
    void ShowColumns(const TMovementGroups &groups);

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
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    TMovementView FLastView;
    bool FHasView = false;
};
