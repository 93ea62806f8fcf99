/*
 * Paints section headers on a white picture 300 pixels wide and counts the pixels near the accent
 * colour, so that the chevron and the pencil are found without comparing whole images. The
 * chevron's count from a header without a pencil is the measure for the others.
 */
#include "WidgetExtension/QHSectionHeader.h"
#include "WidgetExtension/QHWidgetStyle.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// How many pixels of the picture are close to the colour.
int pixelsNear(const QImage &picture, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor seen = picture.pixelColor(x, y);
            // A difference of up to 23 in each channel takes in slightly blended edge pixels but
            // not the white ground.
            if (qAbs(seen.red() - colour.red()) < 24 && qAbs(seen.green() - colour.green()) < 24
                && qAbs(seen.blue() - colour.blue()) < 24)
                ++count;
        }
    }
    return count;
}

QImage painted(const QHSectionHeader &header, std::optional<QRect> *pencil = nullptr)
{
    QImage picture(300, QHSectionHeader::kHeight, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    const std::optional<QRect> frame = header.paint(painter, picture.rect(), QPalette());
    if (pencil)
        *pencil = frame;
    return picture;
}

} // namespace

TEST(SectionHeader, ShowsACountOnlyFromOne)
{
    const struct {
        std::optional<qint64> count;
        std::optional<QString> shown;
    } cases[] = {
        { std::nullopt, std::nullopt },
        { 0, std::nullopt },
        { -1, std::nullopt },
        { 1, QStringLiteral("1") },
        { 42, QStringLiteral("42") },
    };
    for (const auto &c : cases)
        EXPECT_EQ((QHSectionHeader { QStringLiteral("Overdue"), c.count, false }.countText()), c.shown);
}

TEST(SectionHeader, ThePencilIsAtTheTrailingEndOnlyWhenAskedFor)
{
    std::optional<QRect> pencil;
    const QImage withPencil = painted({ QStringLiteral("Tasks"), std::nullopt, true }, &pencil);
    ASSERT_TRUE(pencil);
    // The frame is the last 24 pixels of the width: x runs from 276 to 299.
    EXPECT_EQ(*pencil, QRect(300 - 24, 0, 24, 20));
    EXPECT_EQ(QHSectionHeader::newNoteLink(), QUrl(QStringLiteral("quillhive://new")));
    // The chevron and the pencil are both in the accent colour.
    const QImage chevronOnly = painted({ QStringLiteral("Tasks"), std::nullopt, false }, &pencil);
    // The same variable is passed again and painted() overwrites it, so a header without a pencil
    // must return nullopt to clear it.
    EXPECT_FALSE(pencil);
    const int chevron = pixelsNear(chevronOnly, widgetAccent());
    EXPECT_GT(chevron, 5);
    EXPECT_GT(pixelsNear(withPencil, widgetAccent()), chevron + 10);
    // Columns 100 to 269 lie between the title with its chevron and the pencil's frame at 276.
    EXPECT_EQ(pixelsNear(withPencil.copy(100, 0, 170, 20), widgetAccent()), 0);
    // An empty title still shows the chevron.
    EXPECT_EQ(pixelsNear(painted({ QString(), 3, false }), widgetAccent()), chevron);
    EXPECT_EQ(widgetAccent(), QColor::fromRgbF(0.897f, 0.518f, 0.277f));
}
