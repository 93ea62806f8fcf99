/*
 * Checks the geometry and the drawing elements of laid-out note cards without painting them. A
 * test builds a node with noteNode, takes a note from content or fills its intro with blocks by
 * hand, and sends both through layOut to CR::layout. The result keeps separate element lists for
 * the card, its body and its overlay, which the search helpers go through by element type or by
 * text. Expected coordinates follow from the node's size, 300 by 400 unless a test asks for
 * another, so changing those defaults shifts numbers in several tests.
 */
#include "QHCore/CanvasCards/QHCanvasCardRendering.h"

#include "tests/support/QHTestSupport.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <limits>

using R = QHCanvasCardLayout;
using Content = QHCanvasNoteContent;
using Block = QHCanvasBlock;
using Inline = QHCanvasInline;
namespace CR = QHCanvasCardRenderer;

namespace {

// A picture source that knows sizes but holds no pixels: requests are ignored and image() returns
// a null QImage. A test fills the sizes table itself, before or between layouts.
class Sizes : public QHCanvasPictureSource {
public:
    std::optional<QSize> size(const QString &reference) const override
    {
        // A reference absent from the table gives nullopt rather than an empty QSize, because the
        // layout has to tell an unknown size from a known one.
        const auto found = sizes.constFind(reference);
        return found == sizes.cend() ? std::nullopt : std::optional(*found);
    }
    void want(const QString &, qreal) override { }
    QImage image(const QString &, qreal, bool) const override { return {}; }
    QHash<QString, QSize> sizes;
};

// The file name matters as well as the size: with no note to show, the title is expected to come
// from "Plans/Trip.md".
QHCanvasNode noteNode(qreal width = 300, qreal height = 400)
{
    QHCanvasNode n;
    n.id = "card";
    n.type = "file";
    n.file = "Plans/Trip.md";
    n.width = width;
    n.height = height;
    return n;
}

// Parses under the title "Trip", which the header tests look for. The count arguments are zero and
// the optional one is empty, so a test that wants a footer sets those fields on the returned
// value.
Content content(const QString &body, const QList<QHCanvasTag> &tags = {})
{
    return Content::parse(QUuid::createUuid(), "Trip", body, tags, std::nullopt, 0, 0, 0);
}

// A note of nullopt stands for a node whose note can't be found. The default reach of 0 lays out
// little more than what is visible; tests that look at the far end of a body pass the greatest
// qreal instead.
R layOut(const QHCanvasNode &node, const std::optional<Content> &note, qreal reach = 0,
    std::shared_ptr<QHCanvasPictureSource> pictures = {}, std::optional<qreal> reserve = std::nullopt)
{
    QHCanvasCardInputs inputs;
    inputs.note = note;
    inputs.reach = reach;
    inputs.pictures = std::move(pictures);
    inputs.unknownPictureHeight = reserve;
    return CR::layout(node, inputs);
}

// Copies the elements that hold a T, in drawing order; get_if gives null for the other
// alternatives, which are passed over.
template <class T> QList<T> of(const QList<R::Element> &elements)
{
    QList<T> list;
    for (const R::Element &element : elements)
        if (const T *e = std::get_if<T>(&element))
            list.append(*e);
    return list;
}

// Returns a copy of the first text element containing the words. The match is case-sensitive and
// looks inside longer texts, so a test that needs the whole string compares it afterwards. An
// element without a laid-out text is passed over before it is dereferenced.
std::optional<R::Text> textHolding(const QList<R::Element> &elements, const QString &what)
{
    for (const R::Text &text : of<R::Text>(elements))
        if (text.text && text.text->text.contains(what))
            return text;
    return std::nullopt;
}

// The index of the first element of that type, -1 when there is none.
template <class T> qsizetype indexOf(const QList<R::Element> &elements, qsizetype from = 0)
{
    for (qsizetype i = from; i < elements.size(); ++i)
        if (std::holds_alternative<T>(elements[i]))
            return i;
    return -1;
}

// layOut hands over no palette, so the colour checks expect the layout to use the light one by
// itself.
const QHCanvasPreviewColors &colors()
{
    return QHCanvasPreviewColors::light();
}

} // namespace

