#pragma once
#include "core/widgets/uModalForm.h"

class TDBGrid;
class TPgQuery;

// "Shipment Destinations": the order destinations of every DU line on a shipment, once each.
class TfrmShipmentDestinations : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmShipmentDestinations(QWidget *owner = nullptr);

    int ShipmentID = 0;
    void ShowDestinations();
    TPgQuery *dtDestinations() const { return FQuery; }
    TDBGrid *grdDestinations() const { return FGrid; }

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TPgQuery *FQuery = nullptr;
    TDBGrid *FGrid = nullptr;
};
