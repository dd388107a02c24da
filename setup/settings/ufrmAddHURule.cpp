/*
 * Sets up the shared add-rule dialog for handling-unit rules, with its captions.
 */
#include "setup/settings/ufrmAddHURule.h"

TfrmAddHURule::TfrmAddHURule(QWidget *owner)
    : TfrmAddRule(owner, TRuleKind::HandlingUnit, QStringLiteral("Add HU Rule"), QStringLiteral("New HU Rule"))
{
    setObjectName(QStringLiteral("frmAddHURule"));
}
