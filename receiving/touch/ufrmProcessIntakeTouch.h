#pragma once
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/ufrmBase.h"
#include "receiving/touch/uProcessIntakeTouch.h"

#include <QDialog>
#include <QList>
#include <QPair>

#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QWidget;
class TDBGrid;
class TDeliveryOptionsPanel;
class TJHComboBox;
class TPgQuery;

// "Schedule and start a new delivery": a delivery of the order, started at once.
class TfrmStartDeliveryTouch : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmStartDeliveryTouch(QWidget *parent = nullptr);

    // Set by the caller.
    int POID = 0;
    QString PONo;
    bool AllowMixedItemPallet = false;
    bool AllowOverReceive = false;
    bool CombinePallet = false;
    bool BlindReceive = false;
    // The result.
    int DeliveryID = 0;

    // What showing the dialog fills in.
    void Prepare();
    void btnNowClick();
    void btnStartClick();

    TJHComboBox *cmbDoor() const { return FDoor; }
    QLineEdit *edtPO() const { return FPO; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TPgQuery *FWork = nullptr;
    QLineEdit *FPO = nullptr;
    QDateEdit *FArrivalDate = nullptr;
    QTimeEdit *FArrivalTime = nullptr;
    TJHComboBox *FDoor = nullptr;
    QLineEdit *FRef1 = nullptr, *FRef2 = nullptr, *FRef3 = nullptr, *FBOE = nullptr;
    TDeliveryOptionsPanel *FOptions = nullptr;
    bool FPrepared = false;
};

// "Process Intake Orders": the touch-screen receiving station. The first page starts a
// delivery for an open order, the second books scanned HU lines of the delivery.
class TfrmProcessIntakeTouch : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmProcessIntakeTouch(QWidget *owner = nullptr);

    int DeliveryID = 0;
    int POID = 0;

    // The dialogs the station opens; screens put the real ones, tests their own answer.
    // The start dialog, set up for the current order; true when it started a delivery.
    std::function<bool(TfrmStartDeliveryTouch &dialog)> OnShowStart;
    // The delivery chooser; true with the chosen delivery.
    std::function<bool(int &deliveryID)> OnChooseDelivery;
    // The keypad; true with the number.
    std::function<bool(const QString &message, int maxValue, int &value)> OnKeypad;
    // The products-without-a-weight screen; true when the acceptance may go on.
    std::function<bool(int deliveryID)> OnCheckWeights;

    // The buttons' and steps' work.
    void btnRefreshClick();
    void btnStartDeliveryClick();
    void btnChooseDeliveryClick();
    void ShowDeliveryProgress();
    void LoadIntakeSummary();
    void ClearScannedItem();
    bool ReceiveScannedItem();
    void btnPrintSKULabelClick();
    void btnAcceptDeliveryClick();
    // Enter in one of the scan edits.
    void EnterStep(QLineEdit *edit);

    QTabWidget *pgcMain() const { return FPages; }
    TPgQuery *qryPOHeaders() const { return FPOHeaders; }
    TPgQuery *qryIntakeSummary() const { return FSummary; }
    TDBGrid *grdPOHeaders() const { return FPOGrid; }
    QLabel *lblMessage() const { return FMessage; }
    QLineEdit *edtBin() const { return FBin; }
    QLineEdit *edtPallet() const { return FPallet; }
    QLineEdit *edtHU() const { return FHU; }
    QLineEdit *edtSKU() const { return FSKU; }
    QLineEdit *edtSerial() const { return FSerial; }
    QLineEdit *edtQty() const { return FQty; }
    QWidget *pnlSerial() const { return FSerialPanel; }
    bool SerialShown() const { return FSerialShown; }
    QPushButton *btnAcceptDelivery() const { return FAccept; }
    QPushButton *btnPrintSKULabel() const { return FPrintSKULabel; }
    const TTouchProductPanel &Panel() const { return FPanel; }

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QLineEdit *> ScanOrder() const;
    void FocusScan(QLineEdit *edit);
    void ShowPanel();
    void SKUStep();
    void QtyStep();

    TPgQuery *FPOHeaders = nullptr;
    TPgQuery *FSummary = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FPOGrid = nullptr;
    TDBGrid *FSummaryGrid = nullptr;
    QTabWidget *FPages = nullptr;
    TJHComboBox *FCreated = nullptr;
    TJHComboBox *FSort = nullptr;
    QLabel *FMessage = nullptr;
    QLabel *FTotalAdvised = nullptr, *FTotalReceived = nullptr, *FTotalStaged = nullptr, *FBinNo = nullptr,
           *FSupplier = nullptr, *FPONo = nullptr, *FDelivery = nullptr, *FCreateDate = nullptr,
           *FArrivalDate = nullptr, *FStartDate = nullptr, *FStartedBy = nullptr;
    QProgressBar *FCompletion = nullptr;
    QLineEdit *FBin = nullptr, *FPallet = nullptr, *FHU = nullptr, *FSKU = nullptr, *FSerial = nullptr,
              *FQty = nullptr;
    QWidget *FSerialPanel = nullptr;
    QList<QPair<QLabel *, QString TTouchProductPanel::*>> FPanelLabels;
    QPushButton *FPrintSKULabel = nullptr;
    QPushButton *FAccept = nullptr;
    TTouchProductPanel FPanel;
    bool FSerialShown = false;
};
