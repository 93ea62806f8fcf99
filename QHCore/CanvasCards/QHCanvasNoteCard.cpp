// The note card: tag pills, the title, the body of the note's digest (the intro, then each
// visible section under its foldable heading) laid out only as far as the card shows plus its
// reach, and the footer with the task ring, the done count and the date.

#include "QHCore/CanvasCards/QHCanvasCardRendering.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHDateTemplate.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>
#include <limits>
#include <mutex>

using Layout = QHCanvasCardLayout;
using Inline = QHCanvasInline;
using Block = QHCanvasBlock;
namespace CR = QHCanvasCardRenderer;

namespace {

// Scales most text sizes and line heights in this card: a size of 15 becomes 16, which equals
// bodySize.
constexpr qreal k = 16.0 / 15.0;
constexpr qreal padding = 12;
constexpr qreal bodySize = 16;
// About 24.53 points, left unrounded, whereas the title and headings round their line height to
// whole points.
const qreal bodyLine = 23 * k;
// Means "no limit": as m_bottomLimit it is never below the cursor, so nothing stops the layout
// early.
constexpr qreal greatest = std::numeric_limits<qreal>::max();
// The character set around inline code and tags, so that their boxes clear the glyphs.
const QChar narrowSpace(0x202F);

enum class Face { serif, system, fixed };

// A face at a size with the traits asked for; "medium" is the semibold weight of the interface
// face that small labels use.
QFont face(Face which, qreal size, bool bold = false, bool italic = false, bool medium = false)
{
    QFont font;
    switch (which) {
    case Face::serif:
        font = CR::serifFont(size);
        break;
    case Face::system:
        font = CR::systemFont(size);
        break;
    case Face::fixed:
        font = CR::fixedFont(size);
        break;
    }
    // A plain font is returned as the renderer made it. Once a trait is set, the font is built
    // again for the text device at the end, so that measuring uses that device.
    if (!bold && !italic && !medium)
        return font;
    // Bold wins when both bold and medium are asked for.
    if (bold)
        font.setWeight(QFont::Bold);
    else if (medium)
        font.setWeight(QFont::DemiBold);
    if (italic)
        font.setItalic(true);
    return QFont(font, CR::textDevice());
}

// Takes the font by value, so the caller's font keeps its spacing. A negative spacing moves the
// letters closer together.
QFont kerned(QFont font, qreal spacing)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// Halves go away from zero, so 22.5 becomes 23.
qreal roundedHalfAway(qreal value)
{
    return std::round(value);
}

// The tiny amount taken off first keeps floating-point noise from adding a whole point:
// 48.0000000001 gives 48, while 48.01 gives 49.
qreal ceilPoint(qreal value)
{
    return std::ceil(value - 1e-9);
}

// A path without a slash is returned whole; one that ends in a slash gives an empty string.
QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

enum class MarkKind { pill, code, highlight, strike, link };

// A decorated range of the joined text. Start and length count characters of the text as shown,
// padding included. The font is the run's own and is kept for its metrics; stroke is set only for
// code and target only for wiki links.
struct Mark {
    int start = 0;
    int length = 0;
    MarkKind kind = MarkKind::pill;
    QColor color;
    QColor stroke;
    QFont font;
    QString target;
};

// A run list made into one styled text and the marks drawn behind or over it.
struct Styled {
    std::shared_ptr<QHCanvasText> text = std::make_shared<QHCanvasText>();
    QList<Mark> marks;
};

// A styled text wrapped at a width: its lines and its height, rounded up.
struct Measured {
    Styled styled;
    // Null when the text is empty, which place() checks before it reads any line.
    std::shared_ptr<QTextLayout> lines;
    qreal width = 0;
    qreal height = 0;
};

// Wraps the text once and keeps the lines, so that place() can find where each mark falls without
// wrapping again. The width is raised to at least 1; an empty text has height 0 and no lines.
Measured measure(Styled styled, qreal width)
{
    Measured measured;
    measured.width = std::max(width, 1.0);
    if (!styled.text->isEmpty()) {
        measured.lines = std::make_shared<QTextLayout>();
        styled.text->layOut(*measured.lines, measured.width, std::nullopt, false);
        measured.height = ceilPoint(styled.text->layoutHeight(*measured.lines));
    }
    measured.styled = std::move(styled);
    return measured;
}

std::once_flag dateOnce;
std::optional<QHDateFormatter> dateFormatter;
std::mutex dateLock;

// The medium date of the user's locale, from one formatter kept for the run.
QString mediumDate(const QDateTime &date)
{
    // The locale is read on the first call only, so a later change of locale does not reach the
    // formatter.
    std::call_once(dateOnce, [] {
        dateFormatter.emplace(QHDateFormatter::withStyles(
            QHDateFormatter::Style::medium, QHDateFormatter::Style::none, QHDateTemplate::currentLocaleName()));
    });
    // Layouts may run on several threads while the formatter is shared, so formatting is done one
    // call at a time.
    const std::lock_guard lock(dateLock);
    return dateFormatter->format(date);
}

// Builds the layout of one card from top to bottom. The layout methods append elements to
// m_elements at the cursor m_y and then move the cursor down; place(), addRuns() and
// layoutNumberLabel() leave the cursor to their caller, and the footer does not use it at all.
class NoteCard {
public:
    NoteCard(const QHCanvasNode &node, const std::optional<QHCanvasNoteContent> &content, const QColor &background,
        const QColor &border, const QHCanvasPalette &palette, const QHCanvasCardInputs &inputs)
        : m_node(node)
        , m_content(content)
        , m_background(background)
        , m_border(border)
        , m_palette(palette)
        , m_colors(palette.preview())
        , m_inputs(inputs)
        , m_width(node.width)
    {
    }

