#pragma once
#include "core/db/uDatabasePG.h"

#include <QList>
#include <QString>

class TCore;
class TPgQuery;

// What the add-items dialog hands over for one "Add to Order": the chosen products
// with a customer, the item attributes as typed (unticked boxes empty) and the quantity.
struct TAddItemsRequest
{
    QString Mode;   // "CREATEPO", "EDITPO", "CREATEORDER" or "EDITORDER"
    int TargetID = 0; // capture session number, POID or ORDERID
    int ClientID = 0;
    int CustomerID = 0;
    QList<int> ProductIDs; // in the order of the selection
    QString ItemAtt1, ItemAtt2;
    QString ItemAttValue1, ItemAttValue2, ItemAttValue3;
    // Which of ItemAtt1, ItemAtt2, ItemAttValue1..3 were ticked (the order modes keep them).
    bool Enabled[5] = {};
    int Quantity = 0;
};

// The product filter of the dialog; blank texts and department "0" add no condition.
struct TProductFilter
{
    QString DepartmentNo;
    QString TypeNo, StyleNo, ColourDesc, SizeDesc, SKUNo;
};

// Adds products as items to a purchase order being captured (TMP_INTAKELINE of the
// session) or to an existing purchase order (INTAKELINE), or as lines to an order being
// captured (TMP_ORDERLINE of the session) or to an existing order (ORDERLINE), in one
// transaction. The order modes make no item.
class TCAddOrderItems
{
public:
    TCAddOrderItems(TCore &core, TPgQuery &query);

    // The product list statement with its bound values.
    static QString ProductListSQL(const TProductFilter &filter, TSqlParams &params);
    // Whether the mode is one this class writes.
    static bool KnownMode(const QString &mode);
    // Writes every product of the request; raises after rolling everything back.
    void Write(const TAddItemsRequest &request);

private:
    void AddToCapture(int sessionID, int itemID, int quantity);
    void AddToPO(int poID, int itemID, int quantity);
    void AddToOrderCapture(const TAddItemsRequest &request, int productID);
    void AddToOrder(const TAddItemsRequest &request, int productID);

    TCore &FCore;
    TPgQuery &FQuery;
};
