/*
 * Lists, saves and hides the statuses of the CUSTOM subgroup. Save and Delete each do their checks
 * and their write in one transaction on the shared query and commit last, so an exception on the
 * way leaves before the commit. NextStatusID supplies the id of a new status from inside Save's
 * transaction. Deleting only clears ISVISIBLE, which takes the row out of ListSQL but keeps its id
 * counted.
 */
#include "setup/codes/uCustomStatuses.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

TCCustomStatuses::TCCustomStatuses(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCCustomStatuses::ListSQL()
{
    // The left joins keep a status whose creator or modifier has no SYSUSERS row; the name then
    // comes out empty. PostgreSQL's xmin changes with each update of a row, so it serves as the
    // row version.
    return QStringLiteral(
        "Select s.STATUSID, s.STATUSDESC, s.SORTINDEX, s.CREATEDATE, s.MODIFYDATE, s.xmin::text as ROW_VERSION, "
        "Trim(Coalesce(c.USERNAME, '') || ' ' || Coalesce(c.USERSURNAME, '')) as CREATEDBY, "
        "Trim(Coalesce(m.USERNAME, '') || ' ' || Coalesce(m.USERSURNAME, '')) as MODIFIEDBY "
        "From STATUS s Left Join SYSUSERS c on c.UID = s.CREATEUID Left Join SYSUSERS m on m.UID = s.MODIFYUID "
        "Where s.STATUSSUBGROUP = 'CUSTOM' and s.ISVISIBLE = 1 Order by s.SORTINDEX, s.STATUSID");
}

int TCCustomStatuses::NextStatusID()
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // ISVISIBLE is left out of the filter on purpose: with 9004 hidden and highest, the next id is
    // 9005. Without a custom status the fallback of 9000 gives 9001.
    const int next =
        SelectInt(FQuery, QStringLiteral("Select Max(STATUSID) From STATUS Where STATUSSUBGROUP = 'CUSTOM'"), {},
                  9000) +
        1;
    transaction.Commit();
    return next;
}

int TCCustomStatuses::Save(int editID, const QString &description, int sortIndex, const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // For Update holds the row until the transaction ends, so nobody can change it between this
    // check and the update below.
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("STATUS")) + QStringLiteral(", STATUSDESC, SORTINDEX From STATUS Where STATUSID = :ID And "
                                                                "STATUSSUBGROUP = 'CUSTOM' And ISVISIBLE = 1 For Update"),
                   {{QStringLiteral("ID"), editID}});
    const QString desc = description.trimmed();
    if (desc.isEmpty())
        throw Exception(QStringLiteral("Please enter a description"));
    int id = editID;
    // Any negative id means add; zero would take the update branch.
    if (editID < 0) {
        // Two adds at once: the key refuses the second and it rolls back.
        id = NextStatusID();
        RunSQL(FQuery,
               QStringLiteral("Insert Into STATUS (STATUSID, STATUSDESC, SORTINDEX, STATUSGROUP, STATUSSUBGROUP, "
                              "CREATEDATE, CREATEUID, MODIFYDATE, MODIFYUID) Values (:STATUSID, :STATUSDESC, "
                              ":SORTINDEX, 'Inventory', 'CUSTOM', now(), :UID, now(), :UID)"),
               {{QStringLiteral("STATUSID"), id},
                {QStringLiteral("STATUSDESC"), desc},
                {QStringLiteral("SORTINDEX"), sortIndex},
                {QStringLiteral("UID"), FCore.User().FUID}});
    } else {
        // The subgroup condition keeps a status outside CUSTOM from being changed through its id.
        RunSQL(FQuery,
               QStringLiteral("Update STATUS Set STATUSDESC = :STATUSDESC, SORTINDEX = :SORTINDEX, MODIFYDATE = now(), "
                              "MODIFYUID = :UID Where STATUSID = :STATUSID and STATUSSUBGROUP = 'CUSTOM'"),
               {{QStringLiteral("STATUSID"), id},
                {QStringLiteral("STATUSDESC"), desc},
                {QStringLiteral("SORTINDEX"), sortIndex},
                {QStringLiteral("UID"), FCore.User().FUID}});
    }
    transaction.Commit();
    return id;
}

void TCCustomStatuses::Delete(int statusID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Adds up units rather than counting lines: lines of 0 and 5 units give 5 and refuse, while
    // lines holding only 0 do not block. No lines at all gives 0.
    if (SelectInt(FQuery, QStringLiteral("Select Coalesce(Sum(UNITQTY), 0) From HULINE Where STATUSID = :STATUSID"),
                  {{QStringLiteral("STATUSID"), statusID}}) > 0)
        throw Exception(QStringLiteral("This custom status cannot be deleted - It is in use by live stock."));
    RunSQL(FQuery,
           QStringLiteral("Update STATUS Set ISVISIBLE = 0 Where STATUSID = :STATUSID and STATUSSUBGROUP = 'CUSTOM'"),
           {{QStringLiteral("STATUSID"), statusID}});
    transaction.Commit();
}
