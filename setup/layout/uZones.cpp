/*
 * Builds the two select statements of the zones grids and does the writes on zones and their area
 * links. Every write starts a transaction on the one shared query, runs its statements, closes the
 * query and commits last, so an exception thrown on the way skips the commit. Input that needs no
 * database is checked before the transaction starts, while duplicate and changed-row checks run
 * inside it.
 */
#include "setup/layout/uZones.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QVariant>

namespace {

// A default QVariant binds as NULL. A typed "0" is therefore stored as NULL, while "45" is stored
// as 45.
QVariant ZeroAsNull(int value)
{
    return value == 0 ? QVariant() : QVariant(value);
}

} // namespace

// Only references are kept, so the core and the query must outlive this object.
TCZones::TCZones(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCZones::ZonesSQL(const QString &sort)
{
    // xmin is the PostgreSQL system column naming the transaction that wrote the row, so its text
    // differs once another transaction has updated the zone.
    return QStringLiteral("Select z.*, z.xmin::text as ROW_VERSION from zones z") + OrderByClause(sort);
}

QString TCZones::ZoneAreasSQL(int zoneID, const QString &sort)
{
    // The left join keeps areas that have no area type; their AREATYPEDESC comes back NULL. zoneID
    // is an int, so nothing but digits and a sign is joined into the text.
    return QStringLiteral("Select a.AREAID, a.AREANO, a.AREADESC, a.AREATYPEID, a.ACTIVETABLE, a.PUTAWAYAREA, "
                          "a.COMBINEAREA, a.COMBINEAREAREQUIRED, a.ALLOWADHOCMOVEMENTS, a.AUTOGENROUTES, "
                          "a.TARGETTYPE, a.OPENBINHUCOUNT, t.AREATYPEDESC From ZONE_AREAS z Join AREAS a On a.AREAID "
                          "= z.AREAID Left Join AREATYPES t On t.AREATYPEID = a.AREATYPEID Where z.ZONEID = ") +
           QString::number(zoneID) + OrderByClause(sort);
}

void TCZones::SaveZone(int zoneID, const QString &name, const QString &processTime, int userCount,
                       const TLoadedRows &loaded)
{
    // The trimmed name is both compared and stored, so " A " counts as "A" and a name of blanks is
    // refused as empty.
    const QString zoneName = name.trimmed();
    if (zoneName.isEmpty())
        throw Exception(QStringLiteral("Please enter a zone name."));
    bool ok = false;
    // Blanks around the number are accepted, so " 45 " gives 45. An empty text or "4.5" leaves ok
    // false, and the message quotes the text as typed.
    const int seconds = processTime.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(processTime));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    const TSqlParams values = {{QStringLiteral("NAME"), zoneName},
                               {QStringLiteral("TIME"), ZeroAsNull(seconds)},
                               {QStringLiteral("USERS"), ZeroAsNull(userCount)}};
    if (zoneID == -1) {
        // The count is exact on the trimmed name, so names differing in case are different zones
        // here.
        if (SelectInt(FQuery, QStringLiteral("Select count(*) From ZONES Where ZONENAME = :NAME"),
                      {{QStringLiteral("NAME"), zoneName}}) > 0)
            throw Exception(QStringLiteral("Zone already exists."));
        RunSQL(FQuery,
               QStringLiteral("Insert Into ZONES (ZONENAME, PROCESSTIMEPERHU, USERCOUNT) Values (:NAME, :TIME, :USERS)"),
               values);
    } else {
        // For Update locks the row until the transaction ends, so no other session can change it
        // between this comparison with the loaded values and the update below.
        CheckUnchanged(FQuery, loaded,
                       QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("ZONES")) + QStringLiteral(", ZONENAME, PROCESSTIMEPERHU, USERCOUNT From ZONES Where ZONEID = :ID "
                                      "For Update"),
                       {{QStringLiteral("ID"), zoneID}});
        // The insert has no :ID, so the key is added to a copy of the shared values for the update
        // alone.
        TSqlParams params = values;
        params << std::pair{QStringLiteral("ID"), QVariant(zoneID)};
        RunSQL(FQuery,
               QStringLiteral("Update ZONES Set ZONENAME = :NAME, PROCESSTIMEPERHU = :TIME, USERCOUNT = :USERS "
                              "Where ZONEID = :ID"),
               params);
    }
    FQuery.Close();
    transaction.Commit();
}

void TCZones::DeleteZone(int zoneID)
{
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        // The links go first because they refer to the zone; both deletes share one transaction,
        // so a refused zone keeps its areas.
        RunSQL(FQuery, QStringLiteral("Delete From ZONE_AREAS Where ZONEID = :ID"), {{QStringLiteral("ID"), zoneID}});
        RunSQL(FQuery, QStringLiteral("Delete From ZONES Where ZONEID = :ID"), {{QStringLiteral("ID"), zoneID}});
        FQuery.Close();
        transaction.Commit();
    } catch (const std::exception &e) {
        // Ends the failed transaction before either throw below, so the query isn't left inside
        // it.
        RollbackQuietly(FQuery);
        if (IsForeignKeyViolation(e)) {
            // The constraint name is known only to EPgError; with another exception type the
            // brackets show no name. Names are cut to 50 characters.
            const auto *pg = dynamic_cast<const EPgError *>(&e);
            throw Exception(QStringLiteral("You can not delete this zone because there is data linked to it already."
                                           "\r\n\r\nThis data might consist of active or archived inventory, active "
                                           "or archived orders, or transactional data.\r\n\r\n[Foreign key: ") +
                            (pg ? pg->constraintName().left(50) : QString()) + QStringLiteral("]"));
        }
        throw;
    }
}

void TCZones::AddAreas(int zoneID, const QList<int> &areaIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    for (const int areaID : areaIDs) {
        const TSqlParams key = {{QStringLiteral("ZONE"), zoneID}, {QStringLiteral("AREA"), areaID}};
        // Rows inserted earlier in this loop are visible to the count, so an id listed twice in
        // areaIDs also raises the exception and undoes the whole addition.
        if (SelectInt(FQuery, QStringLiteral("Select count(*) From ZONE_AREAS Where ZONEID = :ZONE And AREAID = :AREA"),
                      key) > 0)
            throw Exception(QStringLiteral("Area already added for this zone."));
        RunSQL(FQuery, QStringLiteral("Insert Into ZONE_AREAS (ZONEID, AREAID) Values (:ZONE, :AREA)"), key);
    }
    FQuery.Close();
    transaction.Commit();
}

void TCZones::RemoveAreas(int zoneID, const QList<int> &areaIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // A delete that matches no row is no error, so ids not linked to the zone are passed over.
    for (const int areaID : areaIDs)
        RunSQL(FQuery, QStringLiteral("Delete From ZONE_AREAS Where ZONEID = :ZONE And AREAID = :AREA"),
               {{QStringLiteral("ZONE"), zoneID}, {QStringLiteral("AREA"), areaID}});
    FQuery.Close();
    transaction.Commit();
}
