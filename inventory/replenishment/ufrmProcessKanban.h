/*
 * Declares a form that joins card entry, a filtered list of cards, printing and completion in one
 * window. The inline getters hand out the form's own widgets, list query and timer as raw
 * pointers, so other code can read or drive them directly. The click and menu handlers are public
 * as well and can be called without a mouse event. Reading and writing go through separate
 * queries: the list lives in FList, while changes are passed as a callable to WriteCards.
 */
#pragma once
#include "core/widgets/ufrmBase.h"
#include "inventory/replenishment/uKanbanCards.h"

#include <functional>

// Forward declarations are enough here because the header only stores and returns pointers. Code
// that calls through a getter must include the header of that widget or query itself.
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class TDBGrid;
class TJHComboBox;
class TMessagePanel;
class TPgQuery;
class TRefreshCountdown;

// "Process Kanban Cards": cards scanned or typed under a process id, the list of cards
// with its filters, printing the new cards on pick lists and completing them.
class TfrmProcessKanban : public TfrmBase
{
    Q_OBJECT
public:
    // The owner is optional; with the default null the form has no parent to delete it, so the
    // code that creates it must.
    explicit TfrmProcessKanban(QWidget *owner = nullptr);
    ~TfrmProcessKanban() override;

    TJHComboBox *cmbClients() const { return FClients; }
    TJHComboBox *cmbCustomers() const { return FCustomers; }
    QLineEdit *edtKanban() const { return FKanban; }
    QLineEdit *edtBinNo() const { return FBinNo; }
    QLineEdit *edtSKUNo() const { return FSKUNo; }
    QLineEdit *edtDemandQty() const { return FDemandQty; }
    QLineEdit *edtCardCode() const { return FCardCode; }
    QLineEdit *edtLineSide() const { return FLineSide; }
    QLineEdit *edtProcessID() const { return FProcessID; }
    // Returns a flag, not an id: it reports FExistingProcess, while the id itself is read as text
    // from edtProcessID().
    bool ExistingProcessID() const { return FExistingProcess; }
    TMessagePanel *pnlMessage() const { return FMessage; }
    QRadioButton *rbtnUnprinted() const { return FUnprinted; }
    QRadioButton *rbtnPrinted() const { return FPrinted; }
    QRadioButton *rbtnPrintID() const { return FByPrintID; }
    QSpinBox *edtPrintID() const { return FPrintID; }
    QCheckBox *chkAutoRefresh() const { return FAutoRefresh; }
    QCheckBox *chkAutoPrint() const { return FAutoPrint; }
    QSpinBox *edtRefreshInterval() const { return FInterval; }
    QLineEdit *edtSourceArea() const { return FSourceArea; }
    TJHComboBox *cmbCustomerFilter() const { return FCustomerFilter; }
    QCheckBox *chkEmptySourceAreas() const { return FEmptyOnly; }
    QCheckBox *chkMultiSourceAreas() const { return FExact; }
    QCheckBox *chkMultiSourceAreasNonMatch() const { return FNonMatch; }
    QPushButton *btnPrintNew() const { return FPrintNew; }
    TDBGrid *grdCards() const { return FGrid; }
    TPgQuery *qryCards() const { return FList; }
    QTimer *tmrRefresh() const { return FTimer; }
    TRefreshCountdown *Countdown() const { return FCountdown; }
    QAction *MenuItem(const QString &name) const;

    // Where a pick list goes; the default printer unless a test sets it.
    std::function<void(int printID, bool preview)> OnPrint;

    // Hands the filter back by value, so a caller keeps its own copy, which later changes to the
    // widgets do not alter.
    TKanbanFilter Filter() const;
    void RefreshCards();
    void ShowPanelMessage(const QString &text);
    void KanbanChange();
    void EditEnter();
    void btnNextCardIDClick();
    void btnAddClick();
    void btnPrintNewClick();
    void btnSelectLocationsClick();
    void mnuCompleteCardClick();
    void mnuCompleteProcessClick();
    void mnuCompletePrintClick();
    void mnuReprintClick();
    void mnuUpdateQtyClick();
    void mnuDeleteCardClick();

protected:
    void FormShow() override;

private:
    void SourceAreaControls();
    void UpdatePopup();
    void ShowProcessID(int id, bool existing);
    QString IdleCaption() const;
    // The result is an int whatever field is named, so pass only fields that hold whole numbers;
    // without an argument it reads CARDID.
    int CurrentCard(const char *field = "CARDID") const;
    // One transaction on the work query; an error dialog on failure.
    void WriteCards(const std::function<void(TCKanbanCards &)> &work);

    TJHComboBox *FClients = nullptr, *FCustomers = nullptr, *FCustomerFilter = nullptr;
    QLineEdit *FKanban = nullptr, *FBinNo = nullptr, *FSKUNo = nullptr, *FDemandQty = nullptr, *FCardCode = nullptr,
              *FLineSide = nullptr, *FProcessID = nullptr, *FSourceArea = nullptr;
    QPushButton *FNext = nullptr, *FAdd = nullptr, *FShow = nullptr, *FSelectLocations = nullptr, *FPrintNew = nullptr;
    TMessagePanel *FMessage = nullptr;
    QRadioButton *FUnprinted = nullptr, *FPrinted = nullptr, *FByPrintID = nullptr;
    QSpinBox *FPrintID = nullptr, *FInterval = nullptr;
    QCheckBox *FAutoRefresh = nullptr, *FAutoPrint = nullptr, *FEmptyOnly = nullptr, *FExact = nullptr, *FNonMatch = nullptr;
    TDBGrid *FGrid = nullptr;
    // Two query objects, so that a statement run for a write does not replace the result held by
    // the list query that qryCards() exposes.
    TPgQuery *FList = nullptr, *FWork = nullptr;
    QMenu *FPopup = nullptr;
    QTimer *FTimer = nullptr;
    TRefreshCountdown *FCountdown = nullptr;
    bool FExistingProcess = false;
    bool FRefreshing = false;
};
