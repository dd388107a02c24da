/*
 * Turns capture controls into plain values; a combo box with blank text counts as unchosen even if
 * an index is set.
 */
#include "orders/capture/uCaptureWidgets.h"

#include "core/widgets/uJHComboBox.h"

#include <QLineEdit>

int ChosenKey(TJHComboBox *box)
{
    return box->currentIndex() < 0 || box->currentText().trimmed().isEmpty() ? -1 : box->ActualInt();
}

QStringList EditTexts(const QList<QLineEdit *> &edits)
{
    QStringList texts;
    for (const QLineEdit *edit : edits)
        texts << edit->text();
    return texts;
}
