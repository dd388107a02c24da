#pragma once
#include "dbadmin/repairs/uRepairService.h"

#include <QDateTime>
#include <QString>

#include <functional>

class TCore;
class TPgQuery;

// Once-off repairs of despatch data written by older versions: SUN tracking numbers of
// despatch units and orders, the despatch journal's weight, dimension and tracking
// number, the export ids of old deliveries and shipments, and the units' despatch date.
// Each action runs in a transaction of its own on the caller's connection (none may be
// open) and ends with it committed or rolled back.
class TCDespatchRepairs : public TCRepairService
{
public:
    TCDespatchRepairs(TCore &core, TPgQuery &query);

    // The input box: false for Cancel. Tests put their own.
    std::function<bool(QString &value, const QString &caption, const QString &prompt)> OnInput;

    void UpdateDUTrackingNo();
    void UpdateTrackNoForOrder();
    void UpdateTrackNoForArchivedOrder();
    // Returns the number of orders numbered, -1 when refused.
    int UpdateOrderTrackingNos();
    void UpdateStockDespatched();
    void UpdateDeliveryHeaders();
    void UpdateShipments();
    void UpdateDespatchDateOnHUHeader();

private:
    // A delivery or shipment still without its export, and the texts naming it.
    struct TExportTarget
    {
        int id;
        QString desc;
        QDateTime date;
    };
    struct TExportLink
    {
        QString table, keyColumn, descExpression, dateColumn;
        int status, reason;
        QString step, countTail;
        bool deleteWithout;
        std::function<QString(const TExportTarget &)> none, multiple;
    };
    // Gives each target of the link the one export id of its stock adjustments; asks
    // "Commit transaction?" at the end.
    void LinkExportIDs(const TExportLink &link);
    // The account prefix of the SUN numbers; empty (with the message shown) when unset.
    QString SunPrefix();
    bool Ask(QString &value, const QString &caption, const QString &prompt);
    void NumberUnitsOfOrder(const QString &caption, const QString &table, const QString &unitsSql,
                            const QString &noneText);
    // One pass of the StockDespatched update from HUHEADER or HUARCHIVE.
    void CopyUnitsToStockDespatched(const QString &table);
    void CommitPoint();

    TCore &FCore;
    TPgQuery &FQuery;
};
