#pragma once
#include <QList>

// One file of the site database's schema folder, compiled into the client.
struct TEmbeddedFile {
    const char *Path; // relative to the schema folder, "site/stock.sql"
    const char *Text; // UTF-8
};

// The schema files that install.sql runs (and the rest of that folder but the demo data).
const QList<TEmbeddedFile> &EmbeddedSchemaFiles();

class QString;
// The text of one file by its path ("core/actions.txt"); empty when there is none.
QString EmbeddedSchemaText(const QString &path);
