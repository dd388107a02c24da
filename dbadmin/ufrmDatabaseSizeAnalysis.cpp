/*
 * Builds the dialog in code and, on a click, counts the rows of one table after another, writing
 * each result into a read-only memo. The table list is obtained through one query object and the
 * counts through a second, so that a count does not disturb the query behind the list. The run
 * stays in the GUI thread and pumps events after each status text and line to keep the window
 * painted. The button is disabled meanwhile, so a click handled by that pumping cannot start a
 * second run over the same queries and memo.
 */
#include "dbadmin/ufrmDatabaseSizeAnalysis.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "dbadmin/uDatabaseSize.h"
#include "platform/db/pgquery.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

TfrmDatabaseSizeAnalysis::TfrmDatabaseSizeAnalysis(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDatabaseSizeAnalysis"));
    setWindowTitle(QStringLiteral("Database size analysis"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Database size analysis"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    layout->addWidget(group);
    auto *inner = new QVBoxLayout(group);

    auto *row = new QHBoxLayout;
    FAnalyze = new QPushButton(QStringLiteral("Analyze"), group);
    FAnalyze->setObjectName(QStringLiteral("btnAnalyze"));
    FAnalyze->setCursor(Qt::PointingHandCursor);
    auto *label1 = new QLabel(QStringLiteral("Sleep"), group);
    label1->setObjectName(QStringLiteral("Label1"));
    FSleep = new QSpinBox(group);
    FSleep->setObjectName(QStringLiteral("edtSleep"));
    // Zero is allowed and turns the pause off, as the run tests for a value above 0.
    FSleep->setRange(0, 5000);
    FSleep->setSingleStep(25);
    FSleep->setValue(50);
    auto *label2 = new QLabel(QStringLiteral("milliseconds after large tables"), group);
    label2->setObjectName(QStringLiteral("Label2"));
    FCsv = new QCheckBox(QStringLiteral("CSV Format"), group);
    FCsv->setObjectName(QStringLiteral("chkCSVFormat"));
    row->addWidget(FAnalyze);
    row->addWidget(label1);
    row->addWidget(FSleep);
    row->addWidget(label2);
    row->addWidget(FCsv);
    row->addStretch();
    inner->addLayout(row);

    FMessage = new QLabel(QStringLiteral("Click analyze to begin"), group);
    FMessage->setObjectName(QStringLiteral("lblMessage"));
    inner->addWidget(FMessage);
    FMemo = new QPlainTextEdit(group);
    FMemo->setObjectName(QStringLiteral("mmMain"));
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setFont(QFont(QStringLiteral("Lucida Console"), 8));
    inner->addWidget(FMemo, 1);
    resize(640, 480);

    // Both queries are bound to the connection of dmMain, which therefore has to exist before this
    // dialog is built.
    FRead1 = new TPgQuery(&dmMain->dbMain(), this);
    FRead1->setObjectName(QStringLiteral("qryRead1"));
    FRead2 = new TPgQuery(&dmMain->dbMain(), this);
    FRead2->setObjectName(QStringLiteral("qryRead2"));
    Pause = [](int ms) { QThread::msleep(ulong(ms)); };

    // Qt does not support exceptions leaving a slot, so the click goes through ShowErrorsOf; a
    // direct call of btnAnalyzeClick passes them to its caller.
    connect(FAnalyze, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnAnalyzeClick(); }); });
}

TfrmDatabaseSizeAnalysis::~TfrmDatabaseSizeAnalysis() = default;

void TfrmDatabaseSizeAnalysis::AddLine(const QString &text)
{
    FMemo->appendPlainText(text);
    QApplication::processEvents();
}

void TfrmDatabaseSizeAnalysis::ShowMessageText(const QString &text)
{
    FMessage->setText(text);
    QApplication::processEvents();
}

// A failing count leaves the button disabled and the lines so far in the memo: the
// screen is opened again to retry.
void TfrmDatabaseSizeAnalysis::btnAnalyzeClick()
{
    FAnalyze->setEnabled(false);
    dmMain->UpdateActivity(QStringLiteral("Report, Database size analysis"));
    FMemo->clear();
    // Read once, so that ticking the box during a run cannot mix both formats; the sleep value is
    // read anew after each large table.
    const bool csv = FCsv->isChecked();
    for (const TSizeTable &table : ApplicationTables(*FRead1)) {
        const QString sql = table.CountSql();
        ShowMessageText(sql);
        RunSQL(*FRead2, sql);
        const qint64 rows = FRead2->Fields(0).AsLargeInt();
        FRead2->Close();
        AddLine(SizeAnalysisLine(table.Caption(), rows, csv));
        QApplication::processEvents();
        // A table with exactly SizeAnalysisLargeTable rows causes no pause yet.
        if (rows > SizeAnalysisLargeTable && FSleep->value() > 0)
            Pause(FSleep->value());
    }
    ShowMessageText(QStringLiteral("Done"));
    // The closing rule of eleven dashes belongs to the text table; in CSV it would be a stray
    // record.
    if (!csv)
        AddLine(QString(11, QLatin1Char('-')));
    FAnalyze->setEnabled(true);
}
