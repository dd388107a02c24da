/*
 * Keeps a courier's regions, the locations in them and the bands that tie a region to a
 * destination region by service level, weight and size. The static functions only build grid
 * statements or check input; the rest share the one query handed to the object, so a result left
 * open on it does not outlast the next call. An edit runs in a fixed order: check the input, open
 * a transaction, compare the locked rows with those loaded, write, close the query, commit. Import
 * puts a savepoint around each line inside one transaction.
 */
#include "setup/couriers/uCourierRegions.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/exception.h"

#include <optional>

namespace courierregions_detail {

// A blank text is not given; anything else must be a number.
std::optional<double> Number(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(t));
    return value;
}

// The null still carries the type double. A dimension left blank and one typed as 0 both end up as
// NULL in the table.
QVariant NullWhenZero(double value)
{
    return value == 0 ? QVariant(QMetaType::fromType<double>()) : QVariant(value);
}

} // namespace courierregions_detail

// For 1200 x 800 x 500 the steps give 1.2, then 0.96, then 0.48. A side of 0 makes the result 0,
// which SetBands stores as NULL.
double BandCube(double length, double width, double height)
{
    return length / 1000 * width / 1000 * height / 1000;
}

// Both arguments are kept as references, so they must outlive this object.
TCCourierRegions::TCCourierRegions(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// The counts are distinct: three bands to one destination add 1 to DESTINATIONS, and bands with a
// NULL service level add nothing to SERVICELEVELS. PostgreSQL gives a row a new xmin when it is
// updated, which is what makes ROW_VERSION show a change made since loading.
QString TCCourierRegions::RegionsSQL(const QString &order)
{
    return QStringLiteral("Select r.COURIERREGIONID, r.REGIONNAME, r.REGIONDESC, r.xmin::text as ROW_VERSION, "
                          "(Select count(distinct s.TOREGIONID) From COURIER_REGION_SERVICELEVELS s Where s.REGIONID = "
                          "r.COURIERREGIONID) as DESTINATIONS, "
                          "(Select count(distinct s.SERVICELEVELID) From COURIER_REGION_SERVICELEVELS s Where "
                          "s.REGIONID = r.COURIERREGIONID) as SERVICELEVELS "
                          "From COURIERREGIONS r Where r.COURIERID = :COURIERID")
           + OrderByClause(order, QStringLiteral("r.REGIONNAME"));
}

// The Left Join keeps bands without a service level, such as those reset by ClearBands; an inner
// join would hide them. The coalesce is needed because joining a NULL description with || would
// turn the whole TOREGION text into NULL. In the default order, 3 means the third column,
// TOREGION.
QString TCCourierRegions::BandsSQL(const QString &order)
{
    return QStringLiteral("Select s.COURIERREGIONSLID, s.TOREGIONID, t.REGIONNAME || ' - ' || coalesce(t.REGIONDESC, "
                          "'') as TOREGION, s.MINWEIGHT, s.MAXWEIGHT, s.CUBE, s.LENGTH, s.WIDTH, s.HEIGHT, "
                          "s.SERVICELEVELID, l.SERVICELEVELCODE || ' - ' || l.SERVICELEVELDESC as SERVICELEVEL, "
                          "s.xmin::text as ROW_VERSION "
                          "From COURIER_REGION_SERVICELEVELS s Join COURIERREGIONS t On t.COURIERREGIONID = "
                          "s.TOREGIONID Left Join SERVICELEVELS l On l.SERVICELEVELID = s.SERVICELEVELID "
                          "Where s.REGIONID = :REGIONID")
           + OrderByClause(order, QStringLiteral("3, s.MINWEIGHT"));
}

QString TCCourierRegions::MembersSQL(const QString &order)
{
    return QStringLiteral("Select COURIERLOCATIONID, LOCATIONNAME, GROUPNAME, RATEAREA, POSTALCODE, xmin::text as ROW_VERSION From "
                          "COURIERLOCATIONS Where COURIERID = :COURIERID And COURIERREGIONID = :REGIONID")
           + OrderByClause(order, QStringLiteral("LOCATIONNAME"));
}

int TCCourierRegions::SaveRegion(int courierID, int regionID, const QString &name, const QString &description,
                                 const TLoadedRows &loaded)
{
    // The trimmed name is both checked and stored, so a name of spaces is refused before a
    // transaction starts. Import trims as well and therefore finds the same region by name.
    const QString regionName = name.trimmed();
    if (regionName.isEmpty())
        throw Exception(QStringLiteral("Please enter a region name."));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // For Update holds the row lock until the transaction ends, so no other session can change the
    // row between this comparison and the update below. It has to stay inside the transaction and
    // ahead of the write.
    CheckUnchanged(
        FQuery, loaded,
        QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("COURIERREGIONS")) + QStringLiteral(", REGIONNAME, REGIONDESC From COURIERREGIONS Where COURIERREGIONID = :ID For Update"),
        {{QStringLiteral("ID"), regionID}});
    // The new id goes into a separate variable because regionID still decides between insert and
    // update below.
    int id = regionID;
    if (id <= 0)
        id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_COURIERREGIONID"));
    const TSqlParams values = {{QStringLiteral("ID"), id},
                               {QStringLiteral("COURIERID"), courierID},
                               {QStringLiteral("NAME"), regionName},
                               {QStringLiteral("DESCR"), TextOrNull(description)}};
    if (regionID <= 0)
        RunSQL(FQuery,
               QStringLiteral("Insert Into COURIERREGIONS (COURIERREGIONID, COURIERID, REGIONNAME, REGIONDESC) Values "
                              "(:ID, :COURIERID, :NAME, :DESCR)"),
               values);
    else
        RunSQL(FQuery,
               QStringLiteral("Update COURIERREGIONS Set REGIONNAME = :NAME, REGIONDESC = :DESCR Where "
                              "COURIERREGIONID = :ID And COURIERID = :COURIERID"),
               values);
    FQuery.Close();
    transaction.Commit();
    return id;
}

