/*
 * Two helpers for screens: a search of a menu by object name, and a maker of grid cell painters
 * whose closure keeps its own copy of the status list.
 */
#include "imports/uImportsScreenParts.h"

#include "core/widgets/ufrmBase.h"
#include "platform/db/pgquery.h"

#include <QAction>
#include <QMenu>

QAction *PopupItem(const QMenu *menu, const char *name)
{
    // The menu's own actions are compared; an item inside a submenu is not found.
    for (QAction *action : menu->actions())
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

TDrawColumnCellEvent StatusCellPainter(const QList<std::pair<QString, QString>> &statusCells,
                                       QColor (*colour)(int statusID))
{
    return [statusCells, colour](TDBGrid &grid, TPgQuery &row, TGridDrawCell &cell) {
        TfrmBase::DrawAlternateRowCell(grid, row, cell);
        // A selected cell keeps what the base painter chose, so the selection stays visible.
        if (!cell.Column || cell.Selected)
            return;
        for (const auto &[display, status] : statusCells) {
            if (cell.Column->FieldName() != display)
                continue;
            const QColor c = colour(row.FieldByName(status).AsInteger());
            if (c.isValid())
                cell.Background = c;
        }
    };
}
