/*
 * Changes the options of existing orders: the VAS text, the active sub-pack version, the despatch
 * settings and the values copied from a location record. Each class works on a query lent by its
 * caller and reuses it for one statement after another, so results are copied out and the query
 * closed before the next statement. The writing methods open a transaction, throw an Exception
 * when a rule is broken, and commit as their last database step. Header changes that need a
 * history go through UpdateWithHistory.
 */
#include "orders/options/uOrderOptions.h"

#include "core/business/uCore.h"
#include "core/business/uDataHistory.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/stock/uStockStatuses.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QSet>

namespace {

constexpr int kSunCourierID = 1;

// The list travels as one text parameter that the SQL casts with ::int[], so the statement stays
// the same for one order or for many.
QString Ids(const QList<int> &ids)
{
    return IdArrayText(ids);
}

} // namespace

// Binds the parameters and runs the update through gDataHistory, or directly when there is no
// history object. With a table name the history also gets the key field and value of the one
// changed row; without it the query goes in alone, as in TCDespatchOptions::Save, where one update
// covers several orders.
void UpdateWithHistory(TPgQuery &query, const QString &sql, const TSqlParams &params, const QString &table,
                       const QString &keyField, int keyValue)
{
    query.Close();
    query.SetSQL(sql);
    for (const auto &[name, value] : params) {
        // A null value is cleared explicitly so that the column is set to NULL.
        if (value.isNull())
            query.ParamByName(name).Clear();
        else
            query.ParamByName(name).SetValue(value);
    }
    if (!gDataHistory) {
        query.Execute();
        return;
    }
    // Nothing executes the query after this point, so the callers rely on Insert to run the update
    // as well as record it.
    if (table.isEmpty())
        gDataHistory->Insert(query);
    else
        gDataHistory->Insert(query, table, keyField, keyValue);
}

// --- VAS ------------------------------------------------------------------------------