// Bands starting at the region and its members go first, as they refer to the region row. Bands of
// other regions leading here are left in place and make the last delete fail: with a band from
// region 4 to region 9, DeleteRegion(9) raises the message and its first two deletes are undone. A
// band from 9 to itself is no obstacle, because it is removed with the region's own bands.
void TCCourierRegions::DeleteRegion(int regionID)
{
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        const TSqlParams key = {{QStringLiteral("ID"), regionID}};
        RunSQL(FQuery, QStringLiteral("Delete From COURIER_REGION_SERVICELEVELS Where REGIONID = :ID"), key);
        RunSQL(FQuery, QStringLiteral("Delete From COURIERLOCATIONS Where COURIERREGIONID = :ID"), key);
        RunSQL(FQuery, QStringLiteral("Delete From COURIERREGIONS Where COURIERREGIONID = :ID"), key);
        FQuery.Close();
        transaction.Commit();
    } catch (const std::exception &e) {
        // The transaction object belongs to the try block and is already destroyed here, so the
        // rollback goes through the query. It comes before the error is sorted, so both ways out
        // leave the deletes undone.
        RollbackQuietly(FQuery);
        if (IsForeignKeyViolation(e))
            throw Exception(QStringLiteral("The region exists as destination for another region."));
        throw;
    }
}

