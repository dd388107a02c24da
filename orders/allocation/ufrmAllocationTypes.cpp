/*
 * Shows the list of allocation types with an editable detail below it, spread over a header row
 * and three tabs. Moving in the list runs TypeRowChanged, which leads to LoadCurrent; that reads
 * one TAllocationTypeEdit and spreads it over the controls, and Collect gathers the same record
 * back for Save. FShownTypeID holds the type in the detail, FReloading mutes list movements made
 * by the code itself, and the changed flag decides whether the user is asked before edits are
 * dropped. Parameters and department rules are saved on their own through dialogs or menu items,
 * apart from the Save button. Controls are found by object name in many places, so these names are
 * part of the logic.
 */
#include "orders/allocation/ufrmAllocationTypes.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "orders/allocation/ufrmAllocationTypeDialogs.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString UnsavedTypeText =
    QStringLiteral("The changes to this allocation type are not saved. Do you want to discard them?");

// Returns 0 when nothing is selected, so 0 stands for "no choice" in the record that Collect
// builds.
int ComboID(TJHComboBox *box)
{
    return box->currentIndex() >= 0 ? box->ActualInt() : 0;
}

// Matches the id as text against the combo's value list. An id that is not listed gives index -1
// and clears the selection, which ComboID then reports as 0.
void SelectID(TJHComboBox *box, int id)
{
    box->setCurrentIndex(int(box->ValueList().indexOf(QString::number(id))));
}

} // namespace

// Gives the box the name by which CheckBox and Control find it later, so a renamed box must be
// renamed in WireEditRules, LoadCurrent and Collect too. The toggled signal also fires when code
// changes the box, which is one reason why LoadCurrent resets the changed flag as its last step.
QCheckBox *TfrmAllocationTypes::Box(const char *name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    connect(box, &QCheckBox::toggled, this, &TfrmBase::CheckDataChange);
    return box;
}

TfrmAllocationTypes::TfrmAllocationTypes(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmAllocationTypes"));
    setWindowTitle(QStringLiteral("Base Data -> Allocation Types"));
    if (!Opened())
        return;
    // The order matters: MakeTabs places the parameter and rule grids that MakeGrids creates,
    // WireEditRules looks up boxes that the tabs create, and WireActions needs the menu actions
    // and the data sources of the grids.
    const TSources sources = MakeGrids();
    QHBoxLayout *head = MakeHead();
    MakeTabs();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FTypeGrid, 1);
    layout->addLayout(head);
    layout->addWidget(FTabs, 2);
    WireEditRules();
    WireActions(sources);
    resize(1200, 760);
}

TfrmAllocationTypes::TSources TfrmAllocationTypes::MakeGrids()
{
    TPgConnection *db = &dmMain->dbMain();
    const TDataGrid types = MakeDataGrid(this, db, "qryTypes", "grdAllocateTypes",
                                         {{"ACTIVEIND", "Active", 45, true},
                                          {"ALLOCATETYPEDESC", "Description", 160},
                                          {"FULLHUSOURCEAREANOLIST", "Full HU Source", 100},
                                          {"PACKFULLHUS", "Pack", 40, true},
                                          {"SOURCEHUTYPENOLIST", "HU type(s)", 90},
                                          {"SOURCEAREANOLIST", "Source", 100},
                                          {"USEMIXEDHUS", "Mixed HUs", 60, true},
                                          {"EXPEDITEAREA", "Expedite area", 120},
                                          {"TARGETAREANOLIST", "Target", 100},
                                          {"WITHDRAWALTARGETAREANOLIST", "Withdrawal Target", 110}});
    FTypes = types.Query;
    FTypeGrid = types.Grid;
    const TDataGrid parameters = MakeDataGrid(this, db, "qryParameters", "grdAllocateTypes_InvOrder",
                                              {{"SORTINDEX", "Seq", 35},
                                               {"PARAMETERNAME", "Parameter", 120},
                                               {"PARAMETERVALUE", "Value", 120}});
    FParameters = parameters.Query;
    FParameterGrid = parameters.Grid;
    const TDataGrid rules = MakeDataGrid(this, db, "qryRules", "grdPostPTLRouteRules",
                                         {{"DEPARTMENTNO", "Dept No", 60},
                                          {"DEPARTMENTDESC", "Dept.", 120},
                                          {"RULENO", "Rule", 40},
                                          {"FROMQTY", "From Qty", 60},
                                          {"TOQTY", "To Qty", 60},
                                          {"AREANO", "Dest Area", 70},
                                          {"TOOPENBIN", "Route to open bin", 90, true}});
    FRules = rules.Query;
    FRuleGrid = rules.Grid;
    // A separate query for reads and saves through the editor, so that this work does not disturb
    // the three queries that feed the grids.
    FWork = new TPgQuery(db, this);

    // The menu actions are not kept in members. WireActions and UpdateRules find them by the
    // object names set here.
    QMenu *typeMenu = MakeGridPopup(FTypeGrid, "pmTypes", this);
    typeMenu->addAction(QStringLiteral("New..."))->setObjectName(QStringLiteral("miNew"));
    typeMenu->addAction(QStringLiteral("&Delete"))->setObjectName(QStringLiteral("miDelete"));
    QMenu *parameterMenu = MakeGridPopup(FParameterGrid, "pmParameters", this);
    parameterMenu->addAction(QStringLiteral("&Edit"))->setObjectName(QStringLiteral("miEditParameter"));
    parameterMenu->addAction(QStringLiteral("Move up"))->setObjectName(QStringLiteral("miMoveUp"));
    parameterMenu->addAction(QStringLiteral("Move down"))->setObjectName(QStringLiteral("miMoveDown"));
    QMenu *ruleMenu = MakeGridPopup(FRuleGrid, "pmRules", this);
    ruleMenu->addAction(QStringLiteral("Add"))->setObjectName(QStringLiteral("miAddRule"));
    ruleMenu->addAction(QStringLiteral("Edit"))->setObjectName(QStringLiteral("miEditRule"));
    ruleMenu->addAction(QStringLiteral("Delete"))->setObjectName(QStringLiteral("miDeleteRule"));
    // Inactive parameters are drawn in the palette's disabled text colour. ACTIVEIND is read from
    // the data set because it is not one of this grid's columns.
    FParameterGrid->OnDrawColumnCell = [](TDBGrid &, TPgQuery &dataSet, TGridDrawCell &cell) {
        if (dataSet.FieldByName("ACTIVEIND").AsInteger() == 0)
            cell.Foreground = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    };
    // The data sources are handed on so that WireActions can connect their RecordChanged signals
    // once all the controls exist.
    return {types.Source, parameters.Source, rules.Source};
}

