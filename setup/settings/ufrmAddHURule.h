#pragma once
#include "setup/settings/ufrmAddRule.h"

// "Add HU Rule": how many different values of a field one handling unit may hold, for
// the scanner programs.
class TfrmAddHURule : public TfrmAddRule
{
    Q_OBJECT
public:
    explicit TfrmAddHURule(QWidget *owner = nullptr);
};
