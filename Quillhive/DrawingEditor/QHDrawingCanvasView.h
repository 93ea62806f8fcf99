#pragma once
// The drawing surface of the drawing editor: the paper page behind the strokes, and the pen,
// the marker, the eraser (whole strokes) and the lasso (select strokes and text boxes, drag them
// or delete them) under the mouse or a tablet's pen, whose pressure widens the line. It shows a
// visible frame of the page, zoomed within a range. It tells when a stroke begins and when the
// drawing changed; replacing the drawing from outside tells nothing. Main thread only.

#include "QHCore/Drawings/QHInkDrawing.h"

#include <QPolygonF>
#include <QSet>
#include <QWidget>

#include <optional>

class QHPaperPageView;

class QHDrawingCanvasView : public QWidget {
    Q_OBJECT
public:
    enum class Tool { pen, marker, eraser, lasso };

    explicit QHDrawingCanvasView(QWidget *parent = nullptr);

    QHPaperPageView *pageView() const { return m_pageView; }

    const QHInkDrawing &markup() const { return m_markup; }
    // The whole drawing in place of the current one; the selection goes.
    void setMarkup(const QHInkDrawing &markup);
    // The page of the drawing (its bounds).
    QRectF page() const;
    // The strokes and text boxes chosen with the lasso, on the drawing's page.
    QHInkDrawing selectedMarkup() const;
    bool hasSelection() const { return !m_selectedStrokes.isEmpty() || !m_selectedBoxes.isEmpty(); }
    void deleteSelection();

    Tool tool() const { return m_tool; }
    void setTool(Tool tool);
    QRgb colour() const { return m_colour; }
    void setColour(QRgb colour) { m_colour = colour; }
    double lineWidth() const { return m_width; }
    void setLineWidth(double width) { m_width = width; }

    bool isDrawingStroke() const { return m_stroke.has_value() || m_erasing; }
    // Ends a stroke the pointer still holds, as if it had been let go.
    void finishStroke();

    // The part of the page shown, in page coordinates; the view keeps its centre and a scale
    // within the zoom range.
    QRectF visibleFrame() const;
    void setVisibleFrame(const QRectF &frame);
    double zoomScale() const { return m_scale; }
    double minimumZoom() const { return m_minimumZoom; }
    double maximumZoom() const { return m_maximumZoom; }
    void setZoomRange(double minimum, double maximum);
    QPointF toPage(QPointF viewPoint) const;
    QPointF toView(QPointF pagePoint) const;

signals:
    void didBeginDrawing();
    void didChangeMarkup();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class InkLayer;
    void paintInk(QPainter &painter);
    void press(QPointF viewPoint, double pressure);
    void move(QPointF viewPoint, double pressure);
    void release();
    void eraseAt(QPointF pagePoint);
    QRectF selectionBounds() const;
    void placePage();

    QHPaperPageView *m_pageView = nullptr;
    QWidget *m_inkLayer = nullptr;
    QHInkDrawing m_markup;
    Tool m_tool = Tool::pen;
    QRgb m_colour = 0xff000000;
    double m_width = 4;
    std::optional<QHInkDrawing::Stroke> m_stroke;
    bool m_erasing = false;
    bool m_erased = false;
    std::optional<QPolygonF> m_lasso;
    std::optional<QPointF> m_dragFrom;
    QPointF m_dragOffset;
    QSet<qsizetype> m_selectedStrokes;
    QSet<qsizetype> m_selectedBoxes;
    QPointF m_centre { 600, 400 };
    double m_scale = 1;
    double m_minimumZoom = 0.1;
    double m_maximumZoom = 4;
    bool m_tabletDown = false;
};
