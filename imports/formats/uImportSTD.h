#pragma once
#include <QString>

class TImport;

// The standard, client-neutral formats: a product-master line and an order file of header
// (H) and detail (D) records, both comma-separated; the purchase-order name imports nothing.
bool ProcessLineSTD_BaseData(TImport &import, int logFileID, const QString &inputLine);
bool ProcessFileSTD_Order(TImport &import, int logFileID, bool &acceptOnError);
bool ProcessFileSTD_PO(TImport &import, int logFileID, bool &acceptOnError);

// The order file with its detail records written one at a time through WriteOrderLine
// instead of in batches: the same outcome, for comparison.
bool ProcessFileSTD_OrderOneByOne(TImport &import, int logFileID);

// Detail records gathered before they are written.
constexpr int STDOrderBatchSize = 5000;
