/*
 * Maintains departments whose code is both the key and the value that products and areas store.
 * Save checks the input, then the loaded row, then the use of the old code if the code changes,
 * and only then writes. Delete goes through the same use check. Both work in a transaction that is
 * committed last.
 */
#include "setup/codes/uDepartments.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

TCDepartments::TCDepartments(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCDepartments::ListSQL()
{
    return QStringLiteral("Select a.*, a.xmin::text as ROW_VERSION From Departments a Order by a.DepartmentNo");
}

// Gives the first problem found, the code before the description, or an empty string when both are
// filled. Text of spaces only counts as missing. It needs no database.
QString TCDepartments::Validate(const QString &code, const QString &description)
{
    if (code.trimmed().isEmpty())
        return QStringLiteral("Code does not have a value");
    if (description.trimmed().isEmpty())
        return QStringLiteral("Description does not have a value");
    return {};
}

// Products are counted first, and areas only when no product uses the code, so the message names
// one kind of user. With 3 products and the action "deleted" it reads "This department cannot be
// deleted - it is used by 3 product(s)".
QString TCDepartments::UseOf(const QString &code, const QString &action)
{
    const TSqlParams params = {{QStringLiteral("CODE"), code}};
    const int products =
        SelectInt(FQuery, QStringLiteral("Select count(*) From ProductMaster Where DepartmentNo = :CODE"), params);
    if (products > 0)
        return QStringLiteral("This department cannot be ") + action + QStringLiteral(" - it is used by ")
               + QString::number(products) + QStringLiteral(" product(s)");
    const int areas = SelectInt(FQuery, QStringLiteral("Select count(*) From Areas Where DepartmentNo = :CODE"), params);
    if (areas > 0)
        return QStringLiteral("This department cannot be ") + action + QStringLiteral(" - it is used by ")
               + QString::number(areas) + QStringLiteral(" area(s)");
    return {};
}

void TCDepartments::Save(const QString &oldCode, const QString &code, const QString &description,
                         const TLoadedRows &loaded)
{
    // Checked before the transaction starts, so bad input costs no database work.
    const QString invalid = Validate(code, description);
    if (!invalid.isEmpty())
        throw Exception(invalid);
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    CheckUnchanged(
        FQuery, loaded,
        QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("DEPARTMENTS")) + QStringLiteral(", DEPARTMENTNO, DEPARTMENTDESC From Departments Where DEPARTMENTNO = :CODE For Update"),
        {{QStringLiteral("CODE"), oldCode}});
    // Codes are stored in upper case without outer spaces: " ab1 " becomes "AB1".
    const QString newCode = code.trimmed().toUpper();
    if (oldCode.trimmed().isEmpty()) {
        RunSQL(FQuery,
               QStringLiteral("Insert into Departments (DEPARTMENTNO, DEPARTMENTDESC, CREATEDATE, CREATEUID) values "
                              "(:CODE, :DESCR, now(), :UID)"),
               {{QStringLiteral("CODE"), newCode},
                {QStringLiteral("DESCR"), description.trimmed()},
                {QStringLiteral("UID"), FCore.User().FUID}});
    } else {
        // The comparison is case-sensitive, so saving a stored "ab" gives "AB" and counts as a
        // change, refused while in use. A new description alone skips the use check.
        if (newCode != oldCode.trimmed()) {
            const QString used = UseOf(oldCode.trimmed(), QStringLiteral("changed"));
            if (!used.isEmpty())
                throw Exception(used);
        }
        // The row is found by its old code because the statement itself may replace the key.
        RunSQL(FQuery,
               QStringLiteral("Update Departments set DEPARTMENTNO = :CODE, DEPARTMENTDESC = :DESCR where DEPARTMENTNO = "
                              ":OLDCODE"),
               {{QStringLiteral("CODE"), newCode},
                {QStringLiteral("DESCR"), description.trimmed()},
                {QStringLiteral("OLDCODE"), oldCode.trimmed()}});
    }
    transaction.Commit();
}

void TCDepartments::Delete(const QString &code)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Runs on the same query and so in the same transaction as the delete; the exception leaves
    // before anything is removed.
    const QString used = UseOf(code.trimmed(), QStringLiteral("deleted"));
    if (!used.isEmpty())
        throw Exception(used);
    RunSQL(FQuery, QStringLiteral("Delete from Departments where DEPARTMENTNO = :CODE"),
           {{QStringLiteral("CODE"), code.trimmed()}});
    transaction.Commit();
}
