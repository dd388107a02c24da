#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

class TPgQuery;

// The codes, parameter keys and log text of the auto-routing rules, as the
// rules editor stores them and the engine reads them.

// Rule types (AUTOROUTE_RULETYPES.RULETYPENO).
inline const QString kRuleTypePicking = QStringLiteral("PICKING");
inline const QString kRuleTypeBulk = QStringLiteral("BULK");
inline const QString kRuleTypePutaway = QStringLiteral("PUTAWAY");

enum class TAutoRouteRuleType { Unknown, Picking, Bulk, Putaway };
TAutoRouteRuleType AutoRouteRuleTypeOf(const QString &code);

// Actions (AUTOROUTE_ACTION.ACTIONNO).
inline const QString kActionNext = QStringLiteral("NEXT");
inline const QString kActionSkipHU = QStringLiteral("SKIPHU");
inline const QString kActionRouteToBin = QStringLiteral("ROUTETOBIN");
inline const QString kActionCommit = QStringLiteral("COMMIT");
inline const QString kActionUnpack = QStringLiteral("UNPACK");

enum class TAutoRouteAction { Unknown, Next, SkipHU, RouteToBin, Commit, Unpack };
TAutoRouteAction AutoRouteActionOf(const QString &code);

// Whether an action may stand on the success or on the failure side of a
// rule; any other leads the engine down its error path for the HU.
bool ValidAsSuccessAction(TAutoRouteAction action);
bool ValidAsFailAction(TAutoRouteAction action);

// Parameter keys (AUTOROUTE_RULEPARAMS.PARAMNAME).
inline const QString kParamPickBinPriority = QStringLiteral("RULE_Pick_BinPriority");
inline const QString kParamPickStockStrategy = QStringLiteral("RULE_Pick_StockStrategy");
inline const QString kParamPickFailHigherPriorityInBulk = QStringLiteral("RULE_Pick_FailHigherPriorityInBulk");
inline const QString kParamPickFailHigherPriorityInPutaway = QStringLiteral("RULE_Pick_FailHigherPriorityInPutaway");
inline const QString kParamBulkStockStrategy = QStringLiteral("RULE_Bulk_StockStrategy");
inline const QString kParamBulkFailIfNoPick = QStringLiteral("RULE_Bulk_FailIfNoPick");
inline const QString kParamBulkPriorityBasedOnPick = QStringLiteral("RULE_Bulk_PriorityBasedOnPick");
inline const QString kParamBulkAnyBINOnNoPick = QStringLiteral("RULE_Bulk_AnyBINOnNoPick");
inline const QString kParamPutawayPutAwayArea = QStringLiteral("RULE_Putaway_PutAwayArea");
inline const QString kParamPutawaySpecificArea = QStringLiteral("RULE_Putaway_SpecificArea");
inline const QString kParamPutawayAreaID = QStringLiteral("RULE_Putaway_AreaID");

// Order in which candidates are tried by their bin's BINPRIORITY.
enum class TBinPriorityOrder { None, Ascending, Descending };
enum class TStockStrategy { FIFO, LIFO };

// The PUTAWAY rule either takes any putaway area, or one named area, or can
// never resolve (named-area mode without a usable area).
enum class TPutawayMode { AnyPutawayArea, NamedArea, NeverResolves };
struct TPutawayTarget
{
    TPutawayMode Mode = TPutawayMode::AnyPutawayArea;
    int AreaId = 0; // NamedArea only
};

// The parameter rows of one rule. A missing row reads as the key's default;
// a row holding NULL reads as missing, except where the PUTAWAY mode says
// otherwise.
class TAutoRouteParams
{
public:
    // One row; a NULL value is given as nullopt.
    void Set(const QString &name, const std::optional<QString> &value);
    bool HasRow(const QString &name) const { return FRows.contains(name); }
    std::optional<QString> Value(const QString &name) const;

    TBinPriorityOrder PickBinPriority() const;
    std::optional<TStockStrategy> PickStockStrategy() const; // nullopt: not reported
    bool PickFailHigherPriorityInBulk() const;
    bool PickFailHigherPriorityInPutaway() const;

    TBinPriorityOrder BulkStockStrategy() const;
    bool BulkFailIfNoPick() const;
    bool BulkPriorityBasedOnPick() const;
    bool BulkAnyBINOnNoPick() const;

    TPutawayTarget Putaway() const;

private:
    bool Flag(const QString &name, bool whenMissing) const;

    QHash<QString, std::optional<QString>> FRows;
};

// All parameter rows of a rule.
TAutoRouteParams LoadAutoRouteParams(TPgQuery &query, int ruleId);

// The text a logging rule writes into the HU: "DD/MM/YYYY hh:nn - CODE - Routed
// to BIN <number>" or "... - NOT Routed".
QString AutoRouteLogText(const QDateTime &when, const QString &ruleTypeCode, bool routed, const QString &targetNo);
