#pragma once
#include <QString>

// The product's weight, or weight and dimensions, from the scale server: the question
// to place the product, the reading, its limits and the unit count, each refusal shown
// as an error. The texts are as the product fields show them.
struct TScaleCapture {
    QString Weight;                // kg per unit, "0.00"
    QString Length, Width, Height; // mm, "0.00"
    QString Cube;                  // the scale's own, m3, "0.00000000"
};

// false when cancelled or refused (nothing to take over).
bool CaptureProductWeight(int scalePort, TScaleCapture &capture);
// Only one unit on the scale is accepted.
bool CaptureProductWeightAndDimensions(int scalePort, TScaleCapture &capture);
