/*
 * Closes whole orders and despatches single DUs or pallets of DUs by moving quantities between the
 * bucket columns of ORDERLINE, changing HU line statuses and stamping the HU and order headers.
 * The public calls reset their results, run a worker that signals a refusal by exception, and turn
 * that exception into ErrorText and a false return. Closing an order and despatching its last DU
 * share the bucket check and the final header update. FQuery holds the row set being looped over,
 * while FRead and FWrite serve the lookups and updates made inside the loop, so a helper called
 * there must leave FQuery alone. Order rows are locked before HU rows on both paths, and no commit
 * or rollback is issued here, so the locks and any half-done writes last until the caller ends the
 * transaction.
 */
#include "despatch/despatching/uOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "core/stock/uHURouting.h"
#include "despatch/uRefusal.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"

#include <QDateTime>
#include <QSet>

#include <stdexcept>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kContactAdmin = QStringLiteral("Please contact your systems administrator.");

// The fifteen buckets that add up to the ordered quantity.
const char *const BalanceBuckets[] = {"QTYNW", "QTYAL", "QTYPR", "QTYPI", "QTYPA", "QTYPD", "QTYCK", "QTYDP",
                                      "QTYCG", "QTYCD", "QTYSL", "QTYCN", "QTYSD", "QTYCA", "QTYCM"};

// The order-line column that counts stock of an HU-line status, empty for none.
QString CloseBucketOf(int status)
{
    // A line of 6 units in status 1305 is counted in QTYCK, so closing takes 6 from QTYCK and adds
    // 6 to QTYDP or QTYCM. The returned name is pasted into the SQL text as a column name, so it
    // must stay a fixed literal, and a caller has to refuse the empty result before building a
    // statement with it.
    switch (status) {
    case 1300: return QStringLiteral("QTYPD");
    case 1305: return QStringLiteral("QTYCK");
    case 1320: return QStringLiteral("QTYCN");
    case 1315: return QStringLiteral("QTYSL");
    case 1308: return QStringLiteral("QTYCD");
    default: return {};
    }
}

