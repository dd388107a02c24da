#pragma once
// The legacy fixture: a database installed from install.sql and taken back to the oldest
// shape the upgrade steps know by the scripts under legacy/.
#include "dbadmin/upgrade/uUpgradeSteps.h"
#include "upgradedb.h"

#include <QFile>

#include <gtest/gtest.h>

// The legacy fixture's script for a step, from the source tree.
inline QString LegacyScript(const char *name)
{
    QFile f(qEnvironmentVariable("ZARN5_SOURCE_DIR") + QStringLiteral("/tests/dbadmin/upgrade/legacy/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return QString::fromUtf8(f.readAll());
}

// The oldest database the steps know: installed, then taken back step by step, the later
// steps' scripts first, with a building, an area and (unless told otherwise) the two bins
// the seeded couriers name.
inline void MakeLegacyDatabase(TUpgradeDb &db, bool courierBins = true)
{
    for (int step = 5; step >= 1; --step) {
        const QString path = QStringLiteral("step%1.sql").arg(step);
        if (QFile::exists(qEnvironmentVariable("ZARN5_SOURCE_DIR") + QStringLiteral("/tests/dbadmin/upgrade/legacy/") + path))
            db.Exec(LegacyScript(path.toLatin1().constData()));
    }
    db.Exec("insert into BUILDINGS (BUILDINGID, BUILDINGNO) values (1, 'B1');"
            "insert into AREAS (AREAID, AREANO, BUILDINGID) values (1, 'A1', 1)");
    if (courierBins)
        db.Exec("insert into BINS (BINID, BINNO, AREAID) values (17623, 'SUNBIN', 1), (17624, 'OTHERBIN', 1)");
}

class UpgradeStep1Test : public ::testing::Test
{
protected:
    // A database in the oldest shape step 1 knows, with a building, an area and the two
    // bins the seeded couriers name.
    void makeLegacy()
    {
        db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "step1");
        MakeLegacyDatabase(*db);
    }

    void runStep()
    {
        db->Memo.clear();
        auto u = db->Upgrade();
        u->RunStep(UpgradeStepRows(1));
        EXPECT_FALSE(db->Db.InTransaction());
    }

    bool memoHas(const QString &line) const { return db->Memo.contains(line); }

    std::unique_ptr<TUpgradeDb> db;
};
