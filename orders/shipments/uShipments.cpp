/*
 * Links despatch units to shipments, and closes a shipment by booking its stock out or by waiting
 * for a server to do so. SHIPMENTS.STATUSID drives the flow: 1500 is open, 1525 is closing and
 * 1550 is completed, and a failed or stuck closing goes back to 1500. The linking and checking
 * code runs in the caller's transaction and refuses by throwing, while the completion runs
 * transactions of its own and calls those checks between claiming the shipment and booking it out.
 * The classes work through one shared query object, so a result has to be copied out and closed
 * before the next statement or helper runs. Row locks and status conditions repeated in the
 * updates keep two workstations from acting on the same shipment at once.
 */
#include "orders/shipments/uShipments.h"

#include "core/business/uCore.h"
#include "core/business/uDataHistory.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/stock/uStockStatuses.h"
#include "core/stock/uStockWrites.h"
#include "labels/uLabels.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QProgressBar>
#include <QSet>
#include <QTimer>

namespace {

// Builds the single named parameter that the statements keyed by shipment share; the name must
// match the :SHIPMENTID placeholder in their text.
TSqlParams Shipment(int shipmentID)
{
    return {{"SHIPMENTID", shipmentID}};
}

// The orders with stock in the shipment's HUs.
const char *const ShipmentOrders =
    "select distinct oh.ORDERID, trim(oh.ORDERNO) as ORDERNO, oh.STATUSID from HULINE l "
    "join HUHEADER h on h.HUID = l.HUID join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID "
    "join ORDERHEADER oh on oh.ORDERID = ol.ORDERID where h.SHIPMENTID = :SHIPMENTID order by oh.ORDERID";

// A plain copy of one order row, so that a caller can go through the orders while the shared query
// runs other statements.
struct TOrderRef
{
    int OrderID = 0;
    QString OrderNo;
    int StatusID = 0;
};

// Reads the whole list into memory and closes the query before returning. CheckOrderStages and
// CheckFullOrderShipment run further statements on the same query for each order, which would
// destroy a result still being stepped through. A shipment without order stock gives an empty
// list, so the checks looping over it pass.
QList<TOrderRef> ReadShipmentOrders(TPgQuery &query, int shipmentID)
{
    QList<TOrderRef> orders;
    RunSQL(query, QLatin1String(ShipmentOrders), Shipment(shipmentID));
    for (; !query.Eof(); query.Next())
        orders.append({query.FieldByName("ORDERID").AsInteger(), query.FieldByName("ORDERNO").AsString(),
                       query.FieldByName("STATUSID").AsInteger()});
    query.Close();
    return orders;
}

} // namespace

