/*
 * Builds task list contents by hand, lays them out as a card and checks the result point by point.
 * The helpers run in one direction: row and contentOf make the input, listNode makes the card,
 * laidOut runs the layout, and all, texts, textNamed and afterWords pick elements out of the
 * result. The heading is read from the layout's elements, the scrolling part from its body and
 * clicks from its targets. Many expectations are sums of shared measures: a 14 point margin, a 49
 * point header and a words column starting at 43. The last test also paints a layout and samples
 * its pixels.
 */
#include "QHCore/CanvasCards/QHCanvasCardRendering.h"

#include "tests/support/QHTestSupport.h"

#include <QTextLayout>

#include <gtest/gtest.h>

using R = QHCanvasCardLayout;
namespace CR = QHCanvasCardRenderer;

namespace {

// The default 340 by 440 is above the smallest card size, so expectations can use 340 as the real
// width. Tests pass smaller sizes to provoke clamping and wrapping, and a project to change the
// title and the foot.
QHCanvasNode listNode(qreal width = 340, qreal height = 440, std::optional<QString> project = std::nullopt)
{
    QHCanvasNode node;
    node.id = "list";
    node.width = width;
    node.height = height;
    node.setTaskList(QHCanvasTaskList { "today", project, std::nullopt, {} });
    return node;
}

// The status is stored twice: item.statusRaw belongs to the task and decides how the words look,
// r.statusRaw is what the circle shows. They start equal here; a test that wants a held row
// changes the second one afterwards.
QHWhiteboardTaskRow row(const QString &words, qint64 status = 0, QList<QHTaskCardText::Pill> pills = {},
    const QString &place = {})
{
    QHWhiteboardTaskRow r;
    r.item.id = QUuid::createUuid();
    r.item.text = words;
    r.item.statusRaw = status;
    r.words = words;
    r.statusRaw = status;
    r.pills = std::move(pills);
    r.place = place;
    return r;
}

// The count is summed from the rows handed in and hidden stays apart from it: 10 rows with 3
// hidden give a count of 10, and the foot then speaks of 13.
QHWhiteboardTaskListContent contentOf(QList<QHWhiteboardTaskListContent::Section> sections, int hidden = 0)
{
    QHWhiteboardTaskListContent content;
    content.title = "Today";
    content.emptyText = "Nothing for today.";
    content.sections = std::move(sections);
    // Reads content.sections because the parameter has already been moved from.
    for (const auto &section : content.sections)
        content.count += int(section.rows.size());
    content.hidden = hidden;
    return content;
}

// Goes through the general entry point, so the choice of the task list layout is exercised too. An
// empty optional gives the loading card.
R laidOut(const QHCanvasNode &node, const std::optional<QHWhiteboardTaskListContent> &content)
{
    QHCanvasCardInputs inputs;
    inputs.taskList = content;
    return CR::layout(node, inputs);
}

// Keeps the order in which the elements stand in the layout, so tests can address results by index
// and compare neighbours.
template <class T> QList<T> all(const QList<R::Element> &elements)
{
    QList<T> list;
    for (const R::Element &element : elements)
        if (const T *e = std::get_if<T>(&element))
            list.append(*e);
    return list;
}

// Comparing the whole list also shows that no unexpected text was laid out.
QStringList texts(const QList<R::Element> &elements)
{
    QStringList list;
    for (const R::Text &text : all<R::Text>(elements))
        list.append(text.text->text);
    return list;
}

// Searches the body, not the heading, and returns the first match, so rows in one test need
// distinct words. Section headings are laid out in capitals and have to be asked for that way.
std::optional<R::Text> textNamed(const R &layout, const QString &text)
{
    for (const R::Text &e : all<R::Text>(layout.body))
        if (e.text->text == text)
            return e;
    return std::nullopt;
}

// The elements that follow the words of the row, up to its status circle.
QList<R::Element> afterWords(const R &layout, const QString &words)
{
    // Relies on a row's circle coming after its words and strikes in the element order; stopping
    // there keeps the lines of later rows out. The result is also empty when the words are not
    // found, so tests that expect nothing here look the text up with textNamed as well.
    QList<R::Element> between;
    bool inside = false;
    for (const R::Element &element : layout.body) {
        if (const auto *text = std::get_if<R::Text>(&element); text && text->text->text == words) {
            inside = true;
            continue;
        }
        if (inside && std::holds_alternative<R::StatusCircle>(element))
            break;
        if (inside)
            between.append(element);
    }
    return between;
}

// Lays the text out again at the width of its rectangle, which makes it wrap as it does on the
// card.
int lineCount(const R::Text &text)
{
    QTextLayout set;
    text.text->layOut(set, text.rect.width(), std::nullopt, false);
    return set.lineCount();
}

} // namespace

