/*
 * Shares each group's available units among its lines one at a time. After every unit the whole
 * list is re-ordered, and the next unit goes to the first line of the group that still wants one.
 * The order left by one group carries over to the next. ShareOut and ShareOutReference differ only
 * in how they compare and re-order.
 */
#include "orders/allocation/uScaleShare.h"

#include "orders/allocation/uBubblePasses.h"

#include <algorithm>
#include <vector>

namespace {

// Shared plus ToShare stays equal to the units the line asked for.
struct TShareState
{
    int Line = 0; // index into the lines
    int Group = 0;
    int Shared = 0;
    int ToShare = 0;
};

// The re-ordering exchanges a pair when both hold units and the first is the fuller,
// or when the second holds nothing yet.
bool Exchanges(const TShareState &a, const TShareState &b)
{
    // Also true when both hold nothing, so this is no strict ordering and must not be given to
    // std::sort.
    if (b.Shared == 0)
        return true;
    // For 2 of 6 against 1 of 4, 2 * 4 > 1 * 6 exchanges them; equal shares stay put.
    if (a.Shared == 0)
        return false;
    // a.Shared / (a.Shared + a.ToShare) > b.Shared / (b.Shared + b.ToShare), exactly.
    return qint64(a.Shared) * (b.Shared + b.ToShare) > qint64(b.Shared) * (a.Shared + a.ToShare);
}

bool ExchangesByRatio(const TShareState &a, const TShareState &b)
{
    if (b.Shared == 0)
        return true;
    if (a.Shared == 0)
        return false;
    const double ra = double(a.Shared) / double(a.Shared + a.ToShare);
    const double rb = double(b.Shared) / double(b.Shared + b.ToShare);
    return ra > rb;
}

std::vector<TShareState> Start(const QList<TShareLine> &lines)
{
    std::vector<TShareState> list;
    list.reserve(size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i)
        list.push_back({i, lines[i].Group, 0, lines[i].Units});
    return list;
}

QList<int> Result(const std::vector<TShareState> &list, qsizetype count)
{
    QList<int> shared(count, 0);
    // Line leads back to the caller's order, which the re-ordering has lost.
    for (const TShareState &s : list)
        shared[s.Line] = s.Shared;
    return shared;
}

template <class Reorder>
QList<int> Share(const QList<TShareLine> &lines, const QList<int> &available, Reorder reorder)
{
    std::vector<TShareState> list = Start(lines);
    for (int group = 0; group < available.size(); ++group) {
        int left = available[group];
        while (left > 0) {
            TShareState *taker = nullptr;
            for (TShareState &s : list)
                if (s.Group == group && s.ToShare > 0) {
                    taker = &s;
                    break;
                }
            // Units nobody in the group wants stay unshared.
            if (!taker)
                break;
            ++taker->Shared;
            --taker->ToShare;
            --left;
            // Moves the entries, so taker must not be used after this.
            reorder(list);
        }
    }
    return Result(list, lines.size());
}

} // namespace

QList<int> ShareOutReference(const QList<TShareLine> &lines, const QList<int> &available)
{
    return Share(lines, available, [](std::vector<TShareState> &list) { LiteralBubblePasses(list, &ExchangesByRatio); });
}

QList<int> ShareOut(const QList<TShareLine> &lines, const QList<int> &available)
{
    return Share(lines, available, [](std::vector<TShareState> &list) {
        SettledBubblePasses(list, &Exchanges, [](const TShareState &s) { return s.Shared == 0; });
    });
}