    // To be called once per object: it starts from the initial cursor and moves the collected
    // lists out at the end.
    Layout layout();

private:
    Styled runs(const QHCanvasRuns &runs, bool serif, const QColor &color, bool italic, bool strike, qreal size,
        qreal lineHeight) const;
    void place(const Measured &measured, qreal x, qreal y);
    qreal addRuns(const QHCanvasRuns &runs, bool serif, const QColor &color, bool italic, bool strike, qreal x,
        qreal width);

    void layoutTags(qreal rightInset);
    bool layoutSections();
    void layoutHeading(const QString &heading, int level, bool isFolded, bool isFoldable);
    void layoutNotice(const QString &text, const QColor &color);
    void layoutFooter(const QHCanvasNoteContent &content, QList<Layout::Element> &overlay, qreal top);
    void layoutBlocks(const QList<Block> &blocks);
    qreal layoutNumberLabel(qint64 number, qreal x);
    void layoutQuote(const QHCanvasRuns &runs);
    void layoutCode(const QStringList &lines);
    void layoutTable(const QList<QList<QHCanvasRuns>> &rows);
    void layoutPicture(const QHInlineImage &picture, bool amongWords);
    void placeholder(const QHInlineImage &picture, bool requests, qreal y0, qreal maxWidth);

    // A gold at 35 percent opacity, laid behind the title or heading that equals the band of the
    // inputs.
    QColor bandColor() const { return QColor::fromRgbF(1, 0.84f, 0, 0.35f); }

    // The node, content, palette and inputs are held by reference and must outlive this object.
    const QHCanvasNode &m_node;
    const std::optional<QHCanvasNoteContent> &m_content;
    QColor m_background;
    QColor m_border;
    const QHCanvasPalette &m_palette;
    const QHCanvasPreviewColors &m_colors;
    const QHCanvasCardInputs &m_inputs;
    qreal m_width;

