#pragma once
#include "core/db/uDatabasePG.h"
#include "core/stock/uHURouting.h"
#include "orders/allocation/uAllocateRules.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

class TCore;
class TPgQuery;
struct TAllocateType;

// The order line an allocation run is filling, as its order-line query read it.
struct TOrderLineToAllocate {
    int OrderLineID = 0;
    int CustomerID = 0;
    int ProductID = 0;
    QVariant ItemAtt[3]; // ITEMATT1 to ITEMATT3, null when the line has none
    bool ItemAttEnabled[3] = {false, false, false};
    int QtyNW = 0;
    double ItemAttValue = 0;
    bool ItemAttValueEnabled = false;
};

// What one line was given.
struct TLineAllocation {
    int Allocated = 0; // units made 1100
    int PickReady = 0; // 1105
    int Packed = 0;    // 1300
    double AllocatedValue = 0;
    int FullHUQty = 0;
    int FullHUCount = 0;
};

// Gives one order line its stock inside an allocation run's transaction, by the rules
// of the allocation type: whole single-line HUs first where asked, then units, split
// off where less is needed, tied to the line and the task and routed where they have
// to move. Candidates are read without locks; each write takes its candidate only
// while it is still the available stock the search saw and no other run holds it, and
// passes it over otherwise, so no run waits on another's stock.
class TCAllocateLine
{
public:
    TCAllocateLine(TCore &core, TPgQuery &query, const TAllocateType &type, int taskID);
    ~TCAllocateLine();

    // The candidate statement of the line over the areas, with its bound values.
    QString BuildStockQuery(const TOrderLineToAllocate &line, const QList<int> &areaIDs, bool filterHUTypes,
                            TSqlParams &params) const;
    // The candidates in the type's stock order (the first limit of them, 0: all); none
    // for an empty area list.
    std::vector<TStockCandidate> ReadCandidates(const TOrderLineToAllocate &line, const QString &areaIDs,
                                                bool filterHUTypes, int limit = 0);

    // Unit allocation of the line's new units (or its value). Raises SYSERR774 for a
    // line with nothing new.
    TLineAllocation AllocateLineFromStock(const TOrderLineToAllocate &line);
    // Allocation of at most share units (never more than the line's new units), always
    // by units and always routing what has to move.
    TLineAllocation AllocateLineScaled(const TOrderLineToAllocate &line, int share);

    // While on, each search's candidates are read once and kept for the rest of the
    // transaction, in stock order, following this object's own takes, marks and routes;
    // only a stock order whose keys it can follow is kept. A take that finds its stock
    // changed by another workstation forgets those of its product, and the line searches
    // again; a despatch unit made forgets them all. Off forgets them too.
    void KeepCandidates(bool on);
    // Forgets the kept candidates and routes, as after a rollback to a savepoint.
    void ForgetKept();
    // Forgets the kept candidates of the product: the stock is no longer as they show it.
    void ForgetKeptProduct(int productID);
    // Reads at once what the unit pass of these lines will search, while keeping.
    void KeepCandidatesOf(const QList<TOrderLineToAllocate> &lines);

    // The time the expiry test compares with (the clock unless a test sets it).
    void SetNow(const QDateTime &now) { FNow = now; }

    // The guarded takes: the candidate (its HU line, HU, item and units as the search saw
    // them) goes to the line whole, or units of it are split off into a line of their
    // own, stamped now and by the user when asked (else with the candidate's stamp).
    // False when the candidate is no longer that available stock or another run holds it;
    // a candidate that no longer qualifies makes the kept stock of its product be read again.
    bool TakeWhole(const TStockCandidate &c, const TOrderLineToAllocate &line, int status, bool makeDespatchUnit);
    bool TakeSplit(const TStockCandidate &c, const TOrderLineToAllocate &line, int units, int status,
                   bool stampNow = false);

private:
    // A candidate: taken, left by the type's rules, passed over while another run holds
    // it, or refused because the stock is no longer what the search saw.
    enum class TTakeOutcome { Taken, Left, Held, Gone };
    TTakeOutcome Whole(const TStockCandidate &c, const TOrderLineToAllocate &line, int status, bool makeDespatchUnit);
    TTakeOutcome Split(const TStockCandidate &c, const TOrderLineToAllocate &line, int units, int status,
                       bool stampNow);
    // The condition (on HULINE hl) that the candidate is still the stock its search found.
    QString StillQualifies(const TStockCandidate &c) const;
    // Whether a line of the HU may already hold units of the order line for this task.
    bool MayJoin(int huID, int orderLineID);
    // A take that was refused: still the stock the search saw (another run holds it), or
    // changed since.
    TTakeOutcome NotTaken(const TStockCandidate &c);
    TSqlParams QualifyParams(const TStockCandidate &c) const;