QString DateText(const TField &field)
{
    // Case matters in this Qt format: MM is the month, mm the minutes, and HH gives the 24-hour
    // clock.
    return field.AsDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace

TCOrders::TCOrders(TCore &core, TPgQuery &read, TPgQuery &query, TPgQuery &write)
    : FCore(core), FRead(read), FQuery(query), FWrite(write)
{
}

// A false return can carry more than ErrorText. The texts SecurityOverride and MultiAreaStock are
// codes rather than messages: ErrorCount then holds the units or areas concerned, and the caller
// can repeat the call with the matching option set. All four result members are cleared first so
// nothing from an earlier order shows through.
bool TCOrders::CloseOrder(int orderID, int userID, const TCloseOrderOptions &options)
{
    ErrorText.clear();
    OrderNo.clear();
    ErrorCount = 0;
    AreaList.clear();
    try {
        DoCloseOrder(orderID, userID, options);
        return true;
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
        return false;
    }
}

// Runs in a fixed order: lock the order, roll back unfinished stock if asked, check the buckets,
// check the HU lines, write the lines, then close the header. Three outcomes share the line loop:
// a release returns stock to status 1070 without despatch records, a promotion does the same but
// records it and changes the HU type, and an ordinary close marks the stock despatched.
void TCOrders::DoCloseOrder(int orderID, int userID, const TCloseOrderOptions &options)
{
    // Read before the order row is fetched, because this lookup is handed the same FRead that must
    // hold the order afterwards.
    const QString promoType = FCore.GetSystemKey(FRead, QStringLiteral("PROMO_ORDERTYPE_CODE"));
    // The order row is locked first, so two workstations cannot close one order together.
    RunSQL(FRead,
           QStringLiteral("select oh.ORDERNO, oh.STATUSID, oh.EXPORTTRIGGER, oh.CHECKMETHODID, oh.UNPACKBINID,"
                          " ot.ORDERTYPENO from ORDERHEADER oh left join ORDERTYPES ot on ot.ORDERTYPEID = oh.ORDERTYPEID"
                          " where oh.ORDERID = :ORDERID for update of oh"),
           {{QStringLiteral("ORDERID"), orderID}});
    if (FRead.Eof())
        Refuse(QStringLiteral("OrderID ") + QString::number(orderID) + QStringLiteral(" does not exist"));
    if (FRead.FieldByName("STATUSID").AsInteger() == 1450)
        Refuse(QStringLiteral("Order is already closed"));
    // The order's fields are copied into locals here since the setting and sequence lookups below
    // are given FRead too and can replace its current row.
    OrderNo = FRead.FieldByName("ORDERNO").AsString().trimmed();
    const bool exportOnDespatch = FRead.FieldByName("EXPORTTRIGGER").AsString().toUpper() == QLatin1String("DESPATCH");
    const bool hasUnpackBin = !FRead.FieldByName("UNPACKBINID").IsNull();
    const QString typeNo = FRead.FieldByName("ORDERTYPENO").AsString();
    const bool checked = FRead.FieldByName("CHECKMETHODID").AsInteger() != 0;
    const bool release = typeNo.toUpper() == QLatin1String("WAV");
    // An empty setting names no promotion type: untyped orders are despatched as usual.
    const bool promote = !promoType.isEmpty() && typeNo == promoType
                         && FCore.GetSystemKeyBool(FRead, QStringLiteral("DESP_PROMO_STOCK_TOAVAIL"));
    // One number is drawn per close and written as TRANGROUPID on each STOCKDESPATCHED row, which
    // ties the rows of this run together.
    const int groupID = GetNextSequenceValue(FRead, QStringLiteral("GEN_GROUPID"));

    // Must come before CheckBuckets, which refuses an order with open quantity. With 10 ordered, 6
    // in QTYPD and 4 in QTYPI, the rollback leaves QTYPI at 0 and QTYCM at 4, so the sum is still
    // 10 and the fully packed test passes.
    if (options.PartDespatch) {
        try {
            RollbackUnfinished(orderID);
        } catch (const std::exception &e) {
            // 55P03 is PostgreSQL's lock_not_available, raised by the NOWAIT select in
            // RollbackUnfinished. The text test also catches lock errors that arrive as another
            // exception type. Other failures, such as an HU that is not idle, are rethrown with
            // their own message.
            const auto *pg = dynamic_cast<const EPgError *>(&e);
            if ((pg && pg->sqlState() == QLatin1String("55P03")) || QString::fromUtf8(e.what()).contains(QLatin1String("lock")))
                Refuse(QStringLiteral(
                    "Stock linked to this order was mofified while attempting to rollback the WIP stock. Please ensure "
                    "all operations has stopped on this order prior to attempting to part despatch. No changes were "
                    "made. Please try again later."));
            throw;
        }
    }

    // An order with an UNPACKBINID skips only the balance comparison; the negative and fully
    // packed tests still apply to it.
    CheckBuckets(orderID, !hasUnpackBin);
    RunSQL(FRead, QStringLiteral("select coalesce(sum(QTYPD), 0) as QTYPD, coalesce(sum(QTYCG), 0) as QTYCG,"
                                 " coalesce(sum(QTYCD), 0) as QTYCD from ORDERLINE where ORDERID = :ORDERID"),
           {{QStringLiteral("ORDERID"), orderID}});
    const int packed = FRead.FieldByName("QTYPD").AsInteger();
    // On an order with a check method, units still in QTYPD have been packed but not checked. Five
    // such units give ErrorCount 5 and the text SecurityOverride, unless the caller has already
    // set SecurityOverridden.
    if (!options.SecurityOverridden && checked && packed > 0) {
        ErrorCount = packed;
        Refuse(QStringLiteral("SecurityOverride"));
    }
    if (FRead.FieldByName("QTYCG").AsInteger() >= 1 || FRead.FieldByName("QTYCD").AsInteger() >= 1)
        Refuse(QStringLiteral("The order contains stock in consolidating or consolidated status.") + kCrLf + kCrLf
               + QStringLiteral("Please complete consolidation before trying to close this order."));
    // AreaList gets one text line per area and stays filled even when the close goes on. Stock in
    // two areas gives ErrorCount 2 and a refusal until MultiAreaAccepted is set; a single area
    // never stops the close here. The inner joins leave out HUs that have no bin or area.
    if (FCore.GetSystemKeyBool(FRead, QStringLiteral("MULTIAREA_DESPATCH_WARNING"))) {
        RunSQL(FQuery,
               QStringLiteral("select a.AREANO, sum(hl.UNITQTY) as QTY from HULINE hl"
                              " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                              " join HUHEADER h on h.HUID = hl.HUID join BINS b on b.BINID = h.BINID"
                              " join AREAS a on a.AREAID = b.AREAID"
                              " where ol.ORDERID = :ORDERID and h.HUTYPEID = 4 group by a.AREANO order by a.AREANO"),
               {{QStringLiteral("ORDERID"), orderID}});
        int areas = 0;
        for (; !FQuery.Eof(); FQuery.Next(), ++areas)
            AreaList += QStringLiteral("Area ") + FQuery.FieldByName("AREANO").AsString().trimmed()
                        + QStringLiteral(" contains ") + FormatThousands(FQuery.FieldByName("QTY").AsLargeInt())
                        + QStringLiteral(" unit(s)") + kCrLf;
        if (areas > 1 && !options.MultiAreaAccepted) {
            ErrorCount = areas;
            Refuse(QStringLiteral("MultiAreaStock"));
        }
    }

    // Only HUs without a DESPATCHDATE are taken, so DUs sent earlier through DespatchDU are not
    // despatched twice. The sort by HUNO keeps lines of one HU together, which the write loop
    // depends on. The lock names just hl and h because PostgreSQL rejects FOR UPDATE on the
    // nullable side of an outer join.
    const QString lineSQL = QStringLiteral(
        "select hl.HULINEID, hl.HUID, hl.ITEMID, hl.UNITQTY, hl.STATUSID, hl.ORDERLINEID, h.HUNO, h.HUTYPEID,"
        " h.STATUSID as HUSTATUSID, h.HUWEIGHT, h.DIMENSIONID, h.BINID, b.AREAID, a.BUILDINGID,"
        " upper(st.STATUSDESC) as STATUSDESC"
        " from HULINE hl join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID join HUHEADER h on h.HUID = hl.HUID"
        " left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID"
        " left join STATUS st on st.STATUSID = hl.STATUSID"
        " where ol.ORDERID = :ORDERID and h.DESPATCHDATE is null order by h.HUNO, hl.HULINEID for update of hl, h");
    RunSQL(FQuery, lineSQL, {{QStringLiteral("ORDERID"), orderID}});
    // This first pass only reads, so bad stock on the last HU is found before the write loop has
    // touched the first one.
    for (; !FQuery.Eof(); FQuery.Next()) {
        const QString hu = QStringLiteral("HU: ") + FQuery.FieldByName("HUNO").AsString().trimmed();
        const QString qty = QStringLiteral("Qty: ") + FormatThousands(FQuery.FieldByName("UNITQTY").AsLargeInt());
        const QString status = QStringLiteral("Status: ") + FQuery.FieldByName("STATUSDESC").AsString();
        const QString detail = kCrLf + kCrLf + hu + kCrLf + qty;
        if (FQuery.FieldByName("HUTYPEID").AsInteger() != 4)
            Refuse(QStringLiteral("Invalid HU type stock found: ") + detail + kCrLf + status);
        // The cases need no break because Refuse leaves by exception.
        switch (FQuery.FieldByName("HUSTATUSID").AsInteger()) {
        case 1054: Refuse(QStringLiteral("Stock found in stocktake status - Please finish the HU count first: ") + detail);
        case 1055: Refuse(QStringLiteral("Stock found in transit status - Please finish the move first: ") + detail);
        case 1056: Refuse(QStringLiteral("Stock found in checking status - Please finish the QC process first: ") + detail);
        default: break;
        }
        if (FQuery.FieldByName("STATUSID").AsInteger() == 1308)
            Refuse(QStringLiteral("Incomplete status stock found: ") + detail + kCrLf + status);
    }

    QString lastHU;
    bool first = true;
    // Rewinds the same result set instead of querying again. Its rows keep the values from before
    // the updates below, so STATUSID still tells which bucket the quantity has to leave.
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) {
        const int huID = FQuery.FieldByName("HUID").AsInteger();
        const int lineID = FQuery.FieldByName("HULINEID").AsInteger();
        const int orderLineID = FQuery.FieldByName("ORDERLINEID").AsInteger();
        const int qty = FQuery.FieldByName("UNITQTY").AsInteger();
        const QString huNo = FQuery.FieldByName("HUNO").AsString();
        // Only the first HU of this run is flagged with REPORTIND; DoDespatchDU likewise flags one
        // HU when the order has none yet.
        if (first)
            RunSQL(FWrite, QStringLiteral("update HUHEADER set REPORTIND = 1 where HUID = :HUID"),
                   {{QStringLiteral("HUID"), huID}});
        first = false;
        const QString bucket = CloseBucketOf(FQuery.FieldByName("STATUSID").AsInteger());
        // Without this stop an unmapped status would put an empty column name into the update
        // statements below.
        if (bucket.isEmpty())
            Refuse(QStringLiteral("SYSERR777: Stock is not in PACKED, CHECKED, CONSOLIDATED or SEALED status"));
        const TSqlParams huLine{{QStringLiteral("HULINEID"), lineID}};
        const TSqlParams line{{QStringLiteral("ORDERLINEID"), orderLineID}, {QStringLiteral("QTY"), qty}};
        // The quantity leaves its bucket and enters another in one statement, so the order stays
        // in balance. For a packed line of 12 units, release or promotion turns QTYPD 12 into
        // QTYCM 12 and cuts the HU line's link to the order; an ordinary close turns it into QTYDP
        // 12 and keeps the link.
        if (release || promote) {
            RunSQL(FWrite, QStringLiteral("update HULINE set STATUSID = 1070, ORDERLINEID = null, TASKID = null"
                                          " where HULINEID = :HULINEID"), huLine);
            RunSQL(FWrite, QStringLiteral("update ORDERLINE set %1 = %1 - :QTY, QTYCM = QTYCM + :QTY"
                                          " where ORDERLINEID = :ORDERLINEID").arg(bucket), line);
        } else {
            RunSQL(FWrite, QStringLiteral("update HULINE set STATUSID = 1310 where HULINEID = :HULINEID"), huLine);
            RunSQL(FWrite, QStringLiteral("update ORDERLINE set %1 = %1 - :QTY, QTYDP = QTYDP + :QTY"
                                          " where ORDERLINEID = :ORDERLINEID").arg(bucket), line);
        }
        if (!release) {
            // LinkPackSlip works through FWrite, so its answer is taken as a string before the
            // insert reuses that query. When it is empty the HU number is stored as TRACKINGNO,
            // unlike DoDespatchDU, which stores null.
            const QString slip = LinkPackSlip(huID);
            // Hands values on as variants so that a null stays null. BUILDINGID and AREAID come
            // through outer joins and are null for an HU without a bin; the casts in the insert
            // give such parameters a definite type.
            auto field = [&](const char *name) { return FQuery.FieldByName(name).AsVariant(); };
            RunSQL(FWrite,
                   QStringLiteral("insert into STOCKDESPATCHED (TRANUID, ORDERID, ORDERLINEID, BUILDINGID, AREAID, BINID,"
                                  " HUNO, HUID, ITEMID, UNITQTY, TRACKINGNO, TRANGROUPID, WEIGHT, DIMENSIONID) values"
                                  " (:UID, :ORDERID, :ORDERLINEID, :BUILDINGID::int, :AREAID::int, :BINID::int, :HUNO,"
                                  " :HUID, :ITEMID, :QTY, :TRACKINGNO, :GROUPID, :WEIGHT::float8, :DIMENSIONID::int)"),
                   {{QStringLiteral("UID"), userID}, {QStringLiteral("ORDERID"), orderID},
                    {QStringLiteral("ORDERLINEID"), orderLineID}, {QStringLiteral("BUILDINGID"), field("BUILDINGID")},
                    {QStringLiteral("AREAID"), field("AREAID")}, {QStringLiteral("BINID"), field("BINID")},
                    {QStringLiteral("HUNO"), huNo}, {QStringLiteral("HUID"), huID},
                    {QStringLiteral("ITEMID"), FQuery.FieldByName("ITEMID").AsInteger()}, {QStringLiteral("QTY"), qty},
                    {QStringLiteral("TRACKINGNO"), slip.isEmpty() ? huNo : slip}, {QStringLiteral("GROUPID"), groupID},
                    {QStringLiteral("WEIGHT"), field("HUWEIGHT")}, {QStringLiteral("DIMENSIONID"), field("DIMENSIONID")}});
        }
        // The header is written once per HU, at its first line. Lines of HUs A, A and B lead to
        // two header updates, which works only because the rows are sorted by HUNO. A promoted HU
        // becomes type 1 and gets no despatch stamp.
        if (huNo != lastHU) {
            lastHU = huNo;
            if (promote)
                RunSQL(FWrite, QStringLiteral("update HUHEADER set HUTYPEID = 1 where HUID = :HUID"),
                       {{QStringLiteral("HUID"), huID}});
            else
                RunSQL(FWrite, QStringLiteral("update HUHEADER set DESPATCHUID = :UID, DESPATCHDATE = now()"
                                              " where HUID = :HUID"),
                       {{QStringLiteral("HUID"), huID}, {QStringLiteral("UID"), userID}});
        }
    }

    // Reached only after all lines have been written. A release records its own close reason and
    // leaves the despatch and export columns alone, while ordinary and promoted orders go through
    // CloseDespatched.
    if (release)
        RunSQL(FWrite, QStringLiteral("update ORDERHEADER set STATUSID = 1450, CLOSEDATE = now(), CLOSEUID = :UID,"
                                      " CLOSEREASON = 'Released' where ORDERID = :ORDERID"),
               {{QStringLiteral("UID"), userID}, {QStringLiteral("ORDERID"), orderID}});
    else
        CloseDespatched(orderID, userID, exportOnDespatch);
}

