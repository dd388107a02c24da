#pragma once
#include "core/db/uLoadedRows.h"
#include <QString>

class TCore;
class TPgQuery;

// The site's own stock statuses (STATUS rows of the CUSTOM subgroup). Ids run from 9001
// up and are never reused: a deleted status is only hidden, so history keeps its name.
class TCCustomStatuses
{
public:
    TCCustomStatuses(TCore &core, TPgQuery &query);

    static QString ListSQL();

    // One more than the highest custom id, hidden ones included; 9001 for the first.
    // Joins the caller's transaction or runs in a short one of its own.
    int NextStatusID();
    // Adds a status (editID -1) or changes one; gives its id.
    int Save(int editID, const QString &description, int sortIndex, const TLoadedRows &loaded = {});
    // Hides the status; refused while handling-unit lines of it hold units.
    void Delete(int statusID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