QHBoxLayout *TfrmAllocationTypes::MakeHead()
{
    auto *head = new QHBoxLayout;
    QCheckBox *active = Box("chkActive", QStringLiteral("Active"), this);
    FDescription = new QLineEdit(this);
    FDescription->setObjectName(QStringLiteral("edtAllocationTypeDesc"));
    // textEdited fires for typing but not for setText, so loading a type does not report a change
    // through this field.
    connect(FDescription, &QLineEdit::textEdited, this, &TfrmBase::CheckDataChange);
    QCheckBox *autoAlloc = Box("chkAutoAlloc", QStringLiteral("Auto-Allocation"), this);
    FSave = new QPushButton(QStringLiteral("Save"), this);
    FSave->setObjectName(QStringLiteral("btnSave"));
    AddDataControl(FSave);
    head->addWidget(active);
    head->addWidget(new QLabel(QStringLiteral("Description"), this));
    head->addWidget(FDescription, 1);
    head->addWidget(autoAlloc);
    head->addWidget(FSave);

    return head;
}

void TfrmAllocationTypes::MakeTabs()
{
    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("pgcDetail"));
    // The index is the meaning of a list: 0 full HU source, 1 source, 2 target, 3 withdrawal
    // target, 4 post-PTL. The tabs use these numbers directly, and the arrays named lists in
    // LoadCurrent and Collect must keep the same order, or areas would be shown and saved under
    // the wrong heading. The lists are created before the tabs because the tabs place them.
    for (int i = 0; i < 5; ++i) {
        static const char *const names[5] = {"lstFullHUSourceAreas", "lstSourceAreas", "lstTargetAreas",
                                             "lstWithdrawalTargetAreas", "lstPostPTLAreas"};
        FLists[i] = new TCheckListBox(this);
        FLists[i]->setObjectName(QLatin1String(names[i]));
        connect(FLists[i], &QListWidget::itemChanged, this, &TfrmBase::CheckDataChange);
    }

    // The position of a tab counts: the put to light page is shown and hidden as index 2, so a tab
    // inserted before it would need that number changed in FormShow, LoadCurrent and
    // WireEditRules.
    FTabs->addTab(MakeSourceTab(), QStringLiteral("Source"));
    FTabs->addTab(MakeTargetTab(), QStringLiteral("Target"));
    FTabs->addTab(MakePTLTab(), QStringLiteral("Put to light settings"));
}

QWidget *TfrmAllocationTypes::MakeSourceTab()
{
    auto *source = new QWidget(FTabs);
    auto *sourceLayout = new QGridLayout(source);
    QCheckBox *fullFirst = Box("chkFullHUFirst", QStringLiteral("Allocate full, single item HUs first. "), source);
    sourceLayout->addWidget(fullFirst, 0, 0);
    sourceLayout->addWidget(Box("chkPackFullHUs", QStringLiteral("Automatically pack these HUs"), source), 0, 1);
    sourceLayout->addWidget(new QLabel(QStringLiteral("Source areas:"), source), 1, 0);
    sourceLayout->addWidget(FLists[0], 2, 0);
    sourceLayout->addWidget(new QLabel(QStringLiteral("Source areas (full & unit allocate):"), source), 1, 1);
    sourceLayout->addWidget(FLists[1], 2, 1);
    sourceLayout->addWidget(new QLabel(QStringLiteral("Inventory selection order:"), source), 1, 2);
    sourceLayout->addWidget(FParameterGrid, 2, 2);
    auto *options = new QVBoxLayout;
    options->addWidget(Box("chkSourceHUTypeStorage", QStringLiteral("Storage"), source));
    options->addWidget(Box("chkSourceHUTypePick", QStringLiteral("Pick"), source));
    QCheckBox *mixed = Box("chkUseMixedHUs", QStringLiteral("Use mixed item HUs"), source);
    mixed->setToolTip(QStringLiteral("Use HUs that contain more than one item, even if it needs to routed to a target area"));
    options->addWidget(mixed);
    QCheckBox *scaling = Box("chkUseScaling", QStringLiteral("Apply Scaling"), source);
    scaling->setToolTip(QStringLiteral("Apply Scaling Logic"));
    QCheckBox *unpack = Box("chkUnpack", QStringLiteral("Use Unpacking"), source);
    unpack->setToolTip(QStringLiteral("Perform Unpacking During Allocation"));
    QCheckBox *over = Box("chkOveralloc", QStringLiteral("Allow Over-Allocation"), source);
    over->setToolTip(QStringLiteral("Enable Packing of more than Required QTY"));
    options->addWidget(scaling);
    options->addWidget(unpack);
    options->addWidget(over);
    options->addWidget(Box("chkAutoCreatePacking", QStringLiteral("Allow auto-create packing"), source));
    options->addWidget(Box("chkIgnoreCustomer", QStringLiteral("Ignore customer (Allocate across all customers)"), source));
    FExpiry = new QComboBox(source);
    FExpiry->setObjectName(QStringLiteral("cmbExpiryDateField"));
    // "[none]" must stay the first entry. WireEditRules enables the two expiry buttons only for an
    // index above 0, and LoadCurrent falls back to index 0 for an unknown field. Its data is an
    // empty string, which is what Collect returns for it, while the others carry their field name,
    // such as ItemAtt1.
    FExpiry->addItem(QStringLiteral("[none]"), QString());
    for (int i = 1; i <= 5; ++i)
        FExpiry->addItem(QStringLiteral("ItemAtt%1").arg(i), QStringLiteral("ItemAtt%1").arg(i));
    // There is no button group: these two exclude each other because they share the parent widget
    // and radio buttons are auto-exclusive by default. Another radio button placed directly on
    // this page would join the same choice.
    FWithin = new QRadioButton(QStringLiteral("Before expiry date"), source);
    FWithin->setObjectName(QStringLiteral("rbtnWithinExpiry"));
    FExpired = new QRadioButton(QStringLiteral("Expired stock"), source);
    FExpired->setObjectName(QStringLiteral("rbtnExpiredStock"));
    auto *expiryRow = new QHBoxLayout;
    expiryRow->addWidget(new QLabel(QStringLiteral("Expiry date:"), source));
    expiryRow->addWidget(FExpiry);
    expiryRow->addWidget(FWithin);
    expiryRow->addWidget(FExpired);
    options->addLayout(expiryRow);
    QCheckBox *ptl = Box("chkFlagForPTLIntegration", QStringLiteral("Flag for PTL Integration"), source);
    options->addWidget(ptl);
    QCheckBox *byValue = Box("chkAllocationByItemAttValueX", QStringLiteral("Allocation by item"), source);
    FItemValue = new QComboBox(source);
    FItemValue->setObjectName(QStringLiteral("cmbAllocateByItemValueX"));
    // As with the expiry combo, the data and not the caption is what gets loaded and saved, so the
    // caption "[none]" never reaches the record.
    FItemValue->addItem(QStringLiteral("[none]"), QString());
    for (int i = 1; i <= 3; ++i)
        FItemValue->addItem(QStringLiteral("ItemAttValue%1").arg(i), QStringLiteral("ItemAttValue%1").arg(i));
    auto *valueRow = new QHBoxLayout;
    valueRow->addWidget(byValue);
    valueRow->addWidget(FItemValue);
    options->addLayout(valueRow);
    QCheckBox *valueOver = Box("chkAllowOverAllocateItemAttValueX",
                               QStringLiteral("Allow over-allocation of ItemAttValue to ensure the value has been "
                                              "matched/exceeded (EG: prevent under allocation if stock is available)."),
                               source);
    options->addWidget(valueOver);
    options->addStretch();
    // Starts at row 0 of column 3 and spans three rows, so the options stand beside the boxes, the
    // labels and the lists of rows 0 to 2.
    sourceLayout->addLayout(options, 0, 3, 3, 1);
    return source;
}

