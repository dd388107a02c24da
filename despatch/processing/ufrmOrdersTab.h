#pragma once
#include "core/dialogs/uMessageDlg.h"
#include "despatch/despatching/uOrders.h"
#include "despatch/processing/uOpenOrders.h"
#include "despatch/processing/uReserveOrders.h"
#include "despatch/uTabParts.h"

#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QDateEdit;
class QDialog;
class QLineEdit;
class QPushButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TModalForm;
class TPgQuery;
struct TGridDrawCell;

// The "Orders" tab of the order-processing screen: the open-order list with its filters
// and drill-down, and what is done to the selected orders (picking, allocation, the
// order actions, despatch).
class TfrmOrdersTab : public QWidget
{
    Q_OBJECT
public:
    TfrmOrdersTab(const TProcessOrdersContext &context, QWidget *parent);
    ~TfrmOrdersTab() override;

    // When the screen shows: the filter lists and the date preset.
    void FormShow();
    TOpenOrderFilter Filter() const;
    TOrderDrills Drills() const;
    QCheckBox *DrillBox(TOrderDrill drill) const { return FDrillBoxes[size_t(drill)]; }
    // The header total of the "New" column after the last run.
    qint64 AllNew() const { return FAllNew; }
    TPgQuery *dtAllocate() const { return FAllocate; }
    TDBGrid *grdAllocate() const { return FGrid; }

    // Rebuilds and runs the open-order list.
    void ShowNewOrders();
    // A preset of cmbDateFilter by index; the date pickers follow.
    void ApplyDatePreset();
    // A date picker changed by hand: the preset no longer applies.
    void SetCustomDate();
    void cmbOrderPrioritiesDropDown();
    // "Create picking" / "Create packing": the selected orders with pick-ready quantity
    // go to the create-picking dialog; the list is shown again after it.
    void CreatePacking(bool packing);
    // Shows the create-picking dialog for the orders (modal; tests put their own here).
    static std::function<void(QWidget *owner, const QList<int> &orderIDs, const QString &mode)> ShowCreatePicking;
    // Builds the list's statement (tests put one here that the database refuses).
    static std::function<TOpenOrderStatement(const TOpenOrderFilter &, const TOrderDrills &, const QString &)>
        BuildStatement;
    // "Allocate": checks the selection, asks for the allocation type, reserves the lines,
    // writes the task row and opens the allocation; the list is shown again after it.
    void AllocateSelectedOrders();
    // Reserves the free lines of the selected rows under a new task and commits: the
    // task id, or -1 when it failed (rolled back, the message shown).
    int ReserveOrderLines();
    void btnCreateWaveOrderClick();
    void mnuManualAllocateClick();
    // The selected rows as reservations, in selection order.
    QList<TReserveRow> SelectedReserveRows() const;
    // The allocation dialogs (modal; tests put their own here): the type choice (true
    // for OK), the allocation run of a task, the manual allocation of one order.
    static std::function<bool(QWidget *owner)> SelectAllocateType;
    static std::function<void(QWidget *owner, int taskID)> RunAllocation;
    static std::function<void(QWidget *owner, const QString &orderNo)> OpenManualAllocation;
    // Enables the orders pop-up's items for the current row.
    void UpdateAllocatePopup();
    // Closes one order through the despatch service in a transaction of its own, answering
    // a security override or the multi-area question with a new attempt. False with an
    // empty resultText: the user declined.
    bool CloseOrderInteractive(int orderID, QString &resultText, TCloseOrderOptions options);
    // "Despatch order" / "Despatch Part" on the current order row.
    void DespatchOrderClick(bool part);
    // The security override (true when granted; tests put their own here).
    static std::function<bool(QWidget *owner, const QString &caption, const QString &message)> AskSecurityOverride;
    // The order actions of the list's pop-up and buttons.
    void btnRollbackOrderClick();
    void btnReleaseOrderClick();
    void mnuEditVASClick();
    void mnuPrintVASClick();
    void mnuActivateSubPackClick();
    void mnuVolumeConsolidationClick();
    void mnuSetSequenceNoClick();
    void mnuViewSequenceNumbersClick();
    void UpdateOrderActions();
    // The order dialogs (modal; tests put their own here): the sequence number to set
    // (false for Cancel), the forms of the orders subsystem, the sequence lookup.
    static std::function<bool(QWidget *owner, int &sequenceNo)> AskSequenceNo;
    static std::function<TModalResult(TModalForm &form)> ShowOrderForm;
    static std::function<TModalResult(QWidget *owner, QDialog &dialog)> ShowOrderDialog;

private:
    void BuildTab();
    void ApplyRights();
    void DrawAllocateCell(TPgQuery &dataSet, TGridDrawCell &cell);
    void ShowDrillColumns(const TOrderDrills &drills);
    void BuildAllocatePopup();
    void BuildOrderActions();

    TProcessOrdersContext FContext;
    // The settings and the despatch service's reads; the reservations, the allocation
    // task and the close's transaction; the order actions' and the close's writes.
    TPgQuery *FLookups = nullptr, *FReserve = nullptr, *FWrites = nullptr;
    TPgQuery *FAllocate = nullptr;
    TDataSource *FAllocateSource = nullptr;
    TDBGrid *FGrid = nullptr;
    TJHComboBox *FClients = nullptr, *FOrderTypes = nullptr, *FPriorities = nullptr, *FDateFilter = nullptr,
                *FDepartments = nullptr;
    QLineEdit *FOrderNo = nullptr, *FFilterStyle = nullptr;
    QDateEdit *FFrom = nullptr, *FTo = nullptr;
    QCheckBox *FNew = nullptr, *FAllocated = nullptr, *FPickingPacking = nullptr, *FPackedChecked = nullptr,
              *FSealed = nullptr, *FUnderInvestigation = nullptr;
    std::array<QCheckBox *, odCount> FDrillBoxes{};
    QPushButton *FShow = nullptr;
    qint64 FAllNew = 0;
    bool FSettingPreset = false;
};