    // Used twice: layout() takes the list as the header once the title is placed, empties it, and
    // lets it fill again with the body.
    QList<Layout::Element> m_elements;
    // Link and fold rectangles use the same card coordinates as the elements, measured from the
    // card's top left.
    QList<Layout::LinkTarget> m_links;
    QList<Layout::FoldTarget> m_folds;
    // A set, so a picture used twice is listed once. It also holds references whose size is not
    // known yet.
    QSet<QString> m_pictureReferences;
    // Top of the next item, in points from the card's top.
    qreal m_y = 11;
    // No new section, block or table row starts once the cursor is beyond this. Unlimited until
    // layout() sets it.
    qreal m_bottomLimit = greatest;
    // Set when something was skipped because of the limit; the layout then reports itself as
    // incomplete and clipped.
    bool m_stoppedEarly = false;
};

// Joins the runs into one text, choosing font and colour by the kind of run, and records the
// ranges that need decoration. Nothing is positioned yet, because that depends on where the lines
// wrap.
Styled NoteCard::runs(const QHCanvasRuns &runs, bool serif, const QColor &color, bool italic, bool strike,
    qreal size, qreal lineHeight) const
{
    Styled styled;
    QHCanvasText &text = *styled.text;
    const Face plainFace = serif ? Face::serif : Face::system;
    for (const Inline &run : runs) {
        // Taken before appending, so that the length computed afterwards includes added
        // characters: the tag "ab" is shown with "#" and two narrow spaces, and its mark covers 5
        // characters.
        const int from = int(text.text.size());
        const bool struck = run.strike || strike;
        QFont font;
        QColor colour = color;
        QString shown = run.text;
        switch (run.kind) {
        case Inline::Kind::text:
        case Inline::Kind::link:
            font = face(plainFace, size, run.bold, run.italic || italic);
            // A link keeps its colour even when struck. Only the run's own strike mutes the text
            // here; when the whole list is struck, layoutBlocks() already passes the muted colour.
            colour = run.kind == Inline::Kind::link ? m_colors.link : (run.strike ? m_colors.muted : color);
            break;
        case Inline::Kind::wikiLink:
            // Wiki links are bold whatever the run says.
            font = face(plainFace, size, true, run.italic || italic);
            colour = m_colors.link;
            break;
        case Inline::Kind::code:
            font = face(Face::fixed, 0.86 * size);
            // The narrow spaces are part of the marked range, so the box drawn for it extends past
            // the first and last glyph.
            shown = QString(narrowSpace) + run.text + narrowSpace;
            break;
        case Inline::Kind::tag:
            font = face(Face::system, 0.78 * size, false, false, true);
            colour = m_colors.tagText;
            shown = QString(narrowSpace) + QLatin1Char('#') + run.text + narrowSpace;
            break;
        case Inline::Kind::date:
            font = face(Face::system, 0.9 * size, false, false, true);
            colour = m_colors.link;
            break;
        case Inline::Kind::meta:
            font = face(Face::fixed, 0.8 * size);
            colour = m_colors.muted;
            break;
        }
        text.append(shown, CR::lineHeightAttributes(font, colour, lineHeight));
        const int length = int(text.text.size()) - from;
        if (run.kind == Inline::Kind::code)
            styled.marks.append({ from, length, MarkKind::code, m_colors.codeFill, m_colors.codeBorder, font, {} });
        else if (run.kind == Inline::Kind::tag)
            styled.marks.append({ from, length, MarkKind::pill, m_colors.tagFill, {}, font, {} });
        else if (run.kind == Inline::Kind::wikiLink)
            styled.marks.append({ from, length, MarkKind::link, m_colors.link, {}, font, run.target });
        // Put at the front of the list so that the highlight comes before, and thus beneath, the
        // code box or tag pill of the same run.
        if (run.mark)
            styled.marks.prepend({ from, length, MarkKind::highlight, m_colors.markFill, {}, font, {} });
        // A run that is only a line break has nothing to strike through.
        if (struck && run.text != QLatin1String("\n"))
            styled.marks.append({ from, length, MarkKind::strike, m_colors.muted, {}, font, {} });
    }
    return styled;
}

// Turns the character ranges of the marks into shapes, one for each wrapped line a mark touches,
// and adds them around the text. It also records the link targets.
void NoteCard::place(const Measured &measured, qreal x, qreal y)
{
    const QHCanvasTextRef text = measured.styled.text;
    const QRectF frame(x, y, measured.width, measured.height);
    if (measured.styled.marks.isEmpty() || !measured.lines) {
        m_elements.append(Layout::Text { text, frame });
        return;
    }
    const QTextLayout &lines = *measured.lines;
    // Highlights and strikes are placed by the body font rather than the run's, so they stay level
    // where neighbouring runs differ in face or size.
    const QFontMetricsF body(face(Face::serif, bodySize));
    QList<Layout::Element> behind;
    QList<Layout::Element> inFront;
    for (const Mark &mark : measured.styled.marks) {
        const QFontMetricsF own(mark.font);
        for (int i = 0; i < lines.lineCount(); ++i) {
            const QTextLine line = lines.lineAt(i);
            // Cuts the mark to this line. A mark at 10 of length 8, with lines breaking at 14,
            // gives 10 to 14 on the first line and 14 to 18 on the second.
            const int s = std::max(mark.start, line.textStart());
            const int e = std::min(mark.start + mark.length, line.textStart() + line.textLength());
            // The mark does not reach this line.
            if (e <= s)
                continue;
            const qreal x0 = x + line.cursorToX(s);
            const qreal x1 = x + line.cursorToX(e);
            const qreal w = x1 - x0;
            // Shapes are measured from the baseline with font metrics, so extra line height does
            // not stretch them.
            const qreal baseline = y + line.y() + line.ascent();
            switch (mark.kind) {
            case MarkKind::pill: {
                const QRectF rect(x0, baseline - own.ascent() - 2, w, own.ascent() + own.descent() + 4);
                // A radius of half the height gives fully rounded ends.
                behind.append(Layout::Pill { rect, mark.color, rect.height() / 2 });
                break;
            }
            case MarkKind::code:
                behind.append(Layout::Box {
                    QRectF(x0, baseline - own.ascent() - 1.5, w, own.ascent() + own.descent() + 3), mark.color, mark.stroke, 4 });
                break;
            case MarkKind::highlight:
                behind.append(Layout::Box {
                    QRectF(x0 - 2, baseline - body.ascent() - 1, w + 4, body.ascent() + body.descent() + 2), mark.color,
                    std::nullopt, 3 });
                break;
            case MarkKind::strike: {
                const qreal ys = baseline - body.xHeight() / 2;
                inFront.append(Layout::Line { QPointF(x0, ys), QPointF(x1, ys), mark.color, 1 });
                break;
            }
            case MarkKind::link: {
                // A link that wraps can end in a space on its line. The dashes stop before it,
                // while the clickable rectangle below keeps the full width.
                int trimmedEnd = e;
                while (trimmedEnd > s && text->text.at(trimmedEnd - 1) == u' ')
                    --trimmedEnd;
                inFront.append(Layout::DashedLine { QPointF(x0, baseline + 2.5),
                    QPointF(x + line.cursorToX(trimmedEnd), baseline + 2.5), mark.color });
                m_links.append({ mark.target, QRectF(x0, baseline - line.ascent(), w, line.ascent() + line.descent()) });
                break;
            }
            }
        }
    }
    // The order matters: fills go below the glyphs, strikes and dashes above them.
    m_elements.append(behind);
    m_elements.append(Layout::Text { text, frame });
    m_elements.append(inFront);
}

// Measures and places body text at the cursor and returns its height without moving the cursor,
// since the gap that follows differs from caller to caller.
qreal NoteCard::addRuns(const QHCanvasRuns &list, bool serif, const QColor &color, bool italic, bool strike,
    qreal x, qreal width)
{
    const Measured measured = measure(runs(list, serif, color, italic, strike, bodySize, bodyLine), width);
    place(measured, x, m_y);
    return measured.height;
}

void NoteCard::layoutNotice(const QString &text, const QColor &color)
{
    const QHCanvasRuns notice { Inline(text, Inline::Kind::text, false, true) };
    const qreal h = addRuns(notice, true, color, false, false, padding, m_width - 2 * padding);
    m_y += h + 9;
}

// Sets the tags as pills in at most two rows; the first tag that would need a third row ends the
// loop. The right inset applies to both rows, keeping them clear of the card control.
void NoteCard::layoutTags(qreal rightInset)
{
    if (!m_content || m_content->tags.isEmpty())
        return;
    const qreal right = m_width - padding - rightInset;
    // With a width of 300 and an inset of 36, right is 252 and the widest pill is 240.
    const qreal widest = right - padding;
    qreal x = padding;
    int row = 0;
    bool dropped = false;
    const QFont labelFont = face(Face::system, 13, false, false, true);
    for (const QHCanvasTag &tag : m_content->tags) {
        std::optional<QHCanvasTagStyle> style;
        if (m_inputs.tagStyle)
            style = m_inputs.tagStyle(tag);
        const QColor tint = style ? style->tint : m_colors.tagText;
        const std::optional<QImage> icon = style ? style->icon : std::nullopt;
        auto label = std::make_shared<QHCanvasText>();
        label->append(tag.name, CR::textAttributes(labelFont, tint, false, 0));
        const QSizeF natural = label->naturalSize();
        const qreal w = std::ceil(natural.width());
        const qreal lh = std::ceil(natural.height());
        const qreal i = icon ? 20 : 0;
        // Room for the icon, 7 points before the text, a spare point and 8 after it. A text 40
        // wide with an icon gives 20 + 7 + 41 + 8 = 76.
        const qreal pw = std::min(widest, i + 7 + (w + 1) + 8);
        // The first pill of a row is placed without this test. It fits because its width is capped
        // at the whole row.
        if (x > padding && x + pw > right) {
            if (row == 0) {
                row = 1;
                x = padding;
            } else {
                dropped = true;
                break;
            }
        }
        // Rows are 26 apart: a pill of 22 and a gap of 4.
        const qreal ty = m_y + 26 * row;
        QColor fill = tint;
        fill.setAlphaF(0.1f);
        m_elements.append(Layout::Pill { QRectF(x, ty, pw, 22), fill, 8 });
        if (icon)
            m_elements.append(Layout::Image { *icon, QRectF(x + 7, ty + 3, 16, 16) });
        m_elements.append(Layout::Text { label, QRectF(x + 7 + i, ty + (22 - lh) / 2, pw - 7 - i - 6, lh) });
        x += pw + 4;
    }
    const int r = dropped ? 2 : row;
    // One row moves the cursor by 22 + 9 = 31, two rows by 4 + 44 + 9 = 57.
    m_y += 4 * r + 22 * (r + 1) + 9;
}

void NoteCard::layoutHeading(const QString &heading, int level, bool isFolded, bool isFoldable)
{
    // The space above belongs to the heading, in addition to the gap the previous block left.
    m_y += level <= 2 ? 11 : 8;
    struct Style {
        qreal size;
        bool bold;
        bool muted;
    };
    // After scaling, levels 1 to 3 are bold at 20.8, 18.4 and 16.8 points, level 4 is semibold at
    // 16, and deeper levels are semibold, muted capitals at 13.6.
    const Style style = level == 1 ? Style { 19.5 * k, true, false }
        : level == 2             ? Style { 17.25 * k, true, false }
        : level == 3             ? Style { 15.75 * k, true, false }
        : level == 4             ? Style { 15 * k, false, false }
                                 : Style { 12.75 * k, false, true };
    // Level 1 gives 27.04, rounded to 27; level 2 gives 23.92, rounded to 24.
    const qreal lineHeight = roundedHalfAway(style.size * 1.3);
    // Proportional to the size: about -0.25 points at level 1, which tightens the letters, and
    // 0.64 at level 4, which spreads them.
    const qreal kerning = (level < 4 ? -0.012 : 0.04) * style.size;
    const QFont font = kerned(face(Face::system, style.size, style.bold, false, !style.bold), kerning);
    // Compared by text, so each laid-out heading with this text is highlighted. Added before the
    // text in order to lie behind it.
    if (m_inputs.band && *m_inputs.band == heading)
        m_elements.append(Layout::Box {
            QRectF(padding - 5, m_y - 1, m_width - 2 * padding + 10, lineHeight + 2), bandColor(), std::nullopt, 4 });
    // The arrow sits in the left padding, from 2 to 12, so foldable and plain headings start at
    // the same x. The fold target is larger than the arrow and reaches the card's edge, which
    // makes it easier to hit.
    if (isFoldable) {
        const QRectF rect(2, m_y + (lineHeight - 14) / 2, 10, 14);
        if (isFolded)
            m_elements.append(Layout::Chevron { rect, false, m_colors.muted });
        else
            m_elements.append(Layout::OpenArrow { rect, m_colors.muted });
        m_folds.append({ heading, isFolded, QRectF(0, m_y - 2, 14, lineHeight + 4) });
    }
    auto text = std::make_shared<QHCanvasText>();
    // Capitals are for display only; the fold target and the band comparison use the heading as it
    // is stored.
    text->append(style.muted ? heading.toUpper() : heading,
        CR::lineHeightAttributes(font, style.muted ? m_colors.muted : m_colors.heading, lineHeight));
    const qreal h = text->isEmpty() ? 0 : text->measuredHeight(m_width - 2 * padding);
    m_elements.append(Layout::Text { text, QRectF(padding, m_y, m_width - 2 * padding, h) });
    // A folded heading has no blocks below it, so it needs only a point of space.
    m_y += h + (isFolded ? 1 : level == 1 ? 6 : 4);
}

// Lays out the body: the intro and the visible sections, or only the sections from the one the
// node's subpath names. Returns whether it began at such a section, also when the limit ended it
// early.
bool NoteCard::layoutSections()
{
    if (!m_content) {
        layoutNotice(QStringLiteral("This note isn't in the collection."), m_colors.muted);
        return false;
    }
    const QHCanvasNoteContent &content = *m_content;
    const QSet<QString> folded(m_node.qhFolded.cbegin(), m_node.qhFolded.cend());
    // The entries hold indexes into content.sections, while first and i below are positions in
    // this shorter list; the two must not be mixed.
    const QList<QHCanvasNoteContent::VisibleSection> visible = content.visibleSections(folded);
    qsizetype first = 0;
    bool startsAtSection = false;
    if (const auto start = content.sectionIndex(m_node.subpath)) {
        const QString &heading = content.sections[*start].heading;
        for (qsizetype i = 0; i < visible.size(); ++i) {
            // The section is looked up again among the visible ones by its heading. When folding
            // leaves no visible section with that heading, the card starts with the intro as
            // usual.
            if (content.sections[visible[i].index].heading == heading) {
                first = i;
                startsAtSection = true;
                break;
            }
        }
    }
    if (!startsAtSection)
        layoutBlocks(content.intro);
    for (qsizetype i = first; i < visible.size(); ++i) {
        // Checked before the heading, so no heading is added that begins beyond the limit.
        if (m_bottomLimit < m_y) {
            m_stoppedEarly = true;
            return startsAtSection;
        }
        const QHCanvasNoteContent::Section &section = content.sections[visible[i].index];
        layoutHeading(section.heading, section.level, visible[i].isFolded, section.hasChildren);
        if (!visible[i].isFolded)
            layoutBlocks(section.blocks);
    }
    if (content.hiddenSectionCount >= 1)
        layoutNotice(QString::number(content.hiddenSectionCount) + QStringLiteral(" more headings"), m_colors.muted);
    return startsAtSection;
}

// Sets the blocks one below another, each starting at the cursor and leaving its own gap behind
// it.
void NoteCard::layoutBlocks(const QList<Block> &blocks)
{
    const qreal W = m_width;
    const qreal P = padding;
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        // The test comes before a block, so one that crosses the limit is still laid out whole,
        // except for a table, which also stops between rows.
        if (m_bottomLimit < m_y) {
            m_stoppedEarly = true;
            return;
        }
        const Block &block = blocks[b];
        const qreal y0 = m_y;
        // Items of a list stay close together: 3 points when another bullet, number or task
        // follows, 9 after the last one.
        const bool listFollows = b + 1 < blocks.size()
            && (blocks[b + 1].kind == Block::Kind::bullet || blocks[b + 1].kind == Block::Kind::number
                || blocks[b + 1].kind == Block::Kind::task);
        const qreal gap = listFollows ? 3 : 9;
        // Each level moves the item 16 points, up to level 4, so level 6 is indented by 64 just
        // like level 4.
        const qreal indent = 16 * std::min(block.level, 4);
        switch (block.kind) {
        case Block::Kind::paragraph:
            m_y = y0 + addRuns(block.runs, true, m_colors.text, false, false, P, W - 2 * P) + 9;
            break;
        case Block::Kind::bullet: {
            auto dot = std::make_shared<QHCanvasText>();
            dot->append(QStringLiteral("•"), CR::lineHeightAttributes(face(Face::serif, bodySize), m_colors.text, bodyLine));
            m_elements.append(Layout::Text { dot, QRectF(P + indent + 3, y0, 14, bodyLine) });
            const qreal x = P + indent + 17;
            // The text keeps at least 40 points in a narrow card. At width 120 and level 4, x is
            // 93 and only 15 would remain, so 40 is used and the text runs past the edge.
            m_y = y0 + addRuns(block.runs, true, m_colors.text, false, false, x, std::max(W - P - x, 40.0)) + gap;
            break;
        }
        case Block::Kind::number: {
            // Draws the label at the cursor, so it has to come before m_y moves on.
            const qreal column = layoutNumberLabel(block.number, P + indent);
            const qreal x = P + indent + column;
            m_y = y0 + addRuns(block.runs, true, m_colors.text, false, false, x, std::max(W - P - x, 40.0)) + gap;
            break;
        }
        case Block::Kind::task: {
            const qreal side = 14 * k;
            // Centred on the first line of text: (24.53 - 14.93) / 2 puts the box 4.8 points below
            // the top.
            m_elements.append(
                Layout::Checkbox { QRectF(P + indent, y0 + (bodyLine - side) / 2, side, side), block.state, m_colors });
            // Cancelled tasks look like done ones, muted and struck through; the checkbox still
            // receives the exact state.
            const bool closed = block.state == QHCanvasTaskState::done || block.state == QHCanvasTaskState::cancelled;
            const qreal x = P + indent + 21;
            m_y = y0
                + addRuns(block.runs, true, closed ? m_colors.muted : m_colors.text, false, closed, x,
                    std::max(W - P - x, 40.0))
                + gap;
            break;
        }
        // From here to the picture case the called methods move the cursor themselves, including
        // the gap.
        case Block::Kind::quote:
            layoutQuote(block.runs);
            break;
        case Block::Kind::code:
            layoutCode(block.lines);
            break;
        case Block::Kind::table:
            layoutTable(block.rows);
            break;
        case Block::Kind::picture:
            layoutPicture(block.picture, block.amongWords);
            break;
        case Block::Kind::rule:
            m_elements.append(Layout::Line { QPointF(P, y0 + 6), QPointF(W - P, y0 + 6), m_colors.faint, 1 });
            m_y = y0 + 16;
            break;
        case Block::Kind::cut: {
            const QHCanvasRuns more { Inline(QStringLiteral("More in the note…"), Inline::Kind::text, false, true) };
            m_y = y0 + addRuns(more, true, m_colors.muted, false, false, P, W - 2 * P) + 9;
            break;
        }
        }
    }
}

