/*
 * Draws and edits a property row's value in four small views that report input through optional
 * callbacks, each tested before it is called. A view takes new data when its owner calls configure
 * or sets its public fields; a click or key press alone changes no stored value. Drawing and
 * measuring share one geometry: chipRects serves the chips' height, popover anchor and painting
 * alike, and the stars use the same cell width for painting and for finding the clicked star.
 */
#include "QHPropertyValueEditors.h"

#include "QHCore/Properties/QHPropertyValueText.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

bool isLinkType(QHPropertyType type)
{
    return type == QHPropertyType::url || type == QHPropertyType::email || type == QHPropertyType::phone;
}

} // namespace

// ---- Inline field ----

QHPropertyInlineField::QHPropertyInlineField(QWidget *parent)
    : QLineEdit(parent)
    , m_style(QHPropertiesBlockStyle::current())
{
    // Without frame, focus ring and base colour the field reads as plain text, and the background
    // that paintEvent fills in can show through.
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAutoFillBackground(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    // Unlike textChanged, textEdited stays silent on setText, so onTextChanged reports the user's
    // edits and not the texts that configure and setEditingAppearance put in.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (onTextChanged)
            onTextChanged();
    });
}

// Starts from the current palette, so the transparent base set in the constructor survives a
// colour change.
void QHPropertyInlineField::applyColor(const QColor &color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::PlaceholderText, QHPropertiesBlockColors::lightText());
    setPalette(palette);
}

void QHPropertyInlineField::configure(
    const QString &value, QHPropertyType type, bool editable, const QHPropertiesBlockStyle &style)
{
    m_style = style;
    m_type = type;
    setFont(style.font);
    setReadOnly(!editable);
    // Only the shown text takes the locale's form; the tool tip below keeps the value as it was
    // passed in.
    setText(type == QHPropertyType::number ? QHPropertyValueText::displayNumber(value, QLocale()) : value);
    // setText leaves the cursor at the end, which would scroll a long value to its tail; position
    // 0 shows its beginning.
    setCursorPosition(0);
    applyColor(isLinkType(type) && !value.isEmpty() ? QHPropertiesBlockColors::linkText()
                                                    : QHPropertiesBlockColors::bodyText());
    setPlaceholderText(editable ? QStringLiteral("Empty") : QString());
    setToolTip(value);
}

// Switching on lets typing start from the stored form of a number; text that cannot be converted
// stays as it is. Switching off only drops the background: the locale's number form and the link
// colour return with the next configure.
void QHPropertyInlineField::setEditingAppearance(bool on)
{
    m_editing = on;
    if (on) {
        if (m_type == QHPropertyType::number) {
            if (const std::optional<QString> stored
                = QHPropertyValueText::stored(text(), QHPropertyType::number, QLocale()))
                setText(*stored);
        }
        applyColor(QHPropertiesBlockColors::bodyText());
    }
    update();
}

// Tab has to be caught here, because QWidget::event uses it to move the focus before keyPressEvent
// would see it. A command that onCommand declines falls through to the line edit's own handling.
bool QHPropertyInlineField::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress && onCommand) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shift-Tab can arrive as Key_Backtab or as Key_Tab with Shift held, so it is tested
        // before plain Tab, which would otherwise claim the second form.
        std::optional<Command> command;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            command = Command::newline;
        else if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier))
            command = Command::backtab;
        else if (key->key() == Qt::Key_Tab)
            command = Command::tab;
        else if (key->key() == Qt::Key_Escape)
            command = Command::cancel;
        if (command && onCommand(*command)) {
            event->accept();
            return true;
        }
    }
    // Accepting the override makes Qt deliver the key as an ordinary key press, so a shortcut on
    // Escape or Return elsewhere in the window does not take it from the field.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void QHPropertyInlineField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (onBeginEditing)
        onBeginEditing();
}

void QHPropertyInlineField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (onEndEditing)
        onEndEditing();
}

