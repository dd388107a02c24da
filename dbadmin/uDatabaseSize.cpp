/*
 * Lists the tables and views of the site database and formats their row counts for display.
 * ApplicationTables yields the entries, whose CountSql gives the statement to run for each and
 * whose Caption can serve as the name in SizeAnalysisLine.
 */
#include "dbadmin/uDatabaseSize.h"

#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "core/util/uStrings.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"

QString TSizeTable::Caption() const
{
    return Name == Name.toLower() ? Name.toUpper() : Name;
}

QString TSizeTable::CountSql() const
{
    return QStringLiteral("Select count(1) From ") + TPgConnection::QuoteIdentifier(Schema) + QLatin1Char('.') +
           TPgConnection::QuoteIdentifier(Name);
}

QList<TSizeTable> ApplicationTables(TPgQuery &query)
{
    // The C++ "\\_" reaches SQL as "\_", a literal underscore, so pg_toast is left out while a
    // schema named pgdata would stay.
    RunSQL(query, QStringLiteral("select table_schema, table_name from information_schema.tables "
                                 "where table_schema not in ('pg_catalog', 'information_schema') "
                                 "and table_schema not like 'pg\\_%' "
                                 "order by upper(table_name), table_schema"));
    QList<TSizeTable> tables;
    for (; !query.Eof(); query.Next())
        tables.append({query.Fields(0).AsString(), query.Fields(1).AsString().trimmed()});
    query.Close();
    return tables;
}

QString SizeAnalysisLine(const QString &name, qint64 rows, bool csv)
{
    if (csv)
        return name + QLatin1Char(',') + QString::number(rows);
    return PadRight(name, 40) + PadLeft(FormatThousands(rows), 12);
}
