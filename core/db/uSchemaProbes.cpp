/*
 * Asks PostgreSQL's catalogue what the current schema holds, and adds, alters or drops columns and
 * functions. Names take two ways into the SQL: the probes compare them as quoted, lower-case
 * literals, while the statements that change something put them in as bare words after a check.
 * All of it runs on the query the caller passes in, so each call replaces the result of the one
 * before, and the column facts read their value from the row a probe has left open. Removing old
 * function versions first collects the names and then drops each in a transaction of its own.
 */
#include "core/db/uSchemaProbes.h"

#include "core/db/uDatabasePG.h"

namespace {

// PostgreSQL folds unquoted names to lower case, ASCII letters only.
QString folded(const QString &name)
{
    // Works on a trimmed copy, so " OrderHeader " becomes "orderheader" and the caller's text
    // stays as it was.
    QString s = name.trimmed();
    for (QChar &c : s) {
        // QString::toLower would also change letters such as Ä, and the probe would then look for
        // a name the server never stored.
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return s;
}

// The catalogue compares names with regard to case, so the name is folded as the server did when
// the object was created. An object created under a quoted name with capitals is therefore not
// found by the probes.
QString literal(const QString &name)
{
    return TPgConnection::QuoteLiteral(folded(name));
}

bool isPlainName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = (c >= '0' && c <= '9') || c == '$';
        // A digit or $ may follow but not lead: "A1" passes, "1A" does not. A dot fails as well,
        // so a name with its schema in front is refused.
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// A table or column name for DDL text: only a plain name may go in, so a name can
// never change the statement around it.
QString ddlName(const QString &name)
{
    // Case is kept, as the server folds the unquoted name itself. The check runs on the trimmed
    // name, so blanks around it do no harm while blanks inside are refused.
    const QString s = name.trimmed();
    if (!isPlainName(s))
        throw Exception(QStringLiteral("'%1' is not a valid table or column name").arg(name));
    return s;
}

// Leaves the query open on its first row. GetColumnType and the other column facts rely on that
// and read Fields(0) right after it.
bool hasRows(TPgQuery &query, const QString &sql)
{
    RunSQL(query, sql);
    return query.Active() && !query.IsEmpty();
}

// Stricter than toInt, which would also take a sign: "+12" fails here, and so does an empty text.
bool isDigits(QStringView s)
{
    for (QChar c : s) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return !s.isEmpty();
}

} // namespace

// --- existence probes ------------------------------------------------------------------

bool TableExists(TPgQuery &query, const QString &table)
{
    // This view lists views next to tables, so a view of that name counts as existing too.
    return hasRows(query, QStringLiteral("SELECT 1 FROM   information_schema.tables WHERE  table_schema = "
                                         "current_schema()  AND    table_name = ")
                              + literal(table) + QStringLiteral(" "));
}

bool ColumnExists(TPgQuery &query, const QString &table, const QString &column)
{
    return hasRows(query, QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                         "table_schema = current_schema() and table_name=")
                              + literal(table) + QStringLiteral(" and column_name=") + literal(column));
}

bool SequenceExists(TPgQuery &query, const QString &sequence)
{
    return hasRows(query, QStringLiteral("Select a.seqrelid::int4 From pg_sequence a Inner Join pg_class b on "
                                         "b.oid=a.seqrelid Inner Join pg_namespace n on n.oid=b.relnamespace "
                                         "Where n.nspname = current_schema() and b.relname = ")
                              + literal(sequence));
}

bool ConstraintExists(TPgQuery &query, const QString &constraint)
{
    // A constraint name need not be unique in a schema, as two tables may each have one of the
    // same name. True means that at least one object has it.
    return hasRows(query, QStringLiteral("Select a.conname From pg_constraint a Inner Join pg_namespace n on "
                                         "n.oid=a.connamespace Where n.nspname = current_schema() and "
                                         "a.conname = ")
                              + literal(constraint));
}

bool IndexExists(TPgQuery &query, const QString &index)
{
    return hasRows(query, QStringLiteral("Select a.indexname From pg_indexes a Where a.schemaname = "
                                         "current_schema() and a.indexname = ")
                              + literal(index));
}

bool ProcedureExists(TPgQuery &query, const QString &function)
{
    // Looks at the name alone, so one overload with any argument list is enough.
    return hasRows(query, QStringLiteral("Select a.proname From pg_proc a Inner Join pg_namespace n on "
                                         "n.oid=a.pronamespace Where n.nspname = current_schema() and "
                                         "a.proname = ")
                              + literal(function));
}

bool TriggerExists(TPgQuery &query, const QString &trigger)
{
    RunSQL(query, QStringLiteral("Select count(1) From pg_trigger a Inner Join pg_class b on b.oid=a.tgrelid "
                                 "Inner Join pg_namespace n on n.oid=b.relnamespace Where n.nspname = "
                                 "current_schema() and a.tgname = ")
                      + literal(trigger));
    // A count returns one row even when nothing matches, so the field can be read without a test.
    // It may exceed 1, as trigger names are unique only within their table.
    return query.Fields(0).AsLargeInt() > 0;
}