// Final header update shared by DoCloseOrder and DoDespatchDU. It tests nothing itself: the caller
// must already hold the lock on the order row and have passed CheckBuckets. EXPORTID_PP is set in
// both cases, EXPORTID only when the order's trigger is DESPATCH.
void TCOrders::CloseDespatched(int orderID, int userID, bool exportOnDespatch)
{
    RunSQL(FWrite,
           QStringLiteral("update ORDERHEADER set DESPATCHUID = :UID, CLOSEUID = :UID, DESPATCHDATE = now(),"
                          " CLOSEDATE = now(), STATUSID = 1450, CLOSEREASON = 'Despatched', EXPORTID_PP = -1")
               + (exportOnDespatch ? QStringLiteral(", EXPORTID = -1") : QString())
               + QStringLiteral(" where ORDERID = :ORDERID"),
           {{QStringLiteral("UID"), userID}, {QStringLiteral("ORDERID"), orderID}});
}

// Works on totals over the whole order, not on single lines. The tests run in a set order:
// balance, then negative buckets, then open quantity, and the first that fails decides the
// message. With 10 ordered, 4 in QTYPD and 6 in QTYDP the order balances and passes.
void TCOrders::CheckBuckets(int orderID, bool checkBalance)
{
    // Builds one select that returns a single row with a sum per bucket. The coalesce turns the
    // null sums of an order without lines into zeros, which then balance as 0 against 0.
    QStringList sums{QStringLiteral("coalesce(sum(QTYORDERED), 0) as QTYORDERED")};
    for (const char *b : BalanceBuckets)
        sums.append(QStringLiteral("coalesce(sum(%1), 0) as %1").arg(QLatin1String(b)));
    RunSQL(FRead, QStringLiteral("select ") + sums.join(QStringLiteral(", "))
                      + QStringLiteral(" from ORDERLINE where ORDERID = :ORDERID"),
           {{QStringLiteral("ORDERID"), orderID}});
    qint64 total = 0;
    bool negative = false;
    for (const char *b : BalanceBuckets) {
        const qint64 v = FRead.FieldByName(b).AsLargeInt();
        total += v;
        negative = negative || v < 0;
    }
    const qint64 ordered = FRead.FieldByName("QTYORDERED").AsLargeInt();
    // The message shows both figures, so 10 ordered against buckets adding up to 9 is reported as
    // QtyOrdered=10 SumQty=9.
    if (checkBalance && ordered != total)
        Refuse(QStringLiteral("The order quantities does not balance - QtyOrdered=") + FormatThousands(ordered)
               + QStringLiteral(" SumQty=") + FormatThousands(total) + kCrLf + kCrLf + kContactAdmin);
    if (negative)
        Refuse(QStringLiteral("Order contains a negative quatity") + kCrLf + kCrLf + kContactAdmin);
    // These five buckets hold quantity that has not reached QTYPD yet. DoDespatchDU recognises
    // this refusal by the opening words of its text, so the wording here and the comparison there
    // must change together.
    for (const char *b : {"QTYNW", "QTYAL", "QTYPR", "QTYPI", "QTYPA"})
        if (FRead.FieldByName(b).AsLargeInt() >= 1)
            Refuse(QStringLiteral(
                "The order is not fully packed.  Please complete the non-packed order detail first."));
}

