#pragma once
#include "core/db/uLoadedRows.h"
#include <QString>

class TCore;
class TPgQuery;

// The writing work of the product types screen; every action is one transaction on the
// query given that rolls back whole when it fails.
class TCProductTypes
{
public:
    TCProductTypes(TCore &core, TPgQuery &query);

    static QString ListSQL();

    // Adds a type (oldCode empty) or changes the one stored under oldCode. Raises the
    // validation texts; a code still carried by products is not changed.
    void Save(const QString &oldCode, const QString &code, const QString &description, const TLoadedRows &loaded = {});
    // Refuses a type that a product carries.
    void Delete(const QString &code);

    int ProductsOfType(const QString &code);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
