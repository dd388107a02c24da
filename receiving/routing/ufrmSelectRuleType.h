#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QVBoxLayout;

// Picks the rule type of a new auto-routing rule. The caller fills RuleTypes (and may
// preset SelectedRuleType); OK leaves the chosen code in SelectedRuleType.
class TfrmSelectRuleType : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectRuleType(QWidget *parent = nullptr);

    QStringList RuleTypes;
    QString SelectedRuleType;

    // Lists RuleTypes and selects SelectedRuleType, or the first.
    void LoadRuleTypes();
    void OkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *FGroup;
    QVBoxLayout *FButtons;
    QButtonGroup *FChoice;
};
