/*
 * Captures new purchase orders and edits existing ones. The lines of a new order wait in
 * TMP_INTAKELINE under a session number, where they can be changed or dropped, until SaveCapture
 * turns them and the header into POHEADER and INTAKELINE rows and empties the session. For a
 * stored order, SaveHeader compares the row version before it writes, while line changes first
 * pass LockAndRecheckLines, which locks the rows and then asks LineEditRefusals. That same
 * question can be asked beforehand without locks, so its answer holds only when repeated under
 * them.
 */
#include "receiving/intake/uEditPO.h"
#include "core/db/uDatabasePG.h"

#include "core/business/uCore.h"
#include "platform/db/pgquery.h"

#include <QCoreApplication>

namespace {

// Zero stands for no choice and is bound as null, so no reference column is given an ID of 0.
QVariant IDOrNull(int id)
{
    return id == 0 ? QVariant() : QVariant(id);
}

// The values common to inserting and updating a header. The names must match the placeholders in
// both SaveCapture and SaveHeader, which append POID and, for the insert, the user and BLANKETPO.
// The three switches are stored as 1 or 0.
TSqlParams HeaderParams(const TPOHeaderInput &h)
{
    return {{QStringLiteral("CLIENTID"), IDOrNull(h.ClientID)},
            {QStringLiteral("PONO"), TextOrNull(h.PONo)},
            {QStringLiteral("PODESC"), TextOrNull(h.PODesc)},
            {QStringLiteral("REF1"), TextOrNull(h.Ref1)},
            {QStringLiteral("REF2"), TextOrNull(h.Ref2)},
            {QStringLiteral("REF3"), TextOrNull(h.Ref3)},
            {QStringLiteral("DELIVERYDATE"), h.HasDeliveryDate ? QVariant(h.DeliveryDate) : QVariant()},
            {QStringLiteral("LOCATIONID"), IDOrNull(h.SupplierLocationID)},
            {QStringLiteral("MIXED"), h.AllowMixedItemPallet ? 1 : 0},
            {QStringLiteral("OVER"), h.AllowOverReceive ? 1 : 0},
            {QStringLiteral("COMBINE"), h.CombinePallet ? 1 : 0}};
}

// %1 takes either TMP_INTAKELINE or INTAKELINE, so one set of joins serves both line lists. Left
// joins keep a line listed when its item has no product, customer or department.
const char *const LinesFrom =
    " from %1 a left join ITEMS b on b.ITEMID = a.ITEMID"
    " left join PRODUCTMASTER c on c.PRODUCTID = b.PRODUCTID"
    " left join CUSTOMERS d on d.CUSTOMERID = b.CUSTOMERID"
    " left join CLIENTS e on e.CLIENTID = d.CLIENTID"
    " left join DEPARTMENTS f on f.DEPARTMENTNO = c.DEPARTMENTNO"
    " left join PRODUCTTYPES g on g.TYPENO = c.TYPENO";

// Takes from alias a just the two columns that both tables have. There is no comma at the end, so
// a caller adding columns supplies its own.
const char *const LineColumns =
    "a.ITEMID, e.CLIENTDESC, d.CUSTOMERDESC, b.ITEMATT1, b.ITEMATT2, b.ITEMATTVALUE1, b.ITEMATTVALUE2, "
    "b.ITEMATTVALUE3, f.DEPARTMENTDESC, c.STYLENO, c.STYLEDESC, c.COLOURDESC, c.SIZEDESC, c.SKUNO, g.TYPEDESC, "
    "a.ORDEREDQTY";

} // namespace

