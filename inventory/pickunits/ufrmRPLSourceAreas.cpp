/*
 * Plans a replenishment run for the pick units in PickUnits and lets the user keep or drop it.
 * Each showing reloads the source areas into FEntries and the check list, which share one index.
 * Allocate turns the controls into options, runs the fill inside a transaction on FQuery and shows
 * the result in a modal summary; the answer there leads to Commit or Rollback, so the transaction
 * stays open while the user reads. PickUnits must be set before the dialog is shown, since the
 * count is written then.
 */
#include "inventory/pickunits/ufrmRPLSourceAreas.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmRPLSourceAreas::TfrmRPLSourceAreas(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmRPLSourceAreas"));
    setWindowTitle(QStringLiteral("Pick Unit RPL - Source Area Selection"));
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));

    FCount = new QLabel(this);
    FCount->setObjectName(QStringLiteral("lblPickUnitCount"));
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("Pick units selected:"), this));
    countRow->addWidget(FCount);
    countRow->addStretch();

    auto *trigger = new QGroupBox(QStringLiteral("Fill pick units where stock level is below:"), this);
    trigger->setObjectName(QStringLiteral("gbTrigger"));
    FROQty = new QRadioButton(QStringLiteral("re-order level"), trigger);
    FROQty->setObjectName(QStringLiteral("rbtnROQty"));
    FROQty->setChecked(true);
    FPercentageFull = new QRadioButton(QStringLiteral("% of max capacity"), trigger);
    FPercentageFull->setObjectName(QStringLiteral("rbtnPercentageFull"));
    FThreshold = new QSpinBox(trigger);
    FThreshold->setObjectName(QStringLiteral("edtThreshold"));
    // Options() hands this value on whichever radio button is checked; ReOrderLevel tells the fill
    // which of the two rules was chosen.
    FThreshold->setRange(0, 100);
    FThreshold->setValue(100);
    auto *triggerLayout = new QGridLayout(trigger);
    triggerLayout->addWidget(FROQty, 0, 0, 1, 2);
    triggerLayout->addWidget(FThreshold, 1, 0);
    triggerLayout->addWidget(FPercentageFull, 1, 1);
    triggerLayout->setColumnStretch(1, 1);

    FStackDate = new QCheckBox(QStringLiteral("Sort By Stack Date ASC"), this);
    FStackDate->setObjectName(QStringLiteral("chkStackDate"));

    auto *sources = new QGroupBox(QStringLiteral("Source Areas"), this);
    sources->setObjectName(QStringLiteral("gbSourceAreas"));
    FSourceAreas = new TCheckListBox(sources);
    FSourceAreas->setObjectName(QStringLiteral("lstSourceAreas"));
    (new QVBoxLayout(sources))->addWidget(FSourceAreas);

    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pbProgress"));
    FProgress->setValue(0);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(countRow);
    layout->addWidget(trigger);
    layout->addWidget(FStackDate);
    layout->addWidget(sources, 1);
    layout->addWidget(FProgress);
    const QList<QPushButton *> okCancel = AddButtonRow(
        layout, this, {{"btnAllocate", QStringLiteral("Allocate"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FAllocate = okCancel[0];
    QPushButton *cancel = okCancel[1];

    connect(FAllocate, &QPushButton::clicked, this, [this] { btnAllocateClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmRPLSourceAreas::~TfrmRPLSourceAreas() = default;

void TfrmRPLSourceAreas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmRPLSourceAreas::FormShow()
{
    FCount->setText(FormatThousands(qint64(PickUnits.size())));
    FSourceAreas->Clear();
    // Emptied before the load: if SourceAreas() throws, the assignment never happens and no areas
    // of an earlier showing are left behind.
    FEntries.clear();
    ShowErrorsOf([this] { FEntries = TCReplenishmentFill(*gCore, *FQuery).SourceAreas(); });
    for (qsizetype i = 0; i < FEntries.size(); ++i) {
        FSourceAreas->AddItem(FEntries[i].Text, FEntries[i].AreaID);
        FSourceAreas->SetChecked(int(i), FEntries[i].Ticked);
    }
}

TRPLFillOptions TfrmRPLSourceAreas::Options() const
{
    TRPLFillOptions o;
    o.ReOrderLevel = FROQty->isChecked();
    o.Threshold = FThreshold->value();
    o.StackDateAscending = FStackDate->isChecked();
    // Row i of the check list belongs to FEntries[i] because FormShow() adds them in the same
    // order. With areas 4, 7 and 9 listed and the first and last ticked, SourceAreaIDs becomes 4,
    // 9, and SourceAreaNos holds their numbers at the same positions.
    for (int i = 0; i < FSourceAreas->Count() && i < FEntries.size(); ++i)
        if (FSourceAreas->Checked(i)) {
            o.SourceAreaIDs.append(FEntries[i].AreaID);
            o.SourceAreaNos.append(FEntries[i].AreaNo.trimmed());
        }
    return o;
}

void TfrmRPLSourceAreas::btnAllocateClick()
{
    FAllocate->setEnabled(false);
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1
    // even without pick units.
    FProgress->setRange(0, qMax(1, int(PickUnits.size())));
    FProgress->setValue(0);
    const TRPLClock clock = Clock ? Clock : TRPLClock([] { return QDateTime::currentDateTime(); });
    // Taken before the run starts, so that the summary can show how long the calculation took.
    const QDateTime start = clock();
    // The run only lets the window repaint: a click meanwhile could close the dialog under it.
    const auto pump = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    bool committed = false;
    try {
        // Declared inside the try block, so after an exception the transaction object is already
        // destroyed when the message opens. The fill works on the same FQuery and therefore inside
        // this transaction.
        TQueryTransaction transaction = StartQueryTransaction(*FQuery, false);
        TCReplenishmentFill fill(*gCore, *FQuery);
        TRPLRunResult run = fill.Run(
            PickUnits, Options(),
            [this, &pump] {
                FProgress->setValue(FProgress->value() + 1);
                pump();
            },
            pump);
        run.Start = start;
        // The summary of an earlier run is kept until here so that Summary() can still return it.
        // FSummary is a QPointer and becomes null when its dialog is deleted.
        delete FSummary.data();
        FSummary = new TfrmReplenishmentSummary(run, clock, this);
        if (FSummary->exec() == QDialog::Accepted) {
            // Finish() comes before Commit() so that its changes belong to the same transaction as
            // the run.
            fill.Finish(run.SessionID);
            transaction.Commit();
            committed = true;
        } else {
            transaction.Rollback();
        }
    } catch (const std::exception &e) {
        ShowInformation(ExceptionText(e));
    }
    FAllocate->setEnabled(true);
    // Accepted means that the commit went through; a rollback and a failed run both end as
    // Rejected.
    done(committed ? QDialog::Accepted : QDialog::Rejected);
}
