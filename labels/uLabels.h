#pragma once
#include <QString>

#include <functional>

class TCLabelPrinting;
class TCore;
class TPgQuery;

// Labels that describe stock rather than an order: a pallet's summary and its HUs, a
// shipped shipment, a received HU's products and one SKU. Each operation runs inside
// the caller's open transaction, or else in one of its own that it commits, or rolls
// back on a failure so that none of its labels stays queued. Every failure is raised
// with its text unchanged; True when the operation ran to its end (also when a
// disabled template queued nothing).
class TCLabels
{
public:
    TCLabels(TCore &core, TPgQuery &query);

    bool PrintPalletSummaryLabel(const QString &palletNo);
    bool PrintPalletHULabels(const QString &palletNo);
    bool PrintShipmentLabel(int shipmentID);
    // With an empty description the type's default template.
    bool PrintHUProductLabels(const QString &huNo, const QString &templateDesc);
    bool PrintSKULabel(const QString &skuNo);

    // The summary of one more value: the first value seen, or "Mix" once another differs.
    static void Summarise(QString &summary, const QString &value);

private:
    // Runs work inside the open transaction, or in one of its own.
    bool InTransaction(const std::function<void()> &work);

    TCore &FCore;
    TPgQuery &FQuery;
};
