#include "core/shell/udmMain.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/business/uDictionary.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/business/uSettings.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTime>
#include <QTimer>

QStringList gColumnColours;
TdmMain *dmMain = nullptr;

quint64 ProcessTickCount()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint64(clock.elapsed());
}

// Notes the tick of every keyboard and mouse input anywhere in the application: the
// idle logout counts from it.
class TInputActivityMonitor : public QObject
{
public:
    explicit TInputActivityMonitor(const TdmMain &owner) : m_owner(owner), m_last(owner.TickCount())
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~TInputActivityMonitor() override
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

    quint64 last() const { return m_last; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
            m_last = m_owner.TickCount();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const TdmMain &m_owner;
    quint64 m_last;
};

namespace {

const char *const kColumnColours[] = {
    "GROUPNO=$00D0FFFF",      "DEPARTMENTNO=$00D0FFFF", "DEPARTMENTDESC=$00D0FFFF", "TYPENO=$00D0FFFF",
    "TYPEDESC=$00D0FFFF",     "STYLENO=$00D0FFFF",      "STYLEDESC=$00D0FFFF",      "COLOURCODE=$00D0FFFF",
    "COLOURDESC=$00D0FFFF",   "SIZECODE=$00D0FFFF",     "SIZEDESC=$00D0FFFF",       "SKUNO=$00D0FFFF",
    "CLIENTDESC=$00FFE6D2",   "CUSTOMERNO=$00FFE6D2",   "CUSTOMERDESC=$00FFE6D2",   "ITEMATT1=$00FFE6D2",
    "ITEMATT2=$00FFE6D2",     "ITEMATT3=$00FFE6D2",     "ITEMATT4=$00FFE6D2",       "ITEMATT5=$00FFE6D2",
};

int connectionID()
{
    return gCore ? gCore->User().FConnectionID : 0;
}

} // namespace

TdmMain::TdmMain(QObject *owner)
    : QObject(owner),
      m_dbMain(new TPgConnection(this)),
      m_timConnected(new QTimer(this)),
      m_qryActivityUpdate(new TPgQuery(m_dbMain, this)),
      m_qryInsertFunctionDuration(new TPgQuery(m_dbMain, this)),
      m_qry1(new TPgQuery(m_dbMain, this)),
      m_now([] { return QDateTime::currentDateTime(); }),
      m_ticks(ProcessTickCount),
      m_terminate([] { QCoreApplication::quit(); })
{
    setObjectName(QStringLiteral("dmMain"));
    m_dbMain->setObjectName(QStringLiteral("dbMain"));
    m_timConnected->setObjectName(QStringLiteral("timConnected"));
    m_qryActivityUpdate->setObjectName(QStringLiteral("qryActivityUpdate"));
    m_qryInsertFunctionDuration->setObjectName(QStringLiteral("qryInsertFunctionDuration"));
    m_qry1->setObjectName(QStringLiteral("qry1"));

    m_dbMain->OnError = [this](const EPgError &error, bool &raise) { dbMainError(error, raise); };
    m_dbMain->OnConnectionLost = [this](TRetryMode &mode) { dbMainConnectionLost(mode); };
    m_timConnected->setInterval(1000);
    connect(m_timConnected, &QTimer::timeout, this, &TdmMain::onTimer);
    m_qryInsertFunctionDuration->SetSQL(
        QStringLiteral("INSERT INTO FUNCTION_DURATIONS (FUNCTIONDESC, SQLSTMT, TICKS, UID)\n"
                       "VALUES (:FUNCTIONDESC, :SQLSTMT, :TICKS, :UID)"));

    m_inputMonitor = std::make_unique<TInputActivityMonitor>(*this);
    m_lastInput = [this] { return RecordedInputTick(); };
    dmMain = this;

    if (m_dbMain->Connected())
        m_dbMain->Close();
    // gCore lives for the process; a data module made again (tests) brings its own.
    delete gCore;
    gCore = new TCore(m_dbMain);
    gSettings.FindHistory.clear();
    gSettings.IdleTimeoutEnabled = false;
    delete gDictionary;
    gDictionary = new TDictionary(m_dbMain);
    // The allocation type's target-area list is a plain value of the allocation-type
    // record, empty until an allocation type is chosen: nothing to create here.
    FLastActivity = Now();
    FTimerStartTicks = TickCount();
    FLastConnectionCheck = Now();
    gColumnColours.clear();
    for (const char *row : kColumnColours)
        gColumnColours.append(QString::fromLatin1(row));
}

TdmMain::~TdmMain()
{
    const bool current = dmMain == this;
    if (current && gCore)
        gCore->User().FActions.clear();
    if (current)
        gSettings.FindHistory.clear();
    try {
        // The session held by gCore is the current data module's.
        if (current) {
            EndSession();
        } else {
            m_timConnected->stop();
            m_dbMain->Close();
        }
    } catch (...) {
        // Going away: nobody is left to tell.
    }
    if (current) {
        delete gDictionary;
        gDictionary = nullptr;
        dmMain = nullptr;
    }
    m_dbMain->OnError = nullptr;
    m_dbMain->OnConnectionLost = nullptr;
}

void TdmMain::SetClock(std::function<QDateTime()> now)
{
    m_now = now ? std::move(now) : [] { return QDateTime::currentDateTime(); };
}

void TdmMain::SetTickSource(std::function<quint64()> ticks)
{
    m_ticks = ticks ? std::move(ticks) : std::function<quint64()>(ProcessTickCount);
}

void TdmMain::SetLastInputSource(std::function<quint64()> lastInput)
{
    m_lastInput = lastInput ? std::move(lastInput) : [this] { return RecordedInputTick(); };
}

void TdmMain::SetTerminateHook(std::function<void()> terminate)
{
    m_terminate = std::move(terminate);
}

quint64 TdmMain::RecordedInputTick() const
{
    return m_inputMonitor ? m_inputMonitor->last() : 0;
}

qint64 TdmMain::IdleSeconds() const
{
    const quint64 now = TickCount();
    const quint64 last = m_lastInput();
    return now > last ? qint64((now - last) / 1000) : 0;
}

// --- session activity, probe and end ----------------------------------------------------

void TdmMain::UpdateActivity(const QString &text)
{
    try {
        // Never the caller's transaction: a refused start has started nothing, and the
        // guard rolls back what it started. The column is 50 wide: a longer text is cut
        // rather than lost.
        TQueryTransaction transaction = StartQueryTransaction(*m_qryActivityUpdate, false);
        RunSQL(*m_qryActivityUpdate,
               QStringLiteral("Update Connections Set ActivityDesc = :ACTIVITYDESC, ActivityDate = 'NOW' "
                              "Where ConnectionID = :CONNECTIONID"),
               {{QStringLiteral("ACTIVITYDESC"), text.trimmed().left(ActivityDescWidth)},
                {QStringLiteral("CONNECTIONID"), connectionID()}});
        transaction.Commit();
        FLastActivity = Now();
    } catch (...) {
    }
}

bool TdmMain::PingConnection(int minimumAge)
{
    // Nobody logged in (before the first login, after Log Off): no session to keep, and
    // no connection is opened for one.
    if (!m_dbMain->Connected() && connectionID() == 0)
        return false;
    if (minimumAge > 0 && FLastConnectionCheck.secsTo(Now()) < minimumAge)
        return true;
    // Without a session there is no site to connect to: the values left on the
    // connection belong to the last one, and none would mean the library's defaults.
    if (!m_dbMain->Connected() && connectionID() == 0)
        return false;
    try {
        if (!m_dbMain->Connected())
            m_dbMain->Open();
        TQueryTransaction transaction = StartQueryTransaction(*m_qryActivityUpdate, false);
        // Running the statement is the proof; whether the row is still there is not asked.
        RunSQL(*m_qryActivityUpdate,
               QStringLiteral("select connectionid from Connections where ConnectionID = :CONNECTIONID"),
               {{QStringLiteral("CONNECTIONID"), connectionID()}});
        m_qryActivityUpdate->Close();
        transaction.Commit();
        FLastConnectionCheck = Now();
        return true;
    } catch (...) {
        return false;
    }
}

void TdmMain::EndSession()
{
    m_timConnected->stop();
    // The session ends: a transaction lost with the link is over with it.
    if (m_dbMain->TransactionLost())
        m_dbMain->Rollback();
    std::exception_ptr deleteFailure;
    if (m_dbMain->Connected() && connectionID() != 0) {
        try {
            m_dbMain->StartTransaction();
            RunSQL(*m_qryActivityUpdate, QStringLiteral("Delete From Connections Where ConnectionID = :CONNECTIONID"),
                   {{QStringLiteral("CONNECTIONID"), connectionID()}});
            m_dbMain->Commit();
        } catch (...) {
            deleteFailure = std::current_exception();
        }
    }
    // Whatever happened above, the session ends: no transaction left, disconnected,
    // menus locked. The delete's failure is raised after that.
    if (m_dbMain->Connected()) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (m_dbMain->InTransaction())
                    m_dbMain->Rollback();
            } catch (...) {
            }
        }
        m_dbMain->Close();
    }
    if (FMainForm.disableMenuItems)
        FMainForm.disableMenuItems();
    if (deleteFailure)
        std::rethrow_exception(deleteFailure);
}

