#pragma once
#include <QString>

class TImport;

// Counted stock for bins in stocktake, one handling-unit line per record.
bool ProcessLineHUCreate(TImport &import, int logFileID, const QString &inputLine);

// Stock on hand: an available handling-unit line per record, added once. The generic
// format pads SKUs to 13; the Druvo format keeps one unit per bin, tied to its host bin.
bool ProcessLineSOH(TImport &import, int logFileID, const QString &inputLine);
bool ProcessLineSOHDruvo(TImport &import, int logFileID, const QString &inputLine);
