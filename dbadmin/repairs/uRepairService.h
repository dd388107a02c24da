#pragma once
#include <QDateTime>
#include <QString>

#include <functional>

class TQueryTransaction;

// What every once-off repair of the maintenance screen reports through: the memo, the
// step label, the bar and the screen's run start. A service with none set stays silent.
class TCRepairService
{
public:
    virtual ~TCRepairService() = default;

    std::function<void(const QString &)> OnLogLine;
    std::function<void(const QString &)> OnShowStep;
    std::function<void(int, int)> OnProgress;
    // An invalid date-time stops the screen's elapsed time.
    std::function<void(const QDateTime &)> OnRunStart;

protected:
    void Log(const QString &text) const;
    void Step(const QString &text) const;
    void Progress(int position, int maximum) const;
    void RunStarts() const;
    void RunEnds() const;
    // "Commit transaction?": Yes commits, No rolls back. True when committed.
    static bool CommitIfConfirmed(TQueryTransaction &transaction);
};

// Thousands grouped as the repairs' counters show them: 50,000.
QString RepairCount(qint64 n);
