#pragma once
#include "core/widgets/uScreenParts.h"
#include "core/widgets/ufrmBase.h"
#include "orders/sales/uSplitOrders.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TJHComboBox;

// "Split Orders": moves new, allocated and pick-ready units of an open sales order from
// one of its orders to a new order for another destination or to another of its orders.
class TfrmSplitOrders : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSplitOrders(QWidget *owner = nullptr);
    ~TfrmSplitOrders() override;

    // Columns of the line table.
    enum TLineColumn { lcLineID, lcDepartment, lcStyle, lcStyleDesc, lcSKU, lcOrdered, lcNew, lcAllocated,
                       lcPickReady, lcWIP, lcMove, lcCount };

    int SalesOrderID() const { return FSalesOrderID; }
    int SalesOrderLocationID() const { return FLocationID; }
    int NewLocationID() const { return FNewLocationID; }
    void SetNewLocation(int locationID, const QString &name);

    QLineEdit *edtSalesOrderNo() const { return FSalesOrderNo; }
    QGroupBox *grpOrders() const { return FOrders; }
    TDBGrid *grdFromOrderHeaders() const { return FFrom.Grid; }
    TPgQuery *dtFromOrderHeaders() const { return FFrom.Query; }
    QTableWidget *grdOrderLines() const { return FLines; }
    QRadioButton *rbNewOrder() const { return FNewOrder; }
    QRadioButton *rbExistingOrder() const { return FExisting; }
    TJHComboBox *cmbExistingOrders() const { return FExistingOrders; }
    QCheckBox *chkOnlyMovable() const { return FOnlyMovable; }
    QPushButton *btnMove() const { return FMove; }
    QLineEdit *edtField(const char *name) const;

    void btnSelectSalesOrderClick();
    void btnLoadClick();
    void ShowOrders();
    void ShowOrderLines();
    void FillExistingOrders();
    void MoveChanged();
    void btnSelectLocationClick();
    void btnMoveClick();

private:
    // A row's Move cell as typed: blank counts as 0; Whole is false for anything but a
    // whole number from 0.
    struct TMoveCell
    {
        int Move = 0;
        int Available = 0;
        bool Whole = true;
    };
    TMoveCell MoveCell(int row) const;

    int FSalesOrderID = 0;
    int FLocationID = 0;
    int FNewLocationID = 0;
    QLineEdit *FSalesOrderNo = nullptr, *FNewLocation = nullptr;
    QGroupBox *FOrders = nullptr;
    TDataGrid FFrom;
    QTableWidget *FLines = nullptr;
    QRadioButton *FNewOrder = nullptr, *FExisting = nullptr;
    QPushButton *FSelectLocation = nullptr, *FMove = nullptr;
    TJHComboBox *FExistingOrders = nullptr;
    QCheckBox *FOnlyMovable = nullptr;
    TPgQuery *FRead = nullptr;
};
