#pragma once
#include <QString>

class TImport;

// Files of the capture form (version 2.0.1): tagged "[tag]=value" records separated by
// "|", one header and its details. Purchase orders with their intake lines, and one new
// customer order with its sales order.
bool ProcessFileDataCapturePO(TImport &import, int logFileID, bool &acceptOnError);
bool ProcessFileDataCaptureSO(TImport &import, int logFileID, bool &acceptOnError);

// Purchase-order details gathered before they are written.
constexpr int DataCaptureBatchSize = 5000;
