#pragma once
#include <QString>
#include <QStringList>

// The statements of a script, split at ";" outside quotes, quoted names and dollar-quoted
// bodies, comments dropped and blank statements left out; the database layer sends one
// statement at a time. A psql command (a line starting with a backslash, "\\ir file")
// comes out as a statement of its own.
QStringList SplitSqlScript(const QString &script);
