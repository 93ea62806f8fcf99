/*
 * Builds and places the strip of buttons that acts on a board's selection. rebuild() throws the
 * old widgets away and makes new ones from the selection info, and place() then moves the bar to
 * its anchor and shows it, so a rebuild alone does not bring a hidden bar up. Clicks change
 * nothing here: they go out through the callbacks, which are looked up at the time of the click
 * and may be unset. An action is named to the outside by its index in the stored list, not by its
 * position in the bar.
 */
#include "Quillhive/Whiteboards/QHWhiteboardSelectionBar.h"

#include "QHCore/CanvasCards/QHCanvasPalette.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

namespace {

QFont systemFont(qreal size)
{
    QFont font;
    font.setPointSizeF(size);
    return font;
}

// A painted circle in the colour a card of that value gets, ringed when it is the selection's.
class Swatch : public QAbstractButton {
public:
    Swatch(const QString &value, bool current, QWidget *parent)
        : QAbstractButton(parent)
        , m_current(current)
    {
        setObjectName(value);
        setAccessibleName(QStringLiteral("Colour ") + value);
        setFixedSize(16, 16);
        setProperty("current", current);
        setCursor(Qt::PointingHandCursor);
        // A value the palette has no tint for falls back to the paper colour of a plain card.
        m_fill = QHCanvasPalette::tint(value).value_or(QHCanvasPalette::plain().paper);
    }
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        const QRectF circle = QRectF(rect());
        painter.drawEllipse(circle);
        if (m_current) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QHTheme::shared().bodyText(), 2));
            // The pen is 2 wide and centred on its path, so moving the path in by 1 keeps the
            // whole ring inside the 16 × 16 widget.
            painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
    }

private:
    QColor m_fill;
    bool m_current;
};

} // namespace

QHWhiteboardSelectionBar::QHWhiteboardSelectionBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("selectionBar"));
    setAttribute(Qt::WA_StyledBackground, false);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(5, 3, 5, 3);
    m_row->setSpacing(2);
    // Ties the bar's size to what its buttons need, so it grows and shrinks with each rebuild.
    m_row->setSizeConstraint(QLayout::SetFixedSize);
    hide();
}

QString QHWhiteboardSelectionBar::title(const QHWhiteboardAction &action, bool removesFromBoard)
{
    using Kind = QHWhiteboardAction::Kind;
    switch (action.kind) {
    case Kind::arrowAtStart:
        return action.arrow ? QStringLiteral("Arrow at start") : QStringLiteral("No arrow at start");
    case Kind::arrowAtEnd:
        return action.arrow ? QStringLiteral("Arrow at end") : QStringLiteral("No arrow at end");
    case Kind::openNote:
        return QStringLiteral("Open");
    case Kind::edit:
        return QStringLiteral("Edit");
    case Kind::turnIntoNote:
        return QStringLiteral("Turn into a note");
    case Kind::wrapInFrame:
        return QStringLiteral("Wrap in a frame");
    case Kind::duplicate:
        return QStringLiteral("Duplicate");
    case Kind::deleteSelection:
        return removesFromBoard ? QStringLiteral("Remove from board") : QStringLiteral("Delete");
    case Kind::editLabel:
        return QStringLiteral("Label");
    case Kind::bringToFront:
        return QStringLiteral("Front");
    case Kind::sendToBack:
        return QStringLiteral("Back");
    // These have no text of their own: rebuild() offers them as swatches and as the "Shape" and
    // "Size" buttons.
    case Kind::color:
    case Kind::shape:
    case Kind::textSize:
        break;
    }
    return {};
}

void QHWhiteboardSelectionBar::clear()
{
    while (QLayoutItem *item = m_row->takeAt(0)) {
        // A button may be clicking as the bar is rebuilt: it goes once that is done.
        if (QWidget *widget = item->widget()) {
            // Detached as well as hidden, so a lookup by object name among the bar's children no
            // longer meets the old button while it waits for deletion.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // A layout item does not own its widget, so it can be deleted now even though the widget
        // lives on for a moment.
        delete item;
    }
}

QToolButton *QHWhiteboardSelectionBar::addButton(const QString &title, qreal fontSize, const QColor &color)
{
    auto *button = new QToolButton(this);
    button->setText(title);
    button->setAutoRaise(true);
    button->setFont(systemFont(fontSize));
    // A click must not take the keyboard focus away from where the user is working.
    button->setFocusPolicy(Qt::NoFocus);
    QPalette colours = button->palette();
    colours.setColor(QPalette::ButtonText, color);
    colours.setColor(QPalette::WindowText, color);
    button->setPalette(colours);
    m_row->addWidget(button);
    return button;
}

void QHWhiteboardSelectionBar::addSeparator()
{
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("separator"));
    line->setFixedSize(1, 18);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, QHTheme::shared().tableSeparator());
    line->setPalette(colours);
    m_row->addWidget(line);
}

