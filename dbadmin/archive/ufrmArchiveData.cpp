/*
 * Builds the dialog, turns its ticks and date into a TCArchiveData run and shows the progress. The
 * run takes place inside the Start click, on the GUI thread; the log and progress callbacks call
 * processEvents, and that is how a Stop click, the timer and repaints get through. Stop only sets
 * FStopped, which the run reads through its callback. The disabled Start button also marks a run
 * under way: it blocks a second start and makes FormCloseQuery refuse to close.
 */
#include "dbadmin/archive/ufrmArchiveData.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "core/widgets/uWaitCursor.h"
#include "dbadmin/archive/uArchiveData.h"
#include "dbadmin/repairs/uRepairService.h"
#include "platform/db/pgquery.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The box starts unticked, so a kind is deleted only when the operator chooses it.
QCheckBox *MakeArchiveBox(QWidget *owner, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, owner);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

TfrmArchiveData::TfrmArchiveData(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmArchiveData"));
    setWindowTitle(QStringLiteral("Archive Data"));
    setModal(true);
    resize(640, 700);

    // dmMain must exist before the dialog is built. The queries share its connection, and FQry1 is
    // the one handed to the run.
    TPgConnection *db = &dmMain->dbMain();
    FQry1 = new TPgQuery(db, this);
    FQry1->setObjectName(QStringLiteral("qry1"));
    FQry2 = new TPgQuery(db, this);
    FQry2->setObjectName(QStringLiteral("qry2"));
    FQryRead = new TPgQuery(db, this);
    FQryRead->setObjectName(QStringLiteral("qryRead"));

    auto *layout = new QVBoxLayout(this);
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    // Without this a plain child widget doesn't paint its palette's background, and the white set
    // below wouldn't show.
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    header->setPalette(white);
    auto *headerLayout = new QVBoxLayout(header);
    AddTitleBanner(headerLayout, header, QStringLiteral("Archive Data"),
                   QStringLiteral("Delete selected data prior to a specified date range."));
    layout->addWidget(header);

    auto *details = new QWidget(this);
    auto *grid = new QGridLayout(details);
    FDateLabel = new QLabel(QStringLiteral("Delete data prior to: "), details);
    FDateLabel->setObjectName(QStringLiteral("lblDate"));
    // addMonths falls back to the last day of a shorter month: on 31/05/2024 the default is
    // 29/02/2024.
    FDate = new QDateEdit(QDate::currentDate().addMonths(-3), details);
    FDate->setObjectName(QStringLiteral("dtpArchiveDate"));
    FDate->setCalendarPopup(true);
    FDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    grid->addWidget(FDateLabel, 0, 0);
    grid->addWidget(FDate, 0, 1);
    FModules = new QLabel(QStringLiteral("Modules to delete:"), details);
    FModules->setObjectName(QStringLiteral("lblModules"));
    grid->addWidget(FModules, 1, 0, Qt::AlignTop);
    FLogFiles = MakeArchiveBox(details, "chkLogFiles", QStringLiteral("Log files"));
    FExportFiles = MakeArchiveBox(details, "chkExportFiles", QStringLiteral("Export files"));
    FIntake = MakeArchiveBox(details, "chkIntake", QStringLiteral("Intake history"));
    FOrders = MakeArchiveBox(details, "chkOrders", QStringLiteral("Orders"));
    FHUCount = MakeArchiveBox(details, "chkHUCount", QStringLiteral("HU Count"));
    // A single ampersand would mark a shortcut key; the doubled one is drawn as one. btnStartClick
    // turns it back for the question.
    FHUPalletMove = MakeArchiveBox(details, "chkHUPalletMove", QStringLiteral("HU && Pallet move"));
    FHUCombine = MakeArchiveBox(details, "chkHUComSplitFlushCons", QStringLiteral("HU Combine, Split, Consol, Flush"));
    FHUArchive = MakeArchiveBox(details, "chkHUArchive", QStringLiteral("Unused HUArchive records"));
    FShipments = MakeArchiveBox(details, "chkShipments", QStringLiteral("Unused Shipments records"));
    // The order here gives both the grid rows and the order of the names in the question before a
    // run. A box left out would be neither shown in the grid nor disabled during a run.
    FBoxes = {FLogFiles, FExportFiles, FIntake, FOrders, FHUCount, FHUPalletMove, FHUCombine, FHUArchive, FShipments};
    for (int i = 0; i < FBoxes.size(); ++i)
        grid->addWidget(FBoxes[i], 1 + i, 1);
    auto *buttons = new QHBoxLayout;
    FStart = new QPushButton(QStringLiteral("Start"), details);
    FStart->setObjectName(QStringLiteral("btnStart"));
    FStop = new QPushButton(QStringLiteral("Stop"), details);
    FStop->setObjectName(QStringLiteral("btnStop"));
    FStop->setEnabled(false);
    buttons->addWidget(FStart);
    buttons->addWidget(FStop);
    buttons->addStretch();
    // Row 0 holds the date and the boxes take rows 1 to 9, so the buttons land in row 10.
    grid->addLayout(buttons, 1 + int(FBoxes.size()), 1);
    layout->addWidget(MakeGroupBox(this, "gbDetails", QStringLiteral(" Archive details "), details));

    auto *progress = new QWidget(this);
    auto *progressLayout = new QVBoxLayout(progress);
    auto *counters = new QHBoxLayout;
    counters->addWidget(new QLabel(QStringLiteral("Processing"), progress));
    FRecCount = new QLabel(QStringLiteral("0 of 0"), progress);
    FRecCount->setObjectName(QStringLiteral("lblRecCount"));
    FRecCount->setStyleSheet(QStringLiteral("color: blue"));
    FDuration = new QLabel(QStringLiteral("00:00:00"), progress);
    FDuration->setObjectName(QStringLiteral("lblDuration"));
    FDuration->setStyleSheet(QStringLiteral("color: red"));
    FDuration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counters->addWidget(FRecCount);
    counters->addStretch();
    counters->addWidget(FDuration);
    progressLayout->addLayout(counters);
    FMemo = new QPlainTextEdit(progress);
    FMemo->setObjectName(QStringLiteral("mmMain"));
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    FMemo->setFont(courier);
    progressLayout->addWidget(FMemo, 1);
    layout->addWidget(MakeGroupBox(this, "gbProgress", QStringLiteral(" Progress log "), progress), 1);

    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("ProgressBar"));
    // An empty bar while idle: a 0..0 range draws the busy animation.
    FProgress->setRange(0, 1);
    FProgress->setValue(0);
    layout->addWidget(FProgress);

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("timMain"));
    // Twice a second, so that the duration, shown in whole seconds, seldom skips one.
    FTimer->setInterval(500);
    connect(FTimer, &QTimer::timeout, this, &TfrmArchiveData::timMainTimer);
    connect(FStart, &QPushButton::clicked, this, &TfrmArchiveData::btnStartClick);
    connect(FStop, &QPushButton::clicked, this, &TfrmArchiveData::btnStopClick);
}