void QHPropertyInlineField::paintEvent(QPaintEvent *event)
{
    // The fill comes first so that the text lands on top, and its painter ends with this block,
    // before the line edit opens its own on the same widget.
    if (m_editing) {
        QPainter painter(this);
        painter.fillRect(rect(), QHPropertiesBlockColors::faded(QHPropertiesBlockColors::bodyText(), 0.07));
    }
    QLineEdit::paintEvent(event);
}

// ---- Text view ----

QHPropertyTextView::QHPropertyTextView(QWidget *parent)
    : QWidget(parent)
{
}

// The fit is measured on fullText, but text is what comes back when it fits, so the owner has to
// set these fields together. At width 120 a fullText 120.3 wide rounds up to 121 and gives way to
// shortText.
QString QHPropertyTextView::shownText() const
{
    if (shortText && std::ceil(QFontMetricsF(font()).horizontalAdvance(fullText)) > width())
        return *shortText;
    return text;
}

QRect QHPropertyTextView::anchorRect() const
{
    const qreal textWidth = std::ceil(QFontMetricsF(font()).horizontalAdvance(shownText()));
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow: a view of width 0 yields 1.
    const int w = int(std::clamp<qreal>(textWidth, 1, std::max(width(), 1)));
    return { 0, 0, w, height() };
}

void QHPropertyTextView::press()
{
    if (clickable && onClick)
        onClick();
}

void QHPropertyTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color.isValid() ? color : QHPropertiesBlockColors::bodyText());
    const QString elided = QFontMetrics(font()).elidedText(shownText(), Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
}

void QHPropertyTextView::mousePressEvent(QMouseEvent *event)
{
    if (!clickable) {
        // An ignored press goes on to the parent widget, so a value that is not clickable does not
        // swallow it.
        event->ignore();
        return;
    }
    press();
}

// ---- Chips ----

QHPropertyChipsView::QHPropertyChipsView(QWidget *parent)
    : QWidget(parent)
    , style(QHPropertiesBlockStyle::current())
{
}

// Returns one rectangle per value in the order of values, which paintEvent relies on when it
// indexes both lists together. With a line height of 16 chips are 20 high; at width 100, chips 60
// and 50 wide do not fit side by side (64 + 50 > 100), so the second starts at x 0, y 24.
QList<QRectF> QHPropertyChipsView::chipRects(qreal width) const
{
    QList<QRectF> rects;
    const QFontMetricsF metrics(style.font);
    qreal x = 0;
    qreal y = 0;
    const qreal h = style.lineHeight + 4;
    for (const QString &value : values) {
        // A chip is never wider than the view; its text is elided when painted.
        const qreal w = std::min(std::ceil(metrics.horizontalAdvance(value)) + 2 * chipPadX, width);
        // The test on x keeps the first chip of a line where it is, so no line is left empty.
        if (x > 0 && x + w > width) {
            x = 0;
            y += h + chipGap;
        }
        rects.append(QRectF(x, y, w, h));
        x += w + chipGap;
    }
    return rects;
}

qreal QHPropertyChipsView::heightForWidthF(qreal width) const
{
    const QList<QRectF> rects = chipRects(width);
    // The last chip is on the lowest line, so its bottom is the whole height: 44 for two lines of
    // 20 with the gap of 4. Without values the height of one line remains for the placeholder.
    return rects.isEmpty() ? style.lineHeight + 4 : rects.last().bottom();
}

// Spans the chips on all lines, or the extent of the placeholder when there are none.
QRectF QHPropertyChipsView::anchorRect() const
{
    if (!values.isEmpty()) {
        QRectF united;
        for (const QRectF &rect : chipRects(width()))
            united = united.united(rect);
        return united;
    }
    const qreal w = std::max<qreal>(std::ceil(QFontMetricsF(style.font).horizontalAdvance(QStringLiteral("Empty"))), 1);
    return { 0, 0, w, style.lineHeight + 4 };
}

void QHPropertyChipsView::press()
{
    if (enabled && onClick)
        onClick();
}

void QHPropertyChipsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(style.font);
    const QFontMetricsF metrics(style.font);
    const QColor body = QHPropertiesBlockColors::bodyText();
    if (values.isEmpty()) {
        if (!enabled)
            return;
        painter.setPen(QHPropertiesBlockColors::lightText());
        // drawText with a point takes the baseline, so the ascent is added to the centred top
        // edge.
        const qreal y = (style.lineHeight + 4 - metrics.height()) / 2;
        painter.drawText(QPointF(0, y + metrics.ascent()), QStringLiteral("Empty"));
        return;
    }
    const QList<QRectF> rects = chipRects(width());
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QRectF rect = rects[i];
        const bool muted = offList.contains(values[i]);
        QPainterPath path;
        // The half-pixel inset keeps the outline inside the chip's rectangle, where the widget's
        // edge cannot clip it.
        path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(path, QHPropertiesBlockColors::faded(body, 0.07));
        QPen outline(QHPropertiesBlockColors::faded(body, 0.16), 0.5);
        // Dash lengths count in pen widths, so at 0.5 this gives dashes of 3 and gaps of 2.
        if (muted)
            outline.setDashPattern({ 6, 4 });
        painter.strokePath(path, outline);
        painter.setPen(muted ? QHPropertiesBlockColors::lightText() : body);
        const QRectF textRect(rect.x() + chipPadX, rect.y() + (rect.height() - metrics.height()) / 2,
            rect.width() - 2 * chipPadX, metrics.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::TextSingleLine,
            metrics.elidedText(values[i], Qt::ElideRight, textRect.width()));
    }
}

void QHPropertyChipsView::mousePressEvent(QMouseEvent *event)
{
    if (!enabled) {
        event->ignore();
        return;
    }
    press();
}

// ---- Stars ----

QHPropertyStarsView::QHPropertyStarsView(QWidget *parent)
    : QWidget(parent)
    , m_style(QHPropertiesBlockStyle::current())
{
    setAccessibleName(QStringLiteral("Rating"));
}

void QHPropertyStarsView::configure(int rating, bool enabled, const QHPropertiesBlockStyle &style)
{
    m_rating = std::clamp(rating, 0, 5);
    m_enabled = enabled;
    m_style = style;
    setAccessibleDescription(QStringLiteral("%1 of 5").arg(m_rating));
    update();
}

// Reports the wanted rating without storing it; m_rating changes only through configure.
bool QHPropertyStarsView::increment()
{
    if (!m_enabled || m_rating > 4)
        return false;
    if (onRate)
        onRate(m_rating + 1);
    return true;
}

// The reported number stays within 1 to 5 here as in the other reports: at rating 1 it is 1, not
// 0.
bool QHPropertyStarsView::decrement()
{
    if (!m_enabled || m_rating <= 0)
        return false;
    if (onRate)
        onRate(m_rating == 1 ? 1 : m_rating - 1);
    return true;
}

void QHPropertyStarsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // mousePressEvent divides by this same width, so the two must change together. At height 20 a
    // cell is 22 wide, and a click at x 50 falls in cell 2 and reports 3.
    const qreal cell = 1.1 * height();
    const qreal side = 0.85 * m_style.pointSize();
    for (int i = 0; i < 5; ++i) {
        const QString name = i < m_rating ? QStringLiteral("star.fill") : QStringLiteral("star");
        const QPixmap star = QHPropertiesBlockColors::symbol(name, side,
            i < m_rating ? QHPropertiesBlockColors::bodyText() : QHPropertiesBlockColors::lightText(),
            devicePixelRatioF());
        if (star.isNull())
            continue;
        painter.drawPixmap(QPointF(i * cell + (cell - side) / 2, (height() - side) / 2), star);
    }
}

void QHPropertyStarsView::mousePressEvent(QMouseEvent *event)
{
    if (!m_enabled)
        return;
    const int i = int(std::floor(event->position().x() / (1.1 * height())));
    // A click to the right of the fifth cell reports nothing.
    if (i >= 0 && i <= 4 && onRate)
        onRate(i + 1);
}
