#pragma once
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/ufrmBase.h"

#include <functional>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TDBGrid;
class TJHComboBox;
class TPgQuery;
struct TCSelectedLocation;
struct TOrderCaptureInput;
struct TDataGrid;

// "Create orders": an order keyed in by hand. Its lines gather in TMP_ORDERLINE under a
// capture session (through the add-items dialog) until the whole order is saved.
class TfrmCreateOrders : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmCreateOrders(QWidget *owner = nullptr);
    ~TfrmCreateOrders() override;

    // The question, dialog and picker the screen opens; tests put their own.
    std::function<TModalResult(QString &answer, const QString &caption, const QString &message,
                               const QString &defaultText)>
        OnPrompt;
    std::function<bool(int sessionID)> OnAddItems;
    std::function<bool(TCSelectedLocation &location)> OnSelectLocation;

    int CaptureSessionID() const { return FSessionID; }
    int TotalUnits() const { return FTotalUnits; }

    void edtAddOrderNoDblClick();
    void lblLookupDestinationClick();
    void btnAddClick();
    void btnEditClick();
    void btnRemoveClick();
    void btnSaveClick();
    void btnCancelClick();

    TPgQuery *qryTmpOrderLines() const;
    TDBGrid *grdTmpOrderLines() const;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void EnsureSession();
    void ShowLines();
    void ClearForm();
    TOrderCaptureInput ReadHeader() const;
    QList<int> SelectedLineIDs() const;
    template <class Work> bool Write(Work &&work);
    QLineEdit *AddEdit(const char *name);

    TPgQuery *FWork = nullptr;
    std::unique_ptr<TDataGrid> FLines;
    QLabel *FTotal = nullptr;
    QLineEdit *FOrderNo = nullptr, *FXDP = nullptr;
    TJHComboBox *FClients = nullptr, *FOrderTypes = nullptr, *FCouriers = nullptr, *FCheckMethods = nullptr,
                *FServiceLevels = nullptr;
    QDateTimeEdit *FDueDate = nullptr, *FShipFrom = nullptr;
    QCheckBox *FNullShipFrom = nullptr, *FVAS = nullptr, *FSubPack = nullptr;
    QSpinBox *FPriority = nullptr;
    QPlainTextEdit *FVASText = nullptr, *FNote = nullptr;
    QList<QLineEdit *> FDest; // in the order of DestFields
    QPushButton *FSave = nullptr;
    int FSessionID = -1;
    int FTotalUnits = 0;
};
