/*
 * Moves quantities of purchase order lines onto announced handling units and back again by
 * rewriting INTAKELINE rows. CheckHU judges the typed values against the line as listed and writes
 * nothing; CreateHU runs it again, then locks the line, repeats the tests on what the database now
 * holds, and finds or makes the notice and the unit. RemoveHU goes the other way, merging the line
 * into the PO where it can and clearing up what is left empty. The statements share one query
 * object, so field values are copied out and the result closed before the next statement runs.
 */
#include "receiving/intake/uCreateASN.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "receiving/intake/uPOLookup.h"

#include <cmath>

namespace createasn_detail {

// Goes after a from clause that has named INTAKELINE il. The joins are left joins, so a line whose
// item lacks a product, customer or department is still listed, with those columns null.
const char *const CreateASNItemJoins =
    " left join ITEMS i on i.ITEMID = il.ITEMID"
    " left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID"
    " left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID"
    " left join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID"
    " left join DEPARTMENTS dp on dp.DEPARTMENTNO = p.DEPARTMENTNO";

// Shared by both line lists and tied to the aliases in CreateASNItemJoins. It ends without a
// comma, so it comes last in the select list.
const char *const CreateASNItemColumns =
    "cl.CLIENTDESC, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, i.ITEMATTVALUE1, i.ITEMATTVALUE2, i.ITEMATTVALUE3, "
    "dp.DEPARTMENTDESC, p.STYLENO, p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, p.SKUNO, il.ORDEREDQTY";

// Raised by CreateHU and RemoveHU when the locked row is gone or no longer stands as the list
// showed it.
const QString CreateASNChangedText =
    QStringLiteral("The PO line was changed by another user. Please load the PO again.");

// Kilograms with "." as the decimal point, as the weight box takes them; -1 for a text
// that is no weight.
double CreateASNWeightOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && value >= 0 ? value : -1;
}

// A refusal is a warning unless the caller says otherwise; CheckHU does so for a quantity above
// the line's.
TASNHURefusal CreateASNRefuse(const QString &text, TMsgDlgType type = TMsgDlgType::mtWarning)
{
    return {text, type};
}

} // namespace createasn_detail

using namespace createasn_detail;

