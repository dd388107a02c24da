#pragma once
#include "inventory/adjustments/uStockAdjustment.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TJHComboBox;

// "Manual stock adjustment": the quantity of one HU line with a reason and three
// notes. The caller sets HULineID before showing it.
class TfrmStockAdjustment : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmStockAdjustment(QWidget *owner = nullptr);

    int HULineID = 0;

    QSpinBox *edtNewQuantity() const { return FNewQty; }
    TJHComboBox *cmbReasons() const { return FReasons; }
    QLineEdit *AdjNote(int n) const { return n >= 1 && n <= 3 ? FAdjNotes[size_t(n - 1)] : nullptr; }
    QPushButton *btnOK() const { return FOK; }
    QLabel *Label(const QString &caption) const;

    void FormShow();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TStockLine FLine;
    bool FShown = false;
    bool FLoading = false;
    QSpinBox *FNewQty = nullptr;
    TJHComboBox *FReasons = nullptr;
    std::array<QLineEdit *, 3> FAdjNotes{};
    QPushButton *FOK = nullptr;
    QList<QPair<QString, QLabel *>> FLabels;
};
