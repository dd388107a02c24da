#pragma once
// The whole upgrade against a fresh install: the installed database's snapshot, the checks
// that no sequence stands below its keys and that the seeded tables take new rows.
#include <gtest/gtest.h>

#include "core/db/uSchemaProbes.h"
#include "legacyfixture.h"
#include "schemasnapshot.h"
#include "testhelpers.h"

namespace wholeupgrade {

inline const QString WholeRule(24, QLatin1Char('='));

inline QStringList Snapshot(TUpgradeDb &db, bool sequenceValues = true)
{
    return schemasnapshot::Take([&](const QString &sql) { return db.Rows(sql); }, sequenceValues);
}

// "TABLE.COLUMN SEQUENCE max > value" of every key a trigger draws from a sequence that
// stands below the table's highest key: the next insert without a key would fail.
inline QStringList SequencesBehind(TUpgradeDb &db)
{
    QStringList behind;
    const QStringList keys =
        db.Rows("select c.relname, a[1], a[2] from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                "join pg_namespace n on n.oid = c.relnamespace "
                "cross join lateral string_to_array(encode(t.tgargs, 'escape'), '\\000') a "
                "where n.nspname = current_schema() and t.tgfoid = 'fill_row_defaults'::regproc "
                "and t.tgnargs >= 2 and a[2] ilike 'gen\\_%' order by 1");
    for (const QString &key : keys) {
        const QStringList p = key.split('|');
        const QString top = db.Scalar(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(p[1], p[0]));
        const QString at = db.Scalar(
            QStringLiteral("select case when is_called then last_value else last_value - 1 end from %1").arg(p[2]));
        if (top.toLongLong() > at.toLongLong())
            behind << QStringLiteral("%1.%2 %3 %4 > %5").arg(p[0], p[1], p[2], top, at);
    }
    return behind;
}

// A row in each table whose seeds the installer writes with their keys, its key drawn as
// the screens draw it (by the table's trigger, or from the sequence).
inline void ExpectSeededTablesTakeNewRows(TUpgradeDb &db)
{
    const char *inserts[] = {
        "insert into ALLOCATETYPES (ALLOCATETYPEDESC, ACTIVEIND, CREATEUID) values ('New type', 1, 0)",
        "insert into COURIERS (COURIERNAME, COURIERDESC, CREATEUID, CREATEDATE) values ('NEW', 'New courier', 0, "
        "now())",
        "insert into FILETYPEHEADER (FILETYPEID, FILETYPEDESC, PROCESSTYPE, METHODNAME) "
        "values (nextval('gen_filetypeid'), 'New file', 'Line', 'ProcessLineNew')",
        "insert into LOCATIONTYPES (LOCATIONTYPEDESC, CREATEUID) values ('NEWTYPE', 0)",
        "insert into REASONS (REASONID, REASONDESC, VISIBLE, CREATEUID) values (nextval('gen_reasonid'), 'New reason', "
        "1, 0)",
        "insert into SCANSETUP (ENTITYDESC, ENTITYORDER, MINLENGTH, MAXLENGTH, NUMERICONLY) values ('NEW', 1, 1, 9, 0)",
        "insert into SERVICELEVELS (SERVICELEVELID, SERVICELEVELCODE, SERVICELEVELDESC) "
        "values (nextval('gen_servicelevelid'), 'NEW', 'New level')",
        "insert into WSLASTRECORDPROCESSED (WSLASTRECORDPROCESSEDID, FUNCTIONIDENTIFIER, RECORDNO) "
        "values (nextval('gen_wslastrecordprocessedid'), 'New', '1')",
    };
    for (const char *sql : inserts)
        EXPECT_EQ(ExceptionMessage([&] { db.Exec(QString::fromLatin1(sql)); }), "") << sql;
}

class WholeUpgradeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        installed = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "wholei");
        target = Snapshot(*installed);
        targetNamingSequences = Snapshot(*installed, false);
    }
    static void TearDownTestSuite() { installed.reset(); }

    // One whole run; the memo of it.
    QStringList run(TUpgradeDb &db)
    {
        db.Memo.clear();
        db.Upgrade()->Run();
        EXPECT_FALSE(db.Db.InTransaction());
        return WithoutDuration(db.Memo);
    }
    // A database that holds rows of its own is compared without the sequences' values,
    // and then none of its sequences may stand below its keys.
    void expectTarget(TUpgradeDb &db, bool ownRows = false)
    {
        const QStringList diff =
            schemasnapshot::Difference(ownRows ? targetNamingSequences : target, Snapshot(db, !ownRows));
        EXPECT_TRUE(diff.isEmpty()) << diff.join('\n').toStdString();
        if (ownRows) {
            EXPECT_EQ(SequencesBehind(db), QStringList{});
        }
    }

    static inline std::unique_ptr<TUpgradeDb> installed;
    static inline QStringList target;
    static inline QStringList targetNamingSequences;
};

} // namespace wholeupgrade
