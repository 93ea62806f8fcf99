/*
 * Tests how a whiteboard node becomes a card: colours are picked from a palette, a layout of
 * placed elements is computed from the node and its inputs, and that layout is painted into a
 * bitmap. Most checks stop at the layout and look at its elements, rectangles and hit targets; the
 * painter tests render images and sample pixels. Pictures come from a fake source that records
 * what is asked of it, so nothing is loaded from disk or network. Text is compared with metrics
 * measured at run time, as the font may differ between machines.
 */
#include "QHCore/CanvasCards/QHCanvasCardRendering.h"

#include "QHCore/Canvas/QHCanvasGeometry.h"

#include "tests/support/QHTestSupport.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>

using R = QHCanvasCardLayout;
namespace CR = QHCanvasCardRenderer;

namespace {

// Stands in for the real picture loader. A test fills in sizes and bitmap and reads wanted
// afterwards to see which pixels the painter asked for.
class FakePictures : public QHCanvasPictureSource {
public:
    // For an unknown reference the hash gives a default QSize, which is invalid, so the result
    // holds an invalid size and is not nullopt.
    std::optional<QSize> size(const QString &reference) const override { return sizes.value(reference); }
    void want(const QString &reference, qreal pixels) override { wanted.append({ reference, pixels }); }
    // The reference and size are ignored: the one bitmap serves any request and is a null image
    // until a test sets it.
    QImage image(const QString &, qreal, bool) const override { return bitmap; }
    QHash<QString, QSize> sizes;
    QList<std::pair<QString, qreal>> wanted;
    QImage bitmap;
};

QHCanvasNode node(const QString &type, qreal width = 250, qreal height = 120)
{
    QHCanvasNode n;
    n.id = "n";
    n.type = type;
    n.width = width;
    n.height = height;
    return n;
}

// Looks through the layout's own elements and not those of its scrolling body. The order is kept,
// so on cards with a title and a subtitle index 0 is the title and 1 the subtitle.
template <class T> QList<T> elementsOf(const R &layout)
{
    QList<T> list;
    for (const R::Element &element : layout.elements)
        if (const T *e = std::get_if<T>(&element))
            list.append(*e);
    return list;
}

struct Run {
    QString text;
    bool bold;
    bool italic;
};

// Cuts the text at the run borders, so a test can compare words and weight without counting
// positions.
QList<Run> runsOf(const QHCanvasText &text)
{
    QList<Run> runs;
    for (const QHCanvasText::Run &run : text.runs)
        runs.append({ text.text.mid(run.start, run.length), run.font.bold(), run.font.italic() });
    return runs;
}

// Takes points, not pixels: at scale 4 the point (50, 0.6) reads pixel (200, 2). The cut to int
// picks the pixel that holds the point, so x and y must stay below the card's size.
QColor pixel(const QImage &image, qreal x, qreal y)
{
    const qreal r = image.devicePixelRatio();
    return image.pixelColor(int(x * r), int(y * r));
}

// Compares red, green and blue within a tolerance, since blending and smoothing can shift a
// channel slightly. Alpha is left out.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(QHCanvasPalette, TintsAndBlends)
{
    // A tint is a preset digit or a hash with exactly six hex digits in either case. Five, seven
    // or three digits, names, a leading space and "7" give no colour, and the value is not trimmed
    // first.
    const struct {
        std::optional<QString> value;
        std::optional<QColor> colour;
    } cases[] = {
        { std::nullopt, std::nullopt },
        { QString(), std::nullopt },
        { QString("#"), std::nullopt },
        { QString("#ffffff"), QColor(255, 255, 255) },
        { QString("#FFFFFF"), QColor(255, 255, 255) },
        { QString("#fffff"), std::nullopt },
        { QString("#fffffff"), std::nullopt },
        { QString("#fff"), std::nullopt },
        { QString("7"), std::nullopt },
        { QString("red"), std::nullopt },
        { QString(" 3"), std::nullopt },
        { QString("rgba(1,2,3,1)"), std::nullopt },
        { QString("1"), QColor::fromRgbF(0.91f, 0.3f, 0.3f) },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHCanvasPalette::tint(c.value), c.colour) << c.value.value_or("none").toStdString();
    EXPECT_EQ(QHCanvasPalette::tint(QString("3")), QColor::fromRgbF(0.87f, 0.71f, 0.2f));

    // One colour is fully transparent and the other half so, yet the mixes come out opaque: the
    // alpha of the inputs plays no part. The amount is the share of the first colour, so 0.25
    // gives a quarter red and three quarters blue.
    const QColor c = QColor::fromRgbF(1, 0, 0, 0);
    const QColor b = QColor::fromRgbF(0, 0, 1, 0.5f);
    EXPECT_EQ(QHCanvasPalette::mix(c, 0, b), QColor::fromRgbF(0, 0, 1, 1));
    EXPECT_EQ(QHCanvasPalette::mix(c, 1, b), QColor::fromRgbF(1, 0, 0, 1));
    const QColor half = QHCanvasPalette::mix(c, 0.25, b);
    EXPECT_NEAR(half.redF(), 0.25, 0.001);
    EXPECT_NEAR(half.blueF(), 0.75, 0.001);
    EXPECT_EQ(half.alphaF(), 1);

    EXPECT_EQ(QHCanvasPalette::plain().preview(), QHCanvasPreviewColors::light());
    EXPECT_EQ(QHCanvasPalette::plainDark().preview(), QHCanvasPreviewColors::dark());
    EXPECT_NE(QHCanvasPalette::plain(), QHCanvasPalette::plainDark());
    EXPECT_EQ(QHCanvasPalette::presetColors(), QStringList({ "1", "2", "3", "4", "5", "6" }));
}

TEST(QHCanvasCardLayout, HitTestsInTheScrolledBody)
{
    R layout;
    // The body shows between y = 20 and y = 200. Target rectangles are stored as if the card were
    // not scrolled, so an offset of 40 moves a row from 100 up to 60; the frame's top is not
    // added.
    layout.bodyFrame = QRectF(0, 20, 200, 180);
    layout.scrollOffset = 40;
    const QUuid id = QUuid::createUuid();
    // A row holds its id, its own rectangle, its circle and its menu. Both rows share an id, and
    // the lookups by id below answer with the first.
    layout.taskRows = { { id, QRectF(0, 100, 200, 20), QRectF(10, 102, 16, 16), QRectF(170, 102, 16, 16) },
        { id, QRectF(0, 300, 200, 20), QRectF(), QRectF() } };
    layout.linkTargets = { { "Plan", QRectF(40, 100, 50, 20) }, { "Low", QRectF(0, 0, 200, 30) } };
    layout.foldTargets = { { "Open", false, QRectF(0, 130, 20, 20) }, { "Folded", true, QRectF(0, 160, 20, 20) } };

    // A row includes its top edge and excludes its bottom: 60 hits and 80 does not. Two rows that
    // touch therefore cannot both claim a point.
    EXPECT_FALSE(layout.taskRow({ 50, 59.9 }, 0));
    EXPECT_EQ(layout.taskRow({ 50, 60 }, 0), (R::TaskRowHit { id, R::TaskRowPart::row }));
    EXPECT_EQ(layout.taskRow({ 50, 79.9 }, 0), (R::TaskRowHit { id, R::TaskRowPart::row }));
    EXPECT_FALSE(layout.taskRow({ 50, 80 }, 0));
    // 3 points outside the circle, inside the row.
    EXPECT_EQ(layout.taskRow({ 29, 70 }, 0), (R::TaskRowHit { id, R::TaskRowPart::circle }));
    // The menu too can be hit from slightly outside: it starts at 170 and the point is at 168.
    EXPECT_EQ(layout.taskRow({ 168, 70 }, 0), (R::TaskRowHit { id, R::TaskRowPart::menu }));
    EXPECT_EQ(layout.taskMenuRect(id), QRectF(170, 62, 16, 16));
    EXPECT_EQ(layout.taskRowRect(id), QRectF(0, 60, 200, 20));

    EXPECT_EQ(layout.link({ 50, 70 }), "Plan");
    // Above the viewport: the body is not hit, even where a scrolled target lies.
    EXPECT_FALSE(layout.link({ 10, 10 }));
    // The unfolded heading lies at 90 to 110 on screen, but its arrow can be hit only while open
    // arrows are shown. The folded one, at 120 to 140, answers without that flag.
    EXPECT_FALSE(layout.foldTarget({ 5, 95 }, 0));
    EXPECT_EQ(layout.foldTarget({ 5, 125 }, 0), "Folded");
    layout.showsOpenArrows = true;
    EXPECT_EQ(layout.foldTarget({ 5, 95 }, 0), "Open");

    // A body of 100 in a frame of 180 has nothing to scroll. Once the layout is marked incomplete
    // it can scroll all the same, because there is more text than the measured height covers.
    layout.bodyHeight = 100;
    EXPECT_EQ(layout.maxScrollOffset(), 0);
    EXPECT_FALSE(layout.canScroll());
    layout.isComplete = false;
    EXPECT_TRUE(layout.canScroll());

    // A card without a body frame. Task rows, fold arrows and the show-all target need a body and
    // are not hit, while links are looked up across the whole card. With no frame to subtract, the
    // largest offset is the full height of 70.
    R flat;
    flat.taskRows = layout.taskRows;
    flat.foldTargets = layout.foldTargets;
    flat.linkTargets = layout.linkTargets;
    flat.showAllTarget = QRectF(0, 0, 100, 100);
    flat.bodyHeight = 70;
    EXPECT_FALSE(flat.taskRow({ 50, 110 }, 0));
    EXPECT_FALSE(flat.foldTarget({ 5, 165 }, 0));
    EXPECT_FALSE(flat.isOnShowAll({ 5, 5 }));
    EXPECT_FALSE(flat.canScroll());
    EXPECT_EQ(flat.maxScrollOffset(), 70);
    EXPECT_EQ(flat.link({ 50, 110 }), "Plan");
}

TEST(QHCanvasCardText, Markup)
{
    const QHCanvasPalette &palette = QHCanvasPalette::plain();
    // The first bar parts the target from the shown words, and later bars belong to the words.
    // Markers that are not closed stay in the text as typed.
    const struct {
        QString text;
        QString shown;
        QList<std::pair<QString, QString>> links;
    } cases[] = {
        { "[[Plan|the plan]]", "the plan", { { "Plan", "the plan" } } },
        { "[[Plan]]", "Plan", { { "Plan", "Plan" } } },
        { "[[a|b|c]]", "b|c", { { "a", "b|c" } } },
        { "[[open and more", "[[open and more", {} },
        { "**unclosed", "**unclosed", {} },
        { "**", "**", {} },
        { "", "", {} },
    };
    for (const auto &c : cases) {
        const CR::StyledText styled = CR::styledText(c.text, palette, false, 16);
        EXPECT_EQ(styled.text.text, c.shown) << c.text.toStdString();
        ASSERT_EQ(styled.links.size(), c.links.size()) << c.text.toStdString();
        for (qsizetype i = 0; i < c.links.size(); ++i) {
            EXPECT_EQ(styled.links[i].target, c.links[i].first);
            EXPECT_EQ(styled.text.text.mid(styled.links[i].start, styled.links[i].length), c.links[i].second);
        }
    }
    // Emphasis works inside a word too and splits it into three runs, the middle one italic.
    const auto runs = runsOf(CR::styledText("a*word*b", palette, false, 16).text);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[1].text, "word");
    EXPECT_TRUE(runs[1].italic);
    EXPECT_FALSE(runs[0].italic || runs[2].italic);
    const auto bold = runsOf(CR::styledText("**word**", palette, false, 16).text);
    ASSERT_EQ(bold.size(), 1);
    EXPECT_TRUE(bold[0].bold);
    // Bold around nothing leaves no text but still one run, so an empty text keeps a font.
    const auto empty = CR::styledText("****", palette, false, 16).text;
    EXPECT_TRUE(empty.text.isEmpty());
    ASSERT_EQ(empty.runs.size(), 1);
    EXPECT_TRUE(empty.runs[0].font.bold());
    const auto link = CR::styledText("[[Plan]]", palette, false, 16).text;
    EXPECT_EQ(link.runs[0].color, palette.preview().link);

