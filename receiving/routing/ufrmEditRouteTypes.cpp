/*
 * Builds the editor for auto-routing types and their rules: a type list with its detail fields,
 * the rule list of the selected type, and the pages and action groups of the selected rule. A row
 * change in a list drives the reads: typeChanged fills the type detail and calls loadRules, and
 * ShowRule fills the rule controls from the database. Writes go through write(), which runs a
 * TCAutoRouteTypes operation in one transaction, after which the lists are reloaded and the row
 * found again by id. EditingType and EditingRule decide what is enabled; while one is set both
 * lists are locked, so the current row stays the one being edited. Reads and writes share the
 * single FQuery, so a result has to be read out and closed before the next statement starts.
 */
#include "receiving/routing/ufrmEditRouteTypes.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/exception.h"
#include "receiving/routing/uAutoRouteRules.h"
#include "receiving/routing/uAutoRouteTypes.h"
#include "receiving/routing/ufrmSelectRuleType.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Dynamic property that ties a widget to a database code: the rule type on a page, the parameter
// name on a control inside a page, the action code on an action radio button. ShowRule and
// SaveRule find pages and parameters by it, so a new parameter control needs a tag to be loaded
// and stored.
const char *const kTag = "tag";
// Marks a group box whose value is the index of its checked button. Without this mark, the load
// and save loops would not treat a tagged group box as a value.
const char *const kRadioGroup = "radiogroup";

// Shared setup of both lists: read-only, whole-row, single selection. CurrentTypeID and
// CurrentRuleID rely on the current row being the selected record. The custom context menu policy
// makes the grid emit the signal that opens the popup menus.
QTableWidget *makeGrid(QWidget *parent, const char *name, const QStringList &titles)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(titles);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    return g;
}

// The table takes ownership of the item and deletes the one it replaces.
void setCell(QTableWidget *g, int row, int col, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    g->setItem(row, col, item);
}

// A radio group: a group box whose radio buttons are its items, in order.
QGroupBox *radioGroup(QWidget *parent, const char *name, const QString &caption, const QStringList &items,
                      const QString &key)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setProperty(kTag, key);
    box->setProperty(kRadioGroup, true);
    auto *layout = new QVBoxLayout(box);
    for (const QString &item : items)
        layout->addWidget(new QRadioButton(item, box));
    return box;
}

// Returns the buttons in creation order, which is the order of the item list given to radioGroup.
// A button's position is therefore the stored parameter value, and reordering the captions would
// change the meaning of rows already saved.
QList<QRadioButton *> radioItems(QGroupBox *box)
{
    return box->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
}

// An index outside the list leaves the current choice as it is. Checking one button unchecks its
// siblings, because radio buttons with the same parent are exclusive by default.
void setItemIndex(QGroupBox *box, int index)
{
    const QList<QRadioButton *> items = radioItems(box);
    if (index >= 0 && index < items.size())
        items[index]->setChecked(true);
}

// Gives -1 when no button is checked, which SaveRule would write as "-1"; setItemIndex ignores
// that value when it is read back.
int itemIndex(QGroupBox *box)
{
    const QList<QRadioButton *> items = radioItems(box);
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return i;
    return -1;
}

// Selects by stored key, not by visible text. An unknown key makes indexOf return -1, which leaves
// the box with nothing selected; ShowRule tests for this on the failure bin.
void selectKey(TJHComboBox *box, const QString &key)
{
    const int at = int(box->ValueList().indexOf(key));
    box->setCurrentIndex(at);
}

// Returns the widget with its own type, so a control can be created, tagged and assigned to its
// field in one expression.
template <class T>
T *tagged(T *w, const QString &key)
{
    w->setProperty(kTag, key);
    return w;
}

} // namespace

