#pragma once
#include "core/db/uLoadedRows.h"

#include <QString>

class TPgQuery;

// The weight, dimensions and cube of one product as the capture dialog writes them.
struct TProductMeasures {
    QString Weight;                // kg
    QString Length, Width, Height; // mm
    QString Cube;                  // m3
};

// Finds products by a typed code and stores their measures.
class TCProductMeasures
{
public:
    explicit TCProductMeasures(TPgQuery &query);

    // The product whose SKU is the code, else the one holding it as a barcode; raises
    // "Could not find a product that matches the entered SKU number." when neither.
    int FindProduct(const QString &code);
    // Whether any of weight, cube, length, width and height is stored; loaded keeps them
    // as read, for the save that overwrites them.
    bool HasMeasures(int productID, TLoadedRows *loaded = nullptr);
    // Writes the five values in one transaction; blank texts become NULL. A text that is
    // not a number raises before anything is written. Measures changed since loaded was
    // read are refused.
    void Save(int productID, const TProductMeasures &measures, const TLoadedRows &loaded = {});

private:
    TPgQuery &FQuery;
};
