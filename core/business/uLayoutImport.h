#pragma once
#include <QString>
#include <QStringList>

class TCore;
class TPgQuery;

// Loads a warehouse layout from a comma-separated file of 14 fields a line (building,
// area, area description, area type, bin, bin description, dimension code, row, column,
// height, iCart tag, priority, slotting enabled, slotting rule), as the bin export
// writes it. The whole file is one transaction: a bad line rolls everything back and
// raises "Error in row N - Bin no X" and the reason.
class TCLayoutImport
{
public:
    TCLayoutImport(TCore &core, TPgQuery &query);

    // An empty path does nothing. Reports progress through the core's events.
    void ImportLayoutFile(const QString &fileName, bool moveArea, bool autoCreateBins);

    // The file's lines: line breaks CR LF or LF; the break ending the last line starts
    // no further line.
    static QStringList ReadLines(const QString &fileName);

    static inline const QString HeaderLine = QStringLiteral(
        "Building no,Area no,Area desc,Area type,Bin no,Bin desc,Dim code,Row,Column,Height,iCartTag,Priority,"
        "Slotting enabled,Slotting rule");

private:
    struct TLineFields;
    void importLine(const TLineFields &f, bool moveArea, bool autoCreateBins);
    int findBuilding(const QString &buildingNo);
    int findOrCreateArea(const TLineFields &f, int buildingID, bool moveArea);
    void setBinRule(int binID, bool enabled, const QString &formula);

    TCore &FCore;
    TPgQuery &FQuery;
    // The previous line's keys, so that a file sorted by building and area looks them
    // up only when they change.
    QString FLastBuildingNo;
    QString FLastAreaNo;
    int FBuildingID = -1;
    int FAreaID = -1;
};
