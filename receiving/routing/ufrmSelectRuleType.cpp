/*
 * Shows a list of rule type codes as radio buttons and hands back the one picked. The buttons are
 * rebuilt from RuleTypes at each showing, so the caller may fill the list any time before that.
 * SelectedRuleType carries the preset in and the choice out, and Cancel leaves it as it was.
 */
#include "receiving/routing/ufrmSelectRuleType.h"

#include "core/widgets/uScreenParts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmSelectRuleType::TfrmSelectRuleType(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectRuleType"));
    setWindowTitle(QStringLiteral("Select Rule Type"));
    FGroup = new QGroupBox(QStringLiteral(" Rule Type "), this);
    FGroup->setObjectName(QStringLiteral("rgRuleType"));
    FButtons = new QVBoxLayout(FGroup);
    FChoice = new QButtonGroup(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGroup);
    const QList<QPushButton *> okCancel =
        AddButtonRow(layout, this, {{"btnOk", QStringLiteral("Ok"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    QPushButton *ok = okCancel[0];
    QPushButton *cancel = okCancel[1];
    connect(ok, &QPushButton::clicked, this, &TfrmSelectRuleType::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSelectRuleType::showEvent(QShowEvent *event)
{
    LoadRuleTypes();
    QDialog::showEvent(event);
}

void TfrmSelectRuleType::LoadRuleTypes()
{
    // buttons() returns a list of its own, so removing from the group does not disturb the loop.
    // Deleting a button also takes it out of the layout.
    for (QAbstractButton *b : FChoice->buttons()) {
        FChoice->removeButton(b);
        delete b;
    }
    QAbstractButton *selected = nullptr;
    for (const QString &code : RuleTypes) {
        auto *b = new QRadioButton(code, FGroup);
        FChoice->addButton(b);
        FButtons->addWidget(b);
        if (!selected && code == SelectedRuleType)
            selected = b;
    }
    if (!selected && !FChoice->buttons().isEmpty())
        selected = FChoice->buttons().first();
    if (selected)
        selected->setChecked(true);
}

void TfrmSelectRuleType::OkClick()
{
    QAbstractButton *b = FChoice->checkedButton();
    // Nothing is checked only when RuleTypes was empty; the dialog then stays open and Cancel is
    // the way out.
    if (!b)
        return;
    SelectedRuleType = b->text();
    accept();
}
