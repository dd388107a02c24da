#pragma once
#include "platform/grid/dbgrid.h"

#include <QString>
#include <QStringList>

// Free routines over a data grid and its sort list.

// Shows or hides the first column of the field (names compared ignoring case); nothing
// happens when the grid has none.
void GridColumnSetVisible(TDBGrid *grid, const QString &fieldName, bool visible);

// A condition to append after a column name, from the field's values over the grid's
// selected rows: "= v" for one distinct value, "in (v1,v2)" for several, in order of first
// appearance. kind follows the field-type codes: 1 (text) quoted, 11 (date-time) its date
// quoted, any other the trimmed text (quoted unless it is a number). NULL values are left
// out; when all are NULL the condition is "is null". The dataset's cursor stays where it is.
void GridSelectionFilter(TDBGrid *grid, const QString &fieldName, int kind, QString &result);

// The same for the selected row with the given 0-based index (in selection order) alone:
// moves the dataset to that row and gives "= v", or "is null" for a NULL value.
void GridSelectedRowFilter(TDBGrid *grid, const QString &fieldName, int kind, QString &result, int index);

// Takes the " DESC" marks off the sort columns (trimming them) and returns the columns
// that had one.
QStringList ExtractDescendingColumns(QStringList &columns);
// Puts " DESC" back on the columns named in descending (compared ignoring case).
void RestoreDescendingColumns(QStringList &columns, const QStringList &descending);

// Drops from the sort order (columns separated by ",", each optionally " DESC") every
// column that one of the optional columns contains (ignoring case) and that no entry of
// the select list contains; the others keep their order and marks. Returns true.
bool RemoveHiddenSortColumns(const QString &selectList, const QStringList &optionalColumns, QString &sortOrder);
