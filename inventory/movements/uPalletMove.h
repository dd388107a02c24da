#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class TCore;
class TPgQuery;

// Plans the moves of whole pallets: into very-narrow-aisle storage through a free P&D bin
// of the same bin row, or to an ordinary area. Joins the caller's transaction.
class TCPalletMove
{
public:
    static constexpr int VNAAreaType = 20;

    TCPalletMove(TCore &core, TPgQuery &query);

    // The free bins of the area (and of the row, when one is given), in choosing order.
    static void FindFreeBins(TPgQuery &query, int areaID, const QString *binRow, QList<int> &binIDs,
                             QStringList &binRows);
    // The first fault of the pallet's HUs for a move, empty when they may move; withStop adds
    // the full stop the VNA check shows.
    QString CheckPallet(const QString &palletNo, bool withStop);

    void MoveToVNA(const QStringList &palletNos, int vnaAreaID);
    void MoveToArea(const QStringList &palletNos, int areaID, const QString &areaText);

private:
    void LockAndCheck(const QString &palletNo, bool withStop);
    void WriteLeg(const QString &palletNo, int routeTypeID, int buildingID, int areaID, int binID,
                  const QString &routeDesc, bool pointHUs);

    TCore &FCore;
    TPgQuery &FQuery;
};
