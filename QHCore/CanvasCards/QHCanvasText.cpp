/*
 * Holds card text as one string with font and colour runs, and lays it out, measures it and draws
 * it. Measuring and drawing go through the same layOut, so a height measured at some width fits
 * the lines later drawn at that width. The fonts come from a cache in each thread and are bound to
 * a fixed 72 dpi device, which keeps measurements independent of the screen.
 */
#include "QHCore/CanvasCards/QHCanvasText.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

QList<QTextLayout::FormatRange> formats(const QHCanvasText &text, bool withColours)
{
    QList<QTextLayout::FormatRange> list;
    list.reserve(text.runs.size());
    for (const QHCanvasText::Run &run : text.runs) {
        // Without colours, neighbours in the same font become one range. Adding the length alone
        // is right because append leaves no gaps between runs: 0 to 5 black and 5 to 8 blue give
        // one range of 8.
        if (!withColours && !list.isEmpty() && list.last().format.font() == run.font) {
            list.last().length += run.length;
            continue;
        }
        QTextLayout::FormatRange range;
        range.start = run.start;
        range.length = run.length;
        range.format.setFont(run.font);
        range.format.setForeground(run.color);
        list.append(range);
    }
    return list;
}

QFont baseFont(const QHCanvasText &text)
{
    return text.runs.isEmpty() ? QHCanvasCardRenderer::systemFont(16) : text.runs.first().font;
}

} // namespace

void QHCanvasText::append(const QString &piece, const QHCanvasTextAttributes &attributes)
{
    // Alignment and spacing belong to the whole text and are taken from the first piece; those of
    // later pieces are ignored.
    if (runs.isEmpty()) {
        centered = attributes.centered;
        lineSpacing = attributes.lineSpacing;
        lineHeight = attributes.lineHeight;
    }
    if (!runs.isEmpty() && runs.last().font == attributes.font && runs.last().color == attributes.color
        && runs.last().start + runs.last().length == text.size()) {
        runs.last().length += int(piece.size());
    } else {
        // The run starts at the old end of the text, so the piece itself must be added after this.
        runs.append({ int(text.size()), int(piece.size()), attributes.font, attributes.color });
    }
    text += piece;
}

void QHCanvasText::layOut(QTextLayout &layout, qreal width, std::optional<qreal> maxHeight, bool withColours) const
{
    // A text layout breaks lines only at line separators: a card's line feeds become them, one
    // character for one, so the runs keep their places.
    QString shown = text;
    shown.replace(u'\n', QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(baseFont(*this));
    // Measuring needs formats only where faces change; drawing needs every run's colour.
    if (withColours || runs.size() > 1) {
        QList<QTextLayout::FormatRange> ranges = formats(*this, withColours);
        // Runs that differ in colour alone merge into one range, which the base font set above
        // already covers.
        if (withColours || ranges.size() > 1)
            layout.setFormats(ranges);
    }
    QTextOption option;
    // Breaks between words, and inside a word that is wider than the line by itself.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(centered ? Qt::AlignHCenter : Qt::AlignLeft);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Must come before the height is read, since it adds the font's leading to it.
        line.setLeadingIncluded(true);
        if (!first)
            y += lineSpacing;
        first = false;
        const qreal natural = line.height();
        const qreal height = lineHeight ? *lineHeight : natural;
        // With lines of 20 and a limit of 50, the third would end at 60 and is parked. The limit
        // also holds for the first line, so a rectangle lower than one line shows nothing.
        if (maxHeight && y + height > *maxHeight + 0.001) {
            // Lines that do not fit are not shown: park them far below.
            line.setPosition(QPointF(0, 1e9));
            // The position still advances, so a shorter line further down cannot slip back into
            // view.
            y += height;
            continue;
        }
        // A fixed line height puts the extra space above the glyphs: a natural 18 in a height of
        // 24 starts 6 lower.
        line.setPosition(QPointF(0, y + (lineHeight ? height - natural : 0)));
        y += height;
    }
    layout.endLayout();
}

qreal QHCanvasText::layoutHeight(const QTextLayout &layout) const
{
    const int count = layout.lineCount();
    if (lineHeight)
        return count * *lineHeight + std::max(0, count - 1) * lineSpacing;
    // The bottom of the last line. This holds for layouts made without a height limit; a parked
    // last line would give a huge value.
    return count == 0 ? 0 : layout.lineAt(count - 1).y() + layout.lineAt(count - 1).height();
}

