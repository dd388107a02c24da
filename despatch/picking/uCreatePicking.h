#pragma once
#include "despatch/picking/uCartonise.h"
#include "labels/uDataStringList.h"

#include <QList>
#include <QString>
class TCore;
class TPgQuery;

// One DU of an order as its labels show it.
struct TDULabelRow
{
    QString DUNo, DimCode, OrderNo, Priority, BinNo;
};

// Turns an order's pick-ready lines into picking (DUs cartonised by cube) or packing
// work, in the caller's transaction on the caller's writing query; failures raise with
// the message the dialog shows.
class TCCreatePicking
{
public:
    TCCreatePicking(TCore &core, TPgQuery &query);

    // Refuses an order with stock not idle, routed or not yet pick ready.
    void Validate(int orderID);
    void CreatePackingForOrder(int orderID);
    void CreatePickingForOrder(int orderID);
    // A DU for the bin with the box for volume; gives its id and its box's cube.
    int CreateDU(int binID, double volume, double &boxCube);
    void PrintDUSummaryLabels(int orderID);

    // The label data: one "DU" label per row, one "DU SUMMARY" label per six box codes.
    static TCDataStringLists DULabels(const QList<TDULabelRow> &rows);
    static TCDataStringLists SummaryLabels(const QList<TDULabelRow> &rows);

private:
    QList<TCartonBox> ReadBoxes();
    int InsertDU(int dimensionID, int binID);

    TCore &FCore;
    TPgQuery &FQuery;
};
