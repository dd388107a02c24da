#pragma once
#include "core/widgets/ufrmBase.h"

#include <QList>
#include <QMap>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Items": the items of the user's clients by the filter panel; add, clone, toggle the
// status of and delete the selected items.
class TfrmItems : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmItems(QWidget *owner = nullptr);
    ~TfrmItems() override;

    TDBGrid *grdItems() const { return FGrid; }
    TPgQuery *qryItems() const { return FQuery; }
    QWidget *pnlFilter() const { return FFilter; }
    // The filter edit of a name such as "edtSKU" or "edtItemAtt1".
    QLineEdit *Filter(const QString &name) const { return FEdits.value(name); }
    TJHComboBox *cmbDepartment() const { return FDepartment; }
    TJHComboBox *cmbClient() const { return FClient; }
    TJHComboBox *cmbCustomer() const { return FCustomer; }
    QComboBox *cmbStatus() const { return FStatus; }
    QLabel *AttLabel(int index) const { return FAttLabels.value(index); }
    // miAddItem, miCloneItem, miToggleStatus or miDeleteItem.
    QAction *PopupItem(const QString &name) const;

    // Show: asks first when the search looks long.
    void ShowClick();
    // The search itself, keeping the current row.
    void ShowItems();
    void ppItemsPopup();
    void AddItemClick();
    void CloneItemClick();
    void ToggleStatusClick();
    void DeleteItemClick();

protected:
    void FormShow() override;

private:
    bool HasRows() const;
    QList<int> SelectedItemIDs() const;
    void OpenAddItem(bool clone);

    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QWidget *FFilter = nullptr;
    QMap<QString, QLineEdit *> FEdits;
    QMap<int, QLabel *> FAttLabels;
    TJHComboBox *FDepartment = nullptr;
    TJHComboBox *FClient = nullptr;
    TJHComboBox *FCustomer = nullptr;
    QComboBox *FStatus = nullptr;
    QPushButton *FShow = nullptr;
};
