/*
 * Keeps the main window's width in step with its panes and its screen. An event filter on the
 * split view, its dividers and the containing window feeds everything: dragging a divider can
 * widen the window, resizing the window starts a delayed clamp to the screen, and a screen change
 * renews the width limits. Widths are worked out in outer frame coordinates and applied through
 * setFrame. In gallery mode the middle pane's maximum width is refreshed as the layout changes.
 * Much of this is skipped while the split view restores its layout.
 */
#include "QHMainWindowSizing.h"

#include "Quillhive/DocList/QHDocListContainerViewController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitterHandle>
#include <QTimer>

#include <cmath>

namespace {

// Under Wayland the compositor places windows: only their width is ours to change.
bool windowsMayMove()
{
    return QGuiApplication::platformName() != QStringLiteral("wayland");
}

const char *pressOffsetProperty = "qhDividerPressOffset";

} // namespace

QHMainWindowSizing::QHMainWindowSizing(QHRootSplitViewController *root) : QObject(root), m_root(root)
{
    m_pendingClamp = new QTimer(this);
    // Single shot, and restarted by each resize, so a burst of resizes ends in one clamp after the
    // last of them.
    m_pendingClamp->setSingleShot(true);
    m_pendingClamp->setInterval(clampDelayMilliseconds);
    connect(m_pendingClamp, &QTimer::timeout, this, &QHMainWindowSizing::clampWindowToScreen);
    // Handle 0 of a QSplitter is never visible; handle i sits before widget i. Dividers must exist
    // by now to be watched.
    for (int i = 1; i < root->count(); ++i) {
        if (QSplitterHandle *divider = root->handle(i))
            divider->installEventFilter(this);
    }
    root->installEventFilter(this);
    connect(root, &QSplitter::splitterMoved, this, [this] {
        if (!m_root->isRestoringLayout())
            refreshGalleryMaxWidth();
    });
}

// Null while the split view is itself the top-level widget, that is, before it has been placed in
// a window.
QWidget *QHMainWindowSizing::window() const
{
    QWidget *window = m_root->window();
    return window && window != m_root && window->isWindow() ? window : nullptr;
}

std::optional<QRect> QHMainWindowSizing::screenArea() const
{
    // When m_screenArea is set, its answer is final, even an empty one, and the platform is not
    // consulted.
    if (m_screenArea)
        return m_screenArea();
    // The offscreen and minimal platforms draw into memory: their screen is a fixed placeholder,
    // not a place to keep the window on.
    static const QStringList virtualPlatforms { QStringLiteral("offscreen"), QStringLiteral("minimal") };
    if (virtualPlatforms.contains(QGuiApplication::platformName()))
        return std::nullopt;
    QWidget *window = this->window();
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? std::optional(screen->availableGeometry()) : std::nullopt;
}

// Observes and returns false on every path, so the events still reach their targets.
bool QHMainWindowSizing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_root) {
        if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
            // The window's own resizes and screen changes are heard once it is known.
            if (QWidget *window = this->window(); window && window != m_watchedWindow) {
                // The split view has moved to another window; the old one must no longer trigger
                // clamps.
                if (m_watchedWindow)
                    m_watchedWindow->removeEventFilter(this);
                m_watchedWindow = window;
                window->installEventFilter(this);
            }
            if (event->type() == QEvent::Show)
                updateWindowWidthCap();
        } else if (event->type() == QEvent::Resize && !m_root->isRestoringLayout()) {
            refreshGalleryMaxWidth();
        }
        return false;
    }
    if (watched == m_watchedWindow) {
        if (event->type() == QEvent::Resize)
            windowDidResize();
        else if (event->type() == QEvent::ScreenChangeInternal)
            windowDidChangeScreen();
        return false;
    }
    auto *divider = qobject_cast<QSplitterHandle *>(watched);
    if (!divider || m_root->isShowingTasks())
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        // Remembers where on the handle the press landed, so the drag below can work out the
        // handle's left edge instead of the cursor's place.
        divider->setProperty(pressOffsetProperty, static_cast<QMouseEvent *>(event)->position().x());
    } else if (event->type() == QEvent::MouseMove
        && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton)) {
        const auto *move = static_cast<QMouseEvent *>(event);
        const int offset = int(divider->property(pressOffsetProperty).toDouble());
        // With the handle grabbed at x 3 and the cursor at 503 in the split view, the divider's
        // left edge is at 500.
        const int position = m_root->mapFromGlobal(move->globalPosition().toPoint()).x() - offset;
        for (int i = 1; i < m_root->count(); ++i) {
            // Handle i is passed on as divider i - 1, so the one between sidebar and middle pane
            // is 0.
            if (m_root->handle(i) == divider)
                constrainSplitPosition(position, i - 1);
        }
    }
    return false;
}

