#pragma once
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/ufrmBase.h"
#include "despatch/processing/uOpenOrders.h"
#include "despatch/despatching/uOrders.h"
#include "despatch/processing/uReserveOrders.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;
class QLabel;
class TfrmDUConfirm;
class TfrmEditShipment;
class TModalForm;
class QDialog;
class QPlainTextEdit;

// The despatch office's working screen for orders not yet closed: five tabs, of which
// this frame fills the open-order list and the lists the "DU Confirm" tab shares.
class TfrmProcessOrders : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmProcessOrders(QWidget *owner = nullptr);
    ~TfrmProcessOrders() override;

    // The shared queries of the actions.
    TPgQuery *qryRead() const { return FRead; }
    TPgQuery *qry1() const { return FQry1; }
    TPgQuery *qry2() const { return FQry2; }
    TPgQuery *qry3() const { return FQry3; }
    TPgQuery *dtAllocate() const { return FAllocate; }
    TDBGrid *grdAllocate() const { return FGrid; }
    TDBGrid *grdDULines() const { return FDULinesGrid; }
    TPgQuery *DULines() const { return FDULines; }
    QTabWidget *pctrlMain() const { return FPages; }
    // The page of a tab by its object name (tsOrders ... tsShipment), for the tabs' own code.
    QWidget *Tab(const QString &name) const;

    TOpenOrderFilter Filter() const;
    TOrderDrills Drills() const;
    QCheckBox *DrillBox(TOrderDrill drill) const { return FDrillBoxes[size_t(drill)]; }
    // The header total of the "New" column after the last run.
    qint64 AllNew() const { return FAllNew; }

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
    // The "DU Confirm" tab: identify and confirm the scanned DU, then its prints.
    void IdentifyDU();
    // "Show": the DUs of the typed DU or order number (or all), in the chosen area.
    void btnDUConfirmLookupClick();
    // "Show un-confirmed": units with packed, checked or sealed lines.
    void btnDUConfirmUnConfirmedClick();
    void grdDUConfirmTitleClick();
    void mnuPrintConfirmationNoteClick();
    void UpdateDUConfirmPopup();
    int LookupMode() const { return FLookupMode; }
    TPgQuery *dtDUConfirm() const { return FDUConfirm; }
    TDBGrid *grdDUConfirm() const { return FDUConfirmGrid; }
    // Shows the confirmation dialog (modal; tests put their own here).
    static std::function<TModalResult(TfrmDUConfirm &dialog)> ShowDUConfirmDialog;
    // Opens the confirmation note for a DU (modal; tests put their own here).
    static std::function<void(QWidget *owner, const QString &duNo)> ShowDUConfirmNote;
    // Closes one order through the despatch service in a transaction of its own, answering
    // a security override or the multi-area question with a new attempt. False with an
    // empty resultText: the user declined.
    bool CloseOrderInteractive(int orderID, QString &resultText, TCloseOrderOptions options);
    // "Despatch order" / "Despatch Part" on the current order row.
    void DespatchOrderClick(bool part);
    // The security override (true when granted; tests put their own here).
    static std::function<bool(QWidget *owner, const QString &caption, const QString &message)> AskSecurityOverride;
    // The "DU Despatch" tab.
    void btnDespatchDUClick();
    void btnDUDespatchLookupClick();
    void btnShowPackedClick();
    // The "Pallet Despatch" tab.
    void btnPalletDespatchClick();
    void btnPalletDespatchSearchClick();
    void btnPalletDespatchShowPackedClick();
    void mnuRePrintPalletDespatchLabelsClick();
    void btnPrintPalletLabelsClick();
    void btnPrintPalletLabelsSelectionClick();
    void btnPrintLastPalletLabelClick();
    // Despatch-label reprints of the DU lists and the "DU Confirm" tab.
    void mnuReprintDespatchLabelsClick();
    void btnReprintLastDULabelsClick();
    void btnPrintDULabelsClick();
    void btnPrintOrderLabelsClick();
    void btnPrintDULabelsForSelectionClick();
    // Enables the lists' reprint items by their list and the right.
    void UpdateDespatchPopups();
    TPgQuery *dtDUDespatch() const { return FDUDespatch; }
    TDBGrid *grdDUDespatch() const { return FDUDespatchGrid; }
    TPgQuery *dtPalletDespatch() const { return FPalletDespatch; }
    TDBGrid *grdPalletDespatch() const { return FPalletDespatchGrid; }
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
    // The "Shipment" tab: open shipments, their DUs, and the unshipped DUs.
    void ShowShipments();
    void ShowShipmentDUHeaders();
    // fromButton: asks the long-search question first.
    void ShowUnassignedShipDUs(bool fromButton = false);
    // empty: "Create Shipment" (never passes DUs); else "Create" with the selected DUs.
    void btnCreateNewShipmentClick(bool empty);
    void btnAddToShipmentClick();
    void mnuRemoveDUFromShipmentClick();
    void mnuEditShipmentClick();
    void mnuDeleteShipmentClick();
    void UpdateShipmentPopups();
    // The destination panel of a ship-by-destination shipment and its pop-up.
    void ShowShipmentDestinations();
    void mnuAddShipmentDestClick();
    void mnuRemoveShipDestClick();
    void FilterUnshippedDUsforthislocation1Click();
    // "Complete shipment": the questions, the completion, then its documents.
    void mnuCompleteShipmentClick();
    TPgQuery *dtShipments() const { return FShipments; }
    TDBGrid *grdShipments() const { return FShipmentsGrid; }
    TPgQuery *dtShipmentDestinations() const { return FShipmentDests; }
    TDBGrid *grdShipmentDestinations() const { return FShipmentDestsGrid; }
    TPgQuery *dtShipmentDUDetail() const { return FShipmentDULines; }
    TPgQuery *dtUnassignedShipDUDetail() const { return FUnshippedLines; }
    TPgQuery *dtShipmentDUHeaders() const { return FShipmentDUs; }
    TPgQuery *dtUnassignedShipDUHeaders() const { return FUnshipped; }
    TDBGrid *grdUnassignedShipDUHeaders() const { return FUnshippedGrid; }
    // The shipment editor (modal; tests put their own here).
    static std::function<TModalResult(TfrmEditShipment &editor)> ShowShipmentEditor;
    // The location picker for new destinations (modal; tests put their own here).
    static std::function<bool(QWidget *owner, QList<int> &locationIDs)> SelectShipmentDestinations;
    // The completion's wait for the server: polls and their interval (tests shorten it).
    static int ShipmentServerPolls;
    static int ShipmentServerPollMs;
    // Fills the target-bin combo of the "DU Confirm" tab.
    void pctrlMainChange();
    // The detail lines of the DU (its HU id) the "DU Confirm" tab's list stands on.
    void ShowDULines(int huID);