QWidget *TfrmAllocationTypes::MakeTargetTab()
{
    auto *target = new QWidget(FTabs);
    auto *targetLayout = new QGridLayout(target);
    QCheckBox *expedite = Box("chkExpedite", QStringLiteral("Expedite full HUs to area"), target);
    FExpediteArea = new TJHComboBox(target);
    FExpediteArea->setObjectName(QStringLiteral("cmbExpAreas"));
    QCheckBox *stage = Box("chkStageArea", QStringLiteral("Stage to intermediate area"), target);
    FStagingArea = new TJHComboBox(target);
    FStagingArea->setObjectName(QStringLiteral("cmbStagingArea"));
    // The three route buttons form one exclusive choice through their common parent. LoadCurrent
    // and Collect treat the last one as the remaining case: it applies when neither of the other
    // two is set.
    FNoRoute = new QRadioButton(QStringLiteral("Do not assign route"), target);
    FNoRoute->setObjectName(QStringLiteral("rbtnDoNotAutoRoute"));
    FToArea = new QRadioButton(QStringLiteral("Assign to area"), target);
    FToArea->setObjectName(QStringLiteral("rbtnAssignToArea"));
    FToTarget = new QRadioButton(QStringLiteral("Auto-assign target, based on:"), target);
    FToTarget->setObjectName(QStringLiteral("rbtnAssignToTarget"));
    QCheckBox *dpu = Box("chkTargetDedicatedPU", QStringLiteral("Dedicated pick unit"), target);
    QCheckBox *dbin = Box("chkTargetDedicatedBin", QStringLiteral("Dedicated bin"), target);
    QCheckBox *openBin = Box("chkTargetOpenBin", QStringLiteral("Open bin"), target);
    targetLayout->addWidget(expedite, 0, 0);
    targetLayout->addWidget(FExpediteArea, 0, 1);
    targetLayout->addWidget(stage, 1, 0);
    targetLayout->addWidget(FStagingArea, 1, 1);
    targetLayout->addWidget(FNoRoute, 2, 0);
    targetLayout->addWidget(FToArea, 3, 0);
    targetLayout->addWidget(FToTarget, 4, 0);
    targetLayout->addWidget(dpu, 5, 0);
    targetLayout->addWidget(dbin, 6, 0);
    targetLayout->addWidget(openBin, 7, 0);
    // Spans rows 0 to 7, the full height of the eight rows of options. The withdrawal list starts
    // one row lower and spans seven, which leaves row 0 of its column for the label.
    targetLayout->addWidget(FLists[2], 0, 2, 8, 1);
    targetLayout->addWidget(new QLabel(QStringLiteral("Withdrawal target areas:"), target), 0, 3);
    targetLayout->addWidget(FLists[3], 1, 3, 7, 1);
    return target;
}