TCShipments::TCShipments(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// A location without a parent counts as 0, the same value a shipment without a cross-dock location
// gets, so the two compare as equal.
int TCShipments::CrossDockParent(const QString &destNo)
{
    return SelectInt(FQuery,
                     QStringLiteral("select coalesce(PARENTLOCATIONID, 0) from LOCATIONS where LOCATIONNO = :DESTNO limit 1"),
                     {{"DESTNO", destNo}});
}

// Judges a DU by one order, the one with the lowest ORDERID. A DU whose parent location matches
// ends up in neither set, one the user declines is in Asked alone, and one the user accepts is in
// both. AddDUToShipment depends on this difference to tell a refusal from a change of data.
TCrossDockAnswers TCShipments::AskCrossDock(const QList<int> &huIDs, int xdockLocationID)
{
    TCrossDockAnswers answers;
    for (int huID : huIDs) {
        RunSQL(FQuery,
               QStringLiteral("select oh.DESTNO from HULINE l join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID"
                              " join ORDERHEADER oh on oh.ORDERID = ol.ORDERID where l.HUID = :HUID"
                              " order by oh.ORDERID limit 1"),
               {{"HUID", huID}});
        const QString dest = FQuery.Eof() ? QString() : FQuery.FieldByName("DESTNO").AsString();
        // Closed here because CrossDockParent runs its own select on the same query.
        FQuery.Close();
        if (CrossDockParent(dest) == xdockLocationID)
            continue;
        answers.Asked.insert(huID);
        if (Confirm(QStringLiteral("The shipment's cross dock location is different from the parent location on "
                                   "the order within this DU.\nWould you like to add this DU anyway?")))
            answers.Allowed.insert(huID);
    }
    return answers;
}

// Looks up the shipment's cross-dock data first and hands the asking to AskCrossDock. A missing
// shipment gives empty answers instead of an error here; AddDUToShipment refuses it later.
TCrossDockAnswers TCShipments::AskCrossDockOfShipment(const QList<int> &huIDs, int shipmentID)
{
    RunSQL(FQuery,
           QStringLiteral("select coalesce(XDOCKLOCATIONID, 0) as XDOCKLOCATIONID, ISXDOCK from SHIPMENTS"
                          " where SHIPMENTID = :SHIPMENTID"),
           Shipment(shipmentID));
    const bool crossDock = !FQuery.Eof() && FQuery.FieldByName("ISXDOCK").AsInteger() == 1;
    const int xdockLocationID = crossDock ? FQuery.FieldByName("XDOCKLOCATIONID").AsInteger() : 0;
    FQuery.Close();
    return crossDock ? AskCrossDock(huIDs, xdockLocationID) : TCrossDockAnswers();
}

// Checks run from the shipment to the DU, then to the site's rules, courier, ship-from date and
// cross dock, and the link is written last. A refusal by one of these checks therefore comes
// before this method has changed anything. The caller needs an open transaction, because the
// shared lock on the shipment lasts only until that transaction ends.
void TCShipments::AddDUToShipment(int huID, int shipmentID, const TCrossDockAnswers &answers)
{
    const TSqlParams shipment = Shipment(shipmentID);
    const TSqlParams du{{"HUID", huID}};
    // Shared lock: a completion or a delete of the shipment waits until this link is
    // committed, and a link waits for theirs and then finds the shipment closed or gone.
    RunSQL(FQuery, QStringLiteral("select STATUSID, SHIPBYDEST from SHIPMENTS where SHIPMENTID = :SHIPMENTID for share"),
           shipment);
    if (FQuery.Eof())
        throw Exception(QStringLiteral("SYSERR17: Shipment not found"));
    const bool open = FQuery.FieldByName("STATUSID").AsInteger() == 1500;
    const bool shipByDest = FQuery.FieldByName("SHIPBYDEST").AsInteger() == 1;
    FQuery.Close();
    if (!open)
        throw Exception(QStringLiteral("Shipment not open. Cannot add."));

    // Reads the DU without locking it. This check supplies a clear message, while the update
    // further down repeats the condition and decides the race.
    RunSQL(FQuery, QStringLiteral("select HUNO, SHIPMENTID from HUHEADER where HUID = :HUID"), du);
    if (FQuery.Eof())
        throw Exception(QStringLiteral("SYSERR13: DU not found"));
    const QString huNo = FQuery.FieldByName("HUNO").AsString();
    const bool linked = !FQuery.FieldByName("SHIPMENTID").IsNull();
    FQuery.Close();
    if (linked)
        throw Exception(QStringLiteral("DU ") + huNo + QStringLiteral(" is already linked to a shipment"));

    // Adds up the units outside status 1320. A DU with 10 units at 1320 and 4 at another status
    // gives 4 and is refused; a sum of 0, as for a DU without lines, passes.
    if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("DUSHIP_DUCONFIRMED"))) {
        const int notConfirmed = SelectInt(
            FQuery, QStringLiteral("select coalesce(sum(UNITQTY), 0) from HULINE where HUID = :HUID and STATUSID <> 1320"),
            du);
        if (notConfirmed > 0)
            throw Exception(QStringLiteral("DU ") + huNo + QStringLiteral(" contains ") + FormatThousands(notConfirmed)
                            + QStringLiteral(" unit(s) that is not in CONFIRMED status"));
    }

    const bool singleDest = FCore.GetSystemKeyBool(FQuery, QStringLiteral("DUSHIP_SINGLEDEST"));
    const bool singleOrder = FCore.GetSystemKeyBool(FQuery, QStringLiteral("DUSHIP_SINGLEORDER"));
    const bool singleHub = FCore.GetSystemKeyBool(FQuery, QStringLiteral("DUSHIP_SINGLEHUB"));
    bool hasDUs = false;
    QString refDest, refHub;
    int refOrder = 0;
    QStringList destinations;
    // One row, that of the lowest order ID, stands for what the shipment already holds, and the DU
    // is compared with it below. The queries are skipped when no rule needs them.
    if (singleDest || singleOrder || singleHub || shipByDest) {
        RunSQL(FQuery,
               QStringLiteral("select oh.DESTNO, oh.ORDERID, oh.DESTHUB from HUHEADER h join HULINE l on l.HUID = h.HUID "
                              "join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID "
                              "join ORDERHEADER oh on oh.ORDERID = ol.ORDERID where h.SHIPMENTID = :SHIPMENTID "
                              "group by oh.DESTNO, oh.ORDERID, oh.DESTHUB order by oh.ORDERID limit 1"),
               shipment);
        // The inner joins mean that DUs without order lines do not count. A shipment holding
        // nothing else is treated as empty, and the single-order, destination and hub rules then
        // let the next DU set the reference.
        hasDUs = !FQuery.Eof();
        if (hasDUs) {
            refDest = FQuery.FieldByName("DESTNO").AsString();
            refOrder = FQuery.FieldByName("ORDERID").AsInteger();
            refHub = FQuery.FieldByName("DESTHUB").AsString();
        }
        FQuery.Close();
        // Read also while the shipment is empty: its first DU must fit the list too.
        if (shipByDest) {
            RunSQL(FQuery,
                   QStringLiteral("select b.LOCATIONNO from SHIPMENT_LOCATIONS a join LOCATIONS b on b.LOCATIONID = "
                                  "a.LOCATIONID where a.SHIPMENTID = :SHIPMENTID"),
                   shipment);
            for (; !FQuery.Eof(); FQuery.Next())
                destinations << FQuery.FieldByName("LOCATIONNO").AsString();
            FQuery.Close();
        }
    }

    // The left joins keep lines that have no order or no courier. Their null courier name sorts
    // first, so looking at the first row is enough to find a DU with even one such line.
    RunSQL(FQuery,
           QStringLiteral("select trim(c.COURIERNAME) as COURIERNAME, oh.ORDERID, oh.DESTNO, oh.DESTHUB, oh.CLIENTID "
                          "from HULINE l left join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID "
                          "left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID "
                          "left join COURIERS c on c.COURIERID = oh.COURIERID where l.HUID = :HUID "
                          "group by trim(c.COURIERNAME), oh.ORDERID, oh.DESTNO, oh.DESTHUB, oh.CLIENTID "
                          "order by 1 nulls first, 2"),
           du);
    const bool noCourier = FQuery.Eof() || FQuery.FieldByName("COURIERNAME").AsString().trimmed().isEmpty();
    // The grouping covers courier, order, destination, hub and client together. A DU gets past the
    // check below with exactly one such combination, which is why single values can be compared
    // from there on.
    const int groups = FQuery.RecordCount();
    const QString courier = noCourier ? QString() : FQuery.FieldByName("COURIERNAME").AsString().trimmed();
    const int orderID = noCourier ? 0 : FQuery.FieldByName("ORDERID").AsInteger();
    const QString dest = noCourier ? QString() : FQuery.FieldByName("DESTNO").AsString();
    const QString hub = noCourier ? QString() : FQuery.FieldByName("DESTHUB").AsString();
    // Kept as a variant so that a missing client stays null and is told apart from a client number
    // when TMPCLIENTID is updated.
    const QVariant clientID = noCourier ? QVariant() : FQuery.FieldByName("CLIENTID").AsVariant();
    FQuery.Close();
    if (noCourier)
        throw Exception(QStringLiteral("There is no courier name specified on the order(s) linked to DU ") + huNo);
    if (groups > 1)
        throw Exception(QStringLiteral("Multiple couriers found in the orders linked to this DU"));

    if (singleOrder && hasDUs && refOrder != orderID)
        throw Exception(QStringLiteral("Shipment already contains a different order. Only one order per shipment allowed."));
    if (singleDest && hasDUs && refDest != dest)
        throw Exception(QStringLiteral("Shipment already contains a different destination. Only one dest per shipment allowed."));
    if (singleHub && hasDUs && refHub != hub)
        throw Exception(QStringLiteral("Shipment already contains a different hub. Only one hub per shipment allowed."));
    // An empty list sets no limit: a ship-by-destination shipment with no locations assigned takes
    // a DU for any destination.
    if (shipByDest && !destinations.isEmpty() && !destinations.contains(dest))
        throw Exception(QStringLiteral("Shipment does not have the destination \"") + dest
                        + QStringLiteral("\" assigned to it. Please add the destination or choose another DU to ship."));

    // An aggregate without grouping returns one row even when nothing matches, so there is no test
    // for an empty result. LATER is null when no order has a ship-from date, and the DU then
    // passes. The comparison uses the database's clock, not the workstation's.
    RunSQL(FQuery,
           QStringLiteral("select min(oh.SHIPFROMDATE) as SHIPFROM, min(oh.SHIPFROMDATE) > now() as LATER from HULINE l "
                          "join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID join ORDERHEADER oh on oh.ORDERID = "
                          "ol.ORDERID where l.HUID = :HUID"),
           du);
    const bool later = !FQuery.FieldByName("LATER").IsNull() && FQuery.FieldByName("LATER").AsBoolean();
    const QDateTime shipFrom = FQuery.FieldByName("SHIPFROM").AsDateTime();
    FQuery.Close();
    if (later)
        throw Exception(QStringLiteral("This order can only be shipped from ") + shipFrom.toString(QStringLiteral("dd/MM/yyyy"))
                        + QStringLiteral("."));

    RunSQL(FQuery,
           QStringLiteral("select trim(c.COURIERNAME) as COURIERNAME, coalesce(s.XDOCKLOCATIONID, 0) as XDOCKLOCATIONID, "
                          "s.ISXDOCK from SHIPMENTS s left join COURIERS c on c.COURIERID = s.COURIERID "
                          "where s.SHIPMENTID = :SHIPMENTID"),
           shipment);
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("Shipment ID ") + QString::number(shipmentID) + QStringLiteral(" not found."));
    }
    const QString shipmentCourier = FQuery.FieldByName("COURIERNAME").AsString().trimmed();
    const int xdockLocationID = FQuery.FieldByName("XDOCKLOCATIONID").AsInteger();
    const bool crossDock = FQuery.FieldByName("ISXDOCK").AsInteger() == 1;
    FQuery.Close();
    // Both names are trimmed, in the select and again after reading, so padding cannot cause a
    // mismatch. The comparison is case-sensitive.
    if (shipmentCourier != courier)
        throw Exception(QStringLiteral("This shipment can only take DU(s) with courier ") + shipmentCourier
                        + QStringLiteral(", not ") + courier + QStringLiteral("."));

    // The question was asked before the transaction; a DU it was not asked of has changed since.
    if (crossDock && CrossDockParent(dest) != xdockLocationID) {
        // A DU missing from Asked either matched when the question was due or was not put to the
        // user at all, so a mismatch now means its data or the shipment's has moved on. With the
        // default empty answers, a mismatch ends here as well.
        if (!answers.Asked.contains(huID))
            throw Exception(QStringLiteral("DU ") + huNo
                            + QStringLiteral(" has changed since the last time you refreshed your screen.  Please "
                                             "update your screen before you continue"));
        if (!answers.Allowed.contains(huID))
            throw Exception(QStringLiteral("Shipment is for a different cross dock location vs. the order's location."));
    }

    // The condition on a null SHIPMENTID settles a race between two links of the same DU. The
    // second update waits for the first to commit, then finds the column filled and changes no
    // row, which the count below turns into a refusal.
    RunSQL(FQuery,
           QStringLiteral("update HUHEADER set SHIPMENTID = :SHIPMENTID, SHIPMENTLINKUID = :UID, SHIPMENTLINKDATE = now() "
                          "where HUID = :HUID and SHIPMENTID is null"),
           {{"SHIPMENTID", shipmentID}, {"UID", FCore.User().FUID},
            {"HUID", huID}});
    if (FQuery.RowsAffected() != 1)
        throw Exception(QStringLiteral("DU ") + huNo
                        + QStringLiteral(" has changed since the last time you refreshed your screen.  Please update "
                                         "your screen before you continue"));
    // Keeps the shipment's client while its DUs agree on one. Linking DUs of clients 7, 7 and 9
    // takes TMPCLIENTID from null to 7, leaves it at 7, then sets it to -1. A later DU of client 7
    // no longer matches, so -1 stays.
    if (!clientID.isNull())
        RunSQL(FQuery,
               QStringLiteral("update SHIPMENTS set TMPCLIENTID = case when TMPCLIENTID is null then :CLIENTID "
                              "when TMPCLIENTID = :CLIENTID then TMPCLIENTID else -1 end where SHIPMENTID = :SHIPMENTID"),
               {{"CLIENTID", clientID.toInt()}, {"SHIPMENTID", shipmentID}});
}

