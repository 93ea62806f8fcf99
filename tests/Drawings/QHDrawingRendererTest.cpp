/*
 * Checks how a drawing becomes a picture: which area is saved, at what scale, and what is painted
 * there. The area comes first, from the ink, the page and the paper; its size then sets the scale,
 * and the two together give the pixel size. When there is nothing to draw, the renderer throws a
 * Failure, which failureOf turns into a value to compare.
 */
#include "QHCore/Drawings/QHDrawingRenderer.h"
#include "QHCore/Drawings/QHInkDrawing.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace QHDrawingRenderer;
using Paper = QHDrawingPaper;

namespace {

// Only Failure is caught; another exception still ends the test. No value means that nothing was
// thrown.
std::optional<Failure::Kind> failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Failure &failure) {
        return failure.kind;
    }
    return std::nullopt;
}

} // namespace

TEST(QHDrawingRenderer, Scales)
{
    struct Case {
        qreal side;
        qreal scale;
    };
    // Small sides are enlarged to 2000 pixels, so 100 gets 20. From there 3 is the usual scale,
    // larger sides get less, and 10000 still gets 1. A side of zero gets 3 instead of a division
    // by zero.
    for (const Case &c : { Case { 100, 20 }, Case { 1000, 3 }, Case { 3000, 2 }, Case { 10000, 1 }, Case { 0, 3 },
             Case { 42, 2000.0 / 42 } })
        EXPECT_NEAR(scale(c.side), c.scale, 1e-9) << c.side;
}

TEST(QHDrawingRenderer, TheAreaSaved)
{
    const QRectF page(0, 0, 1200, 800);
    const Paper narrow { Paper::Style::narrowLines };
    EXPECT_EQ(area(QRectF(10, 100, 100, 100), page, narrow), QRectF(0, 0, 1200, 270));
    // Ink that runs past the page is padded by 16 on each side and joined with the page: the left
    // edge becomes 10 - 16 = -6 and the bottom 900 + 16 = 916.
    EXPECT_EQ(area(QRectF(10, 100, 100, 800), page, narrow), QRectF(-6, 0, 1206, 916));
    EXPECT_EQ(area(QRectF(10, 100, 100, 100), page, Paper {}), QRectF(-6, 84, 132, 132));
    EXPECT_EQ(area(QRectF(10, 100, 100, 100), std::nullopt, narrow), QRectF(-6, 84, 132, 132));
    EXPECT_EQ(failureOf([&] { area(QRectF(10, 10, 0, 0), page, narrow); }), Failure::Kind::empty);
    EXPECT_EQ(failureOf([&] { image(QRectF(), std::nullopt, Paper {}, {}); }), Failure::Kind::empty);

    const QImage small = image(QRectF(0, 0, 10, 10), std::nullopt, Paper { Paper::Style::plain, Paper::Colour::cream }, {});
    // The padding makes the side 10 + 2 × 16 = 42, which the scale of 2000 / 42 turns into 2000
    // pixels.
    EXPECT_EQ(small.size(), QSize(2000, 2000));
    EXPECT_EQ(small.pixel(5, 5), Paper::rgb(Paper::Colour::cream).color().rgb());
    EXPECT_EQ(image(QRectF(10, 100, 100, 100), page, narrow, {}).size(), QSize(3600, 810));
}

TEST(QHDrawingRenderer, InkOnWhite)
{
    QHInkDrawing drawing;
    EXPECT_EQ(renderRect(drawing), std::nullopt);
    EXPECT_EQ(failureOf([&] { pngData(drawing); }), Failure::Kind::empty);
    drawing.strokes.append({ QStringLiteral("pen"), qRgba(0, 0, 0, 255), 4, { { 0, 0, 1 }, { 96, 0, 1 } } });
    // The stroke is 4 wide, so half of it plus the padding of 16 gives 18 on every side.
    EXPECT_EQ(renderRect(drawing), QRectF(-18, -18, 132, 36));
    const QImage picture = QImage::fromData(pngData(drawing));
    EXPECT_EQ(picture.width(), 2000);
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(1000, picture.height() / 2), QColor(Qt::black));
    // Ink rendered without a paper carries no paper record.
    EXPECT_EQ(Paper::read(pngData(drawing)), std::nullopt);
}
