#pragma once
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/ufrmBase.h"

#include <QMap>

#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QTabWidget;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;
class TfrmIntakeProductMeasureBase;

// The actions of the delivery list whose screens live elsewhere (receiving by pallet
// and by item, auto-receive, acceptance, edit, offloads, invoice, correction,
// rejection). Each is filled by the unit that brings its screen; until then its menu
// item stays disabled. A hook gives true when the list should reload.
struct TDeliveryActionContext
{
    QWidget *Owner = nullptr;
    int DeliveryID = 0;
    int POID = 0;
    QString PONo;
    int StatusID = 0;
    int HUID = 0;          // stock actions: the stock row's unit and item
    int ItemID = 0;
    int ASNHUID = 0;       // the summary row's announced unit
    QString HUNo, StyleNo, SKUNo;
};
using TDeliveryActionHook = std::function<bool(const TDeliveryActionContext &)>;
QMap<QString, TDeliveryActionHook> &DeliveryActionHooks();

// "Deliveries": the receiving office's workbench.
class TfrmDeliveries : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmDeliveries(QWidget *owner = nullptr);
    ~TfrmDeliveries() override;

    // Shows the weights or cubes dialog modally; tests put their own.
    std::function<TModalResult(TfrmIntakeProductMeasureBase &dialog)> OnShowMeasures;

    void btnShowClick();
    void ShowDeliveries();
    void ShowSummary();
    void ShowDetails();
    // The enabling and ticks of both pop-up menus for the current rows.
    void UpdateMenus();

    void StartDeliveryClick();
    void OnlineReceivingClick();
    void HoldForQCClick();
    void CancelDeliveryClick();
    void PrintPalletLabelClick();
    void PrintPalletHULabelsClick();
    // Runs the hook of one of the other actions.
    void RunHook(const QString &name, bool stockRow);

    TPgQuery *qryDeliveries() const { return FDeliveries; }
    TPgQuery *qrySummary() const { return FSummary; }
    TPgQuery *qryTransactions() const { return FTransactions; }
    TPgQuery *qryStock() const { return FStock; }
    TDBGrid *grdDeliveries() const { return FDeliveriesGrid; }
    TDBGrid *grdSummary() const { return FSummaryGrid; }
    QMenu *ppDeliveries() const { return FPopup; }
    QMenu *ppStock() const { return FStockPopup; }
    QAction *MenuItem(const char *name) const;

protected:
    void FormShow() override;

private:
    bool HasDelivery() const;
    int CurrentInt(const char *field) const;
    TDeliveryActionContext Context(bool stockRow) const;
    bool CheckMeasures(bool weights, int deliveryID);
    template <class Work> void Write(Work &&work);
    void PrintPalletLabels(bool units);

    QWidget *FFilters = nullptr;
    TJHComboBox *FStatus = nullptr;
    TJHComboBox *FCreated = nullptr;
    TJHComboBox *FAccept = nullptr;
    QLineEdit *FDeliveryID = nullptr;
    QLineEdit *FPONo = nullptr;
    QLineEdit *FASNNo = nullptr;
    QLineEdit *FRef1 = nullptr;
    QLineEdit *FRef2 = nullptr;
    QLineEdit *FBinNo = nullptr;
    QCheckBox *FByProduct = nullptr;
    QCheckBox *FByASNHU = nullptr;
    QTabWidget *FPages = nullptr;

    TPgQuery *FDeliveries = nullptr;
    TPgQuery *FSummary = nullptr;
    TPgQuery *FTransactions = nullptr;
    TPgQuery *FStock = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FDeliveriesGrid = nullptr;
    TDBGrid *FSummaryGrid = nullptr;
    TDBGrid *FTransactionsGrid = nullptr;
    TDBGrid *FStockGrid = nullptr;
    QMenu *FPopup = nullptr;
    QMenu *FStockPopup = nullptr;
    bool FLoading = false;
};