// Sums the first stageCount quantity columns of each order and throws for the first order with
// units in one of them. The whole order counts, including lines whose stock is not in this
// shipment. With 6 the check ends at QTYCK and despatched units pass; with 7 units in QTYDP refuse
// too.
void TCShipments::CheckOrderStages(int shipmentID, int stageCount)
{
    // The two arrays run in parallel: index i names both the column that is summed and the stage
    // shown in the message. Both are in process order, and stageCount must not exceed their length
    // of 7.
    static const char *const Columns[] = {"QTYNW", "QTYAL", "QTYPI", "QTYPA", "QTYPD", "QTYCK", "QTYDP"};
    static const char *const Stages[] = {"NEW", "ALLOCATED", "PICKING", "PACKING", "PACKED", "CHECKED", "DESPATCHED"};
    QStringList sums;
    for (int i = 0; i < stageCount; ++i)
        sums << QStringLiteral("coalesce(sum(%1), 0)").arg(QLatin1String(Columns[i]));
    for (const TOrderRef &order : ReadShipmentOrders(FQuery, shipmentID)) {
        RunSQL(FQuery, QStringLiteral("select ") + sums.join(QStringLiteral(", ")) +
                           QStringLiteral(" from ORDERLINE where ORDERID = :ORDERID"),
               {{"ORDERID", order.OrderID}});
        // Stops at the earliest stage that holds units. An order with 5 units in QTYAL and 3 in
        // QTYPI is reported as 5 units in ALLOCATED; the 3 show up once the 5 are dealt with.
        int stage = -1;
        qint64 units = 0;
        for (int i = 0; i < stageCount && stage < 0; ++i)
            if (FQuery.Fields(i).AsInteger() > 0) {
                stage = i;
                units = FQuery.Fields(i).AsInteger();
            }
        FQuery.Close();
        if (stage >= 0)
            throw Exception(QStringLiteral("Order ") + order.OrderNo + QStringLiteral(" is not completed yet.  There are still ")
                            + FormatThousands(units) + QStringLiteral(" unit(s) in ") + QLatin1String(Stages[stage])
                            + QStringLiteral(" status.  Please process, cancel or complete these lines first."));
    }
}

