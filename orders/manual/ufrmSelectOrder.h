/*
 * Declares a modal picker whose result is left in two public fields, to be read after it closes
 * with OK.
 */
#pragma once
#include "core/widgets/uModalForm.h"

class QLineEdit;
class QPushButton;
class TDBGrid;
class TfrmSelectionCriteria;
class TPgQuery;

// "Select Order": picks one NEW order of the user's clients.
class TfrmSelectOrder : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmSelectOrder(QWidget *owner = nullptr);

    // The chosen order after OK.
    int SelectedOrderID = 0;
    // Set together with SelectedOrderID from the same grid row; after a cancel both keep their
    // initial values.
    QString SelectedOrderNo;

    QLineEdit *edtOrder() const { return FFilter; }
    QLineEdit *edtCustom() const { return FCustom; }
    TDBGrid *grdOrders() const { return FGrid; }
    TPgQuery *qryOrders() const { return FQuery; }
    TfrmSelectionCriteria *Criteria();

    void btnShowClick();
    void btnSelectClick();
    void btnCustomClick();

protected:
    void FormShow() override;

private:
    TPgQuery *FQuery = nullptr;
    TDBGrid *FGrid = nullptr;
    QLineEdit *FFilter = nullptr;
    QLineEdit *FCustom = nullptr;
    // Stays null until Criteria() is first called, and btnShowClick takes null as no custom
    // criteria.
    TfrmSelectionCriteria *FCriteria = nullptr;
};
