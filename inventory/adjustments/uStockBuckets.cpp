/*
 * Keeps the fixed table that ties a stock status to an ORDERLINE column and two permissions. The
 * lookups by status go through StockBucketOf, so an unlisted status gives a null entry, an empty
 * name or false.
 */
#include "inventory/adjustments/uStockBuckets.h"

const QList<TStockBucket> &StockBuckets()
{
    // Built on the first call and kept until the program ends, which keeps the pointers from
    // StockBucketOf valid.
    static const QList<TStockBucket> buckets = {
        {1100, QStringLiteral("QTYAL"), true, true},
        {1105, QStringLiteral("QTYPR"), false, false},
        {1110, QStringLiteral("QTYPI"), true, true},
        {1111, QStringLiteral("QTYPA"), true, true},
        {1112, QStringLiteral("QTYIN"), true, false},
        {1300, QStringLiteral("QTYPD"), true, true},
        {1305, QStringLiteral("QTYCK"), true, true},
        {1307, QStringLiteral("QTYCG"), true, false},
        {1308, QStringLiteral("QTYCD"), true, false},
        {1310, QStringLiteral("QTYDP"), true, true},
        {1315, QStringLiteral("QTYSL"), true, true},
        {1320, QStringLiteral("QTYCN"), true, true},
        {1330, QStringLiteral("QTYSD"), false, true},
    };
    return buckets;
}

const TStockBucket *StockBucketOf(int statusId)
{
    for (const TStockBucket &b : StockBuckets())
        if (b.StatusId == statusId)
            return &b;
    return nullptr;
}

QString OrderLineBucket(int statusId)
{
    const TStockBucket *b = StockBucketOf(statusId);
    return b ? b->Bucket : QString();
}

// False does not mean free stock: 1105 has the bucket QTYPR and is still refused here.
bool ManualAdjustmentAllows(int statusId)
{
    const TStockBucket *b = StockBucketOf(statusId);
    return b && b->ManualAdjustment;
}

bool DUArchiveAllows(int statusId)
{
    const TStockBucket *b = StockBucketOf(statusId);
    return b && b->DUArchive;
}
