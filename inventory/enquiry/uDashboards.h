#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class TCore;
class TPgQuery;

// The figures the dashboards show; the outside service keeps the raw columns, these
// turn them into what the boards print.
namespace dashboards {

// Nearest whole number, a half to the even neighbour.
qint64 RoundHalfEven(double value);
// part over total in whole per cent, or nothing when total is not above 0.
std::optional<qint64> Percent(qint64 part, qint64 total);
// "Required": what tops the bin up to its maximum once stock and stock on its way fall
// below the re-order point, else 0.
qint64 RequiredQty(qint64 maxQty, qint64 sohQty, qint64 wipQty, qint64 reorderQty);
// "Capacity fill": stock over maximum in per cent for a bin with stock; 0 for an empty
// bin, and for a bin with stock but no maximum (no meaningful share).
qint64 CapacityFill(qint64 sohQty, qint64 maxQty);
// "Buffer status": stock over demand in per cent; nothing without demand.
std::optional<qint64> BufferStatus(qint64 soh, qint64 demandQty);

// "#,##0": thousands separated, 0 shown; an empty value shows nothing.
QString FormatCount(const QVariant &value);
// "#,###": as FormatCount, but 0 shows nothing.
QString FormatNonZero(const QVariant &value);

} // namespace dashboards

// The four boards' reads; each leaves the query open on its rows.
class TCDashboards
{
public:
    TCDashboards(TCore &core, TPgQuery &query);

    // The raw fields a board's rows carry, for the title sorts (other names are left out).
    static const QStringList &ReplenishmentFields();

    void Replenishment(bool onlyShort, bool onlyErrors, const QStringList &sortColumns = {});
    void Decanting(const QStringList &sortColumns = {});
    void ReplenishmentSummary();
    void Allocation();

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