QWidget *TfrmAllocationTypes::MakePTLTab()
{
    FPTLPage = new QWidget(FTabs);
    auto *ptlLayout = new QGridLayout(FPTLPage);
    FPigeonHoles = new QLineEdit(FPTLPage);
    FPigeonHoles->setObjectName(QStringLiteral("edtPigeonHoleCount"));
    RestrictNumerics(FPigeonHoles);
    FPigeonDim = new TJHComboBox(FPTLPage);
    FPigeonDim->setObjectName(QStringLiteral("cmbPigeonHoleDimension"));
    QCheckBox *autoSeq = Box("chkPTLAutoSequence", QStringLiteral("Enable auto sequence"), FPTLPage);
    QCheckBox *sortDept = Box("chkSequenceSortByProductType", QStringLiteral("Sort by product department"), FPTLPage);
    // The three sequence buttons exclude each other through their parent FPTLPage. The volumetric
    // one has no field of its own in the record: it is in force when the other two are off.
    FByDept = new QRadioButton(QStringLiteral("Sequence per order/product department"), FPTLPage);
    FByDept->setObjectName(QStringLiteral("radSequenceByOrderProdDept"));
    FByOrder = new QRadioButton(QStringLiteral("Orders per sequence"), FPTLPage);
    FByOrder->setObjectName(QStringLiteral("radOrdersPerSequence"));
    FByVolume = new QRadioButton(QStringLiteral("Use volumetrics (Requires products to have volumetrics)"), FPTLPage);
    FByVolume->setObjectName(QStringLiteral("radSequenceUseVolume"));
    FOrdersPerSequence = new QLineEdit(FPTLPage);
    FOrdersPerSequence->setObjectName(QStringLiteral("edtOrdersPerSequence"));
    RestrictNumerics(FOrdersPerSequence);
    FPackedArea = new TJHComboBox(FPTLPage);
    FPackedArea->setObjectName(QStringLiteral("cmbPostPTLPackedRouting"));
    // These two fields are connected here because they are plain line edits. The check boxes are
    // connected by Box, and the combos and radio buttons of this page in WireEditRules.
    for (QLineEdit *edit : {FPigeonHoles, FOrdersPerSequence})
        connect(edit, &QLineEdit::textEdited, this, &TfrmBase::CheckDataChange);
    ptlLayout->addWidget(new QLabel(QStringLiteral("Total available pigeon holes:"), FPTLPage), 0, 0);
    ptlLayout->addWidget(FPigeonHoles, 0, 1);
    ptlLayout->addWidget(new QLabel(QStringLiteral("Pigeon hole DU dimension:"), FPTLPage), 1, 0);
    ptlLayout->addWidget(FPigeonDim, 1, 1);
    ptlLayout->addWidget(autoSeq, 2, 0);
    ptlLayout->addWidget(sortDept, 2, 1);
    ptlLayout->addWidget(FByDept, 3, 0);
    ptlLayout->addWidget(FByOrder, 4, 0);
    ptlLayout->addWidget(FOrdersPerSequence, 4, 1);
    ptlLayout->addWidget(FByVolume, 5, 0);
    auto *packedRow = new QHBoxLayout;
    packedRow->addWidget(new QLabel(QStringLiteral("Packed DU"), FPTLPage));
    packedRow->addWidget(FPackedArea, 1);
    auto *packedBox = new QGroupBox(QStringLiteral(" Post PTL Routing "), FPTLPage);
    packedBox->setLayout(packedRow);
    ptlLayout->addWidget(packedBox, 6, 0, 1, 2);
    auto *remainder = new QGroupBox(QStringLiteral(" Remainder stock (Available) "), FPTLPage);
    (new QVBoxLayout(remainder))->addWidget(Box("chkPostPTLRouting", QStringLiteral("Enabled"), remainder));
    ptlLayout->addWidget(remainder, 7, 0, 1, 2);
    auto *catchAll = new QGroupBox(QStringLiteral(" Catch-all area "), FPTLPage);
    auto *catchLayout = new QVBoxLayout(catchAll);
    catchLayout->addWidget(
        Box("chkValidatePostPTLRoutes", QStringLiteral("Route to first open bin (Default: Route to Area)"), catchAll));
    catchLayout->addWidget(FLists[4]);
    ptlLayout->addWidget(catchAll, 0, 2, 8, 1);
    ptlLayout->addWidget(MakeGroupBox(FPTLPage, "grpDeptRules", QStringLiteral(" Department rules "), FRuleGrid), 0, 3,
                         8, 1);
    return FPTLPage;
}

// Searches all descendants by name and gives null when there is no match. WireEditRules uses the
// result directly, so the name must belong to a box that the tabs have already built.
QCheckBox *TfrmAllocationTypes::CheckBox(const char *name) const
{
    return findChild<QCheckBox *>(QLatin1String(name));
}

