/*
 * Maintains locations together with their templates, their parent links and the bins kept per
 * client. The writing methods share one pattern: start a transaction on FQuery, compare the rows
 * with what the window showed where that state is passed in, run the statements and commit last,
 * so an exception on the way leaves before the commit. The SQL methods only return text for the
 * caller to run; their row version column supplies what the later comparison needs. Since the
 * methods share one FQuery, a result has to be read out before the next statement runs on it.
 */
#include "setup/destinations/uLocations.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

} // namespace

TCLocations::TCLocations(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Checks only what needs no database; the unpack bin and a number already in use are checked in
// Save. The first failing check decides the message, and an empty result means the input passed.
QString TCLocations::Validate(const TLocationInput &input)
{
    if (input.No.trimmed().isEmpty())
        return QStringLiteral("Please enter a location number");
    if (input.Name1.trimmed().isEmpty())
        return QStringLiteral("Please enter a location name");
    return {};
}

// Returns the template IDs of a location in ascending order and, if loaded is given, also keeps
// the rows with their versions. Save takes such rows back as LoadedTemplates to notice a change
// made in between. The call replaces whatever FQuery held and leaves it closed.
QList<int> TCLocations::TemplateIDs(int locationID, TLoadedRows *loaded)
{
    RunSQL(FQuery,
           QStringLiteral("Select TemplateID, xmin::text as ROW_VERSION From LocationTemplates Where LocationID = :ID "
                          "Order by TemplateID"),
           {{QStringLiteral("ID"), locationID}});
    // Has to happen while the result is still open. The loop below starts with First, so it does
    // not depend on where this leaves the cursor.
    if (loaded)
        *loaded = TLoadedRows::All(FQuery);
    QList<int> ids;
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next())
        ids << FQuery.Fields(0).AsInteger();
    FQuery.Close();
    return ids;
}

