// The tour note drawn offscreen by the read-only host: the picture is kept beside the test
// program as EditorLayout-tour.png and checked where the layout says things are: headings, fold
// triangles, an indent guide with its foot, the code band with its line numbers, quote stripes,
// task boxes.

#include "tests/EditorLayout/QHEditorLayoutTestSupport.h"

#include "QHCore/Rendering/QHCanvasPreviewColors.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Themes/QHTheme.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The left inset given to the layout. The drawing checks write a column as kOx plus its distance
// from the text container, so the guide at 24 is looked for at pixel 34.
constexpr qreal kOx = 10;

// Adds up the differences of the three colour channels, from 0 for equal colours to 765 for black
// against white. Alpha is not counted.
int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Whether any pixel of the rect differs from the colour by more than a faint mark would.
bool hasMarkIn(const QImage &image, const QRect &rect, QRgb ground)
{
    // QRect's bottom and right are the last pixels inside it, hence the inclusive loops. Pixels
    // outside the image are passed over, so a rect wholly outside has no mark. A grey 8 off in
    // each channel adds up to 24 and does not count; 9 off gives 27 and does.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height() && distance(image.pixel(x, y), ground) > 24)
                return true;
    return false;
}

// The rightmost column of the rect holding a mark; -1 for none.
int rightmostMark(const QImage &image, const QRect &rect, QRgb ground)
{
    // Goes from right to left in strips one pixel wide, so the first strip with a mark is the
    // answer.
    for (int x = rect.right(); x >= rect.left(); --x)
        if (hasMarkIn(image, QRect(x, rect.top(), 1, rect.height()), ground))
            return x;
    return -1;
}

// Lays out and draws the tour note afresh for each test, so a test may change zen mode, hover or
// comments without touching the next. Tests take a position from the layout through rowOf() and
// row(), then look at the pixels there in the image; a test that changes what is drawn has to grab
// a new one.
class EditorLayoutGrab : public ::testing::Test {
protected:
    void SetUp() override
    {
        note = std::make_unique<QHLayoutTestNote>(QHTest::readFixture(QStringLiteral("EditorLayout/tour.md")));
        note->layout.setOwnTextContainerInsets(QSizeF(kOx, 6));
        // The rect is far taller than the note so that all of it is laid out before its height is
        // read for the size of the host. Rounding the height up keeps the last partial row of
        // pixels in the picture.
        note->layout.ensureLayout(QRectF(0, 0, 620, 100000));
        host = std::make_unique<QHLayoutHost>(note->layout);
        host->resize(620, int(std::ceil(note->layout.documentHeight())));
        image = host->grabImage();
        image.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("EditorLayout-tour.png")));
        ground = QHTheme::shared().backgroundText().rgb();
    }

    // The used rect of the first line of a row of the note.
    QRectF row(qsizetype index) { return note->layout.lineFragment(paragraphs().rangeAt(index).location).usedRect; }
    const QHParagraphList &paragraphs() { return note->source->paragraphs(); }
    // Gives the index of the first row that starts with the text. A text that is not found is
    // reported as a failure, and row 0 is returned so that the test can run on without an index
    // out of range.
    qsizetype rowOf(const QString &text)
    {
        for (qsizetype i = 0; i < paragraphs().size(); ++i)
            if (note->storage().substring(paragraphs().rangeAt(i)).startsWith(text))
                return i;
        ADD_FAILURE() << "no row " << text.toStdString();
        return 0;
    }

    // The host draws from the note's layout, so the note is declared first and is destroyed after
    // the host.
    std::unique_ptr<QHLayoutTestNote> note;
    std::unique_ptr<QHLayoutHost> host;
    QImage image;
    QRgb ground = 0;
};

} // namespace

TEST_F(EditorLayoutGrab, HeadingsAreTallerThanBodyLines)
{
    EXPECT_GT(row(rowOf(QStringLiteral("# Tour"))).height(), row(rowOf(QStringLiteral("A paragraph"))).height());
    EXPECT_GT(row(rowOf(QStringLiteral("## Lists"))).height(), row(rowOf(QStringLiteral("A paragraph"))).height());
}

