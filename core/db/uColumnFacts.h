#pragma once
#include "platform/db/pgquery.h"

#include <QHash>
#include <QString>

// What a column holds, read from the catalogue, so that a check before a write never
// types a width or a range of its own.
struct TColumnFact
{
    bool Found = false;
    // Declared characters (40 of varchar(40)); 0 when the type has none.
    int Width = 0;
    // A whole-number column (int2, int4, int8) and its range.
    bool Integer = false;
    qint64 Min = 0;
    qint64 Max = 0;
};

// Names as PostgreSQL keeps unquoted ones (any case given), in the session's schema.
TColumnFact ReadColumnFact(TPgQuery &query, const QString &table, const QString &column);

// The facts asked for once per holder (a run, a screen): the schema does not change under it.
class TColumnFacts
{
public:
    const TColumnFact &Of(TPgQuery &query, const QString &table, const QString &column);

private:
    QHash<QString, TColumnFact> FFacts;
};
