#pragma once
// Small value helpers the test files share: one definition each, so that test files
// compiled in batches do not carry copies of them.
#include "platform/exception.h"
#include "testdb.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>
#include <string>

namespace testvalues {

inline std::string str(const QString &s)
{
    return s.toStdString();
}

inline std::string S(long long n)
{
    return std::to_string(n);
}

inline std::string num(long long n)
{
    return std::to_string(n);
}

// The first value of the query's first row as a number; 0 when it is NULL or empty.
inline int Int(const std::string &sql)
{
    const std::string v = testdb::scalar(sql);
    return v.empty() ? 0 : std::stoi(v);
}

inline QString Text(const std::string &sql)
{
    return QString::fromStdString(testdb::scalar(sql));
}

// The message of whatever fn raises; empty when it raises nothing.
inline QString failureOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// The top of the working copy, which ctest hands every test.
inline QString sourceDir()
{
    const QByteArray dir = qgetenv("ZARN5_SOURCE_DIR");
    if (dir.isEmpty())
        throw std::runtime_error("ZARN5_SOURCE_DIR is not set: run the tests through scripts/test");
    return QString::fromLocal8Bit(dir);
}

} // namespace testvalues

using namespace testvalues;
