/*
 * Exercises the query class against a live PostgreSQL server: parameter parsing, typed fields,
 * cursor movement, events, attached data sources and background execution. Most tests set a text,
 * bind values by name, open the query and then read fields at the cursor. Tables that a test needs
 * are created through testdb, whose separate session commits them before the query looks.
 * Background statements share the connection with ordinary ones, so starting another statement
 * first finishes the one still running.
 */
#include <gtest/gtest.h>

#include "platform/db/dbdatasource.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

void configureQueryTest(TPgConnection &c)
{
    ConfigureTestConnection(c);
}

class PgQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        configureQueryTest(db);
        db.Open();
    }

    // Replaces the text and opens it in one step. Parameters not given a value beforehand are sent
    // as null.
    void open(const QString &sql)
    {
        q.SetSQL(sql);
        q.Open();
    }

    // The query holds the address of `db`, so `db` is declared first and destroyed last.
    TPgConnection db;
    TPgQuery q{&db, nullptr};
};

TEST_F(PgQueryTest, NamedParametersAreFoundOnlyOutsideLiteralsCommentsAndCasts)
{
    const struct {
        const char *sql;
        QStringList names;
        const char *first;
    } cases[] = {
        {"select :A::int + :a::int", {"A"}, "4"},
        {"select ':X', :Y", {"Y"}, ":X"},
        {"select 'it''s :X', :Y", {"Y"}, "it's :X"},
        {"select E'it\\'s :X', :Y", {"Y"}, "it's :X"},
        {"select 1 as \":X\", :Y", {"Y"}, "1"},
        {"select 1 -- :X\n, :Y", {"Y"}, "1"},
        {"select /* :X /* :Z */ */ 1, :Y", {"Y"}, "1"},
        {"select $$ :X $$, :Y", {"Y"}, " :X "},
        {"select $body$ :X $ $body$, :Y", {"Y"}, " :X $ "},
        {"select '10:30'::time, :Y", {"Y"}, "10:30:00"},
        {"select cast(:Y as int) + 0, :HU_ID2", {"Y", "HU_ID2"}, "2"},
    };
    for (const auto &c : cases) {
        q.SetSQL(QString::fromUtf8(c.sql));
        QStringList names;
        for (int i = 0; i < q.ParamCount(); ++i)
            names << q.Params(i).Name();
        EXPECT_EQ(names, c.names) << c.sql;
        // Binding 2 everywhere keeps the expected texts simple, and it would fill a wrongly
        // detected parameter too, so the name list is checked first.
        for (int i = 0; i < q.ParamCount(); ++i)
            q.Params(i).SetAsInteger(2);
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), QString::fromUtf8(c.first)) << c.sql;
    }
}

TEST_F(PgQueryTest, ValuesTravelBoundAndComeBackTyped)
{
    // Quote, backslash, statement separator, comment mark and a non-ASCII letter would each spoil
    // a value pasted into the SQL text. A bound value comes back identical.
    const QString nasty = QStringLiteral("O'Brien \\ '); drop table x; -- ü");
    const QDateTime when(QDate(2024, 2, 3), QTime(10, 11, 12, 345));
    open(QStringLiteral("select :I::int8 i, :F::float8 f, :S::text s, :D::timestamp d, :B::bool b, "
                        ":N::int n, :DZ::timestamptz dz"));
    // 9000000000 does not fit in 32 bits, so it shows that the full 64-bit value makes the trip.
    q.ParamByName("i").SetAsInteger(9000000000LL);
    q.ParamByName("F").SetAsFloat(0.1);
    q.ParamByName("S").SetAsString(nasty);
    q.ParamByName("D").SetAsDateTime(when);
    q.ParamByName("B").SetAsBoolean(true);
    q.ParamByName("DZ").SetAsDateTime(when);
    q.Execute();
    EXPECT_EQ(q.FieldByName("I").AsLargeInt(), 9000000000LL);
    // Exact comparison is intended: 0.1 has no exact binary form, so a value sent with too few
    // digits would come back different.
    EXPECT_EQ(q.FieldByName("f").AsFloat(), 0.1);
    EXPECT_EQ(q.FieldByName("s").AsString(), nasty);
    EXPECT_EQ(q.FieldByName("d").AsDateTime(), when);
    EXPECT_TRUE(q.FieldByName("b").AsBoolean());
    // N was never given a value and so arrives as a typed null.
    EXPECT_TRUE(q.FieldByName("n").IsNull());
    // Compared as an instant, because the same moment may be expressed in another time zone on the
    // way back.
    EXPECT_EQ(q.FieldByName("dz").AsDateTime().toMSecsSinceEpoch(), when.toMSecsSinceEpoch());
}

