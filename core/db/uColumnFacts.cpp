/*
 * Looks up a column's type in the PostgreSQL catalogue and turns it into a width and an integer
 * range, remembering each answer per table and column. A first lookup runs on the caller's query
 * and closes whatever was open there.
 */
#include "core/db/uColumnFacts.h"

#include "core/db/uDatabasePG.h"

#include <limits>

TColumnFact ReadColumnFact(TPgQuery &query, const QString &table, const QString &column)
{
    RunSQL(query,
           QStringLiteral("select udt_name::text, coalesce(character_maximum_length, 0) from information_schema.columns "
                          "where table_schema = current_schema() and table_name = lower(:T) and column_name = lower(:C)"),
           {{QStringLiteral("T"), table}, {QStringLiteral("C"), column}});
    TColumnFact fact;
    if (!query.Eof()) {
        fact.Found = true;
        const QString type = query.Fields(0).AsString();
        fact.Width = query.Fields(1).AsInteger();
        if (type == QLatin1String("int2")) {
            fact.Integer = true;
            fact.Min = std::numeric_limits<qint16>::min();
            fact.Max = std::numeric_limits<qint16>::max();
        } else if (type == QLatin1String("int4")) {
            fact.Integer = true;
            fact.Min = std::numeric_limits<qint32>::min();
            fact.Max = std::numeric_limits<qint32>::max();
        } else if (type == QLatin1String("int8")) {
            fact.Integer = true;
            fact.Min = std::numeric_limits<qint64>::min();
            fact.Max = std::numeric_limits<qint64>::max();
        }
    }
    query.Close();
    return fact;
}

const TColumnFact &TColumnFacts::Of(TPgQuery &query, const QString &table, const QString &column)
{
    // Lowered as in the catalogue query, so spellings that differ in case share one entry.
    const QString key = table.toLower() + u'.' + column.toLower();
    auto it = FFacts.find(key);
    if (it == FFacts.end())
        it = FFacts.insert(key, ReadColumnFact(query, table, column));
    // A column that was not found is remembered too. The reference points into the hash, and a
    // later insertion may move entries, so copy the fact before asking for another column.
    return it.value();
}
