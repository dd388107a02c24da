#pragma once
#include <QString>

class TImport;

// Counted stock for bins in stocktake, one handling-unit line per record.
bool ProcessLineHUCreate(TImport &import, int logFileID, const QString &inputLine);
