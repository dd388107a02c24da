/*
 * Brings the ACTIONS table in line with the rights listed in an embedded text file. The stored
 * rights are read into memory first; each catalogue row then inserts, corrects or leaves alone the
 * right of its name, and the names that no row claimed are deleted last. All statements share the
 * upgrade's one query object and one transaction, so each is closed before the next is run.
 */
#include "dbadmin/upgrade/uRightsCatalogue.h"

#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "dbadmin/upgrade/uEmbeddedSchema.h"
#include "dbadmin/upgrade/uSchemaUpgrade.h"
#include "platform/exception.h"

#include <QHash>

const QStringList &RightsCatalogueRows()
{
    // Parsed on the first call and kept for the life of the program. Blank lines are dropped and
    // the carriage returns of CRLF line ends removed; blanks around the fields stay until the rows
    // are used.
    static const QStringList rows = [] {
        QStringList out;
        for (const QString &line : EmbeddedSchemaText(QStringLiteral("core/actions.txt")).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                out << QString(line).remove(QLatin1Char('\r'));
        return out;
    }();
    return rows;
}

void UpdateSecurityFunctions(TCSchemaUpgrade &upgrade)
{
    upgrade.ShowStep(QStringLiteral("Updating security functions..."));
    AUpdateFunctionList(upgrade, RightsCatalogueRows());
}

namespace {

// One stored right. SortIndex is text because it is compared with the catalogue's text: a stored
// 10 equals "10" but not "010".
struct TAction {
    int Id = 0;
    QString Module, Name, Desc, SortIndex;
};

} // namespace

void AUpdateFunctionList(TCSchemaUpgrade &upgrade, const QStringList &rows)
{
    TPgQuery &q = upgrade.Query();
    // Outside the handling below: an open transaction here ends the run.
    TQueryTransaction transaction = StartQueryTransaction(q, false);
    try {
        // Every right read once; the look-up by exact name is then in memory.
        QHash<QString, TAction> existing;
        // Starts with the name of each stored right and shrinks as catalogue rows claim them; what
        // is left at the end is deleted.
        QStringList unaccounted;
        RunSQL(q, QStringLiteral("SELECT ACTID, ACTNAME, ACTDESC, ACTMODULE, SORTINDEX::text AS SORTINDEX "
                                 "FROM ACTIONS ORDER BY ACTID"));
        for (q.First(); q.Active() && !q.Eof(); q.Next()) {
            // The values are assigned by position, so they follow the field order of TAction, with
            // the module before the name.
            TAction a{q.FieldByName("ACTID").AsInteger(), q.FieldByName("ACTMODULE").AsString(),
                      q.FieldByName("ACTNAME").AsString(), q.FieldByName("ACTDESC").AsString(),
                      q.FieldByName("SORTINDEX").AsString()};
            existing.insert(a.Name, a);
            unaccounted << a.Name;
        }
        q.Close();

        const int total = int(rows.size());
        if (upgrade.OnProgress)
            upgrade.OnProgress(0, total);
        int done = 0;
        for (const QString &row : rows) {
            const QChar bar(QLatin1Char('|'));
            const QString module = GetDelimitedField(row, 1, bar).trimmed();
            const QString name = GetDelimitedField(row, 2, bar).trimmed();
            const QString desc = GetDelimitedField(row, 3, bar).trimmed();
            const QString sort = GetDelimitedField(row, 4, bar).trimmed();
            bool numeric = false;
            const int sortIndex = sort.toInt(&numeric);
            // Throwing here undoes the rows already written as well, since the handler below rolls
            // back the whole transaction.
            if (!numeric)
                throw Exception(QStringLiteral("Invalid sort index '%1' of right %2").arg(sort, name));
            const auto found = existing.constFind(name);
            if (found == existing.constEnd()) {
                RunSQL(q, QStringLiteral("INSERT INTO ACTIONS (ACTNAME, ACTDESC, ACTMODULE, SORTINDEX) "
                                         "VALUES (:ACTNAME, :ACTDESC, :ACTMODULE, :SORTINDEX)"),
                       {{QStringLiteral("ACTNAME"), name},
                        {QStringLiteral("ACTDESC"), desc},
                        {QStringLiteral("ACTMODULE"), module},
                        {QStringLiteral("SORTINDEX"), sortIndex}});
                q.Close();
                upgrade.LogLine(QStringLiteral("Function inserted, ") + name + QStringLiteral(" - ") + desc);
            } else {
                // Only a real difference is written, so a run over an up-to-date table changes no
                // right and logs none.
                if (found->Module != module || found->Desc != desc || found->SortIndex != sort) {
                    RunSQL(q, QStringLiteral("UPDATE ACTIONS SET ACTNAME = :ACTNAME, ACTDESC = :ACTDESC, "
                                             "ACTMODULE = :ACTMODULE, SORTINDEX = :SORTINDEX WHERE ACTID = :ACTID"),
                           {{QStringLiteral("ACTNAME"), name},
                            {QStringLiteral("ACTDESC"), desc},
                            {QStringLiteral("ACTMODULE"), module},
                            {QStringLiteral("SORTINDEX"), sortIndex},
                            {QStringLiteral("ACTID"), found->Id}});
                    q.Close();
                    upgrade.LogLine(QStringLiteral("Function updated, ") + name + QStringLiteral(" - ") + desc);
                }
                // The row found carries the exact name, so that one is accounted for; a
                // twin differing only in case stays on the list and goes below.
                unaccounted.removeOne(name);
            }
            // The progress counts catalogue rows only; the deletions below do not move it.
            if (upgrade.OnProgress)
                upgrade.OnProgress(++done, total);
        }

        // An empty catalogue would leave each stored right on this list and so delete them all.
        for (const QString &name : unaccounted) {
            const TSqlParams byId = {{QStringLiteral("ACTID"), existing.value(name).Id}};
            // The grants go first, so that none of them refers to a right that is already gone.
            RunSQL(q, QStringLiteral("DELETE FROM ACCESSLEVELS_ACTIONS WHERE ACTID = :ACTID"), byId);
            q.Close();
            RunSQL(q, QStringLiteral("DELETE FROM ACTIONS WHERE ACTID = :ACTID"), byId);
            q.Close();
            upgrade.LogLine(QStringLiteral("Function deleted, ") + name);
        }
        transaction.Commit();
    } catch (const std::exception &e) {
        // The exception ends here, so the caller carries on after a failed synchronisation. Lines
        // logged before the failure describe changes that this rollback undoes.
        RollbackQuietly(q);
        upgrade.LogLine(QStringLiteral("AUpdateFunctionList: ") + ExceptionText(e));
    }
}