// Each handler reacts to a change of state only. Setting a box to the value it already has emits
// nothing, so LoadCurrent sets several enabled states itself. Example: the first type shown has
// Expedite off, the box is already off, no signal comes, and only the explicit setEnabled call
// there greys out the area combo.
void TfrmAllocationTypes::WireEditRules()
{
    // The rules that hold while the detail is edited.
    QCheckBox *dpu = CheckBox("chkTargetDedicatedPU");
    QCheckBox *dbin = CheckBox("chkTargetDedicatedBin");
    QCheckBox *openBin = CheckBox("chkTargetOpenBin");
    QCheckBox *scaling = CheckBox("chkUseScaling");
    QCheckBox *unpack = CheckBox("chkUnpack");
    QCheckBox *over = CheckBox("chkOveralloc");
    QCheckBox *valueOver = CheckBox("chkAllowOverAllocateItemAttValueX");
    connect(CheckBox("chkFullHUFirst"), &QCheckBox::toggled, FLists[0], &QWidget::setEnabled);
    connect(CheckBox("chkExpedite"), &QCheckBox::toggled, FExpediteArea, &QWidget::setEnabled);
    connect(CheckBox("chkStageArea"), &QCheckBox::toggled, FStagingArea, &QWidget::setEnabled);
    connect(FToTarget, &QRadioButton::toggled, this, [dpu, dbin, openBin](bool on) {
        for (QCheckBox *box : {dpu, dbin, openBin})
            box->setEnabled(on);
    });
    // Unpacking requires scaling, and over-allocation requires unpacking. Ticking unpack with
    // scaling off ticks scaling as well, with a message unless a type is being loaded; clearing
    // unpack clears over-allocation.
    connect(unpack, &QCheckBox::toggled, this, [this, scaling, over](bool on) {
        if (on && !scaling->isChecked()) {
            if (!FormLoading())
                ShowInformation(QStringLiteral("Unpacking and Scaling must be used together."));
            scaling->setChecked(true);
        }
        if (!on)
            over->setChecked(false);
    });
    // Refuses over-allocation while unpacking is off by taking the tick back. That emits toggled
    // again with false, which fails the test, so the handler does not loop.
    connect(over, &QCheckBox::toggled, this, [unpack, over](bool on) {
        if (on && !unpack->isChecked())
            over->setChecked(false);
    });
    // The over-allocation option for item values belongs to this box, so switching the box off
    // clears and disables it. LoadCurrent therefore sets the box first and the option after it.
    connect(CheckBox("chkAllocationByItemAttValueX"), &QCheckBox::toggled, this, [this, valueOver](bool on) {
        FItemValue->setEnabled(on);
        valueOver->setEnabled(on);
        if (!on)
            valueOver->setChecked(false);
    });
    // Calls CheckDataChange itself because FExpiry is not in the list of combos connected at the
    // end of this method.
    connect(FExpiry, &QComboBox::currentIndexChanged, this, [this](int index) {
        FWithin->setEnabled(index > 0);
        FExpired->setEnabled(index > 0);
        CheckDataChange();
    });
    // Sorting by product department rules out a fixed number of orders per sequence. If that
    // choice is active it moves to the volumetric one first, so that a disabled button is not left
    // as the selected one.
    connect(CheckBox("chkSequenceSortByProductType"), &QCheckBox::toggled, this, [this](bool on) {
        if (on && FByOrder->isChecked())
            FByVolume->setChecked(true);
        FByOrder->setEnabled(!on);
    });
    // The page needs both the system-wide setting, read once in FormShow, and the flag of this
    // type.
    connect(CheckBox("chkFlagForPTLIntegration"), &QCheckBox::toggled, this,
            [this](bool on) { FTabs->setTabVisible(2, FPTLEnabled && on); });
    for (QRadioButton *radio : {FWithin, FExpired, FNoRoute, FToArea, FToTarget, FByDept, FByOrder, FByVolume})
        connect(radio, &QRadioButton::toggled, this, &TfrmBase::CheckDataChange);
    // The casts give the braced list a single element type, since it mixes QComboBox and
    // TJHComboBox pointers.
    for (QComboBox *combo : {static_cast<QComboBox *>(FItemValue), static_cast<QComboBox *>(FExpediteArea),
                             static_cast<QComboBox *>(FStagingArea), static_cast<QComboBox *>(FPackedArea),
                             static_cast<QComboBox *>(FPigeonDim)})
        connect(combo, &QComboBox::currentIndexChanged, this, &TfrmBase::CheckDataChange);
}

void TfrmAllocationTypes::WireActions(const TSources &sources)
{
    connect(FSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(Item(QStringLiteral("miNew")), &QAction::triggered, this, [this] { NewClick(); });
    connect(Item(QStringLiteral("miDelete")), &QAction::triggered, this, [this] { DeleteClick(); });
    connect(Item(QStringLiteral("miEditParameter")), &QAction::triggered, this, [this] { EditParameterClick(); });
    connect(Item(QStringLiteral("miMoveUp")), &QAction::triggered, this, [this] { MoveParameter(-1); });
    connect(Item(QStringLiteral("miMoveDown")), &QAction::triggered, this, [this] { MoveParameter(1); });
    connect(Item(QStringLiteral("miAddRule")), &QAction::triggered, this, [this] { AddRuleClick(); });
    connect(Item(QStringLiteral("miEditRule")), &QAction::triggered, this, [this] { EditRuleClick(); });
    connect(Item(QStringLiteral("miDeleteRule")), &QAction::triggered, this, [this] { DeleteRuleClick(); });
    // TypeRowChanged reads from the database and may throw. ShowErrorsOf wraps it because an
    // exception must not escape from a slot into Qt's event loop.
    connect(sources.Types, &TDataSource::RecordChanged, this, [this] { ShowErrorsOf([this] { TypeRowChanged(); }); });
    connect(sources.Parameters, &TDataSource::RecordChanged, this, [this] { UpdateRules(); });
    connect(sources.Rules, &TDataSource::RecordChanged, this, [this] { UpdateRules(); });
}

// Returns the first descendant with this name, whatever its widget type. LoadCurrent and Collect
// cast the result to QCheckBox without a test, so they may pass only names of existing check
// boxes.
QWidget *TfrmAllocationTypes::Control(const QString &name) const
{
    return findChild<QWidget *>(name);
}

QAction *TfrmAllocationTypes::Item(const QString &name) const
{
    return findChild<QAction *>(name);
}

// Gives 0 when the list is closed or empty. The callers treat 0 as "no type" and skip loading,
// saving, deleting or adding a rule.
int TfrmAllocationTypes::CurrentTypeID() const
{
    return FTypes->Active() && !FTypes->IsEmpty() ? FTypes->FieldByName("ALLOCATETYPEID").AsInteger() : 0;
}

void TfrmAllocationTypes::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        FTabs->setCurrentIndex(0);
        for (TJHComboBox *box : {FExpediteArea, FStagingArea, FPackedArea})
            gCore->FillAreas(box, -1, true, false);
        gCore->FillDimensions(FPigeonDim, QStringLiteral("DIMTYPEDU"), true, false);
        FExpiry->setCurrentIndex(0);
        // The combos, the area lists and FPTLEnabled have to be ready before ShowTypes at the end,
        // because that loads the first type, and LoadCurrent selects and ticks entries in them.
        FAreas = TCAllocationTypesEditor(*gCore, *FWork).ReadAreas();
        for (TCheckListBox *list : FLists)
            for (const TArea &area : FAreas)
                list->AddItem(area.Text, area.AreaID);
        FPTLEnabled = gCore->GetSystemKeyBool(*FWork, QStringLiteral("PTLINTEGRATIONENABLED"));
        Control(QStringLiteral("chkFlagForPTLIntegration"))->setVisible(FPTLEnabled);
        FTabs->setTabVisible(2, false);
        ShowTypes();
    });
}

