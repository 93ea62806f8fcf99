/*
 * Drives the icon picker through its popover and checks the icon images it draws pixel by pixel.
 * Shown opens a popover beside a small window and records what the selection callback reports,
 * while its helpers send mouse and key events straight to the grid. The image tests need no
 * popover: they compare alpha, hue and extent with values worked out from the icon's side of 22.
 * The remaining tests follow a pick from a cell, swatch or button to the reported pair of symbol
 * and tint.
 */
#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Selection = std::pair<std::optional<QString>, std::optional<QString>>;

// The share of the pixel (x, y) inside a rounded square of the side and corner radius.
double coverage(int x, int y, double side, double radius)
{
    // Tests 8 by 8 points per pixel, 64 in all, and returns the share that falls inside.
    int inside = 0;
    for (int sy = 0; sy < 8; ++sy) {
        for (int sx = 0; sx < 8; ++sx) {
            // The points sit in the middle of their cells, from 0.0625 to 0.9375 within the pixel.
            const double px = x + (sx + 0.5) / 8, py = y + (sy + 0.5) / 8;
            // Clamping gives the nearest point of the inner square, whose corners are the centres
            // of the rounding, and a sample is inside when it lies within the radius of that
            // point. For side 22 and radius 5.28, even the innermost sample of pixel (0, 0), at
            // 0.9375, is about 6.14 from (5.28, 5.28), so that pixel counts as 0.
            const double cx = std::clamp(px, radius, side - radius), cy = std::clamp(py, radius, side - radius);
            inside += std::hypot(px - cx, py - cy) <= radius;
        }
    }
    return inside / 64.0;
}

struct Shown {
    // Declared before the popover because the popover is built with this window as its parent, and
    // the window deletes it.
    QWidget window;
    QHIconPickerPopover *popover;
    std::vector<Selection> reported;

    Shown(const std::optional<QString> &symbol, const std::optional<QString> &tint)
        : popover(new QHIconPickerPopover(symbol, tint, &window))
    {
        window.resize(300, 200);
        window.show();
        // Set before the popover is shown, so a report made while opening would be recorded too.
        // The callback holds this, so a Shown must stay where it was built.
        popover->onSelection
            = [this](const std::optional<QString> &s, const std::optional<QString> &t) { reported.emplace_back(s, t); };
        popover->showRelativeTo(QRect(10, 10, 20, 20), &window, Qt::BottomEdge);
    }
    QHIconPickerContentViewController &picker() const { return *popover->contentVC(); }
    void clickCell(int index) const
    {
        // Sends only the press and no release: a cell is picked on the press.
        QHIconGridView *grid = picker().collectionView();
        const QPointF at = grid->cellRect(index).center();
        QMouseEvent press(
            QEvent::MouseButtonPress, at, grid->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &press);
    }
    void key(int key) const
    {
        // The event goes to the grid whichever window is active, so it is up to the picker to
        // decide whether to act on it.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(picker().collectionView(), &event);
    }
    QList<bool> markedSwatches() const
    {
        // A swatch without the property would read as false, that is, as not marked.
        QList<bool> marked;
        for (QToolButton *swatch : picker().tintButtons())
            marked.append(swatch->property("marked").toBool());
        return marked;
    }
};

} // namespace

TEST(QHIconPicker, TintKeysAreExact)
{
    // Case matters, and default is a palette key without a colour of its own.
    EXPECT_FALSE(QHIconPickerPopover::tintColor(QString("Red")));
    EXPECT_FALSE(QHIconPickerPopover::tintColor(QString("default")));
    EXPECT_FALSE(QHIconPickerPopover::tintColor(std::nullopt));
    EXPECT_FALSE(QHIconPickerPopover::tintColor(QString("teal")));
    EXPECT_EQ(QHIconPickerPopover::tintColor(QString("yellow")), QColor::fromRgbF(0.75f, 0.6f, 0.0f));
    for (const QHIconPalette::TintColor &tint : QHIconPalette::tintColors())
        EXPECT_EQ(QHIconPickerPopover::tintColor(tint.key).has_value(), tint.key != "default")
            << tint.key.toStdString();
}

