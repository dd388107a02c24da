#pragma once
#include "platform/db/pgconnection.h"

#include <QString>

// A keyword of this test binary's database (host, port, user, password, dbname).
QString TestDbParam(const char *key);

// Puts this test binary's database on a connection (not opened).
void ConfigureTestConnection(TPgConnection &connection);
