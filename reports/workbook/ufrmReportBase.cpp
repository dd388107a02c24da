/*
 * Runs one report at a time from a modal dialog and keeps the dialog open until that run ends. A
 * click on Generate passes the confirmation, the date order and the screen's own checks, then
 * hands a report object living on the stack to RunReport. FReport points at that object during the
 * run: it blocks a second run and closing, and lets Stop reach the report. The date controls exist
 * only after AddDateRange, so the code shared by all screens tests for them first.
 */
#include "reports/workbook/ufrmReportBase.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/uEventDisplay.h"
#include "core/shell/udmMain.h"
#include "reports/workbook/uFlexCelReports.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmReportBase::TfrmReportBase(QWidget *owner, TPgConnection *connection) : QDialog(owner), FConnection(connection)
{
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked for
    // again, so leaving goes through Cancel, Esc or a close request.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    FSelection = new QGroupBox(QStringLiteral(" Selection "), this);
    FSelection->setObjectName(QStringLiteral("grpSelection"));
    FSelectionLayout = new QVBoxLayout(FSelection);
    layout->addWidget(FSelection);

    auto *progress = new QGroupBox(QStringLiteral(" Progress "), this);
    progress->setObjectName(QStringLiteral("grpProgress"));
    auto *progressLayout = new QVBoxLayout(progress);
    FMessage = new QLabel(QStringLiteral("---"), progress);
    FMessage->setObjectName(QStringLiteral("lblMessage"));
    FProgress = new QProgressBar(progress);
    FProgress->setObjectName(QStringLiteral("pgbMain"));
    FProgress->setValue(0);
    progressLayout->addWidget(FMessage);
    progressLayout->addWidget(FProgress);
    layout->addWidget(progress);

    auto *buttons = new QHBoxLayout;
    FGenerate = new QPushButton(QStringLiteral("&Generate"), this);
    FGenerate->setObjectName(QStringLiteral("btnGenerate"));
    FGenerate->setDefault(true);
    FStop = new QPushButton(QStringLiteral("&Stop"), this);
    FStop->setObjectName(QStringLiteral("btnStop"));
    FStop->setVisible(false);
    FStop->setEnabled(false);
    FCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(FGenerate);
    buttons->addWidget(FStop);
    buttons->addWidget(FCancel);
    layout->addLayout(buttons);

    connect(FGenerate, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnGenerateClick(); }); });
    connect(FStop, &QPushButton::clicked, this, &TfrmReportBase::btnStopClick);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmReportBase::~TfrmReportBase() = default;

TPgConnection &TfrmReportBase::connection() const
{
    // A dialog built without a connection needs dmMain to exist by the time of the run.
    return FConnection ? *FConnection : dmMain->dbMain();
}

void TfrmReportBase::UseExportButton()
{
    FGenerate->setText(QStringLiteral("&Export"));
    FGenerate->setObjectName(QStringLiteral("btnExport"));
}

void TfrmReportBase::AddDateRange()
{
    if (FFrom)
        return;
    auto *row = new QHBoxLayout;
    FDateSelection = new QComboBox(FSelection);
    FDateSelection->setObjectName(QStringLiteral("cmbDateSelection"));
    FDateSelection->setMaxVisibleItems(20);
    FDateSelection->addItems({QStringLiteral("Today only"), QStringLiteral("Last 3 days"), QStringLiteral("Last 7 days"),
                              QStringLiteral("Last 14 days"), QStringLiteral("Last 31 days")});
    FFrom = new QDateEdit(FSelection);
    FFrom->setObjectName(QStringLiteral("dtpFrom"));
    FFrom->setCalendarPopup(true);
    FFrom->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    FTo = new QDateEdit(FSelection);
    FTo->setObjectName(QStringLiteral("dtpTo"));
    FTo->setCalendarPopup(true);
    FTo->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    FDuration = new QLabel(QStringLiteral("---"), FSelection);
    FDuration->setObjectName(QStringLiteral("lblDuration"));
    row->addWidget(FDateSelection);
    row->addWidget(new QLabel(QStringLiteral("From"), FSelection));
    row->addWidget(FFrom);
    row->addWidget(new QLabel(QStringLiteral("to"), FSelection));
    row->addWidget(FTo);
    row->addWidget(new QLabel(QStringLiteral("Duration"), FSelection));
    row->addWidget(FDuration);
    FSelectionLayout->addLayout(row);
    // Connected only now because adding the first item already moves the index from -1 to 0, and
    // SetDateTime needs FFrom and FTo to exist.
    connect(FDateSelection, &QComboBox::currentIndexChanged, this, [this] { SetDateTime(); });
    connect(FFrom, &QDateEdit::dateChanged, this, [this] { ShowDuration(); });
    connect(FTo, &QDateEdit::dateChanged, this, [this] { ShowDuration(); });
}