// Draws the number and returns how far to its right the item's text begins, leaving the cursor
// alone. The minimum of 22 aligns the texts of short numbers; a label 30 wide gives 37.
qreal NoteCard::layoutNumberLabel(qint64 number, qreal x)
{
    auto label = std::make_shared<QHCanvasText>();
    label->append(QString::number(number) + QLatin1Char('.'),
        CR::lineHeightAttributes(face(Face::serif, bodySize), m_colors.text, bodyLine));
    const qreal w = std::ceil(label->naturalSize().width());
    m_elements.append(Layout::Text { label, QRectF(x, m_y, w + 2, bodyLine) });
    return std::max(22.0, w + 7);
}

void NoteCard::layoutQuote(const QHCanvasRuns &list)
{
    const qreal y0 = m_y;
    const qreal h = addRuns(list, true, m_colors.muted, true, false, padding + 13, m_width - 2 * padding - 13);
    // Added after the text because the bar takes the text's height.
    m_elements.append(Layout::Pill { QRectF(padding, y0, 3, h), m_colors.faint, 1.5 });
    m_y = y0 + h + 9;
}

void NoteCard::layoutCode(const QStringList &lines)
{
    const qreal y0 = m_y;
    auto text = std::make_shared<QHCanvasText>();
    text->append(lines.join(QLatin1Char('\n')),
        CR::lineHeightAttributes(face(Face::fixed, 12.6 * k), m_colors.text, 18.5 * k));
    // The box has 10 points of inner space on each side, and 8 above and below the text.
    const qreal width = m_width - 2 * padding - 20;
    const qreal h = text->isEmpty() ? 0 : text->measuredHeight(width);
    m_elements.append(
        Layout::Box { QRectF(padding, y0, m_width - 2 * padding, h + 16), m_colors.codeFill, m_colors.codeBorder, 8 });
    m_elements.append(Layout::Text { text, QRectF(padding + 10, y0 + 8, width, h) });
    // The box is 16 taller than the text, and 9 points of gap follow.
    m_y = y0 + h + 25;
}

