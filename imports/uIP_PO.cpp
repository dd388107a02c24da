/*
 * Writes imported purchase orders and their intake lines to the database, through the query
 * objects of the base class. State passes through two records: FPOHeader carries the order being
 * loaded or written, FIntakeLine the single line being written, and the private steps read what
 * the public method before them left there. A mode number says what to do when the row already
 * exists. The header must be written or loaded first, since lines are stored under its POID. The
 * row and advisory locks last until the transaction ends, so a look-up and the writes that rest on
 * it belong in one transaction.
 */
#include "imports/uIP_PO.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "imports/engine/uImportError.h"
#include "imports/processors/uImportValues.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QHash>

#include <limits>

using namespace importvalues;

TIP_PO::TIP_PO(TCore &core, TPgQuery &query) : TIP_Base(core, query) {}

// The list WritePOHeaderWhere hands to ConditionSQL together with the caller's conditions. It is
// built at the first call and shared afterwards, so the returned reference stays valid.
const QStringList &TIP_PO::HeaderMatchColumns()
{
    static const QStringList columns{
        QStringLiteral("POID"),     QStringLiteral("CLIENTID"),   QStringLiteral("PONO"),      QStringLiteral("POSOURCE"),
        QStringLiteral("VENDORID"), QStringLiteral("PODESC"),     QStringLiteral("REF1"),      QStringLiteral("REF2"),
        QStringLiteral("REF3"),     QStringLiteral("LOCATIONID"), QStringLiteral("POTYPE"),    QStringLiteral("INVOICENO"),
        QStringLiteral("LOGFILEID"), QStringLiteral("STATUSID"),
    };
    return columns;
}

// Fills FPOHeader from the stored order with this number. A client already set in the header
// narrows the search; with ClientID 0 the number alone must identify the order, and ClientID is
// then taken from the row. An empty number returns at once and leaves the header as it was. No row
// is locked here, so the values are only a snapshot.
void TIP_PO::LoadPO(const QString &poNo)
{
    if (poNo.isEmpty())
        return;
    TPgQuery &q = Query();
    TCPOHeader &h = FPOHeader;
    const QString columns = QStringLiteral(
        "select POID, CLIENTID, POSOURCE, VENDORID, PODESC, REF1, REF2, REF3, DELIVERYDATE, DELIVERYID, ALLOWPOUPDATE, "
        "ALLOWASNUPDATE, ALLOWMANUPDATE, CREATEDATE, CREATEUID, STATUSID, BLANKETPO, LOCATIONID, POTYPE, CLOSEDATE, "
        "CLOSEUID, LOGFILEID, BLINDRECEIVE, ALLOWMIXEDITEMPALLET, INVOICENO from POHEADER where PONO = :PONO");
    // Without a client, two rows are enough to tell a unique number from an ambiguous one, so the
    // limit is 2 rather than 1: with limit 1 the uniqueness check below could not fire.
    if (h.ClientID != 0)
        RunSQL(q, columns + QStringLiteral(" and CLIENTID = :CLIENTID"),
               {{QStringLiteral("PONO"), poNo}, {QStringLiteral("CLIENTID"), h.ClientID}});
    else
        RunSQL(q, columns + QStringLiteral(" order by POID limit 2"), {{QStringLiteral("PONO"), poNo}});
    if (q.Eof()) {
        q.Close();
        throw EImportError(QStringLiteral("PO does not exist|PO=") + poNo);
    }
    // Whichever client's order came first would be a guess.
    if (q.RecordCount() > 1) {
        q.Close();
        throw EImportError(QStringLiteral("PO number is not unique|PO=") + poNo);
    }
    auto i = [&](const char *c) { return q.FieldByName(c).AsInteger(); };
    auto t = [&](const char *c) { return q.FieldByName(c).AsString(); };
    auto d = [&](const char *c) { return q.FieldByName(c).AsDateTime(); };
    h.POID = i("POID");
    h.ClientID = i("CLIENTID");
    h.PONo = poNo;
    h.POSource = t("POSOURCE");
    h.VendorID = i("VENDORID");
    h.PODesc = t("PODESC");
    h.Ref1 = t("REF1");
    h.Ref2 = t("REF2");
    h.Ref3 = t("REF3");
    h.DeliveryDate = d("DELIVERYDATE");
    h.DeliveryID = i("DELIVERYID");
    h.AllowPOUpdate = i("ALLOWPOUPDATE");
    h.AllowASNUpdate = i("ALLOWASNUPDATE");
    h.AllowManUpdate = i("ALLOWMANUPDATE");
    h.CreateDate = d("CREATEDATE");
    h.CreateUID = i("CREATEUID");
    h.StatusID = i("STATUSID");
    h.BlanketPO = i("BLANKETPO");
    h.LocationID = i("LOCATIONID");
    h.POType = t("POTYPE");
    h.CloseDate = d("CLOSEDATE");
    h.CloseUID = i("CLOSEUID");
    h.LogFileID = i("LOGFILEID");
    h.BlindReceive = i("BLINDRECEIVE");
    h.AllowMixedItemPallet = i("ALLOWMIXEDITEMPALLET");
    h.InvoiceNo = t("INVOICENO");
    q.Close();
}

