/*
 * Runs the bin maintenance screen: search criteria on top, the bin list below them and six tabs
 * about the list's current bin. ShowBins turns the criteria into a filter, reopens FBins and
 * refreshes the rest; scrolling or changing tabs calls ShowBinDetail, which loads just the tab in
 * view. Changes go through TCBinMaintenance on FWrite, a query apart from the list, and are
 * followed by ShowBins so the screen shows what was stored. The three pick-face tabs belong to
 * TfrmBinPickFaces, which shares the list, its grid and FWrite. FLoadingProperties marks the times
 * when code, not the user, changes the property controls.
 */
#include "setup/bins/ufrmBinMaintenance.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/grid/uEnquiryParts.h"
#include "core/grid/uFormSettings.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/bins/uBinMaintenance.h"
#include "setup/bins/ufrmBinPickFaces.h"
#include "setup/layout/ufrmEditBin.h"
#include "setup/bins/ufrmRepBinContents.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace binmaintscreen_detail {

// ShowBins compares the combos' text with this to send id 0, which adds no condition, so it has to
// match the entry the combos are filled with.
const QString kBinMaintAll = QStringLiteral("[all]");

// Name becomes the control's object name and its key in FEdits; Upper turns typed text into
// capitals.
struct TBinFilterEdit {
    const char *Name;
    const char *Caption;
    bool Upper;
};

// ShowBins fetches these edits by the same names and uses the result without a test, so a name
// changed here has to change there too.
const TBinFilterEdit kBinFilterEdits[] = {
    {"edtItemAtt1", "ItemAtt1", false},  {"edtItemAtt2", "ItemAtt2", false}, {"edtStyleNo", "Style", false},
    {"edtColourDesc", "Colour", false}, {"edtSizeDesc", "Size", false},      {"edtSKUNo", "SKU", false},
};

// Restores the cursor and the list's controls however the work ends.
class TBinListHeld
{
public:
    explicit TBinListHeld(TPgQuery &list) : FList(list)
    {
        // Qt keeps override cursors on a stack, so each one set needs exactly one restore; the
        // destructor gives it, also when an exception leaves the block.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FList.DisableControls();
    }
    ~TBinListHeld()
    {
        FList.EnableControls();
        QApplication::restoreOverrideCursor();
    }
    // A copy would enable the controls and restore the cursor a second time.
    TBinListHeld(const TBinListHeld &) = delete;
    TBinListHeld &operator=(const TBinListHeld &) = delete;

private:
    TPgQuery &FList;
};

} // namespace binmaintscreen_detail

namespace bms = binmaintscreen_detail;

