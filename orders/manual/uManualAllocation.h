#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "core/db/uDatabasePG.h"

class TCore;
class TPgQuery;
struct TCriterionRow;

// The target settings a manual allocation task keeps for its whole life.
struct TManualTarget
{
    int TargetAreaID = 0; // 0: none chosen
    QString TargetAreaNo;
    bool ExpediteFullHUs = false;
    int ExpediteAreaID = 0;
    bool RouteToOpenBin = false; // else "Route to Area"
};

// The order line as the grid showed it.
struct TManualLine
{
    int OrderLineID = 0;
    int QtyOrdered = 0;
    int QtyNew = 0;
};

// One search row as the grid showed it.
struct TManualCandidate
{
    int HULineID = 0;
    int ItemID = 0;
    int UnitQty = 0;
    int StatusID = 0;
};

// Manual allocation of chosen HU stock to one order line and its undoing. Each writing
// call runs in transactions of its own.
class TCManualAllocation
{
public:
    TCManualAllocation(TCore &core, TPgQuery &query);

    // The ORDERID of the number among the user's clients; -1 when there is none.
    int FindOrder(const QString &orderNo);

    // The order's stage columns, in the order the lines grid shows them.
    static const QStringList &StageColumns();
    // The order's header with its stage sums (bound :ID).
    static QString OrderSQL();
    // The order's lines (bound :ID) and an order line's stock (bound :OL), in orderBy.
    static QString OrderLinesSQL(const QString &orderBy);
    static QString LineStockSQL(const QString &orderBy);

    // The candidate stock of an order line (bound :OL and, with a source area, :AREA).
    static QString CandidateSQL(bool bySourceArea);

    // The NEW orders of the clients for the order picker: the filter with "*" read as
    // "%" (blank: all), and the picker's criteria on order number, priority and client,
    // every value bound.
    static QString OrderPickerSQL(const QString &filter, const QList<TCriterionRow> &criteria,
                                  const QString &clientIDs, TSqlParams &params);

    // Allocates the chosen rows, in their order, until the line's new units are
    // covered. A task id below 1 makes the task first from the target settings (that
    // row is committed on its own and handed back in taskID). Returns the units taken.
    int Allocate(int &taskID, const TManualTarget &target, const TManualLine &line,
                 const QList<TManualCandidate> &rows);

    // Takes an allocated or pick-ready HU line off its order line.
    void Remove(int huLineID);

private:
    void CheckLine(const TManualLine &line, bool lock);
    int MakeTask(const TManualTarget &target);

    TCore &FCore;
    TPgQuery &FQuery;
};
