#pragma once
#include "platform/grid/dbgrid.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QRawFont>
#include <QStyledItemDelegate>

#include <functional>
#include <utility>
#include <vector>

// The table a TDBGrid shows: a snapshot of which result it shows (its generation and
// row count) and the grid's columns. Values are read from the dataset when asked for,
// never copied row by row; while painting, the rows being painted are read once each.
class TDBGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TDBGridModel(TDBGrid *grid);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // True while the dataset still holds the result the snapshot was taken of.
    bool ShowsCurrentResult() const;
    // Takes a new snapshot of the dataset (or of none).
    void TakeSnapshot(TPgQuery *dataSet);
    quint64 Generation() const { return m_generation; }

    // Rows are read once per paint.
    void BeginPaint();
    void EndPaint();
    // The cell as the grid paints it; outside a paint, valid until the next call.
    const TGridDrawCell &Cell(int row, int column) const;

    // See TDBGrid::VisitRecord; row is 0-based.
    bool VisitRow(int row, const std::function<void(TPgQuery &dataSet)> &read) const;
    // True while some grid has the dataset on a record only to read it.
    static bool BeingRead(const TPgQuery *dataSet);

    // Model notifications for the grid's column changes.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void BeginInsertColumn(int column) { beginInsertColumns(QModelIndex(), column, column); }
    void EndInsertColumn() { endInsertColumns(); }
    void BeginRemoveColumn(int column) { beginRemoveColumns(QModelIndex(), column, column); }
    void EndRemoveColumn() { endRemoveColumns(); }
    bool BeginMoveColumn(int from, int to);
    void EndMoveColumn() { endMoveColumns(); }
    void TitleChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }

private:
    void ReadRow(int row, std::vector<TGridDrawCell> &cells) const;
    void FillCell(TPgQuery *dataSet, int row, int column, TGridDrawCell &cell) const;

    TDBGrid *m_grid;
    QPointer<TPgQuery> m_dataSet;
    bool m_active = false;
    quint64 m_generation = 0;
    int m_rows = 0;

    bool m_painting = false;
    mutable QHash<int, std::vector<TGridDrawCell>> m_painted;
    mutable std::vector<TGridDrawCell> m_scratch;
};

// Paints cells as the model's Cell gives them, without going through item roles.
class TDBGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TDBGridDelegate(TDBGrid *grid, TDBGridModel *model);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void DrawText(QPainter *painter, const QRect &rect, const QString &text, Qt::Alignment alignment,
                  const QFont &font) const;
    void DrawCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QRect &inner, bool checked) const;

    struct TCheckBoxLook
    {
        const QStyle *Style;
        QSize Size;
        qreal Ratio;
        int State;
        qint64 Palette;
        bool operator==(const TCheckBoxLook &) const = default;
    };

    TDBGrid *m_grid;
    TDBGridModel *m_model;
    mutable QRawFont m_rawFont;
    mutable QFont m_rawFontOf;
    mutable std::vector<std::pair<TCheckBoxLook, QPixmap>> m_checkBoxes;
};
