#pragma once
#include "setup/settings/uRules.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;
class TPgQuery;

// What the two add-rule dialogs share: a field drop-down, a maximum count, Add and
// Cancel. Add writes the rule and closes with Accepted; a failure is told as
// information and the dialog stays open.
class TfrmAddRule : public QDialog
{
    Q_OBJECT
public:
    QComboBox *cmbProductField() const { return FField; }
    QSpinBox *seMaxCount() const { return FMaxCount; }
    QPushButton *btnAdd() const { return FAdd; }
    QPushButton *btnCancel() const { return FCancel; }
    TRuleKind Kind() const { return FKind; }

    // Chooses the field by its stored code; false when the list has no such code.
    bool SelectField(const QString &code);
    // The id of the rule that Add wrote, -1 before.
    int RuleID() const { return FRuleID; }

    void btnAddClick();

protected:
    TfrmAddRule(QWidget *owner, TRuleKind kind, const QString &caption, const QString &groupCaption);

private:
    TRuleKind FKind;
    int FRuleID = -1;
    TPgQuery *FWork = nullptr;
    QComboBox *FField = nullptr;
    QSpinBox *FMaxCount = nullptr;
    QPushButton *FAdd = nullptr;
    QPushButton *FCancel = nullptr;
};
