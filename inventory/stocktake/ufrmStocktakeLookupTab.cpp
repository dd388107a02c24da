/*
 * Searches stocktake sessions and shows the details of the current one on two pages, live stock
 * with adjustments or snapshots with their lines. The queries form a chain: the current session
 * selects HUs or snapshots, and the current row of those selects adjustments or snapshot lines.
 * Scroll handlers pass a change down this chain, and only the branch of the open page is loaded.
 * Changing the page repeats the whole search, except while the owning screen is loading.
 */
#include "inventory/stocktake/ufrmStocktakeLookupTab.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uFilterPanel.h"
#include "core/shell/udmMain.h"
#include "core/widgets/ufrmBase.h"
#include "core/widgets/uScreenParts.h"
#include "inventory/stocktake/uStocktakeProgress.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace stt = stocktake_tabs;

// The grids must exist before the pages that lay them out. Wire comes last because adding the
// first page already changes the current page, which would otherwise start a search on a
// half-built tab.
TfrmStocktakeLookupTab::TfrmStocktakeLookupTab(TStocktakeTabContext &context, QWidget *parent)
    : QWidget(parent), FContext(context)
{
    setObjectName(QStringLiteral("tsStocktakeLookup"));
    QPushButton *show = nullptr;
    QGroupBox *filterPanel = BuildFilterPanel(show);
    BuildGrids();
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pgcLookup"));
    FPages->addTab(BuildLivePage(), QStringLiteral("Live"));
    FPages->addTab(BuildSnapshotPage(), QStringLiteral("Snapshot"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filterPanel);
    layout->addWidget(FSessionGrid, 1);
    layout->addWidget(FPages, 1);
    Wire(show);
}

// Hands the button back through the reference, since Wire needs it for the connection but no field
// keeps it.
QGroupBox *TfrmStocktakeLookupTab::BuildFilterPanel(QPushButton *&show)
{
    auto *filterPanel = new QGroupBox(this);
    filterPanel->setObjectName(QStringLiteral("pnlLookupFilter"));
    TFilterPanelLayout filter(filterPanel, 3);
    FBin = filter.Edit(QStringLiteral("edtLookupBin"), QStringLiteral("Bin"));
    FCounted = new QComboBox(filterPanel);
    FCounted->setObjectName(QStringLiteral("cmbLookupCounted"));
    FCounted->addItems({kAllText, QStringLiteral("Today"), QStringLiteral("This week"), QStringLiteral("Last month"),
                        QStringLiteral("Last 2 months")});
    // Starts on "Today" instead of the unrestricted entry 0. Reset returns to the same choice, so
    // both places must agree.
    FCounted->setCurrentIndex(1);
    filter.Place(QStringLiteral("Counted"), FCounted);
    show = stt::Button(filterPanel, "btnLookupShow", QStringLiteral("Show"));
    filter.Place(QString(), show);
    return filterPanel;
}

// Creates all five query and grid pairs with the tab as parent. The grids that belong on a page
// become children of that page once its layout takes them.
void TfrmStocktakeLookupTab::BuildGrids()
{
    TPgConnection *connection = &dmMain->dbMain();
    const TDataGrid sessions = MakeDataGrid(this, connection, "qryLookup", "grdLookup",
                                            {{"BUILDINGDESC", "Building", 110},
                                             {"AREADESC", "Area", 110},
                                             {"BINNO", "Bin", 90},
                                             {"STKMETHODDESC", "Method", 150},
                                             {"ASSIGNEDTO", "Assigned To", 120},
                                             {"COUNTED", "Count", 50},
                                             {"CREATEDATE", "Session Created", 120},
                                             {"CREATEDBY", "Session Created By", 120},
                                             {"CLOSEDATE", "Session Closed", 120},
                                             {"CLOSEDBY", "Closed By", 120}});
    FSessions = sessions.Query;
    FSessionGrid = sessions.Grid;
    stt::FitDateColumns(FSessionGrid, {"CREATEDATE", "CLOSEDATE"});
    const TDataGrid hus = MakeDataGrid(
        this, connection, "qryLookupHUs", "grdLookupHUs",
        {{"HUNO", "HU", 90}, {"PALLETNO", "Pallet", 70}, {"STATUSDESC", "Status", 90}, {"QTY", "Qty", 50}});
    FHUs = hus.Query;
    FHUGrid = hus.Grid;
    const TDataGrid adjustments = MakeDataGrid(this, connection, "qryLookupAdjustments", "grdLookupAdjustments",
                                               {{"TRANID", "ID", 60},
                                                {"TRANDATE", "Date", 120},
                                                {"REASONDESC", "Reason", 90},
                                                {"UNITQTY", "Qty", 50},
                                                {"TRANUSER", "User", 110},
                                                {"CLIENTDESC", "Client", 100},
                                                {"CUSTOMERDESC", "Customer", 100},
                                                {"ITEMATT1", "ITEMATT1", 70},
                                                {"ITEMATT2", "ITEMATT2", 70},
                                                {"DEPARTMENTNO", "Dep", 50},
                                                {"STYLENO", "STYLENO", 70},
                                                {"STYLEDESC", "STYLEDESC", 110},
                                                {"COLOURDESC", "COLOURDESC", 70},
                                                {"SIZEDESC", "SIZEDESC", 60},
                                                {"SKUNO", "SKUNO", 90},
                                                {"DELIVERYID", "Del", 60},
                                                {"PONO", "PO", 70}});
    FAdjustments = adjustments.Query;
    FAdjustmentGrid = adjustments.Grid;
    stt::FitDateColumns(FAdjustmentGrid, {"TRANDATE"});
    const TDataGrid snapshots = MakeDataGrid(this, connection, "qryLookupSS", "grdLookupSS",
                                             {{"APPLIED", "Applied", 50, true},
                                              {"SSID", "ID", 60},
                                              {"SSUSER", "User", 120},
                                              {"STATUSDESC", "Status", 80},
                                              {"HUCOUNT", "HU Count", 60},
                                              {"TOTALUNITQTY", "Total Qty", 60},
                                              {"ABSDRIFT", "Drift", 60},
                                              {"CREATEDATE", "Started", 120},
                                              {"CLOSEDATE", "Finished", 120}});
    FSnapshots = snapshots.Query;
    FSnapshotGrid = snapshots.Grid;
    stt::FitDateColumns(FSnapshotGrid, {"CREATEDATE", "CLOSEDATE"});
    const TDataGrid ssLines = MakeDataGrid(this, connection, "qryLookupSSLines", "grdLookupSSLines",
                                           {{"HUID", "HU ID", 60},
                                            {"HUNO", "HU", 90},
                                            {"PALLETNO", "Pallet", 70},
                                            {"STYLENO", "Style", 70},
                                            {"STYLEDESC", "Style Description", 120},
                                            {"SKUNO", "SKU", 90},
                                            {"STATUSDESC", "Status", 80},
                                            {"UNITQTY", "Qty", 50}});
    FSnapshotLines = ssLines.Query;
    FSnapshotLineGrid = ssLines.Grid;
}

QWidget *TfrmStocktakeLookupTab::BuildLivePage()
{
    auto *live = new QWidget(FPages);
    live->setObjectName(QStringLiteral("tsLookupLive"));
    auto *adjustmentBox = new QWidget(live);
    auto *adjustmentLayout = new QVBoxLayout(adjustmentBox);
    auto *basis = new QHBoxLayout;
    FHUBased = new QRadioButton(QStringLiteral("HU Based"), adjustmentBox);
    FHUBased->setObjectName(QStringLiteral("rbHUBased"));
    // Checked before Wire connects the buttons, and Wire listens to clicked, which setChecked does
    // not send, so this starts no query.
    FHUBased->setChecked(true);
    FBinBased = new QRadioButton(QStringLiteral("Bin Based"), adjustmentBox);
    FBinBased->setObjectName(QStringLiteral("rbBinBased"));
    basis->addWidget(FHUBased);
    basis->addWidget(FBinBased);
    basis->addStretch();
    adjustmentLayout->addLayout(basis);
    adjustmentLayout->addWidget(FAdjustmentGrid, 1);
    auto *liveLayout = new QHBoxLayout(live);
    liveLayout->addWidget(FHUGrid, 1);
    liveLayout->addWidget(MakeGroupBox(live, "grpAdjustments", QStringLiteral(" Adjustments "), adjustmentBox), 2);
    return live;
}

QWidget *TfrmStocktakeLookupTab::BuildSnapshotPage()
{
    auto *snapshotPage = new QWidget(FPages);
    snapshotPage->setObjectName(QStringLiteral("tsLookupSnapshot"));
    auto *snapshotLayout = new QVBoxLayout(snapshotPage);
    snapshotLayout->addWidget(FSnapshotGrid, 1);
    snapshotLayout->addWidget(FSnapshotLineGrid, 1);
    return snapshotPage;
}

// Connects each level of the chain to the one below it. The handlers run through ShowErrorsOf, as
// they start from signals or scrolling where no caller could deal with an error.
void TfrmStocktakeLookupTab::Wire(QPushButton *show)
{
    auto search = [this] { ShowErrorsOf([this] { ShowLookup(); }); };
    connect(show, &QPushButton::clicked, this, search);
    connect(FBin, &QLineEdit::returnPressed, this, search);
    connect(FSessionGrid, &TDBGrid::TitleClick, this, search);
    // Each page loads its own details, so a switch has to query again. The loading check keeps the
    // page change made by Reset from searching before the user has asked for it.
    connect(FPages, &QTabWidget::currentChanged, this, [this] {
        if (!FContext.Screen->FormLoading())
            ShowErrorsOf([this] { ShowLookup(); });
    });
    FSessions->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { LookupAfterScroll(); }); };
    // Shared by four triggers: moving to another HU, either radio button and a title click in the
    // adjustments grid. All need the same reload for the current HU.
    auto huAdjustments = [this] { ShowErrorsOf([this] { ShowLiveAdjustments(); }); };
    FHUs->AfterScroll = [huAdjustments](TPgQuery &) { huAdjustments(); };
    connect(FHUBased, &QRadioButton::clicked, this, huAdjustments);
    connect(FBinBased, &QRadioButton::clicked, this, huAdjustments);
    connect(FAdjustmentGrid, &TDBGrid::TitleClick, this, huAdjustments);
    FSnapshots->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ShowSnapshotLines(); }); };
    // Moving through snapshot lines drives the same adjustments query as the live page, with the
    // HU of the current line. When there are no lines, that query is left as it is.
    FSnapshotLines->AfterScroll = [this](TPgQuery &) {
        ShowErrorsOf([this] {
            if (FSnapshotLines->Active() && !FSnapshotLines->IsEmpty())
                ShowLookupAdjustments(FSnapshotLines->FieldByName("HUID").AsInteger());
        });
    };
    // A click on these titles reloads from the current session downwards, because the sort fields
    // of the HU and snapshot grids are read there. The session search itself is not repeated.
    for (TDBGrid *grid : {FHUGrid, FSnapshotGrid, FSnapshotLineGrid})
        connect(grid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { LookupAfterScroll(); }); });
}