TEST(TaskListCard, IsNeverSmallerThanItsSmallestSizeAndItsContentEndsTheBody)
{
    const QList<QHWhiteboardTaskListContent::Section> sections {
        { "Overdue", 0, { row("Water the beds"), row("Call the plumber", 1) } },
        { "Done Today", 0, { row("Pay rent", 2) } },
    };
    QHWhiteboardTaskListContent empty = contentOf({});
    // The five states a card can be in: no content, loading, empty, filled, and filled with hidden
    // tasks. Size and frames must not depend on which one it is.
    const std::optional<QHWhiteboardTaskListContent> contents[] = {
        std::nullopt,
        QHWhiteboardTaskListContent::loading(*listNode().taskList()),
        empty,
        contentOf(sections),
        contentOf(sections, 4),
    };
    for (const auto &content : contents) {
        // 100 by 100 is raised to 220 by 160. The header takes 49, which leaves 160 − 49 = 111 for
        // the body, and the control ends at the right margin: 176 + 30 = 220 − 14.
        const R small = laidOut(listNode(100, 100), content);
        EXPECT_EQ(small.size, QSizeF(220, 160));
        EXPECT_EQ(small.bodyFrame, QRectF(0, 49, 220, 111));
        EXPECT_EQ(small.cardControl, QRectF(176, 9, 30, 30));
        EXPECT_EQ(small.contentHeight, small.bodyHeight + 49);
        // Above the smallest size the node's own size is kept, and the control moves along with
        // the right edge: 356 + 30 = 400 − 14.
        const R large = laidOut(listNode(400, 300), content);
        EXPECT_EQ(large.size, QSizeF(400, 300));
        EXPECT_EQ(large.contentHeight, large.bodyHeight + 49);
        ASSERT_EQ(all<R::ListControl>(large.overlay).size(), 1);
        EXPECT_EQ(all<R::ListControl>(large.overlay)[0].rect, QRectF(356, 9, 30, 30));
    }
    // The entry point takes a task list before a shape.
    QHCanvasNode shaped = listNode();
    // Both a task list and a shape are set, so the result shows which of them wins.
    shaped.qhShape = "star";
    EXPECT_FALSE(laidOut(shaped, std::nullopt).shape);
    EXPECT_EQ(texts(laidOut(shaped, std::nullopt).body), QStringList({ "Loading tasks…" }));
}