// Writes the location and its complete template list in one transaction, so neither is stored
// without the other. An ID of 0 or less adds a location; a positive one updates it. Returns the ID
// that was written.
int TCLocations::Save(const TLocationInput &input)
{
    const QString invalid = Validate(input);
    if (!invalid.isEmpty())
        throw Exception(invalid);
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    int unpackBinID = 0;
    const QString binNo = input.UnpackBinNo.trimmed();
    // A blank bin number is allowed and leaves unpackBinID at 0, which is stored as null further
    // down. A number that was entered but matches no bin stops the save.
    if (!binNo.isEmpty()) {
        unpackBinID = SelectInt(FQuery, QStringLiteral("Select BinID From Bins Where BinNo = :BINNO"),
                                {{QStringLiteral("BINNO"), binNo}});
        if (unpackBinID <= 0)
            throw Exception(QStringLiteral("The entered un-pack bin number does not exist. Please check the entered "
                                           "value and try save again."));
    }
    int id = input.LocationID;
    const bool add = id <= 0;
    // The number is checked for duplicates only when adding. The check runs ahead of the sequence
    // call, so a refused number does not use up a location ID.
    if (add) {
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Select CreateDate From Locations Where LocationNo = :NO Order by CreateDate"));
        FQuery.ParamByName("NO").SetAsString(input.No.trimmed());
        FQuery.Open();
        if (!FQuery.IsEmpty()) {
            // The date is copied into a string first, because the row can no longer be read once
            // the query is closed. With several matches the order by makes it the earliest
            // creation date.
            const QString created = FQuery.Fields(0).AsDateTime().toString(QStringLiteral("dd/MM/yyyy"));
            FQuery.Close();
            throw Exception(QStringLiteral("Another location already exists with this number (Created: ") + created
                            + QStringLiteral(")"));
        }
        FQuery.Close();
        id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_LOCATIONID"));
    }
    // Shared by the insert and the update, so both store the same values. Optional IDs of 0 or
    // less become null, flags become 1 or 0, and HUB is cut to ten characters after trimming:
    // "ABCDEFGHIJKL" is stored as "ABCDEFGHIJ".
    TSqlParams params = {
        {QStringLiteral("ID"), id},
        {QStringLiteral("TYPEID"), input.LocationTypeID > 0 ? QVariant(input.LocationTypeID) : QVariant()},
        {QStringLiteral("NO"), input.No.trimmed()},
        {QStringLiteral("NAME1"), input.Name1.trimmed()},
        {QStringLiteral("NAME2"), TextOrNull(input.Name2)},
        {QStringLiteral("ADDRESS1"), TextOrNull(input.Address1)},
        {QStringLiteral("ADDRESS2"), TextOrNull(input.Address2)},
        {QStringLiteral("ADDRESS3"), TextOrNull(input.Address3)},
        {QStringLiteral("ADDRESS4"), TextOrNull(input.Address4)},
        {QStringLiteral("POSTALCODE"), TextOrNull(input.PostalCode)},
        {QStringLiteral("COUNTRYCODE"), TextOrNull(input.CountryCode)},
        {QStringLiteral("EMAIL"), TextOrNull(input.Email)},
        {QStringLiteral("VAS"), input.VAS ? 1 : 0},
        {QStringLiteral("VASTEXT"), TextOrNull(input.VASText)},
        {QStringLiteral("SUBPACK"), input.SubPack ? 1 : 0},
        {QStringLiteral("OVERALLOCATE"), input.AllowOverAllocate ? 1 : 0},
        {QStringLiteral("WEIGHTDIMS"), input.RequireWeightAndDims ? 1 : 0},
        {QStringLiteral("XDOCK"), input.CrossDock ? 1 : 0},
        {QStringLiteral("CHECKMETHODID"), input.CheckMethodID},
        {QStringLiteral("HUB"), TextOrNull(input.HUB.trimmed().left(10))},
        {QStringLiteral("UNPACKBINID"), unpackBinID > 0 ? QVariant(unpackBinID) : QVariant()},
    };
    if (add) {
        // Added for the insert alone, since the update has no :UID and leaves the creating user
        // and date as they are.
        params.append({QStringLiteral("UID"), FCore.User().FUID});
        RunSQL(FQuery,
               QStringLiteral("Insert into Locations (LOCATIONID, LOCATIONTYPEID, LOCATIONNO, LOCATIONNAME1, "
                              "LOCATIONNAME2, ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, POSTALCODE, COUNTRYCODE, EMAIL, VAS, "
                              "VASTEXT, SUBPACK, ALLOWOVERALLOCATE, REQUIREWEIGHTANDDIMS, ISXDOCK, CHECKMETHODID, HUB, "
                              "UNPACKBINID, CREATEUID, CREATEDATE) values (:ID, :TYPEID, :NO, :NAME1, :NAME2, :ADDRESS1, "
                              ":ADDRESS2, :ADDRESS3, :ADDRESS4, :POSTALCODE, :COUNTRYCODE, :EMAIL, :VAS, :VASTEXT, "
                              ":SUBPACK, :OVERALLOCATE, :WEIGHTDIMS, :XDOCK, :CHECKMETHODID, :HUB, :UNPACKBINID, :UID, "
                              "now())"),
               params);
    } else {
        const TSqlParams key = {{QStringLiteral("ID"), id}};
        // The row stays locked from here until the transaction ends, so the version compared is
        // still the current one when the update runs.
        CheckUnchanged(FQuery, input.Loaded,
                       QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("LOCATIONS")) + QStringLiteral(", LOCATIONTYPEID, LOCATIONNO, LOCATIONNAME1, LOCATIONNAME2, ADDRESS1, "
                                      "ADDRESS2, ADDRESS3, ADDRESS4, POSTALCODE, COUNTRYCODE, EMAIL, VAS, VASTEXT, "
                                      "SUBPACK, ALLOWOVERALLOCATE, REQUIREWEIGHTANDDIMS, ISXDOCK, CHECKMETHODID, HUB, "
                                      "UNPACKBINID From Locations Where LOCATIONID = :ID For Update"),
                       key);
        // The templates are written again whole, so they are compared whole.
        CheckUnchanged(FQuery, input.LoadedTemplates,
                       QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("LOCATIONTEMPLATES")) + QStringLiteral(", TemplateID From LocationTemplates Where LocationID = :ID"), key);
        RunSQL(FQuery,
               QStringLiteral("Update Locations set LOCATIONTYPEID = :TYPEID, LOCATIONNO = :NO, LOCATIONNAME1 = :NAME1, "
                              "LOCATIONNAME2 = :NAME2, ADDRESS1 = :ADDRESS1, ADDRESS2 = :ADDRESS2, ADDRESS3 = :ADDRESS3, "
                              "ADDRESS4 = :ADDRESS4, POSTALCODE = :POSTALCODE, COUNTRYCODE = :COUNTRYCODE, EMAIL = "
                              ":EMAIL, VAS = :VAS, VASTEXT = :VASTEXT, SUBPACK = :SUBPACK, ALLOWOVERALLOCATE = "
                              ":OVERALLOCATE, REQUIREWEIGHTANDDIMS = :WEIGHTDIMS, ISXDOCK = :XDOCK, CHECKMETHODID = "
                              ":CHECKMETHODID, HUB = :HUB, UNPACKBINID = :UNPACKBINID where LOCATIONID = :ID"),
               params);
    }
    // Replaces the whole list instead of working out differences; for a new location the delete
    // finds nothing. The rows get a new xmin even when the same templates are saved again, so
    // template versions read before a save are out of date after it.
    RunSQL(FQuery, QStringLiteral("Delete from LocationTemplates where LocationID = :ID"), {{QStringLiteral("ID"), id}});
    for (int templateID : input.TemplateIDs)
        RunSQL(FQuery, QStringLiteral("Insert into LocationTemplates (LocationID, TemplateID) values (:ID, :TEMPLATEID)"),
               {{QStringLiteral("ID"), id}, {QStringLiteral("TEMPLATEID"), templateID}});
    transaction.Commit();
    return id;
}

