#pragma once
#include <QString>

#include <optional>

// Where an order line's units stand: each HU line status that ties stock to an order
// line has its own stage column of ORDERLINE, and every routine that moves units
// between statuses moves them between these columns too.

// The stage column of a linked HU line in the status; none for a status that holds no
// order stock (available, on hold, ...).
std::optional<QString> StageColumnOf(int huLineStatus);

// The same, raising "Invalid inventory status" for a status without a column.
QString StageColumnFor(int huLineStatus);
