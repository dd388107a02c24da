/*
 * Holds the database work of receiving a purchase order on a touch station, from the order list
 * through to acceptance. StartDelivery opens a delivery and links the order and its lines to it,
 * ReceiveScannedItem books each scan against that delivery while it is in WIP status, and Accept
 * closes it. The methods share one query object, so each result is read into locals and closed
 * before the next statement. Questions and plain refusals mostly come before a transaction starts.
 * Scans report refusals by throwing, whereas StartDelivery and Accept mostly show a message and
 * return 0 or false.
 */
#include "receiving/touch/uProcessIntakeTouch.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/stock/uHUNumbers.h"
#include "labels/uLabelPrinting.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "receiving/deliveries/uDeliveries.h"
#include "receiving/receipt/uDeliveryAcceptance.h"
#include "receiving/receipt/uReceiptSteps.h"
#include "receiving/receipt/uReceiveHU.h"

namespace touchintake_detail {

// The first four are STATUSID values of the order, the delivery and the handling unit;
// kStorageUnit is a HUTYPEID.
constexpr int kPOOpen = 1020;
constexpr int kDeliveryWIP = 1041;
constexpr int kDeliveryAccepted = 1042;
constexpr int kIdleUnit = 1053;
constexpr int kStorageUnit = 1;

// Placeholder for a panel field without a value. The label code compares against it, so the
// panel's constructor and those tests have to use the same text.
const QString kTouchDots = QStringLiteral("...");

// One clock for the whole process, made at first use. It starts out empty, which Now takes as the
// system time.
std::function<QDateTime()> &TouchIntakeClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// Shown, and neither "..." nor empty.
bool TouchPanelFilled(const QString &text)
{
    return !text.isEmpty() && text != kTouchDots;
}

} // namespace touchintake_detail

namespace tidetail = touchintake_detail;

// Fields start as dots rather than empty, so a product that was not found can be told from one
// whose column is blank.
TTouchProductPanel::TTouchProductPanel()
    : GroupNo(tidetail::kTouchDots), DepartmentNo(tidetail::kTouchDots), TypeNo(tidetail::kTouchDots), SKUNo(tidetail::kTouchDots),
      StyleNo(tidetail::kTouchDots), StyleDesc(tidetail::kTouchDots), SizeCode(tidetail::kTouchDots), SizeDesc(tidetail::kTouchDots),
      ItemAtt1(tidetail::kTouchDots), ItemAtt2(tidetail::kTouchDots), ColourCode(tidetail::kTouchDots), ColourDesc(tidetail::kTouchDots)
{
}