// Sets a table with columns of equal width, the first row being the header. Rows are measured cell
// by cell and are as tall as their tallest cell.
void NoteCard::layoutTable(const QList<QList<QHCanvasRuns>> &rows)
{
    qsizetype columns = 0;
    for (const QList<QHCanvasRuns> &row : rows)
        columns = std::max(columns, row.size());
    // Without any cell the table takes no space, and the division below would have no columns to
    // divide by.
    if (columns == 0)
        return;
    const qreal P = padding;
    const qreal W = m_width;
    // At width 324 and three columns each is 100 wide, of which 88 is left for text.
    const qreal c = (W - 2 * P) / qreal(columns);
    const qreal top = m_y;
    // Collected apart and added last, so that the header's fill does not cover them.
    QList<Layout::Element> lines;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // A row once begun is completed, and the borders below then enclose just the rows that
        // were set.
        if (m_bottomLimit < m_y) {
            m_stoppedEarly = true;
            break;
        }
        const bool header = r == 0;
        QList<Measured> cells;
        qreal tallest = 0;
        for (qsizetype j = 0; j < columns; ++j) {
            // A row shorter than the widest one yields empty cells here. The cell is a copy, so
            // the capitals and bold of the header do not alter the note's content.
            QHCanvasRuns cell = rows[r].value(j);
            if (header)
                for (Inline &run : cell) {
                    run.text = run.text.toUpper();
                    run.bold = true;
                }
            cells.append(measure(runs(cell, false, m_colors.text, false, false, header ? 11.5 * k : 13 * k,
                                     header ? 15 * k : 17 * k),
                std::max(c - 12, 1.0)));
            // All cells are measured before any is placed, because the header's box needs the row
            // height and must come before the text.
            tallest = std::max(tallest, cells.last().height);
        }
        const qreal rowHeight = tallest + 10;
        if (header)
            m_elements.append(Layout::Box { QRectF(P, m_y, W - 2 * P, rowHeight), m_colors.tableHeader, std::nullopt, 0 });
        for (qsizetype j = 0; j < columns; ++j) {
            Measured &cell = cells[j];
            cell.width = c - 12;
            place(cell, P + c * qreal(j) + 6, m_y + 5);
        }
        m_y += rowHeight;
        lines.append(Layout::Line { QPointF(P, m_y), QPointF(W - P, m_y), m_colors.tableBorder, 1 });
    }
    lines.append(Layout::Line { QPointF(P, top), QPointF(W - P, top), m_colors.tableBorder, 1 });
    // One line more than there are columns. Drawn after the loop, when m_y is the table's bottom.
    for (qsizetype i = 0; i <= columns; ++i)
        lines.append(Layout::Line {
            QPointF(P + c * qreal(i), top), QPointF(P + c * qreal(i), m_y), m_colors.tableBorder, 1 });
    m_elements.append(lines);
    m_y += 10;
}

