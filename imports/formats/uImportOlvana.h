#pragma once
#include <QString>

class TImport;

// A field of an Olvana fixed-column record: 1-based start and width, trimmed; a short
// line gives empty fields.
QString OlvanaField(const QString &line, int start, int width);

// Olvana master data, one record per line: articles and sizes (P23), article
// attributes (P22) and customers (P21); "P99" trailers are accepted.
bool ProcessLineOlvanaEAN(TImport &import, int logFileID, const QString &inputLine);
bool ProcessLineOlvanaMAT(TImport &import, int logFileID, const QString &inputLine);
bool ProcessLineOlvanaCUST(TImport &import, int logFileID, const QString &inputLine);

// Olvana purchase-order file of "P24" records: creates or rebuilds the POs and their
// intake lines for the client CLIENTID_OLVANA.
bool ProcessFileOlvanaPO(TImport &import, int logFileID, bool &acceptOnError);

// Olvana requisition document (ZRQT): one PO, replacing any earlier version of it.
bool ProcessFileOlvanaZRQT(TImport &import, int logFileID, bool &acceptOnError);
// Grade of a ZRQT stock category code.
QString OlvanaStockGrade(const QString &categoryCode);

// Olvana advance shipping notice of "^" records (HDR, PPL, ITM, CON, CTN, DTL): the ASN,
// its cartons and their dimension types, and the PO lines linked or split to them.
bool ProcessFileOlvanaASN(TImport &import, int logFileID, bool &acceptOnError);

// Olvana transfer file: per transfer number a PO, an ASN and a started delivery; per line
// a carton, a received intake line and a staged handling unit.
bool ProcessFileOlvanaXFER(TImport &import, int logFileID, bool &acceptOnError);

// The setting CLIENTID_OLVANA as an integer; raises when it is not one.
int OlvanaClientID(TImport &import);

// Olvana pick note: "P11" orders with their "P12" address, "P13" note and "P14" lines, new
// orders of CLIENTID_OLVANA in status 1400.
bool ProcessFileOlvanaPickNote(TImport &import, int logFileID, bool &acceptOnError);

// Olvana sub-pack file: one version of the per-store split of one existing order.
bool ProcessFileOlvanaSubPack(TImport &import, int logFileID, bool &acceptOnError);
