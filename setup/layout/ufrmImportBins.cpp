/*
 * Lets the user pick a template file and two options, runs gCore->ImportLayoutFile on it and turns
 * the outcome into the dialog's result code. During the run the progress hooks of gCore drive the
 * bar of a splash window; they are put back afterwards, also when an exception was caught. The
 * query used by the import belongs to the dialog.
 */
#include "setup/layout/ufrmImportBins.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/shell/uEventDisplay.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmImportBins::TfrmImportBins(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmImportBins"));
    setWindowTitle(QStringLiteral("Import bins"));
    setModal(true);
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));

    FTemplate = new QLineEdit(this);
    FTemplate->setObjectName(QStringLiteral("edtBinTemplate"));
    FBrowse = new QPushButton(QStringLiteral("..."), this);
    FBrowse->setObjectName(QStringLiteral("btnBrowse"));
    FBrowse->setToolTip(QStringLiteral("Browse for bins template to import."));
    FCreateBins = new QCheckBox(QStringLiteral("Auto-create bins"), this);
    FCreateBins->setObjectName(QStringLiteral("chkCreateBins"));
    FMoveArea = new QCheckBox(QStringLiteral("Move existing area to building specified in the template"), this);
    FMoveArea->setObjectName(QStringLiteral("chkMoveArea"));
    FImport = new QPushButton(QStringLiteral("Import"), this);
    FImport->setObjectName(QStringLiteral("btnImport"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto *path = new QHBoxLayout;
    path->addWidget(FTemplate, 1);
    path->addWidget(FBrowse);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Template"), path);
    form->addRow(FCreateBins);
    form->addRow(FMoveArea);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FImport);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(FBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(FImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmImportBins::btnBrowseClick()
{
    // Starts from the path already typed. A cancelled file dialog returns an empty string, and the
    // edit then keeps its text.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Import bins"), FTemplate->text());
    if (!file.isEmpty())
        FTemplate->setText(file);
}

void TfrmImportBins::btnImportClick()
{
    const QString path = FTemplate->text().trimmed();
    if (path.isEmpty()) {
        ShowInformation(QStringLiteral("Select a template first."));
        return;
    }
    QPointer<TfrmProgressSplash> splash = new TfrmProgressSplash;
    TCEventDisplay display;
    display.SetProgressBar(splash->pgbMain());
    // gCore outlives this method, while the hooks set below capture the local display by
    // reference. The old hooks must therefore be back in place before display goes out of scope.
    const auto oldInit = gCore->OnInitProgress;
    const auto oldStep = gCore->OnStepProgress;
    gCore->OnInitProgress = [&display](int steps) { display.InitProgress(steps, 0, 0, 1, true); };
    gCore->OnStepProgress = [&display] { display.StepProgress(); };
    QString failure;
    try {
        splash->SetMessage(QStringLiteral("Importing bins. This may take a while..."));
        splash->pgbMain()->setVisible(true);
        splash->show();
        // Both options are plain bools and the move flag comes first, the reverse of their order
        // on the form; a swap would still compile.
        gCore->ImportLayoutFile(*FQuery, path, FMoveArea->isChecked(), FCreateBins->isChecked());
    } catch (const std::exception &e) {
        failure = ExceptionText(e);
        // An empty failure means success further down, so an exception without text must be given
        // one here.
        if (failure.isEmpty())
            failure = QStringLiteral("The import failed.");
    }
    gCore->OnInitProgress = oldInit;
    gCore->OnStepProgress = oldStep;
    // Detaches the bar before the splash that owns it is closed. The QPointer test covers a splash
    // that was destroyed meanwhile.
    display.SetProgressBar(nullptr);
    if (splash)
        splash->close();
    if (failure.isEmpty()) {
        accept();
        return;
    }
    // Sets the result before the message is shown; the caller needs no message of its own for a
    // rejected dialog.
    reject();
    ShowError(failure);
}