// Reloads the list and then the detail, even when the current type is unchanged. After a save this
// brings in the freshly stored values and resets the changed flag.
void TfrmAllocationTypes::ShowTypes()
{
    {
        // Record changes raised by the refresh are ignored while this is set, so they neither ask
        // about unsaved edits nor load a type halfway. The inner block ends the guard before
        // LoadCurrent, and the rollback restores the flag even if the refresh throws.
        const QScopedValueRollback reloading(FReloading, true);
        RefreshQuery(*FTypes, TCAllocationTypesEditor::TypesSQL(), {}, 2);
    }
    Item(QStringLiteral("miDelete"))->setEnabled(CurrentTypeID() > 0);
    LoadCurrent();
}

// The detail follows the list to another type only: a move that lands on the shown
// type (the list re-positioned, the window activated again) keeps what is typed, and a
// move away from an unsaved edit asks first and goes back when the answer is No.
void TfrmAllocationTypes::TypeRowChanged()
{
    if (FReloading || CurrentTypeID() == FShownTypeID)
        return;
    // The question is asked only when a type is really shown: with FShownTypeID at 0 there is
    // nothing to go back to.
    if (DataChanged() && FShownTypeID > 0 && !Confirm(UnsavedTypeText)) {
        // The list goes back to the shown type with record changes muted, so the return is not
        // handled as another move by the user. LoadCurrent is not called, and the typed values
        // stay.
        const QScopedValueRollback reloading(FReloading, true);
        FTypes->Locate(QStringLiteral("ALLOCATETYPEID"), FShownTypeID);
        return;
    }
    LoadCurrent();
}

void TfrmAllocationTypes::LoadCurrent()
{
    const int id = CurrentTypeID();
    // Set before the early return, so an empty list leaves 0 here and later moves do not ask about
    // a type that is gone. In that case the controls keep their previous contents.
    FShownTypeID = id;
    if (id <= 0)
        return;
    const TAllocationTypeEdit t = TCAllocationTypesEditor(*gCore, *FWork).Read(id, FAreas);
    // The rows and area lists as read are kept untouched beside the controls. Collect returns them
    // with the edited values, so Save receives both states.
    FLoaded = t.Loaded;
    FLoadedAreaLists = t.LoadedAreaLists;
    // Marks the changes below as made by the program. The unpack handler checks this and leaves
    // out its message.
    SetFormLoading(true);
    const auto check = [this](const char *name, bool on) {
        static_cast<QCheckBox *>(Control(QLatin1String(name)))->setChecked(on);
    };
    check("chkActive", t.Active);
    FDescription->setText(t.Description);
    check("chkAutoAlloc", t.AutoAlloc);
    check("chkFullHUFirst", t.FullHUFirst);
    FLists[0]->setEnabled(t.FullHUFirst);
    check("chkPackFullHUs", t.PackFullHUs);
    check("chkSourceHUTypeStorage", t.SourceStorage);
    check("chkSourceHUTypePick", t.SourcePick);
    check("chkUseMixedHUs", t.UseMixedHUs);
    check("chkIgnoreCustomer", t.IgnoreCustomer);
    // Unpack and scaling are cleared first so that the previous type's state does not mix with the
    // new one; clearing unpack also drops a leftover over-allocation tick. The stored values then
    // follow in the order scaling, unpack, over-allocation. With over-allocation before unpack, a
    // type that has both would lose the tick, because its handler refuses it while unpack is off.
    check("chkUnpack", false);
    check("chkUseScaling", false);
    check("chkAllocationByItemAttValueX", t.UseItemAttValue);
    FItemValue->setEnabled(t.UseItemAttValue);
    FItemValue->setCurrentIndex(FItemValue->findData(t.ItemAttValueX));
    check("chkAllowOverAllocateItemAttValueX", t.ItemAttValueOverAllocate);
    check("chkUseScaling", t.UseScaling);
    check("chkUnpack", t.Unpack);
    check("chkOveralloc", t.OverAllocate);
    check("chkAutoCreatePacking", t.AutoCreatePacking);
    // findData gives -1 for an unknown field, and qMax turns that into 0, the "[none]" entry. For
    // the next line only a stored 0 means expired stock; any other value, including -1, selects
    // "Before expiry date".
    FExpiry->setCurrentIndex(qMax(0, FExpiry->findData(t.ExpiryField)));
    (t.WithinExpiry == 0 ? FExpired : FWithin)->setChecked(true);
    check("chkFlagForPTLIntegration", t.PTLIntegration);
    // Set directly because the flag box emits nothing when two types in a row have the same value.
    FTabs->setTabVisible(2, FPTLEnabled && t.PTLIntegration);
    check("chkExpedite", t.Expedite);
    SelectID(FExpediteArea, t.ExpediteAreaID);
    FExpediteArea->setEnabled(t.Expedite);
    check("chkStageArea", t.StageArea);
    SelectID(FStagingArea, t.StagingAreaID);
    FStagingArea->setEnabled(t.StageArea);
    (t.NoTargetRoute ? FNoRoute : t.TargetAreaOnly ? FToArea : FToTarget)->setChecked(true);
    check("chkTargetDedicatedPU", t.TargetDedicatedPU);
    check("chkTargetDedicatedBin", t.TargetDedicatedBin);
    check("chkTargetOpenBin", t.TargetOpenBin);
    // Has to come after the route radio button is set, since it reads that button. The three boxes
    // keep their ticks while disabled.
    for (const char *name : {"chkTargetDedicatedPU", "chkTargetDedicatedBin", "chkTargetOpenBin"})
        Control(QLatin1String(name))->setEnabled(FToTarget->isChecked());
    FPigeonHoles->setText(t.PigeonHoleCount);
    SelectID(FPigeonDim, t.PigeonHoleDim);
    check("chkPTLAutoSequence", t.PTLAutoSequence);
    // Set before the sequence button on the next line. Ticking this box while "Orders per
    // sequence" is selected switches to volumetrics, so the other order could replace the stored
    // choice.
    check("chkSequenceSortByProductType", t.SequenceSortByProductType);
    (t.SequenceByOrderProdDept ? FByDept : t.SequenceByOrder ? FByOrder : FByVolume)->setChecked(true);
    FOrdersPerSequence->setText(t.OrdersPerSequence);
    SelectID(FPackedArea, t.PostPackedAreaID);
    check("chkPostPTLRouting", t.PostRoute);
    check("chkValidatePostPTLRoutes", t.PostRouteValidate);
    const QList<TArea> *lists[] = {&t.FullHUSourceAreas, &t.SourceAreas, &t.TargetAreas, &t.WithdrawalAreas,
                                   &t.PostPTLAreas};
    // Every row is set, not just the matching ones, so ticks of the previous type go away. A row
    // with id 7 is ticked exactly when the loaded list at the same index contains an area with id
    // 7.
    for (int i = 0; i < 5; ++i)
        for (int row = 0; row < FLists[i]->Count(); ++row) {
            const int areaID = FLists[i]->Object(row).toInt();
            FLists[i]->SetChecked(row, std::any_of(lists[i]->begin(), lists[i]->end(),
                                                   [areaID](const TArea &a) { return a.AreaID == areaID; }));
        }
    ShowParameters();
    ShowRules();
    SetFormLoading(false);
    // Comes last, because filling the controls above emits change signals. From here on a set flag
    // means an edit made after loading.
    SetDataChanged(false);
}

