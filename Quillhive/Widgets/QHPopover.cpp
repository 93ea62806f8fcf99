/*
 * Places a frameless window beside a rectangle and, while it is shown, watches the whole
 * application for presses that should close it. showRelativeTo computes the frame, shows the
 * window and starts watching; the event filter and the application state handler only call close,
 * and hideEvent then stops watching and announces the end. Owners can therefore close or hide the
 * popover in any way and still get the same clean-up.
 */
#include "QHPopover.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Space between the rectangle and the popover, and the popover's border.
constexpr int kGap = 4;
constexpr int kBorder = 1;

// QRect's right and bottom are the last pixels inside, hence the + 1 on those two edges: an anchor
// ending at 99 gives a popover starting at 104. On the other axis the popover is centred on the
// anchor.
QRect placed(const QRect &anchor, const QSize &size, Qt::Edge edge)
{
    switch (edge) {
    case Qt::TopEdge:
        return QRect(QPoint(anchor.center().x() - size.width() / 2, anchor.top() - kGap - size.height()), size);
    case Qt::LeftEdge:
        return QRect(QPoint(anchor.left() - kGap - size.width(), anchor.center().y() - size.height() / 2), size);
    case Qt::RightEdge:
        return QRect(QPoint(anchor.right() + 1 + kGap, anchor.center().y() - size.height() / 2), size);
    case Qt::BottomEdge:
        break;
    }
    return QRect(QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 1 + kGap), size);
}

Qt::Edge opposite(Qt::Edge edge)
{
    switch (edge) {
    case Qt::TopEdge:
        return Qt::BottomEdge;
    case Qt::BottomEdge:
        return Qt::TopEdge;
    case Qt::LeftEdge:
        return Qt::RightEdge;
    case Qt::RightEdge:
        return Qt::LeftEdge;
    }
    return edge;
}

} // namespace

QHPopover::QHPopover(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->setSpacing(0);
}

QHPopover::~QHPopover()
{
    // The base destructor no longer reaches this class's hideEvent, so watching has to end here
    // for a popover destroyed while open.
    stopWatching();
}

void QHPopover::setContentWidget(QWidget *content)
{
    if (m_content == content)
        return;
    // The pointer is weak, so content already destroyed elsewhere reads as null and the delete
    // does nothing.
    delete m_content;
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

QSize QHPopover::contentSize() const
{
    if (m_contentSize.isValid())
        return m_contentSize;
    return m_content ? m_content->sizeHint() : QSize();
}

void QHPopover::showRelativeTo(const QRect &rect, QWidget *view, Qt::Edge edge)
{
    // The content size excludes the border, so one pixel is added on each side to match the
    // layout's margins.
    const QSize size = contentSize().grownBy(QMargins(kBorder, kBorder, kBorder, kBorder));
    QRect anchor = rect;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (view) {
        anchor = QRect(view->mapToGlobal(rect.topLeft()), rect.size());
        if (QScreen *viewScreen = view->screen())
            screen = viewScreen;
    }
    const QRect available = screen ? screen->availableGeometry() : QRect();
    QRect frame = placed(anchor, size, edge);
    // The opposite edge is taken only when the popover fits there completely; otherwise the
    // preferred edge stays and the clamping below shifts it, possibly over the anchor.
    if (available.isValid() && !available.contains(frame)) {
        const QRect flipped = placed(anchor, size, opposite(edge));
        if (available.contains(flipped))
            frame = flipped;
    }
    if (available.isValid()) {
        // The outer max wins, so a popover larger than the area lines up with its left and top
        // edges and overflows at the right and bottom.
        frame.moveLeft(std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width())));
        frame.moveTop(std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height())));
    }
    resize(frame.size());
    move(frame.topLeft());
    show();
    raise();
    if (!testAttribute(Qt::WA_ShowWithoutActivating))
        activateWindow();
    startWatching();
}

bool QHPopover::ownsWindow(const QWidget *window) const
{
    for (const QWidget *w = window; w; w = w->parentWidget()) {
        if (w == this)
            return true;
    }
    // A floating panel tied to the popover as its transient child (a picker it opened) is its own.
    const QWindow *own = windowHandle();
    for (const QWindow *handle = window ? window->windowHandle() : nullptr; handle && own;
         handle = handle->transientParent()) {
        if (handle == own)
            return true;
    }
    return false;
}

void QHPopover::startWatching()
{
    // showRelativeTo may be called again while the popover is open; without this check a second
    // state connection would be made and the first handle lost.
    if (m_watching)
        return;
    m_watching = true;
    qApp->installEventFilter(this);
    m_stateConnection
        = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
              if (m_behavior == Behavior::transient && state != Qt::ApplicationActive)
                  close();
          });
}

void QHPopover::stopWatching()
{
    if (!m_watching)
        return;
    m_watching = false;
    qApp->removeEventFilter(this);
    disconnect(m_stateConnection);
}

bool QHPopover::eventFilter(QObject *watched, QEvent *event)
{
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick && shouldCloseOnDoubleClick;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::NonClientAreaMouseButtonPress
        || doubleClick) {
        // The application-wide filter also sees events sent to objects that are not widgets, such
        // as window handles; the cast drops those.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && isVisible() && m_behavior != Behavior::applicationDefined && !ownsWindow(widget->window())
            && !(doubleClick && !shouldCloseOnDoubleClick(*static_cast<QMouseEvent *>(event), widget))) {
            // A modal dialog of someone else blocks this press anyway; leave it to the dialog.
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || ownsWindow(modal))
                close();
        }
    }
    // The press is not consumed, so the click that closes the popover still acts on the widget it
    // hit.
    return QWidget::eventFilter(watched, event);
}

void QHPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void QHPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for instance on minimising; the popover
    // still counts as open and goes on watching.
    if (event->spontaneous())
        return;
    stopWatching();
    emit closed();
}