TfrmAutoRoute::TfrmAutoRoute(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmAutoRoute"));
    setWindowTitle(QStringLiteral("Base Data -> Auto-Routing Types"));
    // When the base class did not open, the form stays without its query, widgets and connections.
    if (!Opened())
        return;
    // The one query object of the form. It is also handed to TCAutoRouteTypes for writes, so no
    // method may leave a result open that it still wants to read while calling another.
    FQuery = new TPgQuery(&dmMain->dbMain(), this);

    // Routing types.
    auto *typesBox = new QGroupBox(QStringLiteral(" Routing Types "), this);
    // Column 0 must stay the numeric id: CurrentTypeID, SelectType and LoadRouteTypes parse its
    // text to identify a record. The same holds for the rules grid.
    FTypes = makeGrid(typesBox, "grdRouteTypes",
                      {QStringLiteral("ID"), QStringLiteral("Auto Route Type Name"), QStringLiteral("Failure BIN"),
                       QStringLiteral("No Match BIN"), QStringLiteral("Description")});
    (new QVBoxLayout(typesBox))->addWidget(FTypes);
    FTypeMenu = new QMenu(this);
    FTypeMenu->setObjectName(QStringLiteral("ppRouteTypes"));
    FNewType = AddMenuItem(FTypeMenu, "mnuNewRouteType", QStringLiteral("New Routing Type"));
    FEditType = AddMenuItem(FTypeMenu, "mnuEditRouteType", QStringLiteral("Edit Routing Type"));
    FDeleteType = AddMenuItem(FTypeMenu, "mnuDeleteRouteType", QStringLiteral("Delete Routing Type"));

    // Type detail.
    auto *detail = new QGroupBox(QStringLiteral(" Routing Type Detail "), this);
    FName = new QLineEdit(detail);
    FName->setObjectName(QStringLiteral("edtRouteTypeName"));
    FName->setMaxLength(30);
    FDescription = new QLineEdit(detail);
    FDescription->setObjectName(QStringLiteral("edtRouteTypeDesc"));
    FDescription->setMaxLength(255);
    auto *failGroup = new QGroupBox(QStringLiteral(" General Routing Failure... "), detail);
    FDefaultFailBin = new TJHComboBox(failGroup);
    FDefaultFailBin->setObjectName(QStringLiteral("cmbDefaultFailBin"));
    (new QFormLayout(failGroup))->addRow(QStringLiteral("Default BIN"), FDefaultFailBin);
    auto *successGroup = new QGroupBox(QStringLiteral(" No Matching Rules...  "), detail);
    FDefaultSuccessBin = new TJHComboBox(successGroup);
    FDefaultSuccessBin->setObjectName(QStringLiteral("cmbDefaultSuccessBin"));
    (new QFormLayout(successGroup))->addRow(QStringLiteral("Default BIN"), FDefaultSuccessBin);
    FSaveType = new QPushButton(QStringLiteral("Save Route Type"), detail);
    FSaveType->setObjectName(QStringLiteral("btnSaveRouteType"));
    FCancelType = new QPushButton(QStringLiteral("Cancel Route Type"), detail);
    FCancelType->setObjectName(QStringLiteral("btnCancelRouteType"));
    auto *detailForm = new QFormLayout;
    detailForm->addRow(QStringLiteral("Name"), FName);
    detailForm->addRow(QStringLiteral("Description"), FDescription);
    auto *detailButtons = new QHBoxLayout;
    detailButtons->addStretch(1);
    detailButtons->addWidget(FSaveType);
    detailButtons->addWidget(FCancelType);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->addLayout(detailForm);
    detailLayout->addWidget(failGroup);
    detailLayout->addWidget(successGroup);
    detailLayout->addLayout(detailButtons);

    // Rules.
    auto *rulesBox = new QGroupBox(QStringLiteral(" Rules Priority "), this);
    FRules = makeGrid(rulesBox, "grdRulePriority",
                      {QStringLiteral("ID"), QStringLiteral("Enabled"), QStringLiteral("Priority"),
                       QStringLiteral("Rule Type"), QStringLiteral("On Success..."), QStringLiteral("On Fail...")});
    FRuleMenu = new QMenu(this);
    FRuleMenu->setObjectName(QStringLiteral("ppRules"));
    FNewRule = AddMenuItem(FRuleMenu, "mnuNewRule", QStringLiteral("New Rule"));
    FEditRule = AddMenuItem(FRuleMenu, "mnuEditRule", QStringLiteral("Edit rule"));
    FDeleteRule = AddMenuItem(FRuleMenu, "mnuDeleteRule", QStringLiteral("Delete Rule"));
    FMoveUp = new QPushButton(QStringLiteral("Move Up"), rulesBox);
    FMoveUp->setObjectName(QStringLiteral("btnMoveUp"));
    FMoveDown = new QPushButton(QStringLiteral("Move Down"), rulesBox);
    FMoveDown->setObjectName(QStringLiteral("btnMoveDown"));
    FSaveRule = new QPushButton(QStringLiteral("Save Rule"), rulesBox);
    FSaveRule->setObjectName(QStringLiteral("btnSaveRule"));
    FCancelRule = new QPushButton(QStringLiteral("Cancel Rule"), rulesBox);
    FCancelRule->setObjectName(QStringLiteral("btnCancelRule"));
    auto *ruleButtons = new QHBoxLayout;
    ruleButtons->addWidget(FMoveUp);
    ruleButtons->addWidget(FMoveDown);
    ruleButtons->addStretch(1);
    ruleButtons->addWidget(FSaveRule);
    ruleButtons->addWidget(FCancelRule);
    auto *rulesLayout = new QVBoxLayout(rulesBox);
    rulesLayout->addWidget(FRules);
    rulesLayout->addLayout(ruleButtons);

    // Rule-type pages.
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pcRuleType"));
    auto *pick = new QWidget(FPages);
    pick->setObjectName(QStringLiteral("tsPickUnit"));
    // The page tag is the rule type code. ShowRule uses it to bring the matching page to the
    // front, and SaveRule stores the tag of the page in front as the rule's type.
    pick->setProperty(kTag, kRuleTypePicking);
    // Stored as the index: N/A is "0", Ascending "1", Descending "2".
    FPickBinPriority = radioGroup(pick, "rgPickBinPriority", QStringLiteral(" BIN Priority "),
                                  {QStringLiteral("N/A"), QStringLiteral("Ascending"), QStringLiteral("Descending")},
                                  kParamPickBinPriority);
    FPickFailBulk = tagged(new QCheckBox(QStringLiteral("Fail Rule if higher priority stock is kept in Bulk"), pick),
                           kParamPickFailHigherPriorityInBulk);
    FPickFailBulk->setObjectName(QStringLiteral("chkPickFailHigherPriorityInBulk"));
    FPickFailPutaway = tagged(new QCheckBox(QStringLiteral("Fail Rule if higher priority stock is kept in Putaway"), pick),
                              kParamPickFailHigherPriorityInPutaway);
    FPickFailPutaway->setObjectName(QStringLiteral("chkPickFailHigherPriorityInPutaway"));
    auto *pickLayout = new QVBoxLayout(pick);
    pickLayout->addWidget(FPickBinPriority);
    pickLayout->addWidget(FPickFailBulk);
    pickLayout->addWidget(FPickFailPutaway);
    pickLayout->addStretch(1);
    FPages->addTab(pick, QStringLiteral("Pick Unit"));

    auto *bulk = new QWidget(FPages);
    bulk->setObjectName(QStringLiteral("tsBulkStorage"));
    bulk->setProperty(kTag, kRuleTypeBulk);
    // This group has no neutral entry, so "0" means ascending here, while in the pick group "0"
    // means N/A.
    FBulkStrategy = radioGroup(bulk, "rgBulkStockStrategy", QStringLiteral(" Stock Strategy "),
                               {QStringLiteral("BIN Priority Ascending"), QStringLiteral("BIN Priority Descending")},
                               kParamBulkStockStrategy);
    FBulkFailIfNoPick = tagged(new QCheckBox(QStringLiteral("Fail if no Pick Units are Defined"), bulk),
                               kParamBulkFailIfNoPick);
    FBulkFailIfNoPick->setObjectName(QStringLiteral("chkBulkFailIfNoPick"));
    FBulkBasedOnPick = tagged(new QCheckBox(QStringLiteral("Base BIN Priority on Pick Unit"), bulk),
                              kParamBulkPriorityBasedOnPick);
    FBulkBasedOnPick->setObjectName(QStringLiteral("chkBulkPriorityBasedOnPick"));
    FBulkAnyBin = tagged(new QCheckBox(QStringLiteral("Use any BIN Priority as Fallback"), bulk),
                         kParamBulkAnyBINOnNoPick);
    FBulkAnyBin->setObjectName(QStringLiteral("chkBulkAnyBINOnNoPick"));
    auto *bulkLayout = new QVBoxLayout(bulk);
    bulkLayout->addWidget(FBulkStrategy);
    bulkLayout->addWidget(FBulkFailIfNoPick);
    bulkLayout->addWidget(FBulkBasedOnPick);
    bulkLayout->addWidget(FBulkAnyBin);
    bulkLayout->addStretch(1);
    FPages->addTab(bulk, QStringLiteral("Bulk Storage"));

    auto *putaway = new QWidget(FPages);
    putaway->setObjectName(QStringLiteral("tsPutaway"));
    putaway->setProperty(kTag, kRuleTypePutaway);
    // The two radio buttons are separate parameters: each is saved under its own key as "1" or
    // "0". They exclude each other because they share the page as parent, so choosing the
    // specified area saves "0" for this one and "1" for the other.
    FAnyArea = tagged(new QRadioButton(QStringLiteral("Any Area marked as PutAway"), putaway), kParamPutawayPutAwayArea);
    FAnyArea->setObjectName(QStringLiteral("rbAnyPutawayArea"));
    FSpecifiedArea = tagged(new QRadioButton(QStringLiteral("Specified Area"), putaway), kParamPutawaySpecificArea);
    FSpecifiedArea->setObjectName(QStringLiteral("rbSpecifiedArea"));
    FArea = tagged(new TJHComboBox(putaway), kParamPutawayAreaID);
    FArea->setObjectName(QStringLiteral("cmbArea"));
    auto *putawayLayout = new QVBoxLayout(putaway);
    putawayLayout->addWidget(FAnyArea);
    putawayLayout->addWidget(FSpecifiedArea);
    putawayLayout->addWidget(FArea);
    putawayLayout->addStretch(1);
    FPages->addTab(putaway, QStringLiteral("Putaway"));

    FRuleEnabled = new QCheckBox(QStringLiteral("Rule Enabled"), this);
    FRuleEnabled->setObjectName(QStringLiteral("chkRuleEnabled"));

    // Both result field boxes offer the single entry NOTE3. With nothing selected, currentText is
    // empty, which SaveRule passes on as no field.
    auto fieldCombo = [](QWidget *parent, const char *name) {
        auto *c = new QComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        c->addItem(QStringLiteral("NOTE3"));
        return c;
    };
    // The success and failure buttons have different group boxes as parents, so each group keeps
    // its own choice. These groups belong to the form and not to a rule page, which keeps their
    // tagged buttons out of the parameters collected by taggedControls.
    FOnSuccess = new QGroupBox(QStringLiteral(" On Success... "), this);
    FOnSuccess->setObjectName(QStringLiteral("grpOnSuccess"));
    FSuccessNext = new QRadioButton(QStringLiteral("Evaluate Next Rule"), FOnSuccess);
    FSuccessNext->setObjectName(QStringLiteral("rbSuccessNext"));
    FSuccessNext->setProperty(kTag, kActionNext);
    FSuccessCommit = new QRadioButton(QStringLiteral("Perform Routing"), FOnSuccess);
    FSuccessCommit->setObjectName(QStringLiteral("rbSuccessCommit"));
    FSuccessCommit->setProperty(kTag, kActionCommit);
    FLogSuccess = new QCheckBox(QStringLiteral("Log Result to field = HUHEADER."), FOnSuccess);
    FLogSuccess->setObjectName(QStringLiteral("chkLogSuccess"));
    FSuccessField = fieldCombo(FOnSuccess, "cmbSuccessField");
    auto *successLayout = new QGridLayout(FOnSuccess);
    successLayout->addWidget(FSuccessNext, 0, 0, 1, 2);
    successLayout->addWidget(FSuccessCommit, 1, 0, 1, 2);
    successLayout->addWidget(FLogSuccess, 2, 0);
    successLayout->addWidget(FSuccessField, 2, 1);

    FOnFail = new QGroupBox(QStringLiteral(" On Rule Failure... "), this);
    FOnFail->setObjectName(QStringLiteral("grpOnFail"));
    FFailNext = new QRadioButton(QStringLiteral("Evaluate Next Rule"), FOnFail);
    FFailNext->setObjectName(QStringLiteral("rbFailNext"));
    FFailNext->setProperty(kTag, kActionNext);
    FFailRouteToBin = new QRadioButton(QStringLiteral("Route HU to BIN"), FOnFail);
    FFailRouteToBin->setObjectName(QStringLiteral("rbFailRouteToBin"));
    FFailRouteToBin->setProperty(kTag, kActionRouteToBin);
    FFailBin = new TJHComboBox(FOnFail);
    FFailBin->setObjectName(QStringLiteral("cmbFailBin"));
    FFailSkip = new QRadioButton(QStringLiteral("Do Not Route"), FOnFail);
    FFailSkip->setObjectName(QStringLiteral("rbFailSkip"));
    FFailSkip->setProperty(kTag, kActionSkipHU);
    FLogFailure = new QCheckBox(QStringLiteral("Log Result to field = HUHEADER."), FOnFail);
    FLogFailure->setObjectName(QStringLiteral("chkLogFailure"));
    FFailField = fieldCombo(FOnFail, "cmbFailField");
    auto *failLayout = new QGridLayout(FOnFail);
    failLayout->addWidget(FFailNext, 0, 0, 1, 2);
    failLayout->addWidget(FFailRouteToBin, 1, 0);
    failLayout->addWidget(FFailBin, 1, 1);
    failLayout->addWidget(FFailSkip, 2, 0, 1, 2);
    failLayout->addWidget(FLogFailure, 3, 0);
    failLayout->addWidget(FFailField, 3, 1);

    // Stands in for the pages and action groups while no rule is selected; ShowRule switches
    // between the two.
    FNoRule = new QLabel(QStringLiteral("No Rule Selected"), this);
    FNoRule->setObjectName(QStringLiteral("pnlNoRule"));
    FNoRule->setAlignment(Qt::AlignCenter);

    auto *ruleDetail = new QVBoxLayout;
    ruleDetail->addWidget(FRuleEnabled);
    ruleDetail->addWidget(FPages, 1);
    ruleDetail->addWidget(FOnSuccess);
    ruleDetail->addWidget(FOnFail);
    // The label and the tab widget have the same stretch. Hidden widgets take no space in a
    // layout, so whichever of the two is visible fills the column.
    ruleDetail->addWidget(FNoRule, 1);
    auto *left = new QVBoxLayout;
    left->addWidget(typesBox, 1);
    left->addWidget(detail);
    auto *middle = new QVBoxLayout;
    middle->addWidget(rulesBox, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(middle, 2);
    layout->addLayout(ruleDetail, 3);

    // NewRule asks for the rule type through this callable, so assigning another one changes how
    // the choice is made without touching NewRule. A false result cancels the new rule before
    // anything is written.
    RunRuleTypeDialog = [](TfrmSelectRuleType &d) { return d.exec() == QDialog::Accepted; };

    // Turns a method without arguments into a slot that runs through ShowErrorsOf, as Qt does not
    // support exceptions thrown out of a slot. The lambda takes no parameters, so the checked flag
    // of clicked and triggered is dropped.
    auto guarded = [this](void (TfrmAutoRoute::*action)()) {
        return [this, action] { ShowErrorsOf([this, action] { (this->*action)(); }); };
    };
    // The menu items are refreshed just before the popup, so they match the present row and
    // rights. A scroll area reports this position in viewport coordinates, hence the mapping
    // through viewport() and not through the grid itself.
    connect(FTypes, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        UpdateMenus();
        FTypeMenu->popup(FTypes->viewport()->mapToGlobal(at));
    });
    connect(FRules, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        UpdateMenus();
        FRuleMenu->popup(FRules->viewport()->mapToGlobal(at));
    });
    connect(FNewType, &QAction::triggered, this, guarded(&TfrmAutoRoute::NewRouteType));
    connect(FEditType, &QAction::triggered, this, guarded(&TfrmAutoRoute::EditRouteType));
    connect(FDeleteType, &QAction::triggered, this, guarded(&TfrmAutoRoute::DeleteRouteType));
    connect(FNewRule, &QAction::triggered, this, guarded(&TfrmAutoRoute::NewRule));
    connect(FEditRule, &QAction::triggered, this, guarded(&TfrmAutoRoute::EditRule));
    connect(FDeleteRule, &QAction::triggered, this, guarded(&TfrmAutoRoute::DeleteRule));
    connect(FSaveType, &QPushButton::clicked, this, guarded(&TfrmAutoRoute::SaveRouteType));
    connect(FCancelType, &QPushButton::clicked, this, guarded(&TfrmAutoRoute::CancelRouteType));
    connect(FSaveRule, &QPushButton::clicked, this, guarded(&TfrmAutoRoute::SaveRule));
    connect(FCancelRule, &QPushButton::clicked, this, guarded(&TfrmAutoRoute::CancelRule));
    connect(FMoveUp, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { MoveRule(true); }); });
    connect(FMoveDown, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { MoveRule(false); }); });
    // The signal also fires when code empties or refills the grid. FLoading holds it back then, so
    // the detail is not read for rows that are about to disappear; the loading code does the
    // refresh itself once the rows are in place.
    connect(FTypes, &QTableWidget::currentCellChanged, this, [this] {
        if (!FLoading)
            ShowErrorsOf([this] { typeChanged(); });
    });
    // The edit state is refreshed as well because the move buttons depend on whether a rule is
    // selected.
    connect(FRules, &QTableWidget::currentCellChanged, this, [this] {
        if (!FLoading)
            ShowErrorsOf([this] {
                UpdateEditState();
                ShowRule();
            });
    });
    // clicked fires on user action and not on setChecked. ShowRule can therefore check these
    // buttons without running setAreaMode, and setAreaMode does not call itself.
    connect(FAnyArea, &QRadioButton::clicked, this, [this] { setAreaMode(false); });
    connect(FSpecifiedArea, &QRadioButton::clicked, this, [this] { setAreaMode(true); });

    // The combo boxes must be filled before the types are loaded: LoadRouteTypes ends in
    // typeChanged, which selects bins by key in those boxes.
    ShowErrorsOf([this] {
        fillBinCombos();
        UpdateEditState();
        LoadRouteTypes();
    });
}

