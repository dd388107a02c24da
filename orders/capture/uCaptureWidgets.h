#pragma once
#include <QList>
#include <QStringList>

class QLineEdit;
class TJHComboBox;

// Small pieces the order capture screens share.

// The selected look-up's key, -1 when nothing is chosen.
int ChosenKey(TJHComboBox *box);
// The edits' texts in their order.
QStringList EditTexts(const QList<QLineEdit *> &edits);