TEST(NoteCardLayout, CardSizeFooterAndReach)
{
    // A node lower than a note card's least height is raised to it.
    EXPECT_EQ(layOut(noteNode(300, 50), content("Text")).size, QSizeF(300, 90));

    // Without tasks or a date there is no footer: the content ends where the body does.
    const R plain = layOut(noteNode(), content("Text"));
    EXPECT_TRUE(plain.overlay.isEmpty());
    ASSERT_TRUE(plain.bodyFrame);
    EXPECT_DOUBLE_EQ(plain.contentHeight, plain.bodyFrame->y() + plain.bodyHeight);

    Content tasks = content("Text");
    // The count shows done tasks over all tasks, here 2 / (3 + 2) = "2/5". The overdue task adds
    // nothing to the total but turns the count red.
    tasks.activeTasks = 3;
    tasks.doneTasks = 2;
    tasks.overdueTasks = 1;
    tasks.modified = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
    const R footed = layOut(noteNode(), tasks);
    ASSERT_EQ(of<R::TaskCircle>(footed.overlay).size(), 1);
    // The footer is the lowest 28 of the card, so it starts at 372 and the circle's top lies at
    // 379.
    EXPECT_EQ(of<R::TaskCircle>(footed.overlay)[0].rect, QRectF(11, 400 - 28 + 7, 14, 14));
    const auto count = textHolding(footed.overlay, "2/5");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text->runs[0].color, QColor::fromRgbF(0.86f, 0.26f, 0.24f));
    // The two texts are the task count and the date, which is why modified is set above.
    EXPECT_EQ(of<R::Text>(footed.overlay).size(), 2);
    // The content height takes in the footer's 28, while the body frame ends above it at 372.
    EXPECT_DOUBLE_EQ(footed.contentHeight, 28 + footed.bodyFrame->y() + footed.bodyHeight);
    EXPECT_EQ(footed.bodyFrame->bottom(), 400 - 28);

    // A long note: reach 0 stops below the visible body, the greatest reach lays out everything.
    QString body;
    // Forty short sections are far more than a card 400 high can show, so the layout has a reason
    // to stop early.
    for (int i = 1; i <= 40; ++i)
        body += QString("## Part %1\nSome words for part %1.\n").arg(i);
    const R stopped = layOut(noteNode(), content(body), 0);
    const R whole = layOut(noteNode(), content(body), std::numeric_limits<qreal>::max());
    EXPECT_FALSE(stopped.isComplete);
    EXPECT_TRUE(stopped.isClipped);
    EXPECT_TRUE(whole.isComplete);
    EXPECT_GT(whole.bodyHeight, stopped.bodyHeight);
    EXPECT_TRUE(textHolding(whole.body, "Part 40"));
    EXPECT_FALSE(textHolding(stopped.body, "Part 40"));
    // What stopped lies within one section of the visible bottom.
    EXPECT_LT(stopped.bodyFrame->y() + stopped.bodyHeight, 400 + 120);
    // The measuring pass lays the whole note out.
    QHCanvasCardInputs measuring;
    // These are the two ends of the range: a long note gets the default height, an empty one the
    // minimum.
    measuring.note = content(body);
    EXPECT_EQ(CR::newNoteHeight(noteNode(), measuring), CR::defaultNoteHeight);
    measuring.note = content("");
    EXPECT_EQ(CR::newNoteHeight(noteNode(), measuring), CR::minimumNoteHeight);
}

