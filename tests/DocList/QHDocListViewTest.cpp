// The pane painted offscreen: rows come from the delegate, with the task ring, the pin and the
// active bar, at heights set by the text size and the pictures.

#include "Quillhive/DocList/QHDocListView.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "tests/DocList/QHDocListTesting.h"

#include <QDir>
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "tests/support/QHImageColours.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Paints rows and the task ring offscreen and looks for expected colours in parts of the picture.
// Pane joins a model and a view under a known palette, paintRow shows a single cell in it, and
// hasColourIn searches one rectangle. Those rectangles come mostly from the delegate's own layout,
// so the tests need few fixed positions. Text size, metrics and thumbnail cache are shared by the
// whole process, so tests that change them first bring them into a known state.
bool hasColour(const QImage &image, const QColor &colour)
{
    return qhImageHasColour(image, colour, 40);
}

// A view on a model with known colours: white ground, blue highlight, red placeholder text.
struct Pane {
    // Declared before the view, so it is destroyed after the view that points to it.
    QHDocListModel model;
    QHDocListView view;

    Pane()
    {
        view.setModel(&model);
        view.resize(320, 240);
        QPalette palette = view.palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
        palette.setColor(QPalette::PlaceholderText, QColor(255, 0, 0));
        view.setPalette(palette);
    }
};

// Replaces whatever the model held, so the cell is always row 0 at the top of the picture. Item
// views put off their layout until the event loop runs; doItemsLayout does it now, so the grab
// shows the new row at its right height.
QImage paintRow(Pane &pane, const QHNoteCellData &cell)
{
    pane.model.apply({ { cell.id }, { { cell.id, cell } } });
    pane.view.doItemsLayout();
    return pane.view.grab().toImage();
}

// Theme colours may be translucent: they are looked for as painted over the white disc or ground.
bool hasColourIn(const QImage &image, const QRect &rect, const QColor &colour)
{
    // Mixes each channel with white by the alpha value: at alpha 0.5 a channel of 0 becomes 0.5,
    // and an opaque colour stays as it is.
    const float a = colour.alphaF();
    const QColor painted = QColor::fromRgbF(colour.redF() * a + (1 - a), colour.greenF() * a + (1 - a),
        colour.blueF() * a + (1 - a));
    return hasColour(image.copy(rect), painted);
}

TEST(DocListView, PaintsRingsPinsAndTheActiveBarOnlyWhereTheRowsHaveThem)
{
    const QHTheme &theme = QHTheme::shared();
    QHNoteCellData plain;
    plain.id = QUuid::createUuid();
    plain.displayTitle = QStringLiteral("Plain");
    // Done tasks without an open one: the case in which no ring may appear.
    plain.doneTaskCount = 2;
    QHNoteCellData marked = plain;
    marked.id = QUuid::createUuid();
    marked.displayTitle = QStringLiteral("Marked");
    marked.isFavourite = true;
    marked.activeTaskCount = 1;
    marked.doneTaskCount = 1;

    Pane pane;
    // Neither cell has pictures, so both rows have the same height and this one rectangle serves
    // for both layouts.
    const QRect row(0, 0, pane.view.width(), QHDocListDelegate::rowHeight(plain));
    const auto plainParts = QHDocListDelegate::layout(row, plain);
    const auto markedParts = QHDocListDelegate::layout(row, marked);
    const QImage without = paintRow(pane, plain);
    const QImage with = paintRow(pane, marked);
    // Done tasks alone draw no ring.
    EXPECT_FALSE(hasColourIn(without, markedParts.ring, theme.color(QHColorRole::taskCircleDone)));
    EXPECT_TRUE(hasColourIn(with, markedParts.ring, theme.color(QHColorRole::taskCircleDone)));
    EXPECT_TRUE(hasColourIn(with, markedParts.ring, theme.color(QHColorRole::taskCircleActive)));
    // The pin's colour is not looked for; it is enough that the same spot differs between the two
    // rows.
    EXPECT_NE(without.copy(markedParts.pin), with.copy(markedParts.pin));
    EXPECT_EQ(plainParts.title.left(), 12);
    // QRect::right() is left + width - 1, so 1 is added to get the true edge. The title then
    // starts 4 pixels after the ring, while without a ring it starts at the margin of 12.
    EXPECT_EQ(markedParts.title.left(), markedParts.ring.right() + 1 + 4);
    EXPECT_EQ(plainParts.date.right() + 1, row.width() - 12);
    EXPECT_EQ(markedParts.date.right() + 1, markedParts.pin.left() - 4);

    EXPECT_FALSE(hasColourIn(with, markedParts.activeBar, theme.color(QHColorRole::activeNoteBarColor)));
    pane.view.setActiveNoteID(marked.id);
    const QImage active = pane.view.grab().toImage();
    EXPECT_TRUE(hasColourIn(active, markedParts.activeBar, theme.color(QHColorRole::activeNoteBarColor)));

    // More overdue than open tasks: only the overdue arc, over the open tasks.
    QHNoteCellData overdue = plain;
    // With 3 open and 5 overdue tasks the overdue arc takes up the whole share of the open ones,
    // so their own colour must not show anywhere in the ring.
    overdue.activeTaskCount = 3;
    overdue.overdueTaskCount = 5;
    overdue.doneTaskCount = 0;
    const QImage late = paintRow(pane, overdue);
    EXPECT_TRUE(hasColourIn(late, markedParts.ring, theme.color(QHColorRole::taskCircleOverdue)));
    EXPECT_FALSE(hasColourIn(late, markedParts.ring, theme.color(QHColorRole::taskCircleActive)));
}