TEST_F(EditorLayoutGrab, FoldTrianglesStandBesideRowsWithChildrenOnly)
{
    for (qsizetype i = 0; i < paragraphs().size(); ++i) {
        const QRectF line = row(i);
        // Left of the guides' column, within the row's text height.
        const QRect left(int(kOx + 19), int(line.top() + 3), 3, int(line.height() - 6));
        // The comparison works both ways: a parent without a triangle fails, and so does a mark
        // beside a row that has no children.
        const bool parent = note->source->hasChildren(i);
        EXPECT_EQ(hasMarkIn(image, left, ground), parent)
            << "row " << i << " " << note->storage().substring(paragraphs().rangeAt(i)).toStdString();
    }
}

TEST_F(EditorLayoutGrab, AGuideRunsFromTheParentToItsLastChildWithAFoot)
{
    const qsizetype parent = rowOf(QStringLiteral("- Parent"));
    // The row just before the open task is the blank line after the parent's children, and the
    // guide runs down through it.
    const qsizetype blank = rowOf(QStringLiteral("- [ ] An open")) - 1;
    const QRectF top = row(parent);
    const QRectF last = note->layout.lineFragment(paragraphs().rangeAt(blank).location).usedRect;
    // The guide's column is sampled every third pixel, starting and stopping two short of the ends
    // so that rounding there does not matter.
    for (qreal y = top.bottom() + 2; y < last.bottom() - 2; y += 3)
        EXPECT_TRUE(hasMarkIn(image, QRect(int(kOx + 24), int(y), 1, 1), ground)) << "y " << y;
    // The foot, 5 points long, at the bottom of the blank line after the children.
    EXPECT_TRUE(hasMarkIn(image, QRect(int(kOx + 27), int(last.bottom()) - 1, 2, 2), ground));
    // Beside the guide, the rest of the row above the foot must be empty. For a row 20 high the
    // foot is looked for around its bottom edge, and rows 2 to 16 must show nothing.
    EXPECT_FALSE(hasMarkIn(image, QRect(int(kOx + 27), int(last.top()) + 2, 2, int(last.height()) - 5), ground));
}

TEST_F(EditorLayoutGrab, CodeLinesSitOnTheBandWithNumbersEndingAt74)
{
    const QRgb band = QHTheme::shared().codeBlockBackground().rgb();
    for (const QString &text : { QStringLiteral("let x"), QStringLiteral("let y") }) {
        const QRectF line = row(rowOf(text));
        // Column 300 lies beyond these short lines of code, so the pixel is the band itself and
        // not a letter.
        const QPoint middle(int(kOx + 300), int(line.center().y()));
        EXPECT_LT(distance(image.pixel(middle), band), 12) << text.toStdString();
        // Searches columns 50 to 76 for the last inked one, with the band as the ground. Numbers
        // set flush right end close to 74, so the result must lie between 64 and 74; -1, for no
        // number at all, fails the lower limit.
        const int right = rightmostMark(image, QRect(int(kOx + 50), int(line.top()), 27, int(line.height())), band);
        EXPECT_GE(right, int(kOx + 64)) << text.toStdString();
        EXPECT_LE(right, int(kOx + 74)) << text.toStdString();
    }
    // A plain line has no band.
    const QRectF plain = row(rowOf(QStringLiteral("Last line")));
    EXPECT_LT(distance(image.pixel(int(kOx + 500), int(plain.center().y())), ground), 12);
}

TEST_F(EditorLayoutGrab, QuoteLinesHaveStripesAt43)
{
    for (const QString &text : { QStringLiteral("> A quoted"), QStringLiteral("> and one") }) {
        const QRectF line = row(rowOf(text));
        EXPECT_TRUE(hasMarkIn(image, QRect(int(kOx + 44), int(line.center().y()), 1, 1), ground)) << text.toStdString();
    }
    const QRectF plain = row(rowOf(QStringLiteral("Last line")));
    // The same columns in a plain line must be empty, which shows that the mark found above is the
    // stripe and not something drawn beside each row.
    EXPECT_FALSE(hasMarkIn(image, QRect(int(kOx + 43), int(plain.top()) + 1, 3, int(plain.height()) - 2), ground));
}

