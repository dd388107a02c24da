/*
 * Translates an inventory line status into the quantity column that counts it, using one fixed
 * table. StageColumnOf reports an unknown status as an empty optional, and StageColumnFor builds
 * on it and raises instead.
 */
#include "orders/records/uOrderStages.h"

#include "core/stock/uStockStatuses.h"
#include "platform/exception.h"

#include <array>
#include <utility>

namespace {

// The only texts that ever reach a statement as a column name.
constexpr std::array<std::pair<int, const char *>, 12> kStageColumns{{
    {kAllocated, "QTYAL"},
    {kPickReady, "QTYPR"},
    {kPicking, "QTYPI"},
    {kPacking, "QTYPA"},
    {kUnderInvestigation, "QTYIN"},
    {kPacked, "QTYPD"},
    {kChecked, "QTYCK"},
    {kConsolidating, "QTYCG"},
    {kConsolidated, "QTYCD"},
    {kDespatched, "QTYDP"},
    {kSealed, "QTYSL"},
    {kConfirmed, "QTYCN"},
}};

} // namespace

std::optional<QString> StageColumnOf(int huLineStatus)
{
    // The first match wins, so each status should appear once; kPacked, for example, gives QTYPD.
    for (const auto &[status, column] : kStageColumns)
        if (status == huLineStatus)
            return QString::fromLatin1(column);
    return std::nullopt;
}

QString StageColumnFor(int huLineStatus)
{
    // For callers that cannot continue without a column.
    const std::optional<QString> column = StageColumnOf(huLineStatus);
    if (!column)
        throw Exception(QStringLiteral("Invalid inventory status"));
    return *column;
}
