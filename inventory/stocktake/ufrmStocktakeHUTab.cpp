/*
 * Finds HUs by client, item and recent movement, shows them in a grid and puts the selected rows
 * into a stocktake. A range choice is turned at once into a stored first day and into the captions
 * of three radio buttons, and the filter later picks up that stored day. Searching collects the
 * widgets into a filter record, resolves a typed HU number to its ID and runs the resulting
 * statement on the grid's query. Fill has to run before the first search, since it sets the day,
 * the captions and the checked button.
 */
#include "inventory/stocktake/ufrmStocktakeHUTab.h"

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
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

namespace stt = stocktake_tabs;

namespace {

// Indexed by the entry number of FRange. The last ending looks backwards from the limit where the
// others look forwards, and HUFilter marks that same entry, 5, with OlderOnly.
const QStringList HURangeEndings{QStringLiteral("for today only"),      QStringLiteral("in the last 3 days"),
                               QStringLiteral("in the last 7 days"),  QStringLiteral("in the last 14 days"),
                               QStringLiteral("in the last 31 days"), QStringLiteral("older than 31 days")};

} // namespace

// The grid is built before the menu item and the layout that take it, and the signals in Wire are
// connected once all widgets exist.
TfrmStocktakeHUTab::TfrmStocktakeHUTab(TStocktakeTabContext &context, QWidget *parent)
    : QWidget(parent), FContext(context)
{
    setObjectName(QStringLiteral("tsAddHUs"));
    QGroupBox *filterPanel = BuildFilterPanel();
    QGroupBox *movements = BuildMovementFilter();
    QGroupBox *methods = stt::MethodGroup(this, "rgHUMethod", QStringLiteral("rbHUMethod"), FMethods, 2);
    QPushButton *show = nullptr, *add = nullptr;
    QWidget *buttons =
        stt::ButtonPair(this, show, add, "btnShowHUs", "btnAddHUToStocktake", QStringLiteral("Add HU to stocktake"));
    BuildResults();
    QAction *addItem = stt::AddToStocktakeItem(FHUGrid, "ppHUs", "mnuAddHUToStocktake", this);
    stt::LayOutSearchTab(this, filterPanel, {movements, methods, buttons}, FHUGrid);
    Wire(show, add, addItem);
}

QGroupBox *TfrmStocktakeHUTab::BuildFilterPanel()
{
    auto *filterPanel = new QGroupBox(this);
    filterPanel->setObjectName(QStringLiteral("pnlHUFilter"));
    TFilterPanelLayout filter(filterPanel, 4);
    FClient = filter.Combo("cmbHUClient", QStringLiteral("Client"));
    FHUNo = filter.Edit(QStringLiteral("edtHU"), QStringLiteral("HU"));
    stt::PlaceItemFilters(filter, QStringLiteral("HU"), FItem);
    return filterPanel;
}

QGroupBox *TfrmStocktakeHUTab::BuildMovementFilter()
{
    auto *movements = new QGroupBox(this);
    movements->setObjectName(QStringLiteral("grpHUMovements"));
    auto *movementLayout = new QVBoxLayout(movements);
    const char *names[] = {"rbAllHUs", "rbHUMovements", "rbHUPicking", "rbHUSplitCombine"};
    for (int n = 0; n < 4; ++n) {
        FMovement[size_t(n)] = new QRadioButton(movements);
        FMovement[size_t(n)]->setObjectName(QLatin1String(names[n]));
        movementLayout->addWidget(FMovement[size_t(n)]);
        // HUMovementChange uses FRange, which is created further down, so no button may be checked
        // inside this loop.
        connect(FMovement[size_t(n)], &QRadioButton::toggled, this, [this] { HUMovementChange(); });
    }
    // The other three buttons have no text yet. HURangeChange writes their captions, because these
    // end with the chosen range.
    FMovement[0]->setText(QStringLiteral("Show all HUs"));
    FRange = new QComboBox(movements);
    FRange->setObjectName(QStringLiteral("cmbHURange"));
    FRange->addItems({QStringLiteral("Today only"), QStringLiteral("Last 3 days"), QStringLiteral("Last 7 days"),
                      QStringLiteral("Last 14 days"), QStringLiteral("Last 31 days"),
                      QStringLiteral("Older than 31 days")});
    movementLayout->addWidget(FRange);
    return movements;
}

