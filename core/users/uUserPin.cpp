/*
 * Looks up an active user by number and PIN in one statement and fills the caller's record from
 * the matching row.
 */
#include "core/users/uUserPin.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"

bool VerifyUserPin(TPgQuery &query, const QString &userNo, const QString &pin, TPinUser &user)
{
    RunSQL(query,
           QStringLiteral("select UID, coalesce(ACCESSLEVELID, 0) as ACCESSLEVELID from SYSUSERS"
                          " where USERNO = :USERNO and STATUSID = 1001 and USERPIN is not null"
                          " and USERPIN = :USERPIN"),
           {{QStringLiteral("USERNO"), userNo.trimmed()}, {QStringLiteral("USERPIN"), pin.trimmed()}});
    // Eof right after the statement has run means no row matched; user then keeps the values it
    // came with.
    const bool found = !query.Eof();
    if (found) {
        user.UID = query.FieldByName("UID").AsInteger();
        user.AccessLevelID = query.FieldByName("ACCESSLEVELID").AsInteger();
    }
    query.Close();
    return found;
}
