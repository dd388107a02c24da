#pragma once
#include <QDialog>
#include <QList>
#include <QString>

#include <utility>

class QCheckBox;
class QLabel;
class TCheckListBox;

// A text with its id, as the check-list choice takes and gives them.
using TSelectionItem = std::pair<QString, int>;

// The check-list choice: items whose text equals a preselected text start ticked; with
// multiple choice "Select all" ticks or unticks all, without it only one stays ticked.
class TfrmCustomSelection : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCustomSelection(QWidget *owner = nullptr);

    void Prepare(const QString &caption, const QString &info, bool multiChoice, const QList<TSelectionItem> &items,
                 const QStringList &preselected);
    // The ticked items, each as its text before the first " - " (trimmed) with its id.
    QList<TSelectionItem> Ticked() const;

    // Shows the choice modally; on OK replaces selected with the ticked items.
    static bool Execute(QWidget *owner, const QString &caption, const QString &info, bool multiChoice,
                        const QList<TSelectionItem> &items, const QStringList &preselected,
                        QList<TSelectionItem> &selected);

    QLabel *lblInfo() const { return FInfo; }
    QCheckBox *chkSelectAll() const { return FSelectAll; }
    TCheckListBox *clbItems() const { return FItems; }

private:
    void ItemTicked(int row);

    bool FMultiChoice = true;
    bool FUpdating = false;
    QLabel *FInfo = nullptr;
    QCheckBox *FSelectAll = nullptr;
    TCheckListBox *FItems = nullptr;
};
