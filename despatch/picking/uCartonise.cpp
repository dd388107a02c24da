/*
 * Shares units out over boxes by cube alone, on plain values without a database. Cartonise walks
 * the lines in order with one DU open at a time: UnitsThatFit tells how much of a line that DU
 * still takes, and ChooseBox picks the next box once nothing more fits.
 */
#include "despatch/picking/uCartonise.h"

#include <cmath>

namespace {
// Cubes are sums of products of decimals; what is lost in binary rounding is far below this.
constexpr double kCubeTolerance = 1e-9;
} // namespace

int UnitsThatFit(double free, double unitCube)
{
    if (unitCube <= 0 || free <= 0)
        return 0;
    // A quotient of 2.9999999999 counts as 3, where a bare floor would give 2.
    return int(std::floor(free / unitCube + kCubeTolerance));
}

int ChooseBox(const QList<TCartonBox> &boxes, double volume)
{
    int smallest = -1, largest = -1;
    for (int i = 0; i < boxes.size(); ++i) {
        const double cube = boxes[i].Cube;
        if (cube + kCubeTolerance >= volume && (smallest < 0 || cube < boxes[smallest].Cube))
            smallest = i;
        if (largest < 0 || cube > boxes[largest].Cube)
            largest = i;
    }
    return smallest >= 0 ? smallest : largest;
}

TCartonPlan Cartonise(const QList<TCartonLine> &lines, const QList<TCartonBox> &boxes)
{
    TCartonPlan plan;
    double toPlace = 0;
    for (const TCartonLine &l : lines)
        toPlace += l.Qty * l.UnitCube;
    double free = 0;
    int du = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const TCartonLine &line = lines[i];
        int left = line.Qty;
        while (left > 0) {
            int fit = UnitsThatFit(free, line.UnitCube);
            if (fit == 0) {
                const int box = ChooseBox(boxes, toPlace);
                if (box >= 0) {
                    plan.DUs.append({box, line.BinID});
                    du = int(plan.DUs.size()) - 1;
                    // Overwrites the room left in the previous DU, which is not opened again.
                    free = boxes[box].Cube;
                    fit = UnitsThatFit(free, line.UnitCube);
                }
                // No boxes, a unit bigger than the box or a unit cube of zero end the plan here,
                // since going on would loop forever.
                if (fit == 0) {
                    plan.Error = QStringLiteral("Biggest DU too small for style ") + line.StyleNo
                                 + QStringLiteral(" size ") + line.SizeDesc;
                    return plan;
                }
            }
            const int placed = fit < left ? fit : left;
            // Ten units with room for four give a split of 4; a next DU with room for six then
            // takes the line itself with 6.
            plan.Placements.append({i, du, placed, fit < left});
            left -= placed;
            free -= placed * line.UnitCube;
            toPlace -= placed * line.UnitCube;
        }
    }
    return plan;
}

QString DUNumber(int duID)
{
    return QStringLiteral("W") + QStringLiteral("%1").arg(duID, 6, 10, QLatin1Char('0'));
}
