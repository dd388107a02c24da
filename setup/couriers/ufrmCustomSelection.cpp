/*
 * Builds a modal tick list in code and returns what the user ticked. Execute runs the whole
 * course: Prepare sets the mode and fills the rows, the dialog runs, and Ticked reads the result.
 * Ticks set by code and ticks made by the user arrive through the same itemChanged signal, so
 * FUpdating marks the code's own and ItemTicked skips them.
 */
#include "setup/couriers/ufrmCustomSelection.h"

#include "core/widgets/uCheckListBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCustomSelection::TfrmCustomSelection(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCustomSelection"));
    setModal(true);
    FInfo = new QLabel(this);
    FInfo->setObjectName(QStringLiteral("lblInfo"));
    FSelectAll = new QCheckBox(QStringLiteral("Select all"), this);
    FSelectAll->setObjectName(QStringLiteral("chkSelectAll"));
    FItems = new TCheckListBox(this);
    FItems->setObjectName(QStringLiteral("clbItems"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FInfo);
    layout->addWidget(FSelectAll);
    layout->addWidget(FItems, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The clicked signal comes from the user's click and not from setChecked, so code can change
    // the box without touching the rows.
    connect(FSelectAll, &QCheckBox::clicked, this, [this](bool checked) {
        FUpdating = true;
        for (int i = 0; i < FItems->Count(); ++i)
            FItems->SetChecked(i, checked);
        FUpdating = false;
    });
    connect(FItems, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) { ItemTicked(FItems->row(item)); });
}

void TfrmCustomSelection::Prepare(const QString &caption, const QString &info, bool multiChoice,
                                  const QList<TSelectionItem> &items, const QStringList &preselected)
{
    setWindowTitle(caption);
    FInfo->setText(info);
    FMultiChoice = multiChoice;
    FSelectAll->setVisible(multiChoice);
    // Held during the fill so that ItemTicked doesn't take a preselected tick for a user's choice.
    // The match is on the whole text and is case-sensitive: a row "A1 - North" needs "A1 - North"
    // in preselected, not the short "A1" that Ticked returns.
    FUpdating = true;
    FItems->Clear();
    for (const auto &[text, id] : items) {
        FItems->AddItem(text, id);
        FItems->SetChecked(FItems->Count() - 1, preselected.contains(text));
    }
    FUpdating = false;
}

// Keeps single choice by clearing the other rows after a tick. Unticking passes straight through,
// so the user can also end with no row ticked.
void TfrmCustomSelection::ItemTicked(int row)
{
    if (FUpdating || FMultiChoice || row < 0 || !FItems->Checked(row))
        return;
    FUpdating = true;
    for (int i = 0; i < FItems->Count(); ++i)
        if (i != row)
            FItems->SetChecked(i, false);
    FItems->setCurrentRow(row);
    FUpdating = false;
}

QList<TSelectionItem> TfrmCustomSelection::Ticked() const
{
    QList<TSelectionItem> ticked;
    for (int i = 0; i < FItems->Count(); ++i) {
        if (!FItems->Checked(i))
            continue;
        const QString text = FItems->Text(i);
        // The separator needs its spaces: "A1 - North - East" gives "A1", while "A1-North" has
        // none and is kept whole.
        const qsizetype dash = text.indexOf(QStringLiteral(" - "));
        ticked.append({(dash >= 0 ? text.left(dash) : text).trimmed(), FItems->Object(i).toInt()});
    }
    return ticked;
}

bool TfrmCustomSelection::Execute(QWidget *owner, const QString &caption, const QString &info, bool multiChoice,
                                  const QList<TSelectionItem> &items, const QStringList &preselected,
                                  QList<TSelectionItem> &selected)
{
    TfrmCustomSelection dialog(owner);
    dialog.Prepare(caption, info, multiChoice, items, preselected);
    // Cancel leaves the caller's list untouched. OK with nothing ticked still returns true, with
    // an empty list, so callers must handle that case.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    selected = dialog.Ticked();
    return true;
}