TCOrderVAS::TCOrderVAS(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCOrderVAS::ReadText(int orderID)
{
    RunSQL(FQuery, QStringLiteral("select VASTEXT from ORDERHEADER where ORDERID = :ID"),
           {{"ID", orderID}});
    // An order that doesn't exist gives an empty string, not an error.
    const QString text = FQuery.Eof() ? QString() : FQuery.Fields(0).AsString();
    FQuery.Close();
    return text;
}

void TCOrderVAS::Save(int orderID, const QString &text)
{
    // The VAS flag follows from the trimmed text, so the two cannot disagree: " Gift wrap " is
    // stored as "Gift wrap" with VAS = 1, while a text of blanks only gives VAS = 0.
    const QString trimmed = text.trimmed();
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    UpdateWithHistory(FQuery, QStringLiteral("update ORDERHEADER set VAS = :VAS, VASTEXT = :TEXT where ORDERID = :ID"),
                      {{"VAS", trimmed.isEmpty() ? 0 : 1},
                       {"TEXT", TextOrNull(trimmed)},
                       {"ID", orderID}},
                      QStringLiteral("ORDERHEADER"), QStringLiteral("ORDERID"), orderID);
    transaction.Commit();
}

// --- sub-packs ------------------------------------------------------------------------

TCSubPacks::TCSubPacks(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// The orderBy text is appended as it stands, straight after :ORDERID, so it must begin with a
// space or it would run into the parameter name. The left join keeps versions that have no
// activating user; their ACTIVATEUSER is an empty string.
QString TCSubPacks::VersionsSQL(const QString &orderBy)
{
    return QStringLiteral("select s.SUBPACKVERSION, s.IMPORTDATE, s.FILENAME, s.ACTIVATEUID, s.ACTIVATEDATE, "
                          "btrim(coalesce(u.USERNAME, '') || ' ' || coalesce(u.USERSURNAME, '')) as ACTIVATEUSER "
                          "from ORDERHEADERSUB s left join SYSUSERS u on u.UID = s.ACTIVATEUID "
                          "where s.ORDERID = :ORDERID")
           + orderBy;
}

// The version is tested in the join and not in the where clause, so order lines without
// instructions for that version still appear, with empty quantities. A line whose instructions
// name several destinations gives one row for each.
QString TCSubPacks::InstructionsSQL()
{
    return QStringLiteral("select l.ORDERLINEID, loc.LOCATIONNO, loc.LOCATIONNAME1, loc.LOCATIONNAME2, p.STYLENO, "
                          "p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, p.SKUNO, s.QTYORDERED, s.QTYPACKED, s.LASTPACKDATE "
                          "from ORDERLINE l left join ORDERLINESUB s on s.ORDERLINEID = l.ORDERLINEID "
                          "and s.SUBPACKVERSION = :VERSION "
                          "left join PRODUCTMASTER p on p.PRODUCTID = l.PRODUCTID "
                          "left join LOCATIONS loc on loc.LOCATIONID = s.DESTLOCATIONID "
                          "where l.ORDERID = :ORDERID order by l.ORDERLINEID, loc.LOCATIONNO");
}

// Activate doesn't read the order status, so a caller that depends on it has to ask here first.
bool TCSubPacks::StatusAllows(int orderStatusID)
{
    return orderStatusID == kOrderNew || orderStatusID == kOrderInWork;
}

// Makes one version the active one. It locks the order, refuses while units are still new or
// allocated, compares each stocked line with the version quantity, sends surplus packed units back
// to packing and only then moves the activation mark. An exception at any step leaves before
// Commit, so the earlier updates are not committed.
void TCSubPacks::Activate(int orderID, int version)
{
    const TSqlParams order{{"ORDERID", orderID}};
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // One activation of an order at a time; the order's lines and stock stay as read.
    RunSQL(FQuery, QStringLiteral("select ORDERID from ORDERHEADER where ORDERID = :ORDERID for update"), order);
    if (FQuery.Eof())
        throw Exception(QStringLiteral("Order not found."));
    FQuery.Close();
    // A sum without group by returns one row even for an order without lines, and coalesce turns
    // its null into 0, so no Eof test is needed.
    RunSQL(FQuery,
           QStringLiteral("select coalesce(sum(QTYNW), 0), coalesce(sum(QTYAL), 0) from ORDERLINE "
                          "where ORDERID = :ORDERID"),
           order);
    const int newUnits = FQuery.Fields(0).AsInteger();
    const int allocated = FQuery.Fields(1).AsInteger();
    FQuery.Close();
    if (newUnits > 0)
        throw Exception(QStringLiteral("There are ") + QString::number(newUnits) + QStringLiteral(" unit(s) in NEW status."));
    if (allocated > 0)
        throw Exception(QStringLiteral("There are ") + QString::number(allocated) +
                        QStringLiteral(" unit(s) in ALLOCATED status."));

    // Locks the HU lines in a statement of its own because PostgreSQL doesn't allow for update
    // together with the group by used below. The fixed order by id makes it less likely that two
    // sessions lock the same rows crosswise.
    RunSQL(FQuery,
           QStringLiteral("select h.HULINEID from HULINE h join ORDERLINE l on l.ORDERLINEID = h.ORDERLINEID "
                          "where l.ORDERID = :ORDERID order by h.HULINEID for update of h"),
           order);
    FQuery.Close();
    struct TLineStock
    {
        int OrderLineID;
        QString SKU;
        int Stock;
        int Packed;
        int VersionQty;
        // Tells a line without any instruction for the version, where the sum is null, from one
        // whose instructed quantity is 0.
        bool Covered;
    };
    QList<TLineStock> lines;
    // The version quantity comes from a subquery because a join would multiply rows. With HU lines
    // of 5 and 3 units and two instructions of 4, a join would add up to 16 for both sums, while
    // this gives 8 and 8. Order lines without HU lines don't appear, so they are not checked.
    RunSQL(FQuery,
           QStringLiteral("select l.ORDERLINEID, p.SKUNO, sum(h.UNITQTY) as STOCK, coalesce(l.QTYPD, 0) as QTYPD, "
                          "(select sum(s.QTYORDERED) from ORDERLINESUB s where s.ORDERLINEID = l.ORDERLINEID "
                          "and s.SUBPACKVERSION = :VERSION) as VERSIONQTY "
                          "from HULINE h join ORDERLINE l on l.ORDERLINEID = h.ORDERLINEID "
                          "left join PRODUCTMASTER p on p.PRODUCTID = l.PRODUCTID "
                          "where l.ORDERID = :ORDERID group by l.ORDERLINEID, p.SKUNO, l.QTYPD order by l.ORDERLINEID"),
           {{"ORDERID", orderID}, {"VERSION", version}});
    for (; !FQuery.Eof(); FQuery.Next())
        lines.append({FQuery.FieldByName("ORDERLINEID").AsInteger(), FQuery.FieldByName("SKUNO").AsString(),
                      FQuery.FieldByName("STOCK").AsInteger(), FQuery.FieldByName("QTYPD").AsInteger(),
                      FQuery.FieldByName("VERSIONQTY").AsInteger(), !FQuery.FieldByName("VERSIONQTY").IsNull()});
    FQuery.Close();
    if (lines.isEmpty())
        throw Exception(QStringLiteral("No stock found linked to this order."));

    // The rows were copied to a list first because ReturnToPacking reuses FQuery inside this loop.
    for (const TLineStock &line : lines) {
        if (!line.Covered)
            throw Exception(
                QStringLiteral("Sub-pack version instructions not found. Contact your systems administrator."));
        if (line.Stock < line.VersionQty)
            throw Exception(QStringLiteral("The SOH quantity (%1) must be greater than or equal to the sub-pack "
                                           "version quantity (%2) for this product (%3).")
                                .arg(line.Stock)
                                .arg(line.VersionQty)
                                .arg(line.SKU));
        // With 10 units in stock, 10 packed and a version quantity of 7, 3 units go back to
        // packing. With 6 packed nothing moves, and with only 5 in stock the check above has
        // already thrown.
        if (line.Packed > line.VersionQty)
            ReturnToPacking(line.OrderLineID, line.Packed - line.VersionQty, line.SKU);
    }

    RunSQL(FQuery, QStringLiteral("update ORDERHEADER set SUBPACKVERSION = :VERSION where ORDERID = :ORDERID"),
           {{"VERSION", version}, {"ORDERID", orderID}});
    // The old mark is cleared before the new one is set, so one version at most carries it, also
    // when the same version is activated again.
    RunSQL(FQuery,
           QStringLiteral("update ORDERHEADERSUB set ACTIVATEUID = null, ACTIVATEDATE = null "
                          "where ORDERID = :ORDERID and ACTIVATEUID is not null"),
           order);
    RunSQL(FQuery,
           QStringLiteral("update ORDERHEADERSUB set ACTIVATEUID = :UID, ACTIVATEDATE = clock_timestamp() "
                          "where ORDERID = :ORDERID and SUBPACKVERSION = :VERSION"),
           {{"UID", FCore.User().FUID},
            {"ORDERID", orderID},
            {"VERSION", version}});
    // No row matches if the version has been removed meanwhile. Throwing here keeps the cleared
    // mark and the new header version from being committed.
    if (FQuery.RowsAffected() != 1)
        throw Exception(QStringLiteral("Sub-pack version %1 of this order no longer exists.").arg(version));
    transaction.Commit();
}

// The excess comes off the line's packed HU lines in turn; a line taken whole goes back
// to packing itself, so no empty line is left behind.
void TCSubPacks::ReturnToPacking(int orderLineID, int excess, const QString &skuNo)
{
    // Runs inside the transaction of Activate and relies on the HU line locks taken there, so the
    // quantities read here cannot change before they are written.
    struct TSource
    {
        int HULineID;
        int Qty;
    };
    QList<TSource> sources;
    int packed = 0;
    RunSQL(FQuery,
           QStringLiteral("select HULINEID, UNITQTY from HULINE where ORDERLINEID = :OL and STATUSID = :PACKED "
                          "and UNITQTY > 0 order by HULINEID"),
           {{"OL", orderLineID}, {"PACKED", kPacked}});
    for (; !FQuery.Eof(); FQuery.Next()) {
        sources.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsInteger()});
        packed += sources.back().Qty;
    }
    FQuery.Close();
    // The excess was worked out from QTYPD on the order line, while this total comes from the HU
    // lines themselves. The two may differ, so the total is checked before anything is written.
    if (packed < excess)
        throw Exception(QStringLiteral("Only %1 unit(s) of this product (%2) are packed, %3 must go back to packing.")
                            .arg(packed)
                            .arg(skuNo)
                            .arg(excess));
    int left = excess;
    for (const TSource &source : sources) {
        if (left == 0)
            break;
        // For an excess of 7 and packed lines of 5 and 4, the first is taken whole and leaves 2.
        // The second is then split: a new line of 2 goes to packing and the old one keeps 2
        // packed.
        const int take = qMin(left, source.Qty);
        left -= take;
        if (take == source.Qty) {
            RunSQL(FQuery, QStringLiteral("update HULINE set STATUSID = :PACKING where HULINEID = :ID"),
                   {{"PACKING", kPacking}, {"ID", source.HULineID}});
            continue;
        }
        // The split-off part copies its HU, item, order line and task from the source, so it stays
        // in the same place and differs in id, quantity and status. The source is reduced by the
        // same amount next, which keeps the total unchanged.
        RunSQL(FQuery,
               QStringLiteral("insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY, ORDERLINEID, TASKID, CREATEDATE, "
                              "CREATEUID, STATUSID) select nextval('gen_hulineid'), HUID, ITEMID, :QTY, ORDERLINEID, "
                              "TASKID, CREATEDATE, CREATEUID, :PACKING from HULINE where HULINEID = :ID"),
               {{"QTY", take},
                {"PACKING", kPacking},
                {"ID", source.HULineID}});
        RunSQL(FQuery, QStringLiteral("update HULINE set UNITQTY = UNITQTY - :QTY where HULINEID = :ID"),
               {{"QTY", take}, {"ID", source.HULineID}});
    }
    // Moves the whole excess between the line's counters at once; the check above guarantees that
    // the loop has moved exactly that many units.
    RunSQL(FQuery,
           QStringLiteral("update ORDERLINE set QTYPA = coalesce(QTYPA, 0) + :QTY, QTYPD = QTYPD - :QTY "
                          "where ORDERLINEID = :OL"),
           {{"QTY", excess}, {"OL", orderLineID}});
}

