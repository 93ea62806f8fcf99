#include "QHCore/CanvasCards/QHCanvasText.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

QList<QTextLayout::FormatRange> formats(const QHCanvasText &text)
{
    QList<QTextLayout::FormatRange> list;
    list.reserve(text.runs.size());
    for (const QHCanvasText::Run &run : text.runs) {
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
    if (runs.isEmpty()) {
        centered = attributes.centered;
        lineSpacing = attributes.lineSpacing;
        lineHeight = attributes.lineHeight;
    }
    if (!runs.isEmpty() && runs.last().font == attributes.font && runs.last().color == attributes.color
        && runs.last().start + runs.last().length == text.size()) {
        runs.last().length += int(piece.size());
    } else {
        runs.append({ int(text.size()), int(piece.size()), attributes.font, attributes.color });
    }
    text += piece;
}

void QHCanvasText::layOut(QTextLayout &layout, qreal width, std::optional<qreal> maxHeight) const
{
    layout.setText(text);
    layout.setFont(QFont(baseFont(*this), const_cast<QPaintDevice *>(QHCanvasCardRenderer::textDevice())));
    layout.setFormats(formats(*this));
    QTextOption option;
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
        line.setLeadingIncluded(true);
        if (!first)
            y += lineSpacing;
        first = false;
        const qreal natural = line.height();
        const qreal height = lineHeight ? *lineHeight : natural;
        if (maxHeight && y + height > *maxHeight + 0.001) {
            // Lines that do not fit are not shown: park them far below.
            line.setPosition(QPointF(0, 1e9));
            y += height;
            continue;
        }
        line.setPosition(QPointF(0, y + (lineHeight ? height - natural : 0)));
        y += height;
    }
    layout.endLayout();
}

qreal QHCanvasText::measuredHeight(qreal width) const
{
    if (text.isEmpty()) {
        // An empty frame is as tall as one line of its face would be.
        const QFontMetricsF metrics(baseFont(*this), const_cast<QPaintDevice *>(QHCanvasCardRenderer::textDevice()));
        return std::ceil(lineHeight.value_or(metrics.height()));
    }
    QTextLayout layout;
    layOut(layout, std::max(width, 1.0), std::nullopt);
    qreal height = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        height = std::max(height, layout.lineAt(i).y() + layout.lineAt(i).height());
    if (lineHeight)
        height = layout.lineCount() * *lineHeight + std::max(0, layout.lineCount() - 1) * lineSpacing;
    return std::ceil(height - 1e-9);
}

QSizeF QHCanvasText::naturalSize() const
{
    QTextLayout layout;
    layOut(layout, 1e7, std::nullopt);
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
        if (line.y() >= 1e8)
            continue;
        line.draw(&painter, rect.topLeft());
    }
}

QFont QHCanvasCardRenderer::systemFont(qreal size, bool bold, bool italic)
{
    static const QFont base = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    QFont font = base;
    font.setPointSizeF(size);
    if (bold)
        font.setWeight(QFont::Bold);
    if (italic)
        font.setItalic(true);
    return font;
}

QFont QHCanvasCardRenderer::serifFont(qreal size)
{
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char *name : { "Charter", "Georgia" })
            if (families.contains(QLatin1String(name)))
                return QString::fromLatin1(name);
        return QString();
    }();
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(size);
    return font;
}

QFont QHCanvasCardRenderer::fixedFont(qreal size)
{
    static const QFont base = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont font = base;
    font.setPointSizeF(size);
    return font;
}

const QPaintDevice *QHCanvasCardRenderer::textDevice()
{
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
    return { font, color, centered, lineSpacing, std::nullopt };
}

QHCanvasTextAttributes QHCanvasCardRenderer::lineHeightAttributes(const QFont &font, const QColor &color, qreal lineHeight)
{
    return { font, color, false, 0, lineHeight };
}
