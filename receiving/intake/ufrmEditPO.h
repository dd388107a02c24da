#pragma once
#include "core/db/uLoadedRows.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/ufrmBase.h"

#include <functional>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;
struct TPOHeaderInput;

// "Edit PO": captures a new purchase order ("Create PO", lines held in TMP_INTAKELINE
// under a capture session until saved) and changes the header and lines of a
// hand-made one ("Edit PO").
class TfrmEditPO : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmEditPO(QWidget *owner = nullptr);
    ~TfrmEditPO() override;

    // The questions and pickers the screen opens; tests put their own.
    std::function<TModalResult(QString &answer, const QString &caption, const QString &message,
                               const QString &defaultText)>
        OnPrompt;
    // Opens the add-items dialog; true when it wrote rows.
    std::function<bool(const QString &mode, int key, int clientID)> OnAddItems;
    // The supplier location picker; true with a choice.
    std::function<bool(int &locationID, QString &locationName)> OnSelectSupplier;
    // The PO picker; the chosen POID, 0 for none.
    std::function<int(const QString &filter)> OnSelectPO;

    int CaptureSessionID() const { return FSessionID; }
    int TotalUnits() const { return FTotalUnits; }
    int EditedPOID() const { return FEditedPOID; }
    int SupplierLocationID() const { return FSupplierID; }

    void edtAddPONoDblClick();
    void btnLookupSupplierCreateClick();
    void btnLookupSupplierEditClick();
    void btnAddTmpIntakeLineClick();
    void btnEditTmpIntakeLineClick();
    void btnRemoveTmpIntakeLineClick();
    void btnSaveTmpIntakeClick();
    void btnCancelTmpIntakeClick();
    void btnSelectPOClick();
    void btnSaveHeaderClick();
    void btnAddIntakeLineClick();
    void btnEditIntakeLineClick();
    void btnRemoveIntakeLineClick();
    void mnuAddItemClick();
    void mnuEditItemClick();
    void mnuRemoveItemClick();
    // Shows the edited PO (as the picker's Select does).
    void SelectPO(int poID);

    TPgQuery *qryCaptureLines() const { return FCapture; }
    TPgQuery *qryPOLines() const { return FLines; }
    TDBGrid *grdTmpIntakeLines() const { return FCaptureGrid; }
    TDBGrid *grdIntakeLines() const { return FLinesGrid; }

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct THeaderBoxes
    {
        TJHComboBox *Client = nullptr;
        QLineEdit *PONo = nullptr, *PODesc = nullptr, *Ref1 = nullptr, *Ref2 = nullptr, *Ref3 = nullptr;
        QLineEdit *Supplier = nullptr;
        QPushButton *SupplierLookup = nullptr;
        QCheckBox *Delivery = nullptr;
        QDateTimeEdit *DeliveryDate = nullptr;
        QCheckBox *Mixed = nullptr, *OverReceive = nullptr, *Combine = nullptr;
    };
    QWidget *BuildHeader(QWidget *page, THeaderBoxes &boxes, const QString &suffix, bool create);
    TPOHeaderInput ReadHeader(const THeaderBoxes &boxes, int supplierID) const;

    void EnsureCaptureSession();
    void ClearCapture();
    void ShowCaptureLines();
    void ShowEditPOLines();
    void ShowEditPOHeader();
    bool CanEditPOLines(bool withSelection);
    // The key field of the selected rows (the current row when none is selected).
    QList<int> SelectedKeys(TDBGrid *grid, TPgQuery *query, const char *field) const;
    bool LookupSupplier(QLineEdit *text, int &supplierID);
    bool CreateTabShowing() const;
    // Runs one writing action; its failure rolls back and is shown as information.
    template <class Work> void Write(Work &&work);

    QTabWidget *FTabs = nullptr;
    QWidget *FCreatePage = nullptr;
    QWidget *FEditPage = nullptr;
    THeaderBoxes FCreateBoxes;
    THeaderBoxes FEditBoxes;
    TJHComboBox *FBlanketPO = nullptr;
    QLabel *FTotalLabel = nullptr;
    TPgQuery *FCapture = nullptr;
    TPgQuery *FLines = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FCaptureSource = nullptr;
    TDataSource *FLinesSource = nullptr;
    TDBGrid *FCaptureGrid = nullptr;
    TDBGrid *FLinesGrid = nullptr;
    QMenu *FPopup = nullptr;

    int FSessionID = -1;
    int FTotalUnits = 0;
    int FSupplierID = 0;
    int FEditSupplierID = 0;
    int FEditedPOID = 0;
    // The edited header as read, for its save's check.
    TLoadedRows FLoadedHeader;
};
