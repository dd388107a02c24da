/*
 * Lists and maintains the reference texts of customers, each write in its own transaction on the
 * shared query. Listing goes by client through the customers table, while saving and deleting work
 * on a single row by its id.
 */
#include "setup/clients/uCustomerReferences.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

TCCustomerReferences::TCCustomerReferences(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCCustomerReferences::ListSQL(int clientID)
{
    // The inner join is needed for the filter, because the client is stored on the customer and
    // not on the reference. clientID is an int, so nothing but a number is joined to the text.
    return QStringLiteral("Select r.CUSTOMERREFID, r.CUSTOMERID, r.REFERENCE, r.CREATEDATE, c.CUSTOMERNO, c.CUSTOMERDESC, "
                          "r.xmin::text as ROW_VERSION "
                          "From Customer_References r join Customers c on c.CustomerID = r.CustomerID "
                          "Where c.ClientID = ")
           + QString::number(clientID) + QStringLiteral(" Order by c.CustomerNo, r.Reference");
}

void TCCustomerReferences::Save(int referenceID, int customerID, const QString &reference, const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // The locked row stays as compared until Commit. The input checks below run after this, and
    // their exceptions leave the method with nothing written.
    CheckUnchanged(
        FQuery, loaded,
        QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("CUSTOMER_REFERENCES")) + QStringLiteral(", CUSTOMERID, REFERENCE From Customer_References Where CUSTOMERREFID = :ID For Update"),
        {{QStringLiteral("ID"), referenceID}});
    if (customerID <= 0)
        throw Exception(QStringLiteral("Please select a customer"));
    if (reference.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please enter a reference"));
    // The insert names neither CUSTOMERREFID nor CREATEDATE, so both come from the database. The
    // update sets CREATEDATE and CREATEUID again, so they tell of the last edit and not of the
    // first entry.
    if (referenceID <= 0)
        RunSQL(FQuery,
               QStringLiteral("Insert into Customer_References (CUSTOMERID, REFERENCE, CREATEUID) values (:CUSTOMERID, "
                              ":REFERENCE, :UID)"),
               {{QStringLiteral("CUSTOMERID"), customerID},
                {QStringLiteral("REFERENCE"), reference.trimmed()},
                {QStringLiteral("UID"), FCore.User().FUID}});
    else
        RunSQL(FQuery,
               QStringLiteral("Update Customer_References set CUSTOMERID = :CUSTOMERID, REFERENCE = :REFERENCE, "
                              "CREATEDATE = current_date, CREATEUID = :UID where CUSTOMERREFID = :ID"),
               {{QStringLiteral("ID"), referenceID},
                {QStringLiteral("CUSTOMERID"), customerID},
                {QStringLiteral("REFERENCE"), reference.trimmed()},
                {QStringLiteral("UID"), FCore.User().FUID}});
    transaction.Commit();
}

void TCCustomerReferences::Delete(int referenceID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("Delete from Customer_References where CUSTOMERREFID = :ID"),
           {{QStringLiteral("ID"), referenceID}});
    transaction.Commit();
}
