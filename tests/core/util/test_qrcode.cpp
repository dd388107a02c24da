/*
 * Checks the QR code path from text to module matrix, to a one-pixel-per-module image, to the
 * scaled square a window paints. The matrix and target-rectangle tests work on plain values, while
 * the window tests show a real TfrmQRCode and compare pixels grabbed from its paint box. The
 * window tests therefore need a running QApplication.
 */
#include <gtest/gtest.h>

#include "core/util/uQRCode.h"
#include "core/dialogs/ufrmQRCode.h"

#include <QImage>
#include <QLineEdit>
#include <QPixmap>

namespace {

// The paint box as it paints itself.
QImage Painted(TQRPaintBox *box)
{
    // RGB32 pixels read back fully opaque, so they compare equal to qRgb() values whatever format
    // the grab had.
    return box->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// QRect's right() and bottom() are the last pixels inside, hence the inclusive loops; an empty
// area gives true.
bool AllWhite(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

} // namespace

TEST(QRMatrix, ModulesWithAQuietZoneOfFour)
{
    const TQRMatrix m = TQRMatrix::Encode("HELLO", 4);
    ASSERT_EQ(m.Size(), 21 + 8); // the smallest symbol
    // Edges 0 and 3 are the outer and inner lines of the margin on one side, 28 and 25 those on
    // the other.
    for (int i = 0; i < m.Size(); ++i)
        for (int edge : {0, 3, m.Size() - 1, m.Size() - 4}) {
            EXPECT_FALSE(m.Dark(edge, i));
            EXPECT_FALSE(m.Dark(i, edge));
        }
    // The corners of the three finder patterns.
    EXPECT_TRUE(m.Dark(4, 4));
    EXPECT_TRUE(m.Dark(4, m.Size() - 5));
    EXPECT_TRUE(m.Dark(m.Size() - 5, 4));
    EXPECT_FALSE(m.Dark(m.Size() - 5, m.Size() - 5));

    const QImage image = m.ToImage();
    EXPECT_EQ(image.size(), QSize(29, 29));
    EXPECT_EQ(image.pixel(4, 4), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));

    EXPECT_GT(TQRMatrix::Encode(QString(300, u'\u00E9')).Size(), 29); // longer texts take larger symbols
    EXPECT_TRUE(TQRMatrix::Encode(QString()).IsEmpty());
    EXPECT_TRUE(TQRMatrix::Encode(QString()).ToImage().isNull());
}

TEST(QRMatrix, PictureIsScaledByOneFactorFromTheTopLeft)
{
    // The smaller of the two ratios wins: 100x50 over 30x20 gives min(3.33, 2.5) = 2.5, so 75x50.
    const struct {
        QSize box;
        QSize picture;
        QRect target;
    } cases[] = {
        {{600, 200}, {29, 29}, {0, 0, 200, 200}}, // wide and short: full height
        {{200, 600}, {29, 29}, {0, 0, 200, 200}}, // narrow and tall: full width
        {{300, 300}, {29, 29}, {0, 0, 300, 300}},
        {{100, 50}, {30, 20}, {0, 0, 75, 50}},
        {{40, 100}, {30, 20}, {0, 0, 40, 26}}, // truncated to whole pixels
        {{100, 100}, {0, 0}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QRCodeTargetRect(c.box, c.picture), c.target) << c.box.width() << "x" << c.box.height();
}

TEST(QRCodeWindow, AnEmptyValuePaintsWhite)
{
    TfrmQRCode window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "QR Code Generator");
    EXPECT_TRUE(window.pbQRCode()->Picture().isNull());
    const QImage painted = Painted(window.pbQRCode());
    EXPECT_TRUE(AllWhite(painted, painted.rect()));
}

TEST(QRCodeWindow, TheCodeStaysSquareInAWideShortWindow)
{
    TfrmQRCode window(nullptr, "SKU-000123");
    window.resize(900, 300);
    window.show();
    EXPECT_EQ(window.edValue()->text(), "SKU-000123");
    // Held by value, so it still describes the first code after the text changes below.
    const QImage picture = window.pbQRCode()->Picture();
    ASSERT_FALSE(picture.isNull());

    TQRPaintBox *box = window.pbQRCode();
    // Makes the height the limiting side and leaves a strip on the right to test.
    ASSERT_GT(box->width(), box->height());
    const QImage painted = Painted(box);
    const int side = box->height();
    // Widget pixels per module. Adding 4.5 modules skips the quiet zone and lands mid-module in
    // the finder's corner: at 10 pixels per module, pixel 45.
    const double module = double(side) / picture.width();
    // The top-left and bottom-left finder patterns: the code reaches the bottom.
    EXPECT_EQ(painted.pixel(int(4.5 * module), int(4.5 * module)), qRgb(0, 0, 0));
    EXPECT_EQ(painted.pixel(int(4.5 * module), int((picture.height() - 4.5) * module)), qRgb(0, 0, 0));
    // White to the right of the square.
    EXPECT_TRUE(AllWhite(painted, QRect(side, 0, painted.width() - side, painted.height())));

    // Every change of the value builds the code again.
    window.edValue()->setText(QString(200, u'x'));
    // No events are processed in between, so the rebuild has to happen within setText() itself.
    EXPECT_GT(window.pbQRCode()->Picture().width(), picture.width());
    window.edValue()->clear();
    EXPECT_TRUE(window.pbQRCode()->Picture().isNull());
}
