/*
 * Paints one row of the board as a card of fixed size and turns presses on it into callbacks or a
 * drag. Words and footer are worked out once, at construction; setChips flows the chips into rows
 * and sizes the card again. heightForWidth and paintEvent add up the same parts and gaps, so a
 * change to one needs the same change in the other. A press is armed in mousePressEvent and ends
 * as a drag in the move handler or as a click in the release handler.
 */
#include "QHBikeCardView.h"

#include "QHBikeBoardLanes.h"

#include "QHCore/Bike/QHBikeAttributeChits.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal firstLineGap = 6;
constexpr qreal sectionGap = 4;
constexpr qreal chipRowGap = 4;
constexpr qreal chipPadding = 4;
constexpr int chipMaxWidth = 256;
constexpr int wordsLines = 3;

QFont fontOf(qreal points, QFont::Weight weight)
{
    QFont made;
    made.setPointSizeF(points);
    made.setWeight(weight);
    return made;
}

const QFont &wordsFont()
{
    static const QFont made = fontOf(12, QFont::Medium);
    return made;
}

const QFont &flagFont()
{
    static const QFont made = fontOf(11, QFont::Normal);
    return made;
}

const QFont &footerFont()
{
    static const QFont made = fontOf(10, QFont::Normal);
    return made;
}

const QString flagMark = QStringLiteral("\u2691");

// Joins the outline's name and the ancestors in order: "Garage" with "Wheels" and "Front" gives
// "Garage ▸ Wheels ▸ Front". With no ancestors the name stands alone.
QString footerOf(const QHBikeTaskEntry &entry)
{
    QString text = QHBikeBoard::outlineName(entry.fileURL);
    if (!entry.ancestorPath.isEmpty())
        text += QStringLiteral(" \u25B8 ") + entry.ancestorPath.join(QStringLiteral(" \u25B8 "));
    return text;
}

} // namespace

// The later initialisers read m_entry because the parameter has been moved from by then; this
// relies on m_entry being declared before m_words and m_footer in the class.
QHBikeCardView::QHBikeCardView(QHBikeTaskEntry entry, QWidget *parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_words(QHBikeTaskScanner::flatteningInlineMarkup(m_entry.text))
    , m_footer(footerOf(m_entry))
{
    setCardWidth(QHBikeColumnDropView::laneWidth);
    // The row's words are the outline's text, never markup.
    QString tip = m_words;
    if (m_entry.flagged())
        tip += QStringLiteral("\n") + flagMark + u' ' + m_entry.flagged()->left(1).toUpper() + m_entry.flagged()->mid(1);
    setToolTip(Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal));
}

const QFont &QHBikeCardView::chipFont()
{
    static const QFont made = fontOf(10, QFont::Medium);
    return made;
}

