#pragma once
#include "setup/products/uProductMaster.h"

#include <QDialog>
#include <QList>

class QLabel;
class QListWidget;
class QMenu;
class TJHComboBox;

// "Product Areas": the ordered process areas chosen for one product or several.
class TfrmProductAreas : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmProductAreas(QWidget *owner = nullptr);
    ~TfrmProductAreas() override;

    // Shows the dialog modally over the entries (productID 0 for several products,
    // otherwise its areas are loaded first); true when closed with OK, areas then
    // holding the chosen list.
    static bool Execute(QWidget *owner, int productID, const QString &caption, QList<TCArea> &areas);

    // The parts Execute runs, for driving the dialog without its modal loop.
    void Prepare(int productID, const QString &caption, const QList<TCArea> &areas);
    void AddClick();
    void RemoveClick();
    const QList<TCArea> &Areas() const { return FAreas; }

    TJHComboBox *cmbAreas() const { return FCombo; }
    QListWidget *lbAreas() const { return FList; }
    QLabel *lblCaption() const { return FCaption; }

    static const QString SelectPrompt;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowList();

    QList<TCArea> FAreas;
    QLabel *FCaption = nullptr;
    TJHComboBox *FCombo = nullptr;
    QListWidget *FList = nullptr;
    QMenu *FPopup = nullptr;
};
