#pragma once
#include "core/widgets/uModalForm.h"

#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;
class TJHComboBox;
class TPgQuery;

class TfrmDUConfirm;

// What a confirmation hands back: the DU, its order and what to print for it.
struct TDUConfirmResult {
    // False when the dialog closed without confirming.
    bool Confirmed = false;
    QString DUNo;
    int HUID = 0;
    double Weight = 0;
    qint64 UnitQty = 0;
    int OrderID = 0;
    QString OrderNo;
    QString CourierName;
    int DUPosition = 0, DUCount = 0, DUsRemaining = 0;
    bool PrintDespatchNote = false, PrintConsignmentNote = false, PrintDUConfirmNote = false, PrintInvoice = false;
};

// Confirms one distribution unit: shows its order, takes weight and dimension (typed,
// from the product master or from the scale) and runs the confirmation on Enter. OK
// means the DU was confirmed and committed; Run then hands back what the confirm tab
// prints from.
class TfrmDUConfirm : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmDUConfirm(QWidget *owner = nullptr);
    ~TfrmDUConfirm() override;

    // Set by the caller before LoadDU.
    QString DUNo;
    bool UseCourierBin = false;
    int TargetBinID = -1;

    // From the DU.
    int DimensionID = 0; // 0: none on the DU; -1: a code without a dimension
    QString DimensionCode;
    QStringList OrderIDs; // only for a DU of several orders
    QString LoadError;

    // From the order.
    int RequireWeightAndDims = 1;

    // The scale server; 0 takes the workstation's.
    int ScalePort = 0;
    // The despatch-options dialog for an order without its despatch data (tests put their own here).
    static std::function<bool(QWidget *owner, int orderID)> ShowDespatchOptions;

    bool LoadDU();
    // Shows the loaded dialog through show (modal; tests pass their own) and hands back
    // the confirmation, Confirmed only when show ended with OK.
    TDUConfirmResult Run(const std::function<TModalResult(TfrmDUConfirm &dialog)> &show);
    void FillOrderData(int orderID);
    void FillMultiOrderData();
    void ConfirmDU();
    void timGetWeightTimer();
    void cmbDimensionsChange();
    void edtDimCodeChange();
    void DimTextsChange();

    QLineEdit *edtWeight() const { return FWeight; }
    QLineEdit *edtDimCode() const { return FDimCode; }
    QLineEdit *edtLength() const { return FLength; }
    QLineEdit *edtWidth() const { return FWidth; }
    QLineEdit *edtHeight() const { return FHeight; }
    TJHComboBox *cmbDimensions() const { return FDimensions; }
    QTimer *timGetWeight() const { return FTimer; }
    QPushButton *btnConfirm() const { return FConfirm; }
    QLabel *Label(const char *name) const;

protected:
    // Reads the settings and the order part; raises what stops the dialog from opening.
    void PrepareShow() override;
    void FormShow() override;
    void FormClose() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Confirm();
    void PrintErrorLabel(const QString &error);
    void SetLabel(const char *name, const QString &text);

    // The DU and its order as read, the weight once confirmed.
    TDUConfirmResult FResult;
    TPgQuery *FRead = nullptr, *FQry1 = nullptr;
    QWidget *FWeightPanel = nullptr;
    QLineEdit *FWeight = nullptr, *FDimCode = nullptr, *FLength = nullptr, *FWidth = nullptr, *FHeight = nullptr;
    TJHComboBox *FDimensions = nullptr;
    QLabel *FWeightLabel = nullptr;
    QPushButton *FConfirm = nullptr, *FCancel = nullptr;
    QTimer *FTimer = nullptr;
    bool FAllowManualWeight = false, FValidateMax = false, FAllowAboveMax = true, FReadDimensions = false;
    bool FReadScale = false;
    int FMaxWeight = 100;
    bool FBusy = false, FReading = false, FFilling = false;
};
