/*
 * Keeps the keys in a list beside the items, matched by index alone, so code that inserts, removes
 * or sorts items must do the same to the keys.
 */
#include "core/widgets/uJHComboBox.h"

TJHComboBox::TJHComboBox(QWidget *parent) : QComboBox(parent)
{
    // Only a pick by the user counts as a change; selecting from code stays quiet.
    connect(this, &QComboBox::activated, this, [this](int) { Change(); });
}

QString TJHComboBox::Actual()
{
    const int index = currentIndex();
    FActual = index >= 0 && index < FValueList.size() ? FValueList[index] : QString();
    return FActual;
}

int TJHComboBox::ActualInt()
{
    bool ok = false;
    const int value = Actual().toInt(&ok);
    return ok ? value : 0;
}

int TJHComboBox::Count() const
{
    // With 5 items and 3 keys this gives 3.
    return FValueList.size() == count() ? count() : int(FValueList.size());
}

void TJHComboBox::AddItem(const QString &text, const QString &key)
{
    addItem(text);
    FValueList.append(key);
}

void TJHComboBox::Clear()
{
    // Clearing the items does not emit changed(), which is tied to activated.
    clear();
    FValueList.clear();
}

void TJHComboBox::Change()
{
    emit changed();
}