TEST(QHIconPicker, ATintedIconIsABadgeWithTheSymbolInItsMiddle)
{
    const QColor red = *QHIconPickerPopover::tintColor(QString("red"));
    const QHIconImage icon = QHIconPickerPopover::iconImage("circle", red, 22, 1.0);
    EXPECT_FALSE(icon.isTemplate);
    const QImage image = icon.pixmap.toImage();
    ASSERT_EQ(image.size(), QSize(22, 22));

    // The corner follows a radius of 5.28 (0.24 of the side) better than its neighbours.
    const auto cornerError = [&](double radius) {
        // Adds up how far the corner's 4 by 4 pixels are from a badge of alpha 0.4 with this
        // radius. The true radius must beat one smaller and one larger value, so a drift either
        // way is noticed.
        double error = 0;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x)
                error += std::abs(image.pixelColor(x, y).alphaF() - 0.4 * coverage(x, y, 22, radius));
        }
        return error;
    };
    EXPECT_LT(cornerError(5.28), 0.2);
    EXPECT_LT(cornerError(5.28), cornerError(4.4));
    EXPECT_LT(cornerError(5.28), cornerError(6.2));
    // Pixel (11, 1) lies between the top edge and the symbol, so it shows the bare badge.
    EXPECT_NEAR(image.pixelColor(11, 1).alphaF(), 0.4, 0.01);
    // Allows 2 steps of 255 per channel, since colours kept with partial alpha can be rounded.
    const auto sameHue = [&](const QColor &pixel) {
        return std::abs(pixel.red() - red.red()) <= 2 && std::abs(pixel.green() - red.green()) <= 2
            && std::abs(pixel.blue() - red.blue()) <= 2;
    };
    EXPECT_TRUE(sameHue(image.pixelColor(11, 1)));

    // The circle of the symbol spans 12.76 pixels, centred: from 4.62 to 17.38.
    int left = 22, right = -1, top = 22, bottom = -1;
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 22; ++x) {
            // Only pixels clearly denser than the badge's own 0.4 belong to the symbol. With none
            // found, left would stay at 22 and the checks below would fail.
            if (image.pixelColor(x, y).alphaF() > 0.4 + 0.12) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    // An edge at 4.62 falls in pixel 4 and one at 17.38 in pixel 17.
    EXPECT_EQ(left, 4);
    EXPECT_EQ(right, 17);
    EXPECT_EQ(top, 4);
    EXPECT_EQ(bottom, 17);
    EXPECT_TRUE(sameHue(image.pixelColor(11, 4)));

    // The scale changes the pixels, not the nominal size: 22 at 2.0 gives 44.
    const QHIconImage sharp = QHIconPickerPopover::iconImage("circle", red, 22, 2.0);
    EXPECT_EQ(sharp.pixmap.size(), QSize(44, 44));
    EXPECT_EQ(sharp.pixmap.devicePixelRatio(), 2.0);
}

TEST(QHIconPicker, UntintedAndUnknownSymbolsAreTemplates)
{
    const QHIconImage plain = QHIconPickerPopover::iconImage("tag", std::nullopt, 22, 1.0);
    EXPECT_TRUE(plain.isTemplate);
    // Without a tint the result is the bare symbol at 12.76, the size it also has inside a badge.
    EXPECT_EQ(plain.pixmap.toImage(), QHSymbolImage::templateImage("tag", 12.76, 1.0).toImage());
    const QImage question = QHSymbolImage::templateImage("questionmark", 12.76, 1.0).toImage();
    // An unknown symbol becomes a question mark, and even a tint does not turn it into a badge.
    for (const std::optional<QColor> &tint : { std::optional<QColor>(), std::optional<QColor>(Qt::blue) }) {
        const QHIconImage unknown = QHIconPickerPopover::iconImage("no.such.symbol", tint, 22, 1.0);
        EXPECT_TRUE(unknown.isTemplate);
        EXPECT_EQ(unknown.pixmap.toImage(), question);
    }
}

