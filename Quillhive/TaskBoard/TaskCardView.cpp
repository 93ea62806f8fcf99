/*
 * Measures, paints and handles the mouse for a single card widget. The constructor works out the
 * pills, the comment line and the heights once and fixes the widget's size; painting and hit
 * testing then derive their geometry from those same stored measures. Clicks, drags and menus are
 * passed to the board through a weak pointer and do nothing of their own without it. signature()
 * hashes the card's content together with states that depend on the clock, so that a view can be
 * told to be out of date.
 */
#include "TaskCardView.h"

#include "QHCore/TaskLists/QHTaskLists.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "Quillhive/TaskBoard/QHTaskBoardViewController.h"
#include "QHCore/Tasks/QHTaskDue.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QHashFunctions>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

namespace Layout = QHTaskCardLayout;

qreal lineHeight(const QFont &font)
{
    return QFontMetricsF(font).lineSpacing();
}

// The layout helpers expect the width of a whole list row, so the insets around the card are added
// back. row() widens the rectangle in the same way for painting; if the two differed, words could
// wrap differently from the measured height.
qreal textWidth()
{
    return Layout::textWidth(TaskCardView::cardWidth + 2 * Layout::cardInset, 0);
}

// 0 finished or undated, 2 from the due day's cutoff on, 1 due today.
int dueState(const TaskCard &card, const QDateTime &now, const QHCalendar &calendar)
{
    if (card.statusRaw > 1 || !card.dateDue)
        return 0;
    // Tested before the day comparison: a task due today whose cutoff has passed gives 2, not 1.
    if (now >= QHTaskDue::cutoff(*card.dateDue, calendar))
        return 2;
    return calendar.day(*card.dateDue) == calendar.day(now) ? 1 : 0;
}

// 0 finished or unscheduled, 1 scheduled today, 2 not started and scheduled before today.
int scheduledState(const TaskCard &card, const QDateTime &now, const QHCalendar &calendar)
{
    if (card.statusRaw > 1 || !card.dateScheduled)
        return 0;
    const QDate day = calendar.day(*card.dateScheduled);
    const QDate today = calendar.day(now);
    if (day == today)
        return 1;
    // A task already in progress (1) that was scheduled for an earlier day gives 0, as work on it
    // has begun.
    return day < today && card.statusRaw == 0 ? 2 : 0;
}

// The old seed goes into the new one, so the order of the calls counts: swapping two fields
// changes the hash.
template <class T> void mix(size_t &seed, const T &value)
{
    seed = qHashMulti(seed, value);
}

// Presence is hashed before the value, so a missing date differs from one whose milliseconds are
// 0.
void mixDate(size_t &seed, const std::optional<QDateTime> &date)
{
    mix(seed, date.has_value());
    if (date)
        mix(seed, date->toMSecsSinceEpoch());
}

// A missing text and an empty one get different hashes.
void mixText(size_t &seed, const std::optional<QString> &text)
{
    mix(seed, text.has_value());
    if (text)
        mix(seed, *text);
}

void mixList(size_t &seed, const QStringList &list)
{
    // The length marks where a list ends. Without it, moving a text from the end of one list to
    // the start of the next field could leave the hash unchanged.
    mix(seed, list.size());
    for (const QString &text : list)
        mix(seed, text);
}

} // namespace

TaskCardView::TaskCardView(const TaskCard &card, bool selected, QWidget *parent)
    : QWidget(parent)
    , m_card(card)
    , m_item(card.listItem())
    , m_selected(selected)
{
    const qreal width = textWidth();
    // One reading of the clock serves both the marks and the pills, so the two can't fall on
    // different sides of midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QHCalendar calendar = QHCalendar::current();
    // Empty words still take one line, which leaves room for the status circle's row.
    m_content.wordsHeight = std::max(
        std::ceil(QHTaskCardStyle::wrappedHeight(m_item.words(), QHTaskCardStyle::wordsFont(), width, wordsLines)),
        std::ceil(lineHeight(QHTaskCardStyle::wordsFont())));
    m_pills = QHTaskCardText::pills(m_item, QHTaskLists::marks(m_item, now, calendar), true, now, calendar);
    for (const QHTaskCardText::Pill &pill : std::as_const(m_pills))
        m_pillWidths.append(QHTaskCardStyle::pillWidth(pill));
    m_content.pillRows = Layout::pillLineCount(m_pillWidths, width);
    m_comment = QHTaskCardText::firstCommentLine(m_item);
    if (m_comment)
        m_content.commentHeight = std::ceil(lineHeight(QHTaskCardStyle::commentFont()));
    // The layout height includes the vertical insets of a list row. The widget covers the card
    // alone, so both are taken off.
    setFixedSize(cardWidth, int(std::ceil(Layout::height(m_content) - 2 * Layout::cardVerticalInset)));
    // The corners outside the rounded outline are left unpainted, so the parent must show through
    // them.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAccessibleName(m_item.words());
}