// A dashed box with the picture's description, or "Picture" when it has none, standing where the
// picture would be. With requests set, it also adds an element that names the picture as awaited,
// with the box and the widest size it may take.
void NoteCard::placeholder(const QHInlineImage &picture, bool requests, qreal y0, qreal maxWidth)
{
    auto label = std::make_shared<QHCanvasText>();
    label->append(picture.alt.isEmpty() ? QStringLiteral("Picture") : picture.alt,
        CR::lineHeightAttributes(face(Face::serif, 12.75 * k, false, true), m_colors.muted, 17 * k));
    // Two spare points keep the label on one line when it fits; a longer one wraps within the
    // card's width less 20.
    const qreal lw = std::min(maxWidth - 20, std::ceil(label->naturalSize().width()) + 2);
    const qreal lh = label->measuredHeight(lw);
    const QRectF box(padding + 0.5, y0 + 0.5, lw + 20, lh + 11);
    m_elements.append(Layout::DashedBox { box, m_colors.muted, 6 });
    m_elements.append(Layout::Text { label, QRectF(padding + 10, y0 + 6, lw, lh) });
    if (requests)
        m_elements.append(Layout::AwaitedPicture { picture.reference, box, maxWidth });
    m_y = y0 + lh + 21;
}

// Chooses between the picture, reserved space, an awaited mark and a placeholder. Pictures among
// words never get a placeholder, so the text around them is not pushed apart by one.
void NoteCard::layoutPicture(const QHInlineImage &picture, bool amongWords)
{
    const qreal M = m_width - 2 * padding;
    const qreal y0 = m_y;
    const QString &reference = picture.reference;
    // Nothing can be fetched in these cases, so the placeholder does not ask for the picture.
    if (!m_inputs.pictures || picture.isHidden || reference.isEmpty()) {
        if (!amongWords)
            placeholder(picture, false, y0, M);
        return;
    }
    // A web address need not end in a file extension, so only other references are tested for an
    // image type.
    const bool remote = reference.startsWith(QLatin1String("http://")) || reference.startsWith(QLatin1String("https://"));
    if (!remote && !QHAttachmentTypes::images().contains(QFileInfo(lastComponent(reference)).suffix().toLower())) {
        if (!amongWords)
            placeholder(picture, false, y0, M);
        return;
    }
    // Recorded before the size is asked for, so the layout also lists the pictures it is still
    // waiting for.
    m_pictureReferences.insert(reference);
    const std::optional<QSize> size = m_inputs.pictures->size(reference);
    if (size) {
        const QSizeF fit = CR::pictureSize(picture, QSizeF(*size), M);
        const bool caption = !amongWords && !picture.alt.isEmpty();
        // Only a captioned picture is centred: 200 wide in 276 points it starts at 12 + 38 = 50.
        const qreal x = caption ? padding + (M - fit.width()) / 2 : padding;
        m_elements.append(Layout::Picture { reference, QRectF(x, y0, fit.width(), fit.height()), m_colors.faint });
        if (caption) {
            auto text = std::make_shared<QHCanvasText>();
            text->append(picture.alt, CR::textAttributes(face(Face::serif, 13.2 * k), m_colors.muted, true, 1.5));
            const qreal hc = text->measuredHeight(M);
            m_elements.append(Layout::Text { text, QRectF(padding, y0 + fit.height() + 5, M, hc) });
            m_y = y0 + fit.height() + 5 + hc + 9;
        } else {
            m_y = y0 + fit.height() + 9;
        }
        return;
    }
    // Keeps the space free without adding an element, so the blocks below are placed as if a
    // picture of that height were there.
    if (m_inputs.unknownPictureHeight) {
        m_y += *m_inputs.unknownPictureHeight + 9;
        return;
    }
    if (amongWords) {
        // A flat mark that leaves the cursor where it is, so the following text takes no notice of
        // the missing picture.
        m_elements.append(Layout::AwaitedPicture { reference, QRectF(padding, y0 - 1, M, 1), M });
        return;
    }
    placeholder(picture, true, y0, M);
}