TfrmArchiveData::~TfrmArchiveData() = default;

// Handling the pending events here lets a Stop click arrive during a run. It also lets other
// handlers run in the middle of a step, so they must not use the run's query.
void TfrmArchiveData::LogMessage(const QString &text)
{
    FMemo->appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:zzz")) + QStringLiteral(" - ") + text);
    QApplication::processEvents();
}

// Keeps the date and ticks on screen the same as those the run was started with; the run works on
// copies taken earlier.
void TfrmArchiveData::SetChoicesEnabled(bool enabled)
{
    FModules->setEnabled(enabled);
    FDateLabel->setEnabled(enabled);
    FDate->setEnabled(enabled);
    for (QCheckBox *box : FBoxes)
        box->setEnabled(enabled);
}

void TfrmArchiveData::btnStartClick()
{
    // The method is public and can be called without a click, so the button's state is checked
    // here too. gCore is dereferenced further down.
    if (!gCore || !FStart->isEnabled())
        return;
    const QDate archiveDate = FDate->date();
    TArchiveKinds kinds;
    kinds.LogFiles = FLogFiles->isChecked();
    kinds.ExportFiles = FExportFiles->isChecked();
    kinds.Intake = FIntake->isChecked();
    kinds.Orders = FOrders->isChecked();
    kinds.HUCount = FHUCount->isChecked();
    kinds.HUPalletMove = FHUPalletMove->isChecked();
    kinds.HUCombineSplit = FHUCombine->isChecked();
    kinds.HUArchive = FHUArchive->isChecked();
    // Every step deletes for good: the operator sees what and up to when before it starts.
    QStringList ticked;
    // Only boxes whose step deletes rows are named. text() returns a copy, so the replace doesn't
    // touch the caption on screen.
    for (QCheckBox *box : FBoxes)
        if (box->isChecked() && box != FShipments && box != FIntake)
            ticked << box->text().replace(QLatin1String("&&"), QLatin1String("&"));
    // With none of those boxes ticked there is nothing to confirm, and the run goes ahead without
    // the question. Refusing leaves the screen as it was, since nothing has been changed yet.
    if (!ticked.isEmpty() &&
        !Confirm(QStringLiteral("Delete for good the data dated before %1 of: %2?")
                     .arg(archiveDate.toString(QStringLiteral("dd/MM/yyyy")), ticked.join(QStringLiteral(", ")))))
        return;

    // Clears a Stop left from an earlier run, which would otherwise cut this one short.
    FStopped = false;
    FStart->setEnabled(false);
    FStop->setEnabled(true);
    SetChoicesEnabled(false);
    FRunStart = QDateTime::currentDateTime();
    // An empty range shows the busy animation until a step reports a maximum.
    FProgress->setRange(0, 0);
    FProgress->setValue(0);
    FTimer->start();
    // A run that fails leaves the screen as usable as one that ends.
    const auto ended = qScopeGuard([this] {
        FTimer->stop();
        FStart->setEnabled(true);
        FStop->setEnabled(false);
        SetChoicesEnabled(true);
    });
    const TWaitCursor wait;

    // The callbacks capture this dialog, which holds because Run returns before the object goes
    // out of scope and the dialog refuses to close meanwhile.
    TCArchiveData archive(*gCore, *FQry1);
    archive.OnLogMessage = [this](const QString &text) { LogMessage(text); };
    archive.OnMemoLine = [this](const QString &text) { FMemo->appendPlainText(text); };
    archive.OnProgress = [this](int position, int maximum) {
        // The range is set on every call because each counting step brings its own maximum. It
        // comes before the value, as QProgressBar ignores a value outside its range.
        FProgress->setRange(0, maximum);
        FProgress->setValue(position);
        QApplication::processEvents();
    };
    archive.Stopped = [this] { return FStopped; };
    archive.Run(archiveDate, kinds);
}