TCProcessIntakeTouch::TCProcessIntakeTouch(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Applies to all instances, not just one; passing an empty function brings the system time back.
void TCProcessIntakeTouch::SetClock(std::function<QDateTime()> now)
{
    tidetail::TouchIntakeClock() = std::move(now);
}

QDateTime TCProcessIntakeTouch::Now()
{
    const auto &clock = tidetail::TouchIntakeClock();
    return clock ? clock() : QDateTime::currentDateTime();
}

// The position in this list is the sortChoice of POListSQL: 0 sorts by create date, 1 by delivery
// date and 2 by delivery number. Reordering the texts means changing that switch as well.
const QStringList &TCProcessIntakeTouch::SortChoices()
{
    static const QStringList choices{QStringLiteral("Create date"), QStringLiteral("Delivery date"),
                                     QStringLiteral("Delivery number")};
    return choices;
}

// Only composes the statement; the caller runs it with the params filled here. Clauses and their
// parameters are added together, so the text never names a parameter that is not in the list.
QString TCProcessIntakeTouch::POListSQL(int createdChoice, int sortChoice, const QStringList &clientIDs,
                                        const QDate &today, TSqlParams &params)
{
    // Assigns rather than appends, so whatever the caller had in params is dropped.
    params = {{QStringLiteral("CLIENTIDS"), IdArrayText(clientIDs)},
              {QStringLiteral("OPEN"), tidetail::kPOOpen}};
    // Line totals are summed per order in a subquery before the join, which keeps one row per
    // order and shows zeros for an order without lines. REMAIN is staged minus ordered, so it is
    // negative while goods are outstanding: 100 ordered and 60 staged give -40.
    QString sql = QStringLiteral(
        "select po.POID, po.CLIENTID, c.CLIENTDESC, po.PONO, po.POSOURCE, po.PODESC, po.REF1, po.REF2, po.REF3, "
        "loc.LOCATIONNAME1, po.CREATEDATE, po.DELIVERYDATE, po.ALLOWMIXEDITEMPALLET, po.ALLOWOVERRECEIVE, "
        "po.COMBINEPALLET, po.BLANKETPO, po.BLINDRECEIVE, po.DELIVERYID, po.STATUSID, s.STATUSDESC, "
        "coalesce(il.ORDERED, 0) as ORDERED, coalesce(il.RECEIVED, 0) as RECEIVED, "
        "coalesce(il.STACKED, 0) as STACKED, coalesce(il.STAGED, 0) as STAGED, "
        "coalesce(il.STAGED, 0) - coalesce(il.ORDERED, 0) as REMAIN, coalesce(il.REJECTED, 0) as REJECTED "
        "from POHEADER po "
        "left join CLIENTS c on c.CLIENTID = po.CLIENTID "
        "left join LOCATIONS loc on loc.LOCATIONID = po.LOCATIONID "
        "left join STATUS s on s.STATUSID = po.STATUSID "
        "left join (select POID, sum(ORDEREDQTY) as ORDERED, sum(RECEIVEDQTY) as RECEIVED, "
        "sum(STACKEDQTY) as STACKED, sum(STAGEDQTY) as STAGED, sum(REJECTEDQTY) as REJECTED "
        "from INTAKELINE group by POID) il on il.POID = po.POID "
        "where po.STATUSID = :OPEN and po.CLIENTID = any(cast(:CLIENTIDS as integer[]))");
    const QStringList &created = TCDeliveries::CreatedChoices();
    // Choice 0 and any index outside CreatedChoices mean no date limit, and so does a choice for
    // which ChoiceStart gives no valid date.
    if (createdChoice > 0 && createdChoice < created.size()) {
        const QDate from = TCDeliveries::ChoiceStart(created[createdChoice], today);
        if (from.isValid()) {
            sql += QStringLiteral(" and po.CREATEDATE >= cast(:CREATEDFROM as date)");
            params.append({QStringLiteral("CREATEDFROM"), from.toString(Qt::ISODate)});
        }
    }
    // POID ends each ordering so that orders with equal dates keep a fixed sequence. An unknown
    // choice falls back to the create date.
    switch (sortChoice) {
    case 1:
        sql += QStringLiteral(" order by po.DELIVERYDATE, po.POID");
        break;
    case 2:
        // PostgreSQL puts nulls first in a descending sort; without "nulls last" the orders that
        // have no delivery yet would head the list.
        sql += QStringLiteral(" order by po.DELIVERYID desc nulls last, po.POID");
        break;
    default:
        sql += QStringLiteral(" order by po.CREATEDATE, po.POID");
        break;
    }
    return sql;
}

// Gives one row per item, not per line: two lines of the same item with 10 and 5 ordered show
// ADVISED 15, and with 12 staged REMAIN is -3. Customer and client are left joins, so an item
// without them still appears. The caller binds :POID.
QString TCProcessIntakeTouch::IntakeSummarySQL()
{
    return QStringLiteral(
        "select il.ITEMID, p.STYLENO, p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, p.SKUNO, c.CLIENTDESC, "
        "cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, i.ITEMATT3, "
        "coalesce(sum(il.ORDEREDQTY), 0) as ADVISED, coalesce(sum(il.RECEIVEDQTY), 0) as RECEIVED, "
        "coalesce(sum(il.STACKEDQTY), 0) as STACKED, coalesce(sum(il.STAGEDQTY), 0) as STAGED, "
        "coalesce(sum(il.STAGEDQTY), 0) - coalesce(sum(il.ORDEREDQTY), 0) as REMAIN, "
        "coalesce(sum(il.REJECTEDQTY), 0) as REJECTED "
        "from INTAKELINE il "
        "join ITEMS i on i.ITEMID = il.ITEMID "
        "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
        "left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID "
        "left join CLIENTS c on c.CLIENTID = cu.CLIENTID "
        "where il.POID = :POID "
        "group by il.ITEMID, p.STYLENO, p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, p.SKUNO, c.CLIENTDESC, "
        "cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, i.ITEMATT3 "
        "order by p.STYLENO, p.SKUNO, il.ITEMID");
}

// Returns the new delivery's id, or 0 after a message or a declined question. An order that gets
// linked by someone else in the meantime ends in an exception instead, because by then the
// transaction is open.
int TCProcessIntakeTouch::StartDelivery(const TTouchDeliveryStart &start)
{
    if (start.BinID <= 0) {
        ShowInformation(QStringLiteral("Please select a receiving bin first."));
        return 0;
    }
    RunSQL(FQuery, QStringLiteral("Select DELIVERYID From POHEADER Where POID = :POID"),
           {{QStringLiteral("POID"), start.POID}});
    if (FQuery.Eof()) {
        FQuery.Close();
        ShowError(QStringLiteral("PO not found"));
        return 0;
    }
    // Taken before Close, while the row can still be read.
    const bool linked = !FQuery.FieldByName("DELIVERYID").IsNull();
    FQuery.Close();
    const QString alreadyLinked = QStringLiteral("This PO is already linked to a delivery.");
    if (linked) {
        ShowError(alreadyLinked);
        return 0;
    }
    // Only asked when the system key is on. A cube of null counts like 0, and a product on three
    // lines counts once.
    if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("PRODUCTMUSTHAVECUBE"))) {
        const int withoutCube = SelectInt(
            FQuery,
            QStringLiteral("Select count(distinct p.PRODUCTID) From INTAKELINE il join ITEMS i on i.ITEMID = il.ITEMID "
                           "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                           "Where il.POID = :POID and coalesce(p.PRODUCTCUBE, 0) = 0"),
            {{QStringLiteral("POID"), start.POID}});
        if (withoutCube > 0
            && !Confirm(QString::number(withoutCube)
                        + QStringLiteral(" product(s) linked to this PO does not have valid product cube data.\r\n"
                                         "Are you sure you want to continue?")))
            return 0;
    }
    // dmMain can be null, so the activity note is skipped when there is no main module.
    if (dmMain)
        dmMain->UpdateActivity(QStringLiteral("Schedule delivery"));

    const int uid = FCore.User().FUID;
    auto flag = [](bool on) { return on ? 1 : 0; };
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    const int deliveryID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_DELIVERYID"));
    // The delivery is born in WIP status, which ReceiveScannedItem and Accept both insist on, and
    // is online at once with the same user as creator, starter and online user. PostgreSQL reads
    // 'NOW' as the transaction's start time, so the dates written with it agree. An invalid
    // arrival date is stored as null.
    RunSQL(FQuery,
           QStringLiteral("Insert Into DELIVERYHEADER (DELIVERYID, POID, BINID, REF1, REF2, REF3, CREATEUID, CREATEDATE, "
                          "ARRIVALDATE, STARTDATE, ONLINEENABLED, ONLINEDATE, ONLINEUID, STARTUID, ALLOWMIXEDHU, "
                          "ALLOWQTYCAPTURE, REQUIRESTACKING, STATUSID, BOE, BLINDRECEIVE, ALLOWMIXEDITEMPALLET, "
                          "ALLOWOVERRECEIVE, COMBINEPALLET) Values (:DELIVERYID, :POID, :BINID, :REF1, :REF2, :REF3, "
                          ":UID, 'NOW', :ARRIVALDATE, 'NOW', 1, 'NOW', :UID, :UID, :ALLOWMIXEDHU, :ALLOWQTYCAPTURE, "
                          ":REQUIRESTACKING, :STATUSID, :BOE, :BLINDRECEIVE, :ALLOWMIXEDITEMPALLET, :ALLOWOVERRECEIVE, "
                          ":COMBINEPALLET)"),
           {{QStringLiteral("DELIVERYID"), deliveryID},
            {QStringLiteral("POID"), start.POID},
            {QStringLiteral("BINID"), start.BinID},
            {QStringLiteral("REF1"), TextOrNull(start.Ref1)},
            {QStringLiteral("REF2"), TextOrNull(start.Ref2)},
            {QStringLiteral("REF3"), TextOrNull(start.Ref3)},
            {QStringLiteral("UID"), uid},
            {QStringLiteral("ARRIVALDATE"), start.Arrival.isValid() ? QVariant(start.Arrival) : QVariant()},
            {QStringLiteral("ALLOWMIXEDHU"), flag(start.AllowMixedHU)},
            {QStringLiteral("ALLOWQTYCAPTURE"), flag(start.KeypadCapture)},
            {QStringLiteral("REQUIRESTACKING"), flag(start.RequireStacking)},
            {QStringLiteral("STATUSID"), tidetail::kDeliveryWIP},
            {QStringLiteral("BOE"), TextOrNull(start.BOE)},
            {QStringLiteral("BLINDRECEIVE"), flag(start.BlindReceive)},
            {QStringLiteral("ALLOWMIXEDITEMPALLET"), flag(start.AllowMixedItemPallet)},
            {QStringLiteral("ALLOWOVERRECEIVE"), flag(start.AllowOverReceive)},
            {QStringLiteral("COMBINEPALLET"), flag(start.CombinePallet)}});
    // Another station may have linked the order since it was read.
    RunSQL(FQuery,
           QStringLiteral("Update POHEADER Set DELIVERYID = :DELIVERYID Where POID = :POID and DELIVERYID is null"),
           {{QStringLiteral("DELIVERYID"), deliveryID}, {QStringLiteral("POID"), start.POID}});
    // The update only matches while DELIVERYID is still null. If two stations start the same
    // order, the second one's update finds no row, and the exception leaves before Commit, so its
    // header is not committed either.
    if (FQuery.RowsAffected() != 1)
        throw Exception(alreadyLinked);
    // ReadProgress finds the ordered and staged totals through this column, so the lines have to
    // follow the header in the same transaction.
    RunSQL(FQuery, QStringLiteral("Update INTAKELINE Set DELIVERYID = :DELIVERYID Where POID = :POID"),
           {{QStringLiteral("DELIVERYID"), deliveryID}, {QStringLiteral("POID"), start.POID}});
    transaction.Commit();
    return deliveryID;
}

