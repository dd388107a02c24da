/*
 * Lets the user narrow down bins, lists the matches in a grid and puts the selected rows into a
 * stocktake. Whatever starts a search, the widgets are read afresh into one filter record, which
 * is turned into a statement and run on the grid's query. The Show button adds a check for
 * searches that are too wide; title clicks and the reload after adding go straight to the search.
 * The transaction filter and its range depend on each other: the filter enables the range widgets,
 * and the chosen range rewrites the filter's captions.
 */
#include "inventory/stocktake/ufrmStocktakeBinTab.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uEnquiryParts.h"
#include "core/grid/uFilterPanel.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "inventory/stocktake/uStocktakeSplash.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>

namespace stt = stocktake_tabs;

namespace {

// Indexed by the entry number of FTranRange, so the order and count here must match the entries
// added in BuildHistoryFilter.
const QStringList BinRangeEndings{QStringLiteral("for today only"),      QStringLiteral("in the last 3 days"),
                               QStringLiteral("in the last 7 days"),  QStringLiteral("in the last 14 days"),
                               QStringLiteral("in the last 31 days"), QStringLiteral("in the last [custom] days")};

} // namespace

// BuildResults has to come before the context menu item and the layout, as both take FBinGrid.
// Wire comes after all widgets exist, so the combo signals sent while lists are being built reach
// no handler. The closing call therefore sets the disabled state of the range widgets by hand.
TfrmStocktakeBinTab::TfrmStocktakeBinTab(TStocktakeTabContext &context, QWidget *parent)
    : QWidget(parent), FContext(context)
{
    setObjectName(QStringLiteral("tsAddBins"));
    QGroupBox *filterPanel = BuildFilterPanel();
    QGroupBox *history = BuildHistoryFilter();
    QGroupBox *methods = stt::MethodGroup(this, "rgBinMethod", QStringLiteral("rbBinMethod"), FMethods, 2);
    QPushButton *show = nullptr, *add = nullptr;
    QWidget *buttons =
        stt::ButtonPair(this, show, add, "btnShowBins", "btnAddBinToStocktake", QStringLiteral("Add bin to stocktake"));
    BuildResults();
    QAction *addItem = stt::AddToStocktakeItem(FBinGrid, "ppBins", "mnuAddBinToStocktake", this);
    stt::LayOutSearchTab(this, filterPanel, {history, methods, buttons}, FBinGrid);
    Wire(show, add, addItem);
    TranFilterChange();
}

QGroupBox *TfrmStocktakeBinTab::BuildFilterPanel()
{
    auto *filterPanel = new QGroupBox(this);
    filterPanel->setObjectName(QStringLiteral("pnlBinFilter"));
    TFilterPanelLayout filter(filterPanel, 4);
    FBuilding = filter.Combo("cmbBuilding", QStringLiteral("Building"));
    FArea = filter.Combo("cmbArea", QStringLiteral("Area"));
    FClient = filter.Combo("cmbClient", QStringLiteral("Client"));
    stt::PlaceItemFilters(filter, QString(), FItem);
    FBinNos = new QPlainTextEdit(filterPanel);
    FBinNos->setObjectName(QStringLiteral("memBins"));
    FBinNos->setMaximumHeight(60);
    filter.Place(QStringLiteral("Bins"), FBinNos);
    // Goes last because it appends its rows below whatever the panel's grid already holds.
    PlaceCountOptions(filterPanel, filter);
    return filterPanel;
}

