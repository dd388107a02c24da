#pragma once
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "despatch/uTabParts.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class TDataSource;
class TDBGrid;
class TfrmDUConfirm;
class TJHComboBox;
class TPgQuery;
struct TDUConfirmResult;

// The "DU Confirm" tab of the order-processing screen: identify and confirm the scanned
// DU, then its prints; the DU lookup and its lines; the label reprints.
class TfrmDUConfirmTab : public QWidget
{
    Q_OBJECT
public:
    TfrmDUConfirmTab(const TProcessOrdersContext &context, QWidget *parent);
    ~TfrmDUConfirmTab() override;

    // When the screen shows: the areas, and the un-confirmed list by its setting.
    void FormShow();
    // Fills the target-bin combo (the courier bin instead, by its setting).
    void FillTargetBins();
    // Identifies and confirms the scanned DU, then its prints.
    void IdentifyDU();
    // "Show": the DUs of the typed DU or order number (or all), in the chosen area.
    void btnDUConfirmLookupClick();
    // "Show un-confirmed": units with packed, checked or sealed lines.
    void btnDUConfirmUnConfirmedClick();
    void grdDUConfirmTitleClick();
    void mnuPrintConfirmationNoteClick();
    void mnuReprintDespatchLabelsClick();
    void UpdateDUConfirmPopup();
    // The label print options.
    void btnReprintLastDULabelsClick();
    void btnPrintDULabelsClick();
    void btnPrintOrderLabelsClick();
    void btnPrintDULabelsForSelectionClick();
    // The detail lines of the DU (its HU id) the list stands on.
    void ShowDULines(int huID);
    int LookupMode() const { return FLookupMode; }
    TPgQuery *dtDUConfirm() const { return FDUConfirm; }
    TDBGrid *grdDUConfirm() const { return FDUConfirmGrid; }
    TPgQuery *DULines() const { return FDULines; }
    TDBGrid *grdDULines() const { return FDULinesGrid; }
    // Shows the confirmation dialog (modal; tests put their own here).
    static std::function<TModalResult(TfrmDUConfirm &dialog)> ShowDUConfirmDialog;
    // Opens the confirmation note for a DU (modal; tests put their own here).
    static std::function<void(QWidget *owner, const QString &duNo)> ShowDUConfirmNote;

private:
    void BuildIdentify();
    void BuildLabelOptions();
    void RunDUConfirmList(const QString &sql, const TSqlParams &params);
    void AfterDUConfirmed(const TDUConfirmResult &du);
    void ShowLastConfirmedDU(const TDUConfirmResult &du);
    void PrintAfterDUConfirm(const TDUConfirmResult &du);
    // Runs one print under its name, keeping its failure.
    using TPrintAttempt = std::function<void(const QString &what, const std::function<void()> &print)>;
    void SpoolAfterDUConfirm(const TDUConfirmResult &du, const TPrintAttempt &attempt);
    void PrintDocumentsAfterDUConfirm(const TDUConfirmResult &du, const TPrintAttempt &attempt);
    void ShowInDUConfirmList(const QString &duNo);
    void RefreshDUConfirmList();
    void ShowShipmentInstruction(int orderID);

    TProcessOrdersContext FContext;
    // The settings, the target bins and the shipment instruction; the prints and reprints.
    TPgQuery *FLookups = nullptr, *FPrints = nullptr;
    TJHComboBox *FConfirmAreas = nullptr, *FTargetBin = nullptr;
    QLineEdit *FDUCDUNo = nullptr, *FLookupDUNo = nullptr, *FLookupOrderNo = nullptr;
    QLabel *FDUCMessage = nullptr, *FSendToShipment = nullptr;
    TPgQuery *FDUConfirm = nullptr;
    TDBGrid *FDUConfirmGrid = nullptr;
    int FLookupMode = 0;
    TPgQuery *FDULines = nullptr;
    TDataSource *FDULinesSource = nullptr;
    TDBGrid *FDULinesGrid = nullptr;
    int FDULinesHU = 0;
};
