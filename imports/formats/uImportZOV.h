#pragma once
#include <QString>

class TImport;

// ZOV (host system MFGPRO): products keyed by style, suppliers, and purchase-order files of
// one purchase order a line.
bool ProcessLineZOVBaseData(TImport &import, int logFileID, const QString &inputLine);
bool ProcessLineZOVSuppliers(TImport &import, int logFileID, const QString &inputLine);
bool ProcessFileZOVPO(TImport &import, int logFileID, bool &acceptOnError);
