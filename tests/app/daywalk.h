#pragma once
// A working day walked through the main window as its users click: the demo site in a
// database of its own, loaded as scripts/run loads it; a user logged in with the rights
// of the demo access level; the modal windows a step opens answered by the step's own
// script; every step's result read back from the database on a second connection.
#include "menuclick.h"

#include "core/business/uCore.h"
#include "core/util/uComputerName.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <deque>
#include <iostream>

namespace daywalk {

// The demo site as scripts/run loads it, in a database of its own.
inline std::string LoadDemo(const std::string &tag, QString &error)
{
    const std::string name = testdb::createTemplateDatabase(tag);
    QProcess p;
    p.setWorkingDirectory(qEnvironmentVariable("ZARN5_SOURCE_DIR") + QStringLiteral("/db"));
    // As scripts/run, it names this workstation, whose labels then have their routes.
    p.start(QStringLiteral("psql"), {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-v",
                                     QStringLiteral("workstation=") + GetLocalComputerName(), "-d",
                                     QString::fromStdString(testdb::conninfoFor(name)), "-f", "demo/demo.sql"});
    p.waitForFinished(120000);
    if (p.exitCode() != 0)
        error = QString::fromUtf8(p.readAllStandardError());
    // As scripts/run leaves a new site: open for logins.
    testdb::execIn(name, "update SERVERSTATUS set ALLOWNEWCONNECTIONS = 1, CONNECTIONDENIEDMESSAGE = null");
    return name;
}

// A keyword of a libpq conninfo ("host=... port=...").
inline QString ConninfoValue(const std::string &conninfo, const char *key)
{
    const QRegularExpression re(QStringLiteral("(?:^|\\s)") + QLatin1String(key)
                                + QStringLiteral("\\s*=\\s*(?:'((?:[^'\\\\]|\\\\.)*)'|(\\S+))"));
    const QRegularExpressionMatch m = re.match(QString::fromStdString(conninfo));
    if (!m.captured(2).isEmpty())
        return m.captured(2);
    QString quoted = m.captured(1);
    return quoted.replace(QStringLiteral("\\'"), QStringLiteral("'")).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
}

// The interface-file stand-in on a private folder of the walk's database.
class InboxStandin
{
public:
    explicit InboxStandin(const std::string &dbName)
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/zarn5-inbox-standin");
        const std::string info = testdb::conninfoFor(dbName);
        m_process.setProgram(program);
        m_process.setArguments({"--folder", m_folder.path(), "--db-host", ConninfoValue(info, "host"), "--db-port",
                                ConninfoValue(info, "port"), "--db-name", ConninfoValue(info, "dbname"), "--db-user",
                                ConninfoValue(info, "user")});
        const QString password = ConninfoValue(info, "password");
        if (!password.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGPASSWORD"), password);
            m_process.setProcessEnvironment(env);
        }
        m_process.start();
        started = m_process.waitForStarted(5000) && nextLine(10000).startsWith(QLatin1String("Watching "));
        if (!started)
            startError = program + QStringLiteral(": ") + QString::fromUtf8(m_process.readAllStandardError());
    }
    ~InboxStandin()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Drops a file into the type's folder as a user copies it: written aside, then renamed.
    void drop(const QString &typeFolder, const QString &name, const QByteArray &contents)
    {
        const QString dir = m_folder.path() + u'/' + typeFolder;
        QFile f(dir + u'/' + name + QStringLiteral(".part"));
        if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size())
            throw std::runtime_error("cannot write " + f.fileName().toStdString());
        f.close();
        if (!QFile::rename(f.fileName(), dir + u'/' + name))
            throw std::runtime_error("cannot rename " + f.fileName().toStdString());
    }

    // The stand-in's next line of output ("" when none came in time).
    QString nextLine(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        return m_process.canReadLine() ? QString::fromUtf8(m_process.readLine()).trimmed() : QString();
    }

    QString folder() const { return m_folder.path(); }
    bool started = false;
    QString startError;

private:
    QTemporaryDir m_folder;
    QProcess m_process;
};

