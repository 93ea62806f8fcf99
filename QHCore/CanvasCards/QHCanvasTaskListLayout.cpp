// The task-list card: a fixed header with the list's title, its count and the list button, over
// a body that scrolls: section captions, task rows with their status circles, words, pills and
// places, and the line that leads to the Tasks view when the card leaves tasks out.

#include "QHCore/CanvasCards/QHCanvasCardRendering.h"

#include <QTextLayout>

#include <cmath>

using Layout = QHCanvasCardLayout;
namespace CR = QHCanvasCardRenderer;

namespace {

constexpr qreal headerHeight = 48;
// Leaves the 14 margin, the 19 wide status circle and a gap of 10. Captions and messages start at
// the margin instead.
constexpr qreal wordsLeft = 43;

QFont semibold(qreal size)
{
    QFont font = CR::systemFont(size);
    font.setWeight(QFont::DemiBold);
    // The weight is changed on a copy of the cached font, which is then bound to the text device
    // again so that it is measured at the same resolution as the other card fonts.
    return QFont(font, CR::textDevice());
}

QHCanvasTextRef textOf(const QString &text, const QFont &font, const QColor &colour, qreal lineSpacing)
{
    auto styled = std::make_shared<QHCanvasText>();
    styled->append(text, CR::textAttributes(font, colour, false, lineSpacing));
    return styled;
}

qreal naturalWidth(const QHCanvasText &text)
{
    // The tiny subtraction keeps rounding noise from adding a whole unit: 40.0000000001 becomes
    // 40, not 41.
    return std::ceil(text.naturalSize().width() - 1e-9);
}

qreal oneLineHeight(const QHCanvasText &text)
{
    // The height without wrapping. A line feed in the text still starts a new line and is counted.
    return std::ceil(text.naturalSize().height() - 1e-9);
}

// Lays the body out from its top, y growing downwards, in card coordinates.
class TaskListBody {
public:
    // The node, palette, tone function and layout are kept by reference and must outlive this
    // object. The word column ends 40 before the card's right edge, 4 short of the row menu: a
    // width of 300 gives a column of 217, from 43 to 260.
    TaskListBody(const QHCanvasNode &node, const QHCanvasPalette &palette, const QColor &fill, qreal width,
        const std::function<QHCanvasToneColors(QHTaskCardText::Tone)> &tone, Layout &layout)
        : m_node(node)
        , m_palette(palette)
        , m_fill(fill)
        , m_width(width)
        , m_columnWidth(std::max(width - 83, 40.0))
        , m_rule(QHCanvasPalette::mix(palette.muted, 0.22, fill))
        , m_tone(tone)
        , m_layout(layout)
    {
    }

    // Stands in for the sections, so it sets the running position from fixed numbers instead of
    // advancing it.
    void message(const QString &text)
    {
        const QHCanvasTextRef set = textOf(text, CR::systemFont(13), m_palette.muted, 1);
        const qreal height = set->measuredHeight(m_width - 28);
        m_layout.body.append(Layout::Text { set, QRectF(14, 63, m_width - 28, height) });
        m_y = 63 + height + 8;
    }

    void section(const QHWhiteboardTaskListContent::Section &section, bool first)
    {
        // Each level indents the caption by 12, up to four levels: depth 2 starts at 38, depth 9
        // at 62 like depth 4. The rows below are not indented.
        const qreal x = 14 + 12 * std::min(std::max(section.depth, 0), 4);
        const qreal width = std::max(m_width - x - 14, 1.0);
        const QHCanvasTextRef caption = textOf(section.title.toUpper(), semibold(13), m_palette.muted, 1);
        // The first caption needs no gap above it, as the starting position already holds one.
        if (!first)
            m_y += 6;
        const qreal height = caption->measuredHeight(width);
        m_layout.body.append(Layout::Text { caption, QRectF(x, m_y, width, height) });
        m_y += height + 4;
        for (const QHWhiteboardTaskRow &row : section.rows)
            this->row(row);
    }

