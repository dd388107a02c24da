/*
 * Maintains customers, their billing accounts and their storage-location codes per building. The
 * SQL builders return list statements that carry each row's xmin, and the edit methods compare the
 * loaded row with the stored one under a row lock before they update. Validation runs ahead of the
 * transaction, so incomplete input never reaches the database. Each write commits by itself, and
 * an exception on the way leaves Commit undone.
 */
#include "setup/clients/uCustomers.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

} // namespace

TCCustomers::TCCustomers(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCCustomers::CustomersSQL(int clientID)
{
    // The left join keeps customers without a rule set, with autorouteno NULL. There is no Order
    // By, so PostgreSQL promises no row order.
    return QStringLiteral(" SELECT cs.*, cs.xmin::text as ROW_VERSION, ar.autorouteno    FROM customers cs    LEFT JOIN autoroute ar ON ar.autorouteid = "
                          "cs.autorouteid  WHERE cs.ClientID = ")
           + QString::number(clientID);
}

QString TCCustomers::AccountsSQL(int customerID)
{
    // An account whose type is missing from accounttypes is still listed, with accounttypedesc
    // NULL.
    return QStringLiteral("Select ac.* , ac.xmin::text as ROW_VERSION, at.accounttypedesc From Accounts ac left join accounttypes at on "
                          "ac.accounttypeid = at.accounttypeid Where ac.CustomerID = ")
           + QString::number(customerID);
}

QString TCCustomers::StorageLocationsSQL(int customerID)
{
    // SLOC belongs to the pair of customer and building. BuildingID is therefore selected along
    // with it: editing or deleting a row needs both ids.
    return QStringLiteral("Select a.SLOC, a.BuildingID, b.BuildingNo, b.BuildingDesc, a.xmin::text as ROW_VERSION From Customer_Buildings a     left "
                          "join Buildings b on a.BuildingID = b.BuildingID Where a.customerid = ")
           + QString::number(customerID) + QStringLiteral(" Order by b.BuildingNo, b.BuildingDesc");
}

// Returns the first problem found, with word put in front: "Customer" gives "Customer number does
// not have a value". Even with an empty word the message is not empty, so the result can serve as
// a plain yes or no.
QString TCCustomers::ValidateCustomer(const TCustomerInput &input, const QString &word)
{
    if (input.No.trimmed().isEmpty())
        return word + QStringLiteral(" number does not have a value");
    if (input.Description.trimmed().isEmpty())
        return word + QStringLiteral(" description does not have a value");
    return {};
}

int TCCustomers::SaveCustomer(const TCustomerInput &input)
{
    // The first call only asks whether something is missing; the second builds the message with
    // the word in it.
    if (!ValidateCustomer(input, QString()).isEmpty())
        throw Exception(ValidateCustomer(input, QStringLiteral("Customer")));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // The select locks the row it reads, so the values compared here are still the stored ones
    // when the update runs.
    CheckUnchanged(
        FQuery, input.Loaded,
        QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("CUSTOMERS")) + QStringLiteral(", CUSTOMERNO, CUSTOMERDESC, AUTOROUTEID From Customers Where CUSTOMERID = :ID For Update"),
        {{QStringLiteral("ID"), input.CustomerID}});
    int id = input.CustomerID;
    if (id <= 0) {
        // PostgreSQL sequences do not roll back, so an insert that fails after this leaves a gap
        // in the ids.
        id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_CUSTOMERID"));
        RunSQL(FQuery,
               QStringLiteral("Insert into Customers (CUSTOMERID, CUSTOMERNO, CUSTOMERDESC, CLIENTID, CREATEDATE, "
                              "CREATEUID, AUTOROUTEID) values (:CUSTOMERID, :CUSTOMERNO, :CUSTOMERDESC, :CLIENTID, now(), "
                              ":CREATEUID, :AUTOROUTEID)"),
               {{QStringLiteral("CUSTOMERID"), id},
                {QStringLiteral("CUSTOMERNO"), input.No.trimmed()},
                {QStringLiteral("CUSTOMERDESC"), input.Description.trimmed()},
                {QStringLiteral("CLIENTID"), input.ClientID},
                {QStringLiteral("CREATEUID"), FCore.User().FUID},
                {QStringLiteral("AUTOROUTEID"), input.AutoRouteID > 0 ? QVariant(input.AutoRouteID) : QVariant()}});
    } else {
        // CLIENTID is not in the update, so input.ClientID has no effect on an existing customer
        // and an edit cannot move it to another client. An AutoRouteID of 0 or less is bound as
        // NULL, here as in the insert.
        RunSQL(FQuery,
               QStringLiteral("Update Customers set CUSTOMERNO = :CUSTOMERNO, CUSTOMERDESC = :CUSTOMERDESC, "
                              "AUTOROUTEID = :AUTOROUTEID where CUSTOMERID = :CUSTOMERID"),
               {{QStringLiteral("CUSTOMERID"), id},
                {QStringLiteral("CUSTOMERNO"), input.No.trimmed()},
                {QStringLiteral("CUSTOMERDESC"), input.Description.trimmed()},
                {QStringLiteral("AUTOROUTEID"), input.AutoRouteID > 0 ? QVariant(input.AutoRouteID) : QVariant()}});
    }
    transaction.Commit();
    return id;
}

