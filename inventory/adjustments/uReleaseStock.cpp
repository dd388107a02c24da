/*
 * Turns the held stock of deliveries into available stock in one transaction, going delivery by
 * delivery, HU by HU and line by line. One query object runs every statement, so a result set is
 * copied into a vector before the next statement replaces it. Checks and updates alternate per HU:
 * a refusal at a later HU comes after earlier ones were already updated, and the rollback is what
 * undoes them.
 */
#include "inventory/adjustments/uReleaseStock.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <vector>

TCReleaseStock::TCReleaseStock(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

int TCReleaseStock::Release(const QStringList &deliveryIDs)
{
    QList<qint64> ids;
    // Spaces around an entry are accepted, so " 12 " is 12, while an empty entry raises. An empty
    // list releases nothing and returns 0.
    for (const QString &entry : deliveryIDs) {
        bool ok = false;
        const qint64 id = entry.trimmed().toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Invalid delivery ID '") + entry + QStringLiteral("' - must be numeric"));
        ids.append(id);
    }
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    int released = 0;
    for (const qint64 deliveryID : ids) {
        struct THU
        {
            int HUID, StatusID;
            QString HUNo;
        };
        std::vector<THU> hus;
        // Locked, so a handheld cannot change the units between the checks and the release.
        RunSQL(FQuery,
               QStringLiteral("select h.HUID, h.HUNO, h.STATUSID from HUHEADER h"
                              " where h.DELIVERYID = :DELIVERYID::bigint order by h.HUID for update of h"),
               {{QStringLiteral("DELIVERYID"), deliveryID}});
        for (; !FQuery.Eof(); FQuery.Next())
            hus.push_back({int(FQuery.FieldByName("HUID").AsInteger()), int(FQuery.FieldByName("STATUSID").AsInteger()),
                           FQuery.FieldByName("HUNO").AsString()});
        bool marked = false;
        for (const THU &hu : hus) {
            // Tested before the lines are read, so an HU that is not idle stops the release even
            // when its stock is already available.
            if (hu.StatusID != IdleHU)
                throw Exception(QStringLiteral("HU ") + hu.HUNo + QStringLiteral(" is not in an IDLE status"));
            struct TLine
            {
                int HULineID, ItemID, UnitQty, StatusID;
            };
            std::vector<TLine> lines;
            // Available lines are left out. A delivery named twice therefore finds nothing on its
            // second pass, and gets no second adjustment or stamp.
            RunSQL(FQuery,
                   QStringLiteral("select HULINEID, ITEMID, UNITQTY, STATUSID from HULINE"
                                  " where HUID = :HUID::int and STATUSID <> :AVAILABLE::int order by HULINEID for update"),
                   {{QStringLiteral("HUID"), hu.HUID}, {QStringLiteral("AVAILABLE"), Available}});
            for (; !FQuery.Eof(); FQuery.Next())
                lines.push_back({int(FQuery.FieldByName("HULINEID").AsInteger()),
                                 int(FQuery.FieldByName("ITEMID").AsInteger()),
                                 int(FQuery.FieldByName("UNITQTY").AsInteger()),
                                 int(FQuery.FieldByName("STATUSID").AsInteger())});
            // The HU's lines are checked in a loop of their own, ahead of its first update and
            // journal entry.
            for (const TLine &line : lines)
                if (line.StatusID != OnHold && line.StatusID != QCChecked)
                    throw Exception(QStringLiteral("HU ") + hu.HUNo
                                    + QStringLiteral(" contains stock that is not in ON HOLD or QC Checked status"));
            for (const TLine &line : lines) {
                RunSQL(FQuery, QStringLiteral("update HULINE set STATUSID = :AVAILABLE::int where HULINEID = :HULINEID::int"),
                       {{QStringLiteral("AVAILABLE"), Available}, {QStringLiteral("HULINEID"), line.HULineID}});
                // The journal entry carries the line's full quantity, although UNITQTY in HULINE
                // stays as it is; the change is in the status.
                TCStockAdjustments(FCore, FQuery)
                    .WriteAtHU({.TranUID = FCore.User().FUID, .ReasonID = ReleaseReason, .ItemID = line.ItemID,
                                .UnitQty = line.UnitQty, .HULineID = line.HULineID, .DeliveryID = deliveryID},
                               hu.HUID, {.ZeroForNoPlace = true});
                marked = true;
                ++released;
            }
        }
        // now() is the start of the transaction in PostgreSQL, so the deliveries stamped by one
        // call share the same QCRELEASEDATE.
        if (marked)
            RunSQL(FQuery,
                   QStringLiteral("update DELIVERYHEADER set QCRELEASEDATE = now(), QCRELEASEUID = :UID::int,"
                                  " EXPORTID = -1 where DELIVERYID = :DELIVERYID::bigint"),
                   {{QStringLiteral("UID"), FCore.User().FUID}, {QStringLiteral("DELIVERYID"), deliveryID}});
    }
    transaction.Commit();
    return released;
}
