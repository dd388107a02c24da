/*
 * Screen for the pack accuracy report: the constructor adds the date range, and RunReport passes
 * the chosen dates with a fresh query to TFlexCelReports, whose result it returns unchanged.
 */
#include "reports/performance/ufrmRepPackAccuracy.h"

#include "platform/db/pgquery.h"
#include "reports/workbook/uFlexCelReports.h"

TfrmRepPackAccuracy::TfrmRepPackAccuracy(QWidget *owner, TPgConnection *connection) : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepPackAccuracy"));
    setWindowTitle(QStringLiteral("Report -> Pack Accuracy"));
    AddDateRange();
}

QString TfrmRepPackAccuracy::ActivityText() const
{
    return QStringLiteral("Report pack accuracy");
}

bool TfrmRepPackAccuracy::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    return report.ReportPackAccuracy(*query, DateFrom(), DateTo());
}
