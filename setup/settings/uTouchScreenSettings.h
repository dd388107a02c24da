#pragma once
#include "core/db/uLoadedRows.h"

#include <QString>

#include <array>

class TCore;
class TPgQuery;

// The twenty fields of a touch-screen workstation's settings, in the dialog's order.
enum TTouchField {
    tfWorkstationName,
    tfPrinterCode,
    tfReceivingBin,
    tfDefaultReceivingBin,
    tfDefaultReceivedBin,
    tfDefaultReceivedPalletBin,
    tfDefaultDestinationWasteBin,
    tfOrderAgeLimit,
    tfPackingArea,
    tfPackingBin,
    tfPackedBin,
    tfCheckedBin,
    tfErrorBin,
    tfSplittingBin,
    tfCompleteSortingBins,
    tfCompletePackingBins,
    tfPartialSortingBins,
    tfPartialPackingBins,
    tfAvailableSortingBins,
    tfAvailablePutawayBins,
    tfCount
};

// The texts of one workstation's settings: bins as the user typed or picked them, the
// packing area as its number, the six lists as stored.
struct TTouchScreenSettings {
    int WorkstationID = 0; // 0 adds a workstation
    std::array<QString, tfCount> Values;
    TLoadedRows Loaded; // the row as read; a save of a row changed since is refused
};

// Why a save stopped: the field to put the focus on and the message; Missing marks an
// empty field (a warning), otherwise a text that names nothing (an error).
struct TTouchSaveProblem {
    int Field = -1;
    QString Message;
    bool Missing = false;
    bool Stopped() const { return Field >= 0; }
};

// TOUCHSCREENSETTINGS, which the touch-screen station programs read. Saves and deletes
// are one transaction each; database failures roll back and raise.
class TCTouchScreenSettings
{
public:
    TCTouchScreenSettings(TCore &core, TPgQuery &query);

    // The grid's statement, every bin as its number and the area as its number; order
    // is the grid's sort list ("" for the default order).
    static QString ListSQL(const QString &order);

    // False when no row has that id.
    bool Read(int workstationID, TTouchScreenSettings &settings);
    // Checks every field, resolves the bins and the area, writes; gives the id in
    // settings.WorkstationID. A problem leaves nothing written.
    TTouchSaveProblem Save(TTouchScreenSettings &settings);
    void Delete(int workstationID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
