/*
 * Receives units one by one onto a pallet of a delivery and then completes the pallet, in a
 * by-pallet or a by-item mode. SelectDeliveryItem sets the current item and storage type that
 * ReceiveHU requires; ReceiveHU books the unit in one transaction, and only after the commit
 * prints its label, adds to the totals and remembers the receipt. The pallet and weight checks
 * compare the next entry with that remembered receipt. CompletePallet combines, routes and labels
 * the pallet's units, then clears the per-pallet state. Everything runs on one shared query, so
 * results are copied out before another call uses it.
 */
#include "receiving/receipt/uReceiveHU.h"

#include "core/business/uCore.h"
#include "core/stock/uCombine.h"
#include "core/stock/uHURouting.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/util/uStrings.h"
#include "labels/uLabels.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "receiving/receipt/uReceiptSteps.h"

#include <QDateTime>

#include <cmath>

namespace receivehu_detail {

constexpr int kIdleUnit = 1053;
// Serves both as the type of a newly received unit and as the type handed to the combine of a
// pallet.
constexpr int kStorageUnit = 1;
// AskOverReceiptFirst tests the same number as a literal; if the two differed, the question would
// be skipped and the receipt refused under the lock.
constexpr int kDeliveryWIP = 1041;
constexpr int kDeliveryAccepted = 1042;

const QString kNotFilled = QStringLiteral("...");

QString OrDots(const QString &value)
{
    // Trimming is only for the test; a value that has text is returned with its spaces.
    return value.trimmed().isEmpty() ? kNotFilled : value;
}

// A number of the C locale, finite; false for anything else.
bool ParseWeight(const QString &text, double &weight)
{
    bool ok = false;
    // The C locale wants a decimal point whatever the workstation's settings: "12.5" parses,
    // "12,5" does not.
    weight = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(weight);
}

} // namespace receivehu_detail

using namespace receivehu_detail;

// ResetForNextPallet assigns a panel built here, so these starting texts are also what shows after
// a pallet is completed.
TReceiveProductPanel::TReceiveProductPanel()
    : GroupNo(kNotFilled), DepartmentNo(kNotFilled), TypeNo(kNotFilled), SKUNo(kNotFilled), StyleNo(kNotFilled),
      StyleDesc(kNotFilled), SizeCode(kNotFilled), SizeDesc(kNotFilled), ItemAtt1(kNotFilled), ItemAtt2(kNotFilled),
      StorageTypeCode(kNotFilled), SeasonCode(kNotFilled), PackQty(kNotFilled)
{
}

TCReceiveHU::TCReceiveHU(TCore &core, TPgQuery &query, TReceiveMode mode) : FCore(core), FQuery(query), FMode(mode)
{
}

bool TCReceiveHU::ReadDeliveryFlags(TPgQuery &query, int deliveryID, bool &mixedPallet, bool &overReceive,
                                    bool &combinePallet)
{
    RunSQL(query,
           QStringLiteral("Select ALLOWMIXEDITEMPALLET, ALLOWOVERRECEIVE, COMBINEPALLET From DELIVERYHEADER "
                          "Where DELIVERYID = :DELIVERYID"),
           {{QStringLiteral("DELIVERYID"), deliveryID}});
    // A delivery that is not found gives three false flags; only the return value tells that apart
    // from a delivery with all of them off. The flags are read by position, so the order of the
    // selected columns must stay.
    const bool found = !query.Eof();
    mixedPallet = found && query.Fields(0).AsInteger() == 1;
    overReceive = found && query.Fields(1).AsInteger() == 1;
    combinePallet = found && query.Fields(2).AsInteger() == 1;
    query.Close();
    return found;
}

bool TCReceiveHU::CombineOnOpening(bool deliveryCombinePallet)
{
    // The setting is compared without regard to case or surrounding spaces. A missing or misspelt
    // rule means no combining, whatever the delivery's own flag says.
    const QString rule = FCore.GetSystemKey(FQuery, QStringLiteral("COMBINE_PALLET_RULE")).trimmed();
    if (rule.compare(QLatin1String("Combine_Pallets"), Qt::CaseInsensitive) == 0)
        return true;
    if (rule.compare(QLatin1String("UseDeliverySetting"), Qt::CaseInsensitive) == 0)
        return deliveryCombinePallet;
    return false; // "DoNotCombine_Pallets" and anything else
}