void TCCustomers::DeleteCustomer(int customerID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("Delete from Customers where CUSTOMERID = :ID"), {{QStringLiteral("ID"), customerID}});
    transaction.Commit();
}

QString TCCustomers::ValidateAccount(const TAccountInput &input)
{
    if (input.No.trimmed().isEmpty())
        return QStringLiteral("Please enter an account number");
    if (input.Description.trimmed().isEmpty())
        return QStringLiteral("Please enter an account description");
    // Both the text and the id must be there: an id of 3 with a blank text is refused, and so is a
    // typed text with id 0.
    if (input.TypeText.trimmed().isEmpty() || input.AccountTypeID <= 0)
        return QStringLiteral("Please select an account type");
    if (input.Address1.trimmed().isEmpty())
        return QStringLiteral("Please enter a billing address (line 1 required)");
    if (input.ClientRef.trimmed().isEmpty())
        return QStringLiteral("Please enter the client's reference number to this account");
    return {};
}

int TCCustomers::SaveAccount(const TAccountInput &input)
{
    const QString invalid = ValidateAccount(input);
    if (!invalid.isEmpty())
        throw Exception(invalid);
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Reads the columns an edit can change, plus the row version, and holds the row lock until the
    // transaction ends.
    CheckUnchanged(
        FQuery, input.Loaded,
        QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("ACCOUNTS")) + QStringLiteral(", ACCOUNTNO, ACCOUNTDESC, ACCOUNTTYPEID, BILLING_ADDRESS1, BILLING_ADDRESS2, "
                       "BILLING_ADDRESS3, BILLING_ADDRESS4, CLIENTREF From Accounts Where ACCOUNTID = :ID For Update"),
        {{QStringLiteral("ID"), input.AccountID}});
    int id = input.AccountID;
    // Taken before id is replaced by the sequence value. From then on id is set in both cases and
    // can no longer tell an insert from an update.
    const bool add = id <= 0;
    if (add)
        id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ACCOUNTID"));
    TSqlParams params = {
        {QStringLiteral("ACCOUNTID"), id},
        {QStringLiteral("ACCOUNTNO"), input.No.trimmed()},
        {QStringLiteral("ACCOUNTDESC"), input.Description.trimmed()},
        {QStringLiteral("ACCOUNTTYPEID"), input.AccountTypeID},
        {QStringLiteral("CLIENTREF"), input.ClientRef.trimmed()},
        {QStringLiteral("BILLING_ADDRESS1"), input.Address1.trimmed()},
        {QStringLiteral("BILLING_ADDRESS2"), TextOrNull(input.Address2)},
        {QStringLiteral("BILLING_ADDRESS3"), TextOrNull(input.Address3)},
        {QStringLiteral("BILLING_ADDRESS4"), TextOrNull(input.Address4)},
    };
    // Every bound name must occur in the statement; the insert alone takes these.
    if (add) {
        // An edit does not bind the customer, so an account stays with the customer it was created
        // for, whatever input.CustomerID holds.
        params.append({QStringLiteral("CUSTOMERID"), input.CustomerID});
        params.append({QStringLiteral("CREATEUID"), FCore.User().FUID});
    }
    if (add)
        RunSQL(FQuery,
               QStringLiteral("Insert into Accounts (ACCOUNTID, CUSTOMERID, ACCOUNTNO, ACCOUNTDESC, ACCOUNTTYPEID, "
                              "CLIENTREF, BILLING_ADDRESS1, BILLING_ADDRESS2, BILLING_ADDRESS3, BILLING_ADDRESS4, "
                              "CREATEDATE, CREATEUID) values (:ACCOUNTID, :CUSTOMERID, :ACCOUNTNO, :ACCOUNTDESC, "
                              ":ACCOUNTTYPEID, :CLIENTREF, :BILLING_ADDRESS1, :BILLING_ADDRESS2, :BILLING_ADDRESS3, "
                              ":BILLING_ADDRESS4, now(), :CREATEUID)"),
               params);
    else
        RunSQL(FQuery,
               QStringLiteral("Update Accounts set ACCOUNTNO = :ACCOUNTNO, ACCOUNTDESC = :ACCOUNTDESC, ACCOUNTTYPEID = "
                              ":ACCOUNTTYPEID, BILLING_ADDRESS1 = :BILLING_ADDRESS1, BILLING_ADDRESS2 = "
                              ":BILLING_ADDRESS2, BILLING_ADDRESS3 = :BILLING_ADDRESS3, BILLING_ADDRESS4 = "
                              ":BILLING_ADDRESS4, CLIENTREF = :CLIENTREF where ACCOUNTID = :ACCOUNTID"),
               params);
    transaction.Commit();
    return id;
}

