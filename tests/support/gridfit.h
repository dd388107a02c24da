#pragma once
// Whether a shown screen's grids show their titles and values whole.
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QString>
#include <QStringList>
#include <QTabWidget>

// "grid.FIELD" of every visible column, of every grid under screen, whose title does not
// fit its width. Tab pages are brought forward one by one, as a user would look at them.
inline QStringList CutGridTitles(QWidget *screen)
{
    for (QTabWidget *tabs : screen->findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
        }
    QStringList cut;
    for (TDBGrid *grid : screen->findChildren<TDBGrid *>()) {
        const QFontMetrics metrics = grid->horizontalHeader()->fontMetrics();
        for (int c = 0; c < grid->ColumnCount(); ++c) {
            const TDBGridColumn &column = grid->Columns(c);
            if (column.Visible() && column.Width() < metrics.horizontalAdvance(column.Title()) + 8)
                cut << grid->objectName() + u'.' + column.FieldName();
        }
    }
    return cut;
}

// Whether the column of the grid shows the current record's value of its field whole.
inline bool ShowsWhole(TDBGrid &grid, const QString &fieldName)
{
    const TDBGridColumn *column = grid.FindColumn(fieldName);
    const TField *field = column ? column->Field() : nullptr;
    return field && column->Width() >= grid.fontMetrics().horizontalAdvance(TDBGrid::DisplayText(*field)) + 6;
}