TfrmBinMaintenance::TfrmBinMaintenance(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmBinMaintenance"));
    setWindowTitle(QStringLiteral("Bin Maintenance"));
    // Nothing is built when the base did not open, so the members set below stay unset; the
    // destructor tests FBins for this reason.
    if (!Opened())
        return;

    BuildFilterPanel();
    const TDataGrid bins = MakeDataGrid(this, &dmMain->dbMain(), "dtBins", "grdBins",
                                        {{"BUILDINGNO", "Building", 60},
                                         {"AREANO", "Area", 60},
                                         {"BINNO", "Bin", 80},
                                         {"REFERENCE", "Reference", 80},
                                         {"BINDIMCODE", "Dimension", 70},
                                         {"CLIENTDESC", "Client", 90},
                                         {"CUSTOMERDESC", "Customer", 90},
                                         {"ITEMATT1", "ItemAtt1", 60},
                                         {"ITEMATT2", "ItemAtt2", 60},
                                         {"DEPARTMENTDESC", "Dep", 70},
                                         {"STYLENO", "Style", 70},
                                         {"STYLEDESC", "Style description", 120},
                                         {"COLOURDESC", "Colour", 70},
                                         {"SIZEDESC", "Size", 60},
                                         {"SKUNO", "SKU", 90},
                                         {"PRODUCTCUBE", "Product cube", 70},
                                         {"RPLENABLED", "Enabled", 55, true},
                                         {"RPLMAXQTY", "Max Qty", 55},
                                         {"RPLROQTY", "RO Qty", 55},
                                         {"RPLSOURCEAREANOLIST", "Source Areas", 90},
                                         {"RPLITEMDIMCODE", "Source Dim", 70},
                                         {"RPLITEMQTY", "Source Qty", 60},
                                         {"RPLLASTCHECK", "Engine Check", 110},
                                         {"RPLSOHQTY", "Engine SOH", 65},
                                         {"RPLWIPQTY", "Engine WIP", 65},
                                         {"RPLROUTEDQTY", "Engine Routed", 70},
                                         {"RPLSHORTQTY", "Engine Short", 65},
                                         {"RPLLASTROUTENO", "Engine Route #", 75},
                                         {"DECANTENABLED", "Enabled", 55, true},
                                         {"DECANTBUFFER", "Decant Buffer", 70},
                                         {"UNITQTY", "SOH Qty", 60}});
    // The list and FWrite have to exist before BuildTabs, which hands them to the pick-face tabs,
    // and those tabs before BuildPopup, which lets them add their menu items.
    FBins = bins.Query;
    FBinsSource = bins.Source;
    FBinsGrid = bins.Grid;
    FBinsGrid->SetMultiSelect(true);
    // A query of its own, so that writing does not replace the rows the list is showing.
    FWrite = new TPgQuery(&dmMain->dbMain(), this);
    FWrite->setObjectName(QStringLiteral("qry1"));

    BuildTabs();
    BuildPopup();

    auto *top = new QHBoxLayout;
    top->addWidget(FPanel, 1);
    top->addWidget(FShow, 0, Qt::AlignBottom);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splBins"));
    split->addWidget(FBinsGrid);
    split->addWidget(FTabs);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    // The signals are connected once everything is built. QTabWidget already reports a change of
    // tab when its first page is added, and ShowBinDetail would then run on a half-built screen.
    connect(FShow, &QPushButton::clicked, this, [this] { ShowBinsClick(); });
    // A click on a title searches again, since the sort order is part of the statement. It goes
    // straight to ShowBins, without the long-search question of the Show button.
    connect(FBinsGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowBins(); }); });
    connect(FHistoryGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { LoadBinHistory(); }); });
    connect(FTabs, &QTabWidget::currentChanged, this, [this] { ShowErrorsOf([this] { ShowBinDetail(); }); });
    // Moving to another bin reloads the visible tab. The callback holds this, which is why the
    // destructor takes it away.
    FBins->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ShowBinDetail(); }); };
    AreasFollowBuilding(this, FBuildings, FAreas);
    CustomersFollowClient(this, FClients, FCustomers);
    FTabs->setCurrentIndex(tabProperties);
}

TfrmBinMaintenance::~TfrmBinMaintenance()
{
    // Clearing the callback keeps a last movement of the list from reaching a screen that is being
    // torn down.
    if (FBins)
        FBins->AfterScroll = {};
}

void TfrmBinMaintenance::BuildFilterPanel()
{
    // Every criterion is a direct child of the panel: the long-search question counts them.
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("Panel1"));
    auto *grid = new QGridLayout(FPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    int at = 0;
    // Six criteria to a row, each taking a label column and a control column. The eighth one (at =
    // 7) lands in row 1, columns 2 and 3.
    auto place = [&](const QString &caption, QWidget *control) {
        if (!caption.isEmpty()) {
            auto *label = new QLabel(caption, FPanel);
            label->setBuddy(control);
            MarkDictionaryWord(label); // "ItemAtt1" in the site's word
            grid->addWidget(label, at / 6, (at % 6) * 2);
        }
        grid->addWidget(control, at / 6, (at % 6) * 2 + 1);
        ++at;
    };
    auto combo = [&](const char *name, const QString &caption) {
        auto *box = new TJHComboBox(FPanel);
        box->setObjectName(QLatin1String(name));
        place(caption, box);
        return box;
    };
    auto edit = [&](const char *name, const QString &caption, bool upper) {
        auto *e = new QLineEdit(FPanel);
        e->setObjectName(QLatin1String(name));
        if (upper)
            MakeUpperCaseEdit(e);
        // The map gives ShowBins access to the edits by name, without a member for each.
        FEdits.insert(QLatin1String(name), e);
        place(caption, e);
    };
    FBuildings = combo("cmbBuildings", QStringLiteral("Building"));
    FAreas = combo("cmbAreas", QStringLiteral("Area"));
    // The bin number is the one text criterion typed in capitals; the six from the table keep
    // their case.
    edit("edtPUBinNo", QStringLiteral("Bin"), true);
    FClients = combo("cmbClients", QStringLiteral("Client"));
    FClients->setToolTip(QStringLiteral("Select the active client here"));
    FCustomers = combo("cmbCustomers", QStringLiteral("Customer"));
    for (const bms::TBinFilterEdit &e : bms::kBinFilterEdits)
        edit(e.Name, QLatin1String(e.Caption), e.Upper);
    FUnassignedOnly = new QCheckBox(QStringLiteral("Show unassigned bins only"), FPanel);
    FUnassignedOnly->setObjectName(QStringLiteral("chkShowUnassignedBinsOnly"));
    // Placed below the last criterion: after 11 of them at is 11, the last sits in row 1 and the
    // check boxes go to row 2.
    grid->addWidget(FUnassignedOnly, at / 6 + 1, 0, 1, 4);
    FEmptyOnly = new QCheckBox(QStringLiteral("Show empty bins only"), FPanel);
    FEmptyOnly->setObjectName(QStringLiteral("chkShowEmptyBinsOnly"));
    grid->addWidget(FEmptyOnly, at / 6 + 1, 4, 1, 4);
    // The button's parent is the screen, not FPanel, so it is not among the children of the panel
    // that ConfirmLongSearch is given.
    FShow = new QPushButton(QStringLiteral("Show"), this);
    FShow->setObjectName(QStringLiteral("btnShow"));
}

