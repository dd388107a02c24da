/*
 * Runs three tabs that work on the current row of the bin list in FContext.Bins: finding items and
 * assigning them to bins, the replenishment settings, and the decanting settings. The Load methods
 * copy the current bin into the controls, a user's edit enables that tab's Update button, and
 * Update writes the values and reloads the list through FContext.ShowBins. FLoadingPickFace is
 * shared by both settings tabs and tells values set by code from edits by the user. Writing goes
 * through a TCBinMaintenance or TCRPLSetup made for the one operation on FContext.Write, while
 * FRead serves the dimension drop-down. The click handlers do their work inside ShowErrorsOf. The
 * same bin list is also walked row by row to unassign bins in bulk and to export the set-up file.
 */
#include "setup/bins/ufrmBinPickFaces.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLookupTable.h"
#include "core/dialogs/ufrmAreasSelection.h"
#include "core/dialogs/ufrmLog.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uEnquiryParts.h"
#include "core/grid/uGridRoutines.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/ufrmBase.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "setup/bins/uBinMaintenance.h"
#include "setup/bins/uRPLSetup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace binmaintpickface_detail {

// SearchClick compares the combos' current text with this. A match means no restriction, sent on
// as id 0 or, for the department, as an empty string.
const QString kPickFaceAll = QStringLiteral("[all]");
constexpr int kMaxUnits = 9999999;

// The source-dimension combo: opening its list fills it with the item's ratios first.
class TDimRatioCombo : public TJHComboBox
{
public:
    using TJHComboBox::TJHComboBox;
    // Left unset, the combo opens like a plain one. The handler runs on the GUI thread before the
    // list appears, so a slow one delays the opening.
    std::function<void()> OnDropDown;
    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        // The base call must come last: it shows the entries present at that moment, so filling
        // afterwards would open the old list.
        TJHComboBox::showPopup();
    }
};

// Both pointers refer to string literals, so the table needs no ownership or clean-up. The texts
// are read as Latin-1 and must stay within it.
struct TSearchEditDef {
    const char *Name;
    const char *Caption;
};

// Name serves twice, as the edit's object name and as its key in FSearchEdits. SearchClick asks
// for the edits by these same names, so a renamed or added row needs a matching change there. The
// order here is the order on the panel.
const TSearchEditDef kPickFaceSearchEdits[] = {
    {"edtSearchItemAtt1", "ItemAtt1"}, {"edtSearchItemAtt2", "ItemAtt2"}, {"edtSearchStyleNo", "Style"},
    {"edtSearchSizeDesc", "Size"},     {"edtSearchColourDesc", "Colour"}, {"edtSearchSKUNo", "SKU"},
};

// The caller's owner widget becomes the parent and deletes the spin box. QSpinBox forces values
// into its range, so a loaded -5 shows as 0 and 12000000 shows as 9999999.
QSpinBox *UnitSpin(QWidget *owner, const char *name)
{
    auto *spin = new QSpinBox(owner);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(0, kMaxUnits);
    return spin;
}

// The cursor and the splash go back however the work ends.
class TPickFaceBusy
{
public:
    // steps is the number of Step calls that fill the bar: the record count for an export, the
    // line count for an import. The wait cursor goes on Qt's stack of override cursors, so the
    // destructor has to take off exactly one.
    TPickFaceBusy(const QString &message, int steps)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FSplash = new TfrmProgressSplash;
        FSplash->SetMessage(message);
        FSplash->pgbMain()->setRange(0, steps);
        FSplash->pgbMain()->setValue(0);
        FSplash->SetStoppable(true);
        FSplash->show();
    }
    ~TPickFaceBusy()
    {
        // FSplash is a QPointer and turns null if the window has already been destroyed, which
        // makes this test enough before closing it.
        if (FSplash)
            FSplash->close();
        QApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and close the splash while the first object
    // still needs it.
    TPickFaceBusy(const TPickFaceBusy &) = delete;
    TPickFaceBusy &operator=(const TPickFaceBusy &) = delete;
    // A Stop ends the work silently; the caller's transaction rolls back with it.
    void Step()
    {
        // When the splash is gone the work carries on without progress, and there is no longer a
        // Stop to obey.
        if (!FSplash)
            return;
        FSplash->StepIt();
        // The bar moves first and Stop is looked at afterwards, so the row just handled is
        // finished before EAbort leaves the loop. The exception unwinds through the destructor,
        // which removes splash and cursor.
        if (FSplash->Stopped())
            throw EAbort();
    }

private:
    QPointer<TfrmProgressSplash> FSplash;
};

} // namespace binmaintpickface_detail

namespace bpf = binmaintpickface_detail;

// The base class is initialised before FContext, so context.Screen is read before the context is
// moved from; the body must use FContext from then on. The context's Bins query has to exist
// already, because building the replenishment page ends with a first load from it.
TfrmBinPickFaces::TfrmBinPickFaces(TBinPickFaceContext context, QWidget *assignPage, QWidget *replenishmentPage,
                                   QWidget *decantingPage)
    : QObject(context.Screen), FContext(std::move(context))
{
    // A query of its own lets the dimension list be read without touching FContext.Write.
    FRead = new TPgQuery(&dmMain->dbMain(), FContext.Screen);
    FRead->setObjectName(QStringLiteral("qryRead"));
    BuildAssignPage(assignPage);
    BuildReplenishmentPage(replenishmentPage);
    BuildDecantingPage(decantingPage);
}

