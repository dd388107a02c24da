#pragma once
#include "core/db/uLoadedRows.h"
#include <QString>

class TCore;
class TPgQuery;

// The writing work of the order types screen; each action is one transaction on the
// query given that rolls back whole when it fails.
class TCOrderTypes
{
public:
    TCOrderTypes(TCore &core, TPgQuery &query);

    static QString ListSQL();

    // Adds a type (orderTypeID 0) or changes one; gives its id. The field checks raise
    // inside the transaction.
    int Save(int orderTypeID, const QString &code, const QString &description, const TLoadedRows &loaded = {});
    // Refuses a type that an order carries.
    void Delete(int orderTypeID);
    int OrdersOfType(int orderTypeID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
