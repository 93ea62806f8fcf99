/*
 * Renders symbols by name and checks the resulting masks. The first test takes each palette symbol
 * and a few extra names through exists() and templateImage(), then inspects the pixels. The second
 * colours a mask with tinted() and compares it with the original, pixel by pixel.
 */
#include "QHCore/NoteFiles/QHIconPalette.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(QHSymbolImage, EveryPaletteSymbolHasAnIcon)
{
    QStringList names = QHIconPalette::allSymbols();
    names << "questionmark"
          << "chevron.left"
          << "chevron.right"
          << "exclamationmark.circle"
          << "calendar"
          << "calendar.badge.clock";
    for (const QString &name : names) {
        EXPECT_TRUE(QHSymbolImage::exists(name)) << name.toStdString();
        const QImage image = QHSymbolImage::templateImage(name, 16, 2).toImage();
        // A size of 16 at scale 2 gives 32 × 32 real pixels.
        ASSERT_EQ(image.size(), QSize(32, 32)) << name.toStdString();
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                opaque += pixel.alpha() > 200;
                // A template is one colour: only its coverage varies.
                if (pixel.alpha() > 0) {
                    // The mask drops the alpha byte, so any visible pixel has to be pure black.
                    ASSERT_EQ(pixel.rgb() & 0xFFFFFF, 0u) << name.toStdString();
                }
            }
        }
        // Guards against an image of the right size that is blank or nearly so.
        EXPECT_GT(opaque, 20) << name.toStdString();
    }
    // Names must match exactly: an empty name, a path or another letter case gives no icon and a
    // null pixmap.
    for (const QString unknown : { "no.such.symbol", "", "../symbols/tag", "Tag" }) {
        EXPECT_FALSE(QHSymbolImage::exists(unknown));
        EXPECT_TRUE(QHSymbolImage::templateImage(unknown, 16, 1).isNull());
    }
}

TEST(QHSymbolImage, TintingFillsTheMaskWithOneColour)
{
    const QPixmap mask = QHSymbolImage::templateImage("circle", 20, 1);
    const QImage tinted = QHSymbolImage::tinted(mask, QColor(255, 0, 0)).toImage();
    const QImage original = mask.toImage();
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            EXPECT_EQ(tinted.pixelColor(x, y).alpha(), original.pixelColor(x, y).alpha());
            // Colour is compared at full opacity only, since partly transparent pixels can lose
            // precision when stored premultiplied.
            if (tinted.pixelColor(x, y).alpha() == 255) {
                EXPECT_EQ(tinted.pixelColor(x, y), QColor(255, 0, 0));
            }
        }
    }
}
