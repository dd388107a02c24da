/*
 * Shows orders for a period with two dependent lists: the allocation history and the assignment
 * history of the current order. Search fills FOrders; as that query scrolls, its AfterScroll
 * handler loads the history and, if the check box is ticked, the assignments. Control therefore
 * runs from the orders query outwards, and both detail methods take the ORDERID from its current
 * row. The date type and period are not stored anywhere but in the search widgets, which
 * ShowOrders and ShowAllocationHistory each read anew.
 */
#include "reports/enquiries/ufrmOrderAllocationHistory.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "reports/enquiries/uEnquiryParts.h"
#include "reports/enquiries/uOrderAllocationHistory.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QVBoxLayout>

TfrmOrderAllocationHistory::TfrmOrderAllocationHistory(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmOrderAllocationHistory"));
    setWindowTitle(QStringLiteral("Order allocation history"));
    // Without an opened base form nothing below is built and the pointers stay null, which is why
    // the destructor tests them.
    if (!Opened())
        return;

    auto *search = new QGroupBox(QStringLiteral(" Search for orders "), this);
    search->setObjectName(QStringLiteral("gbSearch"));
    // Kept as a member because btnSearchClick passes the whole group to ConfirmLongSearch.
    FSearchGroup = search;
    auto *grid = new QGridLayout(search);
    FDateType = new TJHComboBox(search);
    FDateType->setObjectName(QStringLiteral("cmbDateType"));
    // The items keep the order of DateTypes(), and the queries are given the combo's index rather
    // than the column, so adding, sorting or leaving out an item here would shift the meaning of
    // that index.
    for (const auto &type : TCOrderAllocationHistory::DateTypes())
        FDateType->AddItem(type.Text, type.Column);
    FDateRange = new TJHComboBox(search);
    FDateRange->setObjectName(QStringLiteral("cmbDateRange"));
    FillEnquiryDateRanges(FDateRange);
    FStart = MakeEnquiryDatePicker(search, "dtpStartDate");
    FEnd = MakeEnquiryDatePicker(search, "dtpEndDate");
    FOrderNo = new QLineEdit(search);
    FOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    FSearch = new QPushButton(QStringLiteral("Search"), search);
    FSearch->setObjectName(QStringLiteral("btnSearch"));
    FShowAssignments = new QCheckBox(QStringLiteral("Show order assignment history"), search);
    FShowAssignments->setObjectName(QStringLiteral("chkShowAssignmentHistory"));
    const QList<std::pair<QString, QWidget *>> fields = {
        {QStringLiteral("Date type"), FDateType}, {QStringLiteral("Date range"), FDateRange},
        {QStringLiteral("Start date"), FStart},   {QStringLiteral("End date"), FEnd},
        {QStringLiteral("Order"), FOrderNo},
    };
    // Captions go in row 0 and their widgets in row 1. The five fields take columns 0 to 4, which
    // puts the button in column 5, the check box in 6 and the stretch in 7; a further entry in the
    // list moves them all along by one.
    for (int n = 0; n < fields.size(); ++n) {
        grid->addWidget(new QLabel(fields[n].first, search), 0, n);
        grid->addWidget(fields[n].second, 1, n);
    }
    grid->addWidget(FSearch, 1, int(fields.size()));
    grid->addWidget(FShowAssignments, 1, int(fields.size()) + 1);
    grid->setColumnStretch(int(fields.size()) + 2, 1);

    TPgConnection *db = &dmMain->dbMain();
    const TDataGrid orders = MakeDataGrid(this, db, "dtOrders", "grdOrders",
                                          {{"ORDERID", "ID"},
                                           {"ORDERNO", "Order", 120},
                                           {"DESTNO", "Dest no"},
                                           {"DESTHUB", "Hub"},
                                           {"DUEDATE", "Due date", 120},
                                           {"NOTE1", "Last run note", 300}});
    const TDataGrid history = MakeDataGrid(this, db, "dtOrderAllocation", "grdAllocationHistory",
                                           {{"TRANID", "ID"},
                                            {"TRANDATE", "Date", 120},
                                            {"TRANSACTIONTYPEDESC", "Type", 100},
                                            {"STYLENO", "Style"},
                                            {"STYLEDESC", "Style description", 120},
                                            {"COLOURDESC", "Colour"},
                                            {"SIZEDESC", "Size"},
                                            {"SKUNO", "SKU"},
                                            {"CUSTOMERNO", "Customer"},
                                            {"ITEMATT1ENABLED", "x", 20, true},
                                            {"ITEMATT1", "ITEMATT1"},
                                            {"ITEMATT2ENABLED", "x", 20, true},
                                            {"ITEMATT2", "ITEMATT2"},
                                            {"QTYNW", "New"},
                                            {"BUILDINGNO", "Building"},
                                            {"AREANO", "Area"},
                                            {"BINNO", "Bin"},
                                            {"HUNO", "HU"},
                                            {"PALLETNO", "Pallet"},
                                            {"UNITQTY", "Tran Qty"},
                                            {"ROUTETYPEDESC", "Route type", 100},
                                            {"ROUTEAREANO", "Route area"},
                                            {"LASTMESSAGE", "Skipped reason", 300}});
    const TDataGrid results = MakeDataGrid(this, db, "dtResults", "grdResults",
                                           {{"HULINEJOBHISTORYID", "ID"},
                                            {"TRANDATE", "Date", 120},
                                            {"TRANUSER", "User", 120},
                                            {"JOBUSER", "Assigned to", 120},
                                            {"JOBPRIORITY", "Job priority"},
                                            {"METHOD", "Method"},
                                            {"BUILDINGNO", "Building"},
                                            {"AREANO", "Area"},
                                            {"BINNO", "Bin"},
                                            {"HUNO", "HU"}});
    FOrders = orders.Query;
    FOrdersGrid = orders.Grid;
    FHistory = history.Query;
    FHistoryGrid = history.Grid;
    FResults = results.Query;
    FResultsGrid = results.Grid;

    // Orders and assignments sit side by side in this splitter, which in turn sits above the
    // history in the vertical one.
    auto *upper = new QSplitter(Qt::Horizontal, this);
    upper->setObjectName(QStringLiteral("splAssignments"));
    upper->addWidget(MakeGroupBox(this, "gbOrders", QStringLiteral(" Orders "), FOrdersGrid));
    FAssignments = MakeGroupBox(this, "gbAssignments", QStringLiteral(" Order assignment history"), FResultsGrid);
    upper->addWidget(FAssignments);
    // Matches the check box, which starts unticked. A splitter gives a hidden child no room, so
    // the orders have the full width until the box is ticked.
    FAssignments->setVisible(false);
    auto *lower = new QSplitter(Qt::Vertical, this);
    lower->setObjectName(QStringLiteral("splHistory"));
    lower->addWidget(upper);
    lower->addWidget(MakeGroupBox(this, "gbHistory", QStringLiteral("User allocation history"), FHistoryGrid));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addWidget(lower, 1);

    connect(FDateRange, &TJHComboBox::changed, this, [this] { cmbDateRangeChange(); });
    // Another date type applies the chosen period to the date pickers again, just as another
    // period does.
    connect(FDateType, &TJHComboBox::changed, this, [this] { cmbDateRangeChange(); });
    connect(FSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    // Uses clicked, so ticking the box from code neither shows the group nor loads it.
    connect(FShowAssignments, &QCheckBox::clicked, this, [this] { chkShowAssignmentHistoryClick(); });
    // Set last, when all three queries and the check box exist, since the handlers use them.
    // ShowAssignments is also called directly here because it depends on the order alone and
    // should not have to wait for the history query to scroll.
    FOrders->AfterScroll = [this](TPgQuery &) {
        ShowAllocationHistory();
        ShowAssignments();
    };
    FHistory->AfterScroll = [this](TPgQuery &) { ShowAssignments(); };
}

// The AfterScroll handlers are plain callbacks holding this, so Qt does not drop them with the
// form as it does the connect() ones. Clearing them keeps a query that scrolls or closes later in
// the teardown from calling into a form already partly destroyed.
TfrmOrderAllocationHistory::~TfrmOrderAllocationHistory()
{
    if (FOrders)
        FOrders->AfterScroll = nullptr;
    if (FHistory)
        FHistory->AfterScroll = nullptr;
}

// Resets the date type to the first entry and the period to the second, then fills the pickers by
// a direct call so that they do not depend on the combo's signal. The orders are not read until
// Search.
void TfrmOrderAllocationHistory::FormShow()
{
    TfrmBase::FormShow();
    FDateType->setCurrentIndex(0);
    FDateRange->setCurrentIndex(1);
    cmbDateRangeChange();
}

void TfrmOrderAllocationHistory::cmbDateRangeChange()
{
    ApplyEnquiryDateRange(FDateRange, FStart, FEnd);
}

// The question comes before any query runs, and a refusal leaves the lists as they are. ShowOrders
// itself does not ask, so code calling it directly skips the confirmation.
void TfrmOrderAllocationHistory::btnSearchClick()
{
    if (!gCore->ConfirmLongSearch(FSearchGroup, 1))
        return;
    ShowOrders();
}

// Runs only the orders query; the two detail lists follow from its AfterScroll handler and need no
// call here.
void TfrmOrderAllocationHistory::ShowOrders()
{
    const TExportStatement s = TCOrderAllocationHistory::Orders(FDateType->currentIndex(), FStart->date(),
                                                                FEnd->date(), FOrderNo->text());
    dmMain->UpdateActivity(QStringLiteral("Order allocation history enquiry"));
    FSearch->setEnabled(false);
    // Works when the scope ends, so the button comes back even if the query throws.
    const auto enable = qScopeGuard([this] { FSearch->setEnabled(true); });
    RefreshQuery(*FOrders, s.SQL, s.Params, 0);
}

// Loads the history of the current order. The date type and dates are read from the widgets now,
// not remembered from the search, so a change made after Search already counts for the next order
// the user moves to.
void TfrmOrderAllocationHistory::ShowAllocationHistory()
{
    // Without a current row there is no ORDERID to ask for. Active is tested first, so IsEmpty is
    // only asked of an open query.
    if (!FOrders->Active() || FOrders->IsEmpty())
        return;
    const TExportStatement s = TCOrderAllocationHistory::AllocationHistory(
        FOrders->FieldByName("ORDERID").AsInteger(), FDateType->currentIndex(), FStart->date(), FEnd->date());
    FSearch->setEnabled(false);
    const auto enable = qScopeGuard([this] { FSearch->setEnabled(true); });
    RefreshQuery(*FHistory, s.SQL, s.Params, 0);
}

// Loads the assignments of the current order by its ORDERID alone: the period does not narrow
// them, and neither does the selected history row. With the box unticked the query is skipped,
// which saves a read for each order scrolled past while the group is hidden.
void TfrmOrderAllocationHistory::ShowAssignments()
{
    if (!FOrders->Active() || FOrders->IsEmpty() || !FShowAssignments->isChecked())
        return;
    const TExportStatement s = TCOrderAllocationHistory::Assignments(FOrders->FieldByName("ORDERID").AsInteger());
    FSearch->setEnabled(false);
    const auto enable = qScopeGuard([this] { FSearch->setEnabled(true); });
    RefreshQuery(*FResults, s.SQL, s.Params, 0);
}

void TfrmOrderAllocationHistory::chkShowAssignmentHistoryClick()
{
    FAssignments->setVisible(FShowAssignments->isChecked());
    // Orders scrolled to while the box was unticked loaded no assignments, so ticking it has to
    // fetch those of the current order. Unticking only hides the group.
    if (FShowAssignments->isChecked())
        ShowAssignments();
}