// Returns false for an unknown delivery and leaves progress untouched. The sums are separate
// subqueries because joining both line tables would multiply them: 2 intake lines and 3 journal
// lines would make 6 rows and inflate each total.
bool TCProcessIntakeTouch::ReadProgress(int deliveryID, TTouchDeliveryProgress &progress)
{
    RunSQL(FQuery,
           QStringLiteral(
               "Select dh.POID, po.PONO, loc.LOCATIONNAME1, b.BINNO, dh.CREATEDATE, dh.ARRIVALDATE, dh.STARTDATE, "
               "trim(coalesce(u.USERNAME, '') || ' ' || coalesce(u.USERSURNAME, '')) as STARTEDBY, "
               "(Select coalesce(sum(il.ORDEREDQTY), 0) From INTAKELINE il Where il.DELIVERYID = dh.DELIVERYID) "
               "as ADVISED, "
               "(Select coalesce(sum(il.STAGEDQTY), 0) From INTAKELINE il Where il.DELIVERYID = dh.DELIVERYID) "
               "as INTAKESTAGED, "
               "(Select coalesce(sum(dl.RECEIVEDQTY), 0) From DELIVERYLINE dl Where dl.DELIVERYID = dh.DELIVERYID) "
               "as RECEIVED, "
               "(Select coalesce(sum(dl.STAGEDQTY), 0) From DELIVERYLINE dl Where dl.DELIVERYID = dh.DELIVERYID) "
               "as STAGED "
               "From DELIVERYHEADER dh "
               "left join POHEADER po on po.POID = dh.POID "
               "left join LOCATIONS loc on loc.LOCATIONID = po.VENDORID "
               "left join BINS b on b.BINID = dh.BINID "
               "left join SYSUSERS u on u.UID = dh.STARTUID "
               "Where dh.DELIVERYID = :DELIVERYID"),
           {{QStringLiteral("DELIVERYID"), deliveryID}});
    if (FQuery.Eof()) {
        FQuery.Close();
        return false;
    }
    // Starts from a blank record, so nothing is left over from the delivery read before.
    progress = TTouchDeliveryProgress();
    progress.POID = FQuery.FieldByName("POID").AsInteger();
    progress.PONo = FQuery.FieldByName("PONO").AsString();
    progress.Supplier = FQuery.FieldByName("LOCATIONNAME1").AsString();
    progress.BinNo = FQuery.FieldByName("BINNO").AsString();
    progress.StartedBy = FQuery.FieldByName("STARTEDBY").AsString();
    // A null column becomes an invalid QDateTime, which the caller can test, instead of whatever
    // date the field would convert to.
    auto stamp = [this](const char *field) {
        return FQuery.FieldByName(field).IsNull() ? QDateTime() : FQuery.FieldByName(field).AsDateTime();
    };
    progress.CreateDate = stamp("CREATEDATE");
    progress.ArrivalDate = stamp("ARRIVALDATE");
    progress.StartDate = stamp("STARTDATE");
    progress.Advised = FQuery.FieldByName("ADVISED").AsLargeInt();
    progress.IntakeStaged = FQuery.FieldByName("INTAKESTAGED").AsLargeInt();
    progress.Received = FQuery.FieldByName("RECEIVED").AsLargeInt();
    progress.Staged = FQuery.FieldByName("STAGED").AsLargeInt();
    FQuery.Close();
    return true;
}

