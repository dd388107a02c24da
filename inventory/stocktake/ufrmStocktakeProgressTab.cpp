/*
 * Shows the bins now in stocktake and, below them, the snapshots of the current bin and the lines
 * of the current snapshot. Data runs in a chain: the filter becomes a TProcessBinsFilter, its
 * statement fills FProcessBins, and each scroll there reloads FSnapshots, which in turn reloads
 * FSnapshotLines. Actions on bins work on the selected rows and actions on a snapshot on its
 * current row; after a successful run they call ShowProcessBins, so the chain is read afresh.
 * Changing the method is a two-step mode: the method group opens while the bin controls are
 * locked, and both its OK and its Cancel unlock them again.
 */
#include "inventory/stocktake/ufrmStocktakeProgressTab.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uEnquiryParts.h"
#include "core/grid/uFilterPanel.h"
#include "core/shell/udmMain.h"
#include "core/users/ufrmSelectUser.h"
#include "core/widgets/ufrmBase.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "inventory/stocktake/ufrmSSCompare.h"
#include "inventory/stocktake/uStocktakeProgress.h"
#include "inventory/stocktake/uStocktakeRelease.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

namespace stt = stocktake_tabs;

// The order of the build steps matters. BuildPopups, LayOut and Wire use the grids and buttons as
// they are, so the steps that create them have to run first. The show, ok, cancel and refresh
// buttons are not kept in members; they are handed from their builders to Wire as local pointers.
TfrmStocktakeProgressTab::TfrmStocktakeProgressTab(TStocktakeTabContext &context, QWidget *parent)
    : QWidget(parent), FContext(context)
{
    setObjectName(QStringLiteral("tsBinsInProgress"));
    QPushButton *show = nullptr, *ok = nullptr, *cancel = nullptr;
    QGroupBox *filterPanel = BuildFilterPanel(show);
    FAssign = stt::Button(this, "btnAssignUser", QStringLiteral("Assign to user"));
    FRelease = stt::Button(this, "btnReleaseFromST", QStringLiteral("Release from stocktake"));
    FChange = stt::Button(this, "btnChangeMethod", QStringLiteral("Change method"));
    BuildMethodGroup(ok, cancel);
    QPushButton *refresh = BuildStatistics();
    BuildGrids();
    BuildPopups();
    LayOut(filterPanel);
    Wire(show, ok, cancel, refresh);
    // Held as a replaceable function, so the assign step needs to know nothing of the dialog. It
    // gives 0 when the picker did not open, was cancelled or has no positive user ID, and
    // btnAssignUserClicked takes 0 as "do nothing".
    PickUser = [this]() -> int {
        TfrmUserSelect picker(FContext.Screen);
        if (!picker.Opened() || picker.ShowModal() != mrOk || picker.SelectedUID <= 0)
            return 0;
        return picker.SelectedUID;
    };
    // The dialog is filled by CompareToLiveClicked before this is called. It is modal, so the
    // dialog object on the caller's stack outlives its own display.
    RunCompare = [](TfrmSSCompare &dialog) { dialog.exec(); };
}

QGroupBox *TfrmStocktakeProgressTab::BuildFilterPanel(QPushButton *&show)
{
    auto *filterPanel = new QGroupBox(this);
    filterPanel->setObjectName(QStringLiteral("pnlProcessFilter"));
    // Kept so that SetProcessEnabled can lock the whole filter in one call: disabling a parent
    // widget in Qt disables its children too, the Show button included.
    FProcessFilter = filterPanel;
    auto *filterLayout = new QHBoxLayout(filterPanel);
    auto *locations = new QWidget(filterPanel);
    TFilterPanelLayout location(locations, 1);
    FBuilding = location.Combo("cmbProcessBuilding", QStringLiteral("Building"));
    FArea = location.Combo("cmbProcessArea", QStringLiteral("Area"));
    filterLayout->addWidget(locations);
    filterLayout->addWidget(BuildCountFilter(filterPanel));
    show = stt::Button(filterPanel, "btnShowProcessBins", QStringLiteral("Show"));
    filterLayout->addWidget(show);
    filterLayout->addStretch();
    return filterPanel;
}

