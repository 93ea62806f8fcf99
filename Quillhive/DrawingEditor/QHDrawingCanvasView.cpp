/*
 * Shows a drawing on a page and lets the user draw, erase, select and move its contents by mouse
 * or pen. Mouse and tablet events both lead to press, move and release, which turn view positions
 * into page positions and keep one gesture going at a time. The drawing is stored in page units,
 * while the centre and scale decide what part of it is seen. The ink is painted by a transparent
 * child above the page view, which calls back into the canvas. The selection holds indices into
 * the drawing's lists, so it must be cleared whenever those lists are replaced.
 */
#include "Quillhive/DrawingEditor/QHDrawingCanvasView.h"

#include "QHCore/Drawings/QHDrawingTheme.h"
#include "Quillhive/DrawingEditor/QHPaperPageView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>

namespace {

// How near, in page units, the eraser must come to a stroke's line to take it.
constexpr double eraserReach = 8;
// A marker's line is wider and lets the page show through.
constexpr double markerWidthFactor = 3;
// 0x66 is 102 of 255, which is 40 percent opaque.
constexpr int markerAlpha = 0x66;

// Projects p onto the line through a and b and clamps the result to the segment. For p (5, 3), a
// (0, 0) and b (10, 0), t is 0.5, the nearest point is (5, 0) and the distance is 3.
double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    // This is the squared length, which is what the projection divides by. If a and b coincide it
    // is 0, and t stays 0 to avoid dividing by it.
    const double length = QPointF::dotProduct(ab, ab);
    const double t = length > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// Measured from the edge of the ink, not its centre line: a stroke 4 wide is hit within 8 + 2 = 10
// page units.
bool strokeIsNear(const QHInkDrawing::Stroke &stroke, QPointF p)
{
    const double reach = eraserReach + stroke.width / 2;
    for (qsizetype i = 0; i < stroke.points.size(); ++i) {
        const QPointF a(stroke.points.at(i).x, stroke.points.at(i).y);
        // The last point is paired with itself, so a stroke of a single point can be hit too.
        const QPointF b
            = i + 1 < stroke.points.size() ? QPointF(stroke.points.at(i + 1).x, stroke.points.at(i + 1).y) : a;
        if (distanceToSegment(p, a, b) <= reach)
            return true;
    }
    return false;
}

// Ink on a page shown dark takes the mirrored brightness the saved picture takes there.
QRgb shown(QRgb colour, bool dark)
{
    if (!dark)
        return colour;
    const QHDrawingTheme::RGB rgb
        = QHDrawingTheme::RGB { qRed(colour) / 255.0, qGreen(colour) / 255.0, qBlue(colour) / 255.0 }.darkened();
    // The theme colour supplies only red, green and blue. The original alpha is put back, or a
    // marker would turn opaque on a dark page.
    return (rgb.color().rgb() & 0x00ffffff) | (QRgb(qAlpha(colour)) << 24);
}

} // namespace

class QHDrawingCanvasView::InkLayer : public QWidget {
public:
    explicit InkLayer(QHDrawingCanvasView *canvas)
        : QWidget(canvas)
        , m_canvas(canvas)
    {
        // Mouse events must fall through to the canvas beneath, which handles all the gestures.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_canvas->paintInk(painter);
    }

private:
    QHDrawingCanvasView *m_canvas;
};

QHDrawingCanvasView::QHDrawingCanvasView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("drawingCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Lets pen movement arrive without contact as well, which is why tabletEvent checks that the
    // pen is down before it moves anything.
    setAttribute(Qt::WA_TabletTracking);
    setMinimumSize(200, 150);
    m_pageView = new QHPaperPageView(this);
    m_inkLayer = new InkLayer(this);
    m_markup.page = QRectF(0, 0, 1200, 800);
    // Comes last because it positions both children and needs the page set.
    placePage();
}

// Ends any gesture and drops the selection, since both refer to the previous drawing. No change
// signal is sent, so loading a drawing does not look like an edit.
void QHDrawingCanvasView::setMarkup(const QHInkDrawing &markup)
{
    m_markup = markup;
    if (!m_markup.page)
        m_markup.page = QRectF(0, 0, 1200, 800);
    m_stroke.reset();
    m_erasing = false;
    m_lasso.reset();
    m_dragFrom.reset();
    m_selectedStrokes.clear();
    m_selectedBoxes.clear();
    placePage();
}

