#pragma once
#include <QImage>
#include <QList>
#include <QString>

// The modules of a QR code, row by row, with a quiet zone of light modules around them.
// The encoder chooses the mode of each part of the text, the version and the error
// correction (its defaults).
class TQRMatrix
{
public:
    // Empty for an empty text or one too long for any QR code.
    static TQRMatrix Encode(const QString &text, int quietZone = 4);

    bool IsEmpty() const { return m_size == 0; }
    // Modules per side, quiet zone included; 0 when empty.
    int Size() const { return m_size; }
    bool Dark(int row, int column) const;
    // One pixel per module: black for a dark one, white for a light one.
    QImage ToImage() const;

private:
    int m_size = 0;
    QList<bool> m_dark;
};