// --- despatch options -----------------------------------------------------------------

TCDespatchOptions::TCDespatchOptions(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QList<std::pair<int, QString>> TCDespatchOptions::Templates()
{
    RunSQL(FQuery, QStringLiteral("select TEMPLATEID, TEMPLATEDESC from LABELTEMPLATES where TEMPLATETYPE = 'DESPATCH' "
                                  "order by TEMPLATEDESC"));
    QList<std::pair<int, QString>> templates;
    for (; !FQuery.Eof(); FQuery.Next())
        templates.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsString()});
    FQuery.Close();
    return templates;
}

// Builds the starting values of the dialog for one or several orders. A service level or courier
// is preset only if the orders that have one agree on it; otherwise the field keeps its default.
// Orders without a value are ignored, so levels 3 and none still preset 3.
TDespatchPreset TCDespatchOptions::Read(const QList<int> &orderIDs)
{
    TDespatchPreset preset;
    const TSqlParams ids{{"IDS", Ids(orderIDs)}};
    RunSQL(FQuery,
           QStringLiteral("select distinct SERVICELEVELID from ORDERHEADER where ORDERID = any(:IDS::int[]) "
                          "and SERVICELEVELID is not null"),
           ids);
    QList<int> levels;
    for (; !FQuery.Eof(); FQuery.Next())
        levels.append(FQuery.Fields(0).AsInteger());
    FQuery.Close();
    if (levels.size() == 1)
        preset.ServiceLevelID = levels.front();
    RunSQL(FQuery,
           QStringLiteral("select distinct c.COURIERNAME from ORDERHEADER o join COURIERS c on c.COURIERID = o.COURIERID "
                          "where o.ORDERID = any(:IDS::int[])"),
           ids);
    QStringList couriers;
    for (; !FQuery.Eof(); FQuery.Next())
        couriers.append(FQuery.Fields(0).AsString().trimmed());
    FQuery.Close();
    if (couriers.size() == 1)
        preset.CourierName = couriers.front();
    // A template counts as checked as soon as one of the orders has it, and Save then writes the
    // chosen set to all of them.
    preset.CheckedTemplateIDs = SelectIntList(
        FQuery, QStringLiteral("select distinct TEMPLATEID from ORDERTEMPLATES where ORDERID = any(:IDS::int[])"), ids);
    // The print flags are read for a single order only; for several they keep the defaults of
    // TDespatchPreset. A flag other than 1 is read as false.
    if (orderIDs.size() == 1) {
        RunSQL(FQuery,
               QStringLiteral("select ORDERNO, PRINTDESPATCHNOTE, PRINTCONSIGNMENTNOTE from ORDERHEADER "
                              "where ORDERID = :ID"),
               {{"ID", orderIDs.front()}});
        if (!FQuery.Eof()) {
            preset.OrderNo = FQuery.Fields(0).AsString();
            preset.PrintDespatchNote = FQuery.Fields(1).AsInteger() == 1;
            preset.PrintConsignmentNote = FQuery.Fields(2).AsInteger() == 1;
        }
        FQuery.Close();
    } else {
        preset.OrderNo = QStringLiteral("[multi]");
    }
    return preset;
}

