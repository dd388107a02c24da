/*
 * Shows what a replenishment run planned and asks whether to keep it, under a countdown.
 * FormShow() fills the labels from the run result, loads the pick units of its session and sets
 * the deadline. Moving through the pick units reloads the routed detail of the current one. The
 * dialog writes nothing to the plan itself: its result code tells the caller, who holds the open
 * transaction, to commit or roll back. Every way out passes through done(), which stops the timer.
 */
#include "inventory/pickunits/ufrmReplenishmentSummary.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uFormSettings.h"
#include "core/grid/uGridTools.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/widgets/ufrmBase.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace rplsummary_detail {

// "NN:SS" of a number of seconds (none below 0).
QString MinutesSeconds(qint64 seconds)
{
    // A deadline already passed gives 00:00 instead of a negative time. Minutes are not carried
    // into hours: 125 seconds give 02:05 and 3600 give 60:00.
    seconds = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Adds a captioned, empty value label to the form and returns it for FormShow() or TimerTick() to
// fill. The label belongs to owner, and its object name lets it be found from outside.
QLabel *AddValueRow(QFormLayout *form, QWidget *owner, const char *name, const QString &caption)
{
    auto *value = new QLabel(owner);
    value->setObjectName(QLatin1String(name));
    form->addRow(caption, value);
    return value;
}

// Looks through the top-level windows for the main window and returns null if there is none, which
// callers must allow for.
TfrmMDIMain *FindMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<TfrmMDIMain *>(w))
            return main;
    return nullptr;
}

} // namespace rplsummary_detail

namespace rsd = rplsummary_detail;

