#pragma once
#include "imports/processors/uImportClasses.h"
#include "imports/processors/uImportProcess.h"

// Writes one product of the product master, making its department, product type and
// storage type on the way when they are new.
class TIP_ProductMaster : public TIP_Base
{
public:
    TIP_ProductMaster(TCore &core, TPgQuery &query);

    TCProductMaster &Product() { return FProduct; }
    void SetDefaults() override {}

    // Refuses an empty number; a new department without description is named by its number.
    void EnsureDepartment(const QString &departmentNo, const QString &description);
    void EnsureProductType(const QString &typeNo, const QString &description);
    // 0 for an empty code; a stored type gets the given description.
    int GetStorageTypeID(const QString &code, const QString &description);

    // Matches by SKU. A new product is inserted; with update, an existing one gets the
    // columns that differ (the change list), and nothing is sent when none does.
    void WriteProduct(bool update);
    // Matches by the conditions, columns of the product master only.
    void WriteProductWhere(const TImportConditions &conditions, bool update);

    // The columns a condition may name.
    static const QStringList &MatchColumns();

private:
    void InsertProduct();

    TCProductMaster FProduct;
};
