/*
 * Builds two modal dialogs, one for a single allocation type parameter and one for a department
 * route rule. The caller constructs a dialog, calls Setup to remember the ids and fill the fields,
 * then runs ShowModal. OK gathers the fields, passes them to TCAllocationTypesEditor through the
 * dialog's own query, and closes with mrOk only after the save has returned without an exception.
 * The caller reads that result to decide whether to reload its list.
 */
#include "orders/allocation/ufrmAllocationTypeDialogs.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "orders/allocation/uAllocationTypesEditor.h"
#include "platform/db/pgquery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The result keeps the order of the list given here: both constructors connect buttons[0] as OK
// and buttons[1] as Cancel, so swapping the entries would swap their actions.
QList<QPushButton *> OkCancel(QVBoxLayout *layout, TModalForm *form)
{
    return AddButtonRow(layout, form, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
}

} // namespace

TfrmEditAllocationTypeParameter::TfrmEditAllocationTypeParameter(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmEditAllocationTypeParameter"));
    setWindowTitle(QStringLiteral("Edit allocation type parameter"));
    setWindowFlag(Qt::Window);
    // When this returns false nothing below is built and the member pointers keep their null
    // defaults, so Setup depends on a dialog that got past this point.
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    auto *form = new QFormLayout;
    FName = new QLineEdit(this);
    FName->setObjectName(QStringLiteral("edtParameter"));
    FName->setReadOnly(true);
    form->addRow(QStringLiteral("Parameter"), FName);
    FActive = new QCheckBox(QStringLiteral("Active"), this);
    FActive->setObjectName(QStringLiteral("chkActive"));
    form->addRow(FActive);
    FValue = new QComboBox(this);
    FValue->setObjectName(QStringLiteral("cmbValue"));
    form->addRow(QStringLiteral("New value"), FValue);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const QList<QPushButton *> buttons = OkCancel(layout, this);
    connect(buttons[0], &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
}

void TfrmEditAllocationTypeParameter::Setup(int allocateTypeID, bool active, const QString &name, const QString &value,
                                            const TLoadedRows &loaded)
{
    FTypeID = allocateTypeID;
    FLoaded = loaded;
    FName->setText(name);
    FActive->setChecked(active);
    FValue->clear();
    FValue->addItems(TCAllocationTypesEditor::ParameterValues(name));
    // findText needs an exact match, so padding is trimmed first: a stored "ABC  " still selects
    // "ABC". A value outside the list gives -1, which leaves the combo unselected, and its
    // currentText is then empty.
    FValue->setCurrentIndex(FValue->findText(value.trimmed()));
}

void TfrmEditAllocationTypeParameter::btnOKClick()
{
    // A failed save shows the error and returns before CloseWith, so the dialog stays open with
    // the entries intact.
    try {
        TCAllocationTypesEditor(*gCore, *FQuery)
            .SaveParameter(FTypeID, FName->text(), FActive->isChecked(), FValue->currentText(), FLoaded);
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    CloseWith(mrOk);
}

TfrmEditAllocationPTLDeptRule::TfrmEditAllocationPTLDeptRule(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmEditAllocationPTLDeptRule"));
    setWindowTitle(QStringLiteral("Allocation Post-PTL department route rule"));
    setWindowFlag(Qt::Window);
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    auto *form = new QFormLayout;
    FDepartment = new TJHComboBox(this);
    FDepartment->setObjectName(QStringLiteral("cmbDepartment"));
    form->addRow(QStringLiteral("Department"), FDepartment);
    const auto number = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        RestrictNumerics(edit);
        return edit;
    };
    FRuleNo = number("edtRuleNo");
    form->addRow(QStringLiteral("Rule number"), FRuleNo);
    FFrom = number("edtFromQty");
    form->addRow(QStringLiteral("From Quantity"), FFrom);
    FTo = number("edtToQty");
    form->addRow(QStringLiteral("To Quantity"), FTo);
    form->addRow(QString(), new QLabel(QStringLiteral("(Zero: No upper limit)"), this));
    FArea = new TJHComboBox(this);
    FArea->setObjectName(QStringLiteral("cmbArea"));
    form->addRow(QStringLiteral("Dest Area"), FArea);
    FOpenBin = new QCheckBox(QStringLiteral("Route to first open bin"), this);
    FOpenBin->setObjectName(QStringLiteral("chkOpenBin"));
    form->addRow(FOpenBin);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const QList<QPushButton *> buttons = OkCancel(layout, this);
    connect(buttons[0], &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
}

void TfrmEditAllocationPTLDeptRule::Setup(int allocateTypeID, int ruleID)
{
    FTypeID = allocateTypeID;
    FRuleID = ruleID;
    gCore->FillDepartments(FDepartment, false, false);
    gCore->FillAreas(FArea, -1, false, false);
    FDepartment->setCurrentIndex(-1);
    FArea->setCurrentIndex(-1);
    // An id of zero or less means a new rule: it gets the next free number for this type and the
    // range 0 to 0, where a To Quantity of 0 means no upper limit. Department and area stay
    // unselected from the two lines above, so the user has to choose them.
    if (ruleID <= 0) {
        FRuleNo->setText(QString::number(TCAllocationTypesEditor(*gCore, *FQuery).NextRuleNumber(allocateTypeID)));
        FFrom->setText(QStringLiteral("0"));
        FTo->setText(QStringLiteral("0"));
        return;
    }
    const auto rule = TCAllocationTypesEditor(*gCore, *FQuery).ReadRule(ruleID);
    // The rule is read afresh by id rather than taken from the grid. If it is no longer found,
    // FLoaded is emptied and the fields stay blank, while FRuleID keeps the requested id.
    FLoaded = rule ? rule->Loaded : TLoadedRows();
    if (!rule)
        return;
    FDepartment->setCurrentIndex(int(FDepartment->ValueList().indexOf(rule->DepartmentNo)));
    FArea->setCurrentIndex(int(FArea->ValueList().indexOf(QString::number(rule->AreaID))));
    FRuleNo->setText(rule->RuleNo);
    FFrom->setText(rule->FromQty);
    FTo->setText(rule->ToQty);
    FOpenBin->setChecked(rule->ToOpenBin);
}

void TfrmEditAllocationPTLDeptRule::btnOKClick()
{
    TCAllocationTypesEditor::TDeptRule rule;
    rule.RuleID = FRuleID;
    rule.Loaded = FLoaded;
    // An unselected combo has index -1, so the value is not asked for and becomes an empty
    // department or area 0.
    rule.DepartmentNo = FDepartment->currentIndex() >= 0 ? FDepartment->Actual() : QString();
    rule.AreaID = FArea->currentIndex() >= 0 ? FArea->ActualInt() : 0;
    // toInt gives 0 for an empty field, so a cleared To Quantity is saved the same as a typed 0.
    rule.RuleNo = FRuleNo->text().toInt();
    rule.FromQty = FFrom->text().toInt();
    rule.ToQty = FTo->text().toInt();
    rule.ToOpenBin = FOpenBin->isChecked();
    const QString refusal = TCAllocationTypesEditor::RuleRefusal(rule);
    // A refusal keeps the dialog open and moves the focus to the department if that is empty,
    // otherwise to the area.
    if (!refusal.isEmpty()) {
        ShowInformation(refusal);
        (rule.DepartmentNo.isEmpty() ? static_cast<QWidget *>(FDepartment) : FArea)->setFocus();
        return;
    }
    try {
        TCAllocationTypesEditor(*gCore, *FQuery).SaveRule(FTypeID, rule);
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    CloseWith(mrOk);
}