TfrmAutoRoute::~TfrmAutoRoute() = default;

void TfrmAutoRoute::FormShow()
{
    TfrmBase::FormShow();
    SetFormLoading(false);
}

// Fills the three bin boxes with the same list and the area box with its own. Entry 0 of a bin box
// is "[none]" with key "0", the value that stands for no bin in SaveType and in the rule settings;
// typeChanged and ShowRule rely on that position.
void TfrmAutoRoute::fillBinCombos()
{
    for (TJHComboBox *box : {FDefaultFailBin, FDefaultSuccessBin, FFailBin}) {
        box->Clear();
        box->AddItem(QStringLiteral("[none]"), QStringLiteral("0"));
    }
    FQuery->Close();
    FQuery->SetSQL(QStringLiteral("Select BINID, BINNO, BINDESC From BINS Order by BINNO"));
    FQuery->Execute();
    while (!FQuery->Eof()) {
        // A blank description adds no separator: bin "A1" with description " Front " becomes "A1 -
        // Front", with only spaces it stays "A1".
        const QString desc = FQuery->FieldByName("BINDESC").AsString().trimmed();
        const QString text = FQuery->FieldByName("BINNO").AsString()
                             + (desc.isEmpty() ? QString() : QStringLiteral(" - ") + desc);
        for (TJHComboBox *box : {FDefaultFailBin, FDefaultSuccessBin, FFailBin})
            box->AddItem(text, FQuery->FieldByName("BINID").AsString());
        FQuery->Next();
    }
    FQuery->Close();
    for (TJHComboBox *box : {FDefaultFailBin, FDefaultSuccessBin, FFailBin})
        box->setCurrentIndex(0);

    FArea->Clear();
    FQuery->SetSQL(QStringLiteral("Select AREAID, AREANO, AREADESC From AREAS Order by AREANO"));
    FQuery->Execute();
    while (!FQuery->Eof()) {
        FArea->AddItem(FQuery->FieldByName("AREANO").AsString() + QStringLiteral(" - ")
                           + FQuery->FieldByName("AREADESC").AsString(),
                       FQuery->FieldByName("AREAID").AsString());
        FQuery->Next();
    }
    FQuery->Close();
    // The area box has no "[none]" entry, so with no areas it stays at -1, which SaveRule turns
    // into a NULL parameter.
    FArea->setCurrentIndex(FArea->count() > 0 ? 0 : -1);
}