// Needs the caller's transaction, since the row lock taken first must last through the count and
// the delete. AddDUToShipment asks for a shared lock on the same row, so no DU can be linked
// through it between the two. A missing shipment gets the same refusal as one that is not open.
void TCShipments::DeleteShipment(int shipmentID)
{
    const TSqlParams shipment = Shipment(shipmentID);
    // Locked first: a link waits, and the list's row is checked against the shipment as
    // it stands (a completed one has no DUs left either, they are archived).
    RunSQL(FQuery, QStringLiteral("select STATUSID from SHIPMENTS where SHIPMENTID = :SHIPMENTID for update"), shipment);
    const bool open = !FQuery.Eof() && FQuery.FieldByName("STATUSID").AsInteger() == 1500;
    FQuery.Close();
    if (!open)
        throw Exception(QStringLiteral("Shipment not open. Cannot delete."));
    if (SelectInt(FQuery, QStringLiteral("select count(*) from HUHEADER where SHIPMENTID = :SHIPMENTID"), shipment) > 0)
        throw Exception(QStringLiteral("The shipment is not empty. Please remove the DU's from this shipment first"));
    RunSQL(FQuery, QStringLiteral("delete from SHIPMENTS where SHIPMENTID = :SHIPMENTID and STATUSID = 1500"), shipment);
    if (FQuery.RowsAffected() != 1)
        throw Exception(QStringLiteral("Shipment not open. Cannot delete."));
}

