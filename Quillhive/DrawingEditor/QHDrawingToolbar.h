#pragma once
// The drawing editor's palette: pen, marker, eraser and lasso, a few ink colours and three
// line widths, set on the canvas it serves. Main thread only.

#include <QRgb>
#include <QWidget>

class QButtonGroup;
class QHDrawingCanvasView;

class QHDrawingToolbar : public QWidget {
    Q_OBJECT
public:
    explicit QHDrawingToolbar(QHDrawingCanvasView &canvas, QWidget *parent = nullptr);

    struct InkColour {
        const char *name;
        QRgb rgb;
    };
    static const QList<InkColour> &colours();
    static const QList<double> &widths();

private:
    QHDrawingCanvasView &m_canvas;
};
