#pragma once
#include "core/widgets/ufrmBase.h"

#include <QList>
#include <QMap>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Base data -> Product Master": products by the filter panel with their barcodes
// below; add, edit and delete products, keep barcodes, kits and process areas, and
// extract the whole product master to a workbook.
class TfrmProductMaster : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmProductMaster(QWidget *owner = nullptr);
    ~TfrmProductMaster() override;

    TDBGrid *grdProducts() const { return FGrid; }
    TPgQuery *qryProducts() const { return FQuery; }
    TDBGrid *grdBarcodes() const { return FBarcodeGrid; }
    TPgQuery *qryBarcodes() const { return FBarcodes; }
    QWidget *pnlFilter() const { return FFilter; }
    // The filter edit of a name such as "edtStyle" or "edtBarcode".
    QLineEdit *Filter(const QString &name) const { return FEdits.value(name); }
    TJHComboBox *cmbDepartment() const { return FDepartment; }
    QCheckBox *chkNoItems() const { return FNoItems; }
    // An item of either pop-up menu (miAddProduct ... miExtract, miAddBarcode, miDeleteBarcode).
    QAction *PopupItem(const QString &name) const;

    // The search: asks first when it looks long, keeps the current row.
    void ShowProductMaster();
    void ppProductsPopup();
    void AddProductClick();
    void EditProductClick();
    void DeleteProductClick();
    void EditBOMClick();
    void SetProcessAreasClick();
    void RemoveProcessAreasClick();
    void ExtractClick();
    void AddBarcodeClick();
    void DeleteBarcodeClick();

protected:
    void FormShow() override;

private:
    bool HasRows() const;
    int CurrentProductID() const;
    QList<int> SelectedProductIDs() const;
    void LoadBarcodes();

    TPgQuery *FQuery = nullptr;
    TPgQuery *FBarcodes = nullptr;
    TPgQuery *FWork = nullptr;
    TPgQuery *FRead = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    TDBGrid *FBarcodeGrid = nullptr;
    QMenu *FPopup = nullptr;
    QMenu *FBarcodePopup = nullptr;
    QWidget *FFilter = nullptr;
    QMap<QString, QLineEdit *> FEdits;
    TJHComboBox *FDepartment = nullptr;
    QCheckBox *FNoItems = nullptr;
    QPushButton *FShow = nullptr;
};