// Looks only among the order's own lines, so a SKU that exists but was not ordered comes back with
// Found false and the panel still in dots. If several lines carry the SKU, the one with the lowest
// INTAKELINEID supplies the details.
TTouchProduct TCProcessIntakeTouch::LookUpSKU(int poID, const QString &skuNo)
{
    TTouchProduct product;
    RunSQL(FQuery,
           QStringLiteral("Select p.SKUNO, p.GROUPNO, p.DEPARTMENTNO, p.TYPENO, p.STYLENO, p.STYLEDESC, p.SIZECODE, "
                          "p.SIZEDESC, p.COLOURCODE, p.COLOURDESC, p.SERIALCONTROLLED, i.ITEMATT1, i.ITEMATT2 "
                          "From INTAKELINE il join ITEMS i on i.ITEMID = il.ITEMID "
                          "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                          "Where il.POID = :POID and p.SKUNO = :SKUNO Order by il.INTAKELINEID Limit 1"),
           {{QStringLiteral("POID"), poID}, {QStringLiteral("SKUNO"), skuNo.trimmed()}});
    if (!FQuery.Eof()) {
        product.Found = true;
        product.SerialControlled = FQuery.FieldByName("SERIALCONTROLLED").AsInteger() == 1;
        TTouchProductPanel &panel = product.Panel;
        panel.SKUNo = FQuery.FieldByName("SKUNO").AsString();
        panel.GroupNo = FQuery.FieldByName("GROUPNO").AsString();
        panel.DepartmentNo = FQuery.FieldByName("DEPARTMENTNO").AsString();
        panel.TypeNo = FQuery.FieldByName("TYPENO").AsString();
        panel.StyleNo = FQuery.FieldByName("STYLENO").AsString();
        panel.StyleDesc = FQuery.FieldByName("STYLEDESC").AsString();
        panel.SizeCode = FQuery.FieldByName("SIZECODE").AsString();
        panel.SizeDesc = FQuery.FieldByName("SIZEDESC").AsString();
        panel.ItemAtt1 = FQuery.FieldByName("ITEMATT1").AsString();
        panel.ItemAtt2 = FQuery.FieldByName("ITEMATT2").AsString();
        panel.ColourCode = FQuery.FieldByName("COLOURCODE").AsString();
        panel.ColourDesc = FQuery.FieldByName("COLOURDESC").AsString();
    }
    FQuery.Close();
    return product;
}

// Books one scan in a single transaction: order line, handling unit, then the receipt itself. It
// returns false only when AskOverReceiptFirst does, at which point nothing has been written; other
// refusals are thrown. Calls that can wait on the user belong before StartQueryTransaction, since
// row locks are held from there to Commit.
bool TCProcessIntakeTouch::ReceiveScannedItem(const TTouchScan &scan)
{
    const QString binNo = scan.BinNo.trimmed();
    const QString palletNo = scan.PalletNo.trimmed();
    const QString huNo = scan.HUNo.trimmed();
    const QString sku = scan.SKUNo.trimmed();
    const QString serial = scan.Serial.trimmed();
    // The fields were trimmed above, so a scan of blanks counts as missing. The first gap found is
    // the one reported.
    if (binNo.isEmpty())
        throw Exception(QStringLiteral("You have to specify a bin number."));
    if (palletNo.isEmpty())
        throw Exception(QStringLiteral("You have to specify a pallet number."));
    // Without it the unit would be made with an empty number.
    if (huNo.isEmpty())
        throw Exception(QStringLiteral("You have to specify an HU number."));
    if (sku.isEmpty())
        throw Exception(QStringLiteral("You have to specify a SKU number."));
    if (scan.SerialShown && serial.isEmpty())
        throw Exception(QStringLiteral("You have to specify a serial number."));
    // Must come before the conversion below, because toInt gives 0 for text that is not a number.
    if (const QString refusal = TCReceiveHU::QtyRefusal(scan.Qty); !refusal.isEmpty())
        throw Exception(refusal);
    const int qty = scan.Qty.trimmed().toInt();
    // Taken once, so a new unit and the receipt line carry the same time.
    const QDateTime stamp = Now();
    const int uid = FCore.User().FUID;

    // The unlocked question and the locked read both build on this text, so they select lines by
    // the same condition. A change to only one of them could make the user confirm one line and
    // book another.
    const QString lineSQL = QStringLiteral(
        "Select il.INTAKELINEID, il.ITEMID, i.PRODUCTID, i.CUSTOMERID, coalesce(il.ORDEREDQTY, 0) as ORDEREDQTY, "
        "coalesce(il.RECEIVEDQTY, 0) as RECEIVEDQTY From INTAKELINE il join ITEMS i on i.ITEMID = il.ITEMID "
        "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID Where il.POID = :POID and p.SKUNO = :SKUNO ");
    // The over-receive question is asked before the transaction, so no other station
    // waits on the answer; under the lock the line must still be what it named.
    TOverReceiptAsk ask;
    {
        TSqlParams first{{QStringLiteral("SKUNO"), sku}};
        // Bound only when the ordering below uses it.
        if (scan.SerialShown)
            first.append({QStringLiteral("SERIAL"), serial});
        const QString order = scan.SerialShown ? QStringLiteral("Order by case when i.ITEMATT1 = :SERIAL then 0 else 1 "
                                                                "end, il.INTAKELINEID Limit 1")
                                               : QStringLiteral("Order by il.INTAKELINEID");
        if (!AskOverReceiptFirst(FQuery, ask, DeliveryID, binNo, lineSQL + order, first, qty))
            return false;
    }
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const TReceiptDelivery delivery = ReadReceiptDelivery(FQuery, DeliveryID);
    // Checked inside the transaction, since the delivery may have been accepted while the user was
    // answering.
    if (delivery.StatusID != tidetail::kDeliveryWIP)
        throw Exception(QStringLiteral("Delivery is not in WIP status."));
    const int poID = delivery.POID;
    const TReceiptBin bin = ReadReceiptBin(FQuery, binNo);

    // Locked, so two stations taking the last units of a line cannot both pass the
    // over-receive check.
    if (scan.SerialShown)
        RunSQL(FQuery,
               lineSQL
                   + QStringLiteral("Order by case when i.ITEMATT1 = :SERIAL then 0 else 1 end, il.INTAKELINEID "
                                    "Limit 1 For Update of il"),
               {{QStringLiteral("POID"), poID}, {QStringLiteral("SKUNO"), sku}, {QStringLiteral("SERIAL"), serial}});
    else
        RunSQL(FQuery, lineSQL + QStringLiteral("Order by il.INTAKELINEID For Update of il"),
               {{QStringLiteral("POID"), poID}, {QStringLiteral("SKUNO"), sku}});
    if (FQuery.Eof())
        throw Exception(scan.SerialShown ? QStringLiteral("SKU (%1) not found on PO").arg(sku)
                                         : QStringLiteral("SKU (%1) not found on PO.").arg(sku));
    // Without a serial nothing tells two lines of the same SKU apart, so the scan is refused
    // rather than booked on either. The serial read is limited to one row and cannot get here.
    if (FQuery.RecordCount() > 1)
        throw Exception(QStringLiteral("Multiple intakelines found for product (%1).").arg(sku));
    // Everything needed from the line is copied now, because the calls that follow run their own
    // statements on the same query.
    const int intakeLineID = FQuery.FieldByName("INTAKELINEID").AsInteger();
    const int lineItemID = FQuery.FieldByName("ITEMID").AsInteger();
    const int productID = FQuery.FieldByName("PRODUCTID").AsInteger();
    const int customerID = FQuery.FieldByName("CUSTOMERID").AsInteger();
    const int ordered = FQuery.FieldByName("ORDEREDQTY").AsInteger();
    const int received = FQuery.FieldByName("RECEIVEDQTY").AsInteger();
    FQuery.Close();
    // Each serial number is an item of its own.
    const int huItemID = scan.SerialShown ? FCore.FindOrCreateItem(FQuery, productID, customerID, serial, QString(),
                                                                   QString(), QString(), QString(), QString(),
                                                                   QString(), QString())
                                          : lineItemID;

    // The quantities come from the locked row. If the question was asked at 8 received and another
    // station has booked 2 since, this call gets 10.
    CheckOverReceiptUnderLock(ask, ordered, received, qty, delivery.OverReceiveAllowed);

    // The number is reserved before the look-up: stations scanning into one new number
    // make one unit, and the later ones add their lines to it.
    ReserveHUNo(FQuery, huNo);
    RunSQL(FQuery,
           QStringLiteral("Select HUID, DELIVERYID, STATUSID From HUHEADER Where HUNO = :HUNO Order by HUID Limit 1 "
                          "For Update"),
           {{QStringLiteral("HUNO"), huNo}});
    int huID = 0;
    if (FQuery.Eof()) {
        FQuery.Close();
        // A number not seen before makes a new unit in the scanned bin and on the scanned pallet.
        // It starts idle, so the next scan into it passes the status test in the other branch.
        huID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_HUID"));
        RunHUNoSQL(FQuery, QStringLiteral("HU belongs to a different delivery"),
               QStringLiteral("Insert Into HUHEADER (HUID, HUNO, HUTYPEID, BINID, PALLETNO, DELIVERYID, STACKDATE, "
                              "CREATEDATE, CREATEUID, STATUSID) Values (:HUID, :HUNO, :HUTYPEID, :BINID, :PALLETNO, "
                              ":DELIVERYID, :STAMP, :STAMP, :UID, :STATUSID)"),
               {{QStringLiteral("HUID"), huID},
                {QStringLiteral("HUNO"), huNo},
                {QStringLiteral("HUTYPEID"), tidetail::kStorageUnit},
                {QStringLiteral("BINID"), bin.BinID},
                {QStringLiteral("PALLETNO"), TextOrNull(palletNo)},
                {QStringLiteral("DELIVERYID"), DeliveryID},
                {QStringLiteral("STAMP"), stamp},
                {QStringLiteral("UID"), uid},
                {QStringLiteral("STATUSID"), tidetail::kIdleUnit}});
    } else {
        huID = FQuery.FieldByName("HUID").AsInteger();
        // A unit without a delivery is not ours either, hence the null test before the comparison.
        const bool ours = !FQuery.FieldByName("DELIVERYID").IsNull()
                          && FQuery.FieldByName("DELIVERYID").AsInteger() == DeliveryID;
        const int huStatus = FQuery.FieldByName("STATUSID").AsInteger();
        FQuery.Close();
        if (!ours)
            throw Exception(QStringLiteral("HU belongs to a different delivery"));
        // A unit of this delivery can take more lines only while it is idle.
        if (huStatus != tidetail::kIdleUnit)
            throw Exception(QStringLiteral("HU is not in IDLE status"));
    }

    TReceiptLine line;
    line.DeliveryID = DeliveryID;
    line.IntakeLineID = intakeLineID;
    line.HUID = huID;
    line.HUNo = huNo;
    line.PalletNo = palletNo;
    line.Bin = bin;
    // The two item ids differ only for serials. If the order line is for item 500 and the serial's
    // own item is 731, HUItemID is 731 while JournalItemID stays 500.
    line.HUItemID = huItemID;
    line.JournalItemID = lineItemID;
    line.Qty = qty;
    line.Stamp = stamp;
    line.UID = uid;
    // Runs in the same transaction as the insert above, so a new unit is not committed without its
    // receipt line.
    BookReceiptLine(FQuery, line);
    transaction.Commit();
    return true;
}

// The five main fields go in as they stand. The two attributes are always added, with dots turned
// into an empty text, while department, type and size code are left out altogether when they hold
// no value. The caller owns the list.
std::unique_ptr<TCDataStringList> TCProcessIntakeTouch::BuildSKULabelData(const TTouchProductPanel &panel)
{
    auto data = std::make_unique<TCDataStringList>();
    data->Add(QStringLiteral("[styleno]"), panel.StyleNo);
    data->Add(QStringLiteral("[styledesc]"), panel.StyleDesc);
    data->Add(QStringLiteral("[colourdesc]"), panel.ColourDesc);
    data->Add(QStringLiteral("[sizedesc]"), panel.SizeDesc);
    data->Add(QStringLiteral("[skuno]"), panel.SKUNo);
    data->Add(QStringLiteral("[itematt1]"), panel.ItemAtt1 == tidetail::kTouchDots ? QString() : panel.ItemAtt1);
    data->Add(QStringLiteral("[itematt2]"), panel.ItemAtt2 == tidetail::kTouchDots ? QString() : panel.ItemAtt2);
    if (tidetail::TouchPanelFilled(panel.DepartmentNo))
        data->Add(QStringLiteral("[depno]"), panel.DepartmentNo);
    if (tidetail::TouchPanelFilled(panel.TypeNo))
        data->Add(QStringLiteral("[typeno]"), panel.TypeNo);
    if (tidetail::TouchPanelFilled(panel.SizeCode))
        data->Add(QStringLiteral("[sizecode]"), panel.SizeCode);
    return data;
}

// Returns the job's spool count, read after the commit.
int TCProcessIntakeTouch::PrintSKULabels(const TTouchProductPanel &panel, int count)
{
    TCLabelPrinting job(FCore, FQuery);
    // A fresh data list is built for each label because AddLabel is handed ownership of it. A
    // count of 0 or less adds none.
    for (int i = 0; i < count; ++i)
        job.AddLabel(BuildSKULabelData(panel));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    job.PrintWithDefaultTemplate(QStringLiteral("SKU"));
    transaction.Commit();
    return job.SpoolCount();
}

// Returns true only once the acceptance is committed. Each refusal, declined question or error has
// already been shown to the user or answered by them, so the caller needs no message of its own
// for false.
bool TCProcessIntakeTouch::Accept(int deliveryID)
{
    RunSQL(FQuery, QStringLiteral("Select STATUSID, POID From DELIVERYHEADER Where DELIVERYID = :DELIVERYID"),
           {{QStringLiteral("DELIVERYID"), deliveryID}});
    if (FQuery.Eof()) {
        FQuery.Close();
        ShowError(QStringLiteral("Delivery does not exist"));
        return false;
    }
    const int status = FQuery.FieldByName("STATUSID").AsInteger();
    const int poID = FQuery.FieldByName("POID").AsInteger();
    FQuery.Close();
    // Tested ahead of the WIP check only to give the clearer message; an accepted delivery would
    // fail that one too.
    if (status == tidetail::kDeliveryAccepted) {
        ShowError(QStringLiteral("This delivery is already accepted."));
        return false;
    }
    if (status != tidetail::kDeliveryWIP) {
        ShowError(QStringLiteral("Delivery is not in WIP status."));
        return false;
    }

    // The delivery's own journal: the order's lines also hold earlier deliveries' receipts.
    RunSQL(FQuery,
           QStringLiteral("Select coalesce(sum(RECEIVEDQTY), 0) as RECEIVED, coalesce(sum(STAGEDQTY), 0) as STAGED "
                          "From DELIVERYLINE Where DELIVERYID = :DELIVERYID"),
           {{QStringLiteral("DELIVERYID"), deliveryID}});
    const qint64 received = FQuery.FieldByName("RECEIVED").AsLargeInt();
    const qint64 staged = FQuery.FieldByName("STAGED").AsLargeInt();
    FQuery.Close();
    // This question replaces the general one further down, which is skipped when nothing was
    // received, so the user confirms only once.
    if (received == 0
        && !Confirm(QStringLiteral(
            "Nothing has been received against this delivery - do you still want to accept the delivery?")))
        return false;
    // Goods still on their way to the staging step block acceptance: 12 received and 10 staged is
    // refused. An empty delivery has 0 and 0 and passes.
    if (staged < received) {
        ShowError(QStringLiteral("This delivery is not fully staged yet."));
        return false;
    }
    // The weight check takes part only if the system key is on and a handler is set. A false from
    // the handler stops here without a message, so the handler has to tell the user why.
    if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("PRODUCTMUSTHAVECUBE_ACCEPT")) && OnCheckWeights
        && !OnCheckWeights(deliveryID))
        return false;
    if (received != 0 && !Confirm(QStringLiteral("Are you sure you want to accept this delivery?")))
        return false;

    if (dmMain)
        dmMain->UpdateActivity(QStringLiteral("Accept delivery"));
    try {
        // Declared inside the try block, so the object is already gone when the handler below
        // runs.
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        TAcceptCloseChoices choices;
        if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("DELACCEPT_ASKCLOSEPO"))) {
            RunSQL(FQuery,
                   QStringLiteral("Select coalesce(sum(ORDEREDQTY), 0) as ORDERED, "
                                  "coalesce(sum(coalesce(STAGEDQTY, 0) + coalesce(REJECTEDQTY, 0)), 0) as PROCESSED "
                                  "From INTAKELINE Where POID = :POID"),
                   {{QStringLiteral("POID"), poID}});
            // Rejected goods count as dealt with: 100 ordered, 95 staged and 5 rejected is full,
            // and closing is offered. The test is for equality, so 105 processed against 100 is
            // not. It covers the whole order, including what earlier deliveries brought.
            const bool full = FQuery.FieldByName("ORDERED").AsLargeInt() == FQuery.FieldByName("PROCESSED").AsLargeInt();
            FQuery.Close();
            if (full)
                choices.ClosePO =
                    Confirm(QStringLiteral("This purchase order is fully received.\r\n\r\nDo you want to close PO?"));
        }
        // Without the question, or when the order is not full, choices goes in with its defaults.
        TCDeliveryAcceptance(FCore, FQuery).ReleaseOnClient(deliveryID, choices);
        transaction.Commit();
    } catch (const std::exception &e) {
        // Comes before the message, so the failed transaction is not kept open while the user
        // reads it.
        RollbackQuietly(FQuery);
        ShowException(e);
        return false;
    }
    return true;
}
