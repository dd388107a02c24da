/*
 * Declares a dialog whose five options start ticked and are read only when Update is pressed. The
 * outcome reaches the caller as the modal result: mrOk after an update that did not raise,
 * mrCancel from the Cancel button.
 */
#pragma once
#include "core/widgets/uModalForm.h"

#include <QList>

class QCheckBox;
class QPushButton;
class TPgQuery;

// "Update orders from locations": copies the destination locations' master data onto
// the orders of the list.
class TfrmUpdateOrdersFromLocations : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmUpdateOrdersFromLocations(QWidget *owner = nullptr);

    // To be filled by the caller before the Update click, which hands the list over unchanged.
    QList<int> OrderIDs;

    void btnUpdateClick();

    QCheckBox *chkAddress() const { return FAddress; }
    QCheckBox *chkCheckingMethod() const { return FCheckingMethod; }
    QCheckBox *chkVAS() const { return FVAS; }
    QCheckBox *chkSubpack() const { return FSubPack; }
    QCheckBox *chkLabelTemplates() const { return FTemplates; }
    QPushButton *btnUpdate() const { return FUpdate; }

private:
    TPgQuery *FQuery = nullptr;
    QCheckBox *FAddress = nullptr;
    QCheckBox *FCheckingMethod = nullptr;
    QCheckBox *FVAS = nullptr;
    QCheckBox *FSubPack = nullptr;
    QCheckBox *FTemplates = nullptr;
    QPushButton *FUpdate = nullptr;
};
