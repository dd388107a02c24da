#pragma once
#include "core/stock/uStockStatuses.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct TAllocateType;

// One candidate stock line of the allocation's stock search, as the search read it.
struct TStockCandidate {
    int HULineID = 0;
    int HUID = 0;
    int ItemID = 0;
    int UnitQty = 0;
    int HUTypeID = 0;
    int RouteID = 0; // 0: no open route
    int RouteTypeID = 0;
    int RouteAreaID = 0;
    int AreaID = 0;
    int BinID = 0;
    // Read by the stock search: its take re-checks the HU, bin, area and expiry seen here.
    bool Searched = false;
    QString Expiry;       // the expiry attribute when the type names one
    double UnitValue = 0; // the item attribute value of one unit, 0 without value allocation
    int HULineCount = 0;  // lines of its HU
    int HUItemCount = 0;  // distinct items of its HU
    QString ItemAtt1, ItemAtt2;
    bool FlowThrough = false; // its area is a flow-through area
};

// How much a line still asks for in one routine.
struct TLineNeed {
    int Units = 0;
    double Value = 0;
    bool ByValue = false; // measured by item attribute value
    bool Scaled = false;  // a share of the scaling path
};

constexpr int kAllocatedStatus = kAllocated;
constexpr int kPickReadyStatus = kPickReady;
constexpr int kPackedStatus = kPacked;
constexpr int kAllocationRouteType = 200; // routes planned by allocation
constexpr int kPickUnitType = 2;

// Whether stock with this expiry attribute (eight digits, year month day) may be taken
// at now: within expiry up to the start of that day, expired after it. A missing value
// passes; one that is no date fails.
bool ExpiryAllows(const QString &expiry, bool withinExpiry, const QDateTime &now);

// Whether the stock stands in one of the type's target areas.
bool InTargetArea(const TStockCandidate &c, const TAllocateType &type);

// The whole-HU pass: an unrouted single-line HU that is no pick unit, not more than
// needed (by value: not worth more, unless over-allocation is allowed), not expired.
bool FirstPassAccepts(const TStockCandidate &c, const TAllocateType &type, const TLineNeed &need, const QDateTime &now);

// The unit pass: unrouted or routed by allocation to a target (or the staging area),
// no pick unit or mixed HU outside the targets unless the type allows, not expired, and
// worth something by value.
bool SecondPassAccepts(const TStockCandidate &c, const TAllocateType &type, const TLineNeed &need,
                       const QDateTime &now);

// The status stock taken in the whole-HU pass gets: packed with PackFullHUs, else pick
// ready in a target area, else allocated.
int FirstPassStatus(const TStockCandidate &c, const TAllocateType &type);
// The status of stock taken in the unit pass before the whole-line rule: pick ready in a
// target area, else allocated.
int SecondPassStatus(const TStockCandidate &c, const TAllocateType &type);

// Units to take from a candidate in the unit pass; none when it must be passed over
// (worth more than needed without over-allocation).
std::optional<int> UnitsToTake(const TStockCandidate &c, const TLineNeed &need, bool overAllocate);