QRectF QHDrawingCanvasView::page() const
{
    return m_markup.page.value_or(QRectF(0, 0, 1200, 800));
}

// Copies the selected items in drawing order, so what lies on top stays on top.
QHInkDrawing QHDrawingCanvasView::selectedMarkup() const
{
    QHInkDrawing selected;
    selected.page = m_markup.page;
    for (qsizetype i = 0; i < m_markup.strokes.size(); ++i)
        if (m_selectedStrokes.contains(i))
            selected.strokes.append(m_markup.strokes.at(i));
    for (qsizetype i = 0; i < m_markup.textBoxes.size(); ++i)
        if (m_selectedBoxes.contains(i))
            selected.textBoxes.append(m_markup.textBoxes.at(i));
    return selected;
}

void QHDrawingCanvasView::deleteSelection()
{
    if (!hasSelection())
        return;
    QHInkDrawing kept;
    kept.page = m_markup.page;
    for (qsizetype i = 0; i < m_markup.strokes.size(); ++i)
        if (!m_selectedStrokes.contains(i))
            kept.strokes.append(m_markup.strokes.at(i));
    for (qsizetype i = 0; i < m_markup.textBoxes.size(); ++i)
        if (!m_selectedBoxes.contains(i))
            kept.textBoxes.append(m_markup.textBoxes.at(i));
    m_markup = kept;
    // The remaining items have moved up in their lists, so the old indices would now point at
    // other items.
    m_selectedStrokes.clear();
    m_selectedBoxes.clear();
    m_inkLayer->update();
    emit didChangeMarkup();
}

void QHDrawingCanvasView::setTool(Tool tool)
{
    m_tool = tool;
    // A selection belongs to the lasso and does not survive a change to another tool.
    if (tool != Tool::lasso) {
        m_selectedStrokes.clear();
        m_selectedBoxes.clear();
        m_inkLayer->update();
    }
    setCursor(tool == Tool::lasso ? Qt::ArrowCursor : Qt::CrossCursor);
}

QRectF QHDrawingCanvasView::visibleFrame() const
{
    // Dividing by the scale turns pixels into page units: 800 by 600 pixels at scale 2 show 400 by
    // 300 units.
    const QSizeF size(width() / m_scale, height() / m_scale);
    return QRectF(m_centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void QHDrawingCanvasView::setVisibleFrame(const QRectF &frame)
{
    // Written as a negated test so that a NaN size is refused along with empty and negative ones.
    if (!(frame.width() > 0 && frame.height() > 0))
        return;
    m_centre = frame.center();
    // The smaller ratio makes the whole frame fit. In a view of 800 by 600, a frame of 400 by 200
    // gives ratios 2 and 3, so the scale is 2, within the zoom limits. A view that has no size yet
    // keeps its scale and takes only the centre.
    if (width() > 0 && height() > 0)
        m_scale
            = std::clamp(std::min(width() / frame.width(), height() / frame.height()), m_minimumZoom, m_maximumZoom);
    placePage();
}

void QHDrawingCanvasView::setZoomRange(double minimum, double maximum)
{
    m_minimumZoom = minimum;
    // std::clamp needs a lower bound that is not above the upper one, so a maximum below the
    // minimum is raised to it.
    m_maximumZoom = std::max(minimum, maximum);
    m_scale = std::clamp(m_scale, m_minimumZoom, m_maximumZoom);
    placePage();
}

// The exact inverse of toView. In a view of 800 by 600 at scale 2 centred on (600, 400), the view
// point (500, 300) is 100 pixels right of the middle and gives (650, 400).
QPointF QHDrawingCanvasView::toPage(QPointF viewPoint) const
{
    return (viewPoint - QPointF(width() / 2.0, height() / 2.0)) / m_scale + m_centre;
}

QPointF QHDrawingCanvasView::toView(QPointF pagePoint) const
{
    return (pagePoint - m_centre) * m_scale + QPointF(width() / 2.0, height() / 2.0);
}

// Must run after any change to centre, scale, size or page, because the child widgets do not
// follow these by themselves.
void QHDrawingCanvasView::placePage()
{
    const QRectF shown(toView(page().topLeft()), toView(page().bottomRight()));
    m_pageView->setGeometry(shown.toAlignedRect());
    m_pageView->setPage(page());
    m_inkLayer->setGeometry(rect());
    m_inkLayer->raise();
    m_inkLayer->update();
    update();
}

void QHDrawingCanvasView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePage();
}

void QHDrawingCanvasView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window).darker(110));
}