// Finds the order by client and number, the same pair the advisory lock in WriteFoundHeader is
// built from.
void TIP_PO::WritePOHeader(int mode)
{
    WriteFoundHeader(mode, QStringLiteral("CLIENTID = :CLIENTID and PONO = :PONO"),
                     {{QStringLiteral("CLIENTID"), FPOHeader.ClientID}, {QStringLiteral("PONO"), FPOHeader.PONo}});
}

// Finds the order by the caller's conditions instead of client and number. FPOHeader must still
// hold both, because they form the lock key and the row that is inserted when nothing matches.
void TIP_PO::WritePOHeaderWhere(int mode, const TImportConditions &conditions)
{
    TSqlParams params;
    const QString where = ConditionSQL(conditions, HeaderMatchColumns(), params);
    WriteFoundHeader(mode, where, params);
}

// Common end of both header writers. With no match the header is inserted whatever the mode. With
// a match, mode 0 refuses, mode 1 keeps the stored order untouched, and any other mode updates it,
// provided it is open, in no delivery and allows updates. If the conditions match several orders,
// the one with the lowest POID is taken.
void TIP_PO::WriteFoundHeader(int mode, const QString &where, const TSqlParams &params)
{
    TPgQuery &q = Query();
    TCPOHeader &h = FPOHeader;
    // The number this header would be inserted under, locked before the look-up: of two
    // imports naming one new PO the second waits, then finds the first one's.
    RunSQL(q,
           QStringLiteral("select pg_advisory_xact_lock(hashtext('POHEADER'), hashtext(:CLIENT::int::text || '/' || "
                          ":PONO::text))"),
           {{QStringLiteral("CLIENT"), h.ClientID}, {QStringLiteral("PONO"), h.PONo}});
    q.Close();
    RunSQL(q,
           // Locked: the status and delivery checked here stand until the writes are done.
           QStringLiteral("select POID, PONO, PODESC, DELIVERYID, ALLOWPOUPDATE, STATUSID, REF1, REF2, REF3, LOCATIONID "
                          "from POHEADER where ")
               + where + QStringLiteral(" order by POID limit 1 for update"),
           params);
    if (q.Eof()) {
        q.Close();
        InsertPOHeader();
        return;
    }
    // Set before the mode is looked at, so that even in mode 1 the caller can attach lines to the
    // stored order.
    h.POID = q.FieldByName("POID").AsInteger();
    const int status = q.FieldByName("STATUSID").AsInteger();
    // The test is for null and not for zero: a stored DELIVERYID of any value counts as being in a
    // delivery.
    const bool inDelivery = !q.FieldByName("DELIVERYID").IsNull();
    const QString delivery = q.FieldByName("DELIVERYID").AsString();
    // Kept apart from FPOHeader.AllowPOUpdate, which holds the incoming value. UpdatePOHeader must
    // decide by what the stored order allows, or a file could grant itself the update.
    FStoredAllowPOUpdate = q.FieldByName("ALLOWPOUPDATE").AsInteger();
    q.Close();
    if (mode == 0)
        throw EImportError(QStringLiteral("PO already exists|PO=") + h.PONo);
    if (mode == 1)
        return;
    // 1020 is also the status InsertPOHeader gives a new order, so an order can be updated until
    // something moves it on from there.
    if (status != 1020)
        throw EImportError(QStringLiteral("PO exists, but is not in an OPEN status|PO=") + h.PONo
                           + QStringLiteral(" STATUSID= ") + QString::number(status));
    if (inDelivery)
        throw EImportError(
            QStringLiteral("PO exists, but is currently in a delivery. Complete or cancel the delivery first|PO=")
            + h.PONo + QStringLiteral(" DELIVERY=") + delivery);
    UpdatePOHeader();
}

