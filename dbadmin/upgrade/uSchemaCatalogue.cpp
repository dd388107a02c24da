/*
 * Turns the schema scripts into a list of named objects, each with a statement that creates it,
 * and an index from kind and name to list position. Starting at a root script, includes are
 * followed where they stand, so the list keeps the order in which the installer would run things.
 * Tables and ALTER TABLE statements are broken down into columns and constraints with statements
 * of their own, so that a single missing part can be added. What fits no CREATE or ALTER pattern
 * is searched for helper calls, seed rows and sequence settings.
 */
#include "dbadmin/upgrade/uSchemaCatalogue.h"

#include "core/db/uSqlScript.h"
#include "dbadmin/upgrade/uEmbeddedSchema.h"
#include "platform/exception.h"

#include <QDir>
#include <QRegularExpression>

namespace {

using Kind = TSchemaObjectKind;

// With these options a dot also matches line breaks, while ^ and $ still refer to the whole text,
// so one pattern covers a statement spread over several lines.
QRegularExpression Re(const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// The name without a public. prefix and without quotes, upper-cased as the memo writes it.
QString Plain(QString name)
{
    // The quotes go first, so that a quoted prefix is recognised too: "public"."stock" becomes
    // public.stock and then STOCK.
    name.remove(QLatin1Char('"'));
    if (name.startsWith(QLatin1String("public."), Qt::CaseInsensitive))
        name = name.mid(7);
    return name.toUpper();
}

// The comma-separated items inside the parenthesis at open (which must index a "("),
// split only at its own level, quotes respected; close gets its partner's position (-1
// when it is not closed).
QStringList ParenthesisedItems(const QString &text, qsizetype open, qsizetype *close = nullptr)
{
    // Example: (ID int, PRICE numeric(8,2), NOTE text DEFAULT 'a,b') gives three items, because
    // the second comma inside PRICE is at depth 2 and the one in the default is inside quotes.
    QStringList items;
    QString current;
    int depth = 0;
    QChar quote;
    if (close)
        *close = -1;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes everything is copied unread. A doubled quote closes the literal and opens
        // it again at once, so 'it''s' stays in one piece.
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        // The decrement runs for each closing parenthesis outside quotes; inner ones do not reach
        // 0 and fall through to be copied into the item.
        if (c == QLatin1Char(')') && --depth == 0) {
            // An empty last item is dropped, so () gives an empty list, while an empty item before
            // a comma is kept.
            if (!current.trimmed().isEmpty())
                items << current.trimmed();
            if (close)
                *close = i;
            return items;
        }
        if (c == QLatin1Char(',') && depth == 1) {
            items << current.trimmed();
            current.clear();
            continue;
        }
        // Only the outermost parenthesis is left out; the deeper ones raise the depth and are
        // copied.
        if (c == QLatin1Char('(') && depth++ == 0)
            continue;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        current += c;
    }
    // Without a closing partner the items found so far are discarded.
    return {};
}

// The string literals of an argument list, in order.
QStringList Literals(const QString &args)
{
    QStringList out;
    // A doubled quote belongs to the literal and is reduced to one afterwards: 'it''s' yields
    // it's.
    static const QRegularExpression lit(QStringLiteral("'((?:[^']|'')*)'"));
    for (auto it = lit.globalMatch(args); it.hasNext();)
        out << it.next().captured(1).replace(QLatin1String("''"), QLatin1String("'"));
    return out;
}

// Returns the distinct names a pattern captures, in order of first appearance and normalised by
// Plain, so that they can be compared with the names of catalogue objects.
QStringList Captures(const QRegularExpression &re, const QString &text, int group = 1)
{
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString name = Plain(it.next().captured(group));
        if (!out.contains(name))
            out << name;
    }
    return out;
}

// Accepts a schema prefix and ignores a cast after the literal: nextval('public.gen_x'::regclass)
// yields GEN_X.
QStringList SequencesUsed(const QString &text)
{
    static const QRegularExpression next = Re(R"(nextval\s*\(\s*'([\w.]+)')");
    return Captures(next, text);
}

QStringList ReferencedTables(const QString &text)
{
    static const QRegularExpression ref = Re(R"(\bREFERENCES\s+([\w."]+))");
    return Captures(ref, text);
}

} // namespace

// The kind is part of the key, so a table and an index may share a name. The name is only trimmed
// and upper-cased here; a public. prefix or quotes must already be gone.
QString SchemaObjectKey(TSchemaObjectKind kind, const QString &name)
{
    return QString::number(int(kind)) + QLatin1Char(':') + name.trimmed().toUpper();
}

