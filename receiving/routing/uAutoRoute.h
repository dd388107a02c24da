#pragma once
#include "receiving/routing/uAutoRouteRules.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TCore;
class TPgQuery;

// One HU of the delivery, as the engine's grid shows it.
struct TAutoRouteHU
{
    int HUID = 0;
    QString HUNo;
    QDateTime ExpiryDate; // null when the HU has none
    bool InFlowArea = false;
    int LineCount = 0;
    bool Multi() const { return LineCount >= 2; }
    bool Routeable() const { return LineCount < 2; }
    bool Alloc = false;
    QString Destination;
    QString Rule;
    int ItemID = 0; // item of the first line, 0 when none
    QString RouteInForce; // bin or area number of the route the unit had on loading; empty when none
};

struct TAutoRouteCounters
{
    int Evaluated = 0;
    int NotRouted = 0;
    int FailRouted = 0;
    int SuccessRouted = 0;
    int DefaultRouted = 0;
    int FlowRouted = 0;
};

// One enabled rule of the type, read once per run.
struct TAutoRouteRule
{
    int RuleID = 0;
    QString RuleType;
    QString FailAction;
    int FailBinID = 0; // 0 when none
    QString FailBinNo;
    bool LogFailure = false;
    QString FailResultField;
    QString SucceedAction;
    bool LogSucceed = false;
    QString SucceedResultField;
    TAutoRouteParams Params;
};

// What an evaluator found.
struct TAutoRouteTarget
{
    QString No;
    int ID = 0;
    int PickUnitHUID = -1;
    QString PickUnitHUNo;
};

// Routes the HUs of an accepted delivery by the rules of its auto-routing type, inside
// the caller's open transaction; never starts, commits or rolls back one. Each HU and
// each rule evaluation run under a savepoint, so one failed statement costs only that
// HU or that rule.
class TCAutoRoute
{
public:
    TCAutoRoute(TCore &core, TPgQuery &query);

    // Hooks of the window: each line of the activity log, a step of progress, and a
    // chance to process pending interface messages before each HU.
    std::function<void(const QString &)> OnLog;
    std::function<void()> OnProgress;
    std::function<void()> OnIdle;
    // Asked after each idle call; true stops the run with the silent EAbort.
    std::function<bool()> Stopped;

    // Reads the delivery with its type and PO, its HUs and the type's default bins and
    // enabled rules. False when the delivery does not exist.
    bool Load(int deliveryId);
    // The unpack stage (AutoAllocate) and then the main stage over every HU. An error of
    // the unpack stage, or of routing to the default fail bin on the error path, is
    // raised: the run stops and the caller must roll back.
    void Run(bool autoAllocate);

    // Evaluators: true when the rule resolved a target. They catch their own errors.
    bool ResolvePickRule(int huId, const TAutoRouteRule &rule, TAutoRouteTarget &target);
    bool ResolveBulkRule(int huId, const TAutoRouteRule &rule, TAutoRouteTarget &target);
    bool ResolvePutawayRule(int huId, const TAutoRouteRule &rule, TAutoRouteTarget &target);
    void LogElapsed(const QString &marker);

    // Delivery details.
    int DeliveryID() const { return FDeliveryID; }
    QString PONo() const { return FPONo; }
    QString AutoRouteNo() const { return FAutoRouteNo; }
    int AutoRouteID() const { return FAutoRouteID; }

    const QList<TAutoRouteHU> &HUs() const { return FHUs; }
    const TAutoRouteCounters &Counters() const { return FCounters; }
    const QStringList &Log() const { return FLog; }

    // Results for the caller.
    bool OrdersToAllocate() const { return FOrdersToAllocate; }
    int TaskID() const { return FTaskID; }
    const QStringList &OrderLineIDs() const { return FOrderLineIDs; }
    QString HUIDList() const { return FHUIDList.join(u','); }

private:
    struct TLogging
    {
        bool Success = false;
        QString SuccessField; // quoted identifier
        bool Failure = false;
        QString FailureField;
    };

    void log(const QString &line);
    void loadType();
    void unpackStage();
    void routeHU(TAutoRouteHU &hu);
    void evaluateHU(TAutoRouteHU &hu, const TLogging &logging, QString &lastRuleType);
    void errorPath(TAutoRouteHU &hu, const TLogging &logging, const QString &lastRuleType, const QString &message);
    void setDestination(TAutoRouteHU &hu, const QString &target);
    void notRouted(TAutoRouteHU &hu, const TLogging &logging, const QString &ruleType, const QString &kind);
    void writeText(int huId, const QString &field, const QString &ruleType, bool routed, const QString &targetNo);
    TLogging loggingOf(const TAutoRouteRule &rule);
    // Runs an evaluator body under a savepoint; an error is logged with failureText and
    // the rule does not resolve.
    bool guarded(const std::function<bool()> &body, const QStringList &failureText);
    // Starts the HU's savepoint, releasing the previous HU's in the same round trip.
    void beginHUSavepoint();
    // A savepoint at the present state: the latest one when nothing was written since.
    QString guardPoint();
    void rollbackTo(const QString &savepoint);
    // The HU's lines by item, read once per HU.
    struct TContents
    {
        int ItemCount = 0;
        int ItemID = 0;
        qint64 Units = 0;
        QDateTime Expiry;
        bool Routed = false; // had a route already; routing it again adds none
    };
    const TContents &contents(int huId);
    void addContentsRow(TContents &c); // one item of an HU, from the query's row
    // The pick units that can take an item, with what they hold and what is routed to
    // their bins; read once per item and run, kept up to date by the run's own routings.
    struct TPickUnit
    {
        int HUID = 0;
        QString HUNo;
        int BinID = 0;
        QString BinNo;
        int BuildingID = 0;
        int AreaID = 0;
        qint64 Available = 0;
        qint64 Pending = 0;
    };
    QList<TPickUnit> &pickUnits(int itemId, TBinPriorityOrder order);
    // What the run's caches hold no longer stands (a routing it cannot follow, a rollback).
    void forgetRoutedState();
    // Routing operations; they mark the HU's work as written.
    void routeToBin(int huId, int binId, int routeTypeId = 0);

    TCore &FCore;
    TPgQuery &FQuery;

    int FDeliveryID = 0;
    int FAutoRouteID = 0;
    QString FPONo;
    QString FAutoRouteNo;
    QString FDescription;
    int FFailBinID = 0;
    QString FFailBinNo;
    int FSuccessBinID = 0;
    QString FSuccessBinNo;
    QList<TAutoRouteRule> FRules;
    QList<TAutoRouteHU> FHUs;
    TAutoRouteCounters FCounters;
    QStringList FLog;
    QElapsedTimer FRunStart;
    QElapsedTimer FEvalStart;
    int FSavepoint = 0;
    QString FHUSavepoint;   // open until the next HU starts or the run ends
    QString FCleanPoint;    // latest savepoint with nothing written after it
    bool FDirty = true;
    int FContentsHUID = 0;
    TContents FContents;
    QHash<int, TContents> FDeliveryContents; // by HU, read once per run
    bool FDeliveryContentsRead = false;
    QHash<QPair<int, int>, QList<TPickUnit>> FPickUnits; // by item and bin order

    bool FOrdersToAllocate = false;
    int FTaskID = 0;
    QStringList FOrderLineIDs;
    QStringList FHUIDList;
};
