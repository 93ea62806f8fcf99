#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"

#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardScene.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include <cmath>

QHWhiteboardCanvasView::QHWhiteboardCanvasView(QHWhiteboardController &controller, QHWhiteboardScene &scene, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_scene(scene)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setAcceptDrops(true);
    connect(&m_scene, &QHWhiteboardScene::changed, this, [this](const QRectF &rect) { update(rect.toAlignedRect()); });
}

bool QHWhiteboardCanvasView::isBoardShortcut(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers != Qt::ControlModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_A:
    case Qt::Key_D:
    case Qt::Key_G:
    case Qt::Key_0:
    case Qt::Key_Equal:
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        return true;
    default:
        return false;
    }
}

bool QHWhiteboardCanvasView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isBoardShortcut(key) || (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            m_controller.zoom(1 + gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

void QHWhiteboardCanvasView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    m_scene.render(painter, event->rect());
}

void QHWhiteboardCanvasView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_scene.setScreenScale(devicePixelRatioF());
    m_scene.setViewSize(QSizeF(size()));
    m_controller.setViewSize(QSizeF(size()));
}

void QHWhiteboardCanvasView::wheelEvent(QWheelEvent *event)
{
    QPointF delta = event->pixelDelta();
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) / 120.0 * (pointsPerLine * QApplication::wheelScrollLines());
    // A step starts a gesture when the desktop says so, or, without scroll phases, after a pause.
    const bool phased = event->phase() != Qt::NoScrollPhase;
    const bool newGesture = phased ? event->phase() == Qt::ScrollBegin
                                   : !m_sinceWheel.isValid() || m_sinceWheel.elapsed() > gesturePause;
    m_sinceWheel.start();
    if (newGesture)
        ++m_gestures;
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        // A wheel turned away from the user (or two fingers pushed up) zooms in, as elsewhere on
        // the desktop.
        m_controller.zoom(std::exp(0.01 * delta.y()), event->position());
    } else if (!delta.isNull()) {
        m_controller.scroll(QSizeF(delta.x(), delta.y()));
    }
    event->accept();
}

void QHWhiteboardCanvasView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const bool pans = event->button() == Qt::MiddleButton
        || (event->button() == Qt::LeftButton && (panTool || m_spaceDown));
    if (pans) {
        m_panning = true;
        m_lastPan = event->position();
        updateCursor();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void QHWhiteboardCanvasView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !panTool && !m_spaceDown && onDoubleClick
        && onDoubleClick(event->position())) {
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void QHWhiteboardCanvasView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        const QPointF step = event->position() - m_lastPan;
        m_lastPan = event->position();
        m_controller.scroll(QSizeF(step.x(), step.y()));
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void QHWhiteboardCanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_panning) {
        m_panning = false;
        updateCursor();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void QHWhiteboardCanvasView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat()) {
            m_spaceDown = true;
            updateCursor();
        }
        event->accept();
        return;
    }
    if (isBoardShortcut(event)) {
        switch (event->key()) {
        case Qt::Key_0:
            m_controller.zoomToActualSize();
            break;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            m_controller.zoomIn();
            break;
        case Qt::Key_Minus:
            m_controller.zoomOut();
            break;
        default:
            if (handleKey)
                handleKey(event);
            break;
        }
        event->accept();
        return;
    }
    if (handleKey && handleKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QHWhiteboardCanvasView::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_spaceDown = false;
        updateCursor();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void QHWhiteboardCanvasView::focusOutEvent(QFocusEvent *event)
{
    m_spaceDown = false;
    updateCursor();
    QWidget::focusOutEvent(event);
}

void QHWhiteboardCanvasView::updateCursor()
{
    if (m_panning)
        setCursor(Qt::ClosedHandCursor);
    else if (panTool || m_spaceDown)
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

namespace {

// The local files a drag carries; folders and anything else are not offered.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().endsWith(u'/'))
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

void QHWhiteboardCanvasView::dragEnterEvent(QDragEnterEvent *event)
{
    if (onDropFiles && !m_controller.isReadOnly && !droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void QHWhiteboardCanvasView::dragMoveEvent(QDragMoveEvent *event)
{
    if (onDropFiles && !m_controller.isReadOnly && !droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void QHWhiteboardCanvasView::dropEvent(QDropEvent *event)
{
    const QStringList paths = droppedFiles(event->mimeData());
    if (!onDropFiles || m_controller.isReadOnly || paths.isEmpty())
        return;
    event->acceptProposedAction();
    onDropFiles(paths, event->position());
}
