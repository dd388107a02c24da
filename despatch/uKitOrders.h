#pragma once
#include <QString>

class TCore;
class TPgQuery;

// One kit to complete, as the operator gave it.
struct TKitCompletion
{
    int KitOrderID = 0;
    int PromoOrderLineID = 0;
    QString DUNo, BinNo, PalletNo;
    QString SKUNo;      // checked against the promo line's product when CheckSKU
    bool CheckSKU = false;
    bool AddToKitLine = false; // a second kit into the DU raises its line instead of adding one
};

// Completing assembled kits: the components' stock is written off, the kit order closed
// 'Kit complete', and one kit unit goes into a DU as packed stock of the promo order line.
// Runs in the caller's transaction; a refusal raises its text and the caller rolls back.
class TCKitOrders
{
public:
    TCKitOrders(TCore &core, TPgQuery &query, TPgQuery &query2);

    static constexpr int KitReason = 122;

    void CompleteKit(const TKitCompletion &kit);
    // A multi-kit close's DU before anything else is counted: a new one is made in its bin
    // (refused without one); an existing one is tested with each kit.
    void PrepareDU(const TKitCompletion &kit);

private:
    struct TDU
    {
        int HUID = 0, BinID = 0, AreaID = 0, BuildingID = 0;
    };
    TDU FindOrCreateDU(const TKitCompletion &kit, int promoOrderID);

    TCore &FCore;
    TPgQuery &FQuery;
    TPgQuery &FQuery2;
};