// Runs from the screen's FormShow while the form is marked as loading. It leaves the bin text and
// any rows already shown alone.
void TfrmStocktakeLookupTab::Reset()
{
    // The site's dictionary words stand, except where the screen names a column itself.
    FSnapshotLineGrid->FindColumn(QStringLiteral("STYLEDESC"))->SetTitle(QStringLiteral("Style Description"));
    FCounted->setCurrentIndex(1);
    FPages->setCurrentIndex(0);
}

// Passes 0 when the HU list is closed or empty. The bin still goes along with it, so the call
// stays valid for the bin-based view.
void TfrmStocktakeLookupTab::ShowLiveAdjustments()
{
    ShowLookupAdjustments(FHUs->Active() && !FHUs->IsEmpty() ? FHUs->FieldByName("HUID").AsInteger() : 0);
}

// Without a current snapshot the lines are closed, so the lines of an earlier snapshot do not stay
// on show.
void TfrmStocktakeLookupTab::ShowSnapshotLines()
{
    if (!FSnapshots->Active() || FSnapshots->IsEmpty()) {
        FSnapshotLines->Close();
        return;
    }
    const TStocktakeStatement s = TCStocktakeProgress::SnapshotLines(FSnapshots->FieldByName("SSID").AsInteger());
    RunSQL(*FSnapshotLines, s.SQL + QString(), s.Params);
}