void TfrmBinMaintenance::BuildTabs()
{
    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("pctrlMain"));
    // Names, captions and pages follow the order of TBinTab. FPages is indexed with its values and
    // ShowBinDetail casts the tab index back to it, so a new tab needs the same place in all of
    // them.
    const char *const names[] = {"tsProperties", "tsAssignItem", "tsReplenishment",
                                 "tsDecanting", "tsContents",   "tsHistory"};
    const char *const captions[] = {"Properties",         "Assign item", "Replenishment settings",
                                    "Decanting settings", "Contents",    "History"};
    for (int i = 0; i < 6; ++i) {
        auto *page = new QWidget(FTabs);
        page->setObjectName(QLatin1String(names[i]));
        FTabs->addTab(page, QLatin1String(captions[i]));
        FPages << page;
    }
    TBinPickFaceContext pickFaces;
    pickFaces.Screen = this;
    pickFaces.Bins = FBins;
    pickFaces.BinsGrid = FBinsGrid;
    pickFaces.Write = FWrite;
    // The pick-face tabs refresh the list and the menu through these callbacks. UpdateBinsPopup
    // needs FPopup, which BuildPopup makes later, so it must not be called before the constructor
    // has come that far.
    pickFaces.ShowBins = [this] { ShowBins(); };
    pickFaces.UpdateBinsPopup = [this] { ppBinsPopup(); };
    FPickFaces = new TfrmBinPickFaces(std::move(pickFaces), FPages[tabAssignItem], FPages[tabReplenishment],
                                      FPages[tabDecanting]);
    BuildPropertiesPage();
    BuildContentsPage();
    BuildHistoryPage();
}

void TfrmBinMaintenance::BuildPropertiesPage()
{
    auto *properties = new QVBoxLayout(FPages[tabProperties]);
    auto *form = new QFormLayout;
    FDescription = new QLineEdit(FPages[tabProperties]);
    FDescription->setObjectName(QStringLiteral("edtBinDescription"));
    // The same limit of 50 characters that the set-up import checks for a bin description.
    FDescription->setMaxLength(50);
    FDimensions = new TJHComboBox(FPages[tabProperties]);
    FDimensions->setObjectName(QStringLiteral("cmbBinDimensions"));
    form->addRow(QStringLiteral("Description"), FDescription);
    form->addRow(QStringLiteral("Dimension"), FDimensions);
    properties->addLayout(form);
    FUpdate = AddButtonRow(properties, FPages[tabProperties], {{"btnUpdate", QStringLiteral("Update")}}).front();
    // Stays disabled until PropertiesChanged sees a change made by the user; loading a bin
    // disables it again.
    FUpdate->setEnabled(false);
    properties->addStretch();
    // Both signals also fire when code sets the controls, so PropertiesChanged has to look at
    // FLoadingProperties.
    connect(FDescription, &QLineEdit::textChanged, this, [this] { PropertiesChanged(); });
    connect(FDimensions, &QComboBox::currentIndexChanged, this, [this] { PropertiesChanged(); });
    connect(FUpdate, &QPushButton::clicked, this, [this] { UpdatePropertiesClick(); });
}

