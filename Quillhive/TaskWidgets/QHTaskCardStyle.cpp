/*
 * Turns tones, priorities and task texts into colours, fonts, measured sizes and painting. Text
 * and fill colours both start from a tone's system colour; QHTaskCardText supplies the mixing for
 * the text and the alpha for the fill. Measuring and painting come in pairs that must stay in
 * step: pillWidth with paintPill, wrappedHeight with paintWrapped. Fonts, pill widths and drawn
 * symbols live in static locals filled on first use without locks, which ties the code to one
 * thread.
 */
#include "QHTaskCardStyle.h"

#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace QHTaskCardStyle {

namespace {

// Used by both pillWidth and paintPill. A pill with a symbol needs 8 + 11 + 4 + text + 8, so 31
// plus the text; without one it needs 16 plus the text.
constexpr qreal pillPaddingX = 8;
constexpr qreal pillSymbolSide = 11;
constexpr qreal pillSpacing = 4;

// Starts from the application's default font, so the family is the one in force when a caller
// first builds its static font.
QFont systemFont(qreal points, QFont::Weight weight, bool italic = false)
{
    QFont font;
    font.setPointSizeF(points);
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

} // namespace

bool isDark()
{
    return QHEditorColors::darkBackground();
}

QColor toneBaseColor(Tone tone)
{
    switch (tone) {
    case Tone::red:
        return QHEditorColors::systemRed();
    case Tone::yellow:
        return QHEditorColors::systemYellow();
    case Tone::blue:
        return QHEditorColors::systemBlue();
    case Tone::green:
        return QHEditorColors::systemGreen();
    case Tone::gray:
        return QHEditorColors::systemGray();
    case Tone::purple:
        return QHEditorColors::systemPurple();
    }
    // Reached only by a value outside the enumeration; leaving out a default case lets the
    // compiler warn about a tone that is not handled.
    return QHEditorColors::systemBlue();
}

QColor toneTextColor(Tone tone, bool dark)
{
    const QColor base = toneBaseColor(tone).toRgb();
    const QHTaskCardText::Components mixed
        = QHTaskCardText::textComponents(base.redF(), base.greenF(), base.blueF(), tone, dark);
    return QColor::fromRgbF(float(mixed.red), float(mixed.green), float(mixed.blue));
}

QColor toneFillColor(Tone tone, bool dark)
{
    QColor fill = toneBaseColor(tone).toRgb();
    fill.setAlphaF(float(QHTaskCardText::pillTint(dark)));
    return fill;
}

std::optional<QColor> priorityColor(qint64 priority, bool dark)
{
    if (const std::optional<Tone> tone = QHTaskCardText::priorityTone(priority))
        return toneTextColor(*tone, dark);
    return std::nullopt;
}

// The appearance is read at the call, so an icon made before a theme change keeps its old colours.
QIcon priorityIcon(qint64 priority)
{
    constexpr int side = 16;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred: 3.5 on each side leaves a circle of 9 in the 16 pixels. The outline's 1.2 pen
    // reaches 0.6 further out and still fits.
    const QRectF circle(3.5, 3.5, side - 7, side - 7);
    if (const std::optional<QColor> color = priorityColor(priority, isDark())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*color);
    } else {
        painter.setPen(QPen(QHEditorColors::tertiaryLabel(), 1.2));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(circle);
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

const QFont &wordsFont()
{
    static const QFont font = systemFont(15, QFont::Medium);
    return font;
}

const QFont &whereFont()
{
    static const QFont font = systemFont(12, QFont::Normal);
    return font;
}

const QFont &commentFont()
{
    static const QFont font = systemFont(12, QFont::Normal, true);
    return font;
}

const QFont &pillFont()
{
    static const QFont font = systemFont(12, QFont::Medium);
    return font;
}

QColor wordsColor(bool struck, bool dimmed)
{
    return struck || dimmed ? QHTheme::shared().lightText() : QHTheme::shared().bodyText();
}

QList<Pill> pills(const QHTaskListItem &item, QHTaskLists::Marks marks, bool showsPlannedDay)
{
    // The current time goes into the result, so a list kept for long can fall behind the clock.
    return QHTaskCardText::pills(item, marks, showsPlannedDay, QDateTime::currentDateTimeUtc());
}

int pillWidth(const Pill &pill)
{
    static QHash<QString, int> widths;
    // The tone is left out because it does not affect the width. The font never changes once
    // built, so stored widths stay valid.
    const QString key = pill.symbol.value_or(QString()) + u'|' + pill.text;
    const auto found = widths.constFind(key);
    if (found != widths.cend())
        return *found;
    qreal width = 2 * pillPaddingX + QFontMetricsF(pillFont()).horizontalAdvance(pill.text);
    if (pill.symbol && QHSymbolImage::exists(*pill.symbol))
        width += pillSymbolSide + pillSpacing;
    // Rounded up so that the text is not cut by a fraction: a text of 40.3 with a symbol gives
    // 71.3, hence 72.
    const int whole = int(std::ceil(width));
    widths.insert(key, whole);
    return whole;
}

qreal wrappedHeight(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        // With maxLines 2, a third line is created but left before its height is added, so the sum
        // covers two lines.
        if (!line.isValid() || (maxLines > 0 && lines == maxLines))
            break;
        // The width decides where this line ends, and so where the next one starts; it must be set
        // before the height is read.
        line.setLineWidth(width);
        height += line.height();
        ++lines;
    }
    layout.endLayout();
    return height;
}

// Lines are laid out first and drawn afterwards, because only the finished layout tells whether
// the text was cut. The rectangle's height is not used: without maxLines a long text runs past its
// bottom. The colour is the painter's current pen.
void paintWrapped(QPainter &painter, const QString &text, const QFont &font, const QRectF &rect, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    QList<QTextLine> made;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        made.append(line);
        if (maxLines > 0 && ++lines == maxLines)
            break;
    }
    layout.endLayout();
    // For 100 characters in two lines of 40, the last line ends at 80, which is below 100, so the
    // text is cut.
    const bool cut
        = maxLines > 0 && !made.isEmpty() && made.last().textStart() + made.last().textLength() < text.size();
    for (qsizetype i = 0; i < made.size(); ++i) {
        if (cut && i == made.size() - 1) {
            // Takes everything from the start of the last line, not just that line's part, so that
            // eliding has more than fits and ends in "…".
            const QString rest = text.mid(made[i].textStart());
            painter.setFont(font);
            painter.drawText(QRectF(rect.left(), rect.top() + made[i].y(), rect.width(), made[i].height()),
                Qt::AlignLeft | Qt::AlignTop, QFontMetricsF(font).elidedText(rest, Qt::ElideRight, rect.width()));
        } else {
            made[i].draw(&painter, rect.topLeft());
        }
    }
}