    // At a width of 70 the link wraps. It gets one rectangle for each line, all with the same
    // target, so a click on any line opens the same note.
    const CR::StyledText wrapped = CR::styledText("[[a long link that wraps]]", palette, false, 16);
    const auto lines = CR::linkRects(wrapped.links, wrapped.text, QRectF(0, 0, 70, 400));
    EXPECT_GE(lines.size(), 2);
    for (const auto &line : lines)
        EXPECT_EQ(line.target, "a long link that wraps");
    EXPECT_LT(lines[0].rect.top(), lines[1].rect.top());
    // A link of length 0 covers no characters and gets no rectangle.
    EXPECT_EQ(CR::linkRects({ { "x", 0, 0 } }, wrapped.text, QRectF(0, 0, 300, 400)).size(), 0);
}

TEST(QHCanvasCardText, TextCardsFollowTheFaceInUse)
{
    QHCanvasNode text = node("text", 300, 300);
    text.text = "Short";
    const R layout = CR::layout(text, {});
    // The node asks for a height of 300, but a text card takes its height from its text: one line
    // gives 44.
    EXPECT_EQ(layout.size, QSizeF(300, 44));
    const auto texts = elementsOf<R::Text>(layout);
    ASSERT_EQ(texts.size(), 1);
    // Measuring with the renderer's own font and text device makes the expected sizes hold for
    // whatever face is in use.
    const QFontMetricsF metrics(CR::systemFont(16), const_cast<QPaintDevice *>(CR::textDevice()));
    // The small amount taken off keeps rounding noise from adding a whole point: 19.0000000001
    // must give 19 and not 20.
    const qreal h = std::ceil(metrics.lineSpacing() - 1e-9);
    // With 13 free on both sides, 300 leaves 274 for the text, which is centred in the height of
    // 44.
    EXPECT_EQ(texts[0].rect, QRectF(13, (44 - h) / 2, 274, h));
    EXPECT_EQ(layout.cornerRadius, 10);
    EXPECT_TRUE(layout.hasShadow);
    EXPECT_EQ(layout.border, QHCanvasPalette::plain().line);

    text.text = QString("word ").repeated(200);
    // Long text grows the card beyond the height stored in the node.
    EXPECT_GT(CR::layout(text, {}).size.height(), 300);

    // Each line of the text is a line of the card.
    text.text = "Plan\nShip\nCelebrate";
    // The space around the text stays the same and only the lines add up: with h = 20 the height
    // would be 24 + 60 = 84.
    EXPECT_EQ(CR::layout(text, {}).size, QSizeF(300, 44 - h + 3 * h));

    // The link's rectangle starts where the text before it ends.
    text.text = "See [[Plan|the plan]]";
    const R linked = CR::layout(text, {});
    ASSERT_EQ(linked.linkTargets.size(), 1);
    const QRectF rect = elementsOf<R::Text>(linked)[0].rect;
    EXPECT_NEAR(linked.linkTargets[0].rect.left(), rect.left() + metrics.horizontalAdvance("See "), 0.6);
    EXPECT_NEAR(linked.linkTargets[0].rect.width(), metrics.horizontalAdvance("the plan"), 0.6);
    EXPECT_NEAR(linked.linkTargets[0].rect.height(), metrics.ascent() + metrics.descent(), 0.01);
    EXPECT_EQ(linked.link(linked.linkTargets[0].rect.center()), "Plan");

    // Stored sizes outside the range are held to 6 and 200 in the laid-out font as well.
    for (const auto &[size, set] : { std::pair { 3.0, 6.0 }, std::pair { 500.0, 200.0 } }) {
        text.qhTextSize = size;
        EXPECT_EQ(elementsOf<R::Text>(CR::layout(text, {}))[0].text->runs[0].font.pointSizeF(), set);
    }

    QHCanvasNode orange = node("text");
    orange.color = "2";
    // The background is 15 percent of the tint over the paper colour.
    EXPECT_EQ(CR::layout(orange, {}).background,
        QHCanvasPalette::mix(*QHCanvasPalette::tint(QString("2")), 0.15, QHCanvasPalette::plain().paper));
}