namespace {

// Joins IDs for an "in (...)" list, for example 4, 7 and 9 to "4,7,9". The values are integers, so
// they need no quoting. An empty list gives an empty text, and "in ()" is not valid SQL, so the
// callers return early in that case.
QString idList(const QList<int> &ids)
{
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(u',');
}

} // namespace

// With both switches on, the condition is "l.LocationName1 like :NAME1 and l.ParentLocationID is
// null"; with both off there is no Where at all. When byName1 is set, the caller has to bind
// :NAME1, wildcards included, before opening. The order text goes into the statement as it stands,
// so it must be a valid column list using the aliases below.
QString TCLocations::ListSQL(bool onlyParents, bool byName1, const QString &order)
{
    QStringList where;
    if (byName1)
        where << QStringLiteral("l.LocationName1 like :NAME1");
    if (onlyParents)
        where << QStringLiteral("l.ParentLocationID is null");
    // The left joins keep locations that have no type, check method, parent or unpack bin. The two
    // counts are subqueries because joining the children and client rows would repeat each
    // location once per match.
    return QStringLiteral(
               "Select l.LocationID, t.LocationTypeDesc, l.LocationNo, l.LocationName1, l.LocationName2, l.Address1, "
               "l.Address2, l.Address3, l.Address4, l.PostalCode, l.CountryCode, l.Ref1, l.VAS, l.VASText, l.SubPack, "
               "l.RequireWeightAndDims, cm.CheckMethodDesc, p.LocationNo as ParentLocationNo, l.HUB, l.Telephone, l.Fax, "
               "l.Email, (Select count(*) From Locations c Where c.ParentLocationID = l.LocationID) as ChildCount, "
               "l.UnpackBinID, b.BinNo as UnpackBinNo, l.AllowOverAllocate, "
               "(Select count(*) From LocationClients lc Where lc.LocationID = l.LocationID) as ClientBinCount, ") +
           RowVersionColumn(QStringLiteral("LOCATIONS"), QStringLiteral("l")) +
           QStringLiteral(" From Locations l left join LocationTypes t on t.LocationTypeID = l.LocationTypeID "
               "left join CheckingMethods cm on cm.CheckMethodID = l.CheckMethodID "
               "left join Locations p on p.LocationID = l.ParentLocationID left join Bins b on b.BinID = l.UnpackBinID")
           + (where.isEmpty() ? QString() : QStringLiteral(" Where ") + where.join(QStringLiteral(" and ")))
           + QStringLiteral(" Order by ") + (order.isEmpty() ? QStringLiteral("l.LocationNo") : order);
}

