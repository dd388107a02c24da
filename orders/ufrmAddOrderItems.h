#pragma once
#include "core/widgets/uModalForm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Add Item(s)": products chosen in a grid, with a client, a customer, item attributes
// and a quantity, added to a purchase order being captured ("CREATEPO", key: the
// capture session) or to an existing one ("EDITPO", key: the POID), or to an order
// being captured ("CREATEORDER", key: the session) or to an open one ("EDITORDER",
// key: the ORDERID). Shown modally; OK means rows were written and committed.
class TfrmAddOrderItems : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmAddOrderItems(QWidget *owner = nullptr);
    ~TfrmAddOrderItems() override;

    QString Mode;
    int TargetID = 0;
    int PresetClientID = 0;
    // Client and customer chosen for the previous line: preselected (the client box stays
    // open), and after an add the ones it was written with, for the opener to keep.
    int DefaultClientID = 0;
    int DefaultCustomerID = 0;

    void btnShowClick();
    void btnAddToOrderClick();
    void cmbClientsChange();
    void grdProductsRowSelect();

    TDBGrid *grdProducts() const { return FGrid; }
    TPgQuery *qryProducts() const { return FProducts; }

protected:
    void FormShow() override;

private:
    QLineEdit *AddEdit(const char *name);

    TPgQuery *FProducts = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    TJHComboBox *FDepartments = nullptr;
    TJHComboBox *FClients = nullptr;
    TJHComboBox *FCustomers = nullptr;
    QLineEdit *FTypeNo = nullptr;
    QLineEdit *FStyleNo = nullptr;
    QLineEdit *FColourDesc = nullptr;
    QLineEdit *FSizeDesc = nullptr;
    QLineEdit *FSKUNo = nullptr;
    QLineEdit *FQuantity = nullptr;
    QCheckBox *FAttChecks[5] = {};
    QLineEdit *FAttEdits[5] = {};
};
