/*
 * Shows four boards on tabs, each a grid with its own query, and refreshes them by button, by a
 * title click on two of them, or by a countdown. The refresh methods pass a read to Refresh, which
 * marks the board busy, catches a failure, restarts the countdown and shows the error. A
 * one-second timer drives TimerTick, which reads the board on the current tab when the count runs
 * out. The draw callbacks work out percentages, bars and colours from the row being drawn. Tabs,
 * boards and buttons share one index, so their order must stay that of TBoard.
 */
#include "inventory/enquiry/ufrmDashboards.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "inventory/enquiry/uDashboards.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

// The run of spaces leaves room for the spin box that PlaceIntervalEdit lays over the caption, so
// this text and the two strings measured there have to change together.
const QString TfrmDashboards::AutoRefreshCaption = QStringLiteral("Auto-refresh every                   seconds");
const QColor TfrmDashboards::EmptyColour = QColor(255, 229, 210);

namespace dashboards_detail {

// Null counts as 0 here, so a row without a stock figure is coloured and calculated like one with
// none. ValueOf is the one to use where the two must differ.
qint64 IntOf(TPgQuery &row, const char *field)
{
    const TField &f = row.FieldByName(QLatin1String(field));
    return f.IsNull() ? 0 : f.AsLargeInt();
}

QVariant ValueOf(TPgQuery &row, const QString &field)
{
    const TField &f = row.FieldByName(field);
    return f.IsNull() ? QVariant() : QVariant(f.AsLargeInt());
}

// A bar over the cell's left part, the number as its text.
void DrawBar(TGridDrawCell &cell, std::optional<qint64> percent)
{
    cell.Alignment = Qt::AlignRight;
    if (!percent) {
        cell.Text.clear();
        return;
    }
    cell.Text = QString::number(*percent);
    if (cell.Selected)
        return;
    const QColor base = cell.Background.color().isValid() ? cell.Background.color() : QColor(Qt::white);
    // The bar is held between nothing and the full width while the text keeps the real number: 40
    // gives 0.4, and 130 gives 1.0 with "130" still shown.
    const double fill = qBound(0.0, double(*percent) / 100.0, 1.0);
    // In object bounding mode the coordinates 0 to 1 span the painted shape, so the bar follows
    // the column's width. Two stops close together, for 40 percent at 0.4 and 0.4001, make a hard
    // edge instead of a fade.
    QLinearGradient bar(0, 0, 1, 0);
    bar.setCoordinateMode(QGradient::ObjectBoundingMode);
    bar.setColorAt(0, QColor(110, 170, 230));
    bar.setColorAt(fill, QColor(110, 170, 230));
    bar.setColorAt(qMin(1.0, fill + 0.0001), base);
    bar.setColorAt(1, base);
    cell.Background = QBrush(bar);
}

void FormatCell(TGridDrawCell &cell, TPgQuery &row, const QString &field, bool zeroShown)
{
    const QVariant v = ValueOf(row, field);
    cell.Text = zeroShown ? dashboards::FormatCount(v) : dashboards::FormatNonZero(v);
    cell.Alignment = Qt::AlignRight;
}

// A selected cell is left alone so that its highlight stays visible. Black text goes with the pale
// background, whatever colour was set before.
void ColourRow(TGridDrawCell &cell)
{
    if (!cell.Selected) {
        cell.Background = TfrmDashboards::EmptyColour;
        cell.Foreground = Qt::black;
    }
}

} // namespace dashboards_detail

namespace dbd = dashboards_detail;

