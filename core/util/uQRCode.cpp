/*
 * Encode turns text into a square of dark and light modules, which ToImage paints through Dark.
 * m_dark holds m_size * m_size entries, and both stay empty when nothing could be encoded.
 */
#include "core/util/uQRCode.h"

#include <qrencode.h>

#include <memory>

TQRMatrix TQRMatrix::Encode(const QString &text, int quietZone)
{
    TQRMatrix m;
    if (text.isEmpty())
        return m;
    const QByteArray utf8 = text.toUtf8();
    // Automatic modes; QR_MODE_8 only says that non-alphanumeric parts go in 8-bit mode.
    const std::unique_ptr<QRcode, void (*)(QRcode *)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), QRcode_free);
    if (!code)
        return m;
    const int width = code->width;
    quietZone = std::max(0, quietZone);
    // The smallest code, 21 modules wide, with a quiet zone of 4 gives 29 per side, and its corner
    // module lands at 4 * 29 + 4 = 120.
    m.m_size = width + 2 * quietZone;
    m.m_dark.fill(false, qsizetype(m.m_size) * m.m_size);
    // The lowest bit of each data byte is the module's colour; the other bits are the encoder's
    // notes.
    for (int r = 0; r < width; ++r)
        for (int c = 0; c < width; ++c)
            if (code->data[r * width + c] & 1)
                m.m_dark[qsizetype(r + quietZone) * m.m_size + c + quietZone] = true;
    return m;
}

bool TQRMatrix::Dark(int row, int column) const
{
    // Positions outside the square count as light.
    if (row < 0 || column < 0 || row >= m_size || column >= m_size)
        return false;
    return m_dark[qsizetype(row) * m_size + column];
}

QImage TQRMatrix::ToImage() const
{
    if (IsEmpty())
        return QImage();
    QImage image(m_size, m_size, QImage::Format_RGB32);
    for (int r = 0; r < m_size; ++r) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(r));
        for (int c = 0; c < m_size; ++c)
            line[c] = Dark(r, c) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return image;
}
