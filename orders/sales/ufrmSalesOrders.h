/*
 * Declares a screen that searches sales orders and changes their status, and a modal picker that
 * hands one sales order back to its caller. Both hold their grid and query together in TDataGrid
 * members and take their SQL from the enquiry unit. The public getters expose the controls under
 * their object names, and the click handlers are public too, so other code can drive the forms
 * without the mouse.
 */
#pragma once
#include "core/dialogs/uCreatedRange.h"
#include "core/widgets/uScreenParts.h"
#include "core/widgets/uModalForm.h"
#include "core/widgets/ufrmBase.h"
#include "orders/sales/uSalesOrdersEnquiry.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class TJHComboBox;

// "Sales Orders": sales orders with the summed stages of their orders, their product
// lines, and closing and re-opening.
class TfrmSalesOrders : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSalesOrders(QWidget *owner = nullptr);
    ~TfrmSalesOrders() override;

    // These getters return null if the form did not open, since the constructor then creates no
    // controls.
    QLineEdit *edtSalesOrderNo() const { return FSalesOrderNo; }
    TJHComboBox *cmbClients() const { return FClients; }
    TJHComboBox *cmbQuickDate() const { return FQuickDate; }
    QCheckBox *chkOpen() const { return FOpen; }
    QCheckBox *chkClosed() const { return FClosed; }
    TDBGrid *grdSalesOrderHeaders() const { return FHeaders.Grid; }
    TDBGrid *grdOrderLines() const { return FLines.Grid; }
    TPgQuery *dtSalesOrderHeaders() const { return FHeaders.Query; }
    TPgQuery *dtOrderLines() const { return FLines.Query; }
    QAction *mnuCloseSalesOrder() const { return FClose; }
    QAction *mnuReopenSalesOrder() const { return FReopen; }
    const TCreatedRange &Created() const { return FCreated; }
    TSalesOrdersFilter Filter() const;

    void btnShowClick();
    void Search();
    void ShowLines();
    void UpdatePopup();
    // Takes TCSplitOrders::kClosed to close; any other value is handled as re-opening.
    void SetStatusClick(int statusID);
    void cmbQuickDateChange();

protected:
    void FormShow() override;

private:
    QGroupBox *FFilters = nullptr;
    QLineEdit *FSalesOrderNo = nullptr;
    TJHComboBox *FClients = nullptr, *FQuickDate = nullptr;
    QCheckBox *FOpen = nullptr, *FClosed = nullptr;
    TDataGrid FHeaders, FLines;
    QAction *FClose = nullptr, *FReopen = nullptr;
    TPgQuery *FWrite = nullptr;
    // Set by cmbQuickDateChange and read by Filter, so it must be applied before the first search.
    TCreatedRange FCreated;
};

// "Select Sales Order": the open sales orders, narrowed by the filters.
class TfrmSelectSalesOrder : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmSelectSalesOrder(QWidget *owner = nullptr);

    // Valid only after ShowModal returned mrOk; until then 0 and an empty number.
    int SelectedSalesOrderID = 0;
    QString SelectedSalesOrderNo;

    QLineEdit *edtSalesOrder() const { return FSalesOrder; }
    QLineEdit *edtOrderNo() const { return FOrderNo; }
    QLineEdit *edtDestNo() const { return FDestNo; }
    QLineEdit *edtDestName1() const { return FDestName1; }
    TPgQuery *qrySalesOrders() const { return FList.Query; }
    TDBGrid *grdSalesOrders() const { return FList.Grid; }

    void btnShowClick();
    void btnSelectClick();

protected:
    void FormShow() override;

private:
    QLineEdit *FSalesOrder = nullptr, *FOrderNo = nullptr, *FDestNo = nullptr, *FDestName1 = nullptr;
    TDataGrid FList;
};