void TfrmStocktakeBinTab::PlaceCountOptions(QGroupBox *filterPanel, TFilterPanelLayout &filter)
{
    auto *countRow = new QWidget(filterPanel);
    auto *countLayout = new QHBoxLayout(countRow);
    countLayout->setContentsMargins(0, 0, 0, 0);
    FNotCounted = new QCheckBox(QStringLiteral("Show bins not counted"), countRow);
    FNotCounted->setObjectName(QStringLiteral("chkNotCounted"));
    FNotCountedTimes = new QSpinBox(countRow);
    FNotCountedTimes->setObjectName(QStringLiteral("spnNotCounted"));
    FNotCountedTimes->setRange(1, 999);
    FNotCountedSince = new QDateEdit(QDate::currentDate().addDays(-30), countRow);
    FNotCountedSince->setObjectName(QStringLiteral("dtpNotCountedSince"));
    FNotCountedSince->setCalendarPopup(true);
    FNotCountedSince->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    countLayout->addWidget(FNotCounted);
    countLayout->addWidget(FNotCountedTimes);
    countLayout->addWidget(new QLabel(QStringLiteral("times since"), countRow));
    countLayout->addWidget(FNotCountedSince);
    countLayout->addStretch();
    FReadyOnly = new QCheckBox(QStringLiteral("Only show bins that are stocktake ready"), filterPanel);
    FReadyOnly->setObjectName(QStringLiteral("chkReadyOnly"));
    // The two count options each take a row of their own across the panel, so that no
    // column of captioned fields has to be as wide as they are.
    const int optionsRow = filter.Grid()->rowCount();
    // The row number was taken once, before either insert, since rowCount grows with the first
    // one. Each option starts in column 1 and runs to the right edge: in a grid of 8 columns it
    // covers columns 1 to 7.
    filter.Grid()->addWidget(countRow, optionsRow, 1, 1, filter.Grid()->columnCount() - 1);
    filter.Grid()->addWidget(FReadyOnly, optionsRow + 1, 1, 1, filter.Grid()->columnCount() - 1);
}

QGroupBox *TfrmStocktakeBinTab::BuildHistoryFilter()
{
    auto *history = new QGroupBox(QStringLiteral(" Transaction history filter "), this);
    history->setObjectName(QStringLiteral("grpTranFilter"));
    auto *historyLayout = new QGridLayout(history);
    FTranFilter = new QComboBox(history);
    FTranFilter->setObjectName(QStringLiteral("cmbTranFilter"));
    FTranFilter->addItems({QStringLiteral("Show all bins"),
                           QStringLiteral("Show all with movements in the last x days"),
                           QStringLiteral("Show all with picking transactions in the last x days"),
                           QStringLiteral("Show all with split and combines in the last x days"),
                           QStringLiteral("Show all with any adjustments in the last x days")});
    FTranRange = new QComboBox(history);
    FTranRange->setObjectName(QStringLiteral("cmbTranRange"));
    FTranRange->addItems({QStringLiteral("Today only"), QStringLiteral("Last 3 days"), QStringLiteral("Last 7 days"),
                          QStringLiteral("Last 14 days"), QStringLiteral("Last 31 days"), QStringLiteral("Custom")});
    // Adding entries to an empty combo box selects the first one, so the selection is cleared here
    // to show that no range has been applied yet.
    FTranRange->setCurrentIndex(-1);
    // Until a range is chosen the pickers hold today.
    FTranFrom = new QDateEdit(QDate::currentDate(), history);
    FTranFrom->setObjectName(QStringLiteral("dtpTranFrom"));
    FTranTo = new QDateEdit(QDate::currentDate(), history);
    FTranTo->setObjectName(QStringLiteral("dtpTranTo"));
    for (QDateEdit *picker : {FTranFrom, FTranTo}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    historyLayout->addWidget(FTranFilter, 0, 0, 1, 4);
    historyLayout->addWidget(FTranRange, 1, 0);
    historyLayout->addWidget(new QLabel(QStringLiteral("from"), history), 1, 1);
    historyLayout->addWidget(FTranFrom, 1, 2);
    historyLayout->addWidget(new QLabel(QStringLiteral("to"), history), 1, 3);
    historyLayout->addWidget(FTranTo, 1, 4);
    return history;
}

void TfrmStocktakeBinTab::BuildResults()
{
    const TDataGrid bins = MakeDataGrid(this, &dmMain->dbMain(), "qryBins", "grdBins",
                                        {{"BUILDINGDESC", "Building", 110},
                                         {"AREADESC", "Area", 110},
                                         {"BINNO", "Bin", 90},
                                         {"UNITQTY", "Qty", 60},
                                         {"LASTCOUNT", "Last Count", 110},
                                         {"COUNTED", "Counted", 60}});
    FBins = bins.Query;
    FBinGrid = bins.Grid;
    FBinGrid->SetMultiSelect(true);
    stt::FitDateColumns(FBinGrid, {"LASTCOUNT"});
}

void TfrmStocktakeBinTab::Wire(QPushButton *show, QPushButton *add, QAction *addItem)
{
    AreasFollowBuilding(this, FBuilding, FArea);
    // Entry 0 stands for all clients, but Fill gives it a caption of this tab's own. The customer
    // list is therefore asked for with kAllText in that case, and with the shown client name
    // otherwise.
    connect(FClient, &TJHComboBox::changed, this, [this] {
        ShowErrorsOf([this] {
            gCore->FillCustomersOfClient(FItem.Customer,
                                         FClient->currentIndex() == 0 ? kAllText : FClient->currentText(), true);
        });
    });
    // The activated signal comes from user choices only, and also when the same entry is picked
    // again. Picking "Last 7 days" a second time thus restores the dates after the pickers were
    // edited by hand.
    connect(FTranRange, &QComboBox::activated, this, [this] { ShowErrorsOf([this] { TranRangeChange(); }); });
    connect(FTranFilter, &QComboBox::currentIndexChanged, this, [this] { TranFilterChange(); });
    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowBinsClicked(); }); });
    connect(add, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnAddBinToStocktakeClicked(); }); });
    connect(addItem, &QAction::triggered, this, [this] { ShowErrorsOf([this] { btnAddBinToStocktakeClicked(); }); });
    // BinFilter reads the grid's sort fields, so a title click takes effect by running the search
    // again.
    connect(FBinGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowStocktakeBins(); }); });
}

