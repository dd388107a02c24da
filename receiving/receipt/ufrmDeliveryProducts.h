#pragma once
#include "receiving/receipt/uReceiveHU.h"

#include <QDialog>

class QPushButton;
class TDBGrid;
class TPgQuery;

// "Delivery Products": the intake lines of an order, one row per line, for the receiving
// screens to pick the item of the next unit from.
class TfrmDeliveryProducts : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDeliveryProducts(QWidget *owner = nullptr);

    int POID = 0;
    // The chosen line after "Select".
    TDeliveryProduct Selected;

    // (Re)reads the list in the grid's sort order.
    void LoadProducts();
    void btnSelectClick();

    TPgQuery *qryProducts() const { return FProducts; }
    TDBGrid *grdProducts() const { return FGrid; }
    QPushButton *btnSelect() const { return FSelect; }

    // Shows the picker for the order; true with the chosen line.
    static bool Pick(QWidget *owner, int poid, TDeliveryProduct &picked);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TPgQuery *FProducts = nullptr;
    TDBGrid *FGrid = nullptr;
    QPushButton *FSelect = nullptr;
};
