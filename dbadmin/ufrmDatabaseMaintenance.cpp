/*
 * Builds the maintenance screen and runs either the schema upgrade or one repair at a time on the
 * GUI thread. Running work reports through LogLine, ShowStep and the progress bar, and the first
 * two let window messages through so that the screen keeps painting. Clicks get in the same way,
 * so FRunning and the disabled buttons keep a second run from starting inside the first. A timer
 * refreshes the elapsed time, the counter and the SQL text from FRunStart, the bar and FQry1.
 */
#include "dbadmin/ufrmDatabaseMaintenance.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "dbadmin/upgrade/uSchemaUpgrade.h"
#include "dbadmin/uMasterDataRepairButtons.h"
#include "dbadmin/uOnceOffRepairButtons.h"
#include "platform/db/pgquery.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The style hint makes Qt look for another fixed-width font when the named family is not
// installed, so that columns in the text stay aligned.
QPlainTextEdit *MakeMemo(QWidget *owner, const char *name, const QString &family)
{
    auto *memo = new QPlainTextEdit(owner);
    memo->setObjectName(QLatin1String(name));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(family);
    font.setStyleHint(QFont::Monospace);
    memo->setFont(font);
    return memo;
}

QLabel *MakeLabel(QWidget *owner, const char *name, const QString &text, Qt::Alignment align = Qt::AlignLeft)
{
    auto *label = new QLabel(text, owner);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// The locale is fixed to English, so 12345 is shown as 12,345 whatever the system's settings are.
QString Thousands(int n)
{
    return QLocale(QLocale::English).toString(n);
}

} // namespace

TfrmDatabaseMaintenance::TfrmDatabaseMaintenance(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmDatabaseMaintenance"));
    // When Opened() is false nothing below is built, and the accessors for the widgets and queries
    // give null.
    if (!Opened())
        return;
    setWindowTitle(QStringLiteral("Database Maintenance"));
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    resize(924, 627);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    TPgConnection *db = &dmMain->dbMain();
    // The four queries share dmMain's connection and are owned by the form. FQry1 carries the
    // upgrade and the once-off repairs, so it is the one whose SQL the timer displays.
    FQry1 = new TPgQuery(db, this);
    FQry1->setObjectName(QStringLiteral("qry1"));
    FQry2 = new TPgQuery(db, this);
    FQry2->setObjectName(QStringLiteral("qry2"));
    FQry3 = new TPgQuery(db, this);
    FQry3->setObjectName(QStringLiteral("qry3"));
    FQryRead = new TPgQuery(db, this);
    FQryRead->setObjectName(QStringLiteral("qryRead"));

    FOpen = new QFileDialog(this);
    FOpen->setObjectName(QStringLiteral("dlgOpen"));
    FOpen->setDefaultSuffix(QStringLiteral("CSV"));
    FOpen->setNameFilter(QStringLiteral("All files (*.*)"));
    FOpen->setFileMode(QFileDialog::ExistingFile);

    auto *layout = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pctrlMain"));
    layout->addWidget(FPages);

    auto *update = new QWidget(FPages);
    update->setObjectName(QStringLiteral("tsUpdateDatabase"));
    auto *updateLayout = new QVBoxLayout(update);
    auto *row = new QWidget(update);
    auto *rowLayout = new QHBoxLayout(row);
    FUpdate = new QPushButton(QStringLiteral("Update database"), row);
    FUpdate->setObjectName(QStringLiteral("btnUpdateDatabase"));
    rowLayout->addWidget(FUpdate);
    rowLayout->addWidget(new QLabel(QStringLiteral("Update the database structure to the latest version"), row));
    rowLayout->addStretch();
    updateLayout->addWidget(MakeGroupBox(update, "gbUpdate", QStringLiteral(" Update "), row));
    updateLayout->addStretch();
    FPages->addTab(update, QStringLiteral("Update database"));
    // The first text is the page's object name, by which AddRepairRow finds it, and the second is
    // what the tab shows. Renaming an object here means changing the rows that name it as well.
    const std::pair<const char *, const char *> tabs[] = {
        {"tsFunctions", "Functions"},
        {"tsOnceOffUpdates1", "Once-off Updates 1"},
        {"tsOnceOffUpdates2", "Once-off Updates 2"},
        {"tsOnceOffUpdates3", "Once-off Updates 3"},
        {"tsOnceOffUpdates4", "Once-off Updates 4"},
        {"TabSheet1", "Once-off Updates 5"},
    };
    for (const auto &[name, caption] : tabs) {
        auto *page = new QWidget(FPages);
        page->setObjectName(QLatin1String(name));
        // Constructing the layout with the page as parent installs it on the page. AddRepairRow
        // needs that, as it adds its rows through page->layout().
        new QVBoxLayout(page);
        FPages->addTab(page, QLatin1String(caption));
    }

    FMessage = MakeLabel(this, "lblMessage", QStringLiteral("---"));
    QFont messageFont = FMessage->font();
    messageFont.setPixelSize(13);
    FMessage->setFont(messageFont);
    FDuration = MakeLabel(this, "lblDuration", QStringLiteral("00:00:00"), Qt::AlignRight);
    FCounter = MakeLabel(this, "lblCounter", QString(), Qt::AlignRight);
    auto *status = new QHBoxLayout;
    status->addWidget(FMessage, 1);
    status->addWidget(FCounter);
    status->addWidget(FDuration);
    layout->addLayout(status);

    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pgbMain"));
    FProgress->setValue(0);
    layout->addWidget(FProgress);

    FMemo = MakeMemo(this, "mmMain", QStringLiteral("Lucida Console"));
    layout->addWidget(FMemo, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    FSQLText = MakeMemo(bottom, "mmSQLText", QStringLiteral("Courier New"));
    FSQLText->setReadOnly(true);
    FSQLText->setMaximumHeight(120);
    bottomLayout->addWidget(FSQLText);
    layout->addWidget(bottom);

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("timMain"));
    FTimer->setInterval(500);
    connect(FTimer, &QTimer::timeout, this, &TfrmDatabaseMaintenance::timMainTimer);
    FTimer->start();

    connect(FUpdate, &QPushButton::clicked, this, &TfrmDatabaseMaintenance::UpdateDatabase);
    // The repair buttons come after the pages, because AddRepairRow finds a page through
    // pctrlMain() and appends to it.
    AddMasterDataRepairButtons(*this);
    AddOnceOffRepairButtons(*this);
}

