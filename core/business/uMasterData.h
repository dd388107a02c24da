#pragma once
#include <QString>
#include <QStringList>

#include <array>

class TCore;
class TPgQuery;

// The business key of an item: product, customer, five text attributes and three value
// attributes (numbers given as text). Blank attributes are NULL in the table.
struct TItemKey {
    int ProductID = 0;
    int CustomerID = 0;
    std::array<QString, 5> Att;
    std::array<QString, 3> AttValue;
};

// A dimension found by its measures.
struct TDimensionMatch {
    int DimensionID = -1;
    QString DimensionCode;
};

// Finding master data by its business key and creating it when it is missing: items,
// products, dimensions, destination locations with their label templates, and the pallet
// composition check. Everything runs on the query given, inside the caller's
// transaction; CreateDimension alone runs a transaction of its own. The find-or-create
// operations first take a transaction-scoped lock on their key, so that two workstations
// creating the same record at once make one row; called outside a transaction they run in
// one of their own for that reason.
class TCMasterData
{
public:
    TCMasterData(TCore &core, TPgQuery &query);

    // --- items
    int FindOrCreateItem(const TItemKey &key);
    // False and itemID -1 when no item has the key.
    bool FindItem(const TItemKey &key, int &itemID);

    // --- products
    // The product with the SKU number, inserted when missing; with update set, an existing
    // product's descriptive fields are brought to the given values (weight and cube never).
    int CreateOrUpdateProduct(const QString &skuNo, const QString &departmentNo, const QString &styleNo,
                              const QString &styleDesc, const QString &colourCode, const QString &colourDesc,
                              const QString &sizeCode, const QString &sizeDesc, const QString &productWeight,
                              const QString &productCube, bool update);
    // -1 when absent.
    int GetProductIDBySKU(const QString &skuNo);
    // By SKU number when one is given, else the newest product of the style and size.
    int FindProductBySKUOrStyleSize(const QString &skuNo, const QString &styleNo, const QString &sizeCode,
                                    QString &foundSKUNo);
    int GetProductIDAndSize(const QString &skuNo, QString &sizeCode);
    // An unknown product is not blocked.
    bool IsProductBlocked(int productID);

    // --- dimensions
    // The oldest dimension (other than leaveOutID) whose measures each lie within the
    // tolerance (a fraction) of the given ones, relative to the stored measure.
    bool DimensionExists(int leaveOutID, double length, double width, double height, double tolerance,
                         TDimensionMatch &match);
    // The stored size within DIMENSION_TOLERANCE, or a new "DU Confirm" dimension coded
    // "C" + its id. Refuses to run inside an open transaction.
    int CreateDimension(double length, double width, double height, QString &dimensionCode);
    // "C007" for 7, "C1234" for 1234.
    static QString DimensionCodeFor(int dimensionID);

    // --- destination locations and their label templates
    int FindOrCreateLocation(const QString &locationNo, const QString &locationName);
    void AddDefaultDespatchTemplatesToLocation(int locationID);
    void AddLocationTemplatesToOrder(const QString &locationNo, int orderID);
    void AddDefaultDespatchTemplateToOrder(int orderID);

    // --- pallets
    // True, or raises when a pallet rule does not allow the item's product on the pallet.
    bool CheckPalletRules(int itemID, const QString &palletNo);
    // The product-master columns a pallet rule may count.
    static const QStringList &PalletRuleFields();

    static QString GetLocalComputerName();

private:
    bool LookUpItem(const TItemKey &key, int &itemID);
    void LockKey(const QString &kind, const QString &key);

    TCore &FCore;
    TPgQuery &FQuery;
};