// The parent ID is written into the text as a number, so the statement has no parameters and can
// be opened as returned. A blank order sorts by location number.
QString TCLocations::ChildrenSQL(int parentID, const QString &order)
{
    return QStringLiteral("Select l.LocationID, l.LocationNo, l.LocationName1, l.LocationName2, l.Address1, l.Address2, "
                          "l.Address3, l.Address4, l.PostalCode, l.CountryCode, l.Ref1, l.VAS, l.VASText, l.SubPack, "
                          "cm.CheckMethodDesc, b.BinNo as UnpackBinNo, ") +
           RowVersionColumn(QStringLiteral("LOCATIONS"), QStringLiteral("l")) +
           QStringLiteral(" From Locations l "
                          "left join CheckingMethods cm on cm.CheckMethodID = l.CheckMethodID "
                          "left join Bins b on b.BinID = l.UnpackBinID Where l.ParentLocationID = ")
           + QString::number(parentID) + QStringLiteral(" Order by ")
           + (order.isEmpty() ? QStringLiteral("l.LocationNo") : order);
}

// The inner join on Clients leaves out rows without a matching client, while a missing bin only
// leaves its number null. The row version is the state that EditClientBin compares against.
QString TCLocations::ClientBinsSQL(int locationID)
{
    return QStringLiteral("Select lc.LocationClientID, lc.ClientID, c.ClientName, ub.BinNo as UnpackBinNo, lc.UnpackBinID, "
                          "sb.BinNo as ShipmentBinNo, lc.ShipmentBinID, lc.xmin::text as ROW_VERSION From LocationClients lc "
                          "join Clients c on c.ClientID = lc.ClientID left join Bins ub on ub.BinID = lc.UnpackBinID "
                          "left join Bins sb on sb.BinID = lc.ShipmentBinID Where lc.LocationID = ")
           + QString::number(locationID) + QStringLiteral(" Order by c.ClientName");
}

// Sorts out the locations that are themselves a parent. If 5 has children, the IDs 4, 5 and 6 give
// back 4 and 6 with skipped set to 1. The input order is kept. SetParent does not make this test
// itself, so a caller that wants a single level of parents has to filter the IDs here first.
QList<int> TCLocations::Markable(const QList<int> &ids, int &skipped)
{
    skipped = 0;
    if (ids.isEmpty())
        return {};
    const QList<int> parents = SelectIntList(
        FQuery, QStringLiteral("Select distinct ParentLocationID From Locations Where ParentLocationID in (")
                    + idList(ids) + QStringLiteral(")"));
    QList<int> marked;
    for (int id : ids)
        if (parents.contains(id))
            ++skipped;
        else
            marked << id;
    return marked;
}

// Each location of ids as the window showed it, locked for the setting that follows.
static void CheckShownLocations(TPgQuery &query, const QList<int> &ids, const QHash<int, QString> &shown)
{
    // An ID without an entry in shown is passed over, neither compared nor locked. Call this
    // inside the transaction that does the update, because the row locks last only until that
    // transaction ends.
    for (int id : ids)
        if (shown.contains(id))
            CheckUnchanged(query, TLoadedRows::OfVersion(shown.value(id)),
                           QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("LOCATIONS")) +
                               QStringLiteral(" From Locations Where LocationID = :ID For Update"),
                           {{QStringLiteral("ID"), id}});
}