// Inserts FPOHeader as a new order. Status 1020 and creating user 0 are fixed in the statement, so
// StatusID and CreateUID of the header play no part.
void TIP_PO::InsertPOHeader()
{
    TCPOHeader &h = FPOHeader;
    // A nonzero POID is used as the new key unchanged; only 0 draws one from the sequence. The
    // drawn number stays in the header for the lines that follow.
    if (h.POID == 0) {
        h.POID = GetNextSequenceValue(Query2(), QStringLiteral("GEN_POID"));
        Query2().Close();
    }
    // An invalid date becomes SQL null. For CREATEDATE the coalesce in the statement then puts the
    // database's local time in its place.
    auto date = [](const QDateTime &d) { return d.isValid() ? QVariant(d) : QVariant(); };
    RunSQL(Query(),
           QStringLiteral(
               "insert into POHEADER (POID, CLIENTID, PONO, POSOURCE, VENDORID, PODESC, REF1, REF2, REF3, DELIVERYDATE, "
               "DELIVERYID, ALLOWPOUPDATE, ALLOWASNUPDATE, ALLOWMANUPDATE, CREATEDATE, CREATEUID, STATUSID, BLANKETPO, "
               "LOCATIONID, POTYPE, CLOSEDATE, CLOSEUID, LOGFILEID, BLINDRECEIVE, ALLOWMIXEDITEMPALLET, "
               "ALLOWOVERRECEIVE, COMBINEPALLET, INVOICENO) values (:POID, :CLIENTID, :PONO, :POSOURCE, :VENDORID, "
               ":PODESC, :REF1, :REF2, :REF3, :DELIVERYDATE, :DELIVERYID, :ALLOWPOUPDATE, :ALLOWASNUPDATE, "
               ":ALLOWMANUPDATE, coalesce(:CREATEDATE::timestamp, localtimestamp), 0, 1020, :BLANKETPO, :LOCATIONID, "
               ":POTYPE, :CLOSEDATE, :CLOSEUID, :LOGFILEID, :BLINDRECEIVE, :ALLOWMIXEDITEMPALLET, :ALLOWOVERRECEIVE, "
               ":COMBINEPALLET, :INVOICENO)"),
           {{QStringLiteral("POID"), h.POID},
            {QStringLiteral("CLIENTID"), h.ClientID},
            {QStringLiteral("PONO"), Kept(h.PONo, -1)},
            {QStringLiteral("POSOURCE"), Kept(h.POSource, -1)},
            {QStringLiteral("VENDORID"), IntOrNull(h.VendorID)},
            {QStringLiteral("PODESC"), Optional(h.PODesc, -1)},
            {QStringLiteral("REF1"), Optional(h.Ref1, -1)},
            {QStringLiteral("REF2"), Optional(h.Ref2, -1)},
            {QStringLiteral("REF3"), Optional(h.Ref3, -1)},
            {QStringLiteral("DELIVERYDATE"), date(h.DeliveryDate)},
            {QStringLiteral("DELIVERYID"), IntOrNull(h.DeliveryID)},
            {QStringLiteral("ALLOWPOUPDATE"), h.AllowPOUpdate},
            {QStringLiteral("ALLOWASNUPDATE"), h.AllowASNUpdate},
            {QStringLiteral("ALLOWMANUPDATE"), h.AllowManUpdate},
            {QStringLiteral("CREATEDATE"), date(h.CreateDate)},
            {QStringLiteral("BLANKETPO"), h.BlanketPO},
            {QStringLiteral("LOCATIONID"), IntOrNull(h.LocationID)},
            {QStringLiteral("POTYPE"), Optional(h.POType, -1)},
            {QStringLiteral("CLOSEDATE"), date(h.CloseDate)},
            {QStringLiteral("CLOSEUID"), IntOrNull(h.CloseUID)},
            {QStringLiteral("LOGFILEID"), IntOrNull(h.LogFileID)},
            {QStringLiteral("BLINDRECEIVE"), h.BlindReceive},
            {QStringLiteral("ALLOWMIXEDITEMPALLET"), h.AllowMixedItemPallet},
            {QStringLiteral("ALLOWOVERRECEIVE"), h.AllowOverReceive},
            {QStringLiteral("COMBINEPALLET"), h.CombinePallet},
            {QStringLiteral("INVOICENO"), Optional(h.InvoiceNo, -1)}});
}

