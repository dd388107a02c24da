#pragma once
#include "core/widgets/uModalForm.h"

#include <QList>

class QCheckBox;
class QLineEdit;
class TCheckListBox;
class TJHComboBox;
class TPgQuery;

// "Order despatch options": courier, service level, despatch documents and despatch
// label templates of one order or of a list of orders.
class TfrmOrderDespatchOptions : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmOrderDespatchOptions(QWidget *owner = nullptr);

    // One order, or -1 with the list of orders. True when the options were saved.
    bool ShowDespatchOptions(int orderID, const QList<int> &orderIDs = {});
    // Fills the controls for the orders without showing the dialog (ShowDespatchOptions
    // does this first).
    void Prepare(int orderID, const QList<int> &orderIDs = {});
    // The text of the last failed save; empty when none.
    QString LastError() const { return FLastError; }

    void btnOKClick();

    QLineEdit *edtOrderNo() const { return FOrderNo; }
    TJHComboBox *cmbCourier() const { return FCourier; }
    TJHComboBox *cmbServiceLevel() const { return FServiceLevel; }
    QCheckBox *chkDespatchNote() const { return FDespatchNote; }
    QCheckBox *chkConsignmentNote() const { return FConsignmentNote; }
    TCheckListBox *lstTemplates() const { return FTemplates; }

private:
    QList<int> FOrderIDs;
    QString FLastError;
    TPgQuery *FQuery = nullptr;
    QLineEdit *FOrderNo = nullptr;
    TJHComboBox *FCourier = nullptr;
    TJHComboBox *FServiceLevel = nullptr;
    QCheckBox *FDespatchNote = nullptr;
    QCheckBox *FConsignmentNote = nullptr;
    TCheckListBox *FTemplates = nullptr;
};