// --- column facts ----------------------------------------------------------------------

QString GetColumnType(TPgQuery &query, const QString &table, const QString &column)
{
    // udt_name is the server's internal type name, so an integer column gives "int4" and a
    // character varying one "varchar". A missing column gives an empty text.
    if (!hasRows(query, QStringLiteral("SELECT udt_name FROM information_schema.columns WHERE table_schema = "
                                       "current_schema() and table_name=")
                            + literal(table) + QStringLiteral(" and column_name=") + literal(column)
                            + QStringLiteral(";")))
        return {};
    return query.Fields(0).AsString();
}

int GetColumnLength(TPgQuery &query, const QString &table, const QString &column)
{
    // The declared length (100 of varchar(100)); pg_attribute's attlen would be -1 for
    // every varchar, so a resize probe could never tell 30 from 100.
    if (!hasRows(query, QStringLiteral("SELECT coalesce(character_maximum_length, 0) FROM information_schema.columns "
                                       "WHERE table_schema = current_schema() and table_name = ")
                            + literal(table) + QStringLiteral(" and column_name = ") + literal(column)))
        return 0;
    // 0 stands for a missing column and also for a type without a declared length, such as integer
    // or text. Use ColumnExists where the two must be told apart.
    return query.Fields(0).AsInteger();
}

bool ColumnAllowsNull(TPgQuery &query, const QString &table, const QString &column)
{
    // A missing column counts as allowing null. ColumnIsNotNull answers false for it, so neither
    // probe claims a NOT NULL that is not there.
    if (!hasRows(query, QStringLiteral("SELECT a.attnotnull FROM pg_attribute a Inner Join pg_class b on "
                                       "a.attrelid = b.oid Inner Join pg_namespace n on n.oid=b.relnamespace "
                                       "WHERE n.nspname = current_schema() and b.relname = ")
                            + literal(table) + QStringLiteral("  AND a.attname = ") + literal(column)))
        return true;
    return !query.Fields(0).AsBoolean();
}

bool ColumnIsNotNull(TPgQuery &query, const QString &table, const QString &column)
{
    if (!hasRows(query, QStringLiteral("SELECT is_nullable FROM information_schema.columns WHERE "
                                       "table_schema = current_schema() and table_name=")
                            + literal(table) + QStringLiteral(" and column_name=") + literal(column)))
        return false;
    // The information schema gives this as the text YES or NO and not as a boolean.
    return query.Fields(0).AsString() == QLatin1String("NO");
}

// --- column and object changes ---------------------------------------------------------

void AddColumn(TPgQuery &query, const QString &table, const QString &column, const QString &type)
{
    // Only the names are checked. The type goes in as written, since "varchar(100)" is no plain
    // name, so it must come from the program and not from input. The server refuses a column that
    // already exists, which ColumnExists can tell beforehand.
    RunSQL(query, QStringLiteral("ALTER TABLE ") + ddlName(table) + QStringLiteral(" ") + QStringLiteral("ADD ")
                      + ddlName(column) + QStringLiteral(" ") + type);
}

void AddColumnWithDefault(TPgQuery &query, const QString &table, const QString &column, bool notNull,
                          const QString &defaultValue, const QString &type)
{
    // The default is an SQL expression, so a text value has to arrive with its quotes. AREAS,
    // FLAG, true, "0" and "int" give "ALTER TABLE AREAS ADD FLAG int DEFAULT 0 NOT NULL". The
    // default also fills the rows already there, without which NOT NULL would fail on a table that
    // has rows.
    QString sql = QStringLiteral("ALTER TABLE ") + ddlName(table) + QStringLiteral(" ADD ") + ddlName(column)
                  + QStringLiteral(" ") + type + QStringLiteral(" DEFAULT ") + defaultValue + QStringLiteral(" ");
    if (notNull)
        sql += QStringLiteral("NOT NULL");
    RunSQL(query, sql);
}

bool DropColumn(TPgQuery &query, const QString &table, const QString &column)
{
    // Has no CASCADE, so the server refuses while a view or another object still depends on the
    // column.
    RunSQL(query, QStringLiteral("ALTER TABLE ") + ddlName(table) + QStringLiteral(" ") + QStringLiteral("DROP ")
                      + ddlName(column));
    return true;
}

void SetColumnDefaultZero(TPgQuery &query, const QString &table, const QString &column)
{
    // Counts for later inserts only; rows already stored keep their value, null included.
    RunSQL(query, QStringLiteral("ALTER TABLE ") + ddlName(table) + QStringLiteral(" ALTER COLUMN ")
                      + ddlName(column) + QStringLiteral(" SET DEFAULT 0;"));
}

