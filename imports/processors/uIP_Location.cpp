/*
 * Inserts or updates one row of LOCATIONS from the values in FLocation, found by its location
 * number. A caller fills Location() and calls WriteLocation, which leaves the row's key in
 * LocationID whether the row was new or stored. SetDefaults overwrites the location type, so it
 * belongs before a type of the caller's own is set. The look-ups share Query(), and the key of a
 * new row is drawn through Query2().
 */
#include "imports/processors/uIP_Location.h"

#include "core/business/uMasterData.h"
#include "imports/engine/uImportError.h"
#include "imports/processors/uImportValues.h"
#include "platform/db/pgquery.h"

using namespace importvalues;

TIP_Location::TIP_Location(TCore &core, TPgQuery &query) : TIP_Base(core, query) {}

void TIP_Location::SetDefaults()
{
    FLocation.LocationTypeID = GetDefaultLocationTypeID();
}

// A number not yet stored is inserted whatever update says. For a stored one, update false only
// fetches LocationID, and true writes the columns that differ. Where several rows share a number
// the lowest LOCATIONID is taken.
void TIP_Location::WriteLocation(bool update)
{
    TCLocation &l = FLocation;
    TPgQuery &q = Query();
    RunSQL(q,
           QStringLiteral("select LOCATIONID, LOCATIONTYPEID, LOCATIONNAME1, LOCATIONNAME2, ADDRESS1, ADDRESS2, ADDRESS3, "
                          "ADDRESS4, POSTALCODE, COUNTRYCODE, REF1 from LOCATIONS where LOCATIONNO = :NO "
                          "order by LOCATIONID limit 1"),
           {{QStringLiteral("NO"), l.LocationNo}});
    if (q.Eof()) {
        q.Close();
        // The key is drawn before the insert, since the insert and the label templates after it
        // both need it.
        l.LocationID = GetNextSequenceValue(Query2(), QStringLiteral("GEN_LOCATIONID"));
        Query2().Close();
        RunSQL(q,
               QStringLiteral("insert into LOCATIONS (LOCATIONID, LOCATIONNO, LOCATIONTYPEID, LOCATIONNAME1, "
                              "LOCATIONNAME2, ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, POSTALCODE, COUNTRYCODE, TELEPHONE, "
                              "FAX, REF1, CREATEUID) values (:ID, :NO, :TYPEID, :NAME1, :NAME2, :ADDRESS1, :ADDRESS2, "
                              ":ADDRESS3, :ADDRESS4, :POSTALCODE, :COUNTRYCODE, :TELEPHONE, :FAX, :REF1, 0)"),
               {{QStringLiteral("ID"), l.LocationID},
                {QStringLiteral("NO"), l.LocationNo},
                {QStringLiteral("TYPEID"), l.LocationTypeID},
                {QStringLiteral("NAME1"), Kept(l.LocationName1, 60)},
                {QStringLiteral("NAME2"), Kept(l.LocationName2, 60)},
                {QStringLiteral("ADDRESS1"), Optional(l.Address1, 50)},
                {QStringLiteral("ADDRESS2"), Optional(l.Address2, 50)},
                {QStringLiteral("ADDRESS3"), Optional(l.Address3, 50)},
                {QStringLiteral("ADDRESS4"), Optional(l.Address4, 50)},
                {QStringLiteral("POSTALCODE"), Optional(l.PostalCode, 20)},
                {QStringLiteral("COUNTRYCODE"), Optional(l.CountryCode, 10)},
                {QStringLiteral("TELEPHONE"), Optional(l.Telephone, 30)},
                {QStringLiteral("FAX"), Optional(l.Fax, 30)},
                {QStringLiteral("REF1"), Optional(l.Ref1, 30)}});
        AddDefaultLocationTemplates(l.LocationID);
        return;
    }
    l.LocationID = q.FieldByName("LOCATIONID").AsInteger();
    if (!update) {
        q.Close();
        return;
    }
    // An update may not change the type: a stored type 2 against a type 3 in FLocation ends in the
    // error, with no column written.
    const int storedType = q.FieldByName("LOCATIONTYPEID").AsInteger();
    if (storedType != l.LocationTypeID) {
        q.Close();
        throw EImportError(QStringLiteral("Location already exists, but with a different location type|LOCATIONNO=")
                           + l.LocationNo + QStringLiteral(" LOCATIONTYPEID=") + QString::number(storedType));
    }
    // Value is a reference into FLocation, so the table copies no text and must not outlive this
    // call.
    const struct
    {
        const char *Column;
        const QString &Value;
        int Width;
    } columns[] = {
        {"LOCATIONNAME1", l.LocationName1, 60}, {"LOCATIONNAME2", l.LocationName2, 60}, {"ADDRESS1", l.Address1, 50},
        {"ADDRESS2", l.Address2, 50},           {"ADDRESS3", l.Address3, 50},           {"ADDRESS4", l.Address4, 50},
        {"POSTALCODE", l.PostalCode, 20},       {"COUNTRYCODE", l.CountryCode, 10},     {"REF1", l.Ref1, 30},
    };
    TColumnChanges changes;
    for (const auto &c : columns)
        if (q.FieldByName(c.Column).AsString() != c.Value)
            changes.Set(QString::fromLatin1(c.Column), Kept(c.Value, c.Width));
    // Closed only after the comparisons have read their fields, and before Apply uses the same
    // query for its update.
    q.Close();
    changes.Apply(q, QStringLiteral("LOCATIONS"), QStringLiteral("LOCATIONID"), l.LocationID);
}

// locationID is overwritten in both cases and is -1 when the number is unknown.
bool TIP_Location::FindLocation(const QString &locationNo, int &locationID)
{
    locationID = SelectInt(Query(),
                           QStringLiteral("select LOCATIONID from LOCATIONS where LOCATIONNO = :NO order by LOCATIONID "
                                          "limit 1"),
                           {{QStringLiteral("NO"), locationNo}}, -1);
    return locationID != -1;
}

// Upper and lower case count as equal, and the lowest ID wins among equal descriptions. A
// description that is given but unknown is an error, while an empty one is not.
int TIP_Location::GetLocationTypeID(const QString &description)
{
    if (description.isEmpty())
        return -1;
    const int id = SelectInt(Query(),
                             QStringLiteral("select LOCATIONTYPEID from LOCATIONTYPES where upper(LOCATIONTYPEDESC) = "
                                            "upper(:D) order by LOCATIONTYPEID limit 1"),
                             {{QStringLiteral("D"), description}}, -1);
    if (id == -1)
        throw EImportError(QStringLiteral("Location type not found|TYPEDESC=") + description);
    return id;
}

// Works on Query(), so the caller must be done with the rows of that query. The location row has
// to exist first, which is why WriteLocation calls this after its insert.
void TIP_Location::AddDefaultLocationTemplates(int locationID)
{
    TCMasterData(Core(), Query()).AddDefaultDespatchTemplatesToLocation(locationID);
}