// Columns are keyed as TABLE.COLUMN, since many tables can have a column of the same name. The
// other kinds are keyed by name alone, so their names have to be unique across tables.
QString SchemaObjectKey(const TSchemaObject &o)
{
    return SchemaObjectKey(o.Kind, o.Kind == Kind::Column ? o.Table + QLatin1Char('.') + o.Name : o.Name);
}

// Built on the first call and shared afterwards. If building throws, the static stays
// uninitialised and the next call tries again.
const TSchemaCatalogue &TSchemaCatalogue::Target()
{
    static const TSchemaCatalogue target = [] {
        QHash<QString, QString> files;
        for (const TEmbeddedFile &f : EmbeddedSchemaFiles())
            files.insert(QString::fromLatin1(f.Path), QString::fromUtf8(f.Text));
        return FromFiles(files, QStringLiteral("install.sql"));
    }();
    return target;
}

TSchemaCatalogue TSchemaCatalogue::FromFiles(const QHash<QString, QString> &files, const QString &root)
{
    TSchemaCatalogue c;
    c.ReadFile(files, root, 0);
    return c;
}

// Reads one script depth-first: an included file is worked through completely before the statement
// after the include. A file included twice is read twice, and Add sorts out the repeated objects.
void TSchemaCatalogue::ReadFile(const QHash<QString, QString> &files, const QString &path, int depth)
{
    // The root has depth 0, so 20 nested includes are accepted and the next level is taken for a
    // cycle.
    if (depth > 20)
        throw Exception(QStringLiteral("The schema files include each other without end (%1)").arg(path));
    const auto it = files.constFind(path);
    if (it == files.constEnd())
        throw Exception(QStringLiteral("The schema file %1 is not in the client").arg(path));
    FFiles << path;
    const QString dir = QFileInfo(path).path();
    static const QRegularExpression include = Re(R"(^\\(ir|include_relative|i|include)\s+(\S+))");
    for (const QString &statement : SplitSqlScript(*it)) {
        if (statement.startsWith(QLatin1Char('\\'))) {
            const auto m = include.match(statement);
            if (m.hasMatch()) {
                QString target = m.captured(2);
                // The relative forms start from the folder of the including file, the others from
                // the schema root. In site/all.sql, \ir ../core/a.sql becomes site/../core/a.sql,
                // which cleanPath shortens to the key core/a.sql. A root-level file has the folder
                // "." and needs no prefix.
                if (m.captured(1).startsWith(QLatin1String("ir")) || m.captured(1).startsWith(QLatin1String("include_r")))
                    target = dir == QLatin1String(".") ? target : dir + QLatin1Char('/') + target;
                ReadFile(files, QDir::cleanPath(target), depth + 1);
            }
            // Other psql commands concern the client program and describe no object.
            continue;
        }
        AddStatement(path, statement);
    }
}

// Appends an object unless its key is known. FIndex stores positions in FObjects, so the list may
// only grow at its end and must not be reordered.
void TSchemaCatalogue::Add(TSchemaObject object)
{
    object.Order = int(FObjects.size());
    const QString key = SchemaObjectKey(object);
    if (const auto it = FIndex.constFind(key); it != FIndex.constEnd()) {
        // A function's later text replaces it whole: the installed function is the last.
        if (object.Kind == Kind::Function) {
            // Only text and file are replaced; the function keeps the position and Order of its
            // first definition.
            FObjects[*it].Text = object.Text;
            FObjects[*it].File = object.File;
        }
        return; // the first text of any other name creates it; later ones change what exists
    }
    FIndex.insert(key, int(FObjects.size()));
    FObjects << object;
}