void QHDrawingCanvasView::paintInk(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Builds the same mapping as toView, so everything below is drawn in page units and lines up
    // with the points that press and move store.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(m_scale, m_scale);
    painter.translate(-m_centre);
    const bool dark = m_pageView->isDark();
    // Takes the stroke by value, because the colour is changed for display only and the stored one
    // must stay.
    const auto paintStroke = [&](QHInkDrawing::Stroke stroke) {
        stroke.colour = shown(stroke.colour, dark);
        QHInkDrawing::paint(painter, stroke);
    };
    // During a drag the selected items are only drawn shifted. The drawing itself changes in
    // release.
    for (qsizetype i = 0; i < m_markup.strokes.size(); ++i)
        paintStroke(m_selectedStrokes.contains(i) ? QHInkDrawing::moved(m_markup.strokes.at(i), m_dragOffset)
                                                  : m_markup.strokes.at(i));
    for (qsizetype i = 0; i < m_markup.textBoxes.size(); ++i) {
        QHInkDrawing::TextBox box = m_markup.textBoxes.at(i);
        if (m_selectedBoxes.contains(i))
            box.frame.translate(m_dragOffset);
        box.colour = shown(box.colour, dark);
        QHInkDrawing::paint(painter, box);
    }
    if (m_stroke)
        paintStroke(*m_stroke);
    // The painter is scaled, so a width of 1 / scale comes out one pixel wide at any zoom.
    const QPen outline(palette().color(QPalette::Highlight), 1 / m_scale, Qt::DashLine);
    if (hasSelection()) {
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        // The margin of 4 units matches the one press uses to recognise a drag, so the area that
        // can be grabbed is the one outlined.
        painter.drawRect(selectionBounds().translated(m_dragOffset).adjusted(-4, -4, 4, 4));
    }
    if (m_lasso) {
        painter.setPen(outline);
        painter.drawPolyline(*m_lasso);
    }
}

QRectF QHDrawingCanvasView::selectionBounds() const
{
    return selectedMarkup().bounds();
}

void QHDrawingCanvasView::press(QPointF viewPoint, double pressure)
{
    const QPointF p = toPage(viewPoint);
    switch (m_tool) {
    case Tool::pen:
    case Tool::marker: {
        QHInkDrawing::Stroke stroke;
        stroke.tool = m_tool == Tool::pen ? QStringLiteral("pen") : QStringLiteral("marker");
        // The marker keeps the chosen colour but replaces its alpha.
        stroke.colour = m_tool == Tool::pen ? m_colour : ((m_colour & 0x00ffffff) | (QRgb(markerAlpha) << 24));
        stroke.width = m_tool == Tool::pen ? m_width : m_width * markerWidthFactor;
        stroke.points.append({ p.x(), p.y(), pressure });
        m_stroke = stroke;
        emit didBeginDrawing();
        break;
    }
    case Tool::eraser:
        m_erasing = true;
        m_erased = false;
        emit didBeginDrawing();
        eraseAt(p);
        break;
    case Tool::lasso:
        // A press inside the outline of the selection starts a drag. Anywhere else it drops the
        // selection and begins a new lasso.
        if (hasSelection() && selectionBounds().adjusted(-4, -4, 4, 4).contains(p)) {
            m_dragFrom = p;
            m_dragOffset = {};
        } else {
            m_selectedStrokes.clear();
            m_selectedBoxes.clear();
            m_lasso = QPolygonF { p };
        }
        break;
    }
    m_inkLayer->update();
}

// The gesture begun in press decides what the point does. Without one, only a repaint is
// requested.
void QHDrawingCanvasView::move(QPointF viewPoint, double pressure)
{
    const QPointF p = toPage(viewPoint);
    if (m_stroke)
        m_stroke->points.append({ p.x(), p.y(), pressure });
    else if (m_erasing)
        eraseAt(p);
    else if (m_lasso)
        m_lasso->append(p);
    else if (m_dragFrom)
        m_dragOffset = p - *m_dragFrom;
    m_inkLayer->update();
}

