#pragma once
#include "dbadmin/repairs/uRepairService.h"

#include <QString>

#include <functional>

class TCore;
class TPgQuery;

// Once-off repairs of users, settings and master data, run from the maintenance screen.
// Each action reports through OnLogLine and OnProgress and ends with its own transaction
// committed or rolled back.
class TCMasterDataRepairs : public TCRepairService
{
public:
    TCMasterDataRepairs(TCore &core, TPgQuery &query);

    // Sets the operator users' passwords to OPERATOR_RESET_PASSWORD (asks first, and again
    // before committing). Returns the number of users changed, -1 when refused or failed.
    int ResetPasswords();
    void InsertDictionaryItems();
    // Returns the number of locations made, -1 on failure.
    int InsertLocationsFromOrders();
    void ListConcatenatedStyles();
    // Returns the number of orders converted, -1 on failure.
    int SetDespatchReportOptions(bool dropPrintOptions);

    // Stores every interface file still held in the database again, so that with external
    // storage on its text moves to a file. Returns the number stored, -1 on failure.
    int ExternalizeIntFileBlobs();

    static const QString ResetPasswordKey;

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
