#pragma once
#include "reports/enquiries/uExportedFiles.h"

#include <QDate>
#include <QList>
#include <QString>

// The order allocation history enquiry: orders by a date, the allocation's history of
// an order and its pick-work assignment history; only reads.
class TCOrderAllocationHistory
{
public:
    // The date types in list order: the text and the date column it searches.
    struct TDateType {
        QString Text;
        QString Column;
    };
    static const QList<TDateType> &DateTypes();
    static bool IsAllocationDate(int dateType);

    // The orders whose date of the type (an index of DateTypes) lies in the whole days
    // from start to end; a non-empty order number must match exactly.
    static TExportStatement Orders(int dateType, const QDate &start, const QDate &end, const QString &orderNo);
    // The allocation history of the order; for the allocation date only the period's rows.
    static TExportStatement AllocationHistory(int orderId, int dateType, const QDate &start, const QDate &end);
    // The assignment history of the order's HU lines, with the unit's location.
    static TExportStatement Assignments(int orderId);
};