TEST_F(PgQueryTest, FieldsHaveKindsFromTheirTypesAndTypedAccess)
{
    open(QStringLiteral(
        "select 7::int2 a, 70000 b, 9000000000 c, 12.50::numeric(10,2) d, 2.5::float8 e, "
        "'x''y'::text f, 'ab'::char(4) g, true h, date '2024-02-03' i, "
        "timestamp '2024-02-03 10:11:12.345678' j, time '10:11:12' k, null::int l, "
        "timestamptz '2024-02-03 10:11:12+00' m, '  42 '::varchar n"));
    // M is absent because the text of a timestamptz depends on the session's time zone; it is
    // checked as a converted time further down. Note that char(4) keeps its padding, a boolean
    // reads "True", and a null gives empty text but keeps its column's type.
    const struct {
        const char *name;
        TFieldType type;
        const char *text;
    } cases[] = {
        {"A", ftSmallint, "7"},     {"B", ftInteger, "70000"},   {"C", ftLargeint, "9000000000"},
        {"D", ftBCD, "12.50"},      {"E", ftFloat, "2.5"},       {"F", ftString, "x'y"},
        {"G", ftString, "ab  "},    {"H", ftBoolean, "True"},    {"I", ftDate, "2024-02-03"},
        {"J", ftDateTime, "2024-02-03 10:11:12.345678"},         {"K", ftTime, "10:11:12"},
        {"L", ftInteger, ""},       {"N", ftString, "  42 "},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(q.FieldByName(c.name).DataType(), c.type) << c.name;
        EXPECT_EQ(q.FieldByName(c.name).AsString(), QString::fromUtf8(c.text)) << c.name;
    }
    EXPECT_EQ(q.FieldByName("a").AsInteger(), 7);
    EXPECT_EQ(q.FieldByName("d").AsFloat(), 12.5);
    // 12.50 becomes 13: the value is rounded, with this half going up, not truncated.
    EXPECT_EQ(q.FieldByName("d").AsInteger(), 13);
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 42);
    EXPECT_EQ(q.FieldByName("h").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("i").AsDateTime(), QDateTime(QDate(2024, 2, 3), QTime(0, 0)));
    // The microseconds .345678 are cut to 345 ms; rounding would give 346.
    EXPECT_EQ(q.FieldByName("j").AsDateTime(), QDateTime(QDate(2024, 2, 3), QTime(10, 11, 12, 345)));
    EXPECT_EQ(q.FieldByName("k").AsDateTime().time(), QTime(10, 11, 12));
    EXPECT_EQ(q.FieldByName("m").AsDateTime(),
              QDateTime(QDate(2024, 2, 3), QTime(10, 11, 12), Qt::UTC).toLocalTime());
    // A null reads as 0 or as an invalid date without raising, so IsNull is needed to tell it from
    // a real zero.
    EXPECT_EQ(q.FieldByName("l").AsInteger(), 0);
    EXPECT_FALSE(q.FieldByName("l").AsDateTime().isValid());
    EXPECT_EQ(q.FieldByName("e").AsVariant(), QVariant(2.5));
    // Values that do not fit or cannot be parsed raise instead of wrapping or turning into 0.
    EXPECT_THROW(q.FieldByName("c").AsInteger(), EConvertError);
    EXPECT_THROW(q.FieldByName("f").AsInteger(), EConvertError);
    EXPECT_THROW(q.FieldByName("f").AsDateTime(), EConvertError);
}