// Moves quantity that is not yet packed into QTYCM and frees the stock reserved for it. QTYNW is
// moved directly on the order lines; the other four buckets are worked off HU line by HU line.
// DoCloseOrder calls it with the order row already locked, and any refusal here stops the close.
void TCOrders::RollbackUnfinished(int orderID)
{
    const TSqlParams order{{QStringLiteral("ORDERID"), orderID}};
    RunSQL(FRead,
           QStringLiteral("select coalesce(bool_or(QTYNW > 0), false) as NW, coalesce(bool_or(QTYAL > 0), false) as AL,"
                          " coalesce(bool_or(QTYPR > 0), false) as PR, coalesce(bool_or(QTYPI > 0), false) as PI,"
                          " coalesce(bool_or(QTYPA > 0), false) as PA,"
                          " coalesce(string_agg(distinct PRODUCTID::text, ','), '') as PRODUCTS from ORDERLINE"
                          " where ORDERID = :ORDERID and (QTYNW > 0 or QTYAL > 0 or QTYPR > 0 or QTYPI > 0 or QTYPA > 0)"),
           order);
    // Forms a PostgreSQL array literal, such as {12,15} for products 12 and 15. With nothing
    // unfinished it becomes {}, which matches no row.
    const QString products = u'{' + FRead.FieldByName("PRODUCTS").AsString() + u'}';
    // Pairs each bucket suffix with the HU line status whose stock it counts: AL becomes column
    // QTYAL with status 1100. Only buckets with open quantity go into the list, and they are
    // collected before the loop below reuses FRead.
    const std::pair<const char *, int> stages[] = {{"AL", 1100}, {"PR", 1105}, {"PI", 1110}, {"PA", 1111}};
    QList<std::pair<QString, int>> buckets;
    for (const auto &[flag, status] : stages)
        if (FRead.FieldByName(flag).AsString() == QLatin1String("t") || FRead.FieldByName(flag).AsBoolean())
            buckets.append({QStringLiteral("QTY") + QLatin1String(flag), status});
    const bool hasNew = FRead.FieldByName("NW").AsBoolean();
    const TSqlParams byProduct{{QStringLiteral("ORDERID"), orderID}, {QStringLiteral("PRODUCTS"), products}};
    // SQL evaluates both assignments on the old row, so QTYCM receives the previous QTYNW although
    // the same statement sets it to 0.
    if (hasNew)
        RunSQL(FWrite, QStringLiteral("update ORDERLINE set QTYCM = QTYCM + QTYNW, QTYNW = 0 where ORDERID = :ORDERID"
                                      " and PRODUCTID = any(:PRODUCTS::int[])"), byProduct);
    // Both sets live outside the stage loop, so an HU that holds lines in several statuses is
    // still handled once.
    QSet<int> unpackCleared;
    QSet<QString> routesDone;
    for (const auto &[bucket, status] : buckets) {
        // NOWAIT: stock a scanner is working on refuses the rollback instead of waiting.
        RunSQL(FQuery,
               QStringLiteral("select hl.HULINEID, hl.HUID, hl.ITEMID, hl.UNITQTY, hl.ORDERLINEID, hl.TASKID, h.HUNO,"
                              " h.STATUSID as HUSTATUSID, h.ROUTEID from HULINE hl"
                              " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID join HUHEADER h on h.HUID = hl.HUID"
                              " where ol.ORDERID = :ORDERID and ol.PRODUCTID = any(:PRODUCTS::int[]) and ol.%1 > 0"
                              " and coalesce(hl.STATUSID, 0) = :STATUS order by hl.HULINEID for update of hl, h nowait")
                   .arg(bucket),
               TSqlParams(byProduct) << std::pair{QStringLiteral("STATUS"), QVariant(status)});
        for (; !FQuery.Eof(); FQuery.Next()) {
            const int huID = FQuery.FieldByName("HUID").AsInteger();
            const int qty = FQuery.FieldByName("UNITQTY").AsInteger();
            if (FQuery.FieldByName("HUSTATUSID").AsInteger() != 1053)
                Refuse(QStringLiteral("HU ") + FQuery.FieldByName("HUNO").AsString().trimmed()
                       + QStringLiteral(" is not in an IDLE status - cannot cancel.  Please wait until the all the "
                                        "linked stock is in an IDLE status"));
            const TSqlParams hu{{QStringLiteral("HUID"), huID}};
            if (!unpackCleared.contains(huID)) {
                unpackCleared.insert(huID);
                RunSQL(FWrite, QStringLiteral("update HUHEADER set UNPACK = 0 where HUID = :HUID"), hu);
            }
            // The route is taken off the HU unless a line in status 1100 with a different task
            // still needs it. If tasks 7 and 9 each have one such line, the route survives the
            // first line and goes with the second. IS DISTINCT FROM also compares null tasks
            // correctly. The header must be cleared before the delete, because the delete spares a
            // route that any HU still refers to.
            if (!FQuery.FieldByName("ROUTEID").IsNull()) {
                const QString route = FQuery.FieldByName("ROUTEID").AsString();
                const QString key = route + u'|' + QString::number(huID) + u'|' + FQuery.FieldByName("TASKID").AsString();
                if (!routesDone.contains(key)) {
                    routesDone.insert(key);
                    RunSQL(FWrite, QStringLiteral("update HUHEADER set ROUTEID = null where HUID = :HUID and not exists"
                                                  " (select 1 from HULINE x where x.HUID = :HUID and x.STATUSID = 1100"
                                                  " and x.TASKID is distinct from :TASKID::int)"),
                           {{QStringLiteral("HUID"), huID},
                            {QStringLiteral("TASKID"), FQuery.FieldByName("TASKID").AsVariant()}});
                    RunSQL(FWrite, QStringLiteral("delete from HUROUTE where ROUTEID = :ROUTEID and not exists"
                                                  " (select 1 from HUHEADER x where x.ROUTEID = :ROUTEID)"),
                           {{QStringLiteral("ROUTEID"), route.toInt()}});
                }
            }
            const TSqlParams huLine{{QStringLiteral("HULINEID"), FQuery.FieldByName("HULINEID").AsInteger()}};
            const TSqlParams line{{QStringLiteral("QTY"), qty},
                                  {QStringLiteral("ORDERLINEID"), FQuery.FieldByName("ORDERLINEID").AsInteger()}};
            // Looks for a free line of the same item on the same HU, so that freed stock is merged
            // instead of lying beside it. A free line of 5 and a rolled back line of 3 become one
            // line of 8. A line freed earlier in this loop can be the target too; 0 is taken to
            // mean there is none.
            const int like = SelectInt(FRead, QStringLiteral("select HULINEID from HULINE where HUID = :HUID and"
                                                             " ITEMID = :ITEMID and STATUSID = 1070 and HULINEID <> :HULINEID"
                                                             " order by HULINEID limit 1"),
                                       TSqlParams(huLine) << std::pair{QStringLiteral("HUID"), QVariant(huID)}
                                                          << std::pair{QStringLiteral("ITEMID"),
                                                                       FQuery.FieldByName("ITEMID").AsVariant()});
            if (like) {
                RunSQL(FWrite, QStringLiteral("update HULINE set UNITQTY = UNITQTY + :QTY where HULINEID = :LIKEID"),
                       {{QStringLiteral("QTY"), qty}, {QStringLiteral("LIKEID"), like}});
                RunSQL(FWrite, QStringLiteral("delete from HULINE where HULINEID = :HULINEID"), huLine);
            } else {
                RunSQL(FWrite, QStringLiteral("update HULINE set STATUSID = 1070, TASKID = null, ORDERLINEID = null"
                                              " where HULINEID = :HULINEID"), huLine);
            }
            // QTYRB records what was rolled back and is not one of the balance buckets, so raising
            // it together with QTYCM does not count the quantity twice.
            RunSQL(FWrite, QStringLiteral("update ORDERLINE set %1 = %1 - :QTY, QTYRB = QTYRB + :QTY,"
                                          " QTYCM = QTYCM + :QTY where ORDERLINEID = :ORDERLINEID").arg(bucket), line);
        }
    }
}

