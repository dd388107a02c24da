// TCore's names for the master-data operations; the work is TCMasterData's.
#include "core/business/uCore.h"

#include "core/business/uMasterData.h"

// Forwards each call to a TCMasterData object built for that call from this TCore and a query, and
// destroyed when the statement ends, so no such object is kept between calls. Methods with a query
// parameter pass on the caller's query, which lets the work run on the one the caller is using.
// The others pass the shared FQuery, so a caller should not be halfway through reading FQuery when
// calling them.
int TCore::FindOrCreateItem(TPgQuery &query, int productID, int customerID, const QString &att1, const QString &att2,
                            const QString &att3, const QString &att4, const QString &att5, const QString &attValue1,
                            const QString &attValue2, const QString &attValue3)
{
    return TCMasterData(*this, query)
        .FindOrCreateItem({productID, customerID, {att1, att2, att3, att4, att5}, {attValue1, attValue2, attValue3}});
}

// The attribute codes and their values are grouped by position into the same structure that
// FindOrCreateItem uses. All of them are strings, so a swapped argument would compile unnoticed.
// The item ID comes back through the last parameter.
bool TCore::FindItem(TPgQuery &query, int productID, int customerID, const QString &att1, const QString &att2,
                     const QString &att3, const QString &att4, const QString &att5, const QString &attValue1,
                     const QString &attValue2, const QString &attValue3, int &itemID)
{
    return TCMasterData(*this, query)
        .FindItem({productID, customerID, {att1, att2, att3, att4, att5}, {attValue1, attValue2, attValue3}}, itemID);
}

// Ten neighbouring parameters share one type, so their order here has to match the one in
// TCMasterData exactly; the compiler cannot detect a mix-up.
int TCore::CreateOrUpdateProduct(TPgQuery &query, const QString &skuNo, const QString &departmentNo,
                                 const QString &styleNo, const QString &styleDesc, const QString &colourCode,
                                 const QString &colourDesc, const QString &sizeCode, const QString &sizeDesc,
                                 const QString &productWeight, const QString &productCube, bool update)
{
    return TCMasterData(*this, query)
        .CreateOrUpdateProduct(skuNo, departmentNo, styleNo, styleDesc, colourCode, colourDesc, sizeCode, sizeDesc,
                               productWeight, productCube, update);
}

int TCore::GetProductIDBySKU(const QString &skuNo)
{
    return TCMasterData(*this, *FQuery).GetProductIDBySKU(skuNo);
}

// The return value is the product ID, and the SKU number is handed back separately through
// foundSKUNo.
int TCore::FindProductBySKUOrStyleSize(const QString &skuNo, const QString &styleNo, const QString &sizeCode,
                                       QString &foundSKUNo)
{
    return TCMasterData(*this, *FQuery).FindProductBySKUOrStyleSize(skuNo, styleNo, sizeCode, foundSKUNo);
}

int TCore::GetProductIDAndSize(const QString &skuNo, QString &sizeCode)
{
    return TCMasterData(*this, *FQuery).GetProductIDAndSize(skuNo, sizeCode);
}

bool TCore::IsProductBlocked(int productID)
{
    return TCMasterData(*this, *FQuery).IsProductBlocked(productID);
}

bool TCore::DimensionExists(TPgQuery &query, int leaveOutID, double length, double width, double height,
                            double tolerance, int &dimensionID, QString &dimensionCode)
{
    TDimensionMatch match;
    const bool found = TCMasterData(*this, query).DimensionExists(leaveOutID, length, width, height, tolerance, match);
    // Both outputs are overwritten even when nothing was found, so a caller must test the result
    // first and cannot keep an earlier ID in these variables.
    dimensionID = match.DimensionID;
    dimensionCode = match.DimensionCode;
    return found;
}

// Returns the new ID and hands the code back through the reference parameter.
int TCore::CreateDimension(TPgQuery &query, double length, double width, double height, QString &dimensionCode)
{
    return TCMasterData(*this, query).CreateDimension(length, width, height, dimensionCode);
}

int TCore::FindOrCreateLocation(TPgQuery &query, const QString &locationNo, const QString &locationName)
{
    return TCMasterData(*this, query).FindOrCreateLocation(locationNo, locationName);
}

void TCore::AddDefaultDespatchTemplatesToLocation(TPgQuery &query, int locationID)
{
    TCMasterData(*this, query).AddDefaultDespatchTemplatesToLocation(locationID);
}

void TCore::AddLocationTemplatesToOrder(TPgQuery &query, const QString &locationNo, int orderID)
{
    TCMasterData(*this, query).AddLocationTemplatesToOrder(locationNo, orderID);
}

void TCore::AddDefaultDespatchTemplateToOrder(TPgQuery &query, int orderID)
{
    TCMasterData(*this, query).AddDefaultDespatchTemplateToOrder(orderID);
}

// Takes no query parameter, so the check is given FQuery even when the caller is working on
// another query.
bool TCore::CheckPalletRules(int itemID, const QString &palletNo)
{
    return TCMasterData(*this, *FQuery).CheckPalletRules(itemID, palletNo);
}

// A static call: it needs neither a query nor a TCMasterData object.
QString TCore::GetLocalComputerName()
{
    return TCMasterData::GetLocalComputerName();
}