TCEditPO::TCEditPO(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Gives no line key: captured lines are addressed by session and item, as the capture methods
// below do.
QString TCEditPO::CaptureLinesSQL()
{
    return QStringLiteral("select ") + QLatin1String(LineColumns)
           + QString::fromLatin1(LinesFrom).arg(QStringLiteral("TMP_INTAKELINE"))
           + QStringLiteral(" where a.SESSIONID = :SESSIONID");
}

// Adds the line key, which the editing methods take, and the three progress counts that
// LineEditRefusals tests.
QString TCEditPO::POLinesSQL()
{
    return QStringLiteral("select a.INTAKELINEID, ") + QLatin1String(LineColumns)
           + QStringLiteral(", a.RECEIVEDQTY, a.STACKEDQTY, a.STAGEDQTY")
           + QString::fromLatin1(LinesFrom).arg(QStringLiteral("INTAKELINE"))
           + QStringLiteral(" where a.POID = :POID order by a.INTAKELINEID");
}

// The row version is read together with the fields, so that SaveHeader can later tell whether the
// row has changed since this read.
QString TCEditPO::HeaderSQL()
{
    return QStringLiteral("select a.*, b.CLIENTDESC, c.LOCATIONNAME1, ") +
           RowVersionColumn(QStringLiteral("POHEADER"), QStringLiteral("a")) +
           QStringLiteral(" from POHEADER a "
                          "left join CLIENTS b on b.CLIENTID = a.CLIENTID "
                          "left join LOCATIONS c on c.LOCATIONID = a.LOCATIONID where a.POID = :POID");
}

// Replaces whatever params held. A blank filter adds no condition, "45*" becomes like '45%', and
// "4500" must match exactly. Only orders with ALLOWMANUPDATE = 1 are offered, which SaveCapture
// sets on those it makes.
QString TCEditPO::SelectPOSQL(const QString &filter, const QStringList &clientIDs, TSqlParams &params)
{
    // The clients travel as one text cast to an integer array, so the statement stays the same
    // however many there are.
    params = {{QStringLiteral("CLIENTIDS"), IdArrayText(clientIDs)}};
    QString sql = QStringLiteral("select POID, PONO, POSOURCE, PODESC, REF1, REF2 from POHEADER "
                                 "where ALLOWMANUPDATE = 1 and CLIENTID = any(cast(:CLIENTIDS as integer[]))");
    const QString text = filter.trimmed();
    if (!text.isEmpty()) {
        // Both * and % are taken as wildcards; LIKE knows only %, hence the replacement.
        if (text.contains(u'*') || text.contains(u'%')) {
            sql += QStringLiteral(" and PONO like :PONO");
            QString pattern = text;
            pattern.replace(u'*', u'%');
            params.append({QStringLiteral("PONO"), pattern});
        } else {
            sql += QStringLiteral(" and PONO = :PONO");
            params.append({QStringLiteral("PONO"), text});
        }
    }
    return sql;
}

// Header, lines and the clearing of the session are one transaction, so an order is not stored
// without its lines, nor a capture cleared without its order.
int TCEditPO::SaveCapture(int sessionID, const TPOHeaderInput &header)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // The key is drawn before the insert because the lines and the return value need it too.
    const int poID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_POID"));
    TSqlParams params = HeaderParams(header);
    params.append({QStringLiteral("POID"), poID});
    params.append({QStringLiteral("UID"), FCore.User().FUID});
    // Bound here and not in HeaderParams, since SaveHeader's update leaves BLANKETPO as it is.
    params.append({QStringLiteral("BLANKETPO"), header.BlanketPO});
    RunSQL(FQuery,
           QStringLiteral("insert into POHEADER (POID, CLIENTID, PONO, POSOURCE, PODESC, REF1, REF2, REF3, "
                          "ALLOWPOUPDATE, ALLOWASNUPDATE, ALLOWMANUPDATE, CREATEDATE, CREATEUID, STATUSID, "
                          "DELIVERYDATE, BLANKETPO, LOCATIONID, ALLOWMIXEDITEMPALLET, ALLOWOVERRECEIVE, COMBINEPALLET) "
                          "values (:POID, :CLIENTID, :PONO, 'Internal', :PODESC, :REF1, :REF2, :REF3, 0, 0, 1, now(), "
                          ":UID, 1020, :DELIVERYDATE, :BLANKETPO, :LOCATIONID, :MIXED, :OVER, :COMBINE)"),
           params);
    const TSqlParams session{{QStringLiteral("SESSIONID"), sessionID}};
    // The items are read into a list first, because the loop runs its inserts on the same query.
    const QList<int> itemIDs =
        SelectIntList(FQuery, QStringLiteral("select ITEMID from TMP_INTAKELINE where SESSIONID = :SESSIONID"), session);
    for (int itemID : itemIDs) {
        // Copies the session's rows of this item, so the loop counts on an item standing once in a
        // session. The progress counts start at zero and the status at 1030, the one
        // LineEditRefusals takes as open.
        RunSQL(FQuery,
               QStringLiteral("insert into INTAKELINE (POID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY, "
                              "CREATEDATE, CREATEUID, STATUSID) select :POID, ITEMID, ORDEREDQTY, 0, 0, 0, now(), "
                              ":UID, 1030 from TMP_INTAKELINE where SESSIONID = :SESSIONID and ITEMID = :ITEMID"),
               {{QStringLiteral("POID"), poID},
                {QStringLiteral("UID"), FCore.User().FUID},
                {QStringLiteral("SESSIONID"), sessionID},
                {QStringLiteral("ITEMID"), itemID}});
        // Lets the window repaint during a long order. The transaction is still open while those
        // events are handled.
        QCoreApplication::processEvents();
    }
    RunSQL(FQuery, QStringLiteral("delete from TMP_INTAKELINE where SESSIONID = :SESSIONID"), session);
    transaction.Commit();
    return poID;
}

