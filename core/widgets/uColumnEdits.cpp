/*
 * Reads the column's width once, at the call, and limits the edit only when that width is above
 * zero.
 */
#include "core/widgets/uColumnEdits.h"

#include "core/db/uColumnFacts.h"
#include "platform/db/pgquery.h"

#include <QLineEdit>

void BindColumnWidth(QLineEdit *edit, TPgConnection &connection, const QString &table, const QString &column)
{
    TPgQuery query(&connection, nullptr);
    const TColumnFact fact = ReadColumnFact(query, table, column);
    if (fact.Width > 0)
        edit->setMaxLength(fact.Width);
}
