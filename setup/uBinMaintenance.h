#pragma once
#include <QList>
#include <QString>
#include <QVariant>

class TCore;
class TPgQuery;

// The bin search of the bin maintenance screen. Texts as typed (trimmed when used);
// 0 for a combo left on "[all]".
struct TBinSearchFilter {
    int BuildingID = 0;
    int AreaID = 0;
    QString BinNo;
    int ClientID = 0;
    int CustomerID = 0;
    QString ItemAtt1;
    QString ItemAtt2;
    QString StyleNo;
    QString ColourDesc;
    QString SizeDesc;
    QString SKUNo;
    bool UnassignedOnly = false;
    bool EmptyOnly = false;
};

// The reading and writing work of the bin maintenance screen. Writes run in one
// transaction on the query given and roll back whole when they fail.
class TCBinMaintenance
{
public:
    TCBinMaintenance(TCore &core, TPgQuery &query);

    // Puts the bin list's statement and parameters on list (not opened). sort is the
    // grid's list of sort columns, empty for building, area and bin number. Bins whose
    // pick-face item belongs to a client outside the user's list are left out.
    void PrepareBinSearch(const TBinSearchFilter &filter, const QString &sort, TPgQuery &list) const;
    // Every line of every handling unit in the bin (a unit without lines as one row).
    static void PrepareContents(int binID, TPgQuery &list);
    // The bin's history rows, with the user's name and the bin's current unit quantity.
    static void PrepareHistory(int binID, const QString &sort, TPgQuery &list);

    // The bin's description as typed and its dimension (0 for none), the change
    // recorded as "Properties updated".
    void UpdateProperties(int binID, const QString &description, int dimensionID);
    // The same reference for every bin; a null value clears it.
    void SetReference(const QList<int> &binIDs, const QVariant &reference);

    static constexpr int MaxReferenceLength = 30;

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
