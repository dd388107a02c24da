/*
 * Declares the modal dialog for cancelling an order, with accessors that expose its widgets to
 * callers.
 */
#pragma once
#include "core/widgets/uModalForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TJHComboBox;
class TPgQuery;

// "Cancel Order": closes the order for good, its stock available again.
class TfrmCancelOrder : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmCancelOrder(QWidget *owner = nullptr);

    // Set this before showing the form: FormShow loads the order by it, and btnContinueClick
    // cancels the same id.
    int OrderID = 0;

    void btnContinueClick();

    QLabel *lblOrderNo() const { return FOrderNo; }
    QCheckBox *chkRoute() const { return FRoute; }
    TJHComboBox *cmbArea() const { return FArea; }
    QLineEdit *edtReason() const { return FReason; }
    QPushButton *btnContinue() const { return FContinue; }

protected:
    void FormShow() override;

private:
    // Created by the constructor with the form as parent, which deletes it.
    TPgQuery *FQuery = nullptr;
    QLabel *FOrderNo = nullptr;
    QCheckBox *FRoute = nullptr;
    TJHComboBox *FArea = nullptr;
    QLineEdit *FReason = nullptr;
    QPushButton *FContinue = nullptr;
};