TEST(QHCanvasCardText, AHugeTextLaysOutItsFirstCharacters)
{
    QHCanvasNode text = node("text", 300, 200);
    // This makes 1,080,000 characters. Laying all of them out would be slow, so the layout takes
    // the first laidOutTextLimit and adds an ellipsis, hence the + 1 below.
    text.text = QString("lorem ipsum ").repeated(90000);
    const R layout = CR::layout(text, {});
    const auto texts = elementsOf<R::Text>(layout);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].text->text.size(), CR::laidOutTextLimit + 1);
    EXPECT_TRUE(texts[0].text->text.endsWith(QStringLiteral("…")));
    // The cut is made on the layout's copy; the node's text must stay whole, or saving the board
    // would lose the rest.
    EXPECT_EQ(text.text->size(), 90000 * 12);

    QHCanvasNode shape = text;
    shape.qhShape = "star";
    EXPECT_EQ(elementsOf<R::Text>(CR::layout(shape, {}))[0].text->text.size(), CR::laidOutTextLimit + 1);
    // A pair of surrogates is never split.
    EXPECT_EQ(CR::laidOutText(QString(CR::laidOutTextLimit - 1, u'a') + QStringLiteral("😀")).size(),
        CR::laidOutTextLimit - 1 + 1);
}

