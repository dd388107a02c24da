#pragma once
#include "core/db/uDatabasePG.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// How the processors hand values to their statements.
namespace importvalues {

// A negative width cuts nothing.
// Cut to the width, kept as it is (an empty text stays empty, never NULL).
QVariant Kept(const QString &text, int width);
// Trimmed and cut; NULL when empty.
QVariant Optional(const QString &text, int width);
QVariant IntOrNull(qint64 value);
QVariant FloatOrNull(double value);
// Prices and measures compare to the stored numeric columns within their scale.
bool NumbersDiffer(double a, double b);

// The changed columns of one row, written as one update by the row's key; nothing is sent
// when nothing changed. Column names are the processors' own, never outside input.
class TColumnChanges
{
public:
    void Set(const QString &column, const QVariant &value);
    bool IsEmpty() const { return FSets.isEmpty(); }
    void Apply(TPgQuery &query, const QString &table, const QString &keyColumn, const QVariant &key) const;

private:
    QStringList FSets;
    TSqlParams FValues;
};

} // namespace importvalues