TfrmDashboards::TfrmDashboards(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmDashboards"));
    setWindowTitle(QStringLiteral("Dashboards"));
    if (!Opened())
        return;

    TPgConnection *db = &dmMain->dbMain();
    FBoards[bdReplenishment] = MakeDataGrid(this, db, "qryBins", "grdBins",
                                            {{"BINNO", "Bin", 80},
                                             {"STYLE", "Style", 160},
                                             {"CAPACITYFILL", "Capacity fill", 90},
                                             {"RPLMAXQTY", "Max", 55},
                                             {"RPLROQTY", "RO", 55},
                                             {"RPLSOHQTY", "SOH", 55},
                                             {"RPLWIPQTY", "WIP", 55},
                                             {"REQUIREDQTY", "Required", 60},
                                             {"RPLROUTEDQTY", "Routed", 55},
                                             {"RPLSHORTQTY", "Short", 55},
                                             {"RPLAVAILQTY", "Item Avail", 65},
                                             {"RPLAVAILALLQTY", "Item Avail All", 80},
                                             {"RPLERRORMESSAGE", "Error Message", 200}});
    FBoards[bdDecanting] = MakeDataGrid(this, db, "qryDecanting", "grdDecanting",
                                        {{"DECANTCHECK", "Last check", 120},
                                         {"CUSTOMERDESC", "Customer", 120},
                                         {"DEPARTMENTDESC", "Department", 120},
                                         {"STYLE", "Style", 160},
                                         {"ITEMQTY", "Item Qty", 60},
                                         {"BUFFERSTATUS", "Buffer status", 90},
                                         {"DEMANDQTY", "Demand", 60},
                                         {"SOH", "SOH", 55},
                                         {"WIP", "WIP", 55},
                                         {"REQUIREDQTY", "Required", 60},
                                         {"DECANTQTY", "Decanted", 60},
                                         {"RESULT", "Result", 200}});
    FBoards[bdDecanting].Grid->FindColumn(QStringLiteral("ITEMQTY"))->SetVisible(false);
    FBoards[bdReplenishmentSummary] = MakeDataGrid(this, db, "qryRPLSummary", "grdRPLSummary",
                                                   {{"BUILDING", "Building", 180},
                                                    {"TOTALBINS", "Total Bin Count", 90},
                                                    {"ABOVERO", "Bins Above RO", 85},
                                                    {"ABOVEROPCT", "%", 40},
                                                    {"BELOWRO", "Bins Below RO", 85},
                                                    {"BELOWROPCT", "%", 40},
                                                    {"ABOVEROWIP", "Bins Above RO WIP", 105},
                                                    {"ABOVEROWIPPCT", "%", 40},
                                                    {"BELOWROWIP", "Bins Below RO WIP", 105},
                                                    {"BELOWROWIPPCT", "%", 40},
                                                    {"EMPTYBINS", "Empty Bins", 70}});
    FBoards[bdReplenishmentSummary].Grid->FindColumn(QStringLiteral("EMPTYBINS"))->SetColor(EmptyColour);
    FBoards[bdAllocation] = MakeDataGrid(this, db, "qryAllocation", "grdAllocation",
                                         {{"ORDERNO", "Order", 120}, {"NOTE1", "Error Message", 400}});

    FBoards[bdReplenishment].Grid->OnDrawColumnCell = [this](TDBGrid &, TPgQuery &row, TGridDrawCell &cell) {
        DrawReplenishment(row, cell);
    };
    FBoards[bdDecanting].Grid->OnDrawColumnCell = [this](TDBGrid &, TPgQuery &row, TGridDrawCell &cell) {
        DrawDecanting(row, cell);
    };
    FBoards[bdReplenishmentSummary].Grid->OnDrawColumnCell = [this](TDBGrid &, TPgQuery &row,
                                                                    TGridDrawCell &cell) {
        DrawSummary(row, cell);
    };

    FServer = new QGroupBox(QStringLiteral(" Dashboard Server "), this);
    FServer->setObjectName(QStringLiteral("gbDashboardServer"));
    FPages = new QTabWidget(FServer);
    FPages->setObjectName(QStringLiteral("pcDashboard"));
    const std::array<QString, bdCount> titles{QStringLiteral("Replenishment"), QStringLiteral("Decanting"),
                                              QStringLiteral("Replenishment Summary"), QStringLiteral("Allocation")};
    const std::array<const char *, bdCount> pageNames{"tsReplenishment", "tsDecanting", "tsReplenishmentSummary",
                                                      "tsAllocation"};
    const std::array<const char *, bdCount> buttonNames{"btnUpdateReplenishment", "btnUpdateDecanting",
                                                        "btnUpdateReplenishmentSummary", "btnUpdateAllocation"};
    // Pages are added in TBoard order, so a tab's index equals its board's number; FormShow and
    // RefreshActive rely on that. The grids were made as children of the form and move to their
    // page here.
    for (int b = 0; b < bdCount; ++b) {
        auto *page = new QWidget(FPages);
        page->setObjectName(QLatin1String(pageNames[size_t(b)]));
        auto *pageLayout = new QVBoxLayout(page);
        auto *top = new QHBoxLayout;
        FUpdate[size_t(b)] = new QPushButton(QStringLiteral("Update now"), page);
        FUpdate[size_t(b)]->setObjectName(QLatin1String(buttonNames[size_t(b)]));
        top->addWidget(FUpdate[size_t(b)]);
        if (b == bdReplenishment) {
            // No signal of these two boxes is connected below, so a change takes effect the next
            // time the board is read.
            FOnlyShort = new QCheckBox(QStringLiteral("Only show bins that are short"), page);
            FOnlyShort->setObjectName(QStringLiteral("chkOnlyShortStock"));
            FOnlyErrors = new QCheckBox(QStringLiteral("Only show bins with errors"), page);
            FOnlyErrors->setObjectName(QStringLiteral("chkOnlyErrorBins"));
            top->addWidget(FOnlyShort);
            top->addWidget(FOnlyErrors);
        }
        top->addStretch();
        pageLayout->addLayout(top);
        FBoards[size_t(b)].Grid->setParent(page);
        pageLayout->addWidget(FBoards[size_t(b)].Grid, 1);
        FPages->addTab(page, titles[size_t(b)]);
    }
    (new QVBoxLayout(FServer))->addWidget(FPages);

    FAutoRefresh = new QCheckBox(AutoRefreshCaption, this);
    FAutoRefresh->setObjectName(QStringLiteral("chkAutoRefresh"));
    // The interval sits in the caption's gap.
    FInterval = new QSpinBox(FAutoRefresh);
    FInterval->setObjectName(QStringLiteral("edtRefreshInterval"));
    // With 0 the count is used up at once, and the next free tick refreshes again.
    FInterval->setRange(0, std::numeric_limits<int>::max());
    FInterval->setValue(30);

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("timReplenishment"));
    // One tick is one second of the countdown, so this must stay at 1000 for the seconds in the
    // caption to be true. The timer is started when the box is ticked, not here.
    FTimer->setInterval(1000);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FServer, 1);
    layout->addWidget(FAutoRefresh);

    connect(FUpdate[bdReplenishment], &QPushButton::clicked, this, [this] { RefreshReplenishment(); });
    connect(FUpdate[bdDecanting], &QPushButton::clicked, this, [this] { RefreshDecanting(); });
    connect(FUpdate[bdReplenishmentSummary], &QPushButton::clicked, this, [this] { RefreshReplenishmentSummary(); });
    connect(FUpdate[bdAllocation], &QPushButton::clicked, this, [this] { RefreshAllocation(); });
    connect(FBoards[bdReplenishment].Grid, &TDBGrid::TitleClick, this, [this] { RefreshReplenishment(); });
    connect(FBoards[bdDecanting].Grid, &TDBGrid::TitleClick, this, [this] { RefreshDecanting(); });
    connect(FAutoRefresh, &QCheckBox::toggled, this, [this](bool on) { AutoRefreshChanged(on); });
    connect(FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    resize(1000, 600);
}

