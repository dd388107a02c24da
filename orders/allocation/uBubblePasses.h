#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

// The re-ordering rules of the share-outs are bubble passes: as many passes as the list
// has entries, each exchanging neighbours from the front where exchanges(first, second)
// holds. Both rules exchange every pair whose second entry is empty (has received
// nothing) and no pair whose first entry alone is empty.

// One literal pass; whether it exchanged anything.
template <class T, class Exchanges>
bool BubblePass(std::vector<T> &list, Exchanges exchanges)
{
    bool changed = false;
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        if (exchanges(list[i], list[i + 1])) {
            std::swap(list[i], list[i + 1]);
            changed = true;
        }
    return changed;
}

// The literal rule: list.size() passes.
template <class T, class Exchanges>
void LiteralBubblePasses(std::vector<T> &list, Exchanges exchanges)
{
    for (std::size_t pass = 0; pass < list.size(); ++pass)
        BubblePass(list, exchanges);
}

// The same result with few passes. Once the empty entries lead and no pair behind them
// exchanges, a pass only moves the first empty entry behind the other empty ones; the
// remaining passes are then one rotation of that block.
template <class T, class Exchanges, class Empty>
void SettledBubblePasses(std::vector<T> &list, Exchanges exchanges, Empty empty)
{
    std::size_t passes = list.size();
    while (passes > 0) {
        std::size_t leading = 0;
        while (leading < list.size() && empty(list[leading]))
            ++leading;
        bool settled = true;
        for (std::size_t i = leading; settled && i + 1 < list.size(); ++i)
            settled = !exchanges(list[i], list[i + 1]);
        if (settled) {
            if (leading > 1)
                std::rotate(list.begin(), list.begin() + long(passes % leading), list.begin() + long(leading));
            return;
        }
        BubblePass(list, exchanges);
        --passes;
    }
}