TEST(TaskListCard, LoadingAndEmptyListsSayWhy)
{
    // Without content: the tab's title, no count, no rows.
    const R waiting = laidOut(listNode(), std::nullopt);
    EXPECT_EQ(texts(waiting.elements), QStringList({ "Today" }));
    EXPECT_EQ(all<R::Line>(waiting.elements).size(), 1);
    EXPECT_EQ(texts(waiting.body), QStringList({ "Loading tasks…" }));
    // 63 is the 49 point header plus a 14 point margin.
    EXPECT_EQ(all<R::Text>(waiting.body)[0].rect.topLeft(), QPointF(14, 63));
    EXPECT_TRUE(waiting.taskRows.isEmpty());
    EXPECT_FALSE(waiting.showAllTarget);
    EXPECT_EQ(texts(laidOut(listNode(340, 440, "Garden"), std::nullopt).elements), QStringList({ "Today · Garden" }));

    QHCanvasNode plain;
    plain.width = 340;
    plain.height = 440;
    // This node carries no task list, so the layout is called directly, and the title falls back
    // to a general word.
    EXPECT_EQ(texts(CR::taskListCardLayout(plain, std::nullopt, QHCanvasPalette::plain(), Qt::white, Qt::gray, {}).elements),
        QStringList({ "Tasks" }));

    // Still loading: the content's title and no count.
    QHWhiteboardTaskListContent loading = QHWhiteboardTaskListContent::loading(*listNode().taskList());
    // The node alone would give "Today", so this title can only come from the content.
    loading.title = "Today · Work";
    EXPECT_EQ(texts(laidOut(listNode(), loading).elements), QStringList({ "Today · Work" }));

    // Loaded and empty: the count beside the title and the tab's sentence.
    const R empty = laidOut(listNode(), contentOf({}));
    EXPECT_EQ(texts(empty.elements), QStringList({ "Today", "0" }));
    const auto header = all<R::Text>(empty.elements);
    EXPECT_EQ(header[1].rect.left(), header[0].rect.right() + 8);
    EXPECT_EQ(texts(empty.body), QStringList({ "Nothing for today." }));
    // The sentence starts at 63, and below its height come 8 and 6 points of space.
    EXPECT_EQ(empty.contentHeight, 63 + all<R::Text>(empty.body)[0].rect.height() + 8 + 6);
}

TEST(TaskListCard, SectionsRowsAndTheirTargets)
{
    QHWhiteboardTaskListContent content = contentOf({
        { "Garden", 0, { row("Water the beds", 0, {}, "Plan · Outside") } },
        { "Beds", 6, { row("Dig") } },
    });
    // The hold is set on the row after it was built, so the task itself keeps status 0 while the
    // circle is expected to show 1.
    content.sections[1].rows[0].holdProgress = 0.5;
    content.sections[1].rows[0].statusRaw = 1;
    const R layout = laidOut(listNode(), content);

    const auto garden = textNamed(layout, "GARDEN");
    const auto beds = textNamed(layout, "BEDS");
    ASSERT_TRUE(garden && beds);
    EXPECT_EQ(garden->rect.topLeft(), QPointF(14, 57));
    // The second section's 6 moves its heading from 14 to 62, which is 8 points for each step. The
    // width shrinks by the same amount, so the heading still ends at the right margin.
    EXPECT_EQ(beds->rect.left(), 62);
    EXPECT_EQ(beds->rect.width(), 340 - 62 - 14);

    ASSERT_EQ(layout.taskRows.size(), 2);
    const R::TaskRowTarget first = layout.taskRows[0];
    const R::TaskRowTarget second = layout.taskRows[1];
    EXPECT_EQ(first.id, content.sections[0].rows[0].item.id);
    EXPECT_EQ(first.circle.size(), QSizeF(19, 19));
    EXPECT_EQ(first.circle.left(), 14);
    // The menu ends at the margin, 304 + 22 = 340 − 14. It is 18 high beside a 19 point circle,
    // and the half point centres it.
    EXPECT_EQ(first.menu, QRectF(304, first.circle.top() + 0.5, 22, 18));
    EXPECT_EQ(first.row.top(), garden->rect.bottom() + 4);
    // The next section begins 6 below the row's separator.
    EXPECT_EQ(beds->rect.top(), first.row.bottom() + 1 + 6);
    const auto words = textNamed(layout, "Water the beds");
    const auto place = textNamed(layout, "Plan · Outside");
    ASSERT_TRUE(words && place);
    // The column starts at 14 + 19 + 10 = 43 and is 340 − 83 = 257 wide, so it ends at 300, 4
    // points before the menu.
    EXPECT_EQ(words->rect, QRectF(43, first.row.top() + 4, 257, words->rect.height()));
    EXPECT_EQ(place->rect.top(), words->rect.bottom() + 4);
    EXPECT_EQ(first.row.bottom(), place->rect.bottom() + 9);

    // The held row shows its held status and its ring, 4 points around the circle.
    const auto circles = all<R::StatusCircle>(layout.body);
    ASSERT_EQ(circles.size(), 2);
    EXPECT_EQ(circles[1].status, 1);
    EXPECT_EQ(circles[1].color, QHCanvasToneColors::standard(QHTaskCardText::Tone::yellow, false).text);
    const auto rings = all<R::HoldRing>(layout.body);
    ASSERT_EQ(rings.size(), 1);
    EXPECT_EQ(rings[0].rect, second.circle.adjusted(-4, -4, 4, 4));
    EXPECT_EQ(rings[0].progress, 0.5);

    // Clicks on the card: the card point is the body point while the body is not scrolled.
    EXPECT_EQ(layout.taskRow(first.circle.center(), 0), (R::TaskRowHit { first.id, R::TaskRowPart::circle }));
    EXPECT_EQ(layout.taskRow(words->rect.center(), 0), (R::TaskRowHit { first.id, R::TaskRowPart::row }));
    EXPECT_EQ(layout.taskRow(first.menu.center(), 0), (R::TaskRowHit { first.id, R::TaskRowPart::menu }));
    // At y 30 the point lies in the 49 point header, above the body, so no row may answer.
    EXPECT_EQ(layout.taskRow(QPointF(100, 30), 0), std::nullopt);
}

