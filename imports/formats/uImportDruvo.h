#pragma once
#include <QString>

class TImport;

// Druvo (host system Tolven): products, customers as delivery locations, and pick files
// of headers and their lines as customer orders.
bool ProcessLineDruvoBaseData(TImport &import, int logFileID, const QString &inputLine);
bool ProcessLineDruvoCustomers(TImport &import, int logFileID, const QString &inputLine);
bool ProcessFileDruvoPick(TImport &import, int logFileID, bool &acceptOnError);

// The code and description of a pick file's courier field: around the first "-", or the
// first ten characters and the whole text.
void DruvoCourier(const QString &field, QString &code, QString &description);

// Druvo purchase-order files received blind: supplier shipments (with their back orders),
// collection notes and stock transfers, one "GEN" purchase order per header.
bool ProcessFileDruvoPOShipment(TImport &import, int logFileID, bool &acceptOnError);
bool ProcessFileDruvoPOCollectionNote(TImport &import, int logFileID, bool &acceptOnError);
bool ProcessFileDruvoPOStockTransfer(TImport &import, int logFileID, bool &acceptOnError);
