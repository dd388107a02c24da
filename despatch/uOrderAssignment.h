#pragma once
#include "core/db/uDatabasePG.h"

#include <QString>
#include <QVariant>

class TCore;
class TPgQuery;

// The filters of one tab of the assignment screen.
struct TAssignmentFilter
{
    bool Allocated = true, PickReady = false, PickingPacking = false;
    bool UnassignedUser = false, UnassignedPriority = false;
    QString OrderBy; // the grid's sort, already checked against its columns
};

struct TAssignmentStatement
{
    QString SQL;
    TSqlParams Params;
};

// Pick-work assignment: job user and priority on the HU lines of orders. Writes join the
// caller's transaction; the history of every change is the database's own (HULINE_BU2).
class TCOrderAssignment
{
public:
    TCOrderAssignment(TCore &core, TPgQuery &query);

    // "1100,1105,1110,1111" by the ticked boxes; empty: no status condition.
    static QString StatusList(const TAssignmentFilter &filter);
    static TAssignmentStatement ByOrderSQL(const TAssignmentFilter &filter, const QString &userClientIDs);
    static TAssignmentStatement ByDetailSQL(const TAssignmentFilter &filter, const QString &userClientIDs);
    static QString UsersSQL();
    static TAssignmentStatement JobHistorySQL(int orderID, int huLineID, const QString &orderBy);

    // Every HU line of the order, whatever its status; a null user clears it.
    void SetOrderJobUser(int orderID, const QVariant &userID);
    // Through the site's function; a null priority clears it.
    void SetOrderJobPriority(int orderID, const QVariant &priority);
    void SetLineJobUser(int huLineID, const QVariant &userID);
    void SetLineJobPriority(int huLineID, const QVariant &priority);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
