/*
 * Checks the location dialog's entries and writes them to the Locations and LocationTemplates
 * tables. A save runs in a fixed order: required fields, un-pack bin lookup, duplicate number
 * check for a new location, the Locations row, then the template rows. The row comes first so that
 * the template rows have an id to refer to. Everything goes through the one query handed to the
 * constructor, so a caller must not be reading rows from that query when it calls in.
 */
#include "setup/uLocations.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

// Keeps blank optional texts out of the database as empty strings: "  " gives an invalid QVariant,
// which is bound as NULL, while " AB " gives "AB".
QVariant textOrNull(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

} // namespace

TCLocations::TCLocations(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Needs no database, so it can run before a save is tried. The number is tested before the name,
// so with both blank the message is about the number. Blanks alone count as missing.
QString TCLocations::Validate(const TLocationInput &input)
{
    if (input.No.trimmed().isEmpty())
        return QStringLiteral("Please enter a location number");
    if (input.Name1.trimmed().isEmpty())
        return QStringLiteral("Please enter a location name");
    return {};
}

// Reads through the shared FQuery. The order by TemplateID gives the same sequence on each call.
QList<int> TCLocations::TemplateIDs(int locationID)
{
    return SelectIntList(FQuery,
                         QStringLiteral("Select TemplateID From LocationTemplates Where LocationID = :ID Order by "
                                        "TemplateID"),
                         {{QStringLiteral("ID"), locationID}});
}

int TCLocations::Save(const TLocationInput &input)
{
    // Checked again here, so a caller that skipped Validate still cannot store a location without
    // a number or name. It throws before the transaction is opened.
    const QString invalid = Validate(input);
    if (!invalid.isEmpty())
        throw Exception(invalid);
    // Opened ahead of the lookups so that they and the writes belong to one transaction. The
    // throws below leave the method before Commit is reached.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    int unpackBinID = 0;
    const QString binNo = input.UnpackBinNo.trimmed();
    if (!binNo.isEmpty()) {
        unpackBinID = SelectInt(FQuery, QStringLiteral("Select BinID From Bins Where BinNo = :BINNO"),
                                {{QStringLiteral("BINNO"), binNo}});
        // A blank bin number skips the lookup and is stored as NULL, but one that was typed must
        // exist in Bins. A result of zero or less counts as not found.
        if (unpackBinID <= 0)
            throw Exception(QStringLiteral("The entered un-pack bin number does not exist. Please check the entered "
                                           "value and try save again."));
    }
    int id = input.LocationID;
    // Negative ids add a location too, not just 0. The flag is kept because id is overwritten with
    // the new number below.
    const bool add = id <= 0;
    if (add) {
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Select CreateDate From Locations Where LocationNo = :NO Order by CreateDate"));
        FQuery.ParamByName("NO").SetAsString(input.No.trimmed());
        FQuery.Open();
        // The rows come sorted by creation date, so the date in the message is that of the
        // earliest location with this number. It is read into a string before the query is closed.
        if (!FQuery.IsEmpty()) {
            const QString created = FQuery.Fields(0).AsDateTime().toString(QStringLiteral("dd/MM/yyyy"));
            FQuery.Close();
            throw Exception(QStringLiteral("Another location already exists with this number (Created: ") + created
                            + QStringLiteral(")"));
        }
        FQuery.Close();
        // Drawn after the duplicate check, so a refused number uses up no id. PostgreSQL does not
        // roll sequences back, so a failure after this point leaves a gap in the ids.
        id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_LOCATIONID"));
    }
    // One list serves both statements, so the names here must match the placeholders in each. HUB
    // is trimmed, cut to 10 characters, then trimmed again by textOrNull: "ABCDEFGHI JK" is cut to
    // "ABCDEFGHI " and stored as "ABCDEFGHI". A type id of 0 or less becomes NULL, whereas
    // CheckMethodID is written as given, 0 included.
    TSqlParams params = {
        {QStringLiteral("ID"), id},
        {QStringLiteral("TYPEID"), input.LocationTypeID > 0 ? QVariant(input.LocationTypeID) : QVariant()},
        {QStringLiteral("NO"), input.No.trimmed()},
        {QStringLiteral("NAME1"), input.Name1.trimmed()},
        {QStringLiteral("NAME2"), textOrNull(input.Name2)},
        {QStringLiteral("ADDRESS1"), textOrNull(input.Address1)},
        {QStringLiteral("ADDRESS2"), textOrNull(input.Address2)},
        {QStringLiteral("ADDRESS3"), textOrNull(input.Address3)},
        {QStringLiteral("ADDRESS4"), textOrNull(input.Address4)},
        {QStringLiteral("POSTALCODE"), textOrNull(input.PostalCode)},
        {QStringLiteral("COUNTRYCODE"), textOrNull(input.CountryCode)},
        {QStringLiteral("EMAIL"), textOrNull(input.Email)},
        {QStringLiteral("VAS"), input.VAS ? 1 : 0},
        {QStringLiteral("VASTEXT"), textOrNull(input.VASText)},
        {QStringLiteral("SUBPACK"), input.SubPack ? 1 : 0},
        {QStringLiteral("OVERALLOCATE"), input.AllowOverAllocate ? 1 : 0},
        {QStringLiteral("WEIGHTDIMS"), input.RequireWeightAndDims ? 1 : 0},
        {QStringLiteral("XDOCK"), input.CrossDock ? 1 : 0},
        {QStringLiteral("CHECKMETHODID"), input.CheckMethodID},
        {QStringLiteral("HUB"), textOrNull(input.HUB.trimmed().left(10))},
        {QStringLiteral("UNPACKBINID"), unpackBinID > 0 ? QVariant(unpackBinID) : QVariant()},
    };
    if (add) {
        // Added for the insert alone, as the update has no :UID. An update therefore leaves the
        // creating user and date as they were.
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
        RunSQL(FQuery,
               QStringLiteral("Update Locations set LOCATIONTYPEID = :TYPEID, LOCATIONNO = :NO, LOCATIONNAME1 = :NAME1, "
                              "LOCATIONNAME2 = :NAME2, ADDRESS1 = :ADDRESS1, ADDRESS2 = :ADDRESS2, ADDRESS3 = :ADDRESS3, "
                              "ADDRESS4 = :ADDRESS4, POSTALCODE = :POSTALCODE, COUNTRYCODE = :COUNTRYCODE, EMAIL = "
                              ":EMAIL, VAS = :VAS, VASTEXT = :VASTEXT, SUBPACK = :SUBPACK, ALLOWOVERALLOCATE = "
                              ":OVERALLOCATE, REQUIREWEIGHTANDDIMS = :WEIGHTDIMS, ISXDOCK = :XDOCK, CHECKMETHODID = "
                              ":CHECKMETHODID, HUB = :HUB, UNPACKBINID = :UNPACKBINID where LOCATIONID = :ID"),
               params);
    }
    // The stored set is replaced, not merged: with 2 and 5 stored and 5 and 8 given, all rows go
    // and 5 and 8 are inserted. An empty list leaves the location without templates.
    RunSQL(FQuery, QStringLiteral("Delete from LocationTemplates where LocationID = :ID"), {{QStringLiteral("ID"), id}});
    for (int templateID : input.TemplateIDs)
        RunSQL(FQuery, QStringLiteral("Insert into LocationTemplates (LocationID, TemplateID) values (:ID, :TEMPLATEID)"),
               {{QStringLiteral("ID"), id}, {QStringLiteral("TEMPLATEID"), templateID}});
    transaction.Commit();
    return id;
}
