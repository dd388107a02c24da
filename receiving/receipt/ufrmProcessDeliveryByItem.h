#pragma once
#include "core/widgets/uModalForm.h"

#include <functional>

class TReceiveHUForm;

// "Process Delivery by Item": receives a started delivery item first, then weight,
// quantity, pallet and bin of each unit; it also accepts the delivery.
class TfrmProcessDeliveryByItem : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmProcessDeliveryByItem(QWidget *owner = nullptr);

    void Open(int deliveryID, int poid, bool mixedPallet, bool overReceive, bool combinePallet);
    TReceiveHUForm &Form() const { return *FForm; }

    // "Accept delivery": filled by the acceptance; the button stays disabled until then.
    static std::function<void(TfrmProcessDeliveryByItem &screen)> &AcceptDeliveryHook();

    // Ends the screen with OK (after an accepted delivery).
    void CloseWithOK();

private:
    TReceiveHUForm *FForm = nullptr;
};