TEST(QHCanvasCardLayouts, CardKinds)
{
    const QHCanvasPalette &palette = QHCanvasPalette::plain();
    // Reads the second text of a card, so the layout passed in must hold at least two.
    const auto subtitle = [](const R &layout) { return elementsOf<R::Text>(layout).value(1).text->text; };
    for (const QString &type : { QString("group"), QString("portal") })
        EXPECT_EQ(subtitle(CR::layout(node(type), {})), "Shown in a later version");
    QHCanvasNode other = node("file");
    other.file = "archive.zip";
    EXPECT_EQ(subtitle(CR::layout(other, {})), "Shown in a later version");
    EXPECT_EQ(elementsOf<R::Text>(CR::layout(other, {}))[0].text->text, "archive.zip");
    EXPECT_EQ(CR::layout(other, {}).border, palette.line);
    QHCanvasNode note = node("file");
    note.file = "Notes/Plan.md";
    // A note card's border is a faint mix of the muted colour into the paper, unlike the plain
    // line colour of the card above.
    EXPECT_EQ(CR::layout(note, {}).border, QHCanvasPalette::mix(palette.muted, 0.2, palette.paper));
    // Without its note's contents the card is still a note card, named by its file.
    EXPECT_EQ(elementsOf<R::Text>(CR::layout(note, {}))[0].text->text, "Plan");
    EXPECT_TRUE(CR::layout(note, {}).bodyFrame);
    QHCanvasNode tall = node("portal", 250, 10);
    // The node is just 10 high, but the card grows until its texts fit.
    EXPECT_GT(CR::layout(tall, {}).size.height(), 25);

    QHCanvasNode list = node("text");
    list.qhShape = "star";
    list.extras["qh-list"] = QHCanvasJSON::Object { { "tab", "today" } };
    // A node marked as a task list is laid out as one, so the star it names is not used.
    EXPECT_FALSE(CR::layout(list, {}).shape);

    QHCanvasNode board = node("file", 250, 30);
    board.file = "Plans/Q3 Board.canvas";
    QHCanvasCardInputs missing;
    missing.boardIsMissing = true;
    const R boardLayout = CR::layout(board, missing);
    // A height of 30 is raised to the 44 that the board card needs. Its title is the file name
    // without folder and extension.
    EXPECT_EQ(boardLayout.size, QSizeF(250, 44));
    EXPECT_EQ(elementsOf<R::Text>(boardLayout)[0].text->text, "Q3 Board");
    EXPECT_EQ(subtitle(boardLayout), "This whiteboard isn't in the collection.");
    EXPECT_EQ(elementsOf<R::BoardGlyph>(boardLayout)[0].color, palette.preview().muted);

    // These kinds do not measure any contents and start at the fixed minimum.
    for (const QHCanvasNode &n : { board, node("link"), other })
        EXPECT_EQ(CR::newNoteHeight(n, {}), CR::minimumNoteHeight);
    // A task list measures what it shows.
    EXPECT_EQ(CR::newNoteHeight(list, {}), std::max(CR::layout(list, {}).contentHeight, CR::minimumNoteHeight));
}

