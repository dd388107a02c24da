#pragma once
// Two stations and one row: this station reads the row as its window does, another
// station (testdb's own connection) changes or deletes it and commits, then this station
// saves. Every save of a row a window showed is one case of a table run through here.
#include <gtest/gtest.h>

#include "core/db/uLoadedRows.h"
#include "platform/exception.h"
#include "testdb.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace savecases {

struct TSaveCase
{
    std::string name;
    // Makes the row (committed); run before each of the four rounds.
    std::function<void()> make;
    // Reads the row as the window does and keeps it.
    std::function<TLoadedRows()> load;
    // The save over what was loaded; raises its refusal.
    std::function<void(const TLoadedRows &)> save;
    // The other station's statements: a column the save does not write, one it writes,
    // and the deletion of the row.
    std::string untouched, written, removed;
    // A scalar of the column the other station wrote, and the value it wrote: a refused
    // save keeps it.
    std::string writtenColumn, writtenValue;
    // Removes what make made; run after each round.
    std::function<void()> cleanUp;
    // The refusal of a save over a deleted row.
    QString goneText = RecordGoneText;
    // False for a table whose version is a digest of the columns office saves write and
    // windows show: a change of another column (the warehouse's own work) lets it save.
    bool versioned = true;
    // When set, "$KEY" in the statements above stands for its value, read after make.
    std::function<std::string()> key = {};
};

inline std::string WithKey(const TSaveCase &c, std::string sql)
{
    if (!c.key)
        return sql;
    const std::string key = c.key();
    for (size_t at = sql.find("$KEY"); at != std::string::npos; at = sql.find("$KEY", at + key.size()))
        sql.replace(at, 4, key);
    return sql;
}

inline QString Outcome(const std::function<void()> &save)
{
    try {
        save();
    } catch (const std::exception &e) {
        return ExceptionText(e);
    }
    return {};
}

// For each case: nobody else saved -> saved; another station changed a column the save
// does not write -> refused (the version covers the whole row; saved for a digest table
// when the column is none of its own); changed a column it writes -> refused and the
// other's value kept; deleted the row -> refused as gone, nothing written again.
inline void Run(const std::vector<TSaveCase> &cases)
{
    for (const TSaveCase &c : cases) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(c.name + (round == 0   ? " alone"
                                   : round == 1 ? " after a change it does not write"
                                   : round == 2 ? " after a change it writes"
                                                : " after a delete"));
            c.make();
            const TLoadedRows loaded = c.load();
            EXPECT_TRUE(loaded.Kept());
            if (round == 1)
                testdb::exec(WithKey(c, c.untouched));
            else if (round == 2)
                testdb::exec(WithKey(c, c.written));
            else if (round == 3)
                testdb::exec(WithKey(c, c.removed));
            const QString outcome = Outcome([&] { c.save(loaded); });
            if (round == 0 || (round == 1 && !c.versioned))
                EXPECT_EQ(outcome, QString());
            else if (round == 3)
                EXPECT_EQ(outcome, c.goneText);
            else
                EXPECT_EQ(outcome, RecordChangedText);
            if (round == 2) {
                EXPECT_EQ(testdb::scalar(WithKey(c, c.writtenColumn)), c.writtenValue);
            }
            if (round == 3) {
                EXPECT_EQ(testdb::scalar("select count(*) from (" + WithKey(c, c.writtenColumn) + ") x"), "0");
            }
            c.cleanUp();
        }
    }
}

} // namespace savecases