QWidget *TfrmStocktakeProgressTab::BuildCountFilter(QWidget *filterPanel)
{
    auto *counts = new QWidget(filterPanel);
    auto *countLayout = new QGridLayout(counts);
    // The radio buttons share the parent "counts", which is what makes Qt treat them as one
    // exclusive group. A button given another parent would drop out of that group and could stay
    // checked beside one of these.
    auto radio = [&](const char *name, const QString &caption) {
        auto *r = new QRadioButton(caption, counts);
        r->setObjectName(QLatin1String(name));
        return r;
    };
    FNotCountedYet = radio("rbNotCountedYet", QStringLiteral("Not counted yet"));
    FInProgress = radio("rbInProgress", QStringLiteral("In progress"));
    FCountedOnce = radio("rbCountedOnce", QStringLiteral("Counted once"));
    FCountedAtLeast = radio("rbCountedAtLeast", QStringLiteral("Counted"));
    FShowAll = radio("rbShowAll", QStringLiteral("Show all"));
    FShowAll->setChecked(true);
    FAtLeast = new QSpinBox(counts);
    FAtLeast->setObjectName(QStringLiteral("spnCountedAtLeast"));
    // The lowest value is 1, so "Counted ... or more times" cannot be asked with zero; bins
    // without a count have their own choice. It starts at 2 because "Counted once" already covers
    // the single count.
    FAtLeast->setRange(1, 999);
    FAtLeast->setValue(2);
    countLayout->addWidget(FNotCountedYet, 0, 0);
    countLayout->addWidget(FInProgress, 1, 0);
    countLayout->addWidget(FCountedOnce, 2, 0);
    countLayout->addWidget(FCountedAtLeast, 0, 1);
    countLayout->addWidget(FAtLeast, 0, 2);
    countLayout->addWidget(new QLabel(QStringLiteral("or more times"), counts), 0, 3);
    countLayout->addWidget(FShowAll, 1, 1);
    FDriftFilter = new QComboBox(counts);
    FDriftFilter->setObjectName(QStringLiteral("cmbDriftFilter"));
    // The order of the entries is part of the filter: ShowProcessBins passes the index, not the
    // text. 0 is "Any", 1 is no drift and 2 is with drift, so a new entry belongs at the end
    // unless the statement changes with it.
    FDriftFilter->addItems({QStringLiteral("Any"), QStringLiteral("No snapshots with a drift"),
                            QStringLiteral("Contains snapshots with a drift")});
    countLayout->addWidget(new QLabel(QStringLiteral("Drift filter"), counts), 2, 1);
    countLayout->addWidget(FDriftFilter, 2, 2, 1, 2);
    return counts;
}

// Builds the group that btnChangeMethodClicked opens, and hides it until then. FMethods is filled
// here, with the position in it serving as the method ID when ProcessBinsAfterScroll checks a
// button.
void TfrmStocktakeProgressTab::BuildMethodGroup(QPushButton *&ok, QPushButton *&cancel)
{
    FMethodGroup = stt::MethodGroup(this, "grpMethod", QStringLiteral("rbMethod"), FMethods, 2);
    ok = stt::Button(FMethodGroup, "btnMethodOK", QStringLiteral("OK"));
    cancel = stt::Button(FMethodGroup, "btnMethodCancel", QStringLiteral("Cancel"));
    auto *methodButtons = new QHBoxLayout;
    methodButtons->addWidget(ok);
    methodButtons->addWidget(cancel);
    // The cast is not checked at run time, so the group made by MethodGroup has to carry a
    // QVBoxLayout. The buttons go below whatever that layout already holds.
    static_cast<QVBoxLayout *>(FMethodGroup->layout())->addLayout(methodButtons);
    FMethodGroup->setVisible(false);
}

