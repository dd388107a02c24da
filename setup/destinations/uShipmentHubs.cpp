/*
 * Builds the SQL of the shipment hub lists and writes hubs and their links to locations. The list
 * methods only return text; the caller runs it and binds :HUBID for the locations. The write
 * methods share one query object and keep one order: start a transaction, run the statements,
 * close the query, commit. An error on the way skips the commit, so a write takes effect whole or
 * not at all. Save and Delete also turn key violations into messages for the user.
 */
#include "setup/destinations/uShipmentHubs.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace shipmenthubs_detail {

// A blank lead time is none; anything else must be whole seconds.
QVariant LeadTime(const QString &text, const QString &what)
{
    const QString t = text.trimmed();
    // The null keeps the type int, so the parameter still matches an integer column. Zero stays a
    // real lead time: "0" gives 0, a blank gives null.
    if (t.isEmpty())
        return QVariant(QMetaType::fromType<int>());
    bool ok = false;
    // toInt takes the whole text or fails: " 90 " gives 90 after trimming, while "1.5" and "90s"
    // raise.
    const int seconds = t.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("The ") + what + QStringLiteral(" must be a whole number of seconds."));
    return seconds;
}

} // namespace shipmenthubs_detail

// Both arguments are held by reference and must outlive this object.
TCShipmentHubs::TCShipmentHubs(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCShipmentHubs::HubsSQL(const QString &order)
{
    // The left join keeps hubs that have no bin. xmin is PostgreSQL's number of the transaction
    // that wrote the row, so ROW_VERSION differs after another transaction updates the hub.
    return QStringLiteral("Select h.SHIPMENTHUBID, h.HUBCODE, h.HUBDESC, h.BINID, b.BINNO, h.CONFIRMLEADTIME, "
                          "h.SHIPLEADTIME, h.xmin::text as ROW_VERSION From SHIPMENTHUBS h Left Join BINS b On b.BINID = h.BINID")
           + OrderByClause(order, QStringLiteral("h.HUBCODE"));
}

QString TCShipmentHubs::LocationsSQL(const QString &order)
{
    // The inner join to LOCATIONS lists a link only with its location; a location without a type
    // still appears, with an empty type description.
    return QStringLiteral("Select s.SHIPLOCID, l.LOCATIONID, l.LOCATIONNO, t.LOCATIONTYPEDESC, l.LOCATIONNAME1, "
                          "l.ADDRESS1, l.ADDRESS2 From SHIPMENTHUB_LOCATIONS s Join LOCATIONS l On l.LOCATIONID = "
                          "s.LOCATIONID Left Join LOCATIONTYPES t On t.LOCATIONTYPEID = l.LOCATIONTYPEID "
                          "Where s.SHIPMENTHUBID = :HUBID")
           + OrderByClause(order, QStringLiteral("l.LOCATIONNO"));
}

int TCShipmentHubs::Save(const TShipmentHubInput &input)
{
    using namespace shipmenthubs_detail;
    // The code is normalized before both the duplicate check and the write, so " ab1 " and "AB1"
    // count as the same hub.
    const QString code = input.Code.trimmed().toUpper();
    if (code.isEmpty())
        throw Exception(QStringLiteral("Please enter a HUB code."));
    // Lead times are parsed here, before the transaction starts, so a bad one raises with the
    // database untouched. A BinID of 0 becomes null, which means no bin.
    TSqlParams values = {{QStringLiteral("CODE"), code},
                               {QStringLiteral("DESCR"), TextOrNull(input.Description)},
                               {QStringLiteral("CONFIRM"), LeadTime(input.ConfirmLeadTime, QStringLiteral("confirm lead time"))},
                               {QStringLiteral("SHIP"), LeadTime(input.ShipLeadTime, QStringLiteral("ship lead time"))},
                               {QStringLiteral("BINID"), input.BinID > 0 ? QVariant(input.BinID)
                                                                         : QVariant(QMetaType::fromType<int>())}};
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        // For Update locks the row from this comparison until the commit, so no other session can
        // change the hub between the check and the update.
        CheckUnchanged(FQuery, input.Loaded,
                       QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("SHIPMENTHUBS")) + QStringLiteral(", HUBCODE, HUBDESC, CONFIRMLEADTIME, SHIPLEADTIME, BINID From SHIPMENTHUBS "
                                      "Where SHIPMENTHUBID = :ID For Update"),
                       {{QStringLiteral("ID"), input.HubID}});
        int id = input.HubID;
        if (id <= 0) {
            // Two sessions adding the same code at once can both count 0 here. The unique key then
            // stops the later insert, and the handler below gives the same message.
            if (SelectInt(FQuery, QStringLiteral("Select count(*) From SHIPMENTHUBS Where HUBCODE = :CODE"),
                          {{QStringLiteral("CODE"), code}})
                > 0)
                throw Exception(QStringLiteral("HUB already exists."));
            // Returning yields the new key from the insert itself, so no second query has to look
            // it up.
            id = SelectInt(FQuery,
                           QStringLiteral("Insert Into SHIPMENTHUBS (HUBCODE, HUBDESC, CONFIRMLEADTIME, SHIPLEADTIME, "
                                          "BINID) Values (:CODE, :DESCR, :CONFIRM, :SHIP, :BINID) "
                                          "Returning SHIPMENTHUBID"),
                           values);
        } else {
            // Appended only for the update, since the insert has no :ID parameter.
            values.append({QStringLiteral("ID"), id});
            RunSQL(FQuery,
                   QStringLiteral("Update SHIPMENTHUBS Set HUBCODE = :CODE, HUBDESC = :DESCR, CONFIRMLEADTIME = "
                                  ":CONFIRM, SHIPLEADTIME = :SHIP, BINID = :BINID Where SHIPMENTHUBID = :ID"),
                   values);
        }
        FQuery.Close();
        transaction.Commit();
        return id;
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        // An edit that takes another hub's code meets the unique key.
        if (IsUniqueViolation(e))
            throw Exception(QStringLiteral("HUB already exists."));
        // Other errors go on with their own type and text, after the rollback.
        throw;
    }
}

