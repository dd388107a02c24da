#pragma once
#include "core/widgets/ufrmBase.h"
#include "core/widgets/uScreenParts.h"
#include "core/dialogs/uCreatedRange.h"
#include "inventory/transfers/uTransferInstructions.h"
#include "platform/db/pgquery.h"

#include <array>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TJHComboBox;

// "Process Stock Transfer Instructions": carries out the host's open instruction lines,
// re-iteming stock to the destination customer or writing it off.
class TfrmProcessStockTransferInstructions : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmProcessStockTransferInstructions(QWidget *owner = nullptr);
    ~TfrmProcessStockTransferInstructions() override;

    TPgQuery *Instructions() const { return FLines.Query; }
    TPgQuery *Results() const { return FStock.Query; }
    TDBGrid *grdResults() const { return FStock.Grid; }
    QSpinBox *edtUnitQty() const { return FUnitQty; }
    QSpinBox *edtAdjustQty() const { return FAdjustQty; }
    QGroupBox *gbTransferTo() const { return FTransferGroup; }
    QGroupBox *gbWriteOff() const { return FWriteOffGroup; }

    void FormShow() override;
    void ShowInstructions();
    // The chosen instruction line sets the source, the SKU and the action group.
    void InstructionChanged();
    void StockRowChanged();
    void ShowStock();
    void btnTransferClick();
    void btnAdjustClick();
    void miCloseLineClick();

private:
    TTransferFilter Filter();
    std::vector<TTransferRow> SelectedRows();
    void Busy(QLabel *message, QProgressBar *progress, const QString &text, int maximum);
    void Idle();
    // A run freezes the stock grid and its button; every way out restores both.
    void BeginRun(QPushButton *button);
    void EndRun();
    // A run that succeeded: nothing selected, the message, both lists again.
    void Finish(const QString &message);

    QWidget *FInstructionPanel = nullptr, *FStockPanel = nullptr;
    QLineEdit *FInstructionNo = nullptr;
    TJHComboBox *FType = nullptr, *FCreatedBox = nullptr;
    TJHComboBox *FBuildings = nullptr, *FAreas = nullptr, *FHUType = nullptr, *FStatus = nullptr, *FDep = nullptr;
    QLineEdit *FBin = nullptr, *FPallet = nullptr, *FHU = nullptr, *FNote1 = nullptr, *FNote2 = nullptr,
              *FDel = nullptr, *FPO = nullptr, *FStyle = nullptr, *FColour = nullptr, *FSize = nullptr,
              *FSKU = nullptr, *FClient = nullptr, *FCustomer = nullptr;
    std::array<QLineEdit *, 2> FItemAtt{};
    std::array<QLineEdit *, 3> FItemAttValue{};
    QRadioButton *FByLocation = nullptr, *FByProduct = nullptr, *FByItem = nullptr;
    TDataGrid FLines, FStock;
    QAction *FCloseLine = nullptr;

    QGroupBox *FTransferGroup = nullptr, *FWriteOffGroup = nullptr;
    TJHComboBox *FTransferClients = nullptr, *FTransferCustomers = nullptr;
    QCheckBox *FChkCustomer = nullptr;
    // ItemAtt1, ItemAtt2, ItemAttValue1 to 3.
    std::array<QCheckBox *, 5> FChk{};
    std::array<QLineEdit *, 5> FNew{};
    QSpinBox *FUnitQty = nullptr, *FAdjustQty = nullptr;
    QPushButton *FTransfer = nullptr, *FAdjust = nullptr;
    QLabel *FTransferMessage = nullptr, *FAdjustMessage = nullptr;
    QProgressBar *FTransferProgress = nullptr, *FAdjustProgress = nullptr;

    TBookmark FHere;
    TCreatedRange FCreated;
    TTransferLineInfo FLine;
    int FSourceClientID = 0, FSourceCustomerID = 0;
};