// Drops a capture that is not to become an order; a session without lines is no error.
void TCEditPO::DeleteCapture(int sessionID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("delete from TMP_INTAKELINE where SESSIONID = :SESSIONID"),
           {{QStringLiteral("SESSIONID"), sessionID}});
    transaction.Commit();
}

// The chosen items change together in one transaction. An item no longer in the session matches no
// row and is passed over.
void TCEditPO::SetCaptureQuantity(int sessionID, const QList<int> &itemIDs, int quantity)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    for (int itemID : itemIDs) {
        RunSQL(FQuery,
               QStringLiteral("update TMP_INTAKELINE set ORDEREDQTY = :QTY where SESSIONID = :SESSIONID and "
                              "ITEMID = :ITEMID"),
               {{QStringLiteral("QTY"), quantity},
                {QStringLiteral("SESSIONID"), sessionID},
                {QStringLiteral("ITEMID"), itemID}});
        QCoreApplication::processEvents();
    }
    transaction.Commit();
}

void TCEditPO::RemoveCaptureLines(int sessionID, const QList<int> &itemIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    for (int itemID : itemIDs)
        RunSQL(FQuery, QStringLiteral("delete from TMP_INTAKELINE where SESSIONID = :SESSIONID and ITEMID = :ITEMID"),
               {{QStringLiteral("SESSIONID"), sessionID}, {QStringLiteral("ITEMID"), itemID}});
    transaction.Commit();
}

// sum gives null over no rows; coalesce turns that into 0 for an empty capture.
int TCEditPO::CaptureTotal(int sessionID)
{
    return SelectInt(FQuery,
                     QStringLiteral("select coalesce(sum(ORDEREDQTY), 0) from TMP_INTAKELINE where SESSIONID = "
                                    ":SESSIONID"),
                     {{QStringLiteral("SESSIONID"), sessionID}});
}

// The version is read again with a row lock and compared with the loaded one before the update.
// The lock stays until the transaction ends, so nobody can change the header between the
// comparison and the write.
void TCEditPO::SaveHeader(int poID, const TPOHeaderInput &header, const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("select ") + RowVersionColumn(QStringLiteral("POHEADER")) +
                       QStringLiteral(" from POHEADER where POID = :POID for update"),
                   {{QStringLiteral("POID"), poID}});
    TSqlParams params = HeaderParams(header);
    params.append({QStringLiteral("POID"), poID});
    RunSQL(FQuery,
           QStringLiteral("update POHEADER set PONO = :PONO, CLIENTID = :CLIENTID, PODESC = :PODESC, REF1 = :REF1, "
                          "REF2 = :REF2, REF3 = :REF3, DELIVERYDATE = :DELIVERYDATE, LOCATIONID = :LOCATIONID, "
                          "ALLOWMIXEDITEMPALLET = :MIXED, ALLOWOVERRECEIVE = :OVER, COMBINEPALLET = :COMBINE "
                          "where POID = :POID"),
           params);
    // PostgreSQL counts a matched row even when its values stay the same, so zero here means the
    // order no longer exists.
    if (FQuery.RowsAffected() == 0)
        throw Exception(RecordGoneText);
    transaction.Commit();
}

// Must be called inside the caller's transaction, as its locks would otherwise end with their own
// statements. One refused line throws and so stops the change for the whole selection.
void TCEditPO::LockAndRecheckLines(const QList<int> &intakeLineIDs)
{
    // The question was asked on what the screen read; a delivery booked or a receipt made
    // meanwhile by another station must still stop the change. The PO goes first, as the
    // delivery editor locks it before its lines, then the lines in key order.
    if (intakeLineIDs.isEmpty())
        return;
    // The list is not empty from here on. With an empty one, LineEditRefusals would look up PO 0
    // and refuse.
    const TSqlParams ids{{QStringLiteral("IDS"), IdArrayText(intakeLineIDs)}};
    // The lines may belong to several orders; locking these by key means two stations take them in
    // the same order and do not wait on each other in a circle.
    RunSQL(FQuery,
           QStringLiteral("select POID from POHEADER where POID in (select POID from INTAKELINE "
                          "where INTAKELINEID = any(cast(:IDS as integer[]))) order by POID for update"),
           ids);
    FQuery.Close();
    RunSQL(FQuery,
           QStringLiteral("select INTAKELINEID from INTAKELINE where INTAKELINEID = any(cast(:IDS as integer[])) "
                          "order by INTAKELINEID for update"),
           ids);
    FQuery.Close();
    // The PO key is not used when lines are given, hence the 0.
    QStringList refusals = LineEditRefusals(0, intakeLineIDs);
    // Three lines of one delivered order give the same text three times; the user should see it
    // once.
    refusals.removeDuplicates();
    if (!refusals.isEmpty())
        throw Exception(refusals.join(u'\n'));
}