// Asks the database function for the pack slip number of an HU. No row or a null number gives an
// empty string, and each caller picks its own substitute; an ERRORMESSAGE stops the whole
// despatch. It runs on FWrite because both callers are looping over FQuery at that moment.
QString TCOrders::LinkPackSlip(int huID)
{
    RunSQL(FWrite, QStringLiteral("select PACKSLIPNO, ERRORMESSAGE from SP_LINKPACKSLIPTODU001(:HUID)"),
           {{QStringLiteral("HUID"), huID}});
    if (FWrite.Eof())
        return {};
    if (!FWrite.FieldByName("ERRORMESSAGE").IsNull())
        Refuse(FWrite.FieldByName("ERRORMESSAGE").AsString());
    return FWrite.FieldByName("PACKSLIPNO").IsNull() ? QString() : FWrite.FieldByName("PACKSLIPNO").AsString();
}

// The result is filled in as the work goes on, so after a false return it can already hold an
// order number or units; it is meaningful only when the call succeeds.
bool TCOrders::DespatchDU(const QString &duNo, int userID, TDUDespatchResult &result)
{
    ErrorText.clear();
    result = TDUDespatchResult{};
    try {
        DoDespatchDU(duNo, userID, result);
        return true;
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
        return false;
    }
}

// Takes the order locks before the DU itself is locked, the same sequence as in DoCloseOrder. If
// the DU came first, this call could hold the HU and wait for the order while a close held the
// order and waited for the HU. Sorting by ORDERID gives calls that lock several orders a common
// sequence as well.
void LockOrdersOfDU(TPgQuery &query, const QString &duNo)
{
    RunSQL(query, QStringLiteral("select oh.ORDERID from ORDERHEADER oh where oh.ORDERID in (select ol.ORDERID from"
                                 " HUHEADER h join HULINE hl on hl.HUID = h.HUID join ORDERLINE ol on"
                                 " ol.ORDERLINEID = hl.ORDERLINEID where h.HUNO = :HUNO) order by oh.ORDERID"
                                 " for update of oh"),
           {{QStringLiteral("HUNO"), duNo}});
    // Closing the query only drops the result; PostgreSQL keeps the row locks until the
    // transaction ends.
    query.Close();
}

