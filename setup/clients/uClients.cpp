/*
 * Lists, checks, saves and deletes client records in PostgreSQL. A save validates the input before
 * touching the database, compares the row with what the window loaded, then inserts or updates it,
 * all in one transaction on the shared query. Errors leave as exceptions before Commit is reached.
 */
#include "setup/clients/uClients.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

} // namespace

TCClients::TCClients(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCClients::ListSQL()
{
    // PostgreSQL's * leaves out system columns, so xmin has to be named. It changes with each
    // update of the row, which is what makes it usable as a row version.
    return QStringLiteral("Select cl.*, cl.xmin::text as ROW_VERSION From Clients cl Order by cl.ClientNo");
}

QString TCClients::Validate(const TClientInput &input)
{
    // The trimmed text is tested, so a field holding just spaces counts as blank.
    if (input.No.trimmed().isEmpty())
        return QStringLiteral("Please enter a number");
    if (input.Name.trimmed().isEmpty())
        return QStringLiteral("Please enter a name");
    if (input.Description.trimmed().isEmpty())
        return QStringLiteral("Please enter a description");
    return {};
}

int TCClients::Save(const TClientInput &input)
{
    const QString invalid = Validate(input);
    if (!invalid.isEmpty())
        throw Exception(invalid);
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // For Update locks the row until the transaction ends, so nobody can change it between this
    // comparison and the update below.
    CheckUnchanged(
        FQuery, input.Loaded,
        QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("CLIENTS")) + QStringLiteral(", CLIENTNO, CLIENTNAME, CLIENTDESC, ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, POSTALCODE, "
                       "TELEPHONE, EMAIL, CONTACT From Clients Where CLIENTID = :ID For Update"),
        {{QStringLiteral("ID"), input.ClientID}});
    int id = input.ClientID;
    // The id is fetched before the insert because it is both bound there and returned to the
    // caller.
    if (id <= 0)
        id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_CLIENTID"));
    // One list serves both statements, as insert and update each use all of these names. The
    // update writes CREATEUID too, so after an edit it holds the user who saved last.
    const TSqlParams params = {
        {QStringLiteral("CLIENTID"), id},
        {QStringLiteral("CLIENTNO"), input.No.trimmed()},
        {QStringLiteral("CLIENTNAME"), input.Name.trimmed()},
        {QStringLiteral("CLIENTDESC"), input.Description.trimmed()},
        {QStringLiteral("ADDRESS1"), TextOrNull(input.Address1)},
        {QStringLiteral("ADDRESS2"), TextOrNull(input.Address2)},
        {QStringLiteral("ADDRESS3"), TextOrNull(input.Address3)},
        {QStringLiteral("ADDRESS4"), TextOrNull(input.Address4)},
        {QStringLiteral("POSTALCODE"), TextOrNull(input.PostalCode)},
        {QStringLiteral("TELEPHONE"), TextOrNull(input.Telephone)},
        {QStringLiteral("EMAIL"), TextOrNull(input.Email)},
        {QStringLiteral("CONTACT"), TextOrNull(input.Contact)},
        {QStringLiteral("CREATEUID"), FCore.User().FUID},
    };
    if (input.ClientID <= 0)
        RunSQL(FQuery,
               QStringLiteral("Insert into Clients (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC, ADDRESS1, ADDRESS2, "
                              "ADDRESS3, ADDRESS4, POSTALCODE, TELEPHONE, EMAIL, CONTACT, CREATEUID) values (:CLIENTID, "
                              ":CLIENTNO, :CLIENTNAME, :CLIENTDESC, :ADDRESS1, :ADDRESS2, :ADDRESS3, :ADDRESS4, "
                              ":POSTALCODE, :TELEPHONE, :EMAIL, :CONTACT, :CREATEUID)"),
               params);
    else
        RunSQL(FQuery,
               QStringLiteral("Update Clients set CLIENTNO = :CLIENTNO, CLIENTNAME = :CLIENTNAME, CLIENTDESC = "
                              ":CLIENTDESC, ADDRESS1 = :ADDRESS1, ADDRESS2 = :ADDRESS2, ADDRESS3 = :ADDRESS3, ADDRESS4 = "
                              ":ADDRESS4, POSTALCODE = :POSTALCODE, TELEPHONE = :TELEPHONE, EMAIL = :EMAIL, CONTACT = "
                              ":CONTACT, CREATEUID = :CREATEUID where CLIENTID = :CLIENTID"),
               params);
    transaction.Commit();
    return id;
}

void TCClients::Delete(int clientID)
{
    // There is no catch here: an error from the delete goes to the caller and Commit is skipped.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("Delete from Clients where CLIENTID = :CLIENTID"),
           {{QStringLiteral("CLIENTID"), clientID}});
    transaction.Commit();
}