// Puts all the children under one parent with a single update, after every shown row has been
// compared. A conflict on one child therefore stops the change for the whole list. An empty list
// returns before a transaction is started.
void TCLocations::SetParent(int parentID, const QList<int> &childIDs, const QHash<int, QString> &shown)
{
    if (childIDs.isEmpty())
        return;
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    CheckShownLocations(FQuery, childIDs, shown);
    RunSQL(FQuery,
           QStringLiteral("Update Locations set ParentLocationID = :PARENT where LocationID in (") + idList(childIDs)
               + QStringLiteral(")"),
           {{QStringLiteral("PARENT"), parentID}});
    transaction.Commit();
}

void TCLocations::RemoveChildren(const QList<int> &childIDs, const QHash<int, QString> &shown)
{
    if (childIDs.isEmpty())
        return;
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    CheckShownLocations(FQuery, childIDs, shown);
    // Only the link is cleared; the locations themselves stay and appear again in a list limited
    // to top-level ones.
    RunSQL(FQuery, QStringLiteral("Update Locations set ParentLocationID = null where LocationID in (") + idList(childIDs)
                       + QStringLiteral(")"));
    transaction.Commit();
}

// Gives all the listed locations the same unpack bin; a binID of 0 or less clears it to null. The
// locations are compared and locked first, then updated one by one, and the single commit makes
// the change all or nothing.
void TCLocations::SetUnpackBin(const QList<int> &locationIDs, int binID, const QHash<int, QString> &shown)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    CheckShownLocations(FQuery, locationIDs, shown);
    for (int id : locationIDs)
        RunSQL(FQuery, QStringLiteral("Update Locations set UnpackBinID = :BIN where LocationID = :ID"),
               {{QStringLiteral("BIN"), binID > 0 ? QVariant(binID) : QVariant()}, {QStringLiteral("ID"), id}});
    transaction.Commit();
}

// Takes no shown version, so the row is deleted whatever its current state. A database error, such
// as a foreign key that still points to the location, reaches the caller as it was raised.
void TCLocations::Delete(int locationID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("Delete from Locations where LocationID = :ID"), {{QStringLiteral("ID"), locationID}});
    transaction.Commit();
}

// Makes the template list of every other location equal to that of locationID. With templates 3
// and 7 and 40 other locations, it runs 80 inserts and calls step 40 times, from (1, 40) to (40,
// 40). If the source has no templates, the others end up with none.
void TCLocations::ApplyTemplatesToAll(int locationID, const std::function<void(int, int)> &step)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Read into lists up front, because the deletes and inserts below run on the same FQuery.
    const QList<int> templates = TemplateIDs(locationID);
    const QList<int> others = SelectIntList(
        FQuery, QStringLiteral("Select LocationID From Locations Where LocationID <> :ID Order by LocationID"),
        {{QStringLiteral("ID"), locationID}});
    RunSQL(FQuery, QStringLiteral("Delete from LocationTemplates where LocationID <> :ID"),
           {{QStringLiteral("ID"), locationID}});
    int done = 0;
    for (int other : others) {
        for (int templateID : templates)
            RunSQL(FQuery,
                   QStringLiteral("Insert into LocationTemplates (LocationID, TemplateID) values (:ID, :TEMPLATEID)"),
                   {{QStringLiteral("ID"), other}, {QStringLiteral("TEMPLATEID"), templateID}});
        // Called after each location but before the commit, so an exception thrown by step leaves
        // the method with nothing committed.
        if (step)
            step(++done, int(others.size()));
    }
    transaction.Commit();
}

// Returns a message, or an empty text once both IDs are filled in. The shipment bin is looked up
// first; if it fails, unpackBinID is left untouched, so the IDs may be used only when the result
// is empty. Blank text counts as invalid without a lookup.
QString TCLocations::CheckClientBins(const QString &shipmentBin, const QString &unpackBin, int &shipmentBinID,
                                     int &unpackBinID)
{
    shipmentBinID = shipmentBin.trimmed().isEmpty() ? -1 : FCore.GetBinIDByText(shipmentBin.trimmed());
    if (shipmentBinID <= 0)
        return QStringLiteral("Please enter a valid shipment bin no");
    unpackBinID = unpackBin.trimmed().isEmpty() ? -1 : FCore.GetBinIDByText(unpackBin.trimmed());
    if (unpackBinID <= 0)
        return QStringLiteral("Please enter a valid unpack bin no");
    return {};
}