TEST(NoteCardLayout, MissingNoteShowsTheNoticeUnderItsFileName)
{
    const R missing = layOut(noteNode(), std::nullopt);
    const auto title = textHolding(missing.elements, "Trip");
    ASSERT_TRUE(title);
    // textHolding would also accept "Trip.md" or the whole path, so this comparison proves that
    // folder and extension are gone.
    EXPECT_EQ(title->text->text, "Trip");
    const auto notice = textHolding(missing.body, "This note isn't in the collection.");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->text->runs[0].font.italic());
    EXPECT_EQ(notice->text->runs[0].color, colors().muted);
    EXPECT_FALSE(missing.cardControl);
    EXPECT_TRUE(missing.overlay.isEmpty());
    EXPECT_FALSE(missing.startsAtSection);
}

TEST(NoteCardLayout, TagRowsAdvanceTheHeader)
{
    // Gives the top of the title, which moves down as tag rows take space above it. The result is
    // dereferenced unchecked, so the title must stay "Trip" as content sets it.
    const auto titleTop = [](const QList<QHCanvasTag> &tags) {
        const R layout = layOut(noteNode(300), content("Text", tags));
        return textHolding(layout.elements, "Trip")->rect.y();
    };
    EXPECT_EQ(titleTop({}), 11);
    EXPECT_EQ(titleTop({ QHCanvasTag("work", "tag") }), 11 + 31);
    QList<QHCanvasTag> many;
    for (int i = 0; i < 12; ++i)
        many.append(QHCanvasTag(QString("a-long-tag-%1").arg(i), "tag"));
    // One row moves the title by 31, and twelve long tags by 83, which is 31 + 2 × 26. The pills
    // themselves stand on two rows at most, at 11 and 37.
    EXPECT_EQ(titleTop(many), 11 + 83);
    const R dropped = layOut(noteNode(300), content("Text", many));
    const QList<R::Pill> pills = of<R::Pill>(dropped.elements);
    // Tags that find no room are dropped, so fewer pills than tags come out.
    EXPECT_LT(pills.size(), 12);
    for (const R::Pill &pill : pills)
        EXPECT_TRUE(pill.rect.y() == 11 || pill.rect.y() == 11 + 26);
}

TEST(NoteCardLayout, HeadingsByLevelFoldsAndNotices)
{
    Content note = content("# First\nText\n###### Small print\nmore\n## Empty");
    // Set by hand to get the line about further headings without parsing a note that exceeds the
    // section limit.
    note.hiddenSectionCount = 1;
    QHCanvasNode node = noteNode();
    const R layout = layOut(node, note, std::numeric_limits<qreal>::max());
    // The search is in capitals because a level 6 heading is shown in upper case; the source says
    // "Small print".
    const auto small = textHolding(layout.body, "SMALL PRINT");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->text->runs[0].color, colors().muted);
    EXPECT_DOUBLE_EQ(small->text->runs[0].font.pointSizeF(), 12.75 * 16 / 15);
    EXPECT_EQ(small->text->lineHeight, 18);
    EXPECT_TRUE(textHolding(layout.body, "1 more headings"));
    // Sections with something to fold get a target; the empty last one does not.
    ASSERT_EQ(layout.foldTargets.size(), 2);
    EXPECT_EQ(layout.foldTargets[0].heading, "First");
    EXPECT_TRUE(layout.cardControl);
    // The control keeps its distance from the right edge: 300 - 38 = 262, and with a width of 30
    // it ends 8 short of the edge, the same as its top margin.
    EXPECT_EQ(*layout.cardControl, QRectF(300 - 38, 8, 30, 30));

    // A folded heading hides its blocks and shows a closed chevron; a subpath starts there.
    node.qhFolded = { "First" };
    // Both later headings are deeper than "First", so folding it hides them too and a single
    // chevron remains.
    const R folded = layOut(node, note, std::numeric_limits<qreal>::max());
    EXPECT_FALSE(textHolding(folded.body, "Text"));
    EXPECT_EQ(of<R::Chevron>(folded.body).size(), 1);
    node.qhFolded = {};
    node.subpath = "#Small print";
    const R started = layOut(node, note, std::numeric_limits<qreal>::max());
    EXPECT_TRUE(started.startsAtSection);
    EXPECT_FALSE(textHolding(started.body, "First"));
    // A subpath under a folded heading falls back to the whole note.
    node.qhFolded = { "First" };
    EXPECT_FALSE(layOut(node, note, std::numeric_limits<qreal>::max()).startsAtSection);
}