// Asks for the end and returns at once. The run notices when it next asks Stopped, so a statement
// already on the server finishes first, and Start stays disabled until Run has returned.
void TfrmArchiveData::btnStopClick()
{
    FStopped = true;
    FTimer->stop();
}

void TfrmArchiveData::timMainTimer()
{
    if (FRunStart.isValid()) {
        // The remainder keeps the time within one day, as QTime can't hold more: 90061000 ms, or
        // 25:01:01, shows as 01:01:01.
        const qint64 ms = FRunStart.msecsTo(QDateTime::currentDateTime());
        FDuration->setText(QTime(0, 0).addMSecs(int(ms % 86400000)).toString(QStringLiteral("hh:mm:ss")));
    }
    // Reads the figures back from the progress bar, so the label follows the last progress report
    // and needs no counters of its own.
    FRecCount->setText(RepairCount(FProgress->value()) + QStringLiteral(" of ") + RepairCount(FProgress->maximum()));
}

// The guard in btnStartClick enables Start again however the run ends, so a failed run can't leave
// the dialog impossible to close.
bool TfrmArchiveData::FormCloseQuery()
{
    if (FStart->isEnabled())
        return true;
    ShowInformation(QStringLiteral("Please stop the archiving process first"));
    return false;
}

void TfrmArchiveData::closeEvent(QCloseEvent *event)
{
    // An accepted close goes on to QDialog, which calls reject for a visible dialog; the question
    // is then asked again, with the same answer.
    if (FormCloseQuery())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// Esc reaches a QDialog through reject without a close event, so without this override it would
// hide the dialog in the middle of a run.
void TfrmArchiveData::reject()
{
    if (FormCloseQuery())
        QDialog::reject();
}