TCCreateASN::TCCreateASN(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// CLIENTID is the client of the item's customer, and the PO's own client where the item leads to
// none. It is the client a notice is matched against, so it can differ from the PO's. DETAILCOUNT
// is counted by a subquery because joining the detail rows would repeat the line.
QString TCCreateASN::POLinesSQL()
{
    return QStringLiteral("select il.INTAKELINEID, il.ITEMID, il.RECEIVEDQTY, coalesce(cu.CLIENTID, po.CLIENTID) "
                          "as CLIENTID, il.POID, il.INPUTLINE, (select count(*) from INTAKELINEDETAIL d "
                          "where d.INTAKELINEID = il.INTAKELINEID) as DETAILCOUNT, ")
           + QLatin1String(CreateASNItemColumns)
           + QStringLiteral(" from INTAKELINE il join POHEADER po on po.POID = il.POID") + QLatin1String(CreateASNItemJoins)
           + QStringLiteral(" where il.POID = :POID and il.ASNID is null and il.ASNHUID is null "
                            "order by il.INTAKELINEID");
}

// The condition asks for a notice and not for a unit; with the left joins, a line that is on a
// notice but on no unit is still listed, with its unit columns null.
QString TCCreateASN::ASNLinesSQL()
{
    return QStringLiteral("select il.ASNID, il.ASNHUID, il.INTAKELINEID, il.ITEMID, il.POID, a.ASNNO, h.ASNHUNO, "
                          "a.ASNSOURCE, h.HUWEIGHT, dm.DIMENSIONCODE, ")
           + QLatin1String(CreateASNItemColumns)
           + QStringLiteral(" from INTAKELINE il left join ASNHEADER a on a.ASNID = il.ASNID "
                            "left join ASNHUHEADER h on h.ASNHUID = il.ASNHUID "
                            "left join DIMENSIONS dm on dm.DIMENSIONID = h.DIMENSIONID")
           + QLatin1String(CreateASNItemJoins)
           + QStringLiteral(" where il.POID = :POID and il.ASNID is not null "
                            "order by a.ASNNO, h.ASNHUNO, il.INTAKELINEID");
}

int TCCreateASN::FindPO(const QString &poNo)
{
    return FindPOOfClients(FQuery, poNo, FCore.ClientIDList());
}

// Works in two ways. With a refusal to fill it reads without locking and returns the reason there;
// with null it locks the row and throws. A 0 therefore means "no such notice" only while the
// refusal is empty. Sorting example for client 7: an open notice of client 9 gets (1,0), a closed
// one of client 7 gets (0,1) and an open one of client 7 gets (0,0), which sorts first and is
// taken.
int TCCreateASN::FindASN(const QString &asnNo, int clientID, TASNHURefusal *refusal)
{
    // The client's open notice first, so that a number shared with another client's
    // or a closed notice still finds the one it can go on.
    RunSQL(FQuery,
           QStringLiteral("select ASNID, CLIENTID, STATUSID from ASNHEADER where ASNNO = :ASNNO "
                          "order by case when CLIENTID = :CLIENTID then 0 else 1 end, "
                          "case when STATUSID = 1022 then 0 else 1 end, ASNID limit 1")
               + (refusal ? QString() : QStringLiteral(" for update")),
           {{QStringLiteral("ASNNO"), asnNo}, {QStringLiteral("CLIENTID"), clientID}});
    // No client has this number, which is no refusal: CreateHU then makes the notice.
    if (FQuery.Eof()) {
        FQuery.Close();
        return 0;
    }
    const int asnID = FQuery.FieldByName("ASNID").AsInteger();
    // A notice without a client counts as another client's, whatever clientID is.
    const bool ours = !FQuery.FieldByName("CLIENTID").IsNull() && FQuery.FieldByName("CLIENTID").AsInteger() == clientID;
    const bool open = FQuery.FieldByName("STATUSID").AsInteger() == 1022;
    FQuery.Close();
    QString text;
    // Because the client's own notices sort first, a foreign row here means the client has none of
    // this number, open or closed. Likewise a closed row means the client has no open one.
    if (!ours)
        text = QStringLiteral("ASN ") + asnNo + QStringLiteral(" belongs to another client.");
    else if (!open)
        text = QStringLiteral("ASN ") + asnNo + QStringLiteral(" is not open.");
    if (text.isEmpty())
        return asnID;
    if (!refusal)
        throw Exception(text);
    *refusal = CreateASNRefuse(text);
    return 0;
}

// Stops at the first failing test, so the order decides which message the user sees. The line's
// figures are those of the list and may be out of date; CreateHU tests them again under lock.
TASNHURefusal TCCreateASN::CheckHU(const TASNSourceLine &line, const TASNHUInput &input)
{
    if (input.ASNNo.trimmed().isEmpty())
        return CreateASNRefuse(QStringLiteral("Please supply an ASN number"));
    if (input.HUNo.trimmed().isEmpty())
        return CreateASNRefuse(QStringLiteral("Please supply a HU number"));
    if (input.Qty.trimmed().isEmpty())
        return CreateASNRefuse(QStringLiteral("Please supply a quantity"));
    // A blank weight is allowed and is later stored as null.
    if (!input.Weight.trimmed().isEmpty() && CreateASNWeightOf(input.Weight) < 0)
        return CreateASNRefuse(QStringLiteral("Invalid weight"));
    bool ok = false;
    // toInt clears ok for "2.5", for letters and for numbers beyond the int range; "0" and "-3"
    // convert but fail the lower limit.
    const int qty = input.Qty.trimmed().toInt(&ok);
    if (!ok || qty < 1)
        return CreateASNRefuse(QStringLiteral("Invalid quantity"));
    if (line.DetailCount > 0)
        return CreateASNRefuse(QStringLiteral("Cannot create ASN HU on intakelines linked to integration detail"));
    // An equal quantity passes: it moves the whole line.
    if (qty > line.OrderedQty)
        return CreateASNRefuse(QStringLiteral("Specified quantity cannot be greater than the intake line quantity."),
                      TMsgDlgType::mtError);
    TASNHURefusal refusal;
    // Just the refusal matters here, so the key is dropped. A notice that does not exist yet
    // passes.
    FindASN(input.ASNNo.trimmed(), line.ClientID, &refusal);
    return refusal;
}

// Of a line of 10, typing 4 leaves 6 on the PO and returns a new line of 4; typing 10 moves the
// line itself and returns its own key.
int TCCreateASN::CreateHU(const TASNSourceLine &line, const TASNHUInput &input)
{
    // Run before the transaction starts, so bad input is turned away before this method takes a
    // lock.
    const TASNHURefusal refusal = CheckHU(line, input);
    if (refusal.Refused())
        throw Exception(refusal.Text);
    const QString asnNo = input.ASNNo.trimmed();
    const QString huNo = input.HUNo.trimmed();
    // Needs no success flag, since CheckHU has converted the same text.
    const int qty = input.Qty.trimmed().toInt();
    const int uid = FCore.User().FUID;

    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const TSqlParams lineID{{QStringLiteral("ID"), line.IntakeLineID}};
    // The row lock lasts until the transaction ends, so no other station can change the line's
    // quantity between this read and the update at the end.
    RunSQL(FQuery,
           QStringLiteral("select POID, ITEMID, ORDEREDQTY, RECEIVEDQTY, ASNID, ASNHUID, INPUTLINE from INTAKELINE "
                          "where INTAKELINEID = :ID for update"),
           lineID);
    if (FQuery.Eof() || !FQuery.FieldByName("ASNID").IsNull() || !FQuery.FieldByName("ASNHUID").IsNull()) {
        FQuery.Close();
        throw Exception(CreateASNChangedText);
    }
    const int poID = FQuery.FieldByName("POID").AsInteger();
    // The item and the input line are kept as variants and passed on unchanged to a line split off
    // below.
    const QVariant itemID = FQuery.FieldByName("ITEMID").AsVariant();
    const int ordered = FQuery.FieldByName("ORDEREDQTY").AsInteger();
    const int received = FQuery.FieldByName("RECEIVEDQTY").AsInteger();
    const QVariant inputLine = FQuery.FieldByName("INPUTLINE").AsVariant();
    FQuery.Close();
    // CheckHU has no received figure to test, so a line can pass the panel's checks and still be
    // stopped here.
    if (received > 0)
        throw Exception(QStringLiteral("This item has already been received against - cannot convert to ASN"));
    // Counted afresh, because line.DetailCount is as old as the list.
    if (SelectInt(FQuery, QStringLiteral("select count(*) from INTAKELINEDETAIL where INTAKELINEID = :ID"), lineID) > 0)
        throw Exception(QStringLiteral("Cannot create ASN HU on intakelines linked to integration detail"));
    // If the list showed 10 and another station has since split off 7, the line now holds 3 and a
    // typed 4 is refused here.
    if (qty > ordered)
        throw Exception(QStringLiteral("Specified quantity cannot be greater than the intake line quantity."));

    // One workstation at a time makes a notice of a given number.
    RunSQL(FQuery, QStringLiteral("select pg_advisory_xact_lock(hashtext('ASNHEADER.ASNNO:' || :ASNNO))"),
           {{QStringLiteral("ASNNO"), asnNo}});
    FQuery.Close();
    // Asked only once the advisory lock is held. A notice that does not exist has no row to lock,
    // so without it two stations could both find nothing and both insert one. The lock key is the
    // number alone, so two clients using the same number also wait for each other. Null makes a
    // foreign or closed notice throw.
    int asnID = FindASN(asnNo, line.ClientID, nullptr);
    if (asnID == 0) {
        // The notice starts in status 1022, the one FindASN takes as open, so the next unit for
        // the same number joins it.
        asnID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ASNID"));
        RunSQL(FQuery,
               QStringLiteral("insert into ASNHEADER (ASNID, CLIENTID, ASNNO, ASNSOURCE, DOCUMENTID, CREATEUID, "
                              "STATUSID) values (:ASNID, :CLIENTID, :ASNNO, :SOURCE, null, :UID, 1022)"),
               {{QStringLiteral("ASNID"), asnID},
                {QStringLiteral("CLIENTID"), line.ClientID},
                {QStringLiteral("ASNNO"), asnNo},
                {QStringLiteral("SOURCE"), Source},
                {QStringLiteral("UID"), uid}});
    }
    // A unit number counts within its notice; the same number on another notice is a different
    // unit. When the unit exists, the typed weight and dimension are not used.
    int huID = SelectInt(FQuery,
                         QStringLiteral("select ASNHUID from ASNHUHEADER where ASNID = :ASNID and ASNHUNO = :ASNHUNO "
                                        "order by ASNHUID limit 1"),
                         {{QStringLiteral("ASNID"), asnID}, {QStringLiteral("ASNHUNO"), huNo}});
    if (huID == 0) {
        huID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ASNHUID"));
        // Blank is stored as null, while a typed "0" is stored as zero.
        const QString weight = input.Weight.trimmed();
        RunSQL(FQuery,
               QStringLiteral("insert into ASNHUHEADER (ASNHUID, ASNHUNO, ASNID, HUWEIGHT, DIMENSIONID, CONTAINERNO, "
                              "CREATEUID) values (:ASNHUID, :ASNHUNO, :ASNID, :WEIGHT, :DIMENSIONID, null, :UID)"),
               {{QStringLiteral("ASNHUID"), huID},
                {QStringLiteral("ASNHUNO"), huNo},
                {QStringLiteral("ASNID"), asnID},
                {QStringLiteral("WEIGHT"), weight.isEmpty() ? QVariant() : QVariant(CreateASNWeightOf(weight))},
                {QStringLiteral("DIMENSIONID"), input.DimensionID > 0 ? QVariant(input.DimensionID) : QVariant()},
                {QStringLiteral("UID"), uid}});
    }

    int onHU = line.IntakeLineID;
    // The whole line moves: the row keeps its key, and its creation date and user become those of
    // this move.
    if (qty == ordered) {
        RunSQL(FQuery,
               QStringLiteral("update INTAKELINE set ASNID = :ASNID, ASNHUID = :ASNHUID, CREATEDATE = now(), "
                              "CREATEUID = :UID where INTAKELINEID = :ID"),
               {{QStringLiteral("ASNID"), asnID},
                {QStringLiteral("ASNHUID"), huID},
                {QStringLiteral("UID"), uid},
                {QStringLiteral("ID"), line.IntakeLineID}});
    } else {
        // Part of the line moves: the new row takes the PO, item and input line of the locked one.
        // Its progress counts start at zero, which fits because a line with receipts was refused
        // above.
        onHU = GetNextSequenceValue(FQuery, QStringLiteral("GEN_INTAKELINEID"));
        RunSQL(FQuery,
               QStringLiteral("insert into INTAKELINE (INTAKELINEID, POID, ASNID, ASNHUID, ITEMID, ORDEREDQTY, "
                              "RECEIVEDQTY, STACKEDQTY, STAGEDQTY, INPUTLINE, CREATEUID, STATUSID) values "
                              "(:NEWID, :POID, :ASNID, :ASNHUID, :ITEMID, :QTY, 0, 0, 0, :INPUTLINE, :UID, 1030)"),
               {{QStringLiteral("NEWID"), onHU},
                {QStringLiteral("POID"), poID},
                {QStringLiteral("ASNID"), asnID},
                {QStringLiteral("ASNHUID"), huID},
                {QStringLiteral("ITEMID"), itemID},
                {QStringLiteral("QTY"), qty},
                {QStringLiteral("INPUTLINE"), inputLine},
                {QStringLiteral("UID"), uid}});
        // At least 1 stays on the PO line, since the quantity is below what was ordered.
        RunSQL(FQuery, QStringLiteral("update INTAKELINE set ORDEREDQTY = ORDEREDQTY - :QTY where INTAKELINEID = :ID"),
               {{QStringLiteral("QTY"), qty}, {QStringLiteral("ID"), line.IntakeLineID}});
    }
    transaction.Commit();
    return onHU;
}

// Undoes CreateHU for one line. With 6 left on the PO and 4 on the unit, the PO line goes back to
// 10 and the unit's row is deleted; with no PO line of that item, the row itself returns to the
// PO.
void TCCreateASN::RemoveHU(int intakeLineID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const TSqlParams lineID{{QStringLiteral("ID"), intakeLineID}};
    RunSQL(FQuery,
           QStringLiteral("select POID, ITEMID, ASNID, ASNHUID, ORDEREDQTY, RECEIVEDQTY, REJECTEDQTY from INTAKELINE "
                          "where INTAKELINEID = :ID for update"),
           lineID);
    // The unit is not tested, since a line may be on a notice without one; huID is then null and
    // the unit's deletion is skipped.
    if (FQuery.Eof() || FQuery.FieldByName("ASNID").IsNull()) {
        FQuery.Close();
        throw Exception(CreateASNChangedText);
    }
    const int poID = FQuery.FieldByName("POID").AsInteger();
    const QVariant itemID = FQuery.FieldByName("ITEMID").AsVariant();
    const int asnID = FQuery.FieldByName("ASNID").AsInteger();
    const QVariant huID = FQuery.FieldByName("ASNHUID").AsVariant();
    const int ordered = FQuery.FieldByName("ORDEREDQTY").AsInteger();
    const bool received = FQuery.FieldByName("RECEIVEDQTY").AsInteger() != 0
                          || FQuery.FieldByName("REJECTEDQTY").AsInteger() != 0;
    FQuery.Close();
    // Merging or moving a received line would lose what its receipts booked.
    if (received)
        throw Exception(QStringLiteral("This item has already been received against - cannot remove it from the ASN"));

    // Looks for another line of the same PO and item that is on no notice, lowest key first, and
    // locks it because its quantity is about to change. A line without an item finds no partner,
    // as null equals nothing in SQL, and so keeps its own row.
    const int poLine = SelectInt(FQuery,
                                 QStringLiteral("select INTAKELINEID from INTAKELINE where POID = :POID "
                                                "and ITEMID = :ITEMID and ASNID is null and ASNHUID is null "
                                                "and INTAKELINEID <> :ID order by INTAKELINEID limit 1 for update"),
                                 {{QStringLiteral("POID"), poID}, {QStringLiteral("ITEMID"), itemID}, lineID.first()});
    if (poLine == 0) {
        RunSQL(FQuery, QStringLiteral("update INTAKELINE set ASNID = null, ASNHUID = null where INTAKELINEID = :ID"),
               lineID);
    } else {
        // Without coalesce, a null quantity plus 4 would stay null and the 4 would be lost.
        RunSQL(FQuery,
               QStringLiteral("update INTAKELINE set ORDEREDQTY = coalesce(ORDEREDQTY, 0) + :QTY "
                              "where INTAKELINEID = :POLINE"),
               {{QStringLiteral("QTY"), ordered}, {QStringLiteral("POLINE"), poLine}});
        // Detail rows follow their quantity rather than being lost with the line.
        RunSQL(FQuery, QStringLiteral("update INTAKELINEDETAIL set INTAKELINEID = :POLINE where INTAKELINEID = :ID"),
               {{QStringLiteral("POLINE"), poLine}, lineID.first()});
        // Comes after the detail rows have been moved, so none of them still points at this key.
        RunSQL(FQuery, QStringLiteral("delete from INTAKELINE where INTAKELINEID = :ID"), lineID);
    }
    // Runs once the line has left the unit, or the test would still find it there. Lines of other
    // POs on the unit keep it alive. The unit goes before the notice, because the notice is
    // deleted only when no unit is left on it.
    if (!huID.isNull())
        RunSQL(FQuery,
               QStringLiteral("delete from ASNHUHEADER where ASNHUID = :ASNHUID and ASNID = :ASNID "
                              "and not exists (select 1 from INTAKELINE where ASNHUID = :ASNHUID)"),
               {{QStringLiteral("ASNHUID"), huID}, {QStringLiteral("ASNID"), asnID}});
    // A notice that still has units or a delivery stays, so nothing is left pointing at
    // a deleted row.
    RunSQL(FQuery,
           QStringLiteral("delete from ASNHEADER where ASNID = :ASNID "
                          "and not exists (select 1 from INTAKELINE where ASNID = :ASNID) "
                          "and not exists (select 1 from ASNHUHEADER where ASNID = :ASNID) "
                          "and not exists (select 1 from DELIVERYHEADER where ASNID = :ASNID)"),
           {{QStringLiteral("ASNID"), asnID}});
    transaction.Commit();
}
