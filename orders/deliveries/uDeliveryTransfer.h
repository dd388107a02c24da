#pragma once
#include <QString>

class TCore;
class TPgQuery;

// Books the idle, available, unallocated stock of one delivery over to a new delivery on
// another purchase order, as if it had been received there. The units follow their stock
// to the new delivery, so the same stock cannot be transferred twice.
class TCDeliveryTransfer
{
public:
    TCDeliveryTransfer(TCore &core, TPgQuery &query);

    // Runs in a transaction of its own (the caller holds none); any refusal rolls the
    // whole transfer back and is raised with its text. Gives the new delivery's id.
    int Transfer(int deliveryID, const QString &targetPONo);
    // The same inside the caller's transaction, which commits or rolls back.
    int TransferJoined(int deliveryID, const QString &targetPONo);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};

// The session's transfer, for the screens.
int TransferDeliveryToPO(TPgQuery &query, int deliveryID, const QString &targetPONo);
