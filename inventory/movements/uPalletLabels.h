#pragma once
#include <QString>
#include <QStringList>

class TCore;
class TPgQuery;

// Pallet labels of order pallets: one label per pallet and copy, naming the pallet, the
// orders' order type and first address line and how many orders the pallet holds.
class TCPalletLabels
{
public:
    static constexpr int MaxLabels = 1000;

    TCPalletLabels(TCore &core, TPgQuery &query);

    // The refusal for too many labels, empty when the run may go ahead.
    static QString LimitError(int pallets, int copies);
    // Reads every pallet, adds its labels and spools them with the default "PALLET"
    // template, in one transaction (joined when the caller has one). Returns the spooled rows.
    int Print(const QStringList &palletNos, int copies);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
