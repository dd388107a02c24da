/*
 * Runs a kit-file import from a modal dialog. The import click reads the whole file, opens one
 * transaction and hands the lines to TCQorKitImport, which calls back before each line so that the
 * dialog can show progress and answer whether to go on. Events are handled while the import runs,
 * so the Stop button, the splash and the window's close button stay live; FStopRequested and
 * FImporting carry their state between the handlers. The transaction is committed only for the
 * outcome Imported, and it has ended before an outcome message is shown.
 */
#include "imports/qor/ufrmImportQorOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "imports/qor/uQorKitImport.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCloseEvent>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// The file's lines as a text file has them (no empty line after the last line break).
QStringList ReadKitFile(const QString &path)
{
    // Reads everything at once because the same lines are imported again for each kit. An empty
    // file gives an empty list, while a file holding just one line break gives one empty line and
    // so does not count as empty.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot open file \"") + path + QStringLiteral("\". ") + file.errorString());
    QTextStream in(&file);
    QStringList lines;
    QString line;
    while (in.readLineInto(&line))
        lines.append(line);
    return lines;
}

} // namespace

TfrmImportQorOrders::TfrmImportQorOrders(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmImportQorOrders"));
    setWindowTitle(QStringLiteral("Import Qor Orders"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Without a successful opening the widget and query pointers stay null.
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qry1"));
    FFilename = new QLineEdit(this);
    FFilename->setObjectName(QStringLiteral("edtFilename"));
    FOpen = new QPushButton(QStringLiteral("..."), this);
    FOpen->setObjectName(QStringLiteral("btnOpen"));
    FOpen->setToolTip(QStringLiteral("Browse for bins template to import."));
    FKits = new QSpinBox(this);
    FKits->setObjectName(QStringLiteral("spnKits"));
    // At least one kit, so the import always has a kit to write.
    FKits->setRange(1, 1000);
    FKits->setValue(1);
    FDueDate = new QDateEdit(QDate::currentDate(), this);
    FDueDate->setObjectName(QStringLiteral("dtDueDate"));
    FDueDate->setCalendarPopup(true);

    auto *layout = new QVBoxLayout(this);
    auto *path = new QHBoxLayout;
    path->addWidget(FFilename, 1);
    path->addWidget(FOpen);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("File"), path);
    form->addRow(QStringLiteral("kits"), FKits);
    form->addRow(QStringLiteral("Due date"), FDueDate);
    layout->addLayout(form);
    const QList<QPushButton *> buttons = AddButtonRow(layout, this,
                                                      {{"btnImport", QStringLiteral("Import"), true},
                                                       {"btnStop", QStringLiteral("Stop")},
                                                       {"btnCancel", QStringLiteral("Cancel")}});
    FImport = buttons[0];
    FStop = buttons[1];
    FCancel = buttons[2];
    FStop->setVisible(false);
    connect(FOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(FImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(FStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    resize(460, 160);
}

void TfrmImportQorOrders::btnOpenClick()
{
    // Cancelling the file dialog gives an empty string, which leaves the path already entered in
    // place.
    const QString file = QFileDialog::getOpenFileName(this, windowTitle(), FFilename->text());
    if (!file.isEmpty())
        FFilename->setText(file);
}

void TfrmImportQorOrders::closeEvent(QCloseEvent *event)
{
    // The import runs inside btnImportClick on this object and uses its query and widgets, so the
    // dialog must not close under it.
    if (FImporting) {
        event->ignore();
        return;
    }
    TModalForm::closeEvent(event);
}

// Swaps Import for Stop and locks the inputs. The flag also drives closeEvent, so both the normal
// path and the catch in btnImportClick must set it back to false, or the dialog could no longer be
// closed.
void TfrmImportQorOrders::SetImporting(bool importing)
{
    FImporting = importing;
    for (QWidget *w : {static_cast<QWidget *>(FKits), static_cast<QWidget *>(FOpen), static_cast<QWidget *>(FDueDate),
                       static_cast<QWidget *>(FCancel), static_cast<QWidget *>(FFilename)})
        w->setEnabled(!importing);
    FImport->setVisible(!importing);
    FStop->setVisible(importing);
}

// One complete import run. Calling it again, as the rerun question does, starts afresh: the file
// is read again and a new transaction and a new TCQorKitImport are used.
void TfrmImportQorOrders::btnImportClick()
{
    const QString path = FFilename->text().trimmed();
    if (path.isEmpty()) {
        ShowInformation(QStringLiteral("No file specified."));
        return;
    }
    // A stop from an earlier run would otherwise end this one before its first line.
    FStopRequested = false;
    // Owned by the dialog, so its Stop is not shut out by the dialog's modality.
    QPointer<TfrmProgressSplash> splash = new TfrmProgressSplash(this);
    splash->SetStoppable(true);
    connect(splash, &TfrmProgressSplash::stopRequested, this, [this] { btnStopClick(); });
    // The QPointer turns null if the splash is destroyed first, so it is tested here and again in
    // the line callback.
    const auto closeSplash = [&splash] {
        if (splash)
            splash->close();
    };
    TCQorKitImport kits(*gCore, *FQuery);
    const int kitCount = FKits->value();
    TCQorKitImport::TOutcome outcome = TCQorKitImport::TOutcome::Imported;
    try {
        // Started inside the try, so a failure to start the transaction or to read the file is
        // reported by the same catch. Row() is still 0 then, since no line has been reached.
        TQueryTransaction transaction = StartQueryTransaction(*FQuery, false);
        const QStringList lines = ReadKitFile(path);
        if (lines.isEmpty()) {
            transaction.Rollback();
            closeSplash();
            ShowInformation(QStringLiteral("File is empty."));
            CloseWith(mrOk);
            return;
        }
        SetImporting(true);
        splash->SetMessage(QStringLiteral("Importing orders. This may take a while..."));
        // The bar covers one kit, not the whole run. With 40 lines and 3 kits it goes from 0 to 39
        // three times, and the message tells which kit is being written.
        splash->pgbMain()->setRange(0, int(lines.size()));
        splash->pgbMain()->setVisible(true);
        splash->show();
        ProcessPendingMessages();
        const QString count = QString::number(lines.size());
        // The callback captures locals by reference, which is sound because Import calls it only
        // while this function is still on the stack.
        kits.BeforeLine = [&](int kit, int row) {
            if (FStopRequested)
                return false;
            if (splash) {
                // The lines of the kit done so far.
                splash->pgbMain()->setValue(row - 1);
                splash->SetMessage(QStringLiteral("Processing kit ") + QString::number(kit) + u'/' +
                                   QString::number(kitCount) + QStringLiteral(" - line ") + QString::number(row) +
                                   u'/' + count + u'.');
            }
            // Stop pressed while the message was painted counts before this line.
            return !FStopRequested;
        };
        // Returns normally for a stop or a used number; only a failure arrives as an exception.
        outcome = kits.Import(lines, kitCount, FDueDate->date());
        SetImporting(false);
        closeSplash();
        // Both other outcomes may leave lines written in the transaction, so they are rolled back
        // as a whole and no single kit survives.
        if (outcome == TCQorKitImport::TOutcome::Imported)
            transaction.Commit();
        else
            transaction.Rollback();
    } catch (const std::exception &e) {
        // The transaction object has already gone out of scope here, so the rollback goes through
        // the query.
        RollbackQuietly(*FQuery);
        SetImporting(false);
        closeSplash();
        ShowError(QorRowErrorText(kits.Row(), ExceptionText(e)));
        return;
    }
    // Reached after the try block, so no transaction stays open while the operator reads a message
    // or thinks about a rerun.
    switch (outcome) {
    case TCQorKitImport::TOutcome::Stopped:
        ShowInformation(QStringLiteral("Stopped and rolled back."));
        CloseWith(mrOk);
        return;
    case TCQorKitImport::TOutcome::KitNumberUsed:
        // Yes runs the import again from inside this call; the inner call then shows its own
        // result and closes the dialog, and this one just returns.
        if (Confirm(QStringLiteral("Kit number (") + QString::number(kits.LastWorkPack()) +
                    QStringLiteral(") has already been used by another import. Would you like to rerun the import?")))
            btnImportClick();
        else
            CloseWith(mrOk);
        return;
    case TCQorKitImport::TOutcome::Imported:
        ShowInformation(QStringLiteral("Orders imported successfully."));
        CloseWith(mrOk);
        return;
    }
}