// Two passes: first no order may hold units in a stage before despatched, then the HU lines of
// each order must all belong to this shipment. Stage 6 is left out of the first pass, so
// despatched units are accepted.
void TCShipments::CheckFullOrderShipment(int shipmentID)
{
    CheckOrderStages(shipmentID, 6);
    for (const TOrderRef &order : ReadShipmentOrders(FQuery, shipmentID)) {
        // One row per shipment that holds stock of the order, with stock not in a shipment first.
        // When shipment 40 is checked and the order also has 8 units in shipment 41, the row for
        // 40 passes and the row for 41 refuses with those 8 units.
        RunSQL(FQuery,
               QStringLiteral("select h.SHIPMENTID, s.SHIPMENTDESC, sum(l.UNITQTY) as UNITS from HULINE l "
                              "join HUHEADER h on h.HUID = l.HUID join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID "
                              "left join SHIPMENTS s on s.SHIPMENTID = h.SHIPMENTID where ol.ORDERID = :ORDERID "
                              "group by h.SHIPMENTID, s.SHIPMENTDESC order by h.SHIPMENTID nulls first"),
               {{"ORDERID", order.OrderID}});
        // The text is collected instead of thrown inside the loop, so the query is closed before
        // the exception leaves.
        QString refusal;
        for (; !FQuery.Eof() && refusal.isEmpty(); FQuery.Next()) {
            const QString units = FormatThousands(qint64(FQuery.FieldByName("UNITS").AsInteger()));
            if (FQuery.FieldByName("SHIPMENTID").IsNull())
                refusal = QStringLiteral("Order ") + order.OrderNo + QStringLiteral(" contains ") + units
                          + QStringLiteral(" unit(s) that is not in a shipment yet.  Orders cannot be split over "
                                           "multiple shipments");
            else if (FQuery.FieldByName("SHIPMENTID").AsInteger() != shipmentID)
                refusal = QStringLiteral("Order ") + order.OrderNo + QStringLiteral(" contains ") + units
                          + QStringLiteral(" unit(s) in shipment ") + FQuery.FieldByName("SHIPMENTDESC").AsString()
                          + QStringLiteral(".  Orders cannot be split over multiple shipments");
        }
        FQuery.Close();
        if (!refusal.isEmpty())
            throw Exception(refusal);
    }
}

// Uses all seven stages, so in contrast to the full-order check, units still in DESPATCHED refuse
// the completion.
void TCShipments::CheckShipmentDUsConfirmed(int shipmentID)
{
    CheckOrderStages(shipmentID, 7);
}

// Compares the order's header status alone and does not look at quantities. The first order in
// ORDERID order that is not closed is the one reported.
void TCShipments::CheckOrdersClosed(int shipmentID)
{
    for (const TOrderRef &order : ReadShipmentOrders(FQuery, shipmentID))
        if (order.StatusID != kOrderClosed)
            throw Exception(QStringLiteral("Order ") + order.OrderNo
                            + QStringLiteral(" has not yet been closed.  Please close (despatch) this order first."));
}

TCShipmentCompletion::TCShipmentCompletion(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// CompleteHere puts the result straight into SQL text as a column name, which cannot be bound as a
// parameter, so it must come from this fixed list. An empty result means the line cannot be
// shipped and has to be tested before use.
QString TCShipmentCompletion::ShippedStageColumn(int huLineStatus)
{
    switch (huLineStatus) {
    case kPacked: return QStringLiteral("QTYPD");
    case kChecked: return QStringLiteral("QTYCK");
    case kDespatched: return QStringLiteral("QTYDP");
    case kSealed: return QStringLiteral("QTYSL");
    case kConfirmed: return QStringLiteral("QTYCN");
    default: return {};
    }
}

// The text is stored before the callback runs, so Progress() already returns it inside OnProgress
// and also works when no callback is set.
void TCShipmentCompletion::SetProgress(const QString &text)
{
    FProgress = text;
    if (OnProgress)
        OnProgress(text);
}

// Works in two transactions. The first moves the shipment from 1500 to 1525 and commits, so that
// other workstations see the claim at once. The second validates and, without the server, books
// the stock out. An exception in either is shown to the user and gives false, not a throw.
bool TCShipmentCompletion::CompleteShipment(int shipmentID)
{
    const TSqlParams shipment = Shipment(shipmentID);
    bool claimed = false;
    bool completed = false;
    try {
        // Only an open shipment is claimed: a second workstation is refused here.
        TQueryTransaction claim = StartQueryTransaction(FQuery, false);
        RunSQL(FQuery,
               // SHIPPEDDATE marks when the closing began, so a closing that never came back can be told.
               QStringLiteral("update SHIPMENTS set STATUSID = 1525, SHIPPEDUID = :UID, SHIPPEDDATE = now() where "
                              "SHIPMENTID = :SHIPMENTID and STATUSID = 1500"),
               {{"UID", FCore.User().FUID}, {"SHIPMENTID", shipmentID}});
        if (FQuery.RowsAffected() != 1)
            throw Exception(QStringLiteral("Shipment is not open; another workstation may be completing it."));
        claim.Commit();
        // Set after the commit, so a refused claim skips the reopening below. Otherwise, losing to
        // another workstation would put that workstation's closing back to 1500.
        claimed = true;

        SetProgress(QString());
        TQueryTransaction work = StartQueryTransaction(FQuery, false);
        // Held to the commit: a reset of a stuck closing waits for this one and then finds it
        // done. The server may already have answered; its wait reads that answer.
        const bool onServer = FCore.GetSystemKeyBool(FQuery, QStringLiteral("COMPLETE_SHIPMENTS_SERVER"));
        // The lock makes a reset wait until this transaction ends. Without the server, a status
        // other than 1525 means the claim is gone and the work stops. With the server, another
        // status is let through, because WaitForServer reads the outcome itself.
        if (SelectInt(FQuery, QStringLiteral("select STATUSID from SHIPMENTS where SHIPMENTID = :SHIPMENTID for update"),
                      shipment)
                != 1525
            && !onServer)
            throw Exception(QStringLiteral("Shipment is not open; it was reset meanwhile."));
        Validate(shipmentID);
        if (onServer) {
            // Must come before the wait: the row lock taken above would otherwise block the
            // server's own update of the shipment, and the polls start transactions of their own
            // on this query.
            work.Commit();
            WaitForServer(shipmentID);
        } else {
            CompleteHere(shipmentID);
            work.Commit();
        }
        completed = true;
    } catch (const std::exception &e) {
        // PostgreSQL refuses further statements in a failed transaction, so it is ended before the
        // shipment is reopened.
        RollbackQuietly(FQuery);
        // Undoes the claim, which was committed separately and so survives the rollback. If the
        // server has already set 1550 or 1500, the condition on 1525 matches no row and its answer
        // stands.
        if (claimed && !completed) {
            try {
                // Only where it is still ours: a late server answer is not overwritten.
                TQueryTransaction reopen = StartQueryTransaction(FQuery, false);
                RunSQL(FQuery,
                       QStringLiteral("update SHIPMENTS set STATUSID = 1500, SHIPPEDUID = null, SHIPPEDDATE = null "
                                      "where SHIPMENTID = :SHIPMENTID and STATUSID = 1525"),
                       shipment);
                reopen.Commit();
            } catch (const std::exception &) {
                // A failed reopening is swallowed so that the first error is the one shown. The
                // shipment then stays at 1525 until TCStuckShipment puts it back.
                RollbackQuietly(FQuery);
            }
        }
        SetProgress(QStringLiteral("Shipment complete."));
        ShowError(QStringLiteral("CompleteShipment: ") + QString::fromUtf8(e.what()));
        return false;
    }
    SetProgress(QStringLiteral("Printing labels if needed..."));
    // Runs after the completion is committed. A label failure is handled inside PrintLabel, so the
    // method still returns true.
    PrintLabel(shipmentID);
    SetProgress(QStringLiteral("Shipment complete."));
    return true;
}

// The site's settings choose the checks, and the first one that fails throws and ends the
// completion. The first two run when their key is on; the last works the other way round and is
// skipped when NON_DESPATCHED_SHIPMENT is on. They share FQuery and so run inside the completion's
// transaction.
void TCShipmentCompletion::Validate(int shipmentID)
{
    TCShipments checks(FCore, FQuery);
    if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("FULL_ORDER_SHIPMENT"))) {
        SetProgress(QStringLiteral("Validating full orders..."));
        checks.CheckFullOrderShipment(shipmentID);
    }
    if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("ALL_SHIPMENT_DUS_CONFIRMED"))) {
        SetProgress(QStringLiteral("Validating that all DUs are confirmed..."));
        checks.CheckShipmentDUsConfirmed(shipmentID);
    }
    if (!FCore.GetSystemKeyBool(FQuery, QStringLiteral("NON_DESPATCHED_SHIPMENT"))) {
        SetProgress(QStringLiteral("Validating closed orders..."));
        checks.CheckOrdersClosed(shipmentID);
    }
}

