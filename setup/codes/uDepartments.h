#pragma once
#include "core/db/uLoadedRows.h"
#include <QString>

class TCore;
class TPgQuery;

// Product departments, keyed by their code. The schema has no reference from products
// or areas to a department, so a used department is refused here.
class TCDepartments
{
public:
    TCDepartments(TCore &core, TPgQuery &query);

    static QString ListSQL();
    static QString Validate(const QString &code, const QString &description);
    // oldCode empty adds; otherwise the row of oldCode takes the new code and description.
    void Save(const QString &oldCode, const QString &code, const QString &description, const TLoadedRows &loaded = {});
    void Delete(const QString &code);

private:
    // The message naming what uses the department, or empty.
    QString UseOf(const QString &code, const QString &action);

    TCore &FCore;
    TPgQuery &FQuery;
};
