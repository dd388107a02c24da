#pragma once
#include "core/db/uLoadedRows.h"
#include <QString>

class TCore;
class TPgQuery;

struct TCustomerInput {
    int CustomerID = 0; // 0 adds a customer
    int ClientID = 0;   // the owning client, on add only
    QString No, Description;
    int AutoRouteID = 0; // 0 for none
    TLoadedRows Loaded;  // the row as the window showed it
};

struct TAccountInput {
    int AccountID = 0; // 0 adds an account
    int CustomerID = 0;
    QString No, Description;
    int AccountTypeID = 0;
    QString TypeText; // the type choice's text; blank when none is chosen
    QString Address1, Address2, Address3, Address4;
    QString ClientRef;
    TLoadedRows Loaded; // the row as the window showed it
};

// Customers of a client, their accounts and their storage-location code per building.
// Every write is one transaction; deletes are decided by the database's references.
class TCCustomers
{
public:
    TCCustomers(TCore &core, TPgQuery &query);

    static QString CustomersSQL(int clientID);
    static QString AccountsSQL(int customerID);
    static QString StorageLocationsSQL(int customerID);

    // word is the site's word for a customer; empty when the input is complete.
    static QString ValidateCustomer(const TCustomerInput &input, const QString &word);
    // A new customer without a rule set gets NULL, an edited one 0 (read alike).
    int SaveCustomer(const TCustomerInput &input);
    void DeleteCustomer(int customerID);

    static QString ValidateAccount(const TAccountInput &input);
    int SaveAccount(const TAccountInput &input);
    void DeleteAccount(int accountID);

    static QString ValidateStorageLocation(const QString &sloc);
    // On add the code is trimmed; an edit stores it as typed.
    void AddStorageLocation(int customerID, int buildingID, const QString &sloc);
    void EditStorageLocation(int customerID, int buildingID, const QString &sloc, const TLoadedRows &loaded = {});
    void DeleteStorageLocation(int customerID, int buildingID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
