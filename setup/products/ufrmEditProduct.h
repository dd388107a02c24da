#pragma once
#include "core/db/uLoadedRows.h"

#include <QDialog>
#include <QMap>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TJHComboBox;
class TPgQuery;

// "Edit product": adds a product (mode "ADD") or changes one ("EDIT"); the result is
// Accepted only after a successful save.
class TfrmEditProduct : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditProduct(QWidget *owner = nullptr);
    ~TfrmEditProduct() override;

    void SetAddMode();
    void SetEditMode(int productID);
    const QString &Mode() const { return FMode; }
    int ProductID() const { return FProductID; }

    // The scale server asked by the two weight buttons (the scale client's default
    // port unless set, e.g. for a stand-in).
    int ScalePort;

    // The edit of a column (e.g. "STYLENO"); null for the combos, check boxes and memo.
    QLineEdit *Edit(const QString &column) const { return FEdits.value(column); }
    QCheckBox *Check(const QString &column) const { return FChecks.value(column); }
    TJHComboBox *cmbDepartment() const { return FDepartment; }
    TJHComboBox *cmbLotDimension() const { return FLotDimension; }
    TJHComboBox *cmbStorageType() const { return FStorageType; }
    QPlainTextEdit *memFullDesc() const { return FFullDesc; }
    QTabWidget *pcProduct() const { return FTabs; }
    QPushButton *btnLoadAllDimensions() const { return FLoadAll; }

    // Fills the look-ups and, in EDIT, loads the product; runs once when first shown.
    void FormShow();
    void SaveClick();
    void GetWeightClick();
    void GetWeightAndDimensionClick();
    void LoadAllDimensionsClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LoadProduct();
    void SelectLotDimension(int dimensionID);
    void UpdateCube();

    TPgQuery *FQuery = nullptr;
    QString FMode = QStringLiteral("ADD");
    int FProductID = 0;
    TLoadedRows FLoaded;
    bool FLoading = false;
    bool FShown = false;
    QMap<QString, QLineEdit *> FEdits;
    QMap<QString, QCheckBox *> FChecks;
    TJHComboBox *FDepartment = nullptr;
    TJHComboBox *FLotDimension = nullptr;
    TJHComboBox *FStorageType = nullptr;
    QPlainTextEdit *FFullDesc = nullptr;
    QTabWidget *FTabs = nullptr;
    QPushButton *FLoadAll = nullptr;
};
