#pragma once
// A database of its own for a test that changes the schema: made from the template (the
// schema of install.sql) or empty, opened on a connection with a core object and a
// query, and dropped when the binary ends.
#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "dbadmin/upgrade/uSchemaUpgrade.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "sqlscript.h"
#include "testdb.h"

#include <QStringList>

#include <memory>
#include <string>

class TUpgradeDb
{
public:
    enum TStart { FromInstall, Empty };

    explicit TUpgradeDb(TStart start, const std::string &tag = "upg")
    {
        Name = start == FromInstall ? testdb::createTemplateDatabase(tag) : testdb::createEmptyDatabase(tag);
        ConfigureTestConnection(Db);
        Db.SetDatabase(QString::fromStdString(Name));
        Db.Open();
        Core = std::make_unique<TCore>(&Db);
        Query = std::make_unique<TPgQuery>(&Db, nullptr);
        Read = std::make_unique<TPgQuery>(&Db, nullptr);
    }
    ~TUpgradeDb()
    {
        Read.reset();
        Query.reset();
        Core.reset();
        Db.Close();
    }

    // An upgrade on this database that writes its memo into Memo and pauses for nothing.
    std::unique_ptr<TCSchemaUpgrade> Upgrade()
    {
        auto u = std::make_unique<TCSchemaUpgrade>(*Core, *Query);
        u->CommitPauseMs = 0;
        u->OnLogLine = [this](const QString &text) { Memo << text; };
        u->OnShowStep = [this](const QString &text) { Steps << text; };
        return u;
    }

    // Statements of a script, each on its own (outside any transaction of the upgrade).
    void Exec(const QString &script)
    {
        for (const QString &s : SplitSqlScript(script)) {
            RunSQL(*Read, s);
            Read->Close();
        }
    }
    QString Scalar(const QString &sql)
    {
        RunSQL(*Read, sql);
        const QString v = Read->Active() && !Read->IsEmpty() ? Read->Fields(0).AsString() : QString();
        Read->Close();
        return v;
    }
    // One line per row, the row's columns joined by "|".
    QStringList Rows(const QString &sql)
    {
        QStringList out;
        RunSQL(*Read, sql);
        for (Read->First(); Read->Active() && !Read->Eof(); Read->Next()) {
            QStringList cols;
            for (int i = 0; i < Read->FieldCount(); ++i)
                cols << Read->Fields(i).AsString();
            out << cols.join(QLatin1Char('|'));
        }
        Read->Close();
        return out;
    }

    std::string Name;
    TPgConnection Db;
    std::unique_ptr<TCore> Core;
    std::unique_ptr<TPgQuery> Query;
    std::unique_ptr<TPgQuery> Read;
    QStringList Memo;
    QStringList Steps;
};

// The closing lines of a run, whatever time it took.
inline QStringList WithoutDuration(QStringList memo)
{
    for (QString &line : memo)
        if (line.startsWith(QLatin1String("Completed in ")))
            line = QStringLiteral("Completed in");
    return memo;
}

// The text of what work raises; empty when it raises nothing.
template <class Work>
QString ExceptionMessage(Work &&work)
{
    try {
        work();
    } catch (const std::exception &e) {
        return ExceptionText(e);
    }
    return {};
}
