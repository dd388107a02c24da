#pragma once
#include <QListWidget>
#include <QString>
#include <QVariant>

// A list of items with check boxes. An item may carry an integer key as its object;
// items without one have none.
class TCheckListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TCheckListBox(QWidget *parent = nullptr);

    int Count() const { return count(); }
    QString Text(int index) const;
    // The key object of the item: an integer, or an invalid variant when it has none.
    QVariant Object(int index) const;

    void AddItem(const QString &text, const QVariant &object = {});
    void Clear() { clear(); }

    Qt::CheckState State(int index) const;
    void SetState(int index, Qt::CheckState state);
    bool Checked(int index) const { return State(index) == Qt::Checked; }
    void SetChecked(int index, bool checked) { SetState(index, checked ? Qt::Checked : Qt::Unchecked); }

    static constexpr int ObjectRole = Qt::UserRole + 1;
};
