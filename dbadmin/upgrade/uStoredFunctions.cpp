#include "dbadmin/upgrade/uStoredFunctions.h"

#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "dbadmin/upgrade/uEmbeddedSchema.h"
#include "dbadmin/upgrade/uSchemaUpgrade.h"
#include "platform/exception.h"

namespace {

QString Stem(const QString &name)
{
    return name.left(name.size() - 3);
}

// Whether the server holds any version (the stem and three digits) of the family.
bool FamilyPresent(TCSchemaUpgrade &u, const QString &name)
{
    const bool present =
        SelectInt(u.Query(),
                  QStringLiteral("SELECT count(*)::integer FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                 "WHERE n.nspname = current_schema() AND length(p.proname) = length(:STEM) + 3 "
                                 "AND left(p.proname, length(:STEM)) = :STEM AND right(p.proname, 3) ~ '^[0-9]{3}$'"),
                  {{QStringLiteral("STEM"), Stem(name).toLower()}})
        > 0;
    u.Query().Close();
    return present;
}

// The last name of its family in the list: the one a server without the family gets.
bool NewestOfList(const QString &name)
{
    const QStringList &names = UpgradeFunctionNames();
    for (qsizetype i = names.indexOf(name) + 1; i < names.size(); ++i)
        if (Stem(names[i]).compare(Stem(name), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

void RunText(TCSchemaUpgrade &u, const QString &text)
{
    RunSQL(u.Query(), text);
    u.Query().Close();
}

} // namespace

const QStringList &UpgradeFunctionNames()
{
    static const QStringList names = {
        QStringLiteral("SP_SETDUSERVICELEVEL_002"),     QStringLiteral("SP_SETDUSERVICELEVEL_QDM_002"),
        QStringLiteral("SP_SETDUSERVICELEVEL_QDM_003"), QStringLiteral("SP_SETDUSERVICELEVEL_QDM_004"),
        QStringLiteral("SP_LINKPACKSLIPTODU001"),       QStringLiteral("SP_CALCULATEHUSTOCKPRINT001"),
        QStringLiteral("SP_ASNTEMPHUASSIGN_002"),
    };
    return names;
}

QString StoredFunctionText(const QString &name)
{
    // The catalogue holds the functions install.sql installs; the older versions of a
    // family are carried beside them in the same folder.
    if (const TSchemaObject *o = TSchemaCatalogue::Target().Find(TSchemaObjectKind::Function, name))
        return o->Text;
    const QString text = EmbeddedSchemaText(QStringLiteral("functions/") + name + QStringLiteral(".sql"));
    if (text.isEmpty())
        throw Exception(QStringLiteral("The schema files create no %1").arg(name));
    return text;
}

void ValidateStoredProcedure(TCSchemaUpgrade &u, const QString &name, const QString &text)
{
    u.ShowStep(QStringLiteral("Validating stored procedure ") + name + QStringLiteral("..."));
    if (DropOldProcedureVersions(u.Query(), name)) {
        u.CommitAndRestart(true);
        RunText(u, text);
        u.CommitAndRestart(false);
        u.LogLine(name + QStringLiteral(" stored procedure updated"));
    } else if (NewestOfList(name) && !FamilyPresent(u, name)) {
        // The client and its triggers call these; a database that never had one gets it.
        u.CommitAndRestart(true);
        RunText(u, text);
        u.CommitAndRestart(false);
        u.LogLine(name + QStringLiteral(" function created"));
    }
    u.CommitAndRestart(false);
}

void UpdateStoredProcedures(TCSchemaUpgrade &u)
{
    for (const QString &name : UpgradeFunctionNames())
        ValidateStoredProcedure(u, name, StoredFunctionText(name));
}
