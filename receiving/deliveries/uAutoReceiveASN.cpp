/*
 * Turns the announced units of an ASN delivery into stock in a single pass. Receive locks and
 * checks the delivery, reads the announced units into memory, then for each one creates the HU
 * and, per intake line, the HU line, the received quantities and a DELIVERYLINE entry. All
 * statements share one query object, so each result is copied out and closed before the next
 * statement runs. A refusal can come after rows have been written for earlier units, which is why
 * the work depends on the caller's rollback.
 */
#include "receiving/deliveries/uAutoReceiveASN.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uHUNumbers.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QDateTime>

#include <vector>

namespace autoreceive_detail {

// One ASNHUHEADER row held in memory. The QVariant fields stay invalid when the column is NULL, so
// the new HU gets NULL rather than 0 or an empty text.
struct TAnnouncedUnit {
    int asnHUID = 0;
    QString huNo;
    QVariant weight, dimensionId, caseNo, batchNo, modelNo;
};

// One intake line of the unit being created; a NULL ordered quantity arrives here as 0.
struct TIntake {
    int intakeLineId = 0;
    int itemId = 0;
    int ordered = 0;
};

} // namespace autoreceive_detail

// Both objects are kept by reference and must outlive this one.
TCAutoReceiveASN::TCAutoReceiveASN(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCAutoReceiveASN::Receive(int deliveryId)
{
    using namespace autoreceive_detail;
    TPgQuery &q = FQuery;
    // The row lock keeps a second workstation from receiving the same delivery at once.
    q.Close();
    // The lock names dh alone because PostgreSQL refuses FOR UPDATE on the nullable side of an
    // outer join, and the bin, area and building are all left joined. It is held until the
    // caller's transaction ends.
    q.SetSQL(QStringLiteral(
        "SELECT dh.ASNID, dh.BINID, dh.REF1, dh.STATUSID, b.BINNO, a.AREANO, bu.BUILDINGNO FROM DELIVERYHEADER dh "
        "LEFT JOIN BINS b ON b.BINID = dh.BINID LEFT JOIN AREAS a ON a.AREAID = b.AREAID "
        "LEFT JOIN BUILDINGS bu ON bu.BUILDINGID = a.BUILDINGID WHERE dh.DELIVERYID = :DELIVERYID "
        "FOR UPDATE OF dh"));
    q.ParamByName("DELIVERYID").SetAsInteger(deliveryId);
    q.Open();
    if (q.IsEmpty())
        throw Exception(QStringLiteral("Delivery does not exist."));
    // 1041 is the status TCDeliveries::Start sets. Receive does not change it, so a repeated
    // receipt passes this test and has to be stopped by the pallet and quantity checks that
    // follow.
    if (q.FieldByName("ASNID").IsNull() || q.FieldByName("STATUSID").AsInteger() != 1041)
        throw Exception(QStringLiteral("Delivery ") + QString::number(deliveryId) +
                        QStringLiteral(" is not an ASN delivery in progress and can not be auto-received."));
    // Everything needed from the header is copied now, since the next statement on the same query
    // replaces the row.
    const int asnId = q.FieldByName("ASNID").AsInteger();
    const QVariant binId = q.FieldByName("BINID").IsNull() ? QVariant() : QVariant(q.FieldByName("BINID").AsInteger());
    const QString palletNo = q.FieldByName("REF1").AsString().trimmed();
    const QVariant pallet = TextOrNull(palletNo);
    const QVariant binNo = TextOrNull(q.FieldByName("BINNO").AsString());
    const QVariant areaNo = TextOrNull(q.FieldByName("AREANO").AsString());
    const QVariant buildingNo = TextOrNull(q.FieldByName("BUILDINGNO").AsString());
    q.Close();
    // Taken once, so all HUs, HU lines and delivery lines of this receipt carry the same time.
    const QDateTime stamp = QDateTime::currentDateTime();

    // A delivery without a REF1 skips this check. Otherwise the count runs over the whole HUHEADER
    // table, so a pallet number that holds HUs of another delivery is refused as well.
    if (!palletNo.isEmpty()) {
        const int units = SelectInt(q, QStringLiteral("SELECT count(*) FROM HUHEADER WHERE PALLETNO = :PALLETNO"),
                                    {{QStringLiteral("PALLETNO"), palletNo}});
        if (units > 0)
            throw Exception(QStringLiteral("Pallet number '") + palletNo +
                            QStringLiteral("' (Delivery > Ref1) already exist for this ASN and contains ") +
                            QString::number(units) + QStringLiteral(" HUs"));
    }
    // Setting lines received by hand to the advised quantities would understate what
    // is already in stock.
    if (SelectInt(
            q,
            QStringLiteral("SELECT count(*) FROM INTAKELINE WHERE ASNID = :ASNID AND (coalesce(RECEIVEDQTY, 0) <> 0 "
                           "OR coalesce(STACKEDQTY, 0) <> 0 OR coalesce(STAGEDQTY, 0) <> 0)"),
            {{QStringLiteral("ASNID"), asnId}}) > 0)
        throw Exception(QStringLiteral("Delivery ") + QString::number(deliveryId) +
                        QStringLiteral(" already has stock received against its ASN and can not be auto-received."));

    // Read completely before the first insert, because the loop below needs the query for its own
    // statements.
    std::vector<TAnnouncedUnit> announced;
    q.SetSQL(QStringLiteral("SELECT ASNHUID, ASNHUNO, HUWEIGHT, DIMENSIONID, CASENO, BATCHNO, MODELNO FROM ASNHUHEADER "
                            "WHERE ASNID = :ASNID ORDER BY ASNHUNO, ASNHUID"));
    q.ParamByName("ASNID").SetAsInteger(asnId);
    q.Open();
    // Reads from the row the query stands on, so it can be used only while this result is open.
    const auto value = [&q](const char *field) {
        return q.FieldByName(field).IsNull() ? QVariant() : q.FieldByName(field).AsVariant();
    };
    for (q.First(); !q.Eof(); q.Next()) {
        TAnnouncedUnit u;
        u.asnHUID = q.FieldByName("ASNHUID").AsInteger();
        u.huNo = q.FieldByName("ASNHUNO").AsString();
        u.weight = value("HUWEIGHT");
        // A dimension id of 0 is treated like NULL: dimensionId stays invalid and the HU is stored
        // without a dimension.
        if (!q.FieldByName("DIMENSIONID").IsNull() && q.FieldByName("DIMENSIONID").AsInteger() != 0)
            u.dimensionId = q.FieldByName("DIMENSIONID").AsInteger();
        u.caseNo = value("CASENO");
        u.batchNo = value("BATCHNO");
        u.modelNo = value("MODELNO");
        announced.push_back(u);
    }
    q.Close();

    for (const TAnnouncedUnit &u : announced) {
        // Reserved, so an announced number another workstation is making meanwhile is
        // refused here instead of made twice.
        const QString inUse = QStringLiteral("HU ") + u.huNo + QStringLiteral(" already exists");
        // Any result other than 0 is taken as a number already in use, and the whole receipt
        // stops, including units handled earlier in the loop.
        if (ReserveHUNo(q, u.huNo) != 0)
            throw Exception(inUse);
        // Drawn before the insert because the HU lines, the duplicate check and the delivery lines
        // below all refer to the same id.
        const int huId = GetNextSequenceValue(q, QStringLiteral("GEN_HUID"));
        RunHUNoSQL(
            q, inUse,
            QStringLiteral("INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, PALLETNO, DELIVERYID, STACKDATE, "
                           "CREATEUID, STATUSID, DIMENSIONID, HUWEIGHT, NOTE1, NOTE2, NOTE3) VALUES (:HUID, :HUNO, 1, "
                           ":BINID, :PALLETNO, :DELIVERYID, :STAMP, 0, 1053, :DIMENSIONID, :HUWEIGHT, :NOTE1, :NOTE2, "
                           ":NOTE3)"),
            {{QStringLiteral("HUID"), huId},
             {QStringLiteral("HUNO"), u.huNo},
             {QStringLiteral("BINID"), binId},
             {QStringLiteral("PALLETNO"), pallet},
             {QStringLiteral("DELIVERYID"), deliveryId},
             {QStringLiteral("STAMP"), stamp},
             {QStringLiteral("DIMENSIONID"), u.dimensionId},
             {QStringLiteral("HUWEIGHT"), u.weight},
             {QStringLiteral("NOTE1"), u.caseNo},
             {QStringLiteral("NOTE2"), u.batchNo},
             {QStringLiteral("NOTE3"), u.modelNo}});

        // Collected first for the same reason as the units. The HU has already been inserted, so
        // an announced unit without intake lines becomes an empty HU.
        std::vector<TIntake> lines;
        q.SetSQL(QStringLiteral("SELECT INTAKELINEID, ITEMID, coalesce(ORDEREDQTY, 0) AS ORDEREDQTY FROM INTAKELINE "
                                "WHERE ASNID = :ASNID AND ASNHUID = :ASNHUID ORDER BY INTAKELINEID"));
        q.ParamByName("ASNID").SetAsInteger(asnId);
        q.ParamByName("ASNHUID").SetAsInteger(u.asnHUID);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            lines.push_back({q.FieldByName("INTAKELINEID").AsInteger(), q.FieldByName("ITEMID").AsInteger(),
                             q.FieldByName("ORDEREDQTY").AsInteger()});
        q.Close();
        for (const TIntake &l : lines) {
            // An item may occur once in an HU. If a unit announces item 7 with 5 pieces and again
            // with 3, the first line is inserted, the second finds a count of 1, and the receipt
            // is refused rather than merged to 8.
            if (SelectInt(q, QStringLiteral("SELECT count(*) FROM HULINE WHERE HUID = :HUID AND ITEMID = :ITEMID"),
                          {{QStringLiteral("HUID"), huId}, {QStringLiteral("ITEMID"), l.itemId}}) > 0)
                throw Exception(QStringLiteral("Item already exists in this HU|HU=") + u.huNo);
            RunSQL(
                q,
                QStringLiteral("INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, CREATEDATE, CREATEUID, STATUSID) "
                               "VALUES (:HULINEID, :HUID, :ITEMID, :QTY, :STAMP, 0, 1062)"),
                {{QStringLiteral("HULINEID"), GetNextSequenceValue(q, QStringLiteral("GEN_HULINEID"))},
                 {QStringLiteral("HUID"), huId},
                 {QStringLiteral("ITEMID"), l.itemId},
                 {QStringLiteral("QTY"), l.ordered},
                 {QStringLiteral("STAMP"), stamp}});
            // Copies the column itself instead of the value read earlier, so a NULL ordered
            // quantity stays NULL here, while the HU line and the delivery line get 0.
            RunSQL(q,
                   QStringLiteral("UPDATE INTAKELINE SET RECEIVEDQTY = ORDEREDQTY, STACKEDQTY = ORDEREDQTY, "
                                  "STAGEDQTY = ORDEREDQTY WHERE INTAKELINEID = :ID"),
                   {{QStringLiteral("ID"), l.intakeLineId}});
            // Receiving, stacking and staging happen in one step, so one entry carries the same
            // figure three times: an advised 12 is logged as 12 received, 12 stacked and 12
            // staged. Building, area, bin, pallet and HU number are stored as text, so the entry
            // keeps the place of receipt even if the HU moves later.
            RunSQL(q,
                   QStringLiteral("INSERT INTO DELIVERYLINE (DELIVERYID, INTAKELINEID, TRANTYPEID, TRANDATE, TRANUID, "
                                  "HUID, BUILDINGNO, AREANO, BINNO, PALLETNO, HUNO, ITEMID, RECEIVEDQTY, STACKEDQTY, "
                                  "STAGEDQTY) VALUES (:DELIVERYID, :INTAKELINEID, 104, :STAMP, 0, :HUID, :BUILDINGNO, "
                                  ":AREANO, :BINNO, :PALLETNO, :HUNO, :ITEMID, :QTY, :QTY, :QTY)"),
                   {{QStringLiteral("DELIVERYID"), deliveryId},
                    {QStringLiteral("INTAKELINEID"), l.intakeLineId},
                    {QStringLiteral("STAMP"), stamp},
                    {QStringLiteral("HUID"), huId},
                    {QStringLiteral("BUILDINGNO"), buildingNo},
                    {QStringLiteral("AREANO"), areaNo},
                    {QStringLiteral("BINNO"), binNo},
                    {QStringLiteral("PALLETNO"), pallet},
                    {QStringLiteral("HUNO"), u.huNo},
                    {QStringLiteral("ITEMID"), l.itemId},
                    {QStringLiteral("QTY"), l.ordered}});
        }
    }
    // This is the trimmed REF1, and it is empty when the delivery names no pallet.
    return palletNo;
}
