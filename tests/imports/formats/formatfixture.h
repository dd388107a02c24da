/*
 * Leaves SetUp and TearDown to the derived fixture: it calls saveKeys before it changes settings
 * and openImport once its rows are in place, and ends with closeImport and restoreKeys. A test
 * then stores lines with logFile, processes them with run and compares the one-line texts that
 * file and line read back.
 */
#pragma once
// The frame of the format tests: an import on its own connection, log files made line by
// line, their outcome as text, and settings put back as they were.
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "imports/engine/uImport.h"
#include "pgtest.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QStringList>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A fixed-column record: the tag, then each text at its 1-based start.
inline QString FixedRecord(const char *tag, const std::vector<std::pair<int, QString>> &fields)
{
    QString line = QLatin1String(tag);
    // Pads or cuts the record to start - 1 before adding a text: tag "AB" with "x" at 5 gives "AB
    // x". Starts must rise, as a lower one cuts away what was placed behind it.
    for (const auto &[start, text] : fields)
        line = line.leftJustified(start - 1, u' ').left(start - 1) + text;
    return line;
}

class FormatFileTest : public ::testing::Test
{
protected:
    // Remembers the settings a test changes; restoreKeys puts them back.
    void saveKeys(std::initializer_list<const char *> names)
    {
        for (const char *key : names)
            m_keys[key] = testdb::scalar(std::string("select coalesce(max(key_value), '<none>') from systemkeys where "
                                                     "key_name = '") + key + "'");
    }
    void restoreKeys()
    {
        for (const auto &[key, value] : m_keys) {
            testdb::exec("delete from systemkeys where key_name = '" + key + "'");
            if (value != "<none>")
                testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('" + key + "', 'General', '"
                             + value + "')");
        }
    }
    void openImport()
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        import = std::make_unique<TImport>(*gCore, dm->dbMain());
    }
    void closeImport()
    {
        import.reset();
        dm.reset();
    }
    // Line numbers start at 1 and quotes in the lines are doubled for the SQL. An empty name
    // becomes one made from the id, such as file9630.txt.
    void logFile(int id, const QStringList &lines, int type, const std::string &name = std::string())
    {
        using testvalues::num;
        testdb::exec("insert into logfiles (logfileid, filetypeid, filename, linecount) values (" + num(id) + ", "
                     + num(type) + ", '" + (name.empty() ? "file" + num(id) + ".txt" : name) + "', "
                     + num(lines.size()) + ")");
        for (qsizetype i = 0; i < lines.size(); ++i)
            testdb::exec("insert into logdetail (logfileid, lineno, inputline) values (" + num(id) + ", " + num(i + 1)
                         + ", '" + QString(lines[i]).replace(u'\'', QStringLiteral("''")).toStdString() + "')");
    }
    // ASSERT_TRUE leaves only this function, so the test goes on after a failure. A refused file
    // passes too: ProcessFile is true for a file that ends at 1012.
    void run(int id) { ASSERT_TRUE(import->ProcessFile(id, true)) << import->ErrorMessage().toStdString(); }
    // Status, message and data of the file, and the number of its failing line.
    std::string file(int id)
    {
        // Reads like "1012 Order already exists ORDER=DSO1 @1". With no line at 1012 the ' @'
        // joined to null is null, and coalesce drops it.
        return testdb::scalar("select f.statusid || ' ' || coalesce(f.lasterror, '-') || ' ' || coalesce(f.lasterrordata, "
                              "'-') || coalesce(' @' || (select min(lineno) from logdetail d where d.logfileid = "
                              "f.logfileid and d.statusid = 1012), '') from logfiles f where f.logfileid = "
                              + testvalues::num(id));
    }
    std::string line(int id, int no)
    {
        return testdb::scalar("select statusid || ' ' || coalesce(resultmessage, '-') || ' ' || coalesce(resultdata, '-') "
                              "from logdetail where logfileid = " + testvalues::num(id) + " and lineno = "
                              + testvalues::num(no));
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TImport> import;

private:
    std::map<std::string, std::string> m_keys;
};
