/*
 * Finds an embedded schema file by a linear scan for its exact, case-sensitive path.
 */
#include "dbadmin/upgrade/uEmbeddedSchema.h"

#include <QString>

QString EmbeddedSchemaText(const QString &path)
{
    for (const TEmbeddedFile &f : EmbeddedSchemaFiles())
        if (QLatin1String(f.Path) == path)
            return QString::fromUtf8(f.Text);
    return {};
}
