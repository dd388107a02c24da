#pragma once
#include <QString>

class TCore;
class TLoadedRows;
class TPgQuery;

enum class TIntakeMeasure { Weight, Cube };

// The unit weights and cubes a delivery's products must have before receiving: which
// are missing, and writing them for one product or a whole style (one transaction each).
class TCIntakeProductMeasures
{
public:
    TCIntakeProductMeasures(TCore &core, TPgQuery &query);

    // The delivery's distinct products without the value (:DELIVERYID), by style and SKU,
    // each with its row version.
    static QString MissingSQL(TIntakeMeasure measure);
    // One product's value, refused when another station changed (filled) or deleted the
    // product since the list was read (loaded).
    void ApplyToProduct(TIntakeMeasure measure, int productID, const TLoadedRows &loaded, double value);
    void ApplyToStyle(TIntakeMeasure measure, const QString &styleNo, double value);

    // The refusal of a scale reading; empty when it may be used.
    static QString WeightReadingRefusal(double kilograms);
    // The weight of one unit as the field shows it ("0.33").
    static QString UnitWeightText(double kilograms, int units);
    // The cube of one unit as the field shows it ("0.015000").
    static QString UnitCubeText(double dimensionCube, int units);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
