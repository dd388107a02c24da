#pragma once
#include "core/db/uDatabasePG.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class TCore;
class TPgQuery;
struct TOrderCaptureInput;

// The inventory filters of the screen; blank texts and 0 keys add no condition.
struct TChosenStockFilter
{
    int ClientID = 0; // the search keeps to this client's stock
    int BuildingID = 0, AreaID = 0, CustomerID = 0;
    QString DepartmentNo;
    QString StyleNo, ColourDesc, SizeDesc, SKUNo, BinNo, PalletNo, HUNo, Note1, ItemAtt1, ItemAtt2, PONo, PORef1,
        PORef2, PORef3;
    QString ItemAttValue1, ItemAttValue2, ItemAttValue3, DeliveryID;
    int StockAgeDays = 0, HUAgeDays = 0; // 0: no age condition
    bool FullyAvailableOnly = false;
};

// One result row as the user chose it.
struct TChosenStockLine
{
    int HULineID = 0;
    int HUID = 0;
    QString HUNo;
    int ItemID = 0;
    QString BinNo;
    int StatusID = 0;
    int Quantity = 0;
};

// Where the new order's HUs are routed.
struct TChosenStockRouting
{
    bool AssignToArea = true; // else auto-assign by the three strategies
    int TargetAreaID = 0;
    QString TargetAreaText; // "number - description" as listed
    bool DedicatedPU = true, DedicatedBin = true, OpenBin = true;
    bool Expedite = false;
    int ExpediteAreaID = 0;
};

// Orders made from stock the user picks: the scratch list in TMP_GENERATE_ALLOCORDER and
// its save as an order already allocated under a task of its own. Each writing operation
// is one transaction.
class TCCreateAllocatedOrders
{
public:
    TCCreateAllocatedOrders(TCore &core, TPgQuery &query);

    // The areas an order's HUs may be routed to, "number - description" by number, with
    // their AREAID texts.
    QList<std::pair<QString, QString>> TargetAreas();
    // The product's style and SKU numbers; none when it is gone.
    std::optional<std::pair<QString, QString>> StyleAndSKU(int productID);

    // "GEN" and five digits after the greatest order number of exactly that form.
    QString ProposedOrderNo();
    static QString StockSQL(const TChosenStockFilter &filter, TSqlParams &params);
    // The scratch list's rows (parameter TMPID).
    static QString ScratchSQL();
    // The first failing header check, empty when all pass.
    static QString SaveRefusal(const TOrderCaptureInput &header, bool courierChosen);

    int NewTmpID();
    void AddLines(int tmpID, const QList<TChosenStockLine> &lines);
    void AddHUs(int tmpID, const QList<int> &huIDs);
    void RemoveItem(int tmpID, int huID, int itemID);
    void RemoveAll(int tmpID);
    int ScratchTotal(int tmpID);
    // Writes the order, its task and allocated lines, marks the HU lines 1100 and routes
    // the HUs; empties the list. Gives the ORDERID.
    int Save(int tmpID, const TOrderCaptureInput &header, const TChosenStockRouting &routing);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
