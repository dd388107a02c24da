#pragma once
#include "core/widgets/uJHComboBox.h"

#include <QString>

// The "[all]" entry of the enquiries' look-up lists.
inline const QString kAllText = QStringLiteral("[all]");

// The selected key, or empty for "[all]" and for nothing selected.
inline QString SelectedKeyOrAll(TJHComboBox *box)
{
    return box->currentText() == kAllText || box->currentIndex() < 0 ? QString() : box->Actual();
}
