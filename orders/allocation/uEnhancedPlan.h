#pragma once
#include "orders/allocation/uAllocateRules.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <set>
#include <utility>
#include <vector>

struct TAllocateType;
struct TAllocationRunEvents;

// The in-memory side of the enhanced allocation: the task's order lines, the items they
// ask for and the candidate HU lines, and the decisions over them (how many units each
// line receives, which HU lines it is linked to, what each link writes). Nothing here
// touches the database.

// One HU line linked to an order line.
struct AllocationRecord {
    int HUID = 0, HULineID = 0, ItemID = 0, AreaID = 0, HUTypeID = 0;
    bool IsFullHU = false;
    int Qty = 0;
    bool IsFlow = false;
    // The candidate's bin and expiry value as the search saw them: the take re-checks them.
    int BinID = 0;
    QString Expiry;
};

struct OrderLineRecord {
    int Priority = 0, OrderID = 0, OrderLineID = 0, CustomerID = 0, ProductID = 0;
    bool HasItemAtt = false;
    bool ItemAtt1Enabled = false;
    QString ItemAtt1;
    bool ItemAtt2Enabled = false;
    QString ItemAtt2;
    int Outstanding = 0;  // units still to share out
    int QTYRequested = 0; // QTYNW at the start of the run
    int QTYToBeAllocated = 0;
    std::vector<AllocationRecord> Allocations;
    bool HasPackBinID = false;
    bool AllowOver = false;
    bool Scaled = false; // received units one by one
    int QTYAllocated = 0, QTYPickReady = 0, QTYPacked = 0;
    int TaskFullHU = 0, TaskFullQty = 0;
};

struct UniqueItemRecord {
    int CustomerID = 0, ProductID = 0;
    bool ItemAtt1Enabled = false;
    QString ItemAtt1;
    bool ItemAtt2Enabled = false;
    QString ItemAtt2;
    bool HasItemAtt = false;
    QString StyleDesc;
    int TotalNeededQTY = 0;
    int TotalAvailableQTY = 0; // candidate units not yet shared out
    int TotalFlowQTY = 0;      // flow units not yet shared out
    int AvailableAtStart = 0, FlowAtStart = 0;
};

struct HULineRecord {
    int HUID = 0, HULineID = 0, AreaID = 0, HUTypeID = 0, ItemID = 0;
    int CustomerID = 0, ProductID = 0;
    QString ItemAtt1, ItemAtt2;
    int QtyFree = 0;   // not yet linked
    int QtyOnLine = 0; // still on the HU line while storing
    int QtyAtStart = 0;
    bool IsFullHUCandidate = false;
    bool IsNormalHUCandidate = false;
    bool IsUnpacking = false;
    int BinID = 0;
    QString Expiry;
};

// Agreement of attributes, by the flags of the side named first's owner: none enabled
// agrees; else the first attributes when the first is enabled and equal; else the second.
bool AttributesAgree(bool att1Enabled, bool att2Enabled, const QString &a1, const QString &a2, const QString &b1,
                     const QString &b2);
bool CustomersAgree(bool ignoreCustomer, int a, int b);
// An order line and an item: same product, customers and the item's attributes agree.
bool LineWantsItem(const OrderLineRecord &line, const UniqueItemRecord &item, bool ignoreCustomer);
// An order line and an HU line: same product, customers and the line's attributes agree.
bool HULineFits(const OrderLineRecord &line, const HULineRecord &hu, bool ignoreCustomer);

// The expiry rule of this path: a value that is no date stops the run.
bool EnhancedExpiryHolds(const QString &expiry, bool withinExpiry, const QDateTime &now);

// The HU ids of receiving's list; an empty set for an empty list.
QSet<int> ParseHUIDList(const QString &list);

// Stop pressed: the run ends with this text.
extern const QString UserHaltedText;
// Lets the window process its messages; raises UserHaltedText once Stop was pressed.
void EnhancedCheckpoint(const TAllocationRunEvents &events);

// Phases 1 to 4 over the three arrays.
class TEnhancedPlan
{
public:
    TEnhancedPlan(const TAllocateType &type, QSet<int> huList, QDateTime now);

    std::vector<OrderLineRecord> Lines;
    std::vector<UniqueItemRecord> Items;
    std::vector<HULineRecord> HULines;

    // Appends the line and counts its need on the items it wants (a new item when none);
    // gives the index of the line's item.
    int AddLine(const OrderLineRecord &line, const QString &styleDesc);
    // The two candidate passes of a line (rows in the stock order).
    void AddFullHUCandidates(int lineIndex, int itemIndex, const std::vector<TStockCandidate> &rows);
    void AddNormalCandidates(int lineIndex, int itemIndex, const std::vector<TStockCandidate> &rows);

    // Phase 3: first come first served (then pick to zero), or the fair share when the
    // type scales over more than one order.
    void Assign(int orderCount, const TAllocationRunEvents &events);
    // Phase 4.
    void Link(const TAllocationRunEvents &events);

    // The records of an HU line, in the order they were made.
    const QList<int> &RecordsOf(int huID, int huLineID) const;