void QHMainWindowSizing::constrainSplitPosition(int position, int divider)
{
    if (m_root->isRestoringLayout() || !window())
        return;
    using Root = QHRootSplitViewController;
    const int d = m_root->handleWidth();
    // A visible inspector takes its own width plus the handle before it.
    const int inspector = m_root->count() > Root::inspectorPane && !m_root->isPaneCollapsed(Root::inspectorPane)
        ? m_root->widget(Root::inspectorPane)->width() + d
        : 0;
    int editorLeft = 0;
    // editorLeft is the left edge of the divider before the editor. Moving divider 0 shifts the
    // middle pane at its present width: with position 200, handle 1 and middle pane 300 it is 501,
    // which in a split view 1200 wide without inspector leaves the editor 698.
    if (divider == 0)
        editorLeft = position + d + m_root->widget(Root::middlePane)->width();
    else if (divider == 1)
        editorLeft = position;
    else
        return;
    const int editorWidth = m_root->width() - editorLeft - d - inspector;
    if (editorWidth < smallestDraggedEditorWidth)
        growWindow(smallestDraggedEditorWidth - editorWidth);
}

// Widens to the right while there is room, then moves the window left, and cuts the width only
// when both sides are used up.
void QHMainWindowSizing::growWindow(int extra)
{
    const std::optional<QRect> area = screenArea();
    QWidget *window = this->window();
    if (extra <= 0 || !area || !window)
        return;
    const QRect frame = window->frameGeometry();
    // Right edges as maxX: one past the last pixel.
    const int areaMaxX = area->x() + area->width();
    const int frameMaxX = frame.x() + frame.width();
    const int width = frame.width() + extra;
    QRect grown(frame.x(), frame.y(), width, frame.height());
    // On an area from 0 to 1440, a frame at 300 with width 1000 that needs 200 more would end at
    // 1500; it moves left by the overflow of 60 to 240 and keeps all 1200. At 40 with width 1360
    // it can move only 40, so the width is cut from 1560 to 1440.
    if (extra > areaMaxX - frameMaxX && windowsMayMove()) {
        const int overflow = frame.x() + width - areaMaxX;
        if (overflow > 0) {
            const int x = frame.x() - std::min(frame.x() - area->x(), overflow);
            grown = QRect(x, frame.y(), x + width > areaMaxX ? areaMaxX - x : width, frame.height());
        }
    }
    setFrame(grown);
}

// Takes an outer frame, but resize expects the size without decoration, hence the subtraction. The
// height in the frame is ignored and the window keeps its own. Callers must have checked that
// window() is not null.
void QHMainWindowSizing::setFrame(const QRect &frame)
{
    QWidget *window = this->window();
    const QRect current = window->frameGeometry();
    const int decoration = current.width() - window->width();
    if (windowsMayMove() && frame.topLeft() != current.topLeft())
        window->move(frame.topLeft());
    window->resize(frame.width() - decoration, window->height());
}

void QHMainWindowSizing::windowDidResize()
{
    // A resize the user makes by dragging the window's edge is left alone.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    m_pendingClamp->start();
}

bool QHMainWindowSizing::isClampPending() const
{
    return m_pendingClamp->isActive();
}

// Takes up to excess pixels from the pane, never below its minimum width, gives them to the editor
// and returns what is still to be found. A pane 320 wide with minimum 200 and an excess of 150
// gives 120 and returns 30. A missing or collapsed pane gives nothing.
int QHMainWindowSizing::narrowPane(int pane, int excess)
{
    using Root = QHRootSplitViewController;
    if (excess <= 0 || m_root->count() <= pane || m_root->isPaneCollapsed(Root::Pane(pane)))
        return excess;
    QWidget *view = m_root->widget(pane);
    const int slack = view->width() - view->minimumWidth();
    const int take = slack >= 0 ? std::min(slack, excess) : 0;
    if (take <= 0)
        return excess;
    QList<int> widths = m_root->sizes();
    widths[pane] -= take;
    widths[Root::editorPane] += take;
    m_root->setSizes(widths);
    return excess - take;
}