int QHBikeCardView::chipWidth(const QString &text)
{
    // Chips repeat from card to card (dates, priorities, values): each text is measured once.
    static QHash<QString, int> known;
    if (const auto found = known.constFind(text); found != known.cend())
        return *found;
    // Keeps the table bounded. It is emptied before the insert, so the entry returned below
    // survives.
    if (known.size() > 20'000)
        known.clear();
    const qreal words = QFontMetricsF(chipFont()).horizontalAdvance(text);
    return *known.insert(text, std::min(chipMaxWidth, int(std::ceil(words + 2 * chipPadding))));
}

int QHBikeCardView::overflowWidth(int remaining)
{
    return chipWidth(QHBikeAttributeChits::overflowLabel(remaining));
}

void QHBikeCardView::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

// m_rows holds indexes into m_chips, so the two must be replaced together, and the widths keep the
// order of the chips. The card's width stays as it is; only its height follows the number of rows.
void QHBikeCardView::setChips(const QList<QHBikeBoard::Chip> &chips)
{
    m_chips = chips;
    QList<int> widths;
    widths.reserve(chips.size());
    for (const QHBikeBoard::Chip &chip : chips)
        widths.append(chipWidth(chip.text));
    m_rows = QHBikeBoard::chitRows(widths, chipRowsAtMost, chipRowWidth, &QHBikeCardView::overflowWidth);
    setCardWidth(width());
    update();
}

QRectF QHBikeCardView::circleRect() const
{
    return { inset, inset + 1, circleSide, circleSide };
}

// The room left beside the circle and the flag, if there is one: at 280 wide without a flag, 280 -
// 16 - 16 - 6 = 242. The floor of 20 keeps the width positive on a very narrow card.
qreal QHBikeCardView::wordsWidth(int width) const
{
    qreal room = width - 2 * inset - circleSide - firstLineGap;
    if (m_entry.flagged())
        room -= QFontMetricsF(flagFont()).horizontalAdvance(flagMark) + firstLineGap;
    return std::max<qreal>(room, 20);
}

// At least 18, so that one short line still leaves room for the circle, which starts 1 point below
// the inset.
qreal QHBikeCardView::wordsHeight(int width) const
{
    return std::max(
        circleSide + 2, QHTaskCardStyle::wrappedHeight(m_words, wordsFont(), wordsWidth(width), wordsLines));
}

int QHBikeCardView::heightForWidth(int width) const
{
    qreal height = inset + wordsHeight(width);
    // There is one gap fewer than there are rows: two rows add 4 + 2 * 16 + 4 = 40. Without chips
    // even the section gap is left out.
    if (!m_rows.rows.isEmpty())
        height += sectionGap + m_rows.rows.size() * chipHeight + (m_rows.rows.size() - 1) * chipRowGap;
    height += sectionGap + QFontMetricsF(footerFont()).height() + inset;
    return int(std::ceil(height));
}

void QHBikeCardView::setCardWidth(int width)
{
    setFixedSize(width, heightForWidth(width));
}

void QHBikeCardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QHTheme &theme = QHTheme::shared();
    const bool dark = QHTaskCardStyle::isDark();
    // Drawn 1 point in, because the pen is centred on the edge and the 2 point pen of a selected
    // card would otherwise be clipped by the widget.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setBrush(theme.backgroundText());
    if (m_selected)
        painter.setPen(QPen(QHEditorColors::accent(), 2));
    else
        painter.setPen(QPen(QHEditorColors::withAlpha(theme.lightText(), 0.3), 1));
    painter.drawRoundedRect(frame, 8, 8);

    // The circle: a task's status, or a dotted ring for any other row.
    if (m_entry.isTask) {
        const QHBikeBoard::StatusSymbol symbol = QHBikeBoard::statusSymbol(m_entry.status);
        QHTaskCardStyle::paintSymbol(
            painter, symbol.name, circleRect(), QHTaskCardStyle::toneTextColor(symbol.tone, dark));
    } else {
        QHTaskCardStyle::paintSymbol(painter, QStringLiteral("circle.dotted"), circleRect(), theme.lightText());
    }

    const qreal wordsX = inset + circleSide + firstLineGap;
    const qreal wordsW = wordsWidth(width());
    const qreal wordsH = wordsHeight(width());
    painter.setPen(theme.bodyText());
    QHTaskCardStyle::paintWrapped(painter, m_words, wordsFont(), QRectF(wordsX, inset, wordsW, wordsH), wordsLines);
    if (const std::optional<QString> flag = m_entry.flagged()) {
        painter.setFont(flagFont());
        painter.setPen(QHEditorColors::laneColor(QHBikeLaneColors::color(*flag)));
        // wordsWidth kept this space free, so the box comes out just as wide as the mark unless
        // the floor of 20 applied.
        painter.drawText(QRectF(wordsX + wordsW + firstLineGap, inset, width() - wordsX - wordsW - firstLineGap - inset,
                             circleSide + 2),
            Qt::AlignLeft | Qt::AlignVCenter, flagMark);
    }

    qreal y = inset + wordsH;
    if (!m_rows.rows.isEmpty()) {
        y += sectionGap;
        painter.setFont(chipFont());
        for (qsizetype r = 0; r < m_rows.rows.size(); ++r) {
            qreal x = inset;
            QList<QHBikeBoard::Chip> shown;
            for (const int index : m_rows.rows.at(r))
                shown.append(m_chips.at(index));
            // The overflow chip goes on the last row only. It has no index in m_chips, so it is
            // added to this row's own list.
            if (r == m_rows.rows.size() - 1 && m_rows.overflow)
                shown.append(QHBikeBoard::Chip {
                    QHBikeAttributeChits::overflowLabel(*m_rows.overflow), QHBikeLaneColor::gray, std::nullopt });
            for (const QHBikeBoard::Chip &chip : shown) {
                const QRectF box(x, y, chipWidth(chip.text), chipHeight);
                const QColor colour = chip.tone ? QHTaskCardStyle::toneTextColor(*chip.tone, dark)
                                                : QHEditorColors::laneColor(chip.color);
                const QColor fill = chip.tone ? QHTaskCardStyle::toneFillColor(*chip.tone, dark)
                                              : QHEditorColors::withAlpha(QHEditorColors::laneColor(chip.color), 0.12);
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawRoundedRect(box, 4, 4);
                painter.setPen(colour);
                painter.drawText(box.adjusted(chipPadding, 0, -chipPadding, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetricsF(chipFont()).elidedText(chip.text, Qt::ElideRight, box.width() - 2 * chipPadding));
                x += box.width() + QHBikeBoard::chipSpacing;
            }
            y += chipHeight + chipRowGap;
        }
        // The loop adds a gap after each row; the last one is taken back to agree with
        // heightForWidth.
        y -= chipRowGap;
    }
    y += sectionGap;
    painter.setFont(footerFont());
    painter.setPen(theme.lightText());
    const QRectF footerBox(inset, y, width() - 2 * inset, QFontMetricsF(footerFont()).height());
    painter.drawText(footerBox, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(footerFont()).elidedText(m_footer, Qt::ElideRight, footerBox.width()));
}

// Arms the press if the row has an ID, which a drag needs, or if it began on a task's circle. The
// circle takes clicks 2 points beyond each side, so over 20 by 20 points.
void QHBikeCardView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressOnCircle = m_entry.isTask && circleRect().adjusted(-2, -2, 2, 2).contains(event->position());
    if (m_entry.bikeRowID || m_pressOnCircle)
        m_pressAt = event->position().toPoint();
    else
        m_pressAt.reset();
}

