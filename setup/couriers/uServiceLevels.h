#pragma once
#include "core/db/uLoadedRows.h"
#include <QString>

class TCore;
class TPgQuery;

// The writing work of the service levels screen; every action is one transaction on
// the query given that rolls back whole when it fails.
class TCServiceLevels
{
public:
    TCServiceLevels(TCore &core, TPgQuery &query);

    // order is a grid's checked sort list ("" for the default order).
    static QString ListSQL(const QString &order);

    // Adds a level (id -1: the seeded levels start at 0; key from GEN_SERVICELEVELID) or changes one; returns its id.
    // Raises the validation texts.
    int Save(int serviceLevelID, const QString &code, const QString &description, const TLoadedRows &loaded = {});
    // Refuses a level that orders carry.
    void Delete(int serviceLevelID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
