#pragma once
#include "setup/settings/ufrmAddRule.h"

// "Add Pallet Rule": how many different values of a product field one pallet may hold.
class TfrmAddPalletRule : public TfrmAddRule
{
    Q_OBJECT
public:
    explicit TfrmAddPalletRule(QWidget *owner = nullptr);
};
