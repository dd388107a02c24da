#pragma once
#include <QString>

class TImport;

// Pelliborn fixed-column lines: products as bottle, case and pallet rows of one style,
// and customers as ship-to locations.
bool ProcessLinePellibornBaseData(TImport &import, int logFileID, const QString &inputLine);
bool ProcessLinePellibornCustomers(TImport &import, int logFileID, const QString &inputLine);

// One product row by style and size: inserted, or only its changed columns updated.
// Weight, cube and the two quantities may be empty. Answers the PRODUCTID.
int UpsertProductByStyleSize(TImport &import, const QString &departmentNo, const QString &styleNo,
                             const QString &styleDesc, const QString &sizeCode, const QString &sizeDesc,
                             const QString &productWeight, const QString &productCube, const QString &skuNo,
                             const QString &childQty, const QString &parentQty, int sizeSort);

// Pelliborn deliveries: headers ("TH") and positions ("TD") as new orders in cases.
bool ProcessFilePellibornOrder(TImport &import, int logFileID, bool &acceptOnError);
