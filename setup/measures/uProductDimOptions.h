#pragma once
#include "core/db/uLoadedRows.h"
#include <QString>

class TPgQuery;

// The named product dimension options of PRODUCTDIMOPTIONS.
class TCProductDimOptions
{
public:
    explicit TCProductDimOptions(TPgQuery &query);

    static QString ListSQL(const QString &sort);
    // "Cube: " and the cube of the three texts "#,##0.000", or "Cube: ---" when one is
    // not a number.
    static QString CubeLabel(const QString &length, const QString &width, const QString &height);

    // Adds (optionID 0) or changes an option in one transaction; raises the first
    // refusal before anything is written.
    void Save(int optionID, const QString &description, const QString &weight, const QString &length,
              const QString &width, const QString &height, const TLoadedRows &loaded = {});
    void Delete(int optionID);

private:
    TPgQuery &FQuery;
};
