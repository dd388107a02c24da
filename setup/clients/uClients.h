#pragma once
#include "core/db/uLoadedRows.h"
#include <QString>

class TCore;
class TPgQuery;

// What the clients panel saves; every text is trimmed on the way in.
struct TClientInput {
    int ClientID = 0; // 0 adds a client
    QString No, Name, Description;
    QString Address1, Address2, Address3, Address4;
    QString PostalCode, Telephone, Email, Contact;
    TLoadedRows Loaded; // the row as the window showed it
};

// The clients. The layout columns are left to their defaults; deletes are decided by
// the database's references.
class TCClients
{
public:
    TCClients(TCore &core, TPgQuery &query);

    static QString ListSQL();
    // The first blank required field's message, or empty.
    static QString Validate(const TClientInput &input);
    // Inserts or updates the client in one transaction; returns its id.
    int Save(const TClientInput &input);
    void Delete(int clientID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