void QHBikeCardView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt || !m_entry.bikeRowID) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF moved = event->position() - QPointF(*m_pressAt);
    // Squares are compared, so no root is needed. With the threshold at 4, a move of 2 and 3 gives
    // 13, below 16, and may still be a click; 3 and 3 gives 18 and starts the drag.
    if (moved.x() * moved.x() + moved.y() * moved.y() < dragThreshold * dragThreshold)
        return;
    // Disarmed before the drag starts, so that a later release is not taken for a click.
    m_pressAt.reset();
    beginDrag();
}

// onStatusCircle is called only if press and release are both on the circle; a press there that is
// let go elsewhere on or off the card calls onSelect instead.
void QHBikeCardView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressAt && event->button() == Qt::LeftButton) {
        m_pressAt.reset();
        if (m_pressOnCircle && circleRect().adjusted(-2, -2, 2, 2).contains(event->position())) {
            if (onStatusCircle)
                onStatusCircle();
        } else if (onSelect) {
            onSelect();
        }
        return;
    }
    m_pressAt.reset();
    QWidget::mouseReleaseEvent(event);
}

void QHBikeCardView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt sends another release after the double-click; with the press disarmed, that one does not
    // select the row again.
    m_pressAt.reset();
    if (onOpen)
        onOpen();
}

void QHBikeCardView::beginDrag()
{
    QHBikeBoardDrops::startDrag(this, m_entry);
}