TEST(DocListView, TextSizeAndPicturesSetTheRowHeights)
{
    // A new size reaches the metrics through refreshMetrics, so each change that is measured below
    // is followed by that call.
    QHEditorSettings::shared().setDocListTextSize(0);
    QHDocListDelegate::refreshMetrics();
    const int base = QHDocListDelegate::metrics().baseRowHeight;
    EXPECT_GE(base, 56);
    EXPECT_EQ(QHDocListDelegate::metrics().title.pixelSize(), 13);
    // An unknown size reads as the default; the same size again changes nothing.
    QHEditorSettings::shared().setDocListTextSize(7);
    // Returns true although size 7 gives the same fonts and height as size 0: it reports a changed
    // setting, not changed measures. The second call finds the setting as it was and returns
    // false.
    EXPECT_TRUE(QHDocListDelegate::refreshMetrics());
    EXPECT_FALSE(QHDocListDelegate::refreshMetrics());
    EXPECT_EQ(QHDocListDelegate::metrics().title.pixelSize(), 13);
    EXPECT_EQ(QHDocListDelegate::metrics().subtitle.pixelSize(), 11);
    EXPECT_EQ(QHDocListDelegate::metrics().baseRowHeight, base);
    QHEditorSettings::shared().setDocListTextSize(2);
    EXPECT_TRUE(QHDocListDelegate::refreshMetrics());
    EXPECT_EQ(QHDocListDelegate::metrics().title.pixelSize(), 17);
    EXPECT_EQ(QHDocListDelegate::metrics().date.pixelSize(), 12);
    const int large = QHDocListDelegate::metrics().baseRowHeight;
    EXPECT_GE(large, base);

    QHNoteCellData cell;
    cell.id = QUuid::createUuid();
    EXPECT_EQ(QHDocListDelegate::rowHeight(cell), large);
    cell.imageAttachments = QStringList({ "a.png", "b.png", "c.png" });
    // Three pictures add 68 pixels once, not once per picture.
    EXPECT_EQ(QHDocListDelegate::rowHeight(cell), large + 68);
    Pane pane;
    QHNoteCellData other = cell;
    other.id = QUuid::createUuid();
    other.imageAttachments.clear();
    pane.model.apply({ { cell.id, other.id }, { { cell.id, cell }, { other.id, other } } });
    pane.view.doItemsLayout();
    EXPECT_EQ(pane.view.visualRect(pane.model.index(0)).height(), large + 68);
    // Same model and same text size, but no pictures: the height is decided row by row.
    EXPECT_EQ(pane.view.visualRect(pane.model.index(1)).height(), large);
    // Puts the shared size back, so tests that run later in this process start from the default.
    QHEditorSettings::shared().setDocListTextSize(0);
    QHDocListDelegate::refreshMetrics();
}

