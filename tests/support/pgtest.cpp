/*
 * Copies the connection keywords held by testdb onto a TPgConnection; a keyword that is missing
 * reads as empty text, and a missing port as 0.
 */
#include "pgtest.h"
#include "testdb.h"

QString TestDbParam(const char *key)
{
    const auto &p = testdb::params();
    const auto it = p.find(key);
    return it == p.end() ? QString() : QString::fromStdString(it->second);
}

void ConfigureTestConnection(TPgConnection &connection)
{
    connection.SetServer(TestDbParam("host"));
    connection.SetPort(TestDbParam("port").toInt());
    connection.SetDatabase(TestDbParam("dbname"));
    connection.SetUsername(TestDbParam("user"));
    connection.SetPassword(TestDbParam("password"));
}
