/*
 * Works out put-to-light numbers and rule matches purely in memory. Both sequencing functions walk
 * the lines once and compare each with the one before, so an order's lines must arrive next to
 * each other. Numbers come from the caller's callback at the moment a new one starts.
 * MatchDepartmentRule stands apart from them and answers with a position in the caller's list.
 */
#include "orders/allocation/uPtlPlan.h"

#include "platform/exception.h"

#include <cmath>

const QString CatchAllDepartment = QStringLiteral("catch_all");

namespace {

// Cubes are measured values: a share that is 3 on paper must not come out as 2.999….
constexpr double kCubeSlack = 1e-9;

} // namespace

QList<int> SequenceByOrders(const QList<TPtlStockLine> &lines, bool byOrderAndDepartment, int ordersPerSequence,
                            const TNextNumber &next)
{
    QList<int> numbers;
    numbers.reserve(lines.size());
    // Zero or a negative setting counts as one order per number. With 2 per block, lines of orders
    // 7, 7, 8, 9 share one number up to order 8, and order 9 draws the next.
    const int perBlock = std::max(1, ordersPerSequence);
    int current = 0;
    int ordersInBlock = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const TPtlStockLine &l = lines[i];
        const bool newOrder = i == 0 || l.OrderID != lines[i - 1].OrderID;
        if (byOrderAndDepartment) {
            if (newOrder || l.Department != lines[i - 1].Department)
                current = next();
        } else if (newOrder) {
            if (i == 0 || ordersInBlock >= perBlock) {
                current = next();
                ordersInBlock = 0;
            }
            ++ordersInBlock;
        }
        numbers.append(current);
    }
    return numbers;
}

QList<TPtlVolumeLine> SequenceByVolume(const QList<TPtlStockLine> &lines, double capacity, const TNextNumber &next)
{
    QList<TPtlVolumeLine> plan;
    if (capacity <= 0)
        return plan;
    plan.reserve(lines.size());
    int current = 0;
    double room = 0;
    bool startNew = true;
    for (int i = 0; i < lines.size(); ++i) {
        const TPtlStockLine &l = lines[i];
        if (i > 0 && l.OrderID != lines[i - 1].OrderID)
            startNew = true;
        if (startNew) {
            current = next();
            room = capacity;
            startNew = false;
        }
        const double cube = std::max(0.0, l.ProductCube);
        int n = l.UnitQty;
        TPtlVolumeLine out;
        // With capacity 10, cube 3 and 5 units, 15 exceeds 10, so 3 units are split off; the other
        // 2 take the next number and leave room 4 for the order's next line.
        while (n > 0 && n * cube > room + kCubeSlack) {
            const int fit = int(std::floor(room / cube + kCubeSlack));
            if (fit >= 1) {
                out.NewLines.append({fit, current});
                n -= fit;
            } else if (capacity + kCubeSlack < cube) {
                throw Exception(QStringLiteral("The Pigeon hole cube is smaller than a single unit of ") + l.SkuNo
                                + QStringLiteral(". We cannot perform sequencing based on dimensions. Please review."));
            }
            current = next();
            room = capacity;
        }
        out.KeepUnits = n;
        out.KeepSequence = current;
        room -= n * cube;
        // A full hole only sets the flag, so no number is drawn when no line follows.
        if (room <= kCubeSlack)
            startNew = true;
        plan.append(out);
    }
    return plan;
}

std::optional<int> MatchDepartmentRule(const QList<TDepartmentRule> &rules, const QString &department, int units)
{
    for (int i = 0; i < rules.size(); ++i) {
        const TDepartmentRule &r = rules[i];
        if (r.Department != department && r.Department != CatchAllDepartment)
            continue;
        // Both bounds are inclusive: a rule from 5 to 10 takes 5 and 10 units.
        if (r.FromQty != 0 && r.FromQty > units)
            continue;
        if (r.ToQty != 0 && r.ToQty < units)
            continue;
        return i;
    }
    return std::nullopt;
}
