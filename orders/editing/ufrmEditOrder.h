#pragma once
#include "core/widgets/uScreenParts.h"
#include "core/widgets/ufrmBase.h"
#include "orders/editing/uEditOrder.h"

class QCheckBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TJHComboBox;

// "Edit order": one order's header and destination, saved together, and its lines,
// changed at once. Controls carry the names of the columns they show.
class TfrmEditOrder : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmEditOrder(QWidget *owner = nullptr);
    ~TfrmEditOrder() override;

    int OrderID() const { return FOrderID; }
    int OrderStatusID() const { return FStatusID; }
    int TotalUnits() const { return FTotal; }
    bool LinesChanged() const { return FLinesChanged; }

    QLineEdit *edtEditOrderNo() const { return FOrderNo; }
    QPushButton *btnLoad() const { return FLoad; }
    QPushButton *btnOrderLookup() const { return FLookup; }
    QPushButton *btnSave() const { return FSave; }
    QSpinBox *spnPriority() const { return FPriority; }
    QCheckBox *chkShipFromDate() const { return FShipFrom; }
    QLabel *lblTotalUnits() const { return FTotalLabel; }
    QLabel *lblClosed() const { return FClosedLabel; }
    QGroupBox *grpOrderHeader() const { return FHeaderBox; }
    QGroupBox *grpOrderDetail() const { return FDetailBox; }
    QGroupBox *grpDestination() const { return FDestinationBox; }
    TDBGrid *grdOrderLines() const { return FLines.Grid; }
    TPgQuery *dtOrderLines() const { return FLines.Query; }
    // A control by its name (edtEditDestNo, cmbEditCourierName, ...).
    template <class T>
    T *Control(const char *name) const
    {
        return findChild<T *>(QLatin1String(name));
    }
    // The header as the controls hold it.
    TOrderHeaderEdit Header() const;

    void btnLoadClick();
    void FetchOrder();
    void FetchOrderLines();
    void btnSaveClick();
    void btnCancelEditOrderClick();
    void ClearOrderEdit();
    void btnAddOrderLineClick();
    // The quantity as typed into the prompt.
    void EditOrderLines(const QString &quantity);
    void btnEditOrderLineClick();
    void btnRemoveOrderLineClick();
    void lblEditOrderLookupDestClick();
    void btnOrderLookupClick();
    // What a chosen location fills in.
    void FillDestination(const struct TCSelectedLocation &location);

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QList<int> SelectedLineIDs() const;
    void ShowOrderHeader(bool visible);
    void FillLookups();

    int FOrderID = -1;
    int FStatusID = 0;
    QString FLoadedStamp; // the row as loaded, for the save's comparison
    int FTotal = 0;
    bool FLinesChanged = false;
    QLineEdit *FOrderNo = nullptr;
    QPushButton *FLoad = nullptr, *FLookup = nullptr, *FSave = nullptr, *FCancel = nullptr;
    QSpinBox *FPriority = nullptr;
    QCheckBox *FShipFrom = nullptr;
    QDateTimeEdit *FShipFromDate = nullptr;
    QLabel *FTotalLabel = nullptr, *FClosedLabel = nullptr;
    QGroupBox *FHeaderBox = nullptr, *FDetailBox = nullptr, *FDestinationBox = nullptr;
    QWidget *FHeaderPanel = nullptr;
    TDataGrid FLines;
    TPgQuery *FRead = nullptr;
};