bool TCReceiveHU::CombineOverridable()
{
    return FCore.GetSystemKeyBool(FQuery, QStringLiteral("OVERRIDE_COMBINE_PALLET"));
}

void TCReceiveHU::SetCombinePallet(bool combine)
{
    // The member changes only after the update has gone through. If the update raises,
    // CombinePallet keeps its old value and CompletePallet does not act on a choice that was never
    // stored.
    InOwnTransaction(FQuery, [&] {
        RunSQL(FQuery, QStringLiteral("Update DELIVERYHEADER Set COMBINEPALLET = :FLAG Where DELIVERYID = :DELIVERYID"),
               {{QStringLiteral("FLAG"), combine ? 1 : 0}, {QStringLiteral("DELIVERYID"), DeliveryID}});
    });
    CombinePallet = combine;
}

bool TCReceiveHU::SelectDeliveryItem(QString &sku)
{
    // Cleared before the pick, so a cancelled choice, or no handler at all, leaves no current item
    // and ReceiveHU refuses until one is picked. In that case sku is left as the caller passed it.
    CurrentItemID = -1;
    TDeliveryProduct picked;
    if (!OnPickItem || !OnPickItem(POID, picked))
        return false;
    CurrentItemID = picked.ItemID;
    // This member, not the panel's copy, is what ReceiveHU requires and what the label calls
    // receive.
    StorageTypeCode = picked.StorageTypeCode;
    Panel.SKUNo = picked.SKUNo;
    Panel.StyleNo = picked.StyleNo;
    Panel.StyleDesc = picked.StyleDesc;
    Panel.StorageTypeCode = picked.StorageTypeCode;
    Panel.GroupNo = OrDots(picked.GroupNo);
    Panel.DepartmentNo = OrDots(picked.DepartmentNo);
    Panel.TypeNo = OrDots(picked.TypeNo);
    Panel.SizeCode = OrDots(picked.SizeCode);
    Panel.SizeDesc = OrDots(picked.SizeDesc);
    Panel.ItemAtt1 = OrDots(picked.ItemAtt1);
    Panel.ItemAtt2 = OrDots(picked.ItemAtt2);
    Panel.SeasonCode = OrDots(picked.SeasonCode);
    Panel.PackQty = OrDots(picked.PackQty);
    sku = picked.SKUNo;
    return true;
}