// Returns the first reason against the choice, or an empty string when there is none. Ids of 0 or
// below count as not chosen.
QString TCDespatchOptions::Refusal(const QList<int> &orderIDs, const TDespatchChoice &choice)
{
    if (choice.ServiceLevelID <= 0)
        return QStringLiteral("Please select a service level first");
    if (choice.CourierID <= 0)
        return QStringLiteral("Please select a default courier first");
    if (choice.CourierName.trimmed() == QStringLiteral("SUN")) {
        // Counts the orders whose hub is null or blank, but only while the courier row
        // kSunCourierID has REQUIREDHUB = 1. With three orders and one blank hub the result is 1
        // if the hub is required and 0 if not.
        const int missing = SelectInt(
            FQuery,
            QStringLiteral("select count(*) from ORDERHEADER o where o.ORDERID = any(:IDS::int[]) "
                           "and coalesce(btrim(o.DESTHUB), '') = '' "
                           "and exists (select 1 from COURIERS c where c.COURIERID = :SUN and c.REQUIREDHUB = 1)"),
            {{"IDS", Ids(orderIDs)}, {"SUN", kSunCourierID}});
        if (missing > 0)
            return QStringLiteral("The destination HUB of some orders has not been populated from the SUN database - "
                                  "please contact your network administrator");
    }
    return {};
}