    void row(const QHWhiteboardTaskRow &row)
    {
        // The top of the row is kept because m_y moves down past words, pills and place, and the
        // row's target is measured from here at the end.
        const qreal y0 = m_y;
        const qreal d = m_columnWidth;
        const QHCanvasToneColors colours = m_tone(QHTaskCardText::stateTone(row.statusRaw));
        // Read from the item's own status, while the circle and its colour use the row's status;
        // the two need not agree.
        const bool finished = row.item.statusRaw != 0 && row.item.statusRaw != 1;
        const QColor wordsColour = row.isDimmed || finished ? m_palette.muted : m_palette.ink;
        // Empty text measures 0 high, so a space stands in to give the row one line for its circle
        // and menu to centre on.
        const QHCanvasTextRef words
            = textOf(row.words.isEmpty() ? QStringLiteral(" ") : row.words, CR::systemFont(16), wordsColour, 1.5);
        const qreal n = words->measuredHeight(d);
        const QRectF wordsRect(wordsLeft, y0 + 4, d, n);
        m_layout.body.append(Layout::Text { words, wordsRect });
        // The strikes get the same rectangle as the words, so that both layouts break at the same
        // places.
        if (finished)
            m_layout.body.append(CR::strikeLines(*words, m_palette.muted, wordsRect));

        // Half the height of the first line, so that circle and menu stay beside it when the words
        // wrap. With a line of 20, m is 10 and the 19 high circle starts at y0 + 4.5.
        const qreal m = std::min(lineHeight(), n) / 2;
        const QRectF circle(14, y0 + 4 + m - 9.5, 19, 19);
        m_layout.body.append(Layout::StatusCircle { circle, int(row.statusRaw), colours.text, m_fill });
        // Tests whether a progress is present, not its value, so a progress of 0 also adds a ring.
        // The ring stands 4 outside the circle.
        if (row.holdProgress)
            m_layout.body.append(Layout::HoldRing { circle.adjusted(-4, -4, 4, 4), *row.holdProgress, colours.text });
        const QRectF menu(m_width - 36, y0 + 4 + m - 9, 22, 18);
        m_layout.body.append(Layout::RowMenu { menu, m_palette.muted });
        m_y = y0 + 4 + n;

        if (!row.pills.isEmpty()) {
            m_y += 5;
            qreal x = wordsLeft;
            for (const QHTaskCardText::Pill &pill : row.pills) {
                const QHCanvasToneColors pillColours = m_tone(pill.tone);
                const QHCanvasTextRef text = textOf(pill.text, CR::systemFont(13), pillColours.text, 0);
                // One unit of slack keeps a pill's text from wrapping through rounding. The cap
                // leaves 7 of padding on both sides within the column.
                const qreal tw = std::max(std::min(naturalWidth(*text) + 1, d - 14), 1.0);
                const qreal pw = tw + 14;
                // A pill that would pass the column's end moves to a new line, unless it is
                // already first there, which would leave an empty line. In a column from 43 to
                // 260, a pill of 100 puts the next at 148; one of 120 would end at 268 and so
                // wraps.
                if (x > wordsLeft && x + pw > wordsLeft + d) {
                    x = wordsLeft;
                    // The pill height of 21 and a gap of 4.
                    m_y += 25;
                }
                m_layout.body.append(Layout::Pill { QRectF(x, m_y, pw, 21), pillColours.fill, 10.5 });
                const qreal ph = text->measuredHeight(tw);
                m_layout.body.append(Layout::Text { text, QRectF(x + 7, m_y + 10.5 - ph / 2, tw, ph) });
                x += pw + 5;
            }
            // Added once after the loop, since wrapping has already moved m_y to the top of the
            // last pill line.
            m_y += 21;
        }
        if (!row.place.isEmpty()) {
            const QHCanvasTextRef place = textOf(row.place, CR::systemFont(13), m_palette.muted, 0);
            // The rectangle gets the unwrapped height, so when a long place wraps to the column,
            // the lines beyond that height are left out.
            const qreal p = oneLineHeight(*place);
            m_layout.body.append(Layout::Text { place, QRectF(wordsLeft, m_y + 4, d, p) });
            m_y += 4 + p;
        }
        m_y += 9;
        // The target spans the full card width, not just the words. It must be recorded after the
        // bottom padding and before the rule, which lies between two rows.
        m_layout.taskRows.append({ row.item.id, QRectF(0, y0, m_width, m_y - y0), circle, menu });
        m_layout.body.append(Layout::Line { QPointF(wordsLeft, m_y), QPointF(m_width - 14, m_y), m_rule, 0.5 });
        m_y += 1;
    }