TEST(QHIconPicker, OpensOnThePageOfTheSymbolWithTheTintMarked)
{
    Shown travel(QString("car"), std::nullopt);
    EXPECT_EQ(travel.picker().currentPage(), 5);
    EXPECT_EQ(travel.picker().pagerLabel()->text(), "Travel");
    EXPECT_EQ(travel.picker().collectionView()->selectedIndex(), 1);
    // No tint marks the first swatch, whereas the string default in the next case marks none.
    EXPECT_EQ(
        travel.markedSwatches(), (QList<bool> { true, false, false, false, false, false, false, false, false, false }));
    EXPECT_EQ(travel.picker().size(), QSize(288, 244));

    Shown unknown(QString("no.such.symbol"), QString("default"));
    EXPECT_EQ(unknown.picker().currentPage(), 0);
    EXPECT_EQ(unknown.picker().collectionView()->selectedIndex(), -1);
    EXPECT_EQ(unknown.markedSwatches(), QList<bool>(10, false));
}

TEST(QHIconPicker, EveryPickIsReportedOnce)
{
    Shown shown(std::nullopt, std::nullopt);
    shown.picker().tintTapped(1);
    EXPECT_EQ(shown.reported, (std::vector<Selection> { { std::nullopt, QString("red") } }));
    // The second click on the same cell changes nothing and must not be reported, so the count
    // stays at two.
    shown.clickCell(2);
    shown.clickCell(2);
    ASSERT_EQ(shown.reported.size(), 2u);
    EXPECT_EQ(shown.reported[1], Selection(QString("pencil.and.outline"), QString("red")));
    // The first swatch clears the tint, reported as no value and not as the string default.
    shown.picker().tintTapped(0);
    EXPECT_EQ(shown.reported.back(), Selection(QString("pencil.and.outline"), std::nullopt));
    EXPECT_EQ(shown.markedSwatches().first(), true);

    // Done closes the popover without another report.
    shown.picker().doneButton()->click();
    EXPECT_EQ(shown.reported.size(), 3u);
    EXPECT_FALSE(shown.popover->isVisible());

    Shown reset(QString("tag"), QString("blue"));
    reset.picker().resetButton()->click();
    EXPECT_EQ(reset.reported, (std::vector<Selection> { { std::nullopt, std::nullopt } }));
    EXPECT_FALSE(reset.popover->isVisible());
}

TEST(QHIconPicker, ArrowKeysPageWhileThePickerHasTheKeyboard)
{
    Shown shown(std::nullopt, std::nullopt);
    // Going back from the first page must not even reload the grid.
    const int reloads = shown.picker().gridReloadCount();
    shown.picker().prevPage();
    EXPECT_EQ(shown.picker().currentPage(), 0);
    EXPECT_EQ(shown.picker().gridReloadCount(), reloads);

    shown.popover->activateWindow();
    // activateWindow only asks the window system, so the active window is also set directly. The
    // keys below page only while the popover is active.
    QApplication::setActiveWindow(shown.popover);
    ASSERT_EQ(QApplication::activeWindow(), shown.popover);
    shown.key(Qt::Key_Right);
    shown.key(Qt::Key_Right);
    EXPECT_EQ(shown.picker().currentPage(), 2);
    EXPECT_EQ(shown.picker().pagerLabel()->text(), "Objects");
    shown.key(Qt::Key_Left);
    EXPECT_EQ(shown.picker().currentPage(), 1);
    // Twelve steps from page 1 would reach 13, but paging stops at the last page, 9.
    for (int i = 0; i < 12; ++i)
        shown.key(Qt::Key_Right);
    EXPECT_EQ(shown.picker().currentPage(), 9);
    EXPECT_EQ(shown.picker().collectionView()->symbols().first(), "magnifyingglass");

    // Return is left to the Done button.
    shown.key(Qt::Key_Return);
    EXPECT_FALSE(shown.popover->isVisible());

    Shown inactive(std::nullopt, std::nullopt);
    // The other window is active now, so the key reaches the grid but must not turn the page.
    QApplication::setActiveWindow(&inactive.window);
    inactive.key(Qt::Key_Right);
    EXPECT_EQ(inactive.picker().currentPage(), 0);
}