// Runs at each showing of the screen. Buildings, clients and departments are loaded again each
// time, while areas and customers are loaded here only if their lists are still empty, so lists
// already filled through the building and client handlers are not replaced.
void TfrmStocktakeBinTab::Fill()
{
    gCore->FillBuildings(FBuilding, true);
    gCore->FillUserClients(FClient, true);
    // The entry is renamed after each load of the client list. Nothing here depends on the new
    // wording, since the filter and the client handler both recognise the entry by its position.
    if (FClient->count() > 0)
        FClient->setItemText(0, AllEmptyBinsText);
    gCore->FillDepartments(FItem.Dep, true, false);
    if (FArea->count() == 0)
        gCore->FillAreasOfBuildingCombo(FArea, FBuilding, false, true);
    if (FItem.Customer->count() == 0)
        gCore->FillCustomersOfClient(FItem.Customer, kAllText, true);
    FTranFilter->setCurrentIndex(0);
    // Setting an index that is already current sends no signal, so the enabled state is brought up
    // to date by a direct call.
    TranFilterChange();
}

// Entry 0 applies no history condition, so the range and both dates are greyed out. Their values
// are kept, and BinFilter still copies the dates into the filter.
void TfrmStocktakeBinTab::TranFilterChange()
{
    const bool ranged = FTranFilter->currentIndex() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{FTranRange, FTranFrom, FTranTo})
        w->setEnabled(ranged);
}