TEST_F(EditorLayoutGrab, TaskBoxesAreDrawnInTheirRoom)
{
    const qsizetype done = rowOf(QStringLiteral("- [x]"));
    const std::optional<QRectF> box = note->layout.taskCircleRect(paragraphs().rangeAt(done).location);
    ASSERT_TRUE(box.has_value());
    // A finished task's box is filled with the link colour of the light preview palette.
    const QRgb fill = QHCanvasPreviewColors::light().link.rgb();
    // The pixel lies in the middle across and a fifth of the way down: for a box 15 wide and high
    // at 100, 50 that is 107, 53. The limit of 40 allows for smoothing at the edges.
    EXPECT_LT(
        distance(image.pixel(int(box->left() + box->width() * 0.5), int(box->top() + box->height() * 0.2)), fill), 40);
}

TEST_F(EditorLayoutGrab, DragHandlesStandInTheRightMarginOfRowsThatCanMove)
{
    // The setting is on only for this one grab and is removed directly after it, so that other
    // tests draw without handles.
    QHUserDefaults::standard().setBool(QStringLiteral("paragraphDragButtons"), true);
    image = host->grabImage();
    QHUserDefaults::standard().removeObject(QStringLiteral("paragraphDragButtons"));
    for (qsizetype i = 0; i < paragraphs().size(); ++i) {
        const macOSLayoutManager::LineFragment line = note->layout.lineFragment(paragraphs().rangeAt(i).location);
        // The handle is placed from the right edge of the full line rect, not from the end of the
        // text, so it stands in the same column beside short and long rows.
        const QRect margin(int(line.rect.right() + 19), int(line.usedRect.top()), 16, int(line.usedRect.height()));
        const Paragraph &p = paragraphs().at(i);
        // Empty rows, rules and lines of code get no handle. A fence has one only when it has
        // children, so that a code block is moved as a whole by that row.
        const bool movable = p.type.kind != ParagraphType::Case::isEmpty
            && p.type.kind != ParagraphType::Case::horizontalRule && !p.inCodeBlock
            && (p.type.kind != ParagraphType::Case::codeBlockFence || note->source->hasChildren(i));
        EXPECT_EQ(hasMarkIn(image, margin, ground), movable)
            << "row " << i << " " << note->storage().substring(paragraphs().rangeAt(i)).toStdString();
    }
}

TEST_F(EditorLayoutGrab, ATaskWithCommentsGetsItsMarkAfterItsLastLine)
{
    const qsizetype task = rowOf(QStringLiteral("- [ ] An open"));
    // The last character of the row lies in its last line, so this finds the right fragment even
    // when the task wraps.
    const macOSLayoutManager::LineFragment line = note->layout.lineFragment(paragraphs().rangeAt(task).end() - 1);
    const QRect after(int(line.usedRect.right() + 2), int(line.usedRect.top()), 16, int(line.usedRect.height()));
    EXPECT_FALSE(hasMarkIn(image, after, ground));
    note->source->commented.insert(task);
    // The mark needs both a comment on the task and this setting, and zen mode hides it even then.
    // Each state is drawn anew, since the fixture's image shows the first one only.
    QHUserDefaults::standard().setBool(QStringLiteral("showTaskCommentIndicator"), true);
    EXPECT_TRUE(hasMarkIn(host->grabImage(), after, ground));
    note->layout.setZenMode(true);
    EXPECT_FALSE(hasMarkIn(host->grabImage(), after, ground));
    QHUserDefaults::standard().removeObject(QStringLiteral("showTaskCommentIndicator"));
}