qreal QHCanvasText::measuredHeight(qreal width) const
{
    // An empty text takes no space, so callers that need a blank line pass a space.
    if (text.isEmpty())
        return 0;
    QTextLayout layout;
    layOut(layout, std::max(width, 1.0), std::nullopt, false);
    return std::ceil(layoutHeight(layout) - 1e-9);
}

QSizeF QHCanvasText::naturalSize() const
{
    QTextLayout layout;
    // The width is so large that in practice lines end just at line feeds.
    layOut(layout, 1e7, std::nullopt, false);
    qreal width = 0;
    qreal height = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
        height = std::max(height, layout.lineAt(i).y() + layout.lineAt(i).height());
    }
    return { width, height };
}

void QHCanvasText::draw(QPainter &painter, const QRectF &rect) const
{
    if (rect.width() <= 0 || rect.height() <= 0 || text.isEmpty())
        return;
    QTextLayout layout;
    layOut(layout, rect.width(), rect.height());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The threshold lies below the parking position of 1e9 and far above the position of a
        // line that fits.
        if (line.y() >= 1e8)
            continue;
        line.draw(&painter, rect.topLeft());
    }
}

namespace {

struct FontKey {
    // A new field here must also enter the hash and be set in cardFont, or different fonts would
    // share an entry.
    int face;
    qreal size;
    bool bold;
    bool italic;
    bool operator==(const FontKey &) const = default;
};

size_t qHash(const FontKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.face, key.size, key.bold, key.italic);
}

QString serifFamily()
{
    // The installed families are searched once per process. An empty result means neither was
    // found, and cardFont then relies on the serif style hint.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char *name : { "Charter", "Georgia" })
            if (families.contains(QLatin1String(name)))
                return QString::fromLatin1(name);
        return QString();
    }();
    return family;
}

QFont cardFont(int face, qreal size, bool bold, bool italic)
{
    // One cache per thread needs no lock, and a font is returned by value, so clearing the cache
    // leaves fonts already handed out intact.
    thread_local QHash<FontKey, QFont> fonts;
    const FontKey key { face, size, bold, italic };
    const auto it = fonts.constFind(key);
    if (it != fonts.constEnd())
        return *it;
    QFont font;
    switch (face) {
    case 0:
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        break;
    case 1:
        if (!serifFamily().isEmpty())
            font.setFamily(serifFamily());
        font.setStyleHint(QFont::Serif);
        break;
    default:
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        break;
    }
    font.setPointSizeF(size);
    if (bold)
        font.setWeight(QFont::Bold);
    if (italic)
        font.setItalic(true);
    font = QFont(font, QHCanvasCardRenderer::textDevice());
    // Keeps the cache bounded by dropping it whole; later calls build their fonts again.
    if (fonts.size() > 256)
        fonts.clear();
    fonts.insert(key, font);
    return font;
}

} // namespace

QFont QHCanvasCardRenderer::systemFont(qreal size, bool bold, bool italic)
{
    return cardFont(0, size, bold, italic);
}

QFont QHCanvasCardRenderer::serifFont(qreal size)
{
    return cardFont(1, size, false, false);
}

QFont QHCanvasCardRenderer::fixedFont(qreal size)
{
    return cardFont(2, size, false, false);
}

const QPaintDevice *QHCanvasCardRenderer::textDevice()
{
    // Static because callers get its address. At 72 dots per inch a point equals a pixel, so a
    // font size of 16 means 16 card units.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 72 dots per inch.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

QHCanvasTextAttributes QHCanvasCardRenderer::textAttributes(
    const QFont &font, const QColor &color, bool centered, qreal lineSpacing)
{
    // Without a fixed line height, each line takes its natural height and the spacing goes between
    // lines.
    return { font, color, centered, lineSpacing, std::nullopt };
}

QHCanvasTextAttributes QHCanvasCardRenderer::lineHeightAttributes(const QFont &font, const QColor &color, qreal lineHeight)
{
    // The fixed height already sets the distance between lines, so the extra spacing is 0.
    return { font, color, false, 0, lineHeight };
}