TEST_F(PgQueryTest, UnknownNamesRaise)
{
    // The unset ID is null, so no row comes back, yet the field list exists and can be searched.
    open(QStringLiteral("select 1 as huid where 1 = :ID"));
    try {
        q.ParamByName("NOPE");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Parameter 'NOPE' not found"));
    }
    try {
        q.FieldByName("NOPE");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field 'NOPE' not found"));
    }
    // FindField ignores case and reports a miss with a null pointer, where FieldByName raises.
    EXPECT_EQ(q.FindField(u"HuId"), &q.Fields(0));
    EXPECT_EQ(q.FindField(QStringLiteral("Hüid")), nullptr);
}

TEST_F(PgQueryTest, ParameterValuesStayWhenTheTextKeepsTheirNames)
{
    q.SetSQL(QStringLiteral("select :A::int, :B::int"));
    q.ParamByName("A").SetAsInteger(1);
    q.ParamByName("B").SetAsInteger(2);
    q.SetSQL(QStringLiteral("select :b::int + 10, :C::int"));
    q.Open();
    // B keeps its 2 under the spelling :b, so 2 + 10 gives 12. C is new to the text and starts as
    // null.
    EXPECT_EQ(q.Fields(0).AsInteger(), 12);
    EXPECT_TRUE(q.Fields(1).IsNull());
}

TEST_F(PgQueryTest, StatementsWithoutRowsLeaveTheQueryClosedWithTheAffectedCount)
{
    testdb::exec("drop table if exists q_rows; create table q_rows (id int); "
                              "insert into q_rows select generate_series(1, 5)");
    q.SetSQL(QStringLiteral("update q_rows set id = id + 1 where id > :N"));
    q.ParamByName("N").SetAsInteger(2);
    q.Execute();
    EXPECT_FALSE(q.Active());
    // Ids 3, 4 and 5 match and become 4, 5 and 6, so three rows are affected and only the 6 is
    // found by the next select.
    EXPECT_EQ(q.RowsAffected(), 3);
    open(QStringLiteral("select id from q_rows where id > 5"));
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), 1);
    q.SetSQL(QStringLiteral("select * from q_missing"));
    EXPECT_THROW(q.Execute(), EPgError);
    EXPECT_FALSE(q.Active());
}

TEST_F(PgQueryTest, CursorMovesAsADataset)
{
    open(QStringLiteral("select g from generate_series(1, 5) g"));
    EXPECT_EQ(q.RecordCount(), 5);
    EXPECT_TRUE(q.Bof());
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.RecNo(), 1);
    q.Next();
    q.Next();
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
    EXPECT_FALSE(q.Bof());
    // MoveBy returns the distance really travelled: from record 3 only two steps are left. Running
    // into the end sets Eof but leaves the cursor on record 5.
    EXPECT_EQ(q.MoveBy(10), 2);
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecNo(), 5);
    q.Prior();
    EXPECT_FALSE(q.Eof());
    // Prior moves from record 5 to 4, since Eof is a flag on the last record and not a position
    // behind it.
    EXPECT_EQ(q.RecNo(), 4);
    // From record 4 there are three steps back to the first, hence -3.
    EXPECT_EQ(q.MoveBy(-10), -3);
    EXPECT_TRUE(q.Bof());
    q.Last();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsInteger(), 5);
    q.SetRecNo(2);
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    int walked = 0;
    // Next onto record 5 does not yet set Eof; only the Next after it does. That is why the loop
    // visits all five records.
    for (q.First(); !q.Eof(); q.Next())
        ++walked;
    EXPECT_EQ(walked, 5);

    open(QStringLiteral("select 1 where false"));
    // An empty result is still an open one: Bof and Eof hold together, the record number is 0 and
    // fields read as null. Only a closed query raises on Next.
    EXPECT_TRUE(q.Active());
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.RecNo(), 0);
    EXPECT_TRUE(q.Fields(0).IsNull());
    q.Close();
    EXPECT_THROW(q.Next(), Exception);
}

