/*
 * Declares a window that pairs search criteria with five data grids and two pop-up menus, and
 * exposes its widgets, queries and actions to other code. The criteria are read out as one filter
 * value, while each grid travels with its own query in a single member. The menu actions are
 * public methods, so they can be called directly as well as from a menu. Actions that write have a
 * query of their own beside those of the grids.
 */
#pragma once
#include "core/dialogs/uCreatedRange.h"
#include "core/widgets/uScreenParts.h"
#include "core/widgets/ufrmBase.h"
#include "orders/enquiry/uOrdersEnquiry.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TJHComboBox;

// "Orders": the office's window on outbound orders, their lines, the stock linked to a
// line and the import lines that built it, with the order and line pop-up actions.
class TfrmOrders : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmOrders(QWidget *owner = nullptr);
    ~TfrmOrders() override;

    // These accessors are const but return plain pointers, so a caller can change the live widgets
    // through them; ownership does not pass to the caller.
    QLineEdit *edtOrderNo() const { return FOrderNo; }
    TJHComboBox *cmbClients() const { return FClients; }
    TJHComboBox *cmbType() const { return FType; }
    TJHComboBox *cmbCreated() const { return FCreatedBox; }
    TJHComboBox *cmbStatus() const { return FStatus; }
    QCheckBox *chkExportedOrdersOnly() const { return FExported; }
    QCheckBox *chkBlockedOrdersOnly() const { return FBlocked; }
    QPushButton *btnShowAddress() const { return FShowAddress; }
    QPlainTextEdit *mmAddress() const { return FAddress; }
    QWidget *pnlAddress() const { return FAddressPanel; }
    TDBGrid *grdOrderHeaders() const { return FHeaders.Grid; }
    TDBGrid *grdOrderLines() const { return FLines.Grid; }
    TDBGrid *grdOrderSummary() const { return FSummary.Grid; }
    TDBGrid *grdStock() const { return FStock.Grid; }
    TDBGrid *grdLineDetail() const { return FDetail.Grid; }
    // Each query comes from the same TDataGrid member as the matching grid accessor: dtStock() and
    // grdStock() both read FStock. Keep the pairs aligned when adding a grid.
    TPgQuery *dtOrderHeaders() const { return FHeaders.Query; }
    TPgQuery *dtOrderLines() const { return FLines.Query; }
    TPgQuery *dtOrderSummary() const { return FSummary.Query; }
    TPgQuery *dtStock() const { return FStock.Query; }
    TPgQuery *dtLineDetail() const { return FDetail.Query; }
    QMenu *ppOrderHeader() const { return FHeaderPopup; }
    QMenu *ppOrderLine() const { return FLinePopup; }
    // A pop-up item by its name (mnuCancelOrder, mnuCompleteLine, ...).
    QAction *Item(const char *name) const;
    // Returns a reference into this window, so it must not outlive the window; cmbCreated() gives
    // the combo box instead.
    const TCreatedRange &Created() const { return FCreated; }
    // Returned by value, so a filter already taken is a separate object from any later one.
    TOrdersFilter Filter() const;

    void cmbCreatedChange();
    void ShowOrders();
    void RefreshOrderList();
    void ShowOrderLines();
    void ShowLineStock();
    void btnShowAddressClick();
    // The enabled states and captions of both pop-ups, as when one opens.
    void ppOrderHeaderPopup();
    void ppOrderLinePopup();

    // Pop-up handlers.
    void mnuCancelOrderClick();
    void CloseOrderFullPick();
    void mnuEditOrderVASClick();
    void mnuRollbackOrderClick();
    void mnuToggleBlockClick();
    void mnuManualAllocateClick();
    // Needs a class name that the triggered signal of a QAction does not carry, so a connection
    // has to supply it, for example through a lambda.
    void mnuReportClick(const QString &className);
    void mnuPrintDocumentClick(const char *className);
    void mnuViewDataHistoryClick();
    void mnuViewSubPacksClick();
    void mnuImportQorOrdersClick();
    void mnuEditReferenceClick();
    void mnuRemoveInvestigationClick();
    void mnuCompleteLineClick();
    void mnuCompleteAllLinesClick();
    void mnuUnCompleteLineClick();
    void mnuUnCancelLineClick();
    void mnuPrintSKULabelsClick();
    void mnuPrintVoucherTemplateClick();

protected:
    void FormShow() override;

private:
    void BuildPopups();
    void ShowAddress();
    void ApplyColumnVisibility();
    bool HasOrder() const;
    bool HasLine() const;
    // The result is an int, so text columns have to be read another way.
    int OrderField(const char *name) const;
    int LineField(const char *name) const;
    // Runs a line action on the writing query and the search again, as the Show button.
    void RunLineAction(const QString &question, const std::function<void()> &action);

    // The null initialisers below hold until the widgets are created; an accessor called earlier
    // returns null.
    QGroupBox *FCriteria = nullptr;
    QLineEdit *FOrderNo = nullptr;
    TJHComboBox *FClients = nullptr, *FType = nullptr, *FCreatedBox = nullptr, *FStatus = nullptr;
    QCheckBox *FExported = nullptr, *FBlocked = nullptr;
    QPushButton *FShow = nullptr, *FShowAddress = nullptr;
    QWidget *FAddressPanel = nullptr;
    QPlainTextEdit *FAddress = nullptr;
    TDataGrid FHeaders, FLines, FSummary, FStock, FDetail;
    QMenu *FHeaderPopup = nullptr, *FLinePopup = nullptr;
    // Separate from the grid queries, so running a statement here does not replace the rows a grid
    // is showing.
    TPgQuery *FWrite = nullptr; // qry1
    TCreatedRange FCreated;
};
