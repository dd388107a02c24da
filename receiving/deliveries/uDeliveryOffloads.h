#pragma once
#include <QList>
#include <QString>

class TCore;
class TPgQuery;

// What the offload panel holds, as typed.
struct TOffloadInput {
    QString LoadNo;
    QString SealNo;
    QString BoxCount;
    QString AdvisedQty;
    QString Reference1;
    QString Reference2;
};

// The loads offloaded for a delivery (DELIVERYOFFLOADS). Works in the caller's open
// transaction; refusals and failures are raised with their text.
class TCDeliveryOffloads
{
public:
    TCDeliveryOffloads(TCore &core, TPgQuery &query);

    // A new load key from GEN_LOADID; a key drawn and not saved is not reused.
    int NewLoadKey();
    // The refusals in their order: load number, box count, advised quantity.
    static void Check(const TOffloadInput &input);
    // Inserts the row under loadId (isNew) or updates it; the user saves it.
    void Save(int loadId, bool isNew, int deliveryId, const TOffloadInput &input);
    void Delete(const QList<int> &loadIds);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
