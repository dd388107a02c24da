/*
 * Builds the dialog that adds a pallet or handling-unit rule and writes the rule when Add is
 * clicked. The kind given to the constructor decides which fields are offered and is passed on to
 * TCRules with the chosen field and count. The new id is kept in FRuleID for the caller to read
 * after the dialog is accepted.
 */
#include "setup/settings/ufrmAddRule.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmAddRule::TfrmAddRule(QWidget *owner, TRuleKind kind, const QString &caption, const QString &groupCaption)
    : QDialog(owner), FKind(kind)
{
    setWindowTitle(caption);
    setModal(true);
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    auto *group = new QGroupBox(groupCaption, this);
    group->setObjectName(QStringLiteral("grpRule"));
    FField = new QComboBox(group);
    FField->setObjectName(QStringLiteral("cmbProductField"));
    // The stored code rides along as item data; SelectField searches by it and btnAddClick reads
    // it back.
    for (const TRuleField &f : RuleFields(kind))
        FField->addItem(f.Text, f.Code);
    // A combo box selects its first item when filled, so this clears it and makes the user choose.
    FField->setCurrentIndex(-1);
    FMaxCount = new QSpinBox(group);
    FMaxCount->setObjectName(QStringLiteral("seMaxCount"));
    FMaxCount->setRange(0, 999999);
    auto *fields = new QFormLayout(group);
    fields->addRow(QStringLiteral("Product field"), FField);
    fields->addRow(QStringLiteral("Max count"), FMaxCount);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnAdd", QStringLiteral("Add"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FAdd = buttons[0];
    FCancel = buttons[1];
    connect(FAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmAddRule::SelectField(const QString &code)
{
    // An unknown code gives -1, which also clears any earlier choice.
    const int index = FField->findData(code);
    FField->setCurrentIndex(index);
    return index >= 0;
}

void TfrmAddRule::btnAddClick()
{
    // Exceptions are caught here because they must not escape into Qt's event loop. accept() runs
    // only once Add has returned, so a failure leaves the dialog open and FRuleID unchanged.
    try {
        const int index = FField->currentIndex();
        if (index < 0)
            throw Exception(QStringLiteral("Please select a product field."));
        const TRuleField field{FField->itemData(index).toString(), FField->itemText(index)};
        FRuleID = TCRules(*gCore, *FWork).Add(FKind, field, FMaxCount->value());
        accept();
    } catch (const std::exception &e) {
        ShowInformation(ExceptionText(e));
    }
}
