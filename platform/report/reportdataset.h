#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class TPgQuery;
class TReportDataSet;

// One row of a report dataset as filters and calculated columns read it.
class TReportRow
{
public:
    TReportRow(const TReportDataSet &dataSet, int row) : m_ds(dataSet), m_row(row) {}
    // NULL (an invalid variant) for an unknown name.
    QVariant Value(const QString &field) const;
    QString AsString(const QString &field) const { return Value(field).toString(); }
    double AsFloat(const QString &field) const { return Value(field).toDouble(); }

private:
    const TReportDataSet &m_ds;
    int m_row;
};

// A named table of values that a layout prints: column names compared without case,
// rows filled from a query or in memory. A filter and calculated columns apply while
// rows are filled; a detail dataset names its master and the fields that link them.
class TReportDataSet
{
public:
    explicit TReportDataSet(QString name = QString()) : m_name(std::move(name)) {}

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // Fill-time rules; set them before filling. A calculated column is worked out once
    // per row, after the row's own columns, in the order added (so it may read earlier
    // calculated columns); the filter sees the calculated columns too.
    void SetFilter(std::function<bool(const TReportRow &)> filter) { m_filter = std::move(filter); }
    void AddCalculatedColumn(const QString &name, std::function<QVariant(const TReportRow &)> calc);

    // Replaces the rows with every row of the open query, from its first; the query is
    // left on its first row.
    void Fill(TPgQuery &query);
    // Replaces the columns and rows; a short row reads NULL for its missing columns.
    void Fill(const QStringList &columns, const std::vector<QVariantList> &rows);
    void Clear();

    // A detail dataset's rows for a master row are those whose detail fields equal the
    // master's current values of the master fields (names separated by ";").
    void SetMaster(const QString &masterName, const QString &masterFields, const QString &detailFields);
    const QString &MasterName() const { return m_masterName; }
    bool IsDetail() const { return !m_masterName.isEmpty(); }
    // The rows linked to a master row (all rows when not a detail).
    std::vector<int> RowsFor(const TReportDataSet *master, int masterRow) const;

    int ColumnCount() const { return int(m_columns.size()); }
    const QStringList &Columns() const { return m_columns; }
    // -1 for an unknown column.
    int ColumnIndex(const QString &name) const;
    int RowCount() const { return int(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    QVariant Value(int row, int column) const;
    QVariant Value(int row, const QString &field) const { return Value(row, ColumnIndex(field)); }

private:
    void AddRow(QVariantList values);
    void Rebuild();

    QString m_name;
    QStringList m_columns;
    QHash<QString, int> m_index; // upper-case name -> column
    std::vector<QVariantList> m_rows;
    std::function<bool(const TReportRow &)> m_filter;
    std::vector<std::pair<QString, std::function<QVariant(const TReportRow &)>>> m_calculated;
    QString m_masterName;
    QStringList m_masterFields;
    QStringList m_detailFields;
};