// --- function timing ---------------------------------------------------------------------

void TdmMain::StartFunctionTimer()
{
    FTimerStartTicks = TickCount();
}

void TdmMain::LogFunctionDuration(const QString &functionDesc, const QString &sqlText)
{
    const qint64 elapsed = qint64(TickCount()) - qint64(FTimerStartTicks);
    try {
        TQueryTransaction transaction = StartQueryTransaction(*m_qryActivityUpdate, false);
        TPgQuery &q = *m_qryInsertFunctionDuration;
        q.ParamByName("FUNCTIONDESC").SetAsString(functionDesc);
        SetParamString(q, "SQLSTMT", sqlText);
        q.ParamByName("TICKS").SetAsInteger(elapsed);
        q.ParamByName("UID").SetAsInteger(gCore ? gCore->User().FUID : 0);
        q.Execute();
        transaction.Commit();
    } catch (...) {
    }
}

// --- supervision -------------------------------------------------------------------------

void TdmMain::onTimer()
{
    // A failure must not leave through the event loop; it is shown as any other error.
    try {
        timConnectedTimer();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        ShowError(e.message());
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TdmMain::timConnectedTimer()
{
    if (m_dbMain->Connected()) {
        if (!FConnectedState && FMainForm.applyAccessRights)
            FMainForm.applyAccessRights();
        FConnectedState = true;
        const QDateTime now = Now();
        if (FMainForm.setPanelText) {
            const qint64 connected = qMax<qint64>(0, FConnectedSince.isValid() ? FConnectedSince.secsTo(now) : 0);
            FMainForm.setPanelText(
                1, QStringLiteral("Connected ") + QTime(0, 0).addSecs(int(connected % 86400)).toString(QStringLiteral("HH:mm:ss")));
            FMainForm.setPanelText(4, now.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        }
        if (FLastActivity.secsTo(now) / 60 > 13)
            UpdateActivity(QStringLiteral("[checked in]"));
        const qint64 idle = IdleSeconds();
        const qint64 sinceActivity = FLastActivity.secsTo(Now());
        if (sinceActivity > 0 && sinceActivity % 20 == 0)
            PingConnection(0);
        if (gSettings.IdleTimeoutEnabled && idle > IdleTimeoutSeconds)
            IdleLogout();
        return;
    }
    if (FConnectedState && FMainForm.disableMenuItems)
        FMainForm.disableMenuItems();
    FConnectedState = false;
    if (FMainForm.setPanelText)
        FMainForm.setPanelText(1, QStringLiteral("Reconnecting... "));
    m_dbMain->SetConnectionTimeout(5);
    if (PingConnection(0))
        m_dbMain->SetConnectionTimeout(15);
}

void TdmMain::IdleLogout()
{
    // A screen left with its transaction open would make the session's end refuse to
    // start: what nobody saved in 25 minutes is rolled back, then the session ends.
    try {
        if (m_dbMain->Connected() && m_dbMain->InTransaction())
            m_dbMain->Rollback();
    } catch (...) {
    }
    try {
        EndSession();
    } catch (const Exception &e) {
        qWarning("Idle logout: the session row could not be deleted: %s", qPrintable(e.message()));
    } catch (const std::exception &e) {
        qWarning("Idle logout: the session row could not be deleted: %s", e.what());
    }
    if (gCore)
        gCore->ResetUser();
    const QDateTime at = Now();
    ShowInformation(QStringLiteral("You have exceeded your idle time of ") + QString::number(IdleTimeoutSeconds / 60)
                    + QStringLiteral(" minutes and have therefore been disconnected to free up resources on "
                                     "the server for other users.")
                    + QStringLiteral("\r\n\r\n") + QStringLiteral("Please re-start Zarn if you need to continue your work.")
                    + QStringLiteral("\r\n\r\n") + QStringLiteral("Disconnected on ")
                    + at.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" at ")
                    + at.toString(QStringLiteral("HH:mm:ss")));
    if (m_terminate)
        m_terminate();
}

void TdmMain::dbMainConnectionLost(TRetryMode &mode)
{
    mode = rmReconnect;
}

void TdmMain::dbMainError(const EPgError &error, bool &raise)
{
    if (error.errorCode() == 11001 && FConnectedState) {
        ShowInformation(QStringLiteral("Connection Error: Cannot connect to the database.") + QStringLiteral("\r\n\r\n")
                        + QStringLiteral("Please check your internet connection and try again"));
        raise = false;
        return;
    }
    // Every other error reaches its caller, whatever its SQLSTATE: a RAISE of a server
    // function or trigger (P0001), a deadlock (40P01), a lock timeout (55P03) all carry
    // the text the user must see. The silent abort is only the client's own EAbort.
}
