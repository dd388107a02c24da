#pragma once
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the put-to-light steps after an allocation run decide, apart from the database:
// the sequence numbers of the task's stock, the pigeon-hole split and the department
// rule that routes a handling unit. Numbers come from the caller's generator, drawn
// only when a new one starts.
using TNextNumber = std::function<int()>;

// One allocated stock line of the task, in the order it was read.
struct TPtlStockLine
{
    int HULineID = 0;
    int OrderID = 0;
    QString Department; // grouping by orders: the department's description
    int UnitQty = 0;
    double ProductCube = 0;
    QString SkuNo;
};

// The sequence number of each line, by orders: a block of ordersPerSequence orders
// shares one number, or (byOrderAndDepartment, which wins) every order and department
// pair has its own.
QList<int> SequenceByOrders(const QList<TPtlStockLine> &lines, bool byOrderAndDepartment, int ordersPerSequence,
                            const TNextNumber &next);

// What becomes of one stock line in the pigeon holes: new lines split off (units and
// number), then the units it keeps with its number; it is deleted when it keeps none.
struct TPtlSplit
{
    int Units = 0;
    int Sequence = 0;
};
struct TPtlVolumeLine
{
    QList<TPtlSplit> NewLines;
    int KeepUnits = 0;
    int KeepSequence = 0;
};

// The split of the lines (read by order) into pigeon holes of the capacity. A unit
// larger than a whole pigeon hole raises the message naming the SKU.
QList<TPtlVolumeLine> SequenceByVolume(const QList<TPtlStockLine> &lines, double capacity, const TNextNumber &next);

// One department rule: the catch-all rule matches every department.
extern const QString CatchAllDepartment;
struct TDepartmentRule
{
    QString Department;
    int FromQty = 0; // 0: no bound
    int ToQty = 0;   // 0: no bound
    QList<int> AreaIDs;
    bool ToOpenBin = false;
};

// The first rule for the department and the available units of a handling unit; none
// when no rule matches.
std::optional<int> MatchDepartmentRule(const QList<TDepartmentRule> &rules, const QString &department, int units);
