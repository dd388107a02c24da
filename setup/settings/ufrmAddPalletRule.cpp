/*
 * Sets up the shared add-rule dialog for pallet rules, with its captions.
 */
#include "setup/settings/ufrmAddPalletRule.h"

TfrmAddPalletRule::TfrmAddPalletRule(QWidget *owner)
    : TfrmAddRule(owner, TRuleKind::Pallet, QStringLiteral("Add Pallet Rule"), QStringLiteral("New Pallet Rule"))
{
    setObjectName(QStringLiteral("frmAddPalletRule"));
}
