#include "orders/records/uOrderStages.h"

#include "platform/exception.h"

#include <array>
#include <utility>

namespace {

// The only texts that ever reach a statement as a column name.
constexpr std::array<std::pair<int, const char *>, 12> kStageColumns{{
    {1100, "QTYAL"},
    {1105, "QTYPR"},
    {1110, "QTYPI"},
    {1111, "QTYPA"},
    {1112, "QTYIN"},
    {1300, "QTYPD"},
    {1305, "QTYCK"},
    {1307, "QTYCG"},
    {1308, "QTYCD"},
    {1310, "QTYDP"},
    {1315, "QTYSL"},
    {1320, "QTYCN"},
}};

} // namespace

std::optional<QString> StageColumnOf(int huLineStatus)
{
    for (const auto &[status, column] : kStageColumns)
        if (status == huLineStatus)
            return QString::fromLatin1(column);
    return std::nullopt;
}

QString StageColumnFor(int huLineStatus)
{
    const std::optional<QString> column = StageColumnOf(huLineStatus);
    if (!column)
        throw Exception(QStringLiteral("Invalid inventory status"));
    return *column;
}
