#pragma once
#include "core/widgets/uScreenParts.h"
#include "inventory/pickunits/uReplenishmentFill.h"

#include <QDateTime>
#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class TPgQuery;
struct TGridDrawCell;

// The clock of the countdown; tests put their own.
using TRPLClock = std::function<QDateTime()>;

// "Post allocate summary": what a replenishment run planned, shown while its transaction
// is still open. "Commit" (OK) keeps the run; any other close, the two-minute deadline
// included, means roll back.
class TfrmReplenishmentSummary : public QDialog
{
    Q_OBJECT
public:
    static constexpr int DeadlineSeconds = 120;

    TfrmReplenishmentSummary(const TRPLRunResult &run, TRPLClock clock, QWidget *owner = nullptr);
    ~TfrmReplenishmentSummary() override;

    TDBGrid *grdPickUnits() const { return FPickUnits.Grid; }
    TDBGrid *grdDetail() const { return FDetail.Grid; }
    TPgQuery *PickUnits() const { return FPickUnits.Query; }
    TPgQuery *Detail() const { return FDetail.Query; }
    QAction *ExportItem() const { return FExport; }
    QDateTime Deadline() const { return FDeadline; }

    // What showing does: the labels, the grids, the deadline and the running timer.
    void FormShow();
    // One tick of the countdown; closes as roll back once the deadline is reached.
    void TimerTick();
    void ShowDetail();
    // The cell colours of both grids.
    void DrawCell(TPgQuery &row, TGridDrawCell &cell) const;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TRPLRunResult FRun;
    TRPLClock FClock;
    QDateTime FDeadline;
    bool FShown = false;
    TDataGrid FPickUnits, FDetail;
    QLabel *FSourceAreas = nullptr, *FCalculated = nullptr, *FTask = nullptr, *FTimeRemaining = nullptr,
           *FRequired = nullptr, *FAllocated = nullptr, *FFill = nullptr;
    QTimer *FTimer = nullptr;
    QMenu *FDetailPopup = nullptr;
    QAction *FExport = nullptr;
};
