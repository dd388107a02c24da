/*
 * Wraps the list's items behind index-based access, keeping each key in the item itself under
 * ObjectRole. An index without an item reads as empty, invalid or unchecked, and setting its state
 * does nothing.
 */
#include "core/widgets/uCheckListBox.h"

TCheckListBox::TCheckListBox(QWidget *parent) : QListWidget(parent) {}

QString TCheckListBox::Text(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? it->text() : QString();
}

QVariant TCheckListBox::Object(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? it->data(ObjectRole) : QVariant();
}

void TCheckListBox::AddItem(const QString &text, const QVariant &object)
{
    // Passing the list as parent appends the item and gives the list ownership.
    auto *it = new QListWidgetItem(text, this);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    // The box is drawn only once a check state has been set.
    it->setCheckState(Qt::Unchecked);
    if (object.isValid())
        it->setData(ObjectRole, object);
}

Qt::CheckState TCheckListBox::State(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? it->checkState() : Qt::Unchecked;
}

void TCheckListBox::SetState(int index, Qt::CheckState state)
{
    if (QListWidgetItem *it = item(index))
        it->setCheckState(state);
}
