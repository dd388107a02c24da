#pragma once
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
    // Whether any of weight, cube, length, width and height is stored.
    bool HasMeasures(int productID);
    // Writes the five values in one transaction; blank texts become NULL. A text that is
    // not a number raises before anything is written.
    void Save(int productID, const TProductMeasures &measures);

private:
    TPgQuery &FQuery;
};