    void showAll(int total)
    {
        const qreal y1 = m_y;
        const bool hasProject = m_node.taskList() && m_node.taskList()->project;
        // A list with a project gets no number. Otherwise 30 laid out rows and 12 hidden tasks
        // read as 42.
        const QString text = hasProject
            ? QStringLiteral("Show all in the Tasks view")
            : QStringLiteral("Show all ") + QString::number(total) + QStringLiteral(" in the Tasks view");
        const QHCanvasTextRef set = textOf(text, CR::systemFont(13), m_palette.accent, 1);
        const qreal s = set->measuredHeight(m_width - 28);
        m_layout.body.append(Layout::Text { set, QRectF(14, y1 + 8, m_width - 28, s) });
        // The target reaches beyond the text, from 2 below y1 down to where m_y lands, and across
        // the whole card.
        m_layout.showAllTarget = QRectF(0, y1 + 2, m_width, s + 14);
        m_y = y1 + s + 16;
    }

    void grow(qreal by) { m_y += by; }
    qreal y() const { return m_y; }

private:
    // One line of the words' face, to centre the circle and the menu on the first line.
    qreal lineHeight()
    {
        // Measured once and kept, as the rows share one face and size. The sample has an ascender
        // and a descender, and its colour has no effect on the height.
        if (!m_lineHeight)
            m_lineHeight = oneLineHeight(*textOf(QStringLiteral("Ag"), CR::systemFont(16), m_palette.ink, 1.5));
        return *m_lineHeight;
    }

    const QHCanvasNode &m_node;
    const QHCanvasPalette &m_palette;
    QColor m_fill;
    qreal m_width;
    qreal m_columnWidth;
    QColor m_rule;
    const std::function<QHCanvasToneColors(QHTaskCardText::Tone)> &m_tone;
    Layout &m_layout;
    // The header of 48, its rule of 1 and a gap of 8.
    qreal m_y = 57;
    std::optional<qreal> m_lineHeight;
};

} // namespace