void QHDrawingCanvasView::release()
{
    if (m_stroke) {
        m_markup.strokes.append(*m_stroke);
        m_stroke.reset();
        m_inkLayer->update();
        emit didChangeMarkup();
    } else if (m_erasing) {
        m_erasing = false;
        emit didChangeMarkup();
    } else if (m_lasso) {
        // The loop is copied and cleared first, so the repaint below no longer shows it.
        const QPolygonF lasso = *m_lasso;
        m_lasso.reset();
        for (qsizetype i = 0; i < m_markup.strokes.size(); ++i) {
            const auto &points = m_markup.strokes.at(i).points;
            // A stroke is selected if any one of its points lies inside the loop, while a text box
            // needs its centre inside.
            if (std::any_of(points.cbegin(), points.cend(), [&](const QHInkDrawing::Point &point) {
                    return lasso.containsPoint(QPointF(point.x, point.y), Qt::OddEvenFill);
                }))
                m_selectedStrokes.insert(i);
        }
        for (qsizetype i = 0; i < m_markup.textBoxes.size(); ++i)
            if (lasso.containsPoint(m_markup.textBoxes.at(i).frame.center(), Qt::OddEvenFill))
                m_selectedBoxes.insert(i);
        m_inkLayer->update();
    } else if (m_dragFrom) {
        const QPointF offset = m_dragOffset;
        m_dragFrom.reset();
        m_dragOffset = {};
        // A press and release without movement leaves the drawing alone and announces no change.
        if (!offset.isNull()) {
            for (qsizetype i : std::as_const(m_selectedStrokes))
                m_markup.strokes[i] = QHInkDrawing::moved(m_markup.strokes.at(i), offset);
            for (qsizetype i : std::as_const(m_selectedBoxes))
                m_markup.textBoxes[i].frame.translate(offset);
            m_inkLayer->update();
            emit didChangeMarkup();
        }
        m_inkLayer->update();
    }
}

void QHDrawingCanvasView::finishStroke()
{
    if (isDrawingStroke())
        release();
}

// Removes whole strokes and leaves text boxes alone. Strokes are taken while the pointer moves,
// but didChangeMarkup waits for release.
void QHDrawingCanvasView::eraseAt(QPointF pagePoint)
{
    const qsizetype before = m_markup.strokes.size();
    m_markup.strokes.removeIf([&](const QHInkDrawing::Stroke &stroke) { return strokeIsNear(stroke, pagePoint); });
    if (m_markup.strokes.size() != before) {
        m_erased = true;
        m_inkLayer->update();
    }
}

void QHDrawingCanvasView::mousePressEvent(QMouseEvent *event)
{
    // While the pen is down, mouse events are kept out so that they cannot disturb its gesture.
    if (event->button() != Qt::LeftButton || m_tabletDown) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A mouse has no pressure, so it draws at full pressure, the top of the range tabletEvent
    // allows.
    press(event->position(), 1);
}

void QHDrawingCanvasView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_tabletDown)
        return;
    move(event->position(), 1);
}

void QHDrawingCanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_tabletDown)
        return;
    release();
}

void QHDrawingCanvasView::tabletEvent(QTabletEvent *event)
{
    const double pressure = std::clamp(double(event->pressure()), 0.0, 1.0);
    switch (event->type()) {
    case QEvent::TabletPress:
        m_tabletDown = true;
        setFocus(Qt::MouseFocusReason);
        press(event->position(), pressure);
        break;
    case QEvent::TabletMove:
        if (m_tabletDown)
            move(event->position(), pressure);
        break;
    case QEvent::TabletRelease:
        if (m_tabletDown)
            release();
        // Cleared only after release has run, so the mouse stays locked out until the gesture is
        // complete.
        m_tabletDown = false;
        break;
    default:
        break;
    }
    // Qt turns an ignored tablet event into a mouse event, so accepting it prevents the same
    // movement from arriving twice.
    event->accept();
}

void QHDrawingCanvasView::keyPressEvent(QKeyEvent *event)
{
    // The keys are consumed only when something is selected. Otherwise they go on to QWidget like
    // any other key.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && hasSelection()) {
        deleteSelection();
        return;
    }
    QWidget::keyPressEvent(event);
}