void SetColumnAllowsNull(TPgQuery &query, const QString &table, const QString &column, bool allowNull)
{
    // Through ALTER TABLE rather than the catalogue, so the server checks existing rows
    // before a column becomes NOT NULL.
    RunSQL(query, QStringLiteral("ALTER TABLE ") + folded(ddlName(table)) + QStringLiteral(" ALTER COLUMN ")
                      + folded(ddlName(column))
                      + (allowNull ? QStringLiteral(" DROP NOT NULL") : QStringLiteral(" SET NOT NULL")));
}

bool DropProcedure(TPgQuery &query, const QString &function)
{
    // The server names each argument list itself (regprocedure), quoted as needed.
    RunSQL(query, QStringLiteral("Select a.oid::regprocedure::text From pg_proc a Inner Join pg_namespace n on "
                                 "n.oid=a.pronamespace Where n.nspname = current_schema() and a.proname = ")
                      + literal(function) + QStringLiteral(" Order by a.oid"));
    // The signatures are copied out before the drop, because the drop runs on the same query and
    // replaces this result.
    QStringList signatures;
    for (; query.Active() && !query.Eof(); query.Next())
        signatures << query.Fields(0).AsString();
    if (signatures.isEmpty())
        return false;
    // All overloads go in one statement, such as "DROP FUNCTION sp_x(integer), sp_x(text)", so if
    // the server refuses one of them, none is dropped.
    RunSQL(query, QStringLiteral("DROP FUNCTION ") + signatures.join(QStringLiteral(", ")));
    return true;
}

// Given sp_x_007, drops every function named sp_x_ plus three digits below 007, and leaves 007
// itself and any later one.
bool DropOldProcedureVersions(TPgQuery &query, const QString &name)
{
    StartQueryTransaction(query, true);

    const QString versioned = folded(name);
    // At least one character must stand before the three digits. A bare "007" would leave an empty
    // stem, and its family would be every function named with three digits.
    if (versioned.size() < 4 || !isDigits(QStringView(versioned).right(3)))
        return false;
    const QString stem = versioned.left(versioned.size() - 3);
    const int version = versioned.right(3).toInt();

    // The family is the stem followed by exactly three digits: sp_x_ must not take in
    // sp_xy_001, so the stem's _ and % are matched as themselves.
    QString pattern = stem;
    // The backslash has to come first, or the ones added for _ and % would be doubled in turn. The
    // stem sp_x_ becomes sp\_x\_, and the three bare underscores added below stand for any three
    // characters.
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"));
    RunSQL(query, QStringLiteral("Select a.proname From pg_proc a Inner Join pg_namespace n on "
                                 "n.oid=a.pronamespace Where n.nspname = current_schema() and a.proname LIKE ")
                      + TPgConnection::QuoteLiteral(pattern + QStringLiteral("___"))
                      + QStringLiteral(" Order by a.proname"));
    // Collected in full before the first drop, since DropProcedure uses the same query.
    QStringList old;
    for (; query.Active() && !query.Eof(); query.Next()) {
        const QString proname = query.Fields(0).AsString().trimmed();
        const QStringView tail = QStringView(proname).mid(stem.size());
        // LIKE lets any three characters through, so sp_x_abc is sorted out here. The digits are
        // compared as numbers. An overloaded function returns one row per argument list but is
        // noted once, as DropProcedure takes all its overloads together.
        if (proname.size() == stem.size() + 3 && proname.startsWith(stem) && isDigits(tail)
            && tail.toInt() < version
            && !old.contains(proname))
            old << proname;
    }
    if (old.isEmpty())
        return false;

    for (const QString &procedure : old) {
        try {
            // Each version gets its own transaction, because in PostgreSQL a failed statement
            // spoils the whole transaction: one refused drop would otherwise undo the others.
            StartQueryTransaction(query, true);
            DropProcedure(query, procedure);
            EndQueryTransaction(query, true);
        } catch (const std::exception &e) {
            // An old version that cannot go (something still uses it) stays; a lost
            // connection is no such refusal.
            const auto *pg = dynamic_cast<const EPgError *>(&e);
            // Asks both the error and the connection, as the exception caught may be of another
            // type than EPgError while the transaction is lost all the same. Going on would only
            // make each further drop fail.
            if ((pg && pg->connectionLost()) || (query.Connection() && query.Connection()->TransactionLost()))
                throw;
            // Ends the failed transaction so that the next version can start a new one.
            RollbackQuietly(query);
        }
    }
    // True means that older versions were found and tried, and some may still be there. To be sure
    // of one, ask ProcedureExists.
    return true;
}

int ReorderTableColumns(TPgQuery &query, const QString &table, const QStringList &columns)
{
    Q_UNUSED(query);
    Q_UNUSED(table);
    Q_UNUSED(columns);
    return 0;
}
