#pragma once
#include <QDialog>
#include <QMap>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Add Item": items of one customer for the selected products; in mode "CLONE" it starts
// from an item's client, customer, SKU and first two attributes.
class TfrmAddItem : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAddItem(QWidget *owner = nullptr);
    ~TfrmAddItem() override;

    void SetCloneMode(const QString &clientDesc, const QString &customerDesc, const QString &sku,
                      const QString &att1, const QString &att2);
    const QString &Mode() const { return FMode; }

    TDBGrid *grdProducts() const { return FGrid; }
    TPgQuery *qryProducts() const { return FQuery; }
    // A product filter ("edtGroup", "edtSKU", ...) or attribute edit ("edtItemAtt1",
    // "edtItemAttValue1", ...) by name.
    QLineEdit *Field(const QString &name) const { return FEdits.value(name); }
    TJHComboBox *cmbDepartment() const { return FDepartment; }
    TJHComboBox *cmbClient() const { return FClient; }
    TJHComboBox *cmbCustomer() const { return FCustomer; }
    QCheckBox *chkWithoutItem() const { return FWithoutItem; }

    // Fills the look-ups and, in CLONE, takes over the item's values and searches.
    void FormShow();
    void ShowProducts();
    void AddItemClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QMap<QString, QLineEdit *> FEdits;
    TJHComboBox *FDepartment = nullptr;
    TJHComboBox *FClient = nullptr;
    TJHComboBox *FCustomer = nullptr;
    QCheckBox *FWithoutItem = nullptr;
    QString FMode;
    QString FCloneClient, FCloneCustomer, FCloneSKU, FCloneAtt1, FCloneAtt2;
    bool FShown = false;
};
