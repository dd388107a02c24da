#pragma once
#include <QString>

class TPgQuery;

// An active user whose stored PIN matches: the user's ids.
struct TPinUser
{
    int UID = 0;
    int AccessLevelID = 0;
};

// Checks a typed user number and PIN in the database (both bound); false when no active
// user has that number or the PIN differs. The PIN never leaves the statement.
bool VerifyUserPin(TPgQuery &query, const QString &userNo, const QString &pin, TPinUser &user);