    // One key of the stock order as the kept candidates follow it: a column the run
    // changes (compared here) or a fixed one (its rank, from the server).
    struct TSortTerm {
        enum TKind { Rank, TaskID, UnitQty } Kind = Rank;
        bool Desc = false, NullsFirst = false;
        QString Text;
    };
    struct TKeptCandidate {
        TStockCandidate C;
        std::optional<int> TaskID, UnitQty;
        std::vector<int> Ranks;
    };
    // The HU beside each candidate: the lists are searched by it after every take.
    struct TKeptEntry {
        int HUID = 0;
        std::unique_ptr<TKeptCandidate> K;
    };
    using TKeptList = std::vector<TKeptEntry>;
    // A search told by its values (product, customer, item attributes, areas, HU types).
    struct TKeptKey {
        QString Areas;
        bool HUTypes = false;
        int Product = 0, Customer = 0;
        QString Atts;
        bool operator<(const TKeptKey &o) const
        {
            return std::tie(Product, Customer, HUTypes, Areas, Atts)
                   < std::tie(o.Product, o.Customer, o.HUTypes, o.Areas, o.Atts);
        }
    };

    // The line's candidates, kept or read.
    std::vector<TStockCandidate> Candidates(const TOrderLineToAllocate &line, const QString &areaIDs,
                                            bool filterHUTypes, int limit);
    // The statement of one search, or of many (products and customers) at once; kept:
    // for kept lists, the first cap candidates of each search only (0: all of them).
    QString StockQuery(const TOrderLineToAllocate &line, const QList<int> &areaIDs, bool filterHUTypes,
                       TSqlParams &params, const QString &extraColumns,
                       const std::vector<std::pair<int, int>> &many, bool kept, int cap = 0) const;
    QString KeptColumns() const;
    TKeptKey KeptKey(const TOrderLineToAllocate &line, const QString &areaIDs, bool filterHUTypes) const;
    // Every candidate with its sort keys, by product and customer (0 when the type
    // ignores customers).
    std::map<std::pair<int, int>, TKeptList> ReadKept(const QString &sql, const TSqlParams &params);
    // Keeps the list of a search (all its candidates, or only the first ones); false
    // (keeping nothing from then on) when it is not in the order the kept lists follow.
    bool Keep(const TKeptKey &key, TKeptList list, bool whole);
    std::map<TKeptKey, TKeptList>::iterator ForgetKeptList(std::map<TKeptKey, TKeptList>::iterator list);
    // Lines the take marked that a list kept in part may lack: those lists are read again.
    void ForgetPartsMissing(int huID, const QList<int> &marked);
    bool KeptBefore(const TKeptCandidate &a, const TKeptCandidate &b) const;
    // Applies a change to the kept candidates of the HU and puts the lists back in order.
    void FollowHU(int huID, const std::function<bool(TKeptCandidate &)> &change);
    void FollowTake(const TStockCandidate &c, int units, int linesAdded, const QString &marked);
    // Runs one route calculation for the unit and follows what it linked; a unit another
    // workstation routed meanwhile is followed to that route.
    void Route(int huID, const std::function<std::optional<THURouteLink>()> &calculate);
    void FollowRoute(int huID, const std::optional<THURouteLink> &route);
    TLineAllocation Allocate(const TOrderLineToAllocate &line, TLineNeed need);
    // The values every take statement binds.
    TSqlParams TakeParams(const TStockCandidate &c, const TOrderLineToAllocate &line, int status) const;
    void RouteAllocated(int huID, bool always);
    void RouteExpedite(int huID);
    // The statement part that marks the rest of an opened HU's available stock.
    QString OpenedHUMarks() const;
    // The lines it marked, as the take statement returns them.
    QString MarkedLines() const;
    static QString HULinesOfHU();
    QDateTime Now() const;

    TCore &FCore;
    TPgQuery &FQuery;
    const TAllocateType &FType;
    int FTaskID;
    // The search, the takes and the routing run thousands of times a run with other
    // values: they go through queries whose plans the server keeps.
    std::unique_ptr<TPgQuery> FStock;
    std::unique_ptr<TPgQuery> FSlotting;
    // The takes, each on a query of its own so its statement stays set.
    // By whether a line of the HU may take the units in ([1], [2]/[3]) and, for a whole
    // take, whether the HU becomes a despatch unit ([1], [3]).
    std::unique_ptr<TPgQuery> FTakeSplit[2], FTakeWhole[4], FStillThere;
    // The HUs each order line took stock into during this run: only there can a line of
    // the HU for the same order line, task and status exist, so only there is one looked
    // for. Unknown (looked for everywhere) when the task held such lines before the run.
    std::set<std::pair<int, int>> FTakenInto;
    std::optional<bool> FTaskHadLines;
    QDateTime FNow;
    // Per line: lines added to (or removed from) each HU since its candidates were read,
    // and the HUs routed.
    std::map<int, int> FLineCountChange;
    std::set<int> FRouted;
    // The kept candidates by search, the lists holding each HU,
    // and the HUs this transaction linked a route to (locked by it, so they stay routed).
    bool FKeep = false;
    std::optional<std::vector<TSortTerm>> FSortTerms;
    std::map<TKeptKey, TKeptList> FKept;
    // Searches of which only the first candidates are kept: the rest is read when a line
    // walks past them.
    std::set<TKeptKey> FKeptInPart;
    size_t FKeptCount = 0; // candidates kept, taken ones included
    std::unordered_map<int, std::vector<TKeptList *>> FKeptByHU;
    std::set<int> FLinkedHUs;
};
