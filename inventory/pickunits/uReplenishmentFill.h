#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TCore;
class TPgQuery;

// One entry of the fill's source-area list.
struct TRPLSourceArea
{
    int AreaID = 0;
    QString AreaNo;
    QString Text;        // "AREANO - AREADESC", both trimmed
    bool Ticked = false; // a default source (allocation type 12)
};

// What the user chose in the source-area dialog.
struct TRPLFillOptions
{
    bool ReOrderLevel = true; // otherwise below Threshold percent of the maximum
    int Threshold = 100;
    bool StackDateAscending = false;
    QList<int> SourceAreaIDs;
    QStringList SourceAreaNos;
};

// A run as the summary shows it.
struct TRPLRunResult
{
    int SessionID = 0;
    int TaskID = 0;
    QDateTime Start;
    int TotalRequired = 0;
    int TotalAllocated = 0;
    QString SourceAreaNos; // joined by ","
};

// The replenishment fill of pick units: for each pick unit below its trigger, whole
// single-item storage HUs of the source areas are routed to it (route type 201) up to
// its maximum, and its figures are kept in TMP_RPLALLOCATE under the run number. Runs in
// the caller's transaction, which stays open until the user commits the run.
class TCReplenishmentFill
{
public:
    static constexpr int RouteType = 201;
    static constexpr int DefaultsAllocateType = 12;
    static constexpr int NeverSourceAreaType = 40;

    TCReplenishmentFill(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

    // Every area that may be a source, by area number, the defaults ticked.
    QList<TRPLSourceArea> SourceAreas();

    // Whether the pick unit is to be filled: with the re-order level while the stock is
    // below it, otherwise while the whole percentage of the maximum is below the threshold.
    static bool BelowTrigger(int soh, int maxQty, std::optional<int> roQty, const TRPLFillOptions &options);

    // Plans the run over the pick units in their order. afterPickUnit runs after each of
    // them, pump after each candidate HU as well (both may be empty). Raises "No source
    // areas selected" and "SYSERR883: HUID n does not exist"; the caller rolls back.
    TRPLRunResult Run(const QList<int> &pickUnits, const TRPLFillOptions &options,
                      const std::function<void()> &afterPickUnit = {}, const std::function<void()> &pump = {});
    // Before the commit: the run's work rows go.
    void Finish(int sessionID);

    // The summary's pick-unit grid (:SESSIONID) and its routed detail (:HUID).
    static QString PickUnitsSQL();
    static QString DetailSQL();

private:
    struct TPickUnit;
    int RouteCandidates(const TPickUnit &pu, int need, int taskID, const TRPLFillOptions &options,
                        const std::function<void()> &pump);

    TCore &FCore;
    TPgQuery &FQuery;
};