TfrmDatabaseMaintenance::~TfrmDatabaseMaintenance() = default;

// An invalid run start makes the timer leave the duration label alone until a run begins.
void TfrmDatabaseMaintenance::FormShow()
{
    TModalForm::FormShow();
    FRunStart = QDateTime();
    FPages->setCurrentIndex(0);
}

// Events are pumped after each line so that the memo repaints during a long run. The timer or a
// click can therefore be handled before this returns, and FRunning must already be set by then.
void TfrmDatabaseMaintenance::LogLine(const QString &text)
{
    FMemo->appendPlainText(text);
    QApplication::processEvents();
}

void TfrmDatabaseMaintenance::ShowStep(const QString &text)
{
    FMessage->setText(text);
    QApplication::processEvents();
}

// Borrows the commit step of a short-lived TCSchemaUpgrade on the given query, with the same pause
// as a full run.
void TfrmDatabaseMaintenance::CommitAndRestart(TPgQuery &query, bool restart)
{
    TCSchemaUpgrade upgrade(*gCore, query);
    upgrade.CommitPauseMs = CommitPauseMs;
    upgrade.CommitAndRestart(restart);
}

// Covers the buttons inside the tab pages at any depth, since findChildren searches recursively,
// so new repair rows need no entry here. Enabling turns them all on, whatever their state was
// before the run.
void TfrmDatabaseMaintenance::SetButtonsEnabled(bool enabled)
{
    for (int i = 0; i < FPages->count(); ++i)
        for (QPushButton *button : FPages->widget(i)->findChildren<QPushButton *>())
            button->setEnabled(enabled);
}

void TfrmDatabaseMaintenance::RunAction(const std::function<void()> &action)
{
    if (FRunning)
        return;
    FRunning = true;
    SetButtonsEnabled(false);
    // The reset below depends on ShowErrorsOf returning after a failed action too; an exception
    // that got past it would leave FRunning set and the buttons disabled.
    ShowErrorsOf(action);
    FRunning = false;
    SetButtonsEnabled(true);
}

void TfrmDatabaseMaintenance::UpdateDatabase()
{
    // The run lets window messages through; a second click must not start a run inside it.
    if (FRunning)
        return;
    FRunning = true;
    SetButtonsEnabled(false);
    // Starts the elapsed time. When FRunStart is made invalid after the run, the label keeps the
    // last duration it showed.
    FRunStart = QDateTime::currentDateTime();
    FMemo->clear();
    TCSchemaUpgrade upgrade(*gCore, *FQry1);
    upgrade.CommitPauseMs = CommitPauseMs;
    upgrade.OnLogLine = [this](const QString &text) { LogLine(text); };
    upgrade.OnShowStep = [this](const QString &text) { ShowStep(text); };
    upgrade.OnProgress = [this](int position, int maximum) {
        FProgress->setMaximum(maximum);
        FProgress->setValue(position);
    };
    // Called once the defaults are in place, so it can replace the pause and the hooks set above
    // before Run starts.
    if (ConfigureUpgrade)
        ConfigureUpgrade(upgrade);
    ShowErrorsOf([&] { upgrade.Run(); });
    FRunStart = QDateTime();
    FRunning = false;
    SetButtonsEnabled(true);
}

void TfrmDatabaseMaintenance::timMainTimer()
{
    if (FRunStart.isValid()) {
        // Minutes and seconds are taken modulo 60 and hours are not wrapped: 3725 s gives 1, 62 %
        // 60 = 2 and 5, shown as 01:02:05. From 100 hours on the first field grows wider, as 2 is
        // only its minimum width.
        const qint64 s = FRunStart.secsTo(QDateTime::currentDateTime());
        FDuration->setText(QStringLiteral("%1:%2:%3")
                               .arg(s / 3600, 2, 10, QLatin1Char('0'))
                               .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(s % 60, 2, 10, QLatin1Char('0')));
    }
    // A bar still at 0 leaves the counter's text as it was.
    if (FProgress->value() > 0)
        FCounter->setText(Thousands(FProgress->value()) + QStringLiteral(" of ") + Thousands(FProgress->maximum()));
    FSQLText->setPlainText(FQry1->SQL());
    QApplication::processEvents();
}
