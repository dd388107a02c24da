#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class TPgQuery;

// Whether stock may be stored in a building, area and bin, by the enabled conditions of
// ITEMRULES. A condition is SQL over the item (it), its product (pr), customer (cs),
// client (cl) and storage type (st). Everything is allowed while SLOTTING_ENABLED is off.
// Each check runs its statements on the caller's query; its open result is lost.
class TSlotting
{
public:
    // owner: the object that made this instance and frees it.
    explicit TSlotting(const void *owner = nullptr);

    const void *Owner() const { return FOwner; }

    // The setting, read again once the cached value is more than ten whole minutes old.
    bool IsSlottingEnabled(TPgQuery &query);
    // The enabled rule of a target (1 building, 2 area, 3 bin); false and empty when none.
    bool GetRuleFormula(TPgQuery &query, int targetType, int targetId, QString &formula);
    // True when at least one of the items (comma-separated ids) satisfies the formula.
    // The formula is checked first (CheckRuleFormula) and runs under a savepoint inside
    // an open transaction, so a database refusal leaves the caller's work usable.
    bool ItemsMatchFormula(TPgQuery &query, const QString &itemIds, const QString &formula);

    bool HUTargetAllowed(TPgQuery &query, int huId, int targetType, int targetId);
    bool ItemTargetAllowed(TPgQuery &query, int itemId, int targetType, int targetId);
    bool PalletTargetAllowed(TPgQuery &query, const QString &palletNo, int targetType, int targetId);

    // Building, then area (unless 0), then bin (unless 0). A refusal leaves its level in
    // FFailLevel. Building 0 raises while slotting is on.
    bool HUAllowed(TPgQuery &query, int huId, int buildingId, int areaId, int binId);
    bool ItemAllowed(TPgQuery &query, int itemId, int buildingId, int areaId, int binId);
    // Building, then area (unless 0); FFailLevel is left as it is.
    bool PalletAllowed(TPgQuery &query, const QString &palletNo, int buildingId, int areaId);

    // Raises "The rule formula is invalid" unless the formula keeps to what a rule may
    // hold: alias-qualified columns of it, pr, cs, cl and st, literals, arithmetic
    // (+ - * / and unary minus), comparisons, AND/OR/NOT, IN lists, LIKE, IS [NOT] NULL,
    // BETWEEN, parentheses and the functions upper, lower, trim, coalesce, substr and
    // length.
    static void CheckRuleFormula(const QString &formula);
    // CheckRuleFormula, then the formula run once by the database; raises "The rule
    // formula is invalid" when either refuses it. Under a savepoint inside an open
    // transaction.
    static void ValidateRuleFormula(TPgQuery &query, const QString &formula);
    // The statement a formula is evaluated in, up to its WHERE.
    static QString ItemRuleSelect();

    // The clock the cache is timed by; the wall clock unless replaced.
    void SetClock(std::function<QDateTime()> now);

    // Level of the last refusal of HUAllowed or ItemAllowed: 0 none, 1 building, 2 area, 3 bin.
    int FFailLevel = 0;

private:
    enum TCheckKind { ckHU, ckItem };
    bool allowed(TPgQuery &query, TCheckKind kind, int id, int buildingId, int areaId, int binId);
    bool targetAllowed(TPgQuery &query, TCheckKind kind, int id, int targetType, int targetId);
    bool listMatches(TPgQuery &query, const QList<int> &itemIds, const QString &formula);

    bool FEnabled = false;
    QString FSQL;
    QDateTime FLastCheck; // null until the setting is first read
    const void *FOwner = nullptr;
    std::function<QDateTime()> FNow;
};

// "3,7,12" as numbers, blank entries skipped; anything else raises EConvertError. Lists of
// keys travel to the server as one array parameter (IdArrayText of the database helpers),
// never as SQL text.
QList<int> ParseIdList(const QString &ids);

// The one checker of the process, made and freed by the business object.
extern TSlotting *gSlotting;
