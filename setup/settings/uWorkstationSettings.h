#pragma once
#include "core/db/uLoadedRows.h"
#include <QString>

class TPgQuery;

// The per-computer settings of WORKSTATION_SETUP, keyed by the computer name; each
// action is one transaction on the query given.
class TCWorkstationSettings
{
public:
    explicit TCWorkstationSettings(TPgQuery &query);

    // All rows, by the grid's sort list when one is given.
    static QString ListSQL(const QString &sortFields);
    // The duplicate-name refusal, two lines.
    static QString DuplicateNameText();

    // Polling needs a printer; refused before anything starts.
    static void CheckPrinter(const QString &printer, int interval);
    void Add(const QString &pcName, const QString &printer, int interval);
    // Sets printer and interval of the rows of this computer name.
    void Update(const QString &pcName, const QString &printer, int interval, const TLoadedRows &loaded = {});
    void Delete(const QString &pcName);

private:
    TPgQuery &FQuery;
};
