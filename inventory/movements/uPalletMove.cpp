/*
 * Plans moves by writing HUROUTE rows for the HUs of a pallet; the BINID of the HUs is left as it
 * is. A move into a VNA area takes one leg, or two with a P&D bin in between, while a move to an
 * ordinary area takes a single leg without a bin. Both entry points open the transaction, lock and
 * check each pallet, write its legs and commit after the last pallet, so one failing pallet leaves
 * before the commit of the whole list. Nearly every step runs on the one shared FQuery, so values
 * needed later are copied out before the next statement.
 */
#include "inventory/movements/uPalletMove.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uSlotting.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <vector>

TCPalletMove::TCPalletMove(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// A bin is free when no HU stands in it and no route leads to it. The route test is what reserves
// a bin: legs written earlier in the same transaction are seen here, so reading the list again
// cannot offer a bin already planned. The two output lists run in parallel, and callers must
// remove from both together. A null binRow means the whole area, while an empty string is still a
// row to match.
void TCPalletMove::FindFreeBins(TPgQuery &query, int areaID, const QString *binRow, QList<int> &binIDs,
                                QStringList &binRows)
{
    binIDs.clear();
    binRows.clear();
    TSqlParams params{{QStringLiteral("AREAID"), areaID}};
    QString sql = QStringLiteral("select bn.BINID, bn.BINROW from BINS bn where bn.AREAID = :AREAID::int"
                                 " and not exists (select 1 from HUHEADER h where h.BINID = bn.BINID)"
                                 " and not exists (select 1 from HUROUTE r where r.BINID = bn.BINID)");
    if (binRow) {
        sql += QStringLiteral(" and bn.BINROW::text = :BINROW");
        params.append({QStringLiteral("BINROW"), *binRow});
    }
    sql += QStringLiteral(" order by bn.BINPRIORITY, bn.BINROW, bn.BINNO");
    RunSQL(query, sql, params);
    for (; !query.Eof(); query.Next()) {
        binIDs.append(query.FieldByName("BINID").AsInteger());
        binRows.append(query.FieldByName("BINROW").AsString());
    }
}

// Tests the HUs in HUID order and reports only the first fault, so the text is the same on each
// call for unchanged data. The type is tested before the status and the status before the route.
// With withStop a result reads like "HU 12 on pallet P7 is not in IDLE status."; without it the
// full stop is missing. It takes no locks, so the answer holds for writing only when LockAndCheck
// calls it.
QString TCPalletMove::CheckPallet(const QString &palletNo, bool withStop)
{
    RunSQL(FQuery,
           QStringLiteral("select HUNO, HUTYPEID, ROUTEID, STATUSID from HUHEADER where PALLETNO = :PALLETNO"
                          " order by HUID"),
           {{QStringLiteral("PALLETNO"), palletNo}});
    const QString stop = withStop ? QStringLiteral(".") : QString();
    for (; !FQuery.Eof(); FQuery.Next()) {
        const QString head = QStringLiteral("HU ") + FQuery.FieldByName("HUNO").AsString() + QStringLiteral(" on pallet ")
                             + palletNo;
        if (FQuery.FieldByName("HUTYPEID").AsInteger() != 1)
            return head + QStringLiteral(" is not a STORAGE type HU") + stop;
        if (FQuery.FieldByName("STATUSID").AsInteger() != 1053)
            return head + QStringLiteral(" is not in IDLE status") + stop;
        if (!FQuery.FieldByName("ROUTEID").IsNull())
            return head + QStringLiteral(" already has a next route/destination") + stop;
    }
    return {};
}

// The row locks last until the transaction ends, so this must run inside the one its callers have
// opened. Locking in HUID order makes two sessions that want the same pallet queue up instead of
// blocking each other crosswise.
void TCPalletMove::LockAndCheck(const QString &palletNo, bool withStop)
{
    // Locked first, so a handheld's route made since the check pass cannot be overwritten.
    RunSQL(FQuery, QStringLiteral("select HUID from HUHEADER where PALLETNO = :PALLETNO order by HUID for update"),
           {{QStringLiteral("PALLETNO"), palletNo}});
    if (const QString fault = CheckPallet(palletNo, withStop); !fault.isEmpty())
        throw Exception(fault);
}

// Writes one leg for the whole pallet: the HUs share a ROUTENO, and each gets a ROUTEID of its
// own. With pointHUs the HU header is set to this leg as its next route, which is also what makes
// CheckPallet refuse the pallet from then on. A later leg must be written with pointHUs false, or
// it would replace the first one as the next destination.
void TCPalletMove::WriteLeg(const QString &palletNo, int routeTypeID, int buildingID, int areaID, int binID,
                            const QString &routeDesc, bool pointHUs)
{
    // The ids are read into a list first because the loop reuses FQuery for the sequence, the
    // insert and the update.
    const QList<int> hus = SelectIntList(FQuery, QStringLiteral("select HUID from HUHEADER where PALLETNO = :PALLETNO order by HUID"),
                                         {{QStringLiteral("PALLETNO"), palletNo}});
    const int routeNo = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ROUTENO"));
    for (const int huID : hus) {
        const int routeID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ROUTEID"));
        RunSQL(FQuery,
               QStringLiteral("insert into HUROUTE (ROUTEID, ROUTENO, ROUTETYPEID, HUID, BUILDINGID, AREAID, BINID,"
                              " ROUTEDESC, EXPHU, CREATEUID) values (:ROUTEID::int, :ROUTENO::int, :TYPE::int,"
                              " :HUID::int, :BUILDINGID::int, :AREAID::int, :BINID::int, :DESC, 1, :UID::int)"),
               {{QStringLiteral("ROUTEID"), routeID},
                {QStringLiteral("ROUTENO"), routeNo},
                {QStringLiteral("TYPE"), routeTypeID},
                {QStringLiteral("HUID"), huID},
                {QStringLiteral("BUILDINGID"), buildingID},
                {QStringLiteral("AREAID"), areaID},
                {QStringLiteral("BINID"), binID > 0 ? QVariant(binID) : QVariant()},
                {QStringLiteral("DESC"), routeDesc},
                {QStringLiteral("UID"), FCore.User().FUID}});
        // Done after the insert, so the header points to a route row that already exists.
        if (pointHUs)
            RunSQL(FQuery, QStringLiteral("update HUHEADER set ROUTEID = :ROUTEID::int where HUID = :HUID::int"),
                   {{QStringLiteral("ROUTEID"), routeID}, {QStringLiteral("HUID"), huID}});
    }
}

// A pallet already in the source (P&D) area goes straight to a VNA bin of its own bin row. Any
// other pallet gets a P&D bin and a VNA bin of the same row. The order of palletNos matters, since
// earlier pallets take the better bins. A pallet listed twice fails on its second turn, because
// its HUs then have a route.
void TCPalletMove::MoveToVNA(const QStringList &palletNos, int vnaAreaID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery,
           QStringLiteral("select a.BUILDINGID, a.SOURCEAREAID, s.BUILDINGID as SOURCEBUILDINGID from AREAS a"
                          " left join AREAS s on s.AREAID = a.SOURCEAREAID where a.AREAID = :AREAID::int"),
           {{QStringLiteral("AREAID"), vnaAreaID}});
    // The left join keeps the row of an area without a source, so both an unknown area and a
    // missing source end here.
    if (FQuery.Eof() || FQuery.FieldByName("SOURCEAREAID").IsNull())
        throw Exception(QStringLiteral("The selected VNA area does not have a source area set up."));
    const int vnaBuilding = FQuery.FieldByName("BUILDINGID").AsInteger();
    const int sourceArea = FQuery.FieldByName("SOURCEAREAID").AsInteger();
    const int sourceBuilding = FQuery.FieldByName("SOURCEBUILDINGID").AsInteger();
    FQuery.Close();
    // Two stations planning into one VNA area (or through one P&D area) take turns, so
    // the later one reads the free bins with the earlier one's routes in them.
    for (const int area : {qMin(vnaAreaID, sourceArea), qMax(vnaAreaID, sourceArea)}) {
        // The smaller area id is locked first, so two runs using the same pair of areas cannot
        // each hold the lock the other waits for. PostgreSQL releases these locks when the
        // transaction ends.
        RunSQL(FQuery, QStringLiteral("select pg_advisory_xact_lock(hashtext('TCPalletMove.FreeBins'), :AREAID::int)"),
               {{QStringLiteral("AREAID"), area}});
        FQuery.Close();
    }
    QList<int> pdBins, vnaBins;
    QStringList pdRows, vnaRows;
    FindFreeBins(FQuery, sourceArea, nullptr, pdBins, pdRows);
    QString currentRow;
    // Tells "no row read yet" from a row whose name is empty, which would otherwise equal the
    // initial currentRow and skip the first read.
    bool haveRow = false;
    TSlotting slotting(this);
    for (const QString &pallet : palletNos) {
        LockAndCheck(pallet, true);
        if (!slotting.PalletAllowed(FQuery, pallet, vnaBuilding, vnaAreaID))
            throw Exception(QStringLiteral("Slotting rules denies this pallet in the target area"));
        RunSQL(FQuery,
               QStringLiteral("select distinct bn.BINID, bn.AREAID, bn.BINROW from HUHEADER h"
                              " left join BINS bn on bn.BINID = h.BINID where h.PALLETNO = :PALLETNO"),
               {{QStringLiteral("PALLETNO"), pallet}});
        int rows = 0, palletArea = 0;
        QString palletRow;
        for (; !FQuery.Eof(); FQuery.Next(), ++rows) {
            palletArea = FQuery.FieldByName("AREAID").AsInteger();
            palletRow = FQuery.FieldByName("BINROW").AsString();
        }
        // The select is distinct, so HUs sharing a bin give one row. HUs without a bin beside HUs
        // with one count as two places and are refused too.
        if (rows > 1)
            throw Exception(QStringLiteral("SYSERR883: Pallet ") + pallet + QStringLiteral(" exists in multiple bins"));
        int pdBin = 0, vnaBin = 0;
        if (palletArea == sourceArea) {
            currentRow = palletRow;
            haveRow = true;
            // Read anew for the pallet's own row; the list then stays in use for following pallets
            // as long as currentRow does not change.
            FindFreeBins(FQuery, vnaAreaID, &currentRow, vnaBins, vnaRows);
            if (!vnaBins.isEmpty()) {
                vnaBin = vnaBins.takeFirst();
                vnaRows.removeFirst();
            }
        } else {
            // Finds the first P&D bin whose row still has a free VNA bin. With P&D bins in rows A,
            // A, B and row A full in the VNA area, the first pass reads row A and drops a bin, the
            // second drops the other A bin without reading again, and the third reads row B and
            // takes a bin from each list. Dropped P&D bins stay out for the rest of the run.
            while (vnaBin == 0 && !pdBins.isEmpty()) {
                if (!haveRow || pdRows.first() != currentRow) {
                    currentRow = pdRows.first();
                    haveRow = true;
                    FindFreeBins(FQuery, vnaAreaID, &currentRow, vnaBins, vnaRows);
                }
                if (vnaBins.isEmpty()) {
                    pdBins.removeFirst();
                    pdRows.removeFirst();
                    continue;
                }
                pdBin = pdBins.takeFirst();
                pdRows.removeFirst();
                vnaBin = vnaBins.takeFirst();
                vnaRows.removeFirst();
            }
        }
        // The P&D bin is taken only together with a VNA bin, so testing the VNA bin covers both
        // cases.
        if (vnaBin == 0)
            throw Exception(QStringLiteral("There are not enough available bins in the P&D and VNA areas"));
        auto binNo = [this](int binID) {
            RunSQL(FQuery, QStringLiteral("select BINNO from BINS where BINID = :BINID::int"),
                   {{QStringLiteral("BINID"), binID}});
            return FQuery.FieldByName("BINNO").AsString();
        };
        if (pdBin)
            WriteLeg(pallet, 100, sourceBuilding, sourceArea, pdBin, binNo(pdBin), true);
        // The HUs are pointed to this leg only when there is no P&D leg before it, so each planned
        // HU points to its first leg.
        WriteLeg(pallet, 110, vnaBuilding, vnaAreaID, vnaBin, binNo(vnaBin), pdBin == 0);
    }
    transaction.Commit();
}

// The counterpart of MoveToVNA for areas without a source area; areas that have one are refused
// because they need the bin planning done there. The leg names no bin, so it reserves none in
// FindFreeBins, and areaText becomes the route description.
void TCPalletMove::MoveToArea(const QStringList &palletNos, int areaID, const QString &areaText)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("select BUILDINGID, SOURCEAREAID from AREAS where AREAID = :AREAID::int"),
           {{QStringLiteral("AREAID"), areaID}});
    if (FQuery.Eof())
        throw Exception(QStringLiteral("Select a destination area first"));
    if (!FQuery.FieldByName("SOURCEAREAID").IsNull())
        throw Exception(QStringLiteral(
            "The selected area has a 'source' area setup. These areas can not be used with this function"));
    const int buildingID = FQuery.FieldByName("BUILDINGID").AsInteger();
    TSlotting slotting(this);
    for (const QString &pallet : palletNos) {
        if (!slotting.PalletAllowed(FQuery, pallet, buildingID, areaID))
            throw Exception(QStringLiteral("Slotting rules denies this pallet in the target area"));
        LockAndCheck(pallet, false);
        WriteLeg(pallet, 120, buildingID, areaID, 0, areaText, true);
    }
    transaction.Commit();
}