// Gives 0 when no row is current. Callers treat 0 as no type, so they can test the id without
// looking at the grid.
int TfrmAutoRoute::CurrentTypeID() const
{
    const int row = FTypes->currentRow();
    return row >= 0 && FTypes->item(row, 0) ? FTypes->item(row, 0)->text().toInt() : 0;
}

int TfrmAutoRoute::CurrentRuleID() const
{
    const int row = FRules->currentRow();
    return row >= 0 && FRules->item(row, 0) ? FRules->item(row, 0)->text().toInt() : 0;
}

// Moving to another row fires currentCellChanged and so loads the detail. If the row is already
// current nothing fires, and an unknown id leaves the selection where it was.
void TfrmAutoRoute::SelectType(int id)
{
    for (int r = 0; r < FTypes->rowCount(); ++r)
        if (FTypes->item(r, 0)->text().toInt() == id)
            FTypes->setCurrentCell(r, 0);
}

// As with SelectType, no signal comes when the row is already current, so callers that need fresh
// controls call ShowRule themselves afterwards.
void TfrmAutoRoute::SelectRule(int id)
{
    for (int r = 0; r < FRules->rowCount(); ++r)
        if (FRules->item(r, 0)->text().toInt() == id)
            FRules->setCurrentCell(r, 0);
}

