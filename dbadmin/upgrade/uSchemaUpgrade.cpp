/*
 * Brings an existing database to the structure held in the schema catalogue, keeping the data it
 * has. Run checks the user's rights, works through numbered steps of rows, and in the fifth
 * compares the whole catalogue with the server and creates or aligns what differs. A row asks
 * whether it is needed and then hands its changes to RunChange, which runs a catalogue text, a
 * piece of code or plain SQL. The methods share one query object, so each result is read and
 * closed before the next statement. Work is committed in small portions, so a failed run keeps
 * what it had finished, and the next run probes the server again to find what is left.
 */
#include "dbadmin/upgrade/uSchemaUpgrade.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "dbadmin/upgrade/uRightsCatalogue.h"
#include "dbadmin/upgrade/uStoredFunctions.h"
#include "dbadmin/upgrade/uUpgradeSteps.h"
#include "platform/db/pgtransaction.h"
#include "platform/exception.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace {
using Kind = TSchemaObjectKind;

// The body of a function's creation text, as the server keeps it in pg_proc.prosrc:
// what stands between the dollar quotes after AS. Empty when the text has no such body.
QString FunctionBody(const QString &text)
{
    // The closing quote must repeat the opening one through \1, so "$$" inside a body quoted with
    // $body$ does not end it. "AS $body$ BEGIN END $body$" gives " BEGIN END ", with its outer
    // blanks, because the server keeps them too and the two texts are compared as they stand.
    static const QRegularExpression body(QStringLiteral(R"(\bAS\s+(\$\w*\$)(.*?)\1)"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    const auto m = body.match(text);
    return m.hasMatch() ? m.captured(2) : QString();
}
} // namespace

// Closes the result after counting, since callers probe with the same query they go on to run
// statements in. Callers that only ask about a table's rows put LIMIT 1 in the statement, so a
// large table is not read through.
bool StatementHasRows(TPgQuery &query, const QString &sql)
{
    const bool rows = CountQueryRows(query, sql) > 0;
    query.Close();
    return rows;
}

// Holds only the kind and the name; the text is looked up when RunChange runs it. A row can
// therefore name an object the catalogue lacks, and is then passed over.
TUpgradeChange CatalogueChange(TSchemaObjectKind kind, const QString &object, const QString &memo, bool commit)
{
    TUpgradeChange c;
    c.FromCatalogue = true;
    c.Kind = kind;
    c.Object = object;
    c.Memo = memo;
    c.Commit = commit;
    return c;
}

// The Replace mark makes RunChange run the creation text even when the object exists, so the text
// has to be one that can run over an existing object.
TUpgradeChange ReplaceChange(TSchemaObjectKind kind, const QString &object, const QString &memo, bool commit)
{
    TUpgradeChange c = CatalogueChange(kind, object, memo, commit);
    c.Replace = true;
    return c;
}

TUpgradeChange SqlChange(const QString &sql, const QString &memo, bool commit)
{
    TUpgradeChange c;
    c.Sql = sql;
    c.Memo = memo;
    c.Commit = commit;
    return c;
}

// The code runs only when its row is reached, and gets the running upgrade as its argument, so it
// needs no captured reference to it.
TUpgradeChange CodeChange(std::function<void(TCSchemaUpgrade &)> code, const QString &memo, bool commit)
{
    TUpgradeChange c;
    c.Code = std::move(code);
    c.Memo = memo;
    c.Commit = commit;
    return c;
}

// Leaves the row's Table empty. RunStep skips a row whose Table does not exist, so naming the new
// table there would keep it from being created.
TUpgradeRow CreateTableRow(const QString &table, const QString &memo)
{
    TUpgradeRow r;
    r.Needed = [table](TCSchemaUpgrade &u) { return !TableExists(u.Query(), table); };
    r.Changes << CatalogueChange(Kind::Table, table, memo);
    return r;
}

// The owner goes into Table, so the row is skipped while the owning table is missing; an empty
// owner drops that condition. The existence probe needs the whole catalogue entry, not just the
// name, because a column, for example, is looked up by table and column.
TUpgradeRow CreateObjectRow(TSchemaObjectKind kind, const QString &name, const QString &owner, const QString &memo)
{
    TUpgradeRow r;
    r.Table = owner;
    r.Needed = [kind, name](TCSchemaUpgrade &u) {
        const TSchemaObject *o = u.Catalogue().Find(kind, name);
        if (!o)
            throw Exception(QStringLiteral("The schema files create no %1").arg(name));
        return !u.Exists(*o);
    };
    r.Changes << CatalogueChange(kind, name, memo);
    return r;
}

// The type comes from the caller and the change is code, not a catalogue text. The row thus also
// works for a column the schema files do not create, such as one that a later row of the
// conversion reads and drops.
TUpgradeRow AddColumnRow(const QString &table, const QString &column, const QString &type, const QString &memo)
{
    TUpgradeRow r;
    r.Table = table;
    r.Needed = [table, column](TCSchemaUpgrade &u) { return !ColumnExists(u.Query(), table, column); };
    r.Changes << CodeChange([table, column, type](TCSchemaUpgrade &u) { AddColumn(u.Query(), table, column, type); },
                            memo);
    return r;
}

TCSchemaUpgrade::TCSchemaUpgrade(TCore &core, TPgQuery &query, const TSchemaCatalogue &catalogue)
    : FCore(core), FQuery(query), FCatalogue(catalogue)
{
    // These three are defaults that can be replaced before Run; Run passes over any of them that
    // is empty.
    StepRows = &UpgradeStepRows;
    // The leading :: is needed because the member of the same name hides the free function here.
    UpdateStoredProcedures = &::UpdateStoredProcedures;
    UpdateSecurityFunctions = &::UpdateSecurityFunctions;
}

void TCSchemaUpgrade::LogLine(const QString &text)
{
    if (OnLogLine)
        OnLogLine(text);
}

void TCSchemaUpgrade::ShowStep(const QString &text)
{
    if (OnShowStep)
        OnShowStep(text);
}

// With restart the caller goes on in a fresh transaction; without it none is left open. It may be
// called when no transaction is open: nothing is committed and there is no pause, so passes can
// begin with it whatever state the one before left. What it commits is out of reach of a later
// rollback.
void TCSchemaUpgrade::CommitAndRestart(bool restart)
{
    TPgConnection *connection = FQuery.Connection();
    if (connection->InTransaction()) {
        connection->Commit();
        if (CommitPauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(CommitPauseMs));
    }
    if (restart)
        connection->StartTransaction();
}

// Run calls this before anything is changed, so a user without the rights gets one clear message
// and not a failure halfway through. For anyone but a superuser, a single table, sequence or view
// of the schema owned by a role the user does not belong to is enough to refuse.
void TCSchemaUpgrade::CheckMayChangeSchema()
{
    // Altering a table takes its owner (or a member of the owning role); creating takes
    // CREATE on the schema. A superuser has both.
    RunSQL(FQuery, QStringLiteral(
                       "select current_user::text as who, current_schema()::text as sch, "
                       "(select rolsuper from pg_roles where rolname = current_user) "
                       "or (has_schema_privilege(current_schema(), 'CREATE') "
                       "    and not exists (select 1 from pg_class c "
                       "                    join pg_namespace n on n.oid = c.relnamespace "
                       "                    where n.nspname = current_schema() and c.relkind in ('r', 'p', 'S', 'v') "
                       "                      and not pg_has_role(current_user, c.relowner, 'USAGE'))) as may"));
    // The fields are copied before the query is closed, because the message below still needs the
    // names.
    const bool may = FQuery.FieldByName("may").AsBoolean();
    const QString who = FQuery.FieldByName("who").AsString();
    const QString schema = FQuery.FieldByName("sch").AsString();
    FQuery.Close();
    if (!may)
        throw Exception(QStringLiteral("The database user %1 may not change the structure of this database, so "
                                       "nothing was updated. Run the update as the user that owns the tables of "
                                       "schema %2.")
                            .arg(who, schema));
}

// Objects in pg_temp live only as long as the session, so they have to be made again in each one.
// The flag is set after the last helper has run, so a failure among them does not count as loaded.
void TCSchemaUpgrade::LoadSessionHelpers()
{
    for (const QString &text : FCatalogue.SessionHelpers())
        RunSQL(FQuery, text);
    FQuery.Close();
    FHelpersLoaded = true;
}

void TCSchemaUpgrade::RunCatalogueText(const QString &text)
{
    // Run loads the helpers at its start; this covers a caller that runs a single catalogue text
    // without going through Run.
    if (!FHelpersLoaded && text.contains(QLatin1String("pg_temp."), Qt::CaseInsensitive))
        LoadSessionHelpers();
    RunSQL(FQuery, text);
    FQuery.Close();
}

// Answers for one object from the server's present state, so it also sees what was made a moment
// ago. Constraints, indexes and triggers are looked up by name without their table, so the schema
// files have to keep such names distinct across tables.
bool TCSchemaUpgrade::Exists(const TSchemaObject &o)
{
    switch (o.Kind) {
    case Kind::Extension:
        // Catalogue names are upper case while the server keeps extension names as they were
        // created, normally lower case, and this comparison is exact.
        return StatementHasRows(FQuery, QStringLiteral("select 1 from pg_extension where extname = ")
                                   + TPgConnection::QuoteLiteral(o.Name.toLower()));
    case Kind::Sequence:
        return SequenceExists(FQuery, o.Name);
    case Kind::Table:
    // A view is found by the same probe as a table, as the two share one set of names in a schema.
    case Kind::View:
        return TableExists(FQuery, o.Name);
    case Kind::Column:
        return ColumnExists(FQuery, o.Table, o.Name);
    case Kind::Constraint:
        return ConstraintExists(FQuery, o.Name);
    case Kind::Index:
        return IndexExists(FQuery, o.Name);
    case Kind::Function:
        return ProcedureExists(FQuery, o.Name);
    case Kind::Trigger:
        return TriggerExists(FQuery, o.Name);
    // A block counts as missing every time, which is why RunTargetPass deals with blocks before it
    // asks about existence.
    case Kind::Block:
        return false;
    }
    return false;
}

// Objects made on the way, as something another one needs, are logged with this text. Column BINNO
// of table BINS gives "BINS.BINNO field added". A block gives an empty text, and CreateObject logs
// nothing for an empty memo.
QString TCSchemaUpgrade::TargetMemo(const TSchemaObject &o) const
{
    const QString owned = o.Table + QLatin1Char('.') + o.Name;
    switch (o.Kind) {
    case Kind::Extension:
        return o.Name + QStringLiteral(" extension created");
    case Kind::Sequence:
        return o.Name + QStringLiteral(" sequence created");
    case Kind::Table:
        return o.Name + QStringLiteral(" table created");
    case Kind::View:
        return o.Name + QStringLiteral(" view created");
    case Kind::Column:
        return owned + QStringLiteral(" field added");
    case Kind::Constraint:
        // The primary key mark is tested first, then the foreign key mark; a unique or check
        // constraint has neither and gets the general wording.
        return owned + (o.PrimaryKey   ? QStringLiteral(" primary key created")
                        : o.ForeignKey ? QStringLiteral(" foreign key created")
                                       : QStringLiteral(" constraint created"));
    case Kind::Index:
        return owned + QStringLiteral(" index created");
    case Kind::Function:
        return o.Name + QStringLiteral(" function created");
    case Kind::Trigger:
        return o.Name + QStringLiteral(" trigger created");
    case Kind::Block:
        return QString();
    }
    return o.Name;
}

// Creates the object after whatever it needs, going depth first. It does not test whether the
// object itself is missing; the caller has done that. The busy set holds the keys already entered
// in this call tree and ends circular needs: if A needs B and B needs A, the inner call for A
// returns false, B is created, and then A.
bool TCSchemaUpgrade::CreateObject(const TSchemaObject &o, const QString &memo, QSet<QString> &busy)
{
    const QString key = SchemaObjectKey(o);
    if (busy.contains(key))
        return false;
    busy.insert(key);
    // A name the catalogue does not hold is passed over, so a text may use functions or tables
    // that come from elsewhere, such as the server's own.
    const auto need = [&](Kind kind, const QStringList &names) {
        for (const QString &name : names)
            if (const TSchemaObject *dep = FCatalogue.Find(kind, name); dep && !Exists(*dep))
                CreateObject(*dep, TargetMemo(*dep), busy);
    };
    // Sequences and functions come before tables, since column defaults and triggers can draw on
    // them as soon as the text runs.
    need(Kind::Sequence, o.Sequences);
    need(Kind::Function, o.Functions);
    QStringList tables = o.References;
    // The owning table goes before the tables a foreign key refers to, because nothing can be
    // added to a table that is not there.
    if (!o.Table.isEmpty())
        tables.prepend(o.Table);
    // A table with a foreign key to itself lists its own name, and must not wait for itself.
    tables.removeAll(o.Name);
    need(Kind::Table, tables);
    // Made with what it needed (a column with its new table).
    if (o.WithTable && Exists(o)) {
        if (!memo.isEmpty())
            LogLine(memo);
        return true;
    }

    QString text = o.Text;
    if (o.Kind == Kind::Column) {
        // A NOT NULL column without a default cannot be added to a filled table as it
        // stands; it is added accepting NULL, and the step that fills it sets NOT NULL.
        static const QRegularExpression notNull(QStringLiteral("\\s+NOT\\s+NULL\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression hasDefault(QStringLiteral("\\bDEFAULT\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
        // In an empty table the column is added with NOT NULL as written. In a filled one "INTEGER
        // NOT NULL" is added as "INTEGER"; AlignColumns sets NOT NULL later in the run if no row
        // holds NULL by then.
        if (notNull.match(text).hasMatch() && !hasDefault.match(text).hasMatch()
            && StatementHasRows(FQuery, QStringLiteral("select 1 from %1 limit 1").arg(o.Table)))
            text.remove(notNull);
    }
    RunCatalogueText(text);
    // Committed before the memo is logged, so the log names an object only once it is lasting.
    CommitAndRestart(true);
    if (!memo.isEmpty())
        LogLine(memo);
    return true;
}

// Returns false when the object was already there, so a caller can tell whether it has a new
// object to fill. An unknown name is an error here, whereas RunChange passes over it.
bool TCSchemaUpgrade::CreateFromCatalogue(TSchemaObjectKind kind, const QString &name, const QString &memo)
{
    const TSchemaObject *o = FCatalogue.Find(kind, name);
    if (!o)
        throw Exception(QStringLiteral("The schema files create no %1").arg(name));
    if (Exists(*o))
        return false;
    QSet<QString> busy;
    return CreateObject(*o, memo, busy);
}

// Runs the creation text over an object that may exist, and leaves the commit to the caller. The
// old and the new form thus change places in one transaction when the text drops and creates.
void TCSchemaUpgrade::ReplaceFromCatalogue(TSchemaObjectKind kind, const QString &name)
{
    const TSchemaObject *o = FCatalogue.Find(kind, name);
    if (!o)
        throw Exception(QStringLiteral("The schema files create no %1").arg(name));
    // A trigger or key of a table that is not there yet comes with its table.
    if (!o->Table.isEmpty() && o->Kind != Kind::Table && !TableExists(FQuery, o->Table))
        return;
    // The functions are run first, whether they exist or not, so that a replaced trigger calls the
    // present body of its function.
    for (const QString &f : o->Functions)
        if (const TSchemaObject *fn = FCatalogue.Find(Kind::Function, f))
            RunCatalogueText(fn->Text);
    RunCatalogueText(o->Text);
}

int TCSchemaUpgrade::UserID() const
{
    return FCore.User().FUID;
}

// A change is one of three sorts, tried in the order catalogue, code, SQL. One with none of them
// still commits and logs, so it can serve as a mere commit point or log line.
void TCSchemaUpgrade::RunChange(const TUpgradeChange &change)
{
    if (change.FromCatalogue && !FCatalogue.Find(change.Kind, change.Object))
        return;
    if (change.FromCatalogue && change.Replace) {
        ReplaceFromCatalogue(change.Kind, change.Object);
    } else if (change.FromCatalogue) {
        const TSchemaObject *o = FCatalogue.Find(change.Kind, change.Object);
        if (!Exists(*o)) {
            QSet<QString> busy;
            // The memo is left empty because this change's own memo is logged below; passing it
            // here would log it twice. Things created on the way still log their own.
            CreateObject(*o, QString(), busy);
        }
    } else if (change.Code) {
        change.Code(*this);
    } else if (!change.Sql.isEmpty()) {
        RunSQL(FQuery, change.Sql);
        FQuery.Close();
    }
    // A change without Commit stays in the open transaction together with the next one, so the two
    // succeed or fail together. This does not hold for an object created from the catalogue, which
    // CreateObject commits itself.
    if (change.Commit)
        CommitAndRestart(true);
    if (!change.Memo.isEmpty())
        LogLine(change.Memo);
}

// Rows run in their listed order, and each is tested only when it is reached, so a row sees what
// the rows before it have done. A step without rows only shows its text and commits.
void TCSchemaUpgrade::RunStep(const TUpgradeStep &step)
{
    ShowStep(QStringLiteral("Validating database structure..."));
    CommitAndRestart(true);
    for (const TUpgradeRow &row : step.Rows) {
        if (!row.Table.isEmpty() && !TableExists(FQuery, row.Table))
            continue;
        // A row whose object the schema files do not make yet waits for the subsystem that
        // brings it; a further object of the row that they lack is left out.
        const auto first = std::find_if(row.Changes.begin(), row.Changes.end(),
                                        [](const TUpgradeChange &c) { return c.FromCatalogue; });
        // A row without any catalogue change counts as known. Only the first catalogue object
        // decides for the whole row.
        const bool known = first == row.Changes.end() || FCatalogue.Find(first->Kind, first->Object);
        // Known is tested before Needed because the test made by CreateObjectRow throws for an
        // object the catalogue lacks. A row without a Needed test runs each time.
        if (!known || (row.Needed && !row.Needed(*this)))
            continue;
        for (const TUpgradeChange &change : row.Changes)
            RunChange(change);
    }
    // Commits what the last rows left open and leaves no transaction behind for the next step.
    CommitAndRestart(false);
}

QSet<QString> TCSchemaUpgrade::ExistingObjects()
{
    // What the probes would find, read in one query per kind instead of one per object.
    const QString ns = QStringLiteral("n.nspname = current_schema()");
    // Tables and views use the same list, because information_schema.tables holds both and the
    // catalogue says which is meant. Columns are read as table and column joined by a dot, the
    // name SchemaObjectKey takes for a column. Blocks have no list, as nothing on the server
    // stands for them.
    const std::pair<Kind, QString> lists[] = {
        {Kind::Table, QStringLiteral("select table_name from information_schema.tables where table_schema = current_schema()")},
        {Kind::View, QStringLiteral("select table_name from information_schema.tables where table_schema = current_schema()")},
        {Kind::Column, QStringLiteral("select table_name || '.' || column_name from information_schema.columns "
                                      "where table_schema = current_schema()")},
        {Kind::Sequence, QStringLiteral("select c.relname from pg_sequence s join pg_class c on c.oid = s.seqrelid "
                                        "join pg_namespace n on n.oid = c.relnamespace where ") + ns},
        {Kind::Index, QStringLiteral("select indexname from pg_indexes where schemaname = current_schema()")},
        {Kind::Constraint, QStringLiteral("select c.conname from pg_constraint c join pg_namespace n on "
                                          "n.oid = c.connamespace where ") + ns},
        {Kind::Function, QStringLiteral("select p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace where ") + ns},
        {Kind::Trigger, QStringLiteral("select t.tgname from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                                       "join pg_namespace n on n.oid = c.relnamespace where ") + ns},
        {Kind::Extension, QStringLiteral("select extname from pg_extension")},
    };
    QSet<QString> keys;
    for (const auto &[kind, sql] : lists) {
        RunSQL(FQuery, sql);
        for (FQuery.First(); !FQuery.Eof(); FQuery.Next())
            keys.insert(SchemaObjectKey(kind, FQuery.Fields(0).AsString()));
        FQuery.Close();
    }
    return keys;
}

// Compares the whole catalogue with the server and makes what is missing, in install order.
// Function bodies, seed rows, foreign keys and column settings follow in that order, each relying
// on what the earlier ones made.
void TCSchemaUpgrade::RunTargetPass()
{
    ShowStep(QStringLiteral("Validating database structure..."));
    CommitAndRestart(true);
    // A snapshot that is not kept up to date. It spares a probe for each object that was there at
    // the start; what it lacks is probed again with Exists before it is created.
    const QSet<QString> existing = ExistingObjects();
    QSet<QString> created; // tables made here, whose own columns and keys came with them
    // Foreign keys come after the seed rows, as in the installer: the seeds refer to each
    // other (the system user's status, the statuses' creating user).
    QList<const TSchemaObject *> foreignKeys;
    for (const TSchemaObject &o : FCatalogue.Objects()) {
        // Only foreign keys added by a statement of their own can be put off; one written inside
        // CREATE TABLE is made together with its table.
        if (o.Kind == Kind::Constraint && o.ForeignKey && !o.WithTable) {
            foreignKeys << &o;
            continue;
        }
        if (o.Kind == Kind::Block) {
            // What it makes has no name to probe; it runs again, changing only what is missing.
            RunCatalogueText(o.Text);
            CommitAndRestart(true);
            continue;
        }
        // After BINS is created here, its columns and inline keys are skipped by this test without
        // a query for each.
        if (existing.contains(SchemaObjectKey(o)) || (o.WithTable && created.contains(o.Table)))
            continue;
        // Something made since the list was read (with a table, or as what another needed).
        if (Exists(o))
            continue;
        // Without this, CreateObject would try to make the owning table itself, or run the text
        // against a table that does not exist.
        if (!o.Table.isEmpty() && o.Kind != Kind::Table && !TableExists(FQuery, o.Table))
            continue;
        QSet<QString> busy;
        // A table made only because another object needed it is not entered in the set; its
        // columns are then caught by the Exists probe above.
        if (CreateObject(o, TargetMemo(o), busy) && o.Kind == Kind::Table)
            created.insert(o.Name);
    }
    // Comes before the seeds, so that functions called while rows are written, directly or by
    // triggers, already have their present bodies.
    RefreshFunctions();
    RunSeedPass(false);
    for (const TSchemaObject *o : foreignKeys) {
        if (existing.contains(SchemaObjectKey(*o)) || Exists(*o) || !TableExists(FQuery, o->Table))
            continue;
        QSet<QString> busy;
        CreateObject(*o, TargetMemo(*o), busy);
    }
    // Comes after the seeds, so the search for NULL values sees the rows they wrote.
    AlignColumns();
    CommitAndRestart(false);
}

// Brings functions that exist with an older body up to the catalogue's text. The comparison is
// exact, so a difference in blanks alone counts as a change.
void TCSchemaUpgrade::RefreshFunctions()
{
    // The body is compared, not a mark set at creation: a database installed by psql from
    // install.sql holds the same bodies as one the client built, and both count as current.
    QHash<QString, QStringList> server; // upper-case name: the bodies of its overloads
    // Names are read in upper case to match the catalogue. The kinds 'f' and 'p' are plain
    // functions and procedures; aggregates and window functions are left out.
    RunSQL(FQuery, QStringLiteral("select upper(p.proname), p.prosrc from pg_proc p join pg_namespace n on "
                                  "n.oid = p.pronamespace where n.nspname = current_schema() and p.prokind in ('f', 'p')"));
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next())
        server[FQuery.Fields(0).AsString()] << FQuery.Fields(1).AsString();
    FQuery.Close();
    // A plain CREATE fails when the function exists. "CREATE FUNCTION F" becomes "CREATE OR
    // REPLACE FUNCTION F", while "CREATE OR REPLACE FUNCTION F" stays as it is.
    static const QRegularExpression create(QStringLiteral(R"(^CREATE\s+(?!OR\s+REPLACE\b))"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const TSchemaObject &o : FCatalogue.Objects()) {
        if (o.Kind != Kind::Function)
            continue;
        const auto it = server.constFind(o.Name);
        const QString body = FunctionBody(o.Text);
        // A missing one is the creation pass's; a text without a body to compare is left as it is.
        if (it == server.constEnd() || body.isEmpty() || it->contains(body))
            continue;
        QString text = o.Text;
        text.replace(create, QStringLiteral("CREATE OR REPLACE "));
        // Commits what came before, so that the replacement stands in a transaction of its own.
        CommitAndRestart(true);
        RunCatalogueText(text);
        CommitAndRestart(true);
        LogLine(o.Name + QStringLiteral(" function updated"));
    }
}

// Brings the default and the NOT NULL setting of existing columns in line with the catalogue;
// types are not compared. The wanted settings are read out of each column's ADD COLUMN text.
void TCSchemaUpgrade::AlignColumns()
{
    static const QRegularExpression notNull(QStringLiteral("\\bNOT\\s+NULL\\b"), QRegularExpression::CaseInsensitiveOption);
    // The value ends before the next column clause or at the end of the text: "INTEGER DEFAULT 0
    // NOT NULL" gives "0". The match is lazy, as a greedy one would take the clauses after the
    // value into it.
    static const QRegularExpression defaultValue(
        QStringLiteral("\\bDEFAULT\\s+(.*?)(?=\\s+(?:NOT\\s+NULL|NULL|CONSTRAINT|REFERENCES|CHECK|PRIMARY|UNIQUE)\\b|\\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Takes the definition alone, so that a table or column name is not read as a keyword. "ALTER
    // TABLE BINS ADD COLUMN IF NOT EXISTS STKCOUNT INTEGER DEFAULT 0" gives "INTEGER DEFAULT 0".
    // It expects this upper-case form with single blanks; a column whose text differs is skipped.
    static const QRegularExpression addColumn(QStringLiteral("^ALTER TABLE \\S+ ADD COLUMN (?:IF NOT EXISTS )?\\S+ (.*)$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    QHash<QString, std::pair<bool, bool>> server; // TABLE.COLUMN: nullable, has a default
    // Only base tables are read, so the columns of a view are not found below and stay untouched.
    RunSQL(FQuery, QStringLiteral("SELECT upper(table_name || '.' || column_name), is_nullable = 'YES', "
                                  "column_default IS NOT NULL FROM information_schema.columns c WHERE table_schema = "
                                  "current_schema() AND EXISTS (SELECT 1 FROM information_schema.tables t WHERE "
                                  "t.table_schema = c.table_schema AND t.table_name = c.table_name AND t.table_type = 'BASE TABLE')"));
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next())
        server.insert(FQuery.Fields(0).AsString(), {FQuery.Fields(1).AsBoolean(), FQuery.Fields(2).AsBoolean()});
    FQuery.Close();
    // A key's columns are NOT NULL by the key, whatever their own text says.
    QSet<QString> keyed;
    RunSQL(FQuery, QStringLiteral("SELECT upper(k.table_name || '.' || k.column_name) FROM information_schema.key_column_usage k "
                                  "JOIN information_schema.table_constraints c ON c.constraint_name = k.constraint_name AND "
                                  "c.table_schema = k.table_schema AND c.table_name = k.table_name WHERE c.constraint_type = "
                                  "'PRIMARY KEY' AND k.table_schema = current_schema()"));
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next())
        keyed.insert(FQuery.Fields(0).AsString());
    FQuery.Close();
    const auto alter = [this](const TSchemaObject &o, const QString &change, const QString &memo) {
        RunSQL(FQuery, QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 %3").arg(o.Table, o.Name, change));
        FQuery.Close();
        CommitAndRestart(true);
        LogLine(QStringLiteral("%1.%2 %3").arg(o.Table, o.Name, memo));
    };
    for (const TSchemaObject &o : FCatalogue.Objects()) {
        if (o.Kind != Kind::Column)
            continue;
        const QString key = o.Table + QLatin1Char('.') + o.Name;
        const auto it = server.constFind(key);
        const auto m = addColumn.match(o.Text);
        if (it == server.constEnd() || !m.hasMatch())
            continue;
        const QString definition = m.captured(1);
        const auto d = defaultValue.match(definition);
        // Only the presence of a default is compared, not its value. The server gives a default
        // back in its own spelling, for instance 'A'::character varying for 'A', so the texts
        // would differ even when they mean the same.
        if (d.hasMatch() && !it->second)
            alter(o, QStringLiteral("SET DEFAULT ") + d.captured(1), QStringLiteral("default value set"));
        else if (!d.hasMatch() && it->second)
            alter(o, QStringLiteral("DROP DEFAULT"), QStringLiteral("default value dropped"));
        const bool wantNotNull = notNull.match(definition).hasMatch();
        // While a row still holds NULL, SET NOT NULL would fail and end the run, so the column
        // stays as it is and is tested again in the next run.
        if (wantNotNull && it->first
            && !StatementHasRows(FQuery, QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NULL LIMIT 1").arg(o.Table, o.Name)))
            alter(o, QStringLiteral("SET NOT NULL"), QStringLiteral("not null set"));
        else if (!wantNotNull && !it->first && !keyed.contains(key))
            alter(o, QStringLiteral("DROP NOT NULL"), QStringLiteral("null values allowed"));
    }
}

// Runs one of two parts of the seeds: with false those that do not mention ACCESSLEVELS_ACTIONS,
// with true those that do. The target pass runs the first part and Run the second, after the
// security functions, so between them each seed statement runs once.
void TCSchemaUpgrade::RunSeedPass(bool grants)
{
    CommitAndRestart(true);
    for (const QString &text : FCatalogue.Seeds()) {
        // The first access level takes every right, so it waits for the rights catalogue.
        if (text.contains(QLatin1String("ACCESSLEVELS_ACTIONS"), Qt::CaseInsensitive) != grants)
            continue;
        RunCatalogueText(text);
        // Each seed is committed on its own, so a later failure does not take back the rows
        // already written.
        CommitAndRestart(true);
    }
    CommitAndRestart(false);
}

// Seed rows bring their own key values, which do not move a sequence. Without this step the next
// key drawn could be one that a seed row already has.
void TCSchemaUpgrade::RunSequenceSyncs()
{
    CommitAndRestart(true);
    for (const QString &text : FCatalogue.SequenceSyncs())
        RunCatalogueText(text);
    CommitAndRestart(false);
}

// The wanted column order of the tables that ValidateFieldOrder puts in order; tables not named
// here keep theirs. The lists are built at the first call and stay for the life of the program, so
// the reference can be kept.
const QList<std::pair<QString, QStringList>> &FieldOrderLists()
{
    // Shared by HUHEADER and HUARCHIVE, which adds two columns at the end. A column inserted here
    // takes the same place in both.
    static const QStringList huHeader = {
        "HUID",          "HUNO",         "HUTYPEID",     "BINID",       "PALLETNO",        "DIMENSIONID",
        "ITEMID",        "MAXQTY",       "ROQTY",        "HUWEIGHT",    "NOTE1",           "NOTE2",
        "NOTE3",         "DELIVERYID",   "STACKDATE",    "DESPATCHUID", "DESPATCHDATE",    "CONFIRMUID",
        "CONFIRMDATE",   "SHIPMENTID",   "SHIPMENTLINKUID", "SHIPMENTLINKDATE", "ROUTEID", "WIPSTART",
        "WIPUID",        "LASTCOUNTUID", "LASTCOUNTDATE", "REPORTIND",  "TRACKINGNO",      "CREATEUID",
        "CREATEDATE",    "HUCOUNTID",    "CHECKRETRYCOUNT", "VASCOMPLETED", "VASUID",      "VASDATE",
        "DESTLOCATIONID", "STATUSID"};
    static const QList<std::pair<QString, QStringList>> lists = {
        {"HUHEADER", huHeader},
        {"HUARCHIVE", huHeader + QStringList{"ARCHIVEDATE", "ARCHIVEREASONID"}},
        {"ORDERHEADER",
         {"ORDERID", "CLIENTID", "ORDERNO", "PRIORITY", "DUEDATE", "ORDERTYPEID", "ORDERSOURCE", "CREATEDATE",
          "CREATEUID", "SHIPFROMDATE", "DESPATCHUID", "DESPATCHDATE", "VAS", "VASTEXT", "SUBPACK", "CHECKMETHODID",
          "SERVICELEVELID", "COURIERID", "COURIERREF", "DESTNO", "DESPATCHNOTEPRINTED", "CONSIGNMENTNOTEPRINTED",
          "DESTNAME1", "DESTNAME2", "DESTADDRESS1", "DESTADDRESS2", "DESTCITY", "DESTTOWNCODE", "DESTPOSTALCODE",
          "DESTCOUNTRYCODE", "DESTHUB", "DESTCONTACT", "DESTTELEPHONE", "DESTREF", "NOTE1", "PRINTOPTIONS",
          "CLOSEDATE", "CLOSEUID", "CLOSEREASON", "SEALUID", "SEALSTART", "SALESORG", "INPUTLINE", "EXPORTID",
          "STATUSID"}},
        {"ORDERLINE",
         {"ORDERLINEID", "ORDERID", "LINENO", "CUSTOMERID", "PRODUCTID", "ITEMATT1ENABLED", "ITEMATT1",
          "ITEMATT2ENABLED", "ITEMATT2", "ITEMATT3ENABLED", "ITEMATT3", "ITEMATT4ENABLED", "ITEMATT4",
          "ITEMATT5ENABLED", "ITEMATT5", "QTYORDERED", "QTYNW", "QTYAL", "QTYPR", "QTYPI", "QTYPA", "QTYPD", "QTYCK",
          "QTYDP", "QTYCG", "QTYCD", "QTYSL", "QTYCN", "QTYSD", "QTYCA", "QTYCM", "TASKID", "TASKQTYAL", "TASKQTYPR",
          "TASKQTYPD", "TASKFULLHUS", "TASKFULLQTY", "REF1", "INPUTLINE", "CREATEDATE", "CREATEUID", "STATUSID"}},
        {"MOVEMENTS",
         {"TRANID", "TRANDATE", "TRANUID", "TRANTYPEID", "HULINEID", "TRANQTY", "ITEMID", "FROMBUILDINGID",
          "FROMAREAID", "FROMBINID", "FROMPALLETNO", "FROMHUID", "FROMHUNO", "TOBUILDINGID", "TOAREAID", "TOBINID",
          "TOPALLETNO", "TOHUID", "TOHUNO", "ROUTEID", "ORDERID", "ORDERLINEID", "SUID", "EXPORTID"}},
        {"LOGFILES",
         {"LOGFILEID", "FILETYPEDESC", "METHODNAME", "DELIMITER", "LINECOUNT", "CREATEDATE", "PROCESSDATE",
          "RERUNDATE", "RERUNUID", "ACCEPTDATE", "ACCEPTUID", "FILENAME", "FOLDER", "LASTERROR", "LASTERRORDATA",
          "STATUSID"}},
        {"LOGDETAIL", {"LOGDETAILID", "LOGFILEID", "LINENO", "INPUTLINE", "RESULTMESSAGE", "RESULTDATA", "STATUSID"}},
        {"TASKS",
         {"TASKID", "TASKTYPEID", "ALLOCATETYPEID", "TARGETAREAIDLIST", "TARGETAREANOLIST", "EXPEDITEFULLHUS",
          "EXPEDITEAREAID", "CREATEDATE", "CREATEUID"}},
        {"SHIPMENTS",
         {"SHIPMENTID", "SHIPMENTDESC", "BINID", "COURIERID", "SHIPMENTREF", "SHIPPEDDATE", "SHIPPEDUID", "CREATEDATE",
          "CREATEUID", "STATUSID"}},
        {"CONNECTIONS",
         {"CONNECTIONID", "CLIENTGUID", "CLIENTIP", "APPVERSION", "UID", "CONNECTDATE", "ACTIVITYDATE",
          "ACTIVITYDESC"}},
        {"BINS",
         {"BINID", "BINNO", "BINDESC", "BINDIMID", "BINROW", "BINCOLUMN", "BINHEIGHT", "BINPRIORITY", "AREAID",
          "TRANDATE", "TRANUID", "STATUSID", "STKCOUNT", "STKUID", "BINCOUNTID", "STKMETHODID", "RPLITEMID",
          "RPLENABLED", "RPLMETHOD", "RPLMAXQTY", "RPLROQTY", "RPLMAXHU", "RPLROHU", "RPLSOURCEAREANOLIST",
          "RPLSOURCEAREAIDLIST", "RPLITEMDIMID", "RPLITEMQTY", "DECANTENABLED", "DECANTBUFFER"}},
    };
    return lists;
}

// Puts the listed tables into their column order in a single transaction, so either all of them
// are changed or none is. A failure is logged and the run goes on.
void TCSchemaUpgrade::ValidateFieldOrder()
{
    // Outside the handling below: an open transaction here ends the run.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    try {
        for (const auto &[table, columns] : FieldOrderLists()) {
            const int moved = ReorderTableColumns(FQuery, table, columns);
            if (moved > 0)
                LogLine(QStringLiteral("%1 %2 field(s) re-ordered").arg(table).arg(moved));
        }
        transaction.Commit();
    } catch (const std::exception &e) {
        // The rollback comes first, because after an error the server refuses further statements
        // in the same transaction, and Run goes on with this connection.
        RollbackQuietly(FQuery);
        LogLine(QStringLiteral("ValidateFieldOrder: ") + ExceptionText(e));
    }
}

// Gives minutes, seconds and milliseconds, with hours in front from one hour on: 65250 becomes
// "01:05.250" and 3725042 becomes "01:02:05.042".
QString TCSchemaUpgrade::FormatRunDuration(qint64 ms)
{
    // A QTime holds less than a day, so whole days are taken off here and the hours are counted
    // from ms itself: 90000000 gives "25:00:00.000".
    const QTime t = QTime(0, 0).addMSecs(ms % (24 * 3600 * 1000));
    if (ms >= 3600 * 1000)
        return QStringLiteral("%1:%2").arg(ms / (3600 * 1000), 2, 10, QLatin1Char('0')).arg(t.toString(QStringLiteral("mm:ss.zzz")));
    return t.toString(QStringLiteral("mm:ss.zzz"));
}

// Carries out the whole upgrade in a fixed order. An exception from any part ends it and reaches
// the caller; only errors in the field order are dealt with on the way.
void TCSchemaUpgrade::Run()
{
    const QDateTime started = QDateTime::currentDateTime();
    // The upgrade waits longer for other sessions' rows than a single action does.
    const TPgLockTimeout batch(*FQuery.Connection(), BatchLockTimeoutMs);
    try {
        CheckMayChangeSchema();
        LoadSessionHelpers();
        // A database without any table has nothing older to convert: the target pass
        // builds it whole, as the installer would.
        const bool empty = RunTarget && !StatementHasRows(FQuery, QStringLiteral(
                                                            "SELECT 1 FROM information_schema.tables WHERE table_schema "
                                                            "= current_schema() LIMIT 1"));
        for (int step = 1; step <= 5; ++step) {
            RunStep(StepRows && !empty ? StepRows(step) : TUpgradeStep());
            // The rows of step 5 run first, so conversions find the old structure before the
            // target pass fills in what is missing.
            if (step == 5 && RunTarget)
                RunTargetPass();
        }
        // Rows that need the seeded data or the finished structure run here. A database that began
        // empty has no old data for them.
        if (RunTarget && StepRows && !empty) {
            const TUpgradeStep afterSeeds = StepRows(AfterSeedsStep);
            if (!afterSeeds.Rows.isEmpty())
                RunStep(afterSeeds);
        }
        if (UpdateStoredProcedures)
            UpdateStoredProcedures(*this);
        // Comes before the security functions, so those are brought up to date on tables that
        // already have their final column order.
        ValidateFieldOrder();
        if (UpdateSecurityFunctions)
            UpdateSecurityFunctions(*this);
        // The two hooks may leave a transaction open; this closes it before the last seeds.
        CommitAndRestart(false);
        // A database that lacked whole tables gets the seed rows the installer writes
        // (after the rights, so a new site's first access level holds them all).
        if (RunTarget) {
            RunSeedPass(true);
            RunSequenceSyncs();
        }
    } catch (...) {
        // Takes back only what followed the last commit. The earlier portions stay, and a new run
        // skips them because their probes find them done.
        RollbackQuietly(FQuery);
        throw;
    }
    ShowStep(QString());
    const QString rule(24, QLatin1Char('='));
    LogLine(rule);
    LogLine(QStringLiteral("Completed in ") + FormatRunDuration(started.msecsTo(QDateTime::currentDateTime())));
    LogLine(rule);
}