int TCCourierRegions::SaveMember(int courierID, int regionID, const TCourierMemberInput &input)
{
    if (input.Name.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please enter a location name."));
    if (input.PostalCode.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please enter a postal code."));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // This uses the id from the input, before a new one is drawn, and locks the row of an edited
    // member as SaveRegion does for a region.
    CheckUnchanged(FQuery, input.Loaded,
                   QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("COURIERLOCATIONS")) + QStringLiteral(", LOCATIONNAME, GROUPNAME, POSTALCODE, RATEAREA From COURIERLOCATIONS Where "
                                  "COURIERLOCATIONID = :ID For Update"),
                   {{QStringLiteral("ID"), input.MemberID}});
    int id = input.MemberID;
    if (id <= 0)
        id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_COURIERLOCATIONID"));
    const TSqlParams values = {{QStringLiteral("ID"), id},
                               {QStringLiteral("COURIERID"), courierID},
                               {QStringLiteral("REGIONID"), regionID},
                               {QStringLiteral("NAME"), input.Name.trimmed()},
                               {QStringLiteral("GRP"), TextOrNull(input.Group)},
                               {QStringLiteral("POSTALCODE"), input.PostalCode.trimmed()},
                               {QStringLiteral("RATEAREA"), TextOrNull(input.RateArea)}};
    // The update uses the courier and region only to find the row and does not set them, so an
    // edit cannot move a member to another region.
    if (input.MemberID <= 0)
        RunSQL(FQuery,
               QStringLiteral("Insert Into COURIERLOCATIONS (COURIERLOCATIONID, COURIERID, COURIERREGIONID, "
                              "LOCATIONNAME, GROUPNAME, POSTALCODE, RATEAREA) Values (:ID, :COURIERID, :REGIONID, "
                              ":NAME, :GRP, :POSTALCODE, :RATEAREA)"),
               values);
    else
        RunSQL(FQuery,
               QStringLiteral("Update COURIERLOCATIONS Set LOCATIONNAME = :NAME, GROUPNAME = :GRP, POSTALCODE = "
                              ":POSTALCODE, RATEAREA = :RATEAREA Where COURIERLOCATIONID = :ID And COURIERID = "
                              ":COURIERID And COURIERREGIONID = :REGIONID"),
               values);
    FQuery.Close();
    transaction.Commit();
    return id;
}

void TCCourierRegions::DeleteMembers(const QList<int> &memberIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // The ids travel as one array parameter, so a single statement covers the list. An id that is
    // already gone matches no row and raises no error.
    RunSQL(FQuery, QStringLiteral("Delete From COURIERLOCATIONS Where COURIERLOCATIONID = any(:IDS::int[])"),
           {{QStringLiteral("IDS"), IdArrayText(memberIDs)}});
    FQuery.Close();
    transaction.Commit();
}

QList<std::pair<QString, int>> TCCourierRegions::RegionChoices(int courierID)
{
    QList<std::pair<QString, int>> choices;
    // A region without a description reads "North - "; without the coalesce its choice would be
    // NULL. The id as second sort key gives regions of the same name a fixed order.
    RunSQL(FQuery,
           QStringLiteral("Select COURIERREGIONID, REGIONNAME || ' - ' || coalesce(REGIONDESC, '') as CHOICE From "
                          "COURIERREGIONS Where COURIERID = :COURIERID Order by REGIONNAME, COURIERREGIONID"),
           {{QStringLiteral("COURIERID"), courierID}});
    for (; !FQuery.Eof(); FQuery.Next())
        choices.append({FQuery.Fields(1).AsString(), FQuery.Fields(0).AsInteger()});
    FQuery.Close();
    return choices;
}

// Closes the shared query but leaves the transaction alone, so AddNewDestinations can call it
// within its own.
QList<int> TCCourierRegions::DestinationIDs(int regionID)
{
    const QList<int> ids = SelectIntList(
        FQuery,
        QStringLiteral("Select distinct TOREGIONID From COURIER_REGION_SERVICELEVELS Where REGIONID = :ID Order by 1"),
        {{QStringLiteral("ID"), regionID}});
    FQuery.Close();
    return ids;
}

// Names only the two regions and the creating user; SetBands fills in the service level, weights
// and dimensions later. It opens no transaction, so the caller must have one open for its rows to
// succeed or fail together.
void TCCourierRegions::InsertBand(int regionID, int toRegionID)
{
    RunSQL(FQuery,
           QStringLiteral("Insert Into COURIER_REGION_SERVICELEVELS (REGIONID, TOREGIONID, CREATEUID) Values "
                          "(:REGIONID, :TOREGIONID, :UID)"),
           {{QStringLiteral("REGIONID"), regionID},
            {QStringLiteral("TOREGIONID"), toRegionID},
            {QStringLiteral("UID"), FCore.User().FUID}});
}

// Does not look at existing bands, so a destination that already has one gets another. This is how
// one destination can hold several bands, for example for different weights.
void TCCourierRegions::AddDestinations(int regionID, const QList<int> &toRegionIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    for (const int toRegionID : toRegionIDs)
        InsertBand(regionID, toRegionID);
    FQuery.Close();
    transaction.Commit();
}

void TCCourierRegions::AddNewDestinations(int regionID, const QList<int> &toRegionIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    QList<int> existing = DestinationIDs(regionID);
    for (const int toRegionID : toRegionIDs) {
        if (existing.contains(toRegionID))
            continue;
        InsertBand(regionID, toRegionID);
        // Remembering the new id also catches repeats in the input: with existing 2 and input 2,
        // 5, 5, one row is added, for 5.
        existing << toRegionID;
    }
    FQuery.Close();
    transaction.Commit();
}

// Destinations are known only from their band rows, so removing the last band to a destination
// also drops it from DestinationIDs and from the count in RegionsSQL.
void TCCourierRegions::RemoveBands(const QList<int> &bandIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    RunSQL(FQuery, QStringLiteral("Delete From COURIER_REGION_SERVICELEVELS Where COURIERREGIONSLID = any(:IDS::int[])"),
           {{QStringLiteral("IDS"), IdArrayText(bandIDs)}});
    FQuery.Close();
    transaction.Commit();
}

QString TCCourierRegions::ValidateBand(const TCourierBandInput &input)
{
    using namespace courierregions_detail;
    if (input.ServiceLevelID < 0)
        return QStringLiteral("No service level selected.");
    // Counts the filled texts: "1200", "800" and a blank give 2 and are refused, while 0 or 3
    // pass. A typed "0" counts as filled.
    const int dimensions = int(!input.Length.trimmed().isEmpty()) + int(!input.Width.trimmed().isEmpty())
                           + int(!input.Height.trimmed().isEmpty());
    if (dimensions == 1 || dimensions == 2)
        return QStringLiteral("Either all or no dimension values must be provided.");
    try {
        const std::optional<double> minWeight = Number(input.MinWeight);
        const std::optional<double> maxWeight = Number(input.MaxWeight);
        // Weights are compared only when both are given, and equal weights pass.
        if (minWeight && maxWeight && *maxWeight < *minWeight)
            return QStringLiteral("Minimum weight is more than the maximum weight.");
        // These calls matter only for the exception on text that is not a number; their results
        // are dropped.
        Number(input.Length);
        Number(input.Width);
        Number(input.Height);
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}

void TCCourierRegions::SetBands(const QList<int> &bandIDs, const TCourierBandInput &input,
                                const TLoadedRows &loaded)
{
    using namespace courierregions_detail;
    // Checked again here whatever the caller did, and before the transaction opens, so the Number
    // calls below work on texts already known to convert.
    const QString invalid = ValidateBand(input);
    if (!invalid.isEmpty())
        throw Exception(invalid);
    const std::optional<double> minWeight = Number(input.MinWeight);
    const std::optional<double> maxWeight = Number(input.MaxWeight);
    // Weights count only as a pair: a minimum of 5 with a blank maximum stores 0 in both columns,
    // the same as two blanks. Missing dimensions become NULL instead.
    const bool weights = minWeight && maxWeight;
    const double length = Number(input.Length).value_or(0);
    const double width = Number(input.Width).value_or(0);
    const double height = Number(input.Height).value_or(0);
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Has to run before the update, which would itself change the row versions being compared.
    CheckBandsUnchanged(bandIDs, loaded);
    RunSQL(FQuery,
           QStringLiteral("Update COURIER_REGION_SERVICELEVELS Set SERVICELEVELID = :SERVICELEVELID, MINWEIGHT = "
                          ":MINWEIGHT, MAXWEIGHT = :MAXWEIGHT, LENGTH = :LENGTH, WIDTH = :WIDTH, HEIGHT = :HEIGHT, "
                          "CUBE = :CUBE Where COURIERREGIONSLID = any(:IDS::int[])"),
           {{QStringLiteral("SERVICELEVELID"), input.ServiceLevelID},
            {QStringLiteral("MINWEIGHT"), weights ? *minWeight : 0.0},
            {QStringLiteral("MAXWEIGHT"), weights ? *maxWeight : 0.0},
            {QStringLiteral("LENGTH"), NullWhenZero(length)},
            {QStringLiteral("WIDTH"), NullWhenZero(width)},
            {QStringLiteral("HEIGHT"), NullWhenZero(height)},
            {QStringLiteral("CUBE"), NullWhenZero(BandCube(length, width, height))},
            {QStringLiteral("IDS"), IdArrayText(bandIDs)}});
    FQuery.Close();
    transaction.Commit();
}

// Widens the given bands to all bands of their regions, because loaded holds a full list. For band
// 7 of region 3, every row with REGIONID 3 is read and locked, so a change to a neighbouring band
// counts too. Call it inside an open transaction, or the locks would not last until the write.
void TCCourierRegions::CheckBandsUnchanged(const QList<int> &bandIDs, const TLoadedRows &loaded)
{
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("COURIER_REGION_SERVICELEVELS")) +
                       QStringLiteral(", COURIERREGIONSLID, TOREGIONID, SERVICELEVELID, MINWEIGHT, MAXWEIGHT, LENGTH, "
                                      "WIDTH, HEIGHT, CUBE From COURIER_REGION_SERVICELEVELS Where REGIONID In (Select "
                                      "REGIONID From COURIER_REGION_SERVICELEVELS Where COURIERREGIONSLID = "
                                      "any(:IDS::int[])) For Update"),
                   {{QStringLiteral("IDS"), IdArrayText(bandIDs)}});
}