// Rebuilds the list and keeps the selection by id. Id and row number have to be read before the
// grid is emptied, since both are gone after that.
void TfrmAutoRoute::LoadRouteTypes()
{
    const int keep = CurrentTypeID();
    const int keepRow = FTypes->currentRow();
    FLoading = true;
    FTypes->setRowCount(0);
    FQuery->Close();
    // The left joins keep types without a bin in the list; their missing bin number comes back as
    // NULL and is shown as "NONE".
    FQuery->SetSQL(QStringLiteral("Select a.AUTOROUTEID, a.AUTOROUTENO, a.DESCRIPTION, fb.BINNO as FAILBIN, "
                                  "sb.BINNO as SUCCESSBIN From AUTOROUTE a "
                                  "left join BINS fb on fb.BINID = a.DEFFAILBINID "
                                  "left join BINS sb on sb.BINID = a.DEFSUCCESSBINID Order by a.AUTOROUTEID"));
    FQuery->Execute();
    while (!FQuery->Eof()) {
        const int row = FTypes->rowCount();
        FTypes->insertRow(row);
        setCell(FTypes, row, 0, FQuery->FieldByName("AUTOROUTEID").AsString());
        setCell(FTypes, row, 1, FQuery->FieldByName("AUTOROUTENO").AsString());
        const TField &fail = FQuery->FieldByName("FAILBIN");
        setCell(FTypes, row, 2, fail.IsNull() ? QStringLiteral("NONE") : fail.AsString());
        const TField &success = FQuery->FieldByName("SUCCESSBIN");
        setCell(FTypes, row, 3, success.IsNull() ? QStringLiteral("NONE") : success.AsString());
        setCell(FTypes, row, 4, FQuery->FieldByName("DESCRIPTION").AsString());
        FQuery->Next();
    }
    FQuery->Close();
    FLoading = false;
    int target = -1;
    for (int r = 0; r < FTypes->rowCount(); ++r)
        if (FTypes->item(r, 0)->text().toInt() == keep)
            target = r;
    // The kept type is gone, so the row at the same position takes over, or the last one. Deleting
    // row 2 of three rows leaves two, and qBound(0, 2, 1) gives row 1. With no earlier selection
    // keepRow is -1 and the result is row 0.
    if (target < 0 && FTypes->rowCount() > 0)
        target = qBound(0, keepRow, FTypes->rowCount() - 1);
    FLoading = true;
    // Selected with signals held back and followed by a direct typeChanged call, so the detail is
    // loaded once whether or not the row number changed. In an empty list the target is -1, which
    // leaves no current cell.
    FTypes->setCurrentCell(target, 0);
    FLoading = false;
    typeChanged();
}

// Shows the current type and its rules. The inputs are emptied first, so with no type selected, or
// one no longer found in the table, nothing of the previous type remains.
void TfrmAutoRoute::typeChanged()
{
    const int id = CurrentTypeID();
    FName->clear();
    FDescription->clear();
    FDefaultFailBin->setCurrentIndex(0);
    FDefaultSuccessBin->setCurrentIndex(0);
    if (id) {
        FQuery->Close();
        FQuery->SetSQL(QStringLiteral("Select AUTOROUTENO, DESCRIPTION, DEFFAILBINID, DEFSUCCESSBINID From AUTOROUTE "
                                      "Where AUTOROUTEID = :ID"));
        FQuery->ParamByName("ID").SetAsInteger(id);
        FQuery->Execute();
        if (!FQuery->Eof()) {
            FName->setText(FQuery->FieldByName("AUTOROUTENO").AsString());
            FDescription->setText(FQuery->FieldByName("DESCRIPTION").AsString());
            selectKey(FDefaultFailBin, QString::number(FQuery->FieldByName("DEFFAILBINID").AsInteger()));
            selectKey(FDefaultSuccessBin, QString::number(FQuery->FieldByName("DEFSUCCESSBINID").AsInteger()));
        }
        FQuery->Close();
    }
    // loadRules selects its row with signals held back, so ShowRule has to be called here.
    // UpdateEditState follows because the move buttons and the menus depend on the rule row that
    // is now current.
    loadRules();
    ShowRule();
    UpdateEditState();
}

// Refills the rule list of the current type and keeps the rule by id, or takes the first row if it
// is gone. The selection is made while FLoading is set, so the rule controls are not refreshed;
// that is left to the caller.
void TfrmAutoRoute::loadRules()
{
    const int keep = CurrentRuleID();
    FLoading = true;
    FRules->setRowCount(0);
    const int typeId = CurrentTypeID();
    if (typeId) {
        FQuery->Close();
        // The left joins keep a rule visible even if its type or an action has no matching row.
        // RULEID as second sort key gives rules of equal priority a fixed order.
        FQuery->SetSQL(QStringLiteral(
            "Select r.RULEID, r.ENABLED, r.PRIORITY, t.RULETYPENO, s.ACTIONNO as SUCCEED, f.ACTIONNO as FAIL "
            "From AUTOROUTE_RULES r left join AUTOROUTE_RULETYPES t on t.RULETYPEID = r.RULETYPEID "
            "left join AUTOROUTE_ACTION s on s.ACTIONID = r.SUCCEEDACTIONID "
            "left join AUTOROUTE_ACTION f on f.ACTIONID = r.FAILACTIONID "
            "Where r.AUTOROUTEID = :ID Order by r.PRIORITY, r.RULEID"));
        FQuery->ParamByName("ID").SetAsInteger(typeId);
        FQuery->Execute();
        while (!FQuery->Eof()) {
            const int row = FRules->rowCount();
            FRules->insertRow(row);
            setCell(FRules, row, 0, FQuery->FieldByName("RULEID").AsString());
            auto *enabled = new QTableWidgetItem;
            // Without the user-checkable flag the check mark is display only; Enabled is changed
            // through the rule's own check box and SaveRule.
            enabled->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            enabled->setCheckState(FQuery->FieldByName("ENABLED").AsInteger() == 1 ? Qt::Checked : Qt::Unchecked);
            FRules->setItem(row, 1, enabled);
            setCell(FRules, row, 2, FQuery->FieldByName("PRIORITY").AsString());
            setCell(FRules, row, 3, FQuery->FieldByName("RULETYPENO").AsString());
            setCell(FRules, row, 4, FQuery->FieldByName("SUCCEED").AsString());
            setCell(FRules, row, 5, FQuery->FieldByName("FAIL").AsString());
            FQuery->Next();
        }
        FQuery->Close();
    }
    int target = FRules->rowCount() > 0 ? 0 : -1;
    for (int r = 0; r < FRules->rowCount(); ++r)
        if (FRules->item(r, 0)->text().toInt() == keep)
            target = r;
    FRules->setCurrentCell(target, 0);
    FLoading = false;
}