// Throws if Refusal gives a reason, returns false when the user answers the label warning with
// anything but Yes, and returns true after the commit. On false nothing has been written.
bool TCDespatchOptions::Save(const QList<int> &orderIDs, const TDespatchChoice &choice)
{
    const QString refusal = Refusal(orderIDs, choice);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    const QString ids = Ids(orderIDs);
    // Asked before the transaction, so no other workstation waits on the answer.
    if (choice.TemplateIDs.isEmpty() && FCore.GetSystemKeyBool(FQuery, QStringLiteral("PREVENT_DUCONF_NO_DESP_LABELS"))
        && MessageDlg(QStringLiteral("You have not selected any despatch labels. Do you want to continue?"),
                      TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNo) != mrYes)
        return false;
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // The old templates are removed first, so the choice replaces them and does not add to them.
    // The cross join pairs each order with each template: 2 orders and 3 templates give 6 rows.
    // With no template chosen only the delete runs.
    RunSQL(FQuery, QStringLiteral("delete from ORDERTEMPLATES where ORDERID = any(:IDS::int[])"),
           {{"IDS", ids}});
    if (!choice.TemplateIDs.isEmpty())
        RunSQL(FQuery,
               QStringLiteral("insert into ORDERTEMPLATES (ORDERID, TEMPLATEID) select o, t from unnest(:IDS::int[]) o "
                              "cross join unnest(:TEMPLATES::int[]) t"),
               {{"IDS", ids}, {"TEMPLATES", Ids(choice.TemplateIDs)}});
    UpdateWithHistory(FQuery,
                      QStringLiteral("update ORDERHEADER set SERVICELEVELID = :SL, COURIERID = :COURIER, "
                                     "PRINTDESPATCHNOTE = :DN, PRINTCONSIGNMENTNOTE = :CN "
                                     "where ORDERID = any(:IDS::int[])"),
                      {{"SL", choice.ServiceLevelID},
                       {"COURIER", choice.CourierID},
                       {"DN", choice.PrintDespatchNote ? 1 : 0},
                       {"CN", choice.PrintConsignmentNote ? 1 : 0},
                       {"IDS", ids}});
    transaction.Commit();
    return true;
}

// --- update from locations ------------------------------------------------------------

TCUpdateOrdersFromLocations::TCUpdateOrdersFromLocations(TCore &core, TPgQuery &query) : FCore(core), FQuery(query)
{
}