TEST(QHCanvasCardLayouts, ShapeCards)
{
    QHCanvasNode shape = node("text", 200, 100);
    shape.qhShape = "triangle";
    shape.text = "Up";
    shape.color = "5";
    const R layout = CR::layout(shape, {});
    EXPECT_EQ(layout.shape, QHCanvasShape::triangle);
    EXPECT_FALSE(layout.hasShadow);
    EXPECT_EQ(layout.cornerRadius, 0);
    const QColor tint = *QHCanvasPalette::tint(QString("5"));
    EXPECT_EQ(layout.border, QHCanvasPalette::mix(tint, 0.6, QHCanvasPalette::plain().line));
    const QRectF rect = elementsOf<R::Text>(layout)[0].rect;
    // A triangle 200 by 100 leaves its text the area from 50 to 150 across and 45 to 95 down,
    // whose middle is at y = 70.
    EXPECT_EQ(rect.left(), 50);
    EXPECT_EQ(rect.width(), 100);
    EXPECT_NEAR(rect.center().y(), 70, 1e-9);
    EXPECT_TRUE(elementsOf<R::Text>(layout)[0].text->centered);
    shape.qhShape = "nonsense";
    shape.color.reset();
    // Without a tint the muted colour is used alone, and an unknown shape name is drawn as a
    // rectangle.
    EXPECT_EQ(CR::layout(shape, {}).border, QHCanvasPalette::plain().muted);
    EXPECT_EQ(CR::layout(shape, {}).shape, QHCanvasShape::rectangle);
}