// The page in front decides both the rule type and the set of parameters that SaveRule writes.
// Switching tabs during an edit therefore changes the type of the rule.
QWidget *TfrmAutoRoute::activePage() const
{
    return FPages->currentWidget();
}

// Collects the parameter controls of a page at any depth. The page's own tag is not included,
// because findChildren leaves out the object it is called on, and the buttons inside a radio group
// carry no tag, so a group counts once.
QList<QWidget *> TfrmAutoRoute::taggedControls(QWidget *page) const
{
    QList<QWidget *> out;
    for (QWidget *w : page->findChildren<QWidget *>())
        if (w->property(kTag).isValid() && !w->property(kTag).toString().isEmpty())
            out.append(w);
    return out;
}

// Qt refuses to uncheck the checked button of an exclusive pair, so the switch is done by the call
// that checks the other one. With specified false the first call changes nothing and the second
// moves the mark. The area box can be used only in this mode and during a rule edit.
void TfrmAutoRoute::setAreaMode(bool specified)
{
    FSpecifiedArea->setChecked(specified);
    FAnyArea->setChecked(!specified);
    FArea->setEnabled(specified && EditingRule);
}

// Loads the current rule from the database into the controls, in two reads: first the parameters,
// then the rule row. It overwrites what the user has typed, so SaveRule skips it when the write
// failed.
void TfrmAutoRoute::ShowRule()
{
    const int ruleId = CurrentRuleID();
    if (!ruleId) {
        FPages->hide();
        FOnSuccess->hide();
        FOnFail->hide();
        FRuleEnabled->setEnabled(false);
        FNoRule->show();
        return;
    }
    FQuery->Close();
    FQuery->SetSQL(QStringLiteral("Select PARAMNAME, PARAMVALUE From AUTOROUTE_RULEPARAMS Where RULEID = :ID"));
    FQuery->ParamByName("ID").SetAsInteger(ruleId);
    FQuery->Execute();
    // Collected completely before any control is touched, as the controls are looked up by key and
    // not in row order. If a name occurs twice, the value read last counts.
    QHash<QString, std::optional<QString>> params;
    while (!FQuery->Eof()) {
        const TField &v = FQuery->FieldByName("PARAMVALUE");
        params.insert(FQuery->FieldByName("PARAMNAME").AsString(),
                      v.IsNull() ? std::nullopt : std::optional<QString>(v.AsString()));
        FQuery->Next();
    }
    FQuery->Close();
    // Pages other than the one of the rule's type are filled too, so stored values for them are
    // visible if the user switches tabs.
    for (int p = 0; p < FPages->count(); ++p) {
        for (QWidget *w : taggedControls(FPages->widget(p))) {
            const QString key = w->property(kTag).toString();
            // A key without a row leaves its control unchanged. A new rule has no parameter rows,
            // which is why NewRule calls ResetRuleParameters before the rule is shown.
            if (!params.contains(key))
                continue;
            // NULL is read as empty text, which selects entry 0 in a radio group and clears a
            // check box or radio button.
            const QString value = params.value(key).value_or(QString());
            // Radio groups are tested by their mark as well as their class. The QAbstractButton
            // branch serves both check boxes and single radio buttons. A stored "2" selects the
            // third entry of a group, whereas a button is checked by exactly "1".
            if (auto *box = qobject_cast<QGroupBox *>(w); box && box->property(kRadioGroup).toBool())
                setItemIndex(box, value.toInt());
            else if (auto *combo = qobject_cast<TJHComboBox *>(w))
                selectKey(combo, value);
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                button->setChecked(value == u"1");
            else if (auto *edit = qobject_cast<QLineEdit *>(w))
                edit->setText(value);
        }
    }
    // Setting the radio buttons in code does not emit clicked, so the area box has to be brought
    // in line here.
    FArea->setEnabled(FSpecifiedArea->isChecked() && EditingRule);

    FQuery->SetSQL(QStringLiteral(
        "Select r.ENABLED, t.RULETYPENO, f.ACTIONNO as FAIL, s.ACTIONNO as SUCCEED, r.FAILBINID, r.LOGFAILURE, "
        "r.LOGSUCCEED, r.FAILRESULTFIELD, r.SUCCEEDRESULTFIELD From AUTOROUTE_RULES r "
        "left join AUTOROUTE_RULETYPES t on t.RULETYPEID = r.RULETYPEID "
        "left join AUTOROUTE_ACTION f on f.ACTIONID = r.FAILACTIONID "
        "left join AUTOROUTE_ACTION s on s.ACTIONID = r.SUCCEEDACTIONID Where r.RULEID = :ID"));
    FQuery->ParamByName("ID").SetAsInteger(ruleId);
    FQuery->Execute();
    // The rule may have been deleted by someone else since the list was read; the settings below
    // are then left alone.
    if (FQuery->Eof()) {
        FQuery->Close();
        return;
    }
    // The row is copied into locals and the query closed before the controls are set, so the
    // exceptions below leave no open result behind.
    const QString ruleType = FQuery->FieldByName("RULETYPENO").AsString();
    const QString fail = FQuery->FieldByName("FAIL").AsString();
    const QString succeed = FQuery->FieldByName("SUCCEED").AsString();
    const bool enabled = FQuery->FieldByName("ENABLED").AsInteger() == 1;
    const int failBin = FQuery->FieldByName("FAILBINID").AsInteger();
    const bool logFailure = FQuery->FieldByName("LOGFAILURE").AsInteger() == 1;
    const bool logSucceed = FQuery->FieldByName("LOGSUCCEED").AsInteger() == 1;
    const QString failField = FQuery->FieldByName("FAILRESULTFIELD").AsString();
    const QString succeedField = FQuery->FieldByName("SUCCEEDRESULTFIELD").AsString();
    FQuery->Close();

    // The pages are searched by tag, so their order is free. A rule type without a page leaves the
    // present page in front.
    for (int p = 0; p < FPages->count(); ++p)
        if (FPages->widget(p)->property(kTag).toString() == ruleType)
            FPages->setCurrentIndex(p);
    FPages->show();
    FOnSuccess->show();
    FOnFail->show();
    FNoRule->hide();
    FRuleEnabled->setChecked(enabled);
    FRuleEnabled->setEnabled(EditingRule);

    // Checking one button clears the others of its group. A code other than the three known ones
    // raises, unlike in SaveRule, where route to bin is the fallback.
    if (fail == kActionNext)
        FFailNext->setChecked(true);
    else if (fail == kActionSkipHU)
        FFailSkip->setChecked(true);
    else if (fail == kActionRouteToBin)
        FFailRouteToBin->setChecked(true);
    else
        throw Exception(QStringLiteral("Invalid Fail Action"));
    if (succeed == kActionNext)
        FSuccessNext->setChecked(true);
    else if (succeed == kActionCommit)
        FSuccessCommit->setChecked(true);
    else
        throw Exception(QStringLiteral("Invalid Succeed Action"));
    // A bin that is not in the box is shown as "[none]". Saving the rule afterwards stores what
    // the box shows.
    selectKey(FFailBin, QString::number(failBin));
    if (FFailBin->currentIndex() < 0)
        FFailBin->setCurrentIndex(0);
    FLogFailure->setChecked(logFailure);
    FLogSuccess->setChecked(logSucceed);
    // A field name that is not in the list, an empty one included, gives -1 and clears the box.
    // Its text is then empty, so a rule saved without a field is saved that way again.
    FFailField->setCurrentIndex(FFailField->findText(failField));
    FSuccessField->setCurrentIndex(FSuccessField->findText(succeedField));
}