// Errors of the delete are not translated here; they reach the caller as RunSQL throws them, with
// Commit skipped.
void TCCustomers::DeleteAccount(int accountID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("Delete from Accounts where ACCOUNTID = :ID"), {{QStringLiteral("ID"), accountID}});
    transaction.Commit();
}

// An empty result means the code can be stored. Trimming is for the test alone; the caller's text
// is left as it is.
QString TCCustomers::ValidateStorageLocation(const QString &sloc)
{
    return sloc.trimmed().isEmpty() ? QStringLiteral("SLOC does not have a value") : QString();
}

// There is no loaded row to compare when adding, so this write goes without CheckUnchanged. The
// row gets no id of its own back: later calls find it by customerID and buildingID.
void TCCustomers::AddStorageLocation(int customerID, int buildingID, const QString &sloc)
{
    if (!ValidateStorageLocation(sloc).isEmpty())
        throw Exception(ValidateStorageLocation(sloc));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery,
           QStringLiteral("Insert into Customer_Buildings (CUSTOMERID, BUILDINGID, SLOC) values (:CUSTOMERID, "
                          ":BUILDINGID, :SLOC)"),
           {{QStringLiteral("CUSTOMERID"), customerID},
            {QStringLiteral("BUILDINGID"), buildingID},
            {QStringLiteral("SLOC"), sloc.trimmed()}});
    transaction.Commit();
}

void TCCustomers::EditStorageLocation(int customerID, int buildingID, const QString &sloc, const TLoadedRows &loaded)
{
    if (!ValidateStorageLocation(sloc).isEmpty())
        throw Exception(ValidateStorageLocation(sloc));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // The row is found by its two ids, so both are bound as parameters of the locking select.
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("CUSTOMER_BUILDINGS")) + QStringLiteral(", SLOC From Customer_Buildings Where CUSTOMERID = :CUSTOMERID And BUILDINGID = "
                                  ":BUILDINGID For Update"),
                   {{QStringLiteral("CUSTOMERID"), customerID}, {QStringLiteral("BUILDINGID"), buildingID}});
    // Only SLOC changes. The building is part of the lookup, so moving a code to another building
    // takes a delete and an add.
    RunSQL(FQuery,
           QStringLiteral("Update Customer_Buildings set SLOC = :SLOC where CUSTOMERID = :CUSTOMERID and BUILDINGID = "
                          ":BUILDINGID"),
           {{QStringLiteral("CUSTOMERID"), customerID},
            {QStringLiteral("BUILDINGID"), buildingID},
            {QStringLiteral("SLOC"), sloc}});
    transaction.Commit();
}

// Both ids are in the condition. With customerID alone, the customer's codes for its other
// buildings would go too.
void TCCustomers::DeleteStorageLocation(int customerID, int buildingID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery,
           QStringLiteral("Delete from Customer_Buildings where CUSTOMERID = :CUSTOMERID and BUILDINGID = :BUILDINGID"),
           {{QStringLiteral("CUSTOMERID"), customerID}, {QStringLiteral("BUILDINGID"), buildingID}});
    transaction.Commit();
}