// Sorts one statement into the catalogue by the first pattern that matches. The CREATE and ALTER
// patterns are anchored at the start, so that a CREATE inside a function body or a DO block is not
// mistaken for a statement of its own.
void TSchemaCatalogue::AddStatement(const QString &file, const QString &text)
{
    static const QRegularExpression extension = Re(R"(^CREATE\s+EXTENSION\s+(?:IF\s+NOT\s+EXISTS\s+)?([\w"]+))");
    static const QRegularExpression function =
        Re(R"(^CREATE\s+(?:OR\s+REPLACE\s+)?(?:FUNCTION|PROCEDURE)\s+([\w."]+)\s*\()");
    static const QRegularExpression sequence = Re(R"(^CREATE\s+SEQUENCE\s+(?:IF\s+NOT\s+EXISTS\s+)?([\w."]+))");
    static const QRegularExpression table =
        Re(R"(^CREATE\s+(?:UNLOGGED\s+)?TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?([\w."]+)\s*\()");
    static const QRegularExpression index = Re(
        R"(^CREATE\s+(?:UNIQUE\s+)?INDEX\s+(?:CONCURRENTLY\s+)?(?:IF\s+NOT\s+EXISTS\s+)?([\w"]+)\s+ON\s+(?:ONLY\s+)?([\w."]+))");
    static const QRegularExpression trigger =
        Re(R"(^CREATE\s+(?:OR\s+REPLACE\s+)?(?:CONSTRAINT\s+)?TRIGGER\s+([\w"]+)\s.*?\bON\s+([\w."]+))");
    static const QRegularExpression triggerFunction = Re(R"(EXECUTE\s+(?:FUNCTION|PROCEDURE)\s+([\w."]+)\s*\()");
    static const QRegularExpression view = Re(R"(^CREATE\s+(?:OR\s+REPLACE\s+)?VIEW\s+([\w."]+))");
    // Only the ADD forms are taken apart; an ALTER TABLE that does something else goes to the last
    // branch and yields no seed or sequence statement there.
    static const QRegularExpression alterTable =
        Re(R"(^ALTER\s+TABLE\s+(?:IF\s+EXISTS\s+)?(?:ONLY\s+)?([\w."]+)\s+(ADD\s.*)$)");
    static const QRegularExpression addConstraint = Re(R"(^ADD\s+CONSTRAINT\s+([\w"]+)\s+(.*)$)");
    static const QRegularExpression addColumn = Re(R"(^ADD\s+(?:COLUMN\s+)?(?:IF\s+NOT\s+EXISTS\s+)?([\w"]+)\s+(.*)$)");
    static const QRegularExpression helperCall = Re(R"(\bpg_temp\.(add_fk|add_constraint)\s*\()");
    static const QRegularExpression tableInBlock =
        Re(R"(\bCREATE\s+(?:UNLOGGED\s+)?TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?([\w."]+))");
    static const QRegularExpression gen = Re(R"('(gen_\w+)')");

    // Fills an object with the whole statement as its text. Columns and constraints replace that
    // text with a narrower one.
    const auto object = [&](Kind kind, const QString &name, const QString &owner = {}) {
        TSchemaObject o;
        o.Kind = kind;
        o.Name = Plain(name);
        o.Table = Plain(owner);
        o.Text = text;
        o.File = file;
        return o;
    };

    if (auto m = extension.match(text); m.hasMatch()) {
        Add(object(Kind::Extension, m.captured(1)));
    } else if (auto m = function.match(text); m.hasMatch()) {
        // Objects in pg_temp last only as long as the session, so these helpers are kept apart
        // from the schema's own functions. The add_fk and add_constraint statements built below
        // need them in the same session.
        if (m.captured(1).startsWith(QLatin1String("pg_temp."), Qt::CaseInsensitive))
            FHelpers << text;
        else
            Add(object(Kind::Function, m.captured(1)));
    } else if (auto m = sequence.match(text); m.hasMatch()) {
        Add(object(Kind::Sequence, m.captured(1)));
    } else if (auto m = table.match(text); m.hasMatch()) {
        TSchemaObject t = object(Kind::Table, m.captured(1));
        t.Sequences = SequencesUsed(text);
        t.References = ReferencedTables(text);
        QList<TSchemaObject> parts;
        static const QRegularExpression named = Re(R"(^CONSTRAINT\s+([\w"]+)\s+(.*)$)");
        // Tested before the column pattern, which would otherwise read PRIMARY KEY (ID) as a
        // column named PRIMARY. Such unnamed items exist only in the text of their table.
        static const QRegularExpression unnamed = Re(R"(^(PRIMARY\s+KEY|UNIQUE|FOREIGN\s+KEY|CHECK|EXCLUDE|LIKE)\b)");
        static const QRegularExpression column = Re(R"(^([\w"$]+)\s+(.*)$)");
        // The table pattern ends with the opening parenthesis, so the last matched character is
        // where the item list begins.
        for (const QString &item : ParenthesisedItems(text, m.capturedEnd(0) - 1)) {
            if (auto c = named.match(item); c.hasMatch()) {
                TSchemaObject k = object(Kind::Constraint, c.captured(1), t.Name);
                // The three values are put in by a single arg call, which replaces in one pass;
                // chained calls would also replace a %1 that occurs inside the constraint's own
                // SQL.
                k.Text = QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3").arg(t.Name, k.Name, c.captured(2));
                k.PrimaryKey = c.captured(2).startsWith(QLatin1String("PRIMARY"), Qt::CaseInsensitive);
                k.ForeignKey = c.captured(2).startsWith(QLatin1String("FOREIGN"), Qt::CaseInsensitive);
                k.References = ReferencedTables(c.captured(2));
                // Marks a part that the table's CREATE statement already contains, so
                // ObjectsOfTable leaves it out.
                k.WithTable = true;
                parts << k;
            } else if (unnamed.match(item).hasMatch()) {
                continue;
            } else if (auto c = column.match(item); c.hasMatch()) {
                TSchemaObject k = object(Kind::Column, c.captured(1), t.Name);
                // In table STOCK the item QTY numeric(8,2) NOT NULL becomes ALTER TABLE STOCK ADD
                // COLUMN QTY numeric(8,2) NOT NULL.
                k.Text = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(t.Name, k.Name, c.captured(2));
                k.Sequences = SequencesUsed(c.captured(2));
                k.References = ReferencedTables(c.captured(2));
                k.WithTable = true;
                parts << k;
            }
        }
        // The table is added before its parts, which gives a new table a lower Order than the
        // columns and constraints that need it.
        Add(t);
        for (const TSchemaObject &p : parts)
            Add(p);
    } else if (auto m = index.match(text); m.hasMatch()) {
        Add(object(Kind::Index, m.captured(1), m.captured(2)));
    } else if (auto m = trigger.match(text); m.hasMatch()) {
        TSchemaObject t = object(Kind::Trigger, m.captured(1), m.captured(2));
        // Records what the trigger depends on: the function it executes, and sequences recognised
        // by a quoted gen_ name anywhere in its statement.
        t.Functions = Captures(triggerFunction, text);
        t.Sequences = Captures(gen, text);
        Add(t);
    } else if (auto m = view.match(text); m.hasMatch()) {
        Add(object(Kind::View, m.captured(1)));
    } else if (auto m = alterTable.match(text); m.hasMatch()) {
        // Each ADD of the statement on its own, so that one can be added without the others.
        const QString owner = m.captured(1);
        // The added parentheses let the item splitter separate the actions: ADD A int, ADD B
        // numeric(8,2) gives two, as the comma in the type lies one level deeper.
        const QString wrapped = QLatin1Char('(') + m.captured(2) + QLatin1Char(')');
        for (const QString &action : ParenthesisedItems(wrapped, 0)) {
            // Constraints are tested first, because COLUMN is optional in the other pattern and
            // CONSTRAINT would pass there as a column name.
            if (auto c = addConstraint.match(action); c.hasMatch()) {
                TSchemaObject k = object(Kind::Constraint, c.captured(1), owner);
                k.Text = QStringLiteral("ALTER TABLE %1 %2").arg(owner, action);
                k.PrimaryKey = c.captured(2).startsWith(QLatin1String("PRIMARY"), Qt::CaseInsensitive);
                k.ForeignKey = c.captured(2).startsWith(QLatin1String("FOREIGN"), Qt::CaseInsensitive);
                k.References = ReferencedTables(c.captured(2));
                Add(k);
            } else if (auto c = addColumn.match(action); c.hasMatch()) {
                TSchemaObject k = object(Kind::Column, c.captured(1), owner);
                k.Text = QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2 %3").arg(owner, c.captured(1), c.captured(2));
                k.Sequences = SequencesUsed(action);
                k.References = ReferencedTables(action);
                Add(k);
            }
        }
    } else {
        // Blocks and calls: the tables they create and the named keys of the installer's
        // helpers, each helper call becoming a statement of its own.
        static const QRegularExpression plainLiteral(QStringLiteral("^'[^']*'$"));
        static const QRegularExpression dynamicDdl = Re(R"(\bEXECUTE\s+(?:format\s*\(\s*)?'\s*(?:CREATE|ALTER)\b)");
        // A block is opaque when it assembles CREATE or ALTER statements as strings, because the
        // names it creates cannot be read from its text.
        bool opaque = dynamicDdl.match(text).hasMatch();
        // The table gets the whole block as its text, so creating it means running the block.
        for (auto it = tableInBlock.globalMatch(text); it.hasNext();)
            Add(object(Kind::Table, it.next().captured(1)));
        for (auto it = helperCall.globalMatch(text); it.hasNext();) {
            const auto call = it.next();
            const qsizetype open = call.capturedEnd(0) - 1;
            qsizetype close = -1;
            // Called only for the position of the closing parenthesis; a call that is not closed
            // is skipped.
            ParenthesisedItems(text, open, &close);
            if (close < 0)
                continue;
            const QString args = text.mid(open + 1, close - open - 1);
            const QStringList items = ParenthesisedItems(text, open);
            // A key whose table or name the block computes cannot be looked up by name:
            // the block as a whole stands for it.
            if (items.size() < 2 || !plainLiteral.match(items[0]).hasMatch() || !plainLiteral.match(items[1]).hasMatch()) {
                opaque = true;
                continue;
            }
            // These are all literals of the call in order, which need not match the argument
            // positions after the first two. For add_fk('STOCK', 'FK_STOCK_ITEM', 'ITEMID',
            // 'ITEMS') the table is values[0], the key values[1] and the referenced table
            // values[3].
            const QStringList values = Literals(args);
            TSchemaObject k = object(Kind::Constraint, values[1], values[0]);
            const bool fk = call.captured(1).compare(QLatin1String("add_fk"), Qt::CaseInsensitive) == 0;
            // The two helpers are invoked differently: add_fk as a function in a SELECT,
            // add_constraint as a procedure with CALL.
            k.Text = fk ? QStringLiteral("SELECT pg_temp.add_fk(%1)").arg(args)
                        : QStringLiteral("CALL pg_temp.add_constraint(%1)").arg(args);
            if (fk) {
                k.ForeignKey = true;
                if (values.size() > 3)
                    k.References << Plain(values[3]);
            } else if (values.size() > 2) {
                // The third literal of add_constraint holds the constraint's definition, so its
                // first word tells the type of key.
                k.PrimaryKey = values[2].trimmed().startsWith(QLatin1String("PRIMARY"), Qt::CaseInsensitive);
                k.ForeignKey = values[2].trimmed().startsWith(QLatin1String("FOREIGN"), Qt::CaseInsensitive);
                k.References = ReferencedTables(values[2]);
            }
            Add(k);
        }
        static const QRegularExpression writesRows = Re(R"(^(INSERT\s|WITH\s.*\bINSERT\s|DO\s.*\bINSERT\s))");
        static const QRegularExpression makesObjects = Re(R"(\b(CREATE|ALTER|DROP)\s)");
        // Seed rows; the rights catalogue is written by its own synchronisation.
        if (!opaque && writesRows.match(text).hasMatch() && !makesObjects.match(text).hasMatch()
            && !text.contains(QLatin1String("ACTIONS_CATALOGUE"), Qt::CaseInsensitive))
            FSeeds << text;
        static const QRegularExpression setsSequence = Re(R"(\b(pg_temp\.sync_sequence|setval)\s*\()");
        // A \g at the end is an instruction to psql that the server would reject, so it is cut off
        // with all that follows it.
        static const QRegularExpression psqlTail = Re(R"(\s*\\g\b.*$)");
        // A statement that also inserts rows is not listed here, so it cannot be both a seed and a
        // sequence setting.
        if (!opaque && !writesRows.match(text).hasMatch() && !makesObjects.match(text).hasMatch()
            && setsSequence.match(text).hasMatch())
            FSequenceSyncs << QString(text).remove(psqlTail);
        if (opaque && text.startsWith(QLatin1String("DO"), Qt::CaseInsensitive)) {
            // The number is the count of objects so far, for example BLOCK 57 after 57 others.
            // Adding the block raises the count, so the names stay distinct, but they shift when
            // the scripts gain objects earlier on.
            TSchemaObject b = object(Kind::Block, QStringLiteral("BLOCK %1").arg(FObjects.size()));
            Add(b);
        }
    }
}

// Returns null for an unknown name. A column is looked up as TABLE.COLUMN. The pointer leads into
// FObjects and holds only while no further object is added.
const TSchemaObject *TSchemaCatalogue::Find(TSchemaObjectKind kind, const QString &name) const
{
    const auto it = FIndex.constFind(SchemaObjectKey(kind, name));
    return it == FIndex.constEnd() ? nullptr : &FObjects[*it];
}

// Gives the indexes, triggers and separately added constraints of a table in catalogue order. The
// name must be plain and not empty: objects without an owner have an empty Table and would match
// an empty name.
QList<const TSchemaObject *> TSchemaCatalogue::ObjectsOfTable(const QString &table) const
{
    QList<const TSchemaObject *> out;
    const QString t = table.trimmed().toUpper();
    for (const TSchemaObject &o : FObjects)
        if (o.Table == t && o.Kind != Kind::Column && !o.WithTable)
            out << &o;
    return out;
}
