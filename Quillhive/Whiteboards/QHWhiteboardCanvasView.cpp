/*
 * Turns Qt's input events into controller calls in view coordinates, and repaints whatever area
 * the scene reports as changed. A press starts either a pan, kept in m_panning, or a pointer
 * action, kept in m_pointerDown; moves and releases follow whichever flag is set. The space bar's
 * state is shared by the key, mouse and cursor code, and the cursor is worked out again when these
 * states change. Drags are tested for notes and boards first and only then for plain files.
 */
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"

#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardScene.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineF>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include <cmath>

QHWhiteboardCanvasView::QHWhiteboardCanvasView(QHWhiteboardController &controller, QHWhiteboardScene &scene, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_scene(scene)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before a paint, so the scene has to cover the whole area
    // it is asked to render.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and hovering would go unnoticed.
    setMouseTracking(true);
    setAcceptDrops(true);
    connect(&m_scene, &QHWhiteboardScene::changed, this, [this](const QRectF &rect) { update(rect.toAlignedRect()); });
    registerClipboardCommands();
}

bool QHWhiteboardCanvasView::isBoardShortcut(const QKeyEvent *event)
{
    // Shift and the keypad flag are dropped before comparing, so a plus typed as Ctrl+Shift+= and
    // one from the keypad both match. Ctrl+Alt+A does not, since Alt stays in.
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

QString QHWhiteboardCanvasView::boardKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
        return QStringLiteral("delete");
    case Qt::Key_Backspace:
        return QStringLiteral("backspace");
    case Qt::Key_Escape:
        return QStringLiteral("escape");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("return");
    case Qt::Key_Left:
        return QStringLiteral("left");
    case Qt::Key_Right:
        return QStringLiteral("right");
    case Qt::Key_Up:
        return QStringLiteral("up");
    case Qt::Key_Down:
        return QStringLiteral("down");
    default:
        break;
    }
    // With Ctrl the characters are control codes: the key names the letter or sign.
    if (event->modifiers() & Qt::ControlModifier) {
        const int key = event->key();
        // Letters come out in lower case even with Shift held: Ctrl+Shift+D gives "d", three
        // places after "a".
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QString(QChar(u'a' + (key - Qt::Key_A)));
        // For these keys Qt's key code is the character itself, so it converts directly.
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Equal || key == Qt::Key_Plus || key == Qt::Key_Minus)
            return QString(QChar(key));
    }
    return event->text();
}

QHWhiteboardModifiers QHWhiteboardCanvasView::boardModifiers(Qt::KeyboardModifiers modifiers)
{
    QHWhiteboardModifiers board;
    if (modifiers & Qt::ShiftModifier)
        board |= QHWhiteboardModifier::shift;
    if (modifiers & Qt::AltModifier)
        board |= QHWhiteboardModifier::option;
    if (modifiers & Qt::ControlModifier)
        board |= QHWhiteboardModifier::command;
    if (modifiers & Qt::MetaModifier)
        board |= QHWhiteboardModifier::control;
    return board;
}

bool QHWhiteboardCanvasView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys without Ctrl, Alt or Meta are the board's while it has the focus (Delete, Return,
        // the arrows, the tool letters), as are its own Ctrl shortcuts.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // Accepting the override makes Qt send the key on as an ordinary press instead of firing a
        // menu shortcut. Plain keys are left alone while the controller is editing; Space on its
        // own is claimed either way.
        if (isBoardShortcut(key) || (plain && !m_controller.editing())
            || (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports the change since its last event, so 0.05 means a factor of 1.05.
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
    // Scale and size are handed on here, and the scene and the controller each get the size, so a
    // change must reach both.
    m_scene.setScreenScale(devicePixelRatioF());
    m_scene.setViewSize(QSizeF(size()));
    m_controller.setViewSize(QSizeF(size()));
}

void QHWhiteboardCanvasView::wheelEvent(QWheelEvent *event)
{
    // Trackpads usually give pixels; a plain wheel gives only angles, at 120 a notch. With three
    // scroll lines one notch is 1 * 10 * 3 = 30 points, and a finer wheel's step of 60 is 15.
    QPointF delta = event->pixelDelta();
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) / 120.0 * (pointsPerLine * QApplication::wheelScrollLines());
    // A step starts a gesture when the desktop says so, or, without scroll phases, after a pause.
    const bool phased = event->phase() != Qt::NoScrollPhase;
    // Without phases the very first step counts as new, as does one more than 300 ms after the
    // last. The timer restarts at each step, so a long unbroken scroll remains one gesture.
    const bool newGesture = phased ? event->phase() == Qt::ScrollBegin
                                   : !m_sinceWheel.isValid() || m_sinceWheel.elapsed() > gesturePause;
    m_sinceWheel.start();
    if (newGesture)
        ++m_gestures;
    // The exponential makes equal steps cancel out: 30 points up zooms by about 1.35, 30 down by
    // about 0.74, and together they return to the starting scale.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        // A wheel turned away from the user (or two fingers pushed up) zooms in, as elsewhere on
        // the desktop.
        m_controller.zoom(std::exp(0.01 * delta.y()), event->position());
    } else if (!delta.isNull()) {
        m_controller.scroll(QSizeF(delta.x(), delta.y()), event->position(), newGesture);
    }
    event->accept();
}