void TfrmStocktakeHUTab::BuildResults()
{
    const TDataGrid hus = MakeDataGrid(this, &dmMain->dbMain(), "qryHUs", "grdHUs",
                                       {{"HUNO", "HU", 90},
                                        {"BUILDINGDESC", "Building", 110},
                                        {"AREADESC", "Area", 110},
                                        {"BINNO", "Bin", 90},
                                        {"QTY", "Qty", 60},
                                        {"LASTCOUNT", "Last Count", 110},
                                        {"COUNTED", "Counted", 60}});
    FHUs = hus.Query;
    FHUGrid = hus.Grid;
    FHUGrid->SetMultiSelect(true);
    stt::FitDateColumns(FHUGrid, {"LASTCOUNT"});
}

void TfrmStocktakeHUTab::Wire(QPushButton *show, QPushButton *add, QAction *addItem)
{
    CustomersFollowClient(this, FClient, FItem.Customer);
    // Unlike the bin tab's range, this one also reacts when code changes the index, so the stored
    // day and the captions keep in step with the list.
    connect(FRange, &QComboBox::currentIndexChanged, this, [this] { HURangeChange(); });
    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowStocktakeHUs(); }); });
    connect(add, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnAddHUToStocktakeClicked(); }); });
    connect(addItem, &QAction::triggered, this, [this] { ShowErrorsOf([this] { btnAddHUToStocktakeClicked(); }); });
    connect(FHUGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowStocktakeHUs(); }); });
}

void TfrmStocktakeHUTab::Fill()
{
    FRange->setCurrentIndex(0);
    // Called directly because setting index 0 sends no signal when it is already current. The call
    // also renews FFirstDay if the date has changed since the screen was last shown.
    HURangeChange();
    gCore->FillUserClients(FClient, true);
    // Loading the clients may already have filled this list through the link made in Wire, so it
    // is loaded here only when still empty.
    if (FItem.Customer->count() == 0)
        gCore->FillCustomersOfClient(FItem.Customer, kAllText, true);
    gCore->FillDepartments(FItem.Dep, true, false);
    FMovement[0]->setChecked(true);
    // As with the range, checking a button that is already checked sends no signal, so the enabled
    // state is set by hand.
    HUMovementChange();
}

// Works out the day when the range is chosen, not when the search runs, so it stays fixed until
// the next range change or Fill. An offset of 2 days on 10 March stores 8 March. No selection
// leaves the day and the captions as they were.
void TfrmStocktakeHUTab::HURangeChange()
{
    const int range = FRange->currentIndex();
    if (range < 0)
        return;
    FFirstDay = QDate::currentDate().addDays(-stt::RangeDays[range]);
    const QString ending = HURangeEndings[range];
    FMovement[1]->setText(QStringLiteral("Show all movements ") + ending);
    FMovement[2]->setText(QStringLiteral("Show all picking transactions ") + ending);
    FMovement[3]->setText(QStringLiteral("Show all split and combines transactions ") + ending);
}

void TfrmStocktakeHUTab::HUMovementChange()
{
    FRange->setEnabled(!FMovement[0]->isChecked());
}

// The position of the checked button, 0 to 3, becomes the movement kind. The HU number is left out
// here, because turning it into an ID needs a query, which ShowStocktakeHUs runs.
TStocktakeHUFilter TfrmStocktakeHUTab::HUFilter()
{
    TStocktakeHUFilter f;
    f.ClientID = stt::KeyOf(FClient);
    f.Item = stt::ReadItemFilters(FItem);
    for (int n = 0; n < 4; ++n)
        if (FMovement[size_t(n)]->isChecked())
            f.Movements = n;
    f.FirstDay = FFirstDay;
    // FFirstDay alone cannot tell "Older than 31 days" from "Last 31 days" as to direction, so the
    // entry number decides.
    f.OlderOnly = FRange->currentIndex() == 5;
    f.Sort = FHUGrid->SortFields();
    return f;
}

void TfrmStocktakeHUTab::ShowStocktakeHUs()
{
    TStocktakeHUFilter f = HUFilter();
    TStocktakeSplash splash(QStringLiteral("Loading HUs. This may take a while..."), false);
    // A blank box or one holding only spaces skips the lookup and leaves HUID at its initial
    // value. The lookup runs on the context's shared Work query, not on the grid's own.
    if (!FHUNo->text().trimmed().isEmpty())
        f.HUID = TCStocktake(*gCore, *FContext.Work).HUIDOfNo(FHUNo->text());
    const TStocktakeStatement s = TCStocktake::HUSearch(f, gCore->ClientIDList());
    RunSQL(*FHUs, s.SQL, s.Params);
}

// The last argument tells the shared routine that the rows are HUs; the bin tab passes false
// there. Searching again afterwards refreshes the counts shown in the grid.
void TfrmStocktakeHUTab::btnAddHUToStocktakeClicked()
{
    stt::AddSelected(FContext, FHUGrid, FMethods, true);
    ShowStocktakeHUs();
}