// Fills the strip of 28 points that starts at top. Its elements go to the overlay and not to the
// body, so their place does not depend on the body's length.
void NoteCard::layoutFooter(const QHCanvasNoteContent &content, QList<Layout::Element> &overlay, qreal top)
{
    QColor rule = m_colors.muted;
    rule.setAlphaF(0.2f);
    overlay.append(Layout::Line { QPointF(10, top + 0.5), QPointF(m_width - 10, top + 0.5), rule, 1 });
    const QFont font = face(Face::system, 13);
    // A note whose tasks are all done gets neither ring nor count.
    if (content.activeTasks >= 1) {
        overlay.append(Layout::TaskCircle {
            QRectF(11, top + 7, 14, 14), content.activeTasks, content.doneTasks, content.overdueTasks, m_colors });
        auto count = std::make_shared<QHCanvasText>();
        // Done tasks out of all: 3 done and 2 active read "3/5". The text turns red as soon as one
        // task is overdue.
        count->append(QString::number(content.doneTasks) + QLatin1Char('/')
                + QString::number(content.activeTasks + content.doneTasks),
            CR::textAttributes(font, content.overdueTasks >= 1 ? QColor::fromRgbF(0.86f, 0.26f, 0.24f) : m_colors.muted,
                false, 0));
        const QSizeF natural = count->naturalSize();
        const qreal w = std::ceil(natural.width());
        const qreal h = std::ceil(natural.height());
        overlay.append(Layout::Text { count, QRectF(29, top + (28 - h) / 2, w + 2, h) });
    }
    if (content.modified) {
        auto date = std::make_shared<QHCanvasText>();
        date->append(mediumDate(*content.modified), CR::textAttributes(font, m_colors.muted, false, 0));
        const QSizeF natural = date->naturalSize();
        const qreal w = std::ceil(natural.width());
        const qreal h = std::ceil(natural.height());
        // Right-aligned, 12 points from the edge: at width 300 a date 70 wide starts at 300 - 12 -
        // 72 = 216.
        overlay.append(Layout::Text { date, QRectF(m_width - 12 - (w + 2), top + (28 - h) / 2, w + 2, h) });
    }
}

