#pragma once
#include "core/db/uDatabasePG.h"
#include "inventory/movements/uProcessMovementsView.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class TCore;
class TPgQuery;

// One row of the movement view: its fields by name, a null QVariant for NULL.
using TMovementRow = QHash<QString, QVariant>;

// The handheld work columns the actions hand out.
enum class TJobColumn { User, Priority };

// What a row needs to be turned back into its HU lines: the boxes and tables of the view
// that showed it, and the clients that view was bounded by.
struct TMovementScope
{
    TMovementView View;
    QString CustomerID, ClientID;
    QStringList UserClientIDs;
};

// The writing actions of movement processing. Each joins the caller's transaction, reads
// the current state of the units it changes under row locks, and leaves the commit to the
// caller.
class TCMovementActions
{
public:
    TCMovementActions(TCore &core, TPgQuery &query);

    static constexpr int MaxLinesStatement = 4096;

    // The current record of the dataset as a row.
    static TMovementRow RowOf(TPgQuery &dataSet);

    // The statement that finds a row's HU lines: its group values of the boxes that narrow,
    // null as "is null", the scope's clients, the view's joins. Empty when it would be
    // longer than MaxLinesStatement.
    static QString RowLinesStatement(const TMovementScope &scope, const TMovementRow &row, TSqlParams &params);
    // The row's HULINEIDs; nullopt when the statement is too long to run.
    std::optional<QList<int>> GetRowHULines(const TMovementScope &scope, const TMovementRow &row);

    // Every route of each unit goes, the archive row of the route it pointed at stamped
    // with the user; a system route (types 200, 201) refuses the whole action. Units
    // without a route are passed over. Gives the units whose route was cleared.
    int RemoveRoutes(const QList<int> &huIDs);
    // Units in transit go back to idle; gives their count.
    int PutDownHUs(const QList<int> &huIDs);
    // Each decanting line merges into an available line of its unit and item without
    // destination or order, or else becomes available itself. Lines no longer decanting
    // are passed over; gives the lines taken back.
    int RemoveDecanting(const QList<int> &huLineIDs);

    // JOBUID or JOBPRIORITY of the lines; a null value clears it.
    void SetLinesJob(TJobColumn column, const QList<int> &huLineIDs, const QVariant &value);
    // The same for the route each unit points at.
    void SetRoutesJob(TJobColumn column, const QList<int> &huIDs, const QVariant &value);

private:

    TCore &FCore;
    TPgQuery &FQuery;
};