void QHWhiteboardSelectionBar::rebuild(const QHWhiteboardSelectionInfo &info, bool removesFromBoard)
{
    clear();
    // Kept so that the index a click hands to onAction can be looked up in actions() afterwards.
    m_actions = info.actions;
    m_count = info.count;
    if (info.count < 1) {
        hide();
        return;
    }
    const QHTheme &theme = QHTheme::shared();
    if (info.count >= 2) {
        auto *count = new QLabel(QString::number(info.count) + QStringLiteral(" selected"), this);
        count->setObjectName(QStringLiteral("count"));
        count->setFont(systemFont(12));
        QPalette colours = count->palette();
        colours.setColor(QPalette::WindowText, theme.lightText());
        count->setPalette(colours);
        m_row->addWidget(count);
    }
    // The index is captured by value, since it has to outlive the loop that passes it.
    const auto tagged = [this](QToolButton *button, int index) {
        button->setProperty("actionIndex", index);
        connect(button, &QToolButton::clicked, this, [this, index] {
            if (onAction)
                onAction(index);
        });
    };
    int deleteIndex = -1;
    for (int index = 0; index < m_actions.size(); ++index) {
        if (m_actions[index].kind == QHWhiteboardAction::Kind::deleteSelection) {
            // Delete is held back for the end of the bar but keeps its index. With the actions
            // open, delete, duplicate the buttons read Open, Duplicate, Delete and report 0, 2 and
            // 1.
            deleteIndex = index;
            continue;
        }
        tagged(addButton(title(m_actions[index], removesFromBoard), 12, theme.bodyText()), index);
    }
    if (info.showsShapes) {
        addSeparator();
        QToolButton *shape = addButton(QStringLiteral("Shape"), 12, theme.bodyText());
        shape->setObjectName(QStringLiteral("shapeButton"));
        connect(shape, &QToolButton::clicked, this, [this, shape] {
            if (onShowShapes)
                onShowShapes(shape);
        });
    }
    if (info.showsTextSizes) {
        addSeparator();
        QToolButton *size = addButton(QStringLiteral("Size"), 12, theme.bodyText());
        size->setObjectName(QStringLiteral("sizeButton"));
        size->setToolTip(QStringLiteral("Text size"));
        connect(size, &QToolButton::clicked, this, [this, size] {
            if (onShowTextSizes)
                onShowTextSizes(size);
        });
    }
    if (info.showsColors) {
        addSeparator();
        for (const QString &value : QHCanvasPalette::presetColors()) {
            // A selection without a current colour equals none of the values, so no swatch is
            // ringed.
            auto *swatch = new Swatch(value, info.currentColor == value, this);
            connect(swatch, &QAbstractButton::clicked, this, [this, value] {
                if (onColor)
                    onColor(value);
            });
            m_row->addWidget(swatch);
        }
        QToolButton *none = addButton(QStringLiteral("None"), 11, theme.lightText());
        none->setObjectName(QStringLiteral("noColor"));
        connect(none, &QToolButton::clicked, this, [this] {
            if (onColor)
                onColor(std::nullopt);
        });
    }
    if (deleteIndex >= 0) {
        addSeparator();
        QToolButton *remove = addButton(title(m_actions[deleteIndex], removesFromBoard), 12, theme.bodyText());
        remove->setObjectName(QStringLiteral("deleteButton"));
        tagged(remove, deleteIndex);
    }
    // Settles the layout now rather than on the next pass of the event loop, so that size()
    // already fits the new buttons.
    m_row->activate();
    adjustSize();
}

QPoint QHWhiteboardSelectionBar::origin(const QPointF &anchor, const QSize &size, const QRect &canvas)
{
    // For a bar of 200 × 30 on a canvas of 800 × 600 at 0,0, the anchor 400,300 gives 300,270. The
    // anchor 50,20 would give -50,-10, and both are pushed to the margin of 8.
    const qreal x = anchor.x() - size.width() / 2.0;
    const qreal y = anchor.y() - size.height();
    // The outer call decides when the limits cross. On a canvas 150 wide a bar of 200 has the
    // limits 8 on the left and -58 on the right, and min picks -58; for the height the outer max
    // lets the top limit win.
    const qreal left = std::min<qreal>(canvas.x() + canvas.width() - size.width() - canvasMargin,
        std::max<qreal>(x, canvas.x() + canvasMargin));
    const qreal top = std::max<qreal>(canvas.y() + canvasMargin,
        std::min<qreal>(y, canvas.y() + canvas.height() - size.height() - canvasMargin));
    return QPoint(qRound(left), qRound(top));
}

void QHWhiteboardSelectionBar::place(const std::optional<QPointF> &anchor, const QRect &canvas)
{
    if (!anchor || m_count < 1) {
        hide();
        return;
    }
    // The size has to be up to date before origin() centres the bar with it.
    adjustSize();
    move(origin(*anchor, size(), canvas));
    show();
    // Cards and other children of the same parent may have been stacked above the bar since.
    raise();
}

void QHWhiteboardSelectionBar::paintEvent(QPaintEvent *)
{
    const QHTheme &theme = QHTheme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.tableSeparator(), 1));
    painter.setBrush(theme.backgroundText());
    // The half pixel inset puts the 1 wide outline on pixel centres, so it stays sharp and is not
    // cut off at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