QPushButton *TfrmStocktakeProgressTab::BuildStatistics()
{
    FStatistics = new QGroupBox(QStringLiteral(" Statistics "), this);
    FStatistics->setObjectName(QStringLiteral("grpStatistics"));
    auto *statLayout = new QGridLayout(FStatistics);
    // These object names are the link to the values: RefreshStocktakeStatistics and StatisticText
    // find the labels by them. Rename one here and it must be renamed there as well, since the
    // refresh uses the found label without a null test.
    const std::pair<const char *, QString> stats[] = {{"lblStatInProgress", QStringLiteral("Bins in progress")},
                                                      {"lblStatCountedOnce", QStringLiteral("Counted once")},
                                                      {"lblStatCountedTwice", QStringLiteral("Counted twice")},
                                                      {"lblStatCompleted", QStringLiteral("Completed")}};
    int statRow = 0;
    for (const auto &[name, caption] : stats) {
        statLayout->addWidget(new QLabel(caption, FStatistics), statRow, 0);
        auto *value = new QLabel(QStringLiteral("0"), FStatistics);
        value->setObjectName(QLatin1String(name));
        statLayout->addWidget(value, statRow++, 1);
    }
    auto *refresh = stt::Button(FStatistics, "btnRefreshStatistics", QStringLiteral("Refresh"));
    // After four statistics statRow is 4, so the button lands in the row below the last of them
    // and spans both columns. A fifth entry in the list moves it down by itself.
    statLayout->addWidget(refresh, statRow, 0, 1, 2);
    return refresh;
}

void TfrmStocktakeProgressTab::BuildGrids()
{
    TPgConnection *connection = &dmMain->dbMain();
    // The columns name fields of the result of TCStocktakeProgress::ProcessBins. The handlers read
    // further fields that have no column, namely BINID, STKID and SESSIONMETHODID, so the
    // statement must go on returning those even though the grid doesn't show them.
    const TDataGrid process = MakeDataGrid(this, connection, "qryProcessBins", "grdProcessBins",
                                           {{"BUILDINGDESC", "Building", 110},
                                            {"AREADESC", "Area", 110},
                                            {"BINNO", "Bin", 90},
                                            {"STKMETHODDESC", "Method", 150},
                                            {"COUNTED", "Counted", 60},
                                            {"ASSIGNEDTO", "Assigned To", 120},
                                            {"CREATEDATE", "Session Created", 120},
                                            {"CREATEDBY", "Session Created By", 120},
                                            {"STKISPARTIAL", "Partial Count", 70, true}});
    FProcessBins = process.Query;
    FProcessGrid = process.Grid;
    // Release, cancel, assign and change method all work through SelectedRows of this grid, so
    // several bins can be handled in one run. The snapshot grid is not set so, and its actions
    // take the current row.
    FProcessGrid->SetMultiSelect(true);
    FProcessGrid->FindColumn(QStringLiteral("CREATEDBY"))->SetVisible(false);
    stt::FitDateColumns(FProcessGrid, {"CREATEDATE"});
    const TDataGrid snapshots = MakeDataGrid(this, connection, "qrySS", "grdSS",
                                             {{"ACTIVE", "Active", 50, true},
                                              {"SSID", "ID", 60},
                                              {"BINNO", "Bin", 80},
                                              {"SSUSER", "User", 120},
                                              {"STATUSDESC", "Status", 80},
                                              {"HUCOUNT", "HU Count", 60},
                                              {"TOTALUNITQTY", "Total Qty", 60},
                                              {"ABSDRIFT", "Drift", 60},
                                              {"CLOSESSID", "CLOSESSID", 60},
                                              {"CREATEDATE", "Started", 120},
                                              {"CLOSEDATE", "Finished", 120}});
    FSnapshots = snapshots.Query;
    FSnapshotGrid = snapshots.Grid;
    FSnapshotGrid->FindColumn(QStringLiteral("BINNO"))->SetVisible(false);
    FSnapshotGrid->FindColumn(QStringLiteral("CLOSESSID"))->SetVisible(false);
    stt::FitDateColumns(FSnapshotGrid, {"CREATEDATE", "CLOSEDATE"});
    const TDataGrid lines = MakeDataGrid(this, connection, "qrySSLines", "grdSSLines",
                                         {{"HUNO", "HU", 90},
                                          {"PALLETNO", "Pallet", 70},
                                          {"STYLENO", "Style", 70},
                                          {"STYLEDESC", "Style Description", 120},
                                          {"ITEMATT1", "Itematt1", 70},
                                          {"ITEMATT2", "ITEMATT2", 70},
                                          {"ITEMATTVALUE1", "ItemAttValue1", 70},
                                          {"ITEMATTVALUE2", "ItemAttValue2", 70},
                                          {"ITEMATTVALUE3", "ItemAttValue3", 70},
                                          {"SKUNO", "SKU", 90},
                                          {"STATUSDESC", "Status", 80},
                                          {"UNITQTY", "Qty", 50}});
    FSnapshotLines = lines.Query;
    FSnapshotLineGrid = lines.Grid;
}