// Compares five columns of the stored order with the header and collects only those that differ.
// If just REF1 goes from "A" to "B", REF1 is the only change collected. The other header fields
// are not updated here. It relies on WriteFoundHeader having set POID and FStoredAllowPOUpdate and
// having locked the row.
void TIP_PO::UpdatePOHeader()
{
    const TCPOHeader &h = FPOHeader;
    if (FStoredAllowPOUpdate == 0)
        throw EImportError(QStringLiteral("PO exists, but can not be updated via this interface|PO=") + h.PONo);
    TPgQuery &q = Query();
    RunSQL(q, QStringLiteral("select PODESC, REF1, REF2, REF3, LOCATIONID from POHEADER where POID = :ID"),
           {{QStringLiteral("ID"), h.POID}});
    TColumnChanges changes;
    // QString treats null and empty as equal, so an empty value against an empty column is no
    // change. An empty value against a filled column is one, and replaces the stored text.
    auto text = [&](const char *column, const QString &value) {
        if (q.FieldByName(column).AsString() != value)
            changes.Set(QString::fromLatin1(column), Optional(value, -1));
    };
    text("PODESC", h.PODesc);
    text("REF1", h.Ref1);
    text("REF2", h.Ref2);
    text("REF3", h.Ref3);
    if (q.FieldByName("LOCATIONID").AsInteger() != h.LocationID)
        changes.Set(QStringLiteral("LOCATIONID"), IntOrNull(h.LocationID));
    q.Close();
    changes.Apply(q, QStringLiteral("POHEADER"), QStringLiteral("POID"), h.POID);
}

// Locks the orders' header rows until the transaction ends. Writers of intake lines take this lock
// first, which makes them queue per order. Rows are locked in POID order: imports given 5, 3 and
// 3, 5 both start with 3, so neither can hold one while waiting for the other's.
void TIP_PO::LockPOHeaders(const QList<int> &poIDs)
{
    if (poIDs.isEmpty())
        return;
    RunSQL(Query(), QStringLiteral("select POID from POHEADER where POID = any(:IDS::int[]) order by POID for update"),
           {{QStringLiteral("IDS"), IdArrayText(poIDs)}});
    Query().Close();
}

// Takes 64 bits so that the message can show the very number that did not fit an int.
QString TIP_PO::TooLargeText(int poID, qint64 quantity)
{
    return QStringLiteral("New order quantity is too large|POID=") + QString::number(poID) + QStringLiteral(" NEWORD=")
           + QString::number(quantity);
}

