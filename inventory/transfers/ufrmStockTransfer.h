/*
 * Declares a screen in two halves over one query and one grid. The search half holds the location,
 * product and item inputs, which Filter() turns into a TTransferFilter; the transfer half pairs
 * tick boxes with new values, which Target() turns into a TTransferTarget. The handlers are public
 * methods, so each step can also be called from outside the screen.
 */
#pragma once
#include "core/widgets/ufrmBase.h"
#include "inventory/transfers/uStockTransfer.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Stock transfer": re-items selected available HU lines to another owner, product or
// attributes, then merges the lines that became one item in an HU.
class TfrmStockTransfer : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmStockTransfer(QWidget *owner = nullptr);
    ~TfrmStockTransfer() override;

    TDBGrid *grdResults() const { return FGrid; }
    TPgQuery *Results() const { return FQuery; }

    void FormShow() override;
    void btnShowClick();
    void ShowTransferSelection();
    // The label handlers differ only in the counter they pass, so the counting itself belongs in
    // Count().
    void lblTotalUnitsClick() { Count(cTotalUnits); }
    void lblUniqueItemsClick() { Count(cItems); }
    void lblUniqueProductsClick() { Count(cProducts); }
    void lblUniqueHUsClick() { Count(cHUs); }
    void chkCustomerClick();
    void cmbTransferClientsChange();
    void btnSelectProductClick();
    // The product the picker chose: shown as style "/" SKU.
    void SetNewProduct(int productID);
    void btnTransferClick();

    TTransferFilter Filter();
    TTransferTarget Target() const;

private:
    // The values run from 0 to 3 and FCounters has four places, so a further counter needs a
    // larger array too.
    enum TCounter { cTotalUnits, cItems, cProducts, cHUs };
    void Count(TCounter counter);
    void Busy(const QString &text, int maximum);
    void Idle();
    QString FieldName(bool value, int n) const;

    TJHComboBox *FBuildings = nullptr, *FAreas = nullptr, *FHUType = nullptr, *FStatus = nullptr, *FDep = nullptr,
                *FClients = nullptr, *FCustomers = nullptr;
    QLineEdit *FBin = nullptr, *FPallet = nullptr, *FHU = nullptr, *FNote1 = nullptr, *FNote2 = nullptr,
              *FDel = nullptr, *FPO = nullptr, *FStyle = nullptr, *FColour = nullptr, *FSize = nullptr,
              *FSKU = nullptr;
    std::array<QLineEdit *, 3> FItemAtt{}, FItemAttValue{};
    QRadioButton *FByLocation = nullptr, *FByProduct = nullptr, *FByItem = nullptr;
    QPushButton *FShow = nullptr;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    std::array<QLabel *, 4> FCounters{};
    QLabel *FMessage = nullptr;
    QProgressBar *FProgress = nullptr;

    QCheckBox *FChkCustomer = nullptr, *FChkProduct = nullptr;
    TJHComboBox *FTransferClients = nullptr, *FTransferCustomers = nullptr;
    QLineEdit *FProduct = nullptr;
    QPushButton *FSelectProduct = nullptr, *FTransfer = nullptr;
    // Five new attributes here against three in the search's FItemAtt: a loop over one set must
    // not take its size from the other. The attribute values are three in both.
    std::array<QCheckBox *, 5> FChkAtt{};
    std::array<QLineEdit *, 5> FNewAtt{};
    std::array<QCheckBox *, 3> FChkAttValue{};
    std::array<QLineEdit *, 3> FNewAttValue{};
    // Starts at 0, before a product is chosen. The ID needs a field of its own because FProduct
    // holds only text.
    int FNewProductID = 0;
};
