#pragma once
// Thin antialiased straight lines of one colour drawn straight into a premultiplied ARGB32 image,
// each pixel covered by the distance of its row or column to the line (Wu's lines), clipped to
// the image. The graph's links are thousands of short lines: Qt's stroker hands each batch of
// their spans to its thread pool, which took 250 ms for 6,000 links on a busy machine.

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPointF>

class QHLinkStroke {
public:
    // A width below one pixel thins the line's coverage, not its footprint. Only the rows from
    // firstRow up to lastRow (exclusive; the whole image when negative) are touched, so that
    // bands of one image can be drawn on several threads at once.
    QHLinkStroke(QImage &image, const QColor &color, double width, int firstRow = 0, int lastRow = -1);

    void line(QPointF from, QPointF to);
    // Draws the lines in bands of rows over the thread pool.
    static void drawLines(QImage &image, const QColor &color, double width, const QList<QLineF> &lines);

private:
    // Coverage from 0 to 255.
    void plot(int x, int y, quint32 coverage);

    uchar *m_bits;
    qsizetype m_stride;
    int m_width;
    int m_firstRow;
    int m_lastRow;
    QRgb m_color;
    // A whole pixel's coverage, 255 for a line of one pixel or more.
    quint32 m_weight;
};