TEST(QHCanvasCardLayouts, AttachmentAndLinkCards)
{
    const QHCanvasPalette &palette = QHCanvasPalette::plain();
    auto pictures = std::make_shared<FakePictures>();
    QHCanvasNode pdf = node("file", 220, 40);
    pdf.file = "attachments/Report.pdf";
    pdf.color = "4";
    QHCanvasCardInputs inputs;
    inputs.pictures = pictures;
    const R tinted = CR::layout(pdf, inputs);
    // A tinted attachment shows its colour in a border 3 wide; without a colour, further down, the
    // border is 1 wide and faint.
    EXPECT_EQ(tinted.border, QHCanvasPalette::tint(QString("4")));
    EXPECT_EQ(tinted.borderWidth, 3);
    EXPECT_EQ(elementsOf<R::DashedBox>(tinted)[0].rect.height(), 20 - 1);
    // With a picture source the layout marks the place as awaiting its picture and notes the
    // reference, so the card can be found again when the picture arrives. Without a source, below,
    // it does neither.
    EXPECT_EQ(elementsOf<R::AwaitedPicture>(tinted).size(), 1);
    EXPECT_EQ(tinted.pictureReferences, QSet<QString> { "attachments/Report.pdf" });
    EXPECT_EQ(elementsOf<R::Box>(tinted).size(), 1);

    pdf.color.reset();
    const R plain = CR::layout(pdf, {});
    EXPECT_EQ(plain.borderWidth, 1);
    EXPECT_EQ(plain.border, QHCanvasPalette::mix(palette.muted, 0.2, palette.paper));
    EXPECT_TRUE(elementsOf<R::AwaitedPicture>(plain).isEmpty());
    EXPECT_TRUE(plain.pictureReferences.isEmpty());

    QHCanvasNode photo = node("file", 210, 110);
    photo.file = "attachments/cat.png";
    pictures->sizes.insert("attachments/cat.png", QSize(400, 100));
    const auto picture = elementsOf<R::Picture>(CR::layout(photo, inputs));
    ASSERT_EQ(picture.size(), 1);
    // An inset of 5 leaves 200 by 100. The picture of 400 by 100 is scaled to 200 by 50 and
    // centred, so its top is at 5 + 50 - 25 = 30.
    EXPECT_EQ(picture[0].rect, QRectF(5, 5 + 50 - 25, 200, 50));

    QHCanvasNode link = node("link", 260, 40);
    link.url = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
    // The preview has a picture but no title, so the card falls back to a name for the site and
    // shows the full address below it.
    inputs.linkPreview = QHLinkPreview { std::nullopt, QString("preview.jpg") };
    const R small = CR::layout(link, inputs);
    const auto texts = elementsOf<R::Text>(small);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].text->text, "YouTube");
    EXPECT_EQ(texts[1].text->text, link.url);
    // At 40 high there is no room for the texts. They stay in the list with a height of 0, so
    // their indices do not shift and no height turns negative.
    EXPECT_EQ(texts[0].rect.height(), 0);
    EXPECT_EQ(texts[1].rect.height(), 0);
    pictures->sizes.insert("preview.jpg", QSize(480, 360));
    link.height = 300;
    // Once the preview's size is known and the card is tall enough, a video link gets one play
    // mark.
    EXPECT_EQ(elementsOf<R::PlayMark>(CR::layout(link, inputs)).size(), 1);
    link.url = "https://www.example.com/a/b";
    inputs.linkPreview = QHLinkPreview { QString("A page"), std::nullopt };
    const auto titled = elementsOf<R::Text>(CR::layout(link, inputs));
    EXPECT_EQ(titled[0].text->text, "A page");
    EXPECT_EQ(titled[1].text->text, "example.com");
    EXPECT_EQ(titled[0].rect.top(), 11);
}

TEST(QHCanvasCardLayouts, PictureSizes)
{
    QHInlineImage image;
    image.reference = "tall.png";
    // With no size requested the height is held to 280, and the width follows the picture's
    // proportions: 280 / 2 = 140.
    EXPECT_EQ(CR::pictureSize(image, { 1000, 2000 }, 300), QSizeF(140, 280));
    image.requestedWidth = 150;
    // A requested width may pass that height: 150 wide gives 300 high.
    EXPECT_EQ(CR::pictureSize(image, { 1000, 2000 }, 300), QSizeF(150, 300));
    // A size with a zero side has no proportions, so a placeholder of 300 by 120 is used, even
    // though a width was requested.
    EXPECT_EQ(CR::pictureSize(image, { 0, 2000 }, 300), QSizeF(300, 120));
    image.requestedWidth.reset();
    image.requestedHeight = 100;
    EXPECT_EQ(CR::pictureSize(image, { 1000, 2000 }, 300), QSizeF(50, 100));
    image.requestedHeight.reset();
    image.reference = "song.mp3";
    // An audio file has a fixed square, whatever size is passed in.
    EXPECT_EQ(CR::pictureSize(image, { 100, 100 }, 300), QSizeF(48, 48));
}