// Builds the header straight into the layout, then lets TaskListBody append the scrolling part and
// its targets. Missing content still gives a complete card, titled from the node and with a
// loading message.
QHCanvasCardLayout QHCanvasCardRenderer::taskListCardLayout(const QHCanvasNode &node,
    const std::optional<QHWhiteboardTaskListContent> &content, const QHCanvasPalette &palette, const QColor &fill,
    const QColor &border, const std::function<QHCanvasToneColors(QHTaskCardText::Tone)> &tone)
{
    // Must stay a named local: the body keeps a reference to it. The fallback copies the dark flag
    // and so holds no reference to the palette.
    const std::function<QHCanvasToneColors(QHTaskCardText::Tone)> tones = tone
        ? tone
        : [dark = palette.isDark](QHTaskCardText::Tone t) { return QHCanvasToneColors::standard(t, dark); };
    const qreal w = std::max(node.width, QHWhiteboardTaskLists::minimumSize.width());
    const qreal h = std::max(node.height, QHWhiteboardTaskLists::minimumSize.height());
    Layout layout;
    layout.size = QSizeF(w, h);
    const QColor rule = QHCanvasPalette::mix(palette.muted, 0.22, fill);

    // The header: the title, the count and the list button.
    QString title;
    std::optional<QString> countLabel;
    if (content) {
        title = content->title;
        // While loading there is no count, and the title may use its space.
        if (!content->isLoading)
            countLabel = QString::number(content->count);
    } else {
        const std::optional<QHCanvasTaskList> list = node.taskList();
        title = list ? list->title() : QStringLiteral("Tasks");
    }
    QHCanvasTextRef count;
    qreal c = 0;
    if (countLabel) {
        count = textOf(*countLabel, systemFont(13), palette.muted, 0);
        c = naturalWidth(*count) + 2;
    }
    const QHCanvasTextRef titleText = textOf(title, semibold(18), palette.heading, 0);
    const qreal t = naturalWidth(*titleText) + 2;
    const qreal titleHeight = oneLineHeight(*titleText);
    // 68 is the left margin of 14 plus 54 kept free at the right for the button. At a width of 300
    // with a count 18 wide, the title gets at most 206 and ends at 220; the count runs from 228 to
    // 246, which is 54 from the edge.
    const qreal available = w - 68 - (countLabel ? c + 8 : 0);
    const qreal titleWidth = std::max(std::min(available, t), 20.0);
    const QRectF titleRect(14, 24 - titleHeight / 2, titleWidth, titleHeight);
    layout.elements.append(Layout::Text { titleText, titleRect });
    if (count) {
        const qreal hc = oneLineHeight(*count);
        layout.elements.append(Layout::Text { count, QRectF(titleRect.right() + 8, 24 - hc / 2 + 1, c, hc) });
    }
    layout.elements.append(Layout::Line { QPointF(0, headerHeight), QPointF(w, headerHeight), rule, 1 });
    const QRectF control(w - 44, 9, Layout::cardControlSide, Layout::cardControlSide);
    layout.overlay.append(Layout::ListControl { control, QHCanvasPalette::mix(palette.ink, 0.1, fill), palette.ink });
    layout.cardControl = control;

    // The body.
    TaskListBody body(node, palette, fill, w, tones, layout);
    // Loading wins over any sections the content already holds.
    if (!content || content->isLoading) {
        body.message(QStringLiteral("Loading tasks…"));
    } else if (content->sections.isEmpty()) {
        body.message(content->emptyText);
    } else {
        int rows = 0;
        for (qsizetype i = 0; i < content->sections.size(); ++i) {
            body.section(content->sections.at(i), i == 0);
            // Counted here because hidden covers just the tasks left out, while the closing line
            // names the total.
            rows += int(content->sections.at(i).rows.size());
        }
        if (content->hidden > 0)
            body.showAll(content->hidden + rows);
    }
    // The bottom margin has to be added before the body's heights are read below.
    body.grow(6);

    layout.background = fill;
    layout.border = border;
    layout.borderWidth = 1;
    layout.cornerRadius = 10;
    layout.hasShadow = true;
    layout.bodyFrame = QRectF(0, headerHeight + 1, w, h - headerHeight - 1);
    layout.startsAtSection = false;
    layout.scrollOffset = 0;
    // Measured from the same origin as bodyFrame, so the two can be compared: a body ending at 349
    // is 300 high, and in a card of 249 the frame shows 200 of it. contentHeight counts from the
    // card's top instead.
    layout.bodyHeight = body.y() - (headerHeight + 1);
    layout.isComplete = true;
    layout.showsOpenArrows = false;
    layout.isClipped = false;
    layout.contentHeight = body.y();
    return layout;
}

QList<QHCanvasCardLayout::Element> QHCanvasCardRenderer::strikeLines(
    const QHCanvasText &text, const QColor &color, const QRectF &rect)
{
    QList<Layout::Element> lines;
    if (text.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return lines;
    QTextLayout set;
    // Uses the width and height limit that drawing uses, so the line breaks match. Colours are
    // left out, as just the positions matter.
    text.layOut(set, rect.width(), rect.height(), false);
    for (int i = 0; i < set.lineCount(); ++i) {
        const QTextLine line = set.lineAt(i);
        // Lines that did not fit were parked far below.
        if (line.y() > rect.height())
            continue;
        // The baseline raised by about a third of the ascent, through the small letters: with an
        // ascent of 15 the stroke lies 10.2 below the line's top.
        const qreal y = rect.top() + line.y() + line.ascent() - 0.32 * line.ascent();
        const qreal x = rect.left() + line.x();
        lines.append(Layout::Line { QPointF(x, y), QPointF(x + line.naturalTextWidth(), y), color, 1 });
    }
    return lines;
}
