#pragma once
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/ufrmBase.h"

#include <functional>

class TCIntake;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QTabWidget;
class TDBGrid;
class TJHComboBox;
class TPgQuery;
class TfrmEditDelivery;

// "Intake": what is expected into the warehouse, by purchase order and by notice, with
// scheduling, closing and re-opening, kit explosion and the auto-allocate flag.
class TfrmIntake : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmIntake(QWidget *owner = nullptr);
    ~TfrmIntake() override;

    // Shows the delivery editor modally; tests put their own.
    std::function<TModalResult(TfrmEditDelivery &dialog)> OnShowEditDelivery;

    void ShowPOHeadersClick();
    void ShowPOHeaders();
    void ShowPOLines();
    void ShowASNHeadersClick();
    // Runs the long-search question first; lists nothing when it is declined.
    void ShowASNHeaders();
    void ShowASNHUHeaders();
    void ShowASNLines();
    void RefillPOSources();
    void RefillASNSources();

    // The enabling of the pop-up items for the current rows.
    void ppPOHeadersPopup();
    void ppASNHeadersPopup();
    void mnuScheduleDeliveryPOClick();
    void mnuCreateASNClick();
    void mnuExplodeBOMsClick();
    void mnuClosePOClick();
    void mnuReOpenPOClick();
    void mnuToggleAutoAllocateClick();
    void mnuCloseASNClick();
    void mnuReOpenASNClick();

    TPgQuery *qryPOHeaders() const { return FPOHeaders; }
    TPgQuery *qryPOLines() const { return FPOLines; }
    TPgQuery *qryASNHeaders() const { return FASNHeaders; }
    TPgQuery *qryASNHUHeaders() const { return FASNHUs; }
    TPgQuery *qryASNLines() const { return FASNLines; }
    TDBGrid *grdPOHeaders() const { return FPOHeadersGrid; }
    TDBGrid *grdPOLines() const { return FPOLinesGrid; }
    TDBGrid *grdASNHeaders() const { return FASNHeadersGrid; }
    QMenu *ppPOHeaders() const { return FPOPopup; }
    QMenu *ppASNHeaders() const { return FASNPopup; }
    QAction *MenuItem(const char *name) const;

protected:
    void FormShow() override;

private:
    bool HasPO() const;
    bool HasASN() const;
    int CurrentPOInt(const char *field) const;
    int CurrentASNInt(const char *field) const;
    QList<int> SelectedPOIDs() const;
    // Runs a writing action; a failure rolls back and is shown as an error.
    bool Write(const std::function<void()> &work);
    // Close or re-open the current PO or ASN after the user's confirmation.
    void ChangePOStatus(const QString &verb, void (TCIntake::*change)(int));
    void ChangeASNStatus(const QString &verb, void (TCIntake::*change)(int));

    QTabWidget *FPages = nullptr;
    QWidget *FPOFilters = nullptr;
    TJHComboBox *FPOStatus = nullptr, *FPOCreated = nullptr, *FPOSource = nullptr, *FPOClient = nullptr,
                *FPOSort = nullptr;
    QLineEdit *FPONo = nullptr, *FPORef1 = nullptr, *FPORef2 = nullptr, *FPOASN = nullptr;
    QCheckBox *FActiveOnly = nullptr;
    QWidget *FASNFilters = nullptr;
    TJHComboBox *FASNStatus = nullptr, *FASNCreated = nullptr, *FASNSource = nullptr, *FASNClient = nullptr,
                *FASNCustomer = nullptr;
    QLineEdit *FASNNo = nullptr, *FASNRef1 = nullptr, *FASNRef2 = nullptr;

    TPgQuery *FPOHeaders = nullptr;
    TPgQuery *FPOLines = nullptr;
    TPgQuery *FASNHeaders = nullptr;
    TPgQuery *FASNHUs = nullptr;
    TPgQuery *FASNLines = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FPOHeadersGrid = nullptr;
    TDBGrid *FPOLinesGrid = nullptr;
    TDBGrid *FASNHeadersGrid = nullptr;
    TDBGrid *FASNHUsGrid = nullptr;
    TDBGrid *FASNLinesGrid = nullptr;
    QMenu *FPOPopup = nullptr;
    QMenu *FASNPopup = nullptr;
    bool FLoading = false;
};
