#pragma once
#include <QString>

class TCore;
class TPgQuery;

// The receipt of a notice delivery in one step: every announced unit becomes a unit of
// the same number on the delivery's pallet (REF1) in its receiving bin, holding exactly
// the advised quantities. Works in the caller's open transaction and raises on any
// refusal; the caller rolls back the whole receipt.
class TCAutoReceiveASN
{
public:
    TCAutoReceiveASN(TCore &core, TPgQuery &query);

    // Returns the pallet (container) number of the delivery.
    QString Receive(int deliveryId);

private:
    [[maybe_unused]] TCore &FCore;
    TPgQuery &FQuery;
};