// Polls the shipment's status until it is 1550 or 1500 or the polls run out. With 1200 polls of
// 100 ms that is about 120 seconds, longer when the reads themselves are slow. A return means
// completed; the other outcomes throw, and CompleteShipment then tries to reopen the shipment.
void TCShipmentCompletion::WaitForServer(int shipmentID)
{
    if (Bar) {
        Bar->setRange(0, PollCount);
        Bar->setValue(0);
    }
    int status = 1525;
    QString lastError;
    // Each read has a short transaction of its own that is rolled back, as nothing was written, so
    // none stays open between polls. A missing row gives status 0, which ends the wait only
    // through the poll limit.
    auto poll = [&] {
        TQueryTransaction read = StartQueryTransaction(FQuery, false);
        RunSQL(FQuery, QStringLiteral("select STATUSID, LASTERROR from SHIPMENTS where SHIPMENTID = :SHIPMENTID"),
               Shipment(shipmentID));
        status = FQuery.Eof() ? 0 : FQuery.FieldByName("STATUSID").AsInteger();
        lastError = FQuery.Eof() ? QString() : FQuery.FieldByName("LASTERROR").AsString();
        FQuery.Close();
        read.Rollback();
    };
    // The wait runs the event loop between polls, so the window stays live.
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(PollIntervalMs);
    int polls = 0;
    // An exception must not pass through Qt's event loop. The timer handler stores it here and
    // quits the loop, and it is rethrown once exec() has returned.
    std::exception_ptr failure;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        try {
            poll();
        } catch (...) {
            failure = std::current_exception();
            loop.quit();
            return;
        }
        ++polls;
        if (Bar)
            Bar->setValue(std::min(polls, PollCount));
        // The status is tested after the read, so an answer that arrives with the last poll still
        // counts: the code after the loop looks at the status before it reports a timeout.
        if (status == 1550 || status == 1500 || polls >= PollCount)
            loop.quit();
    });
    timer.start();
    loop.exec();
    timer.stop();
    if (failure)
        std::rethrow_exception(failure);
    if (status == 1550)
        return;
    if (status == 1500)
        throw Exception(lastError);
    throw Exception(QStringLiteral("Server did not respond in a timely fashion.  The outcome is unknown: refresh the "
                                   "shipment to see whether it was completed."));
}