void TfrmBinMaintenance::BuildContentsPage()
{
    const TDataGrid contents = MakeDataGrid(FPages[tabContents], &dmMain->dbMain(), "dtBinContents", "grdBinContents",
                                            {{"HUNO", "HU", 90},
                                             {"HUTYPEDESC", "HU Type", 80},
                                             {"CLIENTDESC", "Client", 90},
                                             {"CUSTOMERDESC", "Customer", 90},
                                             {"ITEMATT1", "ItemAtt1", 60},
                                             {"ITEMATT2", "ItemAtt2", 60},
                                             {"DEPARTMENTDESC", "Dep", 70},
                                             {"STYLENO", "Style", 70},
                                             {"STYLEDESC", "Style description", 120},
                                             {"COLOURDESC", "Colour", 70},
                                             {"SIZEDESC", "Size", 60},
                                             {"SKUNO", "SKU", 90},
                                             {"UNITQTY", "Unit QTY", 60},
                                             {"STATUSDESC", "Status", 90}});
    // The query gets its statement from ShowBinDetail, and only while this tab is in view.
    FContents = contents.Query;
    FContentsGrid = contents.Grid;
    (new QVBoxLayout(FPages[tabContents]))->addWidget(FContentsGrid);
}

void TfrmBinMaintenance::BuildHistoryPage()
{
    const TDataGrid history = MakeDataGrid(FPages[tabHistory], &dmMain->dbMain(), "dtHistory", "grdHistory",
                                           {{"TRANDATE", "Date", 120},
                                            {"TRANUSER", "User", 110},
                                            {"TRANTYPE", "Type", 110},
                                            {"BUILDINGNO", "Building", 60},
                                            {"AREANO", "Area", 60},
                                            {"BINNO", "Bin", 80},
                                            {"BINDIMCODE", "Dimension", 70},
                                            {"CLIENTDESC", "Client", 90},
                                            {"CUSTOMERDESC", "Customer", 90},
                                            {"ITEMATT1", "ItemAtt1", 60},
                                            {"ITEMATT2", "ItemAtt2", 60},
                                            {"DEPARTMENTDESC", "Dep", 70},
                                            {"STYLENO", "Style", 70},
                                            {"STYLEDESC", "Style description", 120},
                                            {"COLOURDESC", "Colour", 70},
                                            {"SIZEDESC", "Size", 60},
                                            {"SKUNO", "SKU", 90},
                                            {"PRODUCTCUBE", "Product cube", 70},
                                            {"RPLENABLED", "Enabled", 55, true},
                                            {"RPLMAXQTY", "Max Qty", 55},
                                            {"RPLROQTY", "RO Qty", 55},
                                            {"RPLSOURCEAREANOLIST", "Source Areas", 90},
                                            {"RPLITEMDIMCODE", "Source Dim", 70},
                                            {"RPLITEMQTY", "Source Qty", 60},
                                            {"DECANTENABLED", "Enabled (decanting)", 70, true},
                                            {"DECANTBUFFER", "Decant Buffer", 70},
                                            {"UNITQTY", "SOH Qty", 60},
                                            {"AUTOCONSUMEENABLED", "Auto-Consume", 70, true}});
    // Filled by LoadBinHistory, which runs when the tab is shown, when the bin changes with the
    // tab in view, and when a title of this grid is clicked.
    FHistory = history.Query;
    FHistoryGrid = history.Grid;
    (new QVBoxLayout(FPages[tabHistory]))->addWidget(FHistoryGrid);
}

void TfrmBinMaintenance::BuildPopup()
{
    FPopup = MakeGridPopup(FBinsGrid, "ppBins", this);
    // Besides adding their own entries, the pick-face tabs supply the unassign and export items
    // that ppBinsPopup looks up by name, so this has to come before the first call of ppBinsPopup.
    FPickFaces->AddBinsPopupItems(FPopup);
    connect(AddMenuItem(FPopup, "miPrintBinContents", QStringLiteral("Print bin contents")), &QAction::triggered, this,
            [this] { PrintBinContentsClick(); });
    connect(AddMenuItem(FPopup, "miEditReference", QStringLiteral("Edit reference")), &QAction::triggered, this,
            [this] { EditReferenceClick(); });
    connect(AddMenuItem(FPopup, "miRemoveReference", QStringLiteral("Remove reference")), &QAction::triggered, this,
            [this] { RemoveReferenceClick(); });
    // The state is worked out again on each opening, so it fits the bin that is current at that
    // moment.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ppBinsPopup(); });
}

