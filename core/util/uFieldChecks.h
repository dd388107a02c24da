#pragma once
#include <QString>

// Checks of typed or imported values against their columns, made before the statement so
// the user reads the field's name instead of the server's text.

// Refuses a text longer than its column: "<field> cannot be longer than <width> characters".
void CheckTextWidth(const QString &field, const QString &value, int width);
// A whole number that fits the integer columns, or a refusal naming the field
// ("<field> must be a whole number from -2147483648 to 2147483647").
int CheckedInt(const QString &field, const QString &text);