// Lays out tags, title and body in that order, since each begins where the previous one ended,
// then adds the overlay and fills in the result. F is the card's height, V the top of the footer,
// Y the top of the body and E the end of the content.
Layout NoteCard::layout()
{
    const qreal W = m_width;
    // A node lower than the minimum is still laid out 90 points high.
    const qreal F = std::max(m_node.height, CR::minimumNoteHeight);
    const bool footer
        = m_content && (m_content->modified.has_value() || m_content->activeTasks + m_content->doneTasks > 0);
    const qreal f = footer ? 28 : 0;
    const qreal V = F - f;
    // The greatest reach is used as it is; any other is counted from the footer's top. A card 420
    // high with a footer has V = 392, so a reach of 200 gives 592.
    m_bottomLimit = m_inputs.reach >= greatest ? m_inputs.reach : V + m_inputs.reach;

    std::optional<QRectF> control;
    qreal inset = 0;
    // The control appears only when the note has sections. The inset keeps the first line of the
    // header clear of it.
    if (m_content && !m_content->sections.isEmpty()) {
        control = QRectF(W - 38, 8, Layout::cardControlSide, Layout::cardControlSide);
        inset = 36;
    }
    layoutTags(inset);
    // Has to be read before the title adds its own elements to the same list.
    const bool hasTagRows = !m_elements.isEmpty();

    // The title.
    const QString title = m_content ? m_content->title
                                    : QFileInfo(lastComponent(m_node.file.value_or(QString()))).completeBaseName();
    const qreal titleSize = 19.5 * k;
    const qreal titleLine = roundedHalfAway(titleSize * 1.3);
    if (m_inputs.band && *m_inputs.band == title)
        m_elements.append(Layout::Box {
            QRectF(padding - 5, m_y - 1, W - 2 * padding + 10, titleLine + 2), bandColor(), std::nullopt, 4 });
    // When tag rows stand above, they already avoid the control and the title can use the full
    // width.
    const qreal titleWidth = W - 2 * padding - (hasTagRows ? 0 : inset);
    auto titleText = std::make_shared<QHCanvasText>();
    titleText->append(title,
        CR::lineHeightAttributes(kerned(face(Face::system, titleSize, true), -0.012 * titleSize), m_colors.heading, titleLine));
    const qreal titleHeight = titleText->isEmpty() ? 0 : titleText->measuredHeight(titleWidth);
    m_elements.append(Layout::Text { titleText, QRectF(padding, m_y, titleWidth, titleHeight) });
    const QList<Layout::Element> header = std::move(m_elements);
    // A moved-from list has no guaranteed content, so it is emptied before the body uses it.
    m_elements.clear();
    // The body frame begins 6 points below the title, and its content 3 points further down.
    const qreal Y = m_y + titleHeight + 6;
    m_y = Y + 3;

    const bool startsAtSection = layoutSections();
    // The end of what was laid out, with 6 points of margin; after an early stop the real content
    // goes on beyond it.
    const qreal E = m_y + 6;

    QList<Layout::Element> overlay;
    if (control)
        overlay.append(Layout::CardControl { *control, QHCanvasPalette::mix(m_colors.text, 0.1, m_background), m_colors.text });
    if (footer)
        layoutFooter(*m_content, overlay, V);

    Layout layout;
    layout.size = QSizeF(W, F);
    layout.elements = header;
    layout.background = m_background;
    layout.border = m_border;
    layout.borderWidth = 1;
    layout.cornerRadius = 10;
    layout.hasShadow = true;
    layout.body = std::move(m_elements);
    layout.overlay = std::move(overlay);
    // Tags and a long title can take more than the card's height, in which case the frame is empty
    // rather than negative.
    layout.bodyFrame = QRectF(0, Y, W, std::max(0.0, V - Y));
    layout.startsAtSection = startsAtSection;
    layout.ruleColor = m_colors.faint;
    // Counted from the top of the body frame, so it can be compared with the frame's height.
    layout.bodyHeight = E - Y;
    layout.isComplete = !m_stoppedEarly;
    layout.foldTargets = std::move(m_folds);
    layout.linkTargets = std::move(m_links);
    layout.pictures = m_inputs.pictures;
    layout.pictureReferences = std::move(m_pictureReferences);
    layout.darkPictures = m_palette.isDark;
    layout.cardControl = control;
    // Clipped when the content passes the footer's top, or when part of it was never laid out.
    layout.isClipped = V < E || m_stoppedEarly;
    // The card height at which all that was laid out would fit: content ending at 500 with a
    // footer needs 528.
    layout.contentHeight = f + E;
    return layout;
}

} // namespace

QHCanvasCardLayout QHCanvasCardRenderer::noteCardLayout(const QHCanvasNode &node, const QColor &fill,
    const QColor &border, const QHCanvasPalette &palette, const QHCanvasCardInputs &inputs)
{
    // A new object for each call, so the cursor and the collected lists start fresh.
    return NoteCard(node, inputs.note, fill, border, palette, inputs).layout();
}
