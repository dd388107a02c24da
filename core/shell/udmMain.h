#pragma once
#include "platform/db/pgconnection.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;
class TInputActivityMonitor;
class TPgQuery;

// Colours of data columns that the form settings apply to grids: one row per column
// name, FIELD=$00BBGGRR. Filled by the data module's creation.
extern QStringList gColumnColours;

// The process's millisecond tick count: the base of the function timer and of the
// last-input time.
quint64 ProcessTickCount();

// The data module: owns the one database connection dbMain, the connection timer that
// supervises a logged-in session, and the session-activity and timing writers.
// Created first at start-up; its creation makes gCore and gDictionary.
class TdmMain : public QObject
{
    Q_OBJECT
public:
    // Seconds without keyboard or mouse input after which the session is ended.
    static constexpr int IdleTimeoutSeconds = 1500;
    // The width of the session row's activity text.
    static constexpr int ActivityDescWidth = 50;

    explicit TdmMain(QObject *owner = nullptr);
    ~TdmMain() override;

    TPgConnection &dbMain() const { return *m_dbMain; }
    QTimer &timConnected() const { return *m_timConnected; }
    TPgQuery &qryActivityUpdate() const { return *m_qryActivityUpdate; }
    TPgQuery &qryInsertFunctionDuration() const { return *m_qryInsertFunctionDuration; }
    TPgQuery &qry1() const { return *m_qry1; }

    // What the data module asks of the main window, set by whoever builds the window (the
    // data module sits below the screens and never sees the window's class). The window
    // may go away before the data module does: the callbacks check for that themselves.
    struct TMainFormLink {
        std::function<void()> disableMenuItems;
        std::function<void()> applyAccessRights;
        std::function<void(int panel, const QString &text)> setPanelText;
    };
    void SetMainFormLink(TMainFormLink link) { FMainForm = std::move(link); }
    bool HasMainForm() const { return bool(FMainForm.disableMenuItems); }

    // Set by the login when it has connected.
    void SetConnectedSince(const QDateTime &when) { FConnectedSince = when; }
    QDateTime ConnectedSince() const { return FConnectedSince; }
    bool ConnectedState() const { return FConnectedState; }
    QDateTime LastActivity() const { return FLastActivity; }
    QDateTime LastConnectionCheck() const { return FLastConnectionCheck; }

    // Writes what the user is doing into the session row. Never fails and never shows
    // anything; inside a caller's open transaction it writes nothing.
    void UpdateActivity(const QString &text);
    // True when the connection is usable; reconnects when it is closed, but only while a
    // session is open. A check younger than minimumAge seconds counts without asking the
    // server again.
    bool PingConnection(int minimumAge);
    // Timer off, session row deleted, connection closed, rights-gated menus disabled.
    // When the delete fails the rest is still done and the failure raised afterwards.
    void EndSession();
    void StartFunctionTimer();
    void LogFunctionDuration(const QString &functionDesc, const QString &sqlText);

    // Handlers: the connection timer's tick (callable directly) and the connection's
    // error and connection-lost hooks. The error hook silences only a host that cannot
    // be found while connected (after its own message); every server error is raised.
    void timConnectedTimer();
    void dbMainError(const EPgError &error, bool &raise);
    void dbMainConnectionLost(TRetryMode &mode);

    // Sources the supervision reads, replaceable in tests: the wall clock, the tick count
    // in milliseconds, the tick of the last keyboard or mouse input (same base) and what
    // ends the application after the idle logout.
    void SetClock(std::function<QDateTime()> now);
    void SetTickSource(std::function<quint64()> ticks);
    void SetLastInputSource(std::function<quint64()> lastInput);
    void SetTerminateHook(std::function<void()> terminate);

    QDateTime Now() const { return m_now(); }
    quint64 TickCount() const { return m_ticks(); }
    // The input tick recorded by the application-wide input filter.
    quint64 RecordedInputTick() const;
    // Whole seconds since the last keyboard or mouse input.
    qint64 IdleSeconds() const;

private:
    void onTimer();
    // After the idle time: rolls back what is open, ends the session (a failed delete of
    // its row is logged), resets the user, tells the user and ends the program.
    void IdleLogout();

    TPgConnection *m_dbMain;
    QTimer *m_timConnected;
    TPgQuery *m_qryActivityUpdate;
    TPgQuery *m_qryInsertFunctionDuration;
    TPgQuery *m_qry1;

    QDateTime FLastActivity;
    quint64 FTimerStartTicks = 0;
    QDateTime FLastConnectionCheck;
    TMainFormLink FMainForm;
    QDateTime FConnectedSince;
    bool FConnectedState = false;

    std::function<QDateTime()> m_now;
    std::function<quint64()> m_ticks;
    std::function<quint64()> m_lastInput;
    std::function<void()> m_terminate;
    std::unique_ptr<TInputActivityMonitor> m_inputMonitor;
};

// The one data module of the process (nullptr before it is created).
extern TdmMain *dmMain;
