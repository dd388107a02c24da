/*
 * Imports a text file of regions and members for the courier given to the constructor. The user
 * types or browses for a path, and btnOKClick reads the whole file into memory before
 * TCCourierRegions goes through the lines. A progress window follows the import. The dialog closes
 * only if no error text comes back; otherwise the log appears and the dialog stays open for
 * another try.
 */
#include "setup/couriers/ufrmImportCourierRegions.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmLog.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "setup/couriers/uCourierRegions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

TfrmImportCourierRegions::TfrmImportCourierRegions(QWidget *owner, int courierID) : QDialog(owner), FCourierID(courierID)
{
    setObjectName(QStringLiteral("frmImportCourierRegions"));
    setWindowTitle(QStringLiteral("Import Courier Regions"));
    setModal(true);
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));
    FFile = new QLineEdit(this);
    FFile->setObjectName(QStringLiteral("edtFile"));
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    FHeaders = new QCheckBox(QStringLiteral("File contain headers"), this);
    FHeaders->setObjectName(QStringLiteral("chkHeaders"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("File"), this));
    fileRow->addWidget(FFile, 1);
    fileRow->addWidget(browse);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(FHeaders);
    layout->addWidget(buttons);
    connect(browse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// An empty file gives an empty list, and a blank line in the middle stays as an empty string, so
// positions in the list match lines in the file. "a", a blank line and "b" give three entries.
QStringList TfrmImportCourierRegions::ReadLines(const QString &fileName)
{
    QFile file(fileName);
    // Text mode turns each line ending into a plain newline. A file that cannot be opened raises
    // an exception, which ends btnOKClick's work before any import starts.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()));
    QTextStream in(&file);
    QStringList lines;
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

void TfrmImportCourierRegions::btnBrowseClick()
{
    // The present text serves as the starting place; a cancelled dialog returns an empty name, and
    // the path already entered is then kept.
    const QString name = QFileDialog::getOpenFileName(this, windowTitle(), FFile->text(),
                                                      QStringLiteral("Text files (*.csv *.txt);;All files (*)"));
    if (!name.isEmpty())
        FFile->setText(name);
}

void TfrmImportCourierRegions::btnOKClick()
{
    if (FFile->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Select a file first."));
        return;
    }
    // 0 is the constructor's default, so a dialog made without a courier can be shown but cannot
    // import.
    if (FCourierID == 0) {
        ShowInformation(QStringLiteral("Invalid courier ID: ") + QString::number(FCourierID) + QStringLiteral("."));
        return;
    }
    ShowErrorsOf([this] {
        const QStringList lines = ReadLines(FFile->text().trimmed());
        // Declared outside the inner block because the result is needed after the progress window
        // is gone.
        QStringList errors;
        {
            // The block ends the progress window's life before the dialog closes or the log opens,
            // and also when Import throws.
            TfrmProgressSplash progress;
            progress.SetMessage(QStringLiteral("Importing file..."));
            // One step per line: a file of 200 lines gives the range 0 to 200, and each callback
            // from Import moves the bar on by one.
            progress.pgbMain()->setRange(0, int(lines.size()));
            progress.show();
            errors = TCCourierRegions(*gCore, *FQuery).Import(FCourierID, lines, FHeaders->isChecked(),
                                                              [&](int, int) { progress.StepIt(); });
        }
        if (errors.isEmpty())
            accept();
        else
            ShowLog(errors);
    });
}