void TCShipmentHubs::Delete(int hubID)
{
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        const TSqlParams key = {{QStringLiteral("ID"), hubID}};
        // The links go before the hub they point to. Should the second delete be refused, the
        // rollback brings the links back.
        RunSQL(FQuery, QStringLiteral("Delete From SHIPMENTHUB_LOCATIONS Where SHIPMENTHUBID = :ID"), key);
        RunSQL(FQuery, QStringLiteral("Delete From SHIPMENTHUBS Where SHIPMENTHUBID = :ID"), key);
        FQuery.Close();
        transaction.Commit();
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        if (IsForeignKeyViolation(e)) {
            // The pointer form of the cast gives null for another exception type instead of
            // throwing; the brackets then show no constraint name.
            const auto *pg = dynamic_cast<const EPgError *>(&e);
            throw Exception(QStringLiteral("You can not delete this HUB because there is data linked to it already."
                                           "\r\n\r\nThis data might consist of active or archived inventory, active "
                                           "or archived orders, or transactional data.\r\n\r\n[Foreign key: ")
                            + (pg ? pg->constraintName().left(50) : QString()) + QStringLiteral("]"));
        }
        throw;
    }
}

void TCShipmentHubs::AddLocations(int hubID, const QList<int> &locationIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    for (const int locationID : locationIDs) {
        const TSqlParams key = {{QStringLiteral("HUBID"), hubID}, {QStringLiteral("LOCATIONID"), locationID}};
        // The count also sees rows inserted earlier in this transaction. With ids 4, 7, 4 the
        // third pass counts 1 and raises, and the links for 4 and 7 are not kept either.
        if (SelectInt(FQuery,
                      QStringLiteral("Select count(*) From SHIPMENTHUB_LOCATIONS Where SHIPMENTHUBID = :HUBID And "
                                     "LOCATIONID = :LOCATIONID"),
                      key)
            > 0)
            throw Exception(QStringLiteral("Location already added for this HUB."));
        RunSQL(FQuery,
               QStringLiteral("Insert Into SHIPMENTHUB_LOCATIONS (SHIPMENTHUBID, LOCATIONID) Values (:HUBID, "
                              ":LOCATIONID)"),
               key);
    }
    FQuery.Close();
    transaction.Commit();
}

void TCShipmentHubs::RemoveLocations(int hubID, const QList<int> &locationIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // A pair that is not linked matches no row, which SQL does not treat as an error.
    for (const int locationID : locationIDs)
        RunSQL(FQuery,
               QStringLiteral("Delete From SHIPMENTHUB_LOCATIONS Where SHIPMENTHUBID = :HUBID And LOCATIONID = "
                              ":LOCATIONID"),
               {{QStringLiteral("HUBID"), hubID}, {QStringLiteral("LOCATIONID"), locationID}});
    FQuery.Close();
    transaction.Commit();
}
