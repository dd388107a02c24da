/*
 * Declares a form that shows kit orders and their components in two grids and closes orders in one
 * of two modes, single or multi, with an input panel for each. The mode flag, the IDs of the
 * current kit, the countdown and the clock are plain members shared by the handlers, so a change
 * to one handler has to be checked against the others. The inline accessors hand out the live
 * widgets, queries and timers.
 */
#pragma once
#include "core/widgets/ufrmBase.h"

// Forward declarations are enough for the pointers below; code that calls into a returned widget
// or query must include its header itself.
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QWidget;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Process Kit Orders": the kit orders of an area and the completion of assembled kits.
class TfrmProcessKitOrders : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmProcessKitOrders(QWidget *owner = nullptr);
    ~TfrmProcessKitOrders() override;

    TJHComboBox *cmbAreas() const { return FAreas; }
    TDBGrid *grdKitOrders() const { return FKitGrid; }
    // This is the form's own query and not a copy: a caller that moves its cursor or closes it
    // does so for the form too.
    TPgQuery *KitOrders() const { return FKitOrders; }
    TPgQuery *KitComponents() const { return FComponents; }
    QCheckBox *chkAutoRefresh() const { return FAutoRefresh; }
    QSpinBox *edtRefreshInterval() const { return FInterval; }
    QLabel *lblRemaining() const { return FRemaining; }
    QLabel *lblOrderNo() const { return FOrderNo; }
    QLineEdit *edtBin() const { return FBin; }
    QLineEdit *edtDUNo() const { return FDUNo; }
    QLineEdit *edtPalletMulti() const { return FPalletMulti; }
    QLineEdit *edtQtyMulti() const { return FQtyMulti; }
    QLineEdit *edtBinMulti() const { return FBinMulti; }
    QLineEdit *edtDUMulti() const { return FDUMulti; }
    QLineEdit *edtSKUMulti() const { return FSKUMulti; }
    QTimer *tmrAssembly() const { return FAssemblyTimer; }
    // The accessor says kit orders and the member says refresh, but it is one timer; the assembly
    // timer is a separate object.
    QTimer *tmrKitOrders() const { return FRefreshTimer; }
    bool MultiClose() const { return FMultiClose; }
    // Shows the panel of the mode (read from KITTING_CLOSE_MULTI_ORDERS on create).
    void SetMultiClose(bool multi);

    void ShowKitOrders();
    void chkAutoRefreshClick();
    void tmrKitOrdersTimer();
    void tmrAssemblyTimer();
    void grdKitOrdersDblClick();
    void CloseSingleKitOrder();
    void CloseMultiKitOrder();

private:
    void ResetKit();
    void StartClock(int seconds);

    // The single-order mode holds until SetMultiClose or the setting chooses the other.
    bool FMultiClose = false;
    bool FRefreshing = false;
    int FCountdown = 0;
    int FClock = 0;
    bool FOverdue = false;
    int FKitOrderID = 0, FPromoOrderLineID = 0;
    // The pointers start as null, so an accessor returns null until its member has been assigned.
    TJHComboBox *FBuildings = nullptr, *FAreas = nullptr;
    QPushButton *FRefresh = nullptr;
    QCheckBox *FAutoRefresh = nullptr;
    QSpinBox *FInterval = nullptr;
    QLabel *FSecs = nullptr;
    TPgQuery *FKitOrders = nullptr, *FComponents = nullptr;
    TDBGrid *FKitGrid = nullptr, *FComponentsGrid = nullptr;
    QLabel *FOrderNo = nullptr, *FSeqNo = nullptr, *FStyleNo = nullptr, *FStyleDesc = nullptr, *FTime = nullptr,
           *FRemaining = nullptr;
    QWidget *FSinglePanel = nullptr, *FMultiPanel = nullptr;
    QLineEdit *FBin = nullptr, *FDUNo = nullptr;
    QLineEdit *FPalletMulti = nullptr, *FQtyMulti = nullptr, *FBinMulti = nullptr, *FDUMulti = nullptr,
              *FSKUMulti = nullptr;
    QTimer *FRefreshTimer = nullptr, *FAssemblyTimer = nullptr;
};
