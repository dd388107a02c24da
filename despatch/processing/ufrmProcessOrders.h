#pragma once
#include "core/widgets/ufrmBase.h"

class QString;
class QTabWidget;
class TfrmDUConfirmTab;
class TfrmDUDespatchTab;
class TfrmOrdersTab;
class TfrmPalletDespatchTab;
class TfrmShipmentTab;

// The despatch office's working screen for orders not yet closed: five tabs, each a
// widget of its own; the screen assembles them.
class TfrmProcessOrders : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmProcessOrders(QWidget *owner = nullptr);
    ~TfrmProcessOrders() override;

    QTabWidget *pctrlMain() const { return FPages; }
    // The page of a tab by its object name (tsOrders ... tsShipment).
    QWidget *Tab(const QString &name) const;
    TfrmOrdersTab *OrdersTab() const { return FOrders; }
    TfrmDUDespatchTab *DUDespatchTab() const { return FDUDespatch; }
    TfrmPalletDespatchTab *PalletDespatchTab() const { return FPalletDespatch; }
    TfrmDUConfirmTab *DUConfirmTab() const { return FDUConfirm; }
    TfrmShipmentTab *ShipmentTab() const { return FShipment; }
    // A tab was brought to the front: the "DU Confirm" tab's target bins are read again.
    void pctrlMainChange();

protected:
    void FormShow() override;

private:
    QTabWidget *FPages = nullptr;
    TfrmOrdersTab *FOrders = nullptr;
    TfrmDUDespatchTab *FDUDespatch = nullptr;
    TfrmPalletDespatchTab *FPalletDespatch = nullptr;
    TfrmDUConfirmTab *FDUConfirm = nullptr;
    TfrmShipmentTab *FShipment = nullptr;
};
