#pragma once
#include "platform/grid/dbgrid.h"

#include <QColor>
#include <QList>
#include <QString>

#include <utility>

class QAction;
class QMenu;

// The pop-up item of that object name; null when there is none.
QAction *PopupItem(const QMenu *menu, const char *name);

// The cell painter of the import monitors: alternate rows, and each status cell (display
// field, status field) in the colour of its status, unless that colour is invalid.
TDrawColumnCellEvent StatusCellPainter(const QList<std::pair<QString, QString>> &statusCells,
                                       QColor (*colour)(int statusID));
