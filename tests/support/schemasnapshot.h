#pragma once
// What the server's catalogue says of a database's schema and its seed rows, one line per
// fact, sorted, so two databases can be compared line by line: tables; columns with type,
// length, nullability and default (column order left out, since an added column comes
// last); primary, unique, foreign and check constraints; indexes; sequences with their
// values; triggers with their events; functions with their arguments and result; and the
// rows of the seeded catalogue tables.
#include <QString>
#include <QStringList>

#include <functional>

namespace schemasnapshot {

// Rows runs a query and gives one line per row, the columns joined by "|".
// Without sequenceValues the sequences are named only: for a database whose own rows have
// moved them.
inline QStringList Take(const std::function<QStringList(const QString &)> &rows, bool sequenceValues = true)
{
    const QString ns = QStringLiteral("n.nspname = current_schema()");
    const QString sql[] = {
        "select 'table ' || table_name || ' ' || table_type from information_schema.tables where table_schema = "
        "current_schema()",
        "select 'column ' || table_name || '.' || column_name || ' ' || udt_name || ' ' || "
        "coalesce(character_maximum_length::text, '-') || ' ' || is_nullable || ' ' || coalesce(column_default, '-') "
        "from information_schema.columns where table_schema = current_schema()",
        "select 'constraint ' || c.conrelid::regclass::text || ' ' || c.conname || ' ' || pg_get_constraintdef(c.oid) "
        "from pg_constraint c join pg_namespace n on n.oid = c.connamespace where c.contype in ('p', 'u', 'f', 'c') and " + ns,
        "select 'index ' || indexname || ' ' || indexdef from pg_indexes where schemaname = current_schema()",
        // A sequence with its value (the key the next insert draws follows from it).
        "select 'sequence ' || sequencename || " + QString::fromLatin1(sequenceValues ? "' ' || coalesce(last_value::text, '-')" : "''")
            + " from pg_sequences where schemaname = current_schema()",
        "select 'trigger ' || c.relname || '.' || t.tgname || ' ' || t.tgtype || ' ' || t.tgenabled::text from pg_trigger t "
        "join pg_class c on c.oid = t.tgrelid join pg_namespace n on n.oid = c.relnamespace where not t.tgisinternal and " + ns,
        "select 'function ' || p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ') ' || "
        "pg_get_function_result(p.oid) from pg_proc p join pg_namespace n on n.oid = p.pronamespace where " + ns +
        " and not exists (select 1 from pg_depend d where d.objid = p.oid and d.deptype = 'e')",
        "select 'status ' || STATUSID || ' ' || coalesce(STATUSDESC, '-') || ' ' || coalesce(STATUSVAR, '-') from STATUS",
        "select 'reason ' || REASONID || ' ' || coalesce(REASONDESC, '-') from REASONS",
        "select 'locationtype ' || LOCATIONTYPEID || ' ' || coalesce(LOCATIONTYPEDESC, '-') from LOCATIONTYPES",
        "select 'trantype ' || TRANSACTIONTYPEID || ' ' || coalesce(TRANSACTIONTYPEDESC, '-') from TRANSACTIONTYPES",
        "select 'setting ' || KEY_NAME from SYSTEMKEYS",
        "select 'right ' || ACTMODULE || '|' || ACTNAME || '|' || ACTDESC || '|' || SORTINDEX from ACTIONS",
        "select 'routeaction ' || ACTIONNO || ' ' || coalesce(DESCRIPTION, '-') from AUTOROUTE_ACTION",
        "select 'ruletype ' || RULETYPENO || ' ' || coalesce(COMPONENTNAME, '-') from AUTOROUTE_RULETYPES",
    };
    QStringList out;
    for (const QString &q : sql)
        out << rows(q);
    out.sort();
    return out;
}

// The lines of one side the other lacks, each marked with the side ("< " or "> ").
inline QStringList Difference(const QStringList &left, const QStringList &right)
{
    QStringList out;
    for (const QString &l : left)
        if (!right.contains(l))
            out << QStringLiteral("< ") + l;
    for (const QString &r : right)
        if (!left.contains(r))
            out << QStringLiteral("> ") + r;
    return out;
}

} // namespace schemasnapshot
