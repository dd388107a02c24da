#pragma once
#include <QDialog>

class TReceiveHUForm;

// "Process Delivery by Pallet": receives a started delivery pallet by pallet, the bin and
// pallet first, then item, weight and quantity of each unit.
class TfrmProcessDeliveryByPallet : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmProcessDeliveryByPallet(QWidget *owner = nullptr);

    // Takes the delivery as the delivery list passes it and opens it.
    void Open(int deliveryID, int poid, bool mixedPallet, bool overReceive, bool combinePallet);

    TReceiveHUForm &Form() const { return *FForm; }

private:
    TReceiveHUForm *FForm = nullptr;
};
