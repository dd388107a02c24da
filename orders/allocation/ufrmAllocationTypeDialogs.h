#pragma once
#include "core/db/uLoadedRows.h"
#include "core/widgets/uModalForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class TJHComboBox;
class TPgQuery;

// "Edit allocation type parameter": one stock-order parameter's value and flag.
class TfrmEditAllocationTypeParameter : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmEditAllocationTypeParameter(QWidget *owner = nullptr);
    // loaded: the parameter's row as the list showed it.
    void Setup(int allocateTypeID, bool active, const QString &name, const QString &value,
               const TLoadedRows &loaded = {});
    void btnOKClick();

    QCheckBox *chkActive() const { return FActive; }
    QComboBox *cmbValue() const { return FValue; }

private:
    int FTypeID = 0;
    TLoadedRows FLoaded;
    TPgQuery *FQuery = nullptr;
    QLineEdit *FName = nullptr;
    QCheckBox *FActive = nullptr;
    QComboBox *FValue = nullptr;
};

// "Allocation Post-PTL department route rule": one department rule, new or edited.
class TfrmEditAllocationPTLDeptRule : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmEditAllocationPTLDeptRule(QWidget *owner = nullptr);
    // ruleID 0 for a new rule.
    void Setup(int allocateTypeID, int ruleID);
    void btnOKClick();

    TJHComboBox *cmbDepartment() const { return FDepartment; }
    TJHComboBox *cmbArea() const { return FArea; }
    QLineEdit *edtRuleNo() const { return FRuleNo; }
    QLineEdit *edtFromQty() const { return FFrom; }
    QLineEdit *edtToQty() const { return FTo; }
    QCheckBox *chkOpenBin() const { return FOpenBin; }

private:
    int FTypeID = 0;
    TLoadedRows FLoaded;
    int FRuleID = 0;
    TPgQuery *FQuery = nullptr;
    TJHComboBox *FDepartment = nullptr;
    TJHComboBox *FArea = nullptr;
    QLineEdit *FRuleNo = nullptr;
    QLineEdit *FFrom = nullptr;
    QLineEdit *FTo = nullptr;
    QCheckBox *FOpenBin = nullptr;
};