// The recheck comes before the loop, so a refusal is raised before a quantity has been written.
void TCEditPO::SetLineQuantity(const QList<int> &intakeLineIDs, int quantity)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    LockAndRecheckLines(intakeLineIDs);
    for (int id : intakeLineIDs) {
        RunSQL(FQuery, QStringLiteral("update INTAKELINE set ORDEREDQTY = :QTY where INTAKELINEID = :ID"),
               {{QStringLiteral("QTY"), quantity}, {QStringLiteral("ID"), id}});
        QCoreApplication::processEvents();
    }
    transaction.Commit();
}

void TCEditPO::RemoveLines(const QList<int> &intakeLineIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    LockAndRecheckLines(intakeLineIDs);
    for (int id : intakeLineIDs) {
        const TSqlParams params{{QStringLiteral("ID"), id}};
        // The detail rows go first, as they refer to the line by its key.
        RunSQL(FQuery, QStringLiteral("delete from INTAKELINEDETAIL where INTAKELINEID = :ID"), params);
        RunSQL(FQuery, QStringLiteral("delete from INTAKELINE where INTAKELINEID = :ID"), params);
    }
    transaction.Commit();
}

// Gives the reasons against editing, and an empty list when there are none. Without lines it
// judges the order alone; with lines it judges each line together with its order, and poID plays
// no part. It reads without locking, so callers that go on to write need LockAndRecheckLines.
QStringList TCEditPO::LineEditRefusals(int poID, const QList<int> &intakeLineIDs)
{
    const QString hasDelivery =
        QStringLiteral("This order cannot be edited anymore due to the order having a delivery against it");
    const QString notOpen = QStringLiteral("The order is no longer open, cannot edit.");
    QStringList refusals;
    if (intakeLineIDs.isEmpty()) {
        RunSQL(FQuery, QStringLiteral("select DELIVERYID, STATUSID from POHEADER where POID = :POID"),
               {{QStringLiteral("POID"), poID}});
        // An order that has been deleted is reported as no longer open.
        if (FQuery.Eof()) {
            refusals << notOpen;
        } else if (!FQuery.FieldByName("DELIVERYID").IsNull()) {
            refusals << hasDelivery;
        } else if (FQuery.FieldByName("STATUSID").AsInteger() != 1020) {
            // 1020 is the status SaveCapture gives a new order.
            refusals << notOpen;
        }
        FQuery.Close();
        return refusals;
    }
    for (int id : intakeLineIDs) {
        RunSQL(FQuery,
               QStringLiteral("select b.DELIVERYID, b.STATUSID as POSTATUSID, a.STATUSID, a.RECEIVEDQTY, a.STACKEDQTY, "
                              "a.STAGEDQTY from INTAKELINE a join POHEADER b on b.POID = a.POID "
                              "where a.INTAKELINEID = :ID"),
               {{QStringLiteral("ID"), id}});
        // The inner join gives no row when the line or its order is gone, so both are reported.
        // Otherwise a line adds at most one reason, with the order's delivery and status tested
        // before the line's own state.
        if (FQuery.Eof()) {
            refusals << notOpen << QStringLiteral("The selected line cannot be edited as it is no longer open");
        } else if (!FQuery.FieldByName("DELIVERYID").IsNull()) {
            refusals << hasDelivery;
        } else if (FQuery.FieldByName("POSTATUSID").AsInteger() != 1020) {
            refusals << notOpen;
        } else if (FQuery.FieldByName("STATUSID").AsInteger() != 1030) {
            refusals << QStringLiteral("The selected line cannot be edited as it is no longer open");
        } else if (FQuery.FieldByName("RECEIVEDQTY").AsInteger() > 0 || FQuery.FieldByName("STACKEDQTY").AsInteger() > 0
                   || FQuery.FieldByName("STAGEDQTY").AsInteger() > 0) {
            // The counts are tested apart from the status: a line still at 1030 with 2 of its 10
            // staged is refused here.
            refusals << QStringLiteral("This line has already been received, cannot edit.");
        }
        FQuery.Close();
    }
    return refusals;
}