    // A line whose takes were refused linked again, for at most need units, from its
    // candidates as they are now (rows of the two passes), by the rules of phases 2 and
    // 4: only units no other line is linked to, never an HU line passed over. Each link
    // with the units its HU line holds now.
    struct TRelink {
        AllocationRecord Link;
        int OnLine = 0;
    };
    std::vector<TRelink> Relink(int lineIndex, int need, const std::vector<TStockCandidate> &fullHURows,
                                const std::vector<TStockCandidate> &rows, const std::set<int> &passedOver) const;

private:
    bool ListAllows(int huID) const { return FHUList.isEmpty() || FHUList.contains(huID); }
    // The expiry rule; raises for a value that is no date.
    bool ExpiryHolds(const TStockCandidate &row) const;
    static bool RowAgrees(const OrderLineRecord &line, const TStockCandidate &row);
    HULineRecord Record(int itemIndex, const TStockCandidate &row) const;
    void Append(HULineRecord record, int itemIndex, bool counted);

    const TAllocateType &FType;
    QSet<int> FHUList;
    QDateTime FNow;
    // One integer for the pair: hashed without combining two.
    static quint64 HULineKey(int huID, int huLineID) { return (quint64(quint32(huID)) << 32) | quint32(huLineID); }
    QHash<quint64, QList<int>> FByHULine;
};

// Phase 3 steps, also for the tests and the benchmark.
void AssignFirstCome(std::vector<OrderLineRecord> &lines, std::vector<UniqueItemRecord> &items, bool ignoreCustomer,
                     const TAllocationRunEvents &events);
void AssignPickToZero(std::vector<OrderLineRecord> &lines, std::vector<UniqueItemRecord> &items,
                      const std::vector<HULineRecord> &huLines, bool ignoreCustomer, const TAllocationRunEvents &events);
// The fair share; it re-orders the lines. The reference re-sorts by the literal passes
// after every unit; both give the same units and the same order.
void AssignFairShare(std::vector<OrderLineRecord> &lines, std::vector<UniqueItemRecord> &items, bool ignoreCustomer,
                     bool allowOverAllocate, const TAllocationRunEvents &events);
void AssignFairShareReference(std::vector<OrderLineRecord> &lines, std::vector<UniqueItemRecord> &items,
                              bool ignoreCustomer, bool allowOverAllocate);
// The sub-step text of an item while it is shared out.
QString FairShareItemText(const UniqueItemRecord &item);

// Phase 4 over the arrays.
void LinkOrderLines(std::vector<OrderLineRecord> &lines, std::vector<HULineRecord> &huLines,
                    const TAllocateType &type, const TAllocationRunEvents &events);

// Phase 5: what one link writes.
enum class TTakeKind { Nothing, Whole, SplitOff, InPlace };
enum class TTakeRoute { None, Expedite, Staging, Target };
struct TStoreTake {
    TTakeKind Kind = TTakeKind::Nothing;
    int HUID = 0, HULineID = 0, ItemID = 0, OrderLineID = 0;
    // Where the search found the stock: the take holds only while it is still there.
    int HUTypeID = 0, AreaID = 0, BinID = 0;
    QString Expiry;
    int OnLine = 0; // the units the HU line holds before the take
    int Qty = 0;
    int Status = 0;
    bool FullHU = false;
    bool Unpack = false;
    bool DespatchUnit = false; // the HU becomes type 4
    TTakeRoute Route = TTakeRoute::None;
};
TStoreTake DecideTake(const AllocationRecord &link, int onLine, const TAllocateType &type);

// An order's figures as they were stored.
struct TOrderStored {
    int Allocated = 0, PickReady = 0, FullHU = 0, FullQty = 0; // packed units count as pick ready
};
// A line linked again after refused takes (line index, units, HU lines passed over).
using TReplan = std::function<std::vector<TEnhancedPlan::TRelink>(int lineIndex, int need,
                                                                  const std::set<int> &passedOver)>;
// An HU line record as it was before storing changed it: index, QtyOnLine, QtyFree.
struct THULineBefore {
    int Index = 0, QtyOnLine = 0, QtyFree = 0;
};
// Stores one order's lines (indexes into lines, in array order): every link is decided,
// written through write (false: the write changed nothing, the link gives nothing) and
// booked on its line. The units of refused writes are linked again through replan (when
// given) and written the same way, until nothing more is refused or found. Every record
// changed is noted in before first (when given), so a rolled back order can be undone.
// A line under the threshold raises the rollback token.
TOrderStored StoreOrderLines(std::vector<OrderLineRecord> &lines, const std::vector<int> &orderLines,
                             std::vector<HULineRecord> &huLines, const QHash<int, int> &firstRecords,
                             const TAllocateType &type, const std::function<bool(const TStoreTake &)> &write,
                             const TReplan &replan = {}, std::vector<THULineBefore> *before = nullptr);
// The first record of every HU line id.
QHash<int, int> FirstRecords(const std::vector<HULineRecord> &huLines);
