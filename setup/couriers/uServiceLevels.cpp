/*
 * Builds the service level list and adds, changes or deletes single levels in the SERVICELEVELS
 * table. Both writing methods start a transaction on the shared query, do their checks inside it,
 * write, close the query and commit last. An exception from a check leaves before the write.
 */
#include "setup/couriers/uServiceLevels.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QLocale>

TCServiceLevels::TCServiceLevels(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// The row version is selected with the visible columns so that a listed row can later be handed to
// Save as loaded and compared.
QString TCServiceLevels::ListSQL(const QString &order)
{
    return QStringLiteral("Select SERVICELEVELID, SERVICELEVELCODE, SERVICELEVELDESC, ") + RowVersionColumn(QStringLiteral("SERVICELEVELS")) +
           QStringLiteral(" From SERVICELEVELS")
           + OrderByClause(order, QStringLiteral("SERVICELEVELID"));
}

int TCServiceLevels::Save(int serviceLevelID, const QString &code, const QString &description,
                          const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // For Update keeps the row locked until the transaction ends, so it cannot change between this
    // comparison and the update below.
    CheckUnchanged(
        FQuery, loaded,
        QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("SERVICELEVELS")) + QStringLiteral(", SERVICELEVELCODE, SERVICELEVELDESC From SERVICELEVELS Where SERVICELEVELID = :ID For Update"),
        {{QStringLiteral("ID"), serviceLevelID}});
    const QString levelCode = code.trimmed();
    const QString levelDesc = description.trimmed();
    if (levelCode.isEmpty())
        throw Exception(QStringLiteral("Please enter a service level code"));
    if (levelDesc.isEmpty())
        throw Exception(QStringLiteral("Please enter a service level description"));
    int id = serviceLevelID;
    // Zero is the id of an existing level and has to take the update branch. Testing for zero or
    // less, as the courier save does, would insert a second level instead of changing that one.
    if (id < 0) {
        id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_SERVICELEVELID"));
        RunSQL(FQuery,
               QStringLiteral("Insert Into SERVICELEVELS (SERVICELEVELID, SERVICELEVELCODE, SERVICELEVELDESC) "
                              "Values (:ID, :CODE, :DESCR)"),
               {{QStringLiteral("ID"), id}, {QStringLiteral("CODE"), levelCode}, {QStringLiteral("DESCR"), levelDesc}});
    } else {
        RunSQL(FQuery,
               QStringLiteral("Update SERVICELEVELS Set SERVICELEVELCODE = :CODE, SERVICELEVELDESC = :DESCR "
                              "Where SERVICELEVELID = :ID"),
               {{QStringLiteral("ID"), id}, {QStringLiteral("CODE"), levelCode}, {QStringLiteral("DESCR"), levelDesc}});
    }
    FQuery.Close();
    transaction.Commit();
    return id;
}

void TCServiceLevels::Delete(int serviceLevelID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    const TSqlParams key = {{QStringLiteral("ID"), serviceLevelID}};
    // Counted before the delete, so a level in use is refused while its row is still untouched.
    // The number is grouped in English style: 1234 orders read as 1,234.
    const int orders =
        SelectInt(FQuery, QStringLiteral("Select count(*) From ORDERHEADER Where SERVICELEVELID = :ID"), key);
    if (orders > 0)
        throw Exception(QStringLiteral("This service level cannot be deleted - it is used in ")
                        + QLocale(QLocale::English).toString(orders) + QStringLiteral(" order(s)"));
    RunSQL(FQuery, QStringLiteral("Delete From SERVICELEVELS Where SERVICELEVELID = :ID"), key);
    FQuery.Close();
    transaction.Commit();
}