TEST_F(PgQueryTest, BookmarksAndLocateFindRecords)
{
    open(QStringLiteral("select * from (values (1, 'Alpha', 1.5), (2, 'beta', 2.5), (3, 'Beta', 2.5)) "
                        "v(id, name, qty) order by id"));
    q.Next();
    const TBookmark second = q.GetBookmark();
    q.Last();
    q.GotoBookmark(second);
    EXPECT_EQ(q.FieldByName("id").AsInteger(), 2);

    // A string key can match an integer column, and several fields are separated by semicolons.
    // "BETA" without case finds record 2 because the first match wins, while qty 2.5 fits records
    // 2 and 3 and the name settles on 3.
    const struct {
        const char *fields;
        QVariantList values;
        TLocateOptions options;
        int id; // 0: not found
    } cases[] = {
        {"id", {3}, 0, 3},
        {"id", {QStringLiteral("1")}, 0, 1},
        {"name", {QStringLiteral("Beta")}, 0, 3},
        {"name", {QStringLiteral("BETA")}, loCaseInsensitive, 2},
        {"name", {QStringLiteral("al")}, loCaseInsensitive | loPartialKey, 1},
        {"qty;name", {2.5, QStringLiteral("Beta")}, 0, 3},
        {"name", {QStringLiteral("gamma")}, 0, 0},
    };
    for (const auto &c : cases) {
        // Starting from the first record makes a miss visible: a failed Locate must leave the
        // cursor there, on id 1.
        q.First();
        EXPECT_EQ(q.Locate(QString::fromUtf8(c.fields), c.values, c.options), c.id != 0) << c.fields;
        EXPECT_EQ(q.FieldByName("id").AsInteger(), c.id ? c.id : 1) << c.fields;
    }

    q.Close();
    q.Open();
    // Reopening invalidates the bookmark even though the text, and so the rows, are the same.
    EXPECT_FALSE(q.BookmarkValid(second));
}

TEST_F(PgQueryTest, HandlersFireOnOpenAndScrollAndCanBeDetached)
{
    QStringList events;
    q.AfterOpen = [&](TPgQuery &ds) { events << QStringLiteral("open %1").arg(ds.RecordCount()); };
    q.BeforeScroll = [&](TPgQuery &ds) { events << QStringLiteral("before %1").arg(ds.RecNo()); };
    q.AfterScroll = [&](TPgQuery &ds) { events << QStringLiteral("after %1").arg(ds.RecNo()); };
    open(QStringLiteral("select g from generate_series(1, 2) g"));
    q.Next();
    q.Next(); // onto the end
    q.Next(); // already at the end: nothing happens
    const TDataSetNotifyEvent kept = q.AfterScroll;
    q.AfterScroll = nullptr;
    // With AfterScroll detached, this move records only "before 2". After the handler is put back,
    // Last adds "before 1" and "after 2".
    q.First();
    q.AfterScroll = kept;
    q.Last();
    // Opening reports "after 1" with no "before", as there was no record to leave. The Next onto
    // the end gives "before 2" and "after 2", because the cursor stays on record 2.
    EXPECT_EQ(events, QStringList({"open 2", "after 1", "before 1", "after 2", "before 2", "after 2",
                                   "before 2", "before 1", "after 2"}));
}

TEST_F(PgQueryTest, DataSourcesFollowTheDatasetUnlessControlsAreDisabled)
{
    TDataSource ds;
    int changed = 0;
    int moved = 0;
    QObject::connect(&ds, &TDataSource::DataChanged, [&] { ++changed; });
    QObject::connect(&ds, &TDataSource::RecordChanged, [&] { ++moved; });
    ds.SetDataSet(&q);
    EXPECT_EQ(ds.DataSet(), &q);
    // Attaching may itself signal a change, so counting starts from here.
    changed = 0;
    open(QStringLiteral("select g from generate_series(1, 3) g"));
    q.Next();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(moved, 1);
    q.DisableControls();
    q.DisableControls();
    q.Next();
    q.Close();
    q.Open();
    q.EnableControls();
    // Disabling nests: after two calls, one EnableControls is not enough, and neither the move nor
    // the reopening is signalled yet.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(moved, 1);
    q.EnableControls();
    // The last EnableControls sends a single DataChanged for everything that happened in between.
    EXPECT_EQ(changed, 2);
    {
        TPgQuery other(&db, nullptr);
        ds.SetDataSet(&other);
    }
    // Destroying the query detaches it from the data source, which would otherwise keep a dangling
    // pointer.
    EXPECT_EQ(ds.DataSet(), nullptr);
}