// Takes the full list up front, because the booking loop reuses FQuery and archives these HUs as
// it goes. The left joins keep an HU without a bin or area in the list; dropping it would leave
// its stock unbooked while the shipment closes.
QList<TShipmentHU> TCShipmentCompletion::ReadShipmentHUs(int shipmentID)
{
    QList<TShipmentHU> hus;
    RunSQL(FQuery,
           QStringLiteral("select h.HUID, h.HUNO, h.PALLETNO, h.NOTE1, h.NOTE2, h.NOTE3, h.BINID, b.AREAID, a.BUILDINGID "
                          "from HUHEADER h left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID "
                          "where h.SHIPMENTID = :SHIPMENTID order by h.HUID"),
           Shipment(shipmentID));
    for (; !FQuery.Eof(); FQuery.Next()) {
        TShipmentHU hu;
        hu.HUID = FQuery.FieldByName("HUID").AsInteger();
        hu.HUNo = FQuery.FieldByName("HUNO").AsString();
        hu.PalletNo = FQuery.FieldByName("PALLETNO").AsString();
        hu.Note1 = FQuery.FieldByName("NOTE1").AsString();
        hu.Note2 = FQuery.FieldByName("NOTE2").AsString();
        hu.Note3 = FQuery.FieldByName("NOTE3").AsString();
        hu.BinID = FQuery.FieldByName("BINID").AsInteger();
        hu.AreaID = FQuery.FieldByName("AREAID").AsInteger();
        hu.BuildingID = FQuery.FieldByName("BUILDINGID").AsInteger();
        hus << hu;
    }
    FQuery.Close();
    return hus;
}

// For each HU, moves its lines' units to shipped on the order lines, writes a negative stock
// adjustment, deletes the lines and then archives the HU. Nothing is committed here. An exception
// halfway leaves partial work that the caller must roll back, and an empty shipment is refused.
void TCShipmentCompletion::CompleteHere(int shipmentID)
{
    SetProgress(QStringLiteral("Archiving shipped stock..."));
    const int count = SelectInt(FQuery, QStringLiteral("select count(*) from HUHEADER where SHIPMENTID = :SHIPMENTID"),
                                Shipment(shipmentID));
    if (count == 0)
        throw Exception(QStringLiteral("Shipment is empty"));
    if (Bar) {
        Bar->setRange(0, count);
        Bar->setValue(0);
    }
    const int uid = FCore.User().FUID;
    // A second query on the same connection, so what it does belongs to the same transaction and
    // is rolled back together with the rest.
    TPgQuery archive(FQuery.Connection(), nullptr);
    QList<int> toExport;
    for (const TShipmentHU &hu : ReadShipmentHUs(shipmentID)) {
        // The order and order line IDs stay variants so that stock without an order keeps its
        // null, both in the test before the ORDERLINE update and in the stock adjustment.
        struct TLine
        {
            int HULineID, ItemID, Units, Status;
            QVariant OrderLineID, OrderID;
            bool Unexported;
        };
        QList<TLine> lines;
        // The lock is limited to HULINE: PostgreSQL does not allow FOR UPDATE on the nullable side
        // of an outer join. It keeps quantity and status from changing between this read and the
        // delete.
        RunSQL(FQuery,
               QStringLiteral("select l.HULINEID, l.ITEMID, l.UNITQTY, l.STATUSID, l.ORDERLINEID, ol.ORDERID, oh.EXPORTID "
                              "from HULINE l left join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID "
                              "left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID where l.HUID = :HUID "
                              "order by l.HULINEID for update of l"),
               {{"HUID", hu.HUID}});
        for (; !FQuery.Eof(); FQuery.Next())
            lines.append({FQuery.FieldByName("HULINEID").AsInteger(), FQuery.FieldByName("ITEMID").AsInteger(),
                          FQuery.FieldByName("UNITQTY").AsInteger(), FQuery.FieldByName("STATUSID").AsInteger(),
                          FQuery.FieldByName("ORDERLINEID").AsVariant(), FQuery.FieldByName("ORDERID").AsVariant(),
                          !FQuery.FieldByName("ORDERID").IsNull() && FQuery.FieldByName("EXPORTID").AsInteger() == 0});
        FQuery.Close();
        for (const TLine &line : lines) {
            // Tested for each line as it is reached, so earlier lines and HUs may already be
            // booked when one is refused; the caller's rollback takes them back.
            const QString column = ShippedStageColumn(line.Status);
            if (column.isEmpty())
                throw Exception(
                    QStringLiteral("Stock must be in PACKED, CHECKED, DESPATCHED, SEALED or CONFIRMED status."));
            // The units move between two columns, so the order line's total stays the same. For a
            // checked line of 12 units, QTYCK falls by 12 and QTYSD rises by 12. Stock without an
            // order line skips this step but is still adjusted and deleted.
            if (!line.OrderLineID.isNull())
                RunSQL(FQuery,
                       QStringLiteral("update ORDERLINE set %1 = %1 - :QTY, QTYSD = QTYSD + :QTY where ORDERLINEID = "
                                      ":ORDERLINEID")
                           .arg(column),
                       {{"QTY", line.Units}, {"ORDERLINEID", line.OrderLineID}});
            // Written before the line is deleted, from the values read earlier. The quantity is
            // negated because the stock leaves: 12 shipped units are written as -12. A building,
            // area or bin ID of 0 is passed as null.
            TCStockAdjustments(FCore, FQuery)
                .Write({.TranUID = uid,
                        .ReasonID = 300,
                        .ItemID = line.ItemID,
                        .UnitQty = -line.Units,
                        .BuildingID = hu.BuildingID == 0 ? QVariant() : QVariant(hu.BuildingID),
                        .AreaID = hu.AreaID == 0 ? QVariant() : QVariant(hu.AreaID),
                        .BinID = hu.BinID == 0 ? QVariant() : QVariant(hu.BinID),
                        .PalletNo = TextOrNull(hu.PalletNo),
                        .HUNo = hu.HUNo,
                        .HUID = hu.HUID,
                        .HULineID = line.HULineID,
                        .Note1 = TextOrNull(hu.Note1.trimmed()),
                        .Note2 = TextOrNull(hu.Note2.trimmed()),
                        .Note3 = TextOrNull(hu.Note3.trimmed()),
                        .OrderID = line.OrderID,
                        .OrderLineID = line.OrderLineID,
                        .ShipmentID = shipmentID});
            RunSQL(FQuery, QStringLiteral("delete from HULINE where HULINEID = :HULINEID"),
                   {{"HULINEID", line.HULineID}});
            // An order spread over several lines or HUs is listed once, so it is marked once after
            // the loop.
            if (line.Unexported && !toExport.contains(line.OrderID.toInt()))
                toExport << line.OrderID.toInt();
        }
        // Comes after the line loop, when the lines read for this HU have been deleted.
        FCore.ArchiveEmptyHU(FQuery, archive, hu.HUID, 300);
        if (Bar)
            Bar->setValue(std::min(Bar->value() + 1, Bar->maximum()));
        // Keeps the window responsive during a long booking. The transaction is still open at this
        // point, so handlers that run here must not start or end one on this connection.
        QCoreApplication::processEvents();
    }
    TCDataHistory history(&FCore);
    for (int orderID : toExport) {
        // The statement is prepared here but not run here; it goes to history.Insert together with
        // the table, key column and key value. Its condition repeats EXPORTID = 0, so an order
        // whose value has changed since it was read is left alone.
        FQuery.SetSQL(QStringLiteral("update ORDERHEADER set EXPORTID = -1 where ORDERID = :ORDERID and EXPORTID = 0"));
        FQuery.ParamByName("ORDERID").SetAsInteger(orderID);
        history.Insert(FQuery, QStringLiteral("ORDERHEADER"), QStringLiteral("ORDERID"), orderID);
    }
    SetProgress(QStringLiteral("Closing shipment..."));
    // Last, so that 1550 stands for fully booked stock. SHIPPEDDATE, which held the start of the
    // closing since the claim, now gets the completion time. The status is not tested here, so the
    // caller must already hold the shipment at 1525.
    RunSQL(FQuery,
           QStringLiteral("update SHIPMENTS set SHIPPEDDATE = now(), SHIPPEDUID = :UID, STATUSID = 1550, "
                          "COMPLETEMACHINENAME = :MACHINE where SHIPMENTID = :SHIPMENTID"),
           {{"UID", uid},
            {"MACHINE", TCore::GetLocalComputerName()},
            {"SHIPMENTID", shipmentID}});
}

