#pragma once
#include <QList>

#include <utility>

class TDBGrid;

// Field and title of a column of the order screens' grids; a field written "?FIELD"
// shows as a tick box.
using TOrderGridColumns = QList<std::pair<const char *, const char *>>;

void AddOrderGridColumns(TDBGrid *grid, const TOrderGridColumns &columns, int width = 80);
