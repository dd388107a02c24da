#pragma once
#include <QString>

class TImport;

// Vorla fixed-width line files: base data (departments, types, products) and invoice
// references of orders past new.
bool ProcessLineVorlaBaseData(TImport &import, int logFileID, const QString &inputLine);
bool ProcessLineVorlaInvoice(TImport &import, int logFileID, const QString &inputLine);

// Vorla header/detail/footer files: purchase orders with their intake lines, and customer
// orders with their lines; each file restates its documents whole.
bool ProcessFileVorlaPO(TImport &import, int logFileID, bool &acceptOnError);
bool ProcessFileVorlaOrder(TImport &import, int logFileID, bool &acceptOnError);
