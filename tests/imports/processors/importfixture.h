#pragma once
// A test of the import processors: one connection whose work runs inside a transaction
// that is rolled back after each test, so nothing it wrote outlives it.
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <functional>
#include <memory>

class ImportProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        query = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        scratch = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        dm->dbMain().StartTransaction();
    }
    void TearDown() override
    {
        if (dm->dbMain().InTransaction())
            dm->dbMain().Rollback();
        scratch.reset();
        query.reset();
        dm.reset();
    }

    // Statements separated by ";" (none of the tests' literals holds one).
    void sql(const QString &text)
    {
        for (const QString &statement : text.split(u';', Qt::SkipEmptyParts))
            RunSQL(*scratch, statement);
    }
    QString text(const QString &select)
    {
        RunSQL(*scratch, select);
        const QString v = scratch->Eof() ? QStringLiteral("<none>")
                          : scratch->Fields(0).IsNull() ? QStringLiteral("<null>")
                                                        : scratch->Fields(0).AsString();
        scratch->Close();
        return v;
    }
    int number(const QString &select) { return SelectInt(*scratch, select); }
    void setKey(const QString &name, const QString &value)
    {
        sql(QStringLiteral("delete from SYSTEMKEYS where KEY_NAME = '%1'").arg(name));
        if (!value.isNull())
            sql(QStringLiteral("insert into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) values ('%1', 'General', '%2')")
                    .arg(name, value));
    }
    // The failure text of work, empty when it passes; the transaction stays usable.
    QString failure(const std::function<void()> &work)
    {
        dm->dbMain().Savepoint(QStringLiteral("t"));
        try {
            work();
        } catch (const Exception &e) {
            dm->dbMain().RollbackToSavepoint(QStringLiteral("t"));
            return e.message();
        }
        dm->dbMain().ReleaseSavepoint(QStringLiteral("t"));
        return {};
    }
    qint64 roundTrips() const { return dm->dbMain().RoundTrips(); }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TPgQuery> query;
    std::unique_ptr<TPgQuery> scratch;
};