void TfrmStocktakeProgressTab::BuildPopups()
{
    using TClick = void (TfrmStocktakeProgressTab::*)();
    // Adds one menu entry and sends its click through ShowErrorsOf, as Wire does for the buttons,
    // so a handler may simply throw. The inner lambdas copy the member pointer because the
    // parameter is gone by the time the entry is clicked.
    auto item = [this](QMenu *menu, const char *name, const QString &caption, TClick click) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this,
                [this, click] { ShowErrorsOf([this, click] { (this->*click)(); }); });
    };
    FProcessPopup = MakeGridPopup(FProcessGrid, "ppProcessBins", this);
    item(FProcessPopup, "mnuReleaseFromST", QStringLiteral("Release from stocktake"),
         &TfrmStocktakeProgressTab::btnReleaseFromSTClicked);
    item(FProcessPopup, "CancelStocktake", QStringLiteral("Cancel stocktake"),
         &TfrmStocktakeProgressTab::CancelStocktakeClicked);
    FProcessPopup->addSeparator();
    item(FProcessPopup, "mnuAssignUser", QStringLiteral("Assign to user"),
         &TfrmStocktakeProgressTab::btnAssignUserClicked);
    item(FProcessPopup, "mnuChangeMethod", QStringLiteral("Change method"),
         &TfrmStocktakeProgressTab::btnChangeMethodClicked);
    item(FProcessPopup, "mnuRefreshStatistics", QStringLiteral("Refresh"),
         &TfrmStocktakeProgressTab::RefreshStocktakeStatistics);
    FSnapshotPopup = MakeGridPopup(FSnapshotGrid, "ppSS", this);
    item(FSnapshotPopup, "mnuCompareToLive", QStringLiteral("Compare to live"),
         &TfrmStocktakeProgressTab::CompareToLiveClicked);
    item(FSnapshotPopup, "mnuSetActiveSnapshot", QStringLiteral("Set as active snapshot"),
         &TfrmStocktakeProgressTab::SetActiveSnapshotClicked);
    item(FSnapshotPopup, "mnuDeleteSnapshot", QStringLiteral("Delete snapshot"),
         &TfrmStocktakeProgressTab::DeleteSnapshotClicked);
    // Rights and the state of the snapshot list are looked up each time a menu opens, not once at
    // the build, so the entries follow the row and list of that moment.
    connect(FProcessPopup, &QMenu::aboutToShow, this, [this] { ppProcessBinsPopup(); });
    connect(FSnapshotPopup, &QMenu::aboutToShow, this, [this] { ppSSPopup(); });
}