// A second session holds a lock; the background statement waits for it until a timer,
// which runs only while events are processed, lets it go.
TEST_F(PgQueryTest, BackgroundExecutionKeepsEventsFlowingWhileItWaits)
{
    testdb::exec("drop table if exists q_lock; create table q_lock (n int); "
                              "insert into q_lock values (7)");
    TPgConnection other;
    configureQueryTest(other);
    other.Open();
    other.StartTransaction();
    // LOCK TABLE takes the strongest lock by default, which blocks even a plain select until the
    // transaction ends.
    other.ExecSQL(QStringLiteral("lock table q_lock"));
    bool released = false;
    QTimer::singleShot(0, [&] {
        released = true;
        other.Commit();
    });
    q.SetSQL(QStringLiteral("select n from q_lock"));
    q.ExecuteInBackground();
    EXPECT_TRUE(q.Executing());
    // If this blocked without processing events, the timer could not fire, the lock would stay and
    // the wait would never end.
    q.WaitForExecution();
    EXPECT_TRUE(released);
    EXPECT_FALSE(q.Executing());
    EXPECT_EQ(q.Fields(0).AsInteger(), 7);

    q.SetSQL(QStringLiteral("select * from q_missing"));
    q.ExecuteInBackground();
    EXPECT_THROW(q.WaitForExecution(), EPgError);
}

TEST_F(PgQueryTest, BackgroundResultsArriveThroughTheCallbackOrWhenTheConnectionIsNeeded)
{
    TPgQuery background(&db, nullptr);
    background.SetSQL(QStringLiteral("select 42"));
    background.ExecuteInBackground();
    open(QStringLiteral("select 1")); // waits for the statement before it
    EXPECT_FALSE(background.Executing());
    // The finished result went to the query that started it, although another query's Open did the
    // waiting.
    EXPECT_EQ(background.Fields(0).AsInteger(), 42);
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);

    QString reported;
    QEventLoop loop;
    background.SetSQL(QStringLiteral("select * from q_missing"));
    // The failure is handed over as an exception_ptr and is rethrown here to reach the SQLSTATE.
    background.ExecuteInBackground([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const EPgError &e) {
            reported = e.sqlState();
        }
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // only if the callback never comes
    loop.exec();
    EXPECT_EQ(reported, QStringLiteral("42P01"));
}

TEST_F(PgQueryTest, ABackgroundStatementOutlivesItsQueryAndStillReports)
{
    testdb::exec("drop table if exists q_bg; create table q_bg (n int primary key)");
    QStringList reported;
    QEventLoop loop;
    auto report = [&](std::exception_ptr error) {
        try {
            // A null pointer means success and must not be passed to rethrow_exception.
            if (error)
                std::rethrow_exception(error);
            reported << QStringLiteral("ok");
        } catch (const EPgError &e) {
            reported << e.sqlState();
        }
        if (reported.size() == 2)
            loop.quit();
    };
    // Inserting the same key twice makes the first statement succeed and the second fail with
    // 23505, so one run covers both outcomes and their order.
    for (int n : {1, 1}) {
        TPgQuery gone(&db, nullptr);
        gone.SetSQL(QStringLiteral("insert into q_bg values (%1)").arg(n));
        gone.ExecuteInBackground(report);
    } // each query is destroyed while its statement runs
    EXPECT_EQ(testdb::scalar("select count(*) from q_bg"), "1");
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // only if the reports never come
    loop.exec();
    EXPECT_EQ(reported, QStringList({QStringLiteral("ok"), QStringLiteral("23505")}));
}

} // namespace
