#pragma once
#include <QList>
#include <QString>

// An order line counts the units of its linked HU lines in the bucket of the
// line's status. Operations outside the normal flow accept a linked line only
// in some statuses; free stock (no bucket) is not their concern here.
struct TStockBucket
{
    int StatusId = 0;
    QString Bucket;                 // ORDERLINE column, e.g. "QTYAL"
    bool ManualAdjustment = false;  // a stock adjustment may change such a line
    bool DUArchive = false;         // archiving a DU may take such a line
};

// Every WIP status with its bucket, in status order.
const QList<TStockBucket> &StockBuckets();

// The entry of a status; nullptr when the status has no bucket (free stock).
const TStockBucket *StockBucketOf(int statusId);

// The bucket column of a status, empty when it has none.
QString OrderLineBucket(int statusId);

bool ManualAdjustmentAllows(int statusId);
bool DUArchiveAllows(int statusId);
