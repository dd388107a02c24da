#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class TDBGrid;
class TPgQuery;

// "Select a product": every product, found by the start of its style or SKU. The
// caller shows it modally and reads SelectedProductID when it was accepted.
class TfrmSelectProduct : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int SelectedProductID READ SelectedProductID)
public:
    explicit TfrmSelectProduct(QWidget *owner = nullptr);
    ~TfrmSelectProduct() override;

    int SelectedProductID() const { return FSelectedProductID; }

    TDBGrid *grdProducts() const { return FGrid; }
    TPgQuery *qryProducts() const { return FQuery; }
    QLineEdit *edtStyle() const { return FStyle; }
    QLineEdit *edtSKU() const { return FSKU; }
    QPushButton *btnSelect() const { return FSelect; }

    // Lists the products; runs when first shown.
    void FormShow();
    // Moves to the first row whose SKU (when that edit is not blank) or style begins
    // with the typed text.
    void SearchChange();
    void SelectClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    TPgQuery *FQuery = nullptr;
    TDBGrid *FGrid = nullptr;
    QLineEdit *FStyle = nullptr;
    QLineEdit *FSKU = nullptr;
    QPushButton *FSelect = nullptr;
    int FSelectedProductID = 0;
    bool FShown = false;
};
