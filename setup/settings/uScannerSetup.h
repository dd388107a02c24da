#pragma once
#include "core/db/uLoadedRows.h"
#include <QString>

class TPgQuery;

// One accepted form of a scan entity as the edit group holds it; texts as typed.
struct TScanEntityForm {
    QString Description;
    int Order = 0;
    QString Mask;
    QString Example;
    QString FunctionID; // blank for every scanner function
    QString BarcodeTypes;
    QString DataMask;
    QString LookupFields;
    QString DisplayField;
    QString MultiValue;
};

// The writing work of the scanner entity setup. The handheld programs read SCANSETUP,
// so the columns are written exactly as they expect them.
class TCScannerSetup
{
public:
    explicit TCScannerSetup(TPgQuery &query);

    static QString ListSQL();

    // Adds a form (entityID -1) or replaces the ten columns of one; gives its id.
    int Save(int entityID, const TScanEntityForm &form, const TLoadedRows &loaded = {});
    void Delete(int entityID);

private:
    TPgQuery &FQuery;
};