// Writes FIntakeLine, matched by order and item; with several such lines the lowest INTAKELINEID
// is used. A missing line is inserted with Quantity. For an existing one, mode 0 refuses, 1 keeps
// it, 2 replaces the ordered quantity, 3 adds to it and 4 subtracts from it. With 10 stored and a
// Quantity of 4, these last three give 4, 14 and 6.
void TIP_PO::WriteIntakeLine(int mode, bool allowZero, bool withDetail)
{
    TCIntakeLine &line = FIntakeLine;
    // Must come before the read: modes 3 and 4 compute from the stored quantity and write back a
    // total, so another import adding in between would have its share overwritten.
    LockPOHeaders({line.POID});
    RunSQL(Query(),
           QStringLiteral("select INTAKELINEID, ORDEREDQTY, RECEIVEDQTY, INPUTLINE from INTAKELINE "
                          "where POID = :POID and ITEMID = :ITEMID order by INTAKELINEID limit 1"),
           {{QStringLiteral("POID"), line.POID}, {QStringLiteral("ITEMID"), line.ItemID}});
    if (Query().Eof()) {
        Query().Close();
        // Subtracting from nothing would book the quantity the other way round.
        if (mode == 4)
            throw EImportError(QStringLiteral("Cannot subtract from an intake line that does not exist|POID=")
                               + QString::number(line.POID));
        InsertIntakeLine();
        return;
    }
    line.IntakeLineID = Query().FieldByName("INTAKELINEID").AsInteger();
    const qint64 stored = Query().FieldByName("ORDEREDQTY").AsInteger();
    const int received = Query().FieldByName("RECEIVEDQTY").AsInteger();
    // Remembered for UpdateIntakeLineWithDetail, which uses it to tell whether the line still
    // carries a record of its own.
    FStoredInputLineNull = Query().FieldByName("INPUTLINE").IsNull();
    Query().Close();

    // 64 bits, so that adding two large ints gives the true sum for the limit check: 2147483000 +
    // 1000 is 2147484000, above the int limit of 2147483647, and is refused instead of wrapping
    // round.
    qint64 next = 0;
    switch (mode) {
    case 0: throw EImportError(QStringLiteral("Intakeline already exists|PO=") + QString::number(line.POID));
    case 1: return;
    case 2: next = line.Quantity; break;
    case 3: next = stored + line.Quantity; break;
    case 4: next = stored - line.Quantity; break;
    default:
        // No caller writes other modes; an unknown one must not pass as "keep".
        throw EImportError(QStringLiteral("Invalid intake line write mode|MODE=") + QString::number(mode));
    }
    if (next > std::numeric_limits<int>::max())
        throw EImportError(TooLargeText(line.POID, next));
    line.NewOrderedQty = int(next);
    // Goods already received cannot be unordered: with 10 ordered and 6 received, subtracting 5
    // leaves 5 and is refused, while subtracting 4 leaves 6 and passes.
    if (line.NewOrderedQty < received)
        throw EImportError(QStringLiteral("Cannot decrease ordered qty, already received more|POID=")
                        + QString::number(line.POID) + QStringLiteral(" NEWORD=")
                        + QString::number(line.NewOrderedQty));
    if (line.NewOrderedQty == 0 && !allowZero)
        throw EImportError(QStringLiteral("New order quantity cannot be zero|POID=") + QString::number(line.POID));
    if (withDetail)
        UpdateIntakeLineWithDetail();
    else
        UpdateIntakeLine();
}