void TCOrders::DoDespatchDU(const QString &duNo, int userID, TDUDespatchResult &result)
{
    if (duNo.trimmed().isEmpty())
        Refuse(QStringLiteral("Please enter a DU number first"));
    LockOrdersOfDU(FRead, duNo);
    // Locked: a second workstation waits here and then finds the DU despatched.
    RunSQL(FRead, QStringLiteral("select HUID, HUTYPEID, DESPATCHDATE, CONFIRMDATE, SHIPMENTID, SHIPMENTLINKDATE,"
                                 " STATUSID from HUHEADER where HUNO = :HUNO for update"),
           {{QStringLiteral("HUNO"), duNo}});
    const QString du = QStringLiteral("DU ") + duNo;
    if (FRead.Eof())
        Refuse(du + QStringLiteral(" does not exist"));
    if (FRead.FieldByName("HUTYPEID").AsInteger() != 4)
        Refuse(QStringLiteral("HU ") + duNo + QStringLiteral(" exists, but is not a distribution unit"));
    if (!FRead.FieldByName("DESPATCHDATE").IsNull())
        Refuse(du + QStringLiteral(" has already been despatched ") + kCrLf + QStringLiteral("on ")
               + DateText(FRead.FieldByName("DESPATCHDATE")));
    if (!FRead.FieldByName("CONFIRMDATE").IsNull())
        Refuse(du + QStringLiteral(" has already been confirmed ") + kCrLf + QStringLiteral("on ")
               + DateText(FRead.FieldByName("CONFIRMDATE")));
    if (!FRead.FieldByName("SHIPMENTID").IsNull())
        Refuse(du + QStringLiteral(" has already been shipped ") + kCrLf + QStringLiteral("on ")
               + DateText(FRead.FieldByName("SHIPMENTLINKDATE")));
    if (FRead.FieldByName("STATUSID").AsInteger() != 1053)
        Refuse(du + QStringLiteral(" is not in an IDLE status"));
    const int huID = FRead.FieldByName("HUID").AsInteger();

    RunSQL(FQuery,
           QStringLiteral("select hl.HULINEID, hl.STATUSID, hl.UNITQTY, hl.ITEMID, hl.ORDERLINEID, ol.ORDERID,"
                          " oh.ORDERNO, oh.STATUSID as ORDERSTATUSID, oh.CHECKMETHODID, oh.MODEID, oh.PRINTDESPATCHNOTE,"
                          " oh.EXPORTTRIGGER, c.COURIERNAME, h.BINID, b.AREAID, a.BUILDINGID from HULINE hl"
                          " join HUHEADER h on h.HUID = hl.HUID left join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                          " left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
                          " left join COURIERS c on c.COURIERID = oh.COURIERID left join BINS b on b.BINID = h.BINID"
                          " left join AREAS a on a.AREAID = b.AREAID where hl.HUID = :HUID order by hl.HULINEID"),
           {{QStringLiteral("HUID"), huID}});
    if (FQuery.Eof())
        Refuse(du + QStringLiteral(" is empty.  Please contact your systems administrator"));
    if (FQuery.FieldByName("ORDERSTATUSID").AsInteger() == 1450)
        Refuse(QStringLiteral("Order is already closed."));
    // The first line's order stands for the whole DU. The check loop below refuses lines that
    // belong to another order or to none.
    const int orderID = FQuery.FieldByName("ORDERID").AsInteger();
    // The order row is locked before anything is counted: of two workstations despatching
    // the order's last two DUs the second waits here, then finds nothing left and closes it.
    RunSQL(FRead, QStringLiteral("select STATUSID from ORDERHEADER where ORDERID = :ORDERID for update"),
           {{QStringLiteral("ORDERID"), orderID}});
    if (!FRead.Eof() && FRead.FieldByName("STATUSID").AsInteger() == 1450)
        Refuse(QStringLiteral("Order is already closed."));
    FRead.Close();
    // Order-level values are copied while FQuery is still on its first row, since the check loop
    // runs it to the end.
    const bool checked = FQuery.FieldByName("CHECKMETHODID").AsInteger() != 0;
    result.OrderNo = FQuery.FieldByName("ORDERNO").AsString();
    result.CourierName = FQuery.FieldByName("COURIERNAME").AsString();
    const int mode = FQuery.FieldByName("MODEID").AsInteger();
    const bool despatchNote = FQuery.FieldByName("PRINTDESPATCHNOTE").AsInteger() == 1;
    const bool exportOnDespatch = FQuery.FieldByName("EXPORTTRIGGER").AsString().toUpper() == QLatin1String("DESPATCH");
    // Every line is checked before anything is written.
    for (; !FQuery.Eof(); FQuery.Next()) {
        const int status = FQuery.FieldByName("STATUSID").AsInteger();
        // An order with a check method accepts only lines in 1305, so a packed line in 1300 is
        // reported as needing a check. Without a check method both 1300 and 1305 pass.
        if (checked && status != 1305)
            Refuse(du + QStringLiteral(" requires checking."));
        if (status != 1300 && status != 1305)
            Refuse(QStringLiteral("This DU contains stock that is not in PACKED or CHECKED status, and therefor cannot "
                                  "be despatched."));
        // The null test stands apart from the comparison so that a DU without any order is refused
        // whatever number a null ORDERID was read as.
        if (FQuery.FieldByName("ORDERID").IsNull() || FQuery.FieldByName("ORDERID").AsInteger() != orderID)
            Refuse(QStringLiteral("Multi-order DUs cannot be despatched."));
    }
    const int groupID = GetNextSequenceValue(FRead, QStringLiteral("GEN_GROUPID"));
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) {
        const int qty = FQuery.FieldByName("UNITQTY").AsInteger();
        const QString slip = LinkPackSlip(huID);
        const TSqlParams line{{QStringLiteral("ORDERLINEID"), FQuery.FieldByName("ORDERLINEID").AsInteger()},
                              {QStringLiteral("QTY"), qty}};
        RunSQL(FWrite, QStringLiteral("update HULINE set STATUSID = 1310 where HULINEID = :HULINEID"),
               {{QStringLiteral("HULINEID"), FQuery.FieldByName("HULINEID").AsInteger()}});
        // After the checks above only 1300 and 1305 can occur, so a two-way choice is enough: a
        // 1300 line of 8 units moves 8 from QTYPD to QTYDP, and a 1305 line takes them from QTYCK.
        RunSQL(FWrite, QStringLiteral("update ORDERLINE set %1 = %1 - :QTY, QTYDP = QTYDP + :QTY"
                                      " where ORDERLINEID = :ORDERLINEID")
                           .arg(FQuery.FieldByName("STATUSID").AsInteger() == 1300 ? "QTYPD" : "QTYCK"),
               line);
        auto field = [&](const char *name) { return FQuery.FieldByName(name).AsVariant(); };
        RunSQL(FWrite,
               QStringLiteral("insert into STOCKDESPATCHED (TRANUID, ORDERID, ORDERLINEID, BUILDINGID, AREAID, BINID,"
                              " HUNO, HUID, ITEMID, UNITQTY, TRACKINGNO, TRANGROUPID) values (:UID, :ORDERID,"
                              " :ORDERLINEID, :BUILDINGID::int, :AREAID::int, :BINID::int, :HUNO, :HUID, :ITEMID, :QTY,"
                              " :TRACKINGNO, :GROUPID)"),
               {{QStringLiteral("UID"), userID}, {QStringLiteral("ORDERID"), orderID},
                {QStringLiteral("ORDERLINEID"), field("ORDERLINEID")}, {QStringLiteral("BUILDINGID"), field("BUILDINGID")},
                {QStringLiteral("AREAID"), field("AREAID")}, {QStringLiteral("BINID"), field("BINID")},
                {QStringLiteral("HUNO"), duNo}, {QStringLiteral("HUID"), huID}, {QStringLiteral("ITEMID"), field("ITEMID")},
                {QStringLiteral("QTY"), qty}, {QStringLiteral("TRACKINGNO"), slip.isEmpty() ? QVariant() : QVariant(slip)},
                {QStringLiteral("GROUPID"), groupID}});
        result.UnitsDespatched += qty;
    }
    // For mode 1490 the old route is removed in the same update that stamps the despatch, and only
    // then is a new one calculated. The area setting is passed as an argument, so it has been read
    // through FRead before the routing call starts to use that query.
    const bool unblocked = mode == 1490;
    RunSQL(FWrite, QStringLiteral("update HUHEADER set DESPATCHUID = :UID, DESPATCHDATE = now()")
                       + (unblocked ? QStringLiteral(", ROUTEID = null") : QString())
                       + QStringLiteral(" where HUID = :HUID"),
           {{QStringLiteral("UID"), userID}, {QStringLiteral("HUID"), huID}});
    if (unblocked)
        TCHURouting(FCore, FWrite).CalculateHURoute(FRead, huID, 210, true, false, false, false,
                                                    FCore.GetSystemKey(FRead, QStringLiteral("UNBLOCKED_DESPATCH_AREA")),
                                                    false, QString(), false);
    const TSqlParams order{{QStringLiteral("ORDERID"), orderID}, {QStringLiteral("HUID"), huID}};
    // Sets REPORTIND only when no HU linked to the order carries it yet, so later DUs of the same
    // order leave the flag where it is.
    RunSQL(FWrite, QStringLiteral("update HUHEADER set REPORTIND = 1 where HUID = :HUID and not exists (select 1 from"
                                  " HUHEADER h join HULINE hl on hl.HUID = h.HUID join ORDERLINE ol on"
                                  " ol.ORDERLINEID = hl.ORDERLINEID where ol.ORDERID = :ORDERID and h.REPORTIND = 1)"),
           order);
    // What is left comes from the order's own buckets: shipment completion deletes the lines
    // of shipped DUs, so counting HU lines would never reach zero again.
    result.UnitsRemaining = SelectInt(FRead, QStringLiteral("select coalesce(sum(QTYORDERED - QTYDP - QTYSD - QTYCA"
                                                            " - QTYCM), 0) from ORDERLINE where ORDERID = :ORDERID"),
                                      {{QStringLiteral("ORDERID"), orderID}});
    // With 10 ordered, 6 in QTYDP, 2 in QTYSD and 1 in QTYCM, one unit remains and the order stays
    // open. At zero the buckets must also balance; an unbalanced or negative order makes the whole
    // call fail at this point, after the DU's rows have been written.
    if (result.UnitsRemaining == 0) {
        try {
            CheckBuckets(orderID, true);
        } catch (const std::exception &e) {
            if (QString::fromUtf8(e.what()).startsWith(QLatin1String("The order is not fully packed")))
                return; // unfinished quantity keeps the order open, without a message
            throw;
        }
        CloseDespatched(orderID, userID, exportOnDespatch);
        // Set only when this DU closed the order, so no note is announced for the DUs before it.
        result.DespatchNoteDue = despatchNote;
    }
}

