/*
 * Copies the run's test parameters into a connection and leaves opening it to the caller.
 */
#pragma once
// The benchmarks' connection to the throw-away database of their run.
#include "platform/db/pgconnection.h"
#include "testdb.h"

#include <QString>

inline void ConfigureBenchConnection(TPgConnection &c)
{
    const auto &p = testdb::params();
    auto get = [&](const char *k) {
        const auto it = p.find(k);
        return it == p.end() ? QString() : QString::fromStdString(it->second);
    };
    c.SetServer(get("host"));
    // A missing key reads as an empty string, so an absent port becomes 0.
    c.SetPort(get("port").toInt());
    c.SetDatabase(get("dbname"));
    c.SetUsername(get("user"));
    c.SetPassword(get("password"));
}
