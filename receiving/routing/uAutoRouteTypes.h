#pragma once
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class TCore;
class TPgQuery;

// The settings of one rule as the rules editor saves them.
struct TAutoRouteRuleSettings
{
    bool Enabled = true;
    QString RuleType;        // rule type code of the active page
    QString SucceedAction;   // "NEXT" or "COMMIT"
    QString FailAction;      // "NEXT", "SKIPHU"; anything else is "ROUTETOBIN"
    int FailBinID = 0;       // 0: none
    bool LogFailure = false;
    QString FailResultField; // "NOTE3", or empty for none
    bool LogSucceed = false;
    QString SucceedResultField;
};

// One parameter row: key and value (nullopt stores NULL).
using TAutoRouteParamValue = QPair<QString, std::optional<QString>>;

// Writes of the rules editor: auto-routing types, their rules and the rules' parameters.
// Works in the caller's open transaction; each operation needs "autoroute_edit" and
// raises without it.
class TCAutoRouteTypes
{
public:
    TCAutoRouteTypes(TCore &core, TPgQuery &query);

    static inline const QString kEditRight = QStringLiteral("autoroute_edit");
    static inline const QString kNewTypeName = QStringLiteral("New Route Type");

    int NewType();
    // 0 for a bin: none.
    void SaveType(int autoRouteId, const QString &name, const QString &description, int failBinId, int successBinId);
    // The parameters of its rules, its rules, then the type.
    void DeleteType(int autoRouteId);

    // Priority one above the type's highest, enabled, fail "NEXT" to the type's failure
    // bin, success "COMMIT", both fields "NOTE3", both logging flags on; no parameters.
    int NewRule(int autoRouteId, const QString &ruleTypeCode);
    // The rule row, then one parameter row per key (updated, or inserted when missing).
    void SaveRule(int ruleId, const TAutoRouteRuleSettings &settings, const QList<TAutoRouteParamValue> &params);
    // Its parameters, the rule, and the later rules of the type move up by one.
    void DeleteRule(int ruleId);
    // Swaps priorities with the neighbour above (up) or below; without one, up sets the
    // priority to 1 and down changes nothing.
    void MoveRule(int ruleId, bool up);

private:
    void requireRight() const;
    int actionId(const QString &code);
    int ruleTypeId(const QString &code);

    TCore &FCore;
    TPgQuery &FQuery;
};