void paintSymbol(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color)
{
    const qreal side = std::min(rect.width(), rect.height());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Drawing a symbol reads its file: every card shows the same few symbols in the same colours.
    static QHash<QString, QImage> drawn;
    // Size, colour with alpha and device pixel ratio are all part of the key, so a screen with
    // another scale gets its own sharp image.
    const QString key = name + u'|' + QString::number(side) + u'|' + QString::number(color.rgba(), 16) + u'|'
        + QString::number(ratio);
    auto found = drawn.constFind(key);
    if (found == drawn.cend()) {
        // Emptying the whole cache at 512 entries bounds its memory; symbols still in use are
        // simply drawn again.
        if (drawn.size() >= 512)
            drawn.clear();
        found
            = drawn.insert(key, QHSymbolImage::drawn(name, QSizeF(side, side), QRectF(0, 0, side, side), color, ratio));
    }
    // Refers into the cache, so it must be used before anything else is inserted. Null images are
    // cached too.
    const QImage &image = *found;
    if (image.isNull())
        return;
    painter.drawImage(QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side), image);
}

void paintPill(QPainter &painter, const QRectF &rect, const Pill &pill, bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, 6, 6);
    painter.fillPath(path, toneFillColor(pill.tone, dark));
    const QColor text = toneTextColor(pill.tone, dark);
    qreal x = rect.left() + pillPaddingX;
    if (pill.symbol && QHSymbolImage::exists(*pill.symbol)) {
        paintSymbol(painter, *pill.symbol,
            QRectF(x, rect.center().y() - pillSymbolSide / 2, pillSymbolSide, pillSymbolSide), text);
        x += pillSymbolSide + pillSpacing;
    }
    painter.setFont(pillFont());
    painter.setPen(text);
    // Never negative, even in a rectangle narrower than its padding. At width 60 with a symbol the
    // text starts at 23 and gets 29.
    const QRectF textRect(x, rect.top(), std::max<qreal>(rect.right() - pillPaddingX - x, 0), rect.height());
    // The half pixel of slack keeps rounding from eliding a text in a pill sized by pillWidth.
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(pillFont()).elidedText(pill.text, Qt::ElideRight, textRect.width() + 0.5));
    painter.restore();
}

} // namespace QHTaskCardStyle