void QHMainWindowSizing::clampWindowToScreen()
{
    QWidget *window = this->window();
    const std::optional<QRect> area = screenArea();
    if (!window || !area || (window->windowState() & Qt::WindowFullScreen))
        return;
    QRect frame = window->frameGeometry();
    const int areaMaxX = area->x() + area->width();
    // Only the left and right edges count; a window within them is not touched.
    if (!(area->x() > frame.x() || areaMaxX < frame.x() + frame.width()))
        return;
    // The middle pane gives way first, and the sidebar covers only what remains.
    if (area->width() < frame.width()) {
        const int excess = narrowPane(QHRootSplitViewController::middlePane, frame.width() - area->width());
        narrowPane(QHRootSplitViewController::sidebarPane, excess);
        frame = window->frameGeometry();
    }
    int x = frame.x();
    // Moving comes before shrinking. On an area from 0 to 1440, a frame at 600 with width 1000
    // moves to 440 uncut, while one 1600 wide goes to 0 and is cut to 1440.
    if (areaMaxX < frame.x() + frame.width())
        x = std::max(area->x(), areaMaxX - frame.width());
    x = std::max(x, area->x());
    const int width = x + frame.width() > areaMaxX ? areaMaxX - x : frame.width();
    setFrame(QRect(x, frame.y(), width, frame.height()));
}

void QHMainWindowSizing::windowDidChangeScreen()
{
    QWidget *window = this->window();
    if (!window)
        return;
    // Limits the width to the new screen and leaves the height free.
    if (const std::optional<QRect> area = screenArea())
        window->setMaximumSize(area->width(), QWIDGETSIZE_MAX);
    updateWindowWidthCap();
}

void QHMainWindowSizing::updateWindowWidthCap()
{
    QWidget *window = this->window();
    QWidget *content = m_root->parentWidget();
    const std::optional<QRect> area = screenArea();
    if (!window || !content || !area)
        return;
    m_windowWidthCap = area->width();
    // The cap is put on the split view's parent widget, not on the window.
    content->setMaximumWidth(*m_windowWidthCap);
}

double QHMainWindowSizing::galleryMaxWidth(double window, double sidebar, double inspector)
{
    // The floor keeps the result usable when the window is too narrow for the panes and the
    // editor's reserve.
    return std::max(window - sidebar - inspector - galleryEditorReserve - galleryAllowance,
        double(smallestGalleryWidth));
}

double QHMainWindowSizing::galleryMaxWidth() const
{
    using Root = QHRootSplitViewController;
    QWidget *window = this->window();
    // Without a containing window the split view's own width stands in.
    const double width = window ? window->frameGeometry().width() : m_root->width();
    const double sidebar = m_root->isPaneCollapsed(Root::sidebarPane) ? 0 : m_root->widget(Root::sidebarPane)->width();
    const double inspector = m_root->count() > Root::inspectorPane && !m_root->isPaneCollapsed(Root::inspectorPane)
        ? m_root->widget(Root::inspectorPane)->width()
        : 0;
    return galleryMaxWidth(width, sidebar, inspector);
}

void QHMainWindowSizing::refreshGalleryMaxWidth()
{
    using Root = QHRootSplitViewController;
    if (m_isRefreshingGalleryMax
        || m_root->docListContainerVC()->currentMode() != QHDocListContainerViewController::Mode::gallery
        || m_root->isPaneCollapsed(Root::middlePane))
        return;
    const double width = galleryMaxWidth();
    QWidget *pane = m_root->widget(Root::middlePane);
    // Small differences are ignored, so the limit is not reset for every pixel of a resize.
    if (std::abs(pane->maximumWidth() - width) <= galleryTolerance)
        return;
    // Setting the maximum can resize the panes and lead back here through the split view's signals
    // and events; the flag stops that second entry.
    m_isRefreshingGalleryMax = true;
    pane->setMaximumWidth(int(width));
    m_isRefreshingGalleryMax = false;
}
