#pragma once
#include <QList>
#include <QString>

class TPgQuery;

// One table or view of the application's schemas, as the size analysis lists it.
struct TSizeTable {
    QString Schema;
    QString Name;
    // The name as shown: ordinary (lower-case) names in upper case, quoted ones as they are.
    QString Caption() const;
    // "Select count(1) From " and the schema-qualified name, both quoted as identifiers.
    QString CountSql() const;
};

// The tables and views of the site database outside the system catalogues, by name.
QList<TSizeTable> ApplicationTables(TPgQuery &query);

// One memo line of the size analysis: "NAME,N" in CSV form, else the name padded to 40
// and the count as "#,##0" padded to 12 on the left.
QString SizeAnalysisLine(const QString &name, qint64 rows, bool csv);

// Tables above this many rows are followed by the pause.
constexpr qint64 SizeAnalysisLargeTable = 10000;
