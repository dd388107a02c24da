#pragma once
// One workstation's session on the bench database, as each benchmark opens it.
#include "benchdb.h"

#include "core/business/uCore.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"

struct TBenchStation {
    TPgConnection db;
    TCore core{&db};
    TPgQuery query{&db, nullptr};
    TBenchStation()
    {
        ConfigureBenchConnection(db);
        db.Open();
        core.User().FUID = 0;
    }
};
