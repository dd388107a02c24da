#pragma once
#include "core/db/uLoadedRows.h"
#include <QString>

#include <functional>

class TCore;
class TPgQuery;

// A dimension as the edit panel holds it: the measures are the texts typed.
struct TDimensionRecord {
    QString Code;
    QString Description;
    QString Length;
    QString Width;
    QString Height;
    bool TypeHU = false;
    bool TypeBin = false;
    bool TypeDU = false;
    bool TypeDUConfirm = false;
    TLoadedRows Loaded; // the row as the panel showed it, for an edit
};

// The filter boxes of the dimension list.
struct TDimensionFilter {
    bool Active = true;
    bool TypeHU = false;
    bool TypeBin = false;
    bool TypeDU = false;
    bool TypeDUConfirm = false;
};

// The writing work of the dimensions screen. Every action runs in one transaction on the
// query given and rolls back whole when it fails.
class TCDimensions
{
public:
    TCDimensions(TCore &core, TPgQuery &query);

    // All columns, filtered by the ticked boxes, in the given order (plain or quoted names
    // with an optional " DESC") or by id.
    static QString ListSQL(const TDimensionFilter &filter, const QString &order);
    // "Cube: 0.024" for 400, 300 and 200 mm; "Cube: ---" while a measure is no number.
    static QString CubeText(const QString &length, const QString &width, const QString &height);

    // DIMENSION_TOLERANCE as stored, and as a fraction; the latter raises when it is no number.
    QString TolerancePercent();
    double Tolerance();

    // Adds (editID -1) or changes a dimension. A size within the tolerance of another one
    // is saved only when the user says so; false when not. Raises the validation texts.
    bool Save(const TDimensionRecord &record, int editID);
    // Refuses a dimension in use by handling units, despatch units, announced units, bins,
    // pick faces, products or HU lines.
    void Delete(int dimensionID);
    // shownActive: the flag as the window showed it; a flag changed since refuses.
    void SetActive(int dimensionID, bool active, bool shownActive);
    // column: DIMTYPEHU, DIMTYPEBIN, DIMTYPEDU or DIMTYPEDUCONFIRM; shownOn: the flag as
    // the window showed it, set to the other value only while it still holds that.
    void ToggleType(int dimensionID, const QString &column, bool shownOn);

    // Merges near-equal sizes into the oldest one and gives the number of dimensions
    // deleted. Each merge is one transaction; a merge that fails is rolled back and
    // raised, the merges before it stay. onRow runs after every row (to serve events)
    // and may stop the run by returning false.
    int Compress(const std::function<bool()> &onRow = {});

private:
    void Merge(int keepID, int mergedID);

    TCore &FCore;
    TPgQuery &FQuery;
};
