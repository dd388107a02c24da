/*
 * Supplies the parts that enquiry screens share: the date-range trio, lists that follow one
 * another, the results grid, the search button and the totals line. A screen fills its filter
 * panel first and then calls LayOutEnquiry, which stacks the panel, grid and totals and connects
 * the handlers. The screen's search handler can run inside RunEnquirySearch, which resets the
 * totals label, and its totals handler can call CountTotalUnits to fill it.
 */
#include "core/grid/uEnquiryParts.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uFilterPanel.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The list is built once and shared. MovementRangeStart compares these exact texts, so an entry
// reworded here must be reworded there too, or it would be treated as today.
const QStringList &MovementDateRanges()
{
    static const QStringList ranges = {QStringLiteral("[all]"), QStringLiteral("Today only"),
                                       QStringLiteral("Last 2 days"), QStringLiteral("Last 7 days"),
                                       QStringLiteral("Last 30 days")};
    return ranges;
}

// Today counts as one of the days, hence the offsets of one less: "Last 7 days" on 10 March starts
// on 4 March. "Today only" and any unknown text fall through to today.
QDate MovementRangeStart(const QString &range, const QDate &today)
{
    if (range == QLatin1String("Last 2 days"))
        return today.addDays(-1);
    if (range == QLatin1String("Last 7 days"))
        return today.addDays(-6);
    if (range == QLatin1String("Last 30 days"))
        return today.addDays(-29);
    if (range == QLatin1String("[all]"))
        return QDate(2008, 6, 1);
    return today;
}

// Creates the three controls and selects "Today only". It does not set the dates or connect the
// list to Apply; that is left to the caller.
void TEnquiryDates::Create(TFilterPanelLayout &layout)
{
    Range = layout.Combo("cmbDateRange", QStringLiteral("Date range"));
    for (const QString &range : MovementDateRanges())
        Range->AddItem(range, range);
    Start = layout.Date("dtpStartDate", QStringLiteral("Start date"));
    End = layout.Date("dtpEndDate", QStringLiteral("End date"));
    Start->setMinimumDate(QDate(2000, 1, 1));
    End->setMinimumDate(QDate(2000, 1, 1));
    Range->setCurrentIndex(int(MovementDateRanges().indexOf(QStringLiteral("Today only"))));
}

// The date is taken once, so start and end agree even if midnight passes between the two calls.
void TEnquiryDates::Apply()
{
    const QDate today = QDate::currentDate();
    End->setDate(today);
    Start->setDate(MovementRangeStart(Range->currentText(), today));
}

// The connection ends when context is destroyed. The area box is captured as a bare pointer and
// must live as long as the connection does.
void AreasFollowBuilding(QObject *context, TJHComboBox *building, TJHComboBox *area)
{
    QObject::connect(building, &TJHComboBox::changed, context, [building, area] {
        ShowErrorsOf([building, area] { gCore->FillAreasOfBuildingCombo(area, building, false, true); });
    });
}

void CustomersFollowClient(QObject *context, TJHComboBox *client, TJHComboBox *customer)
{
    QObject::connect(client, &TJHComboBox::changed, context, [client, customer] {
        ShowErrorsOf([client, customer] { gCore->FillCustomersOfClient(customer, client->currentText(), true); });
    });
}

// Only builds the line; the click that the tooltip promises is connected by LayOutEnquiry.
QLabel *AddTotalUnits(QWidget *form, QVBoxLayout *layout)
{
    auto *totals = new QHBoxLayout;
    totals->addWidget(new QLabel(QStringLiteral("Total units"), form));
    auto *label = new QLabel(QStringLiteral("---"), form);
    label->setObjectName(QStringLiteral("lblTotalUnits"));
    label->setToolTip(QStringLiteral("Click here to count the total units displayed above"));
    label->setCursor(Qt::PointingHandCursor);
    totals->addWidget(label);
    totals->addStretch();
    layout->addLayout(totals);
    return label;
}

// Sums the field by stepping through the whole result, in 64 bits so that a large total fits. A
// closed or empty query shows 0.
void CountTotalUnits(TPgQuery &query, QLabel *label, const char *field)
{
    qint64 total = 0;
    if (query.Active() && !query.IsEmpty()) {
        // The walk gets a way to write its waiting text into the label; the final total overwrites
        // that text below.
        TGridWalk walk(query, [label](const QString &text) { label->setText(text); },
                       QStringLiteral("Counting, please wait..."));
        for (query.First(); !query.Eof(); query.Next())
            total += query.FieldByName(field).AsLargeInt();
        // Must follow the loop, which leaves the query at its end rather than on the user's row.
        walk.ReturnToRecord();
    }
    label->setText(FormatThousands(total));
}

TEnquiryResults MakeEnquiryResults(QWidget *form, const QList<std::pair<QString, QString>> &columns, int width)
{
    QList<TGridColumnSpec> specs;
    for (const auto &[field, title] : columns)
        specs.append({field, title, width});
    return MakeDataGrid(form, &dmMain->dbMain(), "qryResults", "grdResults", specs);
}

QPushButton *AddSearchButton(TFilterPanelLayout &layout, QGroupBox *panel)
{
    auto *search = new QPushButton(QStringLiteral("Search"), panel);
    search->setObjectName(QStringLiteral("btnSearch"));
    search->setDefault(true);
    // The row is worked out for five pairs to a row: after 7 placed controls, 7 / 5 + 1 gives row
    // 2, below rows 0 and 1.
    layout.Grid()->addWidget(search, layout.Cell() / 5 + 1, 0, 1, 2);
    return search;
}

// Connects the edits that exist at the time of the call, so the panel must be complete by then.
// Looking at direct children only leaves out the inner edits of date pickers and combo boxes.
void SearchOnEnter(QWidget *panel, QObject *context, const std::function<void()> &onSearch)
{
    for (QLineEdit *e : panel->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        QObject::connect(e, &QLineEdit::returnPressed, context, [onSearch] { ShowErrorsOf(onSearch); });
}

// Returns the totals label, which the screen needs later for RunEnquirySearch and CountTotalUnits.
QLabel *LayOutEnquiry(QWidget *form, QGroupBox *panel, const TEnquiryResults &results, QPushButton *search,
                      const std::function<void()> &onSearch, const std::function<void()> &onTotal)
{
    auto *layout = new QVBoxLayout(form);
    layout->addWidget(panel);
    layout->addWidget(results.Grid, 1);
    QLabel *total = AddTotalUnits(form, layout);
    QObject::connect(search, &QPushButton::clicked, form, [onSearch] { ShowErrorsOf(onSearch); });
    SearchOnEnter(panel, form, onSearch);
    OnClick(total, [onTotal] { ShowErrorsOf(onTotal); });
    return total;
}

void RunEnquirySearch(QPushButton *search, QLabel *total, TPgQuery &query, const QString &activity,
                      const std::function<void()> &run)
{
    search->setEnabled(false);
    // Set up before anything that can throw, so the button comes back on even if closing the
    // query, writing the activity or the run itself fails.
    const auto done = qScopeGuard([search, total] {
        total->setText(QStringLiteral("---"));
        search->setEnabled(true);
    });
    query.Close();
    dmMain->UpdateActivity(activity);
    run();
}