// Active is tested first, so IsEmpty is asked of an open query only. The other methods call this
// before they read fields of the current bin.
bool TfrmBinPickFaces::HasRows() const
{
    return FContext.Bins->Active() && !FContext.Bins->IsEmpty();
}

// Returns 0 when there is no current bin. The callers that write test HasRows beforehand, so they
// do not send this 0 on as a bin id.
int TfrmBinPickFaces::CurrentBinID() const
{
    return HasRows() ? FContext.Bins->FieldByName("BINID").AsInteger() : 0;
}

// The order matters: the customers are filled for the client that is current in FSearchClients, so
// the clients must be in place first.
void TfrmBinPickFaces::Fill()
{
    gCore->FillUserClients(FSearchClients, true);
    gCore->FillCustomersOfClient(FSearchCustomers, FSearchClients->currentText(), true);
    gCore->FillDepartments(FDepartments, true, false);
}

// --- building the pages

void TfrmBinPickFaces::BuildAssignPage(QWidget *page)
{
    // These four steps depend on each other. The list's layout takes in the search panel, the
    // popup hangs on the grid, and the wiring connects controls made by all three.
    BuildSearchPanel(page);
    BuildAssignList(page);
    BuildAssignPopup();
    WireAssignPage();
}

void TfrmBinPickFaces::BuildSearchPanel(QWidget *page)
{
    // Every criterion is a direct child of the panel: the long-search question counts them.
    FPanel2 = new QWidget(page);
    FPanel2->setObjectName(QStringLiteral("Panel2"));
    auto *grid = new QGridLayout(FPanel2);
    grid->setContentsMargins(0, 0, 0, 0);
    int at = 0;
    // Places label and control as a pair, five pairs to a row, with two grid columns for each
    // pair. The SKU edit is the eighth control, so at is 7: row 7 / 5 = 1, label in column 4 and
    // edit in column 5.
    auto place = [&](const QString &caption, QWidget *control) {
        grid->addWidget(new QLabel(caption, FPanel2), at / 5, (at % 5) * 2);
        grid->addWidget(control, at / 5, (at % 5) * 2 + 1);
        ++at;
    };
    auto combo = [&](const char *name, const QString &caption) {
        auto *box = new TJHComboBox(FPanel2);
        box->setObjectName(QLatin1String(name));
        place(caption, box);
        return box;
    };
    FSearchClients = combo("cmbSearchClients", QStringLiteral("Client"));
    FSearchCustomers = combo("cmbSearchCustomers", QStringLiteral("Cust"));
    for (const bpf::TSearchEditDef &searchEdit : bpf::kPickFaceSearchEdits) {
        auto *edit = new QLineEdit(FPanel2);
        edit->setObjectName(QLatin1String(searchEdit.Name));
        FSearchEdits.insert(QLatin1String(searchEdit.Name), edit);
        place(QLatin1String(searchEdit.Caption), edit);
    }
    FDepartments = combo("cmbDepartments", QStringLiteral("Dep"));
    FDisplayAssignedBin = new QCheckBox(QStringLiteral("Display assigned bin"), FPanel2);
    FDisplayAssignedBin->setObjectName(QStringLiteral("chkDisplayAssignedBin"));
    // Nine controls have been placed by now, so at is 9 and the check box goes to row 9 / 5 + 1 =
    // 2, a row of its own under the two rows of criteria.
    grid->addWidget(FDisplayAssignedBin, at / 5 + 1, 0, 1, 4);
}