TEST(QHWebAddress, SitesAndVideos)
{
    // The video id is read from the watch, short-link and shorts forms. An id of three characters
    // is too short, and a host that merely ends in the same letters does not count. The site name
    // drops a leading www but keeps m, and text that is no address comes back unchanged.
    const struct {
        QString address;
        std::optional<QString> video;
        QString site;
    } cases[] = {
        { "https://www.youtube.com/watch?v=dQw4w9WgXcQ", QString("dQw4w9WgXcQ"), "youtube.com" },
        { "https://youtu.be/dQw4w9WgXcQ?t=3", QString("dQw4w9WgXcQ"), "youtu.be" },
        { "https://m.youtube.com/shorts/abcdef", QString("abcdef"), "m.youtube.com" },
        { "https://www.youtube.com/watch?v=abc", std::nullopt, "youtube.com" },
        { "https://notyoutube.com/watch?v=dQw4w9WgXcQ", std::nullopt, "notyoutube.com" },
        { "https://www.example.com/x", std::nullopt, "example.com" },
        { "not an address", std::nullopt, "not an address" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QHWebAddress::youTubeVideoID(c.address), c.video) << c.address.toStdString();
        EXPECT_EQ(QHWebAddress::site(c.address), c.site) << c.address.toStdString();
    }
}

