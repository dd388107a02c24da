#pragma once
#include "core/db/uLoadedRows.h"

#include <QString>

class TCore;
class TPgQuery;

// One printer as the edit panel shows it.
struct TLabelPrinterRecord
{
    QString PrinterCode;
    QString PrinterName;
    QString HostName;
    QString PrintPort;
    int PrintSpeed = 3;
    int PrintDensity = 5;
    // The list row the panel was filled from, for the save's check (nothing for a new one).
    TLoadedRows Loaded = {};
};

// This workstation's network host name; "HostName: error" when the system gives none.
QString GetLocalHostName();

// The work behind the printer screen. Each writing action is one transaction of its own
// on the query, rolled back whole on a failure; questions go through the message
// interface.
class TCLabelPrinters
{
public:
    TCLabelPrinters(TCore &core, TPgQuery &query);

    // Every printer with the number of its queued jobs as PRINTQEUE and its row version;
    // orderBy is the
    // grid's sort list, blank for the code.
    static QString ListSQL(const QString &orderBy);
    // What "Add" proposes: this host, speed 3, density 5.
    static TLabelPrinterRecord NewPrinter();

    // editMode "NEW" or "EDIT" (asks "Commit your changes?" first; false when No).
    // Refusals and a duplicate printer are raised with their messages.
    bool Save(const QString &editMode, const TLabelPrinterRecord &record);
    // Asks first (false when No); refuses a printer with queued jobs.
    bool DeletePrinter(const QString &printerCode);
    // Asks first (false when No); removes every queued job of the printer.
    bool ClearPrintQueue(const QString &printerCode);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