// Batch form of WriteIntakeLine without the detail rows. It reads the stored lines once, plays the
// records through in memory in their order, then writes at most one insert and one update
// statement. On a refused record, the results of the records before it are still written, then the
// refusal is thrown with its index in failed. newItems names items that have no stored line yet;
// they skip the look-up, so naming one that has a line would insert a second.
void TIP_PO::WriteIntakeLines(int mode, bool allowZero, const QList<TCIntakeLine> &lines, int &failed,
                              const QSet<int> &newItems)
{
    // Stays -1 when no record was refused, so an exception with failed at -1 came from a statement
    // and not from a record's check.
    failed = -1;
    if (lines.isEmpty())
        return;
    // The line of each purchase order and item as the records leave it.
    struct TState
    {
        int IntakeLineID = 0; // 0: inserted by this batch
        int Ordered = 0;
        int Received = 0;
        bool Changed = false;
        QString InputLine;
        QString IntakeLineNo;
    };
    // Packs both ids into one number, order in the upper 32 bits and item in the lower: order 7
    // and item 5 give 7 * 4294967296 + 5 = 30064771077. The quint32 cast keeps a negative item id
    // from spilling its sign into the order's half.
    const auto key = [](int poID, int itemID) { return (qint64(poID) << 32) | quint32(itemID); };
    QList<int> poIDs, itemIDs;
    for (const TCIntakeLine &l : lines)
        if (!newItems.contains(l.ItemID)) {
            poIDs << l.POID;
            itemIDs << l.ItemID;
        }
    QHash<qint64, TState> states;
    states.reserve(lines.size());
    // The ordered quantities read below are written back as absolute values: no other
    // writer of the purchase orders may come in between.
    QList<int> headers;
    for (const TCIntakeLine &l : lines)
        if (!headers.contains(l.POID))
            headers << l.POID;
    LockPOHeaders(headers);
    if (!poIDs.isEmpty()) {
        RunSQL(Query(),
               // One index probe a key: a join would read every line of the purchase order once a batch.
               QStringLiteral("select u.po, u.item, l.INTAKELINEID, l.ORDEREDQTY, l.RECEIVEDQTY from (select distinct * "
                              "from unnest(:POS::int[], :ITEMS::int[])) as u(po, item) cross join lateral (select "
                              "INTAKELINEID, ORDEREDQTY, RECEIVEDQTY from INTAKELINE where POID = u.po and ITEMID = u.item "
                              "order by INTAKELINEID limit 1) as l"),
               {{QStringLiteral("POS"), IdArrayText(poIDs)}, {QStringLiteral("ITEMS"), IdArrayText(itemIDs)}});
        // Only ids and quantities are loaded. The text fields stay empty, which does no harm
        // because a state is written back only once Changed is set, and the texts are filled in at
        // that same step.
        for (; !Query().Eof(); Query().Next()) {
            TState s;
            s.IntakeLineID = Query().Fields(2).AsInteger();
            s.Ordered = Query().Fields(3).AsInteger();
            s.Received = Query().Fields(4).AsInteger();
            states.insert(key(Query().Fields(0).AsInteger(), Query().Fields(1).AsInteger()), s);
        }
        Query().Close();
    }

    QList<qint64> inserted; // in the order of their first record
    QString refusal;
    // Each record sees the result of those before it. With 10 stored and mode 3, records of 5 and
    // 3 take the state to 15 and then 18, and a single row with 18 is written, carrying the texts
    // of the last record.
    for (int i = 0; i < lines.size() && refusal.isEmpty(); ++i) {
        const TCIntakeLine &line = lines[i];
        const qint64 k = key(line.POID, line.ItemID);
        auto it = states.find(k);
        if (it == states.end()) {
            if (mode == 4) {
                failed = i;
                refusal = QStringLiteral("Cannot subtract from an intake line that does not exist|POID=")
                          + QString::number(line.POID);
                break;
            }
            // The first record of a new order and item pair. Later ones find this state and follow
            // the mode like any stored line: in mode 3, records of 5 and 3 become one inserted
            // line of 8, while mode 0 refuses the second.
            TState s;
            s.Ordered = line.Quantity;
            s.InputLine = line.InputLine;
            s.IntakeLineNo = line.IntakeLineNo;
            states.insert(k, s);
            inserted << k;
            continue;
        }
        TState &s = it.value();
        qint64 next = 0;
        switch (mode) {
        case 0: refusal = QStringLiteral("Intakeline already exists|PO=") + QString::number(line.POID); break;
        // Goes on to the next record of the loop, leaving both the quantity and the texts of the
        // state alone.
        case 1: continue;
        case 2: next = line.Quantity; break;
        case 3: next = qint64(s.Ordered) + line.Quantity; break;
        case 4: next = qint64(s.Ordered) - line.Quantity; break;
        default: refusal = QStringLiteral("Invalid intake line write mode|MODE=") + QString::number(mode); break;
        }
        // Each check runs only while there is no refusal, so the first reason found is the one
        // reported.
        if (refusal.isEmpty() && next > std::numeric_limits<int>::max())
            refusal = TooLargeText(line.POID, next);
        if (refusal.isEmpty() && next < s.Received)
            refusal = QStringLiteral("Cannot decrease ordered qty, already received more|POID=") + QString::number(line.POID)
                      + QStringLiteral(" NEWORD=") + QString::number(next);
        if (refusal.isEmpty() && next == 0 && !allowZero)
            refusal = QStringLiteral("New order quantity cannot be zero|POID=") + QString::number(line.POID);
        if (!refusal.isEmpty()) {
            failed = i;
            break;
        }
        // The cast loses nothing: next has passed the upper limit and is not below Received,
        // itself an int.
        s.Ordered = int(next);
        s.InputLine = line.InputLine;
        s.IntakeLineNo = line.IntakeLineNo;
        s.Changed = true;
    }

    QList<int> insertPOs, insertItems, insertQtys, updateIDs, updateQtys;
    QStringList insertInputs, insertNos, updateInputs, updateNos;
    // Takes the keys apart again, upper half for the order and lower half for the item. The lists
    // run in parallel, one entry per line in each, because unnest pairs them by position.
    for (qint64 k : inserted) {
        const TState &s = states[k];
        insertPOs << int(k >> 32);
        insertItems << int(quint32(k));
        insertQtys << s.Ordered;
        insertInputs << s.InputLine;
        insertNos << s.IntakeLineNo.trimmed();
    }
    // Lines inserted by this batch may be marked Changed too; their id of 0 keeps them out of the
    // update. The hash gives no fixed order, which does not matter as the rows are matched by id.
    for (auto it = states.constBegin(); it != states.constEnd(); ++it)
        if (it->IntakeLineID != 0 && it->Changed) {
            updateIDs << it->IntakeLineID;
            updateQtys << it->Ordered;
            updateInputs << it->InputLine;
            updateNos << it->IntakeLineNo.trimmed();
        }
    // The ordinality column n sorts the rows by first record, so the sequence numbers follow the
    // order of the file. An empty input or line number is stored as null.
    if (!insertPOs.isEmpty())
        RunSQL(Query(),
               QStringLiteral("insert into INTAKELINE (INTAKELINEID, POID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, "
                              "STAGEDQTY, REJECTEDQTY, CREATEUID, INPUTLINE, STATUSID, INTAKELINENO) select "
                              "nextval('gen_intakelineid'), u.po, u.item, u.qty, 0, 0, "
                              "0, 0, 0, nullif(u.input, ''), 1030, nullif(u.no, '') from unnest(:POS::int[], :ITEMS::int[], "
                              ":QTYS::int[], :INPUTS::text[], :NOS::text[]) with ordinality as u(po, item, qty, input, no, n) "
                              "order by u.n"),
               {{QStringLiteral("POS"), IdArrayText(insertPOs)},
                {QStringLiteral("ITEMS"), IdArrayText(insertItems)},
                {QStringLiteral("QTYS"), IdArrayText(insertQtys)},
                {QStringLiteral("INPUTS"), TextArrayText(insertInputs)},
                {QStringLiteral("NOS"), TextArrayText(insertNos)}});
    if (!updateIDs.isEmpty())
        RunSQL(Query(),
               QStringLiteral("update INTAKELINE l set ORDEREDQTY = u.qty, INPUTLINE = nullif(u.input, ''), INTAKELINENO = "
                              "nullif(u.no, '') from unnest(:IDS::int[], :QTYS::int[], :INPUTS::text[], :NOS::text[]) as "
                              "u(id, qty, input, no) where l.INTAKELINEID = u.id"),
               {{QStringLiteral("IDS"), IdArrayText(updateIDs)},
                {QStringLiteral("QTYS"), IdArrayText(updateQtys)},
                {QStringLiteral("INPUTS"), TextArrayText(updateInputs)},
                {QStringLiteral("NOS"), TextArrayText(updateNos)}});
    // Thrown only after the writes, so that the records before the refused one have reached the
    // database within the current transaction.
    if (!refusal.isEmpty())
        throw EImportError(refusal);
}