// The counterpart of LoadCurrent: a field added to one has to be added to the other, or it would
// be saved with its default value. Disabled controls are read like enabled ones, so a greyed-out
// tick still goes into the record.
TAllocationTypeEdit TfrmAllocationTypes::Collect() const
{
    const auto on = [this](const char *name) {
        return static_cast<QCheckBox *>(Control(QLatin1String(name)))->isChecked();
    };
    TAllocationTypeEdit t;
    t.AllocateTypeID = CurrentTypeID();
    t.Loaded = FLoaded;
    t.LoadedAreaLists = FLoadedAreaLists;
    t.Active = on("chkActive");
    t.Description = FDescription->text();
    t.AutoAlloc = on("chkAutoAlloc");
    t.FullHUFirst = on("chkFullHUFirst");
    t.PackFullHUs = on("chkPackFullHUs");
    t.SourceStorage = on("chkSourceHUTypeStorage");
    t.SourcePick = on("chkSourceHUTypePick");
    t.UseMixedHUs = on("chkUseMixedHUs");
    t.UseScaling = on("chkUseScaling");
    t.Unpack = on("chkUnpack");
    t.OverAllocate = on("chkOveralloc");
    t.AutoCreatePacking = on("chkAutoCreatePacking");
    t.IgnoreCustomer = on("chkIgnoreCustomer");
    t.ExpiryField = FExpiry->currentData().toString();
    // 1 for before expiry, 0 for expired stock and -1 when neither button is selected.
    t.WithinExpiry = FWithin->isChecked() ? 1 : FExpired->isChecked() ? 0 : -1;
    t.PTLIntegration = on("chkFlagForPTLIntegration");
    t.UseItemAttValue = on("chkAllocationByItemAttValueX");
    t.ItemAttValueX = FItemValue->currentData().toString();
    t.ItemAttValueOverAllocate = on("chkAllowOverAllocateItemAttValueX");
    t.Expedite = on("chkExpedite");
    t.ExpediteAreaID = ComboID(FExpediteArea);
    t.StageArea = on("chkStageArea");
    t.StagingAreaID = ComboID(FStagingArea);
    t.NoTargetRoute = FNoRoute->isChecked();
    t.TargetAreaOnly = FToArea->isChecked();
    t.TargetDedicatedPU = on("chkTargetDedicatedPU");
    t.TargetDedicatedBin = on("chkTargetDedicatedBin");
    t.TargetOpenBin = on("chkTargetOpenBin");
    t.PigeonHoleCount = FPigeonHoles->text();
    t.PigeonHoleDim = ComboID(FPigeonDim);
    t.PTLAutoSequence = on("chkPTLAutoSequence");
    t.SequenceSortByProductType = on("chkSequenceSortByProductType");
    t.SequenceByOrderProdDept = FByDept->isChecked();
    t.SequenceByOrder = FByOrder->isChecked();
    t.OrdersPerSequence = FOrdersPerSequence->text();
    t.PostPackedAreaID = ComboID(FPackedArea);
    t.PostRoute = on("chkPostPTLRouting");
    t.PostRouteValidate = on("chkValidatePostPTLRoutes");
    // Uses the same order as FLists. For each ticked row the whole TArea is copied from FAreas by
    // its id, so Save gets complete areas, in the order of the rows.
    QList<TArea> *lists[] = {&t.FullHUSourceAreas, &t.SourceAreas, &t.TargetAreas, &t.WithdrawalAreas, &t.PostPTLAreas};
    for (int i = 0; i < 5; ++i)
        for (int row = 0; row < FLists[i]->Count(); ++row)
            if (FLists[i]->Checked(row))
                for (const TArea &area : FAreas)
                    if (area.AreaID == FLists[i]->Object(row).toInt())
                        lists[i]->append(area);
    return t;
}

