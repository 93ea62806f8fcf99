// The task box painter shared by board cards and the editor, and the preview colours it paints
// with.

#include "QHCore/Rendering/QHCanvasCardRenderer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage boxImage(QHCanvasTaskState state, bool quiet)
{
    QImage image(56, 56, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::red, 3));
    QHCanvasCardRenderer::drawTaskBox(QRectF(0, 0, 56, 56), state, QHCanvasPreviewColors::light(), quiet, painter);
    // The painter's state comes back as it was.
    EXPECT_EQ(painter.pen(), QPen(Qt::red, 3));
    return image;
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30;
}

} // namespace

TEST(QHCanvasPreviewColors, ColourTextsReadAsTheTableWrites)
{
    EXPECT_EQ(qhCanvasColorFromText(QStringLiteral("#2563eb")), QColor(0x25, 0x63, 0xeb));
    const QColor rgba = qhCanvasColorFromText(QStringLiteral("rgba(255, 255,255, 0.1)"));
    EXPECT_EQ(rgba.red(), 255);
    EXPECT_NEAR(rgba.alphaF(), 0.1, 0.01);
    for (const char *bad : { "#12345", "#12345g", "rgba(1,2,3)", "red", "" })
        EXPECT_FALSE(qhCanvasColorFromText(QString::fromLatin1(bad)).isValid()) << bad;
    EXPECT_EQ(QHCanvasPreviewColors::light().checkInk, QColor(Qt::white));
    EXPECT_NE(QHCanvasPreviewColors::light(), QHCanvasPreviewColors::dark());
}

TEST(QHCanvasCardRenderer, TaskBoxesShowTheirStates)
{
    const QHCanvasPreviewColors &c = QHCanvasPreviewColors::light();
    // Open: an outline only.
    const QImage open = boxImage(QHCanvasTaskState::open, false);
    EXPECT_EQ(qAlpha(open.pixel(28, 28)), 0);
    EXPECT_TRUE(near(open.pixel(28, 4), c.muted));
    // Done: filled with the link colour, the check in the ink colour.
    const QImage done = boxImage(QHCanvasTaskState::done, false);
    EXPECT_TRUE(near(done.pixel(28, 8), c.link));
    EXPECT_TRUE(near(done.pixel(int(56 * 0.44), int(56 - 0.28 * 56) - 1), c.checkInk));
    // In progress: the left half amber, the right half empty inside the outline.
    const QImage progress = boxImage(QHCanvasTaskState::inProgress, false);
    EXPECT_TRUE(near(progress.pixel(14, 28), c.amber));
    EXPECT_EQ(qAlpha(progress.pixel(40, 28)), 0);
    // Cancelled: filled with the muted colour, a bar across.
    const QImage cancelled = boxImage(QHCanvasTaskState::cancelled, false);
    EXPECT_TRUE(near(cancelled.pixel(28, 10), c.muted));
    EXPECT_TRUE(near(cancelled.pixel(28, 28), c.checkInk));
    // Quiet: outlines and marks only, nothing filled.
    const QImage quiet = boxImage(QHCanvasTaskState::done, true);
    EXPECT_EQ(qAlpha(quiet.pixel(28, 8)), 0);
}
