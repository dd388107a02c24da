#pragma once
#include "core/db/uLoadedRows.h"

#include <QList>
#include <QString>
#include <QStringList>

class TCore;
class TPgQuery;

// A bin as the bin editor holds it. Texts as typed; DimensionID 0 for none.
struct TBinRecord {
    int BinID = 0; // 0 adds a bin
    int AreaID = 0;
    QString BinNo;
    QString BinDesc;
    int DimensionID = 0;
    QString Row;
    QString Column;
    QString Height;
    QString ICartTag;
    bool AutoConsume = false;
    bool AutoCombine = false;
    bool SingleHUOnly = false;
    bool Quarantine = false;
    TLoadedRows Loaded; // the row as the editor showed it
};

struct TBuildingRecord {
    int BuildingID = 0; // 0 adds a building
    QString BuildingNo;
    QString BuildingDesc;
    QString Address[5];
    QString PostalCode;
    QString Contact;
    QString Telephone;
    QString Fax;
    QString Email;
    TLoadedRows Loaded; // the row as the editor showed it
};

// One entry of an area's ordered target list.
struct TCTargetArea {
    int TargetAreaID = 0;
    QString DisplayText; // area number, " - ", description
    int SortIndex = 0;
};

// The ordered target list of the area editor; sort indexes stay 0, 1, 2 ... in list order.
class TCTargetAreaList
{
public:
    const QList<TCTargetArea> &Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }
    bool Contains(int targetAreaID) const;
    // False (and the list as it was) when the area is listed already.
    bool Add(int targetAreaID, const QString &displayText);
    void MoveUp(int position);
    void MoveDown(int position);
    void Remove(int position);
    void Clear() { FItems.clear(); }

    // The list as LoadTargetAreas read it; the editing above leaves it alone.
    TLoadedRows Loaded;

private:
    void Renumber();
    QList<TCTargetArea> FItems;
};

struct TAreaRecord {
    int AreaID = 0; // 0 adds an area
    int BuildingID = 0;
    QString AreaNo;
    QString AreaDesc;
    int AreaTypeID = 0;     // 0 for none
    int SourceAreaID = 0;   // 0 for none
    QString DepartmentNo;   // empty for none
    bool ActiveTable = false;
    bool PutawayArea = false;
    bool CombineArea = false;
    bool CombineAreaRequired = false;
    bool ConfirmArea = false;
    bool AutoShipArea = false;
    bool OnOrderArea = false;
    bool FlowThroughArea = false;
    bool AllowAdHocMovements = false;
    bool AutoGenRoutes = false;
    int TargetType = 0; // 1 to 4; 0 for none
    int OpenBinHUCount = 1;
    int MaxPalletsPerBin = 0;
    TLoadedRows Loaded; // the row as the editor showed it
};

// The writing work of the layout editors. Each save is one transaction on the query
// given that rolls back whole when it fails; the unique numbers of areas and bins are
// reported in sentences.
class TCLayout
{
public:
    TCLayout(TCore &core, TPgQuery &query);

    // Records the bin's current row in its history, in the caller's transaction. A
    // failure is shown as "InsertBinHistory: " and its text and undone on its own, so
    // the bin's change still commits; false then.
    bool InsertBinHistory(int binID, const QString &tranType);

    // The first validation message, or empty.
    static QString ValidateBin(const TBinRecord &bin);
    static QString ValidateBuilding(const TBuildingRecord &building);
    static QString ValidateArea(const TAreaRecord &area);

    // Return the row's id.
    int SaveBin(const TBinRecord &bin);
    int SaveBuilding(const TBuildingRecord &building);
    // With a target type the area's targets are written again from the list (for a
    // single area, from singleTargetID alone); without one they stay as they are.
    int SaveArea(const TAreaRecord &area, const TCTargetAreaList &targets, int singleTargetID);

    // The area's targets in their order, for the editor.
    void LoadTargetAreas(int areaID, TCTargetAreaList &targets);

    // --- the layout screen

    // The grids' statements; sort is the grid's list of sort columns, empty for the
    // default order.
    static QString BuildingsSQL(const QString &sort = {});
    static QString AreasSQL(int buildingID, const QString &sort = {});
    static QString BinsSQL(int areaID, const QString &sort = {});

    // Delete one row by its id in a transaction of its own. A refusal for a foreign key
    // is told in the sentences of the kind of row, naming the constraint.
    void DeleteBuilding(int buildingID);
    void DeleteArea(int areaID);
    void DeleteBin(int binID);

    // Moves every bin of the area into the area of that number (compared exactly);
    // "The target area '...' could not be found" when there is none.
    void MoveBins(int fromAreaID, const QString &targetAreaNo);

    // The slotting rule of one building (1), area (2) or bin (3).
    struct TRule {
        int RuleID = 0; // 0 when the target has none
        bool Enabled = false;
        QString Formula;
        TLoadedRows Loaded; // as read; a save keeps it in step
    };
    TRule LoadRule(int targetType, int targetID);
    // Inserts, updates or (an empty formula of an existing rule) deletes the rule and
    // keeps rule.RuleID in step. A formula is validated before anything is written.
    void SaveRule(int targetType, int targetID, TRule &rule);

    // One line of the bin export, in the layout import's format: fields that need it are
    // quoted, "Y" or "N" for the rule, the rule's formula (also of a disabled rule) with
    // its commas written as "|" and its line breaks left out.
    static QString ExportLine(const QStringList &fields, bool ruleEnabled, const QString &formula);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