// Tells three causes apart: a finished task is muted and struck, a dimmed row is muted only, and a
// held status changes the circle but not the words.
TEST(TaskListCard, FinishedRowsAreMutedAndStruckLineByLine)
{
    const QString longWords = "Prune the apple trees along the south wall before the frost comes back again";
    QHWhiteboardTaskRow dimmed = row("Review the plan", 1);
    dimmed.isDimmed = true;
    // Clicked to done but not written yet: the circle shows it, the words follow the task.
    QHWhiteboardTaskRow held = row("Held", 0);
    held.statusRaw = 2;
    const QHWhiteboardTaskListContent content = contentOf({ { "Today", 0,
        { row(longWords, 2), row("Water", 3), dimmed, row("Open one"), held } } });
    const QHCanvasPalette &palette = QHCanvasPalette::plain();
    const R layout = laidOut(listNode(), content);

    const auto done = textNamed(layout, longWords);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text->runs[0].color, palette.muted);
    const int lines = lineCount(*done);
    // Two lines are needed for the test to mean anything, and strikes[1] is read further down.
    ASSERT_GE(lines, 2);
    const auto strikes = all<R::Line>(afterWords(layout, longWords));
    // One strike for each wrapped line, not one across the whole block.
    ASSERT_EQ(strikes.size(), lines);
    for (const R::Line &strike : strikes) {
        EXPECT_EQ(strike.color, palette.muted);
        EXPECT_EQ(strike.start.y(), strike.end.y());
        EXPECT_GT(strike.start.y(), done->rect.top());
        EXPECT_LT(strike.end.y(), done->rect.bottom());
        // A strike stays within the words column, which runs from 43 to 300.
        EXPECT_GE(strike.start.x(), 43);
        EXPECT_LE(strike.end.x(), 43 + 257);
    }
    EXPECT_LT(strikes[0].start.y(), strikes[1].start.y());
    EXPECT_EQ(all<R::Line>(afterWords(layout, "Water")).size(), 1);

    // In progress but dimmed: muted, never struck.
    EXPECT_EQ(textNamed(layout, "Review the plan")->text->runs[0].color, palette.muted);
    EXPECT_TRUE(afterWords(layout, "Review the plan").isEmpty());
    EXPECT_EQ(textNamed(layout, "Open one")->text->runs[0].color, palette.ink);
    EXPECT_TRUE(afterWords(layout, "Open one").isEmpty());
    EXPECT_EQ(textNamed(layout, "Held")->text->runs[0].color, palette.ink);
    EXPECT_TRUE(afterWords(layout, "Held").isEmpty());
    // The held row stands last, so its circle is the last one: it shows 2 although the words above
    // are still in ink.
    EXPECT_EQ(all<R::StatusCircle>(layout.body).last().status, 2);
}

