#pragma once
#include <QList>
#include <QString>

class TCore;
class TPgQuery;
struct TAllocateType;

// One task line of an order as the detail grid and the export show it.
struct TAllocationDetailRow
{
    int CustomerID = 0, ProductID = 0;
    QString Customer, ItemAtt1, ItemAtt2, StyleNo, StyleDesc, Colour, Size, SKU;
    int QtyNW = 0, Allocated = 0, PickReady = 0, Packed = 0, FullHU = 0, FullQty = 0;
    double OrderedValue = 0, AllocatedValue = 0;
};

// The stock of a detail line asked about; blank texts narrow nothing.
struct TAllocationStockQuestion
{
    int ProductID = 0;
    int CustomerID = 0; // only when the type does not ignore the customer
    QString ItemAtt1, ItemAtt2, StyleNo;
};

// Units of the product by building, area and status.
struct TAllocationStockRow
{
    QString Building, Area, Status;
    qint64 Units = 0;
};

// What the review of a run reads, on the run's connection (its transaction open).
class TCAllocationReview
{
public:
    TCAllocationReview(TCore &core, TPgQuery &query, const TAllocateType &type);

    // The task's lines of the order, by style, colour and size; the task figures from the
    // lines themselves, or from the server's summary when the server ran.
    QList<TAllocationDetailRow> DetailRows(int taskID, int orderID, bool serverFigures);
    QList<TAllocationStockRow> Stock(const TAllocationStockQuestion &question);

private:
    TCore &FCore;
    TPgQuery &FQuery;
    const TAllocateType &FType;
};