TEST(NoteCardLayout, MarksSitOnTheirGlyphs)
{
    const QFont body = CR::serifFont(16);
    const QFontMetricsF metrics(body);
    // The flags after the kind are bold, italic, strike and mark, so "x" is both code and
    // highlighted, and " gone" is struck through.
    QHCanvasRuns runs { Inline("ab ", Inline::Kind::text), Inline("x", Inline::Kind::code, false, false, false, true),
        Inline(" ", Inline::Kind::text), Inline("home", Inline::Kind::tag), Inline(" gone", Inline::Kind::text, false, false, true) };
    Content note = content("");
    // Replacing the intro bypasses the parser, so the test decides the exact runs. The width of
    // 400 leaves room for them on one line.
    note.intro = { Block::paragraph(runs) };
    const R layout = layOut(noteNode(400), note);
    const QList<R::Element> &elements = layout.body;

    const auto text = of<R::Text>(elements);
    ASSERT_EQ(text.size(), 1);
    const QString shown = text[0].text->text;
    // Code and tags are padded with a narrow no-break space, U+202F, on both sides, and a tag
    // gains its "#" here, since the run holds the bare name.
    EXPECT_TRUE(shown.contains(QString(QChar(0x202F)) + "x" + QChar(0x202F)));
    EXPECT_TRUE(shown.contains(QString(QChar(0x202F)) + "#home" + QChar(0x202F)));

    // The highlight comes first, then the code box, then the tag pill; the text; the strike line.
    const qsizetype highlight = indexOf<R::Box>(elements);
    // The search goes on after the first box, because highlight and code box share one type. They
    // are told apart by the border: the highlight has none.
    const qsizetype code = indexOf<R::Box>(elements, highlight + 1);
    const qsizetype pill = indexOf<R::Pill>(elements);
    const qsizetype textAt = indexOf<R::Text>(elements);
    const qsizetype strike = indexOf<R::Line>(elements);
    ASSERT_GE(highlight, 0);
    ASSERT_GT(code, highlight);
    EXPECT_GT(pill, code);
    EXPECT_GT(textAt, pill);
    EXPECT_GT(strike, textAt);
    const R::Box highlightBox = std::get<R::Box>(elements[highlight]);
    const R::Box codeBox = std::get<R::Box>(elements[code]);
    EXPECT_FALSE(highlightBox.stroke);
    EXPECT_EQ(codeBox.stroke, colors().codeBorder);
    // The code box starts where "ab " ends in the serif face.
    EXPECT_NEAR(codeBox.rect.x(), 12 + metrics.horizontalAdvance("ab "), 0.75);
    const QFontMetricsF fixed(CR::fixedFont(0.86 * 16));
    EXPECT_NEAR(codeBox.rect.height(), fixed.ascent() + fixed.descent() + 3, 0.01);
    EXPECT_NEAR(highlightBox.rect.height(), metrics.ascent() + metrics.descent() + 2, 0.01);
    // The strike line crosses at half the x-height above the baseline.
    const R::Line line = std::get<R::Line>(elements[strike]);
    // The baseline is worked out from the code box, whose 3 of extra height is 1.5 above and 1.5
    // below the glyphs.
    const qreal baseline = codeBox.rect.y() + 1.5 + fixed.ascent();
    EXPECT_NEAR(line.start.y(), baseline - metrics.xHeight() / 2, 0.01);
    EXPECT_EQ(line.color, colors().muted);
    // A struck text run turns muted.
    EXPECT_EQ(text[0].text->runs.last().color, colors().muted);
}