TEST(TaskListCard, PillsWrapBelowAndAreCutToTheColumn)
{
    using Tone = QHTaskCardText::Tone;
    const QString wide = QString("Scheduled for a very long time indeed ").repeated(4);
    const QHWhiteboardTaskListContent content = contentOf({ { "Today", 0,
        { row("Water", 0, { { "Today", std::nullopt, Tone::yellow }, { "High priority and much more besides", std::nullopt, Tone::red } }),
            row("Dig", 0, { { wide, std::nullopt, Tone::blue } }) } } });
    // A narrow card: the column is 220 − 83 = 137 wide.
    const R layout = laidOut(listNode(220, 400), content);
    const auto pills = all<R::Pill>(layout.body);
    ASSERT_EQ(pills.size(), 3);
    EXPECT_EQ(pills[0].rect.left(), 43);
    EXPECT_EQ(pills[0].rect.height(), 21);
    // Half of the height of 21, which makes the ends round.
    EXPECT_EQ(pills[0].radius, 10.5);
    EXPECT_EQ(pills[0].color, QHCanvasToneColors::standard(Tone::yellow, false).fill);
    EXPECT_EQ(pills[1].rect.left(), 43);
    // The second pill does not fit beside the first and starts a new line: 21 points of pill and a
    // gap of 4.
    EXPECT_EQ(pills[1].rect.top(), pills[0].rect.top() + 25);
    // A pill wider than the column is cut to exactly the column's 137 points.
    EXPECT_EQ(pills[1].rect.width(), 137);
    EXPECT_EQ(pills[2].rect.width(), 137);
    const auto text = textNamed(layout, wide);
    ASSERT_TRUE(text);
    // The text keeps 7 points free on both sides of the pill, so it starts at 43 + 7 = 50. The
    // lookup by the full string works because the element keeps the uncut text.
    EXPECT_EQ(text->rect.width(), 137 - 14);
    EXPECT_EQ(text->rect.left(), 50);
    EXPECT_EQ(text->text->runs[0].color, QHCanvasToneColors::standard(Tone::blue, false).text);
    EXPECT_EQ(layout.taskRows[0].row.bottom(), pills[1].rect.bottom() + 9);
}