void TfrmAllocationTypes::btnSaveClick()
{
    if (CurrentTypeID() <= 0)
        return;
    try {
        // When Save returns false nothing is reloaded, so the edits stay on screen and still count
        // as unsaved. The same holds when it throws.
        if (!TCAllocationTypesEditor(*gCore, *FWork).Save(Collect()))
            return;
        ShowTypes();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void TfrmAllocationTypes::NewClick()
{
    // The new type takes the detail: an unsaved edit goes only when the user lets it.
    if (DataChanged() && FShownTypeID > 0 && !Confirm(UnsavedTypeText))
        return;
    try {
        TCAllocationTypesEditor(*gCore, *FWork).NewType();
        // Loading through ShowTypes resets the changed flag, so the move made by Last on the
        // following line does not ask about unsaved edits a second time.
        ShowTypes();
        FTypes->Last();
        LoadCurrent();
        // Must follow LoadCurrent, which clears the flag. The type thus counts as unsaved at once,
        // and leaving it without saving brings up the question.
        SetDataChanged(true);
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void TfrmAllocationTypes::DeleteClick()
{
    // The id is taken before the question, so the type deleted is the one that was current when
    // the user chose the command. ShowTypes then loads whichever type is current after the
    // refresh.
    const int id = CurrentTypeID();
    if (id <= 0 || !Confirm(QStringLiteral("Are you sure you want to delete this allocation type?")))
        return;
    try {
        TCAllocationTypesEditor(*gCore, *FWork).DeleteType(id);
        ShowTypes();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

// Reloads the parameter list alone. The other detail controls are untouched, so unsaved edits
// survive when this runs after the parameter dialog.
void TfrmAllocationTypes::ShowParameters()
{
    RunSQL(*FParameters, TCAllocationTypesEditor::ParametersSQL(), {{"ID", CurrentTypeID()}});
    UpdateRules();
}

void TfrmAllocationTypes::ShowRules()
{
    RunSQL(*FRules, TCAllocationTypesEditor::RulesSQL(), {{"ID", CurrentTypeID()}});
    UpdateRules();
}

// Enables the menu items that fit the current rows; it does not change any department rule. During
// the first load ShowParameters calls it before FRules has been opened, which is why Active is
// tested before any field or row is used.
void TfrmAllocationTypes::UpdateRules()
{
    const bool parameter = FParameters->Active() && !FParameters->IsEmpty();
    const int seq = parameter ? FParameters->FieldByName("SORTINDEX").AsInteger() : 0;
    Item(QStringLiteral("miEditParameter"))->setEnabled(parameter);
    // Relies on SORTINDEX running from 1 to the number of rows. With 3 parameters, row 1 can only
    // move down, row 2 both ways, and row 3 only up, since 3 < 3 is false.
    Item(QStringLiteral("miMoveUp"))->setEnabled(parameter && seq > 1);
    Item(QStringLiteral("miMoveDown"))->setEnabled(parameter && seq < FParameters->RecordCount());
    const bool rule = FRules->Active() && !FRules->IsEmpty();
    Item(QStringLiteral("miEditRule"))->setEnabled(rule);
    Item(QStringLiteral("miDeleteRule"))->setEnabled(rule);
}

void TfrmAllocationTypes::MoveParameter(int by)
{
    if (!FParameters->Active() || FParameters->IsEmpty())
        return;
    const int from = FParameters->FieldByName("SORTINDEX").AsInteger();
    const int to = from + by;
    // Repeats the limits of the menu items: from 1 with by = -1 gives 0 and is dropped, as is 4 in
    // a list of 3.
    if (to < 1 || to > FParameters->RecordCount())
        return;
    try {
        TCAllocationTypesEditor(*gCore, *FWork).MoveParameter(CurrentTypeID(), from, to);
        LoadCurrent();
        // The reload can leave another row current. Going to the new position keeps the moved
        // parameter selected, so the same command can be repeated on it.
        FParameters->Locate(QStringLiteral("SORTINDEX"), to);
        UpdateRules();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void TfrmAllocationTypes::EditParameterClick()
{
    if (!FParameters->Active() || FParameters->IsEmpty())
        return;
    TfrmEditAllocationTypeParameter dialog(this);
    // The current row is passed along as it was shown, and the dialog hands it to SaveParameter
    // together with the new values.
    dialog.Setup(CurrentTypeID(), FParameters->FieldByName("ACTIVEIND").AsInteger() == 1,
                 FParameters->FieldByName("PARAMETERNAME").AsString(),
                 FParameters->FieldByName("PARAMETERVALUE").AsString(), TLoadedRows::Current(*FParameters));
    if (dialog.ShowModal() == mrOk)
        ShowErrorsOf([this] { ShowParameters(); });
}

void TfrmAllocationTypes::AddRuleClick()
{
    if (CurrentTypeID() <= 0)
        return;
    TfrmEditAllocationPTLDeptRule dialog(this);
    // Rule id 0 makes Setup propose the next rule number and an open quantity range.
    dialog.Setup(CurrentTypeID(), 0);
    if (dialog.ShowModal() == mrOk)
        ShowErrorsOf([this] { ShowRules(); });
}

void TfrmAllocationTypes::EditRuleClick()
{
    if (!FRules->Active() || FRules->IsEmpty())
        return;
    TfrmEditAllocationPTLDeptRule dialog(this);
    // Only the id is passed, because Setup reads the rule itself.
    dialog.Setup(CurrentTypeID(), FRules->FieldByName("DEPTRULEID").AsInteger());
    if (dialog.ShowModal() == mrOk)
        ShowErrorsOf([this] { ShowRules(); });
}

void TfrmAllocationTypes::DeleteRuleClick()
{
    if (!FRules->Active() || FRules->IsEmpty())
        return;
    try {
        // The rule id comes from the current grid row. Only the rule list is reloaded afterwards,
        // so edits in the rest of the detail stay.
        TCAllocationTypesEditor(*gCore, *FWork).DeleteRule(FRules->FieldByName("DEPTRULEID").AsInteger());
        ShowRules();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}