// What the handheld writes when its operator has picked the planned DU's lines and packed
// them on the packing bench: the DU becomes a despatch unit of that number in the bench's
// bin, idle, its lines packed, and the order lines' picking quantity becomes packed.
inline void HandheldPickAndPack(TPgConnection &db, const QString &duNo, const QString &benchBinNo, int uid)
{
    TPgTransaction transaction(db);
    TPgQuery q(&db, nullptr);
    RunSQL(q,
           QStringLiteral(
               "with du as (select d.DUID, d.DUNO, d.DIMENSIONID from DUHEADER d where d.DUNO = :DUNO), "
               "hu as (insert into HUHEADER (HUID, HUNO, HUTYPEID, BINID, DIMENSIONID, STATUSID, CREATEUID) "
               "select nextval('gen_huid'), du.DUNO, 4, b.BINID, du.DIMENSIONID, 1053, :UID from du, BINS b "
               "where b.BINNO = :BENCH returning HUID), "
               "moved as (select hl.HULINEID, hl.HUID as FROMHUID, hl.ORDERLINEID, hl.UNITQTY, hl.ITEMID from HULINE hl "
               "join du on du.DUID = hl.DUID where hl.STATUSID = 1110), "
               // Picked (120) from the stock's HU into the DU, then packed (121) in it.
               "mv as (insert into MOVEMENTS (TRANID, TRANDATE, TRANUID, TRANTYPEID, HULINEID, TRANQTY, ITEMID, "
               "FROMHUID, TOHUID, TOHUNO, ORDERID, ORDERLINEID) select nextval('gen_tranid'), now(), :UID, t.TYPE, "
               "m.HULINEID, m.UNITQTY, m.ITEMID, m.FROMHUID, hu.HUID, :DUNO, ol.ORDERID, m.ORDERLINEID from moved m "
               "join ORDERLINE ol on ol.ORDERLINEID = m.ORDERLINEID cross join hu cross join (values (120), (121)) "
               "t(TYPE)), "
               "lines as (update HULINE hl set HUID = hu.HUID, STATUSID = 1300 from hu, moved m "
               "where hl.HULINEID = m.HULINEID returning hl.ORDERLINEID, hl.UNITQTY) "
               "update ORDERLINE ol set QTYPI = ol.QTYPI - s.QTY, QTYPD = ol.QTYPD + s.QTY from (select ORDERLINEID, "
               "sum(UNITQTY) as QTY from lines group by ORDERLINEID) s where ol.ORDERLINEID = s.ORDERLINEID"),
           {{QStringLiteral("DUNO"), duNo}, {QStringLiteral("BENCH"), benchBinNo}, {QStringLiteral("UID"), uid}});
    transaction.Commit();
}

// One modal window a step expects: its class, what the user does in it, and, for a window
// that works on its own once shown, when it is ready for the user (at most waitMs).
struct ModalStep {
    QByteArray className;
    std::function<void(QWidget *)> act;
    std::function<bool(QWidget *)> ready;
    int waitMs = 0;
};

class DayWalkTest : public ::testing::Test
{
protected:
    static constexpr int Admin = 101;
    static constexpr int Operator = 103;

    void SetUp() override
    {
        // A folder of the walk's own for the user's temporary files: another test process
        // of this user clearing its earlier workbooks there must not take the walk's.
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toUtf8());
        QString error;
        m_db = LoadDemo(dbTag(), error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        menuclick::RegisterEveryLibrary();
        ConfigureTestConnection(check);
        check.SetDatabase(QString::fromStdString(m_db));
        check.Open();
        dm = std::make_unique<TdmMain>();
        window = std::make_unique<TfrmMDIMain>(gScreenRegistry());
        SetupMainWindow(*window, *dm);
        TMainWindowHooks hooks = window->hooks();
        hooks.login = [this](QWidget *) { return logInAs(m_user); };
        window->setHooks(hooks);
        window->resize(1600, 1000);
        window->show();
        m_driver = new QTimer;
        m_driver->setInterval(10);
        QObject::connect(m_driver, &QTimer::timeout, [this] { driveModal(); });
        m_driver->start();
    }

    void TearDown() override
    {
        delete m_driver;
        if (window)
            closeChildren();
        window.reset();
        dm.reset();
        check.Close();
        EXPECT_TRUE(m_modals.empty()) << m_modals.size() << " expected window(s) never opened, first "
                                      << (m_modals.empty() ? "" : m_modals.front().className.constData());
        EXPECT_TRUE(m_unexpected.isEmpty()) << m_unexpected.join(", ").toStdString();
        if (m_oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemp);
    }

    virtual std::string dbTag() const = 0;

    // Logs the user in with the rights of the user's demo access level.
    void logIn(int uid)
    {
        m_user = uid;
        window->Login();
        ASSERT_TRUE(dm->dbMain().Connected());
        settle(50);
    }

    // The value of the first column of the first row on the second connection ("" for none).
    QString value(const QString &sql)
    {
        TPgQuery q(&check, nullptr);
        q.SetSQL(sql);
        q.Open();
        const QString v = q.Eof() || q.Fields(0).IsNull() ? QString() : q.Fields(0).AsString();
        q.Close();
        return v;
    }

    // Expects these modal windows, in order, each handled by its step once it has shown.
    void expectModal(const char *className, std::function<void(QWidget *)> act)
    {
        m_modals.push_back({QByteArray(className), std::move(act), {}, 0});
    }

    // A window whose own work runs from its timers and pumps events: the step acts once
    // ready holds. Waiting inside the step instead would run nested in that work's event
    // pump and hold it up until the wait ran out.
    void expectModalWhen(const char *className, std::function<bool(QWidget *)> ready,
                         std::function<void(QWidget *)> act, int waitMs = 20000)
    {
        m_modals.push_back({QByteArray(className), std::move(act), std::move(ready), waitMs});
    }

    // The screen of the class the item opened as a child window.
    template <typename T>
    T *open(const char *itemName)
    {
        window->clickItem(QLatin1String(itemName));
        settle(100);
        for (QWidget *screen : window->childScreens())
            if (auto *t = qobject_cast<T *>(screen))
                return t;
        ADD_FAILURE() << itemName << " opened no " << T::staticMetaObject.className();
        return nullptr;
    }