// Despatches the DUs of a pallet one after another in HUNO order and stops at the first refusal,
// whose ErrorText is left standing. DUs handled before it are not undone here, so the caller has
// to treat the pallet as one transaction if it wants all or nothing.
bool TCOrders::DespatchPallet(const QString &palletNo, int userID, TDUDespatchResult &result)
{
    ErrorText.clear();
    result = TDUDespatchResult{};
    QStringList dus;
    try {
        // The numbers are collected into a list first because DespatchDU uses FQuery itself and
        // would destroy a result being looped over.
        RunSQL(FQuery, QStringLiteral("select HUNO from HUHEADER where PALLETNO = :PALLETNO order by HUNO"),
               {{QStringLiteral("PALLETNO"), palletNo}});
        for (; !FQuery.Eof(); FQuery.Next())
            dus.append(FQuery.FieldByName("HUNO").AsString());
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
        return false;
    }
    if (dus.isEmpty()) {
        ErrorText = QStringLiteral("Pallet no does not exist");
        return false;
    }
    // Counts the DUs found on the pallet, not those despatched, so after a failure it can be
    // higher than the number done.
    result.DUCount = int(dus.size());
    bool ok = true;
    for (qsizetype i = 0; i < dus.size() && ok; ++i) {
        TDUDespatchResult one;
        ok = DespatchDU(dus[i], userID, one);
        if (!ok)
            break;
        result.UnitsDespatched += one.UnitsDespatched;
        if (i == 0) {
            result.OrderNo = one.OrderNo;
            result.CourierName = one.CourierName;
        } else {
            // Once set, the text [multiple] differs from each further order number and therefore
            // stays: orders A, B, A end as [multiple]. Couriers work the same way.
            if (one.OrderNo != result.OrderNo)
                result.OrderNo = QStringLiteral("[multiple]");
            if (one.CourierName != result.CourierName)
                result.CourierName = QStringLiteral("[multiple]");
        }
        // Taken over rather than added up, since each DU reports what its order still has open.
        // Three DUs of 4 units that finish one order report 8, 4 and 0, and 0 is the figure to
        // return.
        result.UnitsRemaining = one.UnitsRemaining;
        result.DespatchNoteDue = one.DespatchNoteDue;
    }
    return ok;
}