void TfrmStocktakeProgressTab::LayOut(QGroupBox *filterPanel)
{
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FAssign);
    buttons->addWidget(FRelease);
    buttons->addWidget(FChange);
    buttons->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(filterPanel);
    left->addLayout(buttons);
    left->addWidget(FProcessGrid, 1);
    left->addWidget(MakeGroupBox(this, "grpSnapshots", QStringLiteral(" Bin snapshots "), FSnapshotGrid), 1);
    // The three grids have the same stretch of 1 and share the free height evenly. In the outer
    // layout only the left side has a stretch, so a wider window widens the grids and not the
    // statistics.
    left->addWidget(MakeGroupBox(this, "grpSnapshotDetails", QStringLiteral(" Snapshot details "), FSnapshotLineGrid),
                    1);
    auto *right = new QVBoxLayout;
    right->addWidget(FStatistics);
    right->addWidget(FMethodGroup);
    right->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
}

// Connects everything once the widgets exist. Cancel is the one button without ShowErrorsOf: it
// just hides the group and enables widgets, and runs no query.
void TfrmStocktakeProgressTab::Wire(QPushButton *show, QPushButton *ok, QPushButton *cancel, QPushButton *refresh)
{
    AreasFollowBuilding(this, FBuilding, FArea);
    connect(show, &QPushButton::clicked, this, [this] {
        ShowErrorsOf([this] {
            ShowProcessBins();
            RefreshStocktakeStatistics();
        });
    });
    connect(FAssign, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnAssignUserClicked(); }); });
    connect(FRelease, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnReleaseFromSTClicked(); }); });
    connect(FChange, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnChangeMethodClicked(); }); });
    connect(ok, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnMethodOKClicked(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { btnMethodCancelClicked(); });
    connect(refresh, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { RefreshStocktakeStatistics(); }); });
    for (TDBGrid *grid : {FProcessGrid, FSnapshotGrid, FSnapshotLineGrid})
        connect(grid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowProcessBins(); }); });
    // The two scroll handlers carry the master-detail chain: a move in the bins reloads the
    // snapshots, a move in the snapshots reloads the lines. Both catch errors here because they
    // are called from within the query, not from a button handler.
    FProcessBins->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ProcessBinsAfterScroll(); }); };
    FSnapshots->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ShowSSLines(); }); };
}

// Fills the building and area lists at the first call and does nothing afterwards. The flag is set
// before the work, so a fill that fails shows its error once and is not repeated at the next call.
// Areas are filled here only if the list is still empty after the buildings are in.
void TfrmStocktakeProgressTab::FillPlacesOnce()
{
    if (FPlacesFilled)
        return;
    FPlacesFilled = true;
    ShowErrorsOf([this] { gCore->FillBuildings(FBuilding, true); });
    if (FArea->count() == 0)
        ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FArea, FBuilding, false, true); });
}

void TfrmStocktakeProgressTab::SetTitles()
{
    // The site's dictionary words stand, except where the screen names a column itself.
    FSnapshotLineGrid->FindColumn(QStringLiteral("STYLEDESC"))->SetTitle(QStringLiteral("Style Description"));
}

// Searches by object name among all descendants of the tab, so the names given in BuildPopups must
// stay unique. The result is null for an unknown name, and the popup handlers use it directly.
QAction *TfrmStocktakeProgressTab::MenuItem(const QString &name) const
{
    return findChild<QAction *>(name);
}