    static void settle(int ms) { menuclick::Settle(ms); }

    // Events until the condition holds (at most ms milliseconds); whether it holds.
    static bool settleUntil(const std::function<bool()> &done, int ms = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    void closeChildren() { menuclick::CloseSubWindows(*window); }

    // The database's other sessions: state, what each waits on, its transaction's age and
    // its statement.
    QString sessionsNow()
    {
        TPgQuery q(&check, nullptr);
        q.SetSQL(QStringLiteral(
            "select string_agg(pid || ' ' || coalesce(application_name, '') || ' ' || coalesce(state, '') || ' wait:' "
            "|| coalesce(wait_event_type || '/' || wait_event, '-') || ' xact:' || coalesce(round(extract(epoch from "
            "clock_timestamp() - xact_start)::numeric, 1)::text, '-') || 's blocked by:' || "
            "coalesce(array_to_string(pg_blocking_pids(pid), ','), '') || ' ' || left(coalesce(query, ''), 160), "
            "E'\\n' order by pid) from pg_stat_activity where datname = current_database() and pid <> "
            "pg_backend_pid()"));
        q.Open();
        const QString text = q.Eof() || q.Fields(0).IsNull() ? QString() : q.Fields(0).AsString();
        q.Close();
        return text + u'\n';
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmMDIMain> window;
    TPgConnection check;

    std::string dbName() const { return m_db; }

private:
    TLoginResult logInAs(int uid)
    {
        TPgConnection &db = dm->dbMain();
        ConfigureTestConnection(db);
        db.SetDatabase(QString::fromStdString(m_db));
        db.Open();
        TUser &user = gCore->User();
        TPgQuery q(&db, nullptr);
        RunSQL(q,
               QStringLiteral("select u.USERNO, u.USERNAME, u.USERSURNAME, u.ACCESSLEVELID, l.ACCESSLEVELNAME, "
                              "l.ACCESSLEVELRANK from SYSUSERS u join ACCESSLEVELS l on l.ACCESSLEVELID = "
                              "u.ACCESSLEVELID where u.UID = :U"),
               {{QStringLiteral("U"), uid}});
        user.FUID = uid;
        user.FUserNo = q.FieldByName("USERNO").AsString();
        user.FUserName = q.FieldByName("USERNAME").AsString();
        user.FUserSurname = q.FieldByName("USERSURNAME").AsString();
        user.FAccessLevelID = q.FieldByName("ACCESSLEVELID").AsInteger();
        user.FAccessLevelName = q.FieldByName("ACCESSLEVELNAME").AsString();
        user.FAccessLevelRank = q.FieldByName("ACCESSLEVELRANK").AsInteger();
        q.Close();
        gCore->LoadUserClients();
        gCore->LoadUserActions();
        user.FConnectionID =
            SelectInt(q,
                      QStringLiteral("insert into CONNECTIONS (CONNECTIONID, CLIENTGUID, APPVERSION, UID, PID) "
                                     "values (nextval('gen_connectionid'), '{daywalk}', '5.0.0.1', :U, 1) "
                                     "returning CONNECTIONID"),
                      {{QStringLiteral("U"), uid}});
        q.Close();
        gDictionary->LoadDictionaryList();
        TLoginResult result;
        result.accepted = true;
        return result;
    }

    void driveModal()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            m_ticks = 0;
            return;
        }
        if (m_current != modal) {
            m_current = modal;
            m_ticks = 0;
            m_handled = false;
        }
        // Its layout and first reads settle in the events after it shows.
        if (m_handled || ++m_ticks < 3)
            return;
        if (m_ticks == 3)
            m_shown.start();
        if (!m_modals.empty() && modal->inherits(m_modals.front().className.constData())) {
            const ModalStep step = m_modals.front();
            // Not ready: back to the window's own work, asked again on a later tick.
            const bool ready = !step.ready || step.ready(modal);
            if (!ready && m_shown.elapsed() < step.waitMs)
                return;
            m_modals.pop_front();
            m_handled = true;
            if (!ready)
                ADD_FAILURE() << step.className.constData() << " was not ready " << step.waitMs << " ms after it showed";
            step.act(modal);
            // A step whose check failed leaves its window up, and the click that opened it
            // would wait for ever: close it, so the test ends as failed instead.
            if (::testing::Test::HasFailure() && modal->isVisible()) {
                // What the walk's database was doing says whether the step waited on a lock.
                std::cerr << "Sessions of the walk's database when " << step.className.constData()
                          << " was left:\n" << sessionsNow().toStdString() << std::flush;
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
            return;
        }
        m_handled = true;
        m_unexpected << QString::fromLatin1(modal->metaObject()->className());
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTemporaryDir m_temp;
    QByteArray m_oldTemp;
    std::string m_db;
    int m_user = Admin;
    QTimer *m_driver = nullptr;
    std::deque<ModalStep> m_modals;
    QStringList m_unexpected;
    QPointer<QWidget> m_current;
    int m_ticks = 0;
    bool m_handled = false;
    QElapsedTimer m_shown;
};

} // namespace daywalk