// The run result is copied, so the caller's object need not outlive the dialog. An empty clock is
// replaced by the system time, so FClock can be called without a check.
TfrmReplenishmentSummary::TfrmReplenishmentSummary(const TRPLRunResult &run, TRPLClock clock, QWidget *owner)
    : QDialog(owner), FRun(run), FClock(clock ? std::move(clock) : TRPLClock([] { return QDateTime::currentDateTime(); }))
{
    setObjectName(QStringLiteral("frmReplenishmentSummary"));
    setWindowTitle(QStringLiteral("Post allocate summary"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    auto *facts = new QFormLayout;
    FSourceAreas = rsd::AddValueRow(facts, this, "lblSourceAreas", QStringLiteral("Source areas"));
    FCalculated = rsd::AddValueRow(facts, this, "lblCalculated", QStringLiteral("Calculated:"));
    FTask = rsd::AddValueRow(facts, this, "lblTask", QStringLiteral("Task"));
    FTimeRemaining = rsd::AddValueRow(facts, this, "lblTimeRemaining", QStringLiteral("Time remaining:"));
    auto *totals = new QFormLayout;
    FRequired = rsd::AddValueRow(totals, this, "lblRequired", QStringLiteral("Required"));
    FAllocated = rsd::AddValueRow(totals, this, "lblAllocated", QStringLiteral("Allocated"));
    FFill = rsd::AddValueRow(totals, this, "lblFill", QStringLiteral("Fill"));
    auto *header = new QHBoxLayout;
    header->addLayout(facts);
    header->addStretch();
    header->addLayout(totals);

    // Both grids query dbMain(), the database that the source area dialog also gives its own
    // query. The plan is still uncommitted while this dialog is open, so moving the grids to
    // another connection would hide it from them.
    FPickUnits = MakeDataGrid(this, &dmMain->dbMain(), "qryPickUnits", "grdPickUnits",
                              {{"HUNO", "Pick unit", 80},
                               {"CLIENTDESC", "Client", 100},
                               {"CUSTOMERDESC", "Customer", 100},
                               {"ITEMATT1", "ItemAtt1", 60},
                               {"ITEMATT2", "ItemAtt2", 60},
                               {"STYLENO", "Style", 70},
                               {"STYLEDESC", "Style description", 140},
                               {"SKUNO", "SKU", 90},
                               {"MAXQTY", "Max Qty", 60},
                               {"SOHQTY", "SOH", 60},
                               {"INTRANQTY", "WIP", 60},
                               {"REQUIREDQTY", "Required", 60},
                               {"ACTIONQTY", "Move Qty", 60}});
    FPickUnits.Grid->SetMultiSelect(true);
    FDetail = MakeDataGrid(this, &dmMain->dbMain(), "qryDetail", "grdDetail",
                           {{"TASKID", "Task ID", 60},
                            {"ROUTETYPEDESC", "Route type", 120},
                            {"BUILDINGNO", "Building", 60},
                            {"AREANO", "Area", 60},
                            {"BINNO", "Bin", 80},
                            {"HUNO", "HU", 90},
                            {"QTY", "QTY", 60},
                            {"HUEXPIRYDATE", "Expiry", 90}});
    // Both grids share one handler. The alternating row colour is drawn first, so that the marks
    // set by DrawCell() win over it.
    for (TDBGrid *grid : {FPickUnits.Grid, FDetail.Grid})
        grid->OnDrawColumnCell = [this](TDBGrid &g, TPgQuery &row, TGridDrawCell &cell) {
            TfrmBase::DrawAlternateRowCell(g, row, cell);
            DrawCell(row, cell);
        };
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(FPickUnits.Grid);
    split->addWidget(MakeGroupBox(split, "gbDetail", QStringLiteral("Routed detail"), FDetail.Grid));

    FDetailPopup = MakeGridPopup(FDetail.Grid, "ppDetail", this);
    FExport = AddMenuItem(FDetailPopup, "miExport", QStringLiteral("&Export"));
    FExport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // Together with adding the action to the grid, this limits Ctrl+E to the time when the detail
    // grid or a child of it has the focus.
    FExport->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FDetail.Grid->addAction(FExport);
    // The main window's export: there only while the workbook writer is installed.
    FExport->setEnabled(HasGridExporter());
    // Checked again at each opening of the menu, because the exporter may have been installed or
    // removed since the dialog was built.
    connect(FDetailPopup, &QMenu::aboutToShow, this, [this] { FExport->setEnabled(HasGridExporter()); });
    connect(FExport, &QAction::triggered, this, [this] {
        // The shortcut does not open the menu, so the enabled state may be out of date here.
        if (!HasGridExporter())
            return;
        ShowErrorsOf([this] {
            TfrmMDIMain *main = rsd::FindMainWindow();
            const TToolStatus status = [main](const QString &text) {
                // Without a main window the export still runs and its progress texts are dropped.
                if (main)
                    main->staMain()->setPanelText(0, text);
            };
            ExportGridToWorkbook(FDetail.Grid, QGuiApplication::applicationDisplayName(), status);
        });
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(split, 1);
    // Rollback is both the default and the cancel button: Enter and Escape roll back.
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, this, {{"btnCommit", QStringLiteral("Commit")}, {"btnRollback", QStringLiteral("Rollback"), true}});
    buttons[0]->setToolTip(QStringLiteral("Accept these results and continue processing"));
    // Buttons in a dialog are auto-default unless told otherwise, and a focused Commit would then
    // react to Enter. With this off, Enter goes to Rollback even while Commit has the focus.
    buttons[0]->setAutoDefault(false);
    buttons[1]->setToolTip(QStringLiteral("Returns to the previous screen"));
    connect(buttons[0], &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("timCountdown"));
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    // The detail follows both signals: a move to another record and a change of the data, such as
    // a reload of the list.
    connect(FPickUnits.Source, &TDataSource::RecordChanged, this, [this] { ShowErrorsOf([this] { ShowDetail(); }); });
    connect(FPickUnits.Source, &TDataSource::DataChanged, this, [this] { ShowErrorsOf([this] { ShowDetail(); }); });
    resize(900, 600);
}

TfrmReplenishmentSummary::~TfrmReplenishmentSummary() = default;

void TfrmReplenishmentSummary::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A later show event, for example after the window was hidden, must not reload the grids or
    // grant a fresh deadline. FormShow() sets the flag.
    if (FShown)
        return;
    // Centred before FormShow(), so that anything ApplyFormSettings() sets there has the last
    // word.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    FormShow();
}

void TfrmReplenishmentSummary::FormShow()
{
    FShown = true;
    ApplyFormSettings(this);
    FSourceAreas->setText(FRun.SourceAreaNos);
    // Time from the start of the run until now; a run without a valid start shows 00:00.
    FCalculated->setText(rsd::MinutesSeconds(FRun.Start.isValid() ? FRun.Start.secsTo(FClock()) : 0));
    FTask->setText(QString::number(FRun.TaskID));
    ShowErrorsOf([this] {
        RunSQL(*FPickUnits.Query, TCReplenishmentFill::PickUnitsSQL(), {{QStringLiteral("SESSIONID"), FRun.SessionID}});
    });
    // Without a pick unit there is nothing to detail, so the lower grid is closed here too,
    // whether or not the list sent a signal.
    if (!FPickUnits.Query->Active() || FPickUnits.Query->IsEmpty())
        FDetail.Query->Close();
    FRequired->setText(FormatThousands(qint64(FRun.TotalRequired)));
    FAllocated->setText(FormatThousands(qint64(FRun.TotalAllocated)));
    // Share of the required quantity that was allocated: 45 of 60 gives 75.0%. A total of zero or
    // less shows n/a, which also avoids dividing by zero.
    FFill->setText(FRun.TotalRequired <= 0
                       ? QStringLiteral("n/a")
                       : QString::number(double(FRun.TotalAllocated) / FRun.TotalRequired * 100.0, 'f', 1)
                             + QStringLiteral("%"));
    // Set after the queries, so that loading time does not eat into the 120 seconds. The direct
    // call of TimerTick() fills the label at once instead of one second later.
    FDeadline = FClock().addSecs(DeadlineSeconds);
    TimerTick();
    // If FormShow() is called on a hidden dialog, everything is filled but no countdown runs;
    // TimerTick() can then be called by hand.
    if (isVisible())
        FTimer->start();
}

void TfrmReplenishmentSummary::TimerTick()
{
    // Read once, so that the label and the test below judge the same moment.
    const QDateTime now = FClock();
    FTimeRemaining->setText(rsd::MinutesSeconds(now.secsTo(FDeadline)));
    if (now >= FDeadline) {
        // Stopped first so that no further tick arrives while the dialog closes. The caller sees
        // the same Rejected as after a click on Rollback.
        FTimer->stop();
        reject();
    }
}

// Loads the routed detail of the current pick unit. A closed or empty list, or one whose controls
// are disabled, closes the detail, so that no rows of another pick unit remain on view.
void TfrmReplenishmentSummary::ShowDetail()
{
    if (!FPickUnits.Query->Active() || FPickUnits.Query->IsEmpty() || FPickUnits.Query->ControlsDisabled()) {
        FDetail.Query->Close();
        return;
    }
    RunSQL(*FDetail.Query, TCReplenishmentFill::DetailSQL(),
           {{QStringLiteral("HUID"), FPickUnits.Query->FieldByName("HUID").AsInteger()}});
}

// Called for cells of both grids and told apart by field name alone: TASKID is a column of the
// detail, REQUIREDQTY one of the pick units.
void TfrmReplenishmentSummary::DrawCell(TPgQuery &row, TGridDrawCell &cell) const
{
    if (!cell.Column)
        return;
    const QString field = cell.Column->FieldName();
    if (field == QLatin1String("TASKID")) {
        // Marks the detail rows that belong to this run's own task in green. The null test keeps a
        // row without a task from being compared as a number.
        if (!row.FieldByName("TASKID").IsNull() && row.FieldByName("TASKID").AsInteger() == FRun.TaskID) {
            cell.Foreground = Qt::black;
            cell.Background = QColor(69, 255, 69);
        }
    } else if (field == QLatin1String("REQUIREDQTY")) {
        const int required = row.FieldByName("REQUIREDQTY").AsInteger();
        // Marks a pick unit that receives more than it needs: required 10 with a move of 12 is
        // coloured, a move of 10 is not.
        if (row.FieldByName("ACTIONQTY").AsInteger() > required) {
            cell.Foreground = QColor(0, 255, 255);
            cell.Background = QColor(255, 63, 63);
        }
        // Changes the displayed text alone; the row keeps its negative value.
        if (required < 0)
            cell.Text = QStringLiteral("0");
    }
}

// Accept, reject, Escape and the deadline all end here, so the timer is stopped and the settings
// are saved on each of these ways out.
void TfrmReplenishmentSummary::done(int result)
{
    FTimer->stop();
    SaveFormSettings(this);
    QDialog::done(result);
}