// Returns whether the item may go on the pallet. A refusal is shown to the user here rather than
// raised, so the caller only has to stop on false.
bool TCReceiveHU::CheckPalletForItem(const QString &palletNo, const QString &sku)
{
    const bool byItem = FMode == TReceiveMode::ByItem;
    // An aggregate without Group by gives one row even when the pallet has no units, hence the
    // coalesce around sum and bool_or. By item, the Having drops that row when no product is on
    // the pallet. The distinct counts are needed because the join repeats a unit for each of its
    // lines. HUEXISTS looks at the units of all deliveries, the other figures only at this one.
    RunSQL(FQuery,
           QStringLiteral("Select count(distinct i.PRODUCTID) as PRODCOUNT, count(distinct h.HUID) as HUCOUNT, "
                          "coalesce(sum(l.UNITQTY), 0) as TOTALQTY, "
                          "exists (Select 1 From HUHEADER x Where x.HUNO = :PALLETNO) as HUEXISTS, "
                          "coalesce(bool_or(p.SKUNO = :SKUNO), false) as SKUEXISTS "
                          "From HUHEADER h left join HULINE l on l.HUID = h.HUID "
                          "left join ITEMS i on i.ITEMID = l.ITEMID "
                          "left join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                          "Where h.PALLETNO = :PALLETNO and h.DELIVERYID = :DELIVERYID")
               + (byItem ? QStringLiteral(" Having count(distinct i.PRODUCTID) > 0") : QString()),
           {{QStringLiteral("PALLETNO"), palletNo},
            {QStringLiteral("SKUNO"), sku},
            {QStringLiteral("DELIVERYID"), DeliveryID}});
    if (FQuery.Eof()) {
        FQuery.Close();
        return true; // the item screen's empty pallet
    }
    // Copied out and closed first, because the checks below read settings through the same query.
    const int prodCount = FQuery.FieldByName("PRODCOUNT").AsInteger();
    const int huCount = FQuery.FieldByName("HUCOUNT").AsInteger();
    const int totalQty = FQuery.FieldByName("TOTALQTY").AsInteger();
    const bool huExists = FQuery.FieldByName("HUEXISTS").AsBoolean();
    const bool skuExists = FQuery.FieldByName("SKUEXISTS").AsBoolean();
    FQuery.Close();

    auto notEmptyConfirmed = [&] {
        // Consecutive receipts on one pallet are not questioned again; LastPallet is set by each
        // receipt and cleared when the pallet is completed.
        if (!LastPallet.isEmpty() && LastPallet == palletNo)
            return true;
        if (!FCore.GetSystemKeyBool(FQuery, QStringLiteral("WARN_PALLET_NOT_EMPTY")) || huCount <= 0)
            return true;
        return MessageDlg(QStringLiteral("Pallet contains %1 units in %2 HU(s). Continue?").arg(totalQty).arg(huCount),
                          TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNo)
            == mrYes;
    };
    auto huNumberFree = [&] {
        // The setting is read only when a unit with that number exists. With the setting off, the
        // clash is let through without a message.
        if (huExists && FCore.GetSystemKeyBool(FQuery, QStringLiteral("WARN_HUEXISTS_WITH_PALLETNO"))) {
            ShowWarning(QStringLiteral("HU already exists with HU number same as the pallet number."));
            return false;
        }
        return true;
    };

    // By item, the core's pallet rules come first and decide about the contents; their exception
    // becomes a warning. The mixed-product test further down belongs to the by-pallet mode alone.
    if (byItem) {
        try {
            FCore.CheckPalletRules(CurrentItemID, palletNo);
        } catch (const Exception &e) {
            ShowWarning(e.message());
            return false;
        }
        return notEmptyConfirmed() && huNumberFree();
    }
    if (!notEmptyConfirmed())
        return false;
    // Refused only when the SKU differs from the last receipt's, mixing is off, and the pallet
    // holds products but not this one. With SKU A on the pallet, B is refused and A passes through
    // skuExists; an empty pallet takes either.
    if ((LastSKU.isEmpty() || LastSKU != sku) && !MixedPalletAllowed && prodCount > 0 && !skuExists) {
        ShowWarning(QStringLiteral(
            "Multiple products are not allowed on this pallet. Check 'Allow mixed items' flag on the delivery."));
        return false;
    }
    return huNumberFree();
}

// True means the last quantity may be used again for this weight. Outside a new run it is the
// user's answer that decides; the threshold only chooses which question is put.
bool TCReceiveHU::CheckWeightThreshold(const QString &sku, double weight)
{
    // By pallet, a run ends when the SKU differs from the last receipt's; by item, the SKUChanged
    // flag says so, and RememberReceipt clears it after a receipt.
    const bool runChanged = FMode == TReceiveMode::ByPallet ? sku != LastSKU : SKUChanged;
    if (runChanged) {
        // Zero stands for "no reference yet", so RememberReceipt takes the next receipt's weight
        // as the reference of the new run.
        LastWeight = 0;
        return false;
    }
    const QString setting = FCore.GetSystemKey(FQuery, QStringLiteral("HU_WEIGHT_THRESHOLD")).trimmed();
    bool ok = false;
    const double threshold = setting.toDouble(&ok);
    if (!ok || !std::isfinite(threshold))
        throw EConvertError(QStringLiteral("Setting HU_WEIGHT_THRESHOLD is not a valid number."));
    // The threshold is a percentage of the reference weight: at 20 kg and a setting of 5 the band
    // is 1, so 19 to 21 kg is within, both ends included.
    const double band = LastWeight * threshold / 100;
    const bool within = LastWeight - band <= weight && weight <= LastWeight + band;
    return Confirm(within ? QStringLiteral("Same contents as the previous HU?")
                          : QStringLiteral("Item weight is not within threshold. Use the last quantity anyway?"));
}

QString TCReceiveHU::WeightRefusal(const QString &text)
{
    // An empty result means the weight is accepted, and zero is accepted too. ReceiveHU raises
    // whatever text comes back.
    if (text.trimmed().isEmpty())
        return QStringLiteral("You have to specify a weight.");
    double weight = 0;
    if (!ParseWeight(text, weight))
        return QStringLiteral("Weight is not a valid float value.");
    // A negative weight would be written on the unit as it stands.
    if (weight < 0)
        return QStringLiteral("Weight cannot be negative.");
    return QString();
}

QString TCReceiveHU::QtyRefusal(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("You have to specify a quantity.");
    bool ok = false;
    // toInt takes whole numbers within the range of int only, so "12.5" and "3000000000" both end
    // in the refusal below.
    const int qty = text.trimmed().toInt(&ok);
    if (!ok)
        return QStringLiteral("Quantity is not a valid integer value.");
    // Nought or less would book an empty line or take units off the intake line.
    if (qty <= 0)
        return QStringLiteral("Quantity must be greater than zero.");
    return QString();
}

QString TCReceiveHU::HUNumber(int huID)
{
    // Unit 42 becomes "H000042".
    return QStringLiteral("H") + PadLeftZeros(QString::number(huID), 6);
}

// Returns false only when the user answers No to the over-receive question, with nothing written.
// Other obstacles raise, and a label failure after the commit is reported in LabelError while the
// result stays true.
bool TCReceiveHU::ReceiveHU(const TReceiveHUEntry &entry)
{
    // The results of the previous receipt are cleared first, so after a refusal LastHUNo is empty
    // instead of naming the unit before.
    LastHUNo.clear();
    LabelPrinted = false;
    LabelError.clear();

    const QString binNo = entry.BinNo.trimmed();
    const QString palletNo = entry.PalletNo.trimmed();
    const QString item = entry.Item.trimmed();
    if (binNo.isEmpty())
        throw Exception(QStringLiteral("You have to specify a bin number."));
    if (palletNo.isEmpty())
        throw Exception(QStringLiteral("You have to specify a pallet number."));
    // The text alone is not enough: the booking uses CurrentItemID, which is positive only after a
    // successful pick.
    if (item.isEmpty() || CurrentItemID <= 0)
        throw Exception(QStringLiteral("You have to select an item."));
    if (const QString refusal = WeightRefusal(entry.Weight); !refusal.isEmpty())
        throw Exception(refusal);
    if (const QString refusal = QtyRefusal(entry.Qty); !refusal.isEmpty())
        throw Exception(refusal);
    if (StorageTypeCode.trimmed().isEmpty())
        throw Exception(QStringLiteral("Storage type is not set."));
    double weight = 0;
    // The result needs no test, as WeightRefusal has already parsed the same text; the same goes
    // for the quantity below.
    ParseWeight(entry.Weight, weight);
    const int qty = entry.Qty.trimmed().toInt();
    // One time for the HU header, its line and the journal row, so the three rows of a receipt
    // agree.
    const QDateTime stamp = QDateTime::currentDateTime();

    // Kept without a lock clause because the first read must not lock; the locked read appends it.
    // The column names are those AskOverReceiptFirst looks for.
    const QString lineSQL =
        QStringLiteral("Select INTAKELINEID, coalesce(ORDEREDQTY, 0) as ORDEREDQTY, coalesce(RECEIVEDQTY, 0) as "
                       "RECEIVEDQTY From INTAKELINE Where POID = :POID and ITEMID = :ITEMID Order by INTAKELINEID");
    // The over-receive question is asked before the transaction, so no other workstation
    // waits on the answer; under the lock the line must still be what it named.
    TOverReceiptAsk ask;
    if (!AskOverReceiptFirst(FQuery, ask, DeliveryID, binNo, lineSQL, {{QStringLiteral("ITEMID"), CurrentItemID}}, qty))
        return false;
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Read again although the question already looked at the delivery: its status or permission
    // may have changed while the user was answering.
    const TReceiptDelivery delivery = ReadReceiptDelivery(FQuery, DeliveryID);
    if (FMode == TReceiveMode::ByItem && delivery.StatusID == kDeliveryAccepted)
        throw Exception(QStringLiteral("The delivery is already accepted."));
    if (delivery.StatusID != kDeliveryWIP)
        throw Exception(QStringLiteral("Delivery is not in WIP status."));
    const TReceiptBin bin = ReadReceiptBin(FQuery, binNo);

    // Locked, so two workstations taking the last units of a line cannot both pass the
    // over-receive check.
    RunSQL(FQuery, lineSQL + QStringLiteral(" For Update"),
           {{QStringLiteral("POID"), POID}, {QStringLiteral("ITEMID"), CurrentItemID}});
    // AskOverReceiptFirst lets both a missing and a doubled intake line pass without a question,
    // so they have to be refused here, before a row is picked.
    if (FQuery.Eof())
        throw Exception(QStringLiteral("Item (%1) not found on PO.").arg(item));
    if (FQuery.RecordCount() > 1)
        throw Exception(QStringLiteral("Multiple intakelines found for product (%1).").arg(item));
    const int intakeLineID = FQuery.FieldByName("INTAKELINEID").AsInteger();
    const int ordered = FQuery.FieldByName("ORDEREDQTY").AsInteger();
    const int received = FQuery.FieldByName("RECEIVEDQTY").AsInteger();
    FQuery.Close();

    // Must follow the locked read and precede the inserts: from here on no other receipt can
    // change the quantities just compared.
    CheckOverReceiptUnderLock(ask, ordered, received, qty, delivery.OverReceiveAllowed);

    const int huID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_HUID"));
    const QString huNo = HUNumber(huID);
    // The weight is stored on the header only; the quantity goes on the HU line that
    // BookReceiptLine adds.
    RunSQL(FQuery,
           QStringLiteral("Insert Into HUHEADER (HUID, HUNO, HUTYPEID, BINID, PALLETNO, DELIVERYID, ITEMID, HUWEIGHT, "
                          "STACKDATE, CREATEDATE, CREATEUID, STATUSID) Values (:HUID, :HUNO, :HUTYPEID, :BINID, "
                          ":PALLETNO, :DELIVERYID, :ITEMID, :HUWEIGHT, :STAMP, :STAMP, :UID, :STATUSID)"),
           {{QStringLiteral("HUID"), huID},
            {QStringLiteral("HUNO"), huNo},
            {QStringLiteral("HUTYPEID"), kStorageUnit},
            {QStringLiteral("BINID"), bin.BinID},
            {QStringLiteral("PALLETNO"), palletNo},
            {QStringLiteral("DELIVERYID"), DeliveryID},
            {QStringLiteral("ITEMID"), CurrentItemID},
            {QStringLiteral("HUWEIGHT"), weight},
            {QStringLiteral("STAMP"), stamp},
            {QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("STATUSID"), kIdleUnit}});
    TReceiptLine line;
    line.DeliveryID = DeliveryID;
    line.IntakeLineID = intakeLineID;
    line.HUID = huID;
    line.HUNo = huNo;
    line.PalletNo = palletNo;
    line.Bin = bin;
    line.HUItemID = CurrentItemID;
    // Both items are the same here because the intake line was looked up by CurrentItemID.
    line.JournalItemID = CurrentItemID;
    line.Qty = qty;
    line.Stamp = stamp;
    line.UID = FCore.User().FUID;
    BookReceiptLine(FQuery, line);
    // Committed before printing, so a printer problem cannot undo a booked receipt and no lock is
    // held while the label is made.
    transaction.Commit();
    LastHUNo = huNo;

    try {
        LabelPrinted = PrintHULabel(huNo);
    } catch (const std::exception &e) {
        LabelError = ExceptionText(e);
    }
    // Reached only after the commit, and whether or not the label printed, so the totals count
    // booked units alone.
    UnitCount += 1;
    TotalKg += weight;
    TotalUnits += qty;
    RememberReceipt(entry, weight, qty);
    return true;
}

void TCReceiveHU::RememberReceipt(const TReceiveHUEntry &entry, double weight, int qty)
{
    LastPallet = entry.PalletNo.trimmed();
    LastSKU = entry.Item.trimmed();
    // By pallet, the first receipt of a run fixes both weight and quantity; by item, only the
    // weight stays and the quantity follows the latest receipt. After 20 kg with 12 units and then
    // 21 kg with 10, the first mode holds 20 and 12, the second 20 and 10.
    if (FMode == TReceiveMode::ByPallet) {
        if (LastWeight == 0) {
            LastWeight = weight;
            LastQty = qty;
        }
        return;
    }
    SKUChanged = false;
    PalletCompleted = false;
    if (LastWeight == 0)
        LastWeight = weight;
    LastQty = qty;
}

QString TCReceiveHU::PalletBinNo(const QString &palletNo)
{
    // The unit with the lowest HUID decides when the pallet's units lie in different bins. The
    // result is empty when this delivery has no unit with a bin on the pallet.
    RunSQL(FQuery,
           QStringLiteral("Select b.BINNO From HUHEADER h join BINS b on b.BINID = h.BINID "
                          "Where h.PALLETNO = :PALLETNO and h.DELIVERYID = :DELIVERYID Order by h.HUID Limit 1"),
           {{QStringLiteral("PALLETNO"), palletNo}, {QStringLiteral("DELIVERYID"), DeliveryID}});
    const QString binNo = FQuery.Eof() ? QString() : FQuery.Fields(0).AsString();
    FQuery.Close();
    return binNo;
}

bool TCReceiveHU::PrintHULabel(const QString &huNo)
{
    return TCLabels(FCore, FQuery).PrintHUProductLabels(huNo, StorageTypeCode);
}

// A refusal comes back in the outcome with nothing counted or reset. Later failures of combining,
// routing or printing do not stop the completion: the pallet is counted and the state cleared all
// the same.
TCompletePalletOutcome TCReceiveHU::CompletePallet(const QString &palletNo)
{
    TCompletePalletOutcome outcome;
    const QString pallet = palletNo.trimmed();
    QString labelTemplate = StorageTypeCode;
    if (FMode == TReceiveMode::ByPallet) {
        // By pallet, the label's storage type comes from what is on the pallet, not from the last
        // item picked. A product without a type counts as an empty code, so one typed and one
        // untyped product make two codes and are refused.
        RunSQL(FQuery,
               QStringLiteral("Select distinct coalesce(st.STORAGETYPECODE, '') From HUHEADER h "
                              "join HULINE l on l.HUID = h.HUID join ITEMS i on i.ITEMID = l.ITEMID "
                              "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                              "left join STORAGETYPES st on st.STORAGETYPEID = p.STORAGETYPEID "
                              "Where h.PALLETNO = :PALLETNO and h.DELIVERYID = :DELIVERYID"),
               {{QStringLiteral("PALLETNO"), pallet}, {QStringLiteral("DELIVERYID"), DeliveryID}});
        const int codes = FQuery.RecordCount();
        labelTemplate = FQuery.Eof() ? QString() : FQuery.Fields(0).AsString();
        FQuery.Close();
        if (codes > 1) {
            outcome.Refusal = QStringLiteral("Multiple storage types found on pallet.");
            return outcome;
        }
    }
    PalletCount += 1;
    outcome.Completed = true;

    try {
        if (CombinePallet)
            outcome.Combined = CombineDeliveryPallet(pallet) > 0;
    } catch (const std::exception &e) {
        outcome.CombineError = ExceptionText(e);
    }
    // After a failed combine the units are neither routed nor labelled, since both steps are meant
    // for the pallet as combined.
    if (outcome.CombineError.isEmpty()) {
        bool printLabel = true;
        try {
            RouteDeliveryPallet(pallet);
        } catch (const std::exception &e) {
            // A routing failure leaves the choice to the user; a No suppresses the label and
            // nothing else.
            printLabel = Confirm(ExceptionText(e) + QStringLiteral("\n\nDo you still want to print the pallet label?"));
        }
        // Only a combined pallet gets a label of its own, and the pallet number is passed where
        // PrintHULabel passes a HU number.
        if (outcome.Combined && printLabel) {
            try {
                outcome.LabelPrinted = TCLabels(FCore, FQuery).PrintHUProductLabels(pallet, labelTemplate);
            } catch (const std::exception &e) {
                outcome.LabelError = ExceptionText(e);
            }
        }
    }
    if (FMode == TReceiveMode::ByItem)
        PalletCompleted = true;
    // Has to come last: it clears StorageTypeCode and the remembered pallet. The template was
    // copied at the top and does not depend on it.
    ResetForNextPallet();
    return outcome;
}

QList<int> TCReceiveHU::DeliveryPalletUnits(const QString &palletNo)
{
    // Combining and routing both take their units from here, so the limit to one delivery is kept
    // in one place.
    return SelectIntList(FQuery,
                         QStringLiteral("Select HUID From HUHEADER Where PALLETNO = :PALLETNO and DELIVERYID = "
                                        ":DELIVERYID Order by HUID"),
                         {{QStringLiteral("PALLETNO"), palletNo}, {QStringLiteral("DELIVERYID"), DeliveryID}});
}

// A pallet number comes back on later deliveries; only this delivery's units of the
// pallet are combined, so units already accepted and put away stay as they are.
int TCReceiveHU::CombineDeliveryPallet(const QString &palletNo)
{
    if (palletNo.isEmpty())
        throw Exception(QStringLiteral("Please specify pallet number for combine"));
    // The result is a number that CompletePallet reads as "combined" when it is above zero.
    return TCCombine(FCore, FQuery).CombineHUsInTransaction(DeliveryPalletUnits(palletNo), palletNo, kStorageUnit, true);
}

// The same scope for routing: an earlier delivery's unit of this pallet keeps its route.
void TCReceiveHU::RouteDeliveryPallet(const QString &palletNo)
{
    if (palletNo.isEmpty())
        throw Exception(QStringLiteral("Please specify pallet number for combine"));
    // One transaction spans the loop, so if routing fails for one unit, the routes of those before
    // it are not committed either.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    TCHURouting routing(FCore, FQuery);
    // The list is complete before the loop starts, which matters because the routing works on the
    // same query. After a combine it is read afresh and holds the units the pallet has by then.
    for (int huID : DeliveryPalletUnits(palletNo))
        routing.RouteHUToPutawayArea(huID);
    transaction.Commit();
}

void TCReceiveHU::ResetForNextPallet()
{
    // PalletCount is left alone, as it runs across pallets. With CurrentItemID at zero, ReceiveHU
    // refuses until an item is picked again, and with LastPallet empty the "not empty" question
    // can come up anew.
    UnitCount = 0;
    TotalKg = 0;
    TotalUnits = 0;
    CurrentItemID = 0;
    StorageTypeCode.clear();
    LastPallet.clear();
    LastSKU.clear();
    LastWeight = 0;
    LastQty = 0;
    Panel = TReceiveProductPanel();
}

QString TCReceiveHU::UnitCountText() const
{
    return QString::number(UnitCount) + QStringLiteral(" HUs");
}

QString TCReceiveHU::TotalKgText() const
{
    // Two decimals with a decimal point in any locale: 12.5 reads "12.50 kg".
    return QString::number(TotalKg, 'f', 2) + QStringLiteral(" kg");
}

QString TCReceiveHU::TotalUnitsText() const
{
    return QString::number(TotalUnits) + QStringLiteral(" units");
}

QString TCReceiveHU::PalletCountText() const
{
    return QString::number(PalletCount) + QStringLiteral(" pallets");
}

QString TCReceiveHU::LastWeightText() const
{
    // Shows the run's reference weight, not that of the latest unit, and "0.00 kg" while there is
    // none.
    return QString::number(LastWeight, 'f', 2) + QStringLiteral(" kg");
}