TEST(DocListView, PicturesShowAsThumbnailsUntilTheCacheIsEmptied)
{
    const QString folder = QHAttachmentManager::shared().attachmentsDirectory();
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QDir(folder).filePath("red.png")));
    // Empties the cache first, so the thumbnail waited for below has to come from the file just
    // written.
    QHDocListDelegate::clearThumbnailCache();

    QHNoteCellData cell;
    cell.id = QUuid::createUuid();
    cell.displayTitle = QStringLiteral("Pictures");
    // A missing picture leaves its slot empty.
    cell.imageAttachments = QStringList({ "red.png", "missing.png" });
    Pane pane;
    pane.view.resize(320, 300);
    // Painting the row is what asks for the thumbnails. This first picture is thrown away because
    // they may not be ready yet; the one grabbed after the wait is examined.
    paintRow(pane, cell);
    ASSERT_TRUE(waitFor([] { return !QHDocListDelegate::cachedThumbnail("red.png").isNull(); }));
    const QImage shown = pane.view.grab().toImage();
    const QRect row(0, 0, pane.view.width(), QHDocListDelegate::rowHeight(cell));
    const auto parts = QHDocListDelegate::layout(row, cell);
    EXPECT_TRUE(hasColourIn(shown, parts.thumbnails[0], Qt::red));
    EXPECT_FALSE(hasColourIn(shown, parts.thumbnails[1], Qt::red));
    EXPECT_TRUE(QHDocListDelegate::cachedThumbnail("missing.png").isNull());

    QHDocListDelegate::clearThumbnailCache();
    // Looking into the cache does not load anything: the file still exists, yet the result is null
    // after clearing.
    EXPECT_TRUE(QHDocListDelegate::cachedThumbnail("red.png").isNull());
}

TEST(DocListView, TheRingViewDrawsOnlyWithOpenTasks)
{
    const QHTheme &theme = QHTheme::shared();
    QHTaskCircleView ring;
    EXPECT_EQ(ring.sizeHint(), QSize(28, 28));
    ring.resize(28, 28);
    ring.setDoneCount(2);
    EXPECT_FALSE(hasColourIn(ring.grab().toImage(), ring.rect(), theme.color(QHColorRole::taskCircleDone)));
    // Two done and two open tasks share the ring half and half, which is what makes the left and
    // right checks below possible.
    ring.setActiveCount(2);
    // The ring is 28 pixels wide, so its middle is at 14. The checks use columns 0 to 9 and 15 to
    // 27 and leave out the strip between, where the two arcs meet at the top and bottom.
    const QImage drawn = ring.grab().toImage();
    // Done tasks from the bottom up the right side, open ones down the left side.
    EXPECT_TRUE(hasColourIn(drawn, QRect(15, 0, 13, 28), theme.color(QHColorRole::taskCircleDone)));
    EXPECT_FALSE(hasColourIn(drawn, QRect(0, 0, 10, 28), theme.color(QHColorRole::taskCircleDone)));
    EXPECT_TRUE(hasColourIn(drawn, QRect(0, 0, 10, 28), theme.color(QHColorRole::taskCircleActive)));
}

TEST(DocListView, EmptyTextOnlyAfterALoad)
{
    Pane pane;
    QHDocListView &view = pane.view;
    const QImage before = view.grab().toImage();
    // The model is empty in both pictures and this flag is the only change, so a difference
    // between them must come from the text.
    view.setHasLoaded(true);
    const QImage after = view.grab().toImage();
    EXPECT_EQ(QHDocListView::emptyText(), "Nothing here.\nSelect another path");
    // Red is the placeholder colour set in Pane, so finding none of it means that no empty text
    // was drawn before the load.
    EXPECT_FALSE(hasColour(before, QColor(255, 0, 0)));
    // Text is drawn in the placeholder colour (any font draws some pixels of it).
    EXPECT_NE(before, after);
}

} // namespace
