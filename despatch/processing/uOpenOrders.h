#pragma once
#include "core/db/uDatabasePG.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

class TCore;
class TPgQuery;

// The drill-down fields of the open-order list, in the order their columns come.
enum TOrderDrill {
    odDepartment, odType, odStyle, odColour, odSize, odSKU, odClient, odCustomer,
    odItemAtt1, odItemAtt2, odItemAttValue1, odItemAttValue2, odItemAttValue3,
    odCount
};
using TOrderDrills = std::array<bool, odCount>;

// The filters as the screen reads them: keys empty for "[all]", texts untrimmed.
struct TOpenOrderFilter
{
    QString ClientID;
    QStringList UserClientIDs; // the bound when no client is chosen
    QString OrderTypeID;
    QString OrderNo;
    QString Priority;
    bool ByDate = false;
    QDate From, To;
    QString DepartmentNo;
    QString StyleNo;
    bool New = true, Allocated = false, PickingPacking = false, PackedChecked = false, Sealed = false,
         UnderInvestigation = false;
};

struct TOpenOrderStatement
{
    QString SQL;
    TSqlParams Params;
    QString GroupColumns; // the ticked drill-down columns, joined by ","
    QString OrderBy;      // the sort list that reached the statement
};

// The open-order list: one row per order at 1400, 1410 or 1420, or per order and
// combination of the ticked drill-down fields, with the line quantities summed in the
// database. The text comes from fixed fragments only; every filter value is bound.
class TCOpenOrders
{
public:
    TCOpenOrders(TCore &core, TPgQuery &query);

    // The database columns of each drill-down field, and all of them in one list (the
    // names a sort column is checked against when its field is not ticked).
    static QStringList DrillColumns(TOrderDrill drill);
    static QStringList AllDrillColumns();
    // The grid fields each drill-down field shows.
    static QStringList DrillFields(TOrderDrill drill);

    // A chosen department or style ticks its field, so a filtered field always shows.
    static void TickFilteredFields(const TOpenOrderFilter &filter, TOrderDrills &drills);

    // sortFields is the grid's list ("FIELD" or "FIELD DESC", by ","): columns of unticked
    // drill-down fields are dropped, and of the rest only names of this select list with
    // at most " DESC" reach ORDER BY.
    static TOpenOrderStatement Build(const TOpenOrderFilter &filter, const TOrderDrills &drills,
                                     const QString &sortFields);

    // Runs the statement on the query, which is left open on the result.
    void Run(const TOpenOrderStatement &statement);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
