#pragma once
#include "core/widgets/ufrmBase.h"

#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class TDBGrid;
class TJHComboBox;
class TMessagePanel;
class TPgQuery;
class TRefreshCountdown;

// "Create Replenishment": once-off replenishment requests of pick-face bins, typed or
// scanned from a kanban card, and the list of those still waiting for the processor.
class TfrmCreateReplenishment : public TfrmBase
{
    Q_OBJECT
public:
    static inline const QString AutoRefreshCaption = QStringLiteral("Auto-refresh every                   seconds");

    explicit TfrmCreateReplenishment(QWidget *owner = nullptr);
    ~TfrmCreateReplenishment() override;

    TJHComboBox *cmbClients() const { return FClients; }
    TJHComboBox *cmbCustomers() const { return FCustomers; }
    QLineEdit *edtKanban() const { return FKanban; }
    QLineEdit *edtBinNo() const { return FBinNo; }
    QLineEdit *edtSKUNo() const { return FSKUNo; }
    QLineEdit *edtDemandQty() const { return FDemandQty; }
    QLineEdit *edtCardCode() const { return FCardCode; }
    QPushButton *btnAdd() const { return FAdd; }
    TMessagePanel *pnlMessage() const { return FMessage; }
    QCheckBox *chkAutoRefresh() const { return FAutoRefresh; }
    QSpinBox *edtRefreshInterval() const { return FInterval; }
    QTimer *tmrRefresh() const { return FTimer; }
    TRefreshCountdown *Countdown() const { return FCountdown; }
    TDBGrid *grdRPL() const { return FGrid; }
    TPgQuery *qryRPL() const { return FList; }
    QMenu *ppRPL() const { return FPopup; }

    // How the supervisor is asked when the limit is reached: the supervisor's id, 0 when
    // refused. Opens the override dialog unless a test sets it.
    std::function<int(QWidget *owner)> OnSupervisorOverride;

    void ShowRPLs();
    void ShowPanelMessage(const QString &text);
    void KanbanChange();
    // Enter in the SKU, quantity, card or code edit: Add, then ready for the next entry.
    void EditEnter();
    void btnAddClick();
    void mnuUpdateQtyClick();
    void mnuDeleteClick();

protected:
    void FormShow() override;

private:
    void UpdatePopup();
    int CurrentRPL() const;

    TJHComboBox *FClients = nullptr, *FCustomers = nullptr;
    QLineEdit *FKanban = nullptr, *FBinNo = nullptr, *FSKUNo = nullptr, *FDemandQty = nullptr, *FCardCode = nullptr;
    QPushButton *FAdd = nullptr, *FShow = nullptr;
    TMessagePanel *FMessage = nullptr;
    QCheckBox *FAutoRefresh = nullptr;
    QSpinBox *FInterval = nullptr;
    QTimer *FTimer = nullptr;
    TRefreshCountdown *FCountdown = nullptr;
    TPgQuery *FList = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QAction *FUpdateQty = nullptr, *FDelete = nullptr;
    bool FRefreshing = false;
};
