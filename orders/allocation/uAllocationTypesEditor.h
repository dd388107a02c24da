#pragma once
#include "core/db/uLoadedRows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TCore;
class TPgQuery;

// One area of the editor's check lists.
struct TArea
{
    int AreaID = 0;
    QString AreaNo;
    QString Text; // number and description
};

// The checked areas of one list as the two stored texts, in list order.
struct TAreaListTexts
{
    QString Numbers; // "A2,B1"
    QString IDs;     // "9,7"
};
TAreaListTexts AreaListTexts(const QList<TArea> &checked);

// The HU-type texts: "Storage, Pick" / "1,2" and the single forms.
TAreaListTexts HUTypeTexts(bool storage, bool pick);

// What the editor's detail holds for one type.
struct TAllocationTypeEdit
{
    int AllocateTypeID = 0;
    bool Active = false;
    QString Description;
    bool AutoAlloc = false;
    bool FullHUFirst = false;
    bool PackFullHUs = false;
    bool SourceStorage = false;
    bool SourcePick = false;
    bool UseMixedHUs = false;
    bool UseScaling = false;
    bool Unpack = false;
    bool OverAllocate = false;
    bool AutoCreatePacking = false;
    bool IgnoreCustomer = false;
    QString ExpiryField;  // empty: "[none]"
    int WithinExpiry = -1; // 1 before expiry, 0 expired, -1 neither chosen
    bool PTLIntegration = false;
    bool UseItemAttValue = false;
    QString ItemAttValueX; // "ItemAttValue1".."3", empty: none
    bool ItemAttValueOverAllocate = false;
    bool Expedite = false;
    int ExpediteAreaID = 0;
    bool StageArea = false;
    int StagingAreaID = 0;
    bool NoTargetRoute = false;
    bool TargetAreaOnly = false;
    bool TargetDedicatedPU = false;
    bool TargetDedicatedBin = false;
    bool TargetOpenBin = false;
    QString PigeonHoleCount; // whole number or empty
    int PigeonHoleDim = 0;
    bool PTLAutoSequence = false;
    bool SequenceSortByProductType = false;
    bool SequenceByOrderProdDept = false;
    bool SequenceByOrder = false;
    QString OrdersPerSequence; // whole number or empty
    int PostPackedAreaID = 0;
    bool PostRoute = false;
    bool PostRouteValidate = false;
    QList<TArea> FullHUSourceAreas, SourceAreas, TargetAreas, WithdrawalAreas, PostPTLAreas;
    // The type's row and its five area lists as Read found them; Write compares them.
    TLoadedRows Loaded;
    QList<TLoadedRows> LoadedAreaLists;
};

// The reads, checks and writes of the allocation types editor, without widgets.
class TCAllocationTypesEditor
{
public:
    TCAllocationTypesEditor(TCore &core, TPgQuery &query);

    // The three lists of the screen, the type's (parameter ID) ordered as shown.
    static QString TypesSQL();
    static QString ParametersSQL();
    static QString RulesSQL();

    // The areas of the check lists: all but area type 40, by area number.
    QList<TArea> ReadAreas();
    TAllocationTypeEdit Read(int allocateTypeID, const QList<TArea> &areas);

    // The first refusal of the save, empty when the type may be saved.
    static QString Refusal(const TAllocationTypeEdit &type);
    // Runs the checks and the two questions, then writes; false when refused or
    // declined (nothing written).
    bool Save(const TAllocationTypeEdit &type);
    void Write(const TAllocationTypeEdit &type);

    // A new inactive type with the fifteen parameters; its id.
    int NewType();
    void DeleteType(int allocateTypeID);
    // Swaps the parameter with sequence from with the one at to, through 99.
    void MoveParameter(int allocateTypeID, int from, int to);
    int HighestParameter(int allocateTypeID);
    // loaded: the parameter's row as the list showed it.
    void SaveParameter(int allocateTypeID, const QString &name, bool active, const QString &value,
                       const TLoadedRows &loaded = {});
    // The two values the parameter dialog offers for a name.
    static QStringList ParameterValues(const QString &name);

    int NextRuleNumber(int allocateTypeID);
    struct TDeptRule
    {
        int RuleID = 0; // 0 for a new rule
        QString DepartmentNo;
        int AreaID = 0;
        int RuleNo = 0, FromQty = 0, ToQty = 0;
        bool ToOpenBin = false;
        TLoadedRows Loaded; // the rule's row as the dialog read it
    };
    // "Please select a department." / "Please select a destination area." or empty.
    static QString RuleRefusal(const TDeptRule &rule);
    void SaveRule(int allocateTypeID, const TDeptRule &rule);
    // A rule as its dialog shows it, the numbers as read; none when it is gone.
    struct TDeptRuleShown
    {
        QString DepartmentNo;
        int AreaID = 0;
        QString RuleNo, FromQty, ToQty;
        bool ToOpenBin = false;
        TLoadedRows Loaded;
    };
    std::optional<TDeptRuleShown> ReadRule(int ruleID);
    void DeleteRule(int ruleID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
