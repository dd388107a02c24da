/*
 * Declares a tabbed form that shows four boards, each a grid fed by its own query, with reloads by
 * button or on a countdown. One TBoard value picks a board's grid, query, update button and busy
 * flag out of parallel arrays, so these stay in step. The busy flags and the seconds left are
 * shared state: the refresh side sets a flag and the timer side has to respect it.
 */
#pragma once
#include "core/widgets/uScreenParts.h"
#include "core/widgets/ufrmBase.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
struct TGridDrawCell;

// Four read-only boards of figures an outside service keeps: replenished pick faces,
// decanting results, a pick-face summary per building and orders flagged by allocation.
class TfrmDashboards : public TfrmBase
{
    Q_OBJECT
public:
    // The values double as array indexes, so they must run from 0 without gaps. bdCount comes last
    // and sizes the arrays: with four boards it is 4 and the valid indexes are 0 to 3, so it must
    // not be passed as a board.
    enum TBoard { bdReplenishment, bdDecanting, bdReplenishmentSummary, bdAllocation, bdCount };
    static const QString AutoRefreshCaption;
    static const QColor EmptyColour;

    explicit TfrmDashboards(QWidget *owner = nullptr);
    ~TfrmDashboards() override;

    QTabWidget *pcDashboard() const { return FPages; }
    TDBGrid *Grid(TBoard board) const { return FBoards[size_t(board)].Grid; }
    TPgQuery *Query(TBoard board) const { return FBoards[size_t(board)].Query; }
    QPushButton *UpdateButton(TBoard board) const { return FUpdate[size_t(board)]; }
    QCheckBox *chkOnlyShortStock() const { return FOnlyShort; }
    QCheckBox *chkOnlyErrorBins() const { return FOnlyErrors; }
    QCheckBox *chkAutoRefresh() const { return FAutoRefresh; }
    QSpinBox *edtRefreshInterval() const { return FInterval; }
    QTimer *timReplenishment() const { return FTimer; }
    int SecondsToRefresh() const { return FSecondsToRefresh; }

    void RefreshReplenishment();
    void RefreshDecanting();
    void RefreshReplenishmentSummary();
    void RefreshAllocation();
    // The board of the active page.
    void RefreshActive();

    bool Busy(TBoard board) const { return FBusy[size_t(board)]; }
    // A board is busy while it refreshes; ticks then do nothing.
    void SetBusy(TBoard board, bool busy) { FBusy[size_t(board)] = busy; }
    bool AnyBusy() const;
    // One tick of the auto-refresh countdown.
    void TimerTick();
    void AutoRefreshChanged(bool on);

protected:
    void FormShow() override;
    void FormClose() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Takes the reading step as a callable, so that the handling around it can be the same for
    // each board.
    void Refresh(TBoard board, const std::function<void()> &read);
    void ShowCountdown();
    void PlaceIntervalEdit();
    void DrawReplenishment(TPgQuery &row, TGridDrawCell &cell) const;
    void DrawDecanting(TPgQuery &row, TGridDrawCell &cell) const;
    void DrawSummary(TPgQuery &row, TGridDrawCell &cell) const;

    QGroupBox *FServer = nullptr;
    QTabWidget *FPages = nullptr;
    std::array<TDataGrid, bdCount> FBoards{};
    // The braces start each pointer as null, so UpdateButton returns null until that button has
    // been made.
    std::array<QPushButton *, bdCount> FUpdate{};
    std::array<bool, bdCount> FBusy{};
    QCheckBox *FOnlyShort = nullptr, *FOnlyErrors = nullptr, *FAutoRefresh = nullptr;
    QSpinBox *FInterval = nullptr;
    QTimer *FTimer = nullptr;
    int FSecondsToRefresh = 0;
    bool FShowingError = false;
};