// Applies the current mode to all controls and has to run after any change of EditingType,
// EditingRule or the current row. In browse mode the lists are usable and the inputs locked; in an
// edit mode it is the reverse for the part being edited.
void TfrmAutoRoute::UpdateEditState()
{
    const bool browse = !EditingType && !EditingRule;
    FTypes->setEnabled(browse);
    FRules->setEnabled(browse);
    const bool canMove = browse && CurrentRuleID() && gCore->HasAction(TCAutoRouteTypes::kEditRight);
    FMoveUp->setEnabled(canMove);
    FMoveDown->setEnabled(canMove);
    for (QWidget *w : std::initializer_list<QWidget *>{FName, FDescription, FDefaultFailBin, FDefaultSuccessBin,
                                                       FSaveType, FCancelType})
        w->setEnabled(EditingType);
    // Disabling the tab widget and the groups also disables what is inside them, and the tabs, so
    // the rule type cannot be switched outside an edit.
    for (QWidget *w : std::initializer_list<QWidget *>{FPages, FOnSuccess, FOnFail, FRuleEnabled, FSaveRule,
                                                       FCancelRule})
        w->setEnabled(EditingRule);
    // Rules are never given "Evaluate Next Rule" on success here; a stored one still shows.
    FSuccessNext->setEnabled(false);
    // A child that was disabled explicitly stays so when its parent is enabled, so the area box
    // needs its own state for the chosen area mode.
    FArea->setEnabled(EditingRule && FSpecifiedArea->isChecked());
    UpdateMenus();
}

// Menu items need the edit right and browse mode. New Routing Type needs no selection, so it also
// works with an empty list; a new rule needs a type to belong to.
void TfrmAutoRoute::UpdateMenus()
{
    const bool edit = gCore->HasAction(TCAutoRouteTypes::kEditRight);
    const bool browse = !EditingType && !EditingRule;
    FNewType->setEnabled(edit && browse);
    FEditType->setEnabled(edit && browse && CurrentTypeID());
    FDeleteType->setEnabled(edit && browse && FTypes->rowCount() > 0);
    FNewRule->setEnabled(edit && browse && CurrentTypeID());
    FEditRule->setEnabled(edit && browse && FRules->rowCount() > 0);
    FDeleteRule->setEnabled(edit && browse && FRules->rowCount() > 0);
}

// Puts the parameter controls of all pages back to their starting values without writing anything.
// Values of the rule shown before would otherwise carry over into a new rule and be stored with
// its first save.
void TfrmAutoRoute::ResetRuleParameters()
{
    setItemIndex(FPickBinPriority, 0);
    FPickFailBulk->setChecked(false);
    FPickFailPutaway->setChecked(false);
    FBulkFailIfNoPick->setChecked(false);
    FBulkBasedOnPick->setChecked(false);
    FBulkAnyBin->setChecked(false);
    setItemIndex(FBulkStrategy, 0);
    FArea->setCurrentIndex(FArea->count() > 0 ? 0 : -1);
    setAreaMode(false);
}

// Runs an action in a transaction and tells the caller whether it was committed. Callers leave
// edit mode and reload only on true, so after a failure the user's input is still there to correct
// and save again.
bool TfrmAutoRoute::write(const std::function<void()> &action)
{
    try {
        TPgTransaction transaction(dmMain->dbMain());
        action();
        // Reached only if the action did not throw. On an exception the transaction object is
        // destroyed without a Commit, and that happens before the handler below runs.
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        // The action works on the form's own query and may have stopped halfway through a result,
        // so it is closed before the next read.
        FQuery->Close();
        ShowException(e);
        return false;
    }
}

// Creates the row first and then opens it for editing. The new type is therefore already committed
// when the user starts typing.
void TfrmAutoRoute::NewRouteType()
{
    int id = 0;
    if (!write([&] { id = TCAutoRouteTypes(*gCore, *FQuery).NewType(); }))
        return;
    LoadRouteTypes();
    // The reload kept the old selection, so the new row is picked by its id. That fires
    // typeChanged and fills the inputs before editing begins.
    SelectType(id);
    EditRouteType();
}

// Tests the right and the selection itself because it is also called directly by NewRouteType,
// without passing through the menu state.
void TfrmAutoRoute::EditRouteType()
{
    if (!gCore->HasAction(TCAutoRouteTypes::kEditRight) || !CurrentTypeID())
        return;
    EditingType = true;
    UpdateEditState();
}

// The id is taken from the current row, which cannot have changed during the edit because the
// lists are disabled.
void TfrmAutoRoute::SaveRouteType()
{
    const int id = CurrentTypeID();
    if (!write([&] {
            TCAutoRouteTypes(*gCore, *FQuery)
                .SaveType(id, FName->text(), FDescription->text(), FDefaultFailBin->ActualInt(),
                          FDefaultSuccessBin->ActualInt());
        }))
        return;
    // Cleared before the reload, because LoadRouteTypes ends in UpdateEditState, which reads the
    // flag to unlock the lists.
    EditingType = false;
    LoadRouteTypes();
}