// Gives the text as displayed, already formatted, or an empty string when no label has that name.
// Before the first refresh the text is "0".
QString TfrmStocktakeProgressTab::StatisticText(const char *name) const
{
    auto *label = findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

// Reloads the whole chain from the filter. It does nothing while the screen is still loading. The
// details are closed first, lines before snapshots, so when the new list is empty the early return
// leaves no rows of an earlier bin on display.
void TfrmStocktakeProgressTab::ShowProcessBins()
{
    if (FContext.Screen->FormLoading())
        return;
    FSnapshotLines->Close();
    FSnapshots->Close();
    TProcessBinsFilter f;
    f.BuildingID = stt::KeyOf(FBuilding);
    f.AreaID = stt::KeyOf(FArea);
    // Tests the buttons in turn and falls back to ShowAll when none of the first four is checked.
    // AtLeast is passed with every choice; with "Counted" checked and 3 in the box, the filter
    // carries CountedAtLeast and 3.
    f.Count = FNotCountedYet->isChecked()    ? TProcessBinsFilter::NotCounted
              : FInProgress->isChecked()     ? TProcessBinsFilter::InProgress
              : FCountedOnce->isChecked()    ? TProcessBinsFilter::CountedOnce
              : FCountedAtLeast->isChecked() ? TProcessBinsFilter::CountedAtLeast
                                             : TProcessBinsFilter::ShowAll;
    f.AtLeast = FAtLeast->value();
    // A combo box without a selection has the index -1; qMax turns that into 0, which is "Any".
    f.Drift = qMax(0, FDriftFilter->currentIndex());
    // The order goes into the statement itself, so a click on a title has to run the query again
    // instead of rearranging the rows.
    f.Sort = FProcessGrid->SortFields();
    const TStocktakeStatement s = TCStocktakeProgress::ProcessBins(f);
    RunSQL(*FProcessBins, s.SQL, s.Params);
    if (FProcessBins->IsEmpty())
        return;
    ProcessBinsAfterScroll();
}

// Brings the method group and the snapshots in line with the current bin. It stops while the
// controls of the query are disabled, so passing over rows in that state does not load snapshots
// for each of them.
void TfrmStocktakeProgressTab::ProcessBinsAfterScroll()
{
    if (!FProcessBins->Active() || FProcessBins->IsEmpty() || FProcessBins->ControlsDisabled())
        return;
    const int method = FProcessBins->FieldByName("SESSIONMETHODID").AsInteger();
    // Guards the index into FMethods: 2 checks the third button, while -1 or 4 leaves the previous
    // one checked. Since this runs on every bin change, the group opens with the current bin's
    // method preselected.
    if (method >= 0 && method < 4)
        FMethods[size_t(method)]->setChecked(true);
    FSnapshotLines->Close();
    const TStocktakeStatement s = TCStocktakeProgress::Snapshots(FProcessBins->FieldByName("BINID").AsInteger(),
                                                                 FProcessBins->FieldByName("STKID").AsInteger());
    RunSQL(*FSnapshots, s.SQL, s.Params);
    // Called directly so that the lines match the new snapshots in every case: for a bin without
    // snapshots it closes the line query.
    ShowSSLines();
}

void TfrmStocktakeProgressTab::ShowSSLines()
{
    if (!FSnapshots->Active() || FSnapshots->IsEmpty()) {
        FSnapshotLines->Close();
        return;
    }
    const TStocktakeStatement s = TCStocktakeProgress::SnapshotLines(FSnapshots->FieldByName("SSID").AsInteger());
    RunSQL(*FSnapshotLines, s.SQL, s.Params);
}

void TfrmStocktakeProgressTab::RefreshStocktakeStatistics()
{
    // Reads the figures afresh and writes them into the labels. The first three go through
    // Thousands, while Completed is written in plain digits, 12345 as 12345.
    const TStocktakeStatistics s = TCStocktakeProgress(*gCore, *FContext.Work).Statistics();
    findChild<QLabel *>(QStringLiteral("lblStatInProgress"))->setText(TCStocktakeProgress::Thousands(s.InProgress));
    findChild<QLabel *>(QStringLiteral("lblStatCountedOnce"))->setText(TCStocktakeProgress::Thousands(s.CountedOnce));
    findChild<QLabel *>(QStringLiteral("lblStatCountedTwice"))->setText(TCStocktakeProgress::Thousands(s.CountedTwice));
    findChild<QLabel *>(QStringLiteral("lblStatCompleted"))->setText(QString::number(s.Completed));
}

// Shared run for cancel, assign and change method. The selected rows are copied before the query
// is suspended, so the run does not depend on the grid's selection afterwards. RunStocktakeRows
// gets the bin number as the name of a row, and the step function for progress. The callers' work
// captures local objects by reference, so it must be finished when this returns. The list is
// reloaded at the end, but not if the run throws.
void TfrmStocktakeProgressTab::RunOnProcessBins(const QString &progress,
                                                const std::function<void(const TStocktakeRow &)> &work)
{
    const QList<TStocktakeRow> rows = stt::SelectedRows(FProcessGrid);
    stt::RunSuspended(*FProcessBins, progress, int(rows.size()), [&](const std::function<bool()> &step) {
        RunStocktakeRows(
            *FContext.Work, rows, [](const TStocktakeRow &r) { return r.BinNo; },
            QStringLiteral(". Continue with rest of the bins?"), work, step);
    });
    ShowProcessBins();
}

// Doesn't use RunOnProcessBins, because ReleaseBins takes the whole list at once and needs the
// archive connection besides the normal one. The rows are read before the question, so the rows
// counted for the progress are the ones released. The list is reloaded even when nothing was
// released; the success message needs a count above 0.
void TfrmStocktakeProgressTab::btnReleaseFromSTClicked()
{
    const QList<TStocktakeRow> rows = stt::SelectedRows(FProcessGrid);
    if (rows.isEmpty()) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    if (!Confirm(QStringLiteral("Release selected bin(s) from stocktake and apply the active snapshot?")))
        return;
    int released = 0;
    stt::RunSuspended(*FProcessBins, QStringLiteral("Releasing bin(s) from stocktake..."), int(rows.size()),
                      [&](const std::function<bool()> &step) {
                          dmMain->UpdateActivity(QStringLiteral("Stocktake release"));
                          released =
                              TCStocktakeRelease(*gCore, *FContext.Work, *FContext.ArchiveWork).ReleaseBins(rows, step);
                      });
    ShowProcessBins();
    if (released > 0)
        ShowInformation(QStringLiteral("Bin(s) released successfully."));
}

void TfrmStocktakeProgressTab::CancelStocktakeClicked()
{
    if (stt::SelectedRows(FProcessGrid).isEmpty()) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to cancel the selected stocktake session(s)?")))
        return;
    TCStocktake stocktake(*gCore, *FContext.Work);
    RunOnProcessBins(QString(), [&](const TStocktakeRow &r) { stocktake.CancelStocktake(r.BinID, r.STKID); });
}

void TfrmStocktakeProgressTab::btnAssignUserClicked()
{
    if (stt::SelectedRows(FProcessGrid).isEmpty()) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    const int uid = PickUser();
    if (uid <= 0)
        return;
    TCStocktakeProgress progress(*gCore, *FContext.Work);
    RunOnProcessBins(QStringLiteral("Assigning user..."),
                     [&](const TStocktakeRow &r) { progress.AssignUser(r.BinID, r.STKID, uid); });
}

// Locks or unlocks what could change the selection or start another action while a method is being
// chosen. The method group is left out, since its OK and Cancel are the way back.
void TfrmStocktakeProgressTab::SetProcessEnabled(bool enabled)
{
    FProcessGrid->setEnabled(enabled);
    FProcessFilter->setEnabled(enabled);
    for (QWidget *button : std::initializer_list<QWidget *>{FAssign, FRelease, FChange})
        button->setEnabled(enabled);
    FStatistics->setEnabled(enabled);
}

void TfrmStocktakeProgressTab::btnChangeMethodClicked()
{
    if (stt::SelectedRows(FProcessGrid).isEmpty()) {
        ShowInformation(QStringLiteral("No data selected"));
        return;
    }
    FMethodGroup->setVisible(true);
    SetProcessEnabled(false);
}

void TfrmStocktakeProgressTab::btnMethodCancelClicked()
{
    FMethodGroup->setVisible(false);
    SetProcessEnabled(true);
}

// Applies the chosen method to the selected bins. With nothing selected it returns with the group
// still open, so Cancel remains available.
void TfrmStocktakeProgressTab::btnMethodOKClicked()
{
    if (stt::SelectedRows(FProcessGrid).isEmpty()) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    stt::ChooseMethod(FContext, FMethods);
    // Copied before the run: the reload at its end calls ProcessBinsAfterScroll, which checks the
    // radio button of the current bin. The rows all get this one value.
    const int method = FContext.MethodID;
    TCStocktakeProgress progress(*gCore, *FContext.Work);
    try {
        RunOnProcessBins(QStringLiteral("Changing method..."),
                         [&](const TStocktakeRow &r) { progress.ChangeMethod(r.BinID, r.STKID, method); });
    } catch (...) {
        // Closes the group and unlocks the grid before the error goes on to ShowErrorsOf in Wire;
        // without it a failed run would leave the tab in the choosing mode.
        btnMethodCancelClicked();
        throw;
    }
    btnMethodCancelClicked();
}

void TfrmStocktakeProgressTab::ppProcessBinsPopup()
{
    MenuItem(QStringLiteral("CancelStocktake"))->setEnabled(gCore->HasAction(QStringLiteral("CancelStocktake")));
}

void TfrmStocktakeProgressTab::ppSSPopup()
{
    const bool listed = FSnapshots->Active() && !FSnapshots->IsEmpty();
    MenuItem(QStringLiteral("mnuSetActiveSnapshot"))->setEnabled(listed);
    MenuItem(QStringLiteral("mnuDeleteSnapshot"))
        ->setEnabled(listed && gCore->HasAction(QStringLiteral("DeleteBinSnapshot")));
}

void TfrmStocktakeProgressTab::CompareToLiveClicked()
{
    // Both lists are needed: the snapshot gives SSID, and the bin's ID and number come from the
    // current row of the bins, to which the snapshots belong.
    if (!FSnapshots->Active() || FSnapshots->IsEmpty() || !FProcessBins->Active() || FProcessBins->IsEmpty()) {
        ShowInformation(QStringLiteral("No snapshot selected."));
        return;
    }
    TfrmSSCompare dialog(FContext.Screen);
    dialog.SSID = FSnapshots->FieldByName("SSID").AsInteger();
    dialog.BinID = FProcessBins->FieldByName("BINID").AsInteger();
    dialog.BinNo = FProcessBins->FieldByName("BINNO").AsString();
    RunCompare(dialog);
}

// Runs one change to the current snapshot in a transaction of its own. The IDs are read into
// locals first, so the work does not touch the query. An error rolls back, is shown here and
// leaves the lists as they were; the reload follows only a commit. As a template defined in this
// source file, it has to stand above its callers.
template <class Work> void TfrmStocktakeProgressTab::WriteSnapshot(Work &&work)
{
    if (!FSnapshots->Active() || FSnapshots->IsEmpty())
        return;
    const int ssID = FSnapshots->FieldByName("SSID").AsInteger();
    const int binID = FSnapshots->FieldByName("BINID").AsInteger();
    const int stkID = FSnapshots->FieldByName("STKID").AsInteger();
    try {
        TQueryTransaction transaction = StartQueryTransaction(*FContext.Work, false);
        work(ssID, binID, stkID);
        transaction.Commit();
    } catch (const std::exception &e) {
        RollbackQuietly(*FContext.Work);
        ShowException(e);
        return;
    }
    ShowProcessBins();
}

void TfrmStocktakeProgressTab::SetActiveSnapshotClicked()
{
    WriteSnapshot([this](int ssID, int binID, int stkID) {
        TCStocktakeProgress(*gCore, *FContext.Work).SetActiveSnapshot(ssID, binID, stkID);
    });
}

void TfrmStocktakeProgressTab::DeleteSnapshotClicked()
{
    // Tested before the question, so nobody is asked to confirm a deletion that cannot take place.
    // The right is checked here as well as in ppSSPopup, which merely greys the entry.
    if (!FSnapshots->Active() || FSnapshots->IsEmpty() || !gCore->HasAction(QStringLiteral("DeleteBinSnapshot")))
        return;
    if (!Confirm(QStringLiteral("Are you sure you want to delete the snapshot?")))
        return;
    WriteSnapshot(
        [this](int ssID, int, int stkID) { TCStocktake(*gCore, *FContext.Work).DeleteBinSnapshot(ssID, stkID); });
}