// Inserts FIntakeLine with its Quantity. The statement names no INTAKELINEID and the new id is not
// read back into the record; FindIntakeLine can fetch it.
void TIP_PO::InsertIntakeLine()
{
    const TCIntakeLine &line = FIntakeLine;
    RunSQL(Query(),
           QStringLiteral("insert into INTAKELINE (POID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY, "
                          "REJECTEDQTY, CREATEUID, INPUTLINE, STATUSID, INTAKELINENO) values (:POID, :ITEMID, :QTY, 0, "
                          "0, 0, 0, 0, :INPUTLINE, 1030, :LINENO)"),
           {{QStringLiteral("POID"), line.POID},
            {QStringLiteral("ITEMID"), line.ItemID},
            {QStringLiteral("QTY"), line.Quantity},
            {QStringLiteral("INPUTLINE"), line.InputLine.isNull() ? QVariant() : QVariant(line.InputLine)},
            {QStringLiteral("LINENO"), TextOrNull(line.IntakeLineNo)}});
}

// Writes NewOrderedQty, the computed total, and not Quantity, the record's own share.
// WriteIntakeLine must therefore have set it and IntakeLineID first.
void TIP_PO::UpdateIntakeLine()
{
    const TCIntakeLine &line = FIntakeLine;
    RunSQL(Query(),
           QStringLiteral("update INTAKELINE set ORDEREDQTY = :QTY, INPUTLINE = :INPUTLINE, INTAKELINENO = :LINENO "
                          "where INTAKELINEID = :ID"),
           {{QStringLiteral("QTY"), line.NewOrderedQty},
            {QStringLiteral("INPUTLINE"), TextOrNull(line.InputLine)},
            {QStringLiteral("LINENO"), TextOrNull(line.IntakeLineNo)},
            {QStringLiteral("ID"), line.IntakeLineID}});
}

