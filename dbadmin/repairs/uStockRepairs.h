#pragma once
#include "core/db/uDatabasePG.h"
#include "dbadmin/repairs/uRepairService.h"

#include <QList>
#include <QString>

#include <functional>

class TCore;
class TPgQuery;

// Once-off repairs of stock and journal data: order lines of old despatch-unit counts,
// allocated stock already in its target area, placeholder route values in MOVEMENTS, the
// route history of older versions, doubled deliveries, split available lines, a list of
// units moved to bins, stock-adjustment recon and the stock prints of storage units. Each
// action runs in its own transaction(s) on the caller's connection (none may be open).
class TCStockRepairs : public TCRepairService
{
public:
    TCStockRepairs(TCore &core, TPgQuery &query);

    // The most count movements one run of UpdateDUCounts links, so its transaction stays bounded.
    int MaxCountRows = 50000;
    // Counts on a connection of its own in a worker thread while window events go on.
    std::function<int(const QString &sql)> CountInThread;

    int UpdateDUCounts();
    int UpdatePickReady();
    void FixRouteIDNullPallet();
    void HURouteArchiveBegin();
    // The received lines of units of these deliveries that have exactly one receipt line
    // are taken out of the delivery; lists each and asks before committing.
    void FixMultiDeliveryHUs(const QList<int> &deliveryIDs);
    void FixDecantRelease();
    // Lines "HU number,bin number"; true when committed.
    bool MoveHUList(const QString &fileName);
    void RunAdjustmentRecon(bool insertCorrections);
    void UpdateHUStockPrints();

private:
    // One (ORDERID, ORDERLINEID) pair from the rows the statement lists; false when there is
    // none or more than one (then multiple is set).
    bool SinglePair(const QString &sql, const TSqlParams &params, QVariant &orderID, QVariant &orderLineID,
                    bool &multiple);
    void ClearPlaceholder(const QString &countSql, const QString &updateSql, const QString &checking,
                          const QString &none, const QString &updating, const QString &updated);
    void MoveOneUnit(const QString &huNo, const QString &binNo);
    void CopyRoutesToArchive(const QString &sourceSql, const QString &huColumn, const QString &buildingColumn,
                             const QString &dateColumn);
    void DropRouteColumns(const QString &table, const QStringList &columns);
    void FillRouteDestinations();
    void CommitPoint();

    TCore &FCore;
    TPgQuery &FQuery;
};