// The rows stay, so the region keeps its destinations; RemoveBands is what deletes them. Weights
// become NULL here, whereas SetBands writes 0 for blank ones.
void TCCourierRegions::ClearBands(const QList<int> &bandIDs, const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    CheckBandsUnchanged(bandIDs, loaded);
    RunSQL(FQuery,
           QStringLiteral("Update COURIER_REGION_SERVICELEVELS Set SERVICELEVELID = NULL, MINWEIGHT = NULL, MAXWEIGHT "
                          "= NULL, LENGTH = NULL, WIDTH = NULL, HEIGHT = NULL, CUBE = NULL Where COURIERREGIONSLID = "
                          "any(:IDS::int[])"),
           {{QStringLiteral("IDS"), IdArrayText(bandIDs)}});
    FQuery.Close();
    transaction.Commit();
}

QStringList TCCourierRegions::Import(int courierID, const QStringList &lines, bool hasHeaders,
                                     const std::function<void(int done, int total)> &step)
{
    QStringList errors;
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Together with regionID this remembers the last region resolved, so a run of lines for the
    // same region needs one lookup.
    QString lastRegionName;
    int regionID = 0;
    const int total = int(lines.size());
    for (int row = 0; row < total; ++row) {
        // The header is not checked but still counts as a step, so the progress ends exactly at
        // total.
        if (row == 0 && hasHeaders) {
            if (step)
                step(row + 1, total);
            continue;
        }
        // Each line under its own savepoint: a failing line leaves the others checkable.
        TPgSavepoint savepoint(*FQuery.Connection());
        try {
            // Columns A to F are name, group, postal code, rate area, region and region
            // description. An empty line has no name, so it counts as an error and stops the
            // import from being committed.
            QString fields[6];
            for (int i = 0; i < 6; ++i)
                fields[i] = GetDelimitedField(lines[row], i + 1, u',').trimmed();
            const QString &name = fields[0];
            const QString &postalCode = fields[2];
            const QString &regionName = fields[4];
            // Used only when the region is created below; a region that already exists keeps its
            // description.
            const QString regionDesc = fields[5].isEmpty() ? regionName : fields[5];
            if (name.isEmpty())
                throw Exception(QStringLiteral("Location name (col A) cannot be blank."));
            if (postalCode.isEmpty())
                throw Exception(QStringLiteral("Post code (col C) cannot be blank."));
            if (regionName.isEmpty())
                throw Exception(QStringLiteral("Region/branch (col E) cannot be blank."));
            if (regionName != lastRegionName) {
                regionID = SelectInt(FQuery,
                                     QStringLiteral("Select COURIERREGIONID From COURIERREGIONS Where COURIERID = "
                                                    ":COURIERID And REGIONNAME = :NAME Order by COURIERREGIONID "
                                                    "Limit 1"),
                                     {{QStringLiteral("COURIERID"), courierID}, {QStringLiteral("NAME"), regionName}});
                if (regionID <= 0) {
                    regionID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_COURIERREGIONID"));
                    RunSQL(FQuery,
                           QStringLiteral("Insert Into COURIERREGIONS (COURIERREGIONID, COURIERID, REGIONNAME, "
                                          "REGIONDESC) Values (:ID, :COURIERID, :NAME, :DESCR)"),
                           {{QStringLiteral("ID"), regionID},
                            {QStringLiteral("COURIERID"), courierID},
                            {QStringLiteral("NAME"), regionName},
                            {QStringLiteral("DESCR"), regionDesc}});
                }
                // Set only once the lookup or insert has succeeded, so the remembered name always
                // goes with a usable id.
                lastRegionName = regionName;
            }
            const TSqlParams member = {{QStringLiteral("COURIERID"), courierID},
                                       {QStringLiteral("REGIONID"), regionID},
                                       {QStringLiteral("NAME"), name}};
            // Only the name within the region is compared, and a match is skipped without an error
            // or update. Two new lines for the same name and region with postal codes 1000 and
            // 1001 leave one row, with 1000.
            if (SelectInt(FQuery,
                          QStringLiteral("Select count(*) From COURIERLOCATIONS Where COURIERID = :COURIERID And "
                                         "COURIERREGIONID = :REGIONID And LOCATIONNAME = :NAME"),
                          member)
                == 0)
                RunSQL(FQuery,
                       QStringLiteral("Insert Into COURIERLOCATIONS (COURIERID, COURIERREGIONID, LOCATIONNAME, "
                                      "GROUPNAME, POSTALCODE, RATEAREA) Values (:COURIERID, :REGIONID, :NAME, "
                                      ":GRP, :POSTALCODE, :RATEAREA)"),
                       {{QStringLiteral("COURIERID"), courierID},
                        {QStringLiteral("REGIONID"), regionID},
                        {QStringLiteral("NAME"), name},
                        {QStringLiteral("GRP"), TextOrNull(fields[1])},
                        {QStringLiteral("POSTALCODE"), postalCode},
                        {QStringLiteral("RATEAREA"), TextOrNull(fields[3])}});
            FQuery.Close();
            savepoint.Release();
        } catch (const std::exception &e) {
            // After a failed statement PostgreSQL rejects further ones in the transaction until it
            // is rolled back to a savepoint, so this must happen before the next line is read.
            FQuery.Close();
            savepoint.RollbackTo();
            // A region made on this line went with it.
            lastRegionName.clear();
            // The number is the index in lines, header included: with a header, the first data
            // line is "Row: 1".
            errors << QStringLiteral("Row: ") + QString::number(row) + QStringLiteral(": ") + ExceptionText(e);
        }
        // Runs for failed lines too, with the transaction still open. It stands outside the try
        // block, so an exception thrown by step ends the import before the commit.
        if (step)
            step(row + 1, total);
    }
    // The loop carries on after an error so that one run reports every failing line, yet a single
    // error discards the good lines as well.
    if (errors.isEmpty())
        transaction.Commit();
    else
        transaction.Rollback();
    return errors;
}
