/*
 * Keeps a report table in memory and links detail rows to master rows. Both Fill overloads set the
 * columns, drop the old rows, let Rebuild append the calculated columns and index the names, then
 * pass rows to AddRow, which computes and filters them. Filter and calculations must therefore be
 * set before filling.
 */
#include "platform/report/reportdataset.h"

#include "platform/db/pgquery.h"
#include "platform/exception.h"

QVariant TReportRow::Value(const QString &field) const { return m_ds.Value(m_row, field); }

void TReportDataSet::AddCalculatedColumn(const QString &name, std::function<QVariant(const TReportRow &)> calc)
{
    m_calculated.emplace_back(name, std::move(calc));
}

void TReportDataSet::Rebuild()
{
    m_index.clear();
    // A calculated column named like a filled one gets no column of its own; AddRow then
    // overwrites the filled value.
    for (const auto &c : m_calculated)
        if (!m_columns.contains(c.first, Qt::CaseInsensitive))
            m_columns << c.first;
    for (int i = 0; i < m_columns.size(); ++i)
        m_index.insert(m_columns[i].toUpper(), i);
}

void TReportDataSet::AddRow(QVariantList values)
{
    while (values.size() < m_columns.size())
        values << QVariant();
    // The row is stored before it is complete because TReportRow reads by row number; the filter
    // can still take it out again below.
    m_rows.push_back(std::move(values));
    const int row = int(m_rows.size()) - 1;
    for (const auto &c : m_calculated)
        m_rows.back()[ColumnIndex(c.first)] = c.second(TReportRow(*this, row));
    if (m_filter && !m_filter(TReportRow(*this, row)))
        m_rows.pop_back();
}

void TReportDataSet::Fill(TPgQuery &query)
{
    QStringList columns;
    for (int i = 0; i < query.FieldCount(); ++i)
        columns << query.Fields(i).FieldName();
    m_columns = columns;
    m_rows.clear();
    Rebuild();
    for (query.First(); !query.Eof(); query.Next()) {
        QVariantList values;
        values.reserve(m_columns.size());
        for (int i = 0; i < query.FieldCount(); ++i) {
            const TField &f = query.Fields(i);
            values << (f.IsNull() ? QVariant() : f.AsVariant());
        }
        AddRow(std::move(values));
    }
    query.First();
}

void TReportDataSet::Fill(const QStringList &columns, const std::vector<QVariantList> &rows)
{
    m_columns = columns;
    m_rows.clear();
    Rebuild();
    // A row longer than the column list is cut, so its surplus values cannot land in the
    // calculated columns.
    for (const auto &r : rows)
        AddRow(r.mid(0, columns.size()));
}

void TReportDataSet::Clear()
{
    // Drops the rows only; columns, filter and link stay.
    m_rows.clear();
}

void TReportDataSet::SetMaster(const QString &masterName, const QString &masterFields, const QString &detailFields)
{
    m_masterName = masterName;
    m_masterFields = masterFields.split(u';', Qt::SkipEmptyParts);
    m_detailFields = detailFields.split(u';', Qt::SkipEmptyParts);
    // RowsFor pairs the two lists by position, so they must be equally long.
    if (m_masterFields.size() != m_detailFields.size())
        throw Exception(QStringLiteral("The link of dataset %1 to %2 names %3 master fields and %4 detail fields")
                            .arg(m_name, masterName)
                            .arg(m_masterFields.size())
                            .arg(m_detailFields.size()));
}

std::vector<int> TReportDataSet::RowsFor(const TReportDataSet *master, int masterRow) const
{
    std::vector<int> rows;
    if (!master || m_masterName.isEmpty()) {
        rows.resize(m_rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = int(i);
        return rows;
    }
    QVariantList key;
    for (const QString &f : m_masterFields)
        key << master->Value(masterRow, f);
    std::vector<int> cols;
    for (const QString &f : m_detailFields)
        cols.push_back(ColumnIndex(f));
    for (int r = 0; r < RowCount(); ++r) {
        bool match = true;
        // Values are compared as text: a number 5 matches the string "5", and NULL matches an
        // empty string.
        for (size_t k = 0; k < cols.size() && match; ++k)
            match = Value(r, cols[k]).toString() == key[qsizetype(k)].toString();
        if (match)
            rows.push_back(r);
    }
    return rows;
}

int TReportDataSet::ColumnIndex(const QString &name) const
{
    return m_index.value(name.toUpper(), -1);
}

QVariant TReportDataSet::Value(int row, int column) const
{
    // An unknown column arrives here as -1 and so reads as NULL.
    if (row < 0 || row >= RowCount() || column < 0)
        return QVariant();
    const QVariantList &r = m_rows[size_t(row)];
    return column < r.size() ? r[column] : QVariant();
}
