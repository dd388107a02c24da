/*
 * Decides whether a stock candidate may go to an order line, how many of its units go and which
 * status they get. The whole-HU pass and the unit pass each have an accept test and a status
 * function, and UnitsToTake sizes the unit pass. Everything is worked out from the arguments, with
 * no database access or stored state, so a candidate must already carry its route, area, expiry
 * and HU counts.
 */
#include "orders/allocation/uAllocateRules.h"

#include "orders/allocation/uAllocateType.h"

#include <cmath>

namespace {

// Zero means no area and never matches. The list holds IDs as text, so the number is compared in
// its decimal form.
bool IsTargetArea(int areaID, const TAllocateType &type)
{
    return areaID != 0 && type.TargetAreaIDList.contains(QString::number(areaID));
}

} // namespace

bool ExpiryAllows(const QString &expiry, bool withinExpiry, const QDateTime &now)
{
    if (expiry.isEmpty())
        return true;
    if (expiry.size() != 8)
        return false;
    // toInt would also read a part with a sign or leading space, so each character is checked
    // first.
    for (QChar ch : expiry)
        if (!ch.isDigit())
            return false;
    const QDate day(expiry.left(4).toInt(), expiry.mid(4, 2).toInt(), expiry.mid(6, 2).toInt());
    // Eight digits can still be no date, such as a thirtieth of February.
    if (!day.isValid())
        return false;
    const QDateTime start = day.startOfDay();
    // The two modes are exact opposites: the first instant of the day still counts as within
    // expiry.
    return withinExpiry ? now <= start : now > start;
}

bool InTargetArea(const TStockCandidate &c, const TAllocateType &type)
{
    return IsTargetArea(c.AreaID, type);
}

bool FirstPassAccepts(const TStockCandidate &c, const TAllocateType &type, const TLineNeed &need, const QDateTime &now)
{
    if (c.RouteID != 0 || c.HUTypeID == kPickUnitType || c.HULineCount != 1)
        return false;
    // By value the whole HU is weighed: 10 units worth 2.5 each make 25, refused for a need of 20
    // unless over-allocation is on. An exact match passes.
    if (need.ByValue) {
        if (c.UnitValue * c.UnitQty > need.Value && !type.ItemAttValueOverAllocate)
            return false;
    } else if (c.UnitQty > need.Units) {
        return false;
    }
    return type.ExpiryField.isEmpty() || ExpiryAllows(c.Expiry, type.WithinExpiry, now);
}

bool SecondPassAccepts(const TStockCandidate &c, const TAllocateType &type, const TLineNeed &need, const QDateTime &now)
{
    if (c.RouteID != 0) {
        const bool toTarget = c.RouteTypeID == kAllocationRouteType && IsTargetArea(c.RouteAreaID, type);
        const bool toStaging = !need.Scaled && type.StageBeforePacking && c.RouteTypeID == kAllocationRouteType &&
                               c.RouteAreaID != 0 && QString::number(c.RouteAreaID) == type.StagingAreaID;
        // A route leading anywhere else means the stock is already bound for another purpose.
        if (!toTarget && !toStaging)
            return false;
    }
    if (!InTargetArea(c, type)) {
        if (c.HUTypeID == kPickUnitType && (need.Scaled || !type.PTLIntegration))
            return false;
        if (!type.UseMixedHUs && c.HUItemCount > 1)
            return false;
    }
    if (!type.ExpiryField.isEmpty() && !ExpiryAllows(c.Expiry, type.WithinExpiry, now))
        return false;
    // Stock worth nothing would use up units without reducing the value still needed.
    return !need.ByValue || c.UnitValue * c.UnitQty > 0;
}

int FirstPassStatus(const TStockCandidate &c, const TAllocateType &type)
{
    if (type.PackFullHUs)
        return kPackedStatus;
    return SecondPassStatus(c, type);
}

int SecondPassStatus(const TStockCandidate &c, const TAllocateType &type)
{
    return InTargetArea(c, type) ? kPickReadyStatus : kAllocatedStatus;
}

std::optional<int> UnitsToTake(const TStockCandidate &c, const TLineNeed &need, bool overAllocate)
{
    if (!need.ByValue)
        return need.Units < c.UnitQty ? need.Units : c.UnitQty;
    const double value = c.UnitValue * c.UnitQty;
    if (value > need.Value && !overAllocate)
        return std::nullopt;
    // Rounds up to the units that cover the need: 10 units worth 2.5 against 12 gives 4.8, so 5.
    // The small subtraction stops a quotient like 4.0000000000001 from costing an extra unit. A
    // single unit cannot be divided and is taken as it is.
    if (value > need.Value && c.UnitQty >= 2)
        return std::min(c.UnitQty, int(std::ceil(need.Value / c.UnitValue - 1e-9)));
    return c.UnitQty;
}