TEST(NoteCardLayout, WikiLinksOverTwoLinesGiveTwoTargets)
{
    QString words;
    for (int i = 0; i < 5; ++i)
        words += "word ";
    Content note = content("");
    note.intro = { Block::paragraph({ Inline("See ", Inline::Kind::text),
        Inline(words.trimmed(), Inline::Kind::wikiLink, false, false, false, false, "Target"),
        Inline(" after", Inline::Kind::text) }) };
    // The card's 200 leaves 176 between the insets, too little for the five words after "See ", so
    // the link breaks and needs an underline and a target on both lines.
    const R layout = layOut(noteNode(200), note);
    EXPECT_EQ(of<R::DashedLine>(layout.body).size(), 2);
    ASSERT_EQ(layout.linkTargets.size(), 2);
    EXPECT_EQ(layout.linkTargets[0].target, "Target");
    EXPECT_EQ(layout.linkTargets[1].target, "Target");
    EXPECT_GT(layout.linkTargets[1].rect.y(), layout.linkTargets[0].rect.y());
    // The links hit-test at their rectangles.
    EXPECT_EQ(layout.link(layout.linkTargets[1].rect.center()), std::optional<QString>("Target"));
}

TEST(NoteCardLayout, BlocksListsTablesAndPictures)
{
    const auto bodyOf = [](const QList<Block> &blocks, std::shared_ptr<QHCanvasPictureSource> pictures = {},
                            std::optional<qreal> reserve = std::nullopt, qreal width = 300) {
        Content note = content("");
        note.intro = blocks;
        return layOut(noteNode(width), note, 0, std::move(pictures), reserve);
    };
    const QHCanvasRuns one { Inline("one", Inline::Kind::text) };
    // The serif line height grows with the font size: 23 at size 15 becomes about 24.53 at 16.
    const qreal H = 23.0 * 16 / 15;

    // Bullets three apart, nine after the last; a deep item is indented like level 4.
    const R bullets = bodyOf({ Block::bullet(one, 0), Block::bullet(one, 0), Block::bullet(one, 6) });
    // A bullet gives two texts, its mark and then its words, so even indexes are marks and odd
    // ones the item texts.
    const QList<R::Text> dots = of<R::Text>(bullets.body);
    ASSERT_EQ(dots.size(), 6);
    const qreal lineHeight = dots[1].rect.height();
    EXPECT_DOUBLE_EQ(dots[2].rect.y() - dots[0].rect.y(), lineHeight + 3);
    // Level 6 is held to level 4: 4 × 16 = 64 of indent after the inset of 12, and 3 more before
    // the mark.
    EXPECT_DOUBLE_EQ(dots[4].rect.x(), 12 + 64 + 3);
    // From the top: 3 of padding, three lines, two gaps of 3, 9 after the last item and 6 at the
    // bottom, about 97.6 in all.
    EXPECT_DOUBLE_EQ(bullets.bodyHeight, 3 + 3 * lineHeight + 3 + 3 + 9 + 6);
    EXPECT_DOUBLE_EQ(dots[0].rect.height(), H);

    // A number item: its label with a full stop and a column of at least 22.
    const R numbered = bodyOf({ Block::numbered(10, one, 0) });
    const auto label = textHolding(numbered.body, "10.");
    ASSERT_TRUE(label);
    EXPECT_GE(textHolding(numbered.body, "one")->rect.x() - label->rect.x(), 22);

    // A narrow card keeps list text 40 wide.
    const R narrow = bodyOf({ Block::bullet(one, 4) }, {}, std::nullopt, 90);
    // A width of 90 leaves 66 between the insets, and level 4 takes 64 of that, so without the
    // floor almost nothing would be left for the words.
    EXPECT_EQ(textHolding(narrow.body, "one")->rect.width(), 40);

    // A task box and a struck, muted done task.
    const R task = bodyOf({ Block::task(QHCanvasTaskState::done, one, 0) });
    ASSERT_EQ(of<R::Checkbox>(task.body).size(), 1);
    EXPECT_EQ(of<R::Checkbox>(task.body)[0].state, QHCanvasTaskState::done);
    EXPECT_EQ(textHolding(task.body, "one")->text->runs[0].color, colors().muted);
    EXPECT_EQ(of<R::Line>(task.body).size(), 1);

    // A table of 2, 3 and 1 cells has three columns: four vertical lines, three row lines, a top.
    const QHCanvasRuns cell { Inline("c", Inline::Kind::text) };
    // The widest row sets the column count and shorter rows are filled up to it, so the grid has 3
    // + 1 horizontal and 4 vertical lines.
    const R table = bodyOf({ Block::table({ { cell, cell }, { cell, cell, cell }, { cell } }) });
    const QList<R::Line> lines = of<R::Line>(table.body);
    EXPECT_EQ(lines.size(), 3 + 1 + 4);
    EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(), [](const R::Line &l) { return l.start.x() == l.end.x(); }), 4);
    EXPECT_EQ(of<R::Box>(table.body).size(), 1);
    // The first row is shown bold and in capitals, so the case-sensitive "C" finds the header and
    // not the lower cells.
    EXPECT_EQ(textHolding(table.body, "C")->text->runs[0].font.bold(), true);

    // Pictures: a reserve for an unknown size, a known size fitted, a file that is no picture.
    auto sizes = std::make_shared<Sizes>();
    QHInlineImage photo;
    photo.reference = "photo.PNG";
    photo.alt = "A photo";
    // The source is still empty here. The reserve of 120 holds the space and draws nothing; with 9
    // after the block and padding of 3 and 6 the body is 138 high.
    const R reserved = bodyOf({ Block::image(photo, false) }, sizes, 120);
    EXPECT_TRUE(reserved.body.isEmpty());
    EXPECT_DOUBLE_EQ(reserved.bodyHeight, 3 + 129 + 6);
    EXPECT_TRUE(reserved.pictureReferences.contains("photo.PNG"));
    // The layout shares this source through the pointer, so the next call sees the new size.
    sizes->sizes.insert("photo.PNG", QSize(552, 276));
    const R shown = bodyOf({ Block::image(photo, false) }, sizes);
    ASSERT_EQ(of<R::Picture>(shown.body).size(), 1);
    // The width of 552 is fitted to the 276 between the insets, and the height is halved with it
    // to 138.
    EXPECT_EQ(of<R::Picture>(shown.body)[0].rect.size(), QSizeF(276, 138));
    EXPECT_TRUE(textHolding(shown.body, "A photo"));
    // With neither a size nor a reserve, a dashed box and an awaited picture stand in.
    const R awaited = bodyOf({ Block::image(photo, false) }, std::make_shared<Sizes>());
    EXPECT_EQ(of<R::DashedBox>(awaited.body).size(), 1);
    EXPECT_EQ(of<R::AwaitedPicture>(awaited.body).size(), 1);
    QHInlineImage pdf;
    pdf.reference = "files/report.pdf";
    pdf.alt = "Report";
    // The extension decides what counts as a picture. The two PDF blocks give one dashed box
    // between them, and no reference is collected for loading.
    const R document = bodyOf({ Block::image(pdf, false), Block::image(pdf, true) }, sizes);
    EXPECT_EQ(of<R::DashedBox>(document.body).size(), 1);
    EXPECT_TRUE(of<R::AwaitedPicture>(document.body).isEmpty());
    EXPECT_TRUE(document.pictureReferences.isEmpty());

    // The cut marker and the rule.
    const R cut = bodyOf({ Block::cut(), Block::rule() });
    const auto more = textHolding(cut.body, "More in the note…");
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->text->runs[0].font.italic());
    // The single line belongs to the rule; the cut marker is text alone.
    EXPECT_EQ(of<R::Line>(cut.body).size(), 1);
}