TEST_F(EditorLayoutGrab, ZenModeDrawsNoGuidesAndShowsHoistArrowsOnlyOnHover)
{
    const qsizetype parent = rowOf(QStringLiteral("- Parent"));
    const qsizetype lists = rowOf(QStringLiteral("## Lists"));
    note->layout.setZenMode(true);
    QImage zen = host->grabImage();
    const QRectF child = row(parent + 1);
    EXPECT_FALSE(hasMarkIn(zen, QRect(int(kOx + 24), int(child.top()) + 2, 1, int(child.height()) - 4), ground));
    // The heading's arrow is hit-testable while hidden, drawn once hovered.
    ASSERT_TRUE(note->layout.hoistArrowRects().contains(lists));
    const QRect arrow = note->layout.hoistArrowRects().value(lists).toAlignedRect().adjusted(4, 3, -4, -3);
    EXPECT_FALSE(hasMarkIn(zen, arrow, ground));
    note->layout.setHoveredParagraphIndex(lists);
    EXPECT_TRUE(hasMarkIn(host->grabImage(), arrow, ground));
}

TEST(EditorLayoutBackgrounds, QuotesTablesAndUnpairedFencesGetTheirOwnFills)
{
    QHLayoutTestNote note(QStringLiteral("> a quote\n| a | b |\n| - | - |\n| 1 | 2 |\nplain\n```\nnever closed\n"));
    // A table revealed for editing shows its Markdown.
    const QString source = note.storage().string();
    // From the first bar up to "plain", which takes in all three rows of the table with their line
    // breaks. The quote above has no bar in it, so the first one found is the table's.
    const QHRange table { source.indexOf(u'|'), source.indexOf(QStringLiteral("plain")) - source.indexOf(u'|') };
    note.layout.setRevealedTable(table);
    // Revealing the table changes which characters are shown, so its glyphs are dropped and the
    // layout is made again before the height is read and the image drawn.
    note.layout.invalidateGlyphs(table);
    note.layout.ensureLayout(QRectF(0, 0, 600, 10000));
    QHLayoutHost host(note.layout);
    host.resize(600, int(std::ceil(note.layout.documentHeight())));
    const QImage image = host.grabImage();
    const QHTheme &theme = QHTheme::shared();
    const QRgb ground = theme.backgroundText().rgb();
    const QRgb code = theme.codeBlockBackground().rgb();
    // Takes the pixel at column 400, to the right of these short texts, so that it shows the fill
    // of the row and not a letter.
    const auto at = [&](qsizetype index) {
        const QRectF line = note.layout.lineFragment(index).rect;
        return image.pixel(400, int(line.center().y()));
    };
    const QString text = note.storage().string();
    // The quote's fill is its stripe colour, faint; the revealed table right below it is filled like code.
    const QRgb quote = at(0);
    // The fill is faint, so a difference of more than 3 is enough. It must differ from the code
    // fill as well, or a quote could not be told from the table below it.
    EXPECT_GT(distance(quote, ground), 3);
    EXPECT_GT(distance(quote, code), 3);
    EXPECT_LT(distance(at(text.indexOf(QStringLiteral("| 1"))), code), 6);
    EXPECT_LT(distance(at(text.indexOf(QStringLiteral("plain"))), ground), 3);
    // A fence without its partner opens no code block.
    EXPECT_LT(distance(at(text.indexOf(QStringLiteral("```"))), ground), 3);
}

TEST_F(EditorLayoutGrab, TemporaryAttributesAreDrawnWithoutANewLayout)
{
    const qsizetype last = rowOf(QStringLiteral("Last line"));
    const QHRange range = paragraphs().rangeAt(last);
    // The count of laid-out paragraphs is read before the attribute is added and again after the
    // drawing. Equal counts show that a temporary colour costs a redraw only, which keeps
    // selections and dimming cheap.
    const qint64 layouts = note->layout.paragraphLayoutCount();
    note->layout.temporaryAttributes().addAttribute(
        QHTextAttributes::backgroundColor(), QColor(Qt::red), { range.location, 4 });
    note->layout.invalidateDisplay(range);
    const QImage selected = host->grabImage();
    const QRectF rect = note->layout.rectsForCharacterRange({ range.location, 4 }).value(0);
    // One pixel in from the corner of the first four characters, where the background shows and
    // the letters do not cover it.
    EXPECT_EQ(selected.pixel(int(rect.left()) + 1, int(rect.top()) + 1), QColor(Qt::red).rgb());
    EXPECT_EQ(note->layout.paragraphLayoutCount(), layouts);
}
