#pragma once
#include "core/db/uLoadedRows.h"

#include <QString>

class TCore;
class TPgQuery;

// One report printer as its edit panel shows it.
struct TReportPrinterRecord
{
    QString PrinterCode;
    QString PrinterName;
    QString PrinterDesc;
    // The list row the panel was filled from, for the save's check (nothing for a new one).
    TLoadedRows Loaded = {};
};

// Stands in the report-data edit for "keep the stored layout".
inline constexpr const char *kKeepReportData = "[FRXREPORTDATA]";

// Queues one job for the outside report print service: one REPORTSPOOL row with the
// report code, "key=value" and the printer, in the caller's transaction.
void QueueReportJob(TPgQuery &query, const QString &reportCode, const QString &key, const QString &value,
                    const QString &printerCode);

// A report layout file's text as it is stored; refuses a file that is not UTF-8 text.
QString ReadReportFile(const QString &fileName);

// The work behind the report printer screen. Each writing action is one transaction of
// its own on the query, rolled back whole on a failure; refusals are information boxes
// (the call returns false), questions go through the message interface.
class TCReportPrinters
{
public:
    TCReportPrinters(TCore &core, TPgQuery &query);

    // orderBy is the grid's sort list, blank for the default order.
    static QString PrintersSQL(const QString &orderBy);
    static QString ReportsSQL(const QString &orderBy);
    // The routes of :REPORTID with their printer's description.
    static QString RoutesSQL(const QString &orderBy);

    // editMode "NEW" or "EDIT" (asks "Commit your changes?" first).
    bool SavePrinter(const QString &editMode, const TReportPrinterRecord &record);
    bool DeletePrinter(const QString &printerCode);
    bool ClearPrintQueue(const QString &printerCode);

    // reportData is a file name, or kKeepReportData when editing keeps the stored
    // layout. A new report's id comes back in reportID; loaded is the list row an edit
    // was opened on.
    bool SaveReport(const QString &editMode, int &reportID, const QString &reportCode, const QString &reportDesc,
                    const QString &reportData, const TLoadedRows &loaded = {});
    // Removes the report with its routes.
    bool DeleteReport(int reportID);

    bool AddRoute(int reportID, const QString &printedFrom, const QString &printerCode);
    bool RemoveRoute(int reportRouteID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