// Handles all orders in one transaction, so a single order without a matching location stops the
// run and none of the updates is committed.
void TCUpdateOrdersFromLocations::Update(const QList<int> &orderIDs, const TLocationUpdateOptions &options)
{
    if (!options.Any())
        throw Exception(QStringLiteral("Please select at least one option to update"));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    for (int orderID : orderIDs) {
        // If several locations share the number, the lowest LOCATIONID is taken, so repeated runs
        // choose the same one. The lock covers the order row only, not the location.
        RunSQL(FQuery,
               QStringLiteral("select o.ORDERNO, o.DESTNO, (select l.LOCATIONID from LOCATIONS l "
                              "where l.LOCATIONNO = o.DESTNO order by l.LOCATIONID limit 1) as LOCATIONID "
                              "from ORDERHEADER o where o.ORDERID = :ID for update of o"),
               {{"ID", orderID}});
        // An order that no longer exists is skipped, whereas a missing location below is an error.
        if (FQuery.Eof()) {
            FQuery.Close();
            continue;
        }
        const QString orderNo = FQuery.Fields(0).AsString();
        const QString destNo = FQuery.Fields(1).AsString();
        // Tested separately because a null id read as an integer could not be told from a real
        // number.
        const bool found = !FQuery.Fields(2).IsNull();
        const int locationID = FQuery.Fields(2).AsInteger();
        FQuery.Close();
        if (!found)
            throw Exception(QStringLiteral("Order ") + orderNo + QStringLiteral(" with destination number ") + destNo +
                            QStringLiteral(" does not have a location record in the location base data (anymore)."));
        const TSqlParams keys{{"ID", orderID}, {"LOC", locationID}};
        // Builds the SQL for one copied column: blank text becomes null and longer text is cut to
        // the width, so with width 30 a name of 35 characters keeps its first 30. The column name
        // is pasted into the SQL, so it must be a fixed name from the code.
        const auto cut = [](const char *column, int width) {
            return QStringLiteral("case when btrim(coalesce(l.%1, '')) = '' then null else left(l.%1, %2) end")
                .arg(QLatin1String(column))
                .arg(width);
        };
        // Joins the location as l, so the assignments can refer to its columns, and records the
        // change under the order's id.
        const auto update = [&](const QString &assignments) {
            UpdateWithHistory(FQuery,
                              QStringLiteral("update ORDERHEADER o set ") + assignments +
                                  QStringLiteral(" from LOCATIONS l where l.LOCATIONID = :LOC and o.ORDERID = :ID"),
                              keys, QStringLiteral("ORDERHEADER"), QStringLiteral("ORDERID"), orderID);
        };
        // The cut calls must stay in the order of the placeholders; DESTCITY is filled from
        // ADDRESS3. A blank location field overwrites the order's value with null.
        if (options.Address)
            update(QStringLiteral("DESTNAME1 = %1, DESTNAME2 = %2, DESTADDRESS1 = %3, DESTADDRESS2 = %4, "
                                  "DESTCITY = %5, DESTPOSTALCODE = %6, DESTCOUNTRYCODE = %7, DESTTELEPHONE = %8")
                       .arg(cut("LOCATIONNAME1", 30), cut("LOCATIONNAME2", 30), cut("ADDRESS1", 30),
                            cut("ADDRESS2", 30), cut("ADDRESS3", 30), cut("POSTALCODE", 20), cut("COUNTRYCODE", 10),
                            cut("TELEPHONE", 30)));
        if (options.CheckingMethod)
            RunSQL(FQuery,
                   QStringLiteral("update ORDERHEADER o set CHECKMETHODID = l.CHECKMETHODID from LOCATIONS l "
                                  "where l.LOCATIONID = :LOC and o.ORDERID = :ID"),
                   keys);
        if (options.VAS)
            update(QStringLiteral("VAS = l.VAS, VASTEXT = l.VASTEXT"));
        // A null in the location is stored as 0, unlike the VAS columns above, which are copied as
        // they are.
        if (options.SubPack)
            update(QStringLiteral("SUBPACK = coalesce(l.SUBPACK, 0)"));
        // The location's templates replace those of the order, so a location without templates
        // leaves the order with none. The distinct keeps a repeated template from being inserted
        // twice, and the cast gives the bare :ID in the select list a type.
        if (options.LabelTemplates) {
            RunSQL(FQuery, QStringLiteral("delete from ORDERTEMPLATES where ORDERID = :ID"),
                   {{"ID", orderID}});
            RunSQL(FQuery,
                   QStringLiteral("insert into ORDERTEMPLATES (ORDERID, TEMPLATEID) select distinct :ID::int, TEMPLATEID "
                                  "from LOCATIONTEMPLATES where LOCATIONID = :LOC"),
                   keys);
        }
    }
    transaction.Commit();
}