// Drops the input by loading the stored values again. A type just created by NewRouteType stays in
// the table with the values it was created with, as its insert was committed earlier.
void TfrmAutoRoute::CancelRouteType()
{
    EditingType = false;
    LoadRouteTypes();
}

// The reload no longer finds the deleted id and moves to the neighbouring row. Rules and
// parameters of the type go with it, in the same transaction.
void TfrmAutoRoute::DeleteRouteType()
{
    const int id = CurrentTypeID();
    if (!id || !write([&] { TCAutoRouteTypes(*gCore, *FQuery).DeleteType(id); }))
        return;
    LoadRouteTypes();
}

// Asks for a rule type, creates the rule and opens it for editing. The row is committed before
// editing starts, so Cancel Rule keeps it.
void TfrmAutoRoute::NewRule()
{
    const int typeId = CurrentTypeID();
    if (!typeId || !gCore->HasAction(TCAutoRouteTypes::kEditRight))
        return;
    TfrmSelectRuleType dialog(this);
    FQuery->Close();
    FQuery->SetSQL(QStringLiteral("Select RULETYPENO From AUTOROUTE_RULETYPES Order by RULETYPEID"));
    FQuery->Execute();
    while (!FQuery->Eof()) {
        dialog.RuleTypes.append(FQuery->Fields(0).AsString());
        FQuery->Next();
    }
    // Closed before the dialog runs, since a modal dialog processes events and other code on this
    // form may need the query meanwhile.
    FQuery->Close();
    if (!RunRuleTypeDialog(dialog))
        return;
    int id = 0;
    if (!write([&] { id = TCAutoRouteTypes(*gCore, *FQuery).NewRule(typeId, dialog.SelectedRuleType); }))
        return;
    // Has to come before the rule is shown: the new rule has no parameter rows, so ShowRule leaves
    // these starting values in place.
    ResetRuleParameters();
    loadRules();
    SelectRule(id);
    // Set after SelectRule and followed by an explicit ShowRule. For the first rule of a type,
    // loadRules has already landed on its row, so SelectRule fires no signal and the controls
    // would still show the state without a rule.
    EditingRule = true;
    UpdateEditState();
    ShowRule();
}

void TfrmAutoRoute::EditRule()
{
    if (!gCore->HasAction(TCAutoRouteTypes::kEditRight) || !CurrentRuleID())
        return;
    EditingRule = true;
    UpdateEditState();
}

// Gathers the settings and the parameters of the page in front and writes them together.
// Parameters on the other pages are not passed on.
void TfrmAutoRoute::SaveRule()
{
    const int ruleId = CurrentRuleID();
    if (!ruleId)
        return;
    QWidget *page = activePage();
    TAutoRouteRuleSettings s;
    s.Enabled = FRuleEnabled->isChecked();
    s.RuleType = page->property(kTag).toString();
    s.FailBinID = FFailBin->ActualInt();
    s.FailResultField = FFailField->currentText();
    s.LogFailure = FLogFailure->isChecked();
    // The "next" button is disabled, so it can be checked here only if the stored rule had that
    // action. Such a rule keeps it until the user picks Perform Routing.
    s.SucceedAction = FSuccessNext->isChecked() ? kActionNext : kActionCommit;
    // Route to bin is also the result when no failure button is checked. The failure bin is passed
    // on whichever action is chosen.
    s.FailAction = FFailNext->isChecked() ? kActionNext : FFailSkip->isChecked() ? kActionSkipHU : kActionRouteToBin;
    s.LogSucceed = FLogSuccess->isChecked();
    s.SucceedResultField = FSuccessField->currentText();
    QList<TAutoRouteParamValue> params;
    // Mirrors the type tests in ShowRule, so both loops must be extended together for a new kind
    // of control. On the pick page with Descending and only the bulk box ticked, the values are
    // "2", "1" and "0".
    for (QWidget *w : taggedControls(page)) {
        const QString key = w->property(kTag).toString();
        if (auto *box = qobject_cast<QGroupBox *>(w); box && box->property(kRadioGroup).toBool())
            params.append({key, QString::number(itemIndex(box))});
        else if (auto *combo = qobject_cast<TJHComboBox *>(w))
            params.append({key, combo->currentIndex() < 0 ? std::nullopt : std::optional<QString>(combo->Actual())});
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            params.append({key, button->isChecked() ? QStringLiteral("1") : QStringLiteral("0")});
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            params.append({key, edit->text()});
    }
    // The rule row and its parameters in one transaction: a failure keeps both.
    const bool saved = write([&] { TCAutoRouteTypes(*gCore, *FQuery).SaveRule(ruleId, s, params); });
    // On failure the flag stays set, so the controls remain open with the user's values. On
    // success it must be cleared before ShowRule, which derives enabled states from it.
    if (saved)
        EditingRule = false;
    UpdateEditState();
    if (saved) {
        loadRules();
        SelectRule(ruleId);
        ShowRule();
    }
}

// Leaves edit mode and shows the stored rule again. The flag is cleared first so that the refresh
// below sees browse mode.
void TfrmAutoRoute::CancelRule()
{
    EditingRule = false;
    const int ruleId = CurrentRuleID();
    UpdateEditState();
    loadRules();
    SelectRule(ruleId);
    ShowRule();
}

// Does not test the right itself; the operation raises without it and write() reports that.
// loadRules then falls back to the first rule, or to none, in which case ShowRule brings up the
// label.
void TfrmAutoRoute::DeleteRule()
{
    const int ruleId = CurrentRuleID();
    if (!ruleId || !write([&] { TCAutoRouteTypes(*gCore, *FQuery).DeleteRule(ruleId); }))
        return;
    loadRules();
    ShowRule();
    UpdateEditState();
}

// Moves are refused during an edit, because the reload below would replace unsaved input with
// stored values.
void TfrmAutoRoute::MoveRule(bool up)
{
    const int ruleId = CurrentRuleID();
    if (!ruleId || EditingType || EditingRule)
        return;
    if (!write([&] { TCAutoRouteTypes(*gCore, *FQuery).MoveRule(ruleId, up); }))
        return;
    // The list is sorted by priority, so the moved rule comes back on another row and is found by
    // its id. With priorities 1, 2, 3, moving the third up gives it priority 2 and it stays
    // selected in the second row, ready for another move.
    loadRules();
    SelectRule(ruleId);
    ShowRule();
    UpdateEditState();
}