// Selection changes colors and the outline but no measure, so a repaint is enough.
void TaskCardView::setCardSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

// The default covers 0 as well as any status outside 1 to 3.
TaskCardView::StatusLook TaskCardView::statusLook(qint64 status)
{
    using Tone = QHTaskCardText::Tone;
    switch (status) {
    case 1:
        return { QStringLiteral("circle.lefthalf.filled"), Tone::yellow };
    case 2:
        return { QStringLiteral("checkmark.circle.fill"), Tone::green };
    case 3:
        return { QStringLiteral("minus.circle.fill"), Tone::gray };
    default:
        return { QStringLiteral("circle"), Tone::blue };
    }
}

// A field that paintEvent or the pills come to show must be mixed in here too, or a change of it
// would leave the old view standing. Selection is left out because setCardSelected handles it in
// place.
size_t TaskCardView::signature(const TaskCard &card, const QDateTime &now, const QHCalendar &calendar)
{
    size_t seed = 0;
    mix(seed, card.text);
    mix(seed, card.statusRaw);
    mix(seed, card.priority);
    mixDate(seed, card.dateDue);
    // The date alone would not change when the clock passes the cutoff; this state does.
    mix(seed, dueState(card, now, calendar));
    mixDate(seed, card.dateScheduled);
    mix(seed, scheduledState(card, now, calendar));
    mixText(seed, card.detail);
    mixText(seed, card.project);
    mix(seed, card.projectIsInherited);
    mixList(seed, card.contexts);
    mix(seed, card.noteTitle);
    mixList(seed, card.headingPath);
    mixDate(seed, card.dailyDay);
    mix(seed, QHTaskLists::marks(card.listItem(), now, calendar).rawValue);
    return seed;
}

// The list row around the card, in widget coordinates. It starts at a negative offset so that the
// card inside the insets lands at the widget's origin.
QRectF TaskCardView::row() const
{
    return QRectF(-Layout::cardInset, -Layout::cardVerticalInset, width() + 2 * Layout::cardInset,
        height() + 2 * Layout::cardVerticalInset);
}

