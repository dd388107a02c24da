#pragma once
#include <QList>
#include <QString>

class TCore;
class TPgQuery;

// Combining handling units into one and archiving the emptied ones. Made per action on
// the session and the caller's query.
class TCCombine
{
public:
    TCCombine(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

    // Moves the stock of the source units (by id) into the target, an
    // existing unit or one made for the purpose, and archives the emptied sources.
    // Returns the target's id, -1 for a blank source list or target number. The units are
    // locked in key order (their deliveries first) before they are checked; a new
    // target's number is held until the transaction ends. Needs an open transaction.
    // Returns -1 for an empty source list too.
    int CombineHUs(const QList<int> &sourceHUIds, const QString &targetHUNo, int huTypeId, bool createTarget);
    // The same in a transaction of its own.
    int CombineHUsInTransaction(const QList<int> &sourceHUIds, const QString &targetHUNo, int huTypeId,
                                bool createTarget);
    // Every unit of the pallet into a new target, in a transaction of its own.
    int CombinePalletIntoHU(const QString &palletNo, const QString &targetHUNo, int huTypeId);
    // Moves an empty unit (not a pick unit) into HUARCHIVE, stamped with the database's
    // clock; false when it is missing, a pick unit or still holds a line. query2 is a
    // second query of the same connection. Needs an open transaction.
    bool ArchiveEmptyHU(TPgQuery &query2, int huId, int archiveReasonId);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
