/*
 * Two selection forms that feed the stocktake reports. Each creates its inputs in the constructor,
 * fills the location lists when shown and passes the chosen values, with a query from the report
 * writer, on to the report in RunReport. The history form works with exact moments, the activity
 * form with whole days.
 */
#include "reports/ufrmRepStocktake.h"

#include "reports/uFlexCelReports.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// One template serves date and time editors, as both have setDisplayFormat. The owner becomes the
// Qt parent and deletes the editor.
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
    const QDateTime now = QDateTime::currentDateTime();
    // Presets the 30 days up to the moment of showing and replaces earlier input. A count closed
    // after that moment stays outside until the end is moved.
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
    // Held in a local so that the query lives until the report has returned.
    auto query = report.SetupQuery();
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
    // The area comes last here, after the dates, whereas the history report takes it right after
    // the building.
    return report.ReportStocktakeActivity(*query, FLocation.BuildingID(), DateFrom(), DateTo(), FLocation.AreaID());
}
