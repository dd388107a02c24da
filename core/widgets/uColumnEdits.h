#pragma once
#include <QString>

class QLineEdit;
class TPgConnection;

// An edit whose text is written to a column takes the column's declared width as its
// maximum length, read from the schema, so a longer text can never be typed and the
// server's "value too long" never reaches the user. A column without a width (text,
// numbers) leaves the edit as it is.
void BindColumnWidth(QLineEdit *edit, TPgConnection &connection, const QString &table, const QString &column);