// Stops standard exceptions here, since the stock is already booked out and a missing label must
// not look like a failed completion. The rollback ends a transaction the printing may have left
// open. An error that mentions "Default template" is passed over without a message.
void TCShipmentCompletion::PrintLabel(int shipmentID)
{
    try {
        TCLabels(FCore, FQuery).PrintShipmentLabel(shipmentID);
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        const QString text = QString::fromUtf8(e.what());
        if (!text.contains(QLatin1String("Default template")))
            ShowInformation(QStringLiteral("Failed to print shipment label. Err: ") + text);
    }
}

TCStuckShipment::TCStuckShipment(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

namespace {

// Closing longer than the wait; a closing without its start time is an old one.
const char *const StuckCondition = "STATUSID = 1525 and (SHIPPEDDATE is null or SHIPPEDDATE < now() - "
                                   "make_interval(secs => :WAIT))";

} // namespace

// The age is measured with the database's clock, which also set SHIPPEDDATE, so a wrong
// workstation clock does not matter. With a wait of 120 seconds, a closing begun 119 seconds ago
// is not stuck and one begun 121 seconds ago is.
bool TCStuckShipment::IsStuck(int shipmentID)
{
    return SelectInt(FQuery,
                     QStringLiteral("select count(*) from SHIPMENTS where SHIPMENTID = :SHIPMENTID and ")
                         + QLatin1String(StuckCondition),
                     {{"SHIPMENTID", shipmentID}, {"WAIT", WaitSeconds}})
           == 1;
}

// The permission is tested before the database is touched. The update repeats the stuck condition
// instead of relying on an earlier IsStuck. If a running completion holds the row, the update
// waits, then tests the new status and leaves a shipment at 1550 unchanged. The caller has to
// commit.
bool TCStuckShipment::Reset(int shipmentID)
{
    if (!FCore.HasAction(QStringLiteral("CompleteShipment")))
        throw Exception(QStringLiteral("You do not have the required permission to use this function."));
    RunSQL(FQuery,
           QStringLiteral("update SHIPMENTS set STATUSID = 1500, SHIPPEDUID = null, SHIPPEDDATE = null where "
                          "SHIPMENTID = :SHIPMENTID and ")
               + QLatin1String(StuckCondition),
           {{"SHIPMENTID", shipmentID}, {"WAIT", WaitSeconds}});
    return FQuery.RowsAffected() == 1;
}
