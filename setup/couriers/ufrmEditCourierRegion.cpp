/*
 * Asks for the name and description of a courier's region and saves them. One of the two mode
 * methods must run first, since it sets the courier and region IDs that the save uses. btnOKClick
 * checks the name, calls TCCourierRegions and closes the dialog only after the save has returned.
 */
#include "setup/couriers/ufrmEditCourierRegion.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "setup/couriers/uCourierRegions.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditCourierRegion::TfrmEditCourierRegion(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditCourierRegion"));
    setWindowTitle(QStringLiteral("Courier Region"));
    setModal(true);
    // Needs a live dmMain, as the query is bound to its main database connection.
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));
    FInfo = new QLabel(this);
    FInfo->setObjectName(QStringLiteral("lblInfo"));
    FName = new QLineEdit(this);
    FName->setObjectName(QStringLiteral("edtName"));
    // Both limits also cut longer text that SetEditMode puts into the edits.
    FName->setMaxLength(30);
    FDescription = new QLineEdit(this);
    FDescription->setObjectName(QStringLiteral("edtDescription"));
    FDescription->setMaxLength(50);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), FName);
    form->addRow(QStringLiteral("Description"), FDescription);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FInfo);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Escape presses Cancel (QDialog's own handling).
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmEditCourierRegion::SetAddMode(int courierID)
{
    FCourierID = courierID;
    // Region ID 0 stands for a region not saved yet; SaveRegion receives it and its result
    // replaces it.
    FRegionID = 0;
    FInfo->setText(QStringLiteral("Add Region"));
    FName->clear();
    FDescription->clear();
}

void TfrmEditCourierRegion::SetEditMode(int courierID, int regionID, const QString &name, const QString &description,
                                        const TLoadedRows &loaded)
{
    FCourierID = courierID;
    FRegionID = regionID;
    // Stored for the later save, so the row state the caller read travels with the changed texts.
    FLoaded = loaded;
    FInfo->setText(QStringLiteral("Edit Region - ") + name);
    FName->setText(name);
    FDescription->setText(description);
}

void TfrmEditCourierRegion::btnOKClick()
{
    // Only the name is required; an empty description goes through. A name of blanks counts as
    // empty.
    if (FName->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please enter a region name."));
        return;
    }
    ShowErrorsOf([this] {
        // FRegionID goes in as the region to save and comes back as the saved ID. An exception
        // leaves it as it was and skips accept(), so the user can correct the input and press OK
        // again.
        FRegionID = TCCourierRegions(*gCore, *FQuery)
                        .SaveRegion(FCourierID, FRegionID, FName->text(), FDescription->text(), FLoaded);
        accept();
    });
}
