#pragma once
#include "core/db/uLoadedRows.h"
#include <QString>

class TCore;
class TPgQuery;

// The texts by which customers are known; a reference belongs to one customer of the
// whole site (the unique key decides).
class TCCustomerReferences
{
public:
    TCCustomerReferences(TCore &core, TPgQuery &query);

    static QString ListSQL(int clientID);
    // referenceID 0 adds; otherwise the row moves to the customer and takes the text.
    void Save(int referenceID, int customerID, const QString &reference, const TLoadedRows &loaded = {});
    void Delete(int referenceID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
