#pragma once
#include <QString>

class TImport;

// HLVD files: tab-separated base data, goods-receipt movements (101 in, 102 reversed) on
// intake lines, and "|"-separated container files as purchase orders with ASNs.
bool ProcessLineHLVDBaseData(TImport &import, int logFileID, const QString &inputLine);
bool ProcessLineHLVD_PO(TImport &import, int logFileID, const QString &inputLine);
bool ProcessFileHLVD_ASN(TImport &import, int logFileID, bool &acceptOnError);