void TaskCardView::paintEvent(QPaintEvent *)
{
    QHTheme &theme = QHTheme::shared();
    const bool dark = QHTaskCardStyle::isDark();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Layout::Geometry g = Layout::geometry(row(), 0, m_content, lineHeight(QHTaskCardStyle::wordsFont()));

    QPainterPath outline;
    // Half a pixel inwards centers a one-pixel line on whole pixels and keeps it from being cut at
    // the widget's edge.
    outline.addRoundedRect(g.card.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (m_selected) {
        QColor fill = theme.accentText();
        // A faint tint, laid over the opaque background painted first; on its own it would let the
        // board show through.
        fill.setAlphaF(0.06f);
        painter.fillPath(outline, theme.backgroundText());
        painter.fillPath(outline, fill);
        painter.setPen(QPen(theme.accentText(), 2));
    } else if (m_hovered) {
        painter.fillPath(outline, theme.backgroundText());
        painter.setPen(QPen(theme.accentText(), 1));
    } else {
        QColor border = theme.lightText();
        border.setAlphaF(0.3f);
        painter.fillPath(outline, theme.backgroundText());
        painter.setPen(QPen(border, 1));
    }
    painter.drawPath(outline);

    const StatusLook look = statusLook(m_card.statusRaw);
    QHTaskCardStyle::paintSymbol(
        painter, look.symbol, g.status.adjusted(2, 2, -2, -2), QHTaskCardStyle::toneTextColor(look.tone, dark));

    QFont words = QHTaskCardStyle::wordsFont();
    const bool closed = m_card.statusRaw > 1;
    words.setStrikeOut(closed);
    painter.setPen(QHTaskCardStyle::wordsColor(closed, false));
    QHTaskCardStyle::paintWrapped(painter, m_item.words(), words, g.words, wordsLines);

    if (m_content.pillRows > 0) {
        // The frames, the widths and m_pills run in step, one entry per pill. Frames are relative
        // to the pill area, hence the shift to its corner.
        const QList<QRectF> frames = Layout::pillFrames(m_pillWidths, g.pills.width());
        for (qsizetype i = 0; i < m_pills.size(); ++i)
            QHTaskCardStyle::paintPill(painter, frames[i].translated(g.pills.topLeft()), m_pills[i], dark);
    }

    const QColor subtitle = theme.cellSubTitle();
    QHTaskCardStyle::paintSymbol(painter, QStringLiteral("doc.text"), g.whereIcon.adjusted(0, 2, 0, -3), subtitle);
    painter.setFont(QHTaskCardStyle::whereFont());
    painter.setPen(subtitle);
    painter.drawText(g.where, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(QHTaskCardStyle::whereFont())
            .elidedText(QHTaskCardText::place(m_item, false), Qt::ElideRight, g.where.width()));

    if (m_comment) {
        painter.setFont(QHTaskCardStyle::commentFont());
        painter.setPen(theme.lightText());
        painter.drawText(g.comment, Qt::AlignTop | Qt::AlignLeft,
            QFontMetricsF(QHTaskCardStyle::commentFont()).elidedText(*m_comment, Qt::ElideRight, g.comment.width()));
    }
}

void TaskCardView::setBoard(QHTaskBoardViewController *board)
{
    m_board = board;
}

QHTaskBoardViewController *TaskCardView::board() const
{
    return m_board;
}

// Taken from the same geometry as paintEvent, so clicks match what is drawn. Fractions are rounded
// outwards to whole pixels.
QRect TaskCardView::statusCircleRect() const
{
    return Layout::geometry(row(), 0, m_content, lineHeight(QHTaskCardStyle::wordsFont())).status.toAlignedRect();
}

void TaskCardView::mousePressEvent(QMouseEvent *event)
{
    // The old press is forgotten first. After a right click or a click on the circle m_pressedAt
    // thus stays empty, and mouseMoveEvent can't start a drag.
    m_dragging = false;
    m_pressedAt.reset();
    if (!m_board || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The circle is a button of its own: it changes the status and leaves the selection.
    if (statusCircleRect().contains(event->position().toPoint())) {
        m_board->statusCircleClicked(m_card.taskID);
        return;
    }
    m_pressedAt = event->position().toPoint();
    m_board->handleCardClick(m_card.taskID, event->modifiers());
}

// The first click of the pair has already gone through mousePressEvent. On the circle the base
// class passes the second one to mousePressEvent as well, so two quick clicks ask for two status
// changes.
void TaskCardView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_dragging = false;
    if (!m_board || event->button() != Qt::LeftButton || statusCircleRect().contains(event->position().toPoint())) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    m_board->openCard(m_card);
}

void TaskCardView::mouseMoveEvent(QMouseEvent *event)
{
    // Small movements below the system's drag distance still count as a click, and m_dragging
    // keeps one press from starting a second drag.
    if (!m_pressedAt || !(event->buttons() & Qt::LeftButton) || m_dragging
        || (event->position().toPoint() - *m_pressedAt).manhattanLength() < QApplication::startDragDistance()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    startDrag(event->modifiers());
}

void TaskCardView::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    m_pressedAt.reset();
    QWidget::mouseReleaseEvent(event);
}

void TaskCardView::startDrag(Qt::KeyboardModifiers modifiers)
{
    m_dragging = true;
    if (!m_board)
        return;
    // The drag carries the board's selection, so a card outside it goes through the click handling
    // once more before the data is read.
    if (!m_board->selectedTaskIDs().contains(m_card.taskID))
        m_board->handleCardClick(m_card.taskID, modifiers);
    auto *drag = new QDrag(this);
    drag->setMimeData(m_board->selectionDragData());
    drag->setPixmap(grab());
    // The pixmap shows the whole widget, so the press point in widget coordinates keeps the card
    // under the pointer where it was grabbed.
    drag->setHotSpot(m_pressedAt.value_or(QPoint()));
    // The board may rebuild this card while the drag runs: the drag is not tied to its life.
    const QPointer<TaskCardView> self(this);
    drag->exec(Qt::MoveAction);
    // exec() runs events until the drop and this view may be gone by then, so members are touched
    // after the check. The reset is needed here because a drag usually keeps the mouse release
    // from reaching the view.
    if (self) {
        m_dragging = false;
        m_pressedAt.reset();
    }
}

void TaskCardView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_board) {
        QWidget::contextMenuEvent(event);
        return;
    }
    event->accept();
    QMenu *menu = m_board->cardMenu(this);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TaskCardView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Tracked even while selected, when hovering changes nothing on screen, so that the look is
    // right once the selection ends.
    m_hovered = true;
    if (!m_selected)
        update();
}

void TaskCardView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    if (!m_selected)
        update();
}

void TaskCardView::editTaskAction()
{
    if (!m_board)
        return;
    const QPointer<TaskCardView> self(this);
    // The callback may run after the board has replaced this view. It holds a copy of the card and
    // a weak pointer instead of reading m_card through a dead object.
    QHTaskWindows::showTaskEditor(m_card.listItem(), rect(), this, [self, card = m_card] {
        if (self && self->m_board)
            self->m_board->openCard(card);
    });
}

void TaskCardView::moveTaskAction()
{
    if (QWidget *top = window())
        QHTaskWindows::showTaskMovePanel(m_card.listItem(), top, nullptr);
}

void TaskCardView::openTaskAction()
{
    if (m_board)
        m_board->openCard(m_card);
}
