/*
 * Stores a filter expression under a name, as a user or a system filter. The chosen kind decides
 * which names are offered and where Save looks for an existing one, so the list is refilled
 * whenever the kind changes. Save inserts a new name or, after a confirmation, updates the filter
 * found. The global gCore must exist before the dialog is made, as it supplies the connection, the
 * rights and the user's id.
 */
#include "core/grid/ufrmSaveFilter.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uSavedFilters.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmSaveFilter::TfrmSaveFilter(const QString &expression, const QString &proposedName, QWidget *parent)
    : QDialog(parent), FExpression(expression),
      FFilters(std::make_unique<TSavedFilters>(gCore->Query().Connection()))
{
    setObjectName(QStringLiteral("frmSaveFilter"));
    setWindowTitle(QStringLiteral("Save Filter"));

    FName = new QComboBox(this);
    FName->setObjectName(QStringLiteral("cmbDescription"));
    FName->setEditable(true);
    FName->setInsertPolicy(QComboBox::NoInsert);
    FName->setMinimumWidth(280);
    auto *nameLabel = new QLabel(QStringLiteral("Description"), this);
    nameLabel->setBuddy(FName);

    FUser = new QRadioButton(QStringLiteral("User"), this);
    FUser->setObjectName(QStringLiteral("rbUser"));
    // Set before the toggled handler is connected, so the names are filled once, by the call
    // further down.
    FUser->setChecked(true);
    FSystem = new QRadioButton(QStringLiteral("System"), this);
    FSystem->setObjectName(QStringLiteral("rbSystem"));
    FSystem->setEnabled(gCore->HasAction(EditSystemFiltersRight));

    auto *save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    save->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto *kinds = new QHBoxLayout;
    kinds->addWidget(FUser);
    kinds->addWidget(FSystem);
    kinds->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(FName);
    layout->addLayout(kinds);
    layout->addLayout(buttons);

    FillNames();
    // Comes after FillNames, which clears the box and its edit text.
    FName->setEditText(proposedName);

    // One signal is enough for both directions, since the two buttons share a parent and exclude
    // each other. The typed name is carried over the refill.
    connect(FUser, &QRadioButton::toggled, this, [this] {
        const QString typed = FName->currentText();
        FillNames();
        FName->setEditText(typed);
    });
    connect(save, &QPushButton::clicked, this, &TfrmSaveFilter::Save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where TSavedFilters is a complete type, as the unique_ptr member needs for
// deleting it.
TfrmSaveFilter::~TfrmSaveFilter() = default;

int TfrmSaveFilter::FilterType() const
{
    // Being checked is not enough: without the right the button is disabled, and the filter counts
    // as the user's own even if code checked it.
    return FSystem->isChecked() && FSystem->isEnabled() ? FilterTypeSystem : FilterTypeUser;
}

void TfrmSaveFilter::FillNames()
{
    FName->clear();
    // A failure is shown and leaves the list empty, but a name can still be typed.
    try {
        FName->addItems(FFilters->Names(FilterType(), gCore->User().FUID));
    } catch (const Exception &e) {
        ShowError(e.message());
    }
}

void TfrmSaveFilter::Save()
{
    const QString name = FName->currentText().trimmed();
    if (name.isEmpty()) {
        ShowInformation(QStringLiteral("Please enter a filter name"));
        return;
    }
    const int type = FilterType();
    const int uid = gCore->User().FUID;
    try {
        // 0 stands for no filter of this name; any other result is the id that Update overwrites.
        const int found = FFilters->Find(type, uid, name);
        if (found == 0) {
            FFilters->Insert(name, FExpression, type, uid);
        } else {
            if (!Confirm(QStringLiteral("Filter already exists, overwrite?")))
                return;
            FFilters->Update(found, name, FExpression);
        }
        accept();
    } catch (const EAbort &) {
        // An abort closes the dialog without a message.
        reject();
    } catch (const Exception &e) {
        ShowError(e.message());
        reject();
    }
}