QAction *TfrmBinMaintenance::PopupItem(const QString &name) const
{
    // Gives null when no item has the name, and the callers here use the result without a test, so
    // a renamed item must be renamed in ppBinsPopup as well.
    return FPopup->findChild<QAction *>(name);
}

QWidget *TfrmBinMaintenance::Page(TBinTab tab) const
{
    // An index without a page gives null.
    return FPages.value(int(tab));
}

void TfrmBinMaintenance::FormShow()
{
    TfrmBase::FormShow();
    // The order matters: the areas are filled for the chosen building and the customers for the
    // chosen client, so each leading combo is filled first. No search runs here; the list stays
    // closed until the user asks for it.
    ShowErrorsOf([this] {
        gCore->FillBuildings(FBuildings, true);
        gCore->FillAreasOfBuildingCombo(FAreas, FBuildings, false, true);
        gCore->FillUserClients(FClients, true);
        gCore->FillCustomersOfClient(FCustomers, FClients->currentText(), true);
        FPickFaces->Fill();
        // The old value is kept and put back, instead of plainly setting false, so that filling
        // the combo inside another load does not end that load's protection early.
        const bool loading = FLoadingProperties;
        FLoadingProperties = true;
        gCore->FillDimensions(FDimensions, QStringLiteral("DIMTYPEBIN"), true, false);
        FLoadingProperties = loading;
    });
    dmMain->UpdateActivity(QStringLiteral("Bin Maintenance"));
    ppBinsPopup();
    FPickFaces->ppAssignPopup();
    SetFormLoading(false);
}

bool TfrmBinMaintenance::HasRows() const
{
    // Before the first search the list is not open at all, so Active() is asked ahead of
    // IsEmpty().
    return FBins->Active() && !FBins->IsEmpty();
}

int TfrmBinMaintenance::CurrentBinID() const
{
    // 0 stands for no current bin.
    return HasRows() ? FBins->FieldByName("BINID").AsInteger() : 0;
}

QList<int> TfrmBinMaintenance::SelectedBinIDs() const
{
    // Visits each selected record to read its id; without a selection the list is empty.
    QList<int> ids;
    for (int recNo : FBinsGrid->SelectedRecNos())
        FBinsGrid->VisitRecord(recNo, [&ids](TPgQuery &q) { ids << q.FieldByName("BINID").AsInteger(); });
    return ids;
}

void TfrmBinMaintenance::ppBinsPopup()
{
    const bool rows = HasRows();
    // Unassigning needs a bin that has an item. The row test comes first, so the field is not read
    // from a closed or empty list. The two reference items are not handled here; their handlers
    // check the selection when clicked.
    PopupItem(QStringLiteral("miUnassignBin"))->setEnabled(rows && FBins->FieldByName("RPLITEMID").AsInteger() > 0);
    PopupItem(QStringLiteral("miUnassignAllBins"))->setEnabled(rows);
    PopupItem(QStringLiteral("ExportRPLSetup"))->setEnabled(rows);
    PopupItem(QStringLiteral("miPrintBinContents"))->setEnabled(rows);
}

void TfrmBinMaintenance::ShowBinsClick()
{
    ShowErrorsOf([this] {
        // Declining the question leaves the present list as it is.
        if (!gCore->ConfirmLongSearch(FPanel, 2))
            return;
        ShowBins();
    });
}

