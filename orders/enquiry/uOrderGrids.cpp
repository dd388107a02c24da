/*
 * Adds the listed columns to a grid in list order; "?VAS" becomes field VAS with a tick box.
 */
#include "orders/enquiry/uOrderGrids.h"

#include "platform/grid/dbgrid.h"

void AddOrderGridColumns(TDBGrid *grid, const TOrderGridColumns &columns, int width)
{
    for (const auto &[field, title] : columns) {
        const bool tick = field[0] == '?';
        grid->AddColumn(QLatin1String(tick ? field + 1 : field), QString::fromUtf8(title), width).SetCheckBox(tick);
    }
}
