#pragma once

class TCore;
class TPgQuery;

// Acceptance of a delivery: its staged stock released (or held for QC). Made per action
// on the session and the caller's query; the operator's questions go through the
// message interface.
class TCAcceptDelivery
{
public:
    TCAcceptDelivery(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

    // Releases the staged stock of the delivery (or holds it for QC) and marks the
    // delivery accepted; false when the operator declined to accept an empty delivery.
    // Joins the caller's transaction, or runs in one of its own.
    bool AcceptDelivery(int deliveryId);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
