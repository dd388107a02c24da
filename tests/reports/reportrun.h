#pragma once
// Runs one report method on a fresh report object and reads its first sheet back.
#include "openpyxlread.h"
#include "platform/db/pgquery.h"
#include "reportfiles.h"
#include "reports/workbook/uFlexCelReports.h"

#include <functional>

// The sheet of the workbook the run opened, or an empty sheet (error holds LastError).
inline PyxlSheet RunReportSheet(TPgConnection &connection, ReportFiles &files,
                                const std::function<bool(TFlexCelReports &, TPgQuery &)> &run, QString *error = nullptr,
                                const std::function<void(TFlexCelReports &)> &prepare = {})
{
    TFlexCelReports report(connection);
    if (prepare)
        prepare(report);
    auto query = report.SetupQuery();
    const bool ok = run(report, *query);
    if (error)
        *error = report.LastError;
    return ok ? PyxlBook(files.lastPath()).sheet(1) : PyxlSheet{};
}
