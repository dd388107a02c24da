#pragma once
#include <QString>

// The condition of a text criterion of a search: empty for a blank text; a pattern
// match when the text holds "*" or "%" ("*" standing for "%"), in which "_" and the
// backslash are matched as typed; equality otherwise. value is the trimmed text to bind
// to :param, never spliced into the SQL.
QString LikeOrEqualsCondition(const QString &column, const QString &param, const QString &text, QString &value);
