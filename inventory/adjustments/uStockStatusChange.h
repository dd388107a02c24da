#pragma once
#include <QString>

class TCore;
class TPgQuery;

// One HU line as the status and notes dialogs show it.
struct TStockLine
{
    int HULineID = 0, HUID = 0, ItemID = 0, UnitQty = 0, StatusID = 0, HUStatusID = 0;
    int OrderLineID = 0, OrderStatusID = 0; // 0: none
    QString StatusDesc, StatusSubGroup, StyleDesc;
    QString HUNo, BinNo, ClientDesc, CustomerDesc, ItemAtt1, ItemAtt2, DepartmentNo, StyleNo, Colour, Size, SKU,
        OrderNo;
};

// Puts an available HU line into a custom status, between custom statuses or back to
// available, journalling each change as a status-change movement. Runs in the caller's
// transaction.
class TCStockStatusChange
{
public:
    static constexpr int IdleHUStatus = 1053;
    static constexpr int AvailableStatus = 1070;
    static constexpr int StatusChangeType = 191;
    static inline const QString CustomSubGroup = QStringLiteral("CUSTOM");

    TCStockStatusChange(TCore &core, TPgQuery &query);

    // False when the line is gone. With lock, the line and its HU are locked.
    bool ReadLine(int huLineID, TStockLine &line, bool lock = false);
    // The refusal shown on opening, empty when a new status may be chosen; notIdle tells
    // the HU refusal (an empty list) from the status refusal (a disabled list).
    static QString OpeningError(const TStockLine &line, bool &notIdle);
    static bool IsCustom(const TStockLine &line) { return line.StatusSubGroup == CustomSubGroup; }

    // Re-reads the line and, when it still is as it was opened, sets the new status and
    // writes the movement; otherwise raises the refusal.
    void Apply(int huLineID, int openingStatusID, int newStatusID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};

// The three free notes of an HU, each at most 30 characters.
class TCEditHUNotes
{
public:
    static constexpr int MaxNoteLength = 30;

    TCEditHUNotes(TCore &core, TPgQuery &query);

    // The refusal for notes as typed, empty when they may be saved.
    static QString Validate(const QString &note1, const QString &note2, const QString &note3);
    // Saves the trimmed notes (blank as NULL) by HU id, in the caller's transaction.
    void Save(int huID, const QString &note1, const QString &note2, const QString &note3);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
