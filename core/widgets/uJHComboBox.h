#pragma once
#include <QComboBox>
#include <QString>
#include <QStringList>

// The look-up combo box of every screen: each visible item has its key at the same
// position of ValueList. The fillers of TCore load it; screens read the key through
// Actual and ActualInt or the getters of TCore.
class TJHComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TJHComboBox(QWidget *parent = nullptr);

    const QStringList &ValueList() const { return FValueList; }
    QStringList &ValueList() { return FValueList; }
    void SetValueList(const QStringList &keys) { FValueList = keys; }

    // The key of the selected item, or an empty text when nothing is selected or the
    // item has no key. Kept as the last key read.
    QString Actual();
    // The selected item's key as an integer; 0 when empty or not a number.
    int ActualInt();
    // The number of items while every item has its key, otherwise the number of keys.
    int Count() const;

    // An item with its key.
    void AddItem(const QString &text, const QString &key);
    // Empties the items and the keys together.
    void Clear();

    // Runs the change handler: what a user's pick runs, and what the fillers run after
    // choosing the first item so that dependent lists follow at once.
    void Change();

signals:
    // The change handler. Selecting an item from code does not emit it.
    void changed();

private:
    QStringList FValueList;
    QString FActual;
};