// Does nothing while no range is chosen, which also keeps -1 from being used as an index into the
// tables below.
void TfrmStocktakeBinTab::TranRangeChange()
{
    const int range = FTranRange->currentIndex();
    if (range < 0)
        return;
    const QDate today = QDate::currentDate();
    // Entry 5, "Custom", has no fixed start, so the from date stays as the user left it. The to
    // date moves to today for every entry, the custom one included.
    if (range < 5)
        FTranFrom->setDate(today.addDays(-stt::RangeDays[range]));
    FTranTo->setDate(today);
    const QString ending = BinRangeEndings[range];
    const QStringList starts{QStringLiteral("Show all with movements "),
                             QStringLiteral("Show all with picking transactions "),
                             QStringLiteral("Show all with split and combines transactions "),
                             QStringLiteral("Show all with any adjustment transactions ")};
    // Entry 0 has no range in its caption and is skipped by the n + 1. With range 2 chosen, entry
    // 1 becomes "Show all with movements in the last 7 days".
    for (int n = 0; n < 4; ++n)
        FTranFilter->setItemText(n + 1, starts[n] + ending);
}

// Takes a snapshot of the widgets as they stand, without changing them. Each caller gets its own
// copy, so edits made afterwards have no effect on a filter already read.
TStocktakeBinFilter TfrmStocktakeBinTab::BinFilter()
{
    TStocktakeBinFilter f;
    f.BuildingID = stt::KeyOf(FBuilding);
    f.AreaID = stt::KeyOf(FArea);
    // One bin number per line. Empty lines are dropped, so "A1", an empty line and "A2" give two
    // entries, but a line holding spaces is kept as typed.
    f.BinNos = FBinNos->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    // An empty selection, -1, counts as all clients just like entry 0, and the client ID is then
    // left empty.
    f.AllClients = FClient->currentIndex() <= 0;
    f.ClientID = f.AllClients ? QString() : FClient->Actual();
    f.Item = stt::ReadItemFilters(FItem);
    // An empty selection of -1 is treated as entry 0, so no history condition applies.
    f.TransactionFilter = qMax(0, FTranFilter->currentIndex());
    f.From = FTranFrom->date();
    f.To = FTranTo->date();
    f.NotCounted = FNotCounted->isChecked();
    f.NotCountedTimes = FNotCountedTimes->value();
    f.NotCountedSince = FNotCountedSince->date();
    f.ReadyOnly = FReadyOnly->isChecked();
    f.Sort = FBinGrid->SortFields();
    return f;
}

// The guard applies only if the filter reports itself as unnarrowed. Entries 1 and 4, movements
// and adjustments, are then refused outright, while 0, 2 and 3 go ahead once the user confirms.
// Title clicks and the reload after adding bypass this guard.
void TfrmStocktakeBinTab::btnShowBinsClicked()
{
    const TStocktakeBinFilter f = BinFilter();
    if (f.Unnarrowed()) {
        if (f.TransactionFilter == 1 || f.TransactionFilter == 4) {
            ShowInformation(
                QStringLiteral("Please refine your selection when searching in movements or stock adjustments."));
            return;
        }
        if (!Confirm(
                QStringLiteral("You have chosen to show the bins for ALL areas and not product filters?  This might "
                               "take a while.\r\n\r\nAre you sure you want to continue?")))
            return;
    }
    // A local object, so it lives until the search below has finished, also when that search
    // throws.
    TStocktakeSplash splash(QStringLiteral("Loading bins. This may take a while..."), false);
    ShowStocktakeBins();
}

// Reads the filter again instead of taking one from the caller, so every route to a search uses
// the current widget values. The client list from gCore goes in beside the filter, whichever
// client is chosen.
void TfrmStocktakeBinTab::ShowStocktakeBins()
{
    const TStocktakeStatement s = TCStocktake::BinSearch(BinFilter(), gCore->ClientIDList());
    RunSQL(*FBins, s.SQL, s.Params);
}

void TfrmStocktakeBinTab::btnAddBinToStocktakeClicked()
{
    stt::AddSelected(FContext, FBinGrid, FMethods, false);
    // The search is repeated so that the grid shows the state after adding. This runs whenever
    // AddSelected returns, even if nothing was added.
    ShowStocktakeBins();
}