TEST(TaskListCard, TheFootLeadsToTheTasksView)
{
    QList<QHWhiteboardTaskRow> rows;
    for (int i = 0; i < 10; ++i)
        rows.append(row(QString("Task %1").arg(i)));
    // 10 rows shown and 3 hidden make the 13 in the foot.
    const QHWhiteboardTaskListContent content = contentOf({ { "Today", 0, rows } }, 3);

    const R layout = laidOut(listNode(), content);
    const auto foot = textNamed(layout, "Show all 13 in the Tasks view");
    ASSERT_TRUE(foot);
    EXPECT_EQ(foot->rect.left(), 14);
    EXPECT_EQ(foot->text->runs[0].color, QHCanvasPalette::plain().accent);
    // The first point below the last row's separator, from which the foot is measured.
    const qreal y1 = layout.taskRows.last().row.bottom() + 1;
    EXPECT_EQ(foot->rect.top(), y1 + 8);
    // The target spans the whole card width and is taller than its text: it begins 6 points above
    // it and ends 8 below it, at y1 + height + 16. The content ends 6 points after that.
    EXPECT_EQ(layout.showAllTarget, QRectF(0, y1 + 2, 340, foot->rect.height() + 14));
    EXPECT_EQ(layout.contentHeight, y1 + foot->rect.height() + 16 + 6);

    R scrolled = layout;
    scrolled.scrollOffset = layout.maxScrollOffset();
    // If the content fitted into the card there would be no offset, and the next check would say
    // nothing about scrolling.
    ASSERT_GT(scrolled.scrollOffset, 0);
    // The target is kept in unscrolled body points, so the offset is subtracted to get the point
    // on the card.
    EXPECT_TRUE(scrolled.isOnShowAll(QPointF(100, layout.showAllTarget->center().y() - scrolled.scrollOffset)));
    EXPECT_FALSE(layout.isOnShowAll(QPointF(100, 30)));

    // With a project on the node the foot leaves the number out.
    EXPECT_TRUE(textNamed(laidOut(listNode(340, 440, "Garden"), content), "Show all in the Tasks view"));
    // Without hidden tasks there is no foot to click.
    EXPECT_FALSE(laidOut(listNode(), contentOf({ { "Today", 0, rows } })).showAllTarget);
}

TEST(TaskListCard, TheCardDrawsItsCirclesAndPills)
{
    using Tone = QHTaskCardText::Tone;
    const QHWhiteboardTaskListContent content = contentOf({ { "Garden", 0,
        { row("Pay rent", 2, { { "Due today", std::nullopt, Tone::blue } }, "Plan"), row("Water the beds") } } }, 2);
    const R layout = laidOut(listNode(), content);
    const QImage picture = CR::image(layout, 2);
    ASSERT_FALSE(picture.isNull());
    // The picture is written only when the variable names a folder; the checks below do not depend
    // on it.
    if (const QByteArray folder = qgetenv("QH_ARTIFACTS_DIR"); !folder.isEmpty())
        picture.save(QString::fromLocal8Bit(folder) + "/task-list-card.png");
    // The image is painted at scale 2, so card points are doubled to find their pixel.
    const auto pixel = [&picture](const QPointF &p) { return picture.pixelColor(int(p.x() * 2), int(p.y() * 2)); };
    // Allows a difference of 8 in each channel, since blending and rounding need not hit the exact
    // colour.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
    };
    const QColor paper = QHCanvasPalette::plain().paper;
    // The pill's tint over the card, beside its text.
    const QRectF pill = all<R::Pill>(layout.body)[0].rect;
    const QHCanvasToneColors blue = QHCanvasToneColors::standard(Tone::blue, false);
    const qreal a = blue.fill.alphaF();
    // The fill is translucent, so the expected colour is mixed by hand: with an alpha of 0.25 it
    // would be a quarter fill and three quarters paper.
    const QColor tinted = QColor::fromRgbF(float(a * blue.fill.redF() + (1 - a) * paper.redF()),
        float(a * blue.fill.greenF() + (1 - a) * paper.greenF()), float(a * blue.fill.blueF() + (1 - a) * paper.blueF()));
    // 3 points from the left edge is still inside the 7 points kept free of text.
    EXPECT_TRUE(near(pixel({ pill.left() + 3, pill.center().y() }), tinted)) << pixel({ pill.left() + 3, pill.center().y() }).name().toStdString();
    // The done circle is filled with the green tone's text colour above its check mark.
    const QRectF circle = layout.taskRows[0].circle;
    const QColor green = QHCanvasToneColors::standard(Tone::green, false).text;
    // 4 points below the top edge is inside the disc but clear of the check mark.
    EXPECT_TRUE(near(pixel({ circle.center().x(), circle.top() + 4 }), green))
        << pixel({ circle.center().x(), circle.top() + 4 }).name().toStdString();
    // The open circle is only a ring: paper inside.
    const QRectF open = layout.taskRows[1].circle;
    EXPECT_TRUE(near(pixel(open.center()), paper));
}