TfrmDashboards::~TfrmDashboards() = default;

void TfrmDashboards::FormShow()
{
    TfrmBase::FormShow();
    FPages->setCurrentIndex(bdReplenishment);
    PlaceIntervalEdit();
}

void TfrmDashboards::FormClose()
{
    // Stopped first so that no tick starts a read on a form that is closing.
    FTimer->stop();
    TfrmBase::FormClose();
}

void TfrmDashboards::resizeEvent(QResizeEvent *event)
{
    TfrmBase::resizeEvent(event);
    PlaceIntervalEdit();
}

// Works out from the style and the font where the gap in the caption begins, since both differ
// between systems. The spin box starts after the check mark and the words before the gap, and is
// as wide as the gap but at least 50 pixels. With the contents starting at 20 and the words 110
// wide it sits at 130.
void TfrmDashboards::PlaceIntervalEdit()
{
    QStyleOptionButton option;
    option.initFrom(FAutoRefresh);
    const int indicator = FAutoRefresh->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, FAutoRefresh).left();
    const int x = indicator + FAutoRefresh->fontMetrics().horizontalAdvance(QStringLiteral("Auto-refresh every "));
    const int gap = FAutoRefresh->fontMetrics().horizontalAdvance(QStringLiteral("                  "));
    FInterval->setGeometry(x, 0, qMax(gap, 50), FAutoRefresh->height());
}