void TCLocations::AddClientBin(int locationID, int clientID, int shipmentBinID, int unpackBinID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const TSqlParams params = {{QStringLiteral("LOCATIONID"), locationID},
                               {QStringLiteral("CLIENTID"), clientID},
                               {QStringLiteral("UNPACK"), unpackBinID},
                               {QStringLiteral("SHIPMENT"), shipmentBinID}};
    // A positive clientID adds one row. With 0 the insert takes every client the location does not
    // have yet, so existing rows keep their bins: with clients 1, 2 and 3 and a row for 2, only 1
    // and 3 are added. A negative ID fails the ":CLIENTID = 0" condition and adds nothing.
    if (clientID > 0)
        RunSQL(FQuery,
               QStringLiteral("Insert into LocationClients (LocationID, ClientID, UnpackBinID, ShipmentBinID) values "
                              "(:LOCATIONID, :CLIENTID, :UNPACK, :SHIPMENT)"),
               params);
    else
        RunSQL(FQuery,
               QStringLiteral("Insert into LocationClients (LocationID, ClientID, UnpackBinID, ShipmentBinID) "
                              "Select :LOCATIONID, c.ClientID, :UNPACK, :SHIPMENT From Clients c Where :CLIENTID = 0 and "
                              "not exists (Select 1 From LocationClients x Where x.LocationID = :LOCATIONID and "
                              "x.ClientID = c.ClientID)"),
               params);
    transaction.Commit();
}

// Changes only the two bins; location and client of the row stay. The bin IDs are written as
// given, so they should come from a CheckClientBins call that succeeded.
void TCLocations::EditClientBin(int locationClientID, int shipmentBinID, int unpackBinID, const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("LOCATIONCLIENTS")) + QStringLiteral(", ClientID, UnpackBinID, ShipmentBinID From LocationClients "
                                  "Where LocationClientID = :ID For Update"),
                   {{QStringLiteral("ID"), locationClientID}});
    RunSQL(FQuery,
           QStringLiteral("Update LocationClients set UnpackBinID = :UNPACK, ShipmentBinID = :SHIPMENT where "
                          "LocationClientID = :ID"),
           {{QStringLiteral("ID"), locationClientID},
            {QStringLiteral("UNPACK"), unpackBinID},
            {QStringLiteral("SHIPMENT"), shipmentBinID}});
    transaction.Commit();
}

void TCLocations::DeleteClientBin(int locationClientID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("Delete from LocationClients where LocationClientID = :ID"),
           {{QStringLiteral("ID"), locationClientID}});
    transaction.Commit();
}

// Copies the chosen client rows to each listed location that has none yet. The counters count
// locations, not rows: with 1, 2 and 3 listed, 1 being current and 2 already having bins, the
// result is copied 1 and skipped 2.
void TCLocations::CopyClientBins(int currentID, const QList<int> &locationClientIDs, const QList<int> &listedIDs,
                                 int &copied, int &skipped)
{
    copied = 0;
    skipped = 0;
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    for (int id : listedIDs) {
        // The current location is skipped without a query, as the source of the copy. A location
        // that already has client rows is left alone rather than merged.
        const bool hasBins = id == currentID
            || SelectInt(FQuery, QStringLiteral("Select count(*) From LocationClients Where LocationID = :ID"),
                         {{QStringLiteral("ID"), id}})
                > 0;
        if (hasBins) {
            ++skipped;
            continue;
        }
        // The values are read from the stored row at this moment, not from the window, so a row
        // deleted in the meantime simply adds nothing.
        for (int row : locationClientIDs)
            RunSQL(FQuery,
                   QStringLiteral("Insert into LocationClients (LocationID, ClientID, UnpackBinID, ShipmentBinID) "
                                  "Select :ID, ClientID, UnpackBinID, ShipmentBinID From LocationClients Where "
                                  "LocationClientID = :ROW"),
                   {{QStringLiteral("ID"), id}, {QStringLiteral("ROW"), row}});
        ++copied;
    }
    transaction.Commit();
}