void QHWhiteboardCanvasView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // The choice is made once, at the press. A panning press is never reported to the controller,
    // so nothing is selected or dragged by it.
    const bool pans = event->button() == Qt::MiddleButton
        || (event->button() == Qt::LeftButton && (panTool || m_spaceDown));
    if (pans) {
        m_panning = true;
        m_lastPan = event->position();
        updateCursor();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_pointerDown = true;
        m_controller.pointerDown(event->position(), boardModifiers(event->modifiers()), clickCount(event, false));
        updateCursor(event->position());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

int QHWhiteboardCanvasView::clickCount(const QMouseEvent *event, bool doubleClick)
{
    const bool soon = m_sinceClick.isValid() && m_sinceClick.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && QLineF(m_lastClick, event->position()).length() <= QGuiApplication::styleHints()->startDragDistance();
    // Qt reports a triple click as press, double click, press, which gives 1, 2, 3 here. A double
    // click counts as at least 2 whatever the timer says; a press too late or too far away starts
    // again at 1.
    m_clicks = doubleClick ? std::max(2, m_clicks + 1) : soon ? m_clicks + 1 : 1;
    // Time and place are measured from the previous press, not from the first of the series.
    m_sinceClick.start();
    m_lastClick = event->position();
    return m_clicks;
}

void QHWhiteboardCanvasView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_panning) {
        // The base class passes this on to mousePressEvent, so a quick second press of the middle
        // button still pans.
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_pointerDown = true;
    // Qt sends the double click in place of the second press, so the controller must be told of a
    // pointer down here as well.
    m_controller.pointerDown(event->position(), boardModifiers(event->modifiers()), clickCount(event, true));
    updateCursor(event->position());
    event->accept();
}

void QHWhiteboardCanvasView::leaveEvent(QEvent *event)
{
    m_controller.pointerExited();
    QWidget::leaveEvent(event);
}

void QHWhiteboardCanvasView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        // Each step is taken from the last position, not from the press: moving from (100, 80) to
        // (107, 78) scrolls by 7 and -2.
        const QPointF step = event->position() - m_lastPan;
        m_lastPan = event->position();
        m_controller.scroll(QSizeF(step.x(), step.y()));
        event->accept();
        return;
    }
    if (m_pointerDown)
        m_controller.pointerMoved(event->position());
    else
        m_controller.hover(event->position());
    updateCursor(event->position());
    event->accept();
}

void QHWhiteboardCanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_panning) {
        m_panning = false;
        updateCursor();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && m_pointerDown) {
        m_pointerDown = false;
        m_controller.pointerUp(event->position());
        // What lies under the pointer may have changed during the drag, so hovering is worked out
        // afresh once the button is up.
        m_controller.hover(event->position());
        updateCursor(event->position());
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void QHWhiteboardCanvasView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Repeats of a held key are swallowed without effect, so they do not reach the parent.
        if (!event->isAutoRepeat()) {
            m_spaceDown = true;
            m_controller.setSpaceDown(true);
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
            // Ctrl+A, D and G land here. They count as handled whatever handleKey answers, unlike
            // the other keys below, which go to the base class when not taken.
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
    // A held key can send repeated releases too; acting on them would drop the hand while the key
    // is still down. Modifiers are not checked, so letting go of Space with Shift held also ends
    // it.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_spaceDown = false;
        m_controller.setSpaceDown(false);
        updateCursor();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void QHWhiteboardCanvasView::focusOutEvent(QFocusEvent *event)
{
    // The release of Space would go to the widget that now has the focus, and the canvas would be
    // left in hand mode.
    m_spaceDown = false;
    m_controller.setSpaceDown(false);
    updateCursor();
    QWidget::focusOutEvent(event);
}

// For changes that bring no mouse position of their own, such as a key press or the end of a pan.
void QHWhiteboardCanvasView::updateCursor()
{
    updateCursor(mapFromGlobal(QCursor::pos()));
}

void QHWhiteboardCanvasView::updateCursor(const QPointF &point)
{
    // A running pan comes before the waiting hand, and both come before the controller's choice
    // for the point.
    if (m_panning) {
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (panTool || m_spaceDown) {
        setCursor(Qt::OpenHandCursor);
        return;
    }
    switch (m_controller.cursor(point)) {
    case QHWhiteboardCursor::arrow:
        unsetCursor();
        break;
    case QHWhiteboardCursor::crosshair:
        setCursor(Qt::CrossCursor);
        break;
    case QHWhiteboardCursor::openHand:
        setCursor(Qt::OpenHandCursor);
        break;
    case QHWhiteboardCursor::closedHand:
        setCursor(Qt::ClosedHandCursor);
        break;
    case QHWhiteboardCursor::resize:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case QHWhiteboardCursor::pointer:
        setCursor(Qt::PointingHandCursor);
        break;
    }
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
    if (carriesNotesOrBoard(event->mimeData())) {
        if (takesNotesOrBoard(event->mimeData()))
            event->acceptProposedAction();
        // Returns whether or not the drag was taken, so a refused one does not go on to the file
        // test.
        return;
    }
    if (onDropFiles && !m_controller.isReadOnly && !droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void QHWhiteboardCanvasView::dragMoveEvent(QDragMoveEvent *event)
{
    if (carriesNotesOrBoard(event->mimeData())) {
        // The same tests as on entry, made again with each move; here a refusal is stated
        // outright.
        if (takesNotesOrBoard(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
        return;
    }
    if (onDropFiles && !m_controller.isReadOnly && !droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void QHWhiteboardCanvasView::dropEvent(QDropEvent *event)
{
    if (carriesNotesOrBoard(event->mimeData())) {
        // Accepted only when something was really added, so the source is not told of a drop that
        // came to nothing.
        if (dropNotesOrBoard(event->mimeData(), event->position()))
            event->acceptProposedAction();
        return;
    }
    const QStringList paths = droppedFiles(event->mimeData());
    // Checked once more before accepting, as calling an empty onDropFiles would throw.
    if (!onDropFiles || m_controller.isReadOnly || paths.isEmpty())
        return;
    event->acceptProposedAction();
    onDropFiles(paths, event->position());
}
