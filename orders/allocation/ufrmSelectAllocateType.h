#pragma once
#include "core/widgets/uModalForm.h"

class QCheckBox;
class QPushButton;
class QSpinBox;
class TDBGrid;
class TPgQuery;

// "Select an allocation type": lists the active types and, on Continue, fills the
// process-wide AllocateType from the chosen one with the user's rollback choice.
class TfrmSelectAllocateType : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmSelectAllocateType(QWidget *owner = nullptr);

    // Offer only the types made for automatic allocation (set before showing).
    bool AutomaticOnly = false;

    // Lists the types and positions on the one chosen last.
    void ShowTypes();
    void chkRollbackShortOrdersClick();
    // Fills the record from the current type and ends with OK; a type that cannot be
    // read shows why, leaves the record as it was and keeps the dialog open.
    void btnContinueClick();

    TDBGrid *grdAllocateTypes() const { return FGrid; }
    TPgQuery *qryAllocateTypes() const { return FQuery; }
    QCheckBox *chkRollbackShortOrders() const { return FRollback; }
    QSpinBox *edtRollbackThreshold() const { return FThreshold; }
    QPushButton *btnContinue() const { return FContinue; }
    QPushButton *btnCancel() const { return FCancel; }

protected:
    void FormShow() override;

private:
    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QCheckBox *FRollback = nullptr;
    QSpinBox *FThreshold = nullptr;
    QPushButton *FContinue = nullptr;
    QPushButton *FCancel = nullptr;
};