void TfrmBinMaintenance::ShowBins()
{
    TBinSearchFilter filter;
    // The four combos give 0 for "[all]" and otherwise the id of the chosen entry. The texts are
    // passed on as typed.
    filter.BuildingID = FBuildings->currentText() == bms::kBinMaintAll ? 0 : gCore->GetSelectedBuildingID(FBuildings);
    filter.AreaID = FAreas->currentText() == bms::kBinMaintAll ? 0 : gCore->GetSelectedAreaID(FAreas);
    filter.BinNo = FEdits.value(QStringLiteral("edtPUBinNo"))->text();
    filter.ClientID = FClients->currentText() == bms::kBinMaintAll ? 0 : gCore->GetSelectedClientID(FClients);
    filter.CustomerID = FCustomers->currentText() == bms::kBinMaintAll ? 0 : gCore->GetSelectedCustomerID(FCustomers);
    filter.ItemAtt1 = FEdits.value(QStringLiteral("edtItemAtt1"))->text();
    filter.ItemAtt2 = FEdits.value(QStringLiteral("edtItemAtt2"))->text();
    filter.StyleNo = FEdits.value(QStringLiteral("edtStyleNo"))->text();
    filter.ColourDesc = FEdits.value(QStringLiteral("edtColourDesc"))->text();
    filter.SizeDesc = FEdits.value(QStringLiteral("edtSizeDesc"))->text();
    filter.SKUNo = FEdits.value(QStringLiteral("edtSKUNo"))->text();
    filter.UnassignedOnly = FUnassignedOnly->isChecked();
    filter.EmptyOnly = FEmptyOnly->isChecked();

    // Keeps the user from starting a second search while this one runs. The small struct enables
    // the button again on every way out, also when the search raises.
    FShow->setEnabled(false);
    struct TEnableShow {
        QPushButton *Button;
        ~TEnableShow() { Button->setEnabled(true); }
    } enableShow{FShow};
    // Reopening loses the current row, so the position is saved before the statement is replaced
    // and restored once the new rows are there.
    SaveRecordPosition(*FBins, 1);
    TCBinMaintenance(*gCore, *FWrite).PrepareBinSearch(filter, FBinsGrid->SortFields(), *FBins);
    FBins->Open();
    RestoreRecordPosition(*FBins, 1);
    // Called outright instead of relying on AfterScroll, so that the tab fits the new rows and an
    // empty result clears it.
    ShowBinDetail();
    ppBinsPopup();
    FPickFaces->ppAssignPopup();
}

void TfrmBinMaintenance::ClearDetail()
{
    // Closing both queries empties their grids, whichever tab is in view, so nothing of an earlier
    // bin is left on a hidden tab.
    FContents->Close();
    FHistory->Close();
    // Emptying the controls fires their change signals; the flag keeps them from counting as the
    // user's changes. Its earlier value is restored because the caller may be loading too.
    const bool loading = FLoadingProperties;
    FLoadingProperties = true;
    FDescription->clear();
    // The first entry when the combo has been filled, -1 for one still empty.
    FDimensions->setCurrentIndex(FDimensions->count() ? 0 : -1);
    FLoadingProperties = loading;
    FUpdate->setEnabled(false);
    // The pick-face tabs are asked to load as well, now without a current bin, in the order
    // ShowBinDetail uses: replenishment first, then decanting.
    FPickFaces->LoadRPLSettings();
    FPickFaces->LoadDecantSettings();
}

void TfrmBinMaintenance::ShowBinDetail()
{
    // A bin list without rows leaves nothing of a bin shown before.
    if (!HasRows()) {
        ClearDetail();
        return;
    }
    // Loading only the visible tab keeps scrolling down to the work of one tab. A hidden tab may
    // still hold an earlier bin's data; it is loaded afresh when opened, since the tab change
    // comes through here.
    switch (TBinTab(FTabs->currentIndex())) {
    case tabProperties:
        LoadProperties();
        break;
    case tabContents:
        TCBinMaintenance::PrepareContents(CurrentBinID(), *FContents);
        FContents->Open();
        break;
    case tabHistory:
        LoadBinHistory();
        break;
    case tabReplenishment:
        FPickFaces->LoadRPLSettings();
        break;
    case tabDecanting:
        // The decanting rules look at the replenishment settings of the same bin.
        FPickFaces->LoadRPLSettings();
        FPickFaces->LoadDecantSettings();
        break;
    case tabAssignItem:
        break;
    }
    // The unassign item depends on the current bin, so the menu state follows each move.
    ppBinsPopup();
}

void TfrmBinMaintenance::LoadProperties()
{
    // setText and setCurrentIndex below fire the change signals; without the flag, merely
    // scrolling to a bin would enable Update.
    FLoadingProperties = true;
    FDescription->setText(FBins->FieldByName("BINDESC").AsString());
    const int dimensionID = FBins->FieldByName("BINDIMID").AsInteger();
    // A bin without a dimension, or with one the combo does not list, shows the first entry.
    if (dimensionID <= 0 || !SelectComboKey(FDimensions, QString::number(dimensionID)))
        FDimensions->setCurrentIndex(FDimensions->count() ? 0 : -1);
    FLoadingProperties = false;
    // The controls now equal the bin's row, so there is nothing to save.
    FUpdate->setEnabled(false);
}