QDate TfrmReportBase::DateFrom() const
{
    return FFrom ? FFrom->date() : QDate();
}

QDate TfrmReportBase::DateTo() const
{
    return FTo ? FTo->date() : QDate();
}

void TfrmReportBase::SetDateTime()
{
    if (!FDateSelection)
        return;
    // Days to go back, in the order of the combo's items. Today counts as a day, so "Last 7 days"
    // goes back 6: on the 10th, From becomes the 4th.
    static const int back[] = {0, 2, 6, 13, 30};
    const QDate today = QDate::currentDate();
    const int preset = FDateSelection->currentIndex();
    FTo->setDate(today);
    if (preset >= 0 && preset < int(std::size(back)))
        FFrom->setDate(today.addDays(-back[preset]));
    // dateChanged stays silent when a date keeps its value, so the label is refreshed here as
    // well.
    ShowDuration();
}

void TfrmReportBase::ShowDuration()
{
    if (!FDuration)
        return;
    // Both ends count: the 4th to the 10th gives 6 + 1 = 7, and equal dates give 1. A reversed
    // range shows 0 or less, as the order is checked only on Generate.
    const qint64 days = FFrom->date().daysTo(FTo->date()) + 1;
    FDuration->setText(FormatThousands(days) + QStringLiteral(" day(s)"));
}

void TfrmReportBase::FormShow()
{
    if (FDateSelection) {
        // Choosing the index that is already current emits no signal, so the dates are set
        // directly in that case; otherwise the change signal calls SetDateTime.
        if (FDateSelection->currentIndex() == Last7Days)
            SetDateTime();
        else
            FDateSelection->setCurrentIndex(Last7Days);
    }
}

void TfrmReportBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events can come again, for instance after hiding, and a second FormShow would put the
    // preset back over the user's choice.
    if (FShown)
        return;
    FShown = true;
    ShowErrorsOf([this] { FormShow(); });
}

void TfrmReportBase::btnGenerateClick()
{
    if (FReport)
        return; // a run is under way
    if (!ConfirmSelection())
        return;
    if (HasDateRange() && FTo->date() < FFrom->date()) {
        ShowInformation(ReversedRangeText());
        return;
    }
    if (!ValidateSelection())
        return;

    FGenerate->setEnabled(false);
    FCancel->setEnabled(false);
    FStop->setVisible(true);
    FStop->setEnabled(true);
    TCEventDisplay display(this);
    display.SetProgressBar(FProgress);
    display.SetLabel(FMessage);
    // Declared after display and so destroyed before it, which keeps the display alive for as long
    // as the report bound to it.
    TFlexCelReports report(connection());
    BindEventDisplay(report, display);
    FReport = &report;
    bool ok = false;
    QString error;
    // An exception becomes the error text, so the steps that release the dialog still run. The
    // activity text is written inside the try too: if that throws, the report is not started and
    // the run counts as failed.
    try {
        if (dmMain && !ActivityText().isEmpty())
            dmMain->UpdateActivity(ActivityText());
        ok = RunReport(report);
        error = report.LastError;
    } catch (const std::exception &e) {
        error = ExceptionText(e);
    }
    // Cleared before the error box and AfterRun, so both find no run under way, and before report
    // goes out of scope and would leave the pointer dangling.
    FReport = nullptr;
    if (!ok)
        ShowError(error);
    FMessage->clear();
    FGenerate->setEnabled(true);
    FCancel->setEnabled(true);
    FStop->setVisible(false);
    AfterRun(ok, ok ? QString() : error);
}

QString TfrmReportBase::ReversedRangeText() const
{
    return QStringLiteral("Your end date is earlier than your start date - can not do time travel yet, sorry");
}

void TfrmReportBase::reject()
{
    if (!FReport)
        QDialog::reject();
}

void TfrmReportBase::closeEvent(QCloseEvent *event)
{
    if (FReport) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmReportBase::btnStopClick()
{
    // The run does not end here: Generate and Cancel come back only once RunReport has returned.
    // Stop takes one click per run and is enabled again by the next one.
    if (FReport)
        FReport->SetCancel(true);
    FStop->setEnabled(false);
}