// Keeps one detail row per record behind an intake line that sums them up. With 10 stored from a
// first record and 5 added by a second, the detail rows hold 10 and 5 and the line holds 15.
void TIP_PO::UpdateIntakeLineWithDetail()
{
    TCIntakeLine &line = FIntakeLine;
    const TSqlParams id{{QStringLiteral("ID"), line.IntakeLineID}};
    // The line's own record is copied to the detail before UpdateIntakeLine overwrites its
    // quantity and text. Where the stored INPUTLINE is null there is no such record to move, and
    // copying would add the running total as if it were one.
    if (!FStoredInputLineNull)
        RunSQL(Query(),
               QStringLiteral("insert into INTAKELINEDETAIL (INTAKELINEID, QTYORDERED, INPUTLINE, LINENO, CREATEDATE, "
                              "CREATEUID) select INTAKELINEID, ORDEREDQTY, INPUTLINE, coalesce(INTAKELINENO, ''), "
                              "coalesce(CREATEDATE, now()), coalesce(CREATEUID, 0) from INTAKELINE "
                              "where INTAKELINEID = :ID"),
               id);
    // Quantity is the amount of this record alone; the new total goes to the line itself.
    RunSQL(Query(),
           QStringLiteral("insert into INTAKELINEDETAIL (INTAKELINEID, QTYORDERED, INPUTLINE, LINENO, CREATEUID) "
                          "values (:ID, :QTY, :INPUTLINE, :LINENO, :UID)"),
           {{QStringLiteral("ID"), line.IntakeLineID},
            {QStringLiteral("QTY"), line.Quantity},
            {QStringLiteral("INPUTLINE"), line.InputLine.isNull() ? QVariant() : QVariant(line.InputLine)},
            {QStringLiteral("LINENO"), line.IntakeLineNo.trimmed()},
            {QStringLiteral("UID"), line.CreateUID}});
    // The text now lives in the detail row. It is cleared in the shared record, so FIntakeLine no
    // longer holds it after this call.
    line.InputLine.clear();
    UpdateIntakeLine();
}

void TIP_PO::DeleteIntakeLine(int intakeLineID)
{
    RunSQL(Query(), QStringLiteral("delete from INTAKELINE where INTAKELINEID = :ID"), {{QStringLiteral("ID"), intakeLineID}});
}

// Picks the same line as WriteIntakeLine would, the lowest id for the order and item. When there
// is none, intakeLineID is left at -1 and the result is false.
bool TIP_PO::FindIntakeLine(int poID, int itemID, int &intakeLineID)
{
    intakeLineID = SelectInt(Query(),
                             QStringLiteral("select INTAKELINEID from INTAKELINE where POID = :POID and ITEMID = :ITEMID "
                                            "order by INTAKELINEID limit 1"),
                             {{QStringLiteral("POID"), poID}, {QStringLiteral("ITEMID"), itemID}}, -1);
    return intakeLineID != -1;
}

// Tells whether the order already carries the product under a different item. If product 9 has
// items 21 and 22 and the order holds only 21, asking for 22 counts one line and gives true, while
// asking for 21 gives false.
bool TIP_PO::ProductHasOtherItemOnPO(int poID, int itemID, int productID)
{
    // With this system key on, several items per product are allowed, so the question is answered
    // with false without counting.
    if (Core().GetSystemKeyBool(Query(), QStringLiteral("ALLOWMULTI_ITEMS_PER_SKU")))
        return false;
    return SelectInt(Query(),
                     QStringLiteral("select count(*) from INTAKELINE il join ITEMS i on i.ITEMID = il.ITEMID "
                                    "where il.POID = :POID and i.PRODUCTID = :PRODUCTID and il.ITEMID <> :ITEMID"),
                     {{QStringLiteral("POID"), poID},
                      {QStringLiteral("PRODUCTID"), productID},
                      {QStringLiteral("ITEMID"), itemID}})
           > 0;
}
