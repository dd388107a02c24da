/*
 * Runs the modal dialog that edits a zone's name, process time and user count. Execute is the
 * single call for callers: it loads the values through Prepare, shows the dialog and reports
 * whether it was accepted. The zone ID and loaded rows are only stored by Prepare and passed on by
 * btnOKClick, which saves before it closes the dialog.
 */
#include "setup/layout/ufrmEditZone.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "setup/layout/uZones.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

TfrmEditZone::TfrmEditZone(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditZone"));
    setWindowTitle(QStringLiteral("Edit Zone"));
    setModal(true);
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));
    FName = new QLineEdit(this);
    FName->setObjectName(QStringLiteral("edtName"));
    FName->setMaxLength(30);
    FProcessTime = new QLineEdit(this);
    FProcessTime->setObjectName(QStringLiteral("edtProcessTime"));
    // Allows up to nine digits and no sign, so the largest entry, 999999999, still fits a 32-bit
    // int. An empty field also matches. The validator limits typing, not text set from code.
    FProcessTime->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
    FUserCount = new QSpinBox(this);
    FUserCount->setObjectName(QStringLiteral("seUserCount"));
    // A spin box otherwise runs from 0 to 99 and would clamp a stored value such as 150 to 99. The
    // full int range shows any stored count unchanged.
    FUserCount->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());

    auto *time = new QHBoxLayout;
    time->addWidget(FProcessTime);
    time->addWidget(new QLabel(QStringLiteral("per HU in seconds"), this));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), FName);
    form->addRow(QStringLiteral("Process time"), time);
    form->addRow(QStringLiteral("User count"), FUserCount);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmEditZone::Prepare(int zoneID, const QString &name, int userCount, int processTime, const TLoadedRows &loaded)
{
    FZoneID = zoneID;
    FLoaded = loaded;
    FName->setText(name);
    FProcessTime->setText(QString::number(processTime));
    FUserCount->setValue(userCount);
}

bool TfrmEditZone::Execute(int zoneID, const QString &name, int userCount, int processTime, const TLoadedRows &loaded)
{
    Prepare(zoneID, name, userCount, processTime, loaded);
    // exec() blocks until the dialog closes. True means that the save succeeded, since accept() is
    // reached only after it; Cancel gives false.
    return exec() == QDialog::Accepted;
}

void TfrmEditZone::btnOKClick()
{
    // A name of blanks counts as empty. Trimming serves only this test; SaveZone receives the name
    // as typed.
    if (FName->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please enter a zone name."));
        return;
    }
    try {
        // The process time goes over as text, so an empty field reaches SaveZone as an empty
        // string and not as 0. If the save throws, the dialog stays open with the input intact.
        TCZones(*gCore, *FQuery).SaveZone(FZoneID, FName->text(), FProcessTime->text(), FUserCount->value(), FLoaded);
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    accept();
}