void TfrmBinPickFaces::BuildAssignList(QWidget *page)
{
    const TDataGrid items = MakeDataGrid(page, &dmMain->dbMain(), "dtAssign", "grdAssign",
                                         {{"CLIENTDESC", "Client", 90},
                                          {"CUSTOMERDESC", "Customer", 90},
                                          {"ITEMATT1", "ItemAtt1", 60},
                                          {"ITEMATT2", "ItemAtt2", 60},
                                          {"DEPARTMENTDESC", "Department", 80},
                                          {"STYLENO", "Style", 70},
                                          {"STYLEDESC", "Style description", 120},
                                          {"COLOURDESC", "Colour", 70},
                                          {"SIZEDESC", "Size", 60},
                                          {"SKUNO", "SKU", 90},
                                          {"PRODUCTCUBE", "Product cube", 70},
                                          {"BINNO", "Assigned bin", 80}});
    FAssignList = items.Query;
    FAssignGrid = items.Grid;
    // Hidden until a search asks for the assigned bin; SearchClick sets the visibility again after
    // each search it opens.
    FAssignGrid->FindColumn(QStringLiteral("BINNO"))->SetVisible(false);

    auto *buttons = new QVBoxLayout;
    const QList<QPushButton *> made = AddButtonRow(buttons, page,
                                                   {{"btnSearch", QStringLiteral("&Search")},
                                                    {"btnAssign", QStringLiteral("Assign")},
                                                    {"btnAutoAssign", QStringLiteral("Auto-assign")}});
    // The buttons are taken by position, so this order must follow the list given to AddButtonRow
    // above.
    FSearch = made[0];
    FAssign = made[1];
    FAutoAssign = made[2];
    auto *top = new QHBoxLayout;
    top->addWidget(FPanel2, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(FAssignGrid, 1);
}

void TfrmBinPickFaces::BuildAssignPopup()
{
    FAssignPopup = MakeGridPopup(FAssignGrid, "ppAssign", FContext.Screen);
    QAction *assign = AddMenuItem(FAssignPopup, "miAssignToSelectedBin", QStringLiteral("Assign to selected bin"));
    assign->setShortcut(QKeySequence(Qt::Key_Insert));
    // The shortcut works only while the focus is in the grid or one of its children, which is also
    // why the action is added to the grid and not just to the menu. With a wider context, Insert
    // pressed in a search edit could start an assignment.
    assign->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FAssignGrid->addAction(assign);
    QAction *autoAssign = AddMenuItem(FAssignPopup, "miAutoAssignSelection", QStringLiteral("Auto-assign selection"));
    autoAssign->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    autoAssign->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FAssignGrid->addAction(autoAssign);
    connect(assign, &QAction::triggered, this, [this] { AssignClick(); });
    connect(autoAssign, &QAction::triggered, this, [this] { AutoAssignClick(); });
}

void TfrmBinPickFaces::WireAssignPage()
{
    connect(FSearch, &QPushButton::clicked, this, [this] { SearchClick(); });
    connect(FAssign, &QPushButton::clicked, this, [this] { AssignClick(); });
    connect(FAutoAssign, &QPushButton::clicked, this, [this] { AutoAssignClick(); });
    connect(FAssignPopup, &QMenu::aboutToShow, this, [this] { ppAssignPopup(); });
    // A double click can come without the menu having been opened, so the enabled state is worked
    // out first and then obeyed. Without items or without a bin the double click does nothing.
    connect(FAssignGrid, &QAbstractItemView::doubleClicked, this, [this] {
        ppAssignPopup();
        if (AssignPopupItem(QStringLiteral("miAssignToSelectedBin"))->isEnabled())
            AssignClick();
    });
    CustomersFollowClient(this, FSearchClients, FSearchCustomers);
}

void TfrmBinPickFaces::BuildReplenishmentPage(QWidget *page)
{
    FRPLEnabled = new QCheckBox(QStringLiteral("Enabled for Replenishment Engine"), page);
    FRPLEnabled->setObjectName(QStringLiteral("chkRPLEnabled"));
    FRPLMaxQty = bpf::UnitSpin(page, "edtRPLMaxQty");
    FRPLROQty = bpf::UnitSpin(page, "edtRPLROQty");
    FRPLSourceAreas = new QLineEdit(page);
    FRPLSourceAreas->setObjectName(QStringLiteral("edtRPLSourceAreas"));
    FRPLSourceAreas->setMaxLength(500);
    FSelectLocations = new QPushButton(QStringLiteral("..."), page);
    FSelectLocations->setObjectName(QStringLiteral("btnSelectLocations"));
    FRPLItemDimOn = new QCheckBox(QStringLiteral("Only replenish HUs with dimension"), page);
    FRPLItemDimOn->setObjectName(QStringLiteral("chkRPLItemDim"));
    auto *dimensions = new bpf::TDimRatioCombo(page);
    dimensions->setObjectName(QStringLiteral("cmbRPLItemDim"));
    // LoadRPLSettings puts just the bin's own dimension into this combo; the item's full list of
    // ratios is read when the user opens it.
    dimensions->OnDropDown = [this] { ShowErrorsOf([this] { RPLItemDimDropDown(); }); };
    FRPLItemDim = dimensions;
    FRPLItemQtyOn = new QCheckBox(QStringLiteral("Only replenish HUs which contains"), page);
    FRPLItemQtyOn->setObjectName(QStringLiteral("chkRPLItemQty"));
    FRPLItemQty = bpf::UnitSpin(page, "edtRPLItemQty");
    FIgnoreOnceOff = new QCheckBox(QStringLiteral("Ignore scanned quantity in Once-Off RPL mode"), page);
    FIgnoreOnceOff->setObjectName(QStringLiteral("chkIgnoreOnceOffRPLQty"));
    // Layout, wiring and loading must run in this order: the layout creates FUpdateRPL, the wiring
    // connects it, and the load disables it again.
    LayOutReplenishmentPage(page);
    WireReplenishmentPage();
    LoadRPLSettings();
}

void TfrmBinPickFaces::LayOutReplenishmentPage(QWidget *page)
{
    auto *grid = new QGridLayout;
    grid->addWidget(FRPLEnabled, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("If disabled, then decanting will also be disabled."), page), 0, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Maximum unit quantity"), page), 1, 0);
    grid->addWidget(FRPLMaxQty, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Re-order unit quantity"), page), 2, 0);
    grid->addWidget(FRPLROQty, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Source areas"), page), 3, 0);
    grid->addWidget(FRPLSourceAreas, 3, 1, 1, 2);
    grid->addWidget(FSelectLocations, 3, 3);
    grid->addWidget(FRPLItemDimOn, 4, 0);
    grid->addWidget(FRPLItemDim, 4, 1, 1, 2);
    grid->addWidget(FRPLItemQtyOn, 5, 0);
    grid->addWidget(FRPLItemQty, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("units - Rule Based Only (if disabled, then decanting will also be "
                                              "disabled)."),
                               page),
                    5, 2, 1, 2);
    grid->addWidget(FIgnoreOnceOff, 6, 0, 1, 2);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    FUpdateRPL = AddButtonRow(layout, page, {{"btnUpdateRPLSettings", QStringLiteral("Update")}}).front();
    // Stays disabled until RPLSettingsChanged sees an edit on a loaded bin.
    FUpdateRPL->setEnabled(false);
    layout->addStretch();
}

void TfrmBinPickFaces::WireReplenishmentPage()
{
    // Any of the controls wired here enables Update through the same method. These signals also
    // fire when LoadRPLSettings sets values, and FLoadingPickFace is what keeps such changes from
    // counting as edits.
    for (QCheckBox *box : {FRPLEnabled, FRPLItemDimOn, FRPLItemQtyOn, FIgnoreOnceOff})
        connect(box, &QCheckBox::toggled, this, [this] { RPLSettingsChanged(); });
    for (QSpinBox *spin : {FRPLMaxQty, FRPLROQty, FRPLItemQty})
        connect(spin, &QSpinBox::valueChanged, this, [this] { RPLSettingsChanged(); });
    connect(FRPLSourceAreas, &QLineEdit::textChanged, this, [this] { RPLSettingsChanged(); });
    connect(FRPLItemDim, &QComboBox::currentIndexChanged, this, [this] { RPLSettingsChanged(); });
    // Ticking the box opens its companion control at once. toggled fires on a change only, so
    // LoadRPLSettings also sets the enabled state itself for a box that keeps its value.
    connect(FRPLItemDimOn, &QCheckBox::toggled, FRPLItemDim, &QWidget::setEnabled);
    connect(FRPLItemQtyOn, &QCheckBox::toggled, FRPLItemQty, &QWidget::setEnabled);
    connect(FSelectLocations, &QPushButton::clicked, this, [this] { SelectLocationsClick(); });
    connect(FUpdateRPL, &QPushButton::clicked, this, [this] { UpdateRPLSettingsClick(); });
}

void TfrmBinPickFaces::BuildDecantingPage(QWidget *page)
{
    FDecantEnabled = new QCheckBox(QStringLiteral("Enabled for Decanting Engine"), page);
    FDecantEnabled->setObjectName(QStringLiteral("chkDecantEnabled"));
    FDecantBuffer = new QSpinBox(page);
    FDecantBuffer->setObjectName(QStringLiteral("edtDecantBuffer"));
    FDecantBuffer->setRange(0, 1000);
    // The same 100 that LoadDecantSettings shows for a bin without a stored buffer. It is set
    // before the signals are connected, so it does not count as an edit.
    FDecantBuffer->setValue(100);
    auto *grid = new QGridLayout;
    grid->addWidget(FDecantEnabled, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Decant buffer"), page), 1, 0);
    grid->addWidget(FDecantBuffer, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), page), 1, 2);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    FUpdateDecanting = AddButtonRow(layout, page, {{"btnUpdateDecantingSettings", QStringLiteral("Update")}}).front();
    FUpdateDecanting->setEnabled(false);
    layout->addStretch();

    connect(FDecantEnabled, &QCheckBox::toggled, this, [this](bool checked) { DecantEnabledToggled(checked); });
    connect(FDecantBuffer, &QSpinBox::valueChanged, this, [this] { DecantSettingsChanged(); });
    connect(FUpdateDecanting, &QPushButton::clicked, this, [this] { UpdateDecantingSettingsClick(); });
}

void TfrmBinPickFaces::AddBinsPopupItems(QMenu *popup)
{
    QAction *unassign = AddMenuItem(popup, "miUnassignBin", QStringLiteral("Unassign bin"));
    unassign->setShortcut(QKeySequence(Qt::Key_Delete));
    // Limits Delete to the bins grid and its children, so that deleting text in an edit elsewhere
    // on the screen does not ask to unassign a bin.
    unassign->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FContext.BinsGrid->addAction(unassign);
    // The Delete key reaches this without the menu having opened, so the enabled state is brought
    // up to date for the current bin before it is tested.
    connect(unassign, &QAction::triggered, this, [this, unassign] {
        FContext.UpdateBinsPopup();
        if (unassign->isEnabled())
            UnassignBinClick();
    });
    connect(AddMenuItem(popup, "miUnassignAllBins", QStringLiteral("Unassign all bins")), &QAction::triggered, this,
            [this] { UnassignAllBinsClick(); });
    connect(AddMenuItem(popup, "ExportRPLSetup", QStringLiteral("Export RPL Setup")), &QAction::triggered, this,
            [this] { ExportRPLSetupClick(); });
    connect(AddMenuItem(popup, "mnuImportRPLSetup", QStringLiteral("Import RPL Setup")), &QAction::triggered, this,
            [this] { ImportRPLSetupClick(); });
}

QAction *TfrmBinPickFaces::AssignPopupItem(const QString &name) const
{
    // Finds the action by its object name and gives null for a name that is not in the menu. The
    // names passed in must therefore match those in BuildAssignPopup.
    return FAssignPopup->findChild<QAction *>(name);
}

// --- "Assign item"

bool TfrmBinPickFaces::AssignHasRows() const
{
    return FAssignList->Active() && !FAssignList->IsEmpty();
}

// Both actions need an item and a bin. Besides the menu's opening, this runs after a search and on
// a double click, since the enabled state is not kept up to date in between.
void TfrmBinPickFaces::ppAssignPopup()
{
    const bool enabled = AssignHasRows() && HasRows();
    AssignPopupItem(QStringLiteral("miAssignToSelectedBin"))->setEnabled(enabled);
    AssignPopupItem(QStringLiteral("miAutoAssignSelection"))->setEnabled(enabled);
}

void TfrmBinPickFaces::SearchClick()
{
    ShowErrorsOf([this] {
        if (!gCore->ConfirmLongSearch(FPanel2, 2))
            return;
        TPickFaceItemSearch search;
        // The id is looked up only for a real choice; the [all] entry becomes 0 without asking
        // gCore.
        search.ClientID =
            FSearchClients->currentText() == bpf::kPickFaceAll ? 0 : gCore->GetSelectedClientID(FSearchClients);
        search.CustomerID =
            FSearchCustomers->currentText() == bpf::kPickFaceAll ? 0 : gCore->GetSelectedCustomerID(FSearchCustomers);
        search.ItemAtt1 = SearchEdit(QStringLiteral("edtSearchItemAtt1"))->text();
        search.ItemAtt2 = SearchEdit(QStringLiteral("edtSearchItemAtt2"))->text();
        search.StyleNo = SearchEdit(QStringLiteral("edtSearchStyleNo"))->text();
        search.SizeDesc = SearchEdit(QStringLiteral("edtSearchSizeDesc"))->text();
        search.ColourDesc = SearchEdit(QStringLiteral("edtSearchColourDesc"))->text();
        search.SKUNo = SearchEdit(QStringLiteral("edtSearchSKUNo"))->text();
        search.DepartmentNo = FDepartments->currentText() == bpf::kPickFaceAll ? QString() : FDepartments->Actual();
        search.DisplayAssignedBin = FDisplayAssignedBin->isChecked();

        FSearch->setEnabled(false);
        // The destructor enables the button again when the lambda is left, also when the search
        // throws. The button is off during the search so that a second click cannot start another
        // one.
        struct TEnableSearch {
            QPushButton *Button;
            ~TEnableSearch() { Button->setEnabled(true); }
        } enableSearch{FSearch};
        TCBinMaintenance(*gCore, *FContext.Write).PrepareItemSearch(search, *FAssignList);
        FAssignList->Open();
        // Uses the setting the search was run with, so the column agrees with the rows on display
        // even if the box is changed later.
        FAssignGrid->FindColumn(QStringLiteral("BINNO"))->SetVisible(search.DisplayAssignedBin);
        ppAssignPopup();
    });
}

// Reads the state of bin and item from the database first, then goes through refusals and
// questions, and writes only if none of them ended the method. Outright refusals are a missing
// bin, a bin whose assigned item still has stock, and differing stock; the rest is left to the
// user's answer.
void TfrmBinPickFaces::AssignClick()
{
    ShowErrorsOf([this] {
        if (!AssignHasRows())
            return;
        if (!HasRows()) {
            ShowInformation(QStringLiteral("Please select a bin first."));
            return;
        }
        const int binID = CurrentBinID();
        const int itemID = FAssignList->FieldByName("ITEMID").AsInteger();
        TCBinMaintenance bins(*gCore, *FContext.Write);
        const TPickFaceAssignState state = bins.ReadAssignState(binID, itemID);
        if (!state.BinExists)
            throw Exception(QStringLiteral("The bin no longer exists."));
        bool overwrite = false;
        // An id above 0 means the bin already has an item. With any quantity other than 0 the
        // assignment is refused; with 0 the user may overwrite. Item 15 with 8 units stops here,
        // item 15 with 0 units leads to the question.
        if (state.RPLItemID > 0) {
            if (state.UnitQty != 0) {
                ShowInformation(QStringLiteral("Bin '") + state.BinNo +
                                QStringLiteral("' already has a RPL item assigned and contains stock.  Please "
                                               "unassign this bin first."));
                return;
            }
            if (!Confirm(QStringLiteral("Bin '") + state.BinNo +
                         QStringLiteral("' already has a RPL item assigned but contains no stock. Overwrite with new "
                                        "RPL item?")))
                return;
            overwrite = true;
        }
        if (!state.ItemHasCube &&
            !Confirm(QStringLiteral("The selected item does not have a product cube.  The max quantity for the bin "
                                    "cannot be calculated.  Do you want to continue without setting the max "
                                    "quantity?")))
            return;
        // Skipped when the user has already agreed to overwrite, so that path does not ask about
        // the item's other bin.
        if (!overwrite && !state.OtherBinNo.isEmpty() &&
            !Confirm(QStringLiteral("This item is already assigned to bin '") + state.OtherBinNo +
                     QStringLiteral("' in area '") + state.OtherAreaNo +
                     QStringLiteral("'\nAssign the item to this bin as well?")))
            return;
        // The test is whether a quantity is present, not whether it is above 0. This check comes
        // last and also holds after an agreed overwrite, so earlier answers do not get round it.
        if (state.DifferingQty) {
            ShowInformation(QStringLiteral("The selected bin contains ") + FormatThousands(*state.DifferingQty) +
                            QStringLiteral(" unit(s) of stock that differs from the selected item.  Cannot assign "
                                           "this item to the bin while the bin is in use."));
            return;
        }
        bins.AssignItem(binID, itemID);
        FContext.ShowBins();
    });
}

// Offers the whole item list, whichever row is current, and the current bin's number as the
// starting point. The ids are collected before the question, so the count shown is the count that
// is then worked on.
void TfrmBinPickFaces::AutoAssignClick()
{
    ShowErrorsOf([this] {
        if (!HasRows()) {
            ShowInformation(QStringLiteral("You do not have any bins for this area.  Please create some bins first."));
            return;
        }
        if (!AssignHasRows())
            return;
        const QString start = FContext.Bins->FieldByName("BINNO").AsString().trimmed();
        QList<int> items;
        {
            // The walk moves the query's current record through the list; ReturnToRecord brings
            // the user back to the row they were on.
            TGridWalk walk(*FAssignList);
            for (FAssignList->First(); !FAssignList->Eof(); FAssignList->Next())
                items << FAssignList->FieldByName("ITEMID").AsInteger();
            walk.ReturnToRecord();
        }
        if (MessageDlg(QStringLiteral("Auto-assign ") + FormatThousands(qint64(items.size())) +
                           QStringLiteral(" item(s) to bins with a name 'greater' than '") + start +
                           QStringLiteral("'?"),
                       TMsgDlgType::mtInformation, TMsgDlgButtons::mbYesNo) != mrYes)
            return;
        // The callback lets the window repaint during a long run. User input is held back, so no
        // click can start another action or move the list in the middle of it.
        const TPickFaceAutoAssignCounts counts = TCBinMaintenance(*gCore, *FContext.Write).AutoAssign(items, start, [] {
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        ShowInformation(QStringLiteral("Done\n\n%1 bins already assigned\n%2 bins assigned now\n%3 bins needed - NOT "
                                       "ASSIGNED")
                            .arg(counts.Already)
                            .arg(counts.Now)
                            .arg(counts.NotAssigned));
        FContext.ShowBins();
    });
}

// Works on the current bin only. Both ids are read before the questions open, so the answer
// applies to the bin that was current at the click.
void TfrmBinPickFaces::UnassignBinClick()
{
    ShowErrorsOf([this] {
        if (!HasRows())
            return;
        const int binID = CurrentBinID();
        const int itemID = FContext.Bins->FieldByName("RPLITEMID").AsInteger();
        if (!Confirm(QStringLiteral("Unassign bin ") + FContext.Bins->FieldByName("BINNO").AsString().trimmed() +
                     QStringLiteral("?")))
            return;
        // The second question comes only for a bin with an item. With item id 0 the && stops early
        // and clear is false, so the settings are kept.
        const bool clear = itemID > 0 && Confirm(QStringLiteral("Clear the replenishment settings as well?"));
        TCBinMaintenance(*gCore, *FContext.Write).UnassignOne(binID, itemID, clear);
        FContext.ShowBins();
    });
}

void TfrmBinPickFaces::UnassignAllBinsClick()
{
    ShowErrorsOf([this] {
        if (!HasRows())
            return;
        if (!Confirm(QStringLiteral("Continue and unassign all bins that do not contain any stock?")))
            return;
        const bool clear = Confirm(QStringLiteral("Clear the replenishment settings as well?"));
        // Pairs of bin id and item id, gathered completely before anything is written, so the walk
        // does not run over a list that is being changed. Each bin listed is included, with item
        // id 0 where none is assigned; this loop makes no test for stock.
        QList<std::pair<int, int>> bins;
        {
            TGridWalk walk(*FContext.Bins);
            for (FContext.Bins->First(); !FContext.Bins->Eof(); FContext.Bins->Next())
                bins.append({FContext.Bins->FieldByName("BINID").AsInteger(),
                             FContext.Bins->FieldByName("RPLITEMID").AsInteger()});
            walk.ReturnToRecord();
        }
        TCBinMaintenance(*gCore, *FContext.Write).UnassignAll(bins, clear);
        FContext.ShowBins();
    });
}

// --- "Replenishment settings" and "Decanting settings"

void TfrmBinPickFaces::LoadRPLSettings()
{
    FLoadingPickFace = true;
    const bool rows = HasRows();
    auto intOf = [&](const char *name) {
        return rows ? FContext.Bins->FieldByName(QLatin1String(name)).AsInteger() : 0;
    };
    FRPLEnabled->setChecked(intOf("RPLENABLED") == 1);
    FRPLMaxQty->setValue(intOf("RPLMAXQTY"));
    FRPLROQty->setValue(intOf("RPLROQTY"));
    FRPLSourceAreas->setText(rows ? FContext.Bins->FieldByName("RPLSOURCEAREANOLIST").AsString() : QString());
    const int dimensionID = intOf("RPLITEMDIMID");
    // The combo is cut down to one entry, the bin's dimension or [none] with value 0, so no query
    // for the ratios is needed when moving from bin to bin.
    FRPLItemDim->Clear();
    if (dimensionID > 0)
        FRPLItemDim->AddItem(FContext.Bins->FieldByName("RPLITEMDIMCODE").AsString(), QString::number(dimensionID));
    else
        FRPLItemDim->AddItem(QStringLiteral("[none]"), QStringLiteral("0"));
    FRPLItemDim->setCurrentIndex(0);
    FRPLItemDimOn->setChecked(dimensionID > 0);
    FRPLItemDim->setEnabled(dimensionID > 0);
    // Null and 0 are different here: null clears the box, while a stored 0 leaves it ticked with
    // quantity 0.
    const bool hasQty = rows && !FContext.Bins->FieldByName("RPLITEMQTY").IsNull();
    FRPLItemQtyOn->setChecked(hasQty);
    FRPLItemQty->setValue(hasQty ? intOf("RPLITEMQTY") : 0);
    FRPLItemQty->setEnabled(hasQty);
    FIgnoreOnceOff->setChecked(intOf("IGNOREONCEOFFRPLQTY") == 1);
    FLoadingPickFace = false;
    FUpdateRPL->setEnabled(false);
}

void TfrmBinPickFaces::LoadDecantSettings()
{
    FLoadingPickFace = true;
    const bool rows = HasRows();
    FDecantEnabled->setChecked(rows && FContext.Bins->FieldByName("DECANTENABLED").AsInteger() == 1);
    const bool hasBuffer = rows && !FContext.Bins->FieldByName("DECANTBUFFER").IsNull();
    // The stored buffer may have decimals and the spin box takes whole numbers, so it is rounded
    // to the nearest, halves away from zero: 62.5 shows as 63. Null shows as 100, but a stored 0
    // stays 0.
    FDecantBuffer->setValue(hasBuffer ? int(std::lround(FContext.Bins->FieldByName("DECANTBUFFER").AsFloat())) : 100);
    FLoadingPickFace = false;
    FUpdateDecanting->setEnabled(false);
}

// Enables Update for a change made by the user on a loaded bin. It does not compare values, so
// changing a setting and changing it back leaves the button enabled.
void TfrmBinPickFaces::RPLSettingsChanged()
{
    if (!FLoadingPickFace && HasRows())
        FUpdateRPL->setEnabled(true);
}

void TfrmBinPickFaces::DecantSettingsChanged()
{
    if (!FLoadingPickFace && HasRows())
        FUpdateDecanting->setEnabled(true);
}

// Decanting can be ticked only when the replenishment tab has its quantity box ticked and a
// quantity above 0. It looks at the controls, so an entry there that is not saved yet counts.
// Unticking needs no condition.
void TfrmBinPickFaces::DecantEnabledToggled(bool checked)
{
    if (FLoadingPickFace)
        return;
    if (checked && (!FRPLItemQtyOn->isChecked() || FRPLItemQty->value() == 0)) {
        // setChecked emits toggled at once and comes back into this method; the flag makes that
        // inner call return immediately. The tick is gone before the message opens, and Update
        // keeps the state it had.
        FLoadingPickFace = true;
        FDecantEnabled->setChecked(false);
        FLoadingPickFace = false;
        ShowInformation(QStringLiteral(
            "Please specify \"Only replenish HUs which contains\" in the \"Replenishment settings\" tab first."));
        return;
    }
    DecantSettingsChanged();
}

// Replaces the single loaded entry with the ratios of the bin's item and keeps the choice by its
// id. Without a bin the list is left as it is.
void TfrmBinPickFaces::RPLItemDimDropDown()
{
    if (!HasRows())
        return;
    const QString keep = FRPLItemDim->Actual();
    const auto entries =
        TCBinMaintenance(*gCore, *FRead).ItemDimRatioEntries(FContext.Bins->FieldByName("RPLITEMID").AsInteger());
    // The earlier value is put back at the end instead of a plain false, so a load that is already
    // under way keeps its flag.
    const bool loading = FLoadingPickFace;
    FLoadingPickFace = true;
    FRPLItemDim->Clear();
    for (const auto &[text, id] : entries)
        FRPLItemDim->AddItem(text, QString::number(id));
    const int at = FRPLItemDim->ValueList().indexOf(keep);
    // With "12" kept and entries of ids 0, 12 and 15, the index is 1. If the id is no longer
    // offered the first entry is taken, and -1 is used for an empty list.
    FRPLItemDim->setCurrentIndex(at >= 0 ? at : (FRPLItemDim->count() ? 0 : -1));
    FLoadingPickFace = loading;
    // The selection may have moved while the flag was up, so the change is reported once here.
    // Opening the list therefore enables Update even if the same entry stays selected.
    RPLSettingsChanged();
}

void TfrmBinPickFaces::UpdateRPLSettingsClick()
{
    ShowErrorsOf([this] {
        if (!HasRows())
            return;
        TRPLSettings settings;
        settings.Enabled = FRPLEnabled->isChecked();
        settings.MaxQty = FRPLMaxQty->value();
        settings.ROQty = FRPLROQty->value();
        settings.SourceAreas = FRPLSourceAreas->text();
        settings.UseItemDim = FRPLItemDimOn->isChecked();
        // An empty combo has no current value to convert, so it counts as dimension 0. The id is
        // sent whether or not the box is ticked; UseItemDim carries the tick separately.
        settings.ItemDimID = FRPLItemDim->currentIndex() < 0 ? 0 : FRPLItemDim->ActualInt();
        settings.UseItemQty = FRPLItemQtyOn->isChecked();
        settings.ItemQty = FRPLItemQty->value();
        settings.IgnoreOnceOffQty = FIgnoreOnceOff->isChecked();
        TCBinMaintenance(*gCore, *FContext.Write)
            .UpdateRPLSettings(CurrentBinID(), settings, TLoadedRows::Current(*FContext.Bins));
        FContext.ShowBins();
    });
}

void TfrmBinPickFaces::UpdateDecantingSettingsClick()
{
    ShowErrorsOf([this] {
        if (!HasRows())
            return;
        TCBinMaintenance(*gCore, *FContext.Write)
            .UpdateDecantSettings(CurrentBinID(), FDecantEnabled->isChecked(), FDecantBuffer->value(),
                                  TLoadedRows::Current(*FContext.Bins));
        FContext.ShowBins();
    });
}

void TfrmBinPickFaces::SelectLocationsClick()
{
    ShowErrorsOf([this] {
        // The typed list is split at commas, dropping empty parts and surrounding blanks, to
        // preselect areas in the picker: "A1, B2,," gives A1 and B2.
        TStringList areas;
        for (const QString &no : FRPLSourceAreas->text().split(QLatin1Char(','), Qt::SkipEmptyParts))
            areas.Add(no.trimmed());
        TfrmAreasSelection picker(FContext.Screen);
        // The bin's building goes to the picker, or -1 when there is no bin. Cancelling leaves the
        // text as it was.
        if (!picker.Execute(QStringLiteral("Select RPL source areas"), &areas,
                            HasRows() ? FContext.Bins->FieldByName("BUILDINGID").AsInteger() : -1, true))
            return;
        // The areas come back joined by plain commas. If this changes the text, textChanged
        // enables Update; nothing is saved until the user presses it.
        FRPLSourceAreas->setText(areas.Strings().join(QLatin1Char(',')));
    });
}

// --- the RPL set-up file

void TfrmBinPickFaces::ExportRPLSetupClick()
{
    ShowErrorsOf([this] {
        if (!Confirm(QStringLiteral("Export RPL setup?")))
            return;
        QString file;
        // When FChooseFile is set it supplies the name in place of the dialog, with true for
        // saving and false for opening. An empty name means that nothing was chosen and ends the
        // action.
        if (FChooseFile) {
            file = FChooseFile(true);
        } else {
            file = QFileDialog::getSaveFileName(FContext.Screen, QStringLiteral("Save bin priority layout"), QString(),
                                                QStringLiteral("Comma separated values (*.csv);;All files (*.*)"));
            // Only a name without any suffix gets one: "bins" becomes "bins.csv", while "bins.txt"
            // stays. A name from FChooseFile is used exactly as given.
            if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
                file += QStringLiteral(".csv");
        }
        if (!file.isEmpty())
            ExportRPLSetup(file);
    });
}

// Collects the lines in memory and writes the file only after the walk has finished, so a Stop or
// an error on the way leaves the chosen file untouched. If the bin list is not open, the file
// holds just the header.
void TfrmBinPickFaces::ExportRPLSetup(const QString &fileName)
{
    ShowErrorsOf([&] {
        QStringList lines{TCRPLSetup::Header};
        if (FContext.Bins->Active()) {
            bpf::TPickFaceBusy busy(QStringLiteral("Exporting bins. This may take a while..."),
                                    FContext.Bins->RecordCount());
            TGridWalk walk(*FContext.Bins);
            // Stop arrives as an exception from busy.Step. The list must get its record back then
            // too, so the same two steps run here as after a full walk, and the exception is
            // passed on.
            try {
                for (FContext.Bins->First(); !FContext.Bins->Eof(); FContext.Bins->Next()) {
                    lines << TCRPLSetup::ExportLine(*FContext.Bins);
                    busy.Step();
                }
            } catch (...) {
                FContext.Bins->First();
                walk.ReturnToRecord();
                throw;
            }
            FContext.Bins->First();
            walk.ReturnToRecord();
        }
        // The block above has ended by now, so splash and wait cursor are gone before the file is
        // written and the message appears.
        TCRPLSetup::WriteLines(fileName, lines);
        ShowInformation(QStringLiteral("Bin(s) exported successfully."));
    });
}

void TfrmBinPickFaces::ImportRPLSetupClick()
{
    ShowErrorsOf([this] {
        const QString file =
            FChooseFile
                ? FChooseFile(false)
                : QFileDialog::getOpenFileName(FContext.Screen, QStringLiteral("Import bin priorities"), QString(),
                                               QStringLiteral("Comma separated values (*.csv);;All files (*)"));
        if (!file.isEmpty())
            ImportRPLSetup(file);
    });
}

void TfrmBinPickFaces::ImportRPLSetup(const QString &fileName)
{
    ShowErrorsOf([&] {
        const QStringList lines = TCRPLSetup::ReadLines(fileName);
        QStringList errors;
        {
            // The inner block ends the splash and the wait cursor before the log or the message
            // opens. One step is planned for each line read from the file.
            bpf::TPickFaceBusy busy(QStringLiteral("Importing bins. This may take a while..."), int(lines.size()));
            errors = TCRPLSetup(*gCore, *FContext.Write).Import(lines, [&busy] { busy.Step(); });
        }
        // Any error line leads to the log instead of the success message, and the bin list is not
        // reloaded in that case.
        if (!errors.isEmpty()) {
            ShowLog(errors);
            return;
        }
        ShowInformation(QStringLiteral("Bin(s) updated successfully."));
        // The list is refreshed only if it was open before, so an import on a screen without a
        // search does not start one.
        if (FContext.Bins->Active())
            FContext.ShowBins();
    });
}