// Runs the session search and then loads the details of the row it lands on.
void TfrmStocktakeLookupTab::ShowLookup()
{
    // The details are closed first because LookupAfterScroll returns early when no session is
    // found. Rows of the previous session would otherwise remain below an empty list.
    for (TPgQuery *q : {FAdjustments, FSnapshotLines, FSnapshots, FHUs})
        q->Close();
    // The chosen period is turned into a start by LookupSince from the entry number and today's
    // date, so the order of the entries in FCounted matters.
    const TStocktakeStatement s = TCStocktakeProgress::Lookup(
        FBin->text(), TCStocktakeProgress::LookupSince(FCounted->currentIndex(), QDate::currentDate()),
        FSessionGrid->SortFields());
    RunSQL(*FSessions, s.SQL, s.Params);
    // Called explicitly so that the details load after each search without relying on a scroll
    // event from opening the query.
    LookupAfterScroll();
}

// Loads the details for the open page only. Page 0 takes the bin's live HUs and the adjustments of
// the current one; the other page takes snapshots and their lines. With no session nothing is
// changed, so callers that need empty grids must close them beforehand.
void TfrmStocktakeLookupTab::LookupAfterScroll()
{
    if (!FSessions->Active() || FSessions->IsEmpty())
        return;
    const int binID = FSessions->FieldByName("BINID").AsInteger();
    if (FPages->currentIndex() == 0) {
        const TStocktakeStatement s = TCStocktakeProgress::LiveHUs(binID, FHUGrid->SortFields());
        RunSQL(*FHUs, s.SQL, s.Params);
        ShowLookupAdjustments(FHUs->IsEmpty() ? 0 : FHUs->FieldByName("HUID").AsInteger());
    } else {
        // Live stock is looked up by bin alone, but snapshots need the session's STKID as well, so
        // those of other sessions on the same bin can be told apart.
        const TStocktakeStatement s = TCStocktakeProgress::LookupSnapshots(
            binID, FSessions->FieldByName("STKID").AsInteger(), FSnapshotGrid->SortFields());
        RunSQL(*FSnapshots, s.SQL, s.Params);
        // Runs the handler set in Wire by hand, even when no snapshot was found, since that is how
        // ShowSnapshotLines gets to close the old lines. The handler must therefore be set before
        // this method first runs.
        FSnapshots->AfterScroll(*FSnapshots);
    }
}

// End of the chain for both pages. It receives the HU from its caller, but takes the bin from the
// current session and the basis from the radio buttons. An ID of 0 means that there is no current
// HU.
void TfrmStocktakeLookupTab::ShowLookupAdjustments(int huID)
{
    // The bin comes from the session row, so without one there is nothing to ask for and the grid
    // is emptied.
    if (!FSessions->Active() || FSessions->IsEmpty()) {
        FAdjustments->Close();
        return;
    }
    const TStocktakeStatement s = TCStocktakeProgress::Adjustments(
        huID, FSessions->FieldByName("BINID").AsInteger(), FBinBased->isChecked(), FAdjustmentGrid->SortFields());
    RunSQL(*FAdjustments, s.SQL, s.Params);
}