protected:
    void FormShow() override;

private:
    void BuildOrdersTab(QWidget *page);
    void BuildConfirmTab(QWidget *page);
    void DrawAllocateCell(TPgQuery &dataSet, struct TGridDrawCell &cell);
    void ShowDrillColumns(const TOrderDrills &drills);
    void BuildAllocatePopup();
    void BuildOrderActions();
    void BuildShipmentTab(QWidget *page);
    QWidget *BuildShipmentDestinations(QWidget *page);
    // A line list under a DU list of the "Shipment" tab, following that list's current DU.
    struct TDataGrid BuildShipDULines(QWidget *owner, TPgQuery &dus, const char *queryName, const char *gridName);
    // The line list of a DU of the "Shipment" tab (0: none).
    void ShowShipDULines(TPgQuery &lines, TDBGrid &grid, int huID);
    void PrintShipmentDespatchNotes(int shipmentID);
    void RunDUConfirmList(const QString &sql, const TSqlParams &params);
    void AfterDUConfirmed(TfrmDUConfirm &dialog);
    void ShowLastConfirmedDU(const TfrmDUConfirm &dialog);
    void PrintAfterDUConfirm(const TfrmDUConfirm &dialog);
    // Runs one print under its name, keeping its failure.
    using TPrintAttempt = std::function<void(const QString &what, const std::function<void()> &print)>;
    void SpoolAfterDUConfirm(const TfrmDUConfirm &dialog, const TPrintAttempt &attempt);
    void PrintDocumentsAfterDUConfirm(const TfrmDUConfirm &dialog, const TPrintAttempt &attempt);
    void ShowInDUConfirmList(const QString &duNo);
    void RefreshDUConfirmList();
    void ShowShipmentInstruction(int orderID);
    void BuildDespatchTabs(QWidget *duPage, QWidget *palletPage);
    void BuildLabelOptions(QWidget *confirmPage);
    void PrintDespatchNoteFor(const QString &orderNo);
    // Shows the result of one label routine: its "printed" or "none" text, or its failure.
    void ShowLabelResult(const std::function<bool()> &print, const QString &none);

    QTabWidget *FPages = nullptr;
    TPgQuery *FRead = nullptr, *FQry1 = nullptr, *FQry2 = nullptr, *FQry3 = nullptr;
    TPgQuery *FAllocate = nullptr;
    TDataSource *FAllocateSource = nullptr;
    TDBGrid *FGrid = nullptr;
    TJHComboBox *FClients = nullptr, *FOrderTypes = nullptr, *FPriorities = nullptr, *FDateFilter = nullptr,
                *FDepartments = nullptr, *FConfirmAreas = nullptr, *FTargetBin = nullptr;
    QLineEdit *FOrderNo = nullptr, *FFilterStyle = nullptr;
    QDateEdit *FFrom = nullptr, *FTo = nullptr;
    QCheckBox *FNew = nullptr, *FAllocated = nullptr, *FPickingPacking = nullptr, *FPackedChecked = nullptr,
              *FSealed = nullptr, *FUnderInvestigation = nullptr;
    std::array<QCheckBox *, odCount> FDrillBoxes{};
    QPushButton *FShow = nullptr;
    TPgQuery *FDULines = nullptr;
    TDataSource *FDULinesSource = nullptr;
    TDBGrid *FDULinesGrid = nullptr;
    int FDULinesHU = 0;
    QLineEdit *FDUCDUNo = nullptr, *FLookupDUNo = nullptr, *FLookupOrderNo = nullptr;
    QLabel *FDUCMessage = nullptr, *FSendToShipment = nullptr;
    TPgQuery *FDUConfirm = nullptr;
    TDBGrid *FDUConfirmGrid = nullptr;
    int FLookupMode = 0;
    TPgQuery *FDUDespatch = nullptr, *FPalletDespatch = nullptr;
    TDBGrid *FDUDespatchGrid = nullptr, *FPalletDespatchGrid = nullptr;
    TPgQuery *FShipments = nullptr, *FShipmentDUs = nullptr, *FUnshipped = nullptr;
    TDBGrid *FShipmentsGrid = nullptr, *FShipmentDUsGrid = nullptr, *FUnshippedGrid = nullptr;
    TPgQuery *FShipmentDests = nullptr, *FShipmentDULines = nullptr, *FUnshippedLines = nullptr;
    TDBGrid *FShipmentDestsGrid = nullptr, *FShipmentDULinesGrid = nullptr, *FUnshippedLinesGrid = nullptr;
    QWidget *FShipmentDestsPanel = nullptr;
    qint64 FAllNew = 0;
    bool FSettingPreset = false;
};

// "PTL Sequence numbers": an order's sequence number and the put-to-light sequence
// numbers assigned to its lines.
class TfrmPTLSequenceLookup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPTLSequenceLookup(QWidget *owner = nullptr);
    int OrderID = 0;
    void FormShow();
    QLineEdit *edtOrderNo() const { return FOrderNo; }
    QLineEdit *edtOrderSequence() const { return FSequence; }
    QPlainTextEdit *mmbSequenceNumbers() const { return FNumbers; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *FOrderNo = nullptr, *FSequence = nullptr;
    QPlainTextEdit *FNumbers = nullptr;
};