void TfrmBinMaintenance::PropertiesChanged()
{
    // There is no comparison with the stored values: typing a letter and deleting it again leaves
    // Update enabled. Without a current bin there is nothing to update, so the button stays as it
    // is.
    if (!FLoadingProperties && HasRows())
        FUpdate->setEnabled(true);
}

void TfrmBinMaintenance::LoadBinHistory()
{
    // A click on a title of the history grid can come before any search, when there is no bin to
    // ask for.
    if (!HasRows())
        return;
    TCBinMaintenance::PrepareHistory(CurrentBinID(), FHistoryGrid->SortFields(), *FHistory);
    FHistory->Open();
}

void TfrmBinMaintenance::UpdatePropertiesClick()
{
    ShowErrorsOf([this] {
        if (!HasRows())
            return;
        // The current row goes along as it was loaded, next to the new values. If the update
        // raises, ShowBins is not reached and the typed text stays in the controls.
        TCBinMaintenance(*gCore, *FWrite)
            .UpdateProperties(CurrentBinID(), FDescription->text(), FDimensions->ActualInt(),
                              TLoadedRows::Current(*FBins));
        ShowBins();
    });
}

void TfrmBinMaintenance::ApplyReference(const QVariant &reference)
{
    // Id and shown reference of each selected bin are collected before anything is written,
    // because SetReference compares them with the stored ones and refuses the whole setting if a
    // reference has changed since.
    QList<std::pair<int, QVariant>> shown;
    for (int recNo : FBinsGrid->SelectedRecNos())
        FBinsGrid->VisitRecord(recNo, [&shown](TPgQuery &q) {
            // A NULL reference is passed as a null value, not as empty text, so it stays distinct
            // from a blank one.
            TField &field = q.FieldByName("REFERENCE");
            shown.append({q.FieldByName("BINID").AsInteger(), field.IsNull() ? QVariant() : QVariant(field.AsString())});
        });
    {
        // The block ends before ShowBins, so the list's controls, the cursor and the grid are back
        // to normal when the list is reopened. An exception restores them too, and the list is
        // then not searched again.
        bms::TBinListHeld held(*FBins);
        FBinsGrid->setEnabled(false);
        struct TEnableGrid {
            TDBGrid *Grid;
            ~TEnableGrid() { Grid->setEnabled(true); }
        } enableGrid{FBinsGrid};
        TCBinMaintenance(*gCore, *FWrite).SetReference(shown, reference);
    }
    ShowBins();
}

void TfrmBinMaintenance::EditReferenceClick()
{
    ShowErrorsOf([this] {
        // Works on the selected rows, not on the current one, so a selection is needed first.
        if (FBinsGrid->SelectedCount() == 0) {
            ShowInformation(QStringLiteral("No data selected."));
            return;
        }
        QString reference;
        // The prompt starts with the current row's reference, but the text entered goes to every
        // selected bin: with "A" and "B" selected, both end up with the new one. Cancelling writes
        // nothing.
        if (InputText(reference, QStringLiteral("Edit Reference"), QStringLiteral("Enter the bin reference:"),
                      FBins->FieldByName("REFERENCE").AsString()) != mrOk)
            return;
        ApplyReference(reference);
    });
}

void TfrmBinMaintenance::RemoveReferenceClick()
{
    ShowErrorsOf([this] {
        if (FBinsGrid->SelectedCount() == 0) {
            ShowInformation(QStringLiteral("No data selected."));
            return;
        }
        if (!Confirm(QStringLiteral("Remove reference field from selected bins?")))
            return;
        // The null value clears the reference. It takes the same path as an edit, so a reference
        // changed in the meantime refuses the removal for all selected bins.
        ApplyReference(QVariant());
    });
}

void TfrmBinMaintenance::PrintBinContentsClick()
{
    ShowErrorsOf([this] {
        // Prints for the current bin, whatever is selected. The menu item is disabled without
        // rows, and the test here covers a call that comes by another way.
        if (!HasRows())
            return;
        TfrmRepBinContents dialog(this);
        dialog.SetBinNo(FBins->FieldByName("BINNO").AsString());
        dialog.exec();
    });
}
