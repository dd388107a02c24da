#pragma once
#include "core/dialogs/uCreatedRange.h"
#include "core/widgets/uScreenParts.h"
#include "core/widgets/ufrmBase.h"
#include "orders/editing/uEditOrders.h"

class QAction;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TJHComboBox;

// "Orders -> Edit Multiple Orders": header settings of many orders at once. Each
// action's prompt is asked by its click handler; the action itself takes the answer,
// so it runs the same from the buttons, the pop-up and a test.
class TfrmEditOrders : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmEditOrders(QWidget *owner = nullptr);
    ~TfrmEditOrders() override;

    QLineEdit *edtOrderNo() const { return FOrderNo; }
    QPlainTextEdit *mmOrderNos() const { return FOrderNos; }
    TJHComboBox *cmbExportTrigger() const { return FExportTrigger; }
    TJHComboBox *cmbType() const { return FType; }
    TJHComboBox *cmbQuickDate() const { return FQuickDate; }
    QCheckBox *chkStatus(int statusID) const;
    QCheckBox *chkExportedOrdersOnly() const { return FExported; }
    TDBGrid *grdOrderHeaders() const { return FList.Grid; }
    TPgQuery *dtOrderHeaders() const { return FList.Query; }
    QMenu *ppOrderHeader() const { return FPopup; }
    QPushButton *Button(const char *name) const;
    QAction *Item(const char *name) const;
    TEditOrdersFilter Filter() const;

    void btnShowClick();
    void RefreshOrderList();
    void cmbQuickDateChange();
    void ppOrderHeaderPopup();
    // The selected rows in selection order.
    QList<TEditOrderRow> SelectedRows() const;

    // The actions with their answers.
    void ChangeInterfaceTrigger(const QString &trigger);
    void ChangeCheckingMethod(int checkMethodID);
    void ChangeOrderMode(const QString &mode);
    void SetOpenOrderDate(const QString &column, const QDate &date);
    void SetShipFromDate(const QDate &date, bool shipmentTrigger);
    void SetConfirmFromDate(const QDate &date);
    void RemoveColumn(const QString &column);
    void SendInterfaceData();
    void EditCourier(const QString &courierName);
    void CreateSalesOrder(const QString &salesOrderNo);
    void SetPriority(int priority);
    void SetSequenceNo(int sequenceNo);
    void SetProcessArea(const QString &areaNo);
    void EditXDP(const QString &xdp);
    void SetUnpackBin(int binID, bool fromButton);

protected:
    void FormShow() override;

private:
    // "No data selected." and the right's refusal; false ends the action.
    bool Starting(const char *right, bool refuseWithoutRight);
    void AddAction(QGridLayout *buttons, const char *button, const char *item, const QString &caption,
                   const QString &itemCaption, const std::function<void()> &click,
                   const std::function<void()> &itemClick = {});
    void ApplyRights();
    void FrozenDo(const std::function<void()> &work);

    QGroupBox *FCriteria = nullptr;
    QLineEdit *FOrderNo = nullptr;
    QPlainTextEdit *FOrderNos = nullptr;
    TJHComboBox *FExportTrigger = nullptr, *FType = nullptr, *FQuickDate = nullptr;
    QList<QCheckBox *> FStatuses;
    QCheckBox *FExported = nullptr;
    QPushButton *FShow = nullptr;
    TDataGrid FList;
    QMenu *FPopup = nullptr;
    QList<QPushButton *> FButtons;
    TPgQuery *FWrite = nullptr; // qry1
    TCreatedRange FDueRange;
};
