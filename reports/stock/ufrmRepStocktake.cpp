/*
 * Implements three stocktake report forms: history between two moments, activity over a date
 * range, and a comparison with filters for bin and differences. Each constructor adds building and
 * area combos, and FormShow fills them. History keeps its own date and time pickers and resets
 * them on every show, while the other two use the base form's date range. RunReport gathers the
 * values and returns the result of the matching TFlexCelReports call.
 */
#include "reports/stock/ufrmRepStocktake.h"

#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgquery.h"
#include "reports/workbook/uFlexCelReports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// A template so that the caller gets back the exact editor type. It works for QDateEdit and
// QTimeEdit alike, since both take a parent and have setDisplayFormat. The format affects what is
// shown, not the value read back.
template <class TEdit>
TEdit *StocktakePicker(QWidget *owner, const char *name, const char *format)
{
    auto *edit = new TEdit(owner);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QLatin1String(format));
    return edit;
}

} // namespace

TfrmRepStocktakeHistory::TfrmRepStocktakeHistory(QWidget *owner, TPgConnection *connection)
    : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepStocktakeHistory"));
    setWindowTitle(QStringLiteral("Report -> Stock take history"));
    FLocation = AddBuildingAreaCombos(this, Selection());
    FStart = StocktakePicker<QDateEdit>(this, "dtpStart", "dd/MM/yyyy");
    FStartTime = StocktakePicker<QTimeEdit>(this, "dtpStartTime", "HH:mm:ss");
    FEnd = StocktakePicker<QDateEdit>(this, "dtpEnd", "dd/MM/yyyy");
    FEndTime = StocktakePicker<QTimeEdit>(this, "dtpEndTime", "HH:mm:ss");
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ST start"), this), 0, 0);
    grid->addWidget(FStart, 0, 1);
    grid->addWidget(FStartTime, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("ST end"), this), 1, 0);
    grid->addWidget(FEnd, 1, 1);
    grid->addWidget(FEndTime, 1, 2);
    Selection()->addLayout(grid);
}

void TfrmRepStocktakeHistory::FormShow()
{
    FLocation.Fill();
    FLocation.Buildings->setFocus();
    // The clock is read once so that all four pickers agree. The span is thirty days to the same
    // time of day: opened on 31 March at 14:05, it starts on 1 March at 14:05.
    const QDateTime now = QDateTime::currentDateTime();
    FStart->setDate(now.date().addDays(-30));
    FStartTime->setTime(now.time());
    FEnd->setDate(now.date());
    FEndTime->setTime(now.time());
    TfrmReportBase::FormShow();
}

QString TfrmRepStocktakeHistory::ActivityText() const
{
    return QStringLiteral("Report stocktake history");
}

bool TfrmRepStocktakeHistory::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    // Each date and time pair is joined into one moment in local time, the default for this
    // QDateTime constructor.
    return report.ReportStockTakeHistory(*query, FLocation.BuildingID(), FLocation.AreaID(),
                                         QDateTime(FStart->date(), FStartTime->time()),
                                         QDateTime(FEnd->date(), FEndTime->time()));
}

TfrmRepStocktakeActivity::TfrmRepStocktakeActivity(QWidget *owner, TPgConnection *connection)
    : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepStocktakeActivity"));
    setWindowTitle(QStringLiteral("Report ->Stocktake activity"));
    AddDateRange();
    FLocation = AddBuildingAreaCombos(this, Selection());
}

void TfrmRepStocktakeActivity::FormShow()
{
    FLocation.Fill();
    TfrmReportBase::FormShow();
}

QString TfrmRepStocktakeActivity::ActivityText() const
{
    return QStringLiteral("Report stocktake activity");
}

bool TfrmRepStocktakeActivity::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    // The area goes last here, after the dates, whereas the history report takes it right after
    // the building.
    return report.ReportStocktakeActivity(*query, FLocation.BuildingID(), DateFrom(), DateTo(), FLocation.AreaID());
}

TfrmRepStocktakeComparison::TfrmRepStocktakeComparison(QWidget *owner, TPgConnection *connection)
    : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepStocktakeComparison"));
    setWindowTitle(QStringLiteral("Report ->Stocktake Comparison"));
    // Comes before the lines below, which add an entry to the preset list and look for the row
    // that holds it.
    AddDateRange();
    // "[all]" first: the last year.
    cmbDateSelection()->insertItem(0, QStringLiteral("[all]"));
    // The range is of the sessions' create dates, and the row says so.
    for (auto *row : Selection()->findChildren<QBoxLayout *>())
        if (row->indexOf(cmbDateSelection()) >= 0)
            row->insertWidget(0, new QLabel(QStringLiteral("Create date"), this));
    FLocation = AddBuildingAreaCombos(this, Selection());
    auto *grid = new QGridLayout;
    FBinNo = new QLineEdit(this);
    FBinNo->setObjectName(QStringLiteral("edtBinNo"));
    FDifferences = new QCheckBox(QStringLiteral("Show differences only"), this);
    FDifferences->setObjectName(QStringLiteral("chkDifferencesOnly"));
    FGroup = new QCheckBox(QStringLiteral("Group by bin"), this);
    FGroup->setObjectName(QStringLiteral("chkGroupByBin"));
    grid->addWidget(new QLabel(QStringLiteral("Bin"), this), 0, 0);
    grid->addWidget(FBinNo, 0, 1);
    grid->addWidget(FDifferences, 1, 1);
    grid->addWidget(FGroup, 2, 1);
    Selection()->addLayout(grid);
    // Runs after the base's preset handler, whose presets sit one place lower here.
    connect(cmbDateSelection(), &QComboBox::currentIndexChanged, this, [this](int index) {
        // Days to go back from today, by position in the list with "[all]" at 0. Position 3 goes
        // back 6 days, so on 10 March the range is 4 to 10 March, seven days counting both ends.
        // Inserting or moving a preset means changing this table too.
        static const int back[] = {365, 0, 2, 6, 13, 30};
        // An index of -1 means nothing is selected. Entries past the table are skipped as well and
        // keep the dates they already have.
        if (index < 0 || index >= int(std::size(back)))
            return;
        dtpTo()->setDate(QDate::currentDate());
        dtpFrom()->setDate(QDate::currentDate().addDays(-back[index]));
    });
}

void TfrmRepStocktakeComparison::FormShow()
{
    FLocation.Fill();
    // setCurrentIndex(0) emits no signal when 0 is already current, so the handler would not run
    // and the start date is set directly. From any other position, the change of index triggers
    // the handler, which sets both dates.
    if (cmbDateSelection()->currentIndex() == 0)
        dtpFrom()->setDate(QDate::currentDate().addDays(-365));
    else
        cmbDateSelection()->setCurrentIndex(0);
}

QString TfrmRepStocktakeComparison::ReversedRangeText() const
{
    return QStringLiteral("Your end date is earlier than your start date - can not do time travel yet, sorry.");
}

QString TfrmRepStocktakeComparison::ActivityText() const
{
    return QStringLiteral("Report stocktake comparison");
}

bool TfrmRepStocktakeComparison::RunReport(TFlexCelReports &report)
{
    // The report takes both queries in one call, so each needs its own object.
    auto bins = report.SetupQuery();
    auto lines = report.SetupQuery();
    // The bin text is trimmed, so an entry of spaces alone counts as empty.
    return report.ReportStockTakeComparison(*bins, *lines, DateFrom(), DateTo(), FLocation.BuildingID(),
                                            FLocation.AreaID(), FBinNo->text().trimmed(), FDifferences->isChecked(),
                                            FGroup->isChecked());
}
