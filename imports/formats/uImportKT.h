#pragma once
#include <QString>

class TImport;

// KT parts, one item per claim: expected parts on the standing PO of KT_PO, a request as
// one new order, and shipping instructions as a return PO with outbound orders per receiver.
bool ProcessLineKTIntake_LDL(TImport &import, int logFileID, const QString &inputLine);
bool ProcessFileKTOrder_REQ(TImport &import, int logFileID, bool &acceptOnError);
bool ProcessFileKT_SHIP(TImport &import, int logFileID, bool &acceptOnError);

// The return PO number of a shipping-instruction file: after the last "_" up to the first
// "." after it; empty when the name has no such part.
QString KTReturnPONo(const QString &fileName);