bool TfrmDashboards::AnyBusy() const
{
    for (bool busy : FBusy)
        if (busy)
            return true;
    return false;
}

// Shared by the four boards: the caller passes the read, and the countdown restarts at the chosen
// interval whichever board was read, so a manual update puts off the next automatic one too.
void TfrmDashboards::Refresh(TBoard board, const std::function<void()> &read)
{
    SetBusy(board, true);
    QString error;
    {
        // The guard clears the mark when this block ends, also if something other than a
        // std::exception passes through, so a failed read cannot leave the countdown stuck. The
        // block ends before the error box opens, so the board is free again by then.
        const auto done = qScopeGuard([&] { SetBusy(board, false); });
        try {
            read();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }
    // The countdown goes on after a failure too; while its box is up no tick refreshes,
    // so a board that keeps failing shows one box at a time.
    FSecondsToRefresh = FInterval->value();
    if (!error.isEmpty()) {
        FShowingError = true;
        const auto shown = qScopeGuard([this] { FShowingError = false; });
        ShowError(error);
    }
}

// The two filters and the sort are taken from the controls at the moment of reading, so an
// automatic refresh uses the current choice.
void TfrmDashboards::RefreshReplenishment()
{
    Refresh(bdReplenishment, [this] {
        TCDashboards(*gCore, *FBoards[bdReplenishment].Query)
            .Replenishment(FOnlyShort->isChecked(), FOnlyErrors->isChecked(),
                           FBoards[bdReplenishment].Grid->SortColumns());
    });
}

void TfrmDashboards::RefreshDecanting()
{
    Refresh(bdDecanting, [this] {
        TCDashboards(*gCore, *FBoards[bdDecanting].Query).Decanting(FBoards[bdDecanting].Grid->SortColumns());
    });
}

void TfrmDashboards::RefreshReplenishmentSummary()
{
    Refresh(bdReplenishmentSummary,
            [this] { TCDashboards(*gCore, *FBoards[bdReplenishmentSummary].Query).ReplenishmentSummary(); });
}

void TfrmDashboards::RefreshAllocation()
{
    Refresh(bdAllocation, [this] { TCDashboards(*gCore, *FBoards[bdAllocation].Query).Allocation(); });
}

void TfrmDashboards::RefreshActive()
{
    switch (FPages->currentIndex()) {
    case bdReplenishment:
        RefreshReplenishment();
        break;
    case bdDecanting:
        RefreshDecanting();
        break;
    case bdReplenishmentSummary:
        RefreshReplenishmentSummary();
        break;
    case bdAllocation:
        RefreshAllocation();
        break;
    default:
        break;
    }
}

void TfrmDashboards::ShowCountdown()
{
    FAutoRefresh->setText(QStringLiteral("Updating in ") + QString::number(FSecondsToRefresh)
                          + QStringLiteral(" second(s)"));
}

void TfrmDashboards::TimerTick()
{
    // A skipped tick does not lower the count, so the countdown stands still while a board is read
    // or an error box is open.
    if (AnyBusy() || FShowingError)
        return;
    --FSecondsToRefresh;
    ShowCountdown();
    if (FSecondsToRefresh <= 0) {
        RefreshActive();
        // Refresh has set the count back to the interval by now, so the caption goes from 0 to,
        // say, 30. The check box is asked again because it may have been unticked meanwhile, and
        // its normal caption must then stay.
        if (FAutoRefresh->isChecked())
            ShowCountdown();
    }
}

void TfrmDashboards::AutoRefreshChanged(bool on)
{
    if (on) {
        // The first refresh comes soon: the direct call to TimerTick lowers 3 to 2 at once, and
        // two timer ticks later the count is 0 and the board is read. The spin box is hidden
        // because the countdown text has no gap for it.
        FSecondsToRefresh = 3;
        FInterval->hide();
        TimerTick();
        FTimer->start();
    } else {
        FTimer->stop();
        FAutoRefresh->setText(AutoRefreshCaption);
        FInterval->show();
    }
}

void TfrmDashboards::DrawReplenishment(TPgQuery &row, TGridDrawCell &cell) const
{
    if (!cell.Column)
        return;
    const qint64 soh = dbd::IntOf(row, "RPLSOHQTY");
    // The row colour comes first, since DrawBar takes the cell's background as the part behind the
    // bar; the other way round the colour would replace the bar.
    if (soh == 0)
        dbd::ColourRow(cell);
    const QString field = cell.Column->FieldName();
    // CAPACITYFILL and REQUIREDQTY are worked out from other fields of the row, so their own
    // values are not read here. The remaining branches differ in whether a zero is shown.
    if (field == QLatin1String("CAPACITYFILL")) {
        dbd::DrawBar(cell, dashboards::CapacityFill(soh, dbd::IntOf(row, "RPLMAXQTY")));
    } else if (field == QLatin1String("REQUIREDQTY")) {
        cell.Text = dashboards::FormatNonZero(dashboards::RequiredQty(
            dbd::IntOf(row, "RPLMAXQTY"), soh, dbd::IntOf(row, "RPLWIPQTY"), dbd::IntOf(row, "RPLROQTY")));
        cell.Alignment = Qt::AlignRight;
    } else if (field == QLatin1String("RPLMAXQTY") || field == QLatin1String("RPLROQTY")
               || field == QLatin1String("RPLSOHQTY")) {
        dbd::FormatCell(cell, row, field, true);
    } else if (field == QLatin1String("RPLWIPQTY") || field == QLatin1String("RPLROUTEDQTY")
               || field == QLatin1String("RPLSHORTQTY") || field == QLatin1String("RPLAVAILQTY")) {
        dbd::FormatCell(cell, row, field, false);
    }
}

void TfrmDashboards::DrawDecanting(TPgQuery &row, TGridDrawCell &cell) const
{
    if (!cell.Column)
        return;
    const qint64 soh = dbd::IntOf(row, "SOH");
    if (soh == 0)
        dbd::ColourRow(cell);
    const QString field = cell.Column->FieldName();
    // The bar sets SOH against DEMANDQTY. Columns not named here, SOH and REQUIREDQTY among them,
    // keep the text the grid gave them.
    if (field == QLatin1String("BUFFERSTATUS"))
        dbd::DrawBar(cell, dashboards::BufferStatus(soh, dbd::IntOf(row, "DEMANDQTY")));
    else if (field == QLatin1String("DEMANDQTY") || field == QLatin1String("WIP"))
        dbd::FormatCell(cell, row, field, false);
}

void TfrmDashboards::DrawSummary(TPgQuery &row, TGridDrawCell &cell) const
{
    if (!cell.Column)
        return;
    const QString field = cell.Column->FieldName();
    if (!field.endsWith(QLatin1String("PCT")))
        return;
    // The name of a percentage column is that of its count plus PCT: ABOVEROWIPPCT without its
    // last three letters gives ABOVEROWIP, which is set against TOTALBINS. A new percentage column
    // has to follow the same naming. The bytes stay in a local variable because IntOf receives a
    // bare pointer into them.
    const QByteArray count = field.left(field.size() - 3).toLatin1();
    const std::optional<qint64> percent =
        dashboards::Percent(dbd::IntOf(row, count.constData()), dbd::IntOf(row, "TOTALBINS"));
    cell.Text = percent ? QString::number(*percent) : QString();
    cell.Alignment = Qt::AlignRight;
}
