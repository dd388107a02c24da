#pragma once
#include <QString>
#include <QStringList>

// The statements of a script, split at ";" outside quotes, quoted names and dollar-quoted
// bodies, comments dropped and blank statements left out; the database layer sends one
// statement at a time. A psql command (from a backslash outside quotes to the end of its
// line, "\\ir file", "\\g /dev/null") ends the statement before it and comes out as a
// statement of its own.
QStringList SplitSqlScript(const QString &script);