TEST(QHWebAddress, OneAddressAloneIsAWebAddress)
{
    // Space around the address is dropped, and a bare www gets https in front with its letter case
    // kept. More words, a second address or another scheme give nothing. The host needs a dot with
    // a name on both sides, which rules out localhost and hosts that begin or end with a dot.
    const struct {
        QString text;
        std::optional<QString> address;
    } cases[] = {
        { "  https://example.com/a?b=1 \n", QString("https://example.com/a?b=1") },
        { "www.example.com", QString("https://www.example.com") },
        { "WWW.Example.com/x", QString("https://WWW.Example.com/x") },
        { "http://example.com", QString("http://example.com") },
        { "see www.example.com", std::nullopt },
        { "https://a.com https://b.com", std::nullopt },
        { "ftp://example.com", std::nullopt },
        { "javascript:alert(1)", std::nullopt },
        { "https://localhost/x", std::nullopt },
        { "https://example.com./", std::nullopt },
        { "https://.example.com/", std::nullopt },
        { "   ", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHWebAddress::single(c.text), c.address) << c.text.toStdString();
}

TEST(QHCanvasCardPainter, BitmapsLabelsAndPictures)
{
    R thin;
    thin.size = QSizeF(0.4, 10);
    // 0.4 points at scale 2 is 0.8 of a pixel and is rounded up, so a thin card still gets a
    // bitmap. A width of zero gives a null image.
    EXPECT_EQ(CR::image(thin, 2).width(), 1);
    thin.size = QSizeF(0, 10);
    EXPECT_TRUE(CR::image(thin, 2).isNull());
    thin.size = QSizeF(9000, 10);
    // 9000 points at scale 2 would need 18000 pixels, more than the largest side, so no image is
    // made. fittedScale lowers the scale until the card fits, and callers can use that instead.
    EXPECT_TRUE(CR::image(thin, 2).isNull());
    EXPECT_LE(std::ceil(9000 * CR::fittedScale({ 9000, 10 }, 2)), CR::largestRasterSide);

    QHCanvasText text;
    text.append("Label", CR::textAttributes(CR::systemFont(16), Qt::black, false, 0));
    const QSizeF natural = text.naturalSize();
    const auto pill = CR::labelImage("Label", 16, false, Qt::black, QColor(Qt::white), 2);
    const auto bare = CR::labelImage("Label", 16, false, Qt::black, std::nullopt, 2);
    ASSERT_TRUE(pill && bare);
    // Sizes are rounded up to whole points. The pill adds 11 across and 3 down for its background,
    // the bare label one point across.
    EXPECT_EQ(pill->size, QSizeF(std::ceil(natural.width()) + 11, std::ceil(natural.height()) + 3));
    EXPECT_EQ(bare->size, QSizeF(std::ceil(natural.width()) + 1, std::ceil(natural.height())));
    EXPECT_NEAR(natural.width(), QFontMetricsF(CR::systemFont(16), const_cast<QPaintDevice *>(CR::textDevice()))
                                     .horizontalAdvance("Label"),
        0.6);
    EXPECT_EQ(pill->image.width(), int(std::ceil(pill->size.width() * 2)));

    // A picture not ready shows its fill; a ready one its bitmap; both ask for the pixels needed.
    R card;
    card.size = QSizeF(100, 100);
    card.elements = { R::Picture { "p.png", QRectF(10, 10, 80, 80), Qt::red } };
    EXPECT_TRUE(near(pixel(CR::image(card, 1), 50, 50), Qt::red));
    auto pictures = std::make_shared<FakePictures>();
    card.pictures = pictures;
    EXPECT_TRUE(near(pixel(CR::image(card, 2), 50, 50), Qt::red));
    ASSERT_EQ(pictures->wanted.size(), 1);
    // The picture is 80 points wide and the scale is 2, so 160 pixels are wanted. The earlier
    // drawing had no source and could ask for nothing.
    EXPECT_EQ(pictures->wanted[0].second, 160);
    // A new QImage holds undefined pixels, so it is filled before it is drawn. It is only 8 by 8
    // and gets stretched over the picture's rectangle.
    pictures->bitmap = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
    pictures->bitmap.fill(Qt::blue);
    EXPECT_TRUE(near(pixel(CR::image(card, 2), 50, 50), Qt::blue));
}

TEST(QHCanvasCardPainter, OutlinesBordersAndFades)
{
    R card;
    card.size = QSizeF(100, 20);
    card.background = QColor(Qt::white);
    card.border = QColor(Qt::black);
    card.borderWidth = 1;
    card.cornerRadius = 10;
    // At scale 4 the one-point border is four pixels thick, so the sample at 0.6 lies well inside
    // it.
    const QImage rounded = CR::image(card, 4);
    // Half a point in from the edge: the border; the corner itself stays clear.
    EXPECT_LT(pixel(rounded, 50, 0.6).lightness(), 100);
    EXPECT_EQ(pixel(rounded, 0.2, 0.2).alpha(), 0);
    EXPECT_EQ(pixel(rounded, 50, 10).lightness(), 255);

    card.shape = QHCanvasShape::rectangle;
    card.borderWidth = 8;
    // A shape strokes at 1.5 along its outline inset by 1, whatever the border width.
    EXPECT_EQ(pixel(CR::image(card, 4), 50, 4).lightness(), 255);

    R body;
    body.size = QSizeF(100, 200);
    body.background = QColor(Qt::white);
    body.bodyFrame = QRectF(0, 0, 100, 200);
    // The body is twice as high as its frame, so at offset 0 there is more below and nothing
    // above: the bottom fades into the background and the top stays sharp.
    body.body = { R::Box { QRectF(0, 0, 100, 400), Qt::red, std::nullopt, 0 } };
    body.bodyHeight = 400;
    body.isComplete = false;
    const QImage top = CR::image(body, 1);
    EXPECT_TRUE(near(pixel(top, 50, 1), Qt::red));
    EXPECT_TRUE(near(pixel(top, 50, 199), Qt::white, 12));
    // 200 is the end of the scroll, 400 - 200. With the layout complete nothing follows, so now
    // the bottom is sharp and the top fades.
    body.scrollOffset = 200;
    body.isComplete = true;
    const QImage end = CR::image(body, 1);
    EXPECT_TRUE(near(pixel(end, 50, 199), Qt::red));
    EXPECT_TRUE(near(pixel(end, 50, 0), Qt::white, 20));
    // With no background there is no colour to fade into, so the body stays red at the top even in
    // mid-scroll.
    body.background.reset();
    body.scrollOffset = 100;
    EXPECT_TRUE(near(pixel(CR::image(body, 1), 50, 0), Qt::red));
}

TEST(QHCanvasCardPainter, TextKeepsItsSizeAtEveryScale)
{
    QHCanvasNode text = node("text", 300, 100);
    text.text = "Wide words";
    const R layout = CR::layout(text, {});
    // The right edge of the ink, in points.
    const auto inkRight = [&](qreal scale) {
        const QImage image = CR::image(layout, scale);
        int right = 0;
        for (int y = int(4 * scale); y < int(40 * scale); ++y)
            for (int x = int(4 * scale); x < int(290 * scale); ++x)
                if (image.pixelColor(x, y).lightness() < 160)
                    right = std::max(right, x);
        return right / scale;
    };
    const qreal reference = inkRight(2);
    // Finding no ink would give 0 at any scale and make the comparisons below pass for nothing, so
    // the reference must first show real text.
    EXPECT_GT(reference, 40);
    // The tolerance is three pixels plus two points: 5 points at scale 1, 8 at 0.5 and 12 at 0.3,
    // since a pixel covers more of the card as the scale drops.
    for (const qreal scale : { 1.0, 0.5, 0.3 })
        EXPECT_NEAR(inkRight(scale), reference, 3 / scale + 2) << scale;
}
